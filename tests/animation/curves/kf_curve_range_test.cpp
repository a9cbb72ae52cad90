/*
 * Checks the KFCurve calls that change a stretch of a curve: inserting a key, pasting a range of
 * another curve and appending one curve to another. Most insertion tests keep an untouched
 * original and compare the two by sampling, since a new key may change the stored tangents but not
 * the shape. The paste and append tests look instead at the times and values of the resulting
 * keys.
 */
#include <gtest/gtest.h>

#include "animation/curves/kf_curve.h"
#include "curve_test_support.h"

namespace rezida {
namespace {

using testing::CurveOf;
using testing::CurvePtr;
using testing::CurveTest;
using testing::kLinear;
using testing::kUserCubic;
using testing::NewCurve;
using testing::Record;
using testing::Sec;

using KeyCurveRangeTest = CurveTest;

const FbxTimeValue kTick(1);
const FbxTimeValue kUnboundedStart(KFCurve::kMinusInfinite);
const FbxTimeValue kUnboundedStop(KFCurve::kPlusInfinite);

void ExpectSameShape(const KFCurve& a, const KFCurve& b, double from, double to, double tolerance) {
    for (double t = from; t <= to; t += 0.05) {
        EXPECT_NEAR(a.Evaluate(Sec(t)), b.Evaluate(Sec(t)), tolerance) << t;
    }
}

TEST_F(KeyCurveRangeTest, InsertingIntoADefaultCurveKeepsItsShape) {
    CurvePtr original = CurveOf({{0, 0.0f}, {2, 10.0f}});
    CurvePtr curve = CurveOf({{0, 0.0f}, {2, 10.0f}});
    EXPECT_EQ(curve->InsertKey(Sec(1)), 1);
    EXPECT_EQ(curve->KeyCount(), 3);
    // The key at 2 s moved from index 1 to 2 when the one at 1 s went in. Its present index comes
    // back and no key is added.
    EXPECT_EQ(curve->InsertKey(Sec(2)), 2) << "a key already there";
    EXPECT_EQ(curve->KeyCount(), 3);
    ExpectSameShape(*curve, *original, -0.5, 2.5, 1e-4);
}

TEST_F(KeyCurveRangeTest, ExactInsertionTurnsHeldDerivativesIntoAutoParameters) {
    const auto keys = {std::pair{0.0, 0.0f}, std::pair{1.0, 10.0f}, std::pair{3.0, 4.0f},
                       std::pair{4.0, 4.0f}};
    // Between two inner keys: an end key's automatic tangent is always the
    // chord to its neighbour, so a key inserted next to it changes it.
    for (const double at : {1.5, 2.2}) {
        CurvePtr original = CurveOf(keys);
        CurvePtr curve = CurveOf(keys);
        // The infinite time passed below means that no time is given, so the insertion takes its
        // time from this memo. The value stored is the one the curve already has there, which
        // keeps the shape as it was.
        curve->SetValueMemo(Sec(at), curve->Evaluate(Sec(at)));
        int out = -1;
        ASSERT_TRUE(curve->InsertKeyKeepShape(&out, KFCurveKeyAttr::Cubic,
                                              KFCurveKeyAttr::TangeantAuto |
                                                  KFCurveKeyAttr::GenericTimeIndependent,
                                              KFCurve::InsertExact, true,
                                              FbxTimeValue(FbxTimeValue::kInfinite), 0.0));
        EXPECT_EQ(curve->KeyCount(), 5);
        EXPECT_EQ(curve->KeyTime(out), Sec(at));
        EXPECT_FALSE(curve->HasValueMemo()) << "the memo is emptied when the batch ends";
        ExpectSameShape(*curve, *original, -0.5, 4.5, 1e-3);
    }
}

TEST_F(KeyCurveRangeTest, InsertingIntoUserAndLinearSegmentsKeepsTheirShape) {
    CurvePtr original = NewCurve();
    original->AddKey(Sec(0), Record(0, 0.0f, kUserCubic, 6.0f, -3.0f));
    original->AddKey(Sec(2), Record(2, 1.0f, kLinear));
    original->AddKey(Sec(3), Record(3, 5.0f, kUserCubic, 0.0f, 0.0f));
    // 0.7 s falls in the user segment and 2.5 s in the linear one. Each is tried on a fresh clone,
    // so the original stays unchanged as the measure.
    for (double at : {0.7, 2.5}) {
        CurvePtr curve(original->Clone(kUnboundedStart, kUnboundedStop));
        ASSERT_NE(curve, nullptr);
        curve->InsertKey(Sec(at));
        EXPECT_EQ(curve->KeyCount(), 4);
        ExpectSameShape(*curve, *original, -0.5, 3.5, 2e-3);
    }
}

TEST_F(KeyCurveRangeTest, ExactInsertionRefusesAnExistingKey) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 10.0f}, {2, 0.0f}});
    const std::uint32_t changes = curve->ChangeCount();
    // The memo holds 3 at the very time asked for. The refusal must leave no trace: the key keeps
    // its 10 and the change count stands still.
    curve->SetValueMemo(Sec(1), 3.0f);
    int out = -1;
    EXPECT_FALSE(curve->InsertKeyKeepShape(&out, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantAuto,
                                           KFCurve::InsertExact, true, Sec(1), 0.0));
    EXPECT_EQ(curve->KeyCount(), 3);
    EXPECT_EQ(curve->KeyValue(1), 10.0f);
    EXPECT_EQ(curve->ChangeCount(), changes);

    // What is empty is the memo; the curve itself has one key.
    CurvePtr empty = CurveOf({{0, 0.0f}});
    EXPECT_FALSE(empty->InsertKeyKeepShape(&out, KFCurveKeyAttr::Cubic, 0, 0, true,
                                           FbxTimeValue(FbxTimeValue::kInfinite), 0.0))
        << "no time given and none in the memo";
}

