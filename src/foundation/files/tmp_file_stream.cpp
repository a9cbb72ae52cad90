/*
 * Forwards stream calls to one temporary file and keeps track of whether that file is open, closed
 * or discarded. Open makes the file and remembers its path, reads and writes need it open, and
 * Discard uses the path to delete it after closing.
 */
#include "foundation/files/tmp_file_stream.h"

#include "foundation/files/file_system.h"
#include "foundation/strings/path_util.h"

namespace rezida {

std::int32_t FbxTmpFileStream::State() {
    if (opened_) return kStateOpen;
    return discarded_ ? kStateDiscarded : kStateClosed;
}

bool FbxTmpFileStream::Open(void* /*streamData*/) {
    if (opened_) return true;
    const FbxCharString folder = FbxPathUtil::TempFolder();
    if (folder.IsBlank()) return false;
    FbxCharString path = FbxPathUtil::TempNameTemplate(folder.Text(), "tolp");
    // The file stays open on the descriptor that made it.
    opened_ = !path.IsBlank() && file_.OpenTemporary(path.Buffer());
    if (!opened_) return false;
    // The path is taken over only after success, so a failed Open leaves an earlier file's path in
    // place for Discard.
    path_.Swap(path);
    return true;
}

bool FbxTmpFileStream::Close() {
    if (opened_) (void)file_.Close();
    opened_ = false;
    discarded_ = false;
    return true;
}

bool FbxTmpFileStream::Discard() {
    // Close comes first because it also clears the discarded flag, which is set again below. A
    // stream that was never opened has a blank path, so nothing is removed, yet it still counts as
    // discarded.
    if (!Close()) return false;
    if (!path_.IsBlank()) (void)FbxFileSystem::Remove(path_.Text());
    path_.Release();
    opened_ = false;
    discarded_ = true;
    return true;
}

std::int32_t FbxTmpFileStream::Write(const void* bytes, std::int32_t count) {
    if (!opened_ || bytes == nullptr || count <= 0) return 0;
    return static_cast<std::int32_t>(file_.Write(bytes, static_cast<std::size_t>(count)));
}

std::int32_t FbxTmpFileStream::Read(void* buffer, std::int32_t count) {
    if (!opened_ || buffer == nullptr || count <= 0) return 0;
    return static_cast<std::int32_t>(file_.Read(buffer, static_cast<std::size_t>(count)));
}

bool FbxTmpFileStream::Seek(std::int64_t offset, std::int32_t origin) {
    if (!opened_) return false;
    switch (origin) {
        case 0: return file_.Seek(offset, platform::SeekOrigin::Begin);
        case 1: return file_.Seek(offset, platform::SeekOrigin::Current);
        case 2: return file_.Seek(offset, platform::SeekOrigin::End);
        default: return false;
    }
}

std::int64_t FbxTmpFileStream::Position() { return file_.Tell(); }

bool FbxTmpFileStream::SeekTo(std::int64_t position) { return Seek(position, 0); }

bool FbxTmpFileStream::Flush() { return opened_ && file_.Flush(); }

}  // namespace rezida
