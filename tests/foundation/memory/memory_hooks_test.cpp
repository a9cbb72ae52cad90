/*
 * Checks the replaceable memory handlers: how they act with empty slots, with a custom allocator,
 * with the defaults and when an allocation fails. The handler slots are shared state, so a test
 * that changes them holds a HookGuard, whose destructor puts the earlier handlers back. The other
 * tests run on the counting hooks already in place or call the default handlers directly. A block
 * has to go back through a handler that matches the one that made it, which fixes the order of
 * installs and releases here.
 */
#include "foundation/memory/memory_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

int g_customAllocations = 0;
// Goes straight to CallMalloc instead of the handler it replaced, so its blocks never enter the
// counting hooks' tally.
void* customAllocate(std::size_t size) {
    ++g_customAllocations;
    return FbxMemoryHooks::CallMalloc(size);
}

// Restores whatever handlers were installed (the test main's counting hooks).
class HookGuard {
public:
    // Must run before the test installs anything, since it saves whatever is in the four slots at
    // that moment.
    HookGuard()
        : allocate_(FbxMemoryHooks::InstalledAllocate()),
          zeroed_(FbxMemoryHooks::InstalledAllocateZeroed()),
          reallocate_(FbxMemoryHooks::InstalledReallocate()),
          release_(FbxMemoryHooks::InstalledRelease()) {}
    // Also runs when a failed ASSERT leaves the test early, so a changed slot does not leak into
    // the next test.
    ~HookGuard() {
        FbxMemoryHooks::InstallAllocate(allocate_);
        FbxMemoryHooks::InstallAllocateZeroed(zeroed_);
        FbxMemoryHooks::InstallReallocate(reallocate_);
        FbxMemoryHooks::InstallRelease(release_);
    }

private:
    FbxMemoryHooks::AllocateFn allocate_;
    FbxMemoryHooks::AllocateZeroedFn zeroed_;
    FbxMemoryHooks::ReallocateFn reallocate_;
    FbxMemoryHooks::ReleaseFn release_;
};

TEST(MemoryHooks, NullSlotsFallBackToTheCLibrary) {
    HookGuard guard;
    FbxMemoryHooks::InstallAllocate(nullptr);
    FbxMemoryHooks::InstallAllocateZeroed(nullptr);
    FbxMemoryHooks::InstallReallocate(nullptr);
    FbxMemoryHooks::InstallRelease(nullptr);

    // 4 elements of 8 bytes give the 32 bytes that the loop checks.
    auto* zeroed = static_cast<unsigned char*>(FbxMemoryHooks::AllocateZeroed(4, 8));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(zeroed[i], 0);
    void* grown = FbxMemoryHooks::Reallocate(nullptr, 16);  // null block allocates
    ASSERT_NE(grown, nullptr);
    FbxMemoryHooks::Release(grown);
    FbxMemoryHooks::Release(zeroed);
    FbxMemoryHooks::Release(nullptr);
    // Made and released while the slots are still null, so both calls use the C library before the
    // guard restores the counting hooks.
    void* plain = FbxMemoryHooks::Allocate(3);
    ASSERT_NE(plain, nullptr);
    FbxMemoryHooks::Release(plain);
}

