// Document-level sections of FBX 6 files: time and renderer settings, the
// producer cameras' switcher, the ambient light, fog and shadow planes of
// the "Version5" block, and the scene information with its thumbnail.
#include <cstring>
#include <strings.h>

#include "fileio/fbx5_6/reader_v6.h"
#include "fileio/file_codec.h"
#include "foundation/dyn_array.h"
#include "foundation/time_mode_table.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node_attribute.h"
#include "scene/documents/thumbnail.h"
#include "scene/settings/global_settings.h"
#include "scene/settings/producer_cameras.h"
#include "scene/settings/scene_lighting.h"

namespace rezida {

namespace {

// Serves as the stop time when a file gives none, so a "Settings" block without timeline fields
// yields a span from 0 to this value.
constexpr std::int64_t kOneSecond = 46186158000;

// The names a producer camera's model was written under, prefix included.
constexpr const char* kProducerCameraNames[] = {
    "Producer Perspective", "Producer Top",  "Producer Bottom", "Producer Front",
    "Producer Back",        "Producer Right", "Producer Left",   "Camera Switcher",
};

}  // namespace

// Compares the whole name with "Model::" plus each listed camera and answers with the bare camera
// name: "Model::Producer Top" gives "Producer Top". A name that matches no entry comes back
// unchanged, so the result can be used without a check.
FbxCharString FbxReaderV6::ProducerCameraName(const FbxCharString& name) {
    for (const char* camera : kProducerCameraNames) {
        FbxCharString prefixed("Model::");
        (void)prefixed.AppendText(camera);
        if (name == prefixed) return FbxCharString(camera);
    }
    return name;
}

// Copies the "Settings" block into the scene's global settings. The settings object is checked
// before the field is opened, so the early return leaves no field open on the codec.
void FbxReaderV6::ReadTimeSettings(FbxScene* scene) {
    FbxGlobalSettings* settings = scene != nullptr ? scene->GlobalSettings() : nullptr;
    if (settings == nullptr || !codec_->BeginField("Settings")) return;
    if (codec_->EnterBlock()) {
        const FbxCharString rate(codec_->ReadStringField("FrameRate", "0.0"));
        // "0.0" is also the default for a missing "FrameRate", so both cases fall back to the
        // numeric "TimeMode" code. Another text is looked up as a mode name, and "TimeMode" is
        // then not read.
        const int mode = rate.EqualsText("0.0")
                             ? FbxTimeModeTable::ModeFromLegacyCode(
                                   codec_->ReadIntField("TimeMode", settings->TimeMode()))
                             : FbxTimeModeTable::ModeFromName(rate.Text());
        settings->StoreTimeMode(mode);
        // The current setting is the default here and for the snap mode, so a missing field stores
        // back the value already there.
        settings->StoreTimeProtocol(codec_->ReadIntField("TimeFormat", settings->TimeProtocol()));
        settings->StoreSnapOnFrameMode(
            codec_->ReadIntField("SnapOnFrames", settings->SnapOnFrameMode()));
        // Unlike the fields above, a missing start or stop does not keep the present span: it is
        // replaced by the fixed defaults.
        const std::int64_t start = codec_->ReadInt64Field("TimeLineStartTime", 0);
        const std::int64_t stop = codec_->ReadInt64Field("TimeLineStopTime", kOneSecond);
        settings->StoreTimelineSpan(FbxTimeRange{FbxTimeValue(start), FbxTimeValue(stop)});
        ReadTimeMarkers(*settings);
        codec_->EndBlock();
    }
    // Closes the field even when it had no block to enter; EndBlock above pairs with a successful
    // EnterBlock alone.
    codec_->EndField();
}

// Replaces the scene's markers with those of the block the codec stands in, so it has to run
// before the caller's EndBlock. The old markers go even when the block holds none.
void FbxReaderV6::ReadTimeMarkers(FbxGlobalSettings& settings) {
    const int count = codec_->FieldInstanceCount("TimeMarker");
    settings.ClearTimeMarkers();
    for (int i = 0; i < count && codec_->BeginField("TimeMarker"); ++i) {
        FbxTimeMarker marker;
        // The name is a value of the field itself, while time and loop flag are fields of its
        // block, so the name is read before the block is entered.
        marker.name = FbxObject::DropTypePrefixText(codec_->ReadNextString());
        // A marker without its block is dropped.
        if (codec_->EnterBlock()) {
            marker.time = FbxTimeValue(codec_->ReadInt64Field("Time", 0));
            marker.loop = codec_->ReadIntField("Loop", 0) != 0;
            codec_->EndBlock();
            settings.AppendTimeMarker(marker);
        }
        codec_->EndField();
    }
    // Without a marker there is nothing for the index to refer to, so "ReferenceTimeIndex" is not
    // read.
    if (settings.TimeMarkerCount() > 0) {
        (void)settings.StoreCurrentTimeMarker(
            codec_->ReadIntField("ReferenceTimeIndex", settings.CurrentTimeMarker()));
    }
}

void FbxReaderV6::ReadRendererSettings(FbxScene* scene) {
    FbxGlobalSettings* settings = scene != nullptr ? scene->GlobalSettings() : nullptr;
    FbxProducerCameras* cameras = scene != nullptr ? scene->ProducerCameras() : nullptr;
    // The field is opened last in this test, so a missing settings or cameras object returns with
    // nothing to close.
    if (settings == nullptr || cameras == nullptr || !codec_->BeginField("RendererSetting")) {
        return;
    }
    if (codec_->EnterBlock()) {
        // The present default camera stands in for a missing field and passes through the same
        // name handling as a written one.
        const FbxCharString written(
            codec_->ReadStringField("DefaultCamera", settings->DefaultCamera().Text()));
        const FbxCharString name = ProducerCameraName(FbxObject::DropTypePrefix(written));
        (void)settings->StoreDefaultCamera(name.Text());
        // The producer cameras keep their own default unless they know the
        // name.
        (void)cameras->SelectDefaultCamera(name.Text(), nullptr);
        cameras->StoreViewingMode(codec_->ReadIntField("DefaultViewingMode", cameras->ViewingModeOf()));
        codec_->EndBlock();
    }
    codec_->EndField();
}

void FbxReaderV6::ReadSwitcherSection(FbxScene* scene) {
    if (scene == nullptr || !codec_->BeginField("Switcher")) return;
    FbxNodeAttribute* switcher =
        scene->ProducerCameras() != nullptr ? scene->ProducerCameras()->CameraSwitcher() : nullptr;
    // A null switcher skips EnterBlock, and with it the matching EndBlock; the field opened above
    // is still closed below.
    if (switcher != nullptr && codec_->EnterBlock()) {
        ReadCameraSwitcher(switcher);
        codec_->EndBlock();
    }
    codec_->EndField();
}

// Opens no block itself: the three sections are looked up where the codec stands. The reset comes
// first, so that a section the file lacks leaves the reset lighting and not values from before.
void FbxReaderV6::ReadVersion5Settings(FbxScene* scene) {
    if (scene == nullptr) return;
    scene->Lighting().Reset();
    ReadAmbientRenderSettings(scene);
    ReadFogOptions(scene);
    ReadShadowPlanes(scene);
}

void FbxReaderV6::ReadAmbientRenderSettings(FbxScene* scene) {
    if (scene == nullptr || !codec_->BeginField("AmbientRenderSettings")) return;
    // These zeros are what gets stored when the field exists but has no block. When the whole
    // field is missing, the function has already returned and neither colour is touched.
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    if (codec_->EnterBlock()) {
        const double none[4] = {0.0, 0.0, 0.0, 0.0};
        codec_->ReadDouble4Field("AmbientLightColor", color, none);
        codec_->EndBlock();
    }
    const FbxVec4 ambient(color[0], color[1], color[2], color[3]);
    scene->Lighting().SetAmbientColor(ambient);
    // The ambient colour is kept in two places, the scene lighting and the global settings, and
    // both are set from the same value here.
    if (FbxGlobalSettings* settings = scene->GlobalSettings()) {
        settings->StoreAmbientColor(FbxRgba::FromVec4(ambient));
    }
    codec_->EndField();
}

void FbxReaderV6::ReadFogOptions(FbxScene* scene) {
    if (scene == nullptr || !codec_->BeginField("FogOptions")) return;
    if (codec_->EnterBlock()) {
        FbxSceneLighting& lighting = scene->Lighting();
        lighting.SetFogEnabled(codec_->ReadIntField("FlogEnable", 0) != 0);
        lighting.SetFogMode(codec_->ReadIntField("FogMode", 0));
        lighting.SetFogDensity(codec_->ReadDoubleField("FogDensity", 0.0));
        // The start is bounded by the end in place when it is read.
        lighting.SetFogStart(codec_->ReadDoubleField("FogStart", 0.0));
        lighting.SetFogEnd(codec_->ReadDoubleField("FogEnd", 0.0));
        double color[4] = {0.0, 0.0, 0.0, 0.0};
        const double none[4] = {0.0, 0.0, 0.0, 0.0};
        codec_->ReadDouble4Field("FogColor", color, none);
        // The fourth value read is replaced by 1.0: a written 0.5, 0.5, 0.5, 0.2 is stored as 0.5,
        // 0.5, 0.5, 1.0.
        lighting.SetFogColor(FbxVec4(color[0], color[1], color[2], 1.0));
        codec_->EndBlock();
    }
    codec_->EndField();
}

// The planes stop at the first missing "Plane" field, whatever "Count" says.
void FbxReaderV6::ReadShadowPlanes(FbxScene* scene) {
    if (scene == nullptr) return;
    FbxSceneLighting& lighting = scene->Lighting();
    // Done before the section is looked for, so a file without "ShadowPlanes" leaves the scene
    // with no planes.
    lighting.RemoveAllShadowPlanes();
    if (!codec_->BeginField("ShadowPlanes")) return;
    if (codec_->EnterBlock()) {
        const int count = codec_->ReadIntField("Count", 0);
        // With a missing, zero or negative count, "UseShadow" and "ShadowIntensity" are not read
        // either, and the lighting keeps what it had for them.
        if (count > 0) {
            for (int i = 0; i < count && codec_->BeginField("Plane"); ++i) {
                FbxShadowPlane plane;
                double origin[3];
                double normal[3];
                // A plane is a row of unnamed values, told apart by position alone: three for the
                // origin, three for the normal, then the enabled flag. The reads must keep this
                // order.
                codec_->ReadNextDouble3(origin);
                codec_->ReadNextDouble3(normal);
                plane.enabled = codec_->ReadNextBool();
                plane.origin = FbxVec4(origin[0], origin[1], origin[2], 0.0);
                plane.normal = FbxVec4(normal[0], normal[1], normal[2], 0.0);
                (void)lighting.AddShadowPlane(plane);
                codec_->EndField();
            }
            lighting.SetShadowEnabled(codec_->ReadIntField("UseShadow", 0) != 0);
            lighting.SetShadowIntensity(codec_->ReadDoubleField("ShadowIntensity", 0.0));
        }
        codec_->EndBlock();
    }
    codec_->EndField();
}

// Reads the type inside the block and calls ReadSceneInfo before leaving it, since that reads
// further fields of the same block. Null means no section, no block, or no information made from
// it.
FbxDocumentInfo* FbxReaderV6::ReadSceneInfoSection() {
    if (!codec_->BeginField("SceneInfo")) return nullptr;
    FbxDocumentInfo* info = nullptr;
    if (codec_->EnterBlock()) {
        const FbxCharString type(codec_->ReadStringField("Type", ""));
        info = ReadSceneInfo(type.Text());
        codec_->EndBlock();
    }
    codec_->EndField();
    return info;
}

FbxDocumentInfo* FbxReaderV6::ReadSceneInfo(const char* type) {
    // The type matches in any letter case, so "userdata" is accepted too; another type gives null
    // before anything is created.
    if (type == nullptr || strcasecmp(type, "UserData") != 0 || Manager() == nullptr) {
        return nullptr;
    }
    FbxDocumentInfo* info = FbxDocumentInfo::Create(Manager(), "");
    if (info == nullptr) return nullptr;
    (void)codec_->ReadIntField("Version", 0);
    // The thumbnail is optional: null covers both a missing one and one that was dropped, and the
    // information is returned without it.
    if (FbxThumbnail* thumbnail = ReadSceneThumbnail()) info->AttachSceneThumbnail(thumbnail);
    if (codec_->BeginField("MetaData")) {
        if (codec_->EnterBlock()) {
            (void)codec_->ReadIntField("Version", 0);
            // A text missing from an existing "MetaData" block is stored as empty; without the
            // block, these members stay as they were created.
            info->title = codec_->ReadStringField("Title", "");
            info->subject = codec_->ReadStringField("Subject", "");
            info->author = codec_->ReadStringField("Author", "");
            info->keywords = codec_->ReadStringField("Keywords", "");
            info->revision = codec_->ReadStringField("Revision", "");
            info->comment = codec_->ReadStringField("Comment", "");
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    (void)ReadObjectPropertyBlock(info, *codec_, true);
    return info;
}

// Answers with a thumbnail the caller takes over, or null. One is kept when its encoding is 0 and
// its size is not 0; otherwise it is destroyed at the end, after its fields and properties have
// been read.
FbxThumbnail* FbxReaderV6::ReadSceneThumbnail() {
    if (Manager() == nullptr || !codec_->BeginField("Thumbnail")) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Make(Manager(), "");
    bool kept = false;
    if (thumbnail != nullptr && codec_->EnterBlock()) {
        (void)codec_->ReadIntField("Version", 100);
        // Format and size are set before ByteSize is asked below, because the pixel buffer is
        // measured from the thumbnail and not from the file.
        thumbnail->StoreFormat(codec_->ReadIntField("Format", 0));
        const int size = codec_->ReadIntField("Size", 0);
        thumbnail->ChooseSize(size);
        if (codec_->ReadIntField("ImageEncoding", 0) == 0 && size != 0) {
            // Set before "ImageData" is looked for, so a thumbnail whose image is missing or
            // cannot be buffered is still returned.
            kept = true;
            if (codec_->BeginField("ImageData")) {
                // Only the values the field holds are read; the rest of the
                // image stays black.
                const int bytes = thumbnail->ByteSize();
                FbxDynArray<std::uint8_t> pixels;
                if (bytes > 0 && pixels.Resize(bytes)) {
                    for (int i = 0; i < bytes; ++i) {
                        // Each value is cut to its low eight bits: 255 and -1 both give 255, and
                        // 256 gives 0.
                        pixels[i] = codec_->RemainingValueCount() > 0
                                        ? static_cast<std::uint8_t>(codec_->ReadNextInt() & 0xFF)
                                        : 0;
                    }
                    (void)thumbnail->StorePixels(pixels.Data());
                }
                codec_->EndField();
            }
        }
        (void)ReadObjectPropertyBlock(thumbnail, *codec_, true);
        codec_->EndBlock();
    }
    codec_->EndField();
    // Also reached when the field had no block. A thumbnail that could not be made is already null
    // and needs no disposal.
    if (!kept && thumbnail != nullptr) {
        thumbnail->Dispose();
        thumbnail = nullptr;
    }
    return thumbnail;
}

}  // namespace rezida
