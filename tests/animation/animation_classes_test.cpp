/*
 * Tests what the animation binding adds to the object system. One test follows the shared key
 * stores through the lives of two managers; the other builds a small animated scene and checks
 * that a node finds its curve node again, both for the key interval and for the quaternion mode.
 */
#include <gtest/gtest.h>

#include "animation/animation_classes.h"
#include "animation/curves/anim_curve.h"
#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_stores.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation_test_support.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

TEST(AnimationClasses, KeyStoresLiveFromTheFirstManagerToTheLast) {
    FbxSceneClasses::Bind();
    FbxAnimationClasses::Bind();
    // Holds only if no manager is alive in the process at this point, so a test that leaves one
    // behind makes this one fail.
    ASSERT_EQ(KFCurveKeyAttrStore::Instance(), nullptr);

    FbxObjectManager* first = FbxObjectManager::MakeManager();
    ASSERT_NE(first, nullptr);
    FbxObjectManager* second = FbxObjectManager::MakeManager();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(KFCurveKeyAttrStore::Instance(), nullptr);
    EXPECT_NE(KFCurveKeyBlockPool::Instance(), nullptr);

    // With the stores in place keys carry their own attributes, so a linear
    // segment interpolates instead of falling back to nothing.
    KFCurve* curve = KFCurve::Create();
    ASSERT_NE(curve, nullptr);
    FbxTimeValue zero;
    FbxTimeValue one;
    one.SetSeconds(1.0);
    FbxTimeValue half;
    half.SetSeconds(0.5);
    curve->AppendKey(zero, 0.0f);
    curve->AppendKey(one, 2.0f);
    curve->SetInterpolation(0, KFCurveKeyAttr::Linear);
    // Halfway between value 0 at 0 s and value 2 at 1 s, a linear segment gives 0 + 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ(curve->Evaluate(half), 1.0f);
    KFCurve::Delete(curve);

    // The manager that brought the stores into being goes first, showing that they last as long as
    // any manager does and not just their creator.
    first->Dispose();
    EXPECT_NE(KFCurveKeyAttrStore::Instance(), nullptr);
    second->Dispose();
    EXPECT_EQ(KFCurveKeyAttrStore::Instance(), nullptr);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance(), nullptr);
}

class AnimationClassesTest : public testing::AnimationTest {};

// The binding gives nodes their way to the curve nodes that animate them:
// the key interval of a stack's layer and the quaternion mode of rotations.
TEST_F(AnimationClassesTest, NodesReachTheCurveNodesThatAnimateThem) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "stack");
    FbxAnimLayer* layer = FbxAnimLayer::CreateIn(stack, "layer");
    ASSERT_NE(layer, nullptr);
    const FbxPropertyRef& rotation = node->Property(FbxNodeProperty::kLclRotation);
    FbxAnimCurveNode* curveNode = rotation.AddAnimCurveNode(layer);
    ASSERT_NE(curveNode, nullptr);
    FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "curve");
    ASSERT_NE(curve, nullptr);
    curve->InsertKey(FbxTimeValue(100));
    curve->InsertKey(FbxTimeValue(900));
    // One curve on a single channel is enough: its outer keys, 100 and 900, become the interval
    // expected below.
    ASSERT_TRUE(curveNode->ConnectCurveAt(curve, 1, false));

    FbxTimeRange range;
    ASSERT_TRUE(node->AnimationInterval(range, stack, 0));
    EXPECT_EQ(range, FbxTimeRange(FbxTimeValue(100), FbxTimeValue(900)));

    node->Property(FbxNodeProperty::kQuaternionInterpolate).SetInteger(3);
    // Carries the property value over to the curve node, so it has to run before the mode is
    // checked.
    node->SyncTransformDataFromProperties();
    EXPECT_EQ(curveNode->QuaternionModeOf(), 3);
}

}  // namespace
}  // namespace rezida
