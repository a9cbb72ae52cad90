/*
 * Checks a pool that hands out fixed-size blocks and keeps released ones for reuse, last released
 * first. The constructor takes the block size, the number made in advance, whether more may be
 * made without bound, and whether the pool is thread-safe. Counts from the hooks show when a block
 * is really allocated or freed rather than moved in or out of the pool. The last test has several
 * threads share one pool.
 */
#include "foundation/memory/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "concurrent.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/threads/atomic.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

// Every behaviour holds in both modes.
class FbxBlockPoolTest : public ::testing::TestWithParam<bool> {
protected:
    bool threadSafe() const { return GetParam(); }
};

TEST_P(FbxBlockPoolTest, HandsOutPreallocatedBlocksLastReleasedFirst) {
    // Counts are compared with this baseline, since other blocks may already be live.
    const std::size_t liveBefore = CountingHooks::LiveBlocks();
    FbxBlockPool pool(24, 3, false, threadSafe());
    EXPECT_EQ(CountingHooks::LiveBlocks(), liveBefore + 3);

    const std::uint64_t allocations = CountingHooks::Allocations();
    void* a = pool.Acquire();
    void* b = pool.Acquire();
    void* c = pool.Acquire();
    EXPECT_EQ(CountingHooks::Allocations(), allocations);  // all three were pooled
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // While a block is held all 24 bytes belong to the caller, including those that carry the
    // pool's link once it is released.
    std::memset(c, 0x5A, 24);

    // Nothing pooled is below the limit of 3: a fourth block is made.
    void* d = pool.Acquire();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CountingHooks::Allocations(), allocations + 1);

    pool.Release(b);
    pool.Release(d);
    EXPECT_EQ(pool.Acquire(), d);
    EXPECT_EQ(pool.Acquire(), b);
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);
    pool.Release(d);
    pool.Release(nullptr);
    EXPECT_EQ(CountingHooks::LiveBlocks(), liveBefore + 4);  // released blocks stay pooled
}

TEST_P(FbxBlockPoolTest, BoundedPoolOfNoBlocksMakesNoneButReusesReleasedOnes) {
    FbxBlockPool pool(24, 0, false, threadSafe());
    EXPECT_EQ(pool.Acquire(), nullptr);
    // The block comes from the same hooks and has the pool's block size, so the pool can treat it
    // as its own.
    void* foreign = FbxMemoryHooks::Allocate(24);
    ASSERT_NE(foreign, nullptr);
    pool.Release(foreign);  // the pool owns it from now on
    EXPECT_EQ(pool.Acquire(), foreign);
    EXPECT_EQ(pool.Acquire(), nullptr);
    // Handed back so that the pool, not the test, holds the block at the end.
    pool.Release(foreign);
}

TEST_P(FbxBlockPoolTest, UnboundedPoolAlwaysMakesBlocksAndDrainFreesThePooledOnes) {
    const std::size_t liveBefore = CountingHooks::LiveBlocks();
    FbxBlockPool pool(24, 0, true, threadSafe());
    void* blocks[5];
    for (void*& block : blocks) {
        block = pool.Acquire();
        ASSERT_NE(block, nullptr);
    }
    for (void* block : blocks) pool.Release(block);
    EXPECT_EQ(CountingHooks::LiveBlocks(), liveBefore + 5);
    EXPECT_EQ(pool.TakeFree(), blocks[4]);
    // Drain frees only pooled blocks, so the one just taken must go back first or it would stay
    // live.
    pool.Release(blocks[4]);
    pool.Drain();
    EXPECT_EQ(CountingHooks::LiveBlocks(), liveBefore);
    // On an empty pool TakeFree gives null even though this pool is unbounded; only Acquire makes
    // a new block.
    EXPECT_EQ(pool.TakeFree(), nullptr);
}

TEST_P(FbxBlockPoolTest, BlocksSmallerThanALinkStillPoolSafely) {
    // A pooled block holds the link to the next one, whatever its own size.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        // Two blocks are made in advance and the third on demand, so both ways of making a block
        // must leave room for a link.
        FbxBlockPool pool(size, 2, true, threadSafe());
        void* a = pool.Acquire();
        void* b = pool.Acquire();
        void* c = pool.Acquire();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(c, nullptr);
        pool.Release(a);
        pool.Release(b);
        pool.Release(c);
        EXPECT_EQ(pool.Acquire(), c);
        pool.Release(c);
    }
}

TEST_P(FbxBlockPoolTest, FailedAllocationsGiveFewerBlocksNeverALeak) {
    testing::ForEachFailedAllocation([&] {
        FbxBlockPool pool(24, 3, false, threadSafe());
        // Some entries can be null when an allocation fails. Release accepts null, so the loop
        // below hands back everything unchecked.
        void* blocks[4];
        for (void*& block : blocks) block = pool.Acquire();
        for (void* block : blocks) pool.Release(block);
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, FbxBlockPoolTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThreadSafe" : "Plain"; });

TEST(FbxBlockPool, ThreadSafePoolNeverHandsOneBlockToTwoThreads) {
    constexpr int kRounds = 5000;
    // Each block is two 64-bit words: one for the pool's link and one for the holder's mark.
    FbxBlockPool pool(sizeof(std::int64_t) * 2, 8, true, true);
    // Atomic 64-bit access needs 8-byte alignment, which some 32-bit platforms do not give such a
    // variable by default.
    alignas(8) std::int64_t nextId = 0;
    alignas(8) std::int64_t clashes = 0;
    auto body = [&] {
        const std::int64_t id = FbxAtomic::IncrementFetch(nextId);
        for (int i = 0; i < kRounds; ++i) {
            // Both blocks are marked before either is checked, which leaves time for another
            // thread to overwrite a mark if it was given the same block.
            void* held[2] = {pool.Acquire(), pool.Acquire()};
            for (void* block : held) {
                if (block == nullptr) continue;
                // The second word is ours while we hold the block; the first
                // carries the pool's link while it is pooled.
                auto* owner = static_cast<std::int64_t*>(block) + 1;
                FbxAtomic::Store(*owner, id);
            }
            for (void* block : held) {
                if (block == nullptr) continue;
                // If threads 1 and 2 held the same block, the later mark would replace the
                // earlier, and the thread that lost its mark would count a clash.
                if (FbxAtomic::Load(static_cast<std::int64_t*>(block)[1]) != id) {
                    FbxAtomic::Increment(clashes);
                }
                pool.Release(block);
            }
        }
    };
    testing::RunConcurrently(body);
    EXPECT_EQ(clashes, 0);
}

}  // namespace
}  // namespace rezida
