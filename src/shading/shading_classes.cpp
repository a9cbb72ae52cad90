#include "shading/shading_classes.h"

#include "object/class_table.h"
#include "object/object.h"
#include "scene/documents/document.h"
#include "scene/settings/producer_cameras.h"
#include "shading/binding_operator.h"
#include "shading/binding_table.h"
#include "shading/camera.h"
#include "shading/file_texture.h"
#include "shading/implementation.h"
#include "shading/light.h"
#include "shading/texture.h"
#include "shading/video.h"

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

    FbxClassTable::Bind(FbxClassSlot::Video, &FbxAllocateObject<FbxVideo>);
    FbxClassTable::Bind(FbxClassSlot::Light, &FbxAllocateObject<FbxLight>);
    FbxClassTable::Bind(FbxClassSlot::Texture, &FbxAllocateObject<FbxTexture>);
    FbxClassTable::Bind(FbxClassSlot::FileTexture, &FbxAllocateObject<FbxFileTexture>);
    FbxClassTable::Bind(FbxClassSlot::Implementation, &FbxAllocateObject<FbxImplementation>);
    FbxClassTable::Bind(FbxClassSlot::BindingTableBase, nullptr);
    FbxClassTable::Bind(FbxClassSlot::BindingTable, &FbxAllocateObject<FbxBindingTable>);
    FbxClassTable::Bind(FbxClassSlot::BindingOperator, &FbxAllocateObject<FbxBindingOperator>);

    FbxDocumentHooks media = FbxDocument::Hooks();
    media.fileTextureNames = [](const FbxObject& object, FbxCharString& fileName,
                                FbxCharString& relativeFileName, FbxCharString& mediaName) {
        const auto* texture = dynamic_cast<const FbxFileTexture*>(&object);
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
        if (relativeFileName != nullptr && relativeFileName[0] != '\0') {
            (void)video->SetRelativeFileName(relativeFileName);
        }
    };
    FbxDocument::InstallHooks(media);
}

}  // namespace rezida
