/*
 * Pins down the size, growth and search rules of a bit array that grows when a bit past its end is
 * written, while reads past the end just answer false. The searches return bit positions and use
 * -1 for no bit found, which is also what ends a walk. The last test runs the growth path under
 * failing allocations.
 */
#include "geometry/cache/bit_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

TEST(BitArrayTest, StartsWithRoomForTheBitsAskedRoundedToWholeWords) {
    FbxBitArray none(0);
    EXPECT_EQ(none.ByteCount(), 0u);
    EXPECT_EQ(none.FirstSet(), -1);
    EXPECT_EQ(none.LastSet(), -1);
    EXPECT_FALSE(none.Test(0));

    // 10 / 8 + 1 = 2 bytes, grown to at least 4.
    FbxBitArray ten(10);
    EXPECT_EQ(ten.ByteCount(), 4u);
    for (std::uint32_t bit = 0; bit < 32; ++bit) EXPECT_FALSE(ten.Test(bit)) << bit;
    EXPECT_FALSE(ten.Test(1000));
}

TEST(BitArrayTest, SettingABitPastTheEndGrowsAndLeavesTheNewBitsClear) {
    FbxBitArray bits(10);
    bits.Set(100);
    // n = 100 / 8 + 1 = 13 bytes, plus 13 mod 4.
    EXPECT_EQ(bits.ByteCount(), 14u);
    EXPECT_TRUE(bits.Test(100));
    for (std::uint32_t bit = 32; bit < 100; ++bit) EXPECT_FALSE(bits.Test(bit)) << bit;
    bits.Reset(100);
    EXPECT_FALSE(bits.Test(100));
    // Clearing a bit past the end grows the array just as setting one does: 200 / 8 + 1 = 26
    // bytes, plus 26 mod 4 = 2, gives 28.
    bits.Reset(200);
    EXPECT_EQ(bits.ByteCount(), 28u);
    EXPECT_EQ(bits.FirstSet(), -1);
}

TEST(BitArrayTest, WalksTheSetBitsBothWays) {
    FbxBitArray bits(10);
    bits.Set(3);
    bits.Set(9);
    EXPECT_EQ(bits.FirstSet(), 3);
    EXPECT_EQ(bits.NextSet(3), 9);
    EXPECT_EQ(bits.NextSet(9), -1);
    EXPECT_EQ(bits.LastSet(), 9);
    EXPECT_EQ(bits.PreviousSet(9), 3);
    EXPECT_EQ(bits.PreviousSet(3), -1);
    // -1 is not a way to ask for the first bit.
    EXPECT_EQ(bits.NextSet(-1), -1);
    // Bit 31 is the last of the 4 bytes, so nothing can follow it.
    EXPECT_EQ(bits.NextSet(31), -1);
    EXPECT_EQ(bits.PreviousSet(0), -1);
    EXPECT_EQ(bits.PreviousSet(-1), -1);
    // Past the end, the search starts at the last bit.
    EXPECT_EQ(bits.PreviousSet(1000), 9);
    EXPECT_EQ(bits.PreviousSet(10), 9);
    EXPECT_EQ(bits.NextSet(2), 3);
}

TEST(BitArrayTest, SetAllReachesEveryBitOfTheExistingBytes) {
    FbxBitArray bits(10);
    bits.SetAll(true);
    EXPECT_TRUE(bits.Test(31));
    EXPECT_FALSE(bits.Test(32));
    EXPECT_EQ(bits.LastSet(), 31);
    bits.SetAll(false);
    EXPECT_EQ(bits.FirstSet(), -1);

    FbxBitArray none(0);
    none.SetAll(true);
    EXPECT_EQ(none.ByteCount(), 0u);
}

// The geometry conversion keeps the indices it has met in the same array
// seen as a set: members inserted in any order, each found, walked upward.
TEST(BitArrayTest, AsASetItHoldsAndWalksItsMembersUpward) {
    static_assert(std::is_same_v<FbxBitSet, FbxBitArray>);
    FbxBitSet members;
    EXPECT_EQ(members.FirstSet(), -1);
    // 5 goes in twice but is walked once, and 70 comes first, so each insertion order must give
    // the same upward walk.
    for (const std::uint32_t member : {70u, 5u, 33u, 5u}) members.Set(member);
    std::vector<int> walked;
    for (int m = members.FirstSet(); m != -1; m = members.NextSet(m)) walked.push_back(m);
    EXPECT_EQ(walked, (std::vector<int>{5, 33, 70}));
    EXPECT_TRUE(members.Test(33));
    EXPECT_FALSE(members.Test(34));
}

TEST(BitArrayTest, AFailedGrowthLeavesAnEmptyArray) {
    testing::ForEachFailedAllocation([] {
        FbxBitArray bits(10);
        bits.Set(3);
        bits.Set(100);
        // A failed growth drops the old bits too, so bit 3 is gone. Otherwise the size is 14,
        // since it follows from bit 100 and not from the earlier size.
        if (bits.ByteCount() == 0) {
            EXPECT_EQ(bits.FirstSet(), -1);
            EXPECT_FALSE(bits.Test(3));
        } else {
            EXPECT_EQ(bits.ByteCount(), 14u);
            EXPECT_TRUE(bits.Test(100));
        }
    });
}

}  // namespace
}  // namespace rezida
