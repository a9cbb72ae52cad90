// Document-level sections of FBX 5 files in both layouts: top-level fields
// of the older layout, the "Version5" block of the newer one, what FBX 5
// reads differently from FBX 6 (no time line, no bottom producer camera,
// the older layout's default camera kept out of the global settings), the
// scene information of "SceneGenericPersistence", and the producer cameras
// taken from models.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fbx5_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/document_read/scene_fixups.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "foundation/time/time_mode_table.h"
#include "older_layout_records.h"
#include "scene/documents/document_info.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "scene/scene_wide/scene_lighting.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"

namespace rezida::testing {
namespace {

using namespace older;
using DocumentSectionsV5Test = Fbx7Test;

constexpr std::int64_t kSecond = 46186158000;

std::vector<Rec> SettingsSections(const char* defaultCamera) {
    return {
        Section("AmbientRenderSettings", {R("AmbientLightColor", {D(0.5), D(0.25), D(0), D(0)})}),
        Section("FogOptions", {R("FogStart", {D(1500)}), R("FogEnd", {D(2000)})}),
        Section("ShadowPlanes", {R("Count", {I(1)}),
                                 R("Plane", {D(0), D(1), D(0), D(0), D(1), D(0), Value('T')}),
                                 R("ShadowIntensity", {D(500)})}),
        Section("RendererSetting", {R("DefaultCamera", {S(defaultCamera)}),
                                    R("DefaultViewingMode", {I(2)})}),
        Section("Settings",
                {R("FrameRate", {S("30")}), R("TimeLineStopTime", {L(5 * kSecond)}),
                 R("TimeMarker", {S("Marker::Start")}, {R("Time", {L(0)})}),
                 R("TimeMarker", {S("End")}, {R("Time", {L(kSecond)})}),
                 R("ReferenceTimeIndex", {I(1)})}),
    };
}

FileDescription SectionsFile(bool newer, const char* defaultCamera) {
    FileDescription file;
    file.version = 5800;
    if (newer) {
        file.records.push_back(R("Definitions", {}, {R("Version", {I(100)}), Type("Model")}));
        file.records.push_back(Section("Objects", {Obj("Model", "Model::Cube", "Mesh")}));
        file.records.push_back(Section("Version5", SettingsSections(defaultCamera)));
    } else {
        file.records.push_back(R("Model", {S("Model::Cube")}, {R("Version", {I(194)})}));
        for (Rec& section : SettingsSections(defaultCamera)) file.records.push_back(section);
    }
    file.records.push_back(Section(
        "SceneGenericPersistence",
        {R("SceneInfo", {S("SceneInfo::GlobalInfo"), S("UserData")},
           {R("Type", {S("UserData")}), R("Version", {I(100)}),
            R("MetaData", {}, {R("Version", {I(100)}), R("Title", {S("Crate")})})})}));
    return file;
}

// The FBX 5 fuzz target starts from these: each must load whole and fit the
// inputs the fuzzer makes (at most 4 KiB; a longer seed is cut).
TEST_F(DocumentSectionsV5Test, FuzzSeedsFitAndLoad) {
    for (const auto& [name, fileDesc] : SampleScenesV5()) {
        SCOPED_TRACE(name);
        const std::string path = Write(name + ".fbx", fileDesc);
        EXPECT_LE(std::filesystem::file_size(path), 4096u);
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        EXPECT_EQ(scene->NodeCount(), 3);  // the root, the cube and its child
        EXPECT_NE(SourceNamed(*scene, "Take 001"), nullptr);
        EXPECT_NE(SourceNamed(*scene, "Red"), nullptr);
    }
}

TEST_F(DocumentSectionsV5Test, SettingsOfBothLayouts) {
    const struct {
        const char* label;
        bool newer;
        const char* defaultCamera;
        const char* globalCamera;    // the global settings' default camera
        const char* producerCamera;  // the producer cameras' default camera
    } cases[] = {
        // The older layout leaves the global settings at their default.
        {"older", false, "Model::Producer Top", "Producer Perspective", "Producer Top"},
        {"newer", true, "Model::Producer Top", "Producer Top", "Producer Top"},
        // FBX 5 knows no bottom producer camera: the second prefix stays.
        {"newer bottom", true, "Model::Model::Producer Bottom", "Model::Producer Bottom",
         "Producer Perspective"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ForBothForms(c.label, SectionsFile(c.newer, c.defaultCamera), [&](FbxScene& scene) {
            const FbxSceneLighting& lighting = scene.Lighting();
            EXPECT_DOUBLE_EQ(lighting.AmbientColor()[1], 0.25);
            EXPECT_DOUBLE_EQ(lighting.FogStart(), 1000);
            EXPECT_DOUBLE_EQ(lighting.FogEnd(), 2000);
            EXPECT_EQ(lighting.ShadowPlaneCount(), 1);
            EXPECT_DOUBLE_EQ(lighting.ShadowIntensity(), 300);
            FbxGlobalSettings* settings = scene.GlobalSettings();
            ASSERT_NE(settings, nullptr);
            EXPECT_DOUBLE_EQ(settings->AmbientColor()[0], 0.5);
            EXPECT_STREQ(settings->DefaultCamera().Text(), c.globalCamera);
            EXPECT_STREQ(scene.ProducerCameras()->DefaultCameraName().Text(), c.producerCamera);
            EXPECT_EQ(scene.ProducerCameras()->ViewingModeOf(), 2);
            EXPECT_EQ(settings->TimeMode(), FbxTimeModeTable::ModeFromName("30"));
            // FBX 5 settings never touch the time line.
            EXPECT_NE(settings->TimelineSpan().Stop().Ticks(), 5 * kSecond);
            ASSERT_EQ(settings->TimeMarkerCount(), 2);
            EXPECT_STREQ(settings->TimeMarkerAt(0).name.Text(), "Start");
            EXPECT_EQ(settings->CurrentTimeMarker(), 1);
            ASSERT_NE(scene.DocumentInfo(), nullptr);
            EXPECT_STREQ(scene.DocumentInfo()->title.Text(), "Crate");
        });
    }
}

// The newer layout's "SceneInfo" object becomes the document's information;
// "SceneGenericPersistence" without one leaves it.
TEST_F(DocumentSectionsV5Test, ASceneInfoObjectIsTheDocumentsInformation) {
    FileDescription file;
    file.version = 5800;
    file.records = {
        R("Definitions", {}, {R("Version", {I(100)}), Type("SceneInfo")}),
        Section("Objects",
                {Obj("SceneInfo", "SceneInfo::GlobalInfo", "UserData",
                     {R("Type", {S("UserData")}), R("Version", {I(100)}),
                      R("MetaData", {}, {R("Version", {I(100)}), R("Author", {S("Ann")})})})}),
        Section("SceneGenericPersistence", {R("Version", {I(100)})}),
    };
    ForBothForms("info", file, [&](FbxScene& scene) {
        ASSERT_NE(scene.DocumentInfo(), nullptr);
        EXPECT_STREQ(scene.DocumentInfo()->author.Text(), "Ann");
    });
}

TEST_F(DocumentSectionsV5Test, TheHeaderPassTakesTheSceneInformation) {
    const std::string path = Write("info.fbx", SectionsFile(false, "Producer Top"));
    ASSERT_TRUE(Open(path)) << StatusText();
    FbxDocumentInfo* info = importer->SceneInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->title.Text(), "Crate");
}

// A summary stops the header pass before the sections; its own scene
// information is the one the header pass gives.
TEST_F(DocumentSectionsV5Test, TheSummaryGivesTheSceneInformation) {
    FileDescription file = SectionsFile(false, "Producer Top");
    file.records.insert(
        file.records.begin(),
        Section("Summary", {R("Version", {I(101)}),
                            R("SceneInfo", {S("SceneInfo::GlobalInfo"), S("UserData")},
                              {R("Type", {S("UserData")}), R("Version", {I(100)}),
                               R("MetaData", {}, {R("Version", {I(100)}),
                                                  R("Title", {S("Summed up")})})})}));
    ASSERT_TRUE(Open(Write("summary.fbx", file))) << StatusText();
    FbxDocumentInfo* info = importer->SceneInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->title.Text(), "Summed up");
}

TEST_F(DocumentSectionsV5Test, WithoutGlobalSettingsTheSectionsAreLeft) {
    const std::string path = Write("off.fbx", SectionsFile(true, "Model::Producer Top"));
    ASSERT_TRUE(Open(path)) << StatusText();
    ASSERT_TRUE(Settings()->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Global_Settings", false));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_TRUE(importer->Import(scene)) << StatusText();
    EXPECT_EQ(scene->Lighting().ShadowPlaneCount(), 0);
    EXPECT_DOUBLE_EQ(scene->Lighting().FogEnd(), 1000);
    EXPECT_STREQ(scene->ProducerCameras()->DefaultCameraName().Text(), "Producer Perspective");
}

// Models holding producer cameras give them their settings and go; of two
// switcher models only the last stays. Nothing the reader keeps by name
// still points at a node that went.
TEST_F(DocumentSectionsV5Test, ProducerCamerasComeFromTheirModels) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNamedPairTable<FbxNode*> nodes(20);
    nodes.SetCaseSensitive(true);
    FbxOrderedMap<FbxCharString, FbxObject*> objects;
    const auto model = [&](const char* name, FbxNodeAttribute* attribute) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        (void)node->AttachAttribute(attribute);
        (void)nodes.Insert(name, node);
        (void)objects.FindOrInsert(FbxCharString("Model::") + name, node);
        return node;
    };
    FbxCamera* top = FbxCamera::CreateIn(scene, "Producer Top");
    top->PropertyByName("Roll").SetDouble(12.0);
    (void)model("Producer Top", top);
    FbxNode* own = model("Mine", FbxCamera::CreateIn(scene, "Mine"));
    (void)model("Switcher A", FbxCameraSwitcher::CreateIn(scene, "Switcher A"));
    FbxCameraSwitcher* last = FbxCameraSwitcher::CreateIn(scene, "Switcher B");
    FbxNode* kept = model("Switcher B", last);

