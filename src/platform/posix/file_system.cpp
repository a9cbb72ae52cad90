/*
 * Answers path queries, changes the file system and lists folders through POSIX calls, reporting
 * failure by return value; null paths are refused. Queries by stat follow symbolic links, those by
 * lstat judge the link itself, and tree removal does not descend into links. A folder reader owns
 * one listing: Open it, then call Next until false; the current name lives in the reader until the
 * next step or Close.
 */
#include "platform/file_system.h"

#include "platform/name_pattern.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rezida::platform {

// Leaves status untouched on failure. Times are whole seconds since 1970; the nanosecond parts are
// dropped.
bool StatPath(const char* path, PathStatus& status) {
    struct stat record {};
    if (path == nullptr || stat(path, &record) != 0) return false;
    status.size = static_cast<std::int64_t>(record.st_size);
    status.modifiedTime = static_cast<std::int64_t>(record.st_mtim.tv_sec);
    status.accessTime = static_cast<std::int64_t>(record.st_atim.tv_sec);
    status.isFolder = S_ISDIR(record.st_mode);
    status.isFile = S_ISREG(record.st_mode);
    // The owner's permission bit only, which does not tell whether this process may write.
    status.ownerCanWrite = (record.st_mode & S_IWUSR) != 0;
    return true;
}

bool PathExists(const char* path) {
    struct stat record {};
    return path != nullptr && stat(path, &record) == 0;
}

bool IsFolder(const char* path) {
    struct stat record {};
    return path != nullptr && stat(path, &record) == 0 && S_ISDIR(record.st_mode);
}

bool IsFolderNotLink(const char* path) {
    struct stat record {};
    return path != nullptr && lstat(path, &record) == 0 && S_ISDIR(record.st_mode);
}

bool IsFileNotLink(const char* path) {
    struct stat record {};
    return path != nullptr && lstat(path, &record) == 0 && S_ISREG(record.st_mode);
}

// Device and inode together identify a file, so two spellings, symbolic links or hard links of one
// file match; a path that cannot be looked up gives false.
bool IsSameFile(const char* a, const char* b) {
    struct stat first {};
    struct stat second {};
    return a != nullptr && b != nullptr && stat(a, &first) == 0 && stat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool RemoveFile(const char* path) { return path != nullptr && unlink(path) == 0; }

bool RenameFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // These two errors can mean that the flag is unsupported; others, such as EEXIST for a taken
    // target, are final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: a hard link is made only
    // when the target is free, which keeps the promise; the old name then goes.
    if (link(from, to) != 0) return false;
    // If the old name cannot go, the new one is taken back so that the file does not keep both.
    if (unlink(from) != 0) {
        unlink(to);
        return false;
    }
    return true;
}

