// The ways a file reaches the codec: by path (plain or buffered, or through
// the project folder beside it), as a caller's open file, a caller's stream
// or a block of memory; and what each reports when the file is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/codec_test_support.h"
#include "codec/codec_walker.h"
#include "fileio/codec/file_codec.h"
#include "fileio/codec/wrapped_file.h"
#include "foundation/containers/result.h"
#include "foundation/files/caller_stream.h"
#include "foundation/files/disk_file.h"
#include "foundation/strings/path_util.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::Bytes;

// A header line naming version 7.4.0 and one field, 36 bytes in all. The caller's file, the stream
// and the memory block all carry this text, so reading Marker as 42 shows that the bytes came
// through whole.
const std::string kAscii =
    "; FBX 7.4.0 project file\n"
    "Marker: 42\n";

// Copies by iterator range, not as a C string, so the zero bytes of a binary fixture do not cut
// the text short.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A stream over a text the test holds.
class TextStream final : public FbxCallerStream {
public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    std::int32_t State() override { return open_ ? 1 : 0; }
    // Succeeds only when the caller hands over the stream's own address, so a null argument leaves
    // the stream closed. position_ is left alone: opening again does not rewind.
    bool Open(void* data) override {
        open_ = data == this;  // refuses any data but itself
        return open_;
    }
    bool Close() override {
        open_ = false;
        return true;
    }
    bool Discard() override { return Close(); }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    // Gives at most what is left and returns 0 at the end. At position 30 of a 36-byte text, a
    // request for 16 bytes copies 6. The subtraction cannot wrap, because SeekTo and this method
    // keep position_ at or below the text's size.
    std::int32_t Read(void* buffer, std::int32_t count) override {
        const std::size_t left = text_.size() - position_;
        const std::size_t n = std::min(left, static_cast<std::size_t>(count));
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t ReaderId() override { return -1; }
    std::int32_t WriterId() override { return -1; }
    // Origin 1 counts from the current position, 2 from the end, and other values from the start.
    // Seek(-11, 2) on 36 bytes becomes SeekTo(25), the first byte of the Marker line.
    bool Seek(std::int64_t offset, std::int32_t origin) override {
        const std::int64_t base = origin == 1   ? static_cast<std::int64_t>(position_)
                                  : origin == 2 ? static_cast<std::int64_t>(text_.size())
                                                : 0;
        return SeekTo(base + offset);
    }
    std::int64_t Position() override { return static_cast<std::int64_t>(position_); }
    // The position just past the last byte is allowed, and Read then returns 0. A refused target
    // leaves the position as it was.
    bool SeekTo(std::int64_t position) override {
        if (position < 0 || position > static_cast<std::int64_t>(text_.size())) return false;
        position_ = static_cast<std::size_t>(position);
        return true;
    }
    std::int32_t Error() override { return 0; }
    void ClearError() override {}

private:
    std::string text_;
    std::size_t position_ = 0;
    bool open_ = false;
};

TEST(CodecOpenTest, OpensFilesByPathPlainAndBuffered) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const Bytes binary = testing::ReadFixture("ok/modeller_cube_7400_binary.fbx");
    const std::string path = folder.WriteFile("cube.fbx", AsText(binary));
    // Each cache size gets a new codec and status, so no setting or error carries over. The walk
    // must come out the same for all of them.
    for (const int cache : {0, 8, 64}) {
        FbxResult status;
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        codec.SetCacheSize(cache);
        ASSERT_TRUE(codec.OpenFileForRead(path.c_str())) << cache << status.Message();
        EXPECT_TRUE(codec.IsBinary());
        // FileName gives the last part of the path, while MessagePath keeps the path as it was
        // passed.
        EXPECT_STREQ(codec.FileName(), "cube.fbx");
        EXPECT_STREQ(codec.MessagePath(), path.c_str());
        EXPECT_EQ(codec.OpenKind(), FbxFileCodec::kReadOnly);
        testing::WalkStats stats;
        EXPECT_TRUE(testing::WalkFile(codec, stats)) << cache;
        // A walk that met nothing could also return true; the count shows that the fixture's
        // arrays were really reached.
        EXPECT_EQ(stats.arrays, 4);
        EXPECT_TRUE(codec.Close());
        EXPECT_TRUE(codec.Close());  // closing twice is harmless
    }

