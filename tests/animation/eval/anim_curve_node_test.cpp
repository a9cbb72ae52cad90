/*
 * Checks animation curve nodes, which give each component of a property a channel that curves can
 * be connected to. Evaluating a node takes the first curve of each channel, or the channel's own
 * value when there is none, and composite nodes pass queries on to the nodes linked below them.
 * When a quaternion mode is set, evaluation goes through a mirror instead, a tree of curve
 * channels that shares the key curves of the connected curves. The mirror tests follow when that
 * tree is built, updated, emptied and dropped, and which side owns its curves.
 */
#include "animation/eval/anim_curve_node.h"

#include <gtest/gtest.h>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation_test_support.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "object/classes/class_info.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"

namespace rezida {
namespace {

using testing::AnimationTest;

// Gives each test a scene and an object in it, on which the properties to animate are created.
class AnimCurveNodeTest : public AnimationTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the scene is created from its manager.
        AnimationTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        owner = FbxObject::CreateIn(scene, "owner");
        ASSERT_NE(owner, nullptr);
    }

    // The type name matters as much as the property name: a typed node derives its kind and its
    // channels from the property's type.
    FbxPropertyRef AddProperty(const char* name, const char* typeName) {
        return owner->RootProperty().CreateChild(name, FbxValueTypeRegistry::ByName(typeName), "");
    }

    // Makes a curve with one key for each value, 1000 ticks apart from tick 0, so three values end
    // at tick 2000. The curve belongs to no node until a test connects it.
    FbxAnimCurveKFCurve* KeyedCurve(std::initializer_list<float> values) {
        auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(FbxAnimCurve::Create(manager, ""));
        // The fatal assertions of GoogleTest need a function returning void, so this helper can
        // only use the expecting kind.
        EXPECT_NE(curve, nullptr);
        std::int64_t time = 0;
        for (const float value : values) {
            curve->SetKeyValue(curve->InsertKey(FbxTimeValue(time)), value);
            time += 1000;
        }
        return curve;
    }

    FbxScene* scene = nullptr;
    FbxObject* owner = nullptr;
};

TEST_F(AnimCurveNodeTest, TypedNodesFollowThePropertyType) {
    EXPECT_STREQ(FbxClassInfo::NamePrefix(FbxAnimCurveNode::StaticClassId()), "AnimCurveNode::");
    const FbxPropertyRef rotation = AddProperty("Lcl Rotation", "Lcl Rotation");
    // The value is set before the node is made, because the channels take their starting values
    // from the property.
    ASSERT_TRUE(rotation.SetVec3(FbxVec3(10.0, 20.0, 30.0)));
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(rotation, scene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->NameText(), "R");
    EXPECT_EQ(node->ChannelKindOf(), FbxAnimCurveNode::kRotation);
    EXPECT_EQ(FbxAnimCurveNode::ChannelKindFromType(rotation), FbxAnimCurveNode::kRotation);
    ASSERT_EQ(node->ChannelCount(), 3);
    EXPECT_EQ(node->ComponentCount(), 3);
    const char* names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(node->ChannelName(i), names[i]);
        // -1 is the fallback for a missing channel, so it cannot be mistaken for the expected 10,
        // 20 and 30.
        EXPECT_EQ(node->ChannelValueAt(i, -1.0f), 10.0f * static_cast<float>(i + 1));
        EXPECT_TRUE(node->ChannelProperty(i).TestFlag(FbxPropertyFlags::kAnimatable));
    }
    EXPECT_EQ(node->OwningScene(), scene);

    const FbxPropertyRef matrixProperty = AddProperty("M", "Matrix");
    FbxAffine4 value;
    // Each element holds its own row-by-row position, which reveals a transposed copy: channel 6
    // must be row 1, column 2.
    for (int k = 0; k < 16; ++k) value.Element(k / 4, k % 4) = k;
    ASSERT_TRUE(matrixProperty.SetMatrix(value));
    FbxAnimCurveNode* matrix = FbxAnimCurveNode::CreateTypedNode(matrixProperty, scene);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->ChannelCount(), 16);
    // The sixteen channels are named by one hexadecimal digit, so 9 is followed by letters up to
    // F.
    EXPECT_STREQ(matrix->ChannelName(9), "9");
    EXPECT_STREQ(matrix->ChannelName(15), "F");
    // Row by row.
    EXPECT_EQ(matrix->ChannelValueAt(6, -1.0f), 6.0f);
    EXPECT_EQ(matrix->ChannelValueAt(15, -1.0f), 15.0f);

    const FbxPropertyRef weight = AddProperty("Weight", "Number");
    ASSERT_TRUE(weight.SetDouble(0.25));
    FbxAnimCurveNode* single = FbxAnimCurveNode::CreateTypedNode(weight, scene);
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->ChannelCount(), 1);
    // A single number has no axes, so its channel is named after the property.
    EXPECT_STREQ(single->ChannelName(0), "Weight");
    EXPECT_EQ(single->ChannelValue("Weight", -1.0f), 0.25f);
    EXPECT_EQ(single->ChannelKindOf(), FbxAnimCurveNode::kGeneric);

    // Without a scene or a usable property no node is made and the result is null.
    EXPECT_EQ(FbxAnimCurveNode::CreateTypedNode(rotation, nullptr), nullptr);
    EXPECT_EQ(FbxAnimCurveNode::CreateTypedNode(FbxPropertyRef(), scene), nullptr);
}

