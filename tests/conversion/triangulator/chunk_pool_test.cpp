/*
 * Checks how the pool sizes, hands out, takes back and counts its items. The tests watch it
 * through ItemSize, ChunkCount and Available and through the pointers it returns. Failures are
 * forced through CountingHooks, which is set back to -1 before the pool is used further.
 */
#include "conversion/triangulator/chunk_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

TEST(ChunkPoolTest, SmallItemsAreRaisedToEightBytes) {
    // Sizes go up to a multiple of eight: 3 becomes 8 and 12 becomes 16. A 64-byte chunk then
    // holds eight of the small items, so six are left once two are taken.
    FbxChunkPool pool(3, 64);
    EXPECT_EQ(pool.ItemSize(), 8u);
    char* a = static_cast<char*>(pool.Allocate());
    char* b = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(pool.Available(), 6u);
    FbxChunkPool odd(12, 64);
    EXPECT_EQ(odd.ItemSize(), 16u);
}

TEST(ChunkPoolTest, ReleasedItemsOfAFullChunkAreReusedLastFirstBeforeANewChunk) {
    FbxChunkPool pool(16, 64);  // four items a chunk
    std::vector<void*> items;
    for (int i = 0; i < 4; ++i) items.push_back(pool.Allocate());
    EXPECT_EQ(pool.ChunkCount(), 1);
    EXPECT_EQ(pool.Available(), 0u);
    for (void* item : items) pool.Release(item);
    EXPECT_EQ(pool.Available(), 4u);
    for (int i = 3; i >= 0; --i) EXPECT_EQ(pool.Allocate(), items[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pool.ChunkCount(), 1);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.ChunkCount(), 2);
}

TEST(ChunkPoolTest, ChunksGrowFromTheFirstSizeToTheLargest) {
    // The first chunk of 32 bytes holds 4 items and the largest of 256 bytes holds 32. The 61
    // allocations use up 4 + 8 + 16 + 32 = 60 items and take one from a fifth chunk, which leaves
    // 31.
    FbxChunkPool pool(8, 256, 32);
    for (int i = 0; i < 4; ++i) ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.ChunkCount(), 1);
    // 4, 8, 16, 32, 32 items.
    for (int i = 4; i < 4 + 8 + 16 + 32 + 1; ++i) ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.ChunkCount(), 5);
    EXPECT_EQ(pool.Available(), 31u);
    pool.Clear();
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_EQ(pool.Available(), 0u);
    ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.Available(), 3u);  // the first chunk is small again
}

// Items released in random order across many chunks find their chunks, and
// the pool never hands out an item twice.
TEST(ChunkPoolTest, RandomAllocateAndReleaseAcrossChunks) {
    FbxChunkPool pool(24, 24 * 16, 24 * 2);
    std::mt19937 random(7);
    std::vector<void*> live;
    std::set<void*> seen;
    for (int step = 0; step < 5000; ++step) {
        // About two draws in three allocate, so the live set keeps growing and needs many chunks.
        if (live.empty() || random() % 3 != 0) {
            void* item = pool.Allocate();
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(item) % 8, 0u);
            ASSERT_TRUE(seen.insert(item).second) << "handed out twice";
            live.push_back(item);
        } else {
            const std::size_t at = random() % live.size();
            pool.Release(live[at]);
            // Forgetting a released item lets its address be handed out again without failing the
            // check above.
            seen.erase(live[at]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    EXPECT_GT(pool.ChunkCount(), 1);
    const std::size_t capacity = live.size() + pool.Available();
    // Every chunk item is either live or available.
    std::size_t expected = 0;
    // Replays the growth of the chunks: 2, 4, 8 and 16 items, then 16 for each further one.
    std::size_t size = 24 * 2;
    for (int i = 0; i < pool.ChunkCount(); ++i) {
        expected += size / 24;
        size = std::min<std::size_t>(size * 2, 24 * 16);
    }
    EXPECT_EQ(capacity, expected);
}

TEST(ChunkPoolTest, AFailedChunkAllocationGivesNull) {
    FbxChunkPool pool(16, 64);
    // 0 fails the very next allocation; 1, used below, lets one through first.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(pool.Allocate(), nullptr);
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_EQ(pool.Available(), 0u);
    // The chunk is had but its record cannot be stored.
    CountingHooks::FailAllocationAfter(1);
    EXPECT_EQ(pool.Allocate(), nullptr);
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(pool.ChunkCount(), 0);
    EXPECT_NE(pool.Allocate(), nullptr);
}

}  // namespace
}  // namespace rezida
