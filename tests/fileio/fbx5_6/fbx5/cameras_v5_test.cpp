// Cameras and gobos of FBX 5 files: the camera fields by layout and by the
// camera's "Version", their defaults and name tables, the "CameraAndLens"
// block, and gobos given to lights by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "older_layout_records.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "support/vector_near.h"

namespace rezida::testing {
namespace {

using older::Fbx5Older;
using older::OldModel;
using Fbx5CameraTest = Fbx7Test;

// Checks which values the camera and light properties hold after an import. Each test builds file
// records in memory, has them written and imported, then compares properties of the resulting
// scene with expected numbers. The camera tests hand their description to ForBothForms, which
// passes each imported scene to a lambda; the gobo test writes, opens and imports by itself,
// because it also switches an import option. CameraOf looks a camera up from the root node and
// gives null when the root, the node or its camera is missing, so the tests assert on its result
// before using it.
FbxCamera* CameraOf(const FbxScene& scene, const char* name) {
    FbxNode* node = scene.RootNode() != nullptr ? scene.RootNode()->ChildByName(name) : nullptr;
    return node != nullptr ? node->Camera() : nullptr;
}

// A camera model of the older layout: the model's own "Version" and
// "Type", then the camera's fields, whose "Version" and "Type" come second.
Rec CameraModel(const std::string& name, std::vector<Rec> fields) {
    // The caller's fields go after these two, so a list holding "Version" 210 gives a model with
    // two "Version" records, 194 and then 210. With an empty list only the model's own 194 is
    // there, and the camera has no version of its own.
    std::vector<Rec> all = {R("Version", {I(194)}), R("Type", {S("Camera")})};
    all.insert(all.end(), fields.begin(), fields.end());
    return OldModel(name, std::move(all));
}

double Number(const FbxCamera& camera, const char* name) {
    return camera.PropertyByName(name).GetDouble();
}
FbxVec4 Vector(const FbxCamera& camera, const char* name) {
    const FbxVec3 value = camera.PropertyByName(name).GetVec3();
    // The fourth component is only filler to make an FbxVec4; the expected vectors carry 0 there
    // as well.
    return FbxVec4(value[0], value[1], value[2], 0.0);
}
bool Flag(const FbxCamera& camera, const char* name) { return camera.PropertyByName(name).GetBool(); }

TEST_F(Fbx5CameraTest, FieldFormsFollowTheCameraVersion) {
    // One row per camera version, with the values expected after reading. A field of view or focal
    // length of -1 means that the row does not check that property.
    struct Case {
        int version;
        double width;  // "AspectW" as read
        double fieldOfView;
        double focalLength;
        bool namesFile;  // "BackgroundTexture" (before 200) or "Media"
    };
    // The rows sit on both sides of a change: 116 and 117 for the fractional aspect sizes, 209 and
    // 210 for the meaning of "Aperture". Between 117 and 209 the background also changes from a
    // file name to a media name.
    const Case cases[] = {
        {116, 640.0, 45.5, -1, true},
        {117, 640.75, 45.5, -1, true},
        {209, 640.75, 45.5, -1, false},
        {210, 640.75, -1, 50.0, false},
    };
    std::vector<Rec> models;
    for (const Case& c : cases) {
        // Each of these cameras carries "Aperture", "FocalLength", both texture fields and
        // "Media", whatever its version. The version alone therefore decides which of them count,
        // and a field read at the wrong version shows up as a wrong value.
        models.push_back(CameraModel(
            "V" + std::to_string(c.version),
            {R("Version", {I(c.version)}), R("AspectType", {I(FbxCamera::kFixedResolution)}),
             // Whole pixels before version 117, as those writers wrote them.
             c.version < 117 ? R("AspectW", {I(640)}) : R("AspectW", {D(640.75)}),
             c.version < 117 ? R("AspectH", {I(480)}) : R("AspectH", {D(480.0)}),
             R("Aperture", {D(45.5)}),
             R("FocalLength", {D(50.0)}), R("BackgroundTexture", {S("plate.png")}),
             R("VideoClipTexture", {S("clip.png")}), R("Media", {S("Video::Plate")})}));
    }
    // This camera has a version and no other field of its own, so its focal length can only come
    // from the default.
    models.push_back(CameraModel("Lens", {R("Version", {I(210)})}));
    ForBothForms("versions", Fbx5Older(models), [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.version);
            // The name is built as it was for the model, so version 116 is looked up as "V116".
            FbxCamera* camera = CameraOf(scene, ("V" + std::to_string(c.version)).c_str());
            // A failed ASSERT leaves only the lambda, not the whole test; it is here to keep the
            // lines below from using a null camera.
            ASSERT_NE(camera, nullptr);
            EXPECT_DOUBLE_EQ(Number(*camera, "AspectWidth"), c.width);
            EXPECT_DOUBLE_EQ(Number(*camera, "AspectHeight"), 480.0);
            // Versions 116, 117 and 209 expect the 45.5 of "Aperture" here. Version 210 holds the
            // same field but skips this check and expects the 50.0 of "FocalLength" below.
            if (c.fieldOfView >= 0) {
                EXPECT_DOUBLE_EQ(Number(*camera, "FieldOfView"), c.fieldOfView);
            }
            if (c.focalLength >= 0) {
                EXPECT_DOUBLE_EQ(Number(*camera, "FocalLength"), c.focalLength);
            }
            if (c.namesFile) {
                // The later field wins.
                EXPECT_STREQ(camera->BackgroundFileName(), "clip.png");
                // "Media" is in the file for these versions too, but must leave no media name.
                EXPECT_EQ(camera->BackgroundMediaName(), nullptr);
            } else {
                // Here the two texture fields are the ones passed over. The media name keeps its
                // "Video::" prefix as written.
                EXPECT_EQ(camera->BackgroundFileName(), nullptr);
                EXPECT_STREQ(camera->BackgroundMediaName(), "Video::Plate");
            }
        }
        // From version 210 the focal length defaults to 35 and "Aperture" is
        // not the field of view any more.
        FbxCamera* lens = CameraOf(scene, "Lens");
        ASSERT_NE(lens, nullptr);
        EXPECT_DOUBLE_EQ(Number(*lens, "FocalLength"), 35.0);
    });
}

