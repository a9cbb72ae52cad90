/*
 * Checks the buffered file in three ways: against literal expectations, against a plain disk file
 * reading the same bytes, and against a string that models the file's content. Tests that need a
 * real file put it in a scratch folder of their own. Written bytes may still wait in the buffer,
 * so content on disk is compared after Close or after the object is destroyed. The two random
 * tests start from fixed seeds, so a rerun of the same build repeats the same steps, and each step
 * is checked before the next one builds on it.
 */
#include "foundation/files/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/files/file_system.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using testing::ScratchFolder;

// The generator is passed by reference and moves on with each byte, so an added or removed call
// changes the random steps that follow it in the same test.
std::string RandomBytes(std::mt19937& random, std::size_t count) {
    std::string bytes(count, '\0');
    // Plenty of line ends and blanks, so that text reads meet every case.
    const char alphabet[] = "abc\r\n \t0123456789xyz";
    for (char& byte : bytes) {
        // About one byte in four takes any value from 0 to 255, zero included. The others come
        // from the alphabet, where the - 1 leaves out the literal's closing zero: 21 array
        // elements give indexes 0 to 19.
        byte = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % (sizeof alphabet - 1)];
    }
    return bytes;
}

TEST(BufferedFile, BufferSizes) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("f.bin", "data");
    struct SizeCase {
        std::uint64_t requested;
        std::size_t used;
    };
    // A request for 0 gives 8192, and sizes up to 32768 are used as asked. One byte more, 32769,
    // jumps to 33554432, so the last two rows hold both sides of that threshold.
    const SizeCase cases[] = {
        {0, 8192}, {1, 1}, {8192, 8192}, {32768, 32768}, {32769, 33554432},
    };
    for (const SizeCase& c : cases) {
        FbxBufferedFile file;
        // BufferSize is the setting and can be read before a file is open. BufferCapacity tells
        // what an open file really holds, and it must be back at 0 after Close.
        EXPECT_EQ(file.BufferSize(), FbxBufferedFile::kDefaultBufferSize);
        file.SetBufferSize(c.requested);
        ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeRead, true));
        EXPECT_EQ(file.BufferCapacity(), c.used) << c.requested;
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(file.BufferCapacity(), 0u);
    }
}

TEST(BufferedFile, Modes) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("f.txt", "0123456789");
    const std::string missing = folder / "missing";
    FbxBufferedFile file;
    // One object takes the five refusals in a row and is then opened normally, so a failed Open
    // must leave nothing behind that blocks the next one.
    EXPECT_FALSE(file.Open(missing.c_str(), FbxDiskFile::kModeRead, true));
    EXPECT_FALSE(file.Open(missing.c_str(), FbxDiskFile::kModeReadUpdate, true));
    // Append is refused although the path exists; the plain disk file does accept this mode.
    EXPECT_FALSE(file.Open(path.c_str(), FbxDiskFile::kModeAppend, true));
    EXPECT_FALSE(file.Open(path.c_str(), 0, true));
    EXPECT_FALSE(file.Open(folder.Path().c_str(), FbxDiskFile::kModeWrite, true));
    EXPECT_FALSE(file.IsOpened());

    // Read only.
    ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeRead, true));
    EXPECT_EQ(file.OpenMode(), FbxDiskFile::kModeRead);
    EXPECT_EQ(file.Write("x", 1), 0u);
    ASSERT_TRUE(file.Close());

    // Mode 2 reads and writes the existing file.
    ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeReadUpdate, true));
    EXPECT_EQ(file.OpenMode(), FbxDiskFile::kModeReadUpdate);
    char buffer[4] = {};
    // The write has to land at offset 3, right after the bytes read, however far the buffer has
    // read ahead. The next read then goes on at 6 and gives "678". No Seek stands between the
    // calls, so switching between reading and writing is up to the file itself.
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "012");
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "678");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "012abc6789");

    // Write only.
    ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeWrite, true));
    // Opening for writing has dropped the ten old bytes, which is why the length below is 3 and
    // not 10. Reads in this mode give a count of 0 or a null pointer.
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_EQ(file.ReadString(buffer, 4, false), nullptr);
    EXPECT_EQ(file.Write("new", 3), 3u);
    // The length counts what still waits in the buffer; the file cannot be cut.
    EXPECT_EQ(file.Size(), 3);
    EXPECT_FALSE(file.Truncate(0));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "new");
}

