/*
 * Formats and parses numbers with '.' as the decimal separator whatever the process locale says,
 * without changing that locale. Each call reads the locale's separator first and goes straight to
 * the C runtime when it is already '.'. Otherwise formatting splits the format into single
 * directives, passes each to snprintf and repairs the floating-point results, while parsing works
 * on a copy with the separators exchanged. The separator is looked up once per call, so the locale
 * must not change while a call runs.
 */
#include "platform/classic_locale.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace rezida::platform::detail {
namespace {

// The C runtime here formats and parses by the process locale and keeps no
// locale per thread, so the locale is left alone: when its decimal separator
// is not '.', each floating-point conversion is formatted on its own and its
// separator put back to '.', and a number is parsed from a copy whose '.' is
// the locale's separator. A separator of more than one byte is left as the
// runtime writes it.
char LocalePoint() {
    const char* point = std::localeconv()->decimal_point;
    // A missing, empty or multi-byte separator is reported as '.', which sends the callers down
    // the direct runtime path.
    return point != nullptr && point[0] != '\0' && point[1] == '\0' ? point[0] : '.';
}

// Appends the formatting of one conversion, with its '*' width and precision
// when the format has them.
class Output {
public:
    Output(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

    // Follows the snprintf contract: every character is counted, but the last byte is kept for the
    // terminator. With size 4, "abcde" stores "abc" and counts 5.
    void Put(char c) {
        if (written_ + 1 < size_) buffer_[written_] = c;
        ++written_;
    }
    template <typename Value>
    bool Convert(const char* directive, const int* stars, int starCount, Value value, char point) {
        // Once the output is full, snprintf gets a null buffer and size 0, which is allowed and
        // still returns the length needed.
        char* at = written_ < size_ ? buffer_ + written_ : nullptr;
        const std::size_t room = written_ < size_ ? size_ - written_ : 0;
        int made = -1;
        // The variadic call must pass exactly as many int arguments as the directive has '*',
        // ahead of the value.
        switch (starCount) {
            case 0:
                made = std::snprintf(at, room, directive, value);
                break;
            case 1:
                made = std::snprintf(at, room, directive, stars[0], value);
                break;
            default:
                made = std::snprintf(at, room, directive, stars[0], stars[1], value);
                break;
        }
        if (made < 0) return false;
        if (point != '.' && at != nullptr) {
            // made is the untruncated length, so the repair is limited to characters really
            // stored. With room 4 and made 8, only 3 are examined, the fourth byte being the
            // terminator.
            const std::size_t kept = static_cast<std::size_t>(made) < room
                                         ? static_cast<std::size_t>(made)
                                         : room - 1;
            for (std::size_t i = 0; i < kept; ++i) {
                if (at[i] == point) at[i] = '.';
            }
        }
        written_ += static_cast<std::size_t>(made);
        return true;
    }
    // Ends the text at its length or, when cut, in the last byte; a size of 0 writes nothing. The
    // result is the full length without the terminator, so a value of size or more means
    // truncation.
    int Finish() {
        if (size_ > 0) buffer_[written_ < size_ ? written_ : size_ - 1] = '\0';
        return static_cast<int>(written_);
    }

private:
    char* buffer_;
    std::size_t size_;
    std::size_t written_ = 0;
};

// The length modifier decides which type va_arg reads. Reading a wrong type would also misplace
// the arguments that follow.
enum class Length { Plain, Char, Short, Long, LongLong, Max, Size, Difference, LongDouble };

// Formats one conversion whose argument comes next in args; false for a
// conversion this layer does not take (%n, or an unknown one).
bool ConvertOne(Output& out, const char* directive, const int* stars, int starCount, Length length,
                char conversion, std::va_list& args, char point) {
    switch (conversion) {
        case 'd':
        case 'i':
            switch (length) {
                case Length::Long:
                    return out.Convert(directive, stars, starCount, va_arg(args, long), '.');
                case Length::LongLong:
                    return out.Convert(directive, stars, starCount, va_arg(args, long long), '.');
                case Length::Max:
                    return out.Convert(directive, stars, starCount, va_arg(args, std::intmax_t), '.');
                case Length::Size:
                case Length::Difference:
                    return out.Convert(directive, stars, starCount, va_arg(args, std::ptrdiff_t), '.');
                // Char and Short land here too, because variadic arguments of those types are
                // promoted to int; the directive's own hh or h narrows the value again.
                default:
                    return out.Convert(directive, stars, starCount, va_arg(args, int), '.');
            }
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            switch (length) {
                case Length::Long:
                    return out.Convert(directive, stars, starCount, va_arg(args, unsigned long), '.');
                case Length::LongLong:
                    return out.Convert(directive, stars, starCount, va_arg(args, unsigned long long),
                                       '.');
                case Length::Max:
                    return out.Convert(directive, stars, starCount, va_arg(args, std::uintmax_t), '.');
                case Length::Size:
                case Length::Difference:
                    return out.Convert(directive, stars, starCount, va_arg(args, std::size_t), '.');
                default:
                    return out.Convert(directive, stars, starCount, va_arg(args, unsigned), '.');
            }
        case 'c':
            if (length == Length::Long) {
                // Where wint_t is narrower than int it arrives promoted, so it is read as int and
                // then converted.
                return out.Convert(directive, stars, starCount, static_cast<std::wint_t>(va_arg(args, int)),
                                   '.');
            }
            return out.Convert(directive, stars, starCount, va_arg(args, int), '.');
        case 's':
            if (length == Length::Long) {
                return out.Convert(directive, stars, starCount, va_arg(args, const wchar_t*), '.');
            }
            // Text is passed with '.' as its point, which turns the repair off; a comma inside a
            // string argument must survive.
            return out.Convert(directive, stars, starCount, va_arg(args, const char*), '.');
        case 'p':
            return out.Convert(directive, stars, starCount, va_arg(args, void*), '.');
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == Length::LongDouble) {
                return out.Convert(directive, stars, starCount, va_arg(args, long double), point);
            }
            // A float argument has been promoted to double, so no separate case is needed. Only
            // the floating-point conversions pass the real separator on.
            return out.Convert(directive, stars, starCount, va_arg(args, double), point);
        default:
            return false;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the format once, copying plain text and handing each directive to ConvertOne in order, so
// arguments are consumed in the sequence the caller supplied. Returns -1 for a directive it cannot
// take or that snprintf refuses.
int FormatByConversion(char* buffer, std::size_t size, const char* format, std::va_list args,
                       char point) {
    Output out(buffer, size);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.Put('%');
            ++p;
            continue;
        }
        // At most two '*' can occur, one for the width and one for the precision. They are fetched
        // as they are met because their arguments precede the value. For "%*.*f" with 8, 2 and
        // 1.5, stars becomes {8, 2} and 1.5 is left for ConvertOne.
        int stars[2] = {0, 0};
        int starCount = 0;
        while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
        if (*p == '*') {
            stars[starCount++] = va_arg(args, int);
            ++p;
        }
        while (IsDigit(*p)) ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                stars[starCount++] = va_arg(args, int);
                ++p;
            }
            while (IsDigit(*p)) ++p;
        }
        Length length = Length::Plain;
        // The doubled letters are tested first; otherwise "ll" would be taken as a single 'l' and
        // the second one as the conversion.
        if (p[0] == 'h' && p[1] == 'h') {
            length = Length::Char;
            p += 2;
        } else if (p[0] == 'l' && p[1] == 'l') {
            length = Length::LongLong;
            p += 2;
        } else if (*p == 'h' || *p == 'l' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'L') {
            const char letter = *p++;
            length = letter == 'h'   ? Length::Short
                     : letter == 'l' ? Length::Long
                     : letter == 'j' ? Length::Max
                     : letter == 'z' ? Length::Size
                     : letter == 't' ? Length::Difference
                                     : Length::LongDouble;
        }
        const char conversion = *p;
        // The format ended inside a directive, so there is no conversion to carry out.
        if (conversion == '\0') return -1;
        ++p;
        char directive[64];
        const std::size_t directiveLength = static_cast<std::size_t>(p - start);
        // One byte is needed for the terminator, so a directive may have at most 63 characters,
        // from '%' to its conversion letter.
        if (directiveLength >= sizeof directive) return -1;
        std::memcpy(directive, start, directiveLength);
        directive[directiveLength] = '\0';
        if (!ConvertOne(out, directive, stars, starCount, length, conversion, args, point)) return -1;
    }
    return out.Finish();
}