    FbxTakeProducerCameraNodes(*scene, nodes, false, FbxForgetInObjectMap(objects));
    EXPECT_EQ(nodes.Count(), 2);
    EXPECT_EQ(nodes.Find("Mine"), own);
    EXPECT_EQ(nodes.Find("Switcher B"), kept);
    EXPECT_EQ(objects.Find(FbxCharString("Model::Producer Top")), nullptr);
    EXPECT_EQ(objects.Find(FbxCharString("Model::Switcher A")), nullptr);
    EXPECT_NE(objects.Find(FbxCharString("Model::Mine")), nullptr);
    EXPECT_EQ(scene->ProducerCameras()->CameraSwitcher(), last);
    EXPECT_EQ(SourceNamed(*scene, "Producer Top"), nullptr);
    EXPECT_DOUBLE_EQ(scene->ProducerCameras()->TopCamera()->PropertyByName("Roll").GetDouble(),
                     12.0);
}


// The connections of the newer layout come after the producer cameras are
// taken: a connection naming a model that went finds nothing.
TEST_F(DocumentSectionsV5Test, ConnectionsOfTakenModelsFindNothing) {
    FileDescription file;
    file.version = 5800;
    file.records = {
        R("Definitions", {}, {R("Version", {I(100)}), Type("Model")}),
        Section("Objects",
                {Obj("Model", "Model::Producer Top", "Camera",
                     {R("Version", {I(232)}), R("Type", {S("Camera")})}),
                 Obj("Model", "Model::Switcher A", "CameraSwitcher",
                     {R("Version", {I(232)}), R("Type", {S("CameraSwitcher")})}),
                 Obj("Model", "Model::Switcher B", "CameraSwitcher",
                     {R("Version", {I(232)}), R("Type", {S("CameraSwitcher")})})}),
        Section("Connections",
                {Connect({S("OO"), S("Model::Producer Top"), S("Model::Scene")}),
                 Connect({S("OO"), S("Model::Switcher A"), S("Model::Scene")}),
                 Connect({S("OO"), S("Model::Switcher B"), S("Model::Scene")})}),
    };
    ForBothForms("taken", file, [&](FbxScene& scene) {
        EXPECT_NE(scene.ProducerCameras()->TopCamera(), nullptr);
        EXPECT_EQ(SourceNamed(scene, "Producer Top"), nullptr);
        EXPECT_EQ(SourceNamed(scene, "Switcher A"), nullptr);
        auto* kept = dynamic_cast<FbxNode*>(SourceNamed(scene, "Switcher B"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Parent(), scene.RootNode());
        EXPECT_EQ(scene.ProducerCameras()->CameraSwitcher(), kept->CameraSwitcher());
    });
}


// The older layout keeps the producer cameras' settings in "Settings", one
// "Camera" block each, named with or without one type prefix; other names
// are left unread, and the time settings after them still count. The
// cameras' nodes then stand at the positions read.
TEST_F(DocumentSectionsV5Test, OlderLayoutProducerCamerasTakeTheirSettingsBlocks) {
    const struct {
        const char* written;
        FbxProducerCameras::Role role;  // kRoleCount: no producer camera
        double roll;
    } cases[] = {
        {"Model::Producer Top", FbxProducerCameras::kTop, 12},
        {"Producer Front", FbxProducerCameras::kFront, 5},
        // One prefix goes; a second one is the producer camera name's own.
        {"Model::Model::Producer Back", FbxProducerCameras::kBack, 7},
        {"Model::Producer Bottom", FbxProducerCameras::kBottom, 9},
        {"Model::Cube", FbxProducerCameras::kRoleCount, 3},
    };
    std::vector<Rec> settings;
    for (const auto& c : cases) {
        settings.push_back(R("Camera", {S(c.written)},
                             {R("Version", {I(210)}), R("Position", {D(c.roll), D(2), D(3)}),
                              R("Roll", {D(c.roll)})}));
    }
    settings.push_back(R("FrameRate", {S("30")}));
    const FileDescription file =
        Fbx5Older({OldModel("Cube", {R("Version", {I(194)})}), Section("Settings", settings)});
    ForBothForms("settings cameras", file, [&](FbxScene& scene) {
        const FbxProducerCameras& cameras = *scene.ProducerCameras();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.written);
            if (c.role == FbxProducerCameras::kRoleCount) continue;
            FbxNodeAttribute* camera = cameras.CameraAttribute(c.role);
            ASSERT_NE(camera, nullptr);
            EXPECT_DOUBLE_EQ(camera->PropertyByName("Roll").GetDouble(), c.roll);
            ASSERT_NE(camera->NodeAt(0), nullptr);
            const FbxVec3 place = camera->NodeAt(0)->PropertyByName("Lcl Translation").GetVec3();
            EXPECT_DOUBLE_EQ(place[0], c.roll);
            EXPECT_DOUBLE_EQ(place[2], 3.0);
        }
        // No other producer camera took the unknown block.
        for (int role = 0; role < FbxProducerCameras::kRoleCount; ++role) {
            const FbxNodeAttribute* camera =
                cameras.CameraAttribute(static_cast<FbxProducerCameras::Role>(role));
            if (camera != nullptr) {
                EXPECT_NE(camera->PropertyByName("Roll").GetDouble(), 3.0);
            }
        }
        EXPECT_EQ(scene.GlobalSettings()->TimeMode(), FbxTimeModeTable::ModeFromName("30"));
    });
}

}  // namespace
}  // namespace rezida::testing
