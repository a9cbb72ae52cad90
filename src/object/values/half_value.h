// The 16-bit half-precision float of the "HalfFloat" property kind, kept as
// its IEEE 754 binary16 word: a sign bit, five exponent bits biased by 15 and
// ten mantissa bits.
#pragma once

#include <cstdint>

namespace rezida {

class FbxHalfValue {
public:
    constexpr FbxHalfValue() = default;

    static constexpr FbxHalfValue FromBits(std::uint16_t bits) {
        FbxHalfValue half;
        half.bits_ = bits;
        return half;
    }
    // Truncates the mantissa instead of rounding, so every value from 65504
    // up to (not including) 65536 becomes the largest half, 65504; beyond
    // that comes infinity. Values below 2^-24 become a zero of their sign.
    static FbxHalfValue FromFloat(float value);

    float ToFloat() const;
    double ToDouble() const { return static_cast<double>(ToFloat()); }

    constexpr std::uint16_t Bits() const { return bits_; }
    void Assign(FbxHalfValue other) { bits_ = other.bits_; }

    // Halves compare by their bits: +0 and -0 differ, a NaN equals itself.
    friend constexpr bool operator==(FbxHalfValue, FbxHalfValue) = default;

private:
    std::uint16_t bits_ = 0;
};

}  // namespace rezida