TEST(BufferedFile, SeekingInsideTheBufferMovesOnlyTheCursor) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("f.txt", "0123456789");
    FbxBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeRead, true));
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_TRUE(file.AtEnd() == false);
    ASSERT_TRUE(file.Seek(7, FbxDiskFile::kFromStart));
    EXPECT_EQ(file.Tell(), 7);
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '7');
    // From the end, 10 - 3 gives 7; from there, 7 - 7 gives 0. Both results must count from the
    // cursor the caller sees, not from where the last fill of the buffer stopped.
    ASSERT_TRUE(file.Seek(-3, FbxDiskFile::kFromEnd));
    EXPECT_EQ(file.Tell(), 7);
    ASSERT_TRUE(file.Seek(-7, FbxDiskFile::kFromCurrent));
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, '0');
    // A refused seek leaves the cursor alone. It stays at 1, after the '0' just read, so the read
    // below finds the nine bytes from 1 to 9.
    EXPECT_FALSE(file.Seek(-1, FbxDiskFile::kFromStart));
    EXPECT_EQ(file.Tell(), 1);
    char rest[16];
    // Asking for 16 bytes with 9 left comes up short, and that sets the end indicator. The
    // successful seek back to the start must clear it again.
    EXPECT_EQ(file.Read(rest, sizeof rest), 9u);
    EXPECT_TRUE(file.AtEnd());
    ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
    EXPECT_FALSE(file.AtEnd());
}

// Random reads, text reads and seeks give what a plain file gives.
TEST(BufferedFile, ReadsMatchThePlainFile) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    std::mt19937 random(12345);
    const std::string bytes = RandomBytes(random, 200000);
    const std::string path = folder.WriteFile("data.bin", bytes);
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    // Sizes of 1 and 7 force a refill within almost any read. 40000 lies beyond 32768, in the
    // range where BufferSizes shows 32769 being raised.
    for (const std::uint64_t bufferSize : {1u, 7u, 64u, 4096u, 8192u, 32768u, 40000u}) {
        FbxDiskFile plain;
        FbxBufferedFile buffered;
        buffered.SetBufferSize(bufferSize);
        ASSERT_TRUE(plain.Open(path.c_str(), FbxDiskFile::kModeRead, true));
        ASSERT_TRUE(buffered.Open(path.c_str(), FbxDiskFile::kModeRead, true));
        // The real capacity is used here because it can differ from the size asked for. The
        // longest read below is three times this capacity, and both vectors are made large enough
        // for it.
        const std::size_t capacity = buffered.BufferCapacity();
        std::vector<char> expected(3 * capacity + 300000);
        std::vector<char> got(expected.size());
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(::testing::Message() << "buffer " << bufferSize << " step " << step);
            // Of ten actions, 0 to 2 seek, 3 to 7 read bytes, 8 reads a line and 9 reads a word.
            const int action = static_cast<int>(random() % 10);
            if (action < 3) {
                const int origin = static_cast<int>(random() % 3);
                // Offsets from the start reach up to 19 bytes past the end, and offsets from the
                // end up to 19 bytes before the start. Such seeks may be refused; what counts is
                // that both files give the same answer.
                const std::int64_t offset =
                    origin == 0   ? static_cast<std::int64_t>(random() % (size + 20))
                    : origin == 1 ? static_cast<std::int64_t>(random() % 4001) - 2000
                                  : -static_cast<std::int64_t>(random() % (size + 20));
                const bool plainMoved = plain.Seek(offset, origin);
                ASSERT_EQ(buffered.Seek(offset, origin), plainMoved);
            } else if (action < 8) {
                std::size_t count =
                    random() % 3 == 0 ? random() % (3 * capacity + 1) : random() % 100;
                count = std::min(count, expected.size());
                const std::size_t plainCount = plain.Read(expected.data(), count);
                ASSERT_EQ(buffered.Read(got.data(), count), plainCount);
                ASSERT_TRUE(
                    std::equal(expected.begin(), expected.begin() + plainCount, got.begin()));
                // The end indicators are compared after a short read. A read that stops exactly on
                // the last byte is not checked here.
                if (plainCount < count) {
                    ASSERT_TRUE(plain.AtEnd());
                    ASSERT_TRUE(buffered.AtEnd());
                }
            } else {
                const std::int64_t maxBytes = static_cast<std::int64_t>(random() % 64);
                const bool words = action == 9;
                const char* plainText = plain.ReadString(expected.data(), maxBytes, words);
                const char* bufferedText = buffered.ReadString(got.data(), maxBytes, words);
                // The two pointers lead to different buffers, so just their being null is
                // compared. The text comparison stops at the first zero byte, which random data
                // can contain; the Tell check below covers the bytes after it.
                ASSERT_EQ(bufferedText == nullptr, plainText == nullptr);
                if (plainText != nullptr) {
                    ASSERT_STREQ(bufferedText, plainText);
                }
            }
            ASSERT_EQ(buffered.Tell(), plain.Tell());
        }
        EXPECT_EQ(buffered.Size(), size);
        ASSERT_TRUE(buffered.Close());
        ASSERT_TRUE(plain.Close());
    }
}

