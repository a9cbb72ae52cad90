/*
 * Takes the current time from Windows as calendar fields, local or UTC, and copies them into a
 * CalendarTime.
 */
#include "platform/local_time.h"

#include "platform/windows/windows_api.h"

namespace rezida::platform {
namespace {

// Months run from 1 to 12 and the year is the full number, as Windows gives them; the weekday is
// dropped.
CalendarTime FromSystemTime(const SYSTEMTIME& time) {
    CalendarTime result;
    result.year = time.wYear;
    result.month = time.wMonth;
    result.day = time.wDay;
    result.hour = time.wHour;
    result.minute = time.wMinute;
    result.second = time.wSecond;
    result.millisecond = time.wMilliseconds;
    return result;
}

}  // namespace

CalendarTime LocalCalendarTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FromSystemTime(now);
}

CalendarTime UniversalCalendarTime() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return FromSystemTime(now);
}

}  // namespace rezida::platform
