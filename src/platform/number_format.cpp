/*
 * Checks arguments and hands number text to the classic-locale routines. The single-number
 * formatters pass through FormatText to FormatTextV, and both parsers share ParseClassic, so null
 * handling sits in one place for each direction.
 */
#include "platform/number_format.h"

#include <cstdio>
#include <cstdlib>

#include "platform/classic_locale.h"

namespace rezida::platform {

int FormatTextV(char* buffer, std::size_t size, const char* format, std::va_list args) {
    if (format == nullptr) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return -1;
    }
    // A null buffer turns the call into a measurement: 123 with "%d" returns 3 and writes nothing.
    if (buffer == nullptr) size = 0;
    return detail::ClassicVsnprintf(buffer, size, format, args);
}

int FormatText(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int length = FormatTextV(buffer, size, format, args);
    va_end(args);
    return length;
}

int FormatInt(int value, char* buffer, std::size_t size) {
    return FormatText(buffer, size, "%d", value);
}

int FormatFixed(double value, char* buffer, std::size_t size) {
    // 1.5 gives "1.500000" and returns 8; with a size of 4 the buffer holds "1.5" and the result
    // is still 8.
    return FormatText(buffer, size, "%f", value);
}

int FormatGeneral(double value, char* buffer, std::size_t size) {
    return FormatText(buffer, size, "%g", value);
}

namespace {

template <typename Real, typename Parser>
Real ParseClassic(const char* text, const char** end, Parser parse) {
    if (text == nullptr) {
        if (end != nullptr) *end = nullptr;
        return Real(0);
    }
    char* stop = nullptr;
    const Real value = parse(text, &stop);
    // For "2.5x" the value is 2.5 and end points at the x.
    if (end != nullptr) *end = stop;
    return value;
}

}  // namespace

double ParseDouble(const char* text, const char** end) {
    return ParseClassic<double>(text, end, &detail::ClassicStrtod);
}

float ParseFloat(const char* text, const char** end) {
    return ParseClassic<float>(text, end, &detail::ClassicStrtof);
}

}  // namespace rezida::platform