TEST_F(AnimCurveNodeTest, ChannelLookups) {
    FbxAnimCurveNode* node =
        FbxAnimCurveNode::CreateTypedNode(AddProperty("Lcl Translation", "Lcl Translation"), scene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->NameText(), "T");
    struct Case {
        const char* name;
        int index;
    };
    // A null or empty name means the first channel. Other names must match exactly, upper and
    // lower case included, and -1 reports a miss.
    for (const Case& c : {Case{nullptr, 0}, Case{"", 0}, Case{"X", 0}, Case{"Z", 2}, Case{"z", -1},
                          Case{"Q", -1}}) {
        EXPECT_EQ(node->ChannelIndex(c.name), c.index) << (c.name ? c.name : "null");
    }
    // An index outside the channels gives an empty string rather than null.
    EXPECT_STREQ(node->ChannelName(-1), "");
    EXPECT_STREQ(node->ChannelName(3), "");
    EXPECT_FALSE(node->ChannelProperty(3).IsUsable());
    EXPECT_TRUE(node->ChannelPropertyByName(nullptr) == node->ChannelProperty(0));
    // Here null and empty differ, unlike in the index lookup: null gives the first channel, and an
    // empty name gives an unusable reference.
    EXPECT_FALSE(node->ChannelPropertyByName("").IsUsable());
    EXPECT_EQ(node->ChannelValue("W", 7.0f), 7.0f);

    struct Short {
        const char* name;
        const char* expected;
    };
    // The whole name has to match, so a name that merely begins with a transform's name comes back
    // unchanged. Null becomes an empty string.
    for (const Short& s :
         {Short{"Lcl Translation", "T"}, Short{"Lcl Rotation", "R"}, Short{"Lcl Scaling", "S"},
          Short{"Lcl Scaling2", "Lcl Scaling2"}, Short{nullptr, ""}}) {
        EXPECT_STREQ(FbxAnimCurveNode::ShortTransformName(s.name), s.expected);
    }
    // A refused mode must leave the old one in place; 4 is the highest that is accepted.
    EXPECT_FALSE(node->QuaternionMode(5));
    EXPECT_EQ(node->QuaternionModeOf(), 0);
    EXPECT_TRUE(node->QuaternionMode(4));
    EXPECT_EQ(node->QuaternionModeOf(), 4);
}

