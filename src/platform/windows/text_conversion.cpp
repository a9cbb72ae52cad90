#include "platform/text_conversion.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The code page a test put in place of the system's; 0 for none.
std::atomic<unsigned> overridden{0};

wchar_t* Units(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
const wchar_t* Units(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Converts a zero-terminated text with one of the system's two conversions
// (`convert` calls it with an output and its room, or none to ask the
// size), following the layer's rule: the whole result's size, of which the
// first `capacity` units are written. Zero when the system refuses.
template <typename Out, typename Convert>
std::size_t ConvertCut(Out* out, std::size_t capacity, Convert convert) {
    const int needed = convert(nullptr, 0);
    if (needed <= 0) return 0;
    const auto size = static_cast<std::size_t>(needed);
    if (out == nullptr || capacity == 0) return size;
    if (capacity >= size) return convert(out, needed) == needed ? size : 0;
    // The system converts all or nothing: a cut result goes through a
    // buffer that holds it all.
    detail::WideBuffer whole;
    const std::size_t units = (size * sizeof(Out) + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    if (!whole.Reserve(units)) return size;
    auto* all = reinterpret_cast<Out*>(whole.Data());
    if (convert(all, needed) != needed) return 0;
    std::memcpy(out, all, capacity * sizeof(Out));
    return size;
}

}  // namespace

unsigned AnsiCodePage() {
    const unsigned codePage = overridden.load(std::memory_order_relaxed);
    return codePage != 0 ? codePage : GetACP();
}

std::size_t AnsiToUtf16(const char* text, char16_t* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    const UINT codePage = AnsiCodePage();
    const std::size_t made = ConvertCut(out, capacity, [&](char16_t* units, int room) {
        return MultiByteToWideChar(codePage, 0, text, -1, Units(units), room);
    });
    return made != 0 ? made : detail::Cp1252ToUtf16(text, out, capacity);
}

std::size_t Utf16ToAnsi(const char16_t* text, char* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    const UINT codePage = AnsiCodePage();
    // No best-fit look-alikes; the code pages that take no flags (UTF-8
    // among them) have none to give.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    if (WideCharToMultiByte(codePage, flags, Units(text), -1, nullptr, 0, nullptr, nullptr) <= 0 &&
        GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
    }
    const std::size_t made = ConvertCut(out, capacity, [&](char* bytes, int room) {
        return WideCharToMultiByte(codePage, flags, Units(text), -1, bytes, room, nullptr, nullptr);
    });
    return made != 0 ? made : detail::Utf16ToCp1252(text, out, capacity);
}

namespace detail {

bool OverrideAnsiCodePage(unsigned codePage) {
    if (codePage != 0 && IsValidCodePage(codePage) == 0) return false;
    overridden.store(codePage, std::memory_order_relaxed);
    return true;
}

}  // namespace detail
}  // namespace rezida::platform
