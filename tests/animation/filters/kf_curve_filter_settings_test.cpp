// The process-wide filter settings, the time-warp table and the channel
// filter driver.
#include "animation/filters/kf_curve_filter_settings.h"

#include <gtest/gtest.h>

#include "channels/channel_test_support.h"

namespace rezida::testing {
namespace {

// Reads state shared by the whole process, so it holds only while every other test that changes a
// setting puts it back.
TEST(KFCurveFilterSettingsTest, InitialValuesAreTheOnesInForce) {
    EXPECT_EQ(KFCurveFilterSettings::RotationFilterMode(), 2);
    EXPECT_TRUE(KFCurveFilterSettings::ApplyKeyReducer());
    EXPECT_EQ(KFCurveFilterSettings::UnrollPrecision(), 0.25);
    EXPECT_FALSE(KFCurveFilterSettings::UnrollQualityTest());
    EXPECT_TRUE(KFCurveFilterSettings::ReducerKeepFirstWhenAllGo());
    EXPECT_EQ(KFCurveFilterSettings::ReducerTranslationPrecision(), 5e-13);
    EXPECT_EQ(KFCurveFilterSettings::ReducerRotationPrecision(), 0.0005);
    EXPECT_EQ(KFCurveFilterSettings::ReducerScalingPrecision(), 5e-13);
    EXPECT_EQ(KFCurveFilterSettings::ReducerOtherPrecision(), 5e-13);
    // 1539538600 ticks are 1/30 s, at 46186158000 ticks a second.
    EXPECT_EQ(KFCurveFilterSettings::ResamplePeriod().Ticks(), 1539538600);
    EXPECT_FALSE(KFCurveFilterSettings::TcbLeftEqualsRight());
}

TEST(KFCurveTimeWarpTableTest, InstallFindAndId) {
    ASSERT_EQ(KFCurveTimeWarpTable::Installed(), nullptr);
    // Invented addresses that must not be read through. They work because the table only stores,
    // compares and returns the pointers; a lookup that looked into a channel would crash here.
    auto* a = reinterpret_cast<KFCurveChannel*>(0x1000);
    auto* b = reinterpret_cast<KFCurveChannel*>(0x2000);
    auto* c = reinterpret_cast<KFCurveChannel*>(0x3000);
    int id = -1;
    EXPECT_EQ(KFCurveTimeWarpTable::Find(7), nullptr);
    EXPECT_FALSE(KFCurveTimeWarpTable::IdOf(id, a));

    KFCurveTimeWarpPairs table;
    // ID 9 goes in before ID 7, so the insertion order differs from the key order that the lookups
    // follow.
    ASSERT_TRUE(table.Insert(9, a));
    ASSERT_TRUE(table.Insert(7, b));
    // A second entry of ID 7 goes before the first in key order.
    ASSERT_TRUE(table.Insert(7, c));
    // The process-wide table now points at a local object, which therefore has to stay alive until
    // another table, or null, is installed.
    KFCurveTimeWarpTable::Install(&table);
    EXPECT_EQ(KFCurveTimeWarpTable::Find(7), c);
    EXPECT_EQ(KFCurveTimeWarpTable::Find(9), a);
    EXPECT_EQ(KFCurveTimeWarpTable::Find(8), nullptr);
    // The reverse lookup goes by channel: b is still found under ID 7 although Find(7) gives c,
    // the entry in front of it.
    EXPECT_TRUE(KFCurveTimeWarpTable::IdOf(id, b));
    EXPECT_EQ(id, 7);
    EXPECT_FALSE(KFCurveTimeWarpTable::IdOf(id, nullptr));
    // Takes the local table out before it is destroyed, and restores the state that this test
    // asserts at its start.
    KFCurveTimeWarpTable::Install(nullptr);
    EXPECT_EQ(KFCurveTimeWarpTable::Find(9), nullptr);
}

using KFCurveFilterDriverTest = CurveTest;

TEST_F(KFCurveFilterDriverTest, RotationFilterFollowsTheMode) {
    struct Case {
        int mode;
        float second;
    };
    // Mode 2 unrolls, modes 0 and 3 leave the tree alone.
    for (const Case c : {Case{2, 190.0f}, Case{0, -170.0f}, Case{3, -170.0f}}) {
        // From 170 to -170 the numbers differ by 340 but the turn is only 20 degrees. Unrolling
        // adds 360 to the second key, which gives 190; an untouched tree keeps -170.
        ChannelPtr tree(RotationKeys({{0, {0, 0, 170}}, {1, {0, 0, -170}}}, kLinear, 0));
        KFCurveFilterSettings::SetRotationFilterMode(c.mode);
        KFCurveFilterDriver::ApplyRotationFilter(*tree, FbxTimeValue(KFCurve::kMinusInfinite),
                                                 FbxTimeValue(KFCurve::kPlusInfinite));
        EXPECT_FLOAT_EQ(tree->Child(2)->Curve()->KeyValue(1), c.second) << c.mode;
    }
    // The mode outlives the test, so the initial value is restored for the tests that rely on it.
    KFCurveFilterSettings::SetRotationFilterMode(2);
}

TEST_F(KFCurveFilterDriverTest, KeyReducerUsesTheSettingsPrecisions) {
    // Values 0.0001 apart are not flat within the reducer's 5e-13.
    ChannelPtr tree(Components("T", KFCurveChannel::kTranslation, {0, 0, 0}));
    KFCurve* x = tree->Child(0)->Curve();
    // Only the middle key is off, by 0.0001, which is far above a tolerance of 5e-13, so none of
    // the three keys may go.
    for (int i = 0; i < 3; ++i) x->AddKey(Sec(i), Record(i, i == 1 ? 1.0001f : 1.0f, kAutoCubic));
    KFCurve* y = tree->Child(1)->Curve();
    for (int i = 0; i < 3; ++i) y->AddKey(Sec(i), Record(i, 2.0f, kAutoCubic));
    KFCurveFilterDriver::ApplyKeyReducer(*tree, FbxTimeValue(KFCurve::kMinusInfinite),
                                         FbxTimeValue(KFCurve::kPlusInfinite));
    EXPECT_EQ(x->KeyCount(), 3);
    // Every key of a flat curve would go: the first stays.
    EXPECT_EQ(y->KeyCount(), 1);
}

}  // namespace
}  // namespace rezida::testing
