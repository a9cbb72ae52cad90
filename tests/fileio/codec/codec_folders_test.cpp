// The folders of the open file and the embedded files written into them:
// the media folder and where it comes from, names taken from a file that try
// to lead elsewhere, the templates folder, paths against the file's folder
// and saving under a temporary name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "fileio/codec/embedded_file_store.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"
#include "foundation/strings/path_util.h"
#include "object/objects/path_resolver.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Sets the temp folder for one scope, so a test that returns early at a failed ASSERT still clears
// it. The destructor passes null, not the earlier value, so nested instances would not bring the
// outer folder back.
struct TempOverride {
    explicit TempOverride(const std::string& folder) { FbxPathUtil::SetTempOverride(folder.c_str()); }
    ~TempOverride() { FbxPathUtil::SetTempOverride(nullptr); }
};

// An ASCII file with one "Content" field holding "abc" in two chunks.
constexpr const char* kMediaFile =
    "; FBX 7.4.0 project file\n"
    "Content: \"YWI=\",\"Yw==\"\n";

// Every regular file and link below the folder, as paths relative to it.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(ScratchFolder::PathOf(folder))) {
        // is_directory follows links, so a link to a folder would be dropped without the second
        // test. The iterator does not descend into such links, so what lies behind them is not
        // listed.
        if (!entry.is_directory() || entry.is_symlink()) {
            const std::u8string name =
                fs::relative(entry.path(), ScratchFolder::PathOf(folder)).generic_u8string();
            entries.emplace_back(name.begin(), name.end());
        }
    }
    // Directory iteration has no fixed order; sorting lets callers compare against a literal list.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// SetUp only writes the scene file. Each test first lays out links, folders or permissions, or
// points path_ at another file, and then calls Open, so the codec meets the finished layout.
class CodecFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        path_ = folder_.WriteFile("scene.fbx", kMediaFile);
    }
    void Open() {
        codec_.SetFbx7Mode(true);
        ASSERT_TRUE(codec_.OpenFileForRead(path_.c_str())) << status_.Message();
    }
    // Extracts the content under the name; the path written, or "" when
    // refused.
    std::string Extract(const char* name) {
        // "?" keeps a field that was not found apart from a refused name, so a test expecting ""
        // cannot pass because the content was missing.
        if (!codec_.BeginFieldInstance("Content", 0)) return "?";
        // Serves as input and output: the name goes in, and after a success it holds the full path
        // of the written file.
        FbxCharString file_name(name);
        FbxCharString relative;
        const bool ok = codec_.ExtractEmbeddedFile(file_name, relative, nullptr);
        // Ends the field on success and on refusal alike, so the next call can begin instance 0
        // again with the same content under another name.
        codec_.EndField();
        return ok ? file_name.Text() : "";
    }

    ScratchFolder folder_;
    std::string path_;
    // Declared before codec_, which takes its address, so it exists first and is destroyed after
    // the codec.
    FbxResult status_;
    FbxFileCodec codec_{&status_};
};

