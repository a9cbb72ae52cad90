#include "object/properties/property_record_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

// A record told apart by its parent id; the map keeps a copy in its node.
FbxPropertyRecord Tag(std::int32_t n) {
    FbxPropertyRecord record;
    record.parentId = n;
    return record;
}

std::int32_t TagOf(const FbxPropertyRecordMap::Node* node) { return node->Value()->parentId; }

std::vector<std::int32_t> Keys(const FbxPropertyRecordMap& map) {
    std::vector<std::int32_t> keys;
    for (auto* node = map.First(); node != nullptr; node = FbxPropertyRecordMap::Next(node)) {
        keys.push_back(node->Key());
    }
    return keys;
}

TEST(FbxPropertyNodePool, BlocksStartSmallAndDoubleWhatThePoolHolds) {
    FbxPropertyNodePool pool(16);
    // Each step: the request, then the blocks and nodes held after it. Every
    // slot of a block serves; a full block adds one as large as all before
    // it, or as large as the request when that is larger.
    struct Step {
        std::int64_t request;
        int blocks;
        std::int64_t nodes;
    };
    const Step steps[] = {
        {1, 1, 4}, {1, 1, 4}, {2, 1, 4},  // the first block, filled exactly
        {1, 2, 8}, {3, 2, 8},             // a second of 4
        {2, 3, 16},                       // then 8
        {20, 4, 36},                      // a request larger than the rule
        {1, 5, 72},
    };
    std::vector<unsigned char*> slots;
    for (const Step& step : steps) {
        auto* slot = static_cast<unsigned char*>(pool.Take(step.request));
        ASSERT_NE(slot, nullptr) << step.request;
        // Slots never overlap: each is written whole.
        std::fill(slot, slot + 16 * step.request, static_cast<unsigned char>(slots.size()));
        slots.push_back(slot);
        EXPECT_EQ(pool.BlockCount(), step.blocks) << slots.size();
        EXPECT_EQ(pool.NodesAllocated(), step.nodes) << slots.size();
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i][0], static_cast<unsigned char>(i));
    }
    EXPECT_EQ(pool.Take(0), nullptr);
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
    EXPECT_EQ(TagOf(map.FindOrInsert(5, Tag(999))), 6);
    for (std::int32_t id = 0; id < 200; id += 3) map.Erase(map.Find(id));
    for (std::int32_t id = 0; id < 200; ++id) {
        if (id % 3 != 0) expected.push_back(id);
        const auto* node = map.Find(id);
        if (id % 3 == 0) {
            EXPECT_EQ(node, nullptr) << id;
        } else {
            ASSERT_NE(node, nullptr) << id;
            EXPECT_EQ(TagOf(node), id + 1);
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

// The first node is the map's own: a map of one record allocates nothing,
// and it takes blocks only from the second on. After a clear the map's own
// node serves again; an erased one is not reused before.
TEST(FbxPropertyRecordMap, FirstNodeNeedsNoBlock) {
    FbxPropertyRecordMap map;
    const std::uint64_t before = CountingHooks::Allocations();
    ASSERT_NE(map.FindOrInsert(7, Tag(8)), nullptr);
    EXPECT_EQ(CountingHooks::Allocations(), before);
    EXPECT_EQ(map.Pool().BlockCount(), 0);
    ASSERT_NE(map.FindOrInsert(3, Tag(4)), nullptr);
    EXPECT_EQ(map.Pool().BlockCount(), 1);
    EXPECT_EQ(Keys(map), (std::vector<std::int32_t>{3, 7}));
    map.Erase(map.Find(7));
    ASSERT_NE(map.FindOrInsert(9, Tag(10)), nullptr);
    EXPECT_EQ(TagOf(map.Find(3)), 4);
    EXPECT_EQ(TagOf(map.Find(9)), 10);
    EXPECT_EQ(map.Find(7), nullptr);
    map.Clear();
    const std::uint64_t cleared = CountingHooks::Allocations();
    ASSERT_NE(map.FindOrInsert(1, Tag(2)), nullptr);
    EXPECT_EQ(CountingHooks::Allocations(), cleared);
    EXPECT_EQ(Keys(map), (std::vector<std::int32_t>{1}));
}

// The node found last is remembered for the next search: erasing it must not
// let a later search, or an insert of the same id, come back to it.
TEST(FbxPropertyRecordMap, AnErasedNodeIsNeitherFoundNorReturnedAgain) {
    FbxPropertyRecordMap map;
    for (std::int32_t id : {4, 2, 6}) ASSERT_NE(map.FindOrInsert(id, Tag(id + 1)), nullptr);
    for (std::int32_t id : {2, 4, 6}) {
        FbxPropertyRecordMap::Node* node = map.Find(id);
        ASSERT_NE(node, nullptr) << id;
        map.Erase(node);
        EXPECT_EQ(map.Find(id), nullptr) << id;
        FbxPropertyRecordMap::Node* again = map.FindOrInsert(id, Tag(id + 100));
        ASSERT_NE(again, nullptr) << id;
        EXPECT_NE(again, node) << id;
        EXPECT_EQ(TagOf(map.Find(id)), id + 100) << id;
    }
    EXPECT_EQ(Keys(map), (std::vector<std::int32_t>{2, 4, 6}));
    EXPECT_EQ(map.Count(), 3);
}

// The node of the largest id is kept at hand, and inserts above it hang
// below it: through inserts in any order and erasures of the largest, the
// map stays ordered and Last() is the largest id held.
TEST(FbxPropertyRecordMap, TheLastNodeFollowsInsertsAndErasures) {
    FbxPropertyRecordMap map;
    EXPECT_EQ(map.Last(), nullptr);
    // Positive: insert the id; negative: erase the id.
    const std::int32_t steps[] = {5, 6, 7, 1, 9, -9, -7, 8, 20, 19, -20, -19, -8,
                                  -6, -5, -1, 3, 30, 31, 32, 33, 34, 35, 2, -35};
    std::vector<std::int32_t> held;
    for (const std::int32_t step : steps) {
        if (step > 0) {
            ASSERT_NE(map.FindOrInsert(step, Tag(step)), nullptr) << step;
            held.push_back(step);
        } else {
            map.Erase(map.Find(-step));
            held.erase(std::find(held.begin(), held.end(), -step));
        }
        std::sort(held.begin(), held.end());
        EXPECT_EQ(Keys(map), held) << step;
        if (held.empty()) {
            EXPECT_EQ(map.Last(), nullptr) << step;
        } else {
            ASSERT_NE(map.Last(), nullptr) << step;
            EXPECT_EQ(map.Last()->Key(), held.back()) << step;
        }
        for (const std::int32_t id : held) EXPECT_EQ(TagOf(map.Find(id)), id) << step;
    }
    map.Clear();
    EXPECT_EQ(map.Last(), nullptr);
}

// Room reserved for a known number of records is taken in one block at
// most, and the records inserted afterwards cost no allocation; a map whose
// own node is still free needs one node fewer. A failed reservation changes
// nothing.
TEST(FbxPropertyRecordMap, ReservedRoomTakesOneBlock) {
    struct Case {
        int held;      // records before the reservation
        int reserved;  // records reserved and then inserted
        std::uint64_t blocks;
    };
    const Case cases[] = {{0, 1, 0}, {0, 2, 1}, {0, 50, 1}, {1, 1, 1}, {1, 40, 1}, {3, 1, 0}};
    for (const Case& c : cases) {
        FbxPropertyRecordMap map;
        for (std::int32_t id = 0; id < c.held; ++id) ASSERT_NE(map.FindOrInsert(id, Tag(id)), nullptr);
        const std::uint64_t before = CountingHooks::Allocations();
        ASSERT_TRUE(map.Reserve(c.reserved));
        EXPECT_EQ(CountingHooks::Allocations() - before, c.blocks) << c.held << " " << c.reserved;
        for (std::int32_t id = c.held; id < c.held + c.reserved; ++id) {
            ASSERT_NE(map.FindOrInsert(id, Tag(id + 1)), nullptr);
        }
        EXPECT_EQ(CountingHooks::Allocations() - before, c.blocks) << c.held << " " << c.reserved;
        EXPECT_EQ(map.Count(), c.held + c.reserved);
    }
    FbxPropertyRecordMap map;
    ASSERT_NE(map.FindOrInsert(0, Tag(0)), nullptr);
    CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(map.Reserve(10));
    CountingHooks::FailAllocationAfter(-1);
    for (std::int32_t id = 1; id < 10; ++id) ASSERT_NE(map.FindOrInsert(id, Tag(id)), nullptr);
    EXPECT_EQ(map.Count(), 10);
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
