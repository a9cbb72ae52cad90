// The calendar date and time of the "DateTime" property kind, to the
// millisecond. The all-zero value is the cleared date-time; it is not valid,
// because month and day are 0. The day is not checked against the length of
// its month.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxDateTimeValue {
public:
    constexpr FbxDateTimeValue() = default;

    // Stores all seven fields, then clears the value when any is out of range.
    static FbxDateTimeValue FromFields(int day, int month, int year, int hour, int minute,
                                       int second, int millisecond);
    // The current UTC date and time of the system clock.
    static FbxDateTimeValue Now();

    void Clear() { *this = FbxDateTimeValue(); }
    // Each setter stores its fields, then clears the whole value when any
    // field (the untouched ones included) is out of range.
    void SetDate(int day, int month, int year);
    void SetTime(int hour, int minute, int second, int millisecond);
    bool IsValid() const;

    int Millisecond() const { return millisecond_; }
    int Year() const { return year_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    int Hour() const { return hour_; }
    int Minute() const { return minute_; }
    int Second() const { return second_; }

    // "DD/MM/YYYY hh:mm:ss.mmm", day first; the empty text for an invalid
    // value.
    FbxCharString ToText() const;
    // Reads that form (single-digit fields accepted); false, with the value
    // unchanged, for a null text, fewer than seven fields or a field out of
    // range.
    [[nodiscard]] bool Parse(const char* text);

    friend constexpr bool operator==(const FbxDateTimeValue&, const FbxDateTimeValue&) = default;

private:
    void ClearWhenInvalid();

    std::int16_t millisecond_ = 0;
    std::int16_t year_ = 0;
    std::int8_t month_ = 0;
    std::int8_t day_ = 0;
    std::int8_t hour_ = 0;
    std::int8_t minute_ = 0;
    std::int8_t second_ = 0;
};

}  // namespace rezida