TEST_F(CodecFoldersTest, NamesFromTheFileAreReducedToPlainFileNames) {
    Open();
    struct Case {
        const char* name;
        const char* written;  // below scene.fbm; null: refused
    } cases[] = {
        {"../../evil.png", "evil.png"},
        {"..\\..\\windows.png", "windows.png"},
        {"/etc/absolute.png", "absolute.png"},
        {"C:\\Windows\\system.dll", "system.dll"},
        {"textures/./../deep.png", "deep.png"},
        {"", nullptr},
        {"..", nullptr},
        {"sub/..", nullptr},
        {"folder/", nullptr},
        {"C:", nullptr},
        {"stream:name.png", nullptr},
        {"line\nbreak.png", nullptr},
        {"bell\x07.png", nullptr},
        {"CON", nullptr},
        {"textures/nul.png", nullptr},
        {"C:\\maps\\com1.jpg", nullptr},
        {"lpt9", nullptr},
        {"console.png", "console.png"},
    };
    // What follows the last slash or backslash is kept, then judged: an empty rest, "..", a colon,
    // a control character or a device name is refused. For example "C:\maps\com1.jpg" becomes
    // "com1.jpg", whose stem is a device name whatever its extension or case, while "console.png"
    // merely starts like one and passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the error of an earlier refusal, so that the code checked below belongs to this
        // name.
        status_.Reset();
        const std::string written = Extract(c.name);
        if (c.written == nullptr) {
            EXPECT_EQ(written, "");
            EXPECT_EQ(status_.Code(), 1);
        } else {
            // The / binds tighter than the +, so the written name is appended to the finished
            // media folder path.
            EXPECT_EQ(written, folder_ / "scene.fbm/" + c.written);
            EXPECT_EQ(ScratchFolder::ReadFile(written), "abc");
        }
    }
    // Nothing was written anywhere but into the media folder.
    const std::vector<std::string> expected = {
        "scene.fbm/absolute.png", "scene.fbm/console.png", "scene.fbm/deep.png",
        "scene.fbm/evil.png",     "scene.fbm/system.dll",  "scene.fbm/windows.png",
        "scene.fbx"};
    EXPECT_EQ(Entries(folder_.Path()), expected);
}

TEST_F(CodecFoldersTest, AnExistingTargetIsReplacedNeverWrittenThrough) {
    const std::string outside = folder_.WriteFile("outside.txt", "keep me");
    fs::create_directories(folder_ / "scene.fbm");
    // Where links cannot be made, only the link checks are left out; the stale file and the
    // blocking folder are still tested.
    const bool linked = testing::MakeLink(outside, folder_ / "scene.fbm/link.png");
    folder_.WriteFile("scene.fbm/old.png", "stale content");
    fs::create_directories(folder_ / "scene.fbm/folder.png");
    Open();

    if (linked) {
        EXPECT_EQ(Extract("link.png"), folder_ / "scene.fbm/link.png") << status_.Message();
        // The link itself gave way to a regular file. Had the content gone through it, outside.txt
        // would now hold "abc".
        EXPECT_FALSE(fs::is_symlink(folder_ / "scene.fbm/link.png"));
        EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "scene.fbm/link.png"), "abc");
        EXPECT_EQ(ScratchFolder::ReadFile(outside), "keep me");
    }

    // An existing file is never taken for the content.
    EXPECT_EQ(Extract("old.png"), folder_ / "scene.fbm/old.png");
    EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "scene.fbm/old.png"), "abc");

    // A folder in the way: the extraction fails, says so and leaves no file.
    EXPECT_EQ(Extract("folder.png"), "");
    EXPECT_EQ(status_.Code(), 1);
    EXPECT_NE(std::string(status_.Message()).find("folder.png"), std::string::npos);
    // Entries skips plain folders, so only old.png and, where links work, link.png count. A
    // partial file left by the failed extraction would raise the number.
    EXPECT_EQ(Entries((folder_ / "scene.fbm")).size(), linked ? 2u : 1u);
}

TEST_F(CodecFoldersTest, FoldersBelowTheMediaFolderThatAreLinksTakeNothing) {
    // The numbered folder of a second content under one name leads to a
    // folder elsewhere; the templates folder dangles.
    const std::string elsewhere = folder_ / "elsewhere";
    const std::string nowhere = folder_ / "nowhere";
    fs::create_directories(elsewhere);
    fs::create_directories(folder_ / "scene.fbm");
    if (!testing::MakeLink(elsewhere, folder_ / "scene.fbm/1") ||
        !testing::MakeLink(nowhere, folder_ / "scene.fbm/templates")) {
        GTEST_SKIP() << "the system makes no symbolic links for this process";
    }
    Open();
    // "a/tex.png" and "b/tex.png" both reduce to "tex.png". The first takes the plain place, so
    // the second needs the folder "1", which is a link, and is refused.
    EXPECT_EQ(Extract("a/tex.png"), folder_ / "scene.fbm/tex.png") << status_.Message();
    status_.Reset();
    EXPECT_EQ(Extract("b/tex.png"), "");
    EXPECT_EQ(status_.Code(), 1);
    // Creation is requested here, yet the answer is an empty path, because making the folder would
    // mean following the link.
    EXPECT_STREQ(codec_.TemplatesFolderPath("shading.phong.xml", true).Text(), "");

    EXPECT_TRUE(Entries(elsewhere).empty());
    // symlink_status looks at the entry itself, so this proves that nothing at all was created
    // where the dangling link points.
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    std::vector<std::string> media;
    // Lists one level only, to show that both links are still in place beside the one extracted
    // file.
    for (const auto& entry : fs::directory_iterator(ScratchFolder::PathOf(folder_ / "scene.fbm"))) {
        media.push_back(testing::TextOf(entry.path().filename()));
    }
    std::sort(media.begin(), media.end());
    EXPECT_EQ(media, (std::vector<std::string>{"1", "templates", "tex.png"}));
    EXPECT_TRUE(fs::is_symlink(ScratchFolder::PathOf(folder_ / "scene.fbm/templates")));
}

