/*
 * Checks FbxPathUtil, from plain text work on paths to calls that reach the process and the disk.
 * Most text tests walk a table of inputs and expected results and print the input when a row
 * fails. Expected paths pass through NormalPath where the library writes the system's separator,
 * and are compared raw where it keeps the caller's text. Disk tests work in a ScratchFolder and
 * stop at once when it is not ready. The current folder, the temporary-folder override and the
 * environment belong to the whole process, so a test that changes one restores or clears it.
 */
#include "foundation/strings/path_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using testing::PermissionBits;
using testing::NormalPath;
using testing::ScratchFolder;

std::string S(const FbxCharString& text) { return text.Text(); }

// The current folder in the cleaned form the library gives its paths.
std::string Cwd() { return S(FbxPathUtil::Clean(FbxPathUtil::CurrentFolder().Text())); }

// Restores the current folder when a test changed it.
class CwdGuard {
public:
    CwdGuard() : saved_(Cwd()) {}
    // A destructor has no caller to report to, so the result is dropped. Tests declare the guard
    // after their ScratchFolder: locals are destroyed in reverse order, so the process leaves the
    // scratch folder before that folder's own destructor runs.
    ~CwdGuard() { (void)FbxPathUtil::SetCurrentFolder(saved_.c_str()); }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

private:
    std::string saved_;
};

struct Case {
    const char* input;
    const char* expected;
};

