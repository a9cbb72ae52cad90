// "NodeAttribute" records: what a node is (camera, light, skeleton, marker,
// null, ...), by the record's subtype, with the fields older writers put in
// the attribute's block.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/object_class_resolution.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/node_attribute_fields.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {

namespace {

using S = FbxClassSlot;


// Turns an attribute record into an object and fills it from the fields older layouts keep beside
// the properties. ReadNodeAttribute looks the subtype up in a table whose row gives the class to
// create, the group of extra fields to read and, for markers and skeletons, the type to set.
// Subtypes without a row go through the general class lookup and get properties only. The extra
// fields are read before the property block, except the stereo content, which is extracted after
// it. ReadSceneSwitcher sends the scene's own camera switcher through the same field reader as a
// switcher record.
enum class Fields { kNone, kNull, kCamera, kStereo, kSwitcher, kMarker, kSkeleton };

// The attribute classes by subtype (compared exactly); `type` is the marker
// or skeleton type the subtype stands for.
struct AttributeRow {
    const char* subtype;
    S slot;
    // Null means the class of the slot. Otherwise GetOrCreateObject looks this name up in the
    // manager first and uses the slot's class when no such class is registered.
    const char* runtimeClassName;
    Fields fields;
    // Used only for kMarker and kSkeleton rows; the 0 in the other rows is never read.
    int type;
};

// Several subtypes share a class and differ only in the last column: four rows make markers and
// four make skeletons.
constexpr AttributeRow kRows[] = {
    {"CachedEffect", S::CachedEffect, nullptr, Fields::kNone, 0},
    {"LodGroup", S::LODGroup, nullptr, Fields::kNone, 0},
    {"Null", S::Null, nullptr, Fields::kNull, 0},
    {"Light", S::Light, "ZIVULightDefinition", Fields::kNone, 0},
    {"Camera", S::Camera, nullptr, Fields::kCamera, 0},
    {"CameraStereo", S::CameraStereo, nullptr, Fields::kStereo, 0},
    {"CameraSwitcher", S::CameraSwitcher, nullptr, Fields::kSwitcher, 0},
    {"Optical", S::OpticalReference, nullptr, Fields::kNone, 0},
    {"Marker", S::Marker, nullptr, Fields::kMarker, FbxMarker::kStandard},
    {"OpticalMarker", S::Marker, nullptr, Fields::kMarker, FbxMarker::kOptical},
    {"FKEffector", S::Marker, nullptr, Fields::kMarker, FbxMarker::kEffectorFK},
    {"IKEffector", S::Marker, nullptr, Fields::kMarker, FbxMarker::kEffectorIK},
    {"Root", S::Skeleton, nullptr, Fields::kSkeleton, FbxSkeleton::kRoot},
    {"Limb", S::Skeleton, nullptr, Fields::kSkeleton, FbxSkeleton::kLimb},
    {"LimbNode", S::Skeleton, nullptr, Fields::kSkeleton, FbxSkeleton::kLimbNode},
    {"Effector", S::Skeleton, nullptr, Fields::kSkeleton, FbxSkeleton::kEffector},
};

}  // namespace

bool FbxReaderV7State::ReadNullFields(FbxObject* attribute) {
    FbxReadNullFields(*codec_, attribute);
    return true;
}

bool FbxReaderV7State::ReadSkeletonFields(FbxObject* attribute, int skeletonType) {
    FbxReadSkeletonFields(*codec_, attribute, skeletonType);
    return true;
}

bool FbxReaderV7State::ReadCameraFields(FbxObject* attribute) {
    FbxReadCameraFields(*codec_, attribute);
    return true;
}

bool FbxReaderV7State::ReadCameraSwitcherFields(FbxObject* attribute) {
    auto* switcher = dynamic_cast<FbxCameraSwitcher*>(attribute);
    if (switcher == nullptr) return true;
    (void)switcher->StoreDefaultCameraIndex(codec_->ReadIntField("CameraId", 0));
    // Names are appended below, so a switcher that already holds some would otherwise keep them in
    // front of the ones read and shift their positions.
    switcher->ClearCameraNames();
    // The field may occur several times and may hold several names each time: one field with a
    // single name followed by one with three gives four names in file order.
    while (codec_->BeginField("CameraIndexName")) {
        for (int left = codec_->RemainingValueCount(); left > 0; --left) {
            (void)switcher->AddCameraName(FbxObject::DropTypePrefixText(codec_->ReadNextString()));
        }
        codec_->EndField();
    }
    return true;
}

