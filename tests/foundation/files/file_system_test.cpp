/*
 * Exercises the static path functions of FbxFileSystem on real files: queries, times, removal,
 * renaming, replacing and copying. Each test makes its own ScratchFolder and stops if it is not
 * ready, so nothing passes from one test to the next. Results are mostly checked by another route,
 * such as reading the bytes back through ScratchFolder or asking std::filesystem. The failing
 * calls matter as much as the working ones, because they must leave the existing files as they
 * were.
 */
#include "foundation/files/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <random>
#include <string>

#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

TEST(FileSystem, QueriesAndTimes) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("five.bin", "12345");
    const std::string missing = folder / "missing";
    EXPECT_TRUE(FbxFileSystem::Exists(path.c_str()));
    EXPECT_TRUE(FbxFileSystem::Exists(folder.Path().c_str()));
    EXPECT_FALSE(FbxFileSystem::Exists(missing.c_str()));
    EXPECT_FALSE(FbxFileSystem::Exists(nullptr));
    EXPECT_EQ(FbxFileSystem::SizeOf(path.c_str()), 5);
    // A missing path has size 0, just like an empty file, so a caller who must tell them apart
    // needs Exists or StatPath.
    EXPECT_EQ(FbxFileSystem::SizeOf(missing.c_str()), 0);
    FbxFileStatus status;
    ASSERT_TRUE(FbxFileSystem::StatPath(status, path.c_str()));
    EXPECT_EQ(status.size, 5);
    EXPECT_TRUE(status.isFile);
    EXPECT_FALSE(FbxFileSystem::StatPath(status, missing.c_str()));

    EXPECT_FALSE(FbxFileSystem::IsReadOnly(path.c_str()));
    // permissions replaces the whole set by default, so this clears the write bit for owner, group
    // and others at once.
    std::filesystem::permissions(ScratchFolder::PathOf(path), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::group_read |
                                                              std::filesystem::perms::others_read);
    EXPECT_TRUE(FbxFileSystem::IsReadOnly(path.c_str()));
    EXPECT_FALSE(FbxFileSystem::IsReadOnly(missing.c_str()));

    // Times past 2038 keep their full value.
    const std::int64_t later = std::int64_t{1} << 33;
    // The file is still read-only here, and its times must be settable all the same. The value
    // 2^33 is 8589934592; cut to 32 bits it would become 0.
    ASSERT_TRUE(FbxFileSystem::SetTimes(path.c_str(), later));
    EXPECT_EQ(FbxFileSystem::ModifiedTime(path.c_str()), later);
    ASSERT_TRUE(FbxFileSystem::StatPath(status, path.c_str()));
    EXPECT_EQ(status.accessTime, later);
    // Two different values show which field is which: access time first, then modified time. Equal
    // ones would hide a swap.
    ASSERT_TRUE(FbxFileSystem::SetTimesRecord(path.c_str(), FbxFileTimes{100, 200}));
    ASSERT_TRUE(FbxFileSystem::StatPath(status, path.c_str()));
    EXPECT_EQ(status.accessTime, 100);
    EXPECT_EQ(status.modifiedTime, 200);
    EXPECT_FALSE(FbxFileSystem::SetTimes(missing.c_str(), 1));
    // The 0 for a missing file is also a valid time, so it does not prove failure by itself.
    EXPECT_EQ(FbxFileSystem::ModifiedTime(missing.c_str()), 0);
}

