// "Objects": every record becomes an object of the class its type and
// subtype name, is read by the reader of its type and is registered under
// its file id for the connections.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/document_read/object_class_resolution.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/import/progress_report.h"
#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/rigging/character_pose.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

namespace {

using S = FbxClassSlot;
using Reader = bool (FbxReaderV7State::*)(FbxObject*);

// Walks the "Objects" section one type at a time instead of in file order. ReadObjects arranges
// the type names, opens each record, reads its header (id, name, subtype, optional reference and
// container) and passes it to ReadObjectsPass. That method chooses by type name: table rows serve
// types with a fixed class, separate branches serve types with special rules, and
// ReadGenericObject takes what is left. Finished objects are registered under their file id, and
// most are also connected to their container. A record that yields no object is skipped as
// handled; only stop_ ends the section early.
constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";

bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

FbxClassInfo* SlotClass(S slot) { return FbxClassTable::Id(slot); }

}  // namespace

// A record read into an object of a fixed class, then registered and
// connected to its container. A null subtype matches any subtype.
struct FbxReaderV7State::ObjectRow {
    const char* typeName;
    const char* subtype;
    S slot;
    // Optional class name tried before the slot's class; see GetOrCreateObject.
    const char* runtimeClassName;
    // Member function that ReadByRow calls on this state with the new object.
    Reader read;
};

