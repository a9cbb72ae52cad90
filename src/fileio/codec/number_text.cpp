#include "fileio/codec/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/number_format.h"

namespace rezida {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads an optional sign and decimal digits after leading blanks; the value
// saturates, and `overflow` tells that it did.
const char* ScanDigits(const char* text, bool* negative, std::uint64_t* magnitude, bool* overflow) {
    while (IsBlank(*text)) ++text;
    *negative = false;
    if (*text == '+' || *text == '-') *negative = *text++ == '-';
    std::uint64_t value = 0;
    *overflow = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        if (value > (~0ULL - digit) / 10) {
            *overflow = true;
            value = ~0ULL;
        } else if (!*overflow) {
            value = value * 10 + digit;
        }
    }
    *magnitude = value;
    return text;
}

std::int64_t ClampSigned(bool negative, std::uint64_t magnitude, bool overflow, int bits) {
    const std::uint64_t max = bits == 64 ? 0x7FFFFFFFFFFFFFFFULL : (1ULL << (bits - 1)) - 1;
    if (negative) {
        if (overflow || magnitude > max + 1) return -static_cast<std::int64_t>(max) - 1;
        return magnitude == max + 1 ? -static_cast<std::int64_t>(max) - 1
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (overflow || magnitude > max) return static_cast<std::int64_t>(max);
    return static_cast<std::int64_t>(magnitude);
}

std::uint64_t ClampUnsigned(bool negative, std::uint64_t magnitude, bool overflow, int bits) {
    const std::uint64_t max = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
    if (overflow || magnitude > max) magnitude = max;
    if (negative) magnitude = (0 - magnitude) & max;
    return magnitude;
}

// Whether double arithmetic rounds once, to double (not through a wider
// format), which the short ways below need.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kExactDoubleArithmetic = true;
#else
constexpr bool kExactDoubleArithmetic = false;
#endif

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number a run of at most 15 significant digits with a small decimal
// exponent stands for, false for any other run. Both the digits and the
// power of ten are exact doubles then, so one correctly rounded product or
// quotient is the nearest double to the number (a double's 53 bits hold any
// 15 digits): most numbers of a file take this way.
bool ShortDecimal(const char* p, double* value) {
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    // Leading zeros are not significant; the digits after them are counted
    // once their run ends (a run too long wraps `digits`, which is then
    // never used).
    std::uint64_t digits = 0;
    while (*p == '0') ++p;
    const char* run = p;
    for (; digit(*p) < 10; ++p) digits = digits * 10 + digit(*p);
    std::ptrdiff_t significant = p - run;
    int exponent = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        if (significant == 0) {
            while (*p == '0') ++p;
        }
        run = p;
        for (; digit(*p) < 10; ++p) digits = digits * 10 + digit(*p);
        significant += p - run;
        if (p - fraction > 1000) return false;
        exponent = -static_cast<int>(p - fraction);
    }
    if (significant > 15) return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool below = false;
        if (*q == '+' || *q == '-') below = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            int written = 0;
            for (; *q >= '0' && *q <= '9'; ++q) {
                if (written > 1000) return false;
                written = written * 10 + (*q - '0');
            }
            exponent += below ? -written : written;
        }
    }
    if (digits == 0) {
        *value = 0.0;
        return true;
    }
    if (exponent < -22 || exponent > 22) return false;
    const auto whole = static_cast<double>(digits);
    *value = exponent < 0 ? whole / kExactPowersOfTen[-exponent] : whole * kExactPowersOfTen[exponent];
    return true;
}

}  // namespace

std::int64_t SignedDecimal(const char* text, int bits) {
    bool negative, overflow;
    std::uint64_t magnitude;
    ScanDigits(text, &negative, &magnitude, &overflow);
    return ClampSigned(negative, magnitude, overflow, bits);
}

std::uint64_t UnsignedDecimal(const char* text, int bits) {
    bool negative, overflow;
    std::uint64_t magnitude;
    ScanDigits(text, &negative, &magnitude, &overflow);
    return ClampUnsigned(negative, magnitude, overflow, bits);
}

