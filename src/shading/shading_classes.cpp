/*
 * Connects the shading classes to the object system and to the scene. One function binds class
 * slots to the allocators that make their objects, then hands over two sets of callbacks, one for
 * cameras and one for documents. The callbacks take base-class references and find the concrete
 * class with dynamic_cast, so the code that calls them need not name camera, file texture or video
 * types. No object is made here; an object that fails the cast gets a fallback, mostly a result
 * that says nothing was done.
 */
#include "shading/shading_classes.h"

#include <cstddef>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "scene/documents/document.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/materials/cached_effect.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_stereo.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/node_attributes/lod_group.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/null.h"
#include "shading/node_attributes/optical_reference.h"
#include "shading/node_attributes/skeleton.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/procedural_texture.h"
#include "shading/textures/texture.h"
#include "shading/textures/video.h"

namespace rezida {

void FbxShadingClasses::Bind() noexcept {
    // Slot and class are paired only by standing in the same call, so a new class needs its own
    // line with both names matching.
    FbxClassTable::Bind(FbxClassSlot::Camera, &FbxAllocateObject<FbxCamera>);
    FbxClassTable::Bind(FbxClassSlot::CameraStereo, &FbxAllocateObject<FbxCameraStereo>);

    FbxCameraHooks hooks;
    // Three outcomes depend on class and state. The stereo test comes before the camera test so
    // that a rig which is also an FbxCamera does not take the plain camera's branch.
    hooks.restoreDefaults = [](FbxNodeAttribute& attribute, FbxCameraState state) {
        // A rig keeps its last up direction; a plain camera's is reset. A
        // rig's writes reach its eyes, and an attribute of another class may
        // react to its writes too: only a plain camera skips the reset of a
        // camera that holds nothing but its placement.
        if (auto* rig = dynamic_cast<FbxCameraStereo*>(&attribute)) {
            // For a rig, kMadeNow is the one state that writes nothing. Any other state runs the
            // full restore, even one in which a plain camera would only get its up direction back.
            if (state != FbxCameraState::kMadeNow) rig->RestoreDefaults();
        } else if (auto* camera = dynamic_cast<FbxCamera*>(&attribute)) {
            // Only kAny runs the full restore. In any other state, kMadeNow included, the up
            // direction is the single thing written.
            if (state == FbxCameraState::kAny) {
                camera->RestoreDefaults();
            } else {
                camera->SetLastUpDirection(FbxCamera::kRestoredUpDirection);
            }
        } else if (state != FbxCameraState::kMadeNow) {
            attribute.ResetPropertiesToClassDefaults();
        }
    };
    hooks.focalLengthForAngle = [](const FbxNodeAttribute& attribute, double angle) {
        const auto* camera = dynamic_cast<const FbxCamera*>(&attribute);
        // An attribute that is no camera yields 0.0, so the caller gets a number in either case
        // and no separate failure sign.
        return camera != nullptr ? camera->FocalLengthFromAngle(angle) : 0.0;
    };
    hooks.placedProperties = [](const FbxNodeAttribute& attribute, FbxPropertyRef* handles) {
        const auto* camera = dynamic_cast<const FbxCamera*>(&attribute);
        // On false the handle array is left untouched. On true its first seven entries are
        // overwritten, so the caller must supply room for FbxPlacedProperty::kCount handles.
        if (camera == nullptr) return false;
        // Handles are passed by position: entry i must be the camera property that
        // FbxPlacedProperty value i stands for. Here handles[0] receives the field of view and
        // handles[6] the position. The assertion below compares lengths only, so a change of order
        // has to be made in both places by hand.
        constexpr FbxCameraProperty kPlaced[] = {FbxCameraProperty::kFieldOfView,
                                                 FbxCameraProperty::kFocalLength,
                                                 FbxCameraProperty::kNearPlane,
                                                 FbxCameraProperty::kFarPlane,
                                                 FbxCameraProperty::kCameraProjectionType,
                                                 FbxCameraProperty::kUpVector,
                                                 FbxCameraProperty::kPosition};
        static_assert(std::size(kPlaced) == static_cast<std::size_t>(FbxPlacedProperty::kCount));
        for (std::size_t i = 0; i < std::size(kPlaced); ++i) {
            handles[i] = camera->Property(kPlaced[i]);
        }
        return true;
    };
    FbxProducerCameras::InstallCameraHooks(hooks);

    FbxClassTable::Bind(FbxClassSlot::Video, &FbxAllocateObject<FbxVideo>);
    FbxClassTable::Bind(FbxClassSlot::Light, &FbxAllocateObject<FbxLight>);
    FbxClassTable::Bind(FbxClassSlot::Texture, &FbxAllocateObject<FbxTexture>);
    FbxClassTable::Bind(FbxClassSlot::FileTexture, &FbxAllocateObject<FbxFileTexture>);
    FbxClassTable::Bind(FbxClassSlot::LayeredTexture, &FbxAllocateObject<FbxLayeredTexture>);
    FbxClassTable::Bind(FbxClassSlot::ProceduralTexture, &FbxAllocateObject<FbxProceduralTexture>);
    FbxClassTable::Bind(FbxClassSlot::Implementation, &FbxAllocateObject<FbxImplementation>);
    // Bound with a null allocator, unlike its neighbours: the slot is filled, but no function to
    // make an object comes with it.
    FbxClassTable::Bind(FbxClassSlot::BindingTableBase, nullptr);
    FbxClassTable::Bind(FbxClassSlot::BindingTable, &FbxAllocateObject<FbxBindingTable>);
    // The object system registers the built-in operator functions right after
    // the operator class, and removes them when it empties the registry.
    FbxClassTable::Bind(FbxClassSlot::BindingOperator, &FbxAllocateObject<FbxBindingOperator>,
                        &FbxBindingOperator::RegisterBuiltInFunctions,
                        &FbxBindingOperator::UnregisterBuiltInFunctions);
    FbxClassTable::Bind(FbxClassSlot::SurfaceMaterial, &FbxAllocateObject<FbxSurfaceMaterial>);
    FbxClassTable::Bind(FbxClassSlot::SurfaceLambert, &FbxAllocateObject<FbxSurfaceLambert>);
    FbxClassTable::Bind(FbxClassSlot::SurfacePhong, &FbxAllocateObject<FbxSurfacePhong>);
    FbxClassTable::Bind(FbxClassSlot::Null, &FbxAllocateObject<FbxNull>);
    FbxClassTable::Bind(FbxClassSlot::Marker, &FbxAllocateObject<FbxMarker>);
    FbxClassTable::Bind(FbxClassSlot::Skeleton, &FbxAllocateObject<FbxSkeleton>);
    FbxClassTable::Bind(FbxClassSlot::LODGroup, &FbxAllocateObject<FbxLODGroup>);
    FbxClassTable::Bind(FbxClassSlot::OpticalReference, &FbxAllocateObject<FbxOpticalReference>);
    FbxClassTable::Bind(FbxClassSlot::CachedEffect, &FbxAllocateObject<FbxCachedEffect>);
    FbxClassTable::Bind(FbxClassSlot::CameraSwitcher, &FbxAllocateObject<FbxCameraSwitcher>);

    // Starts from what FbxDocument::Hooks() returns instead of an empty set, so the members not
    // assigned below go back unchanged when the set is installed.
    FbxDocumentHooks media = FbxDocument::Hooks();
    media.fileTextureNames = [](const FbxObject& object, FbxCharString& fileName,
                                FbxCharString& relativeFileName, FbxCharString& mediaName) {
        const auto* texture = dynamic_cast<const FbxFileTexture*>(&object);
        // Another class leaves the three output strings as the caller had them, so they mean
        // something only after true.
        if (texture == nullptr) return false;
        fileName = texture->FileName();
        relativeFileName = texture->RelativeFileName();
        mediaName = texture->MediaName();
        return true;
    };
    media.storeVideoFileNames = [](FbxObject& object, const char* fileName,
                                   const char* relativeFileName) {
        auto* video = dynamic_cast<FbxVideo*>(&object);
        if (video == nullptr) return;
        (void)video->SetFileName(fileName);
        // The absolute name is handed on whatever it holds, but the relative one only when it has
        // text; a null or empty relative name never reaches the video's setter.
        if (relativeFileName != nullptr && relativeFileName[0] != '\0') {
            (void)video->SetRelativeFileName(relativeFileName);
        }
    };
    // The set edited above is a local copy, so the two new callbacks take effect only through this
    // call.
    FbxDocument::InstallHooks(media);
}

}  // namespace rezida
