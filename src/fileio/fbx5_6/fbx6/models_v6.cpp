// "Model" records of FBX 6 files: a node's display fields, the node
// attribute that gives it its kind (made, shared with an earlier model or
// taken from a reference) with the attribute's own fields, and the node's
// property block.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/node_attribute_fields.h"
#include "foundation/math/vector.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_stereo.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {

namespace {

using S = FbxClassSlot;
using K = FbxValueKind;

// Selects the reader CreateNodeAttribute runs on a new attribute. With kNone the attribute gets no
// fields of its own beyond what its creation and type give it.
enum class Fields { kNone, kGeometry, kNull, kMarker, kSkeleton, kLight, kCamera, kStereo, kSwitcher };

// The attribute types of a model's subtype, tried in this order; `type` is
// the marker or skeleton type.
struct AttributeRow {
    // Compared exactly, letter case included, with the model's attribute type.
    const char* typeName;
    S slot;
    // Handed to GetOrCreateObject along with the slot; blank in the rows that need no particular
    // runtime class.
    const char* runtimeClassName;
    Fields fields;
    // Stays 0 in rows that make neither a marker nor a skeleton, where it is not used.
    int type;
};

// Several names may lead to one class: the four marker rows share a slot and differ only in the
// type set afterwards. "Effector" sets a skeleton type but reads no skeleton fields, unlike the
// other skeleton rows.
constexpr AttributeRow kAttributeRows[] = {
    {"LodGroup", S::LODGroup, "", Fields::kNone, 0},
    {"Null", S::Null, "", Fields::kNull, 0},
    {"Marker", S::Marker, "", Fields::kMarker, FbxMarker::kStandard},
    {"OpticalMarker", S::Marker, "", Fields::kMarker, FbxMarker::kOptical},
    {"FKEffector", S::Marker, "", Fields::kMarker, FbxMarker::kEffectorFK},
    {"IKEffector", S::Marker, "", Fields::kMarker, FbxMarker::kEffectorIK},
    {"Root", S::Skeleton, "", Fields::kSkeleton, FbxSkeleton::kRoot},
    {"Limb", S::Skeleton, "", Fields::kSkeleton, FbxSkeleton::kLimb},
    {"LimbNode", S::Skeleton, "", Fields::kSkeleton, FbxSkeleton::kLimbNode},
    {"Effector", S::Skeleton, "", Fields::kNone, FbxSkeleton::kEffector},
    {"Nurb", S::Nurbs, "", Fields::kGeometry, 0},
    {"Patch", S::Patch, "", Fields::kGeometry, 0},
    {"Mesh", S::Mesh, "", Fields::kGeometry, 0},
    {"Light", S::Light, "ZIVULightDefinition", Fields::kLight, 0},
    {"Camera", S::Camera, "", Fields::kCamera, 0},
    {"CameraStereo", S::CameraStereo, "", Fields::kStereo, 0},
    {"CameraSwitcher", S::CameraSwitcher, "", Fields::kSwitcher, 0},
    {"Optical", S::OpticalReference, "", Fields::kNone, 0},
};

// Node names for which ReadModel may put back the camera vectors kept by ReadCamera. The match is
// exact, so a renamed producer camera is treated as an ordinary one.
constexpr const char* kProducerCameraNames[] = {
    "Producer Perspective", "Producer Top",  "Producer Front", "Producer Back",
    "Producer Right",       "Producer Left", "Producer Bottom",
};

bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

void SetVector(const FbxObject& object, const char* name, const FbxVec3& value) {
    (void)object.PropertyByName(name).WriteValue(&value, K::kVector, true);
}

// The fourth component is only filler; the comparison in ReadModel concerns the first three.
FbxVec4 Vec4Of(const FbxVec3& value) { return FbxVec4(value[0], value[1], value[2], 0.0); }

}  // namespace

// ---------------------------------------------------------------------------
// Models

