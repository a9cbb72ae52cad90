// The input of a fuzz target taken as a stream of small decisions: bytes,
// bounded integers and doubles. Past the end every byte reads as 0, so any
// input decodes into a complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rezida::fuzzing {

class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // An integer of [low, high].
    int Small(int low, int high) { return low + Byte() % (high - low + 1); }
    // Eight bytes as they are: NaNs, infinities and extremes included.
    double RawDouble() {
        std::uint8_t bytes[8] = {};
        for (std::uint8_t& b : bytes) b = Byte();
        double value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Mostly a small whole number, now and then raw bits.
    double TameDouble() {
        if (Byte() % 8 != 0) return static_cast<int>(Byte()) - 128;
        return RawDouble();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace rezida::fuzzing
