// The fix-ups after a scene is read: producer camera nodes, camera switcher
// indices, older light angles, layered texture alphas, characters and
// constraint links, and producer camera positions.
#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/layered_texture.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Builds a "NodeAttribute" record. The name gets the "NodeAttribute::" prefix here, while the
// tests look objects up by the bare name: "Spot" is written as "NodeAttribute::Spot" and found
// again as "Spot". The node and attribute names differ in the producer camera test, so a lookup by
// name can't mistake one for the other.
Rec Attribute(std::int64_t id, const char* name, const char* subtype,
              std::vector<Rec> fields = {}) {
    return Object("NodeAttribute", id, std::string("NodeAttribute::") + name, subtype,
                  std::move(fields));
}
// A node whose first attribute is its default one, as writers say.
Rec Model(std::int64_t id, const char* name, const char* subtype) {
    return Object("Model", id, std::string("Model::") + name, subtype,
                  {Properties70({P("DefaultAttributeIndex", "int", "Integer", "", {I(0)})})});
}

// Each node gets one attribute through an "OO" connection, attribute id first and node id second,
// and only node 14 is also linked to id 0, the root. The nodes so cover the choices one by one: 10
// has a producer camera's name and no parent, 11 has no parent but an ordinary name, 14 has the
// name but also a parent, and 12 and 13 compete for the one camera switcher.
TEST_F(Fbx7Test, ProducerCameraNodesHandOverTheirCamerasAndSwitchers) {
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(
        {ObjectType("NodeAttribute", 5), ObjectType("Model", 5)},
        {Attribute(20, "TopCam", "Camera",
                   {Properties70({P("Position", "Vector", "", "", {D(0), D(500), D(0)}),
                                  P("FocalLength", "Number", "", "", {D(42)})})}),
         Attribute(21, "OwnCam", "Camera"), Attribute(22, "SwitchA", "CameraSwitcher"),
         Attribute(23, "SwitchB", "CameraSwitcher"), Attribute(24, "FrontCam", "Camera"),
         // None of these nodes has a parent.
         Model(10, "Producer Top", "Camera"), Model(11, "Mine", "Camera"),
         Model(12, "S1", "CameraSwitcher"), Model(13, "S2", "CameraSwitcher"),
         // A producer camera's name on a node below the root is left alone.
         Model(14, "Producer Front", "Camera")},
        {Connection("OO", {L(20), L(10)}), Connection("OO", {L(21), L(11)}),
         Connection("OO", {L(22), L(12)}), Connection("OO", {L(23), L(13)}),
         Connection("OO", {L(24), L(14)}), Connection("OO", {L(14), L(0)})});
    // The check runs once for each written form of the file. An ASSERT inside it leaves only the
    // lambda, not the test, so a failure in one form does not by itself skip the other.
    ForBothForms("producer_cameras", fileDesc, [&](FbxScene& scene) {
        FbxProducerCameras* producer = scene.ProducerCameras();
        ASSERT_NE(producer, nullptr);
        // The node has to leave the scene once its camera is handed over, or the scene would show
        // the producer camera a second time as an ordinary node.
        EXPECT_EQ(SourceNamed(scene, "Producer Top"), nullptr);
        auto* top = producer->TopCamera<FbxCamera>();
        ASSERT_NE(top, nullptr);
        // The focal length of 42 was set on attribute 20 in the file, so finding it here shows
        // that the producer camera carries the file's values and not just its own defaults.
        EXPECT_EQ(top->PropertyByName("FocalLength").GetDouble(), 42.0);
        // Not animated: the producer camera's node stands at its position.
        ASSERT_NE(top->NodeAt(0), nullptr);
        // The position (0, 500, 0) was written on the camera attribute; node 10 has no translation
        // of its own in the file. It must therefore have been copied from the attribute to the
        // node.
        EXPECT_EQ(top->NodeAt(0)->PropertyByName("Lcl Translation").GetVec3(), FbxVec3(0, 500, 0));
        EXPECT_NE(SourceNamed(scene, "Mine"), nullptr);
        auto* front = dynamic_cast<FbxNode*>(SourceNamed(scene, "Producer Front"));
        ASSERT_NE(front, nullptr);
        // Node 14 must still hold attribute 24 as well; a node that stayed but lost its camera to
        // the producer cameras would fail here.
        EXPECT_STREQ(front->Camera()->NameText(), "FrontCam");
        // Only the last switcher's node stays.
        EXPECT_EQ(SourceNamed(scene, "S1"), nullptr);
        auto* kept = dynamic_cast<FbxNode*>(SourceNamed(scene, "S2"));
        ASSERT_NE(kept, nullptr);
        // This compares pointers: the producer cameras and node S2 must share one switcher object,
        // so a copy with equal values is not enough. Connections 22 to 12 and 23 to 13 make
        // SwitchB the one that remains.
        EXPECT_EQ(producer->CameraSwitcher(), kept->CameraSwitcher());
    });
}

