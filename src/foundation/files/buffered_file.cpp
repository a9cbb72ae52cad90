/*
 * Puts one buffer between callers and an unbuffered system file, holding either bytes read ahead
 * or bytes waiting to be written, never both. The caller's position is bufferStart_ plus cursor_,
 * while filePosition_ tracks where the system file stands; the two may differ until PlaceFile
 * brings them together just before a transfer. Reads flush waiting writes first, and writes drop
 * what was read ahead. Without a buffer, calls pass to FbxDiskFile.
 */
#include "foundation/files/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/strings/text_scan.h"

namespace rezida {

// Byte source of the text scan over the buffer, refilled as it drains.
class FbxBufferedFile::BufferSource {
public:
    explicit BufferSource(FbxBufferedFile& file) : file_(file) {}
    int Next() {
        // Waiting writes must be flushed before the scan starts, as ReadString does, because
        // Refill overwrites the buffer.
        if (file_.content_ != Content::Read || file_.cursor_ == file_.fill_) {
            if (!file_.Refill()) return -1;
        }
        return file_.buffer_.get()[file_.cursor_++];
    }
    // The byte just read is still in the buffer: a refill keeps the byte it
    // delivers at its start.
    void Unread() { --file_.cursor_; }

private:
    FbxBufferedFile& file_;
};

// Waiting bytes still go out here, but the result is lost; a caller that must know whether they
// arrived calls Close itself.
FbxBufferedFile::~FbxBufferedFile() { (void)FbxBufferedFile::Close(); }

bool FbxBufferedFile::Open(const char* path, int mode, bool /*binary*/) {
    if (IsOpened() || UsesStream() || mode < kModeRead || mode > kModeWriteUpdate) return false;
    std::uint64_t size = bufferSize_;
    if (size == 0) size = kDefaultBufferSize;
    if (size > kLargestPlainRequest) size = kLargeBufferSize;
    if (!FbxDiskFile::Open(path, mode, true)) return false;
    // The buffer here does the system stream's work: with the stream's own
    // buffer gone, a failed write shows at once and nothing is copied twice.
    buffer_.reset(static_cast<unsigned char*>(FbxMemoryHooks::AllocateZeroed(1, size)));
    // Either failure closes the file again and leaves buffer_ null, the state in which the other
    // methods defer to FbxDiskFile.
    if (buffer_ == nullptr || !SystemFile().DisableBuffering()) {
        buffer_.reset();
        (void)FbxDiskFile::Close();
        return false;
    }
    capacity_ = static_cast<std::size_t>(size);
    content_ = Content::Empty;
    bufferStart_ = 0;
    cursor_ = 0;
    fill_ = 0;
    filePosition_ = 0;
    lostWrites_ = false;
    return true;
}

bool FbxBufferedFile::Close() {
    if (buffer_ == nullptr) return FbxDiskFile::Close();
    // The flush has to come before the buffer is freed and the file closed. lostWrites_ brings in
    // failures from earlier flushes, whose bytes are no longer in the buffer.
    const bool written = WriteOut() && !lostWrites_;
    buffer_.reset();
    capacity_ = 0;
    content_ = Content::Empty;
    bufferStart_ = 0;
    cursor_ = 0;
    fill_ = 0;
    filePosition_ = 0;
    lostWrites_ = false;
    const bool closed = FbxDiskFile::Close();
    return written && closed;
}

bool FbxBufferedFile::Seek(std::int64_t offset, int origin) {
    if (buffer_ == nullptr) return FbxDiskFile::Seek(offset, origin);
    std::int64_t base = 0;
    if (origin == kFromCurrent) {
        base = Tell();
    } else if (origin == kFromEnd) {
        base = Size();
        if (base < 0) return false;
    }
    // base is never negative here, so only a positive offset can overflow the sum.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
        base + offset < 0)
        return false;
    const std::int64_t target = base + offset;
    // Inside what the buffer holds only the cursor moves.
    if (content_ != Content::Empty && target >= bufferStart_ &&
        target - bufferStart_ <= static_cast<std::int64_t>(fill_)) {
        cursor_ = static_cast<std::size_t>(target - bufferStart_);
        return true;
    }
    // WriteOut and DropRead both set bufferStart_ to the old position, so the target is stored
    // after them. The system file itself moves only at the next transfer. The new position holds
    // even when the flush fails and false is returned.
    const bool written = WriteOut();
    DropRead();
    bufferStart_ = target;
    return written;
}

