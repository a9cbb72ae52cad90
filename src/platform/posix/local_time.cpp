/*
 * Turns one reading of the real-time clock into calendar fields, in local time or UTC according to
 * the converter passed to the shared template; a failed reading or conversion gives a default
 * CalendarTime.
 */
#include "platform/local_time.h"

#include <ctime>

namespace rezida::platform {
namespace {

CalendarTime FromBrokenDown(const std::tm& fields, long nanoseconds) {
    CalendarTime result;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    result.year = fields.tm_year + 1900;
    result.month = fields.tm_mon + 1;
    result.day = fields.tm_mday;
    result.hour = fields.tm_hour;
    result.minute = fields.tm_min;
    result.second = fields.tm_sec;
    // Truncates: 987,654,321 ns gives 987.
    result.millisecond = static_cast<int>(nanoseconds / 1000000);
    return result;
}

// Reads the clock once so that the date and the milliseconds belong to the
// same instant.
template <typename Convert>
CalendarTime ReadClock(Convert convert) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return CalendarTime{};
    std::tm fields{};
    const std::time_t seconds = now.tv_sec;
    if (convert(&seconds, &fields) == nullptr) return CalendarTime{};
    return FromBrokenDown(fields, now.tv_nsec);
}

}  // namespace

CalendarTime LocalCalendarTime() { return ReadClock(localtime_r); }

CalendarTime UniversalCalendarTime() { return ReadClock(gmtime_r); }

}  // namespace rezida::platform
