/*
 * Checks the table that remembers one temporary folder per file and deletes those folders from
 * disk when an entry is replaced, when the table is emptied or when it is destroyed. The tests
 * work on real folders inside a scratch folder and look at the disk afterwards. Links get special
 * care, since following one would delete files that the table does not own.
 */
#include "object/objects/temporary_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Existence is judged through links, so a link whose target exists counts as existing; the link
// test therefore asks for the link itself.
bool Exists(const std::string& path) { return fs::exists(ScratchFolder::PathOf(path)); }

TEST(TemporaryFolders, OneFolderPerFileRemovedWithTheTable) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    const std::string c = folder / "c";
    const std::string blank = folder / "blank";
    for (const std::string& path : {a, b, c, blank}) ASSERT_TRUE(testing::MakeFolder(path));
    // A file inside makes the folder non-empty, so its removal has to be recursive.
    folder.WriteFile("a/inside.png", "x");
    {
        // The inner block ends the table's life before the checks below look for what its
        // destructor removed.
        FbxTemporaryFolders folders;
        EXPECT_TRUE(folders.Keep("/m/one.fbx", a.c_str()));
        EXPECT_TRUE(folders.Keep("/m/two.fbx", b.c_str()));
        // An empty file path is accepted: the folder cannot be looked up, but it is still counted
        // and removed at the end.
        EXPECT_TRUE(folders.Keep("", blank.c_str()));
        EXPECT_STREQ(folders.FolderFor("/m/one.fbx"), a.c_str());
        EXPECT_STREQ(folders.FolderFor("/m/two.fbx"), b.c_str());
        EXPECT_EQ(folders.FolderFor("/m/three.fbx"), nullptr);
        // A file without a path is never found again.
        EXPECT_EQ(folders.FolderFor(""), nullptr);
        EXPECT_EQ(folders.FolderFor(nullptr), nullptr);
        EXPECT_FALSE(folders.Keep("/m/four.fbx", ""));

        // Another folder for the same file takes the place of the first,
        // which goes.
        EXPECT_TRUE(folders.Keep("/m/two.fbx", c.c_str()));
        EXPECT_STREQ(folders.FolderFor("/m/two.fbx"), c.c_str());
        EXPECT_FALSE(Exists(b));
        // Three entries: one, two with its new folder, and the blank one. The refused fourth added
        // nothing.
        EXPECT_EQ(folders.Count(), 3);

        // A kept folder that went is no folder to use.
        ASSERT_TRUE(fs::remove(ScratchFolder::PathOf(c)));
        EXPECT_EQ(folders.FolderFor("/m/two.fbx"), nullptr);
    }
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(blank));
    EXPECT_TRUE(Exists(folder.Path()));
}

// The removal never reaches through a link: neither one put in the place
// of a kept folder nor one inside it.
TEST(TemporaryFolders, LinksAreNeverFollowed) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string outside = folder / "outside";
    ASSERT_TRUE(testing::MakeFolder(outside));
    const std::string keep = folder.WriteFile("outside/keep.txt", "keep");
    const std::string kept = folder / "kept";
    const std::string swapped = folder / "swapped";
    ASSERT_TRUE(testing::MakeFolder(kept));
    // One link lies inside a real kept folder, the other stands where a kept folder should be.
    if (!testing::MakeLink(outside, kept + "/link") || !testing::MakeLink(outside, swapped)) {
        GTEST_SKIP() << "the system makes no symbolic links for this process";
    }
    {
        FbxTemporaryFolders folders;
        EXPECT_TRUE(folders.Keep("/m/one.fbx", kept.c_str()));
        EXPECT_TRUE(folders.Keep("/m/two.fbx", swapped.c_str()));
        // Keeping the link succeeds, but it is not handed out as a folder.
        EXPECT_EQ(folders.FolderFor("/m/two.fbx"), nullptr);
        folders.RemoveAll();
        EXPECT_EQ(folders.Count(), 0);
    }
    EXPECT_FALSE(Exists(kept));
    // The link itself is left in place, and the file it leads to is unharmed.
    EXPECT_TRUE(fs::is_symlink(ScratchFolder::PathOf(swapped)));
    EXPECT_EQ(ScratchFolder::ReadFile(keep), "keep");
}

TEST(TemporaryFolders, AFailedKeepKeepsNothing) {
    testing::ForEachFailedAllocation([] {
        FbxTemporaryFolders folders;
        // The folder does not exist, so only the table's own state is at stake when memory runs
        // out.
        if (!folders.Keep("/m/one.fbx", "/no/such/folder")) {
            EXPECT_EQ(folders.Count(), 0);
        }
    });
}

}  // namespace
}  // namespace rezida