bool FbxReaderV6::ReadModel(FbxNode* node, const char* attributeType,
                            const FbxExternalReferenceTable& references) {
    // A record without "Version" counts as 100 and is therefore marked as legacy; 231 is marked,
    // 232 is not.
    if (codec_->ReadIntField("Version", 100) < 232) node->SetLegacySkeleton(true);
    // The value is consumed and has no effect on the node.
    if (codec_->BeginField("Hidden")) {
        (void)codec_->ReadNextString();
        codec_->EndField();
    }
    FbxReadShadingLetter(*codec_, node);
    FbxReadCullingText(*codec_, node);
    FbxReadTargetRotations(*codec_, node);

    // ReadModelNodeAttribute turns this off when the attribute is shared with an earlier model or
    // none could be made, and the property block is then read with that knowledge. The attribute
    // therefore has to be settled before the block.
    bool allowAttribute = true;
    (void)ReadModelNodeAttribute(node, attributeType, &allowAttribute, references);
    (void)ReadObjectPropertyBlock(node, *codec_, allowAttribute);
    // The transform data follows from properties, so this must wait until the block has filled
    // them.
    node->SyncTransformDataFromProperties();

    FbxNodeAttribute* attribute = node->NodeAttribute();
    if (attribute != nullptr) {
        // The attribute takes the values the node's block gave properties of
        // its own name and type.
        const FbxPropertyRef root = attribute->RootProperty();
        // Opens a bracket around the look-ups that EndCreate closes after the loop. Leaving the
        // loop by a return would keep it open.
        node->RootProperty().BeginCreate();
        // Visits nested properties too, not just those directly below the root.
        for (FbxPropertyRef entry = root.FirstDescendant(); entry.IsUsable();
             entry = root.NextDescendant(entry)) {
            const FbxCharString name = entry.NameCopy();
            // Name and type must both agree. A node property that shares the name but has another
            // type leaves the attribute's value untouched.
            const FbxPropertyRef own = node->FindTypedProperty(name.Text(), entry.ValueTypeOf(), true);
            if (own.IsUsable()) (void)entry.CopyValueFrom(own);
        }
        node->RootProperty().EndCreate();
    }
    // Only binary files embed a stereo camera's precomputed file.
    if (codec_->IsBinary() && dynamic_cast<FbxCameraStereo*>(attribute) != nullptr) {
        (void)ReadCameraPrecompContent(attribute);
    }
    // Relies on ReadCamera having kept the vectors while this model's attribute was made, before
    // the property block could change them.
    if (FbxNodeAttribute* camera = node->Camera()) {
        for (const char* producer : kProducerCameraNames) {
            if (!Is(node->NameText(), producer)) continue;
            // The camera fields win over the block for the producer cameras.
            const FbxVec3 position = camera->PropertyByName("Position").GetVec3();
            // Position alone decides for all three vectors. If (0, 100, 0) was kept and the block
            // left (0, 100, 5), the third component is off by far more than 1e-6, and the up
            // vector and interest position are put back as well. If Position still agrees, a
            // changed up vector stays.
            if (Vec4Of(position).Differs3Within(lastCameraVectors_[0], 1e-6)) {
                const char* names[3] = {"Position", "UpVector", "InterestPosition"};
                // The names must stand in the order ReadCamera uses, because the index is all that
                // ties a name to its kept vector.
                for (int i = 0; i < 3; ++i) {
                    const FbxVec4& kept = lastCameraVectors_[i];
                    SetVector(*camera, names[i], FbxVec3(kept[0], kept[1], kept[2]));
                }
            }
            break;
        }
    }
    return true;
}

