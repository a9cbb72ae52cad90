// The curve-node operations of property handles.
#include <gtest/gtest.h>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation_test_support.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"

namespace rezida {
namespace {

using testing::AnimationTest;

// A scene with two stacks of one layer each and an object whose
// translation is animatable.
class PropertyCurveNodesTest : public AnimationTest {
protected:
    // The ASSERT macros return from SetUp on failure, and googletest then skips the test body, so
    // the tests use these pointers without checking them again.
    void SetUp() override {
        AnimationTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        // Created first and made active by no call here; a later test relies on the scene taking
        // this stack as its active one.
        stack = FbxAnimStack::CreateIn(scene, "Take 001");
        other = FbxAnimStack::CreateIn(scene, "Take 002");
        ASSERT_NE(stack, nullptr);
        ASSERT_NE(other, nullptr);
        layer = FbxAnimLayer::CreateIn(stack, "base");
        otherLayer = FbxAnimLayer::CreateIn(other, "base");
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(otherLayer, nullptr);
        FbxObject* owner = FbxObject::CreateIn(scene, "owner");
        ASSERT_NE(owner, nullptr);
        translation = owner->RootProperty().CreateChild(
            "Lcl Translation", FbxValueTypeRegistry::ByName("Lcl Translation"), "");
        ASSERT_TRUE(translation.IsUsable());
        // This flag is what separates the two properties: "Fixed" below goes without it and is
        // refused a curve node.
        ASSERT_TRUE(translation.ChangeFlag(FbxPropertyFlags::kAnimatable, true));
        // Three different values, so that a curve default taken from the wrong channel shows up: X
        // gives 1, Y gives 2, Z gives 3.
        ASSERT_TRUE(translation.SetVec3(FbxVec3(1.0, 2.0, 3.0)));
        fixed =
            owner->RootProperty().CreateChild("Fixed", FbxValueTypeRegistry::ByName("Number"), "");
        ASSERT_TRUE(fixed.IsUsable());
    }