double DecimalReal(const char* text) {
    while (IsBlank(*text)) ++text;
    // Locale-independent: a decimal point is always '.'.
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0.0;
    // Other runs go to std::from_chars, which takes the same longest run,
    // locale-independent and correctly rounded as the C library's strtod is,
    // at a small part of its cost. A run out of the double range takes
    // strtod's answer (infinity, zero or the nearest subnormal); strtod reads
    // the same run here, since a run that starts with a digit or a point is
    // never one of its hexadecimal, infinity or NaN forms unless it is "0x",
    // which from_chars reads as 0.
    double value = 0.0;
    if (!(kExactDoubleArithmetic && ShortDecimal(p, &value)) && std::from_chars(p, p + std::strlen(p), value).ec != std::errc()) {
        value = platform::ParseDouble(p, nullptr);
    }
    return negative ? -value : value;
}

float FlushFloat(float value) {
    return (value != 0.0f && std::fabs(value) < 0x1p-125f) ? 0.0f : value;
}

double FlushDouble(double value) {
    return (value != 0.0 && std::fabs(value) < 0x1p-1021) ? 0.0 : value;
}

// ---------------------------------------------------------------------------
// Lists

namespace {

// Characters by membership; a zero byte belongs to neither set, so a scan
// for either stops at the zero that ends a list.
struct CharTable {
    bool in[256];
    constexpr explicit CharTable(const char* members) : in() {
        for (; *members != '\0'; ++members) in[static_cast<unsigned char>(*members)] = true;
    }
    bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
// The characters that end a value token in a list (the tokenizer's stops
// that a list may hold), and those a number is made of. A list in any other
// characters is left to the tokenizer, whose reading of it the list's must
// equal.
constexpr CharTable kIsSeparator(",\n\r \t");
constexpr CharTable kIsNumberCharacter("0123456789+-.eE");

unsigned Digit(char c) { return static_cast<unsigned>(c - '0'); }

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                          100000000};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// The number of eight digit values (0 to 9, the first in the lowest byte).
std::uint64_t EightDigits(std::uint64_t values) {
    values = values * 10 + (values >> 8);
    const std::uint64_t pairs = 0x000000FF000000FFULL;
    return ((values & pairs) * 0x000F424000000064ULL +
            ((values >> 16) & pairs) * 0x0000271000000001ULL) >> 32;
}

// Digits from `p` on, added to `value`; up to 19 cannot overflow.
const char* Digits(const char* p, std::uint64_t* value) {
    std::uint64_t v = *value;
    for (; Digit(*p) < 10; ++p) v = v * 10 + Digit(*p);
    *value = v;
    return p;
}

// The high bit of each of the eight characters of `chunk` that is no digit
// (a borrow or carry may mark the characters after the first such one too);
// `values` receives their digit values.
std::uint64_t NonDigits(std::uint64_t chunk, std::uint64_t* values) {
    *values = chunk - '0' * kEveryByte;
    return ((chunk + 0x46 * kEveryByte) | *values) & (0x80 * kEveryByte);
}

// As Digits, for the long runs of a fraction: sixteen characters are taken
// at once where they lie before `end` (a zero byte), the few longer runs go
// on a character at a time.
const char* FractionDigits(const char* p, const char* end, std::uint64_t* value) {
    if constexpr (kLittleEndian) {
        if (end - p >= 16) {
            std::uint64_t first, second, first_values, second_values;
            std::memcpy(&first, p, 8);
            std::memcpy(&second, p + 8, 8);
            std::uint64_t v = *value;
            const std::uint64_t first_others = NonDigits(first, &first_values);
            if (first_others != 0) {
                const int n = __builtin_ctzll(first_others) / 8;
                if (n == 0) return p;
                // The digits moved to the top, zero digit values below.
                *value = v * kPowersOfTen[n] + EightDigits(first_values << (64 - 8 * n));
                return p + n;
            }
            v = v * 100000000 + EightDigits(first_values);
            const std::uint64_t second_others = NonDigits(second, &second_values);
            if (second_others != 0) {
                const int n = __builtin_ctzll(second_others) / 8;
                if (n != 0) v = v * kPowersOfTen[n] + EightDigits(second_values << (64 - 8 * n));
                *value = v;
                return p + 8 + n;
            }
            *value = v * 100000000 + EightDigits(second_values);
            p += 16;
        }
    }
    return Digits(p, value);
}

// A number read whole in one pass, as the token it stands in would read:
// its value, and where it ends. Null when the short way does not serve
// (too many digits, a large exponent, a malformed run): the token is then
// cut out and read as a value text.
const char* ShortInteger(const char* p, bool* negative, std::uint64_t* magnitude) {
    *negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint64_t value = 0;
    const char* stop = Digits(p, &value);
    // Up to 18 digits no test for overflow is needed; a run without digits
    // ends at its sign.
    if (stop - p > 18) return nullptr;
    *magnitude = value;
    return stop;
}

// Exact when the digits fit a double's 53 bits and the power of ten is one
// a double holds exactly: one correctly rounded operation then gives the
// nearest double, as any correct reading of the text does. Such a value is
// zero or far above the magnitudes that flush to zero.
const char* ShortReal(const char* p, const char* end, double* out) {
    if (!kExactDoubleArithmetic) return nullptr;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint64_t digits = 0;
    const char* q = Digits(p, &digits);
    std::ptrdiff_t count = q - p;
    int exponent = 0;
    if (*q == '.') {
        const char* fraction = ++q;
        q = FractionDigits(q, end, &digits);
        count += q - fraction;
        exponent = -static_cast<int>(q - fraction > 1000 ? 1000 : q - fraction);
    }
    if (count == 0 || count > 19) return nullptr;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        const bool below = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        std::uint64_t written = 0;
        const char* after = Digits(e, &written);
        if (after == e || after - e > 4) return nullptr;
        exponent += below ? -static_cast<int>(written) : static_cast<int>(written);
        q = after;
    }
    double value;
    if (digits == 0) {
        value = 0.0;
    } else {
        if (digits > (1ULL << 53) || exponent < -22 || exponent > 22) return nullptr;
        const auto whole = static_cast<double>(digits);
        value = exponent < 0 ? whole / kExactPowersOfTen[-exponent] : whole * kExactPowersOfTen[exponent];
    }
    *out = negative ? -value : value;
    return q;
}

