/*
 * Serves reads, writes and seeks from one block of memory through a cursor. AttachBlock supplies
 * the block and opens the file; reads and writes then advance the cursor, which stays between 0
 * and the size. A write past the end moves the content to a larger block from the memory hooks,
 * and the ownership flag set there tells Close whether to free it.
 */
#include "foundation/files/memory_file.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/text_scan.h"

namespace rezida {

// Feeds text_scan::ReadText one byte at a time through the file's own cursor, so the next read
// goes on from where the text ended. Unread may only follow a Next that returned a byte, since the
// -1 at the end takes nothing.
class FbxMemoryFile::BlockSource {
public:
    explicit BlockSource(FbxMemoryFile& file) : file_(file) {}
    int Next() { return file_.cursor_ < file_.size_ ? file_.data_[file_.cursor_++] : -1; }
    void Unread() { --file_.cursor_; }

private:
    FbxMemoryFile& file_;
};

FbxMemoryFile::~FbxMemoryFile() { (void)FbxMemoryFile::Close(); }

bool FbxMemoryFile::AttachBlock(void* data, std::size_t size) {
    if (data == nullptr || IsOpened()) return false;
    data_ = static_cast<unsigned char*>(data);
    size_ = size;
    cursor_ = 0;
    MarkOpened(kModeWriteUpdate);
    return true;
}

bool FbxMemoryFile::AttachStream(FbxCallerStream* /*stream*/, void* /*streamData*/) {
    return false;
}

bool FbxMemoryFile::Open(const char* /*path*/, int /*mode*/, bool /*binary*/) { return false; }

bool FbxMemoryFile::Close() {
    if (IsOpened()) {
        if (ownsBlock_) FbxMemoryHooks::Release(data_);
        ownsBlock_ = false;
        data_ = nullptr;
        size_ = 0;
        cursor_ = 0;
        MarkClosed();
    }
    return true;
}

bool FbxMemoryFile::Seek(std::int64_t offset, int origin) {
    if (!IsOpened()) return false;
    // Unsigned arithmetic: a position before the start wraps to a huge one
    // and lands at the end with every other position past it.
    const auto step = static_cast<std::uint64_t>(offset);
    std::uint64_t target = cursor_;
    switch (origin) {
        case kFromStart:
            target = step;
            break;
        case kFromCurrent:
            target = cursor_ + step;
            break;
        case kFromEnd:
            target = size_ + step;
            break;
        default:
            return false;
    }
    // With 10 bytes and the cursor at 4, an offset of -6 from the current position wraps to 2^64 -
    // 2: the cursor lands at 10 and the result is false. An offset of 6 also lands at 10, but that
    // is the place asked for, so it is true.
    cursor_ = static_cast<std::size_t>(std::min<std::uint64_t>(target, size_));
    return target == cursor_;
}

std::int64_t FbxMemoryFile::Tell() { return static_cast<std::int64_t>(cursor_); }

std::size_t FbxMemoryFile::Read(void* buffer, std::size_t count) {
    if (!IsOpened() || buffer == nullptr) return 0;
    // The difference cannot wrap, because the cursor is never past the size.
    const std::size_t taken = std::min(count, size_ - cursor_);
    if (taken > 0) std::memcpy(buffer, data_ + cursor_, taken);
    cursor_ += taken;
    return taken;
}

char* FbxMemoryFile::ReadString(char* buffer, std::int64_t maxBytes, bool stopAtSpace) {
    if (!IsOpened()) return nullptr;
    BlockSource source(*this);
    return text_scan::ReadText(source, buffer, maxBytes, stopAtSpace);
}

std::size_t FbxMemoryFile::Write(const void* bytes, std::size_t count) {
    if (!IsOpened() || bytes == nullptr || count == 0) return 0;
    if (count > size_ - cursor_) {
        if (count > SIZE_MAX - cursor_) return 0;
        // With 10 bytes, the cursor at 8 and 5 bytes to write, the block grows to 13.
        const std::size_t grown = cursor_ + count;
        // The caller's block is copied, never reallocated: it may not even
        // come from the memory hooks, and the caller may still use it.
        void* block = nullptr;
        if (ownsBlock_) {
            block = FbxMemoryHooks::Reallocate(data_, grown);
        } else {
            block = FbxMemoryHooks::Allocate(grown);
            if (block != nullptr && size_ > 0) std::memcpy(block, data_, size_);
        }
        if (block == nullptr) return 0;
        data_ = static_cast<unsigned char*>(block);
        size_ = grown;
        ownsBlock_ = true;
    }
    std::memcpy(data_ + cursor_, bytes, count);
    cursor_ += count;
    return count;
}

bool FbxMemoryFile::Truncate(std::int64_t /*size*/) { return false; }

bool FbxMemoryFile::AtEnd() { return IsOpened() && cursor_ >= size_; }

std::int64_t FbxMemoryFile::Size() { return static_cast<std::int64_t>(size_); }

void FbxMemoryFile::MemoryBlock(void** out) {
    if (out == nullptr) return;
    *out = data_;
    // The file goes on using the block after this, but a later growth copies it instead of
    // reallocating it.
    ownsBlock_ = false;
}

}  // namespace rezida
