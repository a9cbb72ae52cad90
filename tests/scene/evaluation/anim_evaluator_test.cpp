/*
 * Checks how node transforms and property values are computed on demand and kept in an evaluator's
 * cache. A node asks its scene's evaluator, or the manager's default one when it is in no scene.
 * Changing a value makes the affected records stale, and disposing of a node removes its record.
 * The tests observe this through the counters of TestEvaluator, which stand still when the cache
 * answers; they add up over a test, so the order of the queries is part of each expected number.
 */
#include "scene/evaluation/anim_evaluator.h"

#include <gtest/gtest.h>

#include "nodes/node_test_support.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"

namespace rezida {
namespace {

using testing::NodeTest;
using testing::TestEvaluator;
using testing::TestScene;
using P = FbxNodeProperty;

class AnimEvaluatorTest : public NodeTest {
protected:
    // Gives access to the counters. The cast yields null if the scene has no evaluator or one of
    // another type, so the scene has to come from MakeSceneWithEvaluator.
    TestEvaluator* EvaluatorOf(TestScene* scene) {
        return dynamic_cast<TestEvaluator*>(scene->Evaluator());
    }
};

TEST_F(AnimEvaluatorTest, IsAbstract) {
    // The class id is known to the manager, but creating an object of it gives null; only derived
    // evaluators can exist.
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
    // The local translation is answered from the record that the global transform made, so the
    // count stays at 1.
    node->LocalTranslationAt(a);
    EXPECT_EQ(evaluator->nodeEvaluations, 1);
    // The last argument forces an evaluation even though time a is cached.
    node->GlobalTransformAt(a, FbxNode::kSourcePivot, false, true);
    EXPECT_EQ(evaluator->nodeEvaluations, 2) << "forced";
    // Time b displaces a, so going back to a costs another evaluation: 2 + 1 + 1 = 4.
    node->GlobalTransformAt(b);
    node->GlobalTransformAt(a);
    EXPECT_EQ(evaluator->nodeEvaluations, 4) << "the cache holds one time only";
    EXPECT_EQ(evaluator->lastTime, a);
}

// The children's global matrices are built on the parent's: a change of the
// parent reaches them at once, and leaves other nodes alone.
TEST_F(AnimEvaluatorTest, SetPropertyInvalidatesTheNodeAndItsSubtree) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* parent = MakeNode("parent", scene);
    FbxNode* child = MakeNode("child", scene);
    FbxNode* grandchild = MakeNode("grandchild", scene);
    FbxNode* other = MakeNode("other", scene);
    parent->AppendChild(child);
    child->AppendChild(grandchild);
    grandchild->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, 1));
    const FbxTimeValue time(5);
    grandchild->GlobalTransformAt(time);
    other->GlobalTransformAt(time);
    // The query for the grandchild evaluates its parent and grandparent as well, which makes 3,
    // and the other node is the fourth.
    ASSERT_EQ(evaluator->nodeEvaluations, 4);

    parent->Property(P::kLclTranslation).SetVec3(FbxVec3(4, 5, 6));
    // The parent's new (4, 5, 6) plus the grandchild's own (0, 0, 1) gives (4, 5, 7).
    EXPECT_VEC4_EQ(grandchild->GlobalTransformAt(time).Translation(), FbxVec4(4, 5, 7, 0));
    other->GlobalTransformAt(time);
    // Three nodes of the subtree are evaluated again, 4 + 3 = 7, while the other node still comes
    // from the cache.
    EXPECT_EQ(evaluator->nodeEvaluations, 7);
}

// Each pivot set and each apply-target flag gives its own matrices: a record
// made one way is never handed out for another.
TEST_F(AnimEvaluatorTest, RecordsAreKeptPerPivotSetAndTargetFlag) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* node = MakeNode("node", scene);
    FbxNode* target = MakeNode("target", scene);
    ASSERT_TRUE(node->SetLookAtTarget(target));
    target->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, -5));
    node->SetRotationOffset(FbxNode::kDestinationPivot, FbxVec4(1, 0, 0, 1));
    const FbxTimeValue time(1);

    // Without the target flag the look-at has no effect, and the rotation offset belongs to the
    // destination set, so the source set still gives the exact identity.
    EXPECT_TRUE(node->GlobalTransformAt(time).IsIdentity(0.0));
    const int before = evaluator->nodeEvaluations;
    // The destination set moves the node; the look-at turns its x axis
    // towards -z.
    EXPECT_VEC4_EQ(node->GlobalTransformAt(time, FbxNode::kDestinationPivot).Translation(),
                   FbxVec4(1, 0, 0, 0));
    // Row 0 is the direction of the node's x axis. The target lies at (0, 0, -5) from a node at
    // the origin, so that direction is (0, 0, -1) and its z component is -1.
    EXPECT_NEAR(node->GlobalTransformAt(time, FbxNode::kSourcePivot, true).Element(0, 2), -1.0,
                1e-12);
    // One evaluation for the destination set, one for the source set with the target applied, and
    // one for the target node.
    EXPECT_EQ(evaluator->nodeEvaluations, before + 3) << "the target is evaluated once more";
    // All three variants are held side by side for the same time, so asking for them again in turn
    // evaluates nothing.
    node->GlobalTransformAt(time);
    node->GlobalTransformAt(time, FbxNode::kDestinationPivot);
    node->GlobalTransformAt(time, FbxNode::kSourcePivot, true);
    EXPECT_EQ(evaluator->nodeEvaluations, before + 3);
    // The destination set is put back after its evaluation.
    EXPECT_FALSE(node->TransformData().HasPivotFlag(FbxNodeTransformData::kRotationOffsetSet));
}