// The two versions stand on either side of the limit: 7200 takes "HotSpot" as the inner angle and
// "Cone angle" as the outer one, 7300 does not. The light "Own" gives both "HotSpot" 30 and
// "InnerAngle" 10, so that a conversion which overwrites without looking would turn its 10 into
// 30.
TEST_F(Fbx7Test, OlderLightsTakeTheirAnglesFromTheOlderProperties) {
    for (const int version : {7200, 7300}) {
        SCOPED_TRACE(version);
        FileDescription fileDesc;
        fileDesc.version = version;
        fileDesc.records = SceneRecords(
            {ObjectType("NodeAttribute", 2)},
            {Attribute(20, "Spot", "Light",
                       {Properties70({P("HotSpot", "Number", "", "A", {D(30)}),
                                      P("Cone angle", "Number", "", "A", {D(60)})})}),
             Attribute(21, "Own", "Light",
                       {Properties70({P("HotSpot", "Number", "", "A", {D(30)}),
                                      P("InnerAngle", "Number", "", "A", {D(10)})})})});
        FbxScene* scene = Import(Write("lights" + std::to_string(version) + ".fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxObject* spot = SourceNamed(*scene, "Spot");
        FbxObject* own = SourceNamed(*scene, "Own");
        ASSERT_NE(spot, nullptr);
        ASSERT_NE(own, nullptr);
        const double inner = spot->PropertyByName("InnerAngle").GetDouble();
        const double outer = spot->PropertyByName("OuterAngle").GetDouble();
        if (version == 7200) {
            EXPECT_EQ(inner, 30.0);
            EXPECT_EQ(outer, 60.0);
        } else {
            // Only a difference is checked, so the test does not depend on what the default angles
            // are. It does need them to be other than 30 and 60; with such defaults it could not
            // tell a converted light from an untouched one.
            EXPECT_NE(inner, 30.0);
            EXPECT_NE(outer, 60.0);
        }
        // A value the file set itself stays.
        EXPECT_EQ(own->PropertyByName("InnerAngle").GetDouble(), 10.0);
    }
}

// The scene is built by hand and the fix-up called directly, which lets the test give the switcher
// an order of names that differs from the scene's order of cameras. If both orders were the same,
// indices left unchanged would pass.
TEST_F(Fbx7Test, CameraIndexKeysFollowTheSceneOrderOfTheCameras) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    // The order of these two calls matters: it makes A scene camera 1 and B scene camera 2, which
    // the expected key values below rely on.
    ASSERT_NE(FbxCamera::CreateIn(scene, "A"), nullptr);
    ASSERT_NE(FbxCamera::CreateIn(scene, "B"), nullptr);
    FbxCameraSwitcher* switcher = FbxCameraSwitcher::CreateIn(scene, "Switcher");
    FbxNode* node = FbxNode::CreateIn(scene, "SwitcherNode");
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(node, nullptr);
    node->AttachAttribute(switcher);
    // The file numbers B first, A second.
    switcher->AddCameraName("B");
    switcher->AddCameraName("A");
    // The fix-up is handed nothing but the scene, so the switcher has to be placed where it
    // belongs in the scene before the call.
    scene->ProducerCameras()->ReplaceCameraSwitcher(switcher);
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "Take");
    FbxAnimLayer* layer = FbxAnimLayer::CreateIn(stack, "Base");
    ASSERT_NE(layer, nullptr);
    const FbxPropertyRef index = switcher->PropertyByName("Camera Index");
    ASSERT_TRUE(index.IsUsable());
    FbxAnimCurveNode* curveNode = index.AnimCurveNodeIn(layer, true);
    ASSERT_NE(curveNode, nullptr);
    // The channel's own value is remapped apart from the curve's keys. Index 2 names A, the first
    // camera of the scene, so it has to read 1 afterwards.
    ASSERT_TRUE(curveNode->ChannelProperty(0).SetInteger(2));
    FbxAnimCurve* curve = curveNode->CreateCurveAt(curveNode->NameText(), 0);
    ASSERT_NE(curve, nullptr);
    // The keys cover a whole index, one with a fraction, one past the two names and one below the
    // first. 2.5 counts as index 2, which is A, and so becomes 1.
    const std::vector<float> keys = {1.0f, 2.5f, 3.0f, 0.0f};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Times rise with i, so each new key goes to the end and key i of the curve stays the
        // entry i of the list. The checks below read the keys by that index.
        curve->SetKeyValue(curve->InsertKey(FbxTimeValue(static_cast<std::int64_t>(i) * 1000)),
                           keys[i]);
    }
    FbxReaderV7State::RemapCameraSwitcherIndices(scene);
    // 1 (B) is scene camera 2, 2 (A) scene camera 1; 3 and 0 name nothing.
    EXPECT_EQ(curve->KeyValue(0), 2.0f);
    EXPECT_EQ(curve->KeyValue(1), 1.0f);
    EXPECT_EQ(curve->KeyValue(2), 3.0f);
    EXPECT_EQ(curve->KeyValue(3), 0.0f);
    EXPECT_EQ(curveNode->ChannelProperty(0).GetInteger(), 1);
    scene->Dispose();
}

