// Conversions between UTF-8 (the form of every path inside the library),
// UTF-16 (the form the platform's file functions take) and the system's ANSI
// code page. Each conversion takes a zero-terminated text and hands out a new
// buffer from FbxMemoryHooks::Allocate that the caller frees with
// FbxMemoryHooks::Release. A null input, or a buffer that cannot be had, sets
// the out-pointer to null, leaves the size untouched and gives false.
// Malformed input is replaced, never read past its terminator (see
// platform/text_conversion.h).
#pragma once

#include <cstddef>

namespace rezida {

class FbxTextCodec {
public:
    // The optional size receives the size of the buffer handed out: in
    // UTF-16 units for the wide results, in bytes for the narrow ones.

    // length + 1 units, zero-filled before the conversion.
    static bool Utf8ToWide(const char* text, char16_t*& out, std::size_t* size = nullptr);
    // (units + 1) × 8 bytes.
    static bool WideToUtf8(const char16_t* text, char*& out, std::size_t* size = nullptr);
    // (units + 1) × 2 bytes, or the whole result's size when the code page
    // takes more (UTF-8 as the system's code page).
    static bool WideToAnsi(const char16_t* text, char*& out, std::size_t* size = nullptr);
    // length + 1 units.
    static bool AnsiToWide(const char* text, char16_t*& out, std::size_t* size = nullptr);
    // Through a temporary UTF-16 copy; exactly the UTF-8 bytes with the
    // terminator.
    static bool AnsiToUtf8(const char* text, char*& out, std::size_t* size = nullptr);
    // Through a temporary UTF-16 copy of length + 1 units; length + 1 bytes,
    // or the whole result's size when the code page takes more.
    static bool Utf8ToAnsi(const char* text, char*& out, std::size_t* size = nullptr);
};

}  // namespace rezida
