#include "scene/evaluation/anim_evaluator.h"

#include <gtest/gtest.h>

#include "nodes/node_test_support.h"

namespace rezida {
namespace {

using testing::NodeTest;
using testing::TestEvaluator;
using testing::TestScene;
using P = FbxNodeProperty;

class AnimEvaluatorTest : public NodeTest {
protected:
    TestEvaluator* EvaluatorOf(TestScene* scene) {
        return dynamic_cast<TestEvaluator*>(scene->Evaluator());
    }
};

TEST_F(AnimEvaluatorTest, IsAbstract) {
    EXPECT_EQ(manager->MakeObject(FbxAnimEvaluator::StaticClassId(), "e", nullptr, nullptr),
              nullptr);
}

TEST_F(AnimEvaluatorTest, EvaluatesEachNodeOncePerTime) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* node = MakeNode("node", scene);
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    ASSERT_EQ(node->Evaluator(), evaluator);

    const FbxTimeValue a(10), b(20);
    EXPECT_VEC4_EQ(node->GlobalTransformAt(a).Translation(), FbxVec4(1, 2, 3, 0));
    node->LocalTranslationAt(a);
    EXPECT_EQ(evaluator->nodeEvaluations, 1);
    node->GlobalTransformAt(a, FbxNode::kSourcePivot, false, true);
    EXPECT_EQ(evaluator->nodeEvaluations, 2) << "forced";
    node->GlobalTransformAt(b);
    node->GlobalTransformAt(a);
    EXPECT_EQ(evaluator->nodeEvaluations, 4) << "the cache holds one time only";
    EXPECT_EQ(evaluator->lastTime, a);
}

TEST_F(AnimEvaluatorTest, SetPropertyInvalidatesOnlyItsNode) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* parent = MakeNode("parent", scene);
    FbxNode* child = MakeNode("child", scene);
    parent->AppendChild(child);
    const FbxTimeValue time(5);
    parent->GlobalTransformAt(time);
    child->GlobalTransformAt(time);
    ASSERT_EQ(evaluator->nodeEvaluations, 2);

    parent->Property(P::kLclTranslation).SetVec3(FbxVec3(4, 5, 6));
    EXPECT_VEC4_EQ(parent->GlobalTransformAt(time).Translation(), FbxVec4(4, 5, 6, 0));
    child->GlobalTransformAt(time);
    EXPECT_EQ(evaluator->nodeEvaluations, 3);
}

TEST_F(AnimEvaluatorTest, NodeOutsideAnySceneUsesTheDefaultEvaluator) {
    FbxNode* node = MakeNode("node");
    FbxAnimEvaluator* evaluator = node->Evaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator, manager->DefaultEvaluator());
    EXPECT_STREQ(evaluator->NameText(), "DuvIriDefaultEvaluator");
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(7, 0, 0));
    EXPECT_VEC4_EQ(node->GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite)).Translation(),
                   FbxVec4(7, 0, 0, 0));
}

TEST_F(AnimEvaluatorTest, DestroyedEvaluatorLeavesItsScene) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    node->GlobalTransformAt(FbxTimeValue(0));
    scene->Evaluator()->Dispose();
    EXPECT_EQ(scene->Evaluator(), nullptr);
    EXPECT_EQ(node->Evaluator(), nullptr);
    EXPECT_TRUE(node->GlobalTransformAt(FbxTimeValue(0)).IsIdentity(0.0));
    EXPECT_VEC4_EQ(node->LocalScalingAt(FbxTimeValue(0)), FbxVec4(0, 0, 0, 0));
}

TEST_F(AnimEvaluatorTest, DestroyedNodeLeavesTheCache) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    node->GlobalTransformAt(FbxTimeValue(0));
    FbxEvalCache* cache = scene->Evaluator()->Cache();
    ASSERT_NE(cache->FindNodeRecord(node), nullptr);
    const FbxNode* gone = node;
    node->Dispose();
    EXPECT_EQ(cache->FindNodeRecord(gone), nullptr);
}

TEST_F(AnimEvaluatorTest, ResetCachesEmptiesThisAndTheDefaultEvaluator) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* inScene = MakeNode("in", scene);
    FbxNode* loose = MakeNode("loose");
    inScene->GlobalTransformAt(FbxTimeValue(1));
    loose->GlobalTransformAt(FbxTimeValue(1));
    FbxAnimEvaluator* fallback = loose->Evaluator();
    EXPECT_EQ(scene->Evaluator()->ResetCaches(), fallback);
    EXPECT_EQ(scene->Evaluator()->Cache()->Time(), FbxEvalCache::kNoTime);
    EXPECT_EQ(fallback->Cache()->FindNodeRecord(loose), nullptr);
}

TEST_F(AnimEvaluatorTest, PropertyValuesAreEvaluatedOncePerTime) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* node = MakeNode("node", scene);
    const FbxPropertyRef& visibility = node->Property(P::kVisibility);
    ASSERT_NE(evaluator->PropertyValue(visibility, FbxTimeValue(2), false), nullptr);
    evaluator->PropertyValue(visibility, FbxTimeValue(2), false);
    EXPECT_EQ(evaluator->propertyEvaluations, 1);
    evaluator->ResetCache(visibility);
    evaluator->PropertyValue(visibility, FbxTimeValue(2), false);
    EXPECT_EQ(evaluator->propertyEvaluations, 2);
    EXPECT_EQ(evaluator->PropertyValue(FbxPropertyRef(), FbxTimeValue(2), false), nullptr);
}

}  // namespace
}  // namespace rezida