// Finds the attribute in one of three ways. A key without a reference name is looked up among the
// registered objects and shared if found; a key with a reference name is resolved through the
// reference table; in the remaining cases a new attribute is made. False is returned only when the
// key belongs to an object that is no node attribute, and the node then gets nothing from this
// call.
bool FbxReaderV6::ReadModelNodeAttribute(FbxNode* node, const char* attributeType,
                                         bool* allowAttribute,
                                         const FbxExternalReferenceTable& references) {
    *allowAttribute = true;
    const FbxCharString referenceName(codec_->ReadStringField("NodeAttributeRefTo", ""));
    const FbxCharString key(codec_->ReadStringField("NodeAttributeName", ""));
    FbxObject* referenced = nullptr;
    if (!key.IsBlank() && referenceName.IsBlank()) {
        // Finding nothing is normal for the first model that uses a key: it falls through, makes
        // the attribute and registers it, and later models with the same key land in this branch.
        if (FbxObject* found = ObjectNamed(key.Text())) {
            // An attribute an earlier model made: shared, its properties
            // already read.
            *allowAttribute = false;
            auto* attribute = dynamic_cast<FbxNodeAttribute*>(found);
            if (attribute == nullptr) return false;
            (void)node->AttachAttribute(attribute);
            return true;
        }
    } else if (!key.IsBlank()) {
        referenced = ReferencedObject(referenceName.Text(), references);
    }
    // The object is named without its type prefix, while the complete key is what it gets
    // registered under. The look-up above uses the complete key too, so the two must not be mixed.
    const FbxCharString name = key.IsBlank() ? FbxCharString() : FbxObject::DropTypePrefix(key);
    FbxNodeAttribute* attribute =
        CreateNodeAttribute(attributeType, name.Text(), key.Text(), referenced);
    if (attribute != nullptr) {
        (void)node->AttachAttribute(attribute);
    } else {
        *allowAttribute = false;
    }
    return true;
}

// Makes the attribute, sets its type, reads its fields and registers it, in that order. The result
// is null for a type without a row or when the object obtained is no node attribute; in both cases
// no fields are read and nothing is registered.
FbxNodeAttribute* FbxReaderV6::CreateNodeAttribute(const char* attributeType, const char* name,
                                                   const char* key, FbxObject* referenced) {
    const AttributeRow* row = nullptr;
    for (const auto& entry : kAttributeRows) {
        if (Is(attributeType, entry.typeName)) {
            row = &entry;
            break;
        }
    }
    if (row == nullptr) return nullptr;
    auto* attribute = dynamic_cast<FbxNodeAttribute*>(
        GetOrCreateObject(row->slot, name, referenced, row->runtimeClassName));
    if (attribute == nullptr) return nullptr;
    if (auto* marker = dynamic_cast<FbxMarker*>(attribute)) marker->SetMarkerType(row->type);
    // For "Effector" this is the only place that sets the type, as its row selects no field
    // reader.
    if (auto* skeleton = dynamic_cast<FbxSkeleton*>(attribute)) {
        (void)skeleton->SetSkeletonType(row->type);
    }
    switch (row->fields) {
        case Fields::kNull: FbxReadNullFields(*codec_, attribute); break;
        case Fields::kMarker: ReadMarker(attribute); break;
        case Fields::kSkeleton: FbxReadSkeletonFields(*codec_, attribute, row->type); break;
        case Fields::kLight: ReadLight(attribute); break;
        case Fields::kCamera: ReadCamera(attribute); break;
        // Only the version is consumed here; ReadModel fetches the precomputed file once the
        // property block is read.
        case Fields::kStereo: (void)codec_->ReadIntField("Version", 0); break;
        case Fields::kSwitcher: ReadCameraSwitcher(attribute); break;
        case Fields::kGeometry: (void)ReadGeometryAttribute(attribute); break;
        case Fields::kNone: break;
    }
    // An attribute without a key is not registered, so no later model can share it by name.
    if (key != nullptr && key[0] != '\0') RegisterObject(key, attribute);
    return attribute;
}

// ---------------------------------------------------------------------------
// Attribute fields

void FbxReaderV6::ReadMarker(FbxObject* attribute) {
    FbxReadMarkerFields(*codec_, Manager(), attribute);
}

void FbxReaderV6::ReadLight(FbxObject* light) { FbxReadLightFields(*codec_, light); }

void FbxReaderV6::ReadCamera(FbxObject* camera) {
    // Must run first: the vectors kept below are taken from the properties it fills.
    FbxReadCameraFields(*codec_, camera);
    // The producer cameras fall back on these when their block moved them.
    const char* names[3] = {"Position", "UpVector", "InterestPosition"};
    for (int i = 0; i < 3; ++i) {
        // There is one set of kept vectors for the whole reader, overwritten by each camera read
        // here. ReadModel has to use it before the next camera comes along.
        lastCameraVectors_[i] = Vec4Of(camera->PropertyByName(names[i]).GetVec3());
    }
}

void FbxReaderV6::ReadCameraSwitcher(FbxObject* attribute) {
    FbxReadCameraSwitcherFields(*codec_, attribute);
}

}  // namespace rezida
