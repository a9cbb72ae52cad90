/*
 * Turns bytes into padded base64 text and back, three bytes to four characters. Encode and Decode
 * work on buffers of the caller and return the count written, or -1 on failure, adding no
 * terminating zero; EncodeToString and DecodeText wrap them for strings.
 */
#include "foundation/strings/base64.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: 'b' gives 27. The padding '=' gives -1 like any other foreign
// character.
int AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool FbxBase64::IsAlphabetChar(char c) { return AlphabetIndex(c) >= 0; }

int FbxBase64::Encode(const void* data, int length, char* out, int capacity) {
    if (data == nullptr) return length == 0 ? 0 : -1;
    if (length <= 0) return 0;
    // The capacity rule is the historical one: (n * 4 + 8) / 3, computed wide
    // so that no length can overflow it.
    const std::int64_t needed = (static_cast<std::int64_t>(length) * 4 + 8) / 3;
    // The rule never asks for less than is written: 1 byte needs 4 and writes 4, 3 bytes need 6
    // and write 4.
    if (out == nullptr || capacity < 4 || capacity < needed) return -1;

    const auto* bytes = static_cast<const unsigned char*>(data);
    int written = 0;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned x = bytes[i], y = bytes[i + 1], z = bytes[i + 2];
        // Bytes 1, 2, 3 give the indices 0, 16, 8, 3, hence "AQID".
        out[written++] = kAlphabet[x >> 2];
        out[written++] = kAlphabet[((x & 3) << 4) | (y >> 4)];
        out[written++] = kAlphabet[((y & 15) << 2) | (z >> 6)];
        out[written++] = kAlphabet[z & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        const unsigned x = bytes[i];
        const unsigned y = rest > 1 ? bytes[i + 1] : 0;
        const char group[4] = {kAlphabet[x >> 2], kAlphabet[((x & 3) << 4) | (y >> 4)],
                               kAlphabet[(y & 15) << 2], '='};
        // A rest of n bytes fills n + 1 characters and '=' the others: the single byte 1 becomes
        // "AQ==", the bytes 1, 2 become "AQI=".
        for (int k = 0; k <= rest; ++k) out[written++] = group[k];
        for (int k = rest; k < 3; ++k) out[written++] = '=';
    }
    return written;
}

int FbxBase64::EncodeToString(const void* data, int length, FbxCharString& out) {
    if (data == nullptr) {
        if (length != 0) return -1;
        out = "";
        return 0;
    }
    // Same rule as in Encode, so its capacity check passes; the result must also fit an int.
    const std::int64_t wanted = length > 0 ? (static_cast<std::int64_t>(length) * 4 + 8) / 3 : 0;
    if (wanted > 0x7FFFFFFF) return -1;
    const int capacity = static_cast<int>(wanted < 4 ? 4 : wanted);
    auto* text = static_cast<char*>(FbxMemoryHooks::Allocate(static_cast<std::size_t>(capacity)));
    if (text == nullptr) return -1;
    const int written = Encode(data, length, text, capacity);
    if (written > 0) {
        // The length is passed along because the buffer has no terminating zero.
        out = FbxCharString(text, written);
    } else {
        out = "";
    }
    FbxMemoryHooks::Release(text);
    return written;
}

int FbxBase64::Decode(const char* text, int length, void* out, int capacity) {
    if (length <= 0) return 0;
    if (text == nullptr || out == nullptr) return -1;
    if (length % 4 != 0) return -1;
    // Room is asked for whole groups, padding included: "AQ==" needs 3 bytes though it yields 1.
    if (capacity < length / 4 * 3) return -1;

    auto* bytes = static_cast<unsigned char*>(out);
    int written = 0;
    int group[4] = {0, 0, 0, 0};
    int held = 0;
    for (int i = 0; i < length && text[i] != '='; ++i) {
        const int index = AlphabetIndex(text[i]);
        // Bytes of earlier groups are already in `out` when this fails.
        if (index < 0) return -1;
        group[held++] = index;
        if (held == 4) {
            bytes[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
            bytes[written++] = static_cast<unsigned char>(((group[1] & 15) << 4) | (group[2] >> 2));
            bytes[written++] = static_cast<unsigned char>(((group[2] & 3) << 6) | group[3]);
            held = 0;
        }
    }
    // A group cut short by padding: two characters carry one byte, three carry two; the missing
    // indices count as zero.
    if (held > 1) {
        for (int k = held; k < 4; ++k) group[k] = 0;
        const unsigned char tail[3] = {
            static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)),
            static_cast<unsigned char>(((group[1] & 15) << 4) | (group[2] >> 2)),
            static_cast<unsigned char>(((group[2] & 3) << 6) | group[3])};
        for (int k = 0; k < held - 1; ++k) bytes[written++] = tail[k];
    }
    return written;
}

int FbxBase64::DecodeText(const char* text, void* out, int capacity) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    // Checked before the cast, so that the length fits an int.
    if (length > 0x7FFFFFFF) return -1;
    return Decode(text, static_cast<int>(length), out, capacity);
}

}  // namespace rezida
