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

    // Decodes `width` bytes (1, 2, 4 or 8) in the range's byte order.
    static std::uint64_t Decode(const unsigned char* at, int width, bool big_endian) {
        std::uint64_t value = 0;
        if (big_endian) {
            for (int i = 0; i < width; ++i) value = (value << 8) | at[i];
        } else {
            for (int i = width - 1; i >= 0; --i) value = (value << 8) | at[i];
        }
        return value;
    }

private:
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