// How each element kind is read: the short way from the token's start,
// else from the token as a value text (zero-terminated).
template <typename T, int kBits, bool kSigned>
struct IntegerElement {
    static T From(bool negative, std::uint64_t magnitude, bool overflow) {
        if constexpr (kSigned) {
            return static_cast<T>(ClampSigned(negative, magnitude, overflow, kBits));
        } else {
            return static_cast<T>(ClampUnsigned(negative, magnitude, overflow, kBits));
        }
    }
    static const char* Short(const char* p, const char*, T* out) {
        bool negative;
        std::uint64_t magnitude;
        const char* end = ShortInteger(p, &negative, &magnitude);
        if (end != nullptr) *out = From(negative, magnitude, false);
        return end;
    }
    static void FromText(const char* text, T* out) {
        bool negative, overflow;
        std::uint64_t magnitude;
        ScanDigits(text, &negative, &magnitude, &overflow);
        *out = From(negative, magnitude, overflow);
    }
};

struct BoolElement {
    static const char* Short(const char* p, const char*, bool* out) {
        bool negative;
        std::uint64_t magnitude;
        const char* end = ShortInteger(p, &negative, &magnitude);
        if (end != nullptr) *out = ClampUnsigned(negative, magnitude, false, 32) != 0;
        return end;
    }
    static void FromText(const char* text, bool* out) { *out = UnsignedDecimal(text, 32) != 0; }
};

