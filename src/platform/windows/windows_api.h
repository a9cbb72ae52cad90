// Internal to the Windows sources of the platform layer: the system's headers
// with their macros held back, and the text conversions every path goes
// through (UTF-8 for the library, UTF-16 for the system's wide calls).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The system names these as macros; the layer's own operations of the same
// names must keep theirs.
#undef ReplaceFile

#include <cstddef>
#include <cstdint>

#include "platform/waitable.h"

namespace rezida::platform::detail {

// Units of the longest path the wide calls take, terminator included.
inline constexpr std::size_t kWidePathUnits = 32768;

// A UTF-8 text converted to UTF-16 in a buffer of its own; Ok() is false for
// a null text or one that does not convert or fit.
template <std::size_t Units>
class WideText {
public:
    explicit WideText(const char* text) {
        units_[0] = L'\0';
        if (text == nullptr) return;
        const int made = MultiByteToWideChar(CP_UTF8, 0, text, -1, units_, static_cast<int>(Units));
        ok_ = made > 0;
        if (!ok_) units_[0] = L'\0';
    }
    // The same for a text of known length, not zero-terminated.
    WideText(const char* text, std::size_t length) {
        units_[0] = L'\0';
        if (text == nullptr || length >= Units) return;
        if (length == 0) {
            ok_ = true;
            return;
        }
        const int made = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), units_,
                                             static_cast<int>(Units - 1));
        ok_ = made > 0;
        units_[ok_ ? made : 0] = L'\0';
        length_ = ok_ ? static_cast<std::size_t>(made) : 0;
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    bool Ok() const { return ok_; }
    const wchar_t* Text() const { return units_; }
    std::size_t Length() const { return length_; }

private:
    wchar_t units_[Units];
    std::size_t length_ = 0;
    bool ok_ = false;
};

using WidePath = WideText<kWidePathUnits>;

// Writes the UTF-8 form of a zero-terminated UTF-16 text into buffer. The
// result follows the layer's rule for texts of unbounded length: the text's
// length, kTextTooLong (a larger buffer should be tried) or 0 (no text).
std::size_t NarrowInto(const wchar_t* text, char* buffer, std::size_t size);

// Waits for the object of a kernel handle; an alertable wait ends after
// running the calls queued to the thread (Alerted).
WaitResult WaitForHandle(HANDLE handle, std::uint32_t timeoutMilliseconds, bool alertable);

// Replaces the trailing "XXXXXX" of a template (UTF-8) with unpredictable
// characters; false when the template has no such end or no random bytes
// could be had.
bool FillTemplate(char* pathTemplate);

}  // namespace rezida::platform::detail
