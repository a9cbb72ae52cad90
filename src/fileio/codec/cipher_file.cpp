/*
 * Gives callers a plaintext view of an inner file whose content from the base offset on is
 * enciphered in 16-byte blocks. One deciphered block is held at a time: Read and Write copy from
 * and to it, LoadBlock fills it and FlushBlock enciphers it back to its place. The layer keeps its
 * own position and remembers the last inner operation, so that neighbouring blocks need no seek.
 * Written bytes reach the inner file when Write moves to another block, or through Flush or Close.
 */
#include "fileio/codec/cipher_file.h"

#include <cstring>

namespace rezida {

FbxCipherFile::FbxCipherFile(const unsigned char key[16], std::int64_t base_offset,
                             FbxWrappedFile* inner, int state, bool owns_inner)
    : FbxWrappedFile(base_offset, inner, state, owns_inner), cipher_(key), position_(base_offset) {
    // An inner file that is already open keeps its place: the layer takes over its position
    // instead of starting at the base offset.
    if (state != kClosed && inner != nullptr && inner->IsOpened()) {
        position_ = inner->Tell();
        CountBlocks();
    }
}

// Seeks to the inner end to measure the file, then goes back. The last block may be a partial one:
// with a base offset of 16, size 48 gives (48 - 1 - 16) / 16 = 1 and size 49 gives 2. A file that
// ends at or before the base offset gives -1, so no index counts as present.
void FbxCipherFile::CountBlocks() {
    const std::int64_t here = inner_->Tell();
    const std::int64_t size = inner_->Seek(0, kFromEnd) ? inner_->Tell() : 0;
    (void)inner_->Seek(here, kFromStart);
    last_block_ = size > base_offset_ ? (size - 1 - base_offset_) / 16 : -1;
}

bool FbxCipherFile::Open(const char* path, int mode, bool binary, int cache_kilobytes) {
    position_ = base_offset_;
    held_block_ = -1;
    last_inner_block_ = -1;
    last_inner_operation_ = kNone;
    // Write reads a block back before changing part of it, so writing needs an inner file that can
    // be read as well.
    const int inner_mode = mode == kModeRead ? kModeRead : kModeWriteUpdate;
    if (inner_ == nullptr || !inner_->Open(path, inner_mode, binary, cache_kilobytes)) {
        last_block_ = -1;
        state_ = kClosed;
        SyncOpenState();
        return false;
    }
    state_ = mode == kModeRead ? kReading : kWriting;
    SyncOpenState();
    CountBlocks();
    return inner_->Seek(base_offset_, kFromStart);
}

bool FbxCipherFile::Close() {
    // A block is written to the file below only when another block is needed
    // or the layer closes.
    const bool flushed = Flush();
    held_block_ = -1;
    const bool closed = FbxWrappedFile::Close();
    return flushed && closed;
}

bool FbxCipherFile::Seek(std::int64_t offset, int origin) {
    if (origin == kFromCurrent) {
        offset += position_;
    } else if (origin == kFromEnd) {
        if (!inner_->Seek(0, kFromEnd)) return false;
        offset += inner_->Tell();
    }
    if (!IsOpened()) return false;
    inner_->ResetError();
    // The inner file no longer stands behind the last block handled, so the next LoadBlock or
    // FlushBlock must seek for itself. The held block stays held.
    last_inner_block_ = -1;
    last_inner_operation_ = kNone;
    if (!inner_->Seek(offset, kFromStart)) return false;
    position_ = offset;
    return true;
}

std::int64_t FbxCipherFile::Tell() {
    if (!IsOpened()) return 0;
    return position_;
}

bool FbxCipherFile::LoadBlock(std::int64_t index) {
    if (index > last_block_) {
        std::memset(plaintext_, 0, 16);
        held_block_ = index;
        return true;
    }
    // The seek is saved only when the previous inner operation read the block just before, such as
    // 4 before 5. After a write, a failure or a Seek it is made.
    if (!(last_inner_operation_ == kRead && last_inner_block_ == index - 1) &&
        !inner_->Seek(base_offset_ + 16 * index, kFromStart)) {
        last_inner_operation_ = kNone;
        return false;
    }
    if (inner_->Read(ciphertext_, 16) != 16) {
        last_inner_operation_ = kNone;
        return false;
    }
    last_inner_block_ = index;
    last_inner_operation_ = kRead;
    cipher_.DecryptBlock(ciphertext_, plaintext_);
    held_block_ = index;
    return true;
}

std::size_t FbxCipherFile::Read(void* buffer, std::size_t count) {
    if (buffer == nullptr || count == 0 || !IsOpened()) return 0;
    // Nothing before the first enciphered byte belongs to this layer.
    if (position_ < base_offset_) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t copied = 0;
    while (copied < count) {
        const std::int64_t index = (position_ - base_offset_) / 16;
        const std::int64_t offset = (position_ - base_offset_) % 16;
        // The end is counted in blocks, so zeros that filled out the last block come back as
        // content.
        if (index > last_block_) break;
        std::size_t take = static_cast<std::size_t>(16 - offset);
        if (take > count - copied) take = count - copied;
        if (index != held_block_ && !LoadBlock(index)) break;
        std::memcpy(out + copied, plaintext_ + offset, take);
        copied += take;
        position_ += static_cast<std::int64_t>(take);
    }
    return copied;
}

char* FbxCipherFile::ReadString(char* buffer, std::int64_t max_bytes, bool /*stop_at_space*/) {
    if (buffer == nullptr || max_bytes <= 0) return nullptr;
    std::int64_t n = 0;
    while (n < max_bytes - 1) {
        char c;
        if (Read(&c, 1) != 1) return nullptr;
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return buffer;
}

bool FbxCipherFile::Flush() {
    if (state_ != kWriting || held_block_ < 0 || !IsOpened()) return true;
    return FlushBlock(held_block_);
}

bool FbxCipherFile::FlushBlock(std::int64_t index) {
    cipher_.EncryptBlock(plaintext_, ciphertext_);
    if (!(last_inner_operation_ == kWritten && last_inner_block_ == index - 1) &&
        !inner_->Seek(base_offset_ + 16 * index, kFromStart)) {
        last_inner_operation_ = kNone;
        return false;
    }
    if (inner_->Write(ciphertext_, 16) != 16) {
        last_inner_operation_ = kNone;
        return false;
    }
    last_inner_block_ = index;
    last_inner_operation_ = kWritten;
    if (index > last_block_) last_block_ = index;
    return true;
}

std::size_t FbxCipherFile::Write(const void* bytes, std::size_t count) {
    if (bytes == nullptr || count == 0 || !IsOpened()) return 0;
    // Nothing before the first enciphered byte belongs to this layer.
    if (position_ < base_offset_) return 0;
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::size_t copied = 0;
    while (copied < count) {
        const std::int64_t index = (position_ - base_offset_) / 16;
        const std::int64_t offset = (position_ - base_offset_) % 16;
        std::size_t take = static_cast<std::size_t>(16 - offset);
        if (take > count - copied) take = count - copied;
        // The old block is written out before its buffer is reused, and nothing counts as held
        // until the new one is ready. A write of 40 bytes at 8 bytes into the layer puts 8 in
        // block 0, 16 in block 1 and 16 in block 2; of these only block 0 may need loading.
        if (index != held_block_) {
            if (held_block_ >= 0 && !FlushBlock(held_block_)) break;
            held_block_ = -1;
            // A block written in part keeps its other bytes.
            if ((offset != 0 || take < 16) && !LoadBlock(index)) break;
            held_block_ = index;
        }
        std::memcpy(plaintext_ + offset, in + copied, take);
        copied += take;
        position_ += static_cast<std::int64_t>(take);
    }
    return copied;
}

}  // namespace rezida
