/*
 * Answers questions about paths and changes files through the platform layer, keeping no state
 * between calls. The size, read-only and time queries each examine the path afresh, so answers
 * from two calls may describe different moments. Duplicate does more work of its own, moving
 * blocks from one open file to another.
 */
#include "foundation/files/file_system.h"

#include <cstring>
#include <memory>

#include "foundation/memory/memory_hooks.h"
#include "platform/file.h"
#include "platform/path_form.h"

namespace rezida {

namespace {

constexpr std::size_t kCopyChunk = 1048576;

}  // namespace

bool FbxFileSystem::StatPath(FbxFileStatus& record, const char* path) {
    return platform::StatPath(path, record);
}

bool FbxFileSystem::Exists(const char* path) {
    // A path longer than the system takes names nothing; it is not handed on.
    return path != nullptr && platform::PathLengthFits(path, std::strlen(path)) &&
           platform::PathExists(path);
}

std::int64_t FbxFileSystem::SizeOf(const char* path) {
    FbxFileStatus status;
    // An empty file gives 0 as well; StatPath tells the two cases apart.
    return platform::StatPath(path, status) ? status.size : 0;
}

bool FbxFileSystem::IsReadOnly(const char* path) {
    FbxFileStatus status;
    // False also covers a path that cannot be examined.
    return platform::StatPath(path, status) && !status.ownerCanWrite;
}

std::int64_t FbxFileSystem::ModifiedTime(const char* path) {
    FbxFileStatus status;
    return platform::StatPath(path, status) ? status.modifiedTime : 0;
}

bool FbxFileSystem::SetTimes(const char* path, std::int64_t time) {
    return platform::SetFileTimes(path, time, time);
}

bool FbxFileSystem::SetTimesRecord(const char* path, const FbxFileTimes& record) {
    return platform::SetFileTimes(path, record.accessTime, record.modifiedTime);
}

bool FbxFileSystem::Remove(const char* path) { return platform::RemoveFile(path); }

bool FbxFileSystem::Rename(const char* from, const char* to) {
    return platform::RenameFile(from, to);
}

bool FbxFileSystem::Replace(const char* from, const char* to) {
    return platform::ReplaceFile(from, to);
}

std::FILE* FbxFileSystem::OpenStdio(const char* path, const char* mode) {
    return platform::OpenStdio(path, mode);
}

bool FbxFileSystem::Duplicate(const char* target, const char* source) {
    // Checked before anything is opened, because opening the target for writing empties it.
    if (!Exists(source) || platform::IsSameFile(target, source)) return false;
    platform::File in;
    platform::File out;
    // The source opens first, so a source that cannot be read leaves the target untouched.
    if (!in.Open(source, platform::FileAccess::Read) ||
        !out.Open(target, platform::FileAccess::Write))
        return false;
    std::unique_ptr<unsigned char, FbxBlockDeleter> chunk(
        static_cast<unsigned char*>(FbxMemoryHooks::Allocate(kCopyChunk)));
    if (chunk == nullptr) return false;
    bool whole = true;
    for (;;) {
        // A file of 2621440 bytes comes as two full chunks, one of 524288, and then 0.
        const std::size_t got = in.Read(chunk.get(), kCopyChunk);
        if (got == 0) break;
        if (out.Write(chunk.get(), got) != got) {
            whole = false;
            break;
        }
    }
    // A read of 0 bytes means the end or an error; only the error state separates them.
    whole = whole && !in.HasError();
    // Bytes still in the stream's buffer go out at Close: its result counts.
    return out.Close() && whole;
}

}  // namespace rezida
