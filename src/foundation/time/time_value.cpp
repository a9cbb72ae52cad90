#include "foundation/time/time_value.h"

#include <algorithm>
#include <cmath>

#include "foundation/time/time_mode_table.h"
#include "platform/local_time.h"

namespace rezida {
namespace {

using Tick = std::int64_t;

// Two's-complement arithmetic on tick counts: times from files may sit at
// the ends of the range, and wrapping is what the formats' own arithmetic
// does there.
constexpr Tick Add(Tick a, Tick b) {
    return static_cast<Tick>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr Tick Sub(Tick a, Tick b) {
    return static_cast<Tick>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr Tick Mul(Tick a, Tick b) {
    return static_cast<Tick>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// Quotient truncated toward zero; the one overflowing quotient wraps.
constexpr Tick Div(Tick a, Tick b) {
    if (b == -1) return Sub(0, a);
    return a / b;
}

// The time arithmetic saturates: a result beyond either infinite value is
// that infinity, so that an unbounded range stays unbounded (plus infinity
// plus one must not become minus infinity).
FbxTimeValue Saturated(bool overflowed, Tick result, bool positiveOverflow) {
    if (overflowed) {
        return FbxTimeValue(positiveOverflow ? FbxTimeValue::kInfinite
                                             : FbxTimeValue::kMinusInfinite);
    }
    return FbxTimeValue(std::max(result, FbxTimeValue::kMinusInfinite));
}

// Truncation toward zero of a double tick count. Counts beyond the range
// saturate at its ends; not-a-number gives the lowest count, as the
// machine's own conversion does.
Tick TruncateTicks(double ticks) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(ticks)) return std::numeric_limits<Tick>::min();
    if (ticks >= kLimit) return std::numeric_limits<Tick>::max();
    if (ticks <= -kLimit) return std::numeric_limits<Tick>::min();
    return static_cast<Tick>(ticks);
}

// Floor division for a positive divisor: the remainder comes out in
// [0, divisor), so negative times give negative hours and upward fields.
constexpr void FloorDivide(Tick value, Tick divisor, Tick& quotient, Tick& remainder) {
    quotient = value / divisor;
    remainder = value % divisor;
    if (remainder < 0) {
        --quotient;
        remainder += divisor;
    }
}

// Timecode lengths of one mode in ticks. NTSC modes count a timecode second
// as a whole number of (truncated) frames, so their seconds are longer than
// clock seconds. A field of 0 means the mode has no fields.
struct TimecodeUnits {
    Tick second;
    Tick minute;
    Tick hour;
    Tick frame;
    Tick field;
};

constexpr Tick kClockSecond = 46186158000;
constexpr Tick kClockMinute = 2771169480000;
constexpr Tick kClockHour = 166270168800000;
constexpr Tick kNtscSecond = 46232344140;
constexpr Tick kNtscMinute = 2773940648400;
constexpr Tick kNtscHour = 166436438904000;

// Drop-frame timecode (29.97 fps): each ten-minute block holds 17982 frames
// (35964 fields); the first minute of a block has 1800 frames and the nine
// others 1798, frame labels 0 and 1 being skipped.
constexpr Tick kDropFrame = 1541078138;
constexpr Tick kDropField = 770539069;
constexpr Tick kDropHour = 166270002465096;
constexpr Tick kDropBlock = 27711667077516;
constexpr Tick kDroppedPair = 3082156276;  // the two skipped frame labels
constexpr Tick kDropShortMinute = 2770858492124;

// Per mode; a frame of 0 takes the mode table's frame ticks (the modes whose
// timecode runs on clock seconds without fields), and an all-zero row has no
// timecode here (modes 0 and 7; drop frame is decoded on its own).
constexpr TimecodeUnits kUnits[FbxTimeModeTable::kModeCount] = {
    {},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 1539538600, 769769300},
    {},
    {},
    {kNtscSecond, kNtscMinute, kNtscHour, 1541078138, 770539069},
    {kClockSecond, kClockMinute, kClockHour, 1847446320, 923723160},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {46232344152, 2773940649120, 166436438947200, 1926347673, 963173836},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kClockSecond, kClockMinute, kClockHour, 0, 0},
    {kNtscSecond, kNtscMinute, kNtscHour, 770539069, 385269534},
};

bool UnitsOf(int mode, TimecodeUnits& units) {
    if (mode < 0 || mode >= FbxTimeModeTable::kModeCount || kUnits[mode].second == 0) return false;
    units = kUnits[mode];
    if (units.frame == 0) units.frame = FbxTimeModeTable::FrameTicks(mode);
    return units.frame > 0;
}

// Frame number of drop-frame timecode within its ten-minute block.
Tick DropFrameIndex(Tick units, Tick seconds, Tick frames) {
    if (units == 0) return Add(Mul(30, seconds), frames);
    const Tick secondsPart = Add(Mul(14, seconds), std::max<Tick>(Sub(seconds, 1), 0));
    const Tick framesPart = std::max<Tick>(Sub(frames, seconds == 0 ? 2 : 0), 0);
    return Add(Add(Add(1800, Mul(1798, Sub(units, 1))), Mul(2, secondsPart)), framesPart);
}

}  // namespace

