// Document-level sections of FBX 6 files: time and renderer settings with
// their time markers, ambient light, fog and shadow planes of "Version5",
// and the scene information with its thumbnail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "foundation/time/time_mode_table.h"
#include "older_layout_records.h"
#include "scene/documents/document_info.h"
#include "scene/documents/thumbnail.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "scene/scene_wide/scene_lighting.h"

namespace rezida::testing {
namespace {

using namespace older;
using DocumentSectionsTest = Fbx7Test;

// Ticks in one second. The times written into the records and those compared through Ticks() are
// both in this unit, so 2 * kSecond is a marker at two seconds.
constexpr std::int64_t kSecond = 46186158000;

// Wraps the given records in a "Version5" section of a file that holds a single camera model, so a
// test lists only the sections it is about.
FileDescription WithVersion5(std::vector<Rec> sections, std::vector<Rec> before = {}) {
    return OlderFile({Type("Model")}, {Obj("Model", "Model::Cam", "Camera")},
                     {Section("Version5", std::move(sections))}, std::move(before));
}

// The name is written exactly as given. The caller decides whether it carries the "Marker::"
// prefix, which lets one test cover both spellings.
Rec Marker(const char* name, std::int64_t time, int loop) {
    return R("TimeMarker", {S(name)}, {R("Time", {L(time)}), R("Loop", {I(loop)})});
}

// Checks first a file whose settings are all written in the current way, then one that leaves the
// reader to its fallbacks. The expected values of the second part are therefore mostly defaults,
// not numbers found in its records.
TEST_F(DocumentSectionsTest, TimeAndRendererSettings) {
    const FileDescription file = WithVersion5({
        Section("Settings",
                {R("FrameRate", {S("30")}), R("TimeFormat", {I(1)}), R("SnapOnFrames", {I(2)}),
                 Marker("Marker::Start", 0, 0), Marker("Middle", kSecond, 1),
                 R("TimeMarker", {S("No block")}), Marker("End", 2 * kSecond, 0),
                 R("ReferenceTimeIndex", {I(2)})}),
        Section("RendererSetting", {R("DefaultCamera", {S("Model::Producer Top")}),
                                    R("DefaultViewingMode", {I(1)})}),
    });
    ForBothForms("time", file, [&](FbxScene& scene) {
        FbxGlobalSettings* settings = scene.GlobalSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->TimeMode(), FbxTimeModeTable::ModeFromName("30"));
        EXPECT_EQ(settings->TimeProtocol(), 1);
        EXPECT_EQ(settings->SnapOnFrameMode(), 2);
        // Without "TimeLineStopTime" the span ends after one second.
        EXPECT_EQ(settings->TimelineSpan().Stop().Ticks(), kSecond);
        // Four "TimeMarker" records go in and three markers come out: the one named "No block" has
        // no time or loop and is not kept. "End" thus becomes index 2, the marker that
        // "ReferenceTimeIndex" picks.
        ASSERT_EQ(settings->TimeMarkerCount(), 3);
        EXPECT_STREQ(settings->TimeMarkerAt(0).name.Text(), "Start");
        EXPECT_EQ(settings->TimeMarkerAt(1).time.Ticks(), kSecond);
        EXPECT_TRUE(settings->TimeMarkerAt(1).loop);
        EXPECT_EQ(settings->CurrentTimeMarker(), 2);
        // The "Model::" prefix is dropped from the camera name. The name reaches both the global
        // settings and the producer cameras, because "Producer Top" is one of theirs.
        EXPECT_STREQ(settings->DefaultCamera().Text(), "Producer Top");
        EXPECT_STREQ(scene.ProducerCameras()->DefaultCameraName().Text(), "Producer Top");
        EXPECT_EQ(scene.ProducerCameras()->ViewingModeOf(), 1);
    });
    // "FrameRate" "0.0" takes the legacy "TimeMode"; an unknown camera stays
    // out of the producer cameras; no marker leaves the current one at -1.
    const FileDescription legacy = WithVersion5({
        Section("Settings", {R("FrameRate", {S("0.0")}), R("TimeMode", {I(3)}),
                             R("TimeLineStopTime", {L(3 * kSecond)})}),
        Section("RendererSetting", {R("DefaultCamera", {S("Model::Nobody")})}),
    });
    ForBothForms("legacy", legacy, [&](FbxScene& scene) {
        FbxGlobalSettings* settings = scene.GlobalSettings();
        EXPECT_EQ(settings->TimeMode(), FbxTimeModeTable::ModeFromLegacyCode(3));
        EXPECT_EQ(settings->TimelineSpan().Stop().Ticks(), 3 * kSecond);
        EXPECT_EQ(settings->CurrentTimeMarker(), -1);
        // The global settings keep a name that no producer camera has, while the producer cameras
        // hold on to their perspective camera. The two may therefore disagree after a read.
        EXPECT_STREQ(settings->DefaultCamera().Text(), "Nobody");
        EXPECT_STREQ(scene.ProducerCameras()->DefaultCameraName().Text(), "Producer Perspective");
    });
}

// Each case writes some of the lighting sections and checks all lighting values, so a section that
// is left out also pins its defaults.
TEST_F(DocumentSectionsTest, AmbientFogAndShadowPlanes) {
    // Planes differ only in their second number and in the closing flag, which is written as the
    // character 'T' or 'F' and not as an integer.
    const auto plane = [](double y, int enable) {
        return R("Plane", {D(0), D(y), D(0), D(0), D(1), D(0), Value(char(enable ? 'T' : 'F'))});
    };
    // An ambient section without a colour gives 0.0, but no section at all gives 0.4. In "set", a
    // fog start of 1500 reads back as 1000 and an intensity of 500 as 300, while the fog end of
    // 2000 is kept. A "Count" of 3 with two planes written gives 2, the disabled plane included; a
    // huge count with one plane gives 1. A count of 0 drops the plane and also leaves shadows off
    // despite "UseShadow".
    const struct {
        const char* name;
        std::vector<Rec> sections;
        double ambient;
        double fogStart, fogEnd;
        double fogRed;
        int planes;
        bool shadows;
        double intensity;
    } cases[] = {
        {"empty", {Block("AmbientRenderSettings")}, 0.0, 0.3, 1000, 1, 0, false, 0},
        {"set",
         {Section("AmbientRenderSettings",
                  {R("AmbientLightColor", {D(0.5), D(0.5), D(0.5), D(1)})}),
          Section("FogOptions", {R("FlogEnable", {I(1)}), R("FogStart", {D(1500)}),
                                 R("FogEnd", {D(2000)}),
                                 R("FogColor", {D(0.25), D(0.5), D(0.5), D(0)})}),
          Section("ShadowPlanes", {R("Count", {I(3)}), plane(1, 1), plane(2, 0),
                                   R("UseShadow", {I(1)}), R("ShadowIntensity", {D(500)})})},
         0.5, 1000, 2000, 0.25, 2, true, 300},
        {"count 0",
         {Section("ShadowPlanes", {R("Count", {I(0)}), plane(1, 1), R("UseShadow", {I(1)})})},
         0.4, 0.3, 1000, 1, 0, false, 0},
        {"huge count", {Section("ShadowPlanes", {R("Count", {I(2147483647)}), plane(1, 1)})},
         0.4, 0.3, 1000, 1, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForBothForms(c.name, WithVersion5(c.sections), [&](FbxScene& scene) {
            const FbxSceneLighting& lighting = scene.Lighting();
            // Only the first colour component is compared, so the cases give that one the telling
            // value, such as 0.25 for the fog.
            EXPECT_DOUBLE_EQ(lighting.AmbientColor()[0], c.ambient);
            EXPECT_DOUBLE_EQ(lighting.FogStart(), c.fogStart);
            EXPECT_DOUBLE_EQ(lighting.FogEnd(), c.fogEnd);
            EXPECT_DOUBLE_EQ(lighting.FogColor()[0], c.fogRed);
            EXPECT_EQ(lighting.ShadowPlaneCount(), c.planes);
            EXPECT_EQ(lighting.ShadowEnabled(), c.shadows);
            EXPECT_DOUBLE_EQ(lighting.ShadowIntensity(), c.intensity);
        });
    }
}

TEST_F(DocumentSectionsTest, SceneInformationAndThumbnails) {
    // 64 * 64 pixels of 4 bytes make 16384 values, the byte size expected of the thumbnail below.
    // Each byte is written to the file as an integer of its own.
    std::vector<std::int32_t> image(64 * 64 * 4, 7);
    std::vector<Value> pixels(image.begin(), image.end());
    const auto thumbnail = [&](int encoding) {
        return R("Thumbnail", {},
                 {R("Version", {I(100)}), R("Format", {I(1)}), R("Size", {I(64)}),
                  R("ImageEncoding", {I(encoding)}), R("ImageData", pixels)});
    };
    // "userdata" is accepted like "UserData", so letter case does not matter in the type. Encoding
    // 1 costs only the thumbnail and the texts are still read. "Other" rejects the whole
    // information although the record itself still says "UserData", so the "Type" field decides.
    const struct {
        const char* type;
        int encoding;
        bool info;
        int thumbnailBytes;  // -1: no thumbnail
    } cases[] = {
        {"UserData", 0, true, 16384},
        {"userdata", 1, true, -1},
        {"Other", 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Rec info = R("SceneInfo", {S("SceneInfo::GlobalInfo"), S("UserData")},
                     {R("Type", {S(c.type)}), R("Version", {I(100)}), thumbnail(c.encoding),
                      R("MetaData", {}, {R("Version", {I(100)}), R("Title", {S("Crate")}),
                                         R("Author", {S("Ann")})})});
        FileDescription file = OlderFile({Type("Model")}, {});
        file.records.push_back(Section("Summary", {R("Version", {I(101)}), info}));
        const std::string path = Write("info.fbx", file);
        ASSERT_TRUE(Open(path)) << StatusText();
        FbxDocumentInfo* read = importer->SceneInfo();
        ASSERT_EQ(read != nullptr, c.info);
        // Reached only for the "Other" case, since the assertion above has already matched null
        // against the expectation.
        if (read == nullptr) continue;
        EXPECT_STREQ(read->title.Text(), "Crate");
        EXPECT_STREQ(read->author.Text(), "Ann");
        FbxThumbnail* image = read->SceneThumbnail();
        // Must be an assertion on presence first: the size can be compared only when there is a
        // thumbnail, and -1 stands for none.
        ASSERT_EQ(image != nullptr, c.thumbnailBytes >= 0);
        if (image != nullptr) {
            EXPECT_EQ(image->ByteSize(), c.thumbnailBytes);
        }
    }
}

}  // namespace
}  // namespace rezida::testing