TEST_F(KeyCurveRangeTest, ExactInsertionSplitsAWeightedSegment) {
    const std::uint32_t weighted = kUserCubic | KFCurveKeyAttr::WeightedMask;
    CurvePtr original = NewCurve();
    KFCurveKeyRecord first = Record(0, 0.0f, weighted, 8.0f, 2.0f);
    // A scratch attribute packs the two weights, 6000 and 1500, into the halves of word 2, which
    // is then copied into the record.
    KFCurveKeyAttr words;
    words.SetHalf(2, 0, 6000);
    words.SetHalf(2, 1, 1500);
    first.words[2] = words.words[2];
    original->AddKey(Sec(0), first);
    original->AddKey(Sec(1), Record(1, 4.0f, kUserCubic, 0.0f, 0.0f));
    CurvePtr curve(original->Clone(kUnboundedStart, kUnboundedStop));
    curve->SetValueMemo(Sec(0.4), original->Evaluate(Sec(0.4)));
    int out = -1;
    ASSERT_TRUE(curve->InsertKeyKeepShape(&out, KFCurveKeyAttr::Cubic, KFCurveKeyAttr::TangeantUser,
                                          KFCurve::InsertExact, true,
                                          FbxTimeValue(FbxTimeValue::kInfinite), 0.0));
    EXPECT_EQ(out, 1);
    // The split leaves two segments, 0 to 1 and 1 to 2, and both have to be weighted, since cubics
    // with the standard weights can't in general follow a weighted shape.
    EXPECT_TRUE(curve->IsRightWeighted(0));
    EXPECT_TRUE(curve->IsNextLeftWeighted(1));
    EXPECT_TRUE(curve->IsRightWeighted(1));
    EXPECT_TRUE(curve->IsNextLeftWeighted(2));
    ExpectSameShape(*curve, *original, 0.0, 1.0, 5e-3);
}