TEST_F(Fbx5CameraTest, AbsentFieldsWriteTheirDefaults) {
    // "Plain" has no camera fields at all, while "Lens" has an empty "CameraAndLens" block. The
    // second is needed to tell a field missing from the block from a missing block.
    ForBothForms("defaults", Fbx5Older({CameraModel("Plain", {}),
                                        CameraModel("Lens", {Block("CameraAndLens")})}),
                 [&](FbxScene& scene) {
                     FbxCamera* camera = CameraOf(scene, "Plain");
                     ASSERT_NE(camera, nullptr);
                     EXPECT_DOUBLE_EQ(camera->FarPlane(), 4000.0);
                     EXPECT_DOUBLE_EQ(camera->NearPlane(), 10.0);
                     // "Aperture" is the field of view before version 210.
                     EXPECT_DOUBLE_EQ(Number(*camera, "FieldOfView"), 0.0);
                     // "DisplayMode" 6.
                     EXPECT_FALSE(camera->BackPlateFitImage());
                     // Without the field, centre and keep ratio are on while fit and crop are off.
                     // The settings test below writes 9 and expects fit and crop on and centre
                     // off.
                     EXPECT_TRUE(camera->BackPlateCenter());
                     EXPECT_TRUE(camera->BackPlateKeepRatio());
                     EXPECT_FALSE(camera->BackPlateCrop());
                     EXPECT_EQ(camera->ViewFrustumBackPlaneMode(), 2);
                     EXPECT_DOUBLE_EQ(Number(*camera, "BackPlaneDistance"), 100.0);
                     EXPECT_TRUE(camera->ViewCameraToLookAt());
                     EXPECT_TRUE(Flag(*camera, "ShowGrid"));
                     EXPECT_FALSE(Flag(*camera, "ShowTimeCode"));
                     EXPECT_TRUE(NearXYZ(Vector(*camera, "AudioColor"),
                                         FbxVec4(0, 1, 0, 0)));
                     EXPECT_TRUE(NearXYZ(Vector(*camera, "FrameColor"),
                                         FbxVec4(0.3, 0.3, 0.3, 0)));
                     // An empty "ApertureFormat" is the 35mm TV projection.
                     EXPECT_EQ(camera->FilmFormatIndex(), 4);
                     // "UseOverSamplingTime" absent from the block: not real time.
                     FbxCamera* lens = CameraOf(scene, "Lens");
                     ASSERT_NE(lens, nullptr);
                     EXPECT_FALSE(Flag(*lens, "UseRealTimeDOFAndAA"));
                 });
}

