// Files and folders by path, the temporary folder, the current folder and the
// path of the running program: the few system calls of this kind the library
// makes (on Windows: CreateFileW and the queries of an open handle,
// DeleteFileW, MoveFileExW, CreateDirectoryW, RemoveDirectoryW,
// FindFirstFileW and its kin, GetTempPathW, the current-directory pair and
// GetModuleFileName). Paths are UTF-8; where the system's calls take UTF-16
// they are converted on the way. On Windows a path that reaches MAX_PATH
// once made absolute goes to the system in its long form ("\\?\C:\...",
// "\\?\UNC\..."), so that paths up to the system's 32,767 units work
// without the host's opt-in to long paths; a relative one is then resolved
// against the current folder first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/opaque_storage.h"

namespace rezida::platform {

// What the system reports about a path (links followed). Times are seconds
// since 1970.
struct PathStatus {
    std::int64_t size = 0;
    std::int64_t modifiedTime = 0;
    std::int64_t accessTime = 0;
    bool isFolder = false;
    bool isFile = false;
    bool ownerCanWrite = false;
};

[[nodiscard]] bool StatPath(const char* path, PathStatus& status);
bool PathExists(const char* path);
// A folder, reached through links.
bool IsFolder(const char* path);
// A folder itself, not a link to one: only such a folder is emptied by a
// recursive removal, so that removing a tree never reaches through a link
// into a folder that lies outside it.
bool IsFolderNotLink(const char* path);
// A file itself: not a folder, and not a link (to a file or anything else),
// so that a caller removing files it owns never removes one that only
// points elsewhere.
bool IsFileNotLink(const char* path);

// Both paths reach one and the same file (links followed).
bool IsSameFile(const char* a, const char* b);

[[nodiscard]] bool RemoveFile(const char* path);
// Renames or moves a file; never replaces an existing target.
[[nodiscard]] bool RenameFile(const char* from, const char* to);
// Renames a file over the target in one step: a file or link of that name is
// replaced (a link itself, never what it points to), so the target is either
// the old file or the new one, never missing. Folders are not replaced.
[[nodiscard]] bool ReplaceFile(const char* from, const char* to);
[[nodiscard]] bool SetFileTimes(const char* path, std::int64_t accessTime,
                                std::int64_t modifiedTime);
// True when the folder was created, false when it could not be (an existing
// folder included: callers that accept one test for it).
[[nodiscard]] bool CreateFolder(const char* path);
// Removes an empty folder.
[[nodiscard]] bool RemoveFolder(const char* path);

// Whether two entry names (not zero-terminated) name the same entry of a
// folder. On POSIX names are compared byte for byte (file names are
// case-sensitive there); Windows ignores case.
bool EntryNamesMatch(const char* a, std::size_t aLength, const char* b, std::size_t bLength);

// Whether an entry name matches a pattern in which '*' stands for any run of
// characters (none included) and '?' for one, compared as the system's own
// search compares names: byte for byte on POSIX, where a '?' is one byte; on
// Windows ignoring case by the file system's rule, as EntryNamesMatch does,
// with a '?' for one UTF-16 unit.
bool EntryNameMatchesPattern(const char* name, const char* pattern);

// The C runtime's fopen with the caller's mode text; null on failure.
std::FILE* OpenStdio(const char* path, const char* mode);

// Walks the entries of one folder, "." and ".." included, in the order the
// system gives them.
class FolderReader {
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens the folder; false when it cannot be listed.
    [[nodiscard]] bool Open(const char* path);
    // Moves to the next entry; false at the end (or on a read error).
    [[nodiscard]] bool Next();
    void Close();
    bool IsOpen() const { return folder_ != nullptr; }

    // The current entry: valid after a successful Next, until the next call.
    const char* EntryName() const { return name_; }
    // The entry is a folder itself; a link to a folder is not one.
    bool EntryIsFolder() const { return isFolder_; }

private:
    void* folder_ = nullptr;  // the system's listing
    const char* name_ = nullptr;
    bool isFolder_ = false;
    // The current entry as this layer keeps it: its UTF-8 name (a name of at
    // most 255 UTF-16 units takes at most three bytes a unit) and what the
    // system's listing holds besides.
    detail::OpaqueStorage<784> entry_;
};

// The folder for temporary files: on POSIX TMPDIR when set and not empty,
// else "/tmp"; on Windows what GetTempPathW gives, without its final
// separator. The text belongs to the environment (POSIX) or to a per-thread
// buffer (Windows); copy it before changing the environment or asking again.
const char* TempFolder();

// Creates a new empty file from a template ending in "XXXXXX", which is
// replaced in place by unpredictable characters. The file is created
// exclusively and readable only by its owner, so no other process can have
// made or can take over that name. False when no file could be made.
[[nodiscard]] bool CreateTempFile(char* pathTemplate);
// The same for a new empty folder, open only to its owner.
[[nodiscard]] bool CreateTempFolder(char* pathTemplate);

// Deletes the folder and everything in it; true when the folder itself went.
// The tree is walked through folder descriptors (handles on Windows, each
// entry opened relative to its folder's), never by path, and no link is
// followed: a link met on the way (or swapped in for a folder while the walk
// runs) is removed as a link or left in place, never walked into. What each
// opened entry is decides, not what the listing said. A path that is not a
// folder itself (a link to one included) is refused. On Windows the links
// are symbolic links and junctions; a folder with any other reparse point
// (cloud files, deduplication) holds its entries itself and is walked.
[[nodiscard]] bool RemoveFolderTree(const char* path);

// Texts of unbounded length go into the caller's buffer. The result is the
// text's length (the buffer holds the text and its terminator), or
// kTextTooLong when the buffer is too small and a larger one should be tried,
// or 0 when the system gives no text.
inline constexpr std::size_t kTextTooLong = static_cast<std::size_t>(-1);

std::size_t CurrentFolder(char* buffer, std::size_t size);
[[nodiscard]] bool SetCurrentFolder(const char* path);
// The full path of the running program's executable.
std::size_t ModulePath(char* buffer, std::size_t size);

}  // namespace rezida::platform
