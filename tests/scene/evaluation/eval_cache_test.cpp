/*
 * Exercises the evaluation cache without an evaluator: the tests set the evaluated flags
 * themselves and then watch which calls clear them. Records are made on first request and handed
 * out by reference, so a test can hold one and see a later time change or invalidation reach it.
 * Curve node lookups come in two forms: CurveNodeFor remembers its hits per property and layer,
 * while the static CurveNodeInLayer needs no cache object. The last test repeats the main calls
 * under failing allocations, where the answers must still hold.
 */
#include "scene/evaluation/eval_cache.h"

#include <gtest/gtest.h>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "nodes/node_test_support.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::NodeTest;

class EvalCacheTest : public NodeTest {};

TEST_F(EvalCacheTest, NodeRecordsLastAcrossTimes) {
    FbxEvalCache cache;
    EXPECT_EQ(cache.Time(), FbxEvalCache::kNoTime);
    FbxNode* node = MakeNode("node");
    FbxNodeEvalRecord& record = cache.NodeRecord(*node);
    EXPECT_FALSE(record.evaluated);
    // The addresses are compared, not the contents: the record refers to the node's own transform
    // data, so it holds no second copy that could go out of step.
    EXPECT_EQ(record.transformData, &node->TransformData());
    EXPECT_TRUE(record.global.IsIdentity(0.0));
    // A fresh record has zero scaling beside an identity matrix, so its vectors are no usable
    // defaults; a reader has to check evaluated first.
    EXPECT_VEC4_EQ(record.scaling, FbxVec4(0, 0, 0, 0));
    record.evaluated = true;
    EXPECT_EQ(&cache.NodeRecord(*node), &record);
    EXPECT_TRUE(cache.NodeRecord(*node).evaluated);
    EXPECT_EQ(cache.FindNodeRecord(node), &record);

    // Every time change, even to the same time, flags every record stale.
    cache.SetTime(FbxTimeValue(100));
    EXPECT_FALSE(record.evaluated);
    record.evaluated = true;
    cache.SetTime(FbxTimeValue(100));
    EXPECT_FALSE(record.evaluated);
    EXPECT_EQ(cache.Time(), FbxTimeValue(100));

    // From here on the test asks through FindNodeRecord, which returns null instead of making a
    // record, and no longer touches the reference it held.
    cache.ForgetNode(node);
    EXPECT_EQ(cache.FindNodeRecord(node), nullptr);
    // Makes a record again so that Reset has one to drop; otherwise the null below would already
    // follow from ForgetNode.
    cache.NodeRecord(*node);
    cache.Reset();
    EXPECT_EQ(cache.Time(), FbxEvalCache::kNoTime);
    EXPECT_EQ(cache.FindNodeRecord(node), nullptr);
}

TEST_F(EvalCacheTest, PropertyRecordsHoldAValueOfTheirKind) {
    FbxEvalCache cache;
    FbxNode* node = MakeNode("node");
    const FbxPropertyRef& translation = node->Property(FbxNodeProperty::kLclTranslation);
    FbxPropertyEvalRecord& record = cache.PropertyRecord(translation);
    ASSERT_NE(record.Value(), nullptr);
    EXPECT_EQ(record.Value()->Kind(), FbxValueKind::kVector);
    record.evaluated = true;
    const FbxPropertyRef& visibility = node->Property(FbxNodeProperty::kVisibility);
    FbxPropertyEvalRecord& other = cache.PropertyRecord(visibility);
    other.evaluated = true;
    // Invalidate reaches only the named property, whereas the time change below also clears the
    // flag of the other one.
    cache.Invalidate(translation);
    EXPECT_FALSE(record.evaluated);
    EXPECT_TRUE(other.evaluated);
    cache.SetTime(FbxTimeValue(1));
    EXPECT_FALSE(other.evaluated);
    // An empty reference still gets a record, but one without a value, so Value() can be null and
    // has to be tested before use.
    EXPECT_EQ(cache.PropertyRecord(FbxPropertyRef()).Value(), nullptr);
}

TEST_F(EvalCacheTest, CurveNodesAreFoundOnceAndForgottenOnInvalidation) {
    FbxEvalCache cache;
    FbxNode* node = MakeNode("node");
    auto* layer = Make<FbxAnimLayer>("layer");
    auto* otherLayer = Make<FbxAnimLayer>("other");
    const FbxPropertyRef& rotation = node->Property(FbxNodeProperty::kLclRotation);
    EXPECT_EQ(cache.CurveNodeFor(rotation, layer), nullptr);

    // A curve node in another layer only is not found; once in this layer,
    // it is found without any reset, since misses are not kept.
    auto* elsewhere = Make<FbxAnimCurveNode>("elsewhere", otherLayer);
    rotation.LinkSourceObject(elsewhere);
    EXPECT_EQ(cache.CurveNodeFor(rotation, layer), nullptr);
    auto* curveNode = Make<FbxAnimCurveNode>("R", layer);
    rotation.LinkSourceObject(curveNode);
    EXPECT_EQ(cache.CurveNodeFor(rotation, layer), curveNode);
    // The hit just kept for the first layer must not answer for this one: the same property has a
    // different curve node in each layer.
    EXPECT_EQ(cache.CurveNodeFor(rotation, otherLayer), elsewhere);

    // The hit is kept until the property is invalidated.
    rotation.UnlinkSourceObject(curveNode);
    // The unlinked curve node still exists, so the kept pointer is valid but out of date. Code
    // that changes a property's connections has to call Invalidate before it asks again.
    EXPECT_EQ(cache.CurveNodeFor(rotation, layer), curveNode);
    cache.Invalidate(rotation);
    EXPECT_EQ(cache.CurveNodeFor(rotation, layer), nullptr);
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(rotation, nullptr), nullptr);
}

