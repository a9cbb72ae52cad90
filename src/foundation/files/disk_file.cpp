/*
 * Carries file operations to one of two backends, a system file or a stream object of the caller,
 * as streamMode_ decides. Open and OpenTemporary lead to the first, AttachStream to the second;
 * streamMode_ is never reset, so an object once bound to a stream cannot be opened by path.
 * Reading, writing and positioning need open_ and otherwise answer with 0, null or false. VPrintf
 * and Size go through the virtual Write, Tell and Seek, so a derived kind gets both over its own
 * storage.
 */
#include "foundation/files/disk_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "foundation/files/caller_stream.h"
#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "foundation/strings/text_scan.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

// A stream moves at most this many bytes per call: its counts are 32-bit.
constexpr std::size_t kStreamChunk = INT32_MAX;

// Only the four named modes are told apart and the rest read; Open has already refused numbers
// outside 1 to 5.
platform::FileAccess AccessOf(int mode) {
    switch (mode) {
        case FbxDiskFile::kModeReadUpdate:
            return platform::FileAccess::ReadUpdate;
        case FbxDiskFile::kModeWrite:
            return platform::FileAccess::Write;
        case FbxDiskFile::kModeWriteUpdate:
            return platform::FileAccess::WriteUpdate;
        case FbxDiskFile::kModeAppend:
            return platform::FileAccess::Append;
        default:
            return platform::FileAccess::Read;
    }
}

// Byte source of the text scan over a locked C stream.
class LockedStreamSource {
public:
    explicit LockedStreamSource(platform::File& file) : file_(file) { file_.LockStream(); }
    ~LockedStreamSource() { file_.UnlockStream(); }
    LockedStreamSource(const LockedStreamSource&) = delete;
    LockedStreamSource& operator=(const LockedStreamSource&) = delete;

    int Next() {
        // Kept so that Unread can hand the same byte back. C promises only that EOF is negative,
        // hence the explicit -1.
        last_ = file_.ReadByteUnlocked();
        return last_ == EOF ? -1 : last_;
    }
    void Unread() { file_.UnreadByte(last_); }

private:
    platform::File& file_;
    int last_ = EOF;
};

}  // namespace

// A destructor cannot report the result, so a caller that must know whether its last bytes arrived
// calls Close first.
FbxDiskFile::~FbxDiskFile() { (void)FbxDiskFile::Close(); }

bool FbxDiskFile::AttachStream(FbxCallerStream* stream, void* streamData) {
    if (stream == nullptr || open_ || file_.IsOpen()) return false;
    stream_ = stream;
    // Stays set even when the stream fails to open: another AttachStream may then be tried, but
    // Open is refused.
    streamMode_ = true;
    streamAtEnd_ = false;
    open_ = stream->Open(streamData);
    return open_;
}

bool FbxDiskFile::Open(const char* path, int mode, bool /*binary*/) {
    if (path == nullptr || open_ || streamMode_ || mode < kModeRead || mode > kModeAppend)
        return false;
    if (mode == kModeRead && !FbxFileSystem::Exists(path)) return false;
    if (FbxPathUtil::FolderExists(path)) return false;
    if (!file_.Open(path, AccessOf(mode))) return false;
    path_ = path;
    open_ = true;
    mode_ = mode;
    return true;
}

bool FbxDiskFile::OpenTemporary(const char* folder, const char* prefix) {
    if (open_ || streamMode_) return false;
    FbxCharString path = FbxPathUtil::TempNameTemplate(folder, prefix);
    if (path.IsBlank() || !file_.OpenTemporary(path.Buffer())) return false;
    // The path is taken over only after success, once the buffer holds the name really used.
    path_.Swap(path);
    open_ = true;
    mode_ = kModeWriteUpdate;
    return true;
}

bool FbxDiskFile::Close() {
    if (!open_) return true;
    // Cleared before the backend closes, so a failed close is reported once and a second Close
    // returns true.
    open_ = false;
    if (streamMode_) return stream_->Close();
    const bool closed = file_.Close();
    mode_ = 0;
    path_.Release();
    return closed;
}

bool FbxDiskFile::Seek(std::int64_t offset, int origin) {
    if (!open_) return false;
    if (streamMode_) {
        // A move ends the end-of-stream state, as it does for a C stream. Size seeks, so it clears
        // the mark too.
        streamAtEnd_ = false;
        return stream_->Seek(offset, origin);
    }
    switch (origin) {
        case kFromStart:
            return file_.Seek(offset, platform::SeekOrigin::Begin);
        case kFromCurrent:
            return file_.Seek(offset, platform::SeekOrigin::Current);
        case kFromEnd:
            return file_.Seek(offset, platform::SeekOrigin::End);
        default:
            return false;
    }
}

std::int64_t FbxDiskFile::Tell() {
    if (!open_) return 0;
    return streamMode_ ? stream_->Position() : file_.Tell();
}

