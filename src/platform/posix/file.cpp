/*
 * Wraps a C stream in a file object that holds at most one at a time: both ways of opening refuse
 * when a stream is present and store theirs only once nothing more can fail. Size and truncation
 * work on the descriptor, so they flush the stream's buffer first. Without a stream these calls
 * report false or -1, while locking and unlocked reading need an open one.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/file_seek.h"

namespace rezida::platform {

namespace {

// "e" opens with close-on-exec, so a file never leaks into a child process.
const char* ModeText(FileAccess access) {
    switch (access) {
        case FileAccess::Read:
            return "re";
        case FileAccess::ReadUpdate:
            return "r+e";
        case FileAccess::Write:
            return "we";
        case FileAccess::WriteUpdate:
            return "w+e";
        case FileAccess::Append:
            return "ae";
    }
    return nullptr;
}

}  // namespace

bool File::Open(const char* path, FileAccess access) {
    const char* mode = ModeText(access);
    if (stream_ != nullptr || path == nullptr || mode == nullptr) return false;
    std::FILE* stream = std::fopen(path, mode);
    if (stream == nullptr) return false;
    // The C runtime here opens a folder for reading without complaint; a file
    // object never stands for a folder.
    struct stat status {};
    // Asked of the open descriptor rather than the path, so the answer concerns the very file that
    // was opened.
    if (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        return false;
    }
    stream_ = stream;
    return true;
}

bool File::OpenTemporary(char* pathTemplate) {
    if (stream_ != nullptr || pathTemplate == nullptr) return false;
    // mkostemp writes the chosen name into the template, which must be writable and end in XXXXXX.
    const int descriptor = mkostemp(pathTemplate, O_CLOEXEC);
    if (descriptor < 0) return false;
    std::FILE* stream = fdopen(descriptor, "w+");
    // No stream took over the descriptor, so it and the newly made file are both removed here.
    if (stream == nullptr) {
        close(descriptor);
        unlink(pathTemplate);
        return false;
    }
    stream_ = stream;
    return true;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin) {
    if (stream_ == nullptr) return false;
    // Keeps the cast below from changing the value where off_t is narrower than 64 bits.
    if (offset < std::numeric_limits<off_t>::min() || offset > std::numeric_limits<off_t>::max())
        return false;
    return fseeko(stream_, static_cast<off_t>(offset), detail::SeekWhence(origin)) == 0;
}

std::int64_t File::Tell() const {
    if (stream_ == nullptr) return -1;
    return static_cast<std::int64_t>(ftello(stream_));
}

bool File::Truncate(std::int64_t size) {
    if (stream_ == nullptr || size < 0) return false;
    // Bytes still buffered would otherwise be written after the cut and could lengthen the file
    // again.
    if (std::fflush(stream_) != 0) return false;
    return ftruncate(fileno(stream_), static_cast<off_t>(size)) == 0;
}

std::int64_t File::Size() {
    if (stream_ == nullptr || std::fflush(stream_) != 0) return -1;
    struct stat status {};
    if (fstat(fileno(stream_), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}

void File::LockStream() { flockfile(stream_); }

void File::UnlockStream() { funlockfile(stream_); }

// Skips the per-byte lock; call it between LockStream and UnlockStream when threads share the
// stream.
int File::ReadByteUnlocked() { return getc_unlocked(stream_); }

}  // namespace rezida::platform
