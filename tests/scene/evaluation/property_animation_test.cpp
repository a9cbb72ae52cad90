/*
 * Follows a property to the evaluator that computes its value: its scene's evaluator, the
 * manager's default one for a node outside a scene, or null for an empty reference. A counting
 * evaluator then tells a cached answer from a new computation. Order matters, since the scene's
 * evaluator is disposed last and the property has none afterwards.
 */
#include "object/properties/property_ref.h"

#include <gtest/gtest.h>

#include "nodes/node_test_support.h"

namespace rezida {
namespace {

using testing::NodeTest;
using testing::TestEvaluator;
using P = FbxNodeProperty;

using PropertyAnimationTest = NodeTest;

TEST_F(PropertyAnimationTest, PropertiesReachTheirOwnersEvaluator) {
    testing::TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* inScene = MakeNode("in", scene);
    FbxNode* loose = MakeNode("loose");
    const FbxPropertyRef visibility = inScene->Property(P::kVisibility);
    EXPECT_EQ(visibility.OwnerEvaluator(), scene->Evaluator());
    EXPECT_EQ(loose->Property(P::kVisibility).OwnerEvaluator(), manager->DefaultEvaluator());
    EXPECT_EQ(FbxPropertyRef().OwnerEvaluator(), nullptr);
    EXPECT_EQ(FbxPropertyRef().EvaluateAt(FbxTimeValue(0)), nullptr);

    // Evaluated once per time unless forced, through the evaluator's cache.
    auto* evaluator = dynamic_cast<TestEvaluator*>(scene->Evaluator());
    ASSERT_NE(evaluator, nullptr);
    FbxValueSlot* value = visibility.EvaluateAt(FbxTimeValue(3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(visibility.EvaluateAt(FbxTimeValue(3)), value);
    EXPECT_EQ(evaluator->propertyEvaluations, 1);
    // The time is unchanged, so only the force argument can raise the count from one to two.
    visibility.EvaluateAt(FbxTimeValue(3), true);
    EXPECT_EQ(evaluator->propertyEvaluations, 2);

    // A scene without an evaluator gives none, even with a default one.
    scene->Evaluator()->Dispose();
    EXPECT_EQ(visibility.OwnerEvaluator(), nullptr);
    EXPECT_EQ(visibility.EvaluateAt(FbxTimeValue(3)), nullptr);
}

}  // namespace
}  // namespace rezida