TEST_F(AnimCurveNodeTest, AFrontCurveDrivesTheChannel) {
    FbxAnimCurveNode* node =
        FbxAnimCurveNode::CreateTypedNode(AddProperty("Lcl Scaling", "Lcl Scaling"), scene);
    ASSERT_NE(node, nullptr);
    FbxAnimCurve* first = KeyedCurve({1.0f});
    FbxAnimCurve* second = KeyedCurve({2.0f});
    FbxAnimCurve* front = KeyedCurve({3.0f});
    EXPECT_TRUE(node->ConnectCurveAt(first, 1, false));
    EXPECT_TRUE(node->ConnectCurveByName(second, "Y", false));
    // The last argument puts the curve at the head of the channel, so the order becomes front,
    // first, second.
    EXPECT_TRUE(node->ConnectCurveAt(front, 1, true));
    ASSERT_EQ(node->CurveCount(1), 3);
    EXPECT_EQ(node->CurveAt(1, 0), front);
    EXPECT_EQ(node->CurveAt(1, 1), first);
    EXPECT_EQ(node->CurveAt(1, 2), second);
    // Asking past the last curve gives null, and a channel that does not exist counts 0 curves.
    EXPECT_EQ(node->CurveAt(1, 3), nullptr);
    EXPECT_EQ(node->CurveCount(7), 0);
    EXPECT_FALSE(node->ConnectCurveAt(nullptr, 0, false));
    EXPECT_FALSE(node->ConnectCurveAt(first, 5, false));

    // The node has channels 0 to 2, so this fails and the curve stays linked, as the next call
    // shows.
    EXPECT_FALSE(node->DisconnectFromChannel(front, 3));
    EXPECT_TRUE(node->DisconnectFromChannel(front, 1));
    EXPECT_EQ(node->CurveAt(1, 0), first);
}

TEST_F(AnimCurveNodeTest, EvaluationTakesTheFirstCurveOrTheChannelValue) {
    const FbxPropertyRef translation = AddProperty("Lcl Translation", "Lcl Translation");
    ASSERT_TRUE(translation.SetVec3(FbxVec3(1.0, 2.0, 3.0)));
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(translation, scene);
    ASSERT_NE(node, nullptr);
    // Only channel 1 gets a curve, with keys at ticks 0 and 1000.
    ASSERT_TRUE(node->ConnectCurveAt(KeyedCurve({10.0f, 20.0f}), 1, false));
    EXPECT_TRUE(node->HasCurves(false));

    double values[3] = {};
    node->Evaluate(values, FbxTimeValue(1000));
    // Tick 1000 is the curve's second key, so channel 1 reads 20, while the other two fall back to
    // the values copied from the property.
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 20.0);
    EXPECT_EQ(values[2], 3.0);
    // A null output array is accepted; the test is that the call returns.
    node->Evaluate(nullptr, FbxTimeValue(0));
}

