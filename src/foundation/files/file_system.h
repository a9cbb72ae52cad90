// Operations on files by UTF-8 path: existence, size, read-only state,
// times, removal, renaming and copying.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/file_system.h"

namespace rezida {

// What the system reports about a path: size, times in seconds since 1970,
// kind and the owner's write permission.
using FbxFileStatus = platform::PathStatus;

// The two times a file keeps, in seconds since 1970.
struct FbxFileTimes {
    std::int64_t accessTime = 0;
    std::int64_t modifiedTime = 0;
};

class FbxFileSystem {
public:
    // Fills record from the system; false when the path cannot be examined.
    [[nodiscard]] static bool StatPath(FbxFileStatus& record, const char* path);
    // Something (a file or a folder) is found at the path.
    static bool Exists(const char* path);
    // The size in bytes; 0 when the path cannot be examined.
    static std::int64_t SizeOf(const char* path);
    // The path can be examined and its owner may not write it.
    static bool IsReadOnly(const char* path);
    // The modification time; 0 when the path cannot be examined.
    static std::int64_t ModifiedTime(const char* path);
    // Sets both the access and the modification time to time.
    [[nodiscard]] static bool SetTimes(const char* path, std::int64_t time);
    [[nodiscard]] static bool SetTimesRecord(const char* path, const FbxFileTimes& record);
    // Deletes a file (never a folder).
    [[nodiscard]] static bool Remove(const char* path);
    // Renames or moves a file; an existing target is never replaced.
    [[nodiscard]] static bool Rename(const char* from, const char* to);
    // Renames over an existing file in one step (see platform::ReplaceFile).
    [[nodiscard]] static bool Replace(const char* from, const char* to);
    // The C runtime's stream over the path with a C mode text; null on failure.
    static std::FILE* OpenStdio(const char* path, const char* mode);
    // Copies source to target, replacing target's content. False when the
    // source is missing, a file cannot be opened, the copy buffer cannot be
    // had, a read or a write fails (a partial target then stays), or both
    // paths name one file, which would be emptied before it was read.
    [[nodiscard]] static bool Duplicate(const char* target, const char* source);
};

}  // namespace rezida
