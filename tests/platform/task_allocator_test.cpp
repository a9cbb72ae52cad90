/*
 * Checks that task blocks are writable, aligned and distinct, and that obtaining them leaves the
 * allocation count of the memory hooks unchanged.
 */
#include "platform/task_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/counting_hooks.h"

namespace rezida::platform {
namespace {

TEST(PlatformTaskAllocator, GivesWritableAlignedBlocksOutsideTheMemoryHooks) {
    // Compared as a difference, since earlier code may already have allocated through the hooks.
    const std::uint64_t hookAllocations = testing::CountingHooks::Allocations();
    void* block = TaskAllocate(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0xA5, 64);
    void* empty = TaskAllocate(0);  // never null, so null always means exhaustion
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, block);
    EXPECT_EQ(testing::CountingHooks::Allocations(), hookAllocations);
    TaskFree(block);
    // A zero-size block is a real one and must be freed too.
    TaskFree(empty);
    TaskFree(nullptr);
}

}  // namespace
}  // namespace rezida::platform
