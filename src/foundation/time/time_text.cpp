// The text forms of FbxTimeValue: the timecode display and the frame-count
// display, written and read.
#include "foundation/time/time_value.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/strings/char_string.h"
#include "foundation/time/time_mode_table.h"
#include "platform/number_format.h"

namespace rezida {
namespace {

using Tick = std::int64_t;

// Longest text either display reads.
constexpr std::size_t kLongestText = 18;

int ResolveProtocol(int protocol) {
    return protocol == FbxTimeModeTable::kProtocolDefault ? FbxTimeModeTable::GetDisplayProtocol()
                                                          : protocol;
}

bool IsPlusInfinite(Tick ticks) { return ticks == FbxTimeValue::kInfinite; }
bool IsMinusInfinite(Tick ticks) { return ticks <= FbxTimeValue::kMinusInfinite; }

// Truncation of a double toward zero into a 64-bit count, saturating at the
// ends of the range; not-a-number gives 0.
Tick TruncateToCount(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return std::numeric_limits<Tick>::max();
    if (value <= -kLimit) return std::numeric_limits<Tick>::min();
    return static_cast<Tick>(value);
}

int ClampToInt(Tick value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SkipBlanks(const char*& cursor) {
    while (IsBlank(*cursor)) ++cursor;
}

// The C library's "%d" conversion: blanks, an optional sign, at least one
// digit. Values beyond the int range saturate instead of being undefined.
bool ScanInt(const char*& cursor, int& value) {
    const char* p = cursor;
    SkipBlanks(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    Tick magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= std::numeric_limits<int>::max()) magnitude = magnitude * 10 + (*p - '0');
    }
    value = ClampToInt(negative ? -magnitude : magnitude);
    cursor = p;
    return true;
}

// "%d :%d :%d :%d :%d": up to five numbers, each after the first preceded by
// optional blanks and a colon. Returns how many were read.
int ScanTimecode(const char* text, int (&values)[5]) {
    const char* cursor = text;
    int count = 0;
    while (count < 5) {
        if (count > 0) {
            SkipBlanks(cursor);
            if (*cursor != ':') break;
            ++cursor;
        }
        if (!ScanInt(cursor, values[count])) break;
        ++count;
    }
    return count;
}

// Normalises a timecode text for ScanTimecode: '(' and ';' separate like
// ':', and '.' too while marking a decimal fraction. Characters outside
// blanks, parentheses, '-', '.', digits, ':' and ';' refuse the text.
bool NormaliseTimecode(const char* text, char* out, bool& sawDecimal) {
    sawDecimal = false;
    for (; *text != '\0'; ++text, ++out) {
        const char c = *text;
        switch (c) {
            case '(':
            case ';':
                *out = ':';
                break;
            case '.':
                *out = ':';
                sawDecimal = true;
                break;
            case ' ':
            case ')':
            case '-':
            case ':':
                *out = c;
                break;
            default:
                if (c < '0' || c > '9') return false;
                *out = c;
                break;
        }
    }
    *out = '\0';
    return true;
}

}  // namespace

char* FbxTimeValue::ToText(char* buffer, std::size_t capacity, int detail, int mode,
                           int protocol) const {
    if (buffer == nullptr || capacity == 0) return buffer;
    buffer[0] = '\0';
    if (detail < 1 || detail > 6) return buffer;
    const bool plusInfinite = IsPlusInfinite(ticks_);
    const bool minusInfinite = IsMinusInfinite(ticks_);

    if (ResolveProtocol(protocol) == FbxTimeModeTable::kProtocolTimecode) {
        int hours = 0, minutes = 0, seconds = 0, fields = 0, hundredths = 0;
        std::int64_t frames = 0;
        if (!ToFields(hours, minutes, seconds, frames, fields, hundredths, mode)) return buffer;
        const char separator = FbxTimeModeTable::Separator(mode);
        const long long frame = frames;
        // Only the two longest forms have dashes for the infinite times.
        if (detail >= 5 && (plusInfinite || minusInfinite)) {
            FormatToBuffer(buffer, capacity, "%s---:--:--%c--%s", minusInfinite ? "- " : "",
                           separator, detail == 6 ? " (--)" : "");
            return buffer;
        }
        switch (detail) {
            case 1:
                FormatToBuffer(buffer, capacity, "%03d", hours);
                break;
            case 2:
                FormatToBuffer(buffer, capacity, "%03d:%02d", hours, minutes);
                break;
            case 3:
                FormatToBuffer(buffer, capacity, "%03d:%02d:%02d", hours, minutes, seconds);
                break;
            case 4:
                FormatToBuffer(buffer, capacity, "%03d:%02d:%02d%c%02lld", hours, minutes, seconds,
                               separator, frame);
                break;
            case 5:
                FormatToBuffer(buffer, capacity, "%03d:%02d:%02d%c%02lld%s", hours, minutes,
                               seconds, separator, frame, hundredths != 0 ? "*" : "");
                break;
            default:
                FormatToBuffer(buffer, capacity, "%03d:%02d:%02d%c%02lld (%02d)", hours, minutes,
                               seconds, separator, frame, hundredths);
                break;
        }
        return buffer;
    }

    // Frame count.
    if (plusInfinite || minusInfinite) {
        static constexpr const char* kDashes[3][2] = {
            {"---", "---"}, {"  ---", "- ---"}, {"  --- (--)", "- --- (--)"}};
        const int form = detail <= 4 ? 0 : detail - 4;
        FormatToBuffer(buffer, capacity, "%s", kDashes[form][minusInfinite ? 1 : 0]);
        return buffer;
    }
    // The frame number truncated toward zero, its sign written apart so that
    // times just below zero still show as negative. The lowest count, whose
    // magnitude would not fit, is minus infinity and never gets here.
    const Tick frameTicks = FbxTimeModeTable::FrameTicks(mode);
    const Tick n = frameTicks != 0 ? ticks_ / frameTicks : 0;
    const long long magnitude = n < 0 ? -n : n;
    const char* sign = ticks_ < 0 ? "- " : "";
    if (detail == 6) {
        FormatToBuffer(buffer, capacity, "%s%lld (%02d)", sign, magnitude, Hundredths(mode));
    } else {
        const bool star = detail == 5 && Hundredths(mode) != 0;
        FormatToBuffer(buffer, capacity, "%s%lld%s", sign, magnitude, star ? "*" : "");
    }
    return buffer;
}

FbxCharString FbxTimeValue::ToTextParts(int firstPart, int lastPart, int mode, int protocol) const {
    FbxCharString result;
    const int resolved = ResolveProtocol(protocol);
    if (resolved == FbxTimeModeTable::kProtocolTimecode) {
        int hours = 0, minutes = 0, seconds = 0, fields = 0, hundredths = 0;
        std::int64_t frames = 0;
        if (!ToFields(hours, minutes, seconds, frames, fields, hundredths, mode)) return result;
        // A first part outside minutes..hundredths starts at the hours; the
        // parts run at most to the hundredths.
        const int first = firstPart >= 1 && firstPart <= 5 ? firstPart : 0;
        int last = lastPart < firstPart ? firstPart : lastPart;
        if (last > 5) last = 5;
        if (last < first) last = first;
        for (int part = first; part <= last; ++part) {
            char piece[16];
            const char* before = result.IsBlank() ? "" : ":";
            piece[0] = '\0';
            switch (part) {
                case 0:
                    FormatToBuffer(piece, sizeof piece, "%03d", hours);
                    break;
                case 1:
                    FormatToBuffer(piece, sizeof piece, "%s%02d", before, minutes);
                    break;
                case 2:
                    FormatToBuffer(piece, sizeof piece, "%s%02d", before, seconds);
                    break;
                case 3:
                    if (result.IsBlank()) {
                        FormatToBuffer(piece, sizeof piece, "%02lld",
                                       static_cast<long long>(frames));
                    } else {
                        FormatToBuffer(piece, sizeof piece, "%c%02lld",
                                       FbxTimeModeTable::Separator(mode),
                                       static_cast<long long>(frames));
                    }
                    break;
                case 4:
                    if (hundredths != 0) FormatToBuffer(piece, sizeof piece, "*");
                    break;
                default:
                    FormatToBuffer(piece, sizeof piece, "%s(%02d)", result.IsBlank() ? "" : " ",
                                   hundredths);
                    break;
            }
            result.AppendText(piece);
        }
    } else if (resolved == FbxTimeModeTable::kProtocolFrameCount) {
        const Tick frameTicks = FbxTimeModeTable::FrameTicks(mode);
        const double count =
            frameTicks != 0 ? static_cast<double>(Abs().ticks_) / static_cast<double>(frameTicks)
                            : 0.0;
        const double whole = std::trunc(count);
        char piece[32];
        FormatToBuffer(piece, sizeof piece, "%lld%s",
                       static_cast<long long>(TruncateToCount(whole)), count != whole ? "*" : "");
        result.AppendText(piece);
    }
    if (!result.IsBlank() && ticks_ < 0) result = result.PrefixChar('-');
    return result;
}

bool FbxTimeValue::FromText(const char* text, int mode, int protocol) {
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > kLongestText) return false;