// None of these paths need exist. A '..' takes back the folder before it: in "../a/../../b" the
// first inner '..' cancels "a", the next has nothing left to cancel and stays, giving "../../b".
// Under a root there is a limit: "/a/.." stops at "/", and "/a/../.." gives an empty text.
TEST(PathUtil, Clean) {
    const std::string deep = [] {
        std::string path;
        for (int i = 0; i < 3000; ++i) path += "d/";
        return path;
    }();
    // An empty result can mean empty input, a relative path that cancels out ("a/..") or a climb
    // above the root ("C:/.."); a caller that must tell them apart has to look at its input.
    const Case cases[] = {
        {"C:/a/./b/../c", "C:/a/c"},
        {"C:", "C:/"},
        {"C:/..", ""},
        {"C:\\x\\..\\..\\y", ""},
        {"\\\\srv\\share\\x\\..\\y", "//srv/share/y"},
        {"//srv/..", "//"},
        {"//..", ""},
        {"../a/../../b", "../../b"},
        {"..", ".."},
        {"a/..", ""},
        {".", ""},
        {"./a/./", "a"},
        {"", ""},
        {"a\\b/c", "a/b/c"},
        {"a//b///", "a/b"},
        {"/a/b", "/a/b"},
        {"\\a\\b", "/a/b"},
        {"/", "/"},
        {"/a/..", "/"},
        {"/..", ""},
        {"/a/../..", ""},
        {"/x/./y/../z/", "/x/z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FbxPathUtil::Clean(c.input)), NormalPath(c.expected)) << c.input;
    EXPECT_EQ(S(FbxPathUtil::Clean(nullptr)), "");
    // Any length: nothing is cut.
    const std::string rooted = std::string("/").append(deep);
    EXPECT_EQ(S(FbxPathUtil::Clean(rooted.c_str())), NormalPath(rooted.substr(0, rooted.size() - 1)));
    // The '..' takes back the last "d/", so the expected text keeps 5998 of the 6000 characters
    // and then has "x".
    EXPECT_EQ(S(FbxPathUtil::Clean((deep + "../x").c_str())),
              NormalPath(deep.substr(0, deep.size() - 2) + "x"));
#ifdef _WIN32
    // The system's own separator, as Windows writes its paths.
    EXPECT_EQ(S(FbxPathUtil::Clean("C:/a/./b/../c")), "C:\\a\\c");
    EXPECT_EQ(S(FbxPathUtil::Clean("../a/../../b")), "..\\..\\b");
#else
    EXPECT_EQ(S(FbxPathUtil::Clean("C:\\a\\.\\b\\..\\c")), "C:/a/c");
#endif
}

TEST(PathUtil, PartsOfAPath) {
    // The cut is at the last '/', and at a '\' only when the path has no '/': "a/b\c" gives "a",
    // "a\b\c" gives "a\b". The separator is dropped, so "/x" gives the same empty text as a bare
    // name.
    const Case folders[] = {
        {"dir\\sub/name.ext", "dir\\sub"},
        {"a/b\\c", "a"},
        {"a\\b\\c", "a\\b"},
        {"name", ""},
        {"/x", ""},
        {"", ""},
    };
    for (const Case& c : folders)
        EXPECT_EQ(S(FbxPathUtil::FolderPart(c.input)), c.expected) << c.input;

    struct NameCase {
        const char* input;
        const char* withExtension;
        const char* withoutExtension;
    };
    // The name starts after the last separator of either kind, unlike the folder part, so the two
    // need not join back to the input. Without its extension a name loses only the last dot and
    // what follows: "a.b.c" gives "a.b".
    const NameCase names[] = {
        {"dir/a.b.c", "a.b.c", "a.b"},
        {"a/b\\c.txt", "c.txt", "c"},
        {"noext", "noext", "noext"},
        {"dir.x/file", "file", "file"},
        {"dir/", "", ""},
        {"", "", ""},
    };
    for (const NameCase& c : names) {
        EXPECT_EQ(S(FbxPathUtil::FileNamePart(c.input, true)), c.withExtension) << c.input;
        EXPECT_EQ(S(FbxPathUtil::FileNamePart(c.input, false)), c.withoutExtension) << c.input;
    }

    // The extension comes without its dot, and a dot in a folder name does not count. A name whose
    // only dot comes first is all extension: ".hidden" gives "hidden".
    const Case extensions[] = {
        {"dir.x/file", ""}, {"file.tar.gz", "gz"}, {"a/b.", ""}, {".hidden", "hidden"},
        {"x", ""},          {"a.b\\c", ""},
    };
    for (const Case& c : extensions)
        EXPECT_EQ(S(FbxPathUtil::ExtensionPart(c.input)), c.expected) << c.input;

    EXPECT_EQ(S(FbxPathUtil::ReplaceExtension("scene.fbx", ".fbm")), "scene.fbm");
    // With no extension to replace, the new one is appended; the dot of "dir.x" is not taken for
    // one.
    EXPECT_EQ(S(FbxPathUtil::ReplaceExtension("dir.x/file", ".fbm")), "dir.x/file.fbm");
    EXPECT_EQ(S(FbxPathUtil::ReplaceExtension("a.b/c.d.e", ".x")), "a.b/c.d.x");
    // A null extension removes the old one together with its dot.
    EXPECT_EQ(S(FbxPathUtil::ReplaceExtension("a.b", nullptr)), "a");
    EXPECT_EQ(S(FbxPathUtil::FolderPart(nullptr)), "");
    EXPECT_EQ(S(FbxPathUtil::FileNamePart(nullptr, true)), "");
}

TEST(PathUtil, RootsAndRelativePaths) {
    struct RelativeCase {
        const char* input;
        bool relative;
    };
    // A leading separator of either kind or a drive colon makes a path absolute, on every system.
    // The colon counts without a slash after it, so "a:b" is not relative.
    const RelativeCase relatives[] = {
        {"a/b", true},    {"", true},         {"../a", true}, {"C:/a", false}, {"a:b", false},
        {"//srv", false}, {"\\\\srv", false}, {"/a", false},  {"\\a", false},
    };
    for (const RelativeCase& c : relatives)
        EXPECT_EQ(FbxPathUtil::IsRelative(c.input), c.relative) << c.input;
    EXPECT_FALSE(FbxPathUtil::IsRelative(nullptr));

    // Names that stay under whatever folder they are joined to.
    const RelativeCase confined[] = {
        {"a/b.xml", true},   {"a..b/c", true},  {"cone.d/x", true},   {"COM.xml", true},
        {"../a", false},     {"a/../b", false}, {"a\\..\\b", false}, {"", false},
        {"C:a", false},      {"/a", false},     {"\\\\s\\x", false}, {"nul", false},
        {"a/Con.txt", false}, {"con.d/x", false}, {"lpt9", false},  {"CONIN$", false},  {"aux .x", false},
    };
    // The field named relative holds the answer expected of IsConfinedName here. A '..' part is
    // refused even where it would cancel out ("a/../b"), but dots inside a name pass ("a..b").
    // Windows device names are refused on every system, whatever their letter case and with an
    // extension or a space after them, while longer names such as "cone.d" pass.
    for (const RelativeCase& c : confined)
        EXPECT_EQ(FbxPathUtil::IsConfinedName(c.input), c.relative) << c.input;
    EXPECT_FALSE(FbxPathUtil::IsConfinedName(nullptr));

    // The root keeps the separators it was given. A network root needs both server and share, so
    // "\\srv" has none, and a drive root ends at the colon: "C:", not "C:\".
    const Case roots[] = {
        {"\\\\srv\\share\\dir", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv", ""},
        {"//srv/share/x/y", "//srv/share"},
        {"C:\\a", "C:"},
        {"/a/b", "/"},
        {"a/b", ""},
        {"", ""},
    };
    for (const Case& c : roots) EXPECT_EQ(S(FbxPathUtil::Root(c.input)), c.expected) << c.input;
}

TEST(PathUtil, Resolve) {
    struct ResolveCase {
        const char* base;
        const char* name;
        bool clean;
        const char* expected;
    };
    // A separator is added only when the base does not end in one of either kind: "dir\" and "f"
    // give "dir\f". A null base counts as empty; a null name gives an empty text, not the base.
    const ResolveCase cases[] = {
        {"dir", "f.txt", false, "dir/f.txt"},
        {"dir", "f.txt", true, "dir/f.txt"},
        {"dir\\", "f", false, "dir\\f"},
        {"dir/", "./f.txt", true, "dir/f.txt"},
        {"a/b", "../c", true, "a/c"},
        {"", "f", false, "f"},
        {nullptr, "f", false, "f"},
        {"dir", "D:\\f.txt", false, "D:\\f.txt"},
        {"dir", "D:\\f.txt", true, "D:\\f.txt"},
        {"/base", "/abs/x", true, "/abs/x"},
        {"/base", "//srv/x", false, "//srv/x"},
        {"dir", nullptr, false, ""},
    };
    // A relative name joined and cleaned takes the normal form; an absolute
    // one is used as given.
    for (const ResolveCase& c : cases) {
        // The clean flag alone does not decide: "/abs/x" is asked for with clean set and still
        // comes back untouched, so NormalPath would spoil the comparison where the separator is
        // not '/'.
        const bool normal = c.clean && FbxPathUtil::IsRelative(c.name);
        EXPECT_EQ(S(FbxPathUtil::Resolve(c.base, c.name, c.clean)),
                  normal ? NormalPath(c.expected) : c.expected)
            << c.name;
    }
}

// A caller's path divides where the system divides it: on POSIX a '\\' and
// a ':' are characters of a name, on Windows they separate and mark a drive
// as in the paths files hold.
TEST(PathUtil, ResolveSystemPath) {
    struct SystemCase {
        const char* base;
        const char* name;
        const char* posix;
        const char* windows;  // with '/' for the separator cleaning writes
    };
    // In "s/../a\..\b.fbx" POSIX sees s, '..' and one name "a\..\b.fbx", so only s is cancelled;
    // Windows cancels both s and a. Likewise the base "/c\" ends in a separator on Windows alone,
    // and POSIX adds a '/' after it.
    const SystemCase cases[] = {
        {"/cwd", "a\\b.fbx", "/cwd/a\\b.fbx", "/cwd/a/b.fbx"},
        {"/cwd", "./a\\b.fbx", "/cwd/a\\b.fbx", "/cwd/a/b.fbx"},
        {"/cwd", "sub/a\\b.fbx", "/cwd/sub/a\\b.fbx", "/cwd/sub/a/b.fbx"},
        {"/cwd", "s/../a\\..\\b.fbx", "/cwd/a\\..\\b.fbx", "/cwd/b.fbx"},
        {"/cwd", "../x.fbx", "/x.fbx", "/x.fbx"},
        {"/c\\", "x.fbx", "/c\\/x.fbx", "/c/x.fbx"},
        {"", "x.fbx", "x.fbx", "x.fbx"},
    };
    for (const SystemCase& c : cases) {
#ifdef _WIN32
        const std::string expected = NormalPath(c.windows);
#else
        const std::string expected = c.posix;
#endif
        EXPECT_EQ(S(FbxPathUtil::ResolveSystemPath(c.base, c.name)), expected) << c.name;
    }
    // An absolute name is used as given.
    for (const char* name : {"/abs/a\\b.fbx", "//srv/x"}) {
        EXPECT_EQ(S(FbxPathUtil::ResolveSystemPath("/cwd", name)), name);
    }
#ifdef _WIN32
    EXPECT_EQ(S(FbxPathUtil::ResolveSystemPath("/cwd", "C:\\x.fbx")), "C:\\x.fbx");
#else
    // POSIX knows no drives, so the name is relative here and goes under the base, although
    // IsRelative calls the same text absolute.
    EXPECT_EQ(S(FbxPathUtil::ResolveSystemPath("/cwd", "C:\\x.fbx")), "/cwd/C:\\x.fbx");
#endif
    EXPECT_EQ(S(FbxPathUtil::ResolveSystemPath("/cwd", nullptr)), "");
}

TEST(PathUtil, IsBelow) {
    struct BelowCase {
        const char* folder;
        const char* path;
        bool below;
    };
    // Both sides count in cleaned form: "C:\a\..\c.png" is "C:/c.png" and lies outside "C:/a". The
    // match must end at a separator, so "/a/bc.png" is not below "/a/b". A folder is not below
    // itself, and nothing is below an empty one.
    const BelowCase cases[] = {
        {"/a/b", "/a/b/c.png", true},
        {"/a/b/", "/a/b/./c/d.png", true},
        {"C:\\a", "C:/a/c.png", true},
        {"C:/a", "C:\\a\\..\\c.png", false},
        {"/a/b", "/a/bc.png", false},
        {"/a/b", "/a/b", false},
        {"/a/b", "/a/b/", false},
        {"/", "/x", true},
        {"C:", "C:/x", true},
        {"", "x", false},
        {"/a", nullptr, false},
    };
    for (const BelowCase& c : cases)
        EXPECT_EQ(FbxPathUtil::IsBelow(c.folder, c.path), c.below) << c.folder << " " << c.path;
}

TEST(PathUtil, AbsoluteAndFolderWithoutRoot) {
    const std::string cwd = Cwd();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(S(FbxPathUtil::Absolute("x/../y")), cwd + NormalPath("/y"));
    EXPECT_EQ(S(FbxPathUtil::Absolute("")), cwd);
    EXPECT_EQ(S(FbxPathUtil::Absolute("/a/./b")), NormalPath("/a/b"));
    // A drive path counts as absolute on POSIX too, so it is cleaned and not put under the current
    // folder.
    EXPECT_EQ(S(FbxPathUtil::Absolute("C:\\a\\..\\b")), NormalPath("C:/b"));

    // The length of the root decides the leading separator: "C:" leaves "/a/b/", while "/" is
    // itself the root and leaves "a/b/". What is left ends in a separator unless it is empty.
    const Case cases[] = {
        {"C:/a/b/x.fbx", "/a/b/"},
        {"/a/b/x", "a/b/"},
        {"/x", ""},
        {"//srv/share/d/x", "/d/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FbxPathUtil::FolderWithoutRoot(c.input)), c.expected) << c.input;
    // A relative name goes under the current folder as the system gives it.
    const std::string system = S(FbxPathUtil::CurrentFolder());
    const std::size_t root = S(FbxPathUtil::Root(system.c_str())).size();
    EXPECT_EQ(S(FbxPathUtil::FolderWithoutRoot("name")), system.substr(root) + "/");
}

TEST(PathUtil, RelativePaths) {
    struct RelativeCase {
        const char* from;
        const char* to;
        const char* expected;
    };
    // The last part of from is a file name and does not count as a folder. From "/a/b/c/x" to
    // "/a/t" the shared folder is "/a"; b and c must be left, hence "../../t". No relative path
    // leads from one drive to another, so that target is given whole.
    const RelativeCase cases[] = {
        {"C:\\a\\b\\x.fbx", "C:\\a\\c\\t.png", "../c/t.png"},
        {"C:/a/b/x.fbx", "D:/y/./t.png", "D:/y/t.png"},
        {"/a/b/x.fbx", "/a/b/t.png", "t.png"},
        {"/a/b/", "/a/b/c/d/t.png", "c/d/t.png"},
        {"/a/b/c/x", "/a/t", "../../t"},
        {"/a/b/x", "/t", "../../t"},
        // Folder names differ by case: different folders where names are
        // case-sensitive, the same folder elsewhere.
        {"/a/B/x", "/a/b/t", platform::EntryNamesMatch("B", 1, "b", 1) ? "t" : "../b/t"},
        {"/a/b/x", "/a/c/", "../c/"},
    };
    // The climbs and folders are joined with '/'; a path on another root is
    // that path's normal form.
    for (const RelativeCase& c : cases) {
        const bool otherRoot = c.to[0] == 'D';
        EXPECT_EQ(S(FbxPathUtil::RelativePath(c.from, c.to)),
                  otherRoot ? NormalPath(c.expected) : c.expected)
            << c.from << " " << c.to;
    }

    // A path made relative to a folder is cleaned.
    EXPECT_EQ(S(FbxPathUtil::RelativeTo("/a/b/", "/a/c/t.png")), NormalPath("../c/t.png"));
    EXPECT_EQ(S(FbxPathUtil::RelativeTo("/a/b/", "/a/b/t.png")), "t.png");
    EXPECT_EQ(S(FbxPathUtil::RelativeTo("/a/b/", "/a/b/c/./t.png")), NormalPath("c/t.png"));
    EXPECT_EQ(S(FbxPathUtil::RelativeTo("C:/a/", "D:/x/t.png")), NormalPath("D:/x/t.png"));
    const std::string cwd = Cwd();
    EXPECT_EQ(S(FbxPathUtil::RelativeTo((cwd + "/").c_str(), "t.png")), "t.png");
}

// A failed allocation gives the right path or an empty one, never another path.
TEST(PathUtil, FailedAllocationsNeverGiveAnotherPath) {
    struct Operation {
        const char* name;
        FbxCharString (*run)();
    };
    const Operation operations[] = {
        {"Clean", [] { return FbxPathUtil::Clean("/a/./b/../c"); }},
        {"Resolve", [] { return FbxPathUtil::Resolve("/base", "x/../y.txt", true); }},
        {"ResolveSystemPath", [] { return FbxPathUtil::ResolveSystemPath("/base", "x/../y.txt"); }},
        {"RelativePath", [] { return FbxPathUtil::RelativePath("/a/b/x.fbx", "/a/c/d/t.png"); }},
        {"RelativeTo", [] { return FbxPathUtil::RelativeTo("/a/b/", "/a/c/t.png"); }},
        {"ReplaceExtension", [] { return FbxPathUtil::ReplaceExtension("/a/b.fbx", ".fbm"); }},
        {"Absolute", [] { return FbxPathUtil::Absolute("/q/../r"); }},
        {"AbsoluteOfRelative", [] { return FbxPathUtil::Absolute("q/../r"); }},
        {"FolderWithoutRoot", [] { return FbxPathUtil::FolderWithoutRoot("//srv/share/d/x"); }},
        {"RelativePathAcrossRoots", [] { return FbxPathUtil::RelativePath("C:/a/x", "D:/b/y"); }},
    };
    for (const Operation& operation : operations) {
        // The run before any failure is set up gives the reference. It must not be empty, for the
        // check below lets an empty result pass.
        const std::string expected = S(operation.run());
        ASSERT_FALSE(expected.empty()) << operation.name;
        ForEachFailedAllocation([&] {
            const std::string got = S(operation.run());
            // Empty is the one sign of failure a caller gets. A result cut short, such as "/base"
            // for "/base/y.txt", would name a different place on disk and is what this check
            // catches.
            if (!got.empty()) {
                EXPECT_EQ(got, expected) << operation.name;
            }
        });
    }
}

TEST(PathUtil, SplitInPlaceCutsAtEverySeparator) {
    struct SplitCase {
        const char* input;
        std::vector<std::string> parts;
    };
    // Every separator makes a cut, so empty parts count: "/x//y/" has four separators and five
    // parts, and the empty text has one empty part.
    const SplitCase cases[] = {
        {"a/b\\c", {"a", "b", "c"}},
        {"/x//y/", {"", "x", "", "y", ""}},
        {"name", {"name"}},
        {"", {""}},
    };
    for (const SplitCase& c : cases) {
        // Splitting writes terminators over the separators, so it needs a writable copy and not
        // the literal. The parts point into this string, which must live as long as they are read.
        std::string text = c.input;
        FbxDynArray<char*> parts;
        EXPECT_EQ(FbxPathUtil::SplitInPlace(text.data(), parts),
                  static_cast<int>(c.parts.size()) - 1)
            << c.input;
        std::vector<std::string> got(parts.begin(), parts.end());
        EXPECT_EQ(got, c.parts) << c.input;
        EXPECT_EQ(parts[0], text.data());
    }
    FbxDynArray<char*> parts;
    EXPECT_EQ(FbxPathUtil::SplitInPlace(nullptr, parts), -1);
    EXPECT_EQ(parts.Count(), 0);
    ForEachFailedAllocation([] {
        std::string text = "a/b/c/d";
        FbxDynArray<char*> parts;
        const int separators = FbxPathUtil::SplitInPlace(text.data(), parts);
        // All three separators or the failure value -1: a partial count would make the caller lose
        // the last parts unnoticed. The text is made anew in each run because a split changes it.
        EXPECT_TRUE(separators == 3 || separators == -1);
    });
}

TEST(PathUtil, EnvironmentValue) {
    testing::SetEnvironment("REZIDA_PATH_TEST", "value");
    EXPECT_EQ(S(FbxPathUtil::EnvironmentValue("REZIDA_PATH_TEST")), "value");
    testing::UnsetEnvironment("REZIDA_PATH_TEST");
    EXPECT_EQ(S(FbxPathUtil::EnvironmentValue("REZIDA_PATH_TEST")), "");
    EXPECT_EQ(S(FbxPathUtil::EnvironmentValue(nullptr)), "");
}

TEST(PathUtil, TempFolderAndItsOverride) {
    const std::string system = S(FbxPathUtil::TempFolder());
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.back(), '/');
    const std::string longText = "/" + std::string(5000, 'o') + "/";
    FbxPathUtil::SetTempOverride(longText.c_str());
    EXPECT_EQ(S(FbxPathUtil::TempFolder()), longText);
    FbxPathUtil::SetTempOverride("");
    EXPECT_EQ(S(FbxPathUtil::TempFolder()), system);
    FbxPathUtil::SetTempOverride("/over/");
    FbxPathUtil::SetTempOverride(nullptr);
    EXPECT_EQ(S(FbxPathUtil::TempFolder()), system);
}

TEST(PathUtil, TempFileNamesAreNewPrivateFiles) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string first = S(FbxPathUtil::TempFileName(folder.Path().c_str(), "tolp"));
    const std::string second = S(FbxPathUtil::TempFileName((folder.Path() + "/").c_str(), "tolp"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(folder.Path() + "/tolp", 0), 0u) << first;
    // Folder, one separator, the four letters of "tolp" and six more characters that tell one name
    // from the next.
    EXPECT_EQ(first.size(), folder.Path().size() + 1 + 4 + 6);
    ASSERT_TRUE(std::filesystem::is_regular_file(ScratchFolder::PathOf(first)));
    // PermissionBits may give nothing, and then the check is passed over. 0600 is read and write
    // for the owner alone.
    if (const auto bits = PermissionBits(first)) {
        EXPECT_EQ(*bits, 0600u);
    }

    // Without a folder the name lies in the temporary folder.
    FbxPathUtil::SetTempOverride((folder.Path() + "/").c_str());
    const std::string third = S(FbxPathUtil::TempFileName(nullptr, "kfbxreader"));
    FbxPathUtil::SetTempOverride(nullptr);
    EXPECT_EQ(third.rfind(folder.Path() + "/kfbxreader", 0), 0u) << third;
    EXPECT_TRUE(ScratchFolder::ReadFile(third).empty());

    EXPECT_EQ(S(FbxPathUtil::TempFileName((folder / "missing").c_str(), "x")), "");
}

TEST(PathUtil, TempFolderNamesAreNewPrivateFolders) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string first = S(FbxPathUtil::TempFolderName(folder.Path().c_str(), "media-"));
    const std::string second = S(FbxPathUtil::TempFolderName(folder.Path().c_str(), "media-"));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(folder.Path() + "/media-", 0), 0u) << first;
    EXPECT_TRUE(FbxPathUtil::FolderExists(first.c_str()));
    if (const auto bits = PermissionBits(first)) {
        // A folder needs the execute bit to be entered, hence 0700 and not the 0600 of the files.
        EXPECT_EQ(*bits, 0700u);
    }
    EXPECT_EQ(S(FbxPathUtil::TempFolderName((folder / "missing").c_str(), "x")), "");
}

TEST(PathUtil, ModuleFolderHoldsTheProgram) {
    const std::string folder = S(FbxPathUtil::ModuleFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(FbxPathUtil::IsRelative(folder.c_str())) << folder;
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(
        ScratchFolder::PathOf(folder + testing::ProgramFileName("foundation_tests"))))
        << folder;
}

TEST(PathUtil, CurrentFolderOfAnyLength) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    CwdGuard guard;
    // Deeper than any fixed buffer of the past: 20 levels of 100 bytes, or
    // as many as the system lets a current folder hold.
    std::string deep = folder.Path();
    // Each level adds 100 bytes, a separator and 99 letters, and the limit is tested before the
    // level is added, so the path never passes it.
    for (int i = 0; i < 20 && deep.size() + 100 <= testing::LongestCurrentFolder(); ++i) {
        deep += "/" + std::string(99, static_cast<char>('a' + i));
    }
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree(deep.c_str()));
    ASSERT_TRUE(FbxPathUtil::SetCurrentFolder(deep.c_str()));
    // The system reports the folder with links resolved, and the scratch path may pass through
    // one, so the real path is expected and not the text that was set.
    const std::string real = testing::RealPath(deep);
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(S(FbxPathUtil::CurrentFolder()), real);
    EXPECT_FALSE(FbxPathUtil::SetCurrentFolder((folder / "missing").c_str()));
}

