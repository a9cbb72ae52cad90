// Conversions between UTF-8, UTF-16 (char16_t) and the "ANSI" code page,
// standing in for MultiByteToWideChar / WideCharToMultiByte. On Windows the
// ANSI code page is the system's own (GetACP), so a Japanese or Cyrillic
// system converts its texts as its other programs do. POSIX systems have no
// such code page and use Windows-1252, so results there never depend on the
// process locale.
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
// U+FFFD; a character the ANSI code page cannot hold becomes its default
// character ('?'), never a look-alike: a full-width solidus must not turn
// into a path separator. One UTF-16 unit may take more than one ANSI byte
// (two in the double-byte code pages, three where the system's code page is
// UTF-8).
#pragma once

#include <cstddef>

namespace rezida::platform {

std::size_t Utf8ToUtf16(const char* text, char16_t* out, std::size_t capacity);
std::size_t Utf16ToUtf8(const char16_t* text, char* out, std::size_t capacity);
std::size_t AnsiToUtf16(const char* text, char16_t* out, std::size_t capacity);
std::size_t Utf16ToAnsi(const char16_t* text, char* out, std::size_t capacity);

// The code page of the ANSI conversions: GetACP on Windows, 1252 elsewhere.
unsigned AnsiCodePage();

namespace detail {

// Makes the ANSI conversions use another code page, as on a system set up for
// another language, which a test run cannot switch to; 0 goes back to the
// system's own. False, with nothing changed, for a code page the system
// cannot convert (POSIX systems convert 1252 alone).
bool OverrideAnsiCodePage(unsigned codePage);

// The Windows-1252 conversions, under the rules above.
std::size_t Cp1252ToUtf16(const char* text, char16_t* out, std::size_t capacity);
std::size_t Utf16ToCp1252(const char16_t* text, char* out, std::size_t capacity);

}  // namespace detail
}  // namespace rezida::platform
