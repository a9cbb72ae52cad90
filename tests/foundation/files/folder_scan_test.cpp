/*
 * Checks FbxFolderScan, which walks the entries of one folder that match a pattern. List drives a
 * scan from Open through Next to its end and returns sorted copies, so the tests compare whole
 * listings without depending on the order the system gives. The fixture fills a fresh folder
 * before each test. One scan object is opened many times over, so Open must start afresh after an
 * earlier scan ran out.
 */
#include "foundation/files/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

// A copy of what the scan says about one entry, kept after the scan moves on. Sorting needs the
// name alone, since names in a folder are unique; equality also compares extension and folder
// flag, so a wrong one fails the test.
struct Entry {
    std::string name;
    std::string extension;
    bool folder;
    bool operator<(const Entry& other) const { return name < other.name; }
    bool operator==(const Entry& other) const {
        return name == other.name && extension == other.extension && folder == other.folder;
    }
};

std::vector<Entry> List(FbxFolderScan& scan, const std::string& pattern) {
    std::vector<Entry> entries;
    // Open already stands on the first match, so the entry is read before Next is called. When
    // nothing matches, Open returns false and the body never runs.
    for (bool valid = scan.Open(pattern.c_str()); valid; valid = scan.Next()) {
        EXPECT_TRUE(scan.IsValid());
        entries.push_back({scan.EntryName(), scan.EntryExtension(), scan.EntryIsFolder()});
    }
    EXPECT_FALSE(scan.IsValid());
    std::sort(entries.begin(), entries.end());
    return entries;
}

class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        folder_.WriteFile("a.txt", "a");
        folder_.WriteFile("b.tar.gz", "b");
        folder_.WriteFile("noext", "c");
        ASSERT_TRUE(testing::MakeFolder(folder_ / "sub.d"));
    }
    ScratchFolder folder_;
};

TEST_F(FolderScanTest, AFolderListsEveryEntry) {
    FbxFolderScan scan;
    // The dot sorts before letters, so the two dot entries lead. They have no extension,
    // "b.tar.gz" gives only its last part, and a folder name is split like a file name.
    const std::vector<Entry> expected = {
        {".", "", true},           {"..", "", true},     {"a.txt", "txt", false},
        {"b.tar.gz", "gz", false}, {"noext", "", false}, {"sub.d", "d", true},
    };
    EXPECT_EQ(List(scan, folder_.Path()), expected);
    // The folder alone and the folder with "/*.*" list the same entries.
    EXPECT_EQ(List(scan, folder_.Path() + "/*.*"), expected);
    EXPECT_EQ(List(scan, folder_.Path() + "\\*"), expected);
    // The path goes into sub.d and back out, so it must resolve to the same folder.
    EXPECT_EQ(List(scan, folder_.Path() + "/./sub.d/.."), expected);
}

TEST_F(FolderScanTest, PatternsFilterNames) {
    FbxFolderScan scan;
    std::vector<Entry> got = List(scan, folder_.Path() + "/*.txt");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "a.txt");
    // The question mark takes exactly one character, here "a", and the star takes the last "t".
    got = List(scan, folder_.Path() + "/?.tx*");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "a.txt");
    got = List(scan, folder_.Path() + "/*.gz");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "b.tar.gz");
    EXPECT_TRUE(List(scan, folder_.Path() + "/*.none").empty());
}

// Patterns match as the system's own search does: ignoring case on Windows
// (an MC per-frame cache written as FRAME1.MCX is found by "*.mcx"), byte
// for byte where names are case-sensitive.
TEST_F(FolderScanTest, PatternsMatchNamesAsTheSystemCompares) {
    // The names also differ in their digit, so both files can exist where case is ignored.
    folder_.WriteFile("FRAME1.MCX", "1");
    folder_.WriteFile("frame2.mcx", "2");
    folder_.WriteFile("\xC3\xA9t\xC3\xA9.fbx", "3");  // été.fbx
    // Asks the platform's own comparison at run time, so the expected names follow the system the
    // test runs on.
    const bool ignoreCase = platform::EntryNamesMatch("a", 1, "A", 1);
    struct Case {
        const char* pattern;
        std::vector<std::string> exact;    // names matched byte for byte
        std::vector<std::string> anyCase;  // names matched ignoring case
    };
    // In "F*E?.Mcx" the star takes "RAM" and the question mark "1". Compared byte for byte it
    // finds nothing, since neither file spells the extension "Mcx".
    const Case cases[] = {
        {"*.mcx", {"frame2.mcx"}, {"FRAME1.MCX", "frame2.mcx"}},
        {"*.MCX", {"FRAME1.MCX"}, {"FRAME1.MCX", "frame2.mcx"}},
        {"F*E?.Mcx", {}, {"FRAME1.MCX", "frame2.mcx"}},
        {"\xC3\x89T\xC3\x89.*", {}, {"\xC3\xA9t\xC3\xA9.fbx"}},  // ÉTÉ.*
        {"A.T*", {}, {"a.txt"}},
    };
    FbxFolderScan scan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> names;
        for (const Entry& entry : List(scan, folder_.Path() + "/" + c.pattern)) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(names, ignoreCase ? c.anyCase : c.exact);
    }
}

TEST_F(FolderScanTest, MissingFoldersAndTheHeapForm) {
    FbxFolderScan* scan = FbxFolderScan::Create();
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(scan->Open((folder_ / "missing").c_str()));
    EXPECT_FALSE(scan->IsValid());
    // Without a current entry the texts are empty rather than null, so they can be read without a
    // check.
    EXPECT_STREQ(scan->EntryName(), "");
    EXPECT_STREQ(scan->EntryExtension(), "");
    EXPECT_FALSE(scan->EntryIsFolder());
    EXPECT_FALSE(scan->Next());
    EXPECT_FALSE(scan->Open(nullptr));
    // A path that climbs above the root is refused, although POSIX systems treat "/.." as the root
    // itself.
    EXPECT_FALSE(scan->Open("/../*"));
    ASSERT_TRUE(scan->Open(folder_.Path().c_str()));
    scan->Close();
    EXPECT_FALSE(scan->IsValid());
    ASSERT_TRUE(scan->Open(folder_.Path().c_str()));
    FbxFolderScan::Destroy(scan);  // closes the open scan
    FbxFolderScan::Destroy(nullptr);
}

}  // namespace
}  // namespace rezida
