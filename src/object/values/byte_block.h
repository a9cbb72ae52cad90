// The byte buffer of the "Blob" property kind. Copies share one storage and
// its count; the first write through a shared block gives that block a
// private copy, so the other sharers keep the old bytes.
#pragma once

#include <cstdint>

namespace rezida {

class FbxByteBlock {
public:
    // The empty block: no storage, size 0.
    FbxByteBlock() noexcept = default;
    FbxByteBlock(const FbxByteBlock& other) noexcept;
    FbxByteBlock(FbxByteBlock&& other) noexcept;
    FbxByteBlock& operator=(const FbxByteBlock& other) noexcept;
    FbxByteBlock& operator=(FbxByteBlock&& other) noexcept;
    ~FbxByteBlock() { Release(); }

    // A block of n bytes of fresh, unshared storage whose contents the caller
    // fills through MutableData; empty for n <= 0 or when the storage cannot
    // be had.
    static FbxByteBlock InitSized(int n);
    static FbxByteBlock InitEmpty() noexcept { return FbxByteBlock(); }
    // A block holding a private copy of n bytes; empty for n <= 0, null
    // bytes, or when the storage cannot be had.
    static FbxByteBlock FromBytes(const void* bytes, int n);

    // Shares the other block's storage after dropping this block's own.
    void Assign(const FbxByteBlock& other) noexcept;
    // Replaces the contents by a private copy of n bytes (empty for n <= 0 or
    // null bytes). The new storage is made before the old is dropped, so the
    // bytes may lie in this block; when it cannot be had the block keeps what
    // it held and the result is false.
    [[nodiscard]] bool AssignBytes(const void* bytes, int n);
    // The writable bytes, copied first when the storage is shared; null for
    // an empty block or when that copy cannot be made (the block then still
    // shares its storage).
    [[nodiscard]] std::uint8_t* MutableData();

    // Read-only view of the possibly shared bytes; null when empty.
    const std::uint8_t* Data() const noexcept { return data_; }
    int Size() const noexcept { return size_; }
    // Drops this block's share; the last share frees the storage. The block
    // is empty afterwards.
    void Release() noexcept;

    // Same size and, for a non-empty size, the same bytes.
    friend bool operator==(const FbxByteBlock& a, const FbxByteBlock& b) noexcept;

private:
    // The count of sharers lives at the head of the storage block, followed
    // by the bytes, so making storage is one allocation that either fully
    // succeeds or leaves nothing behind.
    std::int32_t* count_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::int32_t size_ = 0;
};

}  // namespace rezida
