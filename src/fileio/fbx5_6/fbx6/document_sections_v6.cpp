// Document-level sections of FBX 6 files: time and renderer settings, the
// producer cameras' switcher, the ambient light, fog and shadow planes of
// the "Version5" block, and the scene information with its thumbnail. The
// fields are those of FBX 5 files; FBX 6 adds the time line and a property
// block to the scene information and its thumbnail.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx5_6/shared/document_sections.h"
#include "fileio/fields/scene_info_fields.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

namespace {

FbxPropertyBlockReader PropertyBlockReader(FbxReaderV6* reader, FbxFileCodec& codec) {
    return [reader, &codec](FbxObject* object) {
        (void)reader->ReadObjectPropertyBlock(object, codec, true);
    };
}

}  // namespace

FbxCharString FbxReaderV6::ProducerCameraName(const FbxCharString& name) {
    return FbxOlderProducerCameraName(name, true);
}

void FbxReaderV6::ReadTimeSettings(FbxScene* scene) {
    FbxGlobalSettings* settings = scene != nullptr ? scene->GlobalSettings() : nullptr;
    if (settings == nullptr || !codec_->BeginField("Settings")) return;
    if (codec_->EnterBlock()) {
        FbxReadTimeSettingsFields(*codec_, *settings, true);
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV6::ReadRendererSettings(FbxScene* scene) {
    if (scene == nullptr || scene->GlobalSettings() == nullptr ||
        scene->ProducerCameras() == nullptr || !codec_->BeginField("RendererSetting")) {
        return;
    }
    if (codec_->EnterBlock()) {
        FbxReadRendererFields(*codec_, *scene, true, true);
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV6::ReadSwitcherSection(FbxScene* scene) {
    if (scene == nullptr) return;
    FbxReadSwitcherSection(
        *codec_, *scene,
        [](void* reader, FbxNodeAttribute* switcher) {
            static_cast<FbxReaderV6*>(reader)->ReadCameraSwitcher(switcher);
        },
        this);
}

void FbxReaderV6::ReadVersion5Settings(FbxScene* scene) {
    if (scene == nullptr) return;
    scene->Lighting().Reset();
    ReadAmbientRenderSettings(scene);
    ReadFogOptions(scene);
    ReadShadowPlanes(scene);
}

void FbxReaderV6::ReadAmbientRenderSettings(FbxScene* scene) {
    if (scene != nullptr) FbxReadAmbientRenderSettings(*codec_, *scene);
}

void FbxReaderV6::ReadFogOptions(FbxScene* scene) {
    if (scene != nullptr) FbxReadFogOptions(*codec_, *scene);
}

void FbxReaderV6::ReadShadowPlanes(FbxScene* scene) {
    if (scene != nullptr) FbxReadShadowPlanes(*codec_, *scene);
}

FbxDocumentInfo* FbxReaderV6::ReadSceneInfoSection() {
    return FbxReadSceneInfoField(*codec_, Manager(), PropertyBlockReader(this, *codec_));
}

FbxDocumentInfo* FbxReaderV6::ReadSceneInfo(const char* type) {
    return FbxReadSceneInfoBody(*codec_, Manager(), type, PropertyBlockReader(this, *codec_));
}

FbxThumbnail* FbxReaderV6::ReadSceneThumbnail() {
    return FbxReadThumbnailField(*codec_, Manager(), PropertyBlockReader(this, *codec_));
}

}  // namespace rezida
