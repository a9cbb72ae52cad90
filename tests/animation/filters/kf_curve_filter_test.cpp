// The key-curve filters: gimbal killer, unroll, constant key reducer and key
// synchroniser over key curves and channel trees.
#include "animation/filters/kf_curve_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channels/channel_test_support.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida::testing {
namespace {

using KFCurveFilterTest = CurveTest;

// Reads the values in key order, so a comparison with a list checks the number of keys as well as
// their values.
std::vector<float> Values(const KFCurve& curve) {
    std::vector<float> out;
    for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyValue(i));
    return out;
}

// Gives key times in seconds rather than ticks, so the expected lists can be written as whole
// seconds.
std::vector<double> Times(const KFCurve& curve) {
    std::vector<double> out;
    for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyTime(i).Seconds());
    return out;
}

// Pairs the three curves by key index, not by time. The result is one rotation only if the curves
// have keys at the same times, which holds after the filter has synchronised them.
FbxVec4 KeyTriple(const KFCurveChannel& tree, int k) {
    FbxVec4 out;
    for (int a = 0; a < 3; ++a) out[a] = tree.Child(a)->Curve()->KeyValue(k);
    return out;
}

// ---- Gimbal killer ----

TEST_F(KFCurveFilterTest, GimbleKillerPutsKeysInsideLargeTurns) {
    ChannelPtr tree(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 170}}}, kLinear, 0));
    KFCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.ApplyChannel(*tree, true));
    const KFCurve& z = *tree->Child(2)->Curve();
    ASSERT_GT(z.KeyCount(), 2);
    EXPECT_DOUBLE_EQ(z.KeyTime(z.KeyCount() - 1).Seconds(), 1.0);
    // The limit is on the squared distance: 75 means steps shorter than about 8.66 degrees. Going
    // from 0 to 170 therefore takes at least 20 steps, not just one or two added keys.
    for (int k = 1; k < z.KeyCount(); ++k) {
        const FbxVec4 a = KeyTriple(*tree, k - 1);
        const FbxVec4 b = KeyTriple(*tree, k);
        double d = 0.0;
        for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
        EXPECT_LT(d, 75.0) << k;
        EXPECT_LT(z.KeyTime(k - 1), z.KeyTime(k));
    }
    EXPECT_NEAR(z.KeyValue(z.KeyCount() - 1), 170.0f, 1e-3);

    // The same 170 degrees within half a millisecond gain no key: when two keys are this close in
    // time, the size of the turn no longer matters.
    ChannelPtr close(RotationKeys({{0, {0, 0, 0}}, {0.0005, {0, 0, 170}}}, kLinear, 0));
    EXPECT_TRUE(filter.ApplyChannel(*close, true));
    EXPECT_EQ(close->Child(2)->Curve()->KeyCount(), 2);
}

TEST_F(KFCurveFilterTest, GimbleKillerSynchronisesKeysFirst) {
    ChannelPtr tree(RotationKeys({{0, {0, 0, 0}}, {2, {0, 0, 10}}}, kLinear, 0));
    // Only Y has a key at 1 s, so X and Z can get theirs only from the synchronising step.
    tree->Child(1)->Curve()->AddKey(Sec(1), Record(1, 5.0f, kLinear));
    KFCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.ApplyChannel(*tree, true));
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(Times(*tree->Child(a)->Curve()), (std::vector<double>{0, 1, 2})) << a;
    }
    EXPECT_FLOAT_EQ(tree->Child(1)->Curve()->KeyValue(1), 5.0f);
    // Z had no key here; its new one takes the linear value halfway between 0 and 10. The steps
    // are then (0, 5, 5) and (0, -5, 5), each with a squared distance of 50. That is below 75, so
    // exactly three keys remain.
    EXPECT_FLOAT_EQ(tree->Child(2)->Curve()->KeyValue(1), 5.0f);
}

