/*
 * Tests FbxReplacingFile, which collects new bytes apart from the target and puts them in its
 * place on Commit. A table runs the same open and write, then ends each case in a different way
 * and inspects the folder.
 */
#include "foundation/files/replacing_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

// The target takes the new bytes only on a commit that works; every other
// ending leaves it as it was, and no ending leaves the new file behind.
TEST(ReplacingFile, TheTargetChangesOnlyWhenACommitWorks) {
    enum class End { kCommit, kDiscard, kDropped, kWriteAfterDiscard };
    const struct {
        const char* name;
        End end;
        bool replaced;
    } cases[] = {
        {"committed", End::kCommit, true},
        {"discarded", End::kDiscard, false},
        {"dropped unfinished", End::kDropped, false},
        {"written after a discard", End::kWriteAfterDiscard, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a file left by one cannot show up in the next.
        ScratchFolder folder;
        ASSERT_TRUE(folder.Ready());
        const std::string target = folder.WriteFile("target.png", "old");
        {
            // The inner scope destroys the object before the target is read. The dropped case
            // relies on this, as only the destructor can clean up there.
            FbxReplacingFile file;
            ASSERT_TRUE(file.Open(target.c_str()));
            // The refused second Open must not disturb the first, since the write below still has
            // to work.
            EXPECT_FALSE(file.Open(target.c_str()));
            EXPECT_TRUE(file.Write("new", 3));
            if (c.end == End::kCommit) {
                EXPECT_TRUE(file.Commit());
            } else if (c.end == End::kDiscard) {
                file.Discard();
            } else if (c.end == End::kWriteAfterDiscard) {
                file.Discard();
                EXPECT_FALSE(file.Write("new", 3));
                EXPECT_FALSE(file.Commit());
            }
        }
        EXPECT_EQ(ScratchFolder::ReadFile(target), c.replaced ? "new" : "old");
        // A forgotten new file would appear here as a second name.
        EXPECT_EQ(ScratchFolder::FilesBelow(folder.Path()), std::vector<std::string>{"target.png"});
    }
}

}  // namespace
}  // namespace rezida
