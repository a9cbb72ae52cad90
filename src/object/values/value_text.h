// Numbers and truth values read from text, as property values are taken from
// file text and from strings. None of these fails: text that does not begin
// with a number gives 0, as the C library's conversions do.
//
// The integer readers follow strtol and strtoul in base 10 with a 32-bit
// long, and the 64-bit C conversions: leading blanks, an optional sign,
// digits up to the first other byte. A number beyond the reader's range
// gives the nearest end of that range (the unsigned readers negate a
// negative number within range, so "-1" reads as the largest value); the
// 8- and 16-bit readers then keep the low bits of the 32-bit result.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "object/values/half_value.h"

namespace rezida {

class FbxValueText {
public:
    // True exactly for the text "true", byte for byte.
    static bool ParseBool(const FbxCharString& text, bool& value);
    static bool ParseByte(const FbxCharString& text, std::int8_t& value);
    static bool ParseUByte(const FbxCharString& text, std::uint8_t& value);
    static bool ParseShort(const FbxCharString& text, std::int16_t& value);
    static bool ParseUShort(const FbxCharString& text, std::uint16_t& value);
    static bool ParseInt(const FbxCharString& text, std::int32_t& value);
    static bool ParseUInt(const FbxCharString& text, std::uint32_t& value);
    static bool ParseLongLong(const FbxCharString& text, std::int64_t& value);
    static bool ParseULongLong(const FbxCharString& text, std::uint64_t& value);
    // atof in the "C" locale's form, whatever the process locale.
    static bool ParseNumber(const FbxCharString& text, double& value);
    // ParseNumber narrowed to float, then to a half.
    static bool ParseHalf(const FbxCharString& text, FbxHalfValue& value);
};

}  // namespace rezida
