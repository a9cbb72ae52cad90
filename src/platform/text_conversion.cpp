#include "platform/text_conversion.h"

#include <cstdint>

namespace rezida::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Collects output units, counting all of them but storing only what fits.
template <typename Unit>
class Sink {
public:
    Sink(Unit* out, std::size_t capacity) : out_(out), capacity_(out != nullptr ? capacity : 0) {}
    void Put(Unit unit) {
        if (count_ < capacity_) out_[count_] = unit;
        ++count_;
    }
    std::size_t Count() const { return count_; }

private:
    Unit* out_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Decodes one character at `p` and advances past it; the terminator is never
// consumed (a zero byte is no continuation byte, so a sequence cut by it ends
// there). Well-formed sequences follow the Unicode table of UTF-8 byte
// ranges, which excludes overlong forms, surrogates and values past U+10FFFF.
char32_t DecodeUtf8(const unsigned char*& p) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    int trailing = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        ++p;
        return kReplacement;
    }
    ++p;
    for (int i = 0; i < trailing; ++i) {
        const unsigned char byte = *p;
        const bool ok = i == 0 ? (byte >= secondLow && byte <= secondHigh) : IsContinuation(byte);
        if (!ok) return kReplacement;  // the offending byte starts the next character
        value = (value << 6) | (byte & 0x3Fu);
        ++p;
    }
    return value;
}

// Decodes one UTF-16 character and advances past it; an unpaired surrogate
// reads as U+FFFD.
char32_t DecodeUtf16(const char16_t*& p) {
    const char16_t unit = *p++;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const char16_t next = *p;
        if (next >= 0xDC00 && next <= 0xDFFF) {
            ++p;
            return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00);
        }
        return kReplacement;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return kReplacement;
    return unit;
}

void EncodeUtf16(char32_t value, Sink<char16_t>& sink) {
    if (value < 0x10000) {
        sink.Put(static_cast<char16_t>(value));
    } else {
        value -= 0x10000;
        sink.Put(static_cast<char16_t>(0xD800 + (value >> 10)));
        sink.Put(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    }
}

void EncodeUtf8(char32_t value, Sink<char>& sink) {
    auto put = [&sink](char32_t byte) { sink.Put(static_cast<char>(static_cast<unsigned char>(byte))); };
    if (value < 0x80) {
        put(value);
    } else if (value < 0x800) {
        put(0xC0 | (value >> 6));
        put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        put(0xE0 | (value >> 12));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    } else {
        put(0xF0 | (value >> 18));
        put(0x80 | ((value >> 12) & 0x3F));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    }
}

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// map to the C1 controls of the same value, as the Windows conversion does,
// so every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t AnsiByteToUnit(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

unsigned char UnitToAnsiByte(char32_t value) {
    if (value < 0x80 || (value >= 0xA0 && value <= 0xFF)) return static_cast<unsigned char>(value);
    for (unsigned i = 0; i < 32; ++i) {
        if (kCp1252High[i] == value) return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::size_t Utf8ToUtf16(const char* text, char16_t* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    Sink<char16_t> sink(out, capacity);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) EncodeUtf16(DecodeUtf8(p), sink);
    sink.Put(u'\0');
    return sink.Count();
}

std::size_t Utf16ToUtf8(const char16_t* text, char* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    Sink<char> sink(out, capacity);
    const char16_t* p = text;
    while (*p != 0) EncodeUtf8(DecodeUtf16(p), sink);
    sink.Put('\0');
    return sink.Count();
}

namespace detail {

std::size_t Cp1252ToUtf16(const char* text, char16_t* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    Sink<char16_t> sink(out, capacity);
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        sink.Put(AnsiByteToUnit(*p));
    }
    sink.Put(u'\0');
    return sink.Count();
}

std::size_t Utf16ToCp1252(const char16_t* text, char* out, std::size_t capacity) {
    if (text == nullptr) return 0;
    Sink<char> sink(out, capacity);
    const char16_t* p = text;
    while (*p != 0) sink.Put(static_cast<char>(UnitToAnsiByte(DecodeUtf16(p))));
    sink.Put('\0');
    return sink.Count();
}

}  // namespace detail
}  // namespace rezida::platform
