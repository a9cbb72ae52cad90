/*
 * Checks that a budget object limits what its own thread may request through FbxMemoryHooks for as
 * long as the object lives. Granted requests add to a running total that releases do not reduce,
 * and the first refusal makes the budget refuse everything after it. Budgets can be nested, so
 * scopes decide which ones are counting at each step.
 */
#include "foundation/memory/allocation_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

constexpr std::uint64_t kMost = ~std::uint64_t{0};

TEST(AllocationBudget, RefusesTheRequestThatPassesItAndEveryLaterOne) {
    // Declared outside the scope because the block must outlive the budget under which it was
    // allocated.
    void* kept = nullptr;
    {
        FbxAllocationBudget budget(1000);
        kept = FbxMemoryHooks::Allocate(600);
        ASSERT_NE(kept, nullptr);
        // A reallocation counts its whole new size: 600 + 500 passes 1000,
        // and the block stays as it was.
        EXPECT_EQ(FbxMemoryHooks::Reallocate(kept, 500), nullptr);
        EXPECT_TRUE(budget.Exceeded());
        // The refused 500 bytes are not added to the total.
        EXPECT_EQ(budget.Spent(), 600u);
        // Room is left, but the work has failed: nothing more is granted.
        EXPECT_EQ(FbxMemoryHooks::Allocate(1), nullptr);
        EXPECT_EQ(FbxMemoryHooks::AllocateZeroed(1, 1), nullptr);
        EXPECT_EQ(FbxMemoryHooks::DuplicateText("x"), nullptr);
    }
    // Closed, the budget bounds nothing.
    void* grown = FbxMemoryHooks::Reallocate(kept, 4096);
    ASSERT_NE(grown, nullptr);
    FbxMemoryHooks::Release(grown);
}

TEST(AllocationBudget, CountsEveryKindOfRequestUpToItsLimit) {
    // 40 + 5 * 8 + 20 = 100: a total equal to the limit is still granted.
    FbxAllocationBudget budget(100);
    void* a = FbxMemoryHooks::Allocate(40);
    void* b = FbxMemoryHooks::AllocateZeroed(5, 8);
    void* c = FbxMemoryHooks::Reallocate(nullptr, 20);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(budget.Spent(), 100u);
    EXPECT_FALSE(budget.Exceeded());
    FbxMemoryHooks::Release(a);
    FbxMemoryHooks::Release(b);
    FbxMemoryHooks::Release(c);
    // Giving blocks back gives no room back.
    EXPECT_EQ(FbxMemoryHooks::Allocate(1), nullptr);
    EXPECT_TRUE(budget.Exceeded());
}

TEST(AllocationBudget, AZeroedRequestWhoseSizeOverflowsIsRefused) {
    FbxAllocationBudget budget(std::uint64_t{1} << 40);
    // The product is about twice what size_t can hold. The refusal marks the budget exceeded, just
    // as passing the limit does.
    EXPECT_EQ(FbxMemoryHooks::AllocateZeroed(SIZE_MAX / 2, 4), nullptr);
    EXPECT_TRUE(budget.Exceeded());
}

TEST(AllocationBudget, NestedBudgetsEachCountAndAnInnerRefusalLeavesTheOuterOpen) {
    FbxAllocationBudget outer(1000);
    {
        FbxAllocationBudget inner(100);
        void* block = FbxMemoryHooks::Allocate(80);
        ASSERT_NE(block, nullptr);
        FbxMemoryHooks::Release(block);
        // 80 + 80 passes the inner limit of 100. The outer budget had room, yet is not charged for
        // the refused request, so its total stays at 80.
        EXPECT_EQ(FbxMemoryHooks::Allocate(80), nullptr);
        EXPECT_TRUE(inner.Exceeded());
        EXPECT_EQ(inner.Spent(), 80u);
    }
    EXPECT_FALSE(outer.Exceeded());
    EXPECT_EQ(outer.Spent(), 80u);
    // 80 + 900 = 980 still fits the outer limit; the later 100 would make 1080.
    void* block = FbxMemoryHooks::Allocate(900);
    ASSERT_NE(block, nullptr);
    FbxMemoryHooks::Release(block);
    EXPECT_EQ(FbxMemoryHooks::Allocate(100), nullptr);
    EXPECT_TRUE(outer.Exceeded());
}

TEST(AllocationBudget, OtherThreadsAreNotCounted) {
    FbxAllocationBudget budget(16);
    void* elsewhere = nullptr;
    // Joining at once ensures that elsewhere is written before this thread reads it.
    std::thread([&elsewhere] { elsewhere = FbxMemoryHooks::Allocate(4096); }).join();
    EXPECT_NE(elsewhere, nullptr);
    FbxMemoryHooks::Release(elsewhere);
    EXPECT_EQ(budget.Spent(), 0u);
    EXPECT_FALSE(budget.Exceeded());
}

TEST(AllocationBudget, AllowanceForAFile) {
    // The allowance is size * perByte + floor, held at kMost on overflow: 10 * 256 + 1000 = 3560.
    // The last row comes to just under half the range and must stay exact.
    const struct {
        std::uint64_t size, perByte, floor, allowed;
    } cases[] = {
        {0, 256, 1000, 1000},
        {10, 256, 1000, 3560},
        {10, 0, 1000, 1000},
        {kMost / 2, 4, 0, kMost},     // the product overflows
        {1, 1, kMost, kMost},         // the sum overflows
        {kMost / 4, 2, 0, kMost / 4 * 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxAllocationBudget::ForFile(c.size, c.perByte, c.floor), c.allowed)
            << c.size << " x " << c.perByte << " + " << c.floor;
    }
}

}  // namespace
}  // namespace rezida
