// Node attributes by subtype with the fields older writers give them, and
// the older display fields of models and pose nodes.
#include <string>

#include "fbx7_test_support.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "foundation/math/vector.h"
#include "object/classes/class_info.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/marker.h"
#include "shading/node_attributes/null.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// Gives null both when the scene has no object of that name and when the object is of another
// class, because dynamic_cast passes a null pointer through as null. The ASSERT_NE after each call
// therefore checks the class the reader chose as well as the object's existence.
template <typename T>
T* Attribute(const FbxScene& scene, const char* name) {
    return dynamic_cast<T*>(SourceNamed(scene, name));
}

// Shares its name with the template above: a call with an explicit type looks an attribute up, a
// call starting with an id builds a record. The prefix is put on the name here, while the checks
// look for the bare name, so they also cover its removal by the reader.
Rec Attribute(std::int64_t id, const char* name, const char* subtype, std::vector<Rec> fields) {
    return Object("NodeAttribute", id, std::string("NodeAttribute::") + name, subtype,
                  std::move(fields));
}

// Wraps plain field records in a "Properties" block. Unlike Properties70, the entries are ordinary
// records such as Size with one number, not P entries with type names and flags.
Rec OldProperties(std::vector<Rec> fields) { return R("Properties", {}, std::move(fields)); }

