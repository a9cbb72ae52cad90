// The one way file bytes are decoded: a cursor over a byte range that knows
// its end. Any read past the end fails and leaves the cursor failed for good
// (the error is sticky, so a caller may check once after a run of reads);
// a failed read yields zeros and never touches memory outside the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rezida {

class FbxByteCursor {
public:
    FbxByteCursor() = default;
    FbxByteCursor(const void* data, std::uint64_t size, bool big_endian)
        : data_(static_cast<const unsigned char*>(data)),
          size_(data == nullptr ? 0 : size),
          big_endian_(big_endian) {}

    std::uint64_t Size() const { return size_; }
    std::uint64_t Position() const { return position_; }
    std::uint64_t Remaining() const { return size_ - position_; }
    bool Failed() const { return failed_; }
    bool BigEndian() const { return big_endian_; }

    // Moves to an absolute position inside the range (the end included).
    bool Seek(std::uint64_t position) {
        if (failed_ || position > size_) return Fail();
        position_ = position;
        return true;
    }
    bool Skip(std::uint64_t count) {
        if (failed_ || count > Remaining()) return Fail();
        position_ += count;
        return true;
    }

    // The next `count` bytes in place, or null (and failed) when fewer remain.
    const unsigned char* Take(std::uint64_t count) {
        if (failed_ || count > Remaining()) {
            Fail();
            return nullptr;
        }
        const unsigned char* at = data_ + position_;
        position_ += count;
        return at;
    }

    bool ReadBytes(void* out, std::uint64_t count) {
        const unsigned char* at = Take(count);
        if (at == nullptr) return false;
        if (count != 0) std::memcpy(out, at, static_cast<std::size_t>(count));
        return true;
    }

    std::uint8_t ReadU8() {
        const unsigned char* at = Take(1);
        return at == nullptr ? 0 : at[0];
    }
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(ReadNumber(2)); }
    std::uint32_t ReadU32() { return static_cast<std::uint32_t>(ReadNumber(4)); }
    std::uint64_t ReadU64() { return ReadNumber(8); }

    // Decodes `width` bytes (1, 2, 4 or 8) in the range's byte order. Every
    // number of a file passes here: the widths are spelled out rather than
    // looped over.
    static std::uint64_t Decode(const unsigned char* at, int width, bool big_endian) {
        switch (width) {
            case 1:
                return at[0];
            case 2:
                return big_endian ? Bytes2(at[0], at[1]) : Bytes2(at[1], at[0]);
            case 4:
                return big_endian ? Bytes4(at[0], at[1], at[2], at[3])
                                  : Bytes4(at[3], at[2], at[1], at[0]);
            case 8:
                return big_endian ? (Bytes4(at[0], at[1], at[2], at[3]) << 32) |
                                        Bytes4(at[4], at[5], at[6], at[7])
                                  : (Bytes4(at[7], at[6], at[5], at[4]) << 32) |
                                        Bytes4(at[3], at[2], at[1], at[0]);
            default:
                break;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | at[big_endian ? i : width - 1 - i];
        return value;
    }

private:
    // Bytes from the most significant down.
    static std::uint64_t Bytes2(std::uint64_t a, std::uint64_t b) { return (a << 8) | b; }
    static std::uint64_t Bytes4(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                std::uint64_t d) {
        return (a << 24) | (b << 16) | (c << 8) | d;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }
    std::uint64_t ReadNumber(int width) {
        const unsigned char* at = Take(static_cast<std::uint64_t>(width));
        return at == nullptr ? 0 : Decode(at, width, big_endian_);
    }

    const unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool big_endian_ = false;
    bool failed_ = false;
};

// Reverses the bytes of each of `count` elements of `width` bytes in place.
void FbxSwapElements(void* elements, std::uint64_t count, int width);

}  // namespace rezida