bool FbxReaderV7State::ReadMarkerFields(FbxObject* attribute) {
    auto* marker = dynamic_cast<FbxMarker*>(attribute);
    if (marker == nullptr) return true;
    FbxReadMarkerDisplayFields(*codec_, marker);
    // The remaining fields belong to IK effectors only. The test relies on ReadNodeAttribute
    // having set the marker type before this call.
    if (marker->MarkerType() != FbxMarker::kEffectorIK) return true;
    marker->SetDefaultIKReachTranslation(codec_->ReadDoubleField("IKReachTranslation", 0.0));
    marker->SetDefaultIKReachRotation(codec_->ReadDoubleField("IKReachRotation", 0.0));
    marker->SetDefaultIKPull(codec_->ReadDoubleField("IKPull", 0.0));
    marker->SetDefaultIKPullHips(codec_->ReadDoubleField("IKPullHips", 0.0));
    // The four IK values also need properties of these names. They are added before the property
    // block is read, and a property that already exists is kept, so none is added twice.
    for (const char* name : {"IK Reach Translation", "IK Reach Rotation", "IK Pull", "IK Pull Hips"}) {
        if (marker->PropertyByName(name).IsUsable()) continue;
        const FbxPropertyRef made =
            marker->AddProperty(manager_->ValueTypeByName("Number"), name, "", false);
        if (made.IsUsable()) (void)made.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
    }
    return true;
}

bool FbxReaderV7State::ReadStereoPrecompContent(FbxObject* attribute) {
    FbxExtractPrecompContent(*codec_, settings_, *attribute);
    return true;
}

FbxObject* FbxReaderV7State::ReadNodeAttribute(const char* subtype, const char* name,
                                               std::int64_t id, FbxObject* referenced) {
    // A record with id 0 makes no attribute. The caller takes null as nothing to register and goes
    // on with the next record.
    if (id == 0) return nullptr;
    const AttributeRow* row = nullptr;
    for (const AttributeRow& candidate : kRows) {
        if (std::strcmp(candidate.subtype, subtype) == 0) {
            row = &candidate;
            break;
        }
    }
    FbxObject* attribute = nullptr;
    if (row != nullptr) {
        attribute = GetOrCreateObject(row->slot, name, referenced, row->runtimeClassName);
    } else {
        // No row matched, so the class is resolved from type and subtype, with the NodeAttribute
        // class passed as parent.
        FbxClassInfo* classId = FbxResolveClassForType(*manager_, "NodeAttribute", subtype,
                                                       FbxClassTable::Id(S::NodeAttribute));
        if (classId == nullptr) return nullptr;
        if (referenced != nullptr) {
            attribute = GetOrCreateFromReference(name, referenced, classId);
        } else {
            // GetOrCreateObject applies the property template itself; an object made directly, as
            // here, needs it applied separately.
            attribute = manager_->MakeObject(classId, name, nullptr, nullptr);
            if (attribute != nullptr) (void)ApplyPropertyTemplate(attribute);
        }
    }
    if (attribute == nullptr) return nullptr;
    const Fields fields = row != nullptr ? row->fields : Fields::kNone;
    switch (fields) {
        case Fields::kNull: (void)ReadNullFields(attribute); break;
        case Fields::kCamera: (void)ReadCameraFields(attribute); break;
        case Fields::kStereo: (void)codec_->ReadIntField("Version", 0); break;
        case Fields::kSwitcher: (void)ReadCameraSwitcherFields(attribute); break;
        case Fields::kMarker:
            // The type must be set before the fields are read, because ReadMarkerFields decides by
            // it whether to read the IK values.
            if (auto* marker = dynamic_cast<FbxMarker*>(attribute)) marker->SetMarkerType(row->type);
            (void)ReadMarkerFields(attribute);
            break;
        case Fields::kSkeleton:
            if (auto* skeleton = dynamic_cast<FbxSkeleton*>(attribute)) {
                (void)skeleton->SetSkeletonType(row->type);
            }
            (void)ReadSkeletonFields(attribute, row->type);
            break;
        case Fields::kNone: break;
    }
    (void)ReadPropertiesWithProgress(attribute);
    // This waits until the property block has been read, so the attribute already carries its
    // values when the content is extracted.
    if (fields == Fields::kStereo) (void)ReadStereoPrecompContent(attribute);
    return attribute;
}

void FbxReaderV7State::ReadSceneSwitcher(FbxScene* scene) {
    if (!codec_->BeginField("Switcher")) return;
    if (codec_->EnterBlock()) {
        FbxProducerCameras* cameras = scene != nullptr ? scene->ProducerCameras() : nullptr;
        // A missing scene, camera set or switcher only skips the fields; the block and the field
        // opened above are still closed.
        if (cameras != nullptr && cameras->CameraSwitcher() != nullptr) {
            (void)ReadCameraSwitcherFields(cameras->CameraSwitcher());
        }
        codec_->EndBlock();
    }
    codec_->EndField();
}

}  // namespace rezida
