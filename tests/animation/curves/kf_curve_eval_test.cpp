/*
 * Checks what a key curve answers when it is read: value, slope, key index, extrapolation beyond
 * its ends and key spacing. A test builds a small curve from records whose flags choose the
 * interpolation and tangent kind, then compares queries with figures that can be worked out by
 * hand from the chords between keys. Slopes are in value per second. The record of a key holds its
 * own right side and the left side of the key after it, so a left slope is set up one record
 * earlier. Curves are local to their tests; the one global switch touched here,
 * KFCurveTcbLeftEqualsRight, is put back by the test that sets it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animation/curves/kf_curve.h"
#include "curve_test_support.h"

namespace rezida {
namespace {

using testing::CurveOf;
using testing::CurvePtr;
using testing::CurveTest;
using testing::kAutoCubic;
using testing::kConstant;
using testing::kLinear;
using testing::kUserCubic;
using testing::NewCurve;
using testing::Record;
using testing::Sec;

using KeyCurveEvalTest = CurveTest;

constexpr std::uint32_t kTcb = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB;
// Differs from kAutoCubic, the time-independent kind: with these flags the parameter of a side
// moves its slope between the two neighbouring chords.
constexpr std::uint32_t kAuto = KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantAuto;

// Builds a key whose first three data words hold tension, continuity and bias as floats. They are
// written through a KFCurveKeyAttr, which stores a float in a word, and the four words are then
// copied as they are. The flags must name the TCB tangent, because they decide how those words are
// read.
KFCurveKeyRecord TcbRecord(double seconds, float value, float t, float c, float b) {
    KFCurveKeyRecord record;
    record.time = Sec(seconds);
    record.value = value;
    record.flags = kTcb;
    KFCurveKeyAttr attribute;
    attribute.SetFloatWord(0, t);
    attribute.SetFloatWord(1, c);
    attribute.SetFloatWord(2, b);
    for (int n = 0; n < 4; ++n) record.words[n] = attribute.words[n];
    return record;
}

// The whole part of the index is the key at or before the time and the fraction is the share of
// the segment passed. The cache is a hint for the search: it may change the number handed back
// through it, but not the index. An empty curve answers -1 and evaluates to 0.
TEST_F(KeyCurveEvalTest, FindKeyGivesFractionalIndicesAndKeepsItsCache) {
    CurvePtr empty = NewCurve();
    EXPECT_EQ(empty->FindKey(Sec(1)), -1.0);
    EXPECT_EQ(empty->Evaluate(Sec(1)), 0.0f);

    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {3, 0.0f}}, kLinear);
    struct Case {
        double seconds;
        int cacheIn;
        double index;
        int cacheOut;
    };
    // Keys lie at 0, 1 and 3 s, so 2 s is halfway through the second segment and gives 1.5. Times
    // outside the keys give half an index beyond the end, -0.5 or 2.5, however far away they are.
    // Hints of -7 and 99 are out of range and must be tolerated. The cache comes out as a key next
    // to the time, or as the key count, 3, past the end.
    const Case cases[] = {
        {0.25, 0, 0.25, 1},  {2.0, 0, 1.5, 2},     {-1.0, 2, -0.5, 0}, {5.0, 0, 2.5, 3},
        {1.0, -7, 1.0, 1},   {0.5, 99, 0.5, 0},    {3.0, 3, 2.0, 2},
    };
    for (const Case& c : cases) {
        int cache = c.cacheIn;
        EXPECT_NEAR(curve->FindKey(Sec(c.seconds), &cache), c.index, 1e-9) << c.seconds;
        EXPECT_EQ(cache, c.cacheOut) << c.seconds;
    }
}

TEST_F(KeyCurveEvalTest, ConstantAndLinearSegments) {
    CurvePtr linear = CurveOf({{0, 0.0f}, {1, 10.0f}}, kLinear);
    EXPECT_FLOAT_EQ(linear->Evaluate(Sec(0.25)), 2.5f);
    EXPECT_FLOAT_EQ(linear->DerivativeAt(Sec(0.25)), 10.0f);

    // A constant segment holds the value of its left key, or with ConstantNext that of its right
    // key. The switch happens just after the left key: at exactly 0 s the curve still gives 1,
    // while at 0.1 s it already gives 5. The slope inside the segment is 0 either way.
    for (const bool next : {false, true}) {
        CurvePtr curve = NewCurve();
        const std::uint32_t flags = kConstant | (next ? KFCurveKeyAttr::ConstantNext : 0u);
        curve->AddKey(Sec(0), Record(0, 1.0f, flags));
        curve->AddKey(Sec(1), Record(1, 5.0f, flags));
        for (double t : {0.0, 0.1, 0.9}) {
            EXPECT_EQ(curve->Evaluate(Sec(t)), t == 0.0 || !next ? 1.0f : 5.0f) << next << t;
        }
        EXPECT_EQ(curve->Evaluate(Sec(1)), 5.0f);
        EXPECT_EQ(curve->DerivativeAt(Sec(0.5)), 0.0f);
    }
}

// Keys appended without flags or slopes get tangents that follow the single chord, here 10 per
// second, at both ends. Value and slope then match a straight line up to rounding, hence the
// tolerances.
TEST_F(KeyCurveEvalTest, DefaultKeysMakeAStraightLineBetweenTwoKeys) {
    CurvePtr curve = NewCurve();
    curve->AppendKey(Sec(0), 0.0f);
    curve->AppendKey(Sec(1), 10.0f);
    EXPECT_FLOAT_EQ(curve->RightDerivative(0), 10.0f);
    EXPECT_FLOAT_EQ(curve->LeftDerivative(1), 10.0f);
    for (double t : {0.1, 0.25, 0.5, 0.8}) {
        EXPECT_NEAR(curve->Evaluate(Sec(t)), 10.0 * t, 1e-5) << t;
        EXPECT_NEAR(curve->DerivativeAt(Sec(t)), 10.0, 1e-4) << t;
    }
}

TEST_F(KeyCurveEvalTest, AutoTangentsFollowTheirParameter) {
    // The parameter belongs to the right side of the middle key. With L = 10 and R = -10 the slope
    // is (L + R) / 2 + p * (R - L) / 200, so p = 50 gives 0 - 5 = -5 and p = 100 reaches R itself.
    struct Case {
        std::uint32_t flags;
        float rightParameter;
        float right;
    };
    // Keys (0, 0), (1, 10), (2, 0): chords +10 and -10.
    const Case cases[] = {
        {kAutoCubic, 0.0f, 0.0f},  // time-independent: the chord through both neighbours
        {kAuto, 0.0f, 0.0f},       // (L + R) / 2
        {kAuto, 100.0f, -10.0f},   // the right side's own chord
        {kAuto, -100.0f, 10.0f},   // the other side's chord
        {kAuto, 50.0f, -5.0f},
    };
    for (const Case& c : cases) {
        CurvePtr curve = NewCurve();
        curve->AddKey(Sec(0), Record(0, 0.0f, c.flags));
        curve->AddKey(Sec(1), Record(1, 10.0f, c.flags, c.rightParameter));
        curve->AddKey(Sec(2), Record(2, 0.0f, c.flags));
        EXPECT_NEAR(curve->RightDerivative(1), c.right, 1e-5) << c.flags << " " << c.rightParameter;
        // The left side has a parameter of its own, stored with key 0, so changing the right one
        // must leave this slope at the mean of the chords.
        EXPECT_NEAR(curve->LeftDerivative(1), 0.0, 1e-5);
    }
}

TEST_F(KeyCurveEvalTest, ClampedAutoKeyIsFlatNextToAnEqualNeighbour) {
    // Key 1 is 0.00005 above key 0, close enough to count as equal, while key 2 is far away.
    // Unbroken, the flat left side flattens the right side too. With GenericBreak the sides are
    // judged separately, and the right one keeps its auto slope: (0.00005 + 4.99995) / 2 = 2.5.
    for (const bool broken : {false, true}) {
        CurvePtr curve = NewCurve();
        std::uint32_t clamped = kAuto | KFCurveKeyAttr::GenericClamp;
        if (broken) clamped |= KFCurveKeyAttr::GenericBreak;
        curve->AddKey(Sec(0), Record(0, 5.0f, kAuto));
        curve->AddKey(Sec(1), Record(1, 5.00005f, clamped));
        curve->AddKey(Sec(2), Record(2, 10.0f, kAuto));
        bool left = false;
        bool right = false;
        curve->IsFlatAt(1, left, right);
        EXPECT_TRUE(left);
        EXPECT_EQ(right, !broken);
        EXPECT_EQ(curve->LeftDerivative(1), 0.0f);
        if (broken) {
            EXPECT_NEAR(curve->RightDerivative(1), 2.5, 1e-3);
        } else {
            EXPECT_EQ(curve->RightDerivative(1), 0.0f);
        }
    }
}

TEST_F(KeyCurveEvalTest, ClampProgressiveStaysMonotone) {
    CurvePtr curve = NewCurve();
    // The progressive clamp limits a slope to three times either neighbouring chord, which keeps a
    // cubic segment from overshooting its keys. At key 1 the chords are 1 and 9, so l = 3 * 1, r =
    // 3 * 9 and m = (10 - 0) / 2.
    const std::uint32_t progressive = kAuto | KFCurveKeyAttr::GenericClampProgressive;
    curve->AddKey(Sec(0), Record(0, 0.0f, progressive));
    curve->AddKey(Sec(1), Record(1, 1.0f, progressive));
    curve->AddKey(Sec(2), Record(2, 10.0f, progressive));
    curve->AddKey(Sec(3), Record(3, 5.0f, progressive));
    // l = 3, r = 27, m = 5: the smallest.
    EXPECT_FLOAT_EQ(curve->RightDerivative(1), 3.0f);
    // The key at 10 is a peak: the signs differ.
    EXPECT_EQ(curve->RightDerivative(2), 0.0f);
    // An end key has a neighbour on one side alone, and under this clamp its slope is 0.
    EXPECT_EQ(curve->RightDerivative(0), 0.0f);
}

TEST_F(KeyCurveEvalTest, TcbDerivatives) {
    CurvePtr curve = NewCurve();
    curve->AddKey(Sec(0), TcbRecord(0, 0.0f, 0.5f, 0.2f, -0.3f));
    curve->AddKey(Sec(1), TcbRecord(1, 10.0f, 0.5f, 0.2f, -0.3f));
    curve->AddKey(Sec(3), TcbRecord(3, 0.0f, 0.5f, 0.2f, -0.3f));
    // An end key uses its single chord with the full factor: (1 - t)(1 - c)(1 - b) * 10 = 0.5 *
    // 0.8 * 1.3 * 10 = 5.2. The last key has (1 - t)(1 - c)(1 + b) * -5 = 0.5 * 0.8 * 0.7 * -5 =
    // -1.4.
    EXPECT_NEAR(curve->RightDerivative(0), 5.2, 1e-5);
    // Between two chords the factors are halved. With L = 10 and R = -5 the right slope is 0.5 *
    // 1.2 * 0.7 / 2 * 10 + 0.5 * 0.8 * 1.3 / 2 * -5 = 2.1 - 1.3 = 0.8. The left slope swaps the
    // signs of c: 1.4 - 1.95 = -0.55.
    EXPECT_NEAR(curve->RightDerivative(1), 0.8, 1e-5);
    EXPECT_NEAR(curve->LeftDerivative(1), -0.55, 1e-5);
    EXPECT_NEAR(curve->LeftDerivative(2), -1.4, 1e-5);

    // The switch is global and is read when a slope is asked for, so the same curve answers
    // differently without any key being touched. It has to be reset below, or later tests in the
    // process would see it. The checks between are EXPECT, which carry on after a failure and so
    // reach the reset.
    KFCurveTcbLeftEqualsRight = true;
    EXPECT_NEAR(curve->LeftDerivative(1), 0.8, 1e-5);
    // The last key has no right side of its own to lend.
    EXPECT_NEAR(curve->LeftDerivative(2), -1.4, 1e-5);
    EXPECT_NEAR(curve->RightDerivative(2), -1.4, 1e-5);
    KFCurveTcbLeftEqualsRight = false;
}

TEST_F(KeyCurveEvalTest, UserSlopesShapeTheCubicSegment) {
    CurvePtr curve = NewCurve();
    // The last two arguments are the right slope of this key and the left slope of the next. The 7
    // given to the last key has no segment to act on, which is why its right slope reads as -3.
    curve->AddKey(Sec(0), Record(0, 0.0f, kUserCubic, 3.0f, -3.0f));
    curve->AddKey(Sec(1), Record(1, 0.0f, kUserCubic, 7.0f, 0.0f));
    EXPECT_EQ(curve->RightDerivative(0), 3.0f);
    EXPECT_EQ(curve->LeftDerivative(1), -3.0f);
    EXPECT_EQ(curve->RightDerivative(1), -3.0f) << "the last key's right side is its left";
    // Control values 0, 1, 1, 0.
    EXPECT_NEAR(curve->Evaluate(Sec(0.5)), 0.75, 1e-6);
    // The inner control values are 0 + 3 / 3 and 0 - (-3) / 3, both 1, so the segment is 3u(1 -
    // u). At u = 0.25 that is 0.5625, and its slope 3(1 - 2u) is 1.5.
    EXPECT_NEAR(curve->Evaluate(Sec(0.25)), 0.5625, 1e-6);
    EXPECT_NEAR(curve->DerivativeAt(Sec(0.5)), 0.0, 1e-4);
    EXPECT_NEAR(curve->DerivativeAt(Sec(0.25)), 1.5, 1e-4);
    // On a key DerivativeAt takes the slope of the segment that ends there, whereas
    // RightDerivativeAt takes the one that starts there. Beyond the keys both give 0 with the
    // extrapolation of a new curve.
    EXPECT_EQ(curve->DerivativeAt(Sec(1)), -3.0f);
    EXPECT_EQ(curve->RightDerivativeAt(Sec(0)), 3.0f);
    EXPECT_EQ(curve->RightDerivativeAt(Sec(2)), 0.0f);
    EXPECT_EQ(curve->DerivativeAt(Sec(-1)), 0.0f);

    FbxTimeValue times[2];
    float values[2];
    // The return value is the number of turning points inside the segment, which tells how many
    // entries of the two arrays are filled. A cubic has at most two, hence the array size.
    ASSERT_EQ(curve->SegmentExtrema(0, times, values), 1);
    EXPECT_NEAR(times[0].Seconds(), 0.5, 1e-6);
    EXPECT_NEAR(values[0], 0.75, 1e-6);
}

TEST_F(KeyCurveEvalTest, WeightsOfOneThirdGiveTheUnweightedSegment) {
    const std::uint32_t weighted = kUserCubic | KFCurveKeyAttr::WeightedMask;
    CurvePtr plain = NewCurve();
    CurvePtr heavy = NewCurve();
    // Both curves get the same slopes, and the weights are left as Record makes them, about 1/3.
    // With handles a third of the segment long, time runs evenly along the curve, so the weighted
    // path must agree with the plain one. Weights are stored rounded and the time is solved
    // numerically, so the tolerance is wider than elsewhere.
    for (const auto& [curve, flags] : {std::pair{plain.get(), kUserCubic}, std::pair{heavy.get(), weighted}}) {
        curve->AddKey(Sec(0), Record(0, 1.0f, flags, 4.0f, -2.0f));
        curve->AddKey(Sec(2), Record(2, 3.0f, flags, 1.0f, 0.0f));
    }
    EXPECT_TRUE(heavy->IsRightWeighted(0));
    EXPECT_TRUE(heavy->IsNextLeftWeighted(1));
    EXPECT_FALSE(heavy->IsRightWeighted(1)) << "no segment after the last key";
    EXPECT_NEAR(heavy->RightWeight(0), 1.0 / 3.0, 1e-4);
    for (double t = 0.1; t < 2.0; t += 0.2) {
        EXPECT_NEAR(heavy->Evaluate(Sec(t)), plain->Evaluate(Sec(t)), 1e-4) << t;
        EXPECT_NEAR(heavy->DerivativeAt(Sec(t)), plain->DerivativeAt(Sec(t)), 1e-2) << t;
    }
}

TEST_F(KeyCurveEvalTest, HeavyWeightPullsTheSegmentTowardsItsHandle) {
    CurvePtr curve = NewCurve();
    KFCurveKeyRecord first = Record(0, 0.0f, kUserCubic | KFCurveKeyAttr::WeightedRight, 10.0f, 0.0f);
    KFCurveKeyAttr words;
    words.words[2] = first.words[2];
    // A word holds two weights as half words in steps of 1/10000, so 9000 means 0.9. The word is
    // copied from the record first, so that the other half, the next key's left weight, stays as
    // it was.
    words.SetHalf(2, 0, 9000);
    first.words[2] = words.words[2];
    curve->AddKey(Sec(0), first);
    curve->AddKey(Sec(1), Record(1, 0.0f, kUserCubic));
    CurvePtr light = NewCurve();
    light->AddKey(Sec(0), Record(0, 0.0f, kUserCubic, 10.0f, 0.0f));
    light->AddKey(Sec(1), Record(1, 0.0f, kUserCubic));
    EXPECT_NEAR(curve->RightWeight(0), 0.9, 1e-4);
    // The slope is 10 in both curves, but the longer handle follows it further before bending
    // back, which lifts the middle of the segment.
    EXPECT_GT(curve->Evaluate(Sec(0.5)), light->Evaluate(Sec(0.5)));
    // The weighted time curve still starts and ends on the keys.
    EXPECT_NEAR(curve->EvaluateIndexed(0.0), 0.0, 1e-6);
    EXPECT_NEAR(curve->EvaluateIndexed(1.0), 0.0, 1e-6);
}

// In a weighted segment time is itself a Bezier curve of s, with w1 and w2 placing its inner
// points. SecantSolve looks for the s that lands on the time fraction u. The residual is checked
// rather than s, and uneven weights are included because they bend the time curve most.
TEST_F(KeyCurveEvalTest, SecantSolveInvertsTheTimeCurve) {
    for (const auto& [w1, w2] : {std::pair{0.3333f, 0.3333f}, std::pair{0.9f, 0.1f}, std::pair{0.05f, 0.7f}}) {
        for (double u : {0.05, 0.3, 0.5, 0.77, 0.99}) {
            const double s = KFCurve::SecantSolve(u, w1, w2);
            EXPECT_NEAR(KFCurve::BezierTimeResidual(s, u, w1, w2), 0.0, 1e-4) << w1 << " " << w2 << " " << u;
        }
    }
}

// One row of the extrapolation table: the mode and repeat count before the first key and after the
// last, the query time, and the value wanted. A count of -1 repeats without end.
struct ExtrapolationCase {
    KFCurveExtrapolationMode pre;
    std::int32_t preCount;
    KFCurveExtrapolationMode post;
    std::int32_t postCount;
    double seconds;
    float value;
};

TEST_F(KeyCurveEvalTest, ExtrapolationModes) {
    // A straight line from (0 s, 0) to (2 s, 4): the value tells the time a
    // query was mapped to.
    const auto C = ExtrapolationConstant;
    const auto R = ExtrapolationRepetition;
    const auto M = ExtrapolationMirrorRepetition;
    const auto K = ExtrapolationKeepSlope;
    const auto N = ExtrapolationNone;
    // The value is twice the mapped time. Repetition takes 2.5 s to 0.5 s, giving 1, while
    // mirroring takes it to 1.5 s, giving 3. Keep-slope with count 2 before the keys stops after
    // two spans, at -4 s, so -5 s gives -8. When a count runs out the value reached is held, and a
    // count of 0 acts like constant. The last two rows land exactly on a repeat boundary far away:
    // before the keys that is the end value, after them the start value.
    const ExtrapolationCase cases[] = {
        {C, 0, C, 0, -1.0, 0.0f},    {C, 0, C, 0, 3.0, 4.0f},     {R, -1, R, -1, 2.5, 1.0f},
        {R, -1, R, -1, 5.0, 2.0f},   {R, -1, R, -1, -0.5, 3.0f},  {R, -1, R, -1, -4.5, 3.0f},
        {M, -1, M, -1, 2.5, 3.0f},   {M, -1, M, -1, 3.0, 2.0f},   {M, -1, M, -1, 5.0, 2.0f},
        {M, -1, M, -1, 5.5, 3.0f},   {M, -1, M, -1, -0.5, 1.0f},  {M, -1, M, -1, -2.5, 3.0f},
        {C, 0, R, 1, 3.0, 2.0f},     {C, 0, R, 1, 4.0, 4.0f},     {C, 0, R, 1, 9.0, 4.0f},
        {R, 2, C, 0, -3.0, 2.0f},    {R, 2, C, 0, -4.0, 0.0f},    {R, 0, C, 0, -1.0, 0.0f},
        {K, 2, C, 0, -1.0, -2.0f},   {K, 2, C, 0, -5.0, -8.0f},   {K, -1, C, 0, -5.0, -10.0f},
        {C, 0, K, -1, 3.0, 6.0f},    {C, 0, K, 1, 10.0, 8.0f},    {C, 0, K, 0, 3.0, 4.0f},
        {N, 0, N, 0, -1.0, 0.0f},    {N, 0, N, 0, 3.0, 4.0f},
        {R, -1, R, -1, -4.0e6, 4.0f}, {R, -1, R, -1, 1.0e8, 0.0f},
    };
    for (const ExtrapolationCase& c : cases) {
        CurvePtr curve = CurveOf({{0, 0.0f}, {2, 4.0f}}, kLinear);
        curve->SetPreExtrapolation(c.pre);
        curve->SetPreExtrapolationCount(c.preCount);
        curve->SetPostExtrapolation(c.post);
        curve->SetPostExtrapolationCount(c.postCount);
        EXPECT_NEAR(curve->Evaluate(Sec(c.seconds)), c.value, 1e-4)
            << c.pre << "/" << c.preCount << " " << c.post << "/" << c.postCount << " at " << c.seconds;
    }
}

TEST_F(KeyCurveEvalTest, ExtremeTimesNeverLeaveTheKeys) {
    for (const auto mode : {ExtrapolationConstant, ExtrapolationRepetition,
                            ExtrapolationMirrorRepetition, ExtrapolationKeepSlope}) {
        CurvePtr curve = CurveOf({{-1, 2.0f}, {0.5, 7.0f}, {3, -1.0f}});
        curve->SetPreExtrapolation(mode);
        curve->SetPostExtrapolation(mode);
        curve->SetPreExtrapolationCount(-1);
        curve->SetPostExtrapolationCount(-1);
        // The smallest and largest tick counts would overflow a plain 64-bit difference to a key
        // time, so these queries exercise the mapping at its limits. Keep-slope without a count
        // may give very large values, so the check asks for no NaN rather than for a range.
        for (const std::int64_t ticks : {std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max(),
                                         KFCurve::kMinusInfinite, std::int64_t{0}}) {
            EXPECT_FALSE(std::isnan(curve->Evaluate(FbxTimeValue(ticks)))) << mode << " " << ticks;
        }
    }
}

TEST_F(KeyCurveEvalTest, OneKeyGivesItsValueEverywhere) {
    for (const auto mode : {ExtrapolationConstant, ExtrapolationRepetition,
                            ExtrapolationMirrorRepetition, ExtrapolationKeepSlope}) {
        // A single key has a span of zero, so there is no period to repeat or mirror and no chord
        // to continue. All four modes must fall back to the value of the key, with or without a
        // count.
        CurvePtr curve = CurveOf({{1, 6.5f}});
        curve->SetPreExtrapolation(mode);
        curve->SetPostExtrapolation(mode);
        curve->SetPreExtrapolationCount(-1);
        curve->SetPostExtrapolationCount(3);
        for (double t : {-100.0, 0.0, 1.0, 1.5, 1e6}) EXPECT_EQ(curve->Evaluate(Sec(t)), 6.5f) << mode << t;
        EXPECT_EQ(curve->DerivativeAt(Sec(1)), 0.0f);
    }
}

TEST_F(KeyCurveEvalTest, ValueMemoAnswersForItsTimeUntilKeysChange) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}}, kLinear);
    // The memo is set to 42 where the line itself gives 5, which shows that the stored value is
    // returned without evaluating. A query at another time evaluates, then replaces the memo with
    // its own time and value.
    curve->SetValueMemo(Sec(0.5), 42.0f);
    EXPECT_EQ(curve->EvaluateMemo(Sec(0.5)), 42.0);
    EXPECT_EQ(curve->EvaluateMemo(Sec(0.25)), 2.5);
    EXPECT_EQ(curve->ValueMemoTime(), Sec(0.25));
    // Changing a key must drop the memo. Otherwise the next query at 0.25 s would return the old
    // 2.5 instead of 20 * 0.25 = 5.
    curve->SetKeyValue(1, 20.0f);
    EXPECT_FALSE(curve->HasValueMemo());
    EXPECT_EQ(curve->EvaluateMemo(Sec(0.25)), 5.0);
}

TEST_F(KeyCurveEvalTest, AutoParametersInvertTheAutoDerivatives) {
    // Chords 10 and -6 around key 1.
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 4.0f}}, kAuto);
    // Goes from parameter to slope and back on both sides. The values reach well past 100, where
    // the slope leaves the range between the two chords, and the inverse must still recover them.
    // The allowed error grows with the size of the parameter.
    for (const float a : {-900.0f, -600.0f, -300.0f, -50.0f, 0.0f, 60.0f, 400.0f, 700.0f, 900.0f}) {
        const float right = KFCurveAutoDerivativeRight(*curve, 1, a);
        const float left = KFCurveAutoDerivativeLeft(*curve, 1, a);
        EXPECT_NEAR(KFCurveAutoParameterRight(*curve, 1, right), a, 0.05 + 1e-3 * std::fabs(a)) << a;
        EXPECT_NEAR(KFCurveAutoParameterLeft(*curve, 1, left), a, 0.05 + 1e-3 * std::fabs(a)) << a;
    }
    // Equal chords: every parameter gives the same slope, and its inverse is 0.
    CurvePtr line = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}}, kAuto);
    // The inverse divides by the difference of the chords, which is 0 here, so it needs a fixed
    // answer for this case.
    EXPECT_EQ(KFCurveAutoParameterRight(*line, 1, 1.0f), 0.0f);

    // These two are passed in as wanted slopes and come back overwritten with the parameters that
    // produce them, as the checks after the call rely on.
    float leftParameter = 4.0f;   // the wanted left derivative (L + R) / 2 + 50 * (L - R) / 100
    float rightParameter = -4.0f;
    KFCurveAutoParameters(*curve, 1, leftParameter, rightParameter);
    EXPECT_NEAR(KFCurveAutoDerivativeLeft(*curve, 1, leftParameter), 4.0, 1e-4);
    EXPECT_NEAR(KFCurveAutoDerivativeRight(*curve, 1, rightParameter), -4.0, 1e-4);
}

TEST_F(KeyCurveEvalTest, TcbFromDerivativesReproducesTheDerivatives) {
    CurvePtr curve = NewCurve();
    curve->AddKey(Sec(0), TcbRecord(0, 0.0f, 0, 0, 0));
    curve->AddKey(Sec(1), TcbRecord(1, 10.0f, 0, 0, 0));
    curve->AddKey(Sec(3), TcbRecord(3, 0.0f, 0, 0, 0));
    float tension = 0.5f;
    float continuity = 0.0f;
    float bias = 0.0f;
    // Tension is given, and continuity and bias are solved from the two slopes, two unknowns for
    // two equations. The slopes are those that tension 0.5 produced at the same keys in
    // TcbDerivatives. The result acts on the curve once SetKeyTcb stores it.
    KFCurveTcbFromDerivatives(*curve, 1, tension, -0.55f, 0.8f, continuity, bias);
    curve->SetKeyTcb(1, Sec(1), 10.0f, tension, continuity, bias);
    EXPECT_NEAR(curve->LeftDerivative(1), -0.55, 1e-4);
    EXPECT_NEAR(curve->RightDerivative(1), 0.8, 1e-4);
}

TEST_F(KeyCurveEvalTest, AutoParametersOfKeys) {
    CurvePtr curve = NewCurve();
    // The 30 stored with key 0 is the left parameter of key 1. Key 3 follows a linear key, which
    // has no such parameter to give, so its left side reads as 100, the value that puts the slope
    // on that side's own chord.
    curve->AddKey(Sec(0), Record(0, 0.0f, kAuto, 0.0f, 30.0f));
    curve->AddKey(Sec(1), Record(1, 10.0f, kAuto, 20.0f, 0.0f));
    curve->AddKey(Sec(2), Record(2, 4.0f, kLinear));
    curve->AddKey(Sec(3), Record(3, 4.0f, kAuto));
    EXPECT_EQ(curve->LeftAuto(1, false), 30.0f);
    EXPECT_EQ(curve->RightAuto(1, false), 20.0f);
    EXPECT_EQ(curve->LeftAuto(3, false), 100.0f) << "after a linear key";
    EXPECT_EQ(curve->RightAuto(3, false), 0.0f);
    EXPECT_FALSE(curve->IsFlatAuto(1));
    EXPECT_FALSE(curve->HasFlatAutoKey());
    const KFCurveTangentInfo right = curve->RightTangentInfo(1);
    EXPECT_EQ(right.autoParameter, 20.0f);
    EXPECT_EQ(right.derivative, curve->RightDerivative(1));
    EXPECT_FALSE(right.weighted);
    EXPECT_NEAR(right.weight, 1.0 / 3.0, 1e-7);
    const KFCurveTangentInfo left = curve->LeftTangentInfo(1);
    EXPECT_EQ(left.autoParameter, 30.0f);
    EXPECT_EQ(left.derivative, curve->LeftDerivative(1));

    CurvePtr flat = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 4.0f}}, kAuto);
    // Flat refers to the parameters, both 0 here, and not to the slope: with chords 10 and -6 this
    // key still climbs at 2 per second.
    EXPECT_TRUE(flat->IsFlatAuto(1));
    EXPECT_TRUE(flat->HasFlatAutoKey());
}

TEST_F(KeyCurveEvalTest, KeySpacingQueries) {
    CurvePtr even = CurveOf({{0, 0.0f}, {0.5, 1.0f}, {1, 2.0f}, {1.5, 0.0f}});
    FbxTimeValue first;
    FbxTimeValue interval;
    // The result is 2 for evenly spaced keys and 1 for uneven ones. It is 0 for the user-tangent
    // curve below even though its keys are evenly spaced, so the tangent kind counts as well as
    // the times.
    EXPECT_EQ(even->ClassifyKeySpacing(first, interval), 2);
    EXPECT_EQ(interval, Sec(0.5));
    FbxTimeValue mean;
    FbxTimeValue smallest;
    FbxTimeValue largest;
    even->AverageKeySpacing(mean, smallest, largest);
    EXPECT_EQ(mean, Sec(0.5));

    CurvePtr uneven = CurveOf({{0, 0.0f}, {0.5, 1.0f}, {2, 2.0f}});
    EXPECT_EQ(uneven->ClassifyKeySpacing(first, interval), 1);
    uneven->AverageKeySpacing(mean, smallest, largest);
    EXPECT_EQ(smallest, Sec(0.5));
    EXPECT_EQ(largest, Sec(1.5));
    EXPECT_EQ(mean, Sec(1));

    CurvePtr user = CurveOf({{0, 0.0f}, {0.5, 1.0f}, {1, 2.0f}}, kUserCubic);
    EXPECT_EQ(user->ClassifyKeySpacing(first, interval), 0);

    CurvePtr one = CurveOf({{0, 0.0f}});
    // One key has no gap to measure, so the mean is the infinite time and the largest gap stays 0.
    // Callers must expect that before using the mean as a step.
    one->AverageKeySpacing(mean, smallest, largest);
    EXPECT_EQ(mean.Ticks(), FbxTimeValue::kInfinite);
    EXPECT_EQ(largest.Ticks(), 0);

    FbxDynArray<int> found;
    // The index range -5 to 10 is wider than the four keys and is cut to fit. The value bounds are
    // inclusive, since key 2 sits exactly on 2.0.
    ASSERT_TRUE(even->KeysInValueRange(-5, 10, 0.5f, 2.0f, found));
    ASSERT_EQ(found.Count(), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 2);
}

TEST_F(KeyCurveEvalTest, ExtendedKeySequence) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
    curve->SetPreExtrapolation(ExtrapolationRepetition);
    curve->SetPreExtrapolationCount(2);
    curve->SetPostExtrapolation(ExtrapolationConstant);
    curve->SetPostExtrapolationCount(1);
    // A repeat adds two keys, not three, because it shares its end key with its neighbour: 2 * 2
    // before, 3 own keys and 1 * 2 after make 9.
    EXPECT_EQ(curve->ExtendedKeyCount(), 9);
    struct Case {
        int e;
        int key;
        int zone;
    };
    // Zones run from 0, before the sequence, through 1 for the repeats ahead, 2 for the curve's
    // own keys and 3 for the part behind, to 4 past the end. Index 3 is the middle key of the
    // second repeat. In zone 3 the mode is constant, so its positions map to the last key.
    const Case cases[] = {{-1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {3, 1, 1}, {4, 0, 2},
                          {6, 2, 2},  {7, 2, 3}, {8, 2, 3}, {9, 2, 4}};
    for (const Case& c : cases) {
        int key = -1;
        int zone = -1;
        curve->MapExtendedKeyIndex(c.e, key, zone);
        EXPECT_EQ(zone, c.zone) << c.e;
        EXPECT_EQ(key, c.key) << c.e;
    }
}

// Keys that share a time or run backwards (set so by hand) evaluate to
// finite values: no slope divides by a span of zero.
TEST_F(KeyCurveEvalTest, KeysOutOfOrderStayFinite) {
    const std::uint32_t kinds[] = {kAutoCubic, kAuto, kTcb, kLinear,
                                   kAutoCubic | KFCurveKeyAttr::GenericClampProgressive};
    for (const std::uint32_t flags : kinds) {
        CurvePtr curve = CurveOf({{0, 0.0f}, {1, 5.0f}, {2, 1.0f}, {3, 4.0f}}, flags);
        // Three keys now share 0 s, which leaves two segments of zero length. The time steps of
        // 0.125 and 0.25 are exact in binary, so the loops hit the shared key time itself and not
        // just times near it.
        curve->SetKeyTime(1, Sec(0));
        curve->SetKeyTime(2, Sec(0));
        for (double t = -1.0; t <= 4.0; t += 0.125) {
            EXPECT_TRUE(std::isfinite(curve->Evaluate(Sec(t)))) << flags << " at " << t;
            EXPECT_TRUE(std::isfinite(curve->DerivativeAt(Sec(t)))) << flags << " at " << t;
            EXPECT_TRUE(std::isfinite(curve->RightDerivativeAt(Sec(t)))) << flags << " at " << t;
        }
        for (int i = 0; i < curve->KeyCount(); ++i) {
            EXPECT_TRUE(std::isfinite(curve->RightDerivative(i))) << flags << " key " << i;
            EXPECT_TRUE(std::isfinite(curve->LeftDerivative(i))) << flags << " key " << i;
        }
        // The last key now lies before the others, so the final segment has a negative span and
        // the key times are no longer sorted, which a search by time normally counts on.
        curve->SetKeyTime(3, Sec(-2));
        for (double t = -3.0; t <= 1.0; t += 0.25) {
            EXPECT_TRUE(std::isfinite(curve->Evaluate(Sec(t)))) << flags << " at " << t;
        }
    }
}

}  // namespace
}  // namespace rezida
