// What an FBX 6 read does to a scene once its objects, connections and takes
// are in: producer camera models and camera switchers, light angles,
// decoded names, characters, constraint links, subdivision levels, the
// prefix pass over nested sub-documents and the settings read while
// opening; then whole files, real and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/reader_v6.h"
#include "fileio/fbx_reader_options.h"
#include "fileio/file_codec.h"
#include "fileio/format_registry.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/sub_div.h"
#include "scene/documents/document.h"
#include "scene/nodes/node_attribute.h"
#include "scene/rigging/character.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/pose.h"
#include "scene/settings/global_settings.h"
#include "scene/settings/producer_cameras.h"
#include "shading/camera.h"
#include "shading/camera_switcher.h"

namespace rezida::testing {
namespace {

using Fbx6FixupTest = Fbx7Test;

constexpr std::int64_t kSecond = 46186158000;

// A reader of its own on a file, so that its node table and object map can
// be looked at after the read.
class OwnReader {
public:
    OwnReader(FbxObjectManager* manager, const std::string& path, int flags = 2)
        : settings_(FbxIOSettings::Create(manager, "IOSRoot")),
          reader_(manager, nullptr, 0, &status_) {
        FillFbxReaderOptions(*settings_, FbxReaderEntry{});
        reader_.AttachSettings(settings_);
        opened_ = reader_.OpenFile(path.c_str(), flags) && reader_.ReadOptions(true);
        scene_ = FbxScene::Create(manager, "scene");
    }
    ~OwnReader() {
        (void)reader_.FileClose();
        settings_->Dispose();
    }
    bool Read() { return opened_ && reader_.Read(scene_); }
    FbxReaderV6& Reader() { return reader_; }
    FbxScene& Scene() { return *scene_; }
    std::string Message() const { return status_.Message(); }

private:
    FbxResult status_;
    FbxIOSettings* settings_;
    FbxReaderV6 reader_;
    FbxScene* scene_ = nullptr;
    bool opened_ = false;
};

bool InNodeTable(FbxReaderV6& reader, const FbxNode* node) {
    auto& table = const_cast<FbxNamedPairTable<FbxNode*>&>(reader.NodeTable());
    for (int i = 0; i < table.Count(); ++i) {
        if (table.ItemAt(i) == node) return true;
    }
    return false;
}

Rec CameraModel(const char* fullName, double height) {
    return Obj("Model", fullName, "Camera",
               {R("Position", {D(0), D(height), D(0)}), R("Up", {D(0), D(1), D(0)}),
                R("LookAt", {D(0), D(0), D(0)})});
}

Rec SwitcherModel(const char* fullName) {
    return Obj("Model", fullName, "CameraSwitcher", {R("CameraIndexName", {S("Cam")})});
}

// Producer camera models hand their settings over and go; of several
// switcher models the last stays and gives the scene its switcher.
TEST_F(Fbx6FixupTest, ProducerCameraModelsAndSwitchers) {
    const struct {
        const char* name;
        std::vector<Rec> models;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
        const char* switcher;  // the node of the scene's switcher
    } cases[] = {
        {"perspective",
         {CameraModel("Model::Producer Perspective", 7.0), CameraModel("Model::Cam", 3.0)},
         {"Producer Perspective"},
         {"Cam"},
         nullptr},
        {"two switchers",
         {SwitcherModel("Model::Camera Switcher"), SwitcherModel("Model::Switcher B")},
         {"Camera Switcher"},
         {"Switcher B"},
         "Switcher B"},
        {"three switchers between cameras",
         {SwitcherModel("Model::A Switcher"), CameraModel("Model::Producer Front", 2.0),
          SwitcherModel("Model::B Switcher"), CameraModel("Model::Producer Top", 9.0),
          SwitcherModel("Model::C Switcher")},
         {"A Switcher", "B Switcher", "Producer Front", "Producer Top"},
         {"C Switcher"},
         "C Switcher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool binary : {true, false}) {
            FileDescription file = Fbx6({Type("Model")}, c.models);
            file.binary = binary;
            OwnReader own(manager, Write("cameras.fbx", file));
            ASSERT_TRUE(own.Read()) << own.Message();
            FbxScene& scene = own.Scene();
            for (const char* name : c.gone) {
                EXPECT_EQ(SourceNamed(scene, name), nullptr) << name;
                EXPECT_EQ(own.Reader().ObjectNamed(("Model::" + std::string(name)).c_str()),
                          nullptr);
            }
            for (const char* name : c.kept) {
                auto* node = dynamic_cast<FbxNode*>(SourceNamed(scene, name));
                ASSERT_NE(node, nullptr) << name;
                EXPECT_TRUE(InNodeTable(own.Reader(), node));
            }
            EXPECT_EQ(own.Reader().NodeTable().Count(), static_cast<int>(c.kept.size()));
            FbxProducerCameras* producer = scene.ProducerCameras();
            FbxNodeAttribute* switcher = producer->CameraSwitcher();
            if (c.switcher == nullptr) {
                EXPECT_EQ(switcher, nullptr);
            } else {
                ASSERT_NE(switcher, nullptr);
                EXPECT_EQ(switcher->NodeAt(0), SourceNamed(scene, c.switcher));
            }
            scene.Dispose();
        }
    }
}

// The producer camera takes the model's camera and its node is placed at
// the camera's position.
TEST_F(Fbx6FixupTest, AProducerCameraTakesTheModelsSettings) {
    ForBothForms("perspective",
                 Fbx6({Type("Model")}, {CameraModel("Model::Producer Perspective", 7.0)}),
                 [&](FbxScene& scene) {
                     FbxCamera* camera = scene.ProducerCameras()->PerspectiveCamera();
                     ASSERT_NE(camera, nullptr);
                     EXPECT_EQ(camera->PropertyByName("Position").GetVec3(), FbxVec3(0, 7, 0));
                     FbxNode* node = camera->NodeAt(0);
                     ASSERT_NE(node, nullptr);
                     EXPECT_EQ(node->PropertyByName("Lcl Translation").GetVec3(),
                               FbxVec3(0, 7, 0));
                 });
}

// Older names of light angles, decoded names: what the read leaves of the
// properties and names the file wrote.
TEST_F(Fbx6FixupTest, LightAnglesAndNamesTakeTheirCurrentForm) {
    const FileDescription file = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Lamp", "Light",
             {Props60({Prop("InnerAngle", "Number", "AN", {D(5)}),
                       Prop("HotSpot", "Number", "AN", {D(20)}),
                       Prop("Cone angle", "Number", "AN", {D(45)})})}),
         Obj("Model", "Model::Plain", "Light", {}),
         Obj("Model", "Model::Cube_ncl1_1", "Null", {})});
    ForBothForms("lights", file, [&](FbxScene& scene) {
        auto* lamp = dynamic_cast<FbxNode*>(SourceNamed(scene, "Lamp"));
        auto* plain = dynamic_cast<FbxNode*>(SourceNamed(scene, "Plain"));
        ASSERT_TRUE(lamp && plain && lamp->NodeAttribute() && plain->NodeAttribute());
        // The older property wins over the current one the file also wrote.
        EXPECT_DOUBLE_EQ(lamp->NodeAttribute()->PropertyByName("InnerAngle").GetDouble(), 20.0);
        EXPECT_DOUBLE_EQ(lamp->NodeAttribute()->PropertyByName("OuterAngle").GetDouble(), 45.0);
        EXPECT_DOUBLE_EQ(plain->NodeAttribute()->PropertyByName("InnerAngle").GetDouble(), 0.0);
        EXPECT_DOUBLE_EQ(plain->NodeAttribute()->PropertyByName("OuterAngle").GetDouble(), 45.0);
        EXPECT_NE(SourceNamed(scene, "Cube"), nullptr);
        EXPECT_EQ(SourceNamed(scene, "Cube_ncl1_1"), nullptr);
    });
}

