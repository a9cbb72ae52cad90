// The resample and unroll filters over animation curves.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/eval/anim_curve_node.h"
#include "animation/filters/curve_filter_resample.h"
#include "animation/filters/curve_filter_unroll.h"
#include "filters/filter_test_support.h"
#include "foundation/containers/result.h"

namespace rezida::testing {
namespace {

using ResampleFilterTest = FilterTest;
using UnrollFilterTest = FilterTest;

// ---- Resample ----

TEST_F(ResampleFilterTest, ResamplesTheSpanAndKeepsTheKeysAroundIt) {
    FbxAnimCurveKFCurve* curve = Curve({{-1, 3}, {0, 0}, {1, 10}, {2, 4}}, kLinear);
    FbxCurveFilterResample filter;
    filter.SetStart(Sec(0));
    filter.SetStop(Sec(1));
    FbxTimeValue period;
    period.SetSeconds(0.3);
    filter.SetPeriod(period);
    EXPECT_TRUE(filter.ApplyCurve(*curve, nullptr));
    const std::vector<double> times = Times(*curve);
    // The span from 0 to 1 gives samples at 0, 0.3, 0.6 and 0.9, and a last key at the stop
    // although 1 is not a multiple of 0.3. The keys at -1 and 2 lie outside the span and stay.
    const std::vector<double> expected = {-1, 0, 0.3, 0.6, 0.9, 1, 2};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-9) << i;
    EXPECT_FLOAT_EQ(curve->KeyValue(0), 3.0f);
    // Index 2 is the sample at 0.3, on the line from 0 to 10, hence 3. Index 5 is the key at the
    // stop.
    EXPECT_NEAR(curve->KeyValue(2), 3.0f, 1e-5);
    EXPECT_NEAR(curve->KeyValue(5), 10.0f, 1e-5);
    EXPECT_FLOAT_EQ(curve->KeyValue(6), 4.0f);
}

TEST_F(ResampleFilterTest, AlignsTheStartOnThePeriod) {
    struct Case {
        std::int64_t start;
        std::int64_t firstKey;
    };
    // Times are raw ticks with a period of 10. A start of 25 moves up to 30, and 30 is already a
    // multiple and stays. The starts 5 and -15, both below one period, are kept as given although
    // they are not multiples.
    for (const Case c : {Case{25, 30}, Case{5, 5}, Case{30, 30}, Case{-15, -15}}) {
        // A curve without keys is accepted here because start and stop are both set. With the
        // default span it is refused as a bad interval, as the next test shows.
        FbxAnimCurveKFCurve* curve = Curve({});
        FbxCurveFilterResample filter;
        filter.SetAlignToPeriod(true);
        filter.SetPeriod(FbxTimeValue(10));
        filter.SetStart(FbxTimeValue(c.start));
        filter.SetStop(FbxTimeValue(100));
        EXPECT_TRUE(filter.ApplyCurve(*curve, nullptr));
        ASSERT_GT(curve->KeyCount(), 0);
        EXPECT_EQ(curve->KeyTime(0).Ticks(), c.firstKey) << c.start;
    }
}

TEST_F(ResampleFilterTest, RefusesBadPeriodsAndIntervals) {
    FbxResult status;
    FbxCurveFilterResample filter;
    // The default period is one frame, so unlike the matrix converter this filter can run without
    // SetPeriod.
    EXPECT_EQ(filter.Period(), [] {
        FbxTimeValue frame;
        frame.FromFields(0, 0, 0, 1, 0, 0);
        return frame;
    }());
    filter.SetPeriod(FbxTimeValue(0));
    FbxAnimCurveKFCurve* keyed = Curve({{0, 1}, {1, 2}});
    EXPECT_FALSE(filter.ApplyCurve(*keyed, &status));
    EXPECT_STREQ(status.Message(), "Bad period");
    // The reset brings back the default period, so the next refusal can come only from the
    // interval: a curve without keys offers no span of its own.
    filter.Reset();
    EXPECT_FALSE(filter.ApplyCurve(*Curve({}), &status));
    EXPECT_STREQ(status.Message(), "Bad interval");
    // A span of no length is refused even on a curve with keys.
    filter.SetStart(Sec(1));
    filter.SetStop(Sec(1));
    EXPECT_FALSE(filter.ApplyCurve(*keyed, &status));
    EXPECT_STREQ(status.Message(), "Bad interval");
    EXPECT_EQ(Times(*keyed), (std::vector<double>{0, 1}));
    // A period that would make more keys than a curve is given.
    filter.Reset();
    // This is 1000 ticks, not seconds. The refusal comes before the curve is touched, so its two
    // keys are still there afterwards.
    filter.SetPeriod(FbxTimeValue(1000));
    EXPECT_FALSE(filter.ApplyCurve(*keyed, &status));
    EXPECT_STREQ(status.Message(), "Bad period");
    EXPECT_EQ(Times(*keyed), (std::vector<double>{0, 1}));
}

TEST_F(ResampleFilterTest, KeepingTangentsFollowsTheSourceKinds) {
    FbxAnimCurveKFCurve* curve = Curve({{0, 0}, {1, 1}}, kLinear);
    FbxCurveFilterResample filter;
    filter.SetKeepTangents(true);
    filter.SetPeriod(Sec(0.5));
    // No span is set, so the curve's own keys from 0 to 1 bound it. The period of 0.5 then gives
    // three keys, and the new one in the middle takes the linear kind of the segment it came from.
    EXPECT_TRUE(filter.ApplyCurve(*curve, nullptr));
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyInterpolation(1), static_cast<int>(KFCurveKeyAttr::Linear));
    EXPECT_FLOAT_EQ(curve->KeyValue(1), 0.5f);
}

