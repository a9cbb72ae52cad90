// The key synchroniser, scale, constant key reducer and scale compensation
// filters over animation curves.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/eval/anim_curve_node.h"
#include "animation/filters/curve_filter_key_reducer.h"
#include "animation/filters/curve_filter_key_sync.h"
#include "animation/filters/curve_filter_scale.h"
#include "fileio/import/io_settings.h"
#include "filters/filter_test_support.h"
#include "foundation/containers/result.h"
#include "object/values/value_kind.h"

namespace rezida::testing {
namespace {

using KeyFilterTest = FilterTest;

// ---- Key synchroniser ----

TEST_F(KeyFilterTest, KeySyncGivesEveryCurveEveryKeyTimeWithItsOwnValue) {
    FbxAnimCurveKFCurve* a = Curve({{0, 0}, {10, 10}}, kLinear);
    FbxAnimCurveKFCurve* b = Curve({{5, 7}});
    FbxAnimCurve* curves[] = {a, b};
    FbxCurveFilterKeySync sync;
    FbxResult status;
    // The need test compares key counts before key times. Two keys against one is reported as a
    // count difference, while equal counts at different times get another message in the next
    // test.
    EXPECT_TRUE(sync.NeedApplyCurves(curves, 2, &status));
    EXPECT_STREQ(status.Message(), "Key count is different in the Curves to be filtered");
    EXPECT_TRUE(sync.ApplyCurves(curves, 2, &status));
    EXPECT_EQ(status.Code(), 0);
    EXPECT_EQ(Times(*a), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(Times(*b), (std::vector<double>{0, 5, 10}));
    // Each new key takes the value its own curve had at that time: the linear curve reads 5 at 5
    // s, and a curve with the single key 7 reads 7 everywhere.
    EXPECT_EQ(Values(*a), (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(Values(*b), (std::vector<float>{7, 7, 7}));
    // Once synchronised, the same pair needs nothing more, and the message left by the earlier
    // test is cleared.
    EXPECT_FALSE(sync.NeedApplyCurves(curves, 2, &status));
    EXPECT_EQ(status.Code(), 0);
}

TEST_F(KeyFilterTest, KeySyncNeedTestTellsWhatDiffers) {
    FbxAnimCurveKFCurve* a = Curve({{0, 0}, {1, 0}});
    FbxAnimCurveKFCurve* b = Curve({{0, 0}, {2, 0}});
    FbxAnimCurve* curves[] = {a, b};
    FbxCurveFilterKeySync sync;
    FbxResult status;
    EXPECT_TRUE(sync.NeedApplyCurves(curves, 2, &status));
    EXPECT_STREQ(status.Message(), "Keys are not synchronized");
    // Fewer than two curves are never tested and leave the status alone.
    EXPECT_FALSE(sync.NeedApplyCurves(curves, 1, &status));
    EXPECT_STREQ(status.Message(), "Keys are not synchronized");
    // A single curve has nothing to be synchronised with: the need test says no and ApplyCurve
    // succeeds, but ApplyCurves with a count of one fails with a message.
    EXPECT_FALSE(sync.NeedApply(*a, &status));
    EXPECT_TRUE(sync.ApplyCurve(*a, &status));
    EXPECT_FALSE(sync.ApplyCurves(curves, 1, &status));
    EXPECT_STREQ(status.Message(), "No key were changed by filter");
}

TEST_F(KeyFilterTest, KeySyncReachesKeysOneTickApartAndStopsAtTheSpan) {
    FbxAnimCurveKFCurve* a = Curve({{0, 1}});
    FbxAnimCurveKFCurve* b = Curve({{0, 2}});
    // The smallest step of time there is. Keys this close must stay separate keys and not be
    // merged as if they were at the same time.
    const FbxTimeValue tick(1);
    a->KeyCurve()->AddKey(tick, KFCurveKeyRecord::DefaultCubic(tick, 1.0f));
    b->KeyCurve()->AddKey(tick + tick, KFCurveKeyRecord::DefaultCubic(tick + tick, 2.0f));
    b->KeyCurve()->AddKey(Sec(2) + tick, KFCurveKeyRecord::DefaultCubic(Sec(2) + tick, 2.0f));
    a->KeyCurve()->AddKey(Sec(2), KFCurveKeyRecord::DefaultCubic(Sec(2), 1.0f));
    FbxAnimCurve* curves[] = {a, b};
    FbxCurveFilterKeySync sync;
    // The stop time belongs to the span, so a's key at exactly 2 s is copied to b, but b's key one
    // tick later is not copied to a.
    sync.SetStop(Sec(2));
    EXPECT_TRUE(sync.ApplyCurves(curves, 2, nullptr));
    // 0, 1 tick, 2 ticks and 2 s in both; 2 s + 1 tick stays b's alone.
    EXPECT_EQ(a->KeyCount(), 4);
    EXPECT_EQ(b->KeyCount(), 5);
    EXPECT_EQ(a->KeyTime(2), tick + tick);
    EXPECT_EQ(b->KeyTime(1), tick);
    EXPECT_EQ(b->KeyTime(3), Sec(2));
}

// ---- Scale ----

TEST_F(KeyFilterTest, ScaleMultipliesValuesAndANegativeFactorTurnsSlopes) {
    struct Case {
        double factor;
        float value;
        float slope;
    };
    // With a factor of -1 the value 2 becomes -2 and the slope 0.5 becomes -0.5, because a
    // mirrored curve falls where it used to rise.
    for (const Case c : {Case{-1.0, -2.0f, -0.5f}, Case{2.0, 4.0f, 0.5f}}) {
        FbxAnimCurveKFCurve* curve = Curve({{0, 2}, {1, 2}, {2, 2}}, kUserCubic);
        for (int i = 0; i < 3; ++i) {
            curve->SetRightDerivative(i, 0.5f);
            curve->SetLeftDerivative(i, 0.5f);
        }
        FbxCurveFilterScale scale;
        scale.SetScale(c.factor);
        EXPECT_TRUE(scale.ApplyCurve(*curve, nullptr));
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(curve->KeyValue(i), c.value);
            EXPECT_FLOAT_EQ(curve->RightDerivative(i), c.slope) << i;
            EXPECT_FLOAT_EQ(curve->LeftDerivative(i), c.slope) << i;
        }
    }
}

TEST_F(KeyFilterTest, ScaleRefusesNeutralFactorsAndScalesChannelValues) {
    FbxAnimCurveKFCurve* curve = Curve({{0, 3}});
    FbxCurveFilterScale scale;
    FbxResult status;
    // A factor of 1 would change nothing and 0 would flatten the curve; both are refused with the
    // same message, and the key stays at 3.
    for (const double factor : {0.0, 1.0}) {
        scale.SetScale(factor);
        EXPECT_FALSE(scale.ApplyCurve(*curve, &status));
        EXPECT_STREQ(status.Message(), "FilterScale, No key were changed by filter");
    }
    EXPECT_EQ(Values(*curve), (std::vector<float>{3}));

    // Without keys there is no curve to scale, so the filter works on the channel values instead:
    // 1 times 2 gives 2 on each of the three.
    FbxAnimCurveNode* unkeyed = TransformNode("Lcl Scaling", {});
    scale.SetScale(2.0);
    EXPECT_TRUE(scale.ApplyNode(unkeyed, &status));
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(unkeyed->ChannelValueAt(c, 0.0f), 2.0f);
    // Reset goes back to a factor of 1, which is refused as shown above, so the filter must be
    // given a factor again before its next use.
    scale.Reset();
    EXPECT_EQ(scale.Scale(), 1.0);
}

// ---- Constant key reducer ----

TEST_F(KeyFilterTest, ReducerRemovesFlatRuns) {
    struct Case {
        std::vector<float> values;
        bool keepFirstAndLast;
        bool keepFirstWhenAllGo;
        // Times of the keys left over. Keys sit at whole seconds, so a time is also the key's
        // index in the values.
        std::vector<double> kept;
    };
    // Five equal keys all go unless an option holds some back: one option keeps only the first,
    // the other both ends. In the row ending in 10, keys 0 and 1 go, but key 2 stays along with 3
    // and 4 although its value equals theirs before the rise.
    const Case cases[] = {
        {{5, 5, 5, 5, 5}, false, false, {}},
        {{5, 5, 5, 5, 5}, false, true, {0}},
        {{5, 5, 5, 5, 5}, true, false, {0, 4}},
        {{0, 0, 0, 0, 10}, false, false, {2, 3, 4}},
        {{0, 1, 2, 3, 4}, false, false, {0, 1, 2, 3, 4}},
        {{7}, true, false, {0}},
    };
    for (const Case& c : cases) {
        FbxAnimCurveKFCurve* curve = Curve({});
        for (size_t i = 0; i < c.values.size(); ++i) {
            const double t = static_cast<double>(i);
            curve->KeyCurve()->AddKey(Sec(t), Record(t, c.values[i], kAutoCubic));
        }
        FbxCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepFirstAndLast(c.keepFirstAndLast);
        reducer.SetKeepFirstWhenAllGo(c.keepFirstWhenAllGo);
        // The return value does not tell whether keys were removed: the rising row loses none and
        // still gives true.
        EXPECT_TRUE(reducer.ApplyCurve(*curve, nullptr));
        EXPECT_EQ(Times(*curve), c.kept) << c.values.size() << c.keepFirstAndLast;
    }
}

TEST_F(KeyFilterTest, ReducerKeepsBentKeysAndRefusesEmptyCurves) {
    FbxAnimCurveKFCurve* user = Curve({{0, 1}, {1, 1}, {2, 1}}, kUserCubic);
    // The values are equal, but this slope bends the curve away from the flat line between keys,
    // so no key can go without changing the shape.
    user->SetRightDerivative(1, 3.0f);
    FbxCurveFilterConstantKeyReducer reducer;
    EXPECT_TRUE(reducer.ApplyCurve(*user, nullptr));
    EXPECT_EQ(user->KeyCount(), 3);
    FbxResult status;
    // A curve that has no keys to begin with is refused, unlike a flat curve that ends up with
    // none.
    EXPECT_FALSE(reducer.ApplyCurve(*Curve({}), &status));
    EXPECT_STREQ(status.Message(), "No key to be filtered");
}

TEST_F(KeyFilterTest, ReducerDefaultsAreSinglePrecisionAndSettingsAreRead) {
    FbxCurveFilterConstantKeyReducer reducer;
    // Widening 0.009f to double does not give exactly 0.009. The comparisons are exact, so the
    // casts matter here and must not be dropped.
    EXPECT_EQ(reducer.Tolerance(), static_cast<double>(0.009f));
    EXPECT_EQ(reducer.TranslationPrecision(), static_cast<double>(0.00009f));
    EXPECT_EQ(reducer.ScalingPrecision(), static_cast<double>(0.004f));
    EXPECT_TRUE(reducer.AutoTangentsOnly());
    // Even without a settings object the values are replaced, now by double precision defaults, so
    // 0.009 compares equal without a cast.
    reducer.ReadSettings(false, nullptr);
    EXPECT_EQ(reducer.RotationPrecision(), 0.009);
    EXPECT_EQ(reducer.TranslationPrecision(), 0.00009);
    EXPECT_TRUE(reducer.KeepFirstWhenAllGo());

    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    FbxCurveFilterConstantKeyReducer exporting;
    ASSERT_TRUE(settings->SetDoubleOption(
        "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec",
        0.5));
    // The first argument chooses between export and import. Exporting reads the scaling precision
    // of 0.5 set above and turns off keeping the first key when all go, which the import case
    // turned on.
    exporting.ReadSettings(true, settings);
    EXPECT_EQ(exporting.ScalingPrecision(), 0.5);
    EXPECT_FALSE(exporting.KeepFirstWhenAllGo());
    exporting.SetKeepFirstAndLast(true);
    // Reset restores the single precision defaults of a new filter, not the values that
    // ReadSettings puts in.
    exporting.Reset();
    EXPECT_FALSE(exporting.KeepFirstAndLast());
    EXPECT_EQ(exporting.ScalingPrecision(), static_cast<double>(0.004f));
}

TEST_F(KeyFilterTest, ReducerOnANodeTakesTheBandOfWhatItAnimates) {
    // Values 0.0001 apart: within the scaling band, outside the translation
    // one.
    struct Case {
        const char* property;
        int kept;
    };
    // The step of 0.0001 is above the translation precision of 0.00009 and below the scaling one
    // of 0.004, so the same keys stay in one case and go in the other.
    for (const Case c : {Case{"Lcl Translation", 3}, Case{"Lcl Scaling", 0}}) {
        FbxAnimCurveNode* curves =
            TransformNode(c.property, {{0, {1, 1, 1}}, {1, {1.0001f, 1.0001f, 1.0001f}}, {2, {1, 1, 1}}});
        FbxCurveFilterConstantKeyReducer reducer;
        EXPECT_TRUE(reducer.ApplyNode(curves, nullptr));
        EXPECT_EQ(curves->CurveAt(0, 0)->KeyCount(), c.kept) << c.property;
        // The band chosen for the node lasts only for the run; the filter's own tolerance is still
        // the default afterwards.
        EXPECT_EQ(reducer.ValueTolerance(), static_cast<double>(0.009f));
    }
}

TEST_F(KeyFilterTest, ReducerLeavesQuaternionAndConstantNodesAlone) {
    // Both keys are equal on each channel, so a plain rotation node would be open to reduction;
    // the quaternion mode set next is what makes the filter refuse it.
    FbxAnimCurveNode* rotation = TransformNode("Lcl Rotation", {{0, {1, 1, 1}}, {1, {1, 1, 1}}});
    ASSERT_TRUE(rotation->QuaternionMode(2));
    FbxCurveFilterConstantKeyReducer reducer;
    EXPECT_FALSE(reducer.ApplyNode(rotation, nullptr));
    EXPECT_EQ(rotation->CurveAt(0, 0)->KeyCount(), 2);

    FbxAnimCurveNode* stepped =
        TransformNode("Lcl Translation", {{0, {1, 1, 1}}, {1, {1, 1, 1}}}, kConstant);
    EXPECT_FALSE(reducer.ApplyNode(stepped, nullptr));
    EXPECT_EQ(stepped->CurveAt(0, 0)->KeyCount(), 2);
}

// ---- Scale compensation ----

TEST_F(KeyFilterTest, ScaleCompensationDividesByTheParentOnAThirtiethGrid) {
    // The child ends at 0.1 s and the parent at 0.2 s. The grid spans both curves together, so the
    // child gains keys beyond its own last one.
    FbxAnimCurveKFCurve* child = Curve({{0, 2}, {0.1, 2}});
    FbxAnimCurveKFCurve* parent = Curve({{0.05, 2}, {0.2, 2}});
    FbxAnimCurve* pair[] = {child, parent};
    FbxCurveFilterScaleCompensate filter;
    EXPECT_TRUE(filter.ApplyWithSettings(pair, 2, nullptr, nullptr));
    // 0 to 0.2 s on the grid: keys at 0 to 6/30 s.
    ASSERT_EQ(child->KeyCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(child->KeyTime(i).Seconds(), i / 30.0, 1e-9);
        // The child's 2 is divided by the parent's 2, also where a curve only holds its end value.
        EXPECT_FLOAT_EQ(child->KeyValue(i), 1.0f);
    }
}

TEST_F(KeyFilterTest, ScaleCompensationOfAZeroParentAndTheRateOption) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    const char* rate = "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate";
    struct Case {
        double rate;
        int keys;
        float value;
    };
    // A rate of zero or below stands for the default 30.
    for (const Case c : {Case{10.0, 11, 1e6f}, Case{0.0, 31, 1e6f}, Case{-5.0, 31, 1e6f}}) {
        ASSERT_TRUE(settings->SetDoubleOption(rate, c.rate));
        FbxAnimCurveKFCurve* child = Curve({{0, 1}, {1, 1}}, kLinear);
        // A parent of zero would divide by zero; the result expected instead is finite, 1e6 for a
        // child value of 1.
        FbxAnimCurveKFCurve* parent = Curve({{0, 0}, {1, 0}});
        FbxAnimCurve* pair[] = {child, parent};
        FbxCurveFilterScaleCompensate filter;
        EXPECT_TRUE(filter.ApplyWithSettings(pair, 2, settings, nullptr));
        EXPECT_EQ(child->KeyCount(), c.keys) << c.rate;
        EXPECT_FLOAT_EQ(child->KeyValue(0), c.value);
    }
}

TEST_F(KeyFilterTest, ScaleCompensationNeedsTwoCurves) {
    FbxAnimCurveKFCurve* child = Curve({{0, 2}});
    FbxAnimCurve* one[] = {child};
    FbxCurveFilterScaleCompensate filter;
    FbxResult status;
    EXPECT_FALSE(filter.ApplyWithSettings(one, 1, nullptr, &status));
    EXPECT_STREQ(status.Message(), "This filter only works on 2 curves");
    // Cleared so that the message checked next can only come from ApplyCurves.
    status.Reset();
    // This entry point returns true for a single curve while still leaving the message, so a
    // caller has to look at the status to learn that nothing was done. The key stays at 2.
    EXPECT_TRUE(filter.ApplyCurves(one, 1, &status));
    EXPECT_STREQ(status.Message(), "This filter only works on 2 curves");
    EXPECT_EQ(Values(*child), (std::vector<float>{2}));
}

}  // namespace
}  // namespace rezida::testing
