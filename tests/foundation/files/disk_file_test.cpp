/*
 * Follows the plain disk file through refused opens, its modes, temporary files, errors, formatted
 * output and closing. It then runs the same line and word reads over a list of file kinds, so that
 * a difference between them shows up as a failed case. StringStream, defined here, keeps a
 * caller's stream in a string, which lets the tests see at once what reached it. Several tests
 * open one object again and again, which works because Close puts it back into its unopened state,
 * even when Close itself reports a failure.
 */
#include "foundation/files/disk_file.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "foundation/files/buffered_file.h"
#include "foundation/files/caller_stream.h"
#include "foundation/files/file_system.h"
#include "foundation/files/memory_file.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::AllFileKinds;
using testing::FileKind;
using testing::FileOver;
using testing::ScratchFolder;

TEST(DiskFile, OpenRefusesWhatItCannotServe) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file = folder.WriteFile("f.txt", "x");
    const std::string missing = folder / "missing.txt";
    // The path may be null and the mode may be outside the valid range, since those are among the
    // cases to refuse.
    struct Refusal {
        const char* path;
        int mode;
    };
    // The rows borrow their text from the strings above, which must stay unchanged while the loop
    // runs. On Linux the C library's fopen can open a directory for reading, so the folder rows
    // check that Open turns it away in the read modes too.
    const Refusal refusals[] = {
        {missing.c_str(), FbxDiskFile::kModeRead},
        {missing.c_str(), FbxDiskFile::kModeReadUpdate},
        {file.c_str(), 0},
        {file.c_str(), 6},
        {file.c_str(), -1},
        {nullptr, FbxDiskFile::kModeRead},
        {folder.Path().c_str(), FbxDiskFile::kModeRead},
        {folder.Path().c_str(), FbxDiskFile::kModeReadUpdate},
        {folder.Path().c_str(), FbxDiskFile::kModeWrite},
        {folder.Path().c_str(), FbxDiskFile::kModeWriteUpdate},
        {folder.Path().c_str(), FbxDiskFile::kModeAppend},
    };
    for (const Refusal& refusal : refusals) {
        FbxDiskFile disk;
        EXPECT_FALSE(disk.Open(refusal.path, refusal.mode, true))
            << (refusal.path ? refusal.path : "null") << " " << refusal.mode;
        EXPECT_FALSE(disk.IsOpened());
        // After a refusal the mode reads 0 and the path is an empty text, not a null pointer, so
        // callers can print it without a test.
        EXPECT_EQ(disk.OpenMode(), 0);
        EXPECT_STREQ(disk.PathText(), "");
    }
    EXPECT_FALSE(ScratchFolder::ReadFile(missing).size());
}

TEST(DiskFile, ModesPathAndClose) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "out.txt";
    FbxDiskFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeWrite, false));
    EXPECT_TRUE(disk.IsOpened());
    EXPECT_FALSE(disk.UsesStream());
    EXPECT_EQ(disk.OpenMode(), FbxDiskFile::kModeWrite);
    EXPECT_STREQ(disk.PathText(), path.c_str());
    // The refused second Open must not disturb the file already open: the writes below still land
    // in it.
    EXPECT_FALSE(disk.Open(path.c_str(), FbxDiskFile::kModeWrite, false));  // already open
    EXPECT_EQ(disk.Write("0123456789", 10), 10u);
    // The formatted text adds six bytes to the ten already written, which gives the length of 16
    // expected further down.
    EXPECT_TRUE(disk.Printf("<%d:%s>", 42, "x"));
    ASSERT_TRUE(disk.Close());
    EXPECT_FALSE(disk.IsOpened());
    EXPECT_EQ(disk.OpenMode(), 0);
    EXPECT_STREQ(disk.PathText(), "");
    // Closing a file that is already closed counts as success.
    EXPECT_TRUE(disk.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "0123456789<42:x>");

    // Update in place; the length and the position are kept by Size.
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeReadUpdate, true));
    char buffer[4] = {};
    EXPECT_EQ(disk.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "012");
    // The cursor already stands at 3, but a C stream opened for update needs a positioning call
    // between a read and a write.
    ASSERT_TRUE(disk.Seek(3, FbxDiskFile::kFromStart));
    EXPECT_EQ(disk.Write("abc", 3), 3u);
    EXPECT_EQ(disk.Size(), 16);
    EXPECT_EQ(disk.Tell(), 6);
    // The cursor is at 6 after the write, so two back gives 4.
    ASSERT_TRUE(disk.Seek(-2, FbxDiskFile::kFromCurrent));
    EXPECT_EQ(disk.Tell(), 4);
    ASSERT_TRUE(disk.Truncate(8));
    EXPECT_EQ(disk.Size(), 8);
    // Origin 3 is none of the three known ones, and the next call aims before the start. Both are
    // refused without harming the content checked after Close.
    EXPECT_FALSE(disk.Seek(0, 3));
    EXPECT_FALSE(disk.Seek(-1, FbxDiskFile::kFromStart));
    ASSERT_TRUE(disk.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "012abc67");

    // Append.
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeAppend, true));
    // No seek comes first: append mode puts the byte after the eight that are there.
    EXPECT_EQ(disk.Write("!", 1), 1u);
    ASSERT_TRUE(disk.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), "012abc67!");
}

