/*
 * Supplies the default text reading for caller streams, built on nothing but one-byte calls to the
 * stream's own Read.
 */
#include "foundation/files/caller_stream.h"

namespace rezida {

namespace {

bool IsWhiteSpace(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
}

}  // namespace

char* FbxCallerStream::ReadString(char* buffer, std::int32_t maxBytes, bool stopAtSpace) {
    if (buffer == nullptr || maxBytes <= 0) return nullptr;
    std::int32_t stored = 0;
    bool readAny = false;
    // With maxBytes 1 the loop never runs, so the result is null and buffer stays untouched.
    while (stored < maxBytes - 1) {
        unsigned char byte = 0;
        if (Read(&byte, 1) != 1) break;
        readAny = true;
        if (stopAtSpace) {
            if (IsWhiteSpace(byte)) break;
            buffer[stored++] = static_cast<char>(byte);
        } else {
            buffer[stored++] = static_cast<char>(byte);
            // "ab\r\n" comes back as "ab\r", then "\n" by itself.
            if (byte == '\r' || byte == '\n') break;
        }
    }
    if (!readAny) return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

}  // namespace rezida