double FbxTimeValue::Seconds() const {
    return static_cast<double>(ticks_) / static_cast<double>(kTicksPerSecond);
}

void FbxTimeValue::SetSeconds(double seconds) {
    const double ticks = seconds * static_cast<double>(kTicksPerSecond);
    // A hundredth of a half tick: absorbs the representation error of exact
    // frame times without rounding to the nearest tick.
    ticks_ = TruncateTicks(seconds >= 0.0 ? ticks + 0.005 : ticks - 0.005);
}

FbxTimeValue FbxTimeValue::Plus(FbxTimeValue other) const {
    Tick sum = 0;
    const bool overflowed = __builtin_add_overflow(ticks_, other.ticks_, &sum);
    return Saturated(overflowed, sum, other.ticks_ > 0);
}

FbxTimeValue FbxTimeValue::Minus(FbxTimeValue other) const {
    Tick difference = 0;
    const bool overflowed = __builtin_sub_overflow(ticks_, other.ticks_, &difference);
    return Saturated(overflowed, difference, other.ticks_ < 0);
}

FbxTimeValue FbxTimeValue::TimesInt(std::int32_t factor) const {
    return TimesTime(FbxTimeValue(factor));
}

FbxTimeValue FbxTimeValue::TimesTime(FbxTimeValue other) const {
    Tick product = 0;
    const bool overflowed = __builtin_mul_overflow(ticks_, other.ticks_, &product);
    return Saturated(overflowed, product, (ticks_ < 0) == (other.ticks_ < 0));
}

FbxTimeValue FbxTimeValue::DividedBy(FbxTimeValue divisor) const {
    if (divisor.ticks_ == 0) return FbxTimeValue(0);
    // The one quotient beyond the range: the lowest count by -1.
    if (divisor.ticks_ == -1) return FbxTimeValue(0).Minus(*this);
    return Saturated(false, ticks_ / divisor.ticks_, false);
}

FbxTimeValue FbxTimeValue::Abs() const {
    if (ticks_ == std::numeric_limits<Tick>::min()) return FbxTimeValue(kInfinite);
    return FbxTimeValue(ticks_ < 0 ? -ticks_ : ticks_);
}

std::int64_t FbxTimeValue::Ratio(int mode) const {
    const Tick frame = FbxTimeModeTable::FrameTicks(mode);
    return frame != 0 ? Div(ticks_, frame) : 0;
}

double FbxTimeValue::FrameCountReal(int mode) const {
    const Tick frame = FbxTimeModeTable::FrameTicks(mode);
    return frame != 0 ? static_cast<double>(ticks_) / static_cast<double>(frame) : 0.0;
}