// A temporary file is made and kept open on the descriptor that made it:
// whatever takes its name afterwards, the writes go to the file made.
TEST(DiskFile, TemporaryFilesStayOnTheFileTheyMade) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    FbxDiskFile file;
    ASSERT_TRUE(file.OpenTemporary(folder.Path().c_str(), "part-"));
    // An object that already holds a file refuses to make another, and the first one stays in use.
    EXPECT_FALSE(file.OpenTemporary(folder.Path().c_str(), "part-"));
    const std::string path = file.PathText();
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
    // prefix. The rest of the name is left open.
    EXPECT_EQ(path.rfind(folder.Path() + "/part-", 0), 0u) << path;
    EXPECT_EQ(file.OpenMode(), FbxDiskFile::kModeWriteUpdate);
    // The permissions are compared where the helper can tell them. 0600 lets the owner read and
    // write and gives nobody else access.
    if (const auto bits = testing::PermissionBits(path)) {
        EXPECT_EQ(*bits, 0600u);
    }

    const std::string moved = folder / "moved";
    // On POSIX systems a rename changes the name while an open descriptor stays with its file, so
    // later writes must turn up under the new name.
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    // Cutting off the folder and its slash leaves the bare name, under which a different file now
    // takes the old place. Had the object reopened its file by path, "mine" would end up in this
    // one.
    folder.WriteFile(path.substr(folder.Path().size() + 1), "other");
    EXPECT_EQ(file.Write("mine", 4), 4u);
    ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
    char read[4] = {};
    EXPECT_EQ(file.Read(read, sizeof read), 4u);
    EXPECT_EQ(std::string(read, 4), "mine");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(moved), "mine");
    EXPECT_EQ(ScratchFolder::ReadFile(path), "other");

    // The object was closed above and may be used again; this time it fails because the folder
    // does not exist.
    EXPECT_FALSE(file.OpenTemporary((folder / "missing").c_str(), "part-"));
    EXPECT_FALSE(file.IsOpened());
}

TEST(DiskFile, EndAndErrorIndicators) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("ab.txt", "ab");
    FbxDiskFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeRead, true));
    char buffer[8];
    // Asking for 8 bytes and getting 2 sets the end indicator but is no error. The two are
    // reported separately.
    EXPECT_EQ(disk.Read(buffer, sizeof buffer), 2u);
    EXPECT_TRUE(disk.AtEnd());
    EXPECT_EQ(disk.HasError(), 0);
    // A write to a file opened for reading gives 0 and raises the error, which stays until
    // ResetError clears it.
    EXPECT_EQ(disk.Write("x", 1), 0u);  // opened for reading
    EXPECT_NE(disk.HasError(), 0);
    disk.ResetError();
    EXPECT_EQ(disk.HasError(), 0);
    EXPECT_FALSE(disk.Truncate(0));
}

TEST(DiskFile, ClosedFilesDoNothing) {
    FbxDiskFile disk;
    char buffer[4] = {};
    EXPECT_EQ(disk.Read(buffer, 4), 0u);
    EXPECT_EQ(disk.Write("x", 1), 0u);
    EXPECT_EQ(disk.ReadString(buffer, 4, false), nullptr);
    EXPECT_FALSE(disk.Seek(0, FbxDiskFile::kFromStart));
    // A closed file reports 0 for position and length, not a negative error value.
    EXPECT_EQ(disk.Tell(), 0);
    EXPECT_EQ(disk.Size(), 0);
    EXPECT_FALSE(disk.AtEnd());
    EXPECT_FALSE(disk.Truncate(0));
    EXPECT_FALSE(disk.Printf("x"));
    EXPECT_EQ(disk.HasError(), 0);
    // The pointer starts out non-null so that the check can tell "left alone" from "set to null".
    // A disk file has no memory block to hand out and must not touch it.
    void* block = &disk;
    disk.MemoryBlock(&block);
    EXPECT_EQ(block, &disk);
    EXPECT_TRUE(disk.Close());
}

