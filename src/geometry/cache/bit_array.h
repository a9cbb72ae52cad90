// A growable array of bits that flags indices (polygons or vertices already
// visited) and finds the flagged ones in order. Bit i lives in byte i / 8 at
// position i mod 8, least significant bit first; bits beyond the bytes read
// as clear. It grows when a bit beyond its end is set or cleared and never
// shrinks.
#pragma once

#include <cstdint>

namespace rezida {

class FbxBitArray {
public:
    // Room for `bitCount` bits when it is above 0; no bytes otherwise.
    explicit FbxBitArray(std::uint32_t bitCount = 0);
    virtual ~FbxBitArray();
    FbxBitArray(const FbxBitArray&) = delete;
    FbxBitArray& operator=(const FbxBitArray&) = delete;

    // Every existing byte all ones or all zeros; nothing without bytes.
    void SetAll(bool on);
    bool Test(std::uint32_t index) const;
    // Both grow the bytes to hold the bit first; nothing when that fails.
    void Set(std::uint32_t index);
    void Reset(std::uint32_t index);

    // The lowest and highest set bit; -1 when none.
    int FirstSet() const;
    int LastSet() const;
    // The lowest set bit above `index`; -1 for -1, for an index at or past
    // the last bit, or when none is set.
    int NextSet(int index) const;
    // The highest set bit below `index`; -1 for 0 and -1, or when none is set.
    int PreviousSet(int index) const;

    std::uint32_t ByteCount() const noexcept { return byteCount_; }

private:
    // Reallocates to n + (n mod 4) bytes, at least 4, zeroing the new ones;
    // on failure the array is left without bytes. Called only with n above
    // the byte count.
    void Grow(std::uint32_t n);
    bool EnsureHolds(std::uint32_t index);
    // The first set bit at or above `from`, or at or below it; -1 for none.
    int ScanUp(std::int64_t from) const;
    int ScanDown(std::int64_t from) const;
    // Bits the bytes hold, in a width that cannot overflow.
    std::int64_t BitCount() const noexcept { return static_cast<std::int64_t>(byteCount_) * 8; }
    bool BitAt(std::int64_t index) const noexcept {
        return ((bytes_[index >> 3] >> (index & 7)) & 1u) != 0;
    }

    std::uint8_t* bytes_ = nullptr;
    std::uint32_t byteCount_ = 0;
};

// The same array seen as a growable set of non-negative integers, as the
// geometry conversion uses it for the indices and points it has met: Test
// asks for a member, Set inserts one, FirstSet and NextSet walk the members
// upward.
using FbxBitSet = FbxBitArray;

}  // namespace rezida