std::int64_t FbxTimeValue::FieldCount(int mode) const {
    const Tick field = FbxTimeModeTable::FrameTicks(mode) / 2;
    return field != 0 ? Div(ticks_, field) : 0;
}

void FbxTimeValue::SetFrameCountReal(double frames, int mode) {
    ticks_ = TruncateTicks(static_cast<double>(FbxTimeModeTable::FrameTicks(mode)) * frames);
}

void FbxTimeValue::SnapToFrame(bool round) {
    const Tick frame = FbxTimeModeTable::FrameTicks(0);
    const Tick index = frame != 0 ? Div(ticks_, frame) : 0;
    // The frame's own time, fraction of a tick included; a mode without
    // frames leaves the time where it is.
    FbxTimeValue start(ticks_);
    start.FromFields(0, 0, 0, index, 0, 0);
    if (!round) {
        ticks_ = start.ticks_;
        return;
    }
    const Tick next = Add(start.ticks_, frame);
    ticks_ = Sub(ticks_, start.ticks_) < Sub(next, ticks_) ? start.ticks_ : next;
}

void FbxTimeValue::FromFields(int hours, int minutes, int seconds, std::int64_t frames, int fields,
                              int mode) {
    const int resolved = FbxTimeModeTable::ResolveMode(mode);
    const Tick s = Add(Mul(Add(Mul(hours, 60), minutes), 60), seconds);
    const Tick f = frames;
    const Tick d = fields;
    // Each mode's formula adds back the fraction of a tick that truncating
    // its frame length lost, so that frame times stay exact.
    switch (resolved) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 12:
        case 14: {
            const Tick frame = FbxTimeModeTable::FrameTicks(resolved);
            ticks_ = Add(Mul(s, kTicksPerSecond), Mul(f, frame));
            return;
        }
        case 15:
            ticks_ = Add(Add(Mul(s, kTicksPerSecond), Mul(f, 481105812)), f / 2);
            return;
        case 16:
            ticks_ = Add(Add(Mul(s, kTicksPerSecond), Mul(f, 641474416)), Mul(2, f) / 3);
            return;
        case 6:
            ticks_ = Mul(Add(Mul(Add(Mul(s, 30), f), 2), d), 769769300);
            return;
        case 10:
            ticks_ = Mul(Add(Mul(Add(Mul(s, 25), f), 2), d), 923723160);
            return;
        case 11:
            ticks_ = Mul(Add(Mul(s, 24), f), 1924423250);
            return;
        case 13:
            ticks_ = Add(Add(Mul(Add(Mul(s, 24), f), 1926347673), Mul(d, 963173836)), f / 4);
            return;
        case 9:
            ticks_ = Add(Mul(Add(Mul(Add(Mul(s, 30), f), 2), d), 770539069), Mul(6, f) / 10);
            return;
        case 17:
            ticks_ = Add(Add(Add(Mul(s, 46232344140), Mul(f, 770539069)), Mul(d, 770539069) / 2),
                         (Mul(6, f) / 10) / 2);
            return;
        case 8: {
            const Tick tens = minutes / 10;
            const Tick units = minutes - 10 * tens;
            const Tick n = DropFrameIndex(units, seconds, f);
            const Tick blockFields = Add(Mul(Add(Mul(6, hours), tens), 35964), d);
            ticks_ = Add(Add(Mul(blockFields, kDropField), Mul(n, kDropFrame)), Mul(6, n) / 10);
            return;
        }
        default:
            return;  // no frames: the time stays
    }
}

void FbxTimeValue::FromFieldsHundredths(int hours, int minutes, int seconds, std::int64_t frames,
                                        int fields, int hundredths, int mode) {
    FromFields(hours, minutes, seconds, frames, fields, mode);
    if (hundredths == 0) return;
    FbxTimeValue partial;
    partial.FromFields(0, 0, 0, hundredths, 0, mode);
    // Rounded up, so that the text of the result shows the same hundredths.
    ticks_ = Add(ticks_, Add(partial.ticks_, 99) / 100);
}

