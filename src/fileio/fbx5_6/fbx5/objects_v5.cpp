// "Objects" of newer-layout FBX 5 files: one object per record, made by its
// type and subtype with its class's plain create operation (FBX 5 has no
// property templates and no references) and read by the reader of its
// type, in the order of the types of "Definitions".
#include <cstddef>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/definitions_walk.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/older_objects.h"
#include "fileio/import/importer.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/generic_node.h"
#include "scene/rigging/pose.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/video.h"

namespace rezida {

namespace {

// Turns the records of the "Objects" section into objects and files them under their full names.
// ReadObjects walks the records and hands each to ReadObject, which picks the create call and the
// reader by type and subtype; constraints and characters go on to ReadConstraintObject. Simple
// types meet in one pointer that RegisterAndConnect finishes, while models, poses, characters and
// control set plugs take steps of their own. A record that yields no object is passed over and not
// reported as a failure.
bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

}  // namespace

// Registration comes first and does not depend on the document; the link to the document's root
// property is made only when both pointers are set.
void FbxReaderV5::RegisterAndConnect(FbxDocument* document, const char* fullName,
                                     FbxObject* object) {
    RegisterObject(fullName, object);
    if (document != nullptr && object != nullptr) {
        (void)document->RootProperty().LinkSourceObject(object);
    }
}

int FbxReaderV5::ConstraintKindFromName(const char* subtype) {
    // The order is part of the contract: index plus one is the kind that ReadConstraintObject
    // switches on. "Aim" at index 5 gives 6 and so an FbxConstraintAim, and "Character" at index 6
    // gives 7. A name inserted in the middle would shift the later ones.
    static const char* const kNames[] = {"Position From Positions", "Rotation From Rotations",
                                         "Scale From Scales",       "Parent-Child",
                                         "Single Chain IK",         "Aim",
                                         "Character"};
    // strcmp needs a real string, so a null subtype gets 0, the same answer as an unknown name.
    if (subtype == nullptr) return 0;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (Is(subtype, kNames[i])) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The first callback supplies a null reference for every record, which the second one ignores.
// ReadObject's result is dropped too, so the return value here is that of the walk alone.
bool FbxReaderV5::ReadObjects(FbxDocument* document,
                              const FbxDynArray<FbxCharString*>& typeNames) {
    // FBX 5 records name no referenced object.
    return FbxReadNamedObjects(
        *codec_, typeNames, [] { return nullptr; },
        [&](const char* typeName, const char* subtype, const char* name, const char* fullName,
            std::nullptr_t) { (void)ReadObject(document, typeName, subtype, name, fullName); });
}

bool FbxReaderV5::ReadObject(FbxDocument* document, const char* typeName, const char* subtype,
                             const char* name, const char* fullName) {
    FbxObjectManager* manager = Manager();
    auto* scene = dynamic_cast<FbxScene*>(document);
    // Poses, characters and plugs need a scene, so a document of another class gets no objects at
    // all, not even the simple ones.
    if (manager == nullptr || scene == nullptr) return true;
    if (Is(typeName, "SceneInfo")) {
        // Scene info is attached to the document and is neither registered by name nor linked to
        // the root property.
        if (FbxDocumentInfo* info = ReadSceneInfo(subtype)) document->AttachInfo(info);
        return true;
    }
    if (Is(typeName, "Model")) {
        // A node is entered in nodes_ under its short name and linked to the root before its
        // content is read; the full name is registered only after ReadModel returns.
        FbxNode* node = FbxNode::Create(manager, name);
        if (node == nullptr) return true;
        (void)nodes_.Insert(name, node);
        (void)document->RootProperty().LinkSourceObject(node);
        ReadModel(node);
        RegisterObject(fullName, node);
        return true;
    }
    FbxObject* plain = nullptr;
    if (Is(typeName, "Material")) {
        plain = FbxSurfacePhong::Create(manager, name);
        (void)ReadMaterial(plain);
    } else if (Is(typeName, "Texture")) {
        FbxFileTexture* texture = FbxFileTexture::Create(manager, name);
        // A texture must be in textureList_ to be kept. If the append fails it is disposed of
        // here, before anything is registered or connected.
        if (texture != nullptr && !textureList_.Append(texture)) {
            texture->Dispose();
            return true;
        }
        plain = texture;
        (void)ReadTexture(plain);
    } else if (Is(typeName, "Video")) {
        plain = FbxVideo::Create(manager, name);
        (void)ReadVideo(plain);
    } else if (Is(typeName, "Deformer") && Is(subtype, "Skin")) {
        plain = FbxSkin::Create(manager, name);
        // The reader's result is ignored, so a skin that was read only in part is still registered
        // and connected below.
        if (plain != nullptr) (void)ReadSkin(plain);
    } else if (Is(typeName, "Deformer") && Is(subtype, "Cluster")) {
        plain = FbxCluster::Create(manager, name);
        if (plain != nullptr) (void)ReadCluster(plain);
    } else if (Is(typeName, "GenericNode")) {
        plain = FbxGenericNode::Create(manager, name);
        // The version is read and dropped; no later step depends on it.
        if (plain != nullptr) (void)codec_->ReadIntField("Version", 100);
    }
    // A null pointer here means that no branch above matched or that creation failed. The type is
    // then tried against the remaining names, and if none fits the record is skipped.
    if (plain != nullptr) {
        RegisterAndConnect(document, fullName, plain);
        return true;
    }
    if (Is(typeName, "Pose")) {
        // The shared helper handles the record and calls back into this reader: the first callback
        // loads a character pose's scene, the second the node entries of a pose.
        FbxReadOlderPoseRecord(
            *scene, manager, subtype, name,
            [this](FbxObject* pose) { return ReadCharacterPoseScene(pose); },
            [&](FbxPose* pose, bool bind) { return ReadPose(scene, pose, bind); });
        return true;
    }
    if (Is(typeName, "Constraint")) {
        return ReadConstraintObject(scene, document, ConstraintKindFromName(subtype), name,
                                    fullName);
    }
    if (Is(typeName, "ControlSetPlug") && Is(subtype, "ControlSetPlug")) {
        FbxObject* plug = FbxNewOlderControlSetPlug(*codec_, *scene, name);
        if (plug == nullptr) return true;
        (void)ReadPropertiesBlock(plug);
        // Unlike the simple types, a plug is only registered here; this function adds no link to
        // the document's root.
        RegisterObject(fullName, plug);
    }
    return true;
}

bool FbxReaderV5::ReadConstraintObject(FbxScene* scene, FbxDocument* document, int kind,
                                       const char* name, const char* fullName) {
    FbxObjectManager* manager = Manager();
    if (kind == 7) {
        // Characters are made by the scene and fetched back by index, where a negative index means
        // that none was made. They are registered by name but not linked to the document here.
        const int index = scene->CreateCharacter(name);
        auto* character = index >= 0 ? scene->CharacterAt<FbxCharacter>(index) : nullptr;
        if (character == nullptr) return true;
        ReadCharacter(character, nullptr, nullptr);
        RegisterObject(fullName, character);
        return true;
    }
    FbxObject* constraint = nullptr;
    switch (kind) {
        case 1: constraint = FbxConstraintPosition::Create(manager, name); break;
        case 2: constraint = FbxConstraintRotation::Create(manager, name); break;
        case 3: constraint = FbxConstraintScale::Create(manager, name); break;
        case 4: constraint = FbxConstraintParent::Create(manager, name); break;
        case 5: constraint = FbxConstraintSingleChainIK::Create(manager, name); break;
        case 6: constraint = FbxConstraintAim::Create(manager, name); break;
        // Kind 0, an unknown or missing subtype, ends here, so nothing is created.
        default: return true;
    }
    if (constraint == nullptr) return true;
    // The read comes before registration so that a constraint that fails can be disposed of while
    // no name or connection refers to it.
    if (!ReadConstraint(constraint)) {
        constraint->Dispose();
        return true;
    }
    RegisterAndConnect(document, fullName, constraint);
    return true;
}

// The scene of a character pose is a whole document at the codec's current
// position; the codec's layout flag is its caller's.
bool FbxReaderV5::ReadCharacterPoseScene(FbxObject* pose) {
    auto* characterPose = dynamic_cast<FbxCharacterPose*>(pose);
    // An object of another class, or null, gives false, which ReadPoseFields answers by destroying
    // the pose it has just created.
    if (characterPose == nullptr) return false;
    return FbxImporter::ReadPoseSceneFromCodec(Manager(), AttachedSettings(),
                                               characterPose->PoseScene(), codec_);
}

}  // namespace rezida