std::size_t FbxDiskFile::Read(void* buffer, std::size_t count) {
    if (!open_ || buffer == nullptr) return 0;
    if (!streamMode_) return file_.Read(buffer, count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        // A count of 3000000000 goes out as 2147483647 bytes and then 852516353.
        const auto chunk = static_cast<std::int32_t>(std::min(count - total, kStreamChunk));
        const std::int32_t got = stream_->Read(out + total, chunk);
        // The cap keeps total from passing count should a stream claim more than it was asked for;
        // count - total would wrap around otherwise. Zero or a negative result adds nothing and
        // ends the loop below.
        if (got > 0) total += static_cast<std::size_t>(std::min(got, chunk));
        if (got < chunk) break;
    }
    // Set for a failed read as well as for the end; HasError tells them apart.
    if (total < count) streamAtEnd_ = true;
    return total;
}

char* FbxDiskFile::ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) {
    if (!open_ || buffer == nullptr || maxBytes <= 0) return nullptr;
    if (streamMode_) {
        // Clamped before narrowing: 5000000000 becomes 2147483647 instead of a wrapped value.
        const auto limit = static_cast<std::int32_t>(std::min<std::int64_t>(maxBytes, INT32_MAX));
        return stream_->ReadString(buffer, limit, stopAtSpace);
    }
    // Holds the stream lock for the whole text, so the bytes are fetched without locking each
    // time; the destructor releases it on return.
    LockedStreamSource source(file_);
    return text_scan::ReadText(source, buffer, maxBytes, stopAtSpace);
}

std::size_t FbxDiskFile::Write(const void* bytes, std::size_t count) {
    if (!open_ || bytes == nullptr) return 0;
    if (!streamMode_) return file_.Write(bytes, count);
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::size_t total = 0;
    while (total < count) {
        const auto chunk = static_cast<std::int32_t>(std::min(count - total, kStreamChunk));
        const std::int32_t put = stream_->Write(in + total, chunk);
        if (put > 0) total += static_cast<std::size_t>(std::min(put, chunk));
        if (put < chunk) break;
    }
    return total;
}

bool FbxDiskFile::VPrintf(const char* format, std::va_list arguments) {
    if (!open_ || format == nullptr) return false;
    // Most texts are a line or a few numbers: they are formatted on the
    // stack. A longer one, up to the full buffer size, goes into a block of
    // its own, so that a caller on a small thread stack is not charged the
    // whole buffer at every call.
    char line[1024];
    // The first formatting pass uses up arguments, so the second needs its own copy. No return may
    // come between here and the va_end below.
    std::va_list again;
    va_copy(again, arguments);
    // Numbers in the "C" locale's form, whatever locale the host has set:
    // the text goes into a file that other programs and other hosts read.
    const int length = platform::FormatTextV(line, sizeof line, format, arguments);
    bool written = false;
    // The length leaves out the terminator: 1023 still fits on the stack, 1024 to 16383 take a
    // block of length + 1, and 16384 or a negative length writes nothing.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
        const auto count = static_cast<std::size_t>(length);
        written = Write(line, count) == count;
    } else if (length >= 0 && static_cast<std::size_t>(length) < kFormatBufferSize) {
        const auto count = static_cast<std::size_t>(length);
        std::unique_ptr<char, FbxBlockDeleter> text(
            static_cast<char*>(FbxMemoryHooks::Allocate(count + 1)));
        // The order matters: formatting needs the block, and nothing is written unless the second
        // pass gives the same length as the first.
        written = text != nullptr &&
                  platform::FormatTextV(text.get(), count + 1, format, again) == length &&
                  Write(text.get(), count) == count;
    }
    va_end(again);
    return written;
}

bool FbxDiskFile::Printf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const bool written = VPrintf(format, arguments);
    va_end(arguments);
    return written;
}

bool FbxDiskFile::Truncate(std::int64_t size) {
    if (!open_ || streamMode_) return false;
    return file_.Truncate(size);
}

bool FbxDiskFile::AtEnd() {
    if (!open_) return false;
    return streamMode_ ? streamAtEnd_ : file_.AtEnd();
}

std::int64_t FbxDiskFile::Size() {
    if (!open_) return 0;
    // At position 10 of a 100-byte file, Tell gives 10, the seek to the end makes it 100, and the
    // last seek restores 10.
    const std::int64_t position = Tell();
    if (position < 0 || !Seek(0, kFromEnd)) return -1;
    const std::int64_t end = Tell();
    if (!Seek(position, kFromStart)) return -1;
    return end;
}

void FbxDiskFile::MemoryBlock(void** /*out*/) {}

int FbxDiskFile::HasError() const {
    if (streamMode_) return stream_->Error();
    return file_.HasError() ? 1 : 0;
}

void FbxDiskFile::ResetError() {
    if (streamMode_) {
        stream_->ClearError();
    } else {
        file_.ClearError();
    }
}

// Only the flags change; getting and releasing the storage stays with the derived kind.
void FbxDiskFile::MarkOpened(int mode) {
    open_ = true;
    mode_ = mode;
}

void FbxDiskFile::MarkClosed() {
    open_ = false;
    mode_ = 0;
}

}  // namespace rezida