TEST(DiskFile, FormattedTextsBeyondTheBufferAreRefusedWhole) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "long.txt";
    FbxDiskFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeWrite, true));
    // The limit includes the closing zero, so a text one character shorter than the buffer is the
    // longest that passes.
    const std::string fits(FbxDiskFile::kFormatBufferSize - 1, 'a');
    const std::string over(FbxDiskFile::kFormatBufferSize, 'b');
    EXPECT_TRUE(disk.Printf("%s", fits.c_str()));
    // The refused text must leave no cut-off part behind, which is why the file is compared with
    // the first text alone.
    EXPECT_FALSE(disk.Printf("%s", over.c_str()));
    ASSERT_TRUE(disk.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), fits);
}

// A text too long for the stack buffer (1 KiB) is formatted again, with the same
// arguments, into a block of its own; without that block nothing is written.
TEST(DiskFile, LongFormattedTextsTakeABlockOrFailWhole) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "long.txt";
    FbxDiskFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), FbxDiskFile::kModeWrite, true));
    // 1023 characters and the closing zero fill the 1024 bytes exactly, so this text still fits on
    // the stack.
    const std::string edge(1023, 'e');
    const std::string beyond(4096, 'l');
    EXPECT_TRUE(disk.Printf("%s", edge.c_str()));
    // Formatting uses up its argument list, so a second pass needs a fresh copy. The 42 and 2.5
    // behind the long text come out wrong if the list is used twice.
    EXPECT_TRUE(disk.Printf("<%s|%d|%.1f>", beyond.c_str(), 42, 2.5));
    // The strings are built before this point, so the failed allocation falls within Printf.
    // FailureDelivered then confirms that the refusal came from it and not from something else.
    testing::CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(disk.Printf("%s", beyond.c_str()));
    EXPECT_TRUE(testing::CountingHooks::FailureDelivered());
    testing::CountingHooks::FailAllocationAfter(-1);
    ASSERT_TRUE(disk.Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), edge + "<" + beyond + "|42|2.5>");
}

// Formatted numbers are written in the "C" locale's form in every kind of
// file, whatever locale the host process has chosen.
TEST(DiskFile, FormattedNumbersIgnoreTheProcessLocale) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by its next call, so it is copied before the
    // locale is changed.
    const std::string restore = saved != nullptr ? saved : "C";
    // The locale must be installed and must really use a comma. If not, the checks below still
    // run, and the test is marked as skipped at the end because they proved little.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                       std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    const std::string expected = "1.500000 2.5";
    for (const int bufferSize : {0, 4096}) {
        const std::string path = folder / ("numbers" + std::to_string(bufferSize) + ".txt");
        FbxBufferedFile buffered;
        buffered.SetBufferSize(static_cast<std::uint64_t>(bufferSize));
        FbxDiskFile plain;
        // Both objects are used through the base class, so the same calls go to the plain file for
        // 0 and to the buffered one for 4096.
        FbxDiskFile& file = bufferSize == 0 ? plain : buffered;
        ASSERT_TRUE(file.Open(path.c_str(), FbxDiskFile::kModeWrite, true));
        EXPECT_TRUE(file.Printf("%f %.1f", 1.5, 2.5));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ScratchFolder::ReadFile(path), expected) << bufferSize;
    }
    FbxMemoryFile memory;
    char empty = 0;
    // The memory file starts on a block of length 0, so the 12 characters need room that it has to
    // obtain itself.
    ASSERT_TRUE(memory.AttachBlock(&empty, 0));
    EXPECT_TRUE(memory.Printf("%f %.1f", 1.5, 2.5));
    void* block = nullptr;
    memory.MemoryBlock(&block);
    EXPECT_EQ(std::string(static_cast<const char*>(block), static_cast<std::size_t>(memory.Size())),
              expected);
    EXPECT_TRUE(memory.Close());
    // The block outlives Close, and whoever fetched it has to free it, through the same memory
    // hooks. The text was copied into a string before that.
    FbxMemoryHooks::Release(block);
    // The locale belongs to the whole process, so it is put back before GTEST_SKIP, which leaves
    // the function.
    std::setlocale(LC_NUMERIC, restore.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a comma decimal separator installed";
}