TEST_F(KeyCurveRangeTest, InsertKeyAfterTheLastKeyTakesTheExtrapolatedValue) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {2, 4.0f}}, kLinear);
    curve->SetPostExtrapolation(ExtrapolationRepetition);
    curve->SetPostExtrapolationCount(-1);
    // The keys span 2 s, so in the repetition 3 s falls where 1 s does, and the line from 0 to 4
    // has the value 2 there.
    EXPECT_EQ(curve->InsertKey(Sec(3)), 2);
    ASSERT_EQ(curve->KeyCount(), 3);
    EXPECT_NEAR(curve->KeyValue(2), 2.0, 1e-4);
    CurvePtr empty = NewCurve();
    empty->SetDefaultValue(1.5f);
    EXPECT_EQ(empty->InsertKey(Sec(1)), 0);
    EXPECT_EQ(empty->KeyValue(0), 1.5f);
}

TEST_F(KeyCurveRangeTest, PastingAnEmptySourceWithFillLeavesAFlatStretch) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {10, 10.0f}}, kLinear);
    CurvePtr source = NewCurve();
    source->SetDefaultValue(-2.0f);
    // The empty source gives its default, -2, at 3 and 6 s. One tick outside each end a key pins
    // the old line, at 3 and 6, so the slopes beyond don't change. With the two original keys that
    // makes 2 + 2 + 2 = 6.
    curve->ReplaceRange(*source, Sec(3), Sec(6), true, true, FbxTimeValue(0));
    ASSERT_EQ(curve->KeyCount(), 6);
    EXPECT_EQ(curve->KeyTime(1), Sec(3) - kTick);
    EXPECT_NEAR(curve->KeyValue(1), 3.0, 1e-4);
    EXPECT_EQ(curve->KeyTime(4), Sec(6) + kTick);
    EXPECT_NEAR(curve->KeyValue(4), 6.0, 1e-4);
    for (double t : {3.0, 3.5, 4.5, 5.9, 6.0}) EXPECT_NEAR(curve->Evaluate(Sec(t)), -2.0, 1e-3) << t;
    EXPECT_NEAR(curve->Evaluate(Sec(1.5)), 1.5, 1e-3);
    EXPECT_NEAR(curve->Evaluate(Sec(8)), 8.0, 1e-3);
}

TEST_F(KeyCurveRangeTest, PastingWithAnOffsetMovesTheSourceKeys) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {4, 4.0f}, {5, 5.0f}, {6, 6.0f}, {10, 10.0f}}, kLinear);
    CurvePtr source = CurveOf({{1, 100.0f}, {2, 200.0f}, {3, 300.0f}}, kLinear);
    // The range is in source time and the offset moves it: 1 to 3 s lands on 4 to 6 s, where the
    // three old keys make way. No keys are added at the edges here, so the count stays 5.
    curve->ReplaceRange(*source, Sec(1), Sec(3), false, false, Sec(3));
    ASSERT_EQ(curve->KeyCount(), 5);
    const double times[] = {0, 4, 5, 6, 10};
    const float values[] = {0, 100, 200, 300, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(curve->KeyTime(i), Sec(times[i])) << i;
        EXPECT_EQ(curve->KeyValue(i), values[i]) << i;
    }

    // Pasting from nothing onto nothing does nothing.
    CurvePtr empty = NewCurve();
    CurvePtr none = NewCurve();
    empty->ReplaceRange(*none, Sec(0), Sec(1), true, true, FbxTimeValue(0));
    EXPECT_EQ(empty->KeyCount(), 0);
}

TEST_F(KeyCurveRangeTest, ScaledPasteRampsTheFactor) {
    CurvePtr curve = CurveOf({{0, 0.0f}, {10, 0.0f}}, kLinear);
    CurvePtr source = CurveOf({{2, 3.0f}, {3, 3.0f}, {4, 3.0f}}, kLinear);
    // The factor goes from 1 at 2 s to 2 at 4 s and is 1.5 halfway, so the three values of 3
    // become 3, 4.5 and 6.
    curve->ReplaceRangeScaled(*source, Sec(2), Sec(4), 1.0f, 2.0f, true, false, FbxTimeValue(0));
    ASSERT_EQ(curve->KeyCount(), 5);
    EXPECT_FLOAT_EQ(curve->KeyValue(1), 3.0f);
    EXPECT_FLOAT_EQ(curve->KeyValue(2), 4.5f);
    EXPECT_FLOAT_EQ(curve->KeyValue(3), 6.0f);
}