// A hierarchy of any depth is evaluated without a call per level on the
// stack, leaf first or root first.
TEST_F(AnimEvaluatorTest, DeepHierarchyIsEvaluatedWithoutRecursion) {
    constexpr int kDepth = 10000;
    // Built from the leaf up, so that no connection has ancestors to check;
    // outside a scene, whose member list would only slow the test down.
    FbxNode* leaf = MakeNode("leaf");
    FbxNode* top = leaf;
    // Each new link becomes the parent of the chain so far and moves it by 1 along x, so the leaf
    // ends up at x = 10000.
    for (int i = 0; i < kDepth; ++i) {
        FbxNode* node = MakeNode("link");
        node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
        ASSERT_TRUE(node->AppendChild(top));
        top = node;
    }
    EXPECT_VEC4_EQ(leaf->GlobalTransformAt(FbxTimeValue(1)).Translation(),
                   FbxVec4(kDepth, 0, 0, 0));
    // The top link now adds 2 instead of 1, so the leaf's x becomes 9999 + 2 = 10001.
    top->Property(P::kLclTranslation).SetVec3(FbxVec3(2, 0, 0));
    // Asks for the top first at a new time; the leaf is then evaluated with its root already done,
    // the opposite of the first query.
    EXPECT_VEC4_EQ(top->GlobalTransformAt(FbxTimeValue(2)).Translation(), FbxVec4(2, 0, 0, 0));
    EXPECT_VEC4_EQ(leaf->GlobalTransformAt(FbxTimeValue(2)).Translation(),
                   FbxVec4(kDepth + 1, 0, 0, 0));
}

TEST_F(AnimEvaluatorTest, LocalFromGlobalGivesTheLocalValuesBack) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* parent = MakeNode("parent", scene);
    FbxNode* node = MakeNode("node", scene);
    parent->AppendChild(node);
    // The parent moves and turns but does not scale. Uneven scaling in the parent could shear the
    // rotated child, and a sheared matrix cannot be split back into translation, rotation and
    // scaling.
    parent->Property(P::kLclTranslation).SetVec3(FbxVec3(3, -1, 2));
    parent->Property(P::kLclRotation).SetVec3(FbxVec3(20, 40, -10));
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    // A rotation can be written as more than one triple of Euler angles. These come back unchanged
    // because the middle axis of the ZXY order, X at 15 degrees, lies between -90 and 90.
    node->Property(P::kLclRotation).SetVec3(FbxVec3(15, -30, 60));
    node->Property(P::kLclScaling).SetVec3(FbxVec3(2, 1.5, 0.5));
    node->Property(P::kRotationOrder).SetInteger(FbxRotationOrder::kEulerZXY);
    node->Property(P::kPreRotation).SetVec3(FbxVec3(0, 90, 0));
    node->Property(P::kPostRotation).SetVec3(FbxVec3(10, 0, 0));
    node->Property(P::kRotationPivot).SetVec3(FbxVec3(0, 1, 0));
    node->Property(P::kScalingPivot).SetVec3(FbxVec3(1, 0, 0));
    node->Property(P::kRotationOffset).SetVec3(FbxVec3(0, 0, 4));
    node->Property(P::kRotationActive).SetBool(true);
    // Has to follow the last property change, so that the node's transform data agrees with all
    // the values set above.
    node->SyncTransformDataFromProperties();

    const FbxTimeValue time(0);
    const FbxAffine4 global = node->GlobalTransformAt(time);
    FbxVec4 t, r, s;
    // The result has to be the property values and not just the local matrix, so the parent's
    // transform, the pivots, the offset and the pre- and post-rotation must all be taken out of
    // the global matrix.
    scene->Evaluator()->LocalFromGlobal(t, r, s, *node, global, time, 0, false, false);
    const FbxVec4 expected[3] = {FbxVec4(1, 2, 3, 0), FbxVec4(15, -30, 60, 0),
                                 FbxVec4(2, 1.5, 0.5, 0)};
    const FbxVec4 actual[3] = {t, r, s};
    for (int v = 0; v < 3; ++v) {
        // Only x, y and z are compared; the fourth component is left out. The tolerance covers the
        // rounding of the way there and back.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[v][i], expected[v][i], 1e-9) << v;
    }
}