std::int64_t FbxBufferedFile::Tell() {
    if (buffer_ == nullptr) return FbxDiskFile::Tell();
    return bufferStart_ + static_cast<std::int64_t>(cursor_);
}

std::size_t FbxBufferedFile::Read(void* buffer, std::size_t count) {
    if (buffer_ == nullptr) return FbxDiskFile::Read(buffer, count);
    if (buffer == nullptr || count == 0 || OpenMode() == kModeWrite) return 0;
    if (content_ == Content::Written && !WriteOut()) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t taken = 0;
    if (content_ == Content::Read) {
        taken = std::min(count, fill_ - cursor_);
        std::memcpy(out, buffer_.get() + cursor_, taken);
        cursor_ += taken;
        if (taken == count) return taken;
        // The buffer is used up, so bufferStart_ now lies just past it, where the rest of the
        // request begins.
        DropRead();
    }
    const std::size_t rest = count - taken;
    // A rest that would fill the buffer goes straight to the caller's memory. With capacity 100
    // and 30 bytes left, a request for 250 copies 30 and reads 220 directly; a request for 90
    // copies 30, refills and takes up to 60.
    if (rest >= capacity_)
        return taken + Direct([&] { return SystemFile().Read(out + taken, rest); });
    if (!Refill()) return taken;
    // A refill short of the rest met the end of the file.
    const std::size_t more = std::min(rest, fill_);
    std::memcpy(out + taken, buffer_.get(), more);
    cursor_ = more;
    return taken + more;
}

char* FbxBufferedFile::ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) {
    if (buffer_ == nullptr) return FbxDiskFile::ReadString(buffer, maxBytes, stopAtSpace);
    if (OpenMode() == kModeWrite) return nullptr;
    if (content_ == Content::Written && !WriteOut()) return nullptr;
    BufferSource source(*this);
    return text_scan::ReadText(source, buffer, maxBytes, stopAtSpace);
}

std::size_t FbxBufferedFile::Write(const void* bytes, std::size_t count) {
    if (buffer_ == nullptr) return FbxDiskFile::Write(bytes, count);
    if (bytes == nullptr || count == 0 || OpenMode() == kModeRead) return 0;
    // Moves bufferStart_ to the caller's position, so the new bytes land there and not after the
    // bytes read ahead.
    DropRead();
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::size_t copied = 0;
    if (content_ == Content::Written || count < capacity_) {
        copied = std::min(count, capacity_ - cursor_);
        std::memcpy(buffer_.get() + cursor_, in, copied);
        cursor_ += copied;
        // After a seek back the cursor may stand before fill_; the waiting bytes behind it must
        // stay counted.
        fill_ = std::max(fill_, cursor_);
        content_ = Content::Written;
        if (copied == count) return count;
        // The buffer is full and ends with this call's bytes.
        std::size_t written = 0;
        // Splits a short flush between older bytes and this call's. With capacity 100, 80 bytes
        // waiting and 50 more to write, 20 are copied and earlier is 80: if 90 reach the file the
        // result is 10, if 60 do it is 0.
        const std::size_t earlier = fill_ - copied;
        if (!WriteOut(&written)) return written > earlier ? written - earlier : 0;
    }
    // The buffer is empty here, either just flushed or skipped because the whole request is at
    // least its size.
    const std::size_t rest = count - copied;
    if (rest >= capacity_)
        return copied + Direct([&] { return SystemFile().Write(in + copied, rest); });
    std::memcpy(buffer_.get(), in + copied, rest);
    cursor_ = rest;
    fill_ = rest;
    content_ = Content::Written;
    return count;
}

