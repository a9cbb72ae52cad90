// printf-style formatting and strtod-style parsing with the conventions of the
// "C" locale (a '.' decimal separator, no grouping), whatever locale the host
// process has set. The process locale is never changed: the classic locale is
// selected for the calling thread only, for the duration of one call.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/printf_format.h"

namespace rezida::platform {

// Formats like vsnprintf: writes at most `size` bytes into `buffer`, always
// zero-terminated when size > 0, nothing at all when size is 0 (buffer may
// then be null). Returns the length of the complete text (excluding the
// terminator), so a result >= size means the text was cut; -1 for a null
// format or an output error.
int FormatTextV(char* buffer, std::size_t size, const char* format, std::va_list args);
int FormatText(char* buffer, std::size_t size, const char* format, ...)
    REZIDA_PRINTF_FORMAT(3, 4);

// The three number forms the library writes: "%d", "%f" (six decimals, no
// exponent) and "%g". Same contract as FormatText.
int FormatInt(int value, char* buffer, std::size_t size);
int FormatFixed(double value, char* buffer, std::size_t size);
int FormatGeneral(double value, char* buffer, std::size_t size);

// Enough room for the "%f" text of any double: 309 integer digits, a sign,
// the point, six decimals and the terminator.
inline constexpr std::size_t kFixedTextCapacity = 320;

// strtod / strtof with the "C" locale's syntax. `end` (when non-null)
// receives the first byte not consumed, `text` itself when nothing was read.
// A null text reads as nothing (0, end = null).
double ParseDouble(const char* text, const char** end);
float ParseFloat(const char* text, const char** end);

}  // namespace rezida::platform
