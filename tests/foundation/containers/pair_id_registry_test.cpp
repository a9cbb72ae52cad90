/*
 * Checks a registry that numbers distinct pairs of texts from one upward and answers zero when a
 * new pair cannot be stored. Most tests build their own registry and can name exact ids. The last
 * one uses the process-wide instance, whose numbering may already have moved on, so it compares
 * ids only with each other.
 */
#include "foundation/containers/pair_id_registry.h"

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

TEST(PairIdRegistry, NumbersEachDistinctPairOnceFromOne) {
    FbxPairIdRegistry registry;
    EXPECT_EQ(registry.IdFor("UVChannel_1", "UVMapName"), 1);
    EXPECT_EQ(registry.IdFor("UVChannel_1", "UVMapName"), 1);
    EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 2);
    // Both texts count, and case matters.
    EXPECT_EQ(registry.IdFor("UVChannel_1", "OtherName"), 3);
    EXPECT_EQ(registry.IdFor("uvchannel_1", "UVMapName"), 4);
    EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 2);
    EXPECT_EQ(registry.Count(), 4);
}

TEST(PairIdRegistry, NullTextsReadAsEmpty) {
    FbxPairIdRegistry registry;
    const std::int32_t id = registry.IdFor(nullptr, nullptr);
    EXPECT_EQ(registry.IdFor("", ""), id);
    EXPECT_NE(registry.IdFor("", "UVMapName"), id);
    EXPECT_EQ(registry.IdFor(nullptr, "UVMapName"), registry.IdFor("", "UVMapName"));
}

TEST(PairIdRegistry, ClearingKeepsTheNumberingGoing) {
    FbxPairIdRegistry registry;
    EXPECT_EQ(registry.IdFor("UVChannel_1", "UVMapName"), 1);
    EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 2);
    registry.Clear();
    EXPECT_EQ(registry.Count(), 0);
    // The pair had id 2 before the clear and now gets 3, so an id kept from before never comes to
    // mean another pair.
    EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 3);
}

TEST(PairIdRegistry, AFailedStoreGivesNoIdAndConsumesNone) {
    FbxPairIdRegistry registry;
    ASSERT_EQ(registry.IdFor("UVChannel_1", "UVMapName"), 1);
    // A new pair needs its node and a copy of each text.
    for (int failing = 0; failing < 3; ++failing) {
        // With 0, 1 and 2 the failure hits each of the three allocations in turn.
        CountingHooks::FailAllocationAfter(failing);
        EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 0);
        EXPECT_TRUE(CountingHooks::FailureDelivered()) << failing;
        CountingHooks::FailAllocationAfter(-1);
        EXPECT_EQ(registry.Count(), 1);
    }
    // Three failed attempts used up no number, so the pair gets 2, not 5.
    EXPECT_EQ(registry.IdFor("UVChannel_2", "UVMapName"), 2);
    EXPECT_EQ(registry.IdFor("UVChannel_1", "UVMapName"), 1);
}

TEST(PairIdRegistry, TheProcessWideInstanceGivesStableIds) {
    const FbxPairId first = FbxPairIdRegistry::GlobalIdFor("UVChannel_1", "UVMapName");
    const FbxPairId second = FbxPairIdRegistry::GlobalIdFor("UVChannel_2", "UVMapName");
    EXPECT_NE(first.Value(), 0);
    EXPECT_EQ(FbxPairIdRegistry::GlobalIdFor("UVChannel_1", "UVMapName"), first);
    EXPECT_NE(first, second);
    // Holds because no other new pair is registered between the two calls.
    EXPECT_EQ(second.Value(), first.Value() + 1);
    FbxPairIdRegistry::Global().Clear();
    EXPECT_NE(FbxPairIdRegistry::GlobalIdFor("UVChannel_1", "UVMapName"), first);
    FbxPairIdRegistry::Global().Clear();
}

}  // namespace
}  // namespace rezida
