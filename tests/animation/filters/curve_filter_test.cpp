// The base of the filters over animation curves: the gathering forms, the
// key range of the span, the unroll offsets, and the time shift and scale
// filter.
#include "animation/filters/curve_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "filters/filter_test_support.h"
#include "foundation/containers/result.h"
#include "scene/nodes/node.h"

namespace rezida::testing {

// Creates a scene node, a stack and a layer, keeps them in the fixture for the stack and object
// forms, and returns a curve node for the property. Each channel gets a curve even when the key
// list is empty, so a test can have curves without keys. A second call replaces the three fixture
// members.
FbxAnimCurveNode* FilterTest::TransformNode(
    const char* property,
    std::initializer_list<std::pair<double, std::initializer_list<float>>> keys,
    std::uint32_t flags) {
    node = FbxNode::CreateIn(scene, "node");
    stack = FbxAnimStack::CreateIn(scene, "Take");
    layer = FbxAnimLayer::CreateIn(scene, "Base");
    // The link puts the layer under the stack. Without it the stack form of a filter could not get
    // from the stack to these curves.
    EXPECT_TRUE(FbxPropertyRef::RootOf(stack).LinkSourceObject(layer));
    FbxAnimCurveNode* curveNode = layer->CreateCurveNode(node->PropertyByName(property));
    EXPECT_NE(curveNode, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and null goes back to the caller to check.
    if (curveNode == nullptr) return nullptr;
    for (int c = 0; c < curveNode->ChannelCount(); ++c) {
        auto* curve =
            dynamic_cast<FbxAnimCurveKFCurve*>(curveNode->CreateCurveAt(curveNode->NameText(), c));
        EXPECT_NE(curve, nullptr);
        for (const auto& [seconds, values] : keys) {
            // The values are indexed by channel without a check, so each entry needs at least as
            // many values as the node has channels.
            curve->KeyCurve()->AddKey(Sec(seconds), Record(seconds, values.begin()[c], flags));
        }
    }
    return curveNode;
}

namespace {

using CurveFilterTest = FilterTest;

TEST_F(CurveFilterTest, KeyRangeOfTheSpanBracketsIt) {
    FbxAnimCurveKFCurve* curve = Curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    FbxAnimCurveKFCurve* empty = Curve({});
    FbxCurveFilterTimeShiftScale filter;
    // With no span set, the range covers the whole curve. A curve without keys gives -1 from both
    // ends, which callers must not use as an index.
    EXPECT_EQ(filter.FirstKeyInRange(*curve), 0);
    EXPECT_EQ(filter.LastKeyInRange(*curve), 4);
    EXPECT_EQ(filter.FirstKeyInRange(*empty), -1);
    EXPECT_EQ(filter.LastKeyInRange(*empty), -1);
    // The span is a single time between keys 2 and 3. The range widens outwards to the key before
    // and the key after, so it is not empty.
    filter.SetStart(Sec(2.5));
    filter.SetStop(Sec(2.5));
    EXPECT_EQ(filter.FirstKeyInRange(*curve), 2);
    EXPECT_EQ(filter.LastKeyInRange(*curve), 3);
    // A span wider than the curve is cut to its first and last keys.
    filter.SetStart(Sec(-10));
    filter.SetStop(Sec(10));
    EXPECT_EQ(filter.FirstKeyInRange(*curve), 0);
    EXPECT_EQ(filter.LastKeyInRange(*curve), 4);
}

TEST_F(CurveFilterTest, UnrollDeltaGivesTheOffsetsToTheNearestTriple) {
    struct Case {
        FbxVec4 value;
        FbxVec4 reference;
        FbxVec4 out;
        bool flipped;
    };
    // The output is what to add to the value. For 350 against 0 it is -360, giving -10. For 10
    // against 700 it is 720, giving 730, which is 30 away, while 370 would be 330 away.
    const Case cases[] = {
        {{0, 0, 350, 0}, {0, 0, 0, 0}, {0, 0, -360, 0}, false},
        {{0, 0, 10, 0}, {0, 0, 700, 0}, {0, 0, 720, 0}, false},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        // (0, 80, 0) is the other form of (180, 100, 180): y comes back as
        // out.y - y.
        {{0, 80, 0, 0}, {180, 100, 180, 0}, {180, 180, 180, 0}, true},
    };
    for (const Case& c : cases) {
        FbxVec4 out;
        EXPECT_EQ(FbxCurveFilter::UnrollDelta(0, out, c.value, c.reference), c.flipped);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << i;
    }
}

TEST_F(CurveFilterTest, TimeShiftAndScaleMovesEveryKey) {
    struct Case {
        double shift;
        double scale;
        std::vector<double> expected;  // empty: refused
    };
    // In the first case the key at 1 goes to (1 + 1) * 2 = 4; scaling first would give 3. A scale
    // of zero or less counts as no scale, so together with a zero shift nothing is left to do and
    // the filter refuses, just as for a scale of 1.
    const Case cases[] = {
        {1.0, 2.0, {2, 4, 6}},      // the shift comes before the scale
        {0.5, 1.0, {0.5, 1.5, 2.5}},
        {1.0, 0.0, {1, 2, 3}},      // no scale at or below zero: the shift alone
        {1.0, -2.0, {1, 2, 3}},
        {0.0, 3.0, {0, 3, 6}},
        {0.0, 1.0, {}},
        {0.0, 0.0, {}},
        {0.0, -1.0, {}},
    };
    for (const Case& c : cases) {
        FbxAnimCurveKFCurve* curve = Curve({{0, 1}, {1, 2}, {2, 3}});
        FbxCurveFilterTimeShiftScale filter;
        // The span is not consulted.
        filter.SetStart(Sec(0.5));
        // If the span counted, the key at 2 would stay where it is, and the expected times would
        // not match.
        filter.SetStop(Sec(0.6));
        filter.SetShift(Sec(c.shift));
        filter.SetScale(c.scale);
        FbxResult status;
        const bool applied = filter.ApplyCurve(*curve, &status);
        EXPECT_EQ(applied, !c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_STREQ(status.Message(), "No key were changed by filter");
            EXPECT_EQ(Times(*curve), (std::vector<double>{0, 1, 2}));
            continue;
        }
        ASSERT_EQ(curve->KeyCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Times(*curve)[i], c.expected[i], 1e-9);
        // Only the times move; the values stay with their keys.
        EXPECT_EQ(Values(*curve), (std::vector<float>{1, 2, 3}));
    }
}

TEST_F(CurveFilterTest, TimeShiftOfACurveWithoutKeysOpensNoBatch) {
    FbxAnimCurveKFCurve* curve = Curve({});
    ListenerLog log;
    // The listener records what the curve reports, so an empty log proves that the refusal came
    // before any change was announced.
    ASSERT_TRUE(curve->KeyCurve()->AddListener(&ListenerLog::Listen, &log));
    FbxCurveFilterTimeShiftScale filter;
    filter.SetShift(Sec(1));
    FbxResult status;
    EXPECT_FALSE(filter.ApplyCurve(*curve, &status));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_STREQ(status.Message(), "No key to be filtered");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(filter.ApplyCurve(*curve, nullptr));
    // The log is a local variable, so the curve must let go of its address before the test ends.
    curve->KeyCurve()->RemoveListener(&ListenerLog::Listen, &log);
}

TEST_F(CurveFilterTest, TimeShiftGatheringFormsNeverFillTheStatus) {
    FbxAnimCurveKFCurve* keyed = Curve({{1, 0}});
    FbxAnimCurveKFCurve* empty = Curve({});
    FbxAnimCurve* curves[] = {keyed, empty};
    FbxCurveFilterTimeShiftScale filter;
    filter.SetShift(Sec(2));
    FbxResult status;
    // One changed curve is enough for true. The empty curve would be refused with a message by
    // ApplyCurve, but here the status keeps its code of 0.
    EXPECT_TRUE(filter.ApplyCurves(curves, 2, &status));
    EXPECT_EQ(status.Code(), 0);
    EXPECT_DOUBLE_EQ(keyed->KeyTime(0).Seconds(), 3.0);
    // The reset goes back to a shift of 0 and a scale of 1, the pair that changes nothing.
    filter.Reset();
    EXPECT_EQ(filter.Shift().Ticks(), 0);
    EXPECT_EQ(filter.Scale(), 1.0);
}

TEST_F(CurveFilterTest, GatheringFormsRefuseNullTargetsAndNodesWithoutKeys) {
    FbxAnimCurveNode* unkeyed = TransformNode("Lcl Translation", {});
    ASSERT_NE(unkeyed, nullptr);
    FbxCurveFilterTimeShiftScale filter;
    // A real shift is set, so the refusals below come from the targets and not from a filter with
    // nothing to do.
    filter.SetShift(Sec(1));
    FbxResult status;
    EXPECT_FALSE(filter.ApplyNode(unkeyed, &status));
    EXPECT_FALSE(filter.NeedApplyNode(unkeyed, &status));
    EXPECT_FALSE(filter.ApplyNode(nullptr, &status));
    EXPECT_FALSE(filter.ApplyStack(nullptr, &status));
    EXPECT_FALSE(filter.NeedApplyStack(nullptr, &status));
    EXPECT_FALSE(filter.ApplyObject(nullptr, nullptr, &status));
    // A valid object is not enough: without a stack the object form refuses too.
    EXPECT_FALSE(filter.NeedApplyObject(scene, nullptr, &status));
    EXPECT_EQ(status.Code(), 0);
}

TEST_F(CurveFilterTest, NodeObjectAndStackFormsReachEveryCurve) {
    FbxAnimCurveNode* curves = TransformNode("Lcl Translation", {{0, {1, 2, 3}}, {1, {4, 5, 6}}});
    ASSERT_NE(curves, nullptr);
    // The times are read again from the curves at each call, so the lambda shows the state after
    // the latest filter.
    auto times = [&] {
        std::vector<std::vector<double>> out;
        for (int c = 0; c < 3; ++c) out.push_back(Times(*curves->CurveAt(c, 0)));
        return out;
    };
    FbxCurveFilterTimeShiftScale filter;
    // Each form adds one second to what the one before left: 0 and 1 become 1 and 2, then 2 and 3,
    // then 3 and 4. A curve missed or visited twice by a form would show as a wrong time.
    filter.SetShift(Sec(1));
    EXPECT_TRUE(filter.ApplyNode(curves, nullptr));
    EXPECT_EQ(times(), std::vector<std::vector<double>>(3, {1, 2}));
    EXPECT_TRUE(filter.ApplyStack(stack, nullptr));
    EXPECT_EQ(times(), std::vector<std::vector<double>>(3, {2, 3}));
    EXPECT_TRUE(filter.ApplyObject(node, stack, nullptr));
    EXPECT_EQ(times(), std::vector<std::vector<double>>(3, {3, 4}));
}

}  // namespace
}  // namespace rezida::testing
