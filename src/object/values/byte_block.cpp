/*
 * Implements a byte buffer whose copies share one reference-counted allocation and split only on
 * writing. Copying raises the count and Release lowers it; MutableData goes through AssignBytes
 * for a private copy when the count is above 1. An empty block has null pointers and size 0. The
 * count is a plain integer, so sharers used on several threads need outside locking.
 */
#include "object/values/byte_block.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

// Keeps the bytes aligned for any scalar a caller may view them as.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);

// Storage for n > 0 bytes with its count set to 1, or null.
std::int32_t* MakeStorage(int n) {
    // With a 16-byte header, n = 5 asks for 21 bytes: the count in the first 4, the data from
    // offset 16.
    void* block = FbxMemoryHooks::Allocate(kHeaderBytes + static_cast<std::size_t>(n));
    if (block == nullptr) return nullptr;
    auto* count = static_cast<std::int32_t*>(block);
    *count = 1;
    return count;
}

std::uint8_t* BytesOf(std::int32_t* count) {
    return reinterpret_cast<std::uint8_t*>(count) + kHeaderBytes;
}

}  // namespace

FbxByteBlock::FbxByteBlock(const FbxByteBlock& other) noexcept
    : count_(other.count_), data_(other.data_), size_(other.size_) {
    if (count_ != nullptr) ++*count_;
}

FbxByteBlock::FbxByteBlock(FbxByteBlock&& other) noexcept
    : count_(std::exchange(other.count_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FbxByteBlock& FbxByteBlock::operator=(const FbxByteBlock& other) noexcept {
    Assign(other);
    return *this;
}

FbxByteBlock& FbxByteBlock::operator=(FbxByteBlock&& other) noexcept {
    // Without this test a self-move would release the storage first and leave the block empty.
    if (this != &other) {
        Release();
        count_ = std::exchange(other.count_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FbxByteBlock FbxByteBlock::InitSized(int n) {
    FbxByteBlock block;
    if (n <= 0) return block;
    block.count_ = MakeStorage(n);
    if (block.count_ != nullptr) {
        block.data_ = BytesOf(block.count_);
        block.size_ = n;
    }
    return block;
}

FbxByteBlock FbxByteBlock::FromBytes(const void* bytes, int n) {
    FbxByteBlock block;
    (void)block.AssignBytes(bytes, n);
    return block;
}

void FbxByteBlock::Assign(const FbxByteBlock& other) noexcept {
    // Self-assignment, blocks that already share storage and two empty blocks stop here with the
    // count unchanged.
    if (count_ == other.count_ && data_ == other.data_) return;
    if (other.count_ != nullptr) ++*other.count_;
    Release();
    count_ = other.count_;
    data_ = other.data_;
    size_ = other.size_;
}

bool FbxByteBlock::AssignBytes(const void* bytes, int n) {
    if (n <= 0 || bytes == nullptr) {
        Release();
        return true;
    }
    std::int32_t* count = MakeStorage(n);
    if (count == nullptr) return false;
    std::memcpy(BytesOf(count), bytes, static_cast<std::size_t>(n));
    Release();
    count_ = count;
    data_ = BytesOf(count);
    size_ = n;
    return true;
}

std::uint8_t* FbxByteBlock::MutableData() {
    // With three sharers, AssignBytes leaves the old storage at count 2 and gives this block new
    // storage at count 1.
    if (count_ != nullptr && *count_ > 1 && !AssignBytes(data_, size_)) return nullptr;
    return data_;
}

void FbxByteBlock::Release() noexcept {
    if (count_ != nullptr && --*count_ == 0) FbxMemoryHooks::Release(count_);
    count_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

bool operator==(const FbxByteBlock& a, const FbxByteBlock& b) noexcept {
    // Comparing sizes first means memcmp gets one length valid for both sides, and empty blocks
    // never pass it their null pointers.
    if (a.size_ != b.size_) return false;
    return a.size_ == 0 || a.data_ == b.data_ ||
           std::memcmp(a.data_, b.data_, static_cast<std::size_t>(a.size_)) == 0;
}

}  // namespace rezida
