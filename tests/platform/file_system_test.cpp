// Trees deeper than Windows' MAX_PATH, reached by absolute and by relative
// paths: Windows takes such paths only in their long form, which for a
// relative path means resolving it against the current folder first.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/scratch_folder.h"

namespace rezida::platform {
namespace {

using testing::ScratchFolder;

// The current folder is the given one for a scope.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const std::string& folder) {
        std::string saved(256, '\0');
        std::size_t length = 0;
        while ((length = CurrentFolder(saved.data(), saved.size())) == kTextTooLong) {
            saved.resize(saved.size() * 2);
        }
        if (length == 0) return;
        saved.resize(length);
        saved_ = saved;
        entered_ = SetCurrentFolder(folder.c_str());
    }
    ~CurrentFolderScope() {
        if (entered_) {
            EXPECT_TRUE(SetCurrentFolder(saved_.c_str()));
        }
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

    bool Entered() const { return entered_; }

private:
    std::string saved_;
    bool entered_ = false;
};

// Makes, opens, lists, renames and removes a tree below `top` (a new name)
// through the layer, with the plain paths the library hands it, '/'
// included, levels of 100-byte names down to a path of at least 400 bytes.
void WorkATreeBelow(const std::string& top) {
    std::string path = top;
    ASSERT_TRUE(CreateFolder(path.c_str()));
    for (char level = 'a'; path.size() < 400; ++level) {
        path += "/" + std::string(100, level);
        ASSERT_TRUE(CreateFolder(path.c_str())) << path.size();
    }
    EXPECT_TRUE(IsFolder(path.c_str()));
    EXPECT_TRUE(IsFolderNotLink(path.c_str()));

    const std::string file = path + "/model.fbx";
    File written;
    ASSERT_TRUE(written.Open(file.c_str(), FileAccess::Write));
    EXPECT_EQ(written.Write("12345", 5), 5u);
    ASSERT_TRUE(written.Close());
    PathStatus status;
    ASSERT_TRUE(StatPath(file.c_str(), status));
    EXPECT_EQ(status.size, 5);
    EXPECT_TRUE(IsFileNotLink(file.c_str()));
    ASSERT_TRUE(SetFileTimes(file.c_str(), 1000, 2000));
    ASSERT_TRUE(StatPath(file.c_str(), status));
    EXPECT_EQ(status.modifiedTime, 2000);

    const std::string renamed = path + "/renamed.fbx";
    ASSERT_TRUE(RenameFile(file.c_str(), renamed.c_str()));
    std::string temporary = path + "/tmpXXXXXX";
    ASSERT_TRUE(CreateTempFile(temporary.data()));
    ASSERT_TRUE(ReplaceFile(temporary.c_str(), renamed.c_str()));
    std::FILE* stream = OpenStdio(renamed.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    File read;
    ASSERT_TRUE(read.Open(renamed.c_str(), FileAccess::Read));
    EXPECT_TRUE(read.Close());
    EXPECT_TRUE(IsSameFile(renamed.c_str(), renamed.c_str()));

    FolderReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    std::vector<std::string> names;
    while (reader.Next()) names.emplace_back(reader.EntryName());
    reader.Close();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "renamed.fbx"}));

    std::string inner = path + "/inner-XXXXXX";
    ASSERT_TRUE(CreateTempFolder(inner.data()));
    ASSERT_TRUE(RemoveFolder(inner.c_str()));
    ASSERT_TRUE(RemoveFile(renamed.c_str()));
    EXPECT_FALSE(PathExists(renamed.c_str()));

    // A tree whose own path is long goes as one below a short path does.
    const std::string last = path + "/last";
    ASSERT_TRUE(CreateFolder(last.c_str()));
    ASSERT_TRUE(CreateFolder((last + "/sub").c_str()));
    File kept;
    ASSERT_TRUE(kept.Open((last + "/sub/kept.fbx").c_str(), FileAccess::Write));
    ASSERT_TRUE(kept.Close());
    ASSERT_TRUE(RemoveFolderTree(last.c_str()));
    EXPECT_FALSE(PathExists(last.c_str()));
    EXPECT_TRUE(IsFolder(path.c_str()));

    ASSERT_TRUE(CreateFolder((path + "/again").c_str()));
    ASSERT_TRUE(RemoveFolderTree(top.c_str()));
    EXPECT_FALSE(PathExists(top.c_str()));
}

TEST(PlatformFileSystem, ATreePastMaxPathWorksByAbsolutePaths) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    WorkATreeBelow(folder / "tree");
}

TEST(PlatformFileSystem, ATreePastMaxPathWorksByRelativePaths) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const CurrentFolderScope current(folder.Path());
    ASSERT_TRUE(current.Entered());
    WorkATreeBelow("tree");
}

}  // namespace
}  // namespace rezida::platform