// Parses from a copy in which '.' is the locale's separator and the locale's
// own separator ends the number. A number longer than the copy is read as far
// as the copy goes.
template <typename Real, typename Parse>
Real ParseWithPoint(const char* text, char** end, Parse parse) {
    const char point = LocalePoint();
    if (point == '.') return parse(text, end);
    char copy[512];
    std::size_t length = 0;
    // Stopping at the locale's separator keeps it from being read as a decimal point. With ',' as
    // separator, "1.5" is copied as "1,5" and gives 1.5, while "1,5" is copied as "1" and gives 1.
    // At most 511 characters are taken.
    while (length + 1 < sizeof copy && text[length] != '\0' && text[length] != point) {
        copy[length] = text[length] == '.' ? point : text[length];
        ++length;
    }
    copy[length] = '\0';
    char* stop = nullptr;
    const Real value = parse(copy, &stop);
    // Characters are exchanged one for one, so an offset in the copy is the same offset in the
    // text. When nothing could be parsed, stop equals copy and end points at the start of text.
    if (end != nullptr) *end = const_cast<char*>(text) + (stop - copy);
    return value;
}

}  // namespace

// With a '.' locale the runtime handles the whole format. The walk by directive is used only for
// another separator, and it accepts only the conversions ConvertOne knows.
int ClassicVsnprintf(char* buffer, std::size_t size, const char* format, std::va_list args) {
    const char point = LocalePoint();
    if (point == '.') return std::vsnprintf(buffer, size, format, args);
    std::va_list walk;
    va_copy(walk, args);
    const int length = FormatByConversion(buffer, size, format, walk, point);
    va_end(walk);
    return length;
}

double ClassicStrtod(const char* text, char** end) {
    return ParseWithPoint<double>(text, end, [](const char* t, char** e) { return std::strtod(t, e); });
}

// Uses strtof itself instead of narrowing a double, which avoids rounding twice.
float ClassicStrtof(const char* text, char** end) {
    return ParseWithPoint<float>(text, end, [](const char* t, char** e) { return std::strtof(t, e); });
}

}  // namespace rezida::platform::detail
