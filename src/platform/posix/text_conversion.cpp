#include "platform/text_conversion.h"

namespace rezida::platform {

// No POSIX system has an ANSI code page; Windows-1252, the one most FBX
// files' producers wrote in, keeps results apart from the process locale.
unsigned AnsiCodePage() { return 1252; }

std::size_t AnsiToUtf16(const char* text, char16_t* out, std::size_t capacity) {
    return detail::Cp1252ToUtf16(text, out, capacity);
}

std::size_t Utf16ToAnsi(const char16_t* text, char* out, std::size_t capacity) {
    return detail::Utf16ToCp1252(text, out, capacity);
}

namespace detail {

bool OverrideAnsiCodePage(unsigned codePage) { return codePage == 0 || codePage == 1252; }

}  // namespace detail
}  // namespace rezida::platform