TEST_F(Fbx5CameraTest, SettingsFieldsAndTheLensBlockReachTheCamera) {
    // Nearly every field here gets a value that is easy to tell apart, so a value landing in the
    // wrong property fails its check.
    const FileDescription fileDesc = Fbx5Older({CameraModel(
        "Full",
        {R("Version", {I(220)}), R("Position", {D(1.0), D(2.0), D(3.0)}),
         R("Up", {D(0.0), D(0.0), D(1.0)}), R("LookAt", {D(4.0), D(5.0), D(6.0)}),
         R("Roll", {D(12.0)}), R("Type", {I(1)}), R("FormatName", {S("PAL")}),
         R("ApertureFormat", {S("ApertureFormat::Imax")}), R("CameraLock", {I(1)}),
         R("NearPlane", {D(2.0)}), R("FarPlane", {D(900.0)}), R("TurnTable", {D(15.0)}),
         R("FieldOfViewXProperty", {D(33.0)}), R("DisplayMode", {I(9)}),
         R("ShowName", {I(0)}), R("BackGroundColor", {D(0.5), D(0.25), D(0.125)}),
         R("CameraOrthoZoom", {D(3.0)}),
         R("CameraAndLens", {},
           {R("DepthOfField", {I(1), I(1), D(3.5), D(200.0)}),
            R("Antialiasing", {I(1), I(1), D(0.75)}), R("OverSampling", {I(7), I(2), I(1)}),
            R("UseOverSamplingTime", {I(0)})})})});
    ForBothForms("settings", fileDesc, [&](FbxScene& scene) {
        FbxCamera* camera = CameraOf(scene, "Full");
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(NearXYZ(Vector(*camera, "Position"),
                            FbxVec4(1, 2, 3, 0)));
        EXPECT_TRUE(NearXYZ(Vector(*camera, "UpVector"),
                            FbxVec4(0, 0, 1, 0)));
        // Several properties are not named like their fields: "LookAt" arrives as
        // "InterestPosition", "Up" as "UpVector", "CameraLock" as "LockMode" and "CameraOrthoZoom"
        // as "OrthoZoom".
        EXPECT_TRUE(NearXYZ(Vector(*camera, "InterestPosition"),
                            FbxVec4(4, 5, 6, 0)));
        EXPECT_DOUBLE_EQ(Number(*camera, "Roll"), 12.0);
        // The model holds two "Type" records, the text "Camera" and then the number 1. The
        // projection must come from the second.
        EXPECT_EQ(camera->PropertyByName("CameraProjectionType").GetInteger(), 1);
        EXPECT_EQ(camera->CameraFormat(), 3);
        // The type prefix before "Imax" has to be dropped before the table lookup, since a name
        // the table does not hold gives 0.
        EXPECT_EQ(camera->FilmFormatIndex(), 11);
        EXPECT_TRUE(Flag(*camera, "LockMode"));
        EXPECT_DOUBLE_EQ(camera->NearPlane(), 2.0);
        EXPECT_DOUBLE_EQ(camera->FarPlane(), 900.0);
        EXPECT_DOUBLE_EQ(Number(*camera, "TurnTable"), 15.0);
        EXPECT_DOUBLE_EQ(Number(*camera, "FieldOfViewX"), 33.0);
        EXPECT_TRUE(camera->BackPlateFitImage());
        EXPECT_FALSE(camera->BackPlateCenter());
        EXPECT_TRUE(camera->BackPlateCrop());
        EXPECT_FALSE(Flag(*camera, "ShowName"));
        EXPECT_TRUE(NearXYZ(Vector(*camera, "BackgroundColor"),
                            FbxVec4(0.5, 0.25, 0.125, 0)));
        EXPECT_DOUBLE_EQ(Number(*camera, "OrthoZoom"), 3.0);
        EXPECT_TRUE(Flag(*camera, "UseDepthOfField"));
        // The focus distance is the last of the four "DepthOfField" values, 200, and not the 3.5
        // before it. Likewise the intensity below is the third "Antialiasing" value and the
        // sampling count the first "OverSampling" value.
        EXPECT_DOUBLE_EQ(Number(*camera, "FocusDistance"), 200.0);
        EXPECT_DOUBLE_EQ(Number(*camera, "AntialiasingIntensity"), 0.75);
        EXPECT_EQ(camera->PropertyByName("FrameSamplingCount").GetInteger(), 7);
        EXPECT_TRUE(Flag(*camera, "UseAccumulationBuffer"));
        // The field works in reverse: a written 0 turns real time on, whereas the defaults test
        // expects it off when the field is absent.
        EXPECT_TRUE(Flag(*camera, "UseRealTimeDOFAndAA"));
    });
}

