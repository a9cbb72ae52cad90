#include "animation/eval/anim_eval_classic.h"

#include <gtest/gtest.h>

#include "animation_test_support.h"
#include "object/class_info.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using testing::AnimationTest;
using AnimEvalClassicTest = AnimationTest;

TEST_F(AnimEvalClassicTest, RegisteredBelowTheEvaluatorBase) {
    const FbxClassInfo* classId = FbxAnimEvalClassic::StaticClassId();
    ASSERT_NE(classId, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(classId), "FbxAnimEvalClassic");
    EXPECT_EQ(FbxClassInfo::Parent(classId), FbxAnimEvaluator::StaticClassId());
    EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), "AnimationEvaluator");
    EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), "AnimEvaluator::");
}

TEST_F(AnimEvalClassicTest, CreationWithAndWithoutContainer) {
    FbxAnimEvalClassic* loose = FbxAnimEvalClassic::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    EXPECT_NE(loose->Cache(), nullptr);
    EXPECT_TRUE(loose->TestObjectFlag(FbxObject::kFlagCreated));
    EXPECT_FALSE(loose->TestObjectFlag(FbxObject::kFlagLegacyReader));
    EXPECT_EQ(FbxPropertyRef::RootOf(loose).CountDestinationObjects(), 0);

    EXPECT_EQ(FbxAnimEvalClassic::CreateIn(nullptr, "none"), nullptr);
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxAnimEvalClassic* held = FbxAnimEvalClassic::CreateIn(scene, "held");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(held));
}

TEST_F(AnimEvalClassicTest, SceneAndManagerMakeTheirEvaluatorsOfThisClass) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    auto* own = dynamic_cast<FbxAnimEvalClassic*>(scene->Evaluator());
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->NameText(), "DuvIriSceneEvaluator");
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(own));
    scene->DropAllMembers();
    EXPECT_EQ(scene->Evaluator(), own) << "a clear keeps the evaluator";
    EXPECT_TRUE(FbxPropertyRef::RootOf(scene).HasSourceObject(own));

    auto* fallback = dynamic_cast<FbxAnimEvalClassic*>(manager->DefaultEvaluator());
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->NameText(), "DuvIriDefaultEvaluator");
    EXPECT_TRUE(fallback->TestObjectFlag(FbxObject::kFlagSystem));
    EXPECT_NE(fallback, own);

    // The scene never keeps an evaluator that is gone; a clear makes another.
    own->Dispose();
    EXPECT_EQ(scene->Evaluator(), nullptr);
    scene->DropAllMembers();
    EXPECT_NE(dynamic_cast<FbxAnimEvalClassic*>(scene->Evaluator()), nullptr);
}

// Nothing is computed yet: a record must never pass for an evaluated one.
TEST_F(AnimEvalClassicTest, LeavesRecordsUnevaluated) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    FbxAnimEvaluator* evaluator = scene->Evaluator();
    ASSERT_NE(evaluator, nullptr);
    const FbxNodeEvalRecord& record = evaluator->NodeState(*node, FbxTimeValue(0), 0, false, false);
    EXPECT_FALSE(record.evaluated);
    EXPECT_TRUE(record.global.IsIdentity(0.0));
    EXPECT_FALSE(evaluator->PropertyState(node->Property(FbxNodeProperty::kVisibility),
                                          FbxTimeValue(0), false)
                     .evaluated);
}

}  // namespace
}  // namespace rezida
