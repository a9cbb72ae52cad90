/*
 * Fills and clears the status record. Both formatted setters end in SetCodeFormattedV, which hands
 * a missing format to SetCodeDefault, and that takes its message from StandardText.
 */
#include "foundation/containers/result.h"

namespace rezida {

const char* FbxResult::StandardText(int code) noexcept {
    switch (code) {
        case kUnknownError: return "Unknown error";
        case kInsufficientMemory: return "Insufficient memory";
        case kInvalidParameter: return "Invalid parameter";
        case kIndexOutOfRange: return "Index out of range";
        case kInvalidPassword: return "Invalid password";
        case kUnsupportedFileVersion: return "Unsupported file version";
        case kInvalidFile: return "Invalid file";
        default: return nullptr;
    }
}

void FbxResult::Reset() noexcept {
    code_ = kSuccess;
    message_.Release();
}

void FbxResult::SetCodeDefault(int code) {
    // Clearing first means a code without a standard text leaves success behind: after
    // SetCodeDefault(42) the code is 0 and the message empty.
    Reset();
    const char* text = StandardText(code);
    if (text == nullptr) return;
    code_ = code;
    if (!message_.AssignText(text)) message_.Release();
}

void FbxResult::SetCodeFormatted(int code, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SetCodeFormattedV(code, format, args);
    va_end(args);
}

void FbxResult::SetCodeFormattedV(int code, const char* format, std::va_list args) {
    if (format == nullptr || format[0] == '\0') {
        SetCodeDefault(code);
        return;
    }
    code_ = code;
    // Formatting finishes in this local buffer before message_ changes, so an argument may point
    // into the current message.
    char buffer[kMaxMessageLength + 1];
    // A message too long for the buffer is kept as its first
    // kMaxMessageLength bytes; the buffer is terminated either way.
    static_cast<void>(FormatToBufferV(buffer, sizeof buffer, format, args));
    // On failure the code stays set and only the message is dropped.
    if (!message_.AssignText(buffer)) message_.Release();
}

}  // namespace rezida
