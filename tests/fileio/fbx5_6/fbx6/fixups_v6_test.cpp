// What an FBX 6 read does to a scene once its objects, connections and takes
// are in: producer camera models and camera switchers, light angles,
// decoded names, characters, constraint links, subdivision levels, the
// prefix pass over nested sub-documents and the settings read while
// opening; then whole files, real and damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/sub_div.h"
#include "scene/documents/document.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node_attribute.h"
#include "scene/rigging/character.h"
#include "scene/rigging/constraint.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"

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

// A scene cleared for another read drops the switcher a file gave it with
// the rest of its members; the producer cameras keep none of it.
TEST_F(Fbx6FixupTest, ClearingASceneDropsTheSwitcherOfTheFile) {
    const FileDescription file =
        Fbx6({Type("Model")}, {SwitcherModel("Model::Camera Switcher"),
                               SwitcherModel("Model::Switcher B")});
    OwnReader own(manager, Write("switcher.fbx", file));
    ASSERT_TRUE(own.Read()) << own.Message();
    FbxScene& scene = own.Scene();
    ASSERT_NE(scene.ProducerCameras()->CameraSwitcher(), nullptr);
    ASSERT_TRUE(scene.DropAllMembers());
    EXPECT_EQ(scene.ProducerCameras()->CameraSwitcher(), nullptr);
    scene.Dispose();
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

// ---------------------------------------------------------------------------
// Whole files

// The keys of every curve of the stack's layers.
int StackKeyCount(FbxAnimStack& stack) {
    int keys = 0;
    for (int l = 0; l < stack.LayerCount(); ++l) {
        const FbxPropertyRef layer = stack.AnimLayerAt(l)->RootProperty();
        for (int i = 0; i < layer.CountSourceObjects(); ++i) {
            auto* node = dynamic_cast<FbxAnimCurveNode*>(layer.SourceObjectAt(i));
            for (int c = 0; node != nullptr && c < node->ChannelCount(); ++c) {
                for (int k = 0; k < node->CurveCount(c); ++k) keys += node->CurveAt(c, k)->KeyCount();
            }
        }
    }
    return keys;
}

FbxAnimStack* StackNamed(FbxScene& scene, const char* name) {
    return dynamic_cast<FbxAnimStack*>(SourceNamed(scene, name));
}

// Whether the file's link from `source` to `destination` (or to its
// property) stands in the scene: on the object itself, or, for what a node
// passes on, on the node's attribute.
bool Linked(FbxObject* source, FbxObject* destination, const std::string& property) {
    if (!property.empty()) {
        return destination->PropertyByName(property.c_str()).HasSourceObject(source);
    }
    if (destination->RootProperty().HasSourceObject(source)) return true;
    auto* node = dynamic_cast<FbxNode*>(destination);
    if (node == nullptr) return false;
    if (node->NodeAttribute() != nullptr &&
        node->NodeAttribute()->RootProperty().HasSourceObject(source)) {
        return true;
    }
    // The material conversion moves a node's textures onto properties of
    // its materials.
    const FbxPropertyRef root = node->RootProperty();
    const FbxObjectCriterion materials =
        FbxObjectCriterion::ClassIsA(FbxSurfaceMaterial::StaticClassId());
    for (int m = 0; m < root.CountSourceObjectsMatching(materials); ++m) {
        FbxObject* material = root.SourceObjectMatchingAt(materials, m);
        for (FbxPropertyRef p = material->FirstProperty(); p.IsUsable();
             p = material->NextProperty(p)) {
            if (p.HasSourceObject(source)) return true;
        }
    }
    return false;
}

struct RealTake {
    const char* name;
    int keys;
};

// Every FBX 6 file of the collection: its takes' keys, its pose entries and
// its connections are all in the scene (figures of the file inspector).
TEST_F(Fbx6FixupTest, RealFilesKeepTheirKeysPosesAndConnections) {
    const struct {
        const char* file;
        std::vector<RealTake> takes;
        int poseEntries;
        int connections;
    } cases[] = {
        {"legacy_blendshape_cube_6100_binary", {{"Take 001", 6}}, 0, 2},
        {"legacy_blendshape_key_6100_ascii", {{"Default Take", 9}}, 1, 2},
        {"legacy_camera_light_6100_ascii", {{"Take 001", 0}}, 0, 2},
        {"legacy_camera_light_6100_binary", {{"Take 001", 0}}, 0, 2},
        {"legacy_cube_anim_6100_ascii", {{"Take 001", 27}}, 0, 1},
        {"legacy_cube_anim_6100_binary", {{"Take 001", 27}}, 0, 1},
        {"legacy_nurbs_curves_6100_ascii", {{"Take 001", 0}}, 0, 6},
        {"legacy_nurbs_sphere_6100_binary", {{"Take 001", 0}}, 0, 3},
        {"legacy_skinned_anim_3takes_6100_ascii",
         {{"wiggle", 600}, {"spin", 630}, {"deform", 630}},
         4,
         13},
        {"legacy_skinned_anim_3takes_6100_binary",
         {{"wiggle", 600}, {"spin", 630}, {"deform", 630}},
         4,
         13},
        {"legacy_textured_cube_6100_ascii", {}, 0, 4},
        {"legacy_textured_cube_embedded_6100_binary", {{"Take 001", 0}}, 0, 14},
        {"legacy_textured_d20_embedded_6100_binary", {{"Default animation", 0}}, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A copy, so that media the file embeds go beside the copy.
        const std::string path = folder / (std::string(c.file) + ".fbx");
        std::filesystem::copy_file(DataPath(std::string("ok/") + c.file + ".fbx"), path);
        OwnReader own(manager, path);
        ASSERT_TRUE(own.Read()) << own.Message();
        FbxScene& scene = own.Scene();
        for (const RealTake& take : c.takes) {
            FbxAnimStack* stack = StackNamed(scene, take.name);
            ASSERT_NE(stack, nullptr) << take.name;
            EXPECT_EQ(StackKeyCount(*stack), take.keys) << take.name;
        }
        int entries = 0;
        for (int i = 0; i < scene.PoseCount(); ++i) entries += scene.PoseAt(i)->EntryCount();
        EXPECT_EQ(entries, c.poseEntries);

        FbxResult status;
        FbxFileCodec codec(&status);
        ASSERT_TRUE(codec.OpenFileForRead(path.c_str()));
        int connections = 0;
        if (codec.BeginField("Connections")) {
            ASSERT_TRUE(codec.EnterBlock());
            while (codec.BeginField("Connect")) {
                const std::string kind = codec.ReadNextString();
                const std::string from = codec.ReadNextString();
                const std::string to = codec.ReadNextString();
                const std::string property = kind == "OP" ? codec.ReadNextString() : "";
                codec.EndField();
                SCOPED_TRACE(kind + " " + from + " " + to);
                ++connections;
                FbxObject* source = own.Reader().ObjectNamed(from.c_str());
                FbxObject* destination = own.Reader().ObjectNamed(to.c_str());
                ASSERT_NE(destination, nullptr);
                if (source == nullptr && from.rfind("Material::", 0) == 0) {
                    // The material conversion gave the node copies in its
                    // place.
                    EXPECT_GT(destination->RootProperty().CountSourceObjectsMatching(
                                  FbxObjectCriterion::ClassIsA(FbxSurfaceMaterial::StaticClassId())),
                              0);
                    continue;
                }
                ASSERT_NE(source, nullptr);
                EXPECT_TRUE(Linked(source, destination, property));
            }
            codec.EndBlock();
            codec.EndField();
        }
        EXPECT_EQ(connections, c.connections);
        (void)codec.Close();
    }
}

// A take read with offset mode 0 starts at its offset: the earliest key of
// the take moves to 0, the others keep their distance to it.
TEST_F(Fbx6FixupTest, OffsetModeZeroMovesTheEarliestKeyToZero) {
    const auto keys = [](double first) {
        return std::vector<Rec>{
            R("Default", {D(0)}), R("KeyVer", {I(4005)}), R("KeyCount", {I(2)}),
            R("Key", {L(static_cast<std::int64_t>(first * kSecond)), D(1), Value(char('L')),
                      L(static_cast<std::int64_t>((first + 1) * kSecond)), D(2),
                      Value(char('L'))})};
    };
    const auto channel = [](const char* name, std::vector<Rec> children) {
        Rec record = R("Channel", {S(name)}, std::move(children));
        record.block = true;
        return record;
    };
    FileDescription file = Fbx6(
        {Type("Model")}, {Obj("Model", "Model::Bone", "LimbNode", {})},
        {});
    Rec takeBlock = R("Takes", {},
                  {R("Current", {S("Walk")}),
                   R("Take", {S("Walk")},
                     {R("LocalTime", {L(0), L(3 * kSecond)}),
                      R("Model", {S("Model::Bone")},
                        {channel("Transform",
                                 {channel("T", {channel("X", keys(1.5)), channel("Y", keys(2)),
                                                channel("Z", keys(2))})})})})});
    takeBlock.block = true;
    file.records.push_back(takeBlock);
    // The importer hands out copies of the reader's take records: the mode
    // is set on the reader's own.
    OwnReader own(manager, Write("offset.fbx", file));
    const FbxDynArray<FbxTakeRecord*>* takes = own.Reader().GetTakeList();
    ASSERT_EQ(takes->Count(), 1);
    (*takes)[0]->importOffsetType = 0;
    (*takes)[0]->importOffset = FbxTimeValue(0);
    ASSERT_TRUE(own.Read()) << own.Message();
    FbxScene* scene = &own.Scene();
    FbxAnimStack* stack = StackNamed(*scene, "Walk");
    ASSERT_NE(stack, nullptr);
    FbxObject* bone = SourceNamed(*scene, "Bone");
    ASSERT_NE(bone, nullptr);
    FbxAnimCurveNode* node =
        bone->PropertyByName("Lcl Translation").AnimCurveNodeIn(stack->AnimLayerAt(0), false);
    ASSERT_NE(node, nullptr);
    const std::int64_t expected[3][2] = {
        {0, kSecond}, {kSecond / 2, kSecond * 3 / 2}, {kSecond / 2, kSecond * 3 / 2}};
    for (int axis = 0; axis < 3; ++axis) {
        FbxAnimCurve* curve = node->CurveAt(axis, 0);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyCount(), 2);
        EXPECT_EQ(curve->KeyTime(0).Ticks(), expected[axis][0]);
        EXPECT_EQ(curve->KeyTime(1).Ticks(), expected[axis][1]);
    }
}

// A key count far past the keys a take holds costs nothing: the keys
// written are read, the count is not trusted.
TEST_F(Fbx6FixupTest, AHugeKeyCountReadsTheKeysWritten) {
    Rec curve = R("Channel", {S("X")},
                  {R("Default", {D(0)}), R("KeyVer", {I(4005)}), R("KeyCount", {I(2147483647)}),
                   R("Key", {L(0), D(1), Value(char('L')), L(kSecond), D(2), Value(char('L'))})});
    curve.block = true;
    Rec translation = R("Channel", {S("T")}, {curve});
    translation.block = true;
    Rec transform = R("Channel", {S("Transform")}, {translation});
    transform.block = true;
    FileDescription file = Fbx6({Type("Model")}, {Obj("Model", "Model::Bone", "LimbNode", {})});
    Rec takeBlock = R("Takes", {},
                      {R("Current", {S("Walk")}),
                       R("Take", {S("Walk")},
                         {R("LocalTime", {L(0), L(kSecond)}),
                          R("Model", {S("Model::Bone")}, {transform})})});
    takeBlock.block = true;
    file.records.push_back(takeBlock);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        file.binary = binary;
        OwnReader own(manager, Write("huge-keys.fbx", file));
        ASSERT_TRUE(own.Read()) << own.Message();
        FbxAnimStack* stack = StackNamed(own.Scene(), "Walk");
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(StackKeyCount(*stack), 2);
    }
}

