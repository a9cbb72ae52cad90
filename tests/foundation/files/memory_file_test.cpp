/*
 * Tests FbxMemoryFile, which offers the file interface over a block of memory. The tests attach a
 * block, then read, seek and write through it, and look at the block again after Close. The main
 * concern is ownership: the caller's block is written in place while the data fits, and a write
 * past its end moves the file to a block of its own. A block obtained through MemoryBlock after
 * such growth must be released by the test.
 */
#include "foundation/files/memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/memory/memory_hooks.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

using Block = std::unique_ptr<char, FbxBlockDeleter>;

// Copies the bytes into a block from the memory hooks, with no zero at the end, so tests must
// compare it by explicit length.
Block MakeBlock(const std::string& bytes) {
    Block block(static_cast<char*>(FbxMemoryHooks::Allocate(bytes.size())));
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

TEST(MemoryFile, OpensOnlyOverABlock) {
    FbxMemoryFile file;
    EXPECT_FALSE(file.AttachBlock(nullptr, 4));
    EXPECT_FALSE(file.Open("/tmp", FbxDiskFile::kModeRead, true));
    EXPECT_FALSE(file.AttachStream(nullptr, nullptr));
    EXPECT_FALSE(file.IsOpened());
    // A file that is not open has size 0 yet is not at its end, so a loop that reads until AtEnd
    // must check IsOpened first.
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.Size(), 0);
    Block block = MakeBlock("abcdef");
    ASSERT_TRUE(file.AttachBlock(block.get(), 6));
    // A second attach is refused until Close, even for the same block.
    EXPECT_FALSE(file.AttachBlock(block.get(), 6));
    EXPECT_TRUE(file.IsOpened());
    EXPECT_EQ(file.OpenMode(), FbxDiskFile::kModeWriteUpdate);
    EXPECT_STREQ(file.PathText(), "");
    EXPECT_EQ(file.Size(), 6);
    EXPECT_FALSE(file.Truncate(2));
    void* out = nullptr;
    file.MemoryBlock(&out);
    EXPECT_EQ(out, block.get());
    file.MemoryBlock(nullptr);
    // Close forgets the block; it stays the caller's.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpened());
    EXPECT_EQ(file.OpenMode(), 0);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::string(block.get(), 6), "abcdef");
}

TEST(MemoryFile, SeekTellReadAndEnd) {
    Block block = MakeBlock("abcdef");
    FbxMemoryFile file;
    ASSERT_TRUE(file.AttachBlock(block.get(), 6));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "abcd");
    // A read into null takes nothing and leaves the cursor at 4.
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
    EXPECT_EQ(file.Tell(), 4);
    // Only two of the six bytes are left, so the count comes back short.
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_TRUE(file.AtEnd());

    // The cursor is put at start, then offset and origin are tried; reached is the expected result
    // and cursor the position afterwards.
    struct SeekCase {
        std::int64_t start;
        std::int64_t offset;
        int origin;
        bool reached;
        std::int64_t cursor;
    };
    // The block has 6 bytes. From 2, an offset of -3 aims at -1, so the seek fails and leaves the
    // cursor at 6, not at 2. Only an unknown origin, 7 here, keeps the old position.
    const SeekCase cases[] = {
        {0, 3, FbxDiskFile::kFromStart, true, 3},
        {2, 2, FbxDiskFile::kFromCurrent, true, 4},
        {2, -2, FbxDiskFile::kFromCurrent, true, 0},
        {0, -1, FbxDiskFile::kFromEnd, true, 5},
        {0, 10, FbxDiskFile::kFromStart, false, 6},
        // A position before the start lands at the end.
        {0, -1, FbxDiskFile::kFromStart, false, 6},
        {2, -3, FbxDiskFile::kFromCurrent, false, 6},
        {3, 0, 7, false, 3},
    };
    for (const SeekCase& c : cases) {
        ASSERT_TRUE(file.Seek(c.start, FbxDiskFile::kFromStart));
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.reached) << c.offset << " " << c.origin;
        EXPECT_EQ(file.Tell(), c.cursor) << c.offset << " " << c.origin;
    }
    EXPECT_TRUE(file.Close());
}

