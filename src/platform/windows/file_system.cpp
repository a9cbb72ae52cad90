#include "platform/file_system.h"

#include "platform/name_pattern.h"
#include "platform/windows/windows_api.h"

#include <winternl.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>

namespace rezida::platform {

namespace {

using detail::WideBuffer;
using detail::WidePath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Seconds since 1970 of a file time (100-nanosecond units since 1601).
std::int64_t UnixSeconds(const FILETIME& time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
}

FILETIME FileTimeOf(std::int64_t unixSeconds) {
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000u;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// Opens what a path names with the access asked; a link at its end is opened
// itself when `followLink` is false.
HANDLE OpenPath(const char* path, DWORD access, bool followLink) {
    const WidePath wide(path);
    if (!wide.Ok()) return INVALID_HANDLE_VALUE;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(wide.Text(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// What the system knows of the file or folder a path reaches, links followed.
bool QueryPath(const char* path, BY_HANDLE_FILE_INFORMATION& information) {
    // No access asked: the query works on files that others hold open.
    const HANDLE file = OpenPath(path, 0, true);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool read = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return read;
}

}  // namespace

bool StatPath(const char* path, PathStatus& status) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (path == nullptr || !QueryPath(path, information)) return false;
    status.size = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    status.modifiedTime = UnixSeconds(information.ftLastWriteTime);
    status.accessTime = UnixSeconds(information.ftLastAccessTime);
    status.isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.isFile = !status.isFolder && (information.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    status.ownerCanWrite = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    return true;
}

bool PathExists(const char* path) {
    BY_HANDLE_FILE_INFORMATION information{};
    return path != nullptr && QueryPath(path, information);
}

bool IsFolder(const char* path) {
    BY_HANDLE_FILE_INFORMATION information{};
    return path != nullptr && QueryPath(path, information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// What a reparse point is, asked of the point itself: only its tag tells a
// link from an entry that keeps its contents itself.
bool QueryPointKind(const WidePath& wide, FILE_ATTRIBUTE_TAG_INFO& kind) {
    const HANDLE point = CreateFileW(wide.Text(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr);
    if (point == INVALID_HANDLE_VALUE) return false;
    const bool known = detail::QueryHandleKind(point, kind);
    CloseHandle(point);
    return known;
}

}  // namespace

bool IsFolderNotLink(const char* path) {
    if (path == nullptr) return false;
    const WidePath wide(path);
    if (!wide.Ok()) return false;
    const DWORD attributes = GetFileAttributesW(wide.Text());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    FILE_ATTRIBUTE_TAG_INFO kind{};
    return QueryPointKind(wide, kind) && detail::IsFolderEntry(kind.FileAttributes, kind.ReparseTag);
}

bool IsFileNotLink(const char* path) {
    if (path == nullptr) return false;
    const WidePath wide(path);
    if (!wide.Ok()) return false;
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = GetFileAttributesW(wide.Text());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotAFile) != 0) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    FILE_ATTRIBUTE_TAG_INFO kind{};
    return QueryPointKind(wide, kind) && (kind.FileAttributes & kNotAFile) == 0 &&
           !detail::ReparseTagIsLink(kind.ReparseTag);
}

bool IsSameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return a != nullptr && b != nullptr && QueryPath(a, first) && QueryPath(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool RemoveFile(const char* path) {
    const WidePath wide(path);
    return wide.Ok() && DeleteFileW(wide.Text()) != 0;
}

bool RenameFile(const char* from, const char* to) {
    const WidePath wideFrom(from);
    const WidePath wideTo(to);
    return wideFrom.Ok() && wideTo.Ok() && MoveFileExW(wideFrom.Text(), wideTo.Text(), 0) != 0;
}

bool ReplaceFile(const char* from, const char* to) {
    const WidePath wideFrom(from);
    const WidePath wideTo(to);
    return wideFrom.Ok() && wideTo.Ok() &&
           MoveFileExW(wideFrom.Text(), wideTo.Text(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool SetFileTimes(const char* path, std::int64_t accessTime, std::int64_t modifiedTime) {
    if (accessTime < -11644473600LL || modifiedTime < -11644473600LL) return false;
    const HANDLE file = OpenPath(path, FILE_WRITE_ATTRIBUTES, true);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME access = FileTimeOf(accessTime);
    const FILETIME modified = FileTimeOf(modifiedTime);
    const bool set = SetFileTime(file, nullptr, &access, &modified) != 0;
    CloseHandle(file);
    return set;
}

bool CreateFolder(const char* path) {
    const WidePath wide(path);
    return wide.Ok() && CreateDirectoryW(wide.Text(), nullptr) != 0;
}

bool RemoveFolder(const char* path) {
    const WidePath wide(path);
    return wide.Ok() && RemoveDirectoryW(wide.Text()) != 0;
}

bool EntryNamesMatch(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    // The file system ignores case by the ordinal rule of its upper-case table.
    const detail::WideText first(a, aLength);
    const detail::WideText second(b, bLength);
    if (!first.Ok() || !second.Ok() || first.Length() > INT_MAX || second.Length() > INT_MAX) {
        return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
    }
    return CompareStringOrdinal(first.Text(), static_cast<int>(first.Length()), second.Text(),
                                static_cast<int>(second.Length()), TRUE) == CSTR_EQUAL;
}

bool EntryNameMatchesPattern(const char* name, const char* pattern) {
    if (name == nullptr || pattern == nullptr) return false;
    const detail::WideText wideName(name);
    const detail::WideText widePattern(pattern);
    if (!wideName.Ok() || !widePattern.Ok()) {
        return detail::MatchesPattern(name, pattern, [](char a, char b) { return a == b; });
    }
    // The system's search ignores case by the file system's upper-case
    // table; ASCII letters, the usual case, are folded here.
    const auto same = [](wchar_t a, wchar_t b) {
        if (a == b) return true;
        if (a < 0x80 && b < 0x80) {
            const auto upper = [](wchar_t unit) {
                return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - 0x20) : unit;
            };
            return upper(a) == upper(b);
        }
        return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
    };
    return detail::MatchesPattern(wideName.Text(), widePattern.Text(), same);
}

std::FILE* OpenStdio(const char* path, const char* mode) {
    const WidePath wide(path);
    const detail::WideText wideMode(mode);
    if (!wide.Ok() || !wideMode.Ok()) return nullptr;
    return _wfopen(wide.Text(), wideMode.Text());
}

namespace {

// What the reader keeps of the entry it has: the listing hands the first
// entry out when it is opened, before Next asks for it.
struct EntryState {
    char name[768];
    bool pending;
    bool isFolder;
};

// Keeps the listing's entry as the current one; false when its name does not
// fit the room of the contract.
bool TakeEntry(EntryState& state, const WIN32_FIND_DATAW& found) {
    const std::size_t length = detail::NarrowInto(found.cFileName, state.name, sizeof state.name);
    if (length == 0 || length == kTextTooLong) return false;
    // The listing gives the tag of a reparse point in its first reserved word.
    state.isFolder = detail::IsFolderEntry(found.dwFileAttributes, found.dwReserved0);
    return true;
}

}  // namespace

FolderReader::~FolderReader() { Close(); }

bool FolderReader::Open(const char* path) {
    Close();
    if (path == nullptr || path[0] == '\0') return false;
    // The listing asks for every entry of the folder: "<path>\*".
    const WidePath pattern(path, L"*");
    if (!pattern.Ok()) return false;
    WIN32_FIND_DATAW found{};
    const HANDLE listing = FindFirstFileExW(pattern.Text(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) return false;
    EntryState* state = detail::PlaceState<EntryState>(entry_);
    state->pending = TakeEntry(*state, found);
    folder_ = listing;
    return true;
}

bool FolderReader::Next() {
    name_ = nullptr;
    isFolder_ = false;
    if (folder_ == nullptr) return false;
    EntryState* state = detail::StateOf<EntryState>(entry_);
    if (!state->pending) {
        WIN32_FIND_DATAW found{};
        do {
            if (FindNextFileW(static_cast<HANDLE>(folder_), &found) == 0) return false;
        } while (!TakeEntry(*state, found));
    }
    state->pending = false;
    name_ = state->name;
    isFolder_ = state->isFolder;
    return true;
}

void FolderReader::Close() {
    if (folder_ != nullptr) FindClose(static_cast<HANDLE>(folder_));
    folder_ = nullptr;
    name_ = nullptr;
    isFolder_ = false;
}

const char* TempFolder() {
    thread_local char folder[(MAX_PATH + 2) * 3];
    wchar_t wide[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, wide);
    if (length == 0 || length > MAX_PATH + 1) return ".";
    // The system ends the folder with a separator; the layer's paths do not.
    if (length > 3 && (wide[length - 1] == L'\\' || wide[length - 1] == L'/')) {
        wide[length - 1] = L'\0';
    }
    const std::size_t made = detail::NarrowInto(wide, folder, sizeof folder);
    if (made == 0 || made == kTextTooLong) return ".";
    return folder;
}

bool CreateTempFile(char* pathTemplate) {
    if (pathTemplate == nullptr) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!detail::FillTemplate(pathTemplate)) return false;
        const WidePath wide(pathTemplate);
        if (!wide.Ok()) return false;
        const HANDLE file = CreateFileW(wide.Text(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
        std::memcpy(pathTemplate + std::strlen(pathTemplate) - 6, "XXXXXX", 6);
    }
    return false;
}

bool CreateTempFolder(char* pathTemplate) {
    if (pathTemplate == nullptr) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!detail::FillTemplate(pathTemplate)) return false;
        const WidePath wide(pathTemplate);
        if (!wide.Ok()) return false;
        if (CreateDirectoryW(wide.Text(), nullptr) != 0) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
        std::memcpy(pathTemplate + std::strlen(pathTemplate) - 6, "XXXXXX", 6);
    }
    return false;
}

namespace {

// The information class that deletes with POSIX semantics (the name goes at
// once, even while others hold the file open), which this toolchain's
// headers name only for later versions; it follows the last one they name.
constexpr auto kFileDispositionInfoEx =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 1);

// Deletes what an open handle stands for, itself: a link goes as a link.
bool DeleteByHandle(HANDLE handle, DWORD attributes) {
    // A read-only file still goes, as an unlink takes it elsewhere.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        FILE_BASIC_INFO basic{};  // times of zero stay as they are
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        (void)SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE |
                                   FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
    if (SetFileInformationByHandle(handle, kFileDispositionInfoEx, &posix, sizeof posix) != 0) {
        return true;
    }
    // Older systems and other file systems delete when the last handle closes.
    FILE_DISPOSITION_INFO onClose{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &onClose, sizeof onClose) != 0;
}

// Opens the entry `name` of an open folder, relative to the folder's handle:
// no path is parsed, so nothing above the folder can redirect it, and a link
// is opened itself. Null when it cannot be opened.
HANDLE OpenEntry(HANDLE folder, const wchar_t* name, std::size_t nameBytes, ACCESS_MASK access) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name);
    text.Length = static_cast<USHORT>(nameBytes);
    text.MaximumLength = static_cast<USHORT>(nameBytes);
    OBJECT_ATTRIBUTES attributes;
    // The name comes from the folder's own listing: matched as it is.
    InitializeObjectAttributes(&attributes, &text, 0, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE entry = nullptr;
    const NTSTATUS opened =
        NtCreateFile(&entry, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, kShareAll,
                     FILE_OPEN,
                     FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                         FILE_SYNCHRONOUS_IO_NONALERT,
                     nullptr, 0);
    return opened >= 0 ? entry : nullptr;
}

// One open folder of the walk, with what is left of its last listing.
struct Level {
    Level* parent;
    HANDLE folder;
    DWORD next;  // offset of the next entry, or kRefill
    bool ended;
    alignas(8) unsigned char listing[2048];  // room for three entries of the longest name
};

constexpr DWORD kRefill = 0xFFFFFFFFu;

Level* PushLevel(HANDLE folder, Level* parent) {
    auto* level = static_cast<Level*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Level)));
    if (level == nullptr) return nullptr;
    level->parent = parent;
    level->folder = folder;
    level->next = kRefill;
    level->ended = false;
    return level;
}

Level* PopLevel(Level* level) {
    Level* parent = level->parent;
    HeapFree(GetProcessHeap(), 0, level);
    return parent;
}

// The next entry of the folder, listed through its handle; null at the end.
const FILE_FULL_DIR_INFO* NextEntry(Level& level) {
    constexpr DWORD kHeader = offsetof(FILE_FULL_DIR_INFO, FileName);
    if (level.next == kRefill) {
        if (level.ended || GetFileInformationByHandleEx(level.folder, FileFullDirectoryInfo,
                                                        level.listing,
                                                        sizeof level.listing) == 0) {
            level.ended = true;
            return nullptr;
        }
        level.next = 0;
    }
    const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(level.listing + level.next);
    const DWORD step = entry->NextEntryOffset;
    level.next = step == 0 || level.next + step + kHeader > sizeof level.listing
                     ? kRefill
                     : level.next + step;
    return entry;
}

// Empties the open folder: files and links go as themselves, folders are
// emptied through their own handles and then go. The walk keeps its levels
// on the heap, so a deep tree takes no stack. Failures are left to the
// final removal of the top folder, which then fails.
void EmptyFolder(HANDLE top, detail::HandleKindQuery query) {
    Level* level = PushLevel(top, nullptr);
    while (level != nullptr) {
        const FILE_FULL_DIR_INFO* entry = NextEntry(*level);
        if (entry == nullptr) {
            if (level->parent != nullptr) {
                (void)DeleteByHandle(level->folder, FILE_ATTRIBUTE_DIRECTORY);
                CloseHandle(level->folder);
            }
            level = PopLevel(level);
            continue;
        }
        const wchar_t* name = entry->FileName;
        const std::size_t nameBytes = entry->FileNameLength;
        if ((nameBytes == 2 && name[0] == L'.') ||
            (nameBytes == 4 && name[0] == L'.' && name[1] == L'.')) {
            continue;
        }
        const bool listedFolder = (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES;
        if (listedFolder) access |= FILE_LIST_DIRECTORY;
        if ((entry->FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) access |= FILE_WRITE_ATTRIBUTES;
        const HANDLE child = OpenEntry(level->folder, name, nameBytes, access);
        if (child == nullptr) continue;
        // What the handle is decides, not what the listing said: the entry
        // may have been swapped for a link since.
        FILE_ATTRIBUTE_TAG_INFO kind{};
        if (!query(child, kind)) {
            CloseHandle(child);
            continue;
        }
        if (listedFolder && detail::IsFolderEntry(kind.FileAttributes, kind.ReparseTag)) {
            if (Level* below = PushLevel(child, level)) {
                level = below;
                continue;
            }
        } else {
            (void)DeleteByHandle(child, kind.FileAttributes);
        }
        CloseHandle(child);
    }
}

}  // namespace

namespace detail {

bool RemoveFolderTreeWith(const char* path, HandleKindQuery query) {
    if (path == nullptr || query == nullptr) return false;
    constexpr DWORD kWalk = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE top = OpenPath(path, kWalk | DELETE, false);
    // A folder that may not go itself is still emptied.
    if (top == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        top = OpenPath(path, kWalk, false);
    }
    if (top == INVALID_HANDLE_VALUE) return false;
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!query(top, kind) || !IsFolderEntry(kind.FileAttributes, kind.ReparseTag)) {
        CloseHandle(top);
        return false;
    }
    EmptyFolder(top, query);
    const bool removed = DeleteByHandle(top, FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(top);
    return removed;
}

}  // namespace detail

bool RemoveFolderTree(const char* path) {
    return detail::RemoveFolderTreeWith(path, &detail::QueryHandleKind);
}

std::size_t CurrentFolder(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    WideBuffer wide;
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(wide.Capacity()), wide.Data());
    // Too small a buffer gives the units needed, terminator included; the
    // folder may change between the two calls.
    for (int attempt = 0; attempt < 3 && length >= wide.Capacity(); ++attempt) {
        if (length > detail::kWidePathUnits || !wide.Reserve(length)) return 0;
        length = GetCurrentDirectoryW(static_cast<DWORD>(wide.Capacity()), wide.Data());
    }
    if (length == 0 || length >= wide.Capacity()) return 0;
    return detail::NarrowInto(wide.Data(), buffer, size);
}

bool SetCurrentFolder(const char* path) {
    const WidePath wide(path);
    return wide.Ok() && SetCurrentDirectoryW(wide.Text()) != 0;
}

std::size_t ModulePath(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    WideBuffer wide;
    for (;;) {
        const DWORD capacity = static_cast<DWORD>(wide.Capacity());
        const DWORD length = GetModuleFileNameW(nullptr, wide.Data(), capacity);
        if (length == 0) return 0;
        // A name cut to the buffer fills it whole.
        if (length < capacity) break;
        if (capacity >= detail::kWidePathUnits || !wide.Reserve(capacity * 2)) return 0;
    }
    return detail::NarrowInto(wide.Data(), buffer, size);
}

}  // namespace rezida::platform