namespace {

using R = FbxReaderV7State;

// The types whose objects only carry properties in this reader, and those
// whose own fields have readers of their own. Geometry, deformers, textures,
// videos, thumbnails, implementations, binding tables, selections,
// collections and documents keep their properties.
const FbxReaderV7State::ObjectRow kGeometryRows[] = {
    {"Geometry", "Mesh", S::Mesh, nullptr, &R::ReadMesh},
    {"Geometry", "Nurb", S::Nurbs, nullptr, &R::ReadNurbs},
    {"Geometry", "NurbsSurface", S::NurbsSurface, nullptr, &R::ReadNurbsSurface},
    {"Geometry", "Patch", S::Patch, nullptr, &R::ReadPatch},
    {"Geometry", "NurbsCurve", S::NurbsCurve, nullptr, &R::ReadNurbsCurve},
    {"Geometry", "TrimNurbsSurface", S::TrimNurbsSurface, nullptr, &R::ReadTrimNurbsSurface},
    {"Geometry", "Boundary", S::Boundary, nullptr, &R::ReadBoundary},
    {"Geometry", "Line", S::Line, nullptr, &R::ReadLine},
};

// Kept out of the geometry table because it applies only while the shape option is on. With the
// option off, the record becomes a generic geometry object.
const FbxReaderV7State::ObjectRow kShapeRow = {"Geometry", "Shape", S::Shape, nullptr,
                                               &R::ReadShape};

// These rows are consulted only for records whose container is a scene.
const FbxReaderV7State::ObjectRow kDeformerRows[] = {
    {"Deformer", "Skin", S::Skin, nullptr, &R::ReadSkin},
    {"Deformer", "Cluster", S::Cluster, nullptr, &R::ReadCluster},
    {"Deformer", "VertexCacheDeformer", S::VertexCacheDeformer, nullptr,
     &R::ReadDeformerProperties},
};

// Separate from the other deformers because the shape option controls them. With the option off
// these records are dropped, not read as generic objects.
const FbxReaderV7State::ObjectRow kBlendShapeRows[] = {
    {"Deformer", "BlendShape", S::BlendShape, nullptr, &R::ReadDeformerProperties},
    {"Deformer", "BlendShapeChannel", S::BlendShapeChannel, nullptr, &R::ReadBlendShapeChannel},
};

// Consulted only when the container is a scene. Elsewhere these types match no row and end as
// generic objects.
const FbxReaderV7State::ObjectRow kSceneOnlyRows[] = {
    {"Container", nullptr, S::Container, nullptr, &R::ReadContainer},
    {"Cache", nullptr, S::Cache, nullptr, &R::ReadCache},
};

// Order matters where a type appears twice, since FindRow returns the first match. The
// "SelectionSet" row must stay before the "Collection" row that accepts any subtype, or selection
// sets would be created as plain collections.
const FbxReaderV7State::ObjectRow kTypedRows[] = {
    {"Texture", nullptr, S::FileTexture, "ZIVUTextureDefinition", &R::ReadTexture},
    {"Thumbnail", nullptr, S::Thumbnail, nullptr, &R::ReadThumbnail},
    {"Video", nullptr, S::Video, nullptr, &R::ReadVideo},
    {"Implementation", nullptr, S::Implementation, nullptr, &R::ReadVersionedObject},
    {"BindingTable", nullptr, S::BindingTable, nullptr, &R::ReadBindingTable},
    {"BindingOperator", nullptr, S::BindingOperator, nullptr, &R::ReadBindingTable},
    {"SelectionNode", nullptr, S::SelectionNode, nullptr, &R::ReadSelectionNode},
    {"Collection", "SelectionSet", S::SelectionSet, nullptr, &R::ReadPropertiesWithProgress},
    {"Collection", nullptr, S::Collection, nullptr, &R::ReadVersionedObject},
    {"Document", nullptr, S::Document, nullptr, &R::ReadVersionedObject},
    {"LayeredTexture", nullptr, S::LayeredTexture, nullptr, &R::ReadLayeredTexture},
    {"ProceduralTexture", nullptr, S::ProceduralTexture, nullptr, &R::ReadProceduralTexture},
    {"ObjectMetaData", nullptr, S::ObjectMetaData, nullptr, &R::ReadPropertiesWithProgress},
    {"AnimationStack", nullptr, S::AnimStack, nullptr, &R::ReadPropertiesWithProgress},
    {"AnimationLayer", nullptr, S::AnimLayer, nullptr, &R::ReadPropertiesWithProgress},
    {"AnimationCurveNode", nullptr, S::AnimCurveNode, nullptr, &R::ReadPropertiesWithProgress},
    {"AnimationCurve", nullptr, S::AnimCurve, nullptr, &R::ReadAnimationCurve},
};

// The row count is deduced from the array, so a table can grow without a size to maintain.
template <std::size_t N>
const FbxReaderV7State::ObjectRow* FindRow(const FbxReaderV7State::ObjectRow (&rows)[N],
                                           const char* typeName, const char* subtype) {
    for (const auto& row : rows) {
        if (!Is(typeName, row.typeName)) continue;
        if (row.subtype == nullptr || Is(subtype, row.subtype)) return &row;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Classes and objects

FbxObject* FbxReaderV7State::GetOrCreateObject(FbxClassSlot slot, const char* name,
                                               FbxObject* referenced,
                                               const char* runtimeClassName) {
    FbxClassInfo* classId = SlotClass(slot);
    if (classId == nullptr) return nullptr;
    // Accepts null, so the missing reference of an ordinary record simply fails the test.
    const auto ofClass = [classId](const FbxObject* object) {
        return object != nullptr && FbxClassInfo::DerivesFrom(object->ClassIdOf(), classId);
    };
    if (ofClass(referenced)) {
        FbxObject* object = referenced;
        // A referenced object whose content is loaded, or can be loaded now, is cloned and the
        // clone takes the record's name. If loading returns 0, the referenced object itself is
        // used and is not renamed.
        if (referenced->HasContentLoaded() || referenced->LoadContent() != 0) {
            // An instance whose values fall back to the referenced object's.
            object = referenced->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
            // A clone of the wrong class is discarded, and control then falls through to creating
            // a new object as if there were no reference.
            if (object != nullptr && !ofClass(object)) {
                object->Dispose();
                object = nullptr;
            }
            if (object != nullptr) {
                object->ResetNames(name);
                object->Rename(name);
            }
        }
        if (object != nullptr) {
            (void)ApplyPropertyTemplate(object);
            return object;
        }
    }
    FbxObject* object = nullptr;
    FbxClassInfo* runtimeClass = runtimeClassName != nullptr && runtimeClassName[0] != '\0'
                                     ? manager_->ClassByName(runtimeClassName)
                                     : nullptr;
    // The slot's class is the fallback only when the named class is not registered. If it is
    // registered but its object is not of the slot's class, that object is disposed of and the
    // result is null.
    if (runtimeClass != nullptr) {
        object = manager_->MakeObject(runtimeClass, name, nullptr, nullptr);
        if (object != nullptr && !object->IsOfClass(classId)) {
            object->Dispose();
            object = nullptr;
        }
    } else {
        object = manager_->MakeObject(classId, name, nullptr, nullptr);
    }
    if (object != nullptr) (void)ApplyPropertyTemplate(object);
    return object;
}

// ---------------------------------------------------------------------------
// The section

void FbxReaderV7State::OrderObjectTypes(FbxDynArray<FbxCharString*>& typeNames) {
    const auto indexOf = [&typeNames](const char* name) {
        for (int i = 0; i < typeNames.Count(); ++i) {
            if (typeNames[i]->EqualsText(name)) return i;
        }
        return -1;
    };
    // Attributes, nodes, materials and textures exist before the records
    // that refer to them; constraints and the timeline types come last.
    for (const char* name :
         {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"}) {
        // Each name found moves to the very front, so the list above ends up reversed in the
        // result, with "NodeAttribute" first and "Video" last of the six. For example, Geometry,
        // Model, Video, Material becomes Model, Material, Video, Geometry. Types the file does not
        // have are skipped, and types not listed keep their relative order.
        const int index = indexOf(name);
        if (index < 0) continue;
        FbxCharString* entry = typeNames[index];
        (void)typeNames.RemoveAt(index);
        (void)typeNames.InsertAt(0, entry);
    }
    for (const char* name : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) {
        // Appending keeps the order of this list, so "Constraint" comes first in the tail and
        // "Folder" last.
        const int index = indexOf(name);
        if (index < 0) continue;
        FbxCharString* entry = typeNames[index];
        (void)typeNames.RemoveAt(index);
        (void)typeNames.Append(entry);
    }
}

FbxObject* FbxReaderV7State::ReferencedObject(const char* referenceName,
                                              const FbxExternalReferenceTable& references) const {
    const FbxExternalReference* entry = references.FindByName(referenceName);
    if (entry == nullptr) return nullptr;
    // An external entry already carries its object, which is returned as it is.
    if (entry->external) return entry->resolvedObject;
    // An internal entry is found by id, so its target has to be registered before the record that
    // refers to it is read.
    return ObjectById(entry->objectId);
}

bool FbxReaderV7State::ReadObjects(FbxDocument* document, FbxDynArray<FbxCharString*>& typeNames,
                                   const FbxExternalReferenceTable& references) {
    // A file without this section is not an error: the result depends only on whether reading was
    // stopped.
    if (!codec_->BeginField("Objects")) return !stop_;
    // The field has been opened even though it has no block, so it still has to be closed.
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return !stop_;
    }
    // Reorders the caller's list in place; the loop below then reads the types in that order.
    OrderObjectTypes(typeNames);
    // Gives an empty string once the record has no values left, so a short header leaves the
    // optional parts blank.
    const auto nextText = [this]() {
        return FbxCharString(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
    };
    for (const FbxCharString* typeName : typeNames) {
        // Every pass of this loop opens the next record of the same type, until none is left or
        // reading is stopped.
        while (!stop_ && codec_->BeginField(typeName->Text())) {
            // Header values are read by position, so the order of these reads must match the file:
            // id, name, subtype, then the optional parts.
            const std::int64_t id = codec_->ReadNextInt64();
            const FbxCharString name = FbxObject::DropTypePrefix(nextText());
            const FbxCharString subtype = nextText();
            FbxObject* referenced = nullptr;
            FbxObject* container = document;
            // What follows is optional. With "ReferenceTo", "A", "Doc", 42 the value becomes "A",
            // which is looked up as the reference, then "Doc", and 42 is read as the container's
            // id. With just "Doc", 42 the first two tests do nothing and 42 is read directly. With
            // nothing left the value is blank and the container stays the document being read.
            FbxCharString value = nextText();
            if (value.EqualsText("ReferenceTo")) {
                value = nextText();
                referenced = ReferencedObject(value.Text(), references);
            }
            if (!value.IsBlank() && !value.EqualsText("Doc")) value = nextText();
            if (value.EqualsText("Doc")) {
                FbxObject* holder = ObjectById(codec_->ReadNextInt64());
                // The id must belong to a document; otherwise the record stays with the document
                // being read.
                if (holder != nullptr && holder->AsDocument() != nullptr) container = holder;
            }
            // A record without fields of its own is read as one with an empty
            // block: writers leave the block out of objects that only exist.
            if (codec_->EnterBlockOrEmpty()) {
                (void)ReadObjectsPass(container, typeName->Text(), subtype.Text(), name.Text(), id,
                                      referenced);
                // Cancelling is noticed after each record. The block and field are still closed
                // below, so the codec leaves the section in a balanced state.
                if (progress_ != nullptr && progress_->IsCancelled()) stop_ = true;
                codec_->EndBlock();
            }
            codec_->EndField();
        }
    }
    codec_->EndBlock();
    codec_->EndField();
    return !stop_;
}

// ---------------------------------------------------------------------------
// One record

bool FbxReaderV7State::ReadByRow(const ObjectRow& row, FbxObject* container, const char* /*subtype*/,
                                 const char* name, std::int64_t id, FbxObject* referenced) {
    FbxObject* object = GetOrCreateObject(row.slot, name, referenced, row.runtimeClassName);
    // No object means the record is skipped, which does not count as a failure.
    if (object == nullptr) return true;
    (void)(this->*row.read)(object);
    // The reader's result is not used: a video left without a file name or a thumbnail without a
    // size is still registered, so connections naming its id can find it.
    RegisterAndConnect(id, object, container);
    return true;
}

bool FbxReaderV7State::ReadGenericObject(FbxObject* container, const char* typeName,
                                         const char* subtype, const char* name, std::int64_t id,
                                         FbxObject* referenced, FbxClassInfo* parent) {
    if (manager_ == nullptr) return true;
    // The parent class is passed on by the caller, for instance the geometry class for a geometry
    // subtype that has no row.
    FbxClassInfo* classId = FbxResolveClassForType(*manager_, typeName, subtype, parent);
    FbxObject* object = nullptr;
    if (referenced == nullptr) {
        // Without a reference, an unresolved class leaves nothing to create and the record is
        // skipped below.
        object = classId != nullptr ? manager_->MakeObject(classId, name, nullptr, nullptr)
                                    : nullptr;
        if (object != nullptr) (void)ApplyPropertyTemplate(object);
    } else {
        object = GetOrCreateFromReference(name, referenced, classId);
    }
    if (object == nullptr) return true;
    (void)ReadPropertiesWithProgress(object);
    RegisterAndConnect(id, object, container);
    return true;
}

// Reads the fields of the older layout first and the property block after them. A node without a
// version field counts as 100 and is therefore marked as a legacy skeleton.
bool FbxReaderV7State::ReadModel(FbxNode* node) {
    // Nodes written before skeletons kept their inherit type are fixed once
    // the hierarchy is known.
    if (codec_->ReadIntField("Version", 100) < 232) node->SetLegacySkeleton(true);
    ReadModelShading(node);
    ReadModelCulling(node);
    ReadModelTargetRotations(node);
    (void)ReadPropertiesWithProgress(node);
    // Must follow the property block, since the transform data is taken from the properties; done
    // earlier, it would miss the values read from the file.
    node->SyncTransformDataFromProperties();
    return true;
}

bool FbxReaderV7State::ReadGenericNode(FbxObject* node) {
    (void)codec_->ReadIntField("Version", 100);
    return ReadPropertiesWithProgress(node);
}

bool FbxReaderV7State::ReadPoseRecord(FbxObject* container, const char* subtype,
                                      const char* name, std::int64_t id) {
    // The unchecked cast is valid because ReadObjectsPass calls this method only when the
    // container is a scene.
    auto* scene = static_cast<FbxScene*>(container);
    if (Is(subtype, "CharacterPose")) {
        // The scene creates this pose and refers to it by index, which is why it is registered
        // below without being connected to the container.
        const int index = scene->CreateCharacterPose(name);
        auto* pose = index >= 0 ? scene->CharacterPoseAt<FbxCharacterPose>(index) : nullptr;
        if (pose == nullptr) return true;
        (void)ApplyPropertyTemplate(pose);
        // A pose that cannot be read is removed again by its index, before its id is registered,
        // so no id leads to a destroyed object.
        if (!ReadPoseScene(pose)) {
            scene->DestroyCharacterPose(index);
            return true;
        }
        RegisterObject(id, pose);
        return true;
    }
    // Any other subtype is dropped without creating an object.
    if (!Is(subtype, "BindPose") && !Is(subtype, "RestPose")) return true;
    FbxPose* pose = FbxPose::Create(manager_, name);
    if (pose == nullptr) return true;
    const bool bindPose = Is(subtype, "BindPose");
    (void)pose->SetIsBindPose(bindPose);
    (void)ApplyPropertyTemplate(pose);
    (void)ReadPose(scene, pose, bindPose);
    RegisterAndConnect(id, pose, container);
    return true;
}

bool FbxReaderV7State::ReadConstraintRecord(FbxObject* container, const char* subtype,
                                            const char* name, std::int64_t id,
                                            FbxObject* referenced) {
    if (Is(subtype, "Character")) {
        FbxClassInfo* characterClass = SlotClass(S::Character);
        // The character is created with the container passed to MakeObject, so it is only
        // registered afterwards. Without a container none is made.
        FbxObject* character = characterClass != nullptr && container != nullptr
                                   ? manager_->MakeObject(characterClass, name, container, nullptr)
                                   : nullptr;
        if (character == nullptr) return true;
        (void)ApplyPropertyTemplate(character);
        ReadCharacter(FbxCharacter::AsCharacter(character));
        RegisterObject(id, character);
        return true;
    }
    FbxClassInfo* constraintClass = SlotClass(S::Constraint);
    // The class is looked up by type and subtype together, so each kind of constraint can have its
    // own class.
    FbxClassInfo* classId = manager_->ClassByTypeName("Constraint", subtype);
    FbxObject* constraint = classId != nullptr
                                ? manager_->MakeObject(classId, name, nullptr, nullptr)
                                : nullptr;
    // A class found under these names need not be a constraint. Such an object is disposed of, and
    // the record continues on the generic path.
    if (constraint != nullptr && !constraint->IsOfClass(constraintClass)) {
        constraint->Dispose();
        constraint = nullptr;
    }
    if (constraint == nullptr) {
        // Unknown constraint subtypes are kept as generic objects, with the constraint class as
        // parent.
        return ReadGenericObject(container, "Constraint", subtype, name, id, referenced,
                                 constraintClass);
    }
    (void)ApplyPropertyTemplate(constraint);
    // Constraints are read only when the settings ask for them.
    if (!ReadConstraint(constraint)) {
        // Disposed of before it is registered, so its id stays unknown to the connections.
        constraint->Dispose();
        return true;
    }
    RegisterAndConnect(id, constraint, container);
    return true;
}

bool FbxReaderV7State::ReadMaterialRecord(FbxObject* container, const char* subtype,
                                          const char* name, std::int64_t id,
                                          FbxObject* referenced) {
    FbxObject* material = ReadMaterial(name, subtype, referenced);
    if (material != nullptr) RegisterAndConnect(id, material, container);
    return true;
}

bool FbxReaderV7State::ReadObjectsPass(FbxObject* container, const char* typeName,
                                       const char* subtype, const char* name, std::int64_t id,
                                       FbxObject* referenced) {
    if (manager_ == nullptr) return true;
    // Besides choosing branches, this guards the static casts to FbxScene in the pose and global
    // settings handling.
    const bool inScene = dynamic_cast<FbxScene*>(container) != nullptr;
    // Asked only where it decides: most records are of other types.
    const auto shapes = [this] { return BoolOption(kShapeOption, true); };

    // Without a reader this branch is passed over, and the record reaches the generic call at the
    // end, which has the same arguments.
    if (Is(typeName, "PluginParameters") && reader_ != nullptr) {
        // The plug-in takes the parameters; the record then stays an
        // object of its own type like any unknown one.
        reader_->ReadPluginExtension(name, subtype);
        return ReadGenericObject(container, typeName, subtype, name, id, referenced,
                                 SlotClass(S::Object));
    }
    if (Is(typeName, "SceneInfo")) return true;  // read while the file was opened
    if (Is(typeName, "Model")) {
        // The node is entered in nodes_ under its own name before its fields are read, then
        // registered by id once it is complete.
        auto* node = dynamic_cast<FbxNode*>(GetOrCreateObject(S::Node, name, referenced));
        if (node == nullptr) return true;
        (void)nodes_.Insert(node->NameText(), node);
        (void)ReadModel(node);
        RegisterAndConnect(id, node, container);
        return true;
    }
    if (Is(typeName, "NodeAttribute")) {
        FbxObject* attribute = ReadNodeAttribute(subtype, name, id, referenced);
        if (attribute != nullptr) RegisterAndConnect(id, attribute, container);
        return true;
    }
    if (Is(typeName, "Geometry")) {
        if (const ObjectRow* row = FindRow(kGeometryRows, typeName, subtype)) {
            return ReadByRow(*row, container, subtype, name, id, referenced);
        }
        // With the option off, a shape is not dropped but falls to the generic call below.
        if (Is(subtype, "Shape") && shapes()) {
            return ReadByRow(kShapeRow, container, subtype, name, id, referenced);
        }
        return ReadGenericObject(container, typeName, subtype, name, id, referenced,
                                 SlotClass(S::Geometry));
    }
    if (Is(typeName, "Material")) {
        // A material id met again is a repeat of the first.
        if (ids_.ObjectOf(id) != nullptr) return true;
        return ReadMaterialRecord(container, subtype, name, id, referenced);
    }
    if (Is(typeName, "Deformer")) {
        // Outside a scene, deformers are dropped altogether, with no generic object in their
        // place.
        if (!inScene) return true;
        if (const ObjectRow* row = FindRow(kDeformerRows, typeName, subtype)) {
            return ReadByRow(*row, container, subtype, name, id, referenced);
        }
        if (const ObjectRow* row = FindRow(kBlendShapeRows, typeName, subtype)) {
            // A matching row with the option off ends the record here, so it never reaches the
            // generic call below.
            return shapes() ? ReadByRow(*row, container, subtype, name, id, referenced) : true;
        }
        return ReadGenericObject(container, typeName, subtype, name, id, referenced,
                                 SlotClass(S::Deformer));
    }
    if (Is(typeName, "Pose")) {
        return inScene ? ReadPoseRecord(container, subtype, name, id) : true;
    }
    if (Is(typeName, "GenericNode")) {
        FbxClassInfo* classId = SlotClass(S::GenericNode);
        FbxObject* node =
            classId != nullptr ? manager_->MakeObject(classId, name, nullptr, nullptr) : nullptr;
        if (node == nullptr) return true;
        (void)ApplyPropertyTemplate(node);
        (void)ReadGenericNode(node);
        RegisterAndConnect(id, node, container);
        return true;
    }
    if (Is(typeName, "Constraint")) {
        return ReadConstraintRecord(container, subtype, name, id, referenced);
    }
    // Inside a scene, a subtype that differs from the type name is dropped. Outside a scene the
    // record goes on to the generic call.
    if (inScene && Is(typeName, "ControlSetPlug")) {
        if (!Is(subtype, "ControlSetPlug")) return true;
        FbxClassInfo* classId = SlotClass(S::ControlSetPlug);
        FbxObject* plug =
            classId != nullptr ? manager_->MakeObject(classId, name, container, nullptr) : nullptr;
        if (plug == nullptr) return true;
        (void)ApplyPropertyTemplate(plug);
        (void)codec_->ReadIntField("Version", 100);
        (void)ReadPropertiesWithProgress(plug);
        // The plug was created with the container passed to MakeObject, so only its id remains to
        // be recorded.
        RegisterObject(id, plug);
        return true;
    }
    if (inScene) {
        if (const ObjectRow* row = FindRow(kSceneOnlyRows, typeName, subtype)) {
            return ReadByRow(*row, container, subtype, name, id, referenced);
        }
        if (Is(typeName, "GlobalSettings")) {
            // The scene's existing settings object is filled in; no object is created and the
            // record's id is not registered.
            if (FbxGlobalSettings* settings = static_cast<FbxScene*>(container)->GlobalSettings()) {
                (void)ReadGlobalSettings(settings);
            }
            return true;
        }
    }
    if (const ObjectRow* row = FindRow(kTypedRows, typeName, subtype)) {
        return ReadByRow(*row, container, subtype, name, id, referenced);
    }
    if (Is(typeName, "SceneReference")) {
        // Scene references belong to the manager; nothing links to them by id.
        FbxObject* reference = GetOrCreateObject(S::SceneReference, name, referenced);
        if (reference == nullptr) return true;
        (void)ReadPropertiesWithProgress(reference);
        (void)manager_->AddSystemObject(reference);
        return true;
    }
    // Last resort for types nothing above handles: the object keeps its properties and its id, so
    // connections to it can still be made.
    return ReadGenericObject(container, typeName, subtype, name, id, referenced,
                             SlotClass(S::Object));
}

}  // namespace rezida
