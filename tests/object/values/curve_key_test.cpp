/*
 * Tests a curve key that packs its interpolation, tangent, weight, velocity and visibility
 * settings into one flags word, next to four tangent words. Words 0 and 1 hold floats, while words
 * 2 and 3 normally hold two signed 16-bit numbers each, scaled by 9999. Data values 0 to 5 address
 * these slots, and the interpolation and tangent bits decide how word 2 is read. Setters affect
 * one another: turning a key cubic resets weights and velocities, so the order of calls matters.
 * Expected values are compared exactly because truncation is part of the stored format.
 */
#include "object/values/curve_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using D = FbxCurveKeyData;

TEST(FbxCurveKeyImpl, NewKey) {
    FbxCurveKeyImpl* key = FbxCurveKeyImpl::Create();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Time().Ticks(), 0);
    EXPECT_EQ(key->KeyValue(), 0.0f);
    // 0x2108 is 0x2000 + 0x100 + 8. The 8 is the interpolation, and 0x2000 appears among the
    // tangent bits only when TangentBits is passed true.
    EXPECT_EQ(key->Data().flags, 0x2108u);
    EXPECT_EQ(key->InterpolationBits(), 8);
    EXPECT_EQ(key->TangentBits(false), 0x100);
    EXPECT_EQ(key->TangentBits(true), 0x2100);
    EXPECT_EQ(key->DataValue(0), 0.0f);
    // The default weight is stored as 3333, and 3333 / 9999 reads back as this float.
    EXPECT_EQ(key->DataValue(2), 0.33333334f);
    EXPECT_EQ(key->DataValue(3), 0.33333334f);
    EXPECT_EQ(key->DataValue(4), 0.0f);
    FbxCurveKeyImpl::Destroy(key);
    FbxCurveKeyImpl::Destroy(nullptr);

    const FbxCurveKeyImpl timed(FbxTimeValue(77));
    EXPECT_EQ(timed.Time().Ticks(), 77);
    EXPECT_EQ(timed.Data().flags, 0x2108u);
}

TEST(FbxCurveKeyImpl, TangentWordsLayout) {
    FbxCurveKeyImpl key;
    // Weights 3333 (0x0d05) on both sides of word 2, the right one low.
    EXPECT_EQ(key.Data().tangentWords[2], 0x0d050d05u);
    // 0.5 * 9999 = 4999.5 is truncated to 4999, or 0x1387, and replaces only the low half of the
    // word.
    key.SetDataValue(2, 0.5f);
    EXPECT_EQ(key.Data().tangentWords[2], 0x0d051387u);  // right 4999
    // Index 5 is the high half of word 3, where -4999 in two's complement is 0xec79.
    key.SetDataValue(5, -0.5f);
    EXPECT_EQ(key.Data().tangentWords[3], 0xec790000u);  // next-left -4999
}