TEST(PathUtil, FolderQueries) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string file = folder.WriteFile("f.txt", "x");
    EXPECT_TRUE(FbxPathUtil::FolderExists(folder.Path().c_str()));
    EXPECT_TRUE(FbxPathUtil::FolderExists((folder.Path() + "/./").c_str()));
    EXPECT_FALSE(FbxPathUtil::FolderExists(file.c_str()));
    EXPECT_FALSE(FbxPathUtil::FolderExists((folder / "missing").c_str()));
    EXPECT_TRUE(FbxPathUtil::FolderExists("."));
    // Three paths that Clean turns into an empty text differ here: "a/.." is the current folder
    // and exists, while a climb above the root and the empty text name no folder.
    EXPECT_TRUE(FbxPathUtil::FolderExists("a/.."));
    EXPECT_FALSE(FbxPathUtil::FolderExists("/.."));
    EXPECT_FALSE(FbxPathUtil::FolderExists(""));
    EXPECT_FALSE(FbxPathUtil::FolderExists(nullptr));

    const std::string empty = folder / "empty";
    ASSERT_TRUE(testing::MakeFolder(empty));
    EXPECT_TRUE(FbxPathUtil::FolderIsEmpty(empty.c_str()));
    EXPECT_FALSE(FbxPathUtil::FolderIsEmpty(folder.Path().c_str()));
    // A missing folder counts as empty, so a true answer does not show that the folder exists.
    EXPECT_TRUE(FbxPathUtil::FolderIsEmpty((folder / "missing").c_str()));
}

