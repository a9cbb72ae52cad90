/*
 * Checks time values held as 64-bit tick counts, at 46186158000 ticks per second, and the time
 * ranges and local time stamps that go with them. Arithmetic and conversions are tested at the
 * ends of the tick range, where results saturate. Encode and Decode wrap the conversions from and
 * to timecode fields, and kShapes drives them through the modes that have frames. Tests that
 * change the current mode, or count on the custom mode's built rate, hold a TimeSettingsGuard.
 */
#include "foundation/time/time_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/time/time_mode_table.h"
#include "platform/local_time.h"
#include "time_settings_guard.h"

namespace rezida {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kSecond = 46186158000;
// Also one field, half a frame, in the modes that run at 30 frames per second.
constexpr std::int64_t kFrame60 = 769769300;
// A frame at 30000/1001 per second is 1541078138.6 ticks; the 0.6 is cut off here, and tests below
// look for it as a residual that grows with the frame number.
constexpr std::int64_t kFrameNtsc = 1541078138;

FbxTimeValue T(std::int64_t ticks) { return FbxTimeValue(ticks); }

using testing::TimeSettingsGuard;

// The product of seconds and ticks per second is moved 0.005 away from zero and then truncated.
// That is enough to lift 1.0 / 30.0 onto its tick if the double falls just short, yet half a tick
// still gives 0. Values too low, and NaN, give kMin itself and not kMinusInfinite.
TEST(FbxTimeValue, SetSecondsRoundsByAHundredthOfATick) {
    const struct {
        double seconds;
        std::int64_t ticks;
    } cases[] = {
        {1.0, kSecond},
        {-1.0, -kSecond},
        {1e-12, 0},                // 0.046 + 0.005, truncated
        {0.5 / 46186158000.0, 0},  // half a tick + 0.005, truncated
        {1.0 / 30.0, 1539538600},  // frame times land on their tick
        {-1.0 / 30.0, -1539538600},
        {3600.0, FbxTimeValue::kTicksPerHour},
        {1e300, kMax},  // beyond the range: saturated
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {std::nan(""), kMin},
    };
    for (const auto& c : cases) {
        FbxTimeValue time;
        time.SetSeconds(c.seconds);
        EXPECT_EQ(time.Ticks(), c.ticks) << c.seconds;
    }
    EXPECT_EQ(T(kSecond / 2).Seconds(), 0.5);
    EXPECT_EQ(T(-3 * kSecond).Seconds(), -3.0);
}

// One tick more than two hours below zero is still -2 whole hours. Timecode fields differ: there,
// one tick before zero already belongs to hour -1.
TEST(FbxTimeValue, WholeUnitsTruncateTowardZero) {
    const FbxTimeValue time(-(2 * FbxTimeValue::kTicksPerHour + 1));
    EXPECT_EQ(time.WholeHours(), -2);
    EXPECT_EQ(time.WholeMinutes(), -120);
    EXPECT_EQ(time.WholeSeconds(), -7200);
    EXPECT_EQ(T(kSecond - 1).WholeSeconds(), 0);
    EXPECT_EQ(T(FbxTimeValue::kTicksPerMinute * 3).WholeMinutes(), 3);
}

// Results are held between kMinusInfinite, which is -kMax, and kInfinite, which is kMax. The
// lowest 64-bit value, kMin, may come in as an operand but does not come out as a result here.
TEST(FbxTimeValue, ArithmeticSaturatesAtTheInfiniteValues) {
    constexpr std::int64_t kPlusInfinite = FbxTimeValue::kInfinite;
    constexpr std::int64_t kMinusInfinite = FbxTimeValue::kMinusInfinite;
    EXPECT_EQ(T(5).Plus(T(7)).Ticks(), 12);
    EXPECT_EQ((T(5) - T(7)).Ticks(), -2);
    EXPECT_EQ(T(kMax).Plus(T(1)).Ticks(), kPlusInfinite);
    EXPECT_EQ(T(kMax - 1).Plus(T(1)).Ticks(), kPlusInfinite);
    // The infinite values do not stick: they take part as plain numbers, so taking one tick off
    // gives an ordinary time again.
    EXPECT_EQ(T(kMax).Minus(T(1)).Ticks(), kMax - 1);
    // The plain result would be kMin, which fits in 64 bits, but it is still held at
    // kMinusInfinite.
    EXPECT_EQ(T(kMinusInfinite).Minus(T(1)).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(kMin).Minus(T(1)).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(kMinusInfinite).Plus(T(-1)).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(0).Minus(T(kMin)).Ticks(), kPlusInfinite);
    EXPECT_EQ(T(kMax).Plus(T(kMinusInfinite)).Ticks(), 0);
    EXPECT_EQ(T(-7).TimesInt(3).Ticks(), -21);
    EXPECT_EQ(T(kMax).TimesInt(2).Ticks(), kPlusInfinite);
    EXPECT_EQ(T(kMax).TimesInt(-2).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(kMinusInfinite).TimesInt(-1).Ticks(), kPlusInfinite);
    EXPECT_EQ(T(6).TimesTime(T(-7)).Ticks(), -42);
    // Times are multiplied as raw tick counts, so one second times minus one second is about
    // -2.1e21 and far out of range.
    EXPECT_EQ(T(kSecond).TimesTime(T(-kSecond)).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(-7).DividedBy(T(2)).Ticks(), -3);
    // The quotient is a plain number stored as ticks: seven seconds divided by one second is 7
    // ticks.
    EXPECT_EQ(T(7 * kSecond).DividedBy(T(kSecond)).Ticks(), 7);
    // Dividing by zero is defined to give 0.
    EXPECT_EQ(T(5).DividedBy(T(0)).Ticks(), 0);
    // This quotient is one more than kMax, and the bare 64-bit division would be undefined, so the
    // case needs its own handling.
    EXPECT_EQ(T(kMin).DividedBy(T(-1)).Ticks(), kPlusInfinite);
    EXPECT_EQ(T(kMin).DividedBy(T(1)).Ticks(), kMinusInfinite);
    EXPECT_EQ(T(9).DividedBy(T(-1)).Ticks(), -9);
    EXPECT_EQ(T(-5).Abs().Ticks(), 5);
    EXPECT_EQ(T(kMin).Abs().Ticks(), kMax);
    FbxTimeValue sum(1);
    sum += T(2);
    sum -= T(10);
    EXPECT_EQ(sum.Ticks(), -7);
    EXPECT_LT(T(-1), T(0));
    EXPECT_EQ(T(3), T(3));
    EXPECT_NE(T(3), T(4));
}

// Three and a half frames below zero give -3 whole frames, -3.5 real frames and -7 fields, since
// whole counts truncate toward zero.
TEST(FbxTimeValue, FrameCounts) {
    const std::int64_t frame = 1539538600;  // mode 6
    const FbxTimeValue time(-(3 * frame + frame / 2));
    EXPECT_EQ(time.Ratio(6), -3);
    EXPECT_EQ(time.FrameCountReal(6), -3.5);
    EXPECT_EQ(time.FieldCount(6), -7);
    for (int noFrames : {7, -1, 18}) {
        EXPECT_EQ(time.Ratio(noFrames), 0);
        EXPECT_EQ(time.FrameCountReal(noFrames), 0.0);
        EXPECT_EQ(time.FieldCount(noFrames), 0);
    }
    FbxTimeValue set;
    set.SetFrameCountReal(2.5, 3);
    EXPECT_EQ(set.Ticks(), 2 * kFrame60 + kFrame60 / 2);
    set.SetFrameCountReal(-1.5, 6);
    EXPECT_EQ(set.Ticks(), -(frame + frame / 2));
    set.SetFrameCountReal(1e300, 6);
    EXPECT_EQ(set.Ticks(), kMax);
    set.SetFrameCountReal(4.0, 7);
    // The time held kMax before this call, so a mode without frames sets it to zero here, whereas
    // FromFields leaves the time alone.
    EXPECT_EQ(set.Ticks(), 0);
}

TEST(FbxTimeValue, ModeZeroIsTheCurrentMode) {
    TimeSettingsGuard guard;
    FbxTimeModeTable::SetCurrent(3, 0.0);
    FbxTimeValue time;
    time.FromFrames(1, 0);
    EXPECT_EQ(time.Ticks(), kFrame60);
    EXPECT_EQ(T(3 * kFrame60).Ratio(0), 3);
}

// Snapping uses the current mode, hence the guard. At one and a half frames, rounding down gives
// frame 1 and rounding to the nearest gives frame 2.
TEST(FbxTimeValue, SnapToFrame) {
    TimeSettingsGuard guard;
    FbxTimeModeTable::SetCurrentIfChanged(6, 0.0);
    const std::int64_t p = 1539538600;
    const struct {
        std::int64_t ticks;
        std::int64_t down;
        std::int64_t nearest;
    } cases[] = {
        {p + p * 4 / 10, p, p},     {p + p / 2, p, 2 * p},  // a tie goes to the later frame
        {p + p * 6 / 10, p, 2 * p}, {2 * p, 2 * p, 2 * p},
        {-(p * 4 / 10), 0, 0},  // frames count toward zero
    };
    for (const auto& c : cases) {
        FbxTimeValue down(c.ticks);
        down.SnapToFrame(false);
        EXPECT_EQ(down.Ticks(), c.down) << c.ticks;
        FbxTimeValue nearest(c.ticks);
        nearest.SnapToFrame(true);
        EXPECT_EQ(nearest.Ticks(), c.nearest) << c.ticks;
    }

    // At 29.97 a frame's time carries the fraction of a tick truncating lost.
    FbxTimeModeTable::SetCurrentIfChanged(9, 0.0);
    FbxTimeValue ntsc(10 * kFrameNtsc + 100);
    ntsc.SnapToFrame(false);
    // Ten frames lose 10 times 0.6 of a tick to truncation, so frame 10 lies 6 ticks after ten
    // truncated frame times.
    EXPECT_EQ(ntsc.Ticks(), 10 * kFrameNtsc + 6);

    // A current mode without frames leaves the time where it is.
    FbxTimeModeTable::SetCurrentIfChanged(7, 0.0);
    FbxTimeValue still(12345);
    still.SnapToFrame(true);
    EXPECT_EQ(still.Ticks(), 12345);
}

struct Fields {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::int64_t frames = 0;
    int fields = 0;
    int hundredths = 0;
};

// Without the ok pointer a failed conversion goes unnoticed and shows only as fields of zero.
Fields Decode(FbxTimeValue time, int mode, bool* ok = nullptr) {
    Fields f;
    const bool result =
        time.ToFields(f.hours, f.minutes, f.seconds, f.frames, f.fields, f.hundredths, mode);
    if (ok != nullptr) *ok = result;
    return f;
}

FbxTimeValue Encode(int hours, int minutes, int seconds, std::int64_t frames, int fields,
                    int mode) {
    FbxTimeValue time;
    time.FromFields(hours, minutes, seconds, frames, fields, mode);
    return time;
}

// Frames in one timecode second and whether the mode has fields.
struct ModeShape {
    int mode;
    int frames;
    bool hasFields;
};

// Mode 7 is missing because it has no frames. The custom mode gets 13 labels for its 12.5 frames,
// as a part of a frame still needs a label.
constexpr ModeShape kShapes[] = {
    {1, 120, false}, {2, 100, false}, {3, 60, false},    {4, 50, false},
    {5, 48, false},  {6, 30, true},   {8, 30, true},     {9, 30, true},
    {10, 25, true},  {11, 24, false}, {12, 1000, false}, {13, 24, true},
    {14, 13, false}, {15, 96, false}, {16, 72, false},   {17, 60, true},
};

// Only the hour carries the sign; minutes, seconds and frames are added on top of it. Hour -1 with
// 59:59:29 is therefore one frame before zero, and decoding must give back that same split.
TEST(FbxTimeValue, FieldsRoundTripInEveryMode) {
    TimeSettingsGuard guard;  // the custom mode runs at its built rate, 12.5
    for (const ModeShape& shape : kShapes) {
        SCOPED_TRACE(shape.mode);
        for (int hours : {-2, -1, 0, 1, 23}) {
            for (int minutes : {0, 1, 2, 9, 10, 11, 19, 59}) {
                for (int seconds : {0, 1, 2, 30, 59}) {
                    for (int frame = 0; frame < shape.frames; ++frame) {
                        // Drop-frame timecode has no frames 0 and 1 at the top
                        // of minutes not divisible by ten.
                        if (shape.mode == 8 && minutes % 10 != 0 && seconds == 0 && frame < 2)
                            continue;
                        for (int field = 0; field <= (shape.hasFields ? 1 : 0); ++field) {
                            const FbxTimeValue time =
                                Encode(hours, minutes, seconds, frame, field, shape.mode);
                            bool ok = false;
                            const Fields back = Decode(time, shape.mode, &ok);
                            ASSERT_TRUE(ok);
                            ASSERT_EQ(back.hours, hours);
                            ASSERT_EQ(back.minutes, minutes);
                            ASSERT_EQ(back.seconds, seconds);
                            ASSERT_EQ(back.frames, frame)
                                << hours << ":" << minutes << ":" << seconds;
                            ASSERT_EQ(back.fields, field);
                            // A field is half a frame, so the second field always shows as 50
                            // hundredths.
                            ASSERT_EQ(back.hundredths, 50 * field);
                        }
                    }
                }
            }
        }
    }
}

TEST(FbxTimeValue, FramesAdvanceOneFrameAtATime) {
    // Consecutive frame numbers decode to consecutive timecodes: no frame is
    // skipped or repeated, drop-frame labels included, across several hours.
    for (const ModeShape& shape : kShapes) {
        // At 12.5 frames a second the 13 labels do not fill up evenly, so counting labels one by
        // one would not match.
        if (shape.mode == 14) continue;
        SCOPED_TRACE(shape.mode);
        // Neither step shares a factor with the frame counts it is used for, so the samples move
        // through all positions within a second. The smaller one visits drop-frame minutes more
        // densely.
        const std::int64_t step = shape.mode == 8 ? 7 : 997;
        for (std::int64_t frame = step; frame < 3 * 3600 * shape.frames; frame += step) {
            // The frames argument carries the whole count, far beyond one second, and decoding
            // splits it into hours, minutes and seconds.
            const Fields f = Decode(Encode(0, 0, 0, frame, 0, shape.mode), shape.mode);
            const Fields g = Decode(Encode(0, 0, 0, frame + 1, 0, shape.mode), shape.mode);
            // The next frame is the next label, rolling over seconds, minutes
            // and hours.
            std::int64_t expectedFrame = f.frames + 1;
            int seconds = f.seconds, minutes = f.minutes, hours = f.hours;
            if (expectedFrame == shape.frames) {
                expectedFrame = 0;
                if (++seconds == 60) {
                    seconds = 0;
                    if (++minutes == 60) {
                        minutes = 0;
                        ++hours;
                    }
                }
            }
            // After 00:59;29 comes 01:00;02, but after 09:59;29 comes 10:00;00, since minutes
            // divisible by ten keep all their labels.
            if (shape.mode == 8 && seconds == 0 && expectedFrame == 0 && minutes % 10 != 0)
                expectedFrame = 2;
            ASSERT_EQ(g.frames, expectedFrame) << frame;
            ASSERT_EQ(g.seconds, seconds) << frame;
            ASSERT_EQ(g.minutes, minutes) << frame;
            ASSERT_EQ(g.hours, hours) << frame;
        }
    }
}

TEST(FbxTimeValue, TimecodeEdgeCases) {
    // 30 frames per second: seconds and fields.
    EXPECT_EQ(Encode(0, 0, 1, 0, 0, 6).Ticks(), kSecond);
    // Frame 1 plus one field is three fields, each as long as a frame at 60 per second.
    EXPECT_EQ(Encode(0, 0, 0, 1, 1, 6).Ticks(), 3 * kFrame60);

    // Drop frame: the first frame of minute 1 is frame 1800, an exact time
    // of 1800 frames at 30000/1001.
    const FbxTimeValue minute1 = Encode(0, 1, 0, 2, 0, 8);
    EXPECT_EQ(minute1.Ticks(), 2773940649480);
    // Multiplying both sides out keeps the check in whole numbers; both are about 8.3e16 and fit
    // in 64 bits.
    EXPECT_EQ(minute1.Ticks() * 30000, 1800 * kSecond * 1001);
    const Fields f = Decode(minute1, 8);
    EXPECT_EQ(f.minutes, 1);
    EXPECT_EQ(f.seconds, 0);
    EXPECT_EQ(f.frames, 2);
    EXPECT_EQ(minute1.Ticks() - 1800 * kFrameNtsc, 1080);  // the residual after frame 2
    // Ten minutes hold 18000 frames less 9 times 2 dropped labels, 17982 in all. The value is
    // 17982 times the truncated 1541078138, with no residual added for the whole block.
    EXPECT_EQ(Encode(0, 10, 0, 0, 0, 8).Ticks(), 27711667077516);
    EXPECT_EQ(Encode(0, 1, 0, 0, 0, 8), minute1);  // missing labels count as frame 2
    EXPECT_EQ(Encode(0, 1, 0, 1, 0, 8), minute1);
    // Six blocks of ten minutes, 6 times 27711667077516.
    EXPECT_EQ(Encode(1, 0, 0, 0, 0, 8).Ticks(), 166270002465096);

    // 96 frames per second: the half ticks add up.
    const FbxTimeValue frame3 = Encode(0, 0, 0, 3, 0, 15);
    // A frame here is 481105812.5 ticks, so three frames carry 1.5 ticks beyond the truncated
    // times, of which one whole tick is kept.
    EXPECT_EQ(frame3.Ticks(), 3 * 481105812 + 1);
    EXPECT_EQ(Decode(frame3, 15).frames, 3);
    EXPECT_EQ(Encode(0, 0, 1, 0, 0, 15).Ticks(), Encode(0, 0, 0, 96, 0, 15).Ticks());

    // One tick before zero counts upward from hour -1.
    const Fields before = Decode(T(-1), 6);
    EXPECT_EQ(before.hours, -1);
    EXPECT_EQ(before.minutes, 59);
    EXPECT_EQ(before.seconds, 59);
    EXPECT_EQ(before.frames, 29);
    EXPECT_EQ(before.fields, 1);

    // The ends of the tick range decode without trouble.
    for (const ModeShape& shape : kShapes) {
        bool ok = false;
        (void)Decode(T(kMax), shape.mode, &ok);
        EXPECT_TRUE(ok);
        (void)Decode(T(kMin), shape.mode, &ok);
        EXPECT_TRUE(ok);
    }
}

// No results are compared: the calls only have to run, and the times they leave are not
// meaningful. Hundredths then works on whatever the wrapped fields produced.
TEST(FbxTimeValue, ExtremeFieldsWrapWithoutFault) {
    // Fields from a file can be anything; the sanitizer build proves the
    // arithmetic stays defined.
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr int kIntMax = std::numeric_limits<int>::max();
    for (const ModeShape& shape : kShapes) {
        for (int big : {kIntMin, kIntMax, -1}) {
            for (std::int64_t frames : {kMin, kMax, std::int64_t{-1}}) {
                FbxTimeValue time;
                time.FromFields(big, big, big, frames, big, shape.mode);
                time.FromFieldsHundredths(big, big, big, frames, big, big, shape.mode);
                (void)time.Hundredths(shape.mode);
            }
        }
    }
}

TEST(FbxTimeValue, ModesWithoutFramesLeaveTheTimeAndGiveNoFields) {
    for (int mode : {7, 18, -1, 1000}) {
        FbxTimeValue time(12345);
        time.FromFields(1, 2, 3, 4, 0, mode);
        EXPECT_EQ(time.Ticks(), 12345) << mode;
        time.FromFieldsHundredths(1, 2, 3, 4, 0, 50, mode);
        EXPECT_EQ(time.Ticks(), 12345) << mode;
        Fields f;
        // Filled with nines so that the zeros expected below must have been written by ToFields,
        // even though it reports failure.
        f.hours = f.minutes = f.seconds = f.fields = f.hundredths = 9;
        f.frames = 9;
        EXPECT_FALSE(
            time.ToFields(f.hours, f.minutes, f.seconds, f.frames, f.fields, f.hundredths, mode));
        EXPECT_EQ(f.hours + f.minutes + f.seconds + f.frames + f.fields + f.hundredths, 0);
        EXPECT_EQ(time.Hundredths(mode), 0);
    }
}

TEST(FbxTimeValue, HundredthsRoundTripInEveryMode) {
    TimeSettingsGuard guard;
    for (const ModeShape& shape : kShapes) {
        SCOPED_TRACE(shape.mode);
        for (int hundredths = 0; hundredths < 100; ++hundredths) {
            FbxTimeValue time;
            time.FromFieldsHundredths(0, 3, 7, 5, 0, hundredths, shape.mode);
            const Fields f = Decode(time, shape.mode);
            ASSERT_EQ(f.seconds, 7);
            ASSERT_EQ(f.frames, 5);
            // The field was passed as 0, but from 50 hundredths on the time lies in the second
            // half of the frame and decodes as field 1 where the mode has fields.
            ASSERT_EQ(f.fields, shape.hasFields && hundredths >= 50 ? 1 : 0);
            ASSERT_EQ(f.hundredths, hundredths);
            ASSERT_EQ(time.Hundredths(shape.mode), hundredths);
        }
    }
    // Half a frame at 30 frames per second is exactly one field.
    FbxTimeValue half;
    half.FromFieldsHundredths(0, 0, 0, 1, 0, 50, 6);
    EXPECT_EQ(half.Ticks(), 3 * kFrame60);
}

// The lower end is inside and the upper end outside, whichever way the range runs: 10..0 contains
// 0 but not 10. A range with equal ends contains nothing.
TEST(FbxTimeRange, Contains) {
    const struct {
        std::int64_t start, stop, time;
        bool inside;
    } cases[] = {
        {0, 10, 0, true},   {0, 10, 9, true},   {0, 10, 10, false},
        {0, 10, -1, false}, {10, 0, 0, true},   {10, 0, 9, true},
        {10, 0, 10, false}, {10, 0, 11, false}, {5, 5, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxTimeRange(T(c.start), T(c.stop)).Contains(T(c.time)), c.inside)
            << c.start << ".." << c.stop << " " << c.time;
    }
}

// Intersect keeps the direction of two ranges that run the same way, and gives 0..0 when they are
// apart or run opposite ways. Unite ignores direction: widening takes the lower start and the
// higher stop, narrowing the higher start and the lower stop. For 10..0 and 8..-2, widening thus
// gives 8..0 and narrowing 10..-2.
TEST(FbxTimeRange, IntersectAndUnite) {
    const struct {
        std::int64_t a0, a1, b0, b1;
        std::int64_t intersect0, intersect1;  // Intersect
        std::int64_t wide0, wide1;            // Unite, widening
        std::int64_t narrow0, narrow1;        // Unite, narrowing
    } cases[] = {
        {0, 10, 5, 20, 5, 10, 0, 20, 5, 10},    {0, 10, 20, 30, 0, 0, 0, 30, 20, 10},  // apart
        {0, 10, 10, 0, 0, 0, 0, 10, 10, 0},      // opposite directions
        {10, 0, 8, -2, 8, 0, 8, 0, 10, -2},      // both reversed
        {10, 0, 30, 20, 0, 0, 10, 20, 30, 0},    // reversed and apart
        {0, 10, 10, 20, 10, 10, 0, 20, 10, 10},  // touching
    };
    for (const auto& c : cases) {
        const FbxTimeRange a(T(c.a0), T(c.a1));
        const FbxTimeRange b(T(c.b0), T(c.b1));
        SCOPED_TRACE(::testing::Message() << c.a0 << ".." << c.a1 << " " << c.b0 << ".." << c.b1);
        EXPECT_EQ(a.Intersect(b), FbxTimeRange(T(c.intersect0), T(c.intersect1)));
        // Unite changes the range in place, so each direction starts from a fresh copy.
        FbxTimeRange wide = a;
        wide.Unite(b, true);
        EXPECT_EQ(wide, FbxTimeRange(T(c.wide0), T(c.wide1)));
        FbxTimeRange narrow = a;
        narrow.Unite(b, false);
        EXPECT_EQ(narrow, FbxTimeRange(T(c.narrow0), T(c.narrow1)));
    }
    EXPECT_NE(FbxTimeRange(T(0), T(1)), FbxTimeRange(T(0), T(2)));
    EXPECT_NE(FbxTimeRange(T(1), T(2)), FbxTimeRange(T(0), T(2)));
}

TEST(FbxTimeStamp, ClearAndLocalTime) {
    FbxTimeStamp stamp;
    EXPECT_EQ(stamp.year + stamp.month + stamp.day + stamp.hour + stamp.minute + stamp.second +
                  stamp.millisecond,
              0);
    // Read before the stamp is set, so the year may only stay or move on, even if the test runs
    // across New Year.
    const platform::CalendarTime before = platform::LocalCalendarTime();
    stamp.SetToLocalTime();
    EXPECT_GE(stamp.year, before.year);
    EXPECT_GE(stamp.month, 1);
    EXPECT_LE(stamp.month, 12);
    EXPECT_GE(stamp.day, 1);
    EXPECT_LE(stamp.millisecond, 999);
    stamp.Clear();
    EXPECT_EQ(stamp.year + stamp.month + stamp.day + stamp.hour + stamp.minute + stamp.second +
                  stamp.millisecond,
              0);
}

}  // namespace
}  // namespace rezida