TEST(FbxCurveKeyImpl, DataValuesStoreFixedPoint) {
    // Indices 2 and 3 are weights, held between 1 and 9899: 1.5 is capped at 0.99, and 0.99 * 9999
    // = 9899.01 truncates to 9899. Indices 4 and 5 are velocities, which keep their sign and
    // truncate toward zero, so -0.25 gives -2499.75 and is stored as -2499.
    const struct {
        int index;
        float value;
        std::int16_t stored;
    } cases[] = {
        {2, 1.5f, 9899},
        {2, 0.5f, 4999},
        {2, 0.0f, 1},
        {3, -7.0f, 1},
        {4, 0.5f, 4999},
        {5, -0.25f, -2499},
        {4, 3.0f, 29997},
        // Past the 16-bit range a velocity keeps the end of it.
        {4, 5.0f, 32767},
        {5, -5.0f, -32768},
        {4, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        FbxCurveKeyImpl key;
        key.SetDataValue(c.index, c.value);
        // Indices 2 and 3 lie in word 2, 4 and 5 in word 3, with the even index in the low half.
        // Index 5 is thus word 3, half 1.
        const int word = c.index < 4 ? 2 : 3;
        EXPECT_EQ(key.Data().FixedWord(word, c.index % 2), c.stored) << c.index << " " << c.value;
        EXPECT_EQ(key.DataValue(c.index), static_cast<float>(c.stored) / 9999.0f);
    }
    FbxCurveKeyImpl key;
    key.SetDataValue(2, 1.5f);
    EXPECT_NEAR(key.DataValue(2), 0.989999, 1e-6);
    key.SetDataValue(0, 2.5f);
    key.SetDataValue(1, -1.5f);
    EXPECT_EQ(key.DataValue(0), 2.5f);
    EXPECT_EQ(key.DataValue(1), -1.5f);
    // Indices outside 0..5 read 0 and write nothing.
    const FbxCurveKeyData before = key.Data();
    key.SetDataValue(6, 1.0f);
    key.SetDataValue(-1, 1.0f);
    EXPECT_EQ(key.DataValue(6), 0.0f);
    EXPECT_EQ(std::memcmp(before.tangentWords, key.Data().tangentWords, sizeof before.tangentWords),
              0);
    EXPECT_EQ(key.Data().flags, before.flags);
}

TEST(FbxCurveKeyImpl, TcbKeys) {
    FbxCurveKeyImpl key;
    key.SetVisibilityBits(0x300000);
    key.SetTangentBits(0x1400);
    // Gives word 3 a recognisable pattern, to show that the reset leaves it alone.
    key.Data().tangentWords[3] = 0x12345678;
    key.ResetAsTcb(FbxTimeValue(5), 2.0f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(key.Time().Ticks(), 5);
    EXPECT_EQ(key.KeyValue(), 2.0f);
    EXPECT_EQ(key.TangentBits(true), 0x200);  // the clamp bit went too
    EXPECT_EQ(key.InterpolationBits(), 8);
    EXPECT_EQ(key.VisibilityBits(), 0);
    EXPECT_EQ(key.DataValue(0), 0.1f);
    EXPECT_EQ(key.DataValue(1), 0.2f);
    EXPECT_EQ(key.DataValue(2), 0.3f);
    EXPECT_EQ(key.Data().tangentWords[3], 0x12345678u);  // word 3 kept
    // On this kind of key word 2 is one whole float, so 0.5 reads back exactly and not as 4999 /
    // 9999. The flags check below shows that writing it sets no weight bit.
    key.SetDataValue(2, 0.5f);
    EXPECT_EQ(key.DataValue(2), 0.5f);
    EXPECT_EQ(key.Data().flags & ~0x7F0Eu, 0u);
    // Word 3 still holds its nonzero pattern, yet index 5 reads 0 here because the key has no
    // velocities in this mode.
    EXPECT_EQ(key.DataValue(5), 0.0f);
}

TEST(FbxCurveKeyImpl, WeightKeepingHandle) {
    FbxCurveKeyImpl key;
    key.SetDataValue(0, 2.0f);
    key.SetDataValue(1, 4.0f);
    // 0.005 * 9999 = 49.995 is stored as 49, a visibly smaller weight. Value 0 is scaled up to
    // make up for it: 2.0 * 0.005 / (49 / 9999) = 2.0406122, which keeps the product of the two.
    // Value 1 belongs to the other side and stays.
    key.SetWeightKeepingHandle(2, 0.005);
    EXPECT_EQ(key.Data().FixedWord(2, 0), 49);
    EXPECT_EQ(key.DataValue(0), 2.0406122f);
    EXPECT_EQ(key.DataValue(1), 4.0f);

    // At 0.5 the truncation is relatively small, and value 1 stays exactly 4.0.
    key.SetWeightKeepingHandle(3, 0.5);
    EXPECT_EQ(key.Data().FixedWord(2, 1), 4999);
    EXPECT_EQ(key.DataValue(1), 4.0f);

    key.SetWeightKeepingHandle(3, 5.0);  // capped at 0.99
    EXPECT_EQ(key.Data().FixedWord(2, 1), 9899);

    key.SetWeightKeepingHandle(3, 0.00001);  // at least 1
    EXPECT_EQ(key.Data().FixedWord(2, 1), 1);

    // Only indices 2 and 3 name a weight; others must leave the whole key untouched.
    const FbxCurveKeyData before = key.Data();
    key.SetWeightKeepingHandle(4, 0.5);
    key.SetWeightKeepingHandle(1, 0.5);
    EXPECT_EQ(std::memcmp(&before, &key.Data(), sizeof before), 0);
    EXPECT_EQ(key.WeightBits(), 0);  // no bit changes
}

TEST(FbxCurveKeyImpl, BecomingCubic) {
    FbxCurveKeyImpl key;
    key.SetInterpolationBits(4);
    key.SetWeightBits(0x3000000, 0x3000000);
    key.SetVelocityBits(0x30000000, 0x30000000);
    key.SetDataValue(2, 0.5f);
    key.SetDataValue(4, 0.5f);
    EXPECT_EQ(key.InterpolationBits(), 4);
    EXPECT_EQ(key.DataValue(2), 4999 / 9999.0f);  // weights kept while not cubic

    // The change from 4 to 8 is what triggers the reset: the weight returns to 3333, the velocity
    // to 0, and both sets of bits are cleared. Weights meant for a cubic key must therefore be set
    // after this call.
    key.SetInterpolationBits(8);
    EXPECT_EQ(key.WeightBits(), 0);
    EXPECT_EQ(key.VelocityBits(), 0);
    EXPECT_EQ(key.Data().FixedWord(2, 0), 3333);
    EXPECT_EQ(key.Data().FixedWord(3, 0), 0);

    // Already cubic: nothing else changes.
    key.SetWeightBits(0x1000000, 0x1000000);
    key.SetDataValue(2, 0.5f);
    key.SetInterpolationBits(8);
    EXPECT_EQ(key.WeightBits(), 0x1000000);
    EXPECT_EQ(key.Data().FixedWord(2, 0), 4999);
}

TEST(FbxCurveKeyImpl, ResetAsAutoCubic) {
    FbxCurveKeyImpl key;
    key.SetInterpolationBits(2);
    key.SetTangentBits(0x4C00);
    key.SetVisibilityBits(0x100000);
    key.SetVelocityBits(0x10000000, 0x10000000);
    key.SetWeightBits(0x2000000, 0x2000000);
    key.SetDataValue(0, 3.0f);
    key.ResetAsAutoCubic(FbxTimeValue(9), 1.5f);
    EXPECT_EQ(key.Data().flags, 0x2108u);  // velocity bits cleared by turning cubic
    EXPECT_EQ(key.DataValue(0), 0.0f);
    EXPECT_EQ(key.Time().Ticks(), 9);

    // On a cubic key the velocity bits stay.
    key.SetVelocityBits(0x10000000, 0x10000000);
    key.SetWeightBits(0x1000000, 0x1000000);
    // The weight bits are dropped but the velocity bit survives, as the key was cubic before the
    // call: 0x10000000 + 0x2108.
    key.ResetAsAutoCubic(FbxTimeValue(0), 0.0f);
    EXPECT_EQ(key.Data().flags, 0x10002108u);
}

TEST(FbxCurveKeyImpl, BitOperations) {
    FbxCurveKeyImpl key;
    key.SetTangentBits(0x100);
    EXPECT_EQ(key.TangentBits(true), 0x100);  // nothing added
    // Bits outside 0x7F00 are masked off, so the interpolation value 8 in the same word is
    // preserved: 0x7F00 + 8 = 0x7F08.
    key.SetTangentBits(0x1FFFF);
    EXPECT_EQ(key.Data().flags & 0xFFFF, 0x7F08u);

    key.SetWeightBits(0x1000000, 0x1000000);
    key.SetWeightBits(0x0, 0x8000000);  // mask outside the weight bits
    EXPECT_EQ(key.WeightBits(), 0x1000000);
    // The second argument selects which bits may change. Here only 0x2000000 is taken and joins
    // the 0x1000000 already set; the next call clears 0x1000000 alone.
    key.SetWeightBits(0x3000000, 0x2000000);
    EXPECT_EQ(key.WeightBits(), 0x3000000);
    key.SetWeightBits(0, 0x1000000);
    EXPECT_EQ(key.WeightBits(), 0x2000000);

    key.SetVelocityBits(0x7FFFFFFF, 0x10000000);
    EXPECT_EQ(key.VelocityBits(), 0x10000000);

    key.SetConstantBit(0x100);
    EXPECT_EQ(key.ConstantBit(), 0x100);
    key.SetConstantBit(0xFF);
    EXPECT_EQ(key.ConstantBit(), 0);

    key.SetVisibilityBits(0x7FFFFFFF);
    EXPECT_EQ(key.VisibilityBits(), 0x300000);
    key.SetBreakBit(true);
    EXPECT_TRUE(key.HasBreak());
    key.SetBreakBit(false);
    EXPECT_FALSE(key.HasBreak());
    key.SetKeyValue(4.5f);
    EXPECT_EQ(key.KeyValue(), 4.5f);
}

TEST(FbxCurveKeyImpl, SetAll) {
    FbxCurveKeyData data;
    data.flags = 0x300004 | 0x10000000;  // linear, visible, right velocity in use
    // Values pass through the same limits as the single setters, so the weights 1.5 and 0.0 are
    // stored as 9899 and 1. The old visibility bits 0x300000 are dropped, leaving 0x1000000 +
    // 0x2000 + 0x100 + 8.
    FbxCurveKeyImpl::SetAll(data, FbxTimeValue(3), 2.0f, 8, 0x100, 1.0f, -1.0f, 0x1000000, 1.5f,
                            0.0f, 0.5f, -0.5f);
    EXPECT_EQ(data.time.Ticks(), 3);
    EXPECT_EQ(data.value, 2.0f);
    // Became cubic: velocity bits gone; time independence added.
    EXPECT_EQ(data.flags, 0x1002108u);
    EXPECT_EQ(data.FloatWord(0), 1.0f);
    EXPECT_EQ(data.FloatWord(1), -1.0f);
    EXPECT_EQ(data.FixedWord(2, 0), 9899);
    EXPECT_EQ(data.FixedWord(2, 1), 1);
    EXPECT_EQ(data.FixedWord(3, 0), 4999);
    EXPECT_EQ(data.FixedWord(3, 1), -4999);

    // Not cubic: no time independence, velocity bits as they were.
    data.flags = 0x10000008;
    // The key goes from 8 to 4, so the reset for turning cubic does not run and 0x10000000 stays
    // beside 0x100 and 4.
    FbxCurveKeyImpl::SetAll(data, FbxTimeValue(), 0.0f, 4, 0x100, 0, 0, 0, 0.5f, 0.5f, 0, 0);
    EXPECT_EQ(data.flags, 0x10000104u);
}

TEST(FbxCurveKeyImpl, CloneAndAssignCopyEverything) {
    FbxCurveKeyImpl source(FbxTimeValue(11));
    source.ResetAsTcb(FbxTimeValue(12), 3.0f, 0.4f, 0.5f, 0.6f);
    source.SetVisibilityBits(0x100000);
    FbxCurveKeyImpl* clone = FbxCurveKeyImpl::Clone(&source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::memcmp(&clone->Data(), &source.Data(), sizeof(FbxCurveKeyData)), 0);
    FbxCurveKeyImpl::Destroy(clone);
    EXPECT_EQ(FbxCurveKeyImpl::Clone(nullptr), nullptr);

    FbxCurveKeyImpl target;
    FbxCurveKeyBase& base = target;
    // Assigns through the base reference, so the copy has to reach the full data of the derived
    // key.
    base.AssignFrom(source);
    EXPECT_EQ(std::memcmp(&target.Data(), &source.Data(), sizeof(FbxCurveKeyData)), 0);
}

TEST(FbxCurveKeyImpl, FactoryUnderFailedAllocations) {
    testing::ForEachFailedAllocation([] {
        FbxCurveKeyImpl* key = FbxCurveKeyImpl::Create();
        // When Create fails, key is null; Clone then returns null and both Destroy calls accept
        // it, so no branch is needed.
        FbxCurveKeyImpl* clone = FbxCurveKeyImpl::Clone(key);
        if (clone != nullptr) {
            EXPECT_EQ(clone->Data().flags, 0x2108u);
        }
        FbxCurveKeyImpl::Destroy(clone);
        FbxCurveKeyImpl::Destroy(key);
    });
}

}  // namespace
}  // namespace rezida