TEST_F(KeyCurveRangeTest, OffsetPasteAddsOrMirrors) {
    struct Case {
        float h;
        float l;
        bool mirror;
        bool mirrorAfter;
        float pasted;
        float after;
    };
    // The source value 1 becomes 1 + 10 = 11, or mirrored 10 - 1 = 9. The key at 9 s, behind the
    // pasted range, becomes 9 + 5 = 14, or mirrored 5 - 9 = -4.
    const Case cases[] = {{10.0f, 0.0f, false, false, 11.0f, 9.0f},
                          {10.0f, 0.0f, true, false, 9.0f, 9.0f},
                          {0.0f, 5.0f, false, false, 1.0f, 14.0f},
                          {0.0f, 5.0f, false, true, 1.0f, -4.0f}};
    for (const Case& c : cases) {
        CurvePtr curve = CurveOf({{0, 0.0f}, {5, 0.0f}, {9, 9.0f}}, kLinear);
        CurvePtr source = CurveOf({{2, 1.0f}, {3, 1.0f}}, kLinear);
        curve->ReplaceRangeOffset(*source, Sec(2), Sec(3), c.h, c.l, c.mirror, c.mirrorAfter, true,
                                  false, FbxTimeValue(0));
        ASSERT_EQ(curve->KeyCount(), 5);
        EXPECT_EQ(curve->KeyValue(1), c.pasted) << c.h << c.l << c.mirror << c.mirrorAfter;
        EXPECT_EQ(curve->KeyValue(4), c.after) << c.h << c.l << c.mirror << c.mirrorAfter;
    }
}

TEST_F(KeyCurveRangeTest, AppendingACurve) {
    KFCurveTangentInfo join;
    join.derivative = 7.0f;
    CurvePtr curve = CurveOf({{0, 0.0f}, {1, 1.0f}}, kUserCubic);
    CurvePtr tail = CurveOf({{10, 5.0f}, {11, 6.0f}}, kUserCubic);
    // The tail's first key lands on the given time and the next keeps its distance, so 10 and 11 s
    // become 3 and 4 s. The derivative in join goes to the left side of the key at the joint.
    curve->AppendCurve(*tail, Sec(3), join);
    ASSERT_EQ(curve->KeyCount(), 4);
    EXPECT_EQ(curve->KeyTime(2), Sec(3));
    EXPECT_EQ(curve->KeyTime(3), Sec(4));
    EXPECT_EQ(curve->KeyValue(3), 6.0f);
    EXPECT_EQ(curve->LeftDerivative(2), 7.0f);
    EXPECT_FALSE(curve->HasValueMemo());

    // Overlapping: the source keys are merged in among the curve's own.
    CurvePtr overlap = CurveOf({{0, 0.0f}, {2, 2.0f}}, kUserCubic);
    overlap->AppendCurveWithLeftTangent(*tail, Sec(1), 2.0f, false, 0.3f);
    ASSERT_EQ(overlap->KeyCount(), 3);
    EXPECT_EQ(overlap->KeyTime(1), Sec(1));
    EXPECT_EQ(overlap->KeyValue(1), 5.0f);
    EXPECT_EQ(overlap->KeyTime(2), Sec(2));
    EXPECT_EQ(overlap->KeyValue(2), 6.0f) << "the source key replaces the one at its time";
    EXPECT_EQ(overlap->LeftDerivative(1), 2.0f);

    // A curve appended to itself.
    curve->AppendCurve(*curve, Sec(10), join);
    // The source keys at 0, 1, 3 and 4 s have to be taken as they were before the curve grew;
    // shifted by 10 s, the last one is at 14 s.
    EXPECT_EQ(curve->KeyCount(), 8);
    EXPECT_EQ(curve->KeyTime(7), Sec(14));
}

}  // namespace
}  // namespace rezida