// ---- Unroll ----

struct Triple {
    float x, y, z;
};

TEST_F(UnrollFilterTest, EachKeyTakesTheTripleNearestTheOneBefore) {
    struct Case {
        std::vector<float> z;
        std::vector<float> expected;
    };
    // The reference is the key before as already corrected. In the first case -170 becomes 190, 20
    // away from 170, and 175 then stays because it is 15 away from 190. In the last, 350 becomes
    // -10, and -340 becomes 20 to be near that.
    const Case cases[] = {
        {{170, -170, 175}, {170, 190, 175}},
        // The first key of the span is compared with zero.
        {{350, 355}, {-10, -5}},
        {{10, 350, -340}, {10, -10, 20}},
    };
    for (const Case& c : cases) {
        FbxAnimCurveKFCurve* x = Curve({});
        FbxAnimCurveKFCurve* y = Curve({});
        FbxAnimCurveKFCurve* z = Curve({});
        // The three curves get keys at the same times, so that each index gives one full rotation
        // triple.
        for (size_t i = 0; i < c.z.size(); ++i) {
            const double t = static_cast<double>(i);
            x->KeyCurve()->AddKey(Sec(t), Record(t, 0.0f, kAutoCubic));
            y->KeyCurve()->AddKey(Sec(t), Record(t, 0.0f, kAutoCubic));
            z->KeyCurve()->AddKey(Sec(t), Record(t, c.z[i], kAutoCubic));
        }
        FbxAnimCurve* curves[] = {x, y, z};
        FbxCurveFilterUnroll filter;
        EXPECT_TRUE(filter.ApplyCurves(curves, 3, nullptr));
        // Exact comparison works because the corrections are whole turns of 360, which floats hold
        // exactly at this size.
        EXPECT_EQ(Values(*z), c.expected);
        EXPECT_EQ(Values(*x), std::vector<float>(c.z.size(), 0.0f));
    }
}

TEST_F(UnrollFilterTest, AFlippedKeyWithUserTangentsIsRepaired) {
    // (0, 80, 0) after (180, 100, 180) is the same rotation in the other
    // Euler form.
    FbxAnimCurveKFCurve* x = Curve({{0, 0}, {1, 180}, {2, 0}}, kUserCubic);
    FbxAnimCurveKFCurve* y = Curve({{0, 0}, {1, 100}, {2, 80}}, kUserCubic);
    FbxAnimCurveKFCurve* z = Curve({{0, 0}, {1, 180}, {2, 0}}, kUserCubic);
    // A slope of 5 is put on the left of the last key so that the repair has something visible to
    // replace.
    for (FbxAnimCurveKFCurve* curve : {x, y, z}) curve->SetLeftDerivative(2, 5.0f);
    FbxAnimCurve* curves[] = {x, y, z};
    FbxCurveFilterUnroll filter;
    filter.SetTangentRepair(true);
    // The first key of the span is the reference of the next.
    filter.SetStart(Sec(1));
    // The other form of (0, 80, 0) is (0 + 180, 180 - 80, 0 + 180), which equals key 1. Key 1
    // itself must keep its values: turned into (0, 80, 0) to be near key 0, it would leave nothing
    // to flip at key 2.
    EXPECT_TRUE(filter.ApplyCurves(curves, 3, nullptr));
    EXPECT_FLOAT_EQ(x->KeyValue(2), 180.0f);
    EXPECT_FLOAT_EQ(y->KeyValue(2), 100.0f);
    EXPECT_FLOAT_EQ(z->KeyValue(2), 180.0f);
    EXPECT_EQ(x->KeyCurve()->KeyFlags(2) & 0x7F00u, 0x6100u);
    // The repair has replaced the slope of 5 by a flat one, with a weight of one third.
    EXPECT_FLOAT_EQ(x->LeftDerivative(2), 0.0f);
    EXPECT_NEAR(x->NextLeftWeight(2), 0.3333f, 1e-4);
    EXPECT_FLOAT_EQ(x->KeyValue(1), 180.0f);
}