TEST_F(AnimCurveNodeTest, CreatedCurvesJoinTheSceneWithTheChannelValue) {
    const FbxPropertyRef translation = AddProperty("Lcl Translation", "Lcl Translation");
    ASSERT_TRUE(translation.SetVec3(FbxVec3(1.0, 2.0, 3.0)));
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(translation, scene);
    ASSERT_NE(node, nullptr);
    // Both names must fit: the first picks the node and the second the channel. W is no channel of
    // this node, and R is not its name.
    EXPECT_EQ(node->CreateCurveByName(nullptr, "X"), nullptr);
    EXPECT_EQ(node->CreateCurveByName("T", "W"), nullptr);
    EXPECT_EQ(node->CreateCurveAt("R", 0), nullptr);

    FbxAnimCurve* z = node->CreateCurveByName("T", "Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(node->CurveAt(2, 0, "T"), z);
    EXPECT_TRUE(scene->RootProperty().HasSourceObject(z));
    // The new curve has no keys, so it starts with the channel's value as its default: 3 for Z
    // and, below, 2 for Y.
    EXPECT_EQ(dynamic_cast<FbxAnimCurveKFCurve*>(z)->KeyCurve()->DefaultValue(), 3.0f);
    // The node answers to the full property name as well as to its short one.
    FbxAnimCurve* y = node->CreateCurveAt("Lcl Translation", 1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(dynamic_cast<FbxAnimCurveKFCurve*>(y)->KeyCurve()->DefaultValue(), 2.0f);
    // Curves without keys do not count as animation.
    EXPECT_FALSE(node->HasCurves(true));

    FbxAnimCurveNode* loose = FbxAnimCurveNode::CreateTypedNode(translation, scene);
    ASSERT_NE(loose, nullptr);
    // A created curve joins the scene of its node. Once the node is unlinked there is no scene to
    // join, so creation fails.
    scene->RootProperty().UnlinkSourceObject(loose);
    ASSERT_EQ(loose->OwningScene(), nullptr);
    EXPECT_EQ(loose->CreateCurveAt("T", 0), nullptr);
}

TEST_F(AnimCurveNodeTest, CompositeNodesAnswerThroughTheirChildren) {
    FbxAnimCurveNode* composite = FbxAnimCurveNode::CreateIn(scene, "Transform");
    ASSERT_NE(composite, nullptr);
    FbxAnimCurveNode* children[3] = {};
    const char* properties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    for (int i = 0; i < 3; ++i) {
        children[i] =
            FbxAnimCurveNode::CreateTypedNode(AddProperty(properties[i], properties[i]), scene);
        ASSERT_NE(children[i], nullptr);
        // Linking a node as a source of the composite's root property is what makes it a sub-node.
        ASSERT_TRUE(composite->RootProperty().LinkSourceObject(children[i]));
    }
    EXPECT_TRUE(composite->HasSubNodes());
    // A sub-node is found by the full property name or by its short name, and the node itself
    // answers to its own name.
    EXPECT_EQ(composite->SubNodeByName("Lcl Rotation"), children[1]);
    EXPECT_EQ(composite->SubNodeByName("S"), children[2]);
    EXPECT_EQ(composite->SubNodeByName("Transform"), composite);
    EXPECT_EQ(composite->SubNodeByName(""), nullptr);
    EXPECT_EQ(composite->SubNodeByName("Q"), nullptr);

    ASSERT_TRUE(children[1]->ConnectCurveAt(KeyedCurve({1.0f}), 0, false));
    ASSERT_TRUE(children[2]->ConnectCurveAt(KeyedCurve({1.0f, 2.0f, 3.0f}), 2, false));
    // The name sends the query to the scaling child; the composite has no such channel itself.
    EXPECT_EQ(composite->CurveCount(2, "S"), 1);
    // Without the flag only the node's own channels are searched; with it the search goes down
    // into the children.
    EXPECT_FALSE(composite->HasCurves(false));
    EXPECT_TRUE(composite->HasCurves(true));

    // The single key of the rotation adds nothing to the interval.
    FbxTimeRange range(FbxTimeValue(500), FbxTimeValue(600));
    // The scaling keys lie at ticks 0, 1000 and 2000, which gives the interval 0 to 2000.
    EXPECT_TRUE(composite->AnimationInterval(range));
    EXPECT_EQ(range.Start().Ticks(), 0);
    EXPECT_EQ(range.Stop().Ticks(), 2000);
    FbxTimeRange untouched(FbxTimeValue(500), FbxTimeValue(600));
    // When nothing is found, the caller's range must be left as it was.
    EXPECT_FALSE(children[1]->AnimationInterval(untouched));
    EXPECT_EQ(untouched.Start().Ticks(), 500);
}

// Curve nodes linked in a loop (a file decides the links): every walk
// through the sub-nodes ends, and still finds what lies in the loop.
TEST_F(AnimCurveNodeTest, SubNodeWalksEndOnALoop) {
    FbxAnimCurveNode* outer = FbxAnimCurveNode::CreateIn(scene, "Transform");
    FbxAnimCurveNode* inner =
        FbxAnimCurveNode::CreateTypedNode(AddProperty("Lcl Scaling", "Lcl Scaling"), scene);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(outer->RootProperty().LinkSourceObject(inner));
    ASSERT_TRUE(inner->RootProperty().LinkSourceObject(outer));
    // Confirm that the loop is really closed, since the checks below mean little otherwise.
    ASSERT_EQ(inner->SubNodeAt(0), outer);

    // A name that is not there forces the walk through every node of the loop, the case in which
    // it could run for ever.
    EXPECT_EQ(outer->SubNodeByName("Q"), nullptr);
    EXPECT_EQ(FbxAnimCurveNode::FindSubNode(inner, "Q"), nullptr);
    EXPECT_EQ(outer->SubNodeByName("S"), inner);
    // No curve exists yet, so there is no early hit to end these two walks either.
    EXPECT_FALSE(outer->HasCurves(true));
    FbxTimeRange range(FbxTimeValue(500), FbxTimeValue(600));
    EXPECT_FALSE(outer->AnimationInterval(range));

    ASSERT_TRUE(inner->ConnectCurveAt(KeyedCurve({1.0f, 2.0f}), 1, false));
    // The curve hangs on the inner node, so the outer one finds it through the link and the inner
    // one directly.
    EXPECT_TRUE(outer->HasCurves(true));
    EXPECT_TRUE(inner->HasCurves(true));
    EXPECT_TRUE(outer->AnimationInterval(range));
    EXPECT_EQ(range.Start().Ticks(), 0);
    EXPECT_EQ(range.Stop().Ticks(), 1000);
}

}  // namespace
}  // namespace rezida