// Both times are always written, in seconds since 1970 with zero nanoseconds.
bool SetFileTimes(const char* path, std::int64_t accessTime, std::int64_t modifiedTime) {
    if (path == nullptr) return false;
    timespec times[2]{};
    times[0].tv_sec = static_cast<time_t>(accessTime);
    times[1].tv_sec = static_cast<time_t>(modifiedTime);
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

bool CreateFolder(const char* path) { return path != nullptr && mkdir(path, 0777) == 0; }

bool RemoveFolder(const char* path) { return path != nullptr && rmdir(path) == 0; }

bool EntryNamesMatch(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    // A zero length is settled before memcmp, so null pointers may come with empty names.
    return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

bool EntryNameMatchesPattern(const char* name, const char* pattern) {
    if (name == nullptr || pattern == nullptr) return false;
    return detail::MatchesPattern(name, pattern, [](char a, char b) { return a == b; });
}

std::FILE* OpenStdio(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

FolderReader::~FolderReader() { Close(); }

namespace {

DIR* ListingOf(void* folder) { return static_cast<DIR*>(folder); }

}  // namespace

// Closes any earlier listing first, so a reader can be reused; a failed open leaves it empty.
bool FolderReader::Open(const char* path) {
    Close();
    if (path == nullptr) return false;
    folder_ = opendir(path);
    return folder_ != nullptr;
}

// False means there is no current entry; the end of the listing and a read error look alike. The
// dot entries are passed on as readdir gives them, so callers must expect them.
bool FolderReader::Next() {
    name_ = nullptr;
    isFolder_ = false;
    if (folder_ == nullptr) return false;
    const dirent* entry = readdir(ListingOf(folder_));
    if (entry == nullptr) return false;
    // The listing may reuse its entry at the next read; the name is kept
    // where the contract says it lives.
    const std::size_t length = std::strlen(entry->d_name);
    if (length >= sizeof entry_.bytes) return false;
    std::memcpy(entry_.bytes, entry->d_name, length + 1);
    name_ = reinterpret_cast<const char*>(entry_.bytes);
    if (entry->d_type == DT_UNKNOWN) {
        // Some file systems leave the kind out of the listing.
        struct stat record {};
        // A link to a folder is not followed, which agrees with d_type, where it appears as
        // DT_LNK.
        isFolder_ = fstatat(dirfd(ListingOf(folder_)), entry->d_name, &record, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(record.st_mode);
    } else {
        isFolder_ = entry->d_type == DT_DIR;
    }
    return true;
}

void FolderReader::Close() {
    if (folder_ != nullptr) closedir(ListingOf(folder_));
    folder_ = nullptr;
    name_ = nullptr;
    isFolder_ = false;
}

const char* TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
    return folder;
}

// Leaves an empty file under the name written into the template; removing it is up to the caller.
bool CreateTempFile(char* pathTemplate) {
    if (pathTemplate == nullptr) return false;
    const int descriptor = mkostemp(pathTemplate, O_CLOEXEC);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

// Returns the length without the terminator, kTextTooLong when the buffer is missing or too small,
// or 0 for other failures.
std::size_t CurrentFolder(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    if (getcwd(buffer, size) == nullptr) return errno == ERANGE ? kTextTooLong : 0;
    return std::strlen(buffer);
}

bool SetCurrentFolder(const char* path) { return path != nullptr && chdir(path) == 0; }

// Replaces an existing target in one step, unlike RenameFile, which refuses it; a move between two
// file systems fails.
bool ReplaceFile(const char* from, const char* to) {
    return from != nullptr && to != nullptr && std::rename(from, to) == 0;
}

bool CreateTempFolder(char* pathTemplate) {
    return pathTemplate != nullptr && mkdtemp(pathTemplate) != nullptr;
}

namespace {

// O_NOFOLLOW makes the open fail on a symbolic link, so a removal cannot wander into the folder it
// points to.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empties the open folder: files and links are unlinked, folders emptied
// through their own descriptors and removed. Failures are left to the final
// removal of the top folder, which then fails.
void EmptyFolder(int folder) {
    // On success the listing owns the descriptor and closedir closes it; only on failure must it
    // be closed here.
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // Anything but a folder goes first; a folder refuses a plain unlink.
        if (unlinkat(folder, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
        // The name resolves against the open parent, so a rename further up during the walk does
        // not redirect it.
        const int child = openat(folder, name, kFolderFlags);
        if (child < 0) continue;
        // The call closes child in either case, so the descriptor must not be used afterwards.
        EmptyFolder(child);
        (void)unlinkat(folder, name, AT_REMOVEDIR);
    }
    closedir(listing);
}

}  // namespace

// Fails at once if path is a link or no folder. After a later failure, entries already deleted
// stay deleted.
bool RemoveFolderTree(const char* path) {
    if (path == nullptr) return false;
    const int folder = open(path, kFolderFlags);
    if (folder < 0) return false;
    EmptyFolder(folder);
    return rmdir(path) == 0;
}

std::size_t ModulePath(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return kTextTooLong;
    // With size 16, a returned length of 15 leaves index 15 for the terminator, while 16 counts as
    // too long.
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    if (length <= 0) return 0;
    // readlink fills the buffer without a terminator and cannot tell a
    // cut text from one that fits exactly: keep one byte free to know.
    if (static_cast<std::size_t>(length) >= size) return kTextTooLong;
    buffer[length] = '\0';
    return static_cast<std::size_t>(length);
}

}  // namespace rezida::platform
