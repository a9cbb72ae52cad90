// What the file system of the platform layer does on Windows beyond the
// shared contract: paths past MAX_PATH through the long form, and the
// folder-tree removal that decides by the handle it holds, never by a path
// or a listing, whether an entry is a link.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>
// The system's macro of this name would rename the layer's operation.
#undef ReplaceFile

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/windows_api.h"
#include "support/scratch_folder.h"

namespace rezida::platform {
namespace {

using testing::ScratchFolder;

std::wstring Wide(const std::string& text) {
    std::wstring wide;
    for (const char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::wstring FormOf(const std::string& path, const wchar_t* entry = nullptr) {
    const detail::WidePath wide(path.c_str(), entry);
    EXPECT_TRUE(wide.Ok()) << path;
    return wide.Text();
}

// Three names of 100 characters: 302 units with their separators.
const std::string kDeep =
    std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
const std::wstring kWideDeep =
    std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') + L"\\" + std::wstring(100, L'c');

TEST(WindowsFileSystem, PathsPastMaxPathTakeTheLongForm) {
    struct Case {
        std::string path;
        std::wstring form;
    };
    const Case cases[] = {
        // Short paths go to the system as they are.
        {"C:/short/./x/../y", L"C:/short/./x/../y"},
        {"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        // Long ones are resolved as the system would, then marked.
        {"C:/" + kDeep + "/./x/../y", L"\\\\?\\C:\\" + kWideDeep + L"\\y"},
        {"c:\\" + kDeep + "\\", L"\\\\?\\c:\\" + kWideDeep + L"\\"},
        {"//server/share/" + kDeep, L"\\\\?\\UNC\\server\\share\\" + kWideDeep},
        {"\\\\server\\share\\" + kDeep, L"\\\\?\\UNC\\server\\share\\" + kWideDeep},
        // Already in the long form.
        {"\\\\?\\C:\\" + kDeep, L"\\\\?\\C:\\" + Wide(kDeep)},
    };
    for (const Case& c : cases) EXPECT_EQ(FormOf(c.path), c.form) << c.path;

    // A folder's entries, such as the listing's pattern.
    EXPECT_EQ(FormOf("C:/x", L"*"), L"C:/x\\*");
    EXPECT_EQ(FormOf("C:/x/", L"*"), L"C:/x/*");
    EXPECT_EQ(FormOf("C:/" + kDeep, L"*"), L"\\\\?\\C:\\" + kWideDeep + L"\\*");
    // Short enough alone, past the limit with the entry.
    const std::string edge = "C:/" + std::string(detail::kLongFormFrom - 4, 'e');
    EXPECT_EQ(FormOf(edge), Wide(edge));
    EXPECT_EQ(FormOf(edge, L"*"),
              L"\\\\?\\C:\\" + std::wstring(detail::kLongFormFrom - 4, L'e') + L"\\*");

    // A relative path counts with the current folder it resolves against.
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_GT(length, 2u);
    ASSERT_LT(length, 100u);
    ASSERT_EQ(current[1], L':');
    std::wstring base(current, length);
    if (base.back() != L'\\') base += L'\\';
    EXPECT_EQ(FormOf("rel/x"), L"rel/x");
    EXPECT_EQ(FormOf(kDeep), L"\\\\?\\" + base + kWideDeep);
    // Resolved, it is long whatever the current folder.
    EXPECT_EQ(FormOf("./" + kDeep + "/../" + std::string(100, 'z')),
              L"\\\\?\\" + base + std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') +
                  L"\\" + std::wstring(100, L'z'));
}

TEST(WindowsFileSystem, OnlySymbolicLinksAndJunctionsAreLinks) {
    struct Case {
        DWORD tag;
        bool link;
    };
    const Case cases[] = {
        {IO_REPARSE_TAG_SYMLINK, true},
        {IO_REPARSE_TAG_MOUNT_POINT, true},  // junctions and mounted volumes
        {IO_REPARSE_TAG_CLOUD, false},
        {IO_REPARSE_TAG_CLOUD_3, false},
        {IO_REPARSE_TAG_DEDUP, false},
        {IO_REPARSE_TAG_WOF, false},
        {IO_REPARSE_TAG_HSM, false},
        {0, false},
    };
    constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kPoint = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(detail::ReparseTagIsLink(c.tag), c.link);
        EXPECT_EQ(detail::IsFolderEntry(kPoint, c.tag), !c.link);
        // The tag means nothing without the attribute, nor on a file.
        EXPECT_TRUE(detail::IsFolderEntry(kFolder, c.tag));
        EXPECT_FALSE(detail::IsFolderEntry(FILE_ATTRIBUTE_REPARSE_POINT, c.tag));
    }
}

// The final name of what a handle stands for ends with `name`.
bool HandleNamed(HANDLE handle, const wchar_t* name) {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(),
                                                   static_cast<DWORD>(path.size()), 0);
    const std::size_t nameLength = std::wcslen(name);
    return length > nameLength && length < path.size() &&
           path[length - nameLength - 1] == L'\\' &&
           std::wcscmp(path.data() + length - nameLength, name) == 0;
}

// Answers as the system would once the folder "swapped" had been replaced by
// a junction after the walk listed it, with the folder "cloud" a cloud-files
// placeholder, and the folder "tree" a junction itself: wine makes neither.
bool PretendedKind(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& kind) {
    if (!detail::QueryHandleKind(handle, kind)) return false;
    DWORD tag = 0;
    if (HandleNamed(handle, L"swapped") || HandleNamed(handle, L"tree")) {
        tag = IO_REPARSE_TAG_MOUNT_POINT;
    } else if (HandleNamed(handle, L"cloud")) {
        tag = IO_REPARSE_TAG_CLOUD_6;
    }
    if (tag != 0) {
        kind.FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        kind.ReparseTag = tag;
    }
    return true;
}

TEST(WindowsFileSystem, TreeRemovalAsksTheHandleBeforeItDescends) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string walked = folder / "walked";
    for (const char* sub : {"", "/a", "/a/b", "/swapped", "/cloud"}) {
        ASSERT_TRUE(CreateFolder((walked + sub).c_str())) << sub;
    }
    folder.WriteFile("walked/a/b/deep.txt", "1");
    folder.WriteFile("walked/swapped/keep.txt", "2");
    folder.WriteFile("walked/cloud/c.txt", "3");
    const std::string readOnly = folder.WriteFile("walked/a/ro.txt", "4");
    ASSERT_TRUE(SetFileAttributesW(ScratchFolder::PathOf(readOnly).c_str(),
                                   FILE_ATTRIBUTE_READONLY));

    // A link met on the way goes as a link or stays, never walked into; the
    // top folder then stays too. A folder of any other tag is walked.
    EXPECT_FALSE(detail::RemoveFolderTreeWith(walked.c_str(), &PretendedKind));
    EXPECT_EQ(ScratchFolder::ReadFile(walked + "/swapped/keep.txt"), "2");
    EXPECT_FALSE(PathExists((walked + "/a").c_str()));
    EXPECT_FALSE(PathExists((walked + "/cloud").c_str()));
    EXPECT_TRUE(IsFolder(walked.c_str()));

    // A top folder that is a link is refused whole.
    const std::string tree = folder / "tree";
    ASSERT_TRUE(CreateFolder(tree.c_str()));
    folder.WriteFile("tree/f.txt", "5");
    EXPECT_FALSE(detail::RemoveFolderTreeWith(tree.c_str(), &PretendedKind));
    EXPECT_EQ(ScratchFolder::ReadFile(tree + "/f.txt"), "5");

    // Asked of the system itself, the same folders all go.
    EXPECT_TRUE(RemoveFolderTree(walked.c_str()));
    EXPECT_FALSE(PathExists(walked.c_str()));
    EXPECT_TRUE(RemoveFolderTree(tree.c_str()));
    EXPECT_FALSE(RemoveFolderTree(tree.c_str()));
    EXPECT_FALSE(RemoveFolderTree(folder.WriteFile("plain", "x").c_str()));
    EXPECT_FALSE(RemoveFolderTree(nullptr));
}

// A junction from `link` to the folder `target`; false where the system makes
// none (wine).
bool MakeJunction(const std::string& target, const std::string& link) {
    const std::wstring linkPath = ScratchFolder::PathOf(link).wstring();
    if (!CreateDirectoryW(linkPath.c_str(), nullptr)) return false;
    const HANDLE point = CreateFileW(linkPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr);
    if (point == INVALID_HANDLE_VALUE) return false;
    std::wstring substitute = L"\\??\\" + ScratchFolder::PathOf(target).wstring();
    std::replace(substitute.begin(), substitute.end(), L'/', L'\\');
    const auto bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // The mount-point layout: tag, data length, reserved; then the offsets
    // and lengths of the substitute and print names, and the names.
    std::vector<unsigned char> data(16 + bytes + 2 * sizeof(wchar_t), 0);
    const WORD header[] = {0, bytes, static_cast<WORD>(bytes + sizeof(wchar_t)), 0};
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const auto dataLength = static_cast<WORD>(data.size() - 8);
    std::memcpy(data.data(), &tag, 4);
    std::memcpy(data.data() + 4, &dataLength, 2);
    std::memcpy(data.data() + 8, header, sizeof header);
    std::memcpy(data.data() + 16, substitute.c_str(), bytes);
    DWORD returned = 0;
    const BOOL made = DeviceIoControl(point, FSCTL_SET_REPARSE_POINT, data.data(),
                                      static_cast<DWORD>(data.size()), nullptr, 0, &returned,
                                      nullptr);
    CloseHandle(point);
    if (!made) RemoveDirectoryW(linkPath.c_str());
    return made != 0;
}

TEST(WindowsFileSystem, JunctionsAreLinks) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string outside = folder / "outside";
    ASSERT_TRUE(CreateFolder(outside.c_str()));
    folder.WriteFile("outside/keep.txt", "1");
    const std::string tree = folder / "tree";
    ASSERT_TRUE(CreateFolder(tree.c_str()));
    const std::string junction = tree + "/junction";
    if (!MakeJunction(outside, junction)) GTEST_SKIP() << "the system makes no junctions";

    EXPECT_TRUE(IsFolder(junction.c_str()));
    EXPECT_FALSE(IsFolderNotLink(junction.c_str()));
    FolderReader reader;
    ASSERT_TRUE(reader.Open(tree.c_str()));
    while (reader.Next()) {
        if (std::strcmp(reader.EntryName(), "junction") == 0) {
            EXPECT_FALSE(reader.EntryIsFolder());
        }
    }
    reader.Close();

    EXPECT_FALSE(RemoveFolderTree(junction.c_str()));
    ASSERT_TRUE(RemoveFolderTree(tree.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(outside + "/keep.txt"), "1");
}

}  // namespace
}  // namespace rezida::platform
