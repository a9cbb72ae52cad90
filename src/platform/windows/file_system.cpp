#include "platform/file_system.h"

#include "platform/random.h"
#include "platform/windows/windows_api.h"

#include <cstring>
#include <cwchar>

namespace rezida::platform {
namespace detail {

std::size_t NarrowInto(const wchar_t* text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    if (static_cast<std::size_t>(needed) > size) return kTextTooLong;
    const int made =
        WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, needed, nullptr, nullptr);
    if (made <= 0) return 0;
    return static_cast<std::size_t>(made - 1);
}

bool FillTemplate(char* pathTemplate) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t length = std::strlen(pathTemplate);
    if (length < 6 || std::strcmp(pathTemplate + length - 6, "XXXXXX") != 0) return false;
    unsigned char random[6];
    if (!FillSecureRandom(random, sizeof random)) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        pathTemplate[length - 6 + i] = kAlphabet[random[i] % (sizeof kAlphabet - 1)];
    }
    return true;
}

}  // namespace detail

namespace {

using detail::WidePath;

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

// What the system knows of the file or folder a path reaches, links followed.
bool QueryPath(const char* path, BY_HANDLE_FILE_INFORMATION& information) {
    const WidePath wide(path);
    if (!wide.Ok()) return false;
    // No access asked: the query works on files that others hold open.
    const HANDLE file = CreateFileW(wide.Text(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool read = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return read;
}

DWORD AttributesOf(const char* path) {
    const WidePath wide(path);
    return wide.Ok() ? GetFileAttributesW(wide.Text()) : INVALID_FILE_ATTRIBUTES;
}

bool IsFolderEntry(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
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

bool IsFolderNotLink(const char* path) {
    if (path == nullptr) return false;
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && IsFolderEntry(attributes);
}

bool IsFileNotLink(const char* path) {
    if (path == nullptr) return false;
    // Links, junctions and other reparse points are not files themselves.
    constexpr DWORD kNotAFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotAFile) == 0;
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
    const WidePath wide(path);
    if (!wide.Ok() || accessTime < -11644473600LL || modifiedTime < -11644473600LL) return false;
    const HANDLE file = CreateFileW(wide.Text(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    const detail::WideText<1024> first(a, aLength);
    const detail::WideText<1024> second(b, bLength);
    if (!first.Ok() || !second.Ok()) {
        return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
    }
    return CompareStringOrdinal(first.Text(), static_cast<int>(first.Length()), second.Text(),
                                static_cast<int>(second.Length()), TRUE) == CSTR_EQUAL;
}

std::FILE* OpenStdio(const char* path, const char* mode) {
    const WidePath wide(path);
    const detail::WideText<16> wideMode(mode);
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
    state.isFolder = IsFolderEntry(found.dwFileAttributes);
    return true;
}

}  // namespace

FolderReader::~FolderReader() { Close(); }

bool FolderReader::Open(const char* path) {
    Close();
    if (path == nullptr) return false;
    const WidePath wide(path);
    if (!wide.Ok()) return false;
    // The listing asks for every entry of the folder: "<path>\*".
    wchar_t pattern[detail::kWidePathUnits];
    const std::size_t length = std::wcslen(wide.Text());
    if (length == 0 || length + 3 > detail::kWidePathUnits) return false;
    std::wmemcpy(pattern, wide.Text(), length);
    std::size_t end = length;
    if (pattern[end - 1] != L'\\' && pattern[end - 1] != L'/') pattern[end++] = L'\\';
    pattern[end++] = L'*';
    pattern[end] = L'\0';
    WIN32_FIND_DATAW found{};
    const HANDLE listing = FindFirstFileExW(pattern, FindExInfoBasic, &found,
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

// Empties the folder whose path fills path[0..length): files go, folders are
// emptied and removed, and a link or junction met on the way is removed as
// itself, never walked into. Failures are left to the final removal of the
// top folder, which then fails.
void EmptyFolder(wchar_t* path, std::size_t length) {
    if (length + 3 > detail::kWidePathUnits) return;
    path[length] = L'\\';
    path[length + 1] = L'*';
    path[length + 2] = L'\0';
    WIN32_FIND_DATAW found{};
    const HANDLE listing = FindFirstFileExW(path, FindExInfoBasic, &found, FindExSearchNameMatch,
                                            nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* name = found.cFileName;
        if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
        const std::size_t nameLength = std::wcslen(name);
        if (length + 1 + nameLength + 1 > detail::kWidePathUnits) continue;
        std::wmemcpy(path + length + 1, name, nameLength + 1);
        const DWORD attributes = found.dwFileAttributes;
        if (IsFolderEntry(attributes)) {
            EmptyFolder(path, length + 1 + nameLength);
            path[length + 1 + nameLength] = L'\0';
            RemoveDirectoryW(path);
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveDirectoryW(path);  // a link to a folder goes as a link
        } else {
            // A read-only file still goes, as an unlink takes it elsewhere.
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
            }
            DeleteFileW(path);
        }
    } while (FindNextFileW(listing, &found) != 0);
    FindClose(listing);
    path[length] = L'\0';
}

}  // namespace

bool RemoveFolderTree(const char* path) {
    if (!IsFolderNotLink(path)) return false;
    const WidePath wide(path);
    if (!wide.Ok()) return false;
    wchar_t walk[detail::kWidePathUnits];
    std::size_t length = std::wcslen(wide.Text());
    std::wmemcpy(walk, wide.Text(), length + 1);
    while (length > 1 && (walk[length - 1] == L'\\' || walk[length - 1] == L'/')) {
        walk[--length] = L'\0';
    }
    EmptyFolder(walk, length);
    return RemoveDirectoryW(wide.Text()) != 0;
}

std::size_t CurrentFolder(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    wchar_t wide[detail::kWidePathUnits];
    const DWORD length = GetCurrentDirectoryW(detail::kWidePathUnits, wide);
    if (length == 0 || length >= detail::kWidePathUnits) return 0;
    return detail::NarrowInto(wide, buffer, size);
}

bool SetCurrentFolder(const char* path) {
    const WidePath wide(path);
    return wide.Ok() && SetCurrentDirectoryW(wide.Text()) != 0;
}

std::size_t ModulePath(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    wchar_t wide[detail::kWidePathUnits];
    const DWORD length = GetModuleFileNameW(nullptr, wide, detail::kWidePathUnits);
    if (length == 0 || length >= detail::kWidePathUnits) return 0;
    return detail::NarrowInto(wide, buffer, size);
}

}  // namespace rezida::platform
