// Document-level sections of FBX 5 files: the fields FBX 6 files also
// write (read by the shared readers, without property blocks and without
// the time line), the older layout's renderer and time settings with the
// producer cameras' own fields, the scene information and the
// "SceneGenericPersistence" block with its poses; and the camera
// background textures that FBX 5 cameras name.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/shared/document_sections.h"
#include "fileio/fields/scene_info_fields.h"
#include "fileio/import/io_settings.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/textures/file_texture.h"

namespace rezida {

namespace {

constexpr const char kCharacterOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Character";

}  // namespace

FbxCharString FbxReaderV5::ProducerCameraName(const FbxCharString& name) {
    return FbxOlderProducerCameraName(name, false);
}

void FbxReaderV5::ReadSwitcherSection(FbxScene* scene) {
    if (scene == nullptr || codec_ == nullptr) return;
    // The switcher's own fields come with the reader of models.
    FbxReadSwitcherSection(
        *codec_, *scene, [](void* /*reader*/, FbxNodeAttribute* /*switcher*/) {}, this);
}

void FbxReaderV5::ReadAmbientRenderSettings(FbxScene* scene) {
    if (scene != nullptr && codec_ != nullptr) FbxReadAmbientRenderSettings(*codec_, *scene);
}

void FbxReaderV5::ReadFogOptions(FbxScene* scene) {
    if (scene != nullptr && codec_ != nullptr) FbxReadFogOptions(*codec_, *scene);
}

void FbxReaderV5::ReadShadowPlanes(FbxScene* scene) {
    if (scene != nullptr && codec_ != nullptr) FbxReadShadowPlanes(*codec_, *scene);
}

// FBX 5 "Settings" never change the time line.
void FbxReaderV5::ReadTimeSettings(FbxScene* scene) {
    FbxGlobalSettings* settings = scene != nullptr ? scene->GlobalSettings() : nullptr;
    if (settings == nullptr || codec_ == nullptr || !codec_->BeginField("Settings")) return;
    if (codec_->EnterBlock()) {
        FbxReadTimeSettingsFields(*codec_, *settings, false);
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV5::ReadRendererSettings(FbxScene* scene) {
    if (scene == nullptr || codec_ == nullptr || scene->GlobalSettings() == nullptr ||
        scene->ProducerCameras() == nullptr || !codec_->BeginField("RendererSetting")) {
        return;
    }
    if (codec_->EnterBlock()) {
        FbxReadRendererFields(*codec_, *scene, false, true);
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV5::ReadOldRenderAndTimeSettings(FbxScene* scene) {
    FbxProducerCameras* cameras = scene != nullptr ? scene->ProducerCameras() : nullptr;
    if (cameras == nullptr || codec_ == nullptr) return;
    cameras->ResetCameraDefaults();
    // Only the producer cameras take the default camera here.
    if (codec_->BeginField("RendererSetting")) {
        if (codec_->EnterBlock()) {
            FbxReadRendererFields(*codec_, *scene, false, false);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    FbxGlobalSettings* settings = scene->GlobalSettings();
    if (settings == nullptr || !codec_->BeginField("Settings")) return;
    if (codec_->EnterBlock()) {
        // The producer cameras keep their settings in "Camera" blocks named
        // after them; blocks of other names stay unread.
        while (codec_->BeginField("Camera")) {
            // As the default camera's: one type prefix goes first, so only a
            // name written with two is a producer camera name with its prefix.
            const FbxCharString name = ProducerCameraName(
                FbxObject::DropTypePrefix(FbxCharString(codec_->ReadNextString())));
            FbxNodeAttribute* camera = nullptr;
            for (int role = 0; role < FbxProducerCameras::kRoleCount && camera == nullptr; ++role) {
                const auto which = static_cast<FbxProducerCameras::Role>(role);
                if (name.EqualsText(FbxProducerCameras::RoleName(which))) {
                    camera = cameras->CameraAttribute(which);
                }
            }
            if (camera != nullptr && codec_->EnterBlock()) {
                (void)ReadCamera(camera);
                codec_->EndBlock();
            }
            codec_->EndField();
        }
        FbxReadTimeSettingsFields(*codec_, *settings, false);
        codec_->EndBlock();
    }
    codec_->EndField();
}

FbxDocumentInfo* FbxReaderV5::ReadSceneInfoSection() {
    if (codec_ == nullptr) return nullptr;
    return FbxReadSceneInfoField(*codec_, Manager(), {});
}

FbxDocumentInfo* FbxReaderV5::ReadSceneInfo(const char* type) {
    if (codec_ == nullptr) return nullptr;
    return FbxReadSceneInfoBody(*codec_, Manager(), type, {});
}

FbxThumbnail* FbxReaderV5::ReadSceneThumbnail() {
    if (codec_ == nullptr) return nullptr;
    return FbxReadThumbnailField(*codec_, Manager(), {});
}

void FbxReaderV5::ReadScenePersistence() {
    if (codec_ == nullptr || !codec_->BeginField("SceneGenericPersistence")) return;
    if (codec_->EnterBlock()) {
        FbxDocumentInfo* info = ReadSceneInfoSection();
        if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
        sceneInfo_ = info;
        codec_->EndBlock();
    }
    codec_->EndField();
}

// A block without "SceneInfo" leaves the document's information as the
// objects pass made it.
void FbxReaderV5::ReadSceneGenericPersistence(FbxScene* scene) {
    if (scene == nullptr || codec_ == nullptr || !codec_->BeginField("SceneGenericPersistence")) {
        return;
    }
    if (codec_->EnterBlock()) {
        const FbxIOSettings* settings = AttachedSettings();
        const bool characters =
            settings == nullptr || settings->GetBoolOption(kCharacterOption, true);
        if (!characters || !ReadPoses(scene)) ReadBindPoses(scene);
        if (FbxDocumentInfo* info = ReadSceneInfoSection()) scene->AttachInfo(info);
        codec_->EndBlock();
    }
    codec_->EndField();
}

// ---------------------------------------------------------------------------
// Camera background textures

bool FbxReaderV5::LinkCameraBackgroundTextures(FbxScene* scene) {
    if (scene == nullptr) return true;
    for (int i = 0; i < cameraBackgroundTextures_.Count(); ++i) {
        const char* name = nullptr;
        FbxObject* camera = cameraBackgroundTextures_.ItemAt(i, &name);
        if (camera == nullptr || name == nullptr) continue;
        const FbxPropertyRef background = camera->PropertyByName("Background Texture", true);
        if (!background.IsUsable()) continue;
        // With several textures of the name the last one stays linked.
        for (int t = 0; t < scene->TextureCount(); ++t) {
            auto* texture = scene->TextureAt<FbxFileTexture>(t);
            if (texture == nullptr || !FbxCharString(texture->NameText()).EqualsText(name)) {
                continue;
            }
            (void)background.AskBeforeGet();
            if (background.SourceObjectAt(0) == texture || !background.AskBeforeSet()) continue;
            (void)background.UnlinkAllSourceObjects();
            if (background.LinkSourceObject(texture, 0)) {
                (void)background.ChooseValueSource(0);
                (void)background.AnnounceSet();
            }
        }
    }
    return true;
}

}  // namespace rezida