// A linked media folder does not make extraction fail: the codec turns to a folder of its own
// below the temp folder.
TEST_F(CodecFoldersTest, AMediaFolderThatIsALinkIsNotUsed) {
    const std::string elsewhere = folder_ / "elsewhere";
    fs::create_directories(elsewhere);
    if (!testing::MakeLink(elsewhere, folder_ / "scene.fbm")) {
        GTEST_SKIP() << "the system makes no symbolic links for this process";
    }
    const std::string temp = folder_ / "temp";
    fs::create_directories(temp);
    // Must be in force before the extraction, which is when the codec first needs a media folder.
    const TempOverride override_temp(temp + "/");
    Open();
    const std::string written = Extract("tex.png");
    ASSERT_FALSE(written.empty()) << status_.Message();
    EXPECT_TRUE(Entries(elsewhere).empty());
    const fs::path media = fs::path(written).parent_path();
    EXPECT_EQ(media.parent_path(), fs::path(temp));
    // Only the start of the name is fixed; what follows "scene.fbm-" is left open.
    EXPECT_EQ(testing::TextOf(media.filename()).rfind("scene.fbm-", 0), 0u) << written;
    EXPECT_TRUE(status_.Succeeded());
}

TEST_F(CodecFoldersTest, AFolderThatCannotBeMadeBesideTheFileGivesAPrivateOne) {
    if (testing::FolderPermissionsAreIgnored()) {
        GTEST_SKIP() << "a folder without write permission still takes entries from this process";
    }
    const std::string locked = folder_ / "locked";
    fs::create_directories(locked);
    path_ = folder_.WriteFile("locked/scene.fbx", kMediaFile);
    const std::string temp = folder_ / "temp";
    fs::create_directories(temp);
    const TempOverride override_temp(temp + "/");
    // Comes after the scene file is written, which needs the permission removed here. Read and
    // search rights remain, so the file can still be opened but no folder can be made beside it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    Open();
    const std::string media = codec_.MediaFolderPath(true).Text();
    // Restored before the checks, so the folder can be emptied again however they turn out.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(media.rfind(temp + "/scene.fbm-", 0), 0u) << media;
    // Falling back to the temp folder counts as a success and leaves no error behind.
    EXPECT_TRUE(status_.Succeeded());
}

TEST_F(CodecFoldersTest, TheMediaFolderIsChosenOncePerFile) {
    Open();
    // Passing false only asks: with no folder chosen yet the answer is empty and the disk is left
    // alone.
    EXPECT_STREQ(codec_.MediaFolderPath(false).Text(), "");
    EXPECT_FALSE(fs::exists(folder_ / "scene.fbm"));
    EXPECT_EQ(std::string(codec_.MediaFolderPath(true).Text()), folder_ / "scene.fbm/");
    EXPECT_TRUE(fs::is_directory(folder_ / "scene.fbm"));
    // A path set by hand replaces the one already chosen. It comes back with a slash appended, but
    // its folder is not made even though creation is requested.
    codec_.SetEntryName((folder_ / "given").c_str());
    EXPECT_EQ(std::string(codec_.MediaFolderPath(true).Text()), folder_ / "given/");
    EXPECT_FALSE(fs::exists(folder_ / "given"));
    // A new file gets its own.
    Open();
    // Opening again drops both the chosen folder and the one set by hand, although scene.fbm still
    // exists on disk.
    EXPECT_STREQ(codec_.MediaFolderPath(false).Text(), "");
}

