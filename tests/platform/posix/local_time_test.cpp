#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace rezida::platform {
namespace {

// Sets the process time zone for one test and puts the previous one back.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        const char* previous = std::getenv("TZ");
        hadZone_ = previous != nullptr;
        if (hadZone_) previous_ = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard() {
        if (hadZone_) {
            setenv("TZ", previous_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string previous_;
};

void ExpectPlausible(const CalendarTime& time) {
    EXPECT_GE(time.year, 2020);
    EXPECT_LE(time.year, 9999);
    EXPECT_GE(time.month, 1);
    EXPECT_LE(time.month, 12);
    EXPECT_GE(time.day, 1);
    EXPECT_LE(time.day, 31);
    EXPECT_GE(time.hour, 0);
    EXPECT_LE(time.hour, 23);
    EXPECT_GE(time.minute, 0);
    EXPECT_LE(time.minute, 59);
    EXPECT_GE(time.second, 0);
    EXPECT_LE(time.second, 60);
    EXPECT_GE(time.millisecond, 0);
    EXPECT_LE(time.millisecond, 999);
}

// Minutes since an arbitrary origin, enough to compare two readings that lie
// within a day of each other.
long MinuteOfMonth(const CalendarTime& time) {
    return (static_cast<long>(time.day) * 24 + time.hour) * 60 + time.minute;
}

TEST(LocalTime, FieldsAreInTheirRanges) {
    ExpectPlausible(LocalCalendarTime());
    ExpectPlausible(UniversalCalendarTime());
}

TEST(LocalTime, LocalTimeFollowsTheProcessTimeZone) {
    // Five hours behind UTC, without daylight saving.
    TimeZoneGuard zone("XST5");
    // Two UTC readings in the same minute bracket the local one, so all three
    // belong to that minute (retried in the rare case a minute turns).
    for (int attempt = 0; attempt < 5; ++attempt) {
        const CalendarTime before = UniversalCalendarTime();
        const CalendarTime local = LocalCalendarTime();
        const CalendarTime after = UniversalCalendarTime();
        if (MinuteOfMonth(before) != MinuteOfMonth(after) || before.month != after.month) continue;
        const int hourDifference = (before.hour - local.hour + 24) % 24;
        EXPECT_EQ(hourDifference, 5);
        EXPECT_EQ(local.minute, before.minute);
        return;
    }
    FAIL() << "the clock kept crossing minute boundaries";
}

}  // namespace
}  // namespace rezida::platform