namespace rezida {
namespace {

// Adds rotation nodes with known motion to the node fixture, so that expected angles can be worked
// out by hand.
class CurveNodeMirrorTest : public AnimCurveNodeTest {
protected:
    // A rotation curve node whose channels move linearly from `from` to `to`
    // degrees over one second.
    FbxAnimCurveNode* Rotation(const FbxVec3& from, const FbxVec3& to) {
        const FbxPropertyRef rotation = AddProperty("Lcl Rotation", "Lcl Rotation");
        FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(rotation, scene);
        EXPECT_NE(node, nullptr);
        for (int axis = 0; axis < 3; ++axis) {
            auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(node->CreateCurveAt("R", axis));
            EXPECT_NE(curve, nullptr);
            curve->SetKeyValue(curve->InsertKey(FbxTimeValue(0)), static_cast<float>(from[axis]));
            curve->SetKeyValue(curve->InsertKey(Second()), static_cast<float>(to[axis]));
            // With both keys linear, the value at half a second is the mean of the two ends.
            curve->SetKeyInterpolation(0, KFCurveKeyAttr::Linear);
            curve->SetKeyInterpolation(1, KFCurveKeyAttr::Linear);
        }
        return node;
    }
    static FbxTimeValue Second() { return FbxTimeValue(FbxTimeValue::kTicksPerSecond); }
    static FbxTimeValue HalfSecond() { return FbxTimeValue(FbxTimeValue::kTicksPerSecond / 2); }
};

TEST_F(CurveNodeMirrorTest, QuaternionModesInterpolateTheRotation) {
    struct Case {
        int mode;
        double to;
        double half;
    };
    // Mode 0 runs each channel on its own, so 0 to 270 passes 135 halfway. Mode 2 turns the
    // shorter way: 270 degrees is the same pose as -90, so the midpoint is -45.
    const Case cases[] = {{0, 90, 45}, {0, 270, 135}, {2, 90, 45}, {2, 270, -45}};
    for (const Case& c : cases) {
        FbxAnimCurveNode* node = Rotation(FbxVec3(0, 0, 0), FbxVec3(0, 0, c.to));
        ASSERT_TRUE(node->QuaternionMode(c.mode));
        double out[3];
        node->Evaluate(out, HalfSecond());
        EXPECT_NEAR(out[0], 0, 1e-6) << c.mode << " " << c.to;
        EXPECT_NEAR(out[1], 0, 1e-6) << c.mode << " " << c.to;
        EXPECT_NEAR(out[2], c.half, 1e-4) << c.mode << " " << c.to;
        // Evaluating builds the mirror for a quaternion mode, while mode 0 reads the channels
        // directly and builds none.
        EXPECT_EQ(node->CurveChannel() != nullptr, c.mode != 0);
    }
}

TEST_F(CurveNodeMirrorTest, ModesOutsideTheRangeAreRefused) {
    FbxAnimCurveNode* node = Rotation(FbxVec3(0, 0, 0), FbxVec3(0, 0, 90));
    ASSERT_TRUE(node->QuaternionMode(2));
    EXPECT_FALSE(node->QuaternionMode(5));
    EXPECT_FALSE(node->QuaternionMode(-1));
    EXPECT_EQ(node->QuaternionModeOf(), 2);
    double out[3];
    // This evaluation builds the mirror, so that the next mode change has one to reach.
    node->Evaluate(out, HalfSecond());
    ASSERT_NE(node->CurveChannel(), nullptr);
    ASSERT_TRUE(node->QuaternionMode(3));
    // The mode is passed on to a mirror that already exists; otherwise it would go on
    // interpolating in the old mode.
    EXPECT_EQ(node->CurveChannel()->QuaternionMode(), 3);
}

TEST_F(CurveNodeMirrorTest, TheMirrorSharesTheCurvesKeyCurves) {
    FbxAnimCurveNode* node = Rotation(FbxVec3(0, 0, 0), FbxVec3(0, 0, 90));
    auto* z = dynamic_cast<FbxAnimCurveKFCurve*>(node->CurveAt(2, 0));
    ASSERT_NE(z, nullptr);
    ASSERT_TRUE(node->QuaternionMode(2));
    // The argument false asks for the tree to be built if there is none yet.
    KFCurveChannel* tree = node->BuildCurveChannel(false);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->ChildCount(), 3);
    // The tree holds the very same key curve, not a copy, so both sides see every edit.
    EXPECT_EQ(tree->Child(2)->Curve(), z->KeyCurve());
    EXPECT_EQ(tree->Type(), KFCurveChannelType::FixedType(KFCurveChannelType::kLclRotationType));
    EXPECT_EQ(tree->LayerType(), KFCurveChannel::kRotation);