TEST_F(AnimEvaluatorTest, ClampedTimeStaysInTheActiveStackSpan) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxAnimEvaluator* evaluator = scene->Evaluator();
    EXPECT_EQ(evaluator->ClampedTime(FbxTimeValue(50)), FbxTimeValue(0)) << "no stack";
    // No call makes the stack the active one: creating it in the scene is enough for the clamping
    // below.
    FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "take");
    ASSERT_NE(stack, nullptr);
    stack->StoreLocalRange(FbxTimeRange(FbxTimeValue(10), FbxTimeValue(20)));
    // With the span 10 to 20, time 5 is raised to 10, 15 stays, and 25 is lowered to 20.
    EXPECT_EQ(evaluator->ClampedTime(FbxTimeValue(5)), FbxTimeValue(10));
    EXPECT_EQ(evaluator->ClampedTime(FbxTimeValue(15)), FbxTimeValue(15));
    EXPECT_EQ(evaluator->ClampedTime(FbxTimeValue(25)), FbxTimeValue(20));
    // The default evaluator belongs to no scene and cannot see the stack created above, so it
    // gives 0 although 15 lies within that stack's span.
    FbxAnimEvaluator* loose = MakeNode("loose")->Evaluator();
    EXPECT_EQ(loose->ClampedTime(FbxTimeValue(15)), FbxTimeValue(0)) << "no scene";
}

TEST_F(AnimEvaluatorTest, NodeOutsideAnySceneUsesTheDefaultEvaluator) {
    FbxNode* node = MakeNode("node");
    FbxAnimEvaluator* evaluator = node->Evaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator, manager->DefaultEvaluator());
    EXPECT_STREQ(evaluator->NameText(), "DuvIriDefaultEvaluator");
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(7, 0, 0));
    // An infinite time is accepted as a query time, and the node's set translation comes back as
    // it would at a finite one.
    EXPECT_VEC4_EQ(node->GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite)).Translation(),
                   FbxVec4(7, 0, 0, 0));
}

TEST_F(AnimEvaluatorTest, DestroyedEvaluatorLeavesItsScene) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    // A translation other than zero makes sure that the identity expected at the end cannot be the
    // node's own transform.
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    node->GlobalTransformAt(FbxTimeValue(0));
    scene->Evaluator()->Dispose();
    EXPECT_EQ(scene->Evaluator(), nullptr);
    // The node is still in a scene, so it gets null here and does not fall back to the default
    // evaluator as a node outside a scene does.
    EXPECT_EQ(node->Evaluator(), nullptr);
    EXPECT_TRUE(node->GlobalTransformAt(FbxTimeValue(0)).IsIdentity(0.0));
    // Without an evaluator the scaling is all zeros and not ones, while the global transform is
    // the identity. Callers cannot take this scaling for a neutral one.
    EXPECT_VEC4_EQ(node->LocalScalingAt(FbxTimeValue(0)), FbxVec4(0, 0, 0, 0));
}

TEST_F(AnimEvaluatorTest, DestroyedNodeLeavesTheCache) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    node->GlobalTransformAt(FbxTimeValue(0));
    FbxEvalCache* cache = scene->Evaluator()->Cache();
    ASSERT_NE(cache->FindNodeRecord(node), nullptr);
    // After Dispose the pointer serves only as a lookup key and must not be dereferenced.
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
    // The call on the scene's evaluator also returns the default evaluator, whose cache it empties
    // along with its own.
    EXPECT_EQ(scene->Evaluator()->ResetCaches(), fallback);
    // An emptied cache holds no time at all, so a query at time 1 cannot match what was there
    // before.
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
    // Resetting this one property drops its result although the value has not changed, so the same
    // query counts again.
    evaluator->ResetCache(visibility);
    evaluator->PropertyValue(visibility, FbxTimeValue(2), false);
    EXPECT_EQ(evaluator->propertyEvaluations, 2);
    // A reference to no property gives null instead of a value.
    EXPECT_EQ(evaluator->PropertyValue(FbxPropertyRef(), FbxTimeValue(2), false), nullptr);
}

// Reads the evaluated value as a double without forcing an evaluation. Both a missing value and a
// failed read give -1, which none of the compared values equals, so either failure shows in the
// caller's comparison.
double EvaluatedDouble(TestEvaluator* evaluator, const FbxPropertyRef& property,
                       FbxTimeValue time) {
    const FbxValueSlot* value = evaluator->PropertyValue(property, time, false);
    double result = -1.0;
    if (value == nullptr || !value->ReadAs(&result, FbxValueKind::kNumber)) return -1.0;
    return result;
}

