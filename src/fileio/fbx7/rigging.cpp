// The rigging records of an FBX 7 file: bind and rest poses with a matrix
// per node, characters with their links, the other constraints, and
// character poses with the small scene each holds.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/rigging_fields.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/math/matrix44.h"
#include "foundation/math/vector.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/pose.h"

namespace rezida {

// The matrices are read by FbxReadPoseNodes, which gets a callback to turn a "Node" id into an
// object of this reader. Properties are read first, and the result is true whatever was found.
bool FbxReaderV7State::ReadPose(FbxScene* /*scene*/, FbxPose* pose, bool bindPose) {
    (void)ReadPropertiesWithProgress(pose);
    FbxReadPoseNodes(*codec_, pose, bindPose, [this](FbxFileCodec& codec) -> FbxObject* {
        // An id of -1 means no object and is not looked up, while a missing field gives 0, which
        // is.
        const std::int64_t id = codec.ReadInt64Field("Node", 0);
        return id != -1 ? ObjectById(id) : nullptr;
    });
    return true;
}

// A null character returns before anything is read, so the codec stays where it was.
void FbxReaderV7State::ReadCharacter(FbxCharacter* character) {
    if (character == nullptr) return;
    character->SetVersion(codec_->ReadIntField("Version", 0));
    (void)ReadPropertiesWithProgress(character);
    FbxReadCharacterFlags(*codec_, *character, false);
    FbxReadCharacterLinks(*codec_, *character);
}

bool FbxReaderV7State::ReadConstraint(FbxObject* constraint) {
    // With the option off, nothing of the record is read and false is returned.
    if (!BoolOption(kFbxConstraintOption, true)) return false;
    (void)ReadPropertiesWithProgress(constraint);
    if (constraint != nullptr) FbxReadParentConstraintOffsets(*codec_, *constraint, false);
    return true;
}

bool FbxReaderV7State::ReadPoseScene(FbxCharacterPose* pose) {
    (void)ReadPropertiesWithProgress(pose);
    if (!codec_->BeginField("PoseScene")) return false;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return false;
    }
    // Version 7300 and later take the node list, 7299 and earlier the older scene layout. Both
    // return here, so the block and field are closed in either case.
    const bool result = codec_->FileVersion() >= 7300 ? ReadPoseSceneNodes(pose)
                                                      : ReadOlderPoseScene(pose);
    codec_->EndBlock();
    codec_->EndField();
    return result;
}

bool FbxReaderV7State::ReadPoseSceneNodes(FbxCharacterPose* pose) {
    FbxScene* scene = pose->PoseScene();
    const int count = codec_->ReadIntField("NbPoseNodes", 0);
    FbxDynArray<FbxNode*> made;
    // The latest node made under each name: a parent is the last node of its
    // name made so far, found without a search through the nodes before it.
    FbxTextMap<FbxNode*> latest;
    for (int i = 0; i < count; ++i) {
        // The declared count is only an upper bound: the loop ends at the first missing "PoseNode"
        // or at one without a block.
        if (!codec_->BeginField("PoseNode")) break;
        if (!codec_->EnterBlock()) {
            codec_->EndField();
            break;
        }
        const FbxCharString name(codec_->ReadStringField("Node", ""));
        const FbxCharString parentName(codec_->ReadStringField("Parent", ""));
        // Without a scene no node is made, but the blocks are still entered and closed so the
        // codec moves on.
        FbxNode* node = scene != nullptr ? FbxNode::CreateIn(scene, name.Text()) : nullptr;
        if (node != nullptr && made.Append(node)) {
            static const char* const kTransform[] = {"Lcl Translation", "Lcl Rotation",
                                                     "Lcl Scaling"};
            for (int k = 0; k < 3; ++k) ReadPoseNodeProperty(node->PropertyByName(kTransform[k]), k);
            const auto entry = latest.FindOrInsert(node->NameText(), node);
            // Overwrites the value when the name was already there. With nodes Hips, Hips and then
            // Leg under Hips, Leg goes to the second Hips.
            if (entry.node != nullptr) entry.node->Value() = node;
            FbxNode* parent = nullptr;
            // This name is tested before the map, so it means the scene's root even if a pose node
            // is called the same. The scene cannot be null here, since a node was made in it.
            if (parentName.EqualsText("RootNode")) {
                parent = scene->RootNode();
            } else if (const auto* named = latest.Find(parentName.Text())) {
                parent = named->Value();
            }
            // A node naming itself as its parent stays where it is.
            if (parent != nullptr && parent != node) (void)parent->AppendChild(node);
        }
        codec_->EndBlock();
        codec_->EndField();
    }
    ReadCharacter(pose->PoseCharacterOf());
    return true;
}

bool FbxReaderV7State::ReadOlderPoseScene(FbxCharacterPose* pose) {
    // The old layout holds only for the importer call. It is switched off again before returning,
    // whatever the result, because the same codec goes on to read the fields that follow.
    codec_->SetOldLayout(true);
    const bool result =
        FbxImporter::ReadPoseSceneFromCodec(manager_, settings_, pose->PoseScene(), codec_);
    codec_->SetOldLayout(false);
    return result;
}

}  // namespace rezida
