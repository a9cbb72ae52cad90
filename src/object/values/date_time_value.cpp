#include "object/values/date_time_value.h"

#include <cstdio>

#include "platform/local_time.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool DateInRange(int day, int month, int year) {
    return InRange(month, 1, 12) && InRange(day, 1, 31) && InRange(year, 0, INT16_MAX);
}

bool TimeInRange(int hour, int minute, int second, int millisecond) {
    return InRange(hour, 0, 23) && InRange(minute, 0, 59) && InRange(second, 0, 59) &&
           InRange(millisecond, 0, 999);
}

}  // namespace

FbxDateTimeValue FbxDateTimeValue::FromFields(int day, int month, int year, int hour, int minute,
                                              int second, int millisecond) {
    FbxDateTimeValue value;
    // Fields are checked at full width: a month of 257 must not pass as 1
    // once narrowed to its 8-bit field.
    if (DateInRange(day, month, year) && TimeInRange(hour, minute, second, millisecond)) {
        value.SetDate(day, month, year);
        value.SetTime(hour, minute, second, millisecond);
    }
    return value;
}

FbxDateTimeValue FbxDateTimeValue::Now() {
    const platform::CalendarTime now = platform::UniversalCalendarTime();
    FbxDateTimeValue value;
    value.SetDate(now.day, now.month, now.year);
    value.SetTime(now.hour, now.minute, now.second, now.millisecond);
    return value;
}

void FbxDateTimeValue::SetDate(int day, int month, int year) {
    if (!DateInRange(day, month, year)) {
        Clear();
        return;
    }
    day_ = static_cast<std::int8_t>(day);
    month_ = static_cast<std::int8_t>(month);
    year_ = static_cast<std::int16_t>(year);
    ClearWhenInvalid();
}

void FbxDateTimeValue::SetTime(int hour, int minute, int second, int millisecond) {
    if (!TimeInRange(hour, minute, second, millisecond)) {
        Clear();
        return;
    }
    hour_ = static_cast<std::int8_t>(hour);
    minute_ = static_cast<std::int8_t>(minute);
    second_ = static_cast<std::int8_t>(second);
    millisecond_ = static_cast<std::int16_t>(millisecond);
    ClearWhenInvalid();
}

bool FbxDateTimeValue::IsValid() const {
    return DateInRange(day_, month_, year_) && TimeInRange(hour_, minute_, second_, millisecond_);
}

void FbxDateTimeValue::ClearWhenInvalid() {
    if (!IsValid()) Clear();
}

FbxCharString FbxDateTimeValue::ToText() const {
    if (!IsValid()) return FbxCharString();
    // Two-digit fields, a year of at most five digits: 24 bytes and the zero.
    char buffer[25];
    platform::FormatText(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d.%03d", day_, month_,
                         year_, hour_, minute_, second_, millisecond_);
    return FbxCharString(buffer);
}

bool FbxDateTimeValue::Parse(const char* text) {
    if (text == nullptr) return false;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // The written form read back: at most 2 digits a field, 4 for the year
    // and 3 for the millisecond.
    if (std::sscanf(text, "%2d/%2d/%4d %2d:%2d:%2d.%3d", &day, &month, &year, &hour, &minute,
                    &second, &millisecond) != 7) {
        return false;
    }
    // The widths of the form keep every field within its stored width, so
    // checking the full values is checking the stored ones.
    if (!DateInRange(day, month, year) || !TimeInRange(hour, minute, second, millisecond)) {
        return false;
    }
    *this = FromFields(day, month, year, hour, minute, second, millisecond);
    return true;
}

}  // namespace rezida