bool FbxTimeValue::ToFields(int& hours, int& minutes, int& seconds, std::int64_t& frames,
                            int& fields, int& hundredths, int mode) const {
    hours = minutes = seconds = fields = hundredths = 0;
    frames = 0;
    const int resolved = FbxTimeModeTable::ResolveMode(mode);
    Tick wholeHours = 0;
    Tick rest = 0;
    Tick frame = 0;
    Tick field = 0;
    if (resolved == FbxTimeModeTable::kDropFrameMode) {
        FloorDivide(ticks_, kDropHour, wholeHours, rest);
        const Tick block = rest / kDropBlock;
        rest -= block * kDropBlock;
        // Put back the two skipped labels of every completed minute after the
        // block's first, so that the block reads like one without drops.
        rest += kDroppedPair * ((rest - kDroppedPair) / kDropShortMinute);
        const Tick units = rest / kNtscMinute;
        rest -= units * kNtscMinute;
        minutes = static_cast<int>(10 * block + units);
        seconds = static_cast<int>(rest / kNtscSecond);
        rest -= seconds * kNtscSecond;
        frame = kDropFrame;
        field = kDropField;
    } else {
        TimecodeUnits units{};
        if (!UnitsOf(resolved, units)) return false;
        FloorDivide(ticks_, units.hour, wholeHours, rest);
        minutes = static_cast<int>(rest / units.minute);
        rest -= minutes * units.minute;
        seconds = static_cast<int>(rest / units.second);
        rest -= seconds * units.second;
        frame = units.frame;
        field = units.field;
    }
    hours = static_cast<int>(wholeHours);
    frames = rest / frame;
    rest -= frames * frame;
    if (field != 0) {
        fields = static_cast<int>(rest / field);
        rest -= fields * field;
    }
    hundredths = static_cast<int>(rest * 100 / frame % 100) + 50 * fields;
    return true;
}

int FbxTimeValue::Hundredths(int mode) const {
    int hours = 0, minutes = 0, seconds = 0, fields = 0, hundredths = 0;
    std::int64_t frames = 0;
    (void)ToFields(hours, minutes, seconds, frames, fields, hundredths, mode);
    return hundredths;
}

bool FbxTimeRange::Contains(FbxTimeValue time) const {
    if (IsReversed()) return stop_ <= time && time < start_;
    return start_ <= time && time < stop_;
}

FbxTimeRange FbxTimeRange::Intersect(const FbxTimeRange& other) const {
    const bool reversed = IsReversed();
    if (reversed != other.IsReversed()) return FbxTimeRange();
    if (!reversed) {
        const FbxTimeRange overlap(std::max(start_, other.start_), std::min(stop_, other.stop_));
        return overlap.start_ <= overlap.stop_ ? overlap : FbxTimeRange();
    }
    const FbxTimeRange overlap(std::min(start_, other.start_), std::max(stop_, other.stop_));
    return overlap.stop_ <= overlap.start_ ? overlap : FbxTimeRange();
}

void FbxTimeRange::Unite(const FbxTimeRange& other, bool widen) {
    if (widen) {
        start_ = std::min(start_, other.start_);
        stop_ = std::max(stop_, other.stop_);
    } else {
        start_ = std::max(start_, other.start_);
        stop_ = std::min(stop_, other.stop_);
    }
}

void FbxTimeStamp::Clear() { *this = FbxTimeStamp(); }

void FbxTimeStamp::SetToLocalTime() {
    const platform::CalendarTime now = platform::LocalCalendarTime();
    year = now.year;
    month = now.month;
    day = now.day;
    hour = now.hour;
    minute = now.minute;
    second = now.second;
    millisecond = now.millisecond;
}

}  // namespace rezida