    FbxResult status;
    // One codec takes all the failing openings below and then a good one, so a refusal must leave
    // it usable.
    FbxFileCodec codec(&status);
    const std::string missing = folder / "missing.fbx";
    EXPECT_FALSE(codec.OpenFileForRead(missing.c_str()));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_EQ(std::string(status.Message()), "Unable to open file " + missing);
    EXPECT_FALSE(codec.OpenFileForRead(folder.Path().c_str()));  // a folder is no file
    EXPECT_EQ(status.Code(), 1);

    // Without a header the strict opening refuses the file; the buffered
    // one reads it as ASCII of version 1000.
    const std::string headless = folder.WriteFile("headless.fbx", "Marker: 42\n");
    EXPECT_FALSE(codec.OpenFileForRead(headless.c_str()));
    EXPECT_EQ(status.Code(), 1);
    // Clears the code left by the strict refusal, so that whatever status holds next comes from
    // the buffered opening.
    status.Reset();
    ASSERT_TRUE(codec.OpenFileBufferedForRead(headless.c_str())) << status.Message();
    EXPECT_FALSE(codec.IsBinary());
    EXPECT_EQ(codec.FileVersion(), 1000);
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 42);
}

TEST(CodecOpenTest, AProjectFolderStandsForTheFile) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // This path is only passed to the codec; no scene.fbx is ever written. The folder with the
    // same stem and the ending .fbd is what gets found.
    const std::string scene = folder / "scene.fbx";
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree((folder / "scene.fbd").c_str()));
    // ASCII text in spite of the .bin name. Its Marker is 2 and that of Project.txt below is 1, so
    // the value read tells which file was chosen.
    const std::string bin = "; FBX 7.4.0 project file\nMarker: 2\n";
    folder.WriteFile("scene.fbd/Project.bin", bin);

    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    ASSERT_TRUE(codec.OpenFileForRead(scene.c_str())) << status.Message();
    // Here the name comes without its extension, unlike "cube.fbx" for a file opened directly.
    EXPECT_STREQ(codec.FileName(), "Project");
    EXPECT_EQ(std::string(codec.MessagePath()), testing::NormalPath(folder / "scene.fbd/Project.bin"));
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 2);

    // With both files present, Project.txt is preferred to Project.bin. The codec is still open on
    // the first one, so this also covers opening again without a Close.
    folder.WriteFile("scene.fbd/Project.txt", "; FBX 7.4.0 project file\nMarker: 1\n");
    ASSERT_TRUE(codec.OpenFileForRead(scene.c_str())) << status.Message();
    EXPECT_EQ(std::string(codec.MessagePath()), testing::NormalPath(folder / "scene.fbd/Project.txt"));
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 1);
}