// The answer is the same whichever list is the shorter: the property's
// curve nodes (one per layer of many) or the layer's members.
TEST_F(EvalCacheTest, TheCurveNodeInALayerIsThePropertysFirstWhicheverListIsShorter) {
    FbxNode* node = MakeNode("node");
    const FbxPropertyRef& rotation = node->Property(FbxNodeProperty::kLclRotation);
    const FbxPropertyRef& scaling = node->Property(FbxNodeProperty::kLclScaling);
    FbxAnimLayer* layers[6] = {};
    FbxAnimCurveNode* own[6] = {};
    for (int i = 0; i < 6; ++i) {
        layers[i] = Make<FbxAnimLayer>("layer");
        own[i] = Make<FbxAnimCurveNode>("R", layers[i]);
        ASSERT_TRUE(rotation.LinkSourceObject(own[i]));
    }
    // Layer 1 also holds another property's curve node and an unlinked one.
    auto* other = Make<FbxAnimCurveNode>("S", layers[1]);
    ASSERT_TRUE(scaling.LinkSourceObject(other));
    Make<FbxAnimCurveNode>("loose", layers[1]);
    // Layer 2 holds a second curve node of the property, listed before the
    // first among its members but after it among the property's sources.
    auto* second = Make<FbxAnimCurveNode>("R2", nullptr);
    ASSERT_TRUE(layers[2]->RemoveMember(own[2]));
    ASSERT_TRUE(layers[2]->AddMember(second));
    ASSERT_TRUE(layers[2]->AddMember(own[2]));
    ASSERT_TRUE(rotation.LinkSourceObject(second));
    auto* empty = Make<FbxAnimLayer>("empty");
    // A layer of many curve nodes, with the property's in the middle.
    auto* crowded = Make<FbxAnimLayer>("crowded");
    FbxAnimCurveNode* middle = nullptr;
    for (int i = 0; i < 12; ++i) {
        auto* curveNode = Make<FbxAnimCurveNode>("many", crowded);
        if (i == 7) middle = curveNode;
    }
    ASSERT_TRUE(rotation.LinkSourceObject(middle));

    // By now rotation has eight of the curve nodes: the six in own, second and middle. Layers 0 to
    // 5 hold one to three curve nodes, so there the layer's list is the shorter; the crowded layer
    // holds twelve, which makes the property's list the shorter.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(rotation, layers[i]), own[i]) << i;
    }
    // Scaling has one curve node against three in layer 1, where own[1] and the loose one must be
    // passed over.
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(scaling, layers[1]), other);
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(scaling, layers[0]), nullptr);
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(rotation, empty), nullptr);
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(rotation, crowded), middle);
    // The unlinked curve node is still a member of layer 2, so membership alone is not enough; the
    // answer moves on to the property's next source in that layer.
    ASSERT_TRUE(rotation.UnlinkSourceObject(own[2]));
    EXPECT_EQ(FbxEvalCache::CurveNodeInLayer(rotation, layers[2]), second);
}

TEST_F(EvalCacheTest, FailedAllocationsStillAnswer) {
    FbxNode* node = MakeNode("node");
    auto* layer = Make<FbxAnimLayer>("layer");
    auto* curveNode = Make<FbxAnimCurveNode>("R", layer);
    const FbxPropertyRef& rotation = node->Property(FbxNodeProperty::kLclRotation);
    rotation.LinkSourceObject(curveNode);
    testing::ForEachFailedAllocation([&] {
        // Built inside the callback so that each run starts with nothing kept, while the node,
        // layer and link exist beforehand.
        FbxEvalCache cache;
        // The reference has to be usable, and to point at this node's data, even when a record
        // could not be allocated.
        FbxNodeEvalRecord& record = cache.NodeRecord(*node);
        EXPECT_EQ(record.transformData, &node->TransformData());
        EXPECT_FALSE(record.evaluated);
        cache.PropertyRecord(rotation);
        EXPECT_EQ(cache.CurveNodeFor(rotation, layer), curveNode);
        cache.SetTime(FbxTimeValue(3));
    });
}

}  // namespace
}  // namespace rezida
