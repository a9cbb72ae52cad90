#include "foundation/strings/text_codec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/memory/memory_hooks.h"
#include "platform/text_conversion.h"

namespace rezida {
namespace {

template <typename Unit>
using HookBlock = std::unique_ptr<Unit[], FbxBlockDeleter>;

template <typename Unit>
std::size_t UnitCount(const Unit* text) {
    std::size_t count = 0;
    while (text[count] != 0) ++count;
    return count;
}

// A block of `units` elements from the hooks; empty when units is 0, when the
// byte count overflows or when the hooks fail.
template <typename Unit>
HookBlock<Unit> AllocateUnits(std::size_t units) {
    if (units == 0 || units > static_cast<std::size_t>(-1) / sizeof(Unit)) return nullptr;
    return HookBlock<Unit>(static_cast<Unit*>(FbxMemoryHooks::Allocate(units * sizeof(Unit))));
}

// (length + 1) × factor, or 0 when that overflows.
template <std::size_t factor>
std::size_t BufferFor(std::size_t length) {
    if (length >= static_cast<std::size_t>(-1) / factor) return 0;
    return (length + 1) * factor;
}

template <typename In, typename Out>
using Conversion = std::size_t (*)(const In*, Out*, std::size_t);

// One conversion into a buffer of sizeFor(input length) units, which always
// holds the whole result.
template <typename In, typename Out>
bool ConvertInto(const In* text, Out*& out, std::size_t* size, std::size_t (*sizeFor)(std::size_t),
                 Conversion<In, Out> convert, bool zeroFill = false) {
    out = nullptr;
    if (text == nullptr) return false;
    std::size_t units = sizeFor(UnitCount(text));
    // An ANSI code page of two bytes a character, or UTF-8 as the system's
    // code page, can take more than the usual size: the buffer then holds the
    // whole result, never a cut one without its terminator.
    if (units != 0) units = std::max(units, convert(text, nullptr, 0));
    HookBlock<Out> block = AllocateUnits<Out>(units);
    if (!block) return false;
    if (zeroFill) std::memset(block.get(), 0, units * sizeof(Out));
    convert(text, block.get(), units);
    out = block.release();
    if (size != nullptr) *size = units;
    return true;
}

}  // namespace

bool FbxTextCodec::Utf8ToWide(const char* text, char16_t*& out, std::size_t* size) {
    return ConvertInto(text, out, size, &BufferFor<1>, &platform::Utf8ToUtf16, true);
}

bool FbxTextCodec::WideToUtf8(const char16_t* text, char*& out, std::size_t* size) {
    return ConvertInto(text, out, size, &BufferFor<8>, &platform::Utf16ToUtf8);
}

bool FbxTextCodec::WideToAnsi(const char16_t* text, char*& out, std::size_t* size) {
    return ConvertInto(text, out, size, &BufferFor<2>, &platform::Utf16ToAnsi);
}

bool FbxTextCodec::AnsiToWide(const char* text, char16_t*& out, std::size_t* size) {
    return ConvertInto(text, out, size, &BufferFor<1>, &platform::AnsiToUtf16);
}

bool FbxTextCodec::AnsiToUtf8(const char* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    const std::size_t units = platform::AnsiToUtf16(text, nullptr, 0);
    HookBlock<char16_t> wide = AllocateUnits<char16_t>(units);
    if (!wide) return false;
    platform::AnsiToUtf16(text, wide.get(), units);
    const std::size_t bytes = platform::Utf16ToUtf8(wide.get(), nullptr, 0);
    HookBlock<char> block = AllocateUnits<char>(bytes);
    if (!block) return false;
    platform::Utf16ToUtf8(wide.get(), block.get(), bytes);
    out = block.release();
    if (size != nullptr) *size = bytes;
    return true;
}

bool FbxTextCodec::Utf8ToAnsi(const char* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    // UTF-8 never takes fewer bytes than UTF-16 units, so length + 1 holds the
    // UTF-16 copy; it holds the ANSI text too unless the code page takes more
    // bytes than UTF-8 does (UTF-8 as the system's code page, where a
    // malformed byte becomes the three of U+FFFD).
    const std::size_t units = std::strlen(text) + 1;
    HookBlock<char16_t> wide = AllocateUnits<char16_t>(units);
    if (!wide) return false;
    platform::Utf8ToUtf16(text, wide.get(), units);
    const std::size_t bytes = std::max(units, platform::Utf16ToAnsi(wide.get(), nullptr, 0));
    HookBlock<char> block = AllocateUnits<char>(bytes);
    if (!block) return false;
    platform::Utf16ToAnsi(wide.get(), block.get(), bytes);
    out = block.release();
    if (size != nullptr) *size = bytes;
    return true;
}

}  // namespace rezida