TEST_F(UnrollFilterTest, QualityTestKeepsTheReferenceOnPoorJumps) {
    // Equal triples get the fixed score of 100, far above the 1 of a plain turn. At the other end,
    // a large change of angles that turns nothing scores 0.
    EXPECT_EQ(FbxCurveFilterUnroll::RotationScore(FbxVec4(1, 2, 3, 0), FbxVec4(1, 2, 3, 0)), 100.0);
    // A real turn of 10 degrees about one axis scores 1.
    EXPECT_NEAR(FbxCurveFilterUnroll::RotationScore(FbxVec4(0, 0, 0, 0), FbxVec4(0, 0, 10, 0)), 1.0,
                1e-9);
    // (180, 180, 180) is no turn at all.
    EXPECT_NEAR(FbxCurveFilterUnroll::RotationScore(FbxVec4(0, 0, 0, 0), FbxVec4(180, 180, 180, 0)),
                0.0, 1e-6);
    FbxCurveFilterUnroll filter;
    EXPECT_EQ(filter.Precision(), 0.25);
    EXPECT_FALSE(filter.QualityTest());
}

TEST_F(UnrollFilterTest, ASpanInsideARotationNodeKeepsTheCurveContinuous) {
    FbxAnimCurveNode* rotation =
        TransformNode("Lcl Rotation", {{0, {0, 0, 0}}, {1, {0, 0, 170}}, {2, {0, 0, -170}},
                                       {3, {0, 0, -160}}, {4, {0, 0, -150}}},
                      kLinear);
    ASSERT_NE(rotation, nullptr);
    FbxCurveFilterUnroll filter;
    filter.SetStart(Sec(1));
    filter.SetStop(Sec(2));
    // Key 2 goes from -170 to 190, a shift of 360. The node form carries that shift past the stop
    // to keys 3 and 4; otherwise the curve would drop from 190 to -160 right after the span.
    EXPECT_TRUE(filter.ApplyNode(rotation, nullptr));
    const std::vector<float> z = Values(*rotation->CurveAt(2, 0));
    ASSERT_EQ(z.size(), 5u);
    // Key 2 joins key 1; the keys after the span follow by a whole turn.
    EXPECT_FLOAT_EQ(z[1], 170.0f);
    EXPECT_FLOAT_EQ(z[2], 190.0f);
    EXPECT_FLOAT_EQ(z[3], 200.0f);
    EXPECT_FLOAT_EQ(z[4], 210.0f);
}

TEST_F(UnrollFilterTest, RefusesWhatIsNotThreeKeyedRotationCurves) {
    FbxResult status;
    FbxCurveFilterUnroll filter;
    FbxAnimCurve* two[] = {Curve({{0, 1}}), Curve({{0, 1}})};
    EXPECT_FALSE(filter.ApplyCurves(two, 2, &status));
    EXPECT_STREQ(status.Message(), "Number of animation curves is not 3");
    // The question form refuses the same two curves but reports a different message from the apply
    // form.
    EXPECT_FALSE(filter.NeedApplyCurves(two, 2, &status));
    EXPECT_STREQ(status.Message(), "Unknown error");
    // The count is right here, so the refusal comes from the missing keys.
    FbxAnimCurve* bare[] = {Curve({}), Curve({}), Curve({})};
    EXPECT_FALSE(filter.ApplyCurves(bare, 3, &status));
    EXPECT_STREQ(status.Message(), "No keys");
    // A null entry is refused even though another curve has a key, and it has its own message.
    FbxAnimCurve* holed[] = {Curve({{0, 1}}), nullptr, Curve({})};
    EXPECT_FALSE(filter.ApplyCurves(holed, 3, &status));
    EXPECT_STREQ(status.Message(), "Not enough animation curves found");

    FbxAnimCurveNode* translation = TransformNode("Lcl Translation", {{0, {1, 2, 3}}});
    EXPECT_FALSE(filter.ApplyNode(translation, &status));
    EXPECT_STREQ(status.Message(), "Not an Euler rotation node");
    EXPECT_FALSE(filter.NeedApplyNode(translation, &status));
    // This makes a new scene node with three curves but no keys. The node form words this refusal
    // differently from the "No keys" of the curve form.
    FbxAnimCurveNode* unkeyed = TransformNode("Lcl Rotation", {});
    EXPECT_FALSE(filter.ApplyNode(unkeyed, &status));
    EXPECT_STREQ(status.Message(),
                 "At least one of the 3 channels should have one or more animation keys");
    // A single curve is refused even with a key, because the nearest form can be chosen only from
    // three angles together.
    EXPECT_FALSE(filter.ApplyCurve(*Curve({{0, 1}}), &status));
    EXPECT_FALSE(filter.ApplyStack(nullptr, &status));
}

}  // namespace
}  // namespace rezida::testing
