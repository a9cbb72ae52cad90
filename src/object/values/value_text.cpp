/*
 * Reads numbers from text in two steps: ReadDecimal scans blanks, sign and digits into a Decimal,
 * then ToSigned or ToUnsigned fits that to the caller's range. The readers of 8, 16 and signed 32
 * bits go through ReadLong and narrow its result, while floating values come from
 * platform::ParseDouble. Nothing is kept between calls, and the returned true says nothing about
 * the text.
 */
#include "object/values/value_text.h"

#include <cstring>
#include <limits>

#include "platform/number_format.h"

namespace rezida {

namespace {

// The sign stays apart from the magnitude so that one form covers both the lowest int64 and the
// highest uint64.
struct Decimal {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool overflow = false;  // magnitude beyond 64 bits
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Decimal ReadDecimal(const char* text) {
    Decimal result;
    while (IsBlank(*text)) ++text;
    // Takes one sign at most: "+-5" stops at the '-' and reads as 0.
    if (*text == '+' || *text == '-') result.negative = *text++ == '-';
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; *text >= '0' && *text <= '9'; ++text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*text - '0');
        // Tested before multiplying, since the product could wrap: at 1844674407370955161 a next
        // digit 5 still fits, a 6 does not. Once overflow is set the magnitude means nothing, so
        // users check the flag first.
        if (result.magnitude > (kMax - digit) / 10) {
            result.overflow = true;
        } else {
            result.magnitude = result.magnitude * 10 + digit;
        }
    }
    return result;
}

// strtol's rule for a signed result of the given range.
std::int64_t ToSigned(const Decimal& d, std::int64_t low, std::int64_t high) {
    if (d.negative) {
        // The size of `low`, found without negating it, which would overflow for the lowest int64;
        // for 32 bits it is 2147483648.
        const std::uint64_t limit = static_cast<std::uint64_t>(-(low + 1)) + 1;
        if (d.overflow || d.magnitude > limit) return low;
        return d.magnitude == limit ? low : -static_cast<std::int64_t>(d.magnitude);
    }
    if (d.overflow || d.magnitude > static_cast<std::uint64_t>(high)) return high;
    return static_cast<std::int64_t>(d.magnitude);
}

// strtoul's rule: a magnitude beyond the range gives its top; a negative
// number within range is negated in the unsigned arithmetic.
std::uint64_t ToUnsigned(const Decimal& d, std::uint64_t high) {
    if (d.overflow || d.magnitude > high) return high;
    // The mask needs `high` to be all one bits: "-1" with the 32-bit top gives 4294967295.
    return d.negative ? (~d.magnitude + 1) & high : d.magnitude;
}

std::int32_t ReadLong(const FbxCharString& text) {
    return static_cast<std::int32_t>(ToSigned(ReadDecimal(text.Text()),
                                              std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool FbxValueText::ParseBool(const FbxCharString& text, bool& value) {
    value = std::strcmp(text.Text(), "true") == 0;
    return true;
}

bool FbxValueText::ParseByte(const FbxCharString& text, std::int8_t& value) {
    // "200" gives -56, and "99999999999" is first clamped to 2147483647, whose low byte gives -1.
    value = static_cast<std::int8_t>(ReadLong(text));
    return true;
}

bool FbxValueText::ParseUByte(const FbxCharString& text, std::uint8_t& value) {
    value = static_cast<std::uint8_t>(ReadLong(text));
    return true;
}

bool FbxValueText::ParseShort(const FbxCharString& text, std::int16_t& value) {
    value = static_cast<std::int16_t>(ReadLong(text));
    return true;
}

bool FbxValueText::ParseUShort(const FbxCharString& text, std::uint16_t& value) {
    value = static_cast<std::uint16_t>(ReadLong(text));
    return true;
}

bool FbxValueText::ParseInt(const FbxCharString& text, std::int32_t& value) {
    value = ReadLong(text);
    return true;
}

bool FbxValueText::ParseUInt(const FbxCharString& text, std::uint32_t& value) {
    value = static_cast<std::uint32_t>(
        ToUnsigned(ReadDecimal(text.Text()), std::numeric_limits<std::uint32_t>::max()));
    return true;
}

bool FbxValueText::ParseLongLong(const FbxCharString& text, std::int64_t& value) {
    value = ToSigned(ReadDecimal(text.Text()), std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
    return true;
}

bool FbxValueText::ParseULongLong(const FbxCharString& text, std::uint64_t& value) {
    // At full width the mask changes nothing, and only the overflow flag can bring the top value
    // in for a larger number.
    value = ToUnsigned(ReadDecimal(text.Text()), std::numeric_limits<std::uint64_t>::max());
    return true;
}

bool FbxValueText::ParseNumber(const FbxCharString& text, double& value) {
    value = platform::ParseDouble(text.Text(), nullptr);
    return true;
}

bool FbxValueText::ParseHalf(const FbxCharString& text, FbxHalfValue& value) {
    double number = 0.0;
    (void)ParseNumber(text, number);
    value = FbxHalfValue::FromFloat(static_cast<float>(number));
    return true;
}

}  // namespace rezida
