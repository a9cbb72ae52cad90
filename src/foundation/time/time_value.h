// Times as signed 64-bit tick counts (46186158000 ticks per second, a number
// that divides evenly into the frames of every common film, video and NTSC
// rate), time ranges, and the calendar stamp written in file headers.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxTimeValue {
public:
    static constexpr std::int64_t kTicksPerSecond = 46186158000;
    static constexpr std::int64_t kTicksPerMinute = 2771169480000;
    static constexpr std::int64_t kTicksPerHour = 166270168800000;
    // The largest tick count stands for plus infinity; minus infinity is its
    // negation, and every count below it reads as minus infinity too.
    static constexpr std::int64_t kInfinite = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kMinusInfinite = -kInfinite;

    constexpr FbxTimeValue() = default;
    constexpr explicit FbxTimeValue(std::int64_t ticks) : ticks_(ticks) {}

    constexpr std::int64_t Ticks() const { return ticks_; }
    void SetTicks(std::int64_t ticks) { ticks_ = ticks; }

    double Seconds() const;
    // Rounds by 0.005 of a tick away from zero, then truncates; values beyond
    // the tick range saturate at its ends (not-a-number reads as the lowest).
    void SetSeconds(double seconds);
    // Whole hours, minutes and seconds, truncated toward zero.
    std::int64_t WholeHours() const { return ticks_ / kTicksPerHour; }
    std::int64_t WholeMinutes() const { return ticks_ / kTicksPerMinute; }
    std::int64_t WholeSeconds() const { return ticks_ / kTicksPerSecond; }

    // Tick arithmetic saturates: a result beyond an infinite value is that
    // infinity (and the lowest count reads as minus infinity).
    FbxTimeValue Plus(FbxTimeValue other) const;
    FbxTimeValue Minus(FbxTimeValue other) const;
    FbxTimeValue TimesInt(std::int32_t factor) const;
    FbxTimeValue TimesTime(FbxTimeValue other) const;
    // Quotient of the tick counts, truncated toward zero and saturated; a
    // zero divisor gives 0.
    FbxTimeValue DividedBy(FbxTimeValue divisor) const;
    // The lowest tick count gives the largest.
    FbxTimeValue Abs() const;

    FbxTimeValue operator+(FbxTimeValue other) const { return Plus(other); }
    FbxTimeValue operator-(FbxTimeValue other) const { return Minus(other); }
    FbxTimeValue& operator+=(FbxTimeValue other) { return *this = Plus(other); }
    FbxTimeValue& operator-=(FbxTimeValue other) { return *this = Minus(other); }
    friend constexpr bool operator==(FbxTimeValue, FbxTimeValue) = default;
    friend constexpr auto operator<=>(FbxTimeValue, FbxTimeValue) = default;

    // Frame counts in a frame-rate mode (0 = the current mode); all give 0
    // in a mode without frames.
    std::int64_t Ratio(int mode) const;
    double FrameCountReal(int mode) const;
    std::int64_t FieldCount(int mode) const;
    void SetFrameCountReal(double frames, int mode);
    // Moves the time onto a frame of the current mode: the frame it lies in,
    // or with `round` the nearer of that frame and the next (a tie goes to
    // the next).
    void SnapToFrame(bool round);

    // Timecode fields. Hours may be negative; the other fields then count
    // upward from that hour. Fields (0 or 1) select the second half of a
    // frame in the modes that have fields; hundredths are of a frame. Mode 0
    // is the current mode; modes without frames leave the time unchanged.
    void FromFields(int hours, int minutes, int seconds, std::int64_t frames, int fields, int mode);
    void FromFrames(std::int64_t frames, int mode) { FromFields(0, 0, 0, frames, 0, mode); }
    void FromFieldsHundredths(int hours, int minutes, int seconds, std::int64_t frames, int fields,
                              int hundredths, int mode);
    // False, with every output 0, in a mode without frames.
    bool ToFields(int& hours, int& minutes, int& seconds, std::int64_t& frames, int& fields,
                  int& hundredths, int mode) const;
    int Hundredths(int mode) const;

    // Text forms. Protocol 0 is the timecode display ("001:02:03:04"), 1 the
    // frame-count display ("1234"), 2 whichever the process-wide setting
    // says. Details 1 to 4 show hours up to frames in timecode and the frame
    // number alone in frame count; 5 adds "*" when the time lies between
    // frames, 6 the hundredths of a frame in parentheses. The infinite times
    // show as dashes.
    //
    // Writes into a caller buffer, cut to its capacity and always terminated
    // (capacity > 0); an unknown detail, protocol or a mode without frames in
    // timecode leaves the empty text. Returns the buffer.
    char* ToText(char* buffer, std::size_t capacity, int detail, int mode, int protocol) const;
    // The timecode parts from `firstPart` to `lastPart` (0 hours, 1 minutes,
    // 2 seconds, 3 frames, 4 the between-frames "*", 5 the hundredths), or
    // in frame count the frame number with "*" when between frames; a
    // negative time starts with "-".
    FbxCharString ToTextParts(int firstPart, int lastPart, int mode, int protocol) const;
    // Reads the texts of both displays; false for a text that is empty,
    // longer than 18 bytes or not of the display's form (the time may then
    // be partly written).
    bool FromText(const char* text, int mode, int protocol);

private:
    std::int64_t ticks_ = 0;
};

// A start and a stop. A range whose stop lies before its start runs in
// reverse; the stop is excluded in both directions.
class FbxTimeRange {
public:
    constexpr FbxTimeRange() = default;
    constexpr FbxTimeRange(FbxTimeValue start, FbxTimeValue stop) : start_(start), stop_(stop) {}

    constexpr FbxTimeValue Start() const { return start_; }
    constexpr FbxTimeValue Stop() const { return stop_; }
    void SetStart(FbxTimeValue start) { start_ = start; }
    void SetStop(FbxTimeValue stop) { stop_ = stop; }
    void Set(FbxTimeValue start, FbxTimeValue stop) {
        start_ = start;
        stop_ = stop;
    }
    constexpr bool IsReversed() const { return stop_ < start_; }

    bool Contains(FbxTimeValue time) const;
    // The overlap of two ranges of the same direction; the range 0..0 when
    // they do not overlap or run in different directions.
    FbxTimeRange Intersect(const FbxTimeRange& other) const;
    // Widening takes the smaller start and the larger stop, narrowing the
    // larger start and the smaller stop, whatever the directions.
    void Unite(const FbxTimeRange& other, bool widen);

    friend constexpr bool operator==(const FbxTimeRange&, const FbxTimeRange&) = default;

private:
    FbxTimeValue start_;
    FbxTimeValue stop_;
};

// A calendar date and time, as written in file headers.
struct FbxTimeStamp {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;

    void Clear();
    // The operating system's local time, to the millisecond.
    void SetToLocalTime();
};

}  // namespace rezida