// Passes over objects made in memory: characters converted whatever stamp
// they carry, constraint links turned round, subdivision levels.
TEST_F(Fbx6FixupTest, CharactersConstraintsAndSubdivisions) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxCharacter* character = FbxCharacter::CreateIn(scene, "Hero");
    ASSERT_NE(character, nullptr);
    character->SetVersion(460);
    const FbxPropertyRef roll = character->PropertyByName("LeftLegRoll");
    ASSERT_TRUE(roll.SetDouble(30.0));

    FbxNode* constrained = FbxNode::CreateIn(scene, "Constrained");
    FbxConstraintPosition* constraint = FbxConstraintPosition::CreateIn(scene, "Follow");
    ASSERT_NE(constraint, nullptr);
    const FbxPropertyRef object = constraint->PropertyByName("Constrained Object");
    ASSERT_TRUE(object.IsUsable());
    // The older files wrote the property as a source of the node.
    ASSERT_TRUE(object.LinkDestinationObject(constrained));

    FbxNode* levels = FbxNode::CreateIn(scene, "Levels");
    FbxSubDiv* subdiv = FbxSubDiv::CreateIn(scene, "Sub");
    subdiv->InitLevels(3, 0, 0);
    FbxMesh* meshes[3] = {FbxMesh::CreateIn(scene, "L0"), FbxMesh::CreateIn(scene, "L1"),
                          FbxMesh::CreateIn(scene, "L2")};
    (void)levels->AttachAttribute(subdiv);
    for (FbxMesh* mesh : meshes) ASSERT_TRUE(levels->AddAttribute(mesh));

    FbxResult status;
    FbxReaderV6 reader(manager, nullptr, 0, &status);
    reader.FixUpScene(scene);
    EXPECT_EQ(character->Version(), 460);
    const double once = roll.GetDouble();
    EXPECT_NE(once, 30.0);
    EXPECT_EQ(object.SourceObjectAt(0), constrained);
    EXPECT_FALSE(object.HasDestinationObject(constrained));
    EXPECT_EQ(subdiv->BaseMesh(), meshes[0]);
    EXPECT_EQ(subdiv->FinestMesh(), meshes[2]);

    // A stamp of 460 does not keep a character of these files from its
    // conversion.
    reader.FixUpScene(scene);
    EXPECT_DOUBLE_EQ(roll.GetDouble(), 30.0);
    scene->Dispose();
}

