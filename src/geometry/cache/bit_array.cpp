/*
 * Keeps the bits in one heap block that the writing calls enlarge on demand. Set and Reset go
 * through EnsureHolds, which calls Grow when the byte is not there yet, while Test and the
 * searches only read and treat what lies past the block as clear. The four searches work out a
 * starting bit and leave the walk to ScanUp or ScanDown. A failed growth leaves no block, and
 * bytes_ and byteCount_ are changed together so that null goes with a count of 0.
 */
#include "geometry/cache/bit_array.h"

#include <climits>
#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// Bit indices are answered as int: a set bit past INT_MAX cannot be named.
constexpr std::int64_t kLastNameableBit = INT_MAX;

}  // namespace

FbxBitArray::FbxBitArray(std::uint32_t bitCount) {
    if (bitCount > 0) Grow(bitCount / 8 + 1);
}

FbxBitArray::~FbxBitArray() {
    FbxMemoryHooks::Release(bytes_);
    bytes_ = nullptr;
    byteCount_ = 0;
}

void FbxBitArray::Grow(std::uint32_t n) {
    // Summed in 64 bits so the range test below sees the true size. Set(100) on an empty array
    // asks for n = 13 and gets 13 + 1 = 14 bytes.
    std::uint64_t grown = static_cast<std::uint64_t>(n) + n % 4;
    if (grown < 4) grown = 4;
    void* block = grown <= UINT32_MAX ? FbxMemoryHooks::Reallocate(bytes_, grown) : nullptr;
    if (block == nullptr) {
        // The old bytes could no longer be trusted to match the count a
        // caller asked for; the array starts over empty.
        FbxMemoryHooks::Release(bytes_);
        bytes_ = nullptr;
        byteCount_ = 0;
        return;
    }
    bytes_ = static_cast<std::uint8_t*>(block);
    // Only the tail is cleared, so flags already set survive. The subtraction needs n above the
    // old count, or it would wrap.
    std::memset(bytes_ + byteCount_, 0, grown - byteCount_);
    byteCount_ = static_cast<std::uint32_t>(grown);
}

bool FbxBitArray::EnsureHolds(std::uint32_t index) {
    if (index / 8 >= byteCount_) Grow(index / 8 + 1);
    return bytes_ != nullptr && index / 8 < byteCount_;
}

void FbxBitArray::SetAll(bool on) {
    if (bytes_ != nullptr) std::memset(bytes_, on ? 0xFF : 0x00, byteCount_);
}

bool FbxBitArray::Test(std::uint32_t index) const {
    return bytes_ != nullptr && index / 8 < byteCount_ && BitAt(index);
}

void FbxBitArray::Set(std::uint32_t index) {
    if (EnsureHolds(index)) bytes_[index / 8] |= static_cast<std::uint8_t>(1u << (index % 8));
}

void FbxBitArray::Reset(std::uint32_t index) {
    if (EnsureHolds(index)) bytes_[index / 8] &= static_cast<std::uint8_t>(~(1u << (index % 8)));
}

int FbxBitArray::FirstSet() const { return ScanUp(0); }

// An empty array starts at -1 here, and ScanDown answers -1 for it.
int FbxBitArray::LastSet() const { return ScanDown(BitCount() - 1); }

int FbxBitArray::NextSet(int index) const {
    if (index < 0) return -1;
    return ScanUp(static_cast<std::int64_t>(index) + 1);
}

int FbxBitArray::PreviousSet(int index) const {
    if (index <= 0) return -1;
    const std::int64_t from = static_cast<std::int64_t>(index) - 1;
    // ScanDown does not check its start against the block, so an index past the end is brought
    // back to the last bit held.
    return ScanDown(from < BitCount() - 1 ? from : BitCount() - 1);
}

int FbxBitArray::ScanUp(std::int64_t from) const {
    if (bytes_ == nullptr) return -1;
    const std::int64_t end = BitCount() < kLastNameableBit + 1 ? BitCount() : kLastNameableBit + 1;
    for (std::int64_t bit = from; bit < end; ++bit) {
        // Whole empty bytes are passed at once.
        if ((bit & 7) == 0 && bytes_[bit >> 3] == 0) {
            // Together with the loop's own step this moves on 8 bits, to the start of the next
            // byte.
            bit += 7;
            continue;
        }
        if (BitAt(bit)) return static_cast<int>(bit);
    }
    return -1;
}

int FbxBitArray::ScanDown(std::int64_t from) const {
    if (bytes_ == nullptr) return -1;
    if (from > kLastNameableBit) from = kLastNameableBit;
    for (std::int64_t bit = from; bit >= 0; --bit) {
        // Going down, a byte can be skipped only from its top bit: from 15, with byte 1 empty, the
        // next bit looked at is 7.
        if ((bit & 7) == 7 && bytes_[bit >> 3] == 0) {
            bit -= 7;
            continue;
        }
        if (BitAt(bit)) return static_cast<int>(bit);
    }
    return -1;
}

}  // namespace rezida