    // Editing a curve after an evaluation shows at the same time.
    double out[3];
    node->Evaluate(out, HalfSecond());
    EXPECT_NEAR(out[2], 45, 1e-4);
    // The midpoint moves from 45 to 90 at an unchanged time, so a result remembered from the last
    // evaluation must not be reused.
    z->SetKeyValue(1, 180.0f);
    node->Evaluate(out, HalfSecond());
    EXPECT_NEAR(out[2], 90, 1e-4);

    // The mirror lets go of a curve that leaves its channel; the channel's
    // own value stands in, and nothing is freed twice.
    node->SetChannelValueAt(2, 30.0);
    z->Dispose();
    // Disposing of the curve drops the whole mirror, and the next evaluation has to work without
    // that curve.
    EXPECT_EQ(node->CurveChannel(), nullptr);
    node->Evaluate(out, HalfSecond());
    EXPECT_NEAR(out[2], 30, 1e-4);

    // Dropping the mirror leaves the animation curves whole.
    auto* x = dynamic_cast<FbxAnimCurveKFCurve*>(node->CurveAt(0, 0));
    ASSERT_NE(x, nullptr);
    node->DropCurveChannel();
    // The two keys are still there, so the mirror did not free a key curve that belongs to the
    // animation curve.
    EXPECT_EQ(x->KeyCount(), 2);
}

TEST_F(CurveNodeMirrorTest, ChannelsWithoutCurvesGetCurvesOfTheMirror) {
    const FbxPropertyRef translation = AddProperty("Lcl Translation", "Lcl Translation");
    ASSERT_TRUE(translation.SetVec3(FbxVec3(1, 2, 3)));
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(translation, scene);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->QuaternionMode(1));
    KFCurveChannel* tree = node->BuildCurveChannel(false);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Type(), KFCurveChannelType::FixedType(KFCurveChannelType::kTranslationType));
    // No curve was connected, yet the mirror's child has one, made for it with the channel's value
    // 2 as its default.
    ASSERT_NE(tree->Child(1)->Curve(), nullptr);
    EXPECT_FLOAT_EQ(tree->Child(1)->Curve()->DefaultValue(), 2.0f);
    double out[3];
    node->Evaluate(out, HalfSecond());
    EXPECT_DOUBLE_EQ(out[1], 2.0);

    tree->Child(1)->Curve()->SetDefaultValue(7.0f);
    // An edit to the mirror's curve is carried back to the channel by this call, here the new
    // default 7.
    node->SyncChannelValuesFromCurves();
    EXPECT_FLOAT_EQ(node->ChannelValueAt(1, 0.0f), 7.0f);
    // With the flag cleared the curve counts as not the mirror's own: it is
    // unbound, not freed, when the mirror goes (so its owner must free it).
    KFCurve* own = tree->Child(0)->Curve();
    node->ClearInternalCurveFlag(0);
    node->ReleaseCurveChannel();
    KFCurve::Delete(own);
    // Releasing empties the mirror but keeps the tree, so the same pointer comes back. After the
    // drop there is none, and with true the call returns null instead of building one.
    EXPECT_EQ(node->BuildCurveChannel(true), tree);
    node->DropCurveChannel();
    EXPECT_EQ(node->BuildCurveChannel(true), nullptr);
}

