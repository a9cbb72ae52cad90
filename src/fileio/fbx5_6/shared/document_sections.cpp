// Document-level sections of FBX 5 and FBX 6 files, read alike by both
// readers.
#include "fileio/fbx5_6/shared/document_sections.h"

#include <cstdint>

#include "fileio/codec/file_codec.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/time/time_mode_table.h"
#include "object/objects/object.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "scene/scene_wide/scene_lighting.h"

namespace rezida {

namespace {

// Default end of the time line: a block with neither time line field gives a span from 0 to
// 46186158000 ticks, one second of FBX time.
constexpr std::int64_t kOneSecond = 46186158000;

// The names a producer camera's model was written under, prefix included.
constexpr const char* kProducerCameraNames[] = {
    "Producer Perspective", "Producer Top",  "Producer Bottom", "Producer Front",
    "Producer Back",        "Producer Right", "Producer Left",   "Camera Switcher",
};

// Replaces the scene's markers with those of the current block. The old list is cleared even when
// the block has no "TimeMarker" field, so markers do not pile up over repeated reads.
void ReadTimeMarkers(FbxFileCodec& codec, FbxGlobalSettings& settings) {
    const int count = codec.FieldInstanceCount("TimeMarker");
    settings.ClearTimeMarkers();
    for (int i = 0; i < count && codec.BeginField("TimeMarker"); ++i) {
        FbxTimeMarker marker;
        marker.name = FbxObject::DropTypePrefixText(codec.ReadNextString());
        // A marker without its block is dropped.
        if (codec.EnterBlock()) {
            marker.time = FbxTimeValue(codec.ReadInt64Field("Time", 0));
            marker.loop = codec.ReadIntField("Loop", 0) != 0;
            codec.EndBlock();
            settings.AppendTimeMarker(marker);
        }
        // Runs for a dropped marker too, since the field was opened before its block was tried.
        codec.EndField();
    }
    // The index means something only with markers in the list, so an empty list leaves the field
    // unread. When the field is absent, the current index is stored again.
    if (settings.TimeMarkerCount() > 0) {
        (void)settings.StoreCurrentTimeMarker(
            codec.ReadIntField("ReferenceTimeIndex", settings.CurrentTimeMarker()));
    }
}

}  // namespace

// Compares the whole name, case included as FbxCharString compares it: "Model::Producer Top" gives
// "Producer Top", while "Model::Producer Top 2" matches no entry and comes back unchanged.
FbxCharString FbxOlderProducerCameraName(const FbxCharString& name, bool withBottom) {
    for (const char* camera : kProducerCameraNames) {
        // Without the bottom camera, "Model::Producer Bottom" is treated as an ordinary model name
        // and keeps its prefix.
        if (!withBottom && FbxCharString(camera).EqualsText("Producer Bottom")) continue;
        FbxCharString prefixed("Model::");
        (void)prefixed.AppendText(camera);
        if (name == prefixed) return FbxCharString(camera);
    }
    return name;
}

void FbxReadTimeSettingsFields(FbxFileCodec& codec, FbxGlobalSettings& settings,
                               bool withTimeline) {
    // The text "0.0" doubles as the mark of a missing rate: an absent "FrameRate" and a written
    // "0.0" both fall back to the "TimeMode" code, whose own default is the current mode. Any
    // other text is looked up as a mode name, and "TimeMode" is then not read.
    const FbxCharString rate(codec.ReadStringField("FrameRate", "0.0"));
    const int mode = rate.EqualsText("0.0")
                         ? FbxTimeModeTable::ModeFromLegacyCode(
                               codec.ReadIntField("TimeMode", settings.TimeMode()))
                         : FbxTimeModeTable::ModeFromName(rate.Text());
    settings.StoreTimeMode(mode);
    settings.StoreTimeProtocol(codec.ReadIntField("TimeFormat", settings.TimeProtocol()));
    settings.StoreSnapOnFrameMode(codec.ReadIntField("SnapOnFrames", settings.SnapOnFrameMode()));
    if (withTimeline) {
        const std::int64_t start = codec.ReadInt64Field("TimeLineStartTime", 0);
        const std::int64_t stop = codec.ReadInt64Field("TimeLineStopTime", kOneSecond);
        settings.StoreTimelineSpan(FbxTimeRange{FbxTimeValue(start), FbxTimeValue(stop)});
    }
    ReadTimeMarkers(codec, settings);
}

void FbxReadRendererFields(FbxFileCodec& codec, FbxScene& scene, bool withBottom,
                           bool setGlobal) {
    FbxGlobalSettings* settings = scene.GlobalSettings();
    FbxProducerCameras* cameras = scene.ProducerCameras();
    // Missing global settings stop the read only when they are to be written. With setGlobal false
    // they are not touched below, so the producer cameras are still updated.
    if (cameras == nullptr || (setGlobal && settings == nullptr)) return;
    // The fallback is the current default name, so a block without "DefaultCamera" sends that name
    // through the same steps as one read from the file.
    const FbxCharString written(codec.ReadStringField(
        "DefaultCamera",
        setGlobal ? settings->DefaultCamera().Text() : cameras->DefaultCameraName().Text()));
    const FbxCharString name =
        FbxOlderProducerCameraName(FbxObject::DropTypePrefix(written), withBottom);
    if (setGlobal) (void)settings->StoreDefaultCamera(name.Text());
    // The producer cameras keep their own default unless they know the name.
    (void)cameras->SelectDefaultCamera(name.Text(), nullptr);
    cameras->StoreViewingMode(codec.ReadIntField("DefaultViewingMode", cameras->ViewingModeOf()));
}

// The reader travels as an untyped pointer handed back to the callback, which lets two unrelated
// reader classes share this code. The callback runs with the switcher's block open and must leave
// it open, because it is closed here.
void FbxReadSwitcherSection(FbxFileCodec& codec, FbxScene& scene,
                            void (*read)(void* reader, FbxNodeAttribute* switcher),
                            void* reader) {
    if (!codec.BeginField("Switcher")) return;
    FbxNodeAttribute* switcher =
        scene.ProducerCameras() != nullptr ? scene.ProducerCameras()->CameraSwitcher() : nullptr;
    // The switcher is tested before the block is entered, so EndBlock is reached only after a
    // successful EnterBlock. The field is closed on both paths.
    if (switcher != nullptr && codec.EnterBlock()) {
        read(reader, switcher);
        codec.EndBlock();
    }
    codec.EndField();
}

void FbxReadAmbientRenderSettings(FbxFileCodec& codec, FbxScene& scene) {
    if (!codec.BeginField("AmbientRenderSettings")) return;
    // A section without a block or a colour still stores zeros in both places below; only a
    // missing section keeps the earlier ambient colour.
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    if (codec.EnterBlock()) {
        const double none[4] = {0.0, 0.0, 0.0, 0.0};
        codec.ReadDouble4Field("AmbientLightColor", color, none);
        codec.EndBlock();
    }
    const FbxVec4 ambient(color[0], color[1], color[2], color[3]);
    scene.Lighting().SetAmbientColor(ambient);
    if (FbxGlobalSettings* settings = scene.GlobalSettings()) {
        settings->StoreAmbientColor(FbxRgba::FromVec4(ambient));
    }
    codec.EndField();
}

void FbxReadFogOptions(FbxFileCodec& codec, FbxScene& scene) {
    if (!codec.BeginField("FogOptions")) return;
    // Fog settings change only when the block opens. Once it does, each missing field is set to
    // zero or off instead of keeping its earlier value.
    if (codec.EnterBlock()) {
        FbxSceneLighting& lighting = scene.Lighting();
        lighting.SetFogEnabled(codec.ReadIntField("FlogEnable", 0) != 0);
        lighting.SetFogMode(codec.ReadIntField("FogMode", 0));
        lighting.SetFogDensity(codec.ReadDoubleField("FogDensity", 0.0));
        // The start is bounded by the end in place when it is read.
        lighting.SetFogStart(codec.ReadDoubleField("FogStart", 0.0));
        lighting.SetFogEnd(codec.ReadDoubleField("FogEnd", 0.0));
        double color[4] = {0.0, 0.0, 0.0, 0.0};
        const double none[4] = {0.0, 0.0, 0.0, 0.0};
        codec.ReadDouble4Field("FogColor", color, none);
        // Four components are read but the fourth is dropped: a written colour 0.2, 0.4, 0.6, 0.3
        // is stored as 0.2, 0.4, 0.6, 1.0.
        lighting.SetFogColor(FbxVec4(color[0], color[1], color[2], 1.0));
        codec.EndBlock();
    }
    codec.EndField();
}

// The planes stop at the first missing "Plane" field, whatever "Count" says.
void FbxReadShadowPlanes(FbxFileCodec& codec, FbxScene& scene) {
    FbxSceneLighting& lighting = scene.Lighting();
    // Comes before the section is looked for, so planes from an earlier read do not outlive a file
    // without shadow planes.
    lighting.RemoveAllShadowPlanes();
    if (!codec.BeginField("ShadowPlanes")) return;
    if (codec.EnterBlock()) {
        const int count = codec.ReadIntField("Count", 0);
        if (count > 0) {
            // "Count" is an upper bound: with a count of 2 and three "Plane" fields, the third is
            // left unread.
            for (int i = 0; i < count && codec.BeginField("Plane"); ++i) {
                FbxShadowPlane plane;
                double origin[3];
                double normal[3];
                // The values have no names of their own and are taken in written order, origin,
                // normal, then the enabled flag, so these three reads cannot be swapped.
                codec.ReadNextDouble3(origin);
                codec.ReadNextDouble3(normal);
                plane.enabled = codec.ReadNextBool();
                plane.origin = FbxVec4(origin[0], origin[1], origin[2], 0.0);
                plane.normal = FbxVec4(normal[0], normal[1], normal[2], 0.0);
                (void)lighting.AddShadowPlane(plane);
                codec.EndField();
            }
            // Read only for a positive count; with zero planes declared, the scene keeps its
            // earlier shadow switch and intensity.
            lighting.SetShadowEnabled(codec.ReadIntField("UseShadow", 0) != 0);
            lighting.SetShadowIntensity(codec.ReadDoubleField("ShadowIntensity", 0.0));
        }
        codec.EndBlock();
    }
    codec.EndField();
}

}  // namespace rezida
