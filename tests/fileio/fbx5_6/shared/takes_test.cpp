// Takes of FBX 6 files: stacks and layers from the take blocks, channel
// trees moved into curve nodes and curves, time warps, import offsets, and
// the fix-ups of camera switcher indices and blend shape weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "older_layout_records.h"
#include "older_take_records.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"

namespace rezida::testing {
namespace {

using namespace older;
using TakesTest = Fbx7Test;

// One take, "Walk", that covers the cases the test below checks: a bone with all three transforms,
// a node with nested layers and a warped visibility, a lamp whose channel belongs to its
// attribute, and a model name that matches no object and must not stop the import.
FileDescription AnimatedFile() {
    Rec translation = Channel("T", Xyz(0));
    // Layer 2 sits inside layer 1's record, not beside it, so the reader has to descend through
    // one layer to find the next. Only X has a key; Y and Z are present but empty.
    Rec layer2 = R("LayerChannel", {S("T")},
                   Join({R("LayerID", {I(2)}), Channel("X", Keys(0, {{1, 7}}))},
                        {Channel("Y", Keys(0, {})), Channel("Z", Keys(0, {}))}));
    Rec layer1 = R("LayerChannel", {S("T")},
                   {R("LayerID", {I(1)}), Channel("X", Keys(0, {{1, 5}})), Channel("Y", Keys(0, {})),
                    Channel("Z", Keys(0, {})), layer2});
    // The base keys start at 100, far from the 5 and 7 of the layers, so a curve read into the
    // wrong layer shows up in its value.
    Rec otherTranslation = Channel("T", Join(Xyz(100), {layer1}));
    return OlderFile(
        {Type("Model")},
        {Obj("Model", "Model::Bone", "LimbNode"), Obj("Model", "Model::Other", "Null"),
         Obj("Model", "Model::Lamp", "Light")},
        {Section("Takes",
                 {R("Current", {S("Walk")}),
                  R("Take", {S("Walk")},
                    {R("LocalTime", {L(0), L(2 * kSecond)}),
                     R("ReferenceTime", {L(0), L(2 * kSecond)}),
                     R("TimeWarps", {},
                       {R("Version", {I(100)}),
                        R("TW", {I(3)}, {Channel("Warp", Keys(0, {{0, 0}, {2, 2}}))})}),
                     R("Model", {S("Model::Bone")},
                       {Channel("Transform",
                                {translation, Channel("R", Xyz(20)), Channel("S", Xyz(1))})}),
                     R("Model", {S("Model::Other")},
                       {Channel("Transform", {otherTranslation}),
                        Channel("Visibility", Join(Keys(1, {{1, 0}}), {R("TimeWarpID", {I(3)})}))}),
                     R("Model", {S("Model::Lamp")}, {Channel("Intensity", Keys(50, {{1, 75}}))}),
                     R("Model", {S("Model::Nobody")}, {Channel("Visibility", Keys(1, {}))})})})});
}

// Passes false when asking for the curve node, where the tests that build animation themselves
// pass true, so missing animation comes back as null and is not created by the check. The object
// is used without a test and must not be null. The channel is the axis for a transform, 0 to 2,
// and 0 for a single value.
FbxAnimCurve* FirstCurve(FbxObject* object, const char* property, FbxAnimLayer* layer,
                         int channel) {
    FbxAnimCurveNode* node = object->PropertyByName(property).AnimCurveNodeIn(layer, false);
    return node != nullptr ? node->CurveAt(channel, 0) : nullptr;
}

TEST_F(TakesTest, ATakeBecomesAStackWithLayersCurvesAndTimeWarps) {
    ForBothForms("take", AnimatedFile(), [&](FbxScene& scene) {
        // A dynamic_cast of null gives null, so the one assertion covers both a missing object and
        // one of the wrong class.
        auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(scene, "Walk"));
        ASSERT_NE(stack, nullptr);
        // The channels outside any layer record go to Layer0, and LayerID 1 and 2 each add a
        // layer, which makes three.
        ASSERT_EQ(stack->LayerCount(), 3);
        EXPECT_STREQ(stack->AnimLayerAt(0)->NameText(), "Layer0");
        EXPECT_STREQ(stack->AnimLayerAt(1)->NameText(), "Layer1");
        EXPECT_STREQ(stack->AnimLayerAt(2)->NameText(), "Layer2");
        EXPECT_EQ(stack->LocalTimeSpan().Stop().Ticks(), 2 * kSecond);
        // The name comes from the "Current" record of the takes section.
        EXPECT_STREQ(scene.activeAnimStackName.GetString().Text(), "Walk");
        ASSERT_NE(scene.TakeRecordByName("Walk"), nullptr);

        auto* bone = dynamic_cast<FbxNode*>(SourceNamed(scene, "Bone"));
        auto* other = dynamic_cast<FbxNode*>(SourceNamed(scene, "Other"));
        auto* lamp = dynamic_cast<FbxNode*>(SourceNamed(scene, "Lamp"));
        ASSERT_TRUE(bone && other && lamp);
        FbxAnimLayer* base = stack->AnimLayerAt(0);
        const char* properties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        // These repeat the arguments given to Xyz for the bone in AnimatedFile and must be changed
        // together with them.
        const double bases[] = {0, 20, 1};
        for (int p = 0; p < 3; ++p) {
            for (int axis = 0; axis < 3; ++axis) {
                FbxAnimCurve* curve = FirstCurve(bone, properties[p], base, axis);
                ASSERT_NE(curve, nullptr) << properties[p] << axis;
                ASSERT_EQ(curve->KeyCount(), 2);
                EXPECT_EQ(curve->KeyTime(0).Ticks(), kSecond);
                // The second key is the base plus 10 plus the axis. For the Z rotation that is 20
                // + 10 + 2 = 32.
                EXPECT_FLOAT_EQ(curve->KeyValue(1), static_cast<float>(bases[p] + 10 + axis));
            }
        }
        // Each layer channel fills the property's curve node in its layer.
        FbxAnimCurve* first = FirstCurve(other, "Lcl Translation", stack->AnimLayerAt(1), 0);
        FbxAnimCurve* second = FirstCurve(other, "Lcl Translation", stack->AnimLayerAt(2), 0);
        ASSERT_TRUE(first && second);
        EXPECT_FLOAT_EQ(first->KeyValue(0), 5.0f);
        EXPECT_FLOAT_EQ(second->KeyValue(0), 7.0f);

        // Time warp 3 drives the curve node of "Visibility".
        FbxTimeWarpSet* warps = scene.FindTimeWarpSet("Walk");
        ASSERT_NE(warps, nullptr);
        // Warps are found by the number in their TW record, here 3, which is also what the
        // TimeWarpID of the visibility channel refers to.
        FbxObject* warp = warps->warps.Find(3);
        ASSERT_NE(warp, nullptr);
        EXPECT_EQ(dynamic_cast<FbxAnimCurve*>(warp)->KeyCount(), 2);
        FbxAnimCurveNode* visibility =
            other->PropertyByName("Visibility").AnimCurveNodeIn(base, false);
        ASSERT_NE(visibility, nullptr);
        // The link is a connection: the warp curve has to be a source of the curve node's own root
        // property.
        EXPECT_TRUE(visibility->RootProperty().HasSourceObject(warp));

        // A property only the attribute has is animated there.
        FbxAnimCurve* intensity = FirstCurve(lamp->NodeAttribute(), "Intensity", base, 0);
        ASSERT_NE(intensity, nullptr);
        EXPECT_FLOAT_EQ(intensity->KeyValue(0), 75.0f);

        // At each key time the evaluated local transform is the file's keys.
        for (const double seconds : {1.0, 2.0}) {
            const FbxTimeValue time(static_cast<std::int64_t>(seconds * kSecond));
            // The keys at two seconds lie 10 above those at one second on each axis. The Y scale,
            // for example, is 1 + 1 = 2 at the first key and 12 at the second. Sampling at the key
            // times keeps interpolation out of the result.
            const double add = seconds == 2.0 ? 10.0 : 0.0;
            const FbxVec4& t = bone->LocalTranslationAt(time, FbxNode::kSourcePivot, false, true);
            EXPECT_NEAR(t[0], 0 + add, 1e-5);
            EXPECT_NEAR(t[1], 1 + add, 1e-5);
            EXPECT_NEAR(t[2], 2 + add, 1e-5);
            const FbxVec4& r = bone->LocalRotationAt(time, FbxNode::kSourcePivot, false, true);
            EXPECT_NEAR(r[0], 20 + add, 1e-4);
            EXPECT_NEAR(r[2], 22 + add, 1e-4);
            const FbxVec4& s = bone->LocalScalingAt(time, FbxNode::kSourcePivot, false, true);
            EXPECT_NEAR(s[1], 2 + add, 1e-5);
        }
    });
}

// An FBX 6 take whose time warps are a keyed leaf (its key curve goes to
// the scene's warp curve) and a keyed tree (the curves stay in the tree).
FileDescription TimeWarpFile() {
    // Warp 3 has its keys directly in its channel, while warp 4 has them one level down in X, Y
    // and Z, so the two take the different routes named above. Only warp 3 is referred to by a
    // model channel.
    return OlderFile(
        {Type("Model")}, {Obj("Model", "Model::Other", "Null")},
        {Section("Takes",
                 {R("Take", {S("Walk")},
                    {R("LocalTime", {L(0), L(2 * kSecond)}),
                     R("TimeWarps", {},
                       {R("Version", {I(100)}),
                        R("TW", {I(3)}, {Channel("Warp", Keys(0, {{0, 0}, {2, 2}}))}),
                        R("TW", {I(4)}, {Channel("Tree", Xyz(0))})}),
                     R("Model", {S("Model::Other")},
                       {Channel("Visibility",
                                Join(Keys(1, {{1, 0}}), {R("TimeWarpID", {I(3)})}))})})})});
}

// Every allocation of an import failing in turn: a warp whose key curve
// never reached a curve of the scene still goes with its channel, and one
// handed over is freed once, by the scene (the per-test check of live
// blocks sees a key curve left behind, the sanitizers one freed twice).
TEST_F(TakesTest, TimeWarpsLeaveNoKeyCurveBehindWhenAllocationsFail) {
    FileDescription file = TimeWarpFile();
    // The text form is written once, and the same file then serves the repeated imports.
    file.binary = false;
    const std::string path = Write("warps.fbx", file);
    // The import without a failure reads both warps.
    EXPECT_TRUE(ImportUnderFailedAllocations(manager, path, [](FbxScene& scene) {
        FbxTimeWarpSet* set = scene.FindTimeWarpSet("Walk");
        ASSERT_NE(set, nullptr);
        // Warp 3 must itself be a curve holding the two keys of the file. For warp 4 only its
        // presence is checked, since its curves hang below it.
        auto* warp = dynamic_cast<FbxAnimCurve*>(set->warps.Find(3));
        ASSERT_NE(warp, nullptr);
        EXPECT_EQ(warp->KeyCount(), 2);
        EXPECT_NE(set->warps.Find(4), nullptr);
    }));
}

// Many takes, each read into the stack of its name; a name given twice
// fills one stack, so the scene holds one stack per distinct name.
TEST_F(TakesTest, ManyTakesEachFindTheStackOfTheirName) {
    constexpr int kTakes = 120;
    // The take with this index is written twice, so the file holds 121 take blocks but must give
    // 120 stacks.
    constexpr int kRepeated = 7;
    std::vector<Rec> takes;
    const auto nameOf = [](int i) { return "Take" + std::to_string(i); };
    // The base value is also the first X key, because the X axis adds nothing to it. Passing the
    // take's own number as the base lets the value tell which take a curve came from.
    const auto take = [&](int i, double base) {
        return R("Take", {S(nameOf(i).c_str())},
                 {R("LocalTime", {L(0), L(2 * kSecond)}),
                  R("Model", {S("Model::Bone")}, {Channel("Transform", {Channel("T", Xyz(base))})})});
    };
    for (int i = 0; i < kTakes; ++i) takes.push_back(take(i, i));
    // The repeat comes last, after the other names have their stacks, so it has to find an older
    // stack and not just the latest one.
    takes.push_back(take(kRepeated, 1000));
    FileDescription file = OlderFile({Type("Model")}, {Obj("Model", "Model::Bone", "LimbNode")},
                                     {Section("Takes", takes)});
    ForBothForms("many_takes", file, [&](FbxScene& scene) {
        const FbxPropertyRef root = scene.RootProperty();
        const FbxObjectCriterion isStack =
            FbxObjectCriterion::ClassIsA(FbxAnimStack::StaticClassId());
        ASSERT_EQ(root.CountSourceObjectsMatching(isStack), kTakes);
        FbxObject* bone = SourceNamed(scene, "Bone");
        ASSERT_NE(bone, nullptr);
        for (int i = 0; i < kTakes; ++i) {
            // The stacks are expected in the order in which their names first appear in the file,
            // so the index gives both the name and the key value.
            auto* stack = dynamic_cast<FbxAnimStack*>(root.SourceObjectMatchingAt(isStack, i));
            ASSERT_NE(stack, nullptr);
            ASSERT_EQ(stack->NameText(), nameOf(i));
            FbxAnimCurve* curve = FirstCurve(bone, "Lcl Translation", stack->AnimLayerAt(0), 0);
            ASSERT_NE(curve, nullptr) << i;
            // For the repeated name only the existence of the curve is required; which of the two
            // blocks supplies the keys is left open.
            if (i != kRepeated) {
                EXPECT_FLOAT_EQ(curve->KeyValue(0), static_cast<float>(i));
            }
        }
    });
}

// A take file is followed only inside the folder of the file read; any
// other name leaves the take block's own content.
TEST_F(TakesTest, TakeFilesAreFollowedOnlyInsideTheFolder) {
    // Its translation X starts at 50 while the take block in the main file starts at 0, so the
    // first key alone tells which content was used. The model record stands at the top level,
    // without a takes section around it.
    FileDescription takeFile;
    takeFile.version = 6100;
    takeFile.records = {R("Model", {S("Model::Bone")},
                          {Channel("Transform", {Channel("T", Xyz(50))})})};
    (void)Write("walk_take.fbx", takeFile);
    // This file is really written, so a reader that left the folder would find valid content and
    // return 50, not fail for lack of a file.
    const std::string outside = folder / "../outside.fbx";
    (void)Write("../outside.fbx", takeFile);
    // Only the plain name inside the folder is followed. "sub/../../outside.fbx" starts inward but
    // ends one level above the folder. The share and drive forms end in the name of a file that
    // does exist in the folder, so cutting them down to their last part would wrongly give 50.
    const struct {
        std::string fileName;
        double expected;  // the first key of the translation X
    } cases[] = {
        {"walk_take.fbx", 50.0},
        {"missing.fbx", 0.0},
        {outside, 0.0},
        {"../outside.fbx", 0.0},
        {"sub/../../outside.fbx", 0.0},
        {"\\\\server\\share\\walk_take.fbx", 0.0},
        {"C:walk_take.fbx", 0.0},
        {"NUL:", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        FileDescription file = OlderFile(
            {Type("Model")}, {Obj("Model", "Model::Bone", "LimbNode")},
            {Section("Takes",
                     {R("Take", {S("Walk")},
                        {R("FileName", {S(c.fileName.c_str())}),
                         R("LocalTime", {L(0), L(2 * kSecond)}),
                         R("Model", {S("Model::Bone")},
                           {Channel("Transform", {Channel("T", Xyz(0))})})})})});
        // Each row overwrites the same main file, and it is written to the folder that holds
        // walk_take.fbx, which the first row depends on.
        const std::string path = Write("main.fbx", file);
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(*scene, "Walk"));
        ASSERT_NE(stack, nullptr);
        FbxAnimCurve* curve = FirstCurve(SourceNamed(*scene, "Bone"), "Lcl Translation",
                                         stack->AnimLayerAt(0), 0);
        ASSERT_NE(curve, nullptr);
        EXPECT_FLOAT_EQ(curve->KeyValue(0), static_cast<float>(c.expected));
        // A take file that is missing or refused is no error of the import.
        EXPECT_EQ(importer->Status().Code(), 0) << StatusText();
        // The manager is shared by the rows, so each scene is disposed of before the next import.
        scene->Dispose();
    }
}

// A real FBX 6 file: its one take holds 27 keys on nine transform curves.
TEST_F(TakesTest, ARealTakeKeepsTheKeysOfTheFile) {
    for (const char* name : {"ok/legacy_cube_anim_6100_ascii.fbx",
                             "ok/legacy_cube_anim_6100_binary.fbx"}) {
        SCOPED_TRACE(name);
        FbxScene* scene = Import(DataPath(name));
        ASSERT_NE(scene, nullptr) << StatusText();
        auto* stack = dynamic_cast<FbxAnimStack*>(SourceNamed(*scene, "Take 001"));
        ASSERT_NE(stack, nullptr);
        auto* box = dynamic_cast<FbxNode*>(SourceNamed(*scene, "Box01"));
        ASSERT_NE(box, nullptr);
        // Gathers the curves that animate the box within this one stack, whatever property or
        // layer they belong to, so the totals do not depend on looking up each property by name.
        FbxDynArray<FbxAnimCurve*> curves;
        FbxAnimCurveNode::CollectObjectCurves(box, stack, curves);
        int keys = 0;
        for (FbxAnimCurve* curve : curves) keys += curve->KeyCount();
        EXPECT_EQ(curves.Count(), 9);
        EXPECT_EQ(keys, 27);
        // The stop time is compared in raw ticks, which catches even a tiny rounding error in the
        // span.
        EXPECT_EQ(stack->LocalTimeSpan().Stop().Ticks(), 92372316000);
    }
}

TEST_F(TakesTest, TheImportOffsetMovesTheKeys) {
    for (const ShiftCase& c : ShiftCases()) {
        // Packs both inputs into one number for the failure message: mode 1 with an offset of 2
        // seconds shows as 102.
        SCOPED_TRACE(c.mode * 100 + c.offset);
        ShiftScene made(manager, c.keys);
        FbxResult status;
        // The shift is called directly on a scene built in memory, so the reader gets no file. The
        // same is done in the two tests that follow.
        FbxReaderV6 reader(manager, nullptr, 0, &status);
        EXPECT_TRUE(reader.ShiftTakeTime(made.scene, made.stack, c.mode,
                                         FbxTimeValue(static_cast<std::int64_t>(c.offset * kSecond))));
        // The count is asserted before the loop because the loop uses the curve's key index to
        // read the expected list, which would otherwise be read past its end.
        ASSERT_EQ(made.curve->KeyCount(), static_cast<int>(c.expected.size()));
        for (int k = 0; k < made.curve->KeyCount(); ++k) {
            EXPECT_EQ(made.curve->KeyTime(k).Ticks(),
                      static_cast<std::int64_t>(c.expected[k] * kSecond));
        }
    }
}

TEST_F(TakesTest, SwitcherKeysBecomePositionsAmongTheScenesCameras) {
    ShiftScene made(manager, {});
    FbxScene* scene = made.scene;
    FbxCameraSwitcher* switcher = MakeSwitcherScene(scene);
    // Here the curve node is requested with true, since the new scene has no animation on the
    // switcher yet.
    FbxAnimCurveNode* node = switcher->CameraIndexProperty().AnimCurveNodeIn(made.layer, true);
    ASSERT_NE(node, nullptr);
    (void)node->SetChannelValueAt(0, 2.0);
    FbxAnimCurve* curve = node->CreateCurveAt(node->NameText(), 0);
    const float values[] = {1, 2, 5};
    // InsertKey returns the index of the new key, which SetKeyValue then fills. The keys land at
    // 0, 1 and 2 seconds.
    for (int k = 0; k < 3; ++k) curve->SetKeyValue(curve->InsertKey(FbxTimeValue(k * kSecond)), values[k]);

    FbxResult status;
    FbxReaderV6 reader(manager, nullptr, 0, &status);
    reader.FixCameraSwitcherAnimation(scene);
    // Values 1 and 2 change places and 5 stays as it is. Applying the mapping twice would bring
    // back 1 and 2, so this also shows that the conversion runs once.
    EXPECT_FLOAT_EQ(curve->KeyValue(0), 2.0f);
    EXPECT_FLOAT_EQ(curve->KeyValue(1), 1.0f);
    EXPECT_FLOAT_EQ(curve->KeyValue(2), 5.0f);
    // The value held by the node outside its keys is converted too, and 2 becomes 1 just as it
    // does for the key.
    EXPECT_FLOAT_EQ(node->ChannelValueAt(0, 0.0f), 1.0f);
}

TEST_F(TakesTest, ShapeWeightsAnimatedOnTheNodeMoveToTheChannel) {
    ShiftScene made(manager, {});
    FbxScene* scene = made.scene;
    FbxMesh* mesh = FbxMesh::Create(manager, "Mesh");
    (void)made.node->AttachAttribute(mesh);
    (void)scene->RootProperty().LinkSourceObject(mesh);
    // The weight has to travel from the node through its mesh and the blend shape to the channel.
    // The three objects have different names on purpose: only the shape is called "Smile", like
    // the node's property, so the match must be made by the name of the target shape.
    FbxBlendShape* blendShape = FbxBlendShape::CreateIn(scene, "Blend");
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateIn(scene, "Channel");
    FbxShape* shape = FbxShape::CreateIn(scene, "Smile");
    // AttachDeformer reports an index, for which 0 is a success, unlike the two calls below that
    // return a bool.
    ASSERT_GE(mesh->AttachDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AttachChannel(channel));
    ASSERT_TRUE(channel->AttachTargetShape(shape, 100.0));
    const FbxPropertyRef smile = made.node->RootProperty().CreateChild(
        "Smile", FbxValueTypeRegistry::ByName("Number"), "");
    // The plain value of 40 differs from the key value of 80 set below, so the two cannot be
    // mistaken for each other after the move.
    ASSERT_TRUE(smile.SetDouble(40.0));
    ASSERT_TRUE(smile.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
    FbxAnimCurveNode* weights = smile.AnimCurveNodeIn(made.layer, true);
    ASSERT_NE(weights, nullptr);
    FbxAnimCurve* curve = weights->CreateCurveAt(weights->NameText(), 0);
    curve->SetKeyValue(curve->InsertKey(FbxTimeValue(kSecond)), 80.0f);

    FbxResult status;
    FbxReaderV6 reader(manager, nullptr, 0, &status);
    reader.FixBlendShapeAnimation(scene);
    // The property must be gone from the node, or the same weight would exist in two places.
    EXPECT_FALSE(made.node->PropertyByName("Smile").IsUsable());
    EXPECT_DOUBLE_EQ(channel->DeformPercent().GetDouble(), 40.0);
    FbxAnimCurveNode* percent = channel->DeformPercent().AnimCurveNodeIn(made.layer, false);
    ASSERT_NE(percent, nullptr);
    // Compares pointers: the curve itself is moved to the channel's percent property, not copied,
    // so its keys come along.
    EXPECT_EQ(percent->CurveAt(0, 0), curve);
}

}  // namespace
}  // namespace rezida::testing