TEST_F(CurveNodeMirrorTest, CollectingTheCurvesOfAnObject) {
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "stack");
    FbxAnimLayer* base = FbxAnimLayer::CreateIn(scene, "base");
    FbxAnimLayer* second = FbxAnimLayer::CreateIn(scene, "second");
    // The order of these links is the order of the layers, and the collected curves are expected
    // to follow it.
    ASSERT_TRUE(FbxPropertyRef::RootOf(stack).LinkSourceObject(base));
    ASSERT_TRUE(FbxPropertyRef::RootOf(stack).LinkSourceObject(second));
    const FbxPropertyRef value = AddProperty("Value", "Number");
    ASSERT_TRUE(value.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
    // The node of the second layer is made first on purpose, so that creation order and layer
    // order differ.
    FbxAnimCurveNode* inSecond = second->CreateCurveNode(value);
    FbxAnimCurveNode* inBase = base->CreateCurveNode(value);
    ASSERT_NE(inSecond, nullptr);
    ASSERT_NE(inBase, nullptr);
    FbxAnimCurve* secondCurve = inSecond->CreateCurveAt("Value", 0);
    FbxAnimCurve* baseCurve = inBase->CreateCurveAt("Value", 0);
    FbxAnimCurve* extra = FbxAnimCurve::Create(manager, "extra");
    ASSERT_TRUE(inBase->ConnectCurveAt(extra, 0, false));

    FbxDynArray<FbxAnimCurve*> curves;
    FbxAnimCurveNode::CollectObjectCurves(owner, stack, curves);
    // The base layer gives its two curves in the order they were connected, then the second layer
    // gives its one.
    ASSERT_EQ(curves.Count(), 3);
    EXPECT_EQ(curves[0], baseCurve);
    EXPECT_EQ(curves[1], extra);
    EXPECT_EQ(curves[2], secondCurve);

    FbxDynArray<FbxAnimCurve*> all;
    // The array starts with an entry to show that collecting replaces the contents. If the entry
    // were kept, it would still stand first.
    ASSERT_TRUE(all.Append(extra));
    stack->CollectCurves(all);
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(all[0], baseCurve);
    EXPECT_EQ(all[2], secondCurve);
    curves.Release();
    all.Release();
}

}  // namespace
}  // namespace rezida