TEST(MemoryFile, WritesGrowTheBlockExactly) {
    Block block = MakeBlock("abcdef");
    FbxMemoryFile file;
    ASSERT_TRUE(file.AttachBlock(block.get(), 6));
    ASSERT_TRUE(file.Seek(4, FbxDiskFile::kFromStart));
    // Writing 10 bytes from position 4 replaces "ef" and ends at 14. The size becomes exactly
    // that, with no spare room counted.
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Size(), 14);
    EXPECT_EQ(file.Tell(), 14);
    EXPECT_TRUE(file.AtEnd());
    ASSERT_TRUE(file.Seek(1, FbxDiskFile::kFromStart));
    EXPECT_EQ(file.Write("B", 1), 1u);  // inside: no growth
    EXPECT_EQ(file.Size(), 14);
    EXPECT_EQ(file.Write(nullptr, 1), 0u);
    EXPECT_EQ(file.Write("x", 0), 0u);
    ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromEnd));
    // The text "<5>" adds three bytes, 14 to 17; no closing zero is counted.
    EXPECT_TRUE(file.Printf("<%d>", 5));
    EXPECT_EQ(file.Size(), 17);

    void* out = nullptr;
    file.MemoryBlock(&out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(out), 17), "aBcd0123456789<5>");
    // The caller's block was copied, not reallocated, and is as it was.
    EXPECT_NE(out, block.get());
    EXPECT_EQ(std::string(block.get(), 6), "abcdef");

    // A growth the hooks refuse writes nothing and keeps the block.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(file.Write("more", 4), 0u);
    // The setting is static, so it is put back at once and does not reach later allocations.
    CountingHooks::FailAllocationAfter(-1);
    void* same = nullptr;
    file.MemoryBlock(&same);
    EXPECT_EQ(same, out);
    EXPECT_EQ(file.Size(), 17);
    EXPECT_EQ(file.Tell(), 17);
    EXPECT_TRUE(file.Close());
    // Close did not free this block because MemoryBlock had handed it out, so the test releases
    // it.
    FbxMemoryHooks::Release(out);
}

// A block the caller owns is never reallocated, even when it does not come
// from the memory hooks; the block the file makes for itself is freed on
// Close unless it was handed out.
TEST(MemoryFile, NeverReallocatesTheCallersBlock) {
    // An array on the stack cannot be freed or reallocated, so any attempt by the file to do so
    // would be an error.
    char held[4] = {'a', 'b', 'c', 'd'};
    FbxMemoryFile file;
    ASSERT_TRUE(file.AttachBlock(held, sizeof held));
    EXPECT_EQ(file.Write("AB", 2), 2u);  // inside: written in place
    // The cursor is at 2 and four more bytes need 6, more than the 4 held. The file copies "AB"
    // into its own block and appends there, which leaves "cd" in the array untouched.
    EXPECT_EQ(file.Write("CDEF", 4), 4u);
    EXPECT_EQ(std::string(held, 4), "ABcd");
    ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
    char read[6] = {};
    EXPECT_EQ(file.Read(read, sizeof read), 6u);
    EXPECT_EQ(std::string(read, 6), "ABCDEF");
    EXPECT_EQ(file.Write("G", 1), 1u);  // its own block grows
    EXPECT_EQ(file.Size(), 7);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::string(held, 4), "ABcd");
}

TEST(MemoryFile, WritesIntoAnEmptyBlock) {
    FbxMemoryFile file;
    Block block(static_cast<char*>(FbxMemoryHooks::Allocate(1)));
    // Size 0 is accepted as long as the pointer is not null, hence the one-byte allocation.
    ASSERT_TRUE(file.AttachBlock(block.get(), 0));
    // The end is judged by position, so it holds before any read; feof on a C stream needs a
    // failed read first.
    EXPECT_TRUE(file.AtEnd());
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Write("abc", 3), 3u);
    void* out = nullptr;
    file.MemoryBlock(&out);
    EXPECT_EQ(std::string(static_cast<char*>(out), 3), "abc");
    EXPECT_TRUE(file.Close());
    FbxMemoryHooks::Release(out);
}

}  // namespace
}  // namespace rezida
