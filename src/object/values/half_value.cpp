#include "object/values/half_value.h"

#include <bit>

namespace rezida {

FbxHalfValue FbxHalfValue::FromFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    const std::uint32_t mantissa = bits & 0x7fffffu;

    // Float exponent 143 is 2^16: everything from there up is out of range.
    if (exponent >= 143) {
        if (exponent == 255 && mantissa != 0)
            return FromBits(static_cast<std::uint16_t>(sign | 0x7fff));
        return FromBits(static_cast<std::uint16_t>(sign | 0x7c00));
    }
    // Rebias from 127 to 15.
    if (exponent > 112) {
        return FromBits(
            static_cast<std::uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13)));
    }
    // Subnormal half: the implicit one becomes explicit and the whole
    // significand moves into the ten mantissa bits.
    const std::uint32_t shift = 126 - exponent;
    if (shift >= 24) return FromBits(static_cast<std::uint16_t>(sign));
    return FromBits(static_cast<std::uint16_t>(sign | ((mantissa | 0x800000u) >> shift)));
}

float FbxHalfValue::ToFloat() const {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits_ & 0x8000u) << 16;
    const std::uint32_t exponent = (bits_ >> 10) & 0x1fu;
    std::uint32_t mantissa = bits_ & 0x3ffu;

    if (exponent == 31) {
        return std::bit_cast<float>(sign | 0x7f800000u | (mantissa != 0 ? 0x7fffffu : 0u));
    }
    if (exponent != 0) {
        return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    }
    if (mantissa == 0) return std::bit_cast<float>(sign);
    // Subnormal: normalise so the highest set bit becomes the implicit one.
    std::uint32_t floatExponent = 113;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return std::bit_cast<float>(sign | (floatExponent << 23) | ((mantissa & 0x3ffu) << 13));
}

}  // namespace rezida
