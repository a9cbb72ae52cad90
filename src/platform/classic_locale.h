// Internal to the platform layer: formatting and parsing of number text with
// the conventions of the "C" locale, whatever locale the process has set,
// without changing the process locale.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace rezida::platform::detail {

// vsnprintf, with '.' as the decimal separator.
int ClassicVsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args);
// strtod and strtof, taking '.' (and only '.') as the decimal separator.
double ClassicStrtod(const char* text, char** end);
float ClassicStrtof(const char* text, char** end);

}  // namespace rezida::platform::detail
