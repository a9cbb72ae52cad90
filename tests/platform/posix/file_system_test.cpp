/*
 * Exercises the file system layer on POSIX with real files in a scratch folder: path status,
 * links, renaming and removal, folder listing, temporary names, the current folder and the module
 * path. Two tests change process-wide state, the TMPDIR variable and the current folder, and put
 * it back as their last step. The calls that fill a text buffer return the length, or kTextTooLong
 * when the buffer is too small.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace rezida::platform {
namespace {

using testing::ScratchFolder;

TEST(PlatformFileSystem, StatusOfFilesAndFolders) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("five.bin", "12345");
    PathStatus status;
    ASSERT_TRUE(StatPath(path.c_str(), status));
    EXPECT_EQ(status.size, 5);
    EXPECT_TRUE(status.isFile);
    EXPECT_FALSE(status.isFolder);
    EXPECT_TRUE(status.ownerCanWrite);
    ASSERT_TRUE(StatPath(folder.Path().c_str(), status));
    EXPECT_TRUE(status.isFolder);
    EXPECT_FALSE(StatPath((folder / "none").c_str(), status));
    EXPECT_FALSE(StatPath(nullptr, status));

    EXPECT_TRUE(PathExists(path.c_str()));
    EXPECT_TRUE(PathExists(folder.Path().c_str()));
    EXPECT_FALSE(PathExists((folder / "none").c_str()));
    EXPECT_FALSE(IsFolder(path.c_str()));
    EXPECT_TRUE(IsFolder(folder.Path().c_str()));

    // The access time comes first, then the modification time.
    ASSERT_TRUE(SetFileTimes(path.c_str(), 1000, 2000));
    ASSERT_TRUE(StatPath(path.c_str(), status));
    EXPECT_EQ(status.accessTime, 1000);
    EXPECT_EQ(status.modifiedTime, 2000);
    chmod(path.c_str(), 0444);
    ASSERT_TRUE(StatPath(path.c_str(), status));
    // Mode 0444 has no owner write bit, and this field follows that bit.
    EXPECT_FALSE(status.ownerCanWrite);
}

TEST(PlatformFileSystem, LinksAreNeitherFoldersNorFilesThemselves) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string target = folder / "target";
    const std::string link = folder / "link";
    ASSERT_TRUE(CreateFolder(target.c_str()));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // IsFolder follows the link to its target, while the NotLink forms judge the link itself.
    EXPECT_TRUE(IsFolder(link.c_str()));
    EXPECT_FALSE(IsFolderNotLink(link.c_str()));
    EXPECT_TRUE(IsFolderNotLink(target.c_str()));
    EXPECT_FALSE(IsFileNotLink(target.c_str()));

    const std::string file = folder.WriteFile("file", "x");
    const std::string fileLink = folder / "file-link";
    ASSERT_EQ(symlink(file.c_str(), fileLink.c_str()), 0);
    EXPECT_TRUE(IsFileNotLink(file.c_str()));
    EXPECT_FALSE(IsFileNotLink(fileLink.c_str()));
    EXPECT_FALSE(IsFileNotLink((folder / "missing").c_str()));

    FolderReader reader;
    ASSERT_TRUE(reader.Open(folder.Path().c_str()));
    while (reader.Next()) {
        const std::string name = reader.EntryName();
        if (name == "link") {
            // The entry is judged without following it, so a link to a folder is not listed as a
            // folder.
            EXPECT_FALSE(reader.EntryIsFolder());
        } else if (name == "target") {
            EXPECT_TRUE(reader.EntryIsFolder());
        }
    }
}

TEST(PlatformFileSystem, RemoveRenameAndFolders) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string a = folder.WriteFile("a.txt", "a");
    const std::string b = folder.WriteFile("b.txt", "b");
    const std::string c = folder / "c.txt";
    // Never replaces an existing target.
    EXPECT_FALSE(RenameFile(a.c_str(), b.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(b), "b");
    ASSERT_TRUE(RenameFile(a.c_str(), c.c_str()));
    EXPECT_FALSE(PathExists(a.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(c), "a");
    EXPECT_FALSE(RenameFile(nullptr, c.c_str()));

    ASSERT_TRUE(RemoveFile(c.c_str()));
    EXPECT_FALSE(RemoveFile(c.c_str()));
    // Folders are refused here; RemoveFolder is the call for them, and it takes only empty ones.
    EXPECT_FALSE(RemoveFile(folder.Path().c_str()));

    const std::string sub = folder / "sub";
    ASSERT_TRUE(CreateFolder(sub.c_str()));
    // An existing folder counts as a failure, so success tells the caller that the folder is new.
    EXPECT_FALSE(CreateFolder(sub.c_str()));
    folder.WriteFile("sub/x", "x");
    EXPECT_FALSE(RemoveFolder(sub.c_str()));  // not empty
    ASSERT_TRUE(RemoveFile((sub + "/x").c_str()));
    ASSERT_TRUE(RemoveFolder(sub.c_str()));
    EXPECT_FALSE(PathExists(sub.c_str()));
}

TEST(PlatformFileSystem, FolderReaderListsEveryEntry) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    folder.WriteFile("one.txt", "1");
    folder.WriteFile("two", "2");
    ASSERT_TRUE(CreateFolder((folder / "dir").c_str()));

    FolderReader reader;
    ASSERT_TRUE(reader.Open(folder.Path().c_str()));
    std::vector<std::string> names;
    std::vector<std::string> folders;
    while (reader.Next()) {
        names.emplace_back(reader.EntryName());
        if (reader.EntryIsFolder()) folders.emplace_back(reader.EntryName());
    }
    // The system returns entries in no set order, so both lists are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "dir", "one.txt", "two"}));
    // "." and ".." are delivered like other entries and count as folders, so a caller that
    // descends into folders must skip them.
    EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "dir"}));
    EXPECT_FALSE(reader.Next());
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open((folder / "none").c_str()));
}

TEST(PlatformFileSystem, TempFolderFollowsTmpdir) {
    const char* saved = std::getenv("TMPDIR");
    // Copied before setenv runs, as that may invalidate the pointer from getenv.
    const std::string restore = saved != nullptr ? saved : "";
    setenv("TMPDIR", "/some/where", 1);
    EXPECT_STREQ(TempFolder(), "/some/where");
    // An empty value counts as unset and falls back to /tmp.
    setenv("TMPDIR", "", 1);
    EXPECT_STREQ(TempFolder(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_STREQ(TempFolder(), "/tmp");
    // If the variable was absent at first, the unsetenv above has already restored that.
    if (saved != nullptr) setenv("TMPDIR", restore.c_str(), 1);
}

TEST(PlatformFileSystem, TempFilesAreNewPrivateAndUnique) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string pattern = folder / "tmpXXXXXX";
    // CreateTempFile writes the chosen name over the XXXXXX, so each call needs its own writable
    // copy of the pattern.
    std::string first = pattern;
    std::string second = pattern;
    ASSERT_TRUE(CreateTempFile(first.data()));
    ASSERT_TRUE(CreateTempFile(second.data()));
    EXPECT_NE(first, second);
    EXPECT_NE(first, pattern);
    struct stat record {};
    ASSERT_EQ(stat(first.c_str(), &record), 0);
    EXPECT_EQ(record.st_size, 0);
    // The mask keeps the permission bits; 0600 lets only the owner read and write.
    EXPECT_EQ(record.st_mode & 0777, 0600u);

    // A name without the XXXXXX ending is refused, and so is a pattern in a folder that does not
    // exist.
    std::string bad = folder / "no-template";
    EXPECT_FALSE(CreateTempFile(bad.data()));
    std::string missing = folder / "none/tmpXXXXXX";
    EXPECT_FALSE(CreateTempFile(missing.data()));
}

TEST(PlatformFileSystem, CurrentFolderAskForALargerBuffer) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    std::string saved(4096, '\0');
    ASSERT_NE(CurrentFolder(saved.data(), saved.size()), kTextTooLong);
    // Cuts the string at the terminator, since its own size is still 4096.
    saved.resize(saved.find('\0'));

    ASSERT_TRUE(SetCurrentFolder(folder.Path().c_str()));
    // Room for three characters and the terminator, too few for the scratch folder's path.
    char small[4];
    EXPECT_EQ(CurrentFolder(small, sizeof small), kTextTooLong);
    std::string now(4096, '\0');
    const std::size_t length = CurrentFolder(now.data(), now.size());
    ASSERT_NE(length, kTextTooLong);
    now.resize(length);
    // The scratch path may run through links, whereas the system reports the current folder
    // resolved, so the comparison uses the resolved form.
    char* real = realpath(folder.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(now, real);
    // With a null buffer, realpath allocates its result with malloc, so it is released with free.
    std::free(real);
    EXPECT_FALSE(SetCurrentFolder((folder / "none").c_str()));
    // The current folder belongs to the whole process, so later tests would otherwise run in this
    // one.
    ASSERT_TRUE(SetCurrentFolder(saved.c_str()));
}

TEST(PlatformFileSystem, ModulePathIsTheRunningExecutable) {
    std::string path(8192, '\0');
    const std::size_t length = ModulePath(path.data(), path.size());
    ASSERT_NE(length, kTextTooLong);
    ASSERT_GT(length, 0u);
    path.resize(length);
    EXPECT_EQ(path.front(), '/');
    // Ties the test to an executable whose path contains this name.
    EXPECT_NE(path.find("platform_tests"), std::string::npos);
    char small[4];
    EXPECT_EQ(ModulePath(small, sizeof small), kTextTooLong);
}

}  // namespace
}  // namespace rezida::platform