bool FbxBufferedFile::Truncate(std::int64_t size) {
    if (buffer_ == nullptr) return FbxDiskFile::Truncate(size);
    // Refused while a buffer is in use, with nothing changed.
    return false;
}

bool FbxBufferedFile::AtEnd() {
    if (buffer_ == nullptr) return FbxDiskFile::AtEnd();
    if (content_ == Content::Read && cursor_ < fill_) return false;
    // The system file's indicator speaks for the place where it met the end.
    return SystemFile().AtEnd() && Tell() == filePosition_;
}

std::int64_t FbxBufferedFile::Size() {
    if (buffer_ == nullptr) return FbxDiskFile::Size();
    std::int64_t size = SystemFile().Size();
    if (size < 0) return -1;
    // Waiting bytes can reach past the end of the system file: with 100 bytes there, bufferStart_
    // 90 and fill_ 30, the size is 120.
    if (content_ == Content::Written)
        size = std::max(size, bufferStart_ + static_cast<std::int64_t>(fill_));
    return size;
}

// Writes everything up to fill_, not just up to the cursor, and keeps the caller's position. With
// bufferStart_ 100, fill_ 50 and cursor_ 20, bytes 100 to 149 go out and bufferStart_ becomes 120.
// The buffer is emptied even on failure.
bool FbxBufferedFile::WriteOut(std::size_t* written) {
    if (written != nullptr) *written = 0;
    if (content_ != Content::Written) return true;
    const std::int64_t position = Tell();
    std::size_t put = 0;
    if (PlaceFile(bufferStart_)) {
        put = SystemFile().Write(buffer_.get(), fill_);
        filePosition_ += static_cast<std::int64_t>(put);
    }
    if (written != nullptr) *written = put;
    const bool whole = put == fill_;
    if (!whole) {
        lostWrites_ = true;
        // No real position equals -1, so the next PlaceFile has to seek.
        filePosition_ = -1;
    }
    content_ = Content::Empty;
    cursor_ = 0;
    fill_ = 0;
    bufferStart_ = position;
    return whole;
}

// Forgets the bytes read ahead without moving the caller's position. Waiting writes are left
// untouched.
void FbxBufferedFile::DropRead() {
    if (content_ != Content::Read) return;
    bufferStart_ += static_cast<std::int64_t>(cursor_);
    content_ = Content::Empty;
    cursor_ = 0;
    fill_ = 0;
}

// Must not be called with writes waiting. On false, at the end of the file or after a failed seek,
// the buffer is empty and the position unchanged.
bool FbxBufferedFile::Refill() {
    DropRead();
    if (!PlaceFile(bufferStart_)) return false;
    const std::size_t got = SystemFile().Read(buffer_.get(), capacity_);
    filePosition_ += static_cast<std::int64_t>(got);
    if (got == 0) return false;
    content_ = Content::Read;
    cursor_ = 0;
    fill_ = got;
    return true;
}

// Runs a transfer that bypasses the buffer, which must be empty: only then is bufferStart_ the
// caller's position. Both positions advance by the bytes actually moved, so a short transfer
// leaves them in step.
template <typename Transfer>
std::size_t FbxBufferedFile::Direct(Transfer transfer) {
    if (!PlaceFile(bufferStart_)) return 0;
    const std::size_t moved = transfer();
    filePosition_ += static_cast<std::int64_t>(moved);
    bufferStart_ += static_cast<std::int64_t>(moved);
    return moved;
}

bool FbxBufferedFile::PlaceFile(std::int64_t position) {
    if (filePosition_ == position) return true;
    if (!SystemFile().Seek(position, platform::SeekOrigin::Begin)) {
        // After a failed seek the place counts as unknown, and the next transfer tries to seek
        // again.
        filePosition_ = -1;
        return false;
    }
    filePosition_ = position;
    return true;
}

}  // namespace rezida
