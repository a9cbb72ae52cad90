#include <gtest/gtest.h>

#include "animation/animation_classes.h"
#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_stores.h"
#include "object/object_manager.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

TEST(AnimationClasses, KeyStoresLiveFromTheFirstManagerToTheLast) {
    FbxSceneClasses::Bind();
    FbxAnimationClasses::Bind();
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
    EXPECT_FLOAT_EQ(curve->Evaluate(half), 1.0f);
    KFCurve::Delete(curve);

    first->Dispose();
    EXPECT_NE(KFCurveKeyAttrStore::Instance(), nullptr);
    second->Dispose();
    EXPECT_EQ(KFCurveKeyAttrStore::Instance(), nullptr);
    EXPECT_EQ(KFCurveKeyBlockPool::Instance(), nullptr);
}

}  // namespace
}  // namespace rezida
