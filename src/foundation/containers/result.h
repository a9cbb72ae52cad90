// The status record that operations able to fail fill in next to their plain
// result (false, -1, null): a code, 0 for success, and a message.
#pragma once

#include <cstdarg>

#include "foundation/strings/char_string.h"
#include "platform/printf_format.h"

namespace rezida {

class FbxResult {
public:
    // Codes 1 to 7 have standard texts; any other failure code is stored only
    // together with a message of its own (SetCodeFormatted).
    enum : int {
        kSuccess = 0,
        kUnknownError = 1,
        kInsufficientMemory = 2,
        kInvalidParameter = 3,
        kIndexOutOfRange = 4,
        kInvalidPassword = 5,
        kUnsupportedFileVersion = 6,
        kInvalidFile = 7,
    };

    // Longest message kept; longer formatted messages are cut to it.
    static constexpr int kMaxMessageLength = 4096;

    FbxResult() = default;
    // The code alone, with an empty message.
    explicit FbxResult(int code) : code_(code) {}

    int Code() const noexcept { return code_; }
    bool Succeeded() const noexcept { return code_ == kSuccess; }
    // Never null; empty for success.
    const char* Message() const noexcept { return message_.Text(); }

    // Code 0 and an empty message.
    void Reset() noexcept;
    // Codes 1 to 7 with their standard text; any other code clears the record.
    void SetCodeDefault(int code);
    // The code with a printf-style message (numbers in the "C" locale's form);
    // a null or empty format falls back to SetCodeDefault. Should the message
    // not fit in memory it stays empty, never stale.
    void SetCodeFormatted(int code, const char* format, ...)
        REZIDA_PRINTF_FORMAT(3, 4);
    void SetCodeFormattedV(int code, const char* format, std::va_list args);

    // The standard text of codes 1 to 7; null for any other code.
    static const char* StandardText(int code) noexcept;

private:
    int code_ = kSuccess;
    FbxCharString message_;
};

}  // namespace rezida
