/*
 * Tests a spin lock through a plain counter that four threads increment under it, and a stack of
 * raw blocks that keeps its links inside the blocks. The stack is checked for order on one thread,
 * then under contention, where threads pop a block, mark it with their id, clear the mark and push
 * it back.
 */
#include "foundation/threads/spin_lock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "concurrent.h"
#include "foundation/threads/atomic.h"

namespace rezida {
namespace {

TEST(FbxSpinLock, ExcludesConcurrentUpdates) {
    constexpr int kRounds = 20000;
    FbxSpinLock lock;
    std::int64_t counter = 0;  // plain: only the lock protects it
    auto body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            lock.Acquire();
            counter = counter + 1;
            lock.Release();
        }
    };
    testing::RunConcurrently(body);
    EXPECT_EQ(counter, 4 * kRounds);
}

TEST(FbxLockedStack, PopsLastPushedFirstAndNullWhenEmpty) {
    FbxLockedStack stack;
    void* blocks[3][2] = {};  // two words each: the link borrows the first
    EXPECT_EQ(stack.Pop(), nullptr);
    for (auto& block : blocks) stack.Push(block);
    EXPECT_EQ(stack.Pop(), blocks[2]);
    EXPECT_EQ(stack.Pop(), blocks[1]);
    stack.Push(blocks[2]);
    EXPECT_EQ(stack.Pop(), blocks[2]);
    EXPECT_EQ(stack.Pop(), blocks[0]);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(FbxLockedStack, KeepsEveryBlockExactlyOnceUnderContention) {
    constexpr int kBlocks = 64;
    constexpr int kRounds = 5000;
    struct Block {
        // The stack writes its link into the first word of a pushed block, so this member must
        // stay first to keep holder untouched.
        void* link;
        alignas(8) std::int64_t holder;
    };
    Block blocks[kBlocks] = {};
    FbxLockedStack stack;
    for (Block& block : blocks) stack.Push(&block);
    alignas(8) std::int64_t nextId = 0;
    alignas(8) std::int64_t clashes = 0;
    auto body = [&] {
        // Ids start at 1, since 0 in holder means that no thread has the block.
        const std::int64_t id = FbxAtomic::IncrementFetch(nextId);
        for (int i = 0; i < kRounds; ++i) {
            auto* block = static_cast<Block*>(stack.Pop());
            if (block == nullptr) continue;
            // A block handed to two threads at once would show the other's id.
            if (FbxAtomic::Exchange(block->holder, id) != 0) FbxAtomic::Increment(clashes);
            // Cleared before the push: once the block is back on the stack, another thread may pop
            // it and expects 0.
            if (FbxAtomic::Exchange(block->holder, 0) != id) FbxAtomic::Increment(clashes);
            stack.Push(block);
        }
    };
    testing::RunConcurrently(body);
    EXPECT_EQ(clashes, 0);
    int count = 0;
    while (stack.Pop() != nullptr) ++count;
    // Fewer blocks would mean a lost one, more a block linked twice.
    EXPECT_EQ(count, kBlocks);
}

}  // namespace
}  // namespace rezida
