// The one reading of a text line or a word that every file kind shares, over
// any byte source with `int Next()` (a byte 0-255, or -1 at the end) and
// `void Unread()` (gives back the byte the last Next delivered).
#pragma once

#include <cstdint>

namespace rezida::text_scan {

inline bool IsWhiteSpace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
}

// One line of at most maxBytes - 1 bytes, its line end kept: a line feed, a
// carriage return and line feed together, or a lone carriage return. A pair
// that does not fit is split: the carriage return ends this line and the line
// feed comes alone with the next. Null when the source is empty, or for a
// buffer with no room for a byte.
template <typename Source>
char* ReadLine(Source& source, char* buffer, std::int64_t maxBytes) {
    if (buffer == nullptr || maxBytes <= 1) return nullptr;
    const std::int64_t room = maxBytes - 1;
    std::int64_t stored = 0;
    while (stored < room) {
        const int byte = source.Next();
        if (byte < 0) break;
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
        if (byte == '\r') {
            const int next = source.Next();
            if (next == '\n' && stored < room) {
                buffer[stored++] = '\n';
            } else if (next >= 0) {
                source.Unread();
            }
            break;
        }
    }
    if (stored == 0) return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

// One word of at most maxBytes - 1 bytes after any white space, as the C
// library's "%Ns" scan reads it: the byte that ends the word stays in the
// source. Null when only white space (or nothing) remains.
template <typename Source>
char* ReadWord(Source& source, char* buffer, std::int64_t maxBytes) {
    if (buffer == nullptr || maxBytes <= 1) return nullptr;
    int byte = source.Next();
    while (byte >= 0 && IsWhiteSpace(byte)) byte = source.Next();
    if (byte < 0) return nullptr;
    const std::int64_t room = maxBytes - 1;
    std::int64_t stored = 0;
    buffer[stored++] = static_cast<char>(byte);
    while (stored < room) {
        byte = source.Next();
        if (byte < 0) break;
        if (IsWhiteSpace(byte)) {
            source.Unread();
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
    }
    buffer[stored] = '\0';
    return buffer;
}

template <typename Source>
char* ReadText(Source& source, char* buffer, std::int64_t maxBytes, bool stopAtSpace) {
    return stopAtSpace ? ReadWord(source, buffer, maxBytes) : ReadLine(source, buffer, maxBytes);
}

}  // namespace rezida::text_scan