// A write the device refuses is reported: at once, or at the latest by Close.
TEST(DiskFile, FailedWritesAreReported) {
    if (!FbxFileSystem::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FbxDiskFile disk;
    ASSERT_TRUE(disk.Open("/dev/full", FbxDiskFile::kModeWrite, true));
    EXPECT_EQ(disk.Write("x", 1), 1u);  // waits in the system stream's buffer
    EXPECT_FALSE(disk.Close());

    ASSERT_TRUE(disk.Open("/dev/full", FbxDiskFile::kModeWrite, true));
    const std::string large(1 << 20, 'x');
    // One mebibyte is more than the stream's buffer holds, so the device is reached during Write
    // itself. How many bytes count as written before the failure depends on the C library, so the
    // check asks just for fewer than all.
    EXPECT_LT(disk.Write(large.data(), large.size()), large.size());
    EXPECT_NE(disk.HasError(), 0);
    EXPECT_FALSE(disk.Close());
}

// The expected texts are what repeated ReadString calls return, in order, until one returns null.
// The limit includes the closing zero: "abcdef" with 4 gives "abc" and then "def", and a limit of
// 1 or 0 leaves no room for text, so the first call already returns null.
struct LineCase {
    const char* bytes;
    std::int64_t maxBytes;
    bool stopAtSpace;
    std::vector<std::string> expected;
};

// Every file kind reads the same lines and words from the same bytes.
TEST(DiskFile, TextLinesAndWordsAlikeInEveryKind) {
    // Lines keep their end characters; words drop the blanks around them. A lone "\r" ends a line,
    // but one followed by "\n" is read as a pair, so "\r\r\n\n" makes three lines.
    const LineCase cases[] = {
        {"ab\r\ncd", 10, false, {"ab\r\n", "cd"}},
        {"ab\rcd", 10, false, {"ab\r", "cd"}},
        {"ab\ncd\n", 10, false, {"ab\n", "cd\n"}},
        // The pair is split when only the terminator's room is left.
        {"ab\r\n", 4, false, {"ab\r", "\n"}},
        {"ab\r\ncd", 5, false, {"ab\r\n", "cd"}},
        {"a\n\nb", 10, false, {"a\n", "\n", "b"}},
        {"abcdef", 4, false, {"abc", "def"}},
        {"\r\r\n\n", 10, false, {"\r", "\r\n", "\n"}},
        {"x\r", 10, false, {"x\r"}},
        {"", 10, false, {}},
        {"abc", 1, false, {}},
        {"abc", 0, false, {}},
        {"  hello world\n", 10, true, {"hello", "world"}},
        {"abcd", 3, true, {"ab", "cd"}},
        {" x", 10, true, {"x"}},
        {"a\r\n\tb ", 10, true, {"a", "b"}},
        {" \n ", 10, true, {}},
    };
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    for (const FileKind& kind : AllFileKinds()) {
        for (const LineCase& c : cases) {
            FileOver file(kind, folder, c.bytes);
            ASSERT_TRUE(file.Opened()) << kind.name;
            std::vector<std::string> got;
            std::int64_t consumed = 0;
            // The '#' filling makes a missing closing zero visible, because the text would then
            // run on into it. The largest limit in the table is 10, well within the 16 bytes.
            std::vector<char> buffer(16, '#');
            // The table expects three texts at most, so 20 rounds are plenty, and a reader that
            // never returns null still ends with a failed comparison.
            for (int guard = 0; guard < 20; ++guard) {
                const char* text = file->ReadString(buffer.data(), c.maxBytes, c.stopAtSpace);
                if (text == nullptr) break;
                EXPECT_EQ(text, buffer.data());
                got.emplace_back(text);
                consumed += static_cast<std::int64_t>(got.back().size());
                // Lines return each byte they consume, so their lengths add up to the position:
                // "ab\r\ncd" gives 4, then 6. Words leave out blanks, so the sum would not match.
                if (!c.stopAtSpace) {
                    EXPECT_EQ(file->Tell(), consumed) << kind.name;
                }
            }
            EXPECT_EQ(got, c.expected) << kind.name << " over \"" << c.bytes << "\"";
        }
    }
}

// Lines and plain reads mix: each goes on where the other stopped.
TEST(DiskFile, LinesAndReadsShareOnePosition) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string bytes = "first\r\nsecond\nthird";
    for (const FileKind& kind : AllFileKinds()) {
        FileOver file(kind, folder, bytes);
        ASSERT_TRUE(file.Opened());
        char line[32];
        ASSERT_NE(file->ReadString(line, sizeof line, false), nullptr);
        EXPECT_STREQ(line, "first\r\n");
        // The line took 7 bytes, so these three come from 7 to 9 and the next line begins in the
        // middle of "second".
        char raw[4] = {};
        EXPECT_EQ(file->Read(raw, 3), 3u);
        EXPECT_STREQ(raw, "sec") << kind.name;
        ASSERT_NE(file->ReadString(line, sizeof line, false), nullptr);
        EXPECT_STREQ(line, "ond\n") << kind.name;
        ASSERT_TRUE(file->Seek(1, FbxDiskFile::kFromStart));
        ASSERT_NE(file->ReadString(line, sizeof line, true), nullptr);
        EXPECT_STREQ(line, "irst") << kind.name;
        EXPECT_EQ(file->Size(), static_cast<std::int64_t>(bytes.size())) << kind.name;
        // The word runs from 1 to 4, and the "\r" after it stays unread, which leaves the position
        // at 5. Asking for the size just before must not have moved it.
        EXPECT_EQ(file->Tell(), 5) << kind.name;
    }
}