TEST_F(Fbx5CameraTest, NameTablesGiveFormatIndices) {
    // Names match by exact case, so "HD" gives 5 but "hd" gives 0, the same as the unknown
    // "Custom".
    const struct {
        const char* format;
        int index;
    } formats[] = {{"D1 NTSC", 1}, {"HD", 5}, {"Full Screen", 10}, {"hd", 0}, {"Custom", 0}};
    // An empty name is not treated as unknown: it gives 4, while "Custom" and the lower-case
    // "imax" give 0.
    const struct {
        const char* aperture;
        int index;
    } apertures[] = {{"16mm Theatrical", 1}, {"35mm Academy", 3}, {"VistaVision", 9},
                     {"", 4},                {"Custom", 0},       {"imax", 0}};
    std::vector<Rec> models;
    for (const auto& f : formats) {
        // The "F " and "A " prefixes keep the model names apart, since "Custom" stands in both
        // tables, and they give the empty aperture a name that is not empty.
        models.push_back(CameraModel(std::string("F ") + f.format, {R("FormatName", {S(f.format)})}));
    }
    for (const auto& a : apertures) {
        models.push_back(
            CameraModel(std::string("A ") + a.aperture, {R("ApertureFormat", {S(a.aperture)})}));
    }
    ForBothForms("tables", Fbx5Older(models), [&](FbxScene& scene) {
        for (const auto& f : formats) {
            SCOPED_TRACE(f.format);
            // "F HD" and "F hd" differ only in case, so this lookup has to respect case to reach
            // the right camera.
            FbxCamera* camera = CameraOf(scene, (std::string("F ") + f.format).c_str());
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->CameraFormat(), f.index);
        }
        for (const auto& a : apertures) {
            SCOPED_TRACE(a.aperture);
            FbxCamera* camera = CameraOf(scene, (std::string("A ") + a.aperture).c_str());
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->FilmFormatIndex(), a.index);
        }
    });
}

TEST_F(Fbx5CameraTest, NewerLayoutCamerasReadOnlyTheirPlacement) {
    // Built by hand because Fbx5Older makes the older layout; here the models sit in "Objects",
    // after a "Definitions" record.
    FileDescription fileDesc;
    fileDesc.version = 5800;
    fileDesc.records = {
        R("Definitions", {}, {R("Version", {I(100)}), older::Type("Model")}),
        R("Objects", {},
          {older::Obj("Model", "Model::Cam", "",
                      {R("Type", {S("Camera")}), R("Position", {D(7.0), D(8.0), D(9.0)}),
                       R("FarPlane", {D(123.0)}), R("CameraOrthoZoom", {D(5.0)})})}),
    };
    ForBothForms("newer", fileDesc, [&](FbxScene& scene) {
        // The file connects nothing to the root, so the node is looked up among the scene's
        // sources instead of through CameraOf.
        auto* node = dynamic_cast<FbxNode*>(SourceNamed(scene, "Cam"));
        ASSERT_NE(node, nullptr);
        FbxCamera* camera = node->Camera();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(NearXYZ(Vector(*camera, "Position"),
                            FbxVec4(7, 8, 9, 0)));
        // A new camera supplies the expected defaults. The 123 and 5 in the file must not reach
        // the imported one.
        const FbxCamera* fresh = FbxCamera::Create(manager, "Fresh");
        EXPECT_DOUBLE_EQ(camera->FarPlane(), fresh->FarPlane());
        EXPECT_DOUBLE_EQ(Number(*camera, "OrthoZoom"), Number(*fresh, "OrthoZoom"));
    });
}

