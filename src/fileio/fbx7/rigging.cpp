// The rigging records of an FBX 7 file: bind and rest poses with a matrix
// per node, characters with their links, the other constraints, and
// character poses with the small scene each holds.
#include <cstring>
#include <iterator>

#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/rigging_fields.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "foundation/matrix44.h"
#include "foundation/vector.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/pose.h"

namespace rezida {

bool FbxReaderV7State::ReadPose(FbxScene* /*scene*/, FbxPose* pose, bool bindPose) {
    (void)ReadPropertiesWithProgress(pose);
    FbxReadPoseNodes(*codec_, pose, bindPose, [this](FbxFileCodec& codec) -> FbxObject* {
        const std::int64_t id = codec.ReadInt64Field("Node", 0);
        return id != -1 ? ObjectById(id) : nullptr;
    });
    return true;
}

namespace {

// The named links of a character outside its groups, with their node ids.
constexpr struct {
    const char* field;
    int id;
} kNamedLinks[] = {{"REFERENCE", 67},
                   {"LEFT_FLOOR", 68},
                   {"RIGHT_FLOOR", 69},
                   {"LEFT_HANDFLOOR", 96},
                   {"RIGHT_HANDFLOOR", 97}};

constexpr struct {
    const char* field;
    FbxCharacterGroup group;
} kGroupLinks[] = {{"BASE", FbxCharacterGroup::kBase},
                   {"AUXILIARY", FbxCharacterGroup::kAuxiliary},
                   {"SPINE", FbxCharacterGroup::kSpine},
                   {"NECK", FbxCharacterGroup::kNeck},
                   {"ROLL", FbxCharacterGroup::kRoll},
                   {"SPECIAL", FbxCharacterGroup::kSpecial},
                   {"LEFTHAND", FbxCharacterGroup::kLeftHand},
                   {"RIGHTHAND", FbxCharacterGroup::kRightHand},
                   {"LEFTFOOT", FbxCharacterGroup::kLeftFoot},
                   {"RIGHTFOOT", FbxCharacterGroup::kRightFoot},
                   {"PROPS", FbxCharacterGroup::kProps}};

constexpr struct {
    const char* field;
    const char* property;
} kLocks[] = {{"LOCK_XFORM", "LockXForm"}, {"LOCK_PICK", "LockPick"}};

constexpr const char kConstraintOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Constraint";

bool EndsWith(const char* text, const char* suffix) {
    const std::size_t length = std::strlen(text);
    const std::size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(text + length - tail, suffix) == 0;
}

}  // namespace

void FbxReaderV7State::ReadCharacterLinkFields(FbxCharacter* character, int id) {
    FbxCharacterLinkRecord* link = character != nullptr ? character->CharacterLink(id) : nullptr;
    if (link == nullptr) return;
    const FbxCharString name(codec_->ReadStringField("NAME", ""));
    if (!name.IsBlank()) {
        link->templateName = name;
        const FbxPropertyRef& nameProperty = link->properties[5];
        if (nameProperty.IsUsable()) (void)nameProperty.SetString(name);
    }
    static const struct {
        const char* fields[3];
        double defaultValue;
        FbxVec4 FbxCharacterLinkRecord::*offset;
        int handle;
    } kOffsets[] = {
        {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"}, 0.0, &FbxCharacterLinkRecord::offsetT, 1},
        {{"ROFFSETX", "ROFFSETY", "ROFFSETZ"}, 0.0, &FbxCharacterLinkRecord::offsetR, 2},
        {{"SOFFSETX", "SOFFSETY", "SOFFSETZ"}, 1.0, &FbxCharacterLinkRecord::offsetS, 3},
        {{"PARENTROFFSETX", "PARENTROFFSETY", "PARENTROFFSETZ"}, 0.0,
         &FbxCharacterLinkRecord::parentOffsetR, 4}};
    for (const auto& entry : kOffsets) {
        FbxVec4& offset = link->*entry.offset;
        for (int k = 0; k < 3; ++k) {
            offset[k] = codec_->ReadDoubleField(entry.fields[k], entry.defaultValue);
        }
    }
    for (const auto& entry : kOffsets) {
        const FbxPropertyRef& property = link->properties[entry.handle];
        if (property.IsUsable()) (void)property.SetVec4(link->*entry.offset);
    }
    ReadLinkRotationSpace(*link);
}

void FbxReaderV7State::ReadLinkRotationSpace(FbxCharacterLinkRecord& link) {
    if (!codec_->BeginField("ROTATIONSPACE")) {
        link.flag = 0;
        return;
    }
    link.flag = 1;
    if (codec_->FieldHasBlock() && codec_->EnterBlock()) {
        const auto readVector = [this](const char* field, FbxVec4& into) {
            if (!codec_->BeginField(field)) return;
            for (int k = 0; k < 3; ++k) into[k] = codec_->ReadNextDouble();
            codec_->EndField();
        };
        readVector("PRE", link.preRotation);
        readVector("POST", link.postRotation);
        link.axisLength = codec_->ReadDoubleField("AXISLEN", 0.0);
        link.rotationOrder = codec_->ReadIntField("ORDER", 0);
        const auto flag = [this](const char* field) { return codec_->ReadIntField(field, 0) != 0; };
        const bool xMin = flag("XMINENABLE");
        const bool yMin = flag("YMINENABLE");
        const bool zMin = flag("ZMINENABLE");
        link.rotationLimits.SetMinActive(xMin, yMin, zMin);
        const bool xMax = flag("XMAXENABLE");
        const bool yMax = flag("YMAXENABLE");
        const bool zMax = flag("ZMAXENABLE");
        link.rotationLimits.SetMaxActive(xMax, yMax, zMax);
        static constexpr double kZero[3] = {0.0, 0.0, 0.0};
        double values[3];
        codec_->ReadDouble3Field("MIN", values, kZero);
        link.rotationLimits.SetMin(FbxVec3(values[0], values[1], values[2]));
        codec_->ReadDouble3Field("MAX", values, kZero);
        link.rotationLimits.SetMax(FbxVec3(values[0], values[1], values[2]));
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV7State::ReadCharacterGroupLinks(FbxCharacter* character, FbxCharacterGroup group) {
    FbxCharString first;
    if (codec_->BeginField("LINK")) {
        first = FbxObject::DropTypePrefixText(codec_->ReadNextString());
        codec_->EndField();
        codec_->RewindFields();
    }
    const int count = codec_->FieldInstanceCount("LINK");
    const int size = FbxCharacter::GroupNodeCount(group);
    for (int i = 0; i < count; ++i) {
        if (!codec_->BeginFieldInstance("LINK", i)) break;
        int id = -1;
        if (first.IsBlank()) {
            // Links without names stand in the group's order.
            if (i < size) id = FbxCharacter::GroupNodeId(group, i);
        } else {
            // A name found in an earlier group moves the search there.
            const FbxCharString name(FbxObject::DropTypePrefixText(codec_->ReadNextString()));
            int position = 0;
            if (FbxCharacter::FindGroupEntryByName(name.Text(), true, group, position)) {
                id = FbxCharacter::GroupNodeId(group, position);
            }
        }
        if (codec_->FieldHasBlock() && codec_->EnterBlock()) {
            if (id >= 0) ReadCharacterLinkFields(character, id);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
}

void FbxReaderV7State::ReadCharacter(FbxCharacter* character) {
    if (character == nullptr) return;
    character->SetVersion(codec_->ReadIntField("Version", 0));
    (void)ReadPropertiesWithProgress(character);
    for (const auto& lock : kLocks) {
        const FbxPropertyRef property = character->PropertyByName(lock.property);
        if (property.IsUsable()) (void)property.SetBool(codec_->ReadIntField(lock.field, 0) != 0);
    }
    // Each link or group has a block of its own.
    const auto inBlock = [this](const char* field, auto&& read) {
        if (!codec_->BeginField(field)) return;
        if (codec_->EnterBlock()) {
            read();
            codec_->EndBlock();
        }
        codec_->EndField();
    };
    for (const auto& entry : kNamedLinks) {
        inBlock(entry.field, [&] { ReadCharacterLinkFields(character, entry.id); });
    }
    for (const auto& entry : kGroupLinks) {
        inBlock(entry.field, [&] { ReadCharacterGroupLinks(character, entry.group); });
    }
}

bool FbxReaderV7State::ReadConstraint(FbxObject* constraint) {
    if (!BoolOption(kConstraintOption, true)) return false;
    (void)ReadPropertiesWithProgress(constraint);
    auto* parent = dynamic_cast<FbxConstraint*>(constraint);
    if (parent == nullptr || parent->ConstraintKind() != FbxConstraintKind::kParent ||
        codec_->ReadIntField("Version", 0) != 101) {
        return true;
    }
    // Files of this version kept the offsets of the first source beside the
    // properties.
    FbxPropertyRef rotation;
    for (FbxPropertyRef p = constraint->FirstProperty(); p.IsUsable();
         p = constraint->NextProperty(p)) {
        if (EndsWith(p.NameText(), ".Offset R")) {
            rotation = p;
            break;
        }
    }
    if (!rotation.IsUsable() || !codec_->BeginField("Offset")) return true;
    double values[3];
    codec_->ReadNextDouble3(values);
    (void)rotation.SetVec3(FbxVec3(values[0], values[1], values[2]));
    const FbxCharString rotationName(rotation.NameText());
    FbxCharString translationName;
    (void)translationName.AssignPrefix(rotationName.Text(), rotationName.Length() - 1);
    translationName = translationName.ConcatText("T");
    const FbxPropertyRef translation = constraint->PropertyByName(translationName.Text());
    if (translation.IsUsable()) {
        codec_->ReadNextDouble3(values);
        (void)translation.SetVec4(FbxVec4(values[0], values[1], values[2], 0.0));
    }
    codec_->EndField();
    return true;
}

bool FbxReaderV7State::ReadPoseScene(FbxCharacterPose* pose) {
    (void)ReadPropertiesWithProgress(pose);
    if (!codec_->BeginField("PoseScene")) return false;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return false;
    }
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
    for (int i = 0; i < count; ++i) {
        if (!codec_->BeginField("PoseNode")) break;
        if (!codec_->EnterBlock()) {
            codec_->EndField();
            break;
        }
        const FbxCharString name(codec_->ReadStringField("Node", ""));
        const FbxCharString parentName(codec_->ReadStringField("Parent", ""));
        FbxNode* node = scene != nullptr ? FbxNode::CreateIn(scene, name.Text()) : nullptr;
        if (node != nullptr && made.Append(node)) {
            static const char* const kTransform[] = {"Lcl Translation", "Lcl Rotation",
                                                     "Lcl Scaling"};
            for (int k = 0; k < 3; ++k) ReadPoseNodeProperty(node->PropertyByName(kTransform[k]), k);
            FbxNode* parent = nullptr;
            if (parentName.EqualsText("RootNode")) {
                parent = scene->RootNode();
            } else {
                for (int k = made.Count() - 1; k >= 0 && parent == nullptr; --k) {
                    if (parentName.EqualsText(made[k]->NameText())) parent = made[k];
                }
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
    codec_->SetOldLayout(true);
    const bool result =
        FbxImporter::ReadPoseSceneFromCodec(manager_, settings_, pose->PoseScene(), codec_);
    codec_->SetOldLayout(false);
    return result;
}

}  // namespace rezida