// The caller's stream over a string.
class StringStream : public FbxCallerStream {
public:
    std::string data;
    std::int64_t position = 0;
    bool open = false;
    // Set by a test to make the next Open fail.
    bool refuseOpen = false;
    // Keeps the pointer given to the latest Open, refused or not, so a test can see that it was
    // passed on unchanged.
    void* openedWith = nullptr;
    // Set by a refused Seek and kept until ClearError.
    std::int32_t error = 0;

    std::int32_t State() override { return open ? 1 : 0; }
    bool Open(void* streamData) override {
        openedWith = streamData;
        // The bytes and the position from earlier use are kept; opening does not rewind.
        open = !refuseOpen;
        return open;
    }
    bool Close() override {
        open = false;
        return true;
    }
    bool Discard() override {
        data.clear();
        return Close();
    }
    std::int32_t Write(const void* bytes, std::int32_t count) override {
        if (!open) return -1;
        const auto at = static_cast<std::size_t>(position);
        // The string grows only when the write passes its end, and other bytes are overwritten in
        // place. With 3 bytes held and the position at 5, two new bytes make it 7 long, with zeros
        // at 3 and 4.
        if (data.size() < at + static_cast<std::size_t>(count)) data.resize(at + count);
        std::memcpy(data.data() + at, bytes, static_cast<std::size_t>(count));
        position += count;
        return count;
    }
    std::int32_t Read(void* buffer, std::int32_t count) override {
        if (!open) return -1;
        const auto left = static_cast<std::int64_t>(data.size()) - position;
        // After a seek past the end the bytes left are negative; the lower bound turns that into a
        // read of 0.
        const auto n = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(count, left)));
        std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(n));
        position += n;
        return n;
    }
    std::int32_t ReaderId() override { return 7; }
    std::int32_t WriterId() override { return 8; }
    bool Seek(std::int64_t offset, std::int32_t origin) override {
        std::int64_t base = 0;
        if (origin == 1) base = position;
        if (origin == 2) base = static_cast<std::int64_t>(data.size());
        // A target before the start or an unknown origin sets the error and leaves the position as
        // it was. A target past the end is accepted.
        if (origin < 0 || origin > 2 || base + offset < 0) {
            error = 1;
            return false;
        }
        position = base + offset;
        return true;
    }
    std::int64_t Position() override { return position; }
    bool SeekTo(std::int64_t target) override { return Seek(target, 0); }
    std::int32_t Error() override { return error; }
    void ClearError() override { error = 0; }
};

