/*
 * Tests FbxTmpFileStream, a stream over a temporary file that it creates itself. The fixture
 * points the temporary folder at a scratch folder, so the files can be found and checked. A stream
 * moves between closed, open and discarded; opening it again after Discard gives a new file.
 * Reads, writes and seeks share one position.
 */
#include "foundation/files/tmp_file_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/strings/path_util.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

class TmpFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        FbxPathUtil::SetTempOverride(folder_.Path().c_str());
    }
    // The override is static and outlives the test, so it must be cleared or later tests would use
    // a folder that is gone.
    void TearDown() override { FbxPathUtil::SetTempOverride(nullptr); }

    ScratchFolder folder_;
};

TEST_F(TmpFileStreamTest, OpensANewFileAndDeletesItWhenDiscarded) {
    FbxTmpFileStream stream;
    EXPECT_EQ(stream.State(), FbxTmpFileStream::kStateClosed);
    EXPECT_EQ(stream.Write("x", 1), 0) << "nothing is written while closed";
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.State(), FbxTmpFileStream::kStateOpen);
    // The path is copied because PathText turns empty after Discard, and the checks below still
    // need the old name.
    const std::string path = stream.PathText();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder_.Path()));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("tolp", 0), 0u);
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.PathText(), path) << "opening an open stream keeps its file";

    ASSERT_TRUE(stream.Discard());
    EXPECT_EQ(stream.State(), FbxTmpFileStream::kStateDiscarded);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_STREQ(stream.PathText(), "");
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_NE(stream.PathText(), path);
    ASSERT_TRUE(stream.Close());
    EXPECT_EQ(stream.State(), FbxTmpFileStream::kStateClosed);
}

TEST_F(TmpFileStreamTest, ReadsWritesAndSeeksLikeAFile) {
    FbxTmpFileStream stream;
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.ReaderId(), -1);
    EXPECT_EQ(stream.WriterId(), -1);
    EXPECT_EQ(stream.Write("first line\r\nsecond word", 23), 23);
    EXPECT_EQ(stream.Position(), 23);
    // Origin 2 counts from the end: 23 - 4 = 19, where "word" begins.
    ASSERT_TRUE(stream.Seek(-4, 2));
    char bytes[5] = {};
    EXPECT_EQ(stream.Read(bytes, 4), 4);
    EXPECT_STREQ(bytes, "word");
    EXPECT_FALSE(stream.Seek(0, 3));
    EXPECT_EQ(stream.Position(), 23) << "an unknown origin does nothing";

    ASSERT_TRUE(stream.SeekTo(0));
    char buffer[32];
    // Without the word flag the read takes "first line" and the carriage return, 11 bytes, and
    // leaves the line feed unread at offset 11.
    ASSERT_NE(stream.ReadString(buffer, sizeof buffer, false), nullptr);
    EXPECT_STREQ(buffer, "first line\r");
    ASSERT_NE(stream.ReadString(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "");  // the line feed ends an empty word
    ASSERT_NE(stream.ReadString(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "second");
    // The word "second" starts at 12 and ends at 18; the blank after it was also taken, so the
    // position is 19, and two back is 17.
    ASSERT_TRUE(stream.Seek(-2, 1));
    EXPECT_EQ(stream.Position(), 17);  // "second" and the blank after it were read
    EXPECT_EQ(stream.Error(), 0);
    ASSERT_TRUE(stream.Discard());
}

TEST_F(TmpFileStreamTest, CannotOpenWithoutATemporaryFolder) {
    // The folder does not exist, and Open must fail rather than create it.
    FbxPathUtil::SetTempOverride((folder_ / "missing").c_str());
    FbxTmpFileStream stream;
    EXPECT_FALSE(stream.Open(nullptr));
    EXPECT_EQ(stream.State(), FbxTmpFileStream::kStateClosed);
    EXPECT_STREQ(stream.PathText(), "");
}

}  // namespace
}  // namespace rezida