TEST(CodecOpenTest, OpensCallerFilesStreamsAndMemory) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("caller.fbx", kAscii);

    // A caller's file is read in place; its open mode gives the open kind.
    struct ModeCase {
        int mode;
        int kind;  // -1: refused
    } modes[] = {{FbxDiskFile::kModeRead, FbxFileCodec::kReadOnly},
                 {FbxDiskFile::kModeReadUpdate, -1},
                 {FbxDiskFile::kModeWriteUpdate, FbxFileCodec::kUpdate}};
    for (const ModeCase& m : modes) {
        FbxDiskFile file;
        // The update case writes through its handle, so it gets a file of its own and the shared
        // caller.fbx keeps its content.
        if (m.mode == FbxDiskFile::kModeWriteUpdate) folder.WriteFile("update.fbx", "");
        const std::string target = m.mode == FbxDiskFile::kModeWriteUpdate ? folder / "update.fbx" : path;
        ASSERT_TRUE(file.Open(target.c_str(), m.mode, true));
        if (m.mode == FbxDiskFile::kModeWriteUpdate) {
            ASSERT_TRUE(file.Write(kAscii.data(), kAscii.size()) == kAscii.size());
            // Writing leaves the position at the end of the text; the codec is to find the header
            // from the start.
            ASSERT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
        }
        FbxResult status;
        // Declared after the file, so it is destroyed first and never outlives the file it reads.
        FbxFileCodec codec(&status);
        codec.SetFbx7Mode(true);
        const bool opened = codec.OpenDiskFileForRead(&file);
        if (m.kind < 0) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(status.Code(), 1);
            EXPECT_TRUE(file.IsOpened());
            continue;
        }
        ASSERT_TRUE(opened) << m.mode << status.Message();
        EXPECT_EQ(codec.OpenKind(), m.kind);
        EXPECT_STREQ(codec.MessagePath(), target.c_str());
        EXPECT_EQ(codec.ReadIntField("Marker", 0), 42);
        EXPECT_TRUE(codec.Close());
        EXPECT_TRUE(file.IsOpened());  // the codec never owned it
        EXPECT_EQ(file.OpenMode(), m.mode);
    }
    {
        // Nor does a file the codec refuses stop being the caller's.
        const std::string junk = folder.WriteFile("junk.fbx", "not an FBX file at all\n");
        FbxDiskFile file;
        ASSERT_TRUE(file.Open(junk.c_str(), FbxDiskFile::kModeRead, true));
        FbxResult status;
        FbxFileCodec codec(&status);
        EXPECT_FALSE(codec.OpenDiskFileForRead(&file));
        EXPECT_EQ(status.Code(), 1);
        EXPECT_TRUE(file.IsOpened());
        // Zero-filled, so the three bytes read below end as a C string.
        char text[8] = {};
        // The refused opening may have moved the position, so the check rewinds before reading.
        EXPECT_TRUE(file.Seek(0, FbxDiskFile::kFromStart));
        EXPECT_EQ(file.Read(text, 3), 3u);
        EXPECT_STREQ(text, "not");
    }

    TextStream stream(kAscii);
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    // TextStream::Open receives the second argument and refuses null; the same stream passed with
    // its own address opens below.
    EXPECT_FALSE(codec.OpenStreamForRead(&stream, nullptr));
    EXPECT_EQ(status.Code(), 1);
    // Compares only the start of the message.
    EXPECT_EQ(std::string(status.Message()).rfind("Unable to open stream ", 0), 0u);
    ASSERT_TRUE(codec.OpenStreamForRead(&stream, &stream)) << status.Message();
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 42);

    // A null block is refused even with a size. A memory block has no path, so the message ends
    // after its trailing blank.
    EXPECT_FALSE(codec.OpenMemoryForRead(nullptr, 10));
    EXPECT_EQ(status.Code(), 1);
    EXPECT_STREQ(status.Message(), "Unable to open file ");
    ASSERT_TRUE(codec.OpenMemoryForRead(kAscii.data(), kAscii.size()));
    // A memory block opens as kUpdate, though a file opened by path is kReadOnly.
    EXPECT_EQ(codec.OpenKind(), FbxFileCodec::kUpdate);
    EXPECT_EQ(codec.ReadIntField("Marker", 0), 42);
}

// The layer chain answers as one file: the top layer forwards to the file at
// the bottom, which the layer owns or only uses.
TEST(WrappedFileTest, ForwardsToItsTerminalAndInnerLayers) {
    const std::string text = "line one\nline two\n";
    // Allocated with FbxNew because top, made with true as its last argument, takes ownership; the
    // test itself never frees it.
    auto* bottom = FbxNew<FbxWrappedFile>(0, nullptr, FbxWrappedFile::kClosed, false);
    ASSERT_NE(bottom, nullptr);
    EXPECT_FALSE(bottom->IsOpened());
    ASSERT_TRUE(bottom->OpenMemory(text.data(), text.size()));
    // Built over a layer that is already open, so top answers as open without an opening call of
    // its own.
    FbxWrappedFile top(0, bottom, FbxWrappedFile::kReading, true);
    EXPECT_TRUE(top.IsOpened());
    // Asked through the base type as well, since code that holds an FbxDiskFile must get the
    // layer's answer.
    EXPECT_TRUE(static_cast<FbxDiskFile&>(top).IsOpened());
    EXPECT_EQ(top.Size(), static_cast<std::int64_t>(text.size()));
    char line[32];
    ASSERT_NE(top.ReadString(line, sizeof line, false), nullptr);
    // The line end is kept, so eight letters and blanks plus the newline put Tell at 9.
    EXPECT_STREQ(line, "line one\n");
    EXPECT_EQ(top.Tell(), 9);
    char word[4] = {};
    // Goes on where ReadString stopped: bytes 9 to 11 are the start of "line two".
    EXPECT_EQ(top.Read(word, 3), 3u);
    EXPECT_EQ(std::string(word, 3), "lin");
    EXPECT_TRUE(top.Close());
    EXPECT_FALSE(top.IsOpened());
    EXPECT_EQ(top.LayerState(), FbxWrappedFile::kClosed);
}

}  // namespace
}  // namespace rezida