TEST_F(Fbx5CameraTest, GobosReachTheLightsTheyAreGivenTo) {
    const auto gobo = [](const char* name, const char* path, std::vector<Value> draw) {
        std::vector<Rec> fields = {R("GoboName", {S(name)}), R("GoboPath", {S(path)})};
        // Without draw values the record is left out entirely, rather than written empty.
        if (!draw.empty()) fields.push_back(R("DrawComponent", std::move(draw)));
        return R("Gobo", {}, std::move(fields));
    };
    const auto light = [](const char* name) {
        return OldModel(name, {R("Type", {S("Light")})});
    };
    // Two gobos share the name "Leaves", one written with its prefix and one without. The last
    // three links lead nowhere useful: "Cam" is no light, "Missing" is no gobo and "Nobody" is no
    // model. The import must still succeed.
    FileDescription fileDesc = Fbx5Older({
        light("Spot"),
        light("Other"),
        light("Untouched"),
        OldModel("Cam", {R("Type", {S("Camera")})}),
        R("GoboManager", {},
          {gobo("Gobo::Leaves", "C:/art/leaves.tga", {I(1), I(0), I(1)}),
           gobo("Leaves", "C:/art/second.tga", {}), gobo("Bars", "C:/art/bars.tga", {}),
           R("LightGobo", {S("Model::Spot"), S("Gobo::Leaves")}),
           R("LightGobo", {S("Other"), S("Leaves")}), R("LightGobo", {S("Cam"), S("Bars")}),
           R("LightGobo", {S("Untouched"), S("Missing")}),
           R("LightGobo", {S("Nobody"), S("Bars")})}),
    });
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "option on" : "option off");
        // The file form changes along with the option, so two rounds cover both forms: binary with
        // gobos on, the other form with gobos off.
        fileDesc.binary = option;
        ASSERT_TRUE(Open(Write("gobos.fbx", fileDesc))) << StatusText();
        (void)Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Gobo", option);
        // Each round imports into a scene of its own, so nothing set with the option on can be
        // seen with it off.
        FbxScene* scene = FbxScene::Create(manager, "Scene");
        ASSERT_TRUE(importer->Import(scene)) << StatusText();
        const auto lightOf = [&](const char* name) {
            return scene->RootNode()->ChildByName(name)->Light();
        };
        // With the option off, the draw flags must equal those of an untouched light.
        const FbxLight* fresh = FbxLight::Create(manager, "Fresh");
        for (const char* name : {"Spot", "Other"}) {
            SCOPED_TRACE(name);
            const FbxLight* lamp = lightOf(name);
            ASSERT_NE(lamp, nullptr);
            // The first gobo of a name serves every light naming it.
            EXPECT_EQ(std::string(lamp->PropertyByName("FileName").GetString().Text()),
                      option ? "C:/art/leaves.tga" : "");
            // The draw values 1, 0, 1 belong to the first "Leaves": the 0 turns the volumetric
            // light off and the 1s turn the other two flags on. "Other" expects the same, although
            // it names the gobo without a prefix.
            EXPECT_EQ(lamp->PropertyByName("DrawGroundProjection").GetBool(),
                      option ? true : fresh->PropertyByName("DrawGroundProjection").GetBool());
            EXPECT_EQ(lamp->PropertyByName("DrawVolumetricLight").GetBool(),
                      option ? false : fresh->PropertyByName("DrawVolumetricLight").GetBool());
            EXPECT_EQ(lamp->PropertyByName("DrawFrontFacingVolumetricLight").GetBool(),
                      option ? true
                             : fresh->PropertyByName("DrawFrontFacingVolumetricLight").GetBool());
        }
        // Checked in both rounds: a link to a gobo that does not exist leaves the file name empty
        // even with the option on.
        EXPECT_STREQ(lightOf("Untouched")->PropertyByName("FileName").GetString().Text(), "");
    }
}

}  // namespace
}  // namespace rezida::testing
