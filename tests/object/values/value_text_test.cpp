/*
 * Checks how texts are parsed into integers, bools, doubles and halves, including texts with no
 * number and numbers out of range. Each case goes through Read, which also requires the parser to
 * report success, so unreadable text is expected to give zero or false and not an error.
 */
#include "object/values/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rezida {
namespace {

// T is named by the caller because it cannot be deduced from the arguments. The expectation is not
// fatal: after a failed parse the value is still returned and compared.
template <typename T, typename Parse>
T Read(Parse parse, const char* text) {
    T value{};
    EXPECT_TRUE(parse(FbxCharString(text), value));
    return value;
}

TEST(FbxValueText, Integers) {
    // Narrow types keep the low bits of the 32-bit result: 300 - 256 = 44, and 70000 - 65536 =
    // 4464. The unsigned column negates modulo 2^32, so "-4294967295" gives 1, but a magnitude too
    // large for 32 bits gives the maximum whatever its sign.
    const struct {
        const char* text;
        std::int32_t asInt;
        std::int8_t asByte;
        std::uint8_t asUByte;
        std::int16_t asShort;
        std::uint16_t asUShort;
        std::uint32_t asUInt;
    } cases[] = {
        {"0", 0, 0, 0, 0, 0, 0},
        {"300", 300, 44, 44, 300, 300, 300},
        {"  \t\n+42x", 42, 42, 42, 42, 42, 42},
        {"-1", -1, -1, 255, -1, 65535, 4294967295u},
        {"12abc", 12, 12, 12, 12, 12, 12},
        {"abc", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"- 5", 0, 0, 0, 0, 0, 0},
        {"70000", 70000, 112, 112, 4464, 4464, 70000},
        // Beyond a 32-bit long: the nearest end of its range, then the low bits.
        {"4294967296", 2147483647, -1, 255, -1, 65535, 4294967295u},
        {"-2147483648", INT32_MIN, 0, 0, 0, 0, 2147483648u},
        {"-99999999999999999999999", INT32_MIN, 0, 0, 0, 0, 4294967295u},
        {"-4294967295", INT32_MIN, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read<std::int32_t>(FbxValueText::ParseInt, c.text), c.asInt);
        EXPECT_EQ(Read<std::int8_t>(FbxValueText::ParseByte, c.text), c.asByte);
        EXPECT_EQ(Read<std::uint8_t>(FbxValueText::ParseUByte, c.text), c.asUByte);
        EXPECT_EQ(Read<std::int16_t>(FbxValueText::ParseShort, c.text), c.asShort);
        EXPECT_EQ(Read<std::uint16_t>(FbxValueText::ParseUShort, c.text), c.asUShort);
        EXPECT_EQ(Read<std::uint32_t>(FbxValueText::ParseUInt, c.text), c.asUInt);
    }
}

TEST(FbxValueText, SixtyFourBitIntegers) {
    // Signed results stop at the nearest end of the range. Unsigned ones negate modulo 2^64, so
    // "-1" gives the maximum; "-18446744073709551616" gives it too, but because its magnitude
    // overflows.
    const struct {
        const char* text;
        std::int64_t asLongLong;
        std::uint64_t asULongLong;
    } cases[] = {
        {"5000000000", 5000000000, 5000000000u},
        {"-1", -1, UINT64_MAX},
        {"9223372036854775807", INT64_MAX, 9223372036854775807u},
        {"9223372036854775808", INT64_MAX, 9223372036854775808u},
        {"-9223372036854775808", INT64_MIN, 9223372036854775808u},
        {"18446744073709551615", INT64_MAX, UINT64_MAX},
        {"18446744073709551616", INT64_MAX, UINT64_MAX},
        {"-18446744073709551616", INT64_MIN, UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read<std::int64_t>(FbxValueText::ParseLongLong, c.text), c.asLongLong);
        EXPECT_EQ(Read<std::uint64_t>(FbxValueText::ParseULongLong, c.text), c.asULongLong);
    }
}

TEST(FbxValueText, BoolNumberAndHalf) {
    EXPECT_TRUE(Read<bool>(FbxValueText::ParseBool, "true"));
    // Only the exact lower-case word counts as true: other capitals, a space on either side and
    // "1" all give false.
    for (const char* text : {"True", "TRUE", "true ", " true", "1", ""}) {
        EXPECT_FALSE(Read<bool>(FbxValueText::ParseBool, text)) << text;
    }
    // Leading space is skipped and reading stops at the first character that cannot continue the
    // number, so "xyz" is ignored.
    EXPECT_EQ(Read<double>(FbxValueText::ParseNumber, " 2.5e3xyz"), 2500.0);
    EXPECT_EQ(Read<double>(FbxValueText::ParseNumber, "abc"), 0.0);
    EXPECT_EQ(Read<double>(FbxValueText::ParseNumber, "1,5"),
              1.0);  // '.' is the only decimal point
    EXPECT_EQ(Read<FbxHalfValue>(FbxValueText::ParseHalf, "1.0").Bits(), 0x3c00);
    // The largest finite half is 65504, so a million becomes positive infinity, 0x7c00.
    EXPECT_EQ(Read<FbxHalfValue>(FbxValueText::ParseHalf, "1e6").Bits(), 0x7c00);
}

}  // namespace
}  // namespace rezida
