// Conversions between UTF-8, UTF-16 (char16_t) and the "ANSI" code page,
// standing in for MultiByteToWideChar / WideCharToMultiByte. This build fixes
// the ANSI code page at Windows-1252, so results never depend on the process
// locale.
//
// Every function converts a zero-terminated input, terminator included, and
// returns the number of units (bytes for the narrow forms) of the complete
// result with its terminator; a null input gives 0. The first
// min(capacity, result) units are written to `out` (which may be null when
// capacity is 0), so a caller asks for the size with (nullptr, 0) and converts
// with a buffer of that size; a result above capacity means the output was
// cut and is not terminated. Nothing is ever read past the input's terminator
// or written past capacity.
//
// Malformed input is replaced, as the Windows conversions do: each maximal
// ill-formed UTF-8 subsequence and each unpaired UTF-16 surrogate becomes
// U+FFFD; a character without a Windows-1252 byte becomes '?'.
#pragma once

#include <cstddef>

namespace rezida::platform {

inline constexpr unsigned kAnsiCodePage = 1252;

std::size_t Utf8ToUtf16(const char* text, char16_t* out, std::size_t capacity);
std::size_t Utf16ToUtf8(const char16_t* text, char* out, std::size_t capacity);
std::size_t AnsiToUtf16(const char* text, char16_t* out, std::size_t capacity);
std::size_t Utf16ToAnsi(const char16_t* text, char* out, std::size_t capacity);

}  // namespace rezida::platform