TEST(MemoryHooks, InstalledAllocateServesDuplicateText) {
    HookGuard guard;
    // Kept so that the counting handler can go back in before the test ends, without waiting for
    // the guard.
    const FbxMemoryHooks::AllocateFn counting = FbxMemoryHooks::InstalledAllocate();
    g_customAllocations = 0;
    FbxMemoryHooks::InstallAllocate(&customAllocate);
    EXPECT_EQ(FbxMemoryHooks::InstalledAllocate(), &customAllocate);
    char* copy = FbxMemoryHooks::DuplicateText("Model");
    EXPECT_EQ(g_customAllocations, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Model");
    FbxMemoryHooks::InstallAllocate(counting);
    FbxMemoryHooks::CallFree(copy);  // made by the custom handler, outside the counter
}

TEST(MemoryHooks, DuplicatesOfTexts) {
    // An empty text still gets a block of its own, holding just the terminator, and must be
    // released. A null text gives null.
    char* empty = FbxMemoryHooks::DuplicateText("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(FbxMemoryHooks::DuplicateText(nullptr), nullptr);
    char16_t* wide = FbxMemoryHooks::DuplicateWide(u"abc");
    ASSERT_NE(wide, nullptr);
    // Four units are compared, so the terminator after the three letters is checked too.
    EXPECT_EQ(std::memcmp(wide, u"abc", 4 * sizeof(char16_t)), 0);
    EXPECT_EQ(FbxMemoryHooks::DuplicateWide(nullptr), nullptr);
    FbxMemoryHooks::Release(empty);
    FbxMemoryHooks::Release(wide);
}

TEST(MemoryHooks, FailedAllocationCopiesNothing) {
    // An argument of 0 makes the very next allocation fail. FailureDelivered then confirms that
    // the null result came from that failure.
    testing::CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(FbxMemoryHooks::DuplicateText("abc"), nullptr);
    EXPECT_TRUE(testing::CountingHooks::FailureDelivered());
}

TEST(MemoryHooks, DefaultsAreTheCLibraryForwarders) {
    EXPECT_EQ(FbxMemoryHooks::DefaultAllocate(), &FbxMemoryHooks::CallMalloc);
    EXPECT_EQ(FbxMemoryHooks::DefaultAllocateZeroed(), &FbxMemoryHooks::CallCalloc);
    EXPECT_EQ(FbxMemoryHooks::DefaultReallocate(), &FbxMemoryHooks::CallRealloc);
    EXPECT_EQ(FbxMemoryHooks::DefaultRelease(), &FbxMemoryHooks::CallFree);
}

// The default handlers advise huge pages for big blocks; the blocks must
// still behave exactly as the C library's.
TEST(MemoryHooks, DefaultsKeepTheContractsForBigBlocks) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;

    // A block just given back full of non-zero bytes is the likeliest place
    // for a zeroed one to land.
    const std::size_t zeroedSize = 12 * kMiB + 3;
    auto* dirty = static_cast<unsigned char*>(FbxMemoryHooks::DefaultAllocate()(zeroedSize));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, zeroedSize);
    FbxMemoryHooks::DefaultRelease()(dirty);
    // 12 MiB + 3 is 12582915, which divides by 3 without remainder, so 3 elements of 4194305 bytes
    // cover exactly the size of the block just released.
    auto* zeroed = static_cast<unsigned char*>(FbxMemoryHooks::DefaultAllocateZeroed()(3, zeroedSize / 3));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::count(zeroed, zeroed + zeroedSize, 0), static_cast<std::ptrdiff_t>(zeroedSize));
    FbxMemoryHooks::DefaultRelease()(zeroed);

    // Each step keeps the bytes both sizes share and fills the rest.
    const std::size_t sizes[] = {1024, 9 * kMiB + 5, 5 * kMiB + 1, 14 * kMiB + 11};
    std::vector<unsigned char> expected(14 * kMiB + 11);
    // i * 131 alone repeats every 256 bytes. The i >> 12 term shifts the pattern from one
    // 4096-byte page to the next: byte 0 is 1 and byte 4096 is 2, so a page copied to its
    // neighbour's place shows.
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<unsigned char>(i * 131 + (i >> 12) + 1);
    unsigned char* block = nullptr;
    std::size_t kept = 0;
    for (const std::size_t size : sizes) {
        block = static_cast<unsigned char*>(FbxMemoryHooks::DefaultReallocate()(block, size));
        ASSERT_NE(block, nullptr);
        // On the first pass kept is 0, so nothing is compared. Shrinking from 9 MiB + 5 to 5 MiB +
        // 1 shares the smaller size, and the copy below then writes nothing.
        const std::size_t shared = std::min(kept, size);
        EXPECT_EQ(std::memcmp(block, expected.data(), shared), 0) << "after reallocating to " << size;
        std::memcpy(block + shared, expected.data() + shared, size - shared);
        kept = size;
    }
    FbxMemoryHooks::DefaultRelease()(block);
}

// Counts live objects through the caller's int, which shows whether the constructor and destructor
// really ran.
struct Tracked {
    explicit Tracked(int* counter) : counter_(counter) { ++*counter_; }
    ~Tracked() { --*counter_; }
    int* counter_;
};

TEST(MemoryHooks, NewAndDeleteGoThroughTheHooks) {
    int alive = 0;
    const std::size_t before = testing::CountingHooks::LiveBlocks();
    Tracked* object = FbxNew<Tracked>(&alive);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(testing::CountingHooks::LiveBlocks(), before + 1);
    FbxDelete(object);
    EXPECT_EQ(alive, 0);

    testing::CountingHooks::FailAllocationAfter(0);
    // With no memory the constructor must not run, so alive stays at 0.
    EXPECT_EQ(FbxNew<Tracked>(&alive), nullptr);
    EXPECT_EQ(alive, 0);

    // The vector is still alive at the check, so its single block for 100 ints is the one above
    // the starting count. The object's block is already gone.
    std::vector<int, FbxHookAllocator<int>> values(100, 7);
    EXPECT_EQ(testing::CountingHooks::LiveBlocks(), before + 1);
}

}  // namespace
}  // namespace rezida