TEST_F(Fbx7Test, AttributesTakeTheFieldsOfOlderWriters) {
    FileDescription fileDesc;
    // One file holds each case, told apart by name, and no connections are needed because the
    // attributes are looked up in the scene directly. The count of 12 covers ids 20 to 31. The
    // template colour has components above 1 and below 0 on purpose, so that clamping shows in the
    // marker checks.
    fileDesc.records = SceneRecords(
        {ObjectType("NodeAttribute", 12,
                    {R("PropertyTemplate", {S("FbxMarker")},
                       {Properties70({P("Color", "ColorRGB", "Color", "", {D(2), D(-1), D(0.5)})})})})},
        {Attribute(0, "Nothing", "Null", {}),
         Attribute(20, "OldLimb", "LimbNode", {R("Size", {D(2)})}),
         Attribute(21, "NewLimb", "LimbNode",
                   {R("Size", {D(9)}), OldProperties({R("Size", {D(2)}),
                                                      R("Color", {D(0.1), D(0.2), D(0.3)})})}),
         Attribute(22, "Limb", "Limb", {R("LimbLength", {D(3)})}),
         Attribute(23, "Root", "Root", {OldProperties({R("Size", {D(4)})})}),
         Attribute(24, "Null", "Null", {OldProperties({R("Size", {D(5)})})}),
         Attribute(25, "Camera", "Camera", {R("Position", {D(1), D(2), D(3)})}),
         Attribute(26, "Zoomed", "Camera",
                   {R("CameraOrthoZoom", {D(2)}),
                    Properties70({P("OrthoZoom", "double", "Number", "", {D(3)})})}),
         Attribute(27, "Switcher", "CameraSwitcher",
                   {R("CameraId", {I(2)}), R("CameraIndexName", {S("Model::CamA"), S("CamB")})}),
         Attribute(28, "Marker", "Marker", {}),
         Attribute(29, "Effector", "IKEffector",
                   {R("IKReachTranslation", {D(0.5)}), R("IKPull", {D(0.25)})}),
         Attribute(30, "Channels", "OpticalMarker",
                   {R("Channel", {S("Visibility")}),
                    R("Channel", {S("Color")},
                      {R("Channel", {S("X")}, {R("Default", {D(0.25)})}),
                       R("Channel", {S("Y")}, {R("Default", {D(0.5)})}),
                       R("Channel", {S("W")}, {R("Default", {D(0.75)})})})}),
         Attribute(31, "Gizmo", "Gizmo", {Properties70({P("Tag", "int", "Integer", "U", {I(4), I(0), I(9)})})})},
        {});
    ForBothForms("attributes", fileDesc, [&](FbxScene& scene) {
        // An attribute of id 0 is not read.
        EXPECT_EQ(SourceNamed(scene, "Nothing"), nullptr);
        // Limb nodes of the oldest form give their size in hundredths.
        auto* oldLimb = Attribute<FbxSkeleton>(scene, "OldLimb");
        ASSERT_NE(oldLimb, nullptr);
        EXPECT_EQ(oldLimb->SkeletonType(), FbxSkeleton::kLimbNode);
        // A Size directly in the record is scaled: 2 * 100 = 200.
        EXPECT_EQ(oldLimb->PropertyByName("Size").GetDouble(), 200.0);
        auto* newLimb = Attribute<FbxSkeleton>(scene, "NewLimb");
        ASSERT_NE(newLimb, nullptr);
        // The record has both a direct Size of 9 and one of 2 inside "Properties". The inner one
        // wins and is taken as it stands, so the result is neither 900 nor 200.
        EXPECT_EQ(newLimb->PropertyByName("Size").GetDouble(), 2.0);
        auto* limb = Attribute<FbxSkeleton>(scene, "Limb");
        ASSERT_NE(limb, nullptr);
        EXPECT_EQ(limb->SkeletonType(), FbxSkeleton::kLimb);
        // LimbLength is not a percentage-like field: a direct 3 stays 3, unlike the direct Size of
        // a limb node.
        EXPECT_EQ(limb->PropertyByName("LimbLength").GetDouble(), 3.0);
        auto* root = Attribute<FbxSkeleton>(scene, "Root");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->SkeletonType(), FbxSkeleton::kRoot);
        EXPECT_EQ(root->PropertyByName("Size").GetDouble(), 4.0);
        auto* null = Attribute<FbxNull>(scene, "Null");
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(null->PropertyByName("Size").GetDouble(), 5.0);

        auto* camera = Attribute<FbxCamera>(scene, "Camera");
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->PropertyByName("Position").GetVec3(), FbxVec3(1, 2, 3));
        // The record gives only Position, so this colour, the zoom of 1 and the moving-info switch
        // below are what a camera has after reading when its fields are absent.
        EXPECT_EQ(camera->PropertyByName("AudioColor").GetVec3(), FbxVec3(0, 1, 0));
        EXPECT_EQ(camera->PropertyByName("OrthoZoom").GetDouble(), 1.0);
        EXPECT_TRUE(camera->PropertyByName("ShowInfoOnMoving").GetBool());
        // The properties come after the fields and win.
        EXPECT_EQ(SourceNamed(scene, "Zoomed")->PropertyByName("OrthoZoom").GetDouble(), 3.0);

        auto* switcher = Attribute<FbxCameraSwitcher>(scene, "Switcher");
        ASSERT_NE(switcher, nullptr);
        // CameraId becomes the default index unchanged.
        EXPECT_EQ(switcher->DefaultCameraIndex(), 2);
        ASSERT_EQ(switcher->CameraNameCount(), 2);
        // A "Model::" prefix is cut from a camera name, and a name written without one, such as
        // CamB, is kept whole. The order of the names in the record is the order of the indices.
        EXPECT_STREQ(switcher->CameraNameAt(0), "CamA");
        EXPECT_STREQ(switcher->CameraNameAt(1), "CamB");

        // The template's colour is clamped by the marker fields.
        auto* marker = Attribute<FbxMarker>(scene, "Marker");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->MarkerType(), FbxMarker::kStandard);
        // The marker has no colour of its own, so the template's (2, -1, 0.5) applies: 2 is cut to
        // 1, -1 is raised to 0 and 0.5 is already in range.
        EXPECT_EQ(marker->PropertyByName("Color").GetVec3(), FbxVec3(1, 0, 0.5));
        auto* effector = Attribute<FbxMarker>(scene, "Effector");
        ASSERT_NE(effector, nullptr);
        EXPECT_EQ(effector->MarkerType(), FbxMarker::kEffectorIK);
        EXPECT_EQ(effector->DefaultIKReachTranslation(), 0.5);
        EXPECT_EQ(effector->DefaultIKPull(), 0.25);
        // The record does not mention this property; an effector must have it from its subtype
        // alone.
        EXPECT_TRUE(effector->PropertyByName("IK Pull Hips").IsUsable());
        auto* channels = Attribute<FbxMarker>(scene, "Channels");
        ASSERT_NE(channels, nullptr);
        EXPECT_EQ(channels->MarkerType(), FbxMarker::kOptical);
        // The nested X and Y channels replace the first two components with their defaults, 0.25
        // and 0.5. W is not taken as the third component: its 0.75 is absent, and the 0.5 there
        // equals the template's third value.
        EXPECT_EQ(channels->PropertyByName("Color").GetVec3(), FbxVec3(0.25, 0.5, 0.5));

        FbxObject* gizmo = SourceNamed(scene, "Gizmo");
        ASSERT_NE(gizmo, nullptr);
        // A subtype without a class of its own gets one named from the record type and the
        // subtype, joined by an underscore. It still derives from the node attribute class, as the
        // next check shows, so code handling attributes in general accepts it.
        EXPECT_STREQ(FbxClassInfo::Name(gizmo->StoredClassId()), "NodeAttribute_Gizmo");
        EXPECT_TRUE(gizmo->IsOfClass(FbxNodeAttribute::StaticClassId()));
        // The entry carries three numbers, 4, 0 and 9, and the first is the value.
        EXPECT_EQ(gizmo->PropertyByName("Tag").GetInteger(), 4);
    });
}