struct FloatElement {
    static const char* Short(const char* p, const char* text_end, float* out) {
        double value;
        const char* end = ShortReal(p, text_end, &value);
        if (end != nullptr) *out = static_cast<float>(value);
        return end;
    }
    static void FromText(const char* text, float* out) {
        *out = FlushFloat(static_cast<float>(DecimalReal(text)));
    }
};

struct DoubleElement {
    static const char* Short(const char* p, const char* text_end, double* out) {
        double value;
        const char* end = ShortReal(p, text_end, &value);
        if (end != nullptr) *out = value;
        return end;
    }
    static void FromText(const char* text, double* out) { *out = FlushDouble(DecimalReal(text)); }
};

template <typename Element, typename T>
FbxNumberList ReadList(char* text, std::uint64_t length, T* out, int count) {
    char* const end = text + length;
    char* p = text;
    for (int i = 0; i < count; ++i) {
        while (kIsSeparator(*p)) ++p;
        if (p == end) return FbxNumberList::kMiscounted;
        const char* stop = Element::Short(p, end, out + i);
        if (stop == nullptr || !(kIsSeparator(*stop) || stop == end)) {
            // The token runs to the next separator; it is read as the
            // tokenizer would hand it over, ended by a zero.
            char* token_end = p;
            while (kIsNumberCharacter(*token_end)) ++token_end;
            if (!(kIsSeparator(*token_end) || token_end == end)) return FbxNumberList::kOtherShape;
            const char kept = *token_end;
            *token_end = '\0';
            Element::FromText(p, out + i);
            *token_end = kept;
            stop = token_end;
        }
        p = text + (stop - text);
    }
    // Only separators may follow; another number makes the count wrong,
    // unless some other character leaves the list to the tokenizer.
    bool more = false;
    for (; p != end; ++p) {
        if (kIsNumberCharacter(*p)) {
            more = true;
        } else if (!kIsSeparator(*p)) {
            return FbxNumberList::kOtherShape;
        }
    }
    return more ? FbxNumberList::kMiscounted : FbxNumberList::kRead;
}

// Calls `visit` with the way elements of `kind` are read and the elements
// at `out` as their type.
template <typename Visit>
auto ByKind(FbxNumberKind kind, void* out, Visit visit) {
    switch (kind) {
        case FbxNumberKind::kBool:
            return visit(BoolElement{}, static_cast<bool*>(out));
        case FbxNumberKind::kSByte:
        case FbxNumberKind::kUByte:
            return visit(IntegerElement<std::uint8_t, 32, true>{}, static_cast<std::uint8_t*>(out));
        case FbxNumberKind::kShort:
            return visit(IntegerElement<std::int16_t, 32, true>{}, static_cast<std::int16_t*>(out));
        case FbxNumberKind::kUShort:
            return visit(IntegerElement<std::uint16_t, 32, false>{}, static_cast<std::uint16_t*>(out));
        case FbxNumberKind::kInt:
        case FbxNumberKind::kUInt:
            return visit(IntegerElement<std::uint32_t, 32, false>{}, static_cast<std::uint32_t*>(out));
        case FbxNumberKind::kInt64:
            return visit(IntegerElement<std::int64_t, 64, true>{}, static_cast<std::int64_t*>(out));
        case FbxNumberKind::kUInt64:
            return visit(IntegerElement<std::uint64_t, 64, false>{}, static_cast<std::uint64_t*>(out));
        case FbxNumberKind::kFloat:
            return visit(FloatElement{}, static_cast<float*>(out));
        case FbxNumberKind::kDouble:
            break;
    }
    return visit(DoubleElement{}, static_cast<double*>(out));
}

}  // namespace

FbxNumberList ReadNumberList(char* text, std::uint64_t length, FbxNumberKind kind, void* out,
                             int count) {
    return ByKind(kind, out, [&](auto element, auto* elements) {
        return ReadList<decltype(element)>(text, length, elements, count);
    });
}

void StoreNumberText(FbxNumberKind kind, const char* text, void* out, int index) {
    ByKind(kind, out, [&](auto element, auto* elements) {
        decltype(element)::FromText(text, elements + index);
    });
}

}  // namespace rezida
