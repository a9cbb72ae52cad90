#include "shading/shading_classes.h"

#include "object/class_table.h"
#include "object/object.h"
#include "scene/settings/producer_cameras.h"
#include "shading/camera.h"

namespace rezida {

void FbxShadingClasses::Bind() noexcept {
    FbxClassTable::Bind(FbxClassSlot::Camera, &FbxAllocateObject<FbxCamera>);

    FbxCameraHooks hooks;
    hooks.restoreDefaults = [](FbxNodeAttribute& attribute) {
        if (auto* camera = dynamic_cast<FbxCamera*>(&attribute)) {
            camera->RestoreDefaults();
        } else {
            attribute.ResetPropertiesToClassDefaults();
        }
    };
    hooks.focalLengthForAngle = [](const FbxNodeAttribute& attribute, double angle) {
        const auto* camera = dynamic_cast<const FbxCamera*>(&attribute);
        return camera != nullptr ? camera->FocalLengthFromAngle(angle) : 0.0;
    };
    FbxProducerCameras::InstallCameraHooks(hooks);
}

}  // namespace rezida