TEST_F(Fbx7Test, ModelsTakeTheirOlderDisplayFields) {
    FileDescription fileDesc;
    // Plain has none of the display fields and shows the defaults. Textured and Wired give Shading
    // as a single character and Culling as a string, so between them they cover two values of
    // each.
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 3)},
        {Object("Model", 10, "Model::Plain", "Null"),
         Object("Model", 11, "Model::Textured", "Null",
                {R("Shading", {'T'}), R("Culling", {S("CullingOnCW")}),
                 R("PostTargetRotation", {D(1), D(2), D(3)}), R("UpTargetRotation", {D(4), D(5), D(6)})}),
         Object("Model", 12, "Model::Wired", "Null",
                {R("Shading", {'W'}), R("Culling", {S("CullingOnCCW")}), R("Hidden", {S("True")})})},
        {});
    ForBothForms("display", fileDesc, [&](FbxScene& scene) {
        const auto node = [&](const char* name) {
            return dynamic_cast<FbxNode*>(SourceNamed(scene, name));
        };
        ASSERT_NE(node("Plain"), nullptr);
        EXPECT_EQ(node("Plain")->ShadingMode(), 0);
        EXPECT_EQ(node("Plain")->Culling(), FbxNode::kCullingOff);
        // The letter is mapped to a number: 'T' gives 4 and 'W' gives 1, while a model without the
        // field stays at 0.
        EXPECT_EQ(node("Textured")->ShadingMode(), 4);
        EXPECT_EQ(node("Textured")->Culling(), FbxNode::kCullingOnCW);
        EXPECT_EQ(node("Textured")->PostTargetRotation()[2], 3.0);
        EXPECT_EQ(node("Textured")->UpTargetRotation()[0], 4.0);
        EXPECT_EQ(node("Wired")->ShadingMode(), 1);
        EXPECT_EQ(node("Wired")->Culling(), FbxNode::kCullingOnCCW);
    });
}

TEST_F(Fbx7Test, APoseNodeRecordSetsFlagsAndAVector) {
    FileDescription fileDesc;
    fileDesc.binary = false;
    // The record stands at the top level, without definitions or objects around it, so the test
    // can enter it straight after opening the file.
    fileDesc.records = {R("PoseNode", {},
                      {P("Lcl Translation", "Lcl Translation", "", "A+", {D(1), D(2), D(3)}),
                       P("Visibility", "Visibility", "", "U", {D(1)})})};
    const std::string path = Write("pose_node.fbx", fileDesc);
    FbxNode* node = FbxNode::Create(manager, "node");
    ASSERT_NE(node, nullptr);
    const FbxPropertyRef translation = node->PropertyByName("Lcl Translation");
    // Set beforehand so that the later check proves something: the flags "A+" do not include
    // hidden, and reading must clear it rather than only add flags.
    ASSERT_TRUE(translation.ChangeFlag(FbxPropertyFlags::kHidden, true));
    FbxResult status;
    FbxReaderV7 reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.Message();
    FbxReaderV7State& state = reader.State();
    FbxFileCodec& codec = *state.Codec();
    // The codec must stand inside the PoseNode block before properties are read, since
    // ReadPoseNodeProperty picks its P entry by position: 0 is the translation, 1 the visibility.
    // The block and then the field are closed in reverse order afterwards.
    ASSERT_TRUE(codec.BeginField("PoseNode"));
    ASSERT_TRUE(codec.EnterBlock());
    state.ReadPoseNodeProperty(translation, 0);
    const FbxPropertyRef visibility = node->PropertyByName("Visibility");
    // Taken before the read, so that the last check compares against the node's own value and not
    // against a fixed number.
    const double before = visibility.GetDouble();
    state.ReadPoseNodeProperty(visibility, 1);
    codec.EndBlock();
    codec.EndField();
    EXPECT_FALSE(translation.TestFlag(FbxPropertyFlags::kHidden));
    // "A+" sets two flags: the letter makes the property animatable and the plus sign marks it as
    // animated.
    EXPECT_TRUE(translation.TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_TRUE(translation.TestFlag(FbxPropertyFlags::kAnimated));
    EXPECT_EQ(translation.GetVec3(), FbxVec3(1, 2, 3));
    // Only vectors take a value.
    EXPECT_TRUE(visibility.TestFlag(FbxPropertyFlags::kUserDefined));
    EXPECT_EQ(visibility.GetDouble(), before);
}

}  // namespace
}  // namespace rezida
