// "Definitions" and "Objects" of FBX 6 files: the object types in the order
// the file declares them, their property templates, and one object per
// record, made by its type and subtype and read by the reader of its type.
#include <cstring>

#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/definitions_walk.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/document_read/object_class_resolution.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx5_6/shared/older_objects.h"
#include "fileio/import/importer.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/container.h"
#include "scene/documents/scene.h"
#include "scene/documents/selection_set.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/generic_node.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

namespace {

using S = FbxClassSlot;

// Exact, case-sensitive match. Neither pointer may be null, so FindTypedRow tests a row's subtype
// for null before it gets here.
bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// A record made into an object of a fixed class whose own fields have a
// reader of their own; until that reader stands, the record gives the
// object its property block. A null subtype matches any subtype;
// `sceneOnly` rows apply only to a scene.
struct TypedRow {
    const char* typeName;
    const char* subtype;
    // An object made or referenced for the row is kept only if it passes the check against this
    // class in GetOrCreateObject.
    S slot;
    // When this is not empty and the manager knows the name, that class is instantiated in place
    // of the slot's own; an unknown name falls back to the slot's class.
    const char* runtimeClassName;
    bool sceneOnly;
};

// The rows are reached only after the special cases of ReadObjectByType, so the "Collection" row
// sees subtypes other than "SelectionSet".
constexpr TypedRow kTypedRows[] = {
    {"Texture", nullptr, S::FileTexture, "ZIVUTextureDefinition", false},
    {"Thumbnail", nullptr, S::Thumbnail, "", false},
    {"Video", nullptr, S::Video, "", false},
    {"Cache", nullptr, S::Cache, "", true},
    {"Implementation", nullptr, S::Implementation, "", false},
    {"BindingTable", nullptr, S::BindingTable, "", false},
    {"BindingOperator", nullptr, S::BindingOperator, "", false},
    {"Collection", nullptr, S::Collection, "", false},
    {"Document", nullptr, S::Document, "", false},
    {"LayeredTexture", nullptr, S::LayeredTexture, "", false},
    {"ObjectMetaData", nullptr, S::ObjectMetaData, "", false},
};

// Returns the first row that fits, or null. A "Cache" record in a document that is no scene passes
// over its scene-only row, gets null here and ends in the generic reading at the bottom of
// ReadObjectByType.
const TypedRow* FindTypedRow(const char* typeName, const char* subtype, bool scene) {
    for (const auto& row : kTypedRows) {
        if (!Is(typeName, row.typeName) || (row.sceneOnly && !scene)) continue;
        if (row.subtype == nullptr || Is(subtype, row.subtype)) return &row;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void FbxReaderV6::RegisterObject(const char* fullName, FbxObject* object) {
    // The full name is the key under which ObjectNamed later finds the object for references, pose
    // entries and repeated materials. A caller that must replace an entry erases the key first, as
    // AfterObjects does for "Model::Scene".
    if (object == nullptr || fullName == nullptr) return;
    (void)objects_.FindOrInsert(FbxCharString(fullName), object);
}

// Makes the object a source of the document's root property. Objects that already belong to the
// document when they are made must not come through here; they use RegisterObject alone.
void FbxReaderV6::Connect(FbxDocument* document, FbxObject* object) {
    if (document == nullptr || object == nullptr) return;
    (void)document->RootProperty().LinkSourceObject(object);
}

void FbxReaderV6::RegisterAndConnect(FbxDocument* document, const char* fullName,
                                     FbxObject* object) {
    RegisterObject(fullName, object);
    Connect(document, object);
}

// An external entry gives the object resolved for it beforehand. An internal one is looked up
// among the objects registered so far, so a record that stands ahead of its target in the file
// gets null and is then read as if it had no reference.
FbxObject* FbxReaderV6::ReferencedObject(const char* referenceName,
                                         const FbxExternalReferenceTable& references) const {
    const FbxExternalReference* entry = references.FindByName(referenceName);
    if (entry == nullptr) return nullptr;
    if (entry->external) return entry->resolvedObject;
    return ObjectNamed(entry->objectName.Text());
}

// ---------------------------------------------------------------------------
// Definitions

bool FbxReaderV6::ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) {
    FbxObjectManager* manager = Manager();
    // The callback turns one class name into a template object, which later gives new objects of
    // that class their starting properties. A class the manager does not know is passed over
    // before its block is entered, so there is no block to close on that path.
    return FbxReadDefinitionTypes(*codec_, typeNames, true, [&](const FbxCharString& className) {
        FbxClassInfo* classId = manager != nullptr ? manager->ClassByName(className.Text()) : nullptr;
        if (classId == nullptr || !codec_->EnterBlock()) return;
        FbxObject* made = FbxTemplateMap::NewTemplateObject(*manager, classId, className);
        if (made != nullptr) {
            // The plain block reader is used rather than ReadObjectPropertyBlock, so templates do
            // not count as progress steps.
            if (ReadPropertyBlock(made, *codec_, true)) {
                (void)templates_.Add(classId, made);
            } else {
                // Without a property block the template never enters `templates_`, whose
                // DisposeAll would otherwise release it, so it has to be disposed of here.
                made->Dispose();
            }
        }
        // Reached even when no template could be made, because the block was entered before the
        // attempt.
        codec_->EndBlock();
    });
}

// ---------------------------------------------------------------------------
// Objects

bool FbxReaderV6::ReadObjects(FbxDocument* document, const FbxDynArray<FbxCharString*>& typeNames,
                              const FbxExternalReferenceTable& references) {
    // Strings of a record are read strictly in sequence: this takes the third one, and takes the
    // fourth as the reference name only if the third is "ReferenceTo". Calling it twice for one
    // record would read past them.
    const auto readReference = [&]() -> FbxObject* {
        const FbxCharString third(codec_->ReadNextString());
        if (!third.EqualsText("ReferenceTo")) return nullptr;
        const FbxCharString referenceName(codec_->ReadNextString());
        return ReferencedObject(referenceName.Text(), references);
    };
    // The result of ReadObject is dropped in the callback, so one record that yields no object
    // does not end the walk.
    return FbxReadNamedObjects(
        *codec_, typeNames, readReference,
        [&](const char* typeName, const char* subtype, const char* name, const char* fullName,
            FbxObject* referenced) {
            (void)ReadObject(document, typeName, subtype, name, fullName, referenced, references);
        });
}

bool FbxReaderV6::ReadObject(FbxDocument* document, const char* typeName, const char* subtype,
                             const char* name, const char* fullName, FbxObject* referenced,
                             const FbxExternalReferenceTable& references) {
    // Null for a document that is not a scene; ReadObjectByType uses that to leave out the types
    // that need one.
    auto* scene = dynamic_cast<FbxScene*>(document);
    (void)ReadObjectByType(document, scene, typeName, subtype, name, fullName, referenced,
                           references);
    return true;
}

// Reads a record that has nothing but a property block. With a reference the template map supplies
// the object; otherwise a new one is made and given its template before the block is read, so that
// values from the file win over template defaults. A null class without a reference skips the
// record.
bool FbxReaderV6::ReadGeneric(FbxDocument* document, FbxClassInfo* classId, const char* name,
                              const char* fullName, FbxObject* referenced) {
    FbxObject* object = nullptr;
    if (referenced != nullptr) {
        object = GetOrCreateObjectOfClass(name, referenced, classId);
    } else if (classId != nullptr && Manager() != nullptr) {
        object = Manager()->MakeObject(classId, name, nullptr, nullptr);
        (void)ApplyPropertyTemplate(object);
    }
    if (object == nullptr) return true;
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    RegisterAndConnect(document, fullName, object);
    return true;
}

// Picks a reader by type and subtype in a chain of tests whose order matters, since the narrow
// cases stand before the tables and the tables before the generic readings. True is also returned
// for a record that is skipped, so the result does not tell whether an object was made.
bool FbxReaderV6::ReadObjectByType(FbxDocument* document, FbxScene* scene, const char* typeName,
                                   const char* subtype, const char* name, const char* fullName,
                                   FbxObject* referenced,
                                   const FbxExternalReferenceTable& references) {
    FbxObjectManager* manager = Manager();
    if (manager == nullptr) return true;
    if (Is(typeName, "PluginParameters")) {
        ReadPluginExtension(name, subtype);
        return true;
    }
    if (Is(typeName, "SceneInfo")) {
        // The info is attached to the document instead of being registered, so no full name leads
        // to it from here.
        if (FbxDocumentInfo* info = ReadSceneInfo(subtype)) document->AttachInfo(info);
        return true;
    }
    if (Is(typeName, "Model")) {
        const char* attributeType = subtype;
        // Without a subtype the name decides: "Camera Switcher" gives "CameraSwitcher", while a
        // model called "Arm" is read as a "Mesh".
        if (subtype[0] == '\0') attributeType = Is(name, "Camera Switcher") ? "CameraSwitcher" : "Mesh";
        // The cast also covers a null result, so one test below handles both a failed creation and
        // an object that is not a node.
        auto* node = dynamic_cast<FbxNode*>(GetOrCreateObject(S::Node, name, referenced));
        if (node == nullptr) return true;
        (void)nodes_.Insert(node->NameText(), node);
        (void)ReadModel(node, attributeType, references);
        RegisterAndConnect(document, fullName, node);
        return true;
    }
    if (Is(typeName, "NodeAttribute")) {
        // The attribute's class depends on the subtype, so it has a maker of its own instead of a
        // fixed slot.
        FbxNodeAttribute* attribute = CreateNodeAttribute(subtype, name, fullName, referenced);
        if (attribute == nullptr) return true;
        (void)ReadObjectPropertyBlock(attribute, *codec_, true);
        RegisterAndConnect(document, fullName, attribute);
        return true;
    }
    if (Is(typeName, "Material")) {
        // The first material of a full name stays. A second record with the same name is left
        // before anything of it is read, so it neither changes the first nor adds a source to the
        // document.
        if (ObjectNamed(fullName) != nullptr) return true;
        FbxObject* material = ReadMaterial(name, subtype, referenced);
        if (material == nullptr) return true;
        RegisterAndConnect(document, fullName, material);
        return true;
    }
    // This has to stand before the typed rows: their "Collection" row accepts any subtype and
    // would take a "SelectionSet" as an ordinary collection.
    if (Is(typeName, "SelectionNode") ||
        (Is(typeName, "Collection") && Is(subtype, "SelectionSet"))) {
        const bool isNode = Is(typeName, "SelectionNode");
        FbxObject* object =
            GetOrCreateObject(isNode ? S::SelectionNode : S::SelectionSet, name, referenced);
        if (object == nullptr) return true;
        if (isNode) {
            (void)ReadSelectionNode(dynamic_cast<FbxSelectionNode*>(object));
        } else {
            (void)ReadSelectionSet(object);
        }
        RegisterAndConnect(document, fullName, object);
        return true;
    }
    // Known geometry subtypes are taken here; a "Geometry" record without a row goes on to the
    // generic reading further down.
    if (const GeometryRow* row = FindGeometryRow(typeName, subtype, scene != nullptr)) {
        return ReadGeometrySection(document, *row, name, fullName, referenced);
    }
    if (const TypedRow* row = FindTypedRow(typeName, subtype, scene != nullptr)) {
        FbxObject* object = GetOrCreateObject(row->slot, name, referenced, row->runtimeClassName);
        if (object == nullptr) return true;
        // A false result means that no special reader took the record, and then the property block
        // is all that is read.
        if (!ReadShadingOrMediaSection(typeName, subtype, object)) {
            (void)ReadObjectPropertyBlock(object, *codec_, true);
        }
        RegisterAndConnect(document, fullName, object);
        return true;
    }
    if (Is(typeName, "Geometry")) {
        // The class is resolved from type and subtype at run time, which lets geometry without a
        // row still become an object if a class is found.
        return ReadGeneric(document, FbxResolveGeometryClass(typeName, subtype, *manager), name,
                           fullName, referenced);
    }
    // Deformers and poses belong to a scene's nodes: a document of another
    // kind has nothing to hang them on.
    if (scene == nullptr && (Is(typeName, "Deformer") || Is(typeName, "Pose"))) return true;
    if (scene != nullptr) {
        if (Is(typeName, "Deformer")) {
            return ReadGeneric(document, FbxResolveDeformerClass(typeName, subtype, *manager),
                               name, fullName, referenced);
        }
        if (Is(typeName, "Pose")) {
            // An FBX 6 pose has a property block, and its entries cannot
            // fail it.
            FbxReadOlderPoseRecord(
                *scene, manager, subtype, name,
                [this](FbxObject* pose) { return ReadCharacterPoseScene(pose); },
                [&](FbxPose* pose, bool bind) {
                    (void)ReadObjectPropertyBlock(pose, *codec_, true);
                    (void)ReadPose(scene, pose, bind);
                    return true;
                });
            // Unlike most branches, this one does not register the pose under its full name or
            // link it to the document.
            return true;
        }
        if (Is(typeName, "Container")) {
            // Containers and generic nodes are made directly in the manager, without use of
            // `referenced` and without ApplyPropertyTemplate here.
            FbxObject* container = FbxContainer::Create(manager, name);
            if (container == nullptr) return true;
            (void)ReadContainer(container);
            RegisterAndConnect(document, fullName, container);
            return true;
        }
        if (Is(typeName, "GenericNode")) {
            FbxObject* node = FbxGenericNode::Create(manager, name);
            if (node == nullptr) return true;
            (void)ReadGenericNode(node);
            RegisterAndConnect(document, fullName, node);
            return true;
        }
        if (Is(typeName, "Constraint")) {
            if (Is(subtype, "Character")) {
                // The scene makes the character and hands back its index; a negative index means
                // there is none, and the record is skipped.
                const int index = scene->CreateCharacter(name);
                if (index < 0) return true;
                auto* character = scene->CharacterAt<FbxCharacter>(index);
                if (character == nullptr) return true;
                ReadCharacter(character);
                // The scene's character is a source of the scene already.
                RegisterObject(fullName, character);
                return true;
            }
            // A class registered for exactly this type and subtype is used only if it derives from
            // the constraint class. Anything else goes to the generic reading below with a
            // resolved class.
            FbxClassInfo* registered = manager->ClassByTypeName(typeName, subtype);
            FbxClassInfo* constraintClass = FbxClassTable::Id(S::Constraint);
            if (registered != nullptr && constraintClass != nullptr &&
                FbxClassInfo::DerivesFrom(registered, constraintClass)) {
                FbxObject* constraint =
                    manager->MakeObject(registered, name, nullptr, nullptr);
                if (constraint == nullptr) return true;
                // A constraint that cannot be read is disposed of before it is registered or
                // linked, so neither `objects_` nor the document keeps a pointer to it.
                if (!ReadConstraint(constraint)) {
                    constraint->Dispose();
                    return true;
                }
                RegisterAndConnect(document, fullName, constraint);
                return true;
            }
            return ReadGeneric(document, FbxResolveConstraintClass(typeName, subtype, *manager),
                               name, fullName, referenced);
        }
        if (Is(typeName, "ControlSetPlug")) {
            // A plug record of another subtype is dropped without making an object.
            if (!Is(subtype, "ControlSetPlug")) return true;
            FbxObject* plug = FbxNewOlderControlSetPlug(*codec_, *scene, name);
            if (plug == nullptr) return true;
            (void)ReadObjectPropertyBlock(plug, *codec_, true);
            // Only the name is entered here; the plug is not linked to the document's root
            // property.
            RegisterObject(fullName, plug);
            return true;
        }
        if (Is(typeName, "GlobalSettings")) {
            // The scene's existing settings object is filled in place, so nothing is made,
            // registered or linked.
            if (FbxGlobalSettings* settings = scene->GlobalSettings()) {
                (void)ReadGlobalSettingsObject(settings);
            }
            return true;
        }
    }
    if (Is(typeName, "AnimationStack") || Is(typeName, "AnimationLayer")) {
        // Both are created in the document itself, which is why only the name is registered
        // afterwards. This branch also serves documents that are not scenes.
        FbxObject* object = Is(typeName, "AnimationStack")
                                ? static_cast<FbxObject*>(FbxAnimStack::CreateIn(document, name))
                                : static_cast<FbxObject*>(FbxAnimLayer::CreateIn(document, name));
        if (object == nullptr) return true;
        (void)ReadObjectPropertyBlock(object, *codec_, true);
        RegisterObject(fullName, object);
        return true;
    }
    // The last resort for type names no branch has claimed; ReadGeneric skips the record if no
    // class can be resolved and there is no reference.
    return ReadGeneric(document, FbxResolveObjectClass(typeName, subtype, *manager), name,
                       fullName, referenced);
}

// The scene of a character pose is a whole document of the older layout
// inside the "PoseScene" block, read by a nested importer from this codec;
// the codec's layout flag is set for its duration only.
bool FbxReaderV6::ReadCharacterPoseScene(FbxObject* pose) {
    auto* characterPose = dynamic_cast<FbxCharacterPose*>(pose);
    if (!codec_->BeginField("PoseScene")) return false;
    // The object is tested before the block is entered, so on this path only the field is open and
    // only the field is closed.
    if (characterPose == nullptr || !codec_->EnterBlock()) {
        codec_->EndField();
        return false;
    }
    // The previous flag is kept and put back rather than set to false, so a codec that was already
    // in the old layout stays in it.
    const bool older = codec_->IsOldLayout();
    codec_->SetOldLayout(true);
    // The nested read moves the same codec that this reader is using, so the block and field
    // opened above must still be closed here whether or not it succeeds.
    const bool result = FbxImporter::ReadPoseSceneFromCodec(Manager(), AttachedSettings(),
                                                            characterPose->PoseScene(), codec_);
    codec_->SetOldLayout(older);
    codec_->EndBlock();
    codec_->EndField();
    return result;
}

// The version is read but does not alter how the node is read; the result tells whether a property
// block was found.
bool FbxReaderV6::ReadGenericNode(FbxObject* node) {
    (void)codec_->ReadIntField("Version", 100);
    return ReadObjectPropertyBlock(node, *codec_, true);
}

}  // namespace rezida