    if (ResolveProtocol(protocol) == FbxTimeModeTable::kProtocolTimecode) {
        char normalised[25];
        bool sawDecimal = false;
        if (!NormaliseTimecode(text, normalised, sawDecimal)) return false;
        int values[5] = {0, 0, 0, 0, 0};
        const int count = ScanTimecode(normalised, values);
        if (count == 0) return false;
        int hundredths = values[4];
        // "1.5" as the last part means half a frame, not five hundredths.
        if (count == 5 && sawDecimal && hundredths < 10) hundredths *= 10;
        FromFieldsHundredths(values[0], values[1], values[2], values[3], 0, hundredths, mode);
        return true;
    }

    // Frame count: "12", "12.5", "12 (50)", "(50)"; negative texts count the
    // hundredths upward from the frame before, as the display writes them.
    const bool leadingMinus = text[0] == '-';
    const char* end = nullptr;
    const double number = platform::ParseDouble(text, &end);
    Tick frames = 0;
    Tick hundredths = 0;
    if (end != text) {
        frames = TruncateToCount(number);
        hundredths = TruncateToCount(std::floor((number - std::trunc(number)) * 100.0 + 0.5));
        const char* cursor = end;
        SkipBlanks(cursor);
        int inParentheses = 0;
        if (*cursor == '(') {
            ++cursor;
            if (ScanInt(cursor, inParentheses)) {
                hundredths = leadingMinus ? -Tick{inParentheses} : Tick{inParentheses};
            }
        }
        if (hundredths < 0) hundredths = -100 - hundredths;
    } else {
        // No frame number: "(50)" alone is a fraction of a frame after zero.
        const char* cursor = leadingMinus ? text + 1 : text;
        if (*cursor != '(') return false;
        ++cursor;
        int inParentheses = 0;
        if (!ScanInt(cursor, inParentheses)) return false;
        hundredths = inParentheses;
        if (leadingMinus) hundredths += inParentheses > 0 ? -100 : 100;
        ticks_ = 0;
    }
    FromFieldsHundredths(0, 0, 0, frames, 0, ClampToInt(hundredths), mode);
    return true;
}

}  // namespace rezida
