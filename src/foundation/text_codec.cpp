/*
 * Converts zero-terminated text between UTF-8, UTF-16 and the ANSI code page. Each conversion
 * clears the out pointer, sizes and allocates a block from the memory hooks, lets the platform
 * layer fill it and passes it to the caller through HandOut. A false return therefore leaves out
 * null and size untouched. The reported size is that of the block in units, terminator included,
 * and can be larger than the text needs.
 */
#include "foundation/text_codec.h"

#include <cstring>
#include <memory>

#include "foundation/memory_hooks.h"
#include "platform/text_conversion.h"

namespace rezida {
namespace {

template <typename Unit>
std::size_t UnitCount(const Unit* text) {
    std::size_t count = 0;
    while (text[count] != 0) ++count;
    return count;
}

// A block of `units` elements of Unit from the hooks; null when the size
// overflows or the hooks fail.
template <typename Unit>
Unit* AllocateUnits(std::size_t units) {
    // Dividing the limit avoids the overflow it tests for: with a 64-bit size_t and two-byte
    // units, 2^63 units would multiply to 0.
    if (units > static_cast<std::size_t>(-1) / sizeof(Unit)) return nullptr;
    return static_cast<Unit*>(FbxMemoryHooks::Allocate(units * sizeof(Unit)));
}

// (units + 1) × factor, or 0 when that overflows.
std::size_t Scaled(std::size_t units, std::size_t factor) {
    // The comparison is >= because of the added terminator: with factor 8 and a 64-bit size_t,
    // 2^61 - 1 units would give 2^61 × 8, which wraps to 0.
    if (units >= static_cast<std::size_t>(-1) / factor) return 0;
    return (units + 1) * factor;
}

// Owns a block during a conversion, so an early return gives it back through the deleter.
template <typename Unit>
using HookBlock = std::unique_ptr<Unit[], FbxBlockDeleter>;

template <typename Unit>
bool HandOut(HookBlock<Unit>& block, std::size_t units, Unit*& out, std::size_t* size) {
    // Releasing ends the holder's ownership; from here the caller must free the block.
    out = block.release();
    if (size != nullptr) *size = units;
    return true;
}

}  // namespace

bool FbxTextCodec::Utf8ToWide(const char* text, char16_t*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    const std::size_t units = std::strlen(text) + 1;
    HookBlock<char16_t> block(AllocateUnits<char16_t>(units));
    if (!block) return false;
    // The text can end before the block does: "é" has 2 bytes, so 3 units are allocated but only 2
    // are needed. Zeroing gives the rest a defined value.
    std::memset(block.get(), 0, units * sizeof(char16_t));
    platform::Utf8ToUtf16(text, block.get(), units);
    return HandOut(block, units, out, size);
}

bool FbxTextCodec::WideToUtf8(const char16_t* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    // One UTF-16 unit needs at most 3 bytes in UTF-8, so 8 leaves ample room. For "ab" the block,
    // and the reported size, is (2 + 1) × 8 = 24 bytes.
    const std::size_t bytes = Scaled(UnitCount(text), 8);
    HookBlock<char> block(bytes != 0 ? AllocateUnits<char>(bytes) : nullptr);
    if (!block) return false;
    platform::Utf16ToUtf8(text, block.get(), bytes);
    return HandOut(block, bytes, out, size);
}

bool FbxTextCodec::WideToAnsi(const char16_t* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    const std::size_t bytes = Scaled(UnitCount(text), 2);
    HookBlock<char> block(bytes != 0 ? AllocateUnits<char>(bytes) : nullptr);
    if (!block) return false;
    platform::Utf16ToAnsi(text, block.get(), bytes);
    return HandOut(block, bytes, out, size);
}

bool FbxTextCodec::AnsiToWide(const char* text, char16_t*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    const std::size_t units = std::strlen(text) + 1;
    HookBlock<char16_t> block(AllocateUnits<char16_t>(units));
    if (!block) return false;
    platform::AnsiToUtf16(text, block.get(), units);
    return HandOut(block, units, out, size);
}

bool FbxTextCodec::AnsiToUtf8(const char* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    // The call without a buffer only measures. Its count is used with nothing added, so it has to
    // include the terminator; the UTF-8 step below relies on the same.
    const std::size_t units = platform::AnsiToUtf16(text, nullptr, 0);
    HookBlock<char16_t> wide(AllocateUnits<char16_t>(units));
    if (!wide) return false;
    platform::AnsiToUtf16(text, wide.get(), units);
    const std::size_t bytes = platform::Utf16ToUtf8(wide.get(), nullptr, 0);
    HookBlock<char> block(AllocateUnits<char>(bytes));
    if (!block) return false;
    platform::Utf16ToUtf8(wide.get(), block.get(), bytes);
    return HandOut(block, bytes, out, size);
}

bool FbxTextCodec::Utf8ToAnsi(const char* text, char*& out, std::size_t* size) {
    out = nullptr;
    if (text == nullptr) return false;
    // UTF-8 never takes fewer bytes than UTF-16 units, nor UTF-16 units than
    // Windows-1252 bytes, so length + 1 holds both results.
    const std::size_t units = std::strlen(text) + 1;
    // UTF-16 is the intermediate form; this block is freed on return and only the second one is
    // handed out.
    HookBlock<char16_t> wide(AllocateUnits<char16_t>(units));
    if (!wide) return false;
    platform::Utf8ToUtf16(text, wide.get(), units);
    HookBlock<char> block(AllocateUnits<char>(units));
    if (!block) return false;
    platform::Utf16ToAnsi(wide.get(), block.get(), units);
    return HandOut(block, units, out, size);
}

}  // namespace rezida
