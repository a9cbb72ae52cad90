// Base64 text of raw bytes (standard alphabet, '=' padding, no line breaks):
// how ASCII files carry byte-block values.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxBase64 {
public:
    // Characters written to `out` (never terminated), or -1 for a null source
    // with a length, or an output smaller than the encoded text needs.
    static int Encode(const void* data, int length, char* out, int capacity);
    // Encode into a string: empty for no bytes, left as it was on -1.
    static int EncodeToString(const void* data, int length, FbxCharString& out);

    // Bytes written, or -1 for a length that is not a multiple of 4, a short
    // output, or a character outside the alphabet before the padding.
    // Decoding stops at the first '='.
    static int Decode(const char* text, int length, void* out, int capacity);
    static int DecodeText(const char* text, void* out, int capacity);

    // Letters, digits, '+' and '/': the characters accepted before padding.
    static bool IsAlphabetChar(char c);
};

}  // namespace rezida