// The objects of a document held by another lose that document's prefix,
// once: a document held twice is visited once.
TEST_F(Fbx6FixupTest, ThePrefixPassVisitsEachSubDocumentOnce) {
    FbxScene* scene = FbxScene::Create(manager, "Top");
    FbxDocument* sub = FbxDocument::Create(manager, "Sub");
    FbxDocument* inner = FbxDocument::Create(manager, "Inner");
    ASSERT_TRUE(scene->RootProperty().LinkSourceObject(sub));
    ASSERT_TRUE(sub->RootProperty().LinkSourceObject(inner));
    ASSERT_TRUE(scene->RootProperty().LinkSourceObject(inner));
    FbxNode* topNode = FbxNode::CreateIn(scene, "Top::Cube");
    FbxNode* cube = FbxNode::CreateIn(sub, "Sub::Cube");
    FbxNode* other = FbxNode::CreateIn(sub, "Other::Cube");
    FbxNode* twice = FbxNode::CreateIn(sub, "Sub::Sub::Cube");
    FbxNode* leaf = FbxNode::CreateIn(inner, "Inner::Inner::Leaf");
    FbxNode* foreign = FbxNode::CreateIn(inner, "Sub::Leaf");

    FbxReaderV6::StripDocumentPrefixes(scene);
    EXPECT_STREQ(topNode->NameText(), "Top::Cube");
    EXPECT_STREQ(cube->NameText(), "Cube");
    EXPECT_STREQ(other->NameText(), "Other::Cube");
    EXPECT_STREQ(twice->NameText(), "Sub::Cube");
    EXPECT_STREQ(leaf->NameText(), "Inner::Leaf");
    EXPECT_STREQ(foreign->NameText(), "Sub::Leaf");
    FbxReaderV6::StripDocumentPrefixes(nullptr);
    scene->Dispose();
}

// Opened with flag bit 0, the reader knows the file's axes, unit and time
// mode before the read; a file without "GlobalSettings" leaves the defaults.
TEST_F(Fbx6FixupTest, GlobalSettingsAreReadWhileOpening) {
    const Rec settings =
        Obj("GlobalSettings", "GlobalSettings", "",
            {R("Version", {I(1000)}),
             Props60({Prop("UpAxis", "int", "", {I(2)}), Prop("UpAxisSign", "int", "", {I(1)}),
                      Prop("FrontAxis", "int", "", {I(1)}),
                      Prop("FrontAxisSign", "int", "", {I(-1)}),
                      Prop("CoordAxis", "int", "", {I(0)}),
                      Prop("CoordAxisSign", "int", "", {I(1)}),
                      Prop("UnitScaleFactor", "double", "", {D(2.54)}),
                      Prop("TimeMode", "enum", "", {I(6)})})});
    const struct {
        const char* name;
        std::vector<Rec> objects;
        int flags;
        bool found;
    } cases[] = {
        {"settings", {settings}, 1, true},
        {"not asked", {settings}, 2, false},
        {"none", {Obj("Model", "Model::Only", "Null", {})}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnReader own(manager, Write("settings.fbx", Fbx6({Type("Model")}, c.objects)),
                      c.flags);
        FbxAxisConvention axis;
        FbxUnitScale unit;
        ASSERT_TRUE(own.Reader().GetAxisAndUnit(&axis, &unit));
        int mode = 0;
        EXPECT_EQ(own.Reader().FileTimeMode(&mode), c.found);
        if (c.found) {
            EXPECT_EQ(mode, 6);
            EXPECT_DOUBLE_EQ(unit.ScaleFactor(), 2.54);
            EXPECT_NE(axis, FbxAxisConvention(2, 2, 0));
        } else {
            EXPECT_DOUBLE_EQ(unit.ScaleFactor(), 1.0);
            EXPECT_EQ(axis, FbxAxisConvention(2, 2, 0));
        }
        // The temporary settings object is gone.
        for (int i = 0; i < manager->CountObjects(); ++i) {
            EXPECT_STRNE(manager->ObjectAt(i)->NameText(), "TempGlobalSettings");
        }
        own.Scene().Dispose();
    }
}

}  // namespace
}  // namespace rezida::testing