// Random writes, reads and seeks in the update modes agree with a model of
// the file's bytes.
TEST(BufferedFile, WritesMatchAModel) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    std::mt19937 random(777);
    for (const int mode : {FbxDiskFile::kModeWriteUpdate, FbxDiskFile::kModeReadUpdate}) {
        for (const std::uint64_t bufferSize : {1u, 5u, 64u, 4096u}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " buffer " << bufferSize);
            std::string model = RandomBytes(random, 5000);
            const std::string path = folder.WriteFile("model.bin", model);
            // The write-update mode empties an existing file when it opens it, so the model starts
            // empty too. The read-update mode keeps the 5000 bytes.
            if (mode == FbxDiskFile::kModeWriteUpdate) model.clear();
            std::int64_t position = 0;
            FbxBufferedFile file;
            file.SetBufferSize(bufferSize);
            ASSERT_TRUE(file.Open(path.c_str(), mode, true));
            for (int step = 0; step < 1500; ++step) {
                const int action = static_cast<int>(random() % 10);
                const auto size = static_cast<std::int64_t>(model.size());
                if (action < 2) {
                    const int origin = static_cast<int>(random() % 3);
                    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position : size;
                    // The target is picked first, up to 49 bytes past the end, and then turned
                    // into an offset for the chosen origin. With position 120 and target 100,
                    // origin 1 gets -20. No target is negative, so each seek must succeed.
                    const std::int64_t target = static_cast<std::int64_t>(random() % (size + 50));
                    ASSERT_TRUE(file.Seek(target - base, origin));
                    position = target;
                } else if (action < 7) {
                    // One write in four can be longer than the buffer: with 4096 it reaches 2 *
                    // 4096 + 8999 = 17191 bytes. The others have 0 to 19 bytes and collect in the
                    // larger buffers.
                    const std::size_t count = random() % 4 == 0
                                                  ? random() % 3 * bufferSize + random() % 9000
                                                  : random() % 20;
                    const std::string bytes = RandomBytes(random, count);
                    ASSERT_EQ(file.Write(bytes.data(), count), count);
                    const auto at = static_cast<std::size_t>(position);
                    // A write that starts past the end fills the gap with zeros. With 10 bytes in
                    // the file, 5 bytes written at 30 make it 35 long, and bytes 10 to 29 are
                    // zero.
                    if (model.size() < at + count) model.resize(at + count, '\0');
                    model.replace(at, count, bytes);
                    position += static_cast<std::int64_t>(count);
                } else {
                    const std::size_t count = random() % 300;
                    std::string got(count, '\0');
                    const std::size_t read = file.Read(got.data(), count);
                    // After a seek the position can lie past the end, where substr would throw.
                    // Clamping it gives an empty expectation, so the read must return 0 and leave
                    // the position unchanged.
                    const auto at = static_cast<std::size_t>(std::min(position, size));
                    const std::string expected = model.substr(at, count);
                    ASSERT_EQ(read, expected.size()) << "step " << step;
                    ASSERT_EQ(got.substr(0, read), expected) << "step " << step;
                    position += static_cast<std::int64_t>(read);
                }
                ASSERT_EQ(file.Tell(), position) << "step " << step;
                // The size is checked while written bytes may still wait in the buffer, so it must
                // count them as well as those on disk.
                ASSERT_EQ(file.Size(), static_cast<std::int64_t>(model.size())) << "step " << step;
            }
            ASSERT_TRUE(file.Close());
            ASSERT_EQ(ScratchFolder::ReadFile(path), model);
        }
    }
}