TEST(DiskFile, CallerStreamRoundTrip) {
    StringStream stream;
    int data = 0;
    FbxDiskFile disk;
    EXPECT_FALSE(disk.AttachStream(nullptr, &data));
    ASSERT_TRUE(disk.AttachStream(&stream, &data));
    EXPECT_EQ(stream.openedWith, &data);
    EXPECT_TRUE(disk.IsOpened());
    EXPECT_TRUE(disk.UsesStream());
    // The file is open, yet it has neither a mode nor a path, because the stream was opened by its
    // owner's rules.
    EXPECT_EQ(disk.OpenMode(), 0);
    EXPECT_STREQ(disk.PathText(), "");

    EXPECT_EQ(disk.Write("hello\nworld", 11), 11u);
    EXPECT_TRUE(disk.Printf(" %d-%s", 42, "x"));
    // The stream holds the text without a Close or a flush, so the disk file keeps nothing back on
    // this route.
    EXPECT_EQ(stream.data, "hello\nworld 42-x");
    EXPECT_EQ(disk.Size(), 16);
    EXPECT_EQ(disk.Tell(), 16);

    ASSERT_TRUE(disk.Seek(0, FbxDiskFile::kFromStart));
    char buffer[32] = {};
    EXPECT_EQ(disk.Read(buffer, 5), 5u);
    EXPECT_STREQ(buffer, "hello");
    // The stream's own line reading: the line feed ends the line.
    ASSERT_EQ(disk.ReadString(buffer, sizeof buffer, false), buffer);
    EXPECT_STREQ(buffer, "\n");
    ASSERT_EQ(disk.ReadString(buffer, sizeof buffer, true), buffer);
    EXPECT_STREQ(buffer, "world");
    EXPECT_FALSE(disk.AtEnd());
    // The stream's word reading took the blank after the word.
    EXPECT_EQ(disk.Read(buffer, sizeof buffer), 4u);
    EXPECT_TRUE(disk.AtEnd());
    EXPECT_EQ(disk.ReadString(buffer, sizeof buffer, false), nullptr);
    ASSERT_TRUE(disk.Seek(-4, FbxDiskFile::kFromEnd));
    EXPECT_FALSE(disk.AtEnd());
    EXPECT_EQ(disk.Tell(), 12);

    // The stream's error slot stands for the file's error.
    EXPECT_FALSE(disk.Seek(-100, FbxDiskFile::kFromCurrent));
    EXPECT_EQ(disk.HasError(), 1);
    disk.ResetError();
    EXPECT_EQ(disk.HasError(), 0);
    EXPECT_FALSE(disk.Truncate(0));
    // The attached stream takes the object's place, so it cannot be opened on a path as well.
    EXPECT_FALSE(disk.Open("/tmp", FbxDiskFile::kModeWrite, true));

    ASSERT_TRUE(disk.Close());
    EXPECT_FALSE(stream.open);
    EXPECT_FALSE(disk.IsOpened());
    EXPECT_TRUE(disk.UsesStream());  // the binding stays
    EXPECT_EQ(disk.Read(buffer, 1), 0u);

    // When the stream refuses to open, AttachStream must fail too and must not report the file as
    // open.
    stream.refuseOpen = true;
    EXPECT_FALSE(disk.AttachStream(&stream, nullptr));
    EXPECT_FALSE(disk.IsOpened());
}

TEST(CallerStream, DefaultReadStringReadsThroughRead) {
    StringStream stream;
    ASSERT_TRUE(stream.Open(nullptr));
    stream.data = "ab\r\ncd ef";
    char buffer[8];
    // Naming the base class calls its own version directly, past any override. It gets its bytes
    // from the Read method above.
    ASSERT_EQ(stream.FbxCallerStream::ReadString(buffer, 8, false), buffer);
    // Here "\r" ends the line at once and "\n" becomes a line of its own, unlike the file kinds
    // above, which keep the pair together when there is room.
    EXPECT_STREQ(buffer, "ab\r");
    ASSERT_EQ(stream.FbxCallerStream::ReadString(buffer, 8, false), buffer);
    EXPECT_STREQ(buffer, "\n");
    ASSERT_EQ(stream.FbxCallerStream::ReadString(buffer, 8, true), buffer);
    EXPECT_STREQ(buffer, "cd");
    // A limit of 2 leaves room for one character and the closing zero, so "ef" is split and the
    // "f" comes with the next call.
    ASSERT_EQ(stream.FbxCallerStream::ReadString(buffer, 2, true), buffer);
    EXPECT_STREQ(buffer, "e");
    ASSERT_EQ(stream.FbxCallerStream::ReadString(buffer, 8, false), buffer);
    EXPECT_STREQ(buffer, "f");
    EXPECT_EQ(stream.FbxCallerStream::ReadString(buffer, 8, false), nullptr);
    EXPECT_EQ(stream.FbxCallerStream::ReadString(nullptr, 8, false), nullptr);
    EXPECT_EQ(stream.FbxCallerStream::ReadString(buffer, 0, false), nullptr);
}

}  // namespace
}  // namespace rezida
