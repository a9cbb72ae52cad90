/*
 * Drives File, a wrapper over a C stream, through its open modes, positions, indicators and
 * failures, using files in a scratch folder. Where written content is compared, the file is closed
 * first, so that buffered bytes have reached the disk. Failures come back as return values such as
 * false, 0 or -1, and a failed transfer on an open file also raises an error flag that lasts until
 * it is cleared. A File holds at most one stream: a second Open is refused, and moving hands the
 * stream over.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/scratch_folder.h"

namespace rezida::platform {
namespace {

using testing::ScratchFolder;

TEST(PlatformFile, ModesFollowTheirCMeaning) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string missing = folder / "missing.bin";
    File file;
    EXPECT_FALSE(file.Open(missing.c_str(), FileAccess::Read));
    // Both read modes need an existing file; WriteUpdate below creates one.
    EXPECT_FALSE(file.Open(missing.c_str(), FileAccess::ReadUpdate));
    EXPECT_FALSE(file.IsOpen());

    const std::string path = folder.WriteFile("data.bin", "abcdef");
    // Write truncates.
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Write));
    EXPECT_EQ(file.Write("xy", 2), 2u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "xy");

    // Append writes at the end whatever the position.
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Append));
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    EXPECT_EQ(file.Write("z", 1), 1u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "xyz");

    // ReadUpdate keeps the content and writes in place.
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::ReadUpdate));
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'x');
    // C requires a positioning call between a read and a write on an update stream; offset 1 also
    // selects the 'y' to replace.
    ASSERT_TRUE(file.Seek(1, SeekOrigin::Begin));
    EXPECT_EQ(file.Write("Y", 1), 1u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "xYz");

    // WriteUpdate creates and reads back what it wrote.
    const std::string fresh = folder / "fresh.bin";
    ASSERT_TRUE(file.Open(fresh.c_str(), FileAccess::WriteUpdate));
    EXPECT_EQ(file.Write("hello", 5), 5u);
    // The same rule applies when turning from writing to reading. From offset 1 of "hello", three
    // bytes give "ell".
    ASSERT_TRUE(file.Seek(1, SeekOrigin::Begin));
    char text[4] = {};
    EXPECT_EQ(file.Read(text, 3), 3u);
    EXPECT_STREQ(text, "ell");
    ASSERT_TRUE(file.Close());
}

TEST(PlatformFile, RefusesFoldersAndASecondOpen) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    File file;
    EXPECT_FALSE(file.Open(folder.Path().c_str(), FileAccess::Read));
    const std::string path = folder.WriteFile("a.txt", "a");
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Read));
    // A refused second Open leaves the first stream open instead of replacing it.
    EXPECT_FALSE(file.Open(path.c_str(), FileAccess::Read));
    EXPECT_TRUE(file.IsOpen());
}

TEST(PlatformFile, ClosedFileFailsSoftly) {
    File file;
    char byte = 0;
    // Without a stream, transfers report 0 bytes, position and size report -1, and both indicators
    // stay false. Close still succeeds, so closing an unopened file is no error.
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Write(&byte, 1), 0u);
    EXPECT_FALSE(file.Seek(0, SeekOrigin::Begin));
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), -1);
    EXPECT_FALSE(file.Truncate(0));
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.AtEnd());
    EXPECT_FALSE(file.HasError());
    EXPECT_TRUE(file.Close());
}

TEST(PlatformFile, PositionsAndSizesBeyondFourGigabytes) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "sparse.bin";
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::WriteUpdate));
    // 5 * 2^30 + 3 = 5368709123, past the 4294967296 values that 32 bits can count, so an offset
    // cut to 32 bits would show up here.
    const std::int64_t far = (std::int64_t{5} << 30) + 3;
    // Seeking past the end is allowed; the write then extends the file over the gap, to far + 1
    // bytes.
    ASSERT_TRUE(file.Seek(far, SeekOrigin::Begin));
    EXPECT_EQ(file.Tell(), far);
    EXPECT_EQ(file.Write("!", 1), 1u);
    EXPECT_EQ(file.Size(), far + 1);
    ASSERT_TRUE(file.Seek(-1, SeekOrigin::End));
    EXPECT_EQ(file.Tell(), far);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '!');
    // Cuts off the '!' and the one gap byte before it.
    ASSERT_TRUE(file.Truncate(far - 1));
    EXPECT_EQ(file.Size(), far - 1);
    ASSERT_TRUE(file.Truncate(0));
    ASSERT_TRUE(file.Close());
}

TEST(PlatformFile, EndAndErrorIndicators) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("ab.txt", "ab");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Read));
    char buffer[8] = {};
    // Asking for 8 bytes when only 2 exist makes the read run into the end, which sets the end
    // indicator without counting as an error.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_FALSE(file.HasError());
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    EXPECT_FALSE(file.AtEnd());
    // Writing to a file opened for reading fails and raises the error flag.
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_TRUE(file.HasError());
    file.ClearError();
    EXPECT_FALSE(file.HasError());
}

TEST(PlatformFile, ByteScanningPushesBack) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("ab.txt", "ab");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Read));
    file.LockStream();
    EXPECT_EQ(file.ReadByteUnlocked(), 'a');
    const int second = file.ReadByteUnlocked();
    EXPECT_EQ(second, 'b');
    // The pushed-back byte is delivered again by the next read, before the end of the file is
    // reported.
    file.UnreadByte(second);
    EXPECT_EQ(file.ReadByteUnlocked(), 'b');
    EXPECT_EQ(file.ReadByteUnlocked(), EOF);
    file.UnlockStream();
}

// A device that takes no byte: the failure must show, at the latest when the
// buffered bytes go out at Close.
TEST(PlatformFile, FailedWritesAreReported) {
    File file;
    if (!file.Open("/dev/full", FileAccess::Write)) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(file.Write("x", 1), 1u);  // still in the stream's buffer
    EXPECT_FALSE(file.Close());

    // The failed Close still let go of the stream; otherwise this Open would be refused as a
    // second one.
    ASSERT_TRUE(file.Open("/dev/full", FileAccess::Write));
    // One MiB outgrows the stream's buffer, so the device's refusal shows during Write and not
    // just at Close.
    std::string large(1 << 20, 'x');
    EXPECT_LT(file.Write(large.data(), large.size()), large.size());
    EXPECT_TRUE(file.HasError());
    EXPECT_FALSE(file.Close());

    ASSERT_TRUE(file.Open("/dev/full", FileAccess::Write));
    // With no buffer to wait in, even a single byte fails in Write itself.
    ASSERT_TRUE(file.DisableBuffering());
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_TRUE(file.HasError());
    (void)file.Close();
}

TEST(PlatformFile, MovingHandsTheStreamOn) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("a.txt", "a");
    File first;
    ASSERT_TRUE(first.Open(path.c_str(), FileAccess::Read));
    File second(std::move(first));
    EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move)
    ASSERT_TRUE(second.IsOpen());
    char byte = 0;
    EXPECT_EQ(second.Read(&byte, 1), 1u);
    File third;
    third = std::move(second);
    EXPECT_TRUE(third.IsOpen());
    EXPECT_FALSE(second.IsOpen());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace rezida::platform