// The layered texture itself says 1 for both alphas, while its textures say 0.25 and 0.75. In a
// 7100 file the textures' values replace the layered ones; in a 7200 file the "Alphas" list
// stands. Texture 30 is connected before 31, which makes it index 0.
TEST_F(Fbx7Test, LayeredTexturesOfSevenOneTakeTheirAlphasFromTheirTextures) {
    const auto texture = [](std::int64_t id, const char* name, double alpha) {
        return Object("Texture", id, std::string("Texture::") + name, "",
                      {Properties70({P("Texture alpha", "Number", "", "A", {D(alpha)})})});
    };
    for (const int version : {7100, 7200}) {
        SCOPED_TRACE(version);
        FileDescription fileDesc;
        fileDesc.version = version;
        fileDesc.records = SceneRecords(
            {ObjectType("Texture", 2), ObjectType("LayeredTexture", 1)},
            {texture(30, "Base", 0.25), texture(31, "Top", 0.75),
             Object("LayeredTexture", 40, "LayeredTexture::Stack", "",
                    {R("BlendModes", {std::vector<std::int32_t>{0, 1}}),
                     R("Alphas", {std::vector<double>{1, 1}})})},
            {Connection("OO", {L(30), L(40)}), Connection("OO", {L(31), L(40)})});
        FbxScene* scene = Import(Write("layered" + std::to_string(version) + ".fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        auto* layered = dynamic_cast<FbxLayeredTexture*>(SourceNamed(*scene, "Stack"));
        ASSERT_NE(layered, nullptr);
        const std::vector<double> expected =
            version == 7100 ? std::vector<double>{0.25, 0.75} : std::vector<double>{1, 1};
        for (int i = 0; i < 2; ++i) {
            // -1 is none of the expected alphas, so a call that reports success without writing
            // the value is caught. The expected numbers are exact in binary, which allows a plain
            // comparison.
            double alpha = -1;
            EXPECT_TRUE(layered->TextureAlpha(i, alpha));
            EXPECT_EQ(alpha, expected[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST_F(Fbx7Test, CharactersOfSevenTwoAndOlderTurnTheirInvertedRollsBack) {
    // A roll x is turned into 100 - x: 30 gives 70. That takes both a 7200 file and a character
    // version below 460 here; the second case fails the one condition and the third the other, and
    // both keep 30.
    const struct {
        int fileVersion;
        int characterVersion;
        double roll;
    } kCases[] = {{7200, 400, 70}, {7200, 460, 30}, {7300, 400, 30}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fileVersion);
        SCOPED_TRACE(c.characterVersion);
        FileDescription fileDesc;
        fileDesc.version = c.fileVersion;
        fileDesc.records = SceneRecords(
            {ObjectType("Constraint", 1)},
            {Object("Constraint", 90, "Constraint::Hero", "Character",
                    {R("Version", {I(c.characterVersion)}),
                     Properties70({P("LeftLegRoll", "Number", "", "A", {D(30)})})})});
        FbxScene* scene = Import(Write("character.fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxCharacter* character = FbxCharacter::AsCharacter(SourceNamed(*scene, "Hero"));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->PropertyByName("LeftLegRoll").GetDouble(), c.roll);
        // A roll the file left at its default is turned back as well.
        EXPECT_EQ(character->PropertyByName("RightLegRoll").GetDouble(), c.roll == 70 ? 40.0 : 60.0);
        // A 7200 file leaves the character at version 460 whether or not its rolls were turned, so
        // that 400 becomes 460. A 7300 file keeps the 400 it was written with.
        EXPECT_EQ(character->Version(), c.fileVersion == 7200 ? 460 : c.characterVersion);
    }
}

// A "PO" connection runs from a property to an object, an "OP" connection from an object to a
// property. The fix-up turns the first kind into the second: 90's "First Joint" to node 10 becomes
// node 10 to 90's "First Joint". "Hand" serves both constraints, once through a link to be turned
// and once through one that is already right.
TEST_F(Fbx7Test, ConstraintsOfSevenFourAndOlderTakeTheirConstrainedObjectsAsSources) {
    const auto node = [](std::int64_t id, const char* name) {
        return Object("Model", id, std::string("Model::") + name, "Null");
    };
    for (const int version : {7400, 7500}) {
        SCOPED_TRACE(version);
        FileDescription fileDesc;
        fileDesc.version = version;
        fileDesc.records = SceneRecords(
            {ObjectType("Model", 3), ObjectType("Constraint", 2)},
            {node(10, "Shoulder"), node(11, "Hand"), node(12, "Box"),
             Object("Constraint", 90, "Constraint::Arm", "Single Chain IK"),
             Object("Constraint", 91, "Constraint::Follow", "Position From Positions")},
            // Older writers put the constrained object on the far side.
            {Connection("PO", {L(90), S("First Joint"), L(10)}),
             Connection("PO", {L(90), S("End Joint"), L(11)}),
             Connection("PO", {L(91), S("Constrained Object"), L(12)}),
             // A source already: left alone.
             Connection("OP", {L(11), L(91), S("Source")})});
        FbxScene* scene = Import(Write("constraints.fbx", fileDesc));
        ASSERT_NE(scene, nullptr) << StatusText();
        const struct {
            const char* constraint;
            const char* property;
            const char* node;
        } kLinks[] = {{"Arm", "First Joint", "Shoulder"},
                      {"Arm", "End Joint", "Hand"},
                      {"Follow", "Constrained Object", "Box"},
                      {"Follow", "Source", "Hand"}};
        for (const auto& link : kLinks) {
            SCOPED_TRACE(link.property);
            FbxObject* constraint = SourceNamed(*scene, link.constraint);
            FbxObject* object = SourceNamed(*scene, link.node);
            ASSERT_NE(constraint, nullptr);
            ASSERT_NE(object, nullptr);
            const FbxPropertyRef property = constraint->PropertyByName(link.property);
            ASSERT_TRUE(property.IsUsable());
            // At 7400 all four links are expected as sources. At 7500 only "Source" is, because
            // the file itself wrote it that way, and the other three stay on the far side.
            const bool turned = version == 7400 || std::string(link.property) == "Source";
            // The three checks belong together: a count of 1 rules out a link entered twice, and
            // the empty destination shows that the old link was taken out and not merely joined by
            // a new one.
            EXPECT_EQ(property.CountSourceObjects(), turned ? 1 : 0);
            EXPECT_EQ(property.SourceObjectAt(0), turned ? object : nullptr);
            EXPECT_EQ(property.DestinationObjectAt(0), turned ? nullptr : object);
        }
    }
}

}  // namespace
}  // namespace rezida