TEST_F(CodecFoldersTest, TheEmbeddedMediaStoreProvidesTheMediaFolder) {
    FbxPathResolver projects;
    FbxEmbeddedFileStore store(projects);
    const std::string project = folder_ / "projects/embedded";
    ASSERT_TRUE(store.AddProject(FbxEmbeddedFileStore::kEmbeddedFileProject, project.c_str()));
    codec_.SetEmbeddedFileStore(&store);
    Open();
    // The store keeps one folder per source file, named by a hash of the lowercased path, so
    // spellings that differ only in case share it. The scratch path varies, hence the hash is
    // computed here rather than written out.
    const std::string hash = FbxFileCodec::PathHashText(FbxCharString(path_.c_str()).LowerCopy().Text()).Text();
    // Folders the store makes are cleaned; the separator appended is '/'.
    EXPECT_EQ(std::string(codec_.MediaFolderPath(true).Text()),
              testing::NormalPath(project + "/" + hash + "/scene.fbm") + "/");

    // A base folder comes first.
    Open();
    // With a base folder given, neither the project folder nor the hash appears in the path. The
    // file was opened anew first, since the folder chosen above would otherwise still stand.
    EXPECT_EQ(std::string(codec_.MediaFolderPath(true, (folder_ / "base").c_str()).Text()),
              testing::NormalPath(folder_ / "base") + "/scene.fbm/");

    // A file without a path takes the project folder itself.
    const std::string text = kMediaFile;
    const testing::Bytes bytes(text.begin(), text.end());
    // Opened from memory, the content has no path to hash and no file name to derive "scene.fbm"
    // from.
    ASSERT_TRUE(testing::OpenBytes(codec_, bytes));
    EXPECT_EQ(std::string(codec_.MediaFolderPath(true).Text()), testing::NormalPath(project) + "/");
    // The store is local to this test while the codec belongs to the fixture and outlives it, so
    // the pointer is taken back.
    codec_.SetEmbeddedFileStore(nullptr);
}

TEST_F(CodecFoldersTest, TemplatesLieInFoldersNamedAfterTheNameParts) {
    Open();
    // The name is split at its dots and the last part dropped: "shading.phong.xml" gives
    // shading/phong. Unlike the media folder, the path ends without a separator.
    const std::string made = codec_.TemplatesFolderPath("shading.phong.xml", true).Text();
    EXPECT_EQ(made, testing::NormalPath(folder_ / "scene.fbm/templates/shading/phong"));
    EXPECT_TRUE(fs::is_directory(made));
    // Splitting at dots would leave parts such as "/etc" or "b:c", which could lead out of the
    // templates folder when joined, so a slash or colon refuses the whole name.
    for (const char* hostile : {"up.../x.xml", "a./etc.xml", "a.b:c.xml"}) {
        EXPECT_STREQ(codec_.TemplatesFolderPath(hostile, true).Text(), "") << hostile;
    }
    EXPECT_FALSE(fs::exists("/etc.xml"));
}