// One filter object serves all refusals, so each message check also shows that the status of the
// refusal before it was replaced.
TEST_F(KFCurveFilterTest, GimbleKillerRefusals) {
    KFCurveFilterGimbleKiller filter;
    CurvePtr lone = CurveOf({{0, 1}});
    EXPECT_FALSE(filter.Apply(*lone));
    EXPECT_STREQ(filter.Status().Message(), "Need 3 KFCurve to apply a gimble killer filter");
    KFCurve* two[] = {lone.get(), lone.get()};
    EXPECT_FALSE(filter.ApplyCurves(two, 2));
    // Each tree breaks one condition only: this one is a rotation with two children, the next has
    // three children but is a translation.
    ChannelPtr pair(Components("T", KFCurveChannel::kRotation, {0, 0}));
    EXPECT_FALSE(filter.ApplyChannel(*pair, true));
    EXPECT_STREQ(filter.Status().Message(), "CurveNode does not have 3 childs");
    ChannelPtr translation(Components("T", KFCurveChannel::kTranslation, {0, 0, 0}));
    EXPECT_FALSE(filter.ApplyChannel(*translation, true));
    EXPECT_STREQ(filter.Status().Message(), "Not a Rotation node");
    ChannelPtr bare(RotationKeys({}, kLinear, 0));
    EXPECT_FALSE(filter.ApplyChannel(*bare, true));
    EXPECT_STREQ(filter.Status().Message(), "No keys");
    // Synchronising is on without being asked for, and the refusals above have not switched it
    // off.
    EXPECT_TRUE(filter.KeySyncEnabled());
}

// The list entry point does the same work without a channel tree. X stays flat, yet it must end
// with as many keys as Z so that the three curves can still be read together by index.
TEST_F(KFCurveFilterTest, GimbleKillerOnThreeCurves) {
    CurvePtr x = CurveOf({{0, 0}, {1, 0}}, kLinear);
    CurvePtr y = CurveOf({{0, 0}, {1, 0}}, kLinear);
    CurvePtr z = CurveOf({{0, 0}, {1, 120}}, kLinear);
    KFCurve* curves[] = {x.get(), y.get(), z.get()};
    KFCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.ApplyCurves(curves, 3));
    EXPECT_GT(z->KeyCount(), 2);
    EXPECT_EQ(x->KeyCount(), z->KeyCount());
}

// ---- Unroll ----

TEST_F(KFCurveFilterTest, UnrollBringsEachKeyNextToTheOneBefore) {
    // Values of the Z curve, one key per second, before and after the filter; X and Y stay at
    // zero.
    struct Case {
        std::vector<float> z;
        std::vector<float> expected;
    };
    // Each key is compared with the already corrected one before it. 350 after 10 becomes -10, and
    // 720 becomes 0, which brings 730 down to 10. In the last case -170 becomes 190, and 175 is
    // then left alone, being only 15 away from 190.
    const Case cases[] = {
        {{10, 350}, {10, -10}},
        // The first key of the span is compared with zero.
        {{720, 730}, {0, 10}},
        {{170, -170, 175}, {170, 190, 175}},
    };
    for (const Case& c : cases) {
        CurvePtr x = NewCurve();
        CurvePtr y = NewCurve();
        CurvePtr z = NewCurve();
        for (size_t i = 0; i < c.z.size(); ++i) {
            const double t = static_cast<double>(i);
            x->AddKey(Sec(t), Record(t, 0.0f, kLinear));
            y->AddKey(Sec(t), Record(t, 0.0f, kLinear));
            z->AddKey(Sec(t), Record(t, c.z[i], kLinear));
        }
        KFCurve* curves[] = {x.get(), y.get(), z.get()};
        KFCurveFilterUnroll filter;
        EXPECT_TRUE(filter.ApplyCurves(curves, 3));
        // Exact comparison works because only whole turns are added to small whole numbers, which
        // a float holds without rounding.
        EXPECT_EQ(Values(*z), c.expected);
    }
}

TEST_F(KFCurveFilterTest, UnrollQualityTestKeepsTheReference) {
    // Near the gimbal lock (30, 89.99, 30) is almost no turn from
    // (0, 89.99, 0) though far from it in Euler space: with the test on it
    // does not become the reference of the key after it.
    struct Case {
        bool qualityTest;
        FbxVec4 last;
    };
    // The last key (0, 0, 200) can also be written (0, 0, -160) or (180, 180, 20). Against the
    // reference (0, 89.99, 0) the squared distances are about 33700 and 40900, so -160 wins.
    // Against (30, 89.99, 30) they are about 45100 and 30700, so the other form wins. The result
    // thus tells which key was the reference.
    for (const Case c : {Case{true, {0, 0, -160, 0}}, Case{false, {180, 180, 20, 0}}}) {
        ChannelPtr tree(RotationKeys(
            {{0, {0, 89.99f, 0}}, {1, {30, 89.99f, 30}}, {2, {0, 0, 200}}}, kLinear, 0));
        KFCurveFilterUnroll filter;
        filter.SetQualityTest(c.qualityTest);
        EXPECT_TRUE(filter.ApplyChannel(*tree, true));
        const FbxVec4 last = KeyTriple(*tree, 2);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(last[a], c.last[a], 1e-3) << c.qualityTest << a;
    }
    // A plain turn about one axis scores 1. Half turns about all three axes bring the object back
    // to where it started, so despite the large Euler distance the score falls below 0.25, the
    // initial unroll precision in the settings.
    EXPECT_NEAR(KFCurveFilterUnroll::RotationScore(FbxVec4(0, 0, 0, 0), FbxVec4(0, 0, 100, 0)), 1.0,
                1e-9);
    EXPECT_LT(KFCurveFilterUnroll::RotationScore(FbxVec4(0, 0, 0, 0), FbxVec4(180, 180, 180, 0)),
              0.25);
}