TEST(PathUtil, CreateFolderTree) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string nested = folder / "a/b\\c/./d";
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree(nested.c_str()));
    EXPECT_TRUE(FbxPathUtil::FolderExists((folder / "a/b/c/d").c_str()));
    EXPECT_TRUE(FbxPathUtil::CreateFolderTree(nested.c_str()));  // already there

    const std::string file = folder.WriteFile("file", "x");
    // A file in the way fails the call, whether it stands at the end of the path or in the middle.
    EXPECT_FALSE(FbxPathUtil::CreateFolderTree(file.c_str()));
    EXPECT_FALSE(FbxPathUtil::CreateFolderTree((file + "/sub").c_str()));
    EXPECT_FALSE(FbxPathUtil::CreateFolderTree(""));
    EXPECT_FALSE(FbxPathUtil::CreateFolderTree(nullptr));
    EXPECT_FALSE(FbxPathUtil::CreateFolderTree("/.."));

    CwdGuard guard;
    ASSERT_TRUE(FbxPathUtil::SetCurrentFolder(folder.Path().c_str()));
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree("rel/x"));
    EXPECT_TRUE(FbxPathUtil::FolderExists((folder / "rel/x").c_str()));
}

TEST(PathUtil, RemoveFolderTreeStaysInsideTheTree) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string tree = folder / "tree";
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree((tree + "/a/b").c_str()));
    folder.WriteFile("tree/top.txt", "1");
    folder.WriteFile("tree/a/b/deep.txt", "2");
    // Both links point to this folder. Its file is the witness: were a link followed, keep.txt
    // would be gone.
    const std::string outside = folder / "outside";
    ASSERT_TRUE(FbxPathUtil::CreateFolderTree(outside.c_str()));
    folder.WriteFile("outside/keep.txt", "3");
    const std::string topLink = folder / "toplink";
    if (!testing::MakeLink(outside, tree + "/a/link") || !testing::MakeLink(outside, topLink)) {
        GTEST_SKIP() << "the system makes no symbolic links for this process";
    }

    // A link is never followed, at the top or inside.
    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree(topLink.c_str()));
    ASSERT_TRUE(FbxPathUtil::RemoveFolderTree(tree.c_str()));
    EXPECT_FALSE(FbxPathUtil::FolderExists(tree.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(outside + "/keep.txt"), "3");

    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree((folder / "missing").c_str()));
    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree(folder.WriteFile("plain", "x").c_str()));
    // This names the real root of the disk, so the refusal has to come before anything is removed.
    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree("/"));
    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree(nullptr));
    // A name of 1001 characters is beyond the 255 that common file systems take, so the call must
    // fail and not act on a shortened name.
    const std::string tooLong = folder.Path() + "/" + std::string(1001, 'x');
    EXPECT_FALSE(FbxPathUtil::RemoveFolderTree(tooLong.c_str()));
}

// The walk goes by folder descriptors, not by path: a tree whose inner paths
// are longer than any path the system takes is removed whole.
TEST(PathUtil, RemoveFolderTreeWalksBeyondTheLongestPath) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string tree = folder / "tree";
    ASSERT_TRUE(testing::MakeFolder(tree));
    // Paths below the tree longer than the system takes, and a link back up
    // at the bottom.
    ASSERT_TRUE(testing::MakeDeepTree(tree, testing::DeepTreeLevels(), folder.Path()));

    EXPECT_TRUE(FbxPathUtil::RemoveFolderTree(tree.c_str()));
    EXPECT_FALSE(FbxPathUtil::FolderExists(tree.c_str()));
    // The link at the bottom leads back to the scratch folder; finding that folder still there
    // shows that the walk did not go up through it.
    EXPECT_TRUE(FbxPathUtil::FolderExists(folder.Path().c_str()));
}

}  // namespace
}  // namespace rezida