TEST_F(CodecFoldersTest, PathsAreTakenAgainstTheFilesFolder) {
    Open();
    // An absolute path is returned as it is, with even its ".." unresolved; a relative one is
    // joined to the file's folder and cleaned.
    EXPECT_STREQ(codec_.AbsolutePathInFileFolder("/abs/../x.png"), "/abs/../x.png");
    EXPECT_EQ(std::string(codec_.AbsolutePathInFileFolder("tex/./a.png")),
              FbxPathUtil::Clean((folder_ / "tex/a.png").c_str()).Text());
    EXPECT_EQ(std::string(codec_.AbsoluteMediaPathInFileFolder("b.png")),
              FbxPathUtil::Clean((folder_ / "b.png").c_str()).Text());
    EXPECT_EQ(codec_.RelativeToFileFolder((folder_ / "sub/c.png").c_str()),
              testing::NormalPath("sub/c.png"));
    // The file name c.png stays in the result, and the separators are forward slashes.
    EXPECT_STREQ(codec_.FolderRelativeToFileFolder((folder_ / "sub/c.png").c_str()), "sub/c.png");
    // A backslash already counts as a separator, so no slash is added.
    EXPECT_STREQ(FbxFileCodec::EnsureTrailingSeparator("a\\").Text(), "a\\");
    EXPECT_STREQ(FbxFileCodec::EnsureTrailingSeparator("a").Text(), "a/");
    // Stays empty, since a lone slash would turn "no folder" into the root.
    EXPECT_STREQ(FbxFileCodec::EnsureTrailingSeparator("").Text(), "");
    // The Adler-32 sum of "abc" and of nothing.
    EXPECT_STREQ(FbxFileCodec::PathHashText("abc").Text(), "24D0127");
    EXPECT_STREQ(FbxFileCodec::PathHashText("").Text(), "1");
}

TEST_F(CodecFoldersTest, ASavedFileTakesItsPlaceInOneRename) {
    // The fbx extension, in either case, is replaced and a missing one is supplied; any other is
    // kept with ".tmp" added, as in "scene.obj.tmp".
    EXPECT_STREQ(FbxFileCodec::TemporaryFileName("scene.fbx").Text(), "scene.tmp");
    EXPECT_STREQ(FbxFileCodec::TemporaryFileName("scene").Text(), "scene.tmp");
    EXPECT_STREQ(FbxFileCodec::TemporaryFileName("scene.FBX").Text(), "scene.tmp");
    EXPECT_STREQ(FbxFileCodec::TemporaryFileName("scene.obj").Text(), "scene.obj.tmp");

    const std::string target = folder_ / "out.fbx";
    char message[64] = "untouched";
    // Neither file: the rename has nothing to take.
    EXPECT_FALSE(FbxFileCodec::CommitTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(std::string(message).rfind("Failed at renaming the new saved", 0), 0u);
    // 63 characters and the terminator fill the 64 bytes.
    EXPECT_EQ(std::string(message).size(), sizeof message - 1);  // cut to the buffer

    folder_.WriteFile("out.tmp", "new");
    // The message buffer is optional: null with size 0 is accepted.
    EXPECT_TRUE(FbxFileCodec::CommitTemporaryFile(target.c_str(), nullptr, 0));
    EXPECT_EQ(ScratchFolder::ReadFile(target), "new");
    EXPECT_FALSE(fs::exists(folder_ / "out.tmp"));

    folder_.WriteFile("out.tmp", "newer");
    fs::create_directories(folder_ / "out.fbd/inner");
    // The target may be given without its extension: "out" still takes out.tmp and replaces
    // out.fbx. The commit also removes the out.fbd folder with everything in it.
    EXPECT_TRUE(FbxFileCodec::CommitTemporaryFile((folder_ / "out").c_str(), message, 0));
    EXPECT_EQ(ScratchFolder::ReadFile(target), "newer");
    EXPECT_FALSE(fs::exists(folder_ / "out.fbd"));

    if (!testing::FilePermissionsAreIgnored()) {
        folder_.WriteFile("out.tmp", "refused");
        // On POSIX systems a rename needs write permission on the folder, not on the file it
        // replaces, so the refusal has to come from an explicit check of the target.
        fs::permissions(target, fs::perms::owner_read);
        char full[512];
        EXPECT_FALSE(FbxFileCodec::CommitTemporaryFile(target.c_str(), full, sizeof full));
        EXPECT_EQ(std::string(full), "Can't overwrite " + target + ". File is read-only.");
        EXPECT_EQ(ScratchFolder::ReadFile(target), "newer");
        // A refused commit keeps the temporary file, so the newly saved data is not lost.
        EXPECT_TRUE(fs::exists(folder_ / "out.tmp"));
        fs::permissions(target, fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace rezida