// A changed value flags the property's record stale however other caches
// come to hold records and lose them again (emptied, destroyed).
TEST_F(AnimEvaluatorTest, AChangedValueIsEvaluatedAgainWhateverOtherCachesHold) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* node = MakeNode("node", scene);
    const FbxPropertyRef& visibility = node->Property(P::kVisibility);
    const FbxTimeValue time(2);
    ASSERT_NE(evaluator->PropertyValue(visibility, time, false), nullptr);

    // The second scene has its own evaluator and cache. Its records come and go below, and that
    // must not stop changes from reaching the record in the first cache.
    TestScene* other = MakeSceneWithEvaluator("other");
    FbxNode* otherNode = MakeNode("other node", other);
    ASSERT_NE(EvaluatorOf(other)->PropertyValue(otherNode->Property(P::kVisibility), time, false),
              nullptr);
    // Empties the other scene's cache, twice: the second finds it empty.
    other->Evaluator()->Cache()->Reset();
    other->Evaluator()->Cache()->Reset();
    // Quarters are exact in binary, so the results can be compared with EXPECT_EQ. Each step uses
    // a new value, so a stale result would show.
    const double values[] = {0.25, 0.5, 0.75};
    visibility.SetDouble(values[0]);
    EXPECT_EQ(EvaluatedDouble(evaluator, visibility, time), values[0]);
    EXPECT_EQ(evaluator->propertyEvaluations, 2);

    // Destroys the other scene's evaluator with its cache empty.
    other->Dispose();
    visibility.SetDouble(values[1]);
    EXPECT_EQ(EvaluatedDouble(evaluator, visibility, time), values[1]);
    EXPECT_EQ(evaluator->propertyEvaluations, 3);

    // Once this cache is emptied too, a change has nothing to flag; the next
    // query evaluates anew all the same.
    scene->Evaluator()->Cache()->Reset();
    visibility.SetDouble(values[2]);
    EXPECT_EQ(EvaluatedDouble(evaluator, visibility, time), values[2]);
    // The first evaluation plus one for each of the three changes.
    EXPECT_EQ(evaluator->propertyEvaluations, 4);
}

// A changed node is evaluated again, and a destroyed node leaves the cache,
// however other caches come to hold node records and lose them again
// (forgotten, emptied, destroyed).
TEST_F(AnimEvaluatorTest, AChangedNodeIsEvaluatedAgainWhateverOtherCachesHold) {
    TestScene* scene = MakeSceneWithEvaluator("scene");
    TestEvaluator* evaluator = EvaluatorOf(scene);
    FbxNode* node = MakeNode("node", scene);
    const FbxTimeValue time(3);
    node->GlobalTransformAt(time);
    ASSERT_EQ(evaluator->nodeEvaluations, 1);
    // Moves the node along x and expects it evaluated anew at once.
    const auto moveAndEvaluate = [&](double x) {
        // Counts from the number before the move, so the check can follow any step below. Exactly
        // one evaluation must be added, and each call passes a different x so that an old matrix
        // would show as a wrong translation.
        const int before = evaluator->nodeEvaluations;
        node->Property(P::kLclTranslation).SetVec3(FbxVec3(x, 0, 0));
        EXPECT_VEC4_EQ(node->GlobalTransformAt(time).Translation(), FbxVec4(x, 0, 0, 0));
        EXPECT_EQ(evaluator->nodeEvaluations, before + 1) << x;
    };

    TestScene* other = MakeSceneWithEvaluator("other");
    // Belongs to the other scene's evaluator, so it must not be used once that scene has been
    // disposed of.
    FbxEvalCache* otherCache = other->Evaluator()->Cache();
    FbxNode* first = MakeNode("first", other);
    FbxNode* second = MakeNode("second", other);
    first->GlobalTransformAt(time);
    second->GlobalTransformAt(time);
    // The other cache loses its records one node at a time.
    first->Dispose();
    second->Dispose();
    moveAndEvaluate(1.0);

    // Emptied twice: the second finds it empty.
    MakeNode("third", other)->GlobalTransformAt(time);
    otherCache->Reset();
    otherCache->Reset();
    moveAndEvaluate(2.0);

    // Destroyed while it holds a record.
    MakeNode("fourth", other)->GlobalTransformAt(time);
    other->Dispose();
    moveAndEvaluate(3.0);

    FbxEvalCache* cache = scene->Evaluator()->Cache();
    // After all that happened to the other cache, the destruction of this node must still reach
    // the cache that holds its record. The address is kept only to look the record up.
    const FbxNode* gone = node;
    node->Dispose();
    EXPECT_EQ(cache->FindNodeRecord(gone), nullptr);
}

}  // namespace
}  // namespace rezida