TEST(FileSystem, RemoveRenameAndStdio) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string a = folder.WriteFile("a", "A");
    const std::string b = folder.WriteFile("b", "B");
    const std::string c = folder / "c";
    // Renaming onto an existing file is refused, where a plain POSIX rename would overwrite it.
    // Both files must survive: b is read next, and a is needed for the rename after that.
    EXPECT_FALSE(FbxFileSystem::Rename(a.c_str(), b.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(b), "B");
    ASSERT_TRUE(FbxFileSystem::Rename(a.c_str(), c.c_str()));
    EXPECT_FALSE(FbxFileSystem::Exists(a.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(c), "A");
    ASSERT_TRUE(FbxFileSystem::Remove(c.c_str()));
    EXPECT_FALSE(FbxFileSystem::Remove(c.c_str()));
    // Remove is for files; the folder stays, and the rest of the test still uses b inside it.
    EXPECT_FALSE(FbxFileSystem::Remove(folder.Path().c_str()));

    std::FILE* stream = FbxFileSystem::OpenStdio(b.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fgetc(stream), 'B');
    std::fclose(stream);
    EXPECT_EQ(FbxFileSystem::OpenStdio(c.c_str(), "rb"), nullptr);
}

TEST(FileSystem, ReplaceTakesTheTargetsPlaceWhole) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string outside = folder.WriteFile("outside", "kept");
    const std::string link = folder / "link";
    // Some systems or accounts cannot make links; the link checks below are then skipped rather
    // than failed.
    const bool linked = testing::MakeLink(outside, link);
    const std::string target = folder.WriteFile("target", "old");
    ASSERT_TRUE(FbxFileSystem::Replace(folder.WriteFile("new", "new").c_str(), target.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(target), "new");
    EXPECT_FALSE(FbxFileSystem::Exists((folder / "new").c_str()));
    // A link is replaced itself; what it points to stays.
    if (linked) {
        ASSERT_TRUE(FbxFileSystem::Replace(folder.WriteFile("n2", "n2").c_str(), link.c_str()));
        EXPECT_FALSE(std::filesystem::is_symlink(ScratchFolder::PathOf(link)));
        EXPECT_EQ(ScratchFolder::ReadFile(outside), "kept");
    }
    // A folder is not replaced, and nothing is lost.
    std::filesystem::create_directories(folder / "dir");
    EXPECT_FALSE(FbxFileSystem::Replace(folder.WriteFile("n3", "n3").c_str(), (folder / "dir").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
    // After a refused replace the source must still hold its bytes, or the caller would lose the
    // only new copy.
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "n3"), "n3");
    EXPECT_FALSE(FbxFileSystem::Replace(nullptr, target.c_str()));
}

TEST(FileSystem, Duplicate) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    std::mt19937 random(5);
    // The size is 3145745 bytes, 17 past three mebibytes, so a copy that works in power-of-two
    // blocks must also handle a short last one. The fixed seed gives the same bytes on each run.
    std::string bytes(3 * 1048576 + 17, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const std::string source = folder.WriteFile("source.bin", bytes);
    const std::string target = folder.WriteFile("target.bin", "old content");
    ASSERT_TRUE(FbxFileSystem::Duplicate(target.c_str(), source.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(target), bytes);

    const std::string missing = folder / "missing";
    const std::string fresh = folder / "fresh";
    // A missing source must not leave an empty target behind, hence the Exists check that follows.
    EXPECT_FALSE(FbxFileSystem::Duplicate(fresh.c_str(), missing.c_str()));
    EXPECT_FALSE(FbxFileSystem::Exists(fresh.c_str()));
    // Copying a file onto itself would empty it first.
    EXPECT_FALSE(FbxFileSystem::Duplicate(source.c_str(), source.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(source), bytes);
    EXPECT_FALSE(FbxFileSystem::Duplicate((folder / "none/x").c_str(), source.c_str()));
    EXPECT_FALSE(FbxFileSystem::Duplicate(fresh.c_str(), folder.Path().c_str()));
    // On Linux each write to this device fails as if the disk were full, so the copy has to report
    // a write error. Systems without the device skip the check.
    if (FbxFileSystem::Exists("/dev/full")) {
        EXPECT_FALSE(FbxFileSystem::Duplicate("/dev/full", source.c_str()));
    }
}

}  // namespace
}  // namespace rezida
