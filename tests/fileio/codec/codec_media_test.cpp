// Embedded files: the byte values of a field written out once per file name,
// into the media folder beside the file, a given folder, or a private
// temporary folder for a file without a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec/codec_test_support.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"
#include "foundation/strings/path_util.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::Bytes;
using testing::FileBuilder;
using testing::Node;
using testing::Section;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Resets the temporary folder override when the test ends.
struct TempOverride {
    explicit TempOverride(const std::string& folder) { FbxPathUtil::SetTempOverride(folder.c_str()); }
    ~TempOverride() { FbxPathUtil::SetTempOverride(nullptr); }
};

Bytes MediaFile() {
    FileBuilder builder(7400, false);
    Section section;
    for (const char* content : {"first image", "second image", ""}) {
        Node node{"Content", builder.NewProps(), {}};
        node.props.R(content);
        section.nodes.push_back(node);
    }
    return builder.Build(nullptr, {section}, true, testing::SectionIdentity);
}

struct Extracted {
    bool ok;
    std::string name;
    std::string relative;
    bool written;
};

Extracted Extract(FbxFileCodec& codec, int instance, const char* name, const char* folder = "") {
    Extracted result{false, "", "", false};
    if (!codec.BeginFieldInstance("Content", instance)) return result;
    FbxCharString file_name(name);
    FbxCharString relative(name);
    result.ok = codec.ExtractEmbeddedFile(file_name, relative, folder, &result.written);
    codec.EndField();
    result.name = file_name.Text();
    result.relative = relative.Text();
    return result;
}

TEST(CodecMediaTest, ExtractsEachFileOnceIntoTheMediaFolder) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const Bytes bytes = MediaFile();
    const std::string path = folder.WriteFile("scene.fbx", std::string(bytes.begin(), bytes.end()));
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    ASSERT_TRUE(codec.OpenFileForRead(path.c_str())) << status.Message();
    EXPECT_STREQ(codec.MediaFolderPath(false).Text(), "");  // nothing chosen, nothing made
    EXPECT_FALSE(Exists(folder / "scene.fbm"));
    EXPECT_FALSE(codec.HasExtractedMedia());

    const Extracted first = Extract(codec, 0, "C:/textures/a/tex.png");
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.written);
    EXPECT_EQ(first.name, folder / "scene.fbm/tex.png");
    EXPECT_EQ(first.relative, testing::NormalPath("scene.fbm/tex.png"));
    EXPECT_EQ(testing::ScratchFolder::ReadFile(first.name), "first image");
    EXPECT_TRUE(codec.HasExtractedMedia());
    EXPECT_EQ(std::string(codec.MediaFolderPath(false).Text()), folder / "scene.fbm/");

    // The same name again: nothing written, the same file reported.
    const Extracted again = Extract(codec, 0, "C:/textures/a/tex.png");
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.name, first.name);

    // Another content under the same file name goes one folder further.
    const Extracted second = Extract(codec, 1, "C:/textures/b/tex.png");
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(second.written);
    EXPECT_EQ(second.name, folder / "scene.fbm/1/tex.png");
    EXPECT_EQ(testing::ScratchFolder::ReadFile(second.name), "second image");
    EXPECT_EQ(testing::ScratchFolder::ReadFile(first.name), "first image");

    // No content: no file is left behind.
    const Extracted empty = Extract(codec, 2, "empty.png");
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(Exists(folder / "scene.fbm/empty.png"));

    // A folder given by the caller is made and used.
    const std::string given = folder / "out/sub";
    const Extracted placed = Extract(codec, 1, "other.png", given.c_str());
    ASSERT_TRUE(placed.ok);
    EXPECT_EQ(placed.name, given + "/other.png");
    EXPECT_EQ(placed.relative, testing::NormalPath("out/sub/other.png"));
    EXPECT_EQ(testing::ScratchFolder::ReadFile(placed.name), "second image");
}

TEST(CodecMediaTest, FilesWithoutAPathExtractIntoAPrivateTemporaryFolder) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const TempOverride temp(folder.Path() + "/");
    const std::string text =
        "; FBX 7.4.0 project file\n"
        "Content: \"YWJj\",\"ZGVm\"\n";  // base64 chunks of "abc" and "def"
    const Bytes bytes(text.begin(), text.end());
    FbxResult status;
    FbxFileCodec codec(&status);
    ASSERT_TRUE(testing::OpenBytes(codec, bytes)) << status.Message();
    const Extracted result = Extract(codec, 0, "chunks.bin");
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.written);
    // A folder of its own under the temporary folder, never the shared one.
    const std::filesystem::path media = std::filesystem::path(result.name).parent_path();
    EXPECT_EQ(media.parent_path(), std::filesystem::path(folder.Path()));
    EXPECT_EQ(testing::TextOf(media.filename()).rfind("media-", 0), 0u) << result.name;
    if (const auto bits = testing::PermissionBits(testing::TextOf(media))) {
        EXPECT_EQ(*bits, 0700u);
    }
    EXPECT_EQ(testing::ScratchFolder::ReadFile(result.name), "abcdef");

    // The importer may hand over the media folder itself.
    codec.SetEntryName((folder / "media").c_str());
    EXPECT_EQ(std::string(codec.EntryName()), folder / "media/");
    EXPECT_EQ(std::string(codec.MediaFolderPath(true).Text()), folder / "media/");
}

}  // namespace
}  // namespace rezida