TEST(BufferedFile, FailedWritesAreReported) {
    // /dev/full is a Linux device that refuses writes as if the disk were full. Systems without it
    // skip the test.
    if (!FbxFileSystem::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FbxBufferedFile file;
    file.SetBufferSize(64);
    ASSERT_TRUE(file.Open("/dev/full", FbxDiskFile::kModeWrite, true));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);  // held in the buffer
    // The ten bytes fit in the 64-byte buffer, so the failure first shows when Close writes them
    // out. The object must still end up closed, because it is opened again below.
    EXPECT_FALSE(file.Close());

    // A write that fills the buffer reports only the bytes that went out.
    ASSERT_TRUE(file.Open("/dev/full", FbxDiskFile::kModeWrite, true));
    const std::string bytes(100, 'x');
    EXPECT_EQ(file.Write(bytes.data(), 10), 10u);
    // Ten bytes are waiting and 100 more do not fit in 64, so the buffer has to go out first and
    // the device refuses it. None of the new bytes counts, not even the 54 that had room.
    EXPECT_EQ(file.Write(bytes.data(), bytes.size()), 0u);
    EXPECT_NE(file.HasError(), 0);
    EXPECT_EQ(file.Write(bytes.data(), bytes.size()), 0u);  // straight to the device
    EXPECT_FALSE(file.Close());
}

TEST(BufferedFile, FailedBufferAllocationLeavesTheFileClosed) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("f.bin", "data");
    ForEachFailedAllocation([&] {
        FbxBufferedFile file;
        // The body accepts both outcomes. If Open succeeds, the file must read and close normally;
        // if it fails, it must not stay half open.
        if (file.Open(path.c_str(), FbxDiskFile::kModeRead, true)) {
            char bytes[4];
            EXPECT_EQ(file.Read(bytes, 4), 4u);
            EXPECT_TRUE(file.Close());
        } else {
            EXPECT_FALSE(file.IsOpened());
        }
    });
}

TEST(BufferedFile, DestructionWritesOutTheBuffer) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "late.txt";
    {
        // The inner scope ends the object's life without a Close call, so the destructor has to
        // write the text out before the file is read back below.
        FbxBufferedFile file;
        ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeWrite, true));
        EXPECT_TRUE(file.Printf("%s %d", "late", 7));
    }
    EXPECT_EQ(ScratchFolder::ReadFile(path), "late 7");
}

}  // namespace
}  // namespace rezida