TEST_F(KFCurveFilterTest, UnrollRefusals) {
    KFCurveFilterUnroll filter;
    // A single curve cannot tell what kind of channel it belongs to, so it gets the same refusal
    // as a translation channel.
    CurvePtr lone = CurveOf({{0, 1}});
    EXPECT_FALSE(filter.Apply(*lone));
    EXPECT_STREQ(filter.Status().Message(), "Works only on rotation CurveNodes");
    ChannelPtr translation(Components("T", KFCurveChannel::kTranslation, {0, 0, 0}));
    EXPECT_FALSE(filter.ApplyChannel(*translation, true));
    EXPECT_STREQ(filter.Status().Message(), "Works only on rotation CurveNodes");
    ChannelPtr bare(RotationKeys({}, kLinear, 0));
    EXPECT_FALSE(filter.ApplyChannel(*bare, true));
    EXPECT_STREQ(filter.Status().Message(), "No key to be filtered");
    // Set to something other than the initial value, so that Reset has a change to undo.
    filter.SetRotationOrder(3);
    filter.Reset();
    EXPECT_EQ(filter.RotationOrder(), 0);
    EXPECT_EQ(filter.Start().Ticks(), KFCurveFilter::kMinusInfinite);
}

// ---- Constant key reducer ----

TEST_F(KFCurveFilterTest, ReducerRemovesFlatRunsOfACurve) {
    // The two flags decide what is left of a curve whose keys could all be removed; kept lists the
    // times of the remaining keys, and defaultValue is the curve's default afterwards.
    struct Case {
        std::vector<float> values;
        bool keepFirstAndLast;
        bool keepFirstWhenAllGo;
        std::vector<double> kept;
        float defaultValue;
    };
    // When all keys go, the default takes over the flat value 5, so the value is not lost with
    // them. When a key stays, the default remains 0. In the last case the keys at 0 and 1 go, but
    // the one at 2 stays although it equals both neighbours: the flat run is not cut right up to
    // the rise to 10.
    const Case cases[] = {
        {{5, 5, 5, 5, 5}, false, false, {}, 5.0f},
        {{5, 5, 5, 5, 5}, false, true, {0}, 0.0f},
        {{5, 5, 5, 5, 5}, true, false, {0, 4}, 0.0f},
        {{0, 0, 0, 0, 10}, false, false, {2, 3, 4}, 0.0f},
    };
    for (const Case& c : cases) {
        CurvePtr curve = NewCurve();
        for (size_t i = 0; i < c.values.size(); ++i) {
            const double t = static_cast<double>(i);
            curve->AddKey(Sec(t), Record(t, c.values[i], kAutoCubic));
        }
        KFCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepFirstAndLast(c.keepFirstAndLast);
        reducer.SetKeepFirstWhenAllGo(c.keepFirstWhenAllGo);
        EXPECT_TRUE(reducer.Apply(*curve));
        EXPECT_EQ(Times(*curve), c.kept);
        EXPECT_FLOAT_EQ(curve->DefaultValue(), c.defaultValue);
    }
    KFCurveFilterConstantKeyReducer reducer;
    CurvePtr empty = NewCurve();
    // A curve that starts without keys is refused, whereas one that loses all its keys to the
    // reducer counts as a success.
    EXPECT_FALSE(reducer.Apply(*empty));
    EXPECT_STREQ(reducer.Status().Message(), "No key to be filtered");
}