// Shape weights the file animates on the model end on the blend shape
// channels' "DeformPercent".
TEST_F(Fbx6FixupTest, AnimatedShapeWeightsOfAFileDriveDeformPercent) {
    const std::string path = folder / "blendshape.fbx";
    std::filesystem::copy_file(DataPath("ok/legacy_blendshape_cube_6100_binary.fbx"), path);
    FbxScene* scene = Import(path);
    ASSERT_NE(scene, nullptr) << StatusText();
    FbxAnimStack* stack = StackNamed(*scene, "Take 001");
    ASSERT_NE(stack, nullptr);
    auto* cube = dynamic_cast<FbxNode*>(SourceNamed(*scene, "pCube1"));
    ASSERT_NE(cube, nullptr);
    auto* mesh = dynamic_cast<FbxGeometry*>(cube->NodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kBlendShape), 1);
    auto* blendShape = dynamic_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
    ASSERT_NE(blendShape, nullptr);
    ASSERT_EQ(blendShape->ChannelCount(), 2);
    int keys = 0;
    for (int c = 0; c < blendShape->ChannelCount(); ++c) {
        FbxBlendShapeChannel* channel = blendShape->Channel(c);
        FbxAnimCurveNode* node =
            channel->DeformPercent().AnimCurveNodeIn(stack->AnimLayerAt(0), false);
        ASSERT_NE(node, nullptr) << c;
        ASSERT_NE(node->CurveAt(0, 0), nullptr);
        keys += node->CurveAt(0, 0)->KeyCount();
        // The weight no longer lives on the model or its mesh.
        const char* shape = channel->TargetShape(0)->NameText();
        EXPECT_FALSE(cube->PropertyByName(shape).IsUsable()) << shape;
        EXPECT_FALSE(mesh->PropertyByName(shape).IsUsable()) << shape;
    }
    EXPECT_EQ(keys, 6);
}

}  // namespace
}  // namespace rezida::testing