    FbxScene* scene = nullptr;
    FbxAnimStack* stack = nullptr;
    FbxAnimStack* other = nullptr;
    FbxAnimLayer* layer = nullptr;
    FbxAnimLayer* otherLayer = nullptr;
    FbxPropertyRef translation;
    FbxPropertyRef fixed;
};

TEST_F(PropertyCurveNodesTest, AddedCurveNodeJoinsLayerAndProperty) {
    EXPECT_EQ(translation.AddAnimCurveNode(nullptr), nullptr);
    EXPECT_EQ(fixed.AddAnimCurveNode(layer), nullptr);
    // A refusal must leave nothing half connected, neither on the property nor on the layer.
    EXPECT_EQ(fixed.CountSourceObjects(), 0);
    EXPECT_EQ(layer->RootProperty().CountSourceObjects(), 0);

    FbxAnimCurveNode* node = translation.AddAnimCurveNode(layer);
    ASSERT_NE(node, nullptr);
    // Adding the node sets the kAnimated flag as well and connects the node twice: as a source of
    // the property and as a source of the layer's root property. Lookups by layer depend on both
    // ends.
    EXPECT_TRUE(translation.TestFlag(FbxPropertyFlags::kAnimated));
    EXPECT_TRUE(translation.HasSourceObject(node));
    EXPECT_TRUE(layer->RootProperty().HasSourceObject(node));
    EXPECT_EQ(node->ChannelCount(), 3);

    // A layer outside any scene makes nothing.
    FbxAnimLayer* loose = FbxAnimLayer::Create(manager, "loose");
    EXPECT_EQ(translation.AddAnimCurveNode(loose), nullptr);
}

TEST_F(PropertyCurveNodesTest, CurveNodeFoundByLayerCurrentLayerAndStack) {
    // The last argument asks for a missing node to be made. Without it the call is a pure lookup,
    // and even with it a null layer or an empty property handle gives null.
    EXPECT_EQ(translation.AnimCurveNodeIn(layer, false), nullptr);
    EXPECT_EQ(translation.AnimCurveNodeIn(nullptr, true), nullptr);
    EXPECT_EQ(FbxPropertyRef().AnimCurveNodeIn(layer, true), nullptr);

    FbxAnimCurveNode* node = translation.AnimCurveNodeIn(layer, true);
    ASSERT_NE(node, nullptr);
    // Asking for creation a second time returns the node already there, so repeated calls do not
    // pile up nodes in one layer.
    EXPECT_EQ(translation.AnimCurveNodeIn(layer, true), node);
    EXPECT_EQ(translation.AnimCurveNodeIn(otherLayer, false), nullptr);

    // The lookups below by current layer and by null stack resolve through the active stack, hence
    // this check first.
    ASSERT_EQ(scene->ActiveAnimStack(), stack);
    EXPECT_EQ(translation.AnimCurveNodeInCurrentLayer(false), node);
    // A null stack stands for the active one, so this gives the same node as naming the stack in
    // the next line.
    EXPECT_EQ(translation.AnimCurveNodeInStack(nullptr, false), node);
    EXPECT_EQ(translation.AnimCurveNodeInStack(stack, false), node);
    EXPECT_EQ(translation.AnimCurveNodeInStack(other, false), nullptr);

    // The other stack made current: its layer is searched, and asked for.
    scene->SetActiveAnimStack(other);
    EXPECT_EQ(translation.AnimCurveNodeInCurrentLayer(false), nullptr);
    // Creation follows the active stack: the new node lands in otherLayer, and the one in the
    // first stack stays a separate node.
    FbxAnimCurveNode* second = translation.AnimCurveNodeInCurrentLayer(true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, node);
    EXPECT_TRUE(otherLayer->RootProperty().HasSourceObject(second));
    EXPECT_EQ(translation.AnimCurveNodeInStack(other, false), second);

    // A property of a layer is searched in that layer itself.
    EXPECT_EQ(layer->weight.AnimCurveNodeInCurrentLayer(false), nullptr);
    // Both the stack passed in and the active stack are "Take 002" here, yet the node must land in
    // the layer that owns the weight property, which belongs to "Take 001".
    FbxAnimCurveNode* weightNode = layer->weight.AnimCurveNodeInStack(other, true);
    ASSERT_NE(weightNode, nullptr);
    EXPECT_TRUE(layer->RootProperty().HasSourceObject(weightNode));

    // Outside a scene nothing is found.
    FbxObject* outside = FbxObject::Create(manager, "outside");
    // Creation is asked for in both calls, so null here means that it was refused, not merely that
    // a lookup missed.
    EXPECT_EQ(outside->RootProperty().AnimCurveNodeInCurrentLayer(true), nullptr);
    EXPECT_EQ(outside->RootProperty().AnimCurveNodeInStack(nullptr, true), nullptr);
}

TEST_F(PropertyCurveNodesTest, ACurvePerChannel) {
    // The first call only looks and finds no node yet. The next two ask for creation but lack a
    // curve node name or a layer, which is refused.
    EXPECT_EQ(translation.AnimCurveFor(layer, "T", "X", false), nullptr);
    EXPECT_EQ(translation.AnimCurveFor(layer, "", "X", true), nullptr);
    EXPECT_EQ(translation.AnimCurveFor(nullptr, "T", "X", true), nullptr);

    FbxAnimCurve* curves[3] = {};
    const char* channels[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        curves[i] = translation.AnimCurveFor(layer, "T", channels[i], true);
        ASSERT_NE(curves[i], nullptr) << channels[i];
        // The channel the curve drives gives its default.
        EXPECT_EQ(curves[i]->DefaultValue(), static_cast<float>(i + 1));
        // The default must also reach the key curve behind the wrapper, since that is the object
        // read when keys are evaluated directly.
        auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curves[i]);
        ASSERT_NE(keyed, nullptr);
        EXPECT_EQ(keyed->KeyCurve()->DefaultValue(), static_cast<float>(i + 1));
    }
    EXPECT_NE(curves[0], curves[1]);
    EXPECT_NE(curves[1], curves[2]);
    FbxAnimCurveNode* node = translation.AnimCurveNodeIn(layer, false);
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Looking the curves up again without creation must give the same pointers, and the count
        // of one per channel shows that making Y and Z added nothing to X.
        EXPECT_EQ(translation.AnimCurveFor(layer, "T", channels[i], false), curves[i]);
        EXPECT_EQ(node->CurveAt(i, 0), curves[i]);
        EXPECT_EQ(node->CurveCount(i), 1);
    }
    // An empty channel name stands for the first channel; an unknown one
    // for none.
    EXPECT_EQ(translation.AnimCurveFor(layer, "T", "", false), curves[0]);
    EXPECT_EQ(translation.AnimCurveFor(layer, "T", "W", true), nullptr);
    // The curve node answers to the property's full name as well as to the short "T" it was looked
    // up by above.
    EXPECT_EQ(translation.AnimCurveFor(layer, "Lcl Translation", "Z", false), curves[2]);
}

TEST_F(PropertyCurveNodesTest, AnimatedOnlyWhereACurveHasKeys) {
    EXPECT_FALSE(translation.IsAnimatedIn(layer));
    EXPECT_FALSE(translation.IsAnimatedIn(nullptr));
    FbxAnimCurve* curve = translation.AnimCurveFor(layer, "T", "Y", true);
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(translation.IsAnimatedIn(layer));  // a curve without keys

    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    ASSERT_NE(keyed, nullptr);
    // InsertKey returns the index that SetKeyValue needs. One key on Y alone is enough to make the
    // whole property count as animated in this layer.
    keyed->SetKeyValue(keyed->InsertKey(FbxTimeValue(0)), 5.0f);
    EXPECT_TRUE(translation.IsAnimatedIn(layer));
    EXPECT_TRUE(translation.IsAnimatedIn(nullptr));
    EXPECT_FALSE(translation.IsAnimatedIn(otherLayer));
    EXPECT_FALSE(fixed.IsAnimatedIn(layer));

    scene->SetActiveAnimStack(other);
    // The key is still in the first layer; only the meaning of a null layer has moved, to the
    // layer of the newly active stack, which holds no curves for this property.
    EXPECT_FALSE(translation.IsAnimatedIn(nullptr));
}

}  // namespace
}  // namespace rezida
