/*
 * Pins down a 16-bit half float by its bit patterns, first narrowing from float, then widening
 * back, then both at once over the whole 16-bit range. Narrowing truncates, sends overflow to
 * infinity and lets values that are too small become a zero of the same sign. Widening is compared
 * by value, and by raw bits where a float comparison could not see the difference. Equality is
 * fixed last, as a comparison of bits and not of numbers.
 */
#include "object/values/half_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace rezida {
namespace {

TEST(FbxHalfValue, FromFloatBitPatterns) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::uint16_t bits;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {0.5f, 0x3800},
        {65504.0f, 0x7bff},
        // No rounding: the mantissa is cut, so up to 65536 stays the largest.
        {65535.0f, 0x7bff},
        {65536.0f, 0x7c00},
        {1e10f, 0x7c00},
        {-1e10f, 0xfc00},
        {inf, 0x7c00},
        {-inf, 0xfc00},
        {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},  // subnormals
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -25), 0x8000},
        {std::ldexp(3.0f, -24), 0x0003},
        // 1 + 2^-11 lies halfway to the next half and 1 + 2^-10 - 2^-23 just
        // below it: both are cut to 1.0.
        {1.0f + std::ldexp(1.0f, -11), 0x3c00},
        {std::nextafter(1.0f + std::ldexp(1.0f, -10), 0.0f), 0x3c00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7fff},
        {-std::numeric_limits<float>::quiet_NaN(), 0xffff},
        {std::bit_cast<float>(0x7f800001u), 0x7fff},  // signalling NaN
    };
    for (const auto& c : cases) {
        // Comparing bits tells -0.0 (0x8000) from 0.0 and lets the NaN rows match, since a NaN
        // compares unequal to itself.
        EXPECT_EQ(FbxHalfValue::FromFloat(c.value).Bits(), c.bits) << c.value;
    }
}

TEST(FbxHalfValue, ToFloatBitPatterns) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::uint16_t bits;
        float value;
    } cases[] = {
        {0x3c00, 1.0f},
        {0xc000, -2.0f},
        {0x7bff, 65504.0f},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x0200, std::ldexp(1.0f, -15)},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03ff, std::ldexp(1023.0f, -24)},
        {0x8001, -std::ldexp(1.0f, -24)},
        {0x7c00, inf},
        {0xfc00, -inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxHalfValue::FromBits(c.bits).ToFloat(), c.value) << c.bits;
        EXPECT_EQ(FbxHalfValue::FromBits(c.bits).ToDouble(), static_cast<double>(c.value));
    }
    // Signed zeros keep their sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FbxHalfValue::FromBits(0x0000).ToFloat()), 0u);
    // As floats, -0.0 and 0.0 compare equal, so a lost sign would show only in the raw word.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FbxHalfValue::FromBits(0x8000).ToFloat()), 0x80000000u);
    // A NaN widens with every mantissa bit set.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FbxHalfValue::FromBits(0x7e00).ToFloat()), 0x7fffffffu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FbxHalfValue::FromBits(0xfc01).ToFloat()), 0xffffffffu);
}

TEST(FbxHalfValue, EveryFiniteHalfSurvivesTheRoundTrip) {
    // The counter is wider than a half because a 16-bit one would wrap from 0xffff to 0 and the
    // loop would not end.
    for (std::uint32_t bits = 0; bits <= 0xffff; ++bits) {
        const FbxHalfValue half = FbxHalfValue::FromBits(static_cast<std::uint16_t>(bits));
        // The NaN rows above narrow to a mantissa of 0x3ff whatever they held, so 0x7e00 cannot be
        // expected back. The infinities 0x7c00 and 0xfc00 have a zero mantissa and stay in the
        // test.
        if ((bits & 0x7c00) == 0x7c00 && (bits & 0x3ff) != 0) continue;  // NaNs
        ASSERT_EQ(FbxHalfValue::FromFloat(half.ToFloat()).Bits(), bits);
    }
}

TEST(FbxHalfValue, ComparesAndCopiesBits) {
    FbxHalfValue a = FbxHalfValue::FromBits(0x7fff);
    FbxHalfValue b;
    EXPECT_NE(a, b);
    b.Assign(a);
    EXPECT_EQ(a, b);  // a NaN equals itself bit for bit
    EXPECT_NE(FbxHalfValue::FromBits(0x0000), FbxHalfValue::FromBits(0x8000));
}

}  // namespace
}  // namespace rezida
