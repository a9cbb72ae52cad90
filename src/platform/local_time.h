// Calendar readings of the wall clock, standing in for the Windows pair
// GetLocalTime / GetSystemTime: the current date and time broken into fields,
// in the process's time zone or in UTC.
#pragma once

namespace rezida::platform {

struct CalendarTime {
    int year = 0;         // four digits
    int month = 0;        // 1 to 12
    int day = 0;          // 1 to 31
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    int second = 0;       // 0 to 59 (60 only on a leap second the system reports)
    int millisecond = 0;  // 0 to 999
};

// The current time in the process's time zone.
CalendarTime LocalCalendarTime();
// The current time in UTC.
CalendarTime UniversalCalendarTime();

}  // namespace rezida::platform
