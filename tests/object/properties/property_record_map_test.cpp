#include "object/properties/property_record_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

FbxPropertyRecord* Tag(std::intptr_t n) { return reinterpret_cast<FbxPropertyRecord*>(n); }

std::vector<std::int32_t> Keys(const FbxPropertyRecordMap& map) {
    std::vector<std::int32_t> keys;
    for (auto* node = map.First(); node != nullptr; node = FbxPropertyRecordMap::Next(node)) {
        keys.push_back(node->Key());
    }
    return keys;
}

TEST(FbxPropertyNodePool, BlocksGrowByTheRuleAndLeaveTheirLastSlot) {
    FbxPropertyNodePool pool(16);
    // The first block of 32 serves 31 single requests.
    for (int i = 0; i < 31; ++i) ASSERT_NE(pool.Take(1), nullptr);
    EXPECT_EQ(pool.BlockCount(), 1);
    EXPECT_EQ(pool.NodesAllocated(), 32);
    // Then one eighth of the 32 handed out: a block of 4, serving 3.
    for (int i = 0; i < 3; ++i) ASSERT_NE(pool.Take(1), nullptr);
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_EQ(pool.NodesAllocated(), 36);
    ASSERT_NE(pool.Take(1), nullptr);
    EXPECT_EQ(pool.NodesAllocated(), 40);
    // A larger request than the rule gives makes a block of that size (and
    // the one slot a block always keeps).
    ASSERT_NE(pool.Take(20), nullptr);
    EXPECT_EQ(pool.NodesAllocated(), 61);
    pool.Release();
    EXPECT_EQ(pool.BlockCount(), 0);
    EXPECT_EQ(pool.NodesAllocated(), 0);
}

TEST(FbxPropertyRecordMap, KeepsIdsInOrderThroughInsertsAndErasures) {
    FbxPropertyRecordMap map;
    std::vector<std::int32_t> expected;
    for (std::int32_t id = 0; id < 200; ++id) {
        const std::int32_t key = (id * 37) % 200;  // every id once, out of order
        ASSERT_NE(map.FindOrInsert(key, Tag(key + 1)), nullptr);
    }
    EXPECT_EQ(map.Count(), 200);
    // An id already present keeps its record.
    EXPECT_EQ(map.FindOrInsert(5, Tag(999))->Value(), Tag(6));
    for (std::int32_t id = 0; id < 200; id += 3) map.Erase(map.Find(id));
    for (std::int32_t id = 0; id < 200; ++id) {
        if (id % 3 != 0) expected.push_back(id);
        const auto* node = map.Find(id);
        if (id % 3 == 0) {
            EXPECT_EQ(node, nullptr) << id;
        } else {
            ASSERT_NE(node, nullptr) << id;
            EXPECT_EQ(node->Value(), Tag(id + 1));
        }
    }
    EXPECT_EQ(Keys(map), expected);
    EXPECT_EQ(map.Count(), static_cast<int>(expected.size()));
    // Erased nodes are not reused: the pool only grows until the map clears.
    const std::int64_t before = map.Pool().NodesAllocated();
    ASSERT_NE(map.FindOrInsert(0, Tag(1)), nullptr);
    EXPECT_GE(map.Pool().NodesAllocated(), before);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.First(), nullptr);
    EXPECT_EQ(map.Pool().BlockCount(), 0);
}

TEST(FbxPropertyRecordMap, InsertSurvivesEveryFailedAllocation) {
    ForEachFailedAllocation([] {
        FbxPropertyRecordMap map;
        for (std::int32_t id = 0; id < 40; ++id) {
            if (map.FindOrInsert(id, Tag(id + 1)) == nullptr) {
                EXPECT_EQ(map.Find(id), nullptr);
                break;
            }
        }
    });
}

}  // namespace
}  // namespace rezida::testing
