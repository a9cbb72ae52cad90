/*
 * Exercises a byte buffer whose copies share one storage block until one of them asks for writable
 * bytes. Copying and Assign only add a sharer, MutableData gives the caller a block of its own
 * first, and AssignBytes replaces the contents. An empty block has size 0 and a null data pointer.
 * The last test repeats these steps under failing allocations, where a block must keep its old
 * contents or be empty.
 */
#include "object/values/byte_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;
using testing::ForEachFailedAllocation;

TEST(FbxByteBlock, EmptyAndSized) {
    const FbxByteBlock empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Data(), nullptr);

    FbxByteBlock sized = FbxByteBlock::InitSized(5);
    ASSERT_EQ(sized.Size(), 5);
    ASSERT_NE(sized.MutableData(), nullptr);
    // A zero or negative size gives the empty block, so a caller can pass a computed length
    // without checking its sign.
    for (const int n : {0, -3}) {
        const FbxByteBlock none = FbxByteBlock::InitSized(n);
        EXPECT_EQ(none.Size(), 0) << n;
        EXPECT_EQ(none.Data(), nullptr) << n;
    }
    EXPECT_EQ(FbxByteBlock::FromBytes(nullptr, 4).Size(), 0);
}

TEST(FbxByteBlock, CopiesShareUntilOneWrites) {
    FbxByteBlock a = FbxByteBlock::FromBytes("abc", 3);
    const std::size_t blocks = CountingHooks::LiveBlocks();
    FbxByteBlock b(a);
    FbxByteBlock c;
    c.Assign(a);
    EXPECT_EQ(CountingHooks::LiveBlocks(), blocks);  // no copy made
    EXPECT_EQ(b.Data(), a.Data());
    EXPECT_EQ(a, b);

    // Asking for writable bytes is what separates b from the others, before anything is written.
    // The pointer must be fetched after the copy is made, since one taken earlier would point at
    // the shared bytes.
    std::uint8_t* bytes = b.MutableData();
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(bytes, a.Data());
    bytes[0] = 'X';
    EXPECT_NE(a, b);
    EXPECT_EQ(std::memcmp(a.Data(), "abc", 3), 0);
    EXPECT_EQ(std::memcmp(c.Data(), "abc", 3), 0);
    EXPECT_EQ(std::memcmp(b.Data(), "Xbc", 3), 0);

    // An unshared block writes in place.
    EXPECT_EQ(b.MutableData(), bytes);
}

TEST(FbxByteBlock, AssignReleaseAndMove) {
    FbxByteBlock a = FbxByteBlock::FromBytes("abcd", 4);
    // Self-assignment must not release the storage before taking it over again.
    a.Assign(a);
    EXPECT_EQ(a.Size(), 4);

    // Bytes from the block's own storage are copied before it is dropped.
    ASSERT_TRUE(a.AssignBytes(a.Data() + 1, 2));
    EXPECT_EQ(std::memcmp(a.Data(), "bc", 2), 0);

    FbxByteBlock moved(std::move(a));
    EXPECT_EQ(a.Size(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(moved.Size(), 2);
    moved.Release();
    EXPECT_EQ(moved.Size(), 0);
    // Assigning zero bytes counts as success although no storage results, so the return value
    // tells failure apart from emptiness.
    EXPECT_TRUE(moved.AssignBytes("z", 0));
    EXPECT_EQ(moved.Size(), 0);
}

TEST(FbxByteBlock, Equality) {
    const FbxByteBlock a = FbxByteBlock::FromBytes("ab", 2);
    EXPECT_EQ(a, FbxByteBlock::FromBytes("ab", 2));
    EXPECT_NE(a, FbxByteBlock::FromBytes("ac", 2));
    EXPECT_NE(a, FbxByteBlock::FromBytes("abc", 3));
    EXPECT_EQ(FbxByteBlock(), FbxByteBlock::InitSized(0));
}

TEST(FbxByteBlock, FailedAllocationsKeepTheBlockWhole) {
    ForEachFailedAllocation([] {
        FbxByteBlock a = FbxByteBlock::FromBytes("abc", 3);
        // A failed FromBytes shows only as size 0, which ends this round because the steps below
        // need three bytes.
        if (a.Size() == 0) {
            EXPECT_EQ(a.Data(), nullptr);
            return;
        }
        FbxByteBlock b = a;
        std::uint8_t* bytes = b.MutableData();
        if (bytes == nullptr) {
            // Still sharing the original bytes.
            EXPECT_EQ(b.Data(), a.Data());
        } else {
            bytes[0] = 'X';
            EXPECT_EQ(std::memcmp(a.Data(), "abc", 3), 0);
        }
        // A failed assignment leaves the three old bytes in place, so the new storage has to be
        // obtained before the old is given up.
        if (!b.AssignBytes("long", 4)) {
            EXPECT_EQ(b.Size(), 3);
        }
    });
}

}  // namespace
}  // namespace rezida