TEST_F(KFCurveFilterTest, ReducerTakesTheBandOfTheChannelOrItsParent) {
    // Values 0.004 apart: flat for the rotation band (0.009), not for the
    // translation one (0.00009).
    for (const char* name : {"Lcl Rotation", "Lcl Translation"}) {
        // Both trees are built with the translation kind and differ in name only, so the name
        // decides the band. The keys sit on the child curves, which have to take the band from the
        // named node above them.
        ChannelPtr tree(Components(name, KFCurveChannel::kTranslation, {0, 0, 0}));
        KFCurve* x = tree->Child(0)->Curve();
        for (int i = 0; i < 3; ++i) x->AddKey(Sec(i), Record(i, i == 1 ? 1.004f : 1.0f, kAutoCubic));
        KFCurveFilterConstantKeyReducer reducer;
        EXPECT_TRUE(reducer.ApplyChannel(*tree, true));
        // In the rotation band all three keys go, as keeping the first one is off unless asked
        // for.
        EXPECT_EQ(x->KeyCount(), std::string(name) == "Lcl Rotation" ? 0 : 3) << name;
        // The band chosen for a channel does not stay in the filter: its own tolerance reads 0.009
        // after the translation tree too.
        EXPECT_EQ(reducer.ValueTolerance(), 0.009);
    }
}

// Both trees hold flat values that the reducer would otherwise thin out, so the two keys still
// present show that the refusal comes before any change.
TEST_F(KFCurveFilterTest, ReducerLeavesQuaternionAndConstantChannelsAlone) {
    ChannelPtr quaternion(RotationKeys({{0, {1, 1, 1}}, {1, {1, 1, 1}}}, kAutoCubic, 2));
    KFCurveFilterConstantKeyReducer reducer;
    EXPECT_FALSE(reducer.ApplyChannel(*quaternion, true));
    EXPECT_EQ(quaternion->Child(0)->Curve()->KeyCount(), 2);
    ChannelPtr stepped(RotationKeys({{0, {1, 1, 1}}, {1, {1, 1, 1}}}, kConstant, 0));
    EXPECT_FALSE(reducer.ApplyChannel(*stepped, true));
    EXPECT_EQ(stepped->Child(0)->Curve()->KeyCount(), 2);
}

// ---- Key synchroniser ----

TEST_F(KFCurveFilterTest, KeySyncGivesBothCurvesEveryKeyTime) {
    CurvePtr a = CurveOf({{0, 0}, {2, 20}}, kLinear);
    // A single key means that the times 0 and 2 lie outside this curve's keys; the value 7 holds
    // on both sides, so the added keys are 7 as well.
    CurvePtr b = CurveOf({{1, 7}});
    KFCurve* curves[] = {a.get(), b.get()};
    KFCurveFilterKeySync sync;
    EXPECT_TRUE(sync.NeedApplyCurves(curves, 2));
    EXPECT_TRUE(sync.ApplyCurves(curves, 2));
    EXPECT_EQ(Times(*a), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(Times(*b), (std::vector<double>{0, 1, 2}));
    // The key added at 1 s lies on the old line, halfway between 0 and 20, so the shape of the
    // curve is unchanged.
    EXPECT_EQ(Values(*a), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(Values(*b), (std::vector<float>{7, 7, 7}));
    // Once the times agree there is nothing left to do, so the query can be used to avoid a second
    // run.
    EXPECT_FALSE(sync.NeedApplyCurves(curves, 2));
    EXPECT_FALSE(sync.ApplyCurves(curves, 1));
    EXPECT_STREQ(sync.Status().Message(), "No key were changed by filter");
    EXPECT_FALSE(sync.Apply(*a));
    // The two entry points word their refusals differently, with "key" for the list and "keys" for
    // the single curve, and the texts are compared exactly.
    EXPECT_STREQ(sync.Status().Message(), "No keys were changed by filter");
}

TEST_F(KFCurveFilterTest, KeySyncTakesAtMostTwentyChildren) {
    // Takes the limit from both sides: 20 children are accepted, 21 refused.
    for (const int children : {20, 21}) {
        ChannelPtr tree(Node("many"));
        for (int i = 0; i < children; ++i) {
            // Each child has its one key at a second of its own, so no times coincide and a
            // synchronised curve must end with 20 keys.
            tree->AddChild(Node("c", CurveOf({{static_cast<double>(i), 1.0f}})));
        }
        KFCurveFilterKeySync sync;
        const bool applied = sync.ApplyChannel(*tree, true);
        EXPECT_EQ(applied, children == 20);
        if (applied) {
            EXPECT_EQ(tree->Child(0)->Curve()->KeyCount(), 20);
        } else {
            EXPECT_STREQ(sync.Status().Message(),
                         "Curve count is too high. No support above 20 curves");
            // A false answer does not prove that the times agree: a tree with too many children
            // gives it as well.
            EXPECT_FALSE(sync.NeedApplyChannel(*tree, true));
        }
    }
}

}  // namespace
}  // namespace rezida::testing
