/*
 * Checks how time values are written as text and read back, as timecode and as frame counts.
 * Tables of expected strings pin down ToText, ToTextParts and FromText, and two round-trip tests
 * then run text and time against each other over the modes in kShapes. Times are built from
 * timecode fields or from multiples of one 30 frames per second tick count. The mode table and
 * display protocol are shared by the process, so the fixture holds a guard and a test may change
 * them freely.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/time/time_mode_table.h"
#include "foundation/time/time_value.h"
#include "support/counting_hooks.h"
#include "time_settings_guard.h"

namespace rezida {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// One frame in mode 6: 30 of them make a second of 46186158000 ticks, with no remainder.
constexpr std::int64_t kFrame30 = 1539538600;
constexpr int kTimecode = 0;
constexpr int kFrameCount = 1;

// The guard is a member, so a test starts from the built table and the old settings return when
// the fixture is destroyed, even after a failed ASSERT has left the test early.
class TimeTextTest : public ::testing::Test {
private:
    testing::TimeSettingsGuard guard_;
};

// The fields argument counts half frames in mode 6: frame 4 with one field is four and a half
// frames into the second.
FbxTimeValue Fields(int hours, int minutes, int seconds, std::int64_t frames, int fields,
                    int mode) {
    FbxTimeValue time;
    time.FromFields(hours, minutes, seconds, frames, fields, mode);
    return time;
}

// The buffer is filled with x first, so a missing terminator shows up as trailing garbage instead
// of being hidden by a stray zero. The result is copied into a string before the buffer goes out
// of scope.
std::string Text(FbxTimeValue time, int detail, int mode, int protocol) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    return time.ToText(buffer, sizeof buffer, detail, mode, protocol);
}

std::string Parts(FbxTimeValue time, int first, int last, int mode, int protocol) {
    return time.ToTextParts(first, last, mode, protocol).Text();
}

// Detail 1 to 4 adds hours, minutes, seconds and frames, 5 adds a star when the time lies between
// frames, and 6 shows hundredths of a frame instead; other details give an empty text. Negative
// timecode counts upward from the hour below, so one frame before zero is hour -1 plus 59:59:29. A
// frame count keeps its detail from 1 to 4 without effect, and 1234 frames of mode 6 are 2468 in
// mode 3, which runs twice as fast.
TEST_F(TimeTextTest, Displays) {
    const FbxTimeValue exact = Fields(1, 2, 3, 4, 0, 6);
    const FbxTimeValue between = Fields(1, 2, 3, 4, 1, 6);  // half a frame later
    const FbxTimeValue dropFrame = Fields(0, 1, 0, 2, 0, 8);
    const FbxTimeValue oneFrameBefore(-kFrame30);
    const FbxTimeValue whole(1234 * kFrame30);
    const FbxTimeValue half(1234 * kFrame30 + kFrame30 / 2);
    const FbxTimeValue minusOneAndHalf(-(kFrame30 + kFrame30 / 2));
    const FbxTimeValue minusHalf(-(kFrame30 / 2));
    const struct {
        FbxTimeValue time;
        int detail;
        int mode;
        int protocol;
        const char* text;
    } cases[] = {
        // Timecode.
        {exact, 1, 6, kTimecode, "001"},
        {exact, 2, 6, kTimecode, "001:02"},
        {exact, 3, 6, kTimecode, "001:02:03"},
        {exact, 4, 6, kTimecode, "001:02:03:04"},
        {exact, 5, 6, kTimecode, "001:02:03:04"},
        {exact, 6, 6, kTimecode, "001:02:03:04 (00)"},
        {exact, 0, 6, kTimecode, ""},
        {exact, 7, 6, kTimecode, ""},
        {between, 4, 6, kTimecode, "001:02:03:04"},
        {between, 5, 6, kTimecode, "001:02:03:04*"},
        {between, 6, 6, kTimecode, "001:02:03:04 (50)"},
        {dropFrame, 4, 8, kTimecode, "000:01:00;02"},
        {oneFrameBefore, 4, 6, kTimecode, "-01:59:59:29"},
        {oneFrameBefore, 6, 6, kTimecode, "-01:59:59:29 (00)"},
        {FbxTimeValue(kMax), 5, 6, kTimecode, "---:--:--:--"},
        {FbxTimeValue(kMax), 5, 8, kTimecode, "---:--:--;--"},
        {FbxTimeValue(kMax), 6, 6, kTimecode, "---:--:--:-- (--)"},
        {FbxTimeValue(-kMax), 5, 6, kTimecode, "- ---:--:--:--"},
        {FbxTimeValue(kMin), 6, 8, kTimecode, "- ---:--:--;-- (--)"},
        {exact, 4, 7, kTimecode, ""},  // no frames: no timecode
        // Frame count.
        {whole, 1, 6, kFrameCount, "1234"},
        {whole, 4, 6, kFrameCount, "1234"},
        {whole, 5, 6, kFrameCount, "1234"},
        {whole, 6, 6, kFrameCount, "1234 (00)"},
        {half, 4, 6, kFrameCount, "1234"},
        {half, 5, 6, kFrameCount, "1234*"},
        {half, 6, 6, kFrameCount, "1234 (50)"},
        {whole, 4, 3, kFrameCount, "2468"},
        {minusOneAndHalf, 4, 6, kFrameCount, "- 1"},
        {minusOneAndHalf, 6, 6, kFrameCount, "- 1 (50)"},
        {minusHalf, 4, 6, kFrameCount, "- 0"},
        {minusHalf, 5, 6, kFrameCount, "- 0*"},
        {FbxTimeValue(kMax), 4, 6, kFrameCount, "---"},
        {FbxTimeValue(-kMax), 1, 6, kFrameCount, "---"},
        {FbxTimeValue(kMax), 5, 6, kFrameCount, "  ---"},
        {FbxTimeValue(kMin), 5, 6, kFrameCount, "- ---"},
        {FbxTimeValue(kMax), 6, 6, kFrameCount, "  --- (--)"},
        {FbxTimeValue(-kMax), 6, 6, kFrameCount, "- --- (--)"},
        {FbxTimeValue(-kMax + 1), 4, 6, kFrameCount, "- 5990997586"},  // the lowest finite time
        {whole, 4, 7, kFrameCount, "0"},
        {whole, 0, 6, kFrameCount, ""},
        {whole, 7, 6, kFrameCount, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.time, c.detail, c.mode, c.protocol), c.text)
            << c.time.Ticks() << " detail " << c.detail << " mode " << c.mode;
        // Any protocol but the timecode one shows frame counts.
        if (c.protocol == kFrameCount) {
            EXPECT_EQ(Text(c.time, c.detail, c.mode, 9), c.text);
        }
    }
}

// Protocol 2 looks up the process setting at the time of the call, for writing and reading alike.
// One second and two frames at 30 frames per second is frame 32, so the same time reads 32 or
// 000:00:01:02 depending on that setting.
TEST_F(TimeTextTest, ProtocolTwoFollowsTheProcessSetting) {
    const FbxTimeValue time = Fields(0, 0, 1, 2, 0, 6);
    EXPECT_EQ(Text(time, 4, 6, 2), "32");  // frame count until set otherwise
    FbxTimeModeTable::SetDisplayProtocol(kTimecode);
    EXPECT_EQ(Text(time, 4, 6, 2), "000:00:01:02");
    EXPECT_EQ(Parts(time, 2, 3, 6, 2), "01:02");
    FbxTimeValue parsed;
    ASSERT_TRUE(parsed.FromText("0:0:1:2", 6, 2));
    EXPECT_EQ(parsed, time);
}

// The drop-frame label 01:00;02 is frame 1800: 60 times 30 plus 2, less the two labels left out at
// the top of minute 1.
TEST_F(TimeTextTest, ModeZeroUsesTheCurrentMode) {
    FbxTimeModeTable::SetCurrentIfChanged(8, 0.0);
    const FbxTimeValue time = Fields(0, 1, 0, 2, 0, 8);
    EXPECT_EQ(Text(time, 4, 0, kTimecode), "000:01:00;02");
    EXPECT_EQ(Text(time, 4, 0, kFrameCount), "1800");
}

// The size includes the terminator. Of the whole text 001:02:03:04 (50), six bytes hold five
// characters, one byte holds just the terminator, and size 0 leaves the buffer alone. The call
// returns the pointer it was given, null included.
TEST_F(TimeTextTest, TextIsCutToTheCallersBuffer) {
    const FbxTimeValue time = Fields(1, 2, 3, 4, 1, 6);
    char small[6];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(time.ToText(small, sizeof small, 6, 6, kTimecode), small);
    EXPECT_STREQ(small, "001:0");
    char one[1] = {'x'};
    time.ToText(one, sizeof one, 6, 6, kTimecode);
    EXPECT_EQ(one[0], '\0');
    char untouched[2] = {'x', 'x'};
    time.ToText(untouched, 0, 6, 6, kTimecode);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(time.ToText(nullptr, 10, 6, 6, kTimecode), nullptr);
}

// Parts 0 to 5 are hours, minutes, seconds, frames, star and hundredths, and bounds outside that
// range are pulled in. A separator is written between parts but not before the first one. A
// negative time gets a leading minus ahead of whichever parts are chosen, besides the sign of the
// hour itself. Frame counts ignore the part bounds, and unlike ToText an unknown protocol gives an
// empty text.
TEST_F(TimeTextTest, TextParts) {
    const FbxTimeValue between = Fields(1, 2, 3, 4, 1, 6);
    const FbxTimeValue negative(-kFrame30);
    const struct {
        FbxTimeValue time;
        int first;
        int last;
        int mode;
        int protocol;
        const char* text;
    } cases[] = {
        {between, 0, 5, 6, kTimecode, "001:02:03:04* (50)"},
        {between, 1, 3, 6, kTimecode, "02:03:04"},
        {between, 3, 3, 6, kTimecode, "04"},
        {between, 2, 1, 6, kTimecode, "03"},  // the last part is raised to the first
        {between, 4, 4, 6, kTimecode, "*"},
        {between, 5, 5, 6, kTimecode, "(50)"},
        {between, -1, 0, 6, kTimecode, "001"},
        {between, 0, 9, 6, kTimecode, "001:02:03:04* (50)"},
        {Fields(1, 2, 3, 4, 0, 6), 0, 5, 6, kTimecode, "001:02:03:04 (00)"},
        {Fields(0, 1, 0, 2, 0, 8), 2, 3, 8, kTimecode, "00;02"},
        {negative, 0, 3, 6, kTimecode, "--01:59:59:29"},
        {negative, 1, 3, 6, kTimecode, "-59:59:29"},
        {between, 0, 5, 7, kTimecode, ""},
        {FbxTimeValue(12 * kFrame30), 0, 0, 6, kFrameCount, "12"},
        {FbxTimeValue(12 * kFrame30 + 1), 0, 0, 6, kFrameCount, "12*"},
        {FbxTimeValue(-12 * kFrame30), 3, 1, 6, kFrameCount, "-12"},
        {FbxTimeValue(kMin), 0, 0, 12, kFrameCount, "-199699919548*"},
        {between, 0, 5, 7, kFrameCount, "0"},
        {between, 0, 5, 6, 5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parts(c.time, c.first, c.last, c.mode, c.protocol), c.text)
            << c.time.Ticks() << " parts " << c.first << ".." << c.last << " mode " << c.mode;
    }
}

// The whole text here is --01:02:03:04* (50), which is 19 characters. The string may come out
// shorter when memory runs out, so the length is the one thing checked.
TEST_F(TimeTextTest, TextPartsSurviveFailedAllocations) {
    const FbxTimeValue negative = Fields(-1, 2, 3, 4, 1, 6);
    testing::ForEachFailedAllocation([&] {
        const FbxCharString text = negative.ToTextParts(0, 5, 6, kTimecode);
        // Whatever could be had, and never more than the whole text.
        EXPECT_LE(text.Length(), 19);
    });
}

// Missing trailing parts count as zero, and a minus after the first number ends the reading, so
// 1:2-3 is one hour and two minutes. After a point the fifth number is a fraction, making .5 fifty
// hundredths; after a colon it is a plain count, making :5 five. An hour too large for an int is
// held at the largest int.
TEST_F(TimeTextTest, ReadTimecode) {
    FbxTimeValue half;
    half.FromFieldsHundredths(1, 2, 3, 4, 0, 50, 6);
    FbxTimeValue five;
    five.FromFieldsHundredths(1, 2, 3, 4, 0, 5, 6);
    const struct {
        const char* text;
        int mode;
        bool ok;
        FbxTimeValue time;
    } cases[] = {
        {"1:2:3:4", 6, true, Fields(1, 2, 3, 4, 0, 6)},
        {"1.2.3.4.5", 6, true, half},  // a decimal fraction: .5 is 50 hundredths
        {"1:2:3:4:5", 6, true, five},
        {"1:2:3:4 (50)", 6, true, half},
        {"1(2;3", 6, true, Fields(1, 2, 3, 0, 0, 6)},
        {" 1 : 2 :3", 6, true, Fields(1, 2, 3, 0, 0, 6)},
        {"12", 6, true, Fields(12, 0, 0, 0, 0, 6)},
        {"1:2-3", 6, true, Fields(1, 2, 0, 0, 0, 6)},
        {"-01:59:59:29", 6, true, FbxTimeValue(-kFrame30)},
        {"000:01:00;02", 8, true, Fields(0, 1, 0, 2, 0, 8)},
        {"123456789012:1:2", 6, true, Fields(std::numeric_limits<int>::max(), 1, 2, 0, 0, 6)},
        {"1/2", 6, false, {}},
        {"1:2+3", 6, false, {}},
        {"1,2", 6, false, {}},
        {"1:2*", 6, false, {}},
        {"1:2<", 6, false, {}},
        {"1\t2", 6, false, {}},
        {"abc", 6, false, {}},
        {"---:--:--:--", 6, false, {}},
        {":5", 6, false, {}},
        {"", 6, false, {}},
        {"1:2:3:4:5:6:7:8:9:", 6, true, five},  // 18 bytes: still read
        {"1:2:3:4:5:6:7:8:9:0", 6, false, {}},  // 19 bytes: refused
    };
    for (const auto& c : cases) {
        // The odd starting value makes a reader that reports success without storing a time fail
        // the comparison.
        FbxTimeValue time(777);
        EXPECT_EQ(time.FromText(c.text, c.mode, kTimecode), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(time, c.time) << c.text;
        }
    }
    FbxTimeValue time;
    EXPECT_FALSE(time.FromText(nullptr, 6, kTimecode));
}

// Hundredths count forward from the earlier frame, below zero too. So -12 (70) starts at frame -13
// and goes 0.7 of a frame up, ending 12.3 frames before zero, and -12.3 likewise lands 12.7 frames
// before zero, each within a tick. At 1800 frames in mode 8 the extra 1080 ticks are the 0.6 tick
// per frame that the truncated frame time leaves out.
TEST_F(TimeTextTest, ReadFrameCount) {
    const struct {
        const char* text;
        int mode;
        bool ok;
        std::int64_t ticks;
    } cases[] = {
        {"12", 6, true, 12 * kFrame30},
        {"12.5", 6, true, 12 * kFrame30 + 769769300},
        {"12 (50)", 6, true, 12 * kFrame30 + 769769300},
        {"12(50)", 6, true, 12 * kFrame30 + 769769300},
        {"(30)", 6, true, 461861580},
        {"-(70)", 6, true, -461861579},  // one tick less in magnitude than 0.3 frame
        {"-12 (70)", 6, true, -12 * kFrame30 - 461861579},
        {"-12.3", 6, true, -12 * kFrame30 - (70 * kFrame30 - 99) / 100},
        {"-3", 6, true, -3 * kFrame30},
        {" 5", 6, true, 5 * kFrame30},
        {"5 (", 6, true, 5 * kFrame30},
        {"5 (x)", 6, true, 5 * kFrame30},
        {"1800", 8, true, 1800 * std::int64_t{1541078138} + 1080},
        {"7", 7, true, 777},  // no frames: the time is left as it was
        {"(30)", 7, true, 0},
        {"- 12 (70)", 6, false, 0},  // the display's own negative form is not read back
        {"abc", 6, false, 0},
        {"(x)", 6, false, 0},
        {"-", 6, false, 0},
        {" ", 6, false, 0},
        {"", 6, false, 0},
        {"1234567890123456789", 6, false, 0},
    };
    for (const auto& c : cases) {
        // Starting from 777 tells apart a time that was left alone, as for 7 in mode 7, from one
        // that was set to zero.
        FbxTimeValue time(777);
        EXPECT_EQ(time.FromText(c.text, c.mode, kFrameCount), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(time.Ticks(), c.ticks) << c.text;
        }
    }
    // Numbers far out of range read without fault.
    for (const char* extreme : {"1e300", "-1e300", "nan", "inf", "(99999999999)", "-(-99999999999)",
                                "5 (-2147483648)", "-5 (-2147483648)"}) {
        // Only the success of the read is checked, not the ticks that result.
        FbxTimeValue time;
        EXPECT_TRUE(time.FromText(extreme, 6, kFrameCount)) << extreme;
    }
}

TEST_F(TimeTextTest, NumbersIgnoreTheProcessLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // The string returned by setlocale may be overwritten by the next call to it, so the name is
    // copied before the locale is changed.
    const std::string restore = saved != nullptr ? saved : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                       std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    FbxTimeValue time;
    const bool read = time.FromText("12.5", 6, kFrameCount);
    // A name that is a number can set the rate of custom mode 14: it was 12.5 when the table was
    // built and is 62.5 afterwards. The guard undoes this.
    const int mode = FbxTimeModeTable::ModeFromName("62.5");
    // The locale goes back before the first expectation, so a failure cannot leave it changed for
    // later tests.
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_TRUE(read);
    EXPECT_EQ(time.Ticks(), 12 * kFrame30 + kFrame30 / 2);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 62.5);
    EXPECT_STREQ(FbxTimeModeTable::ShortName(14), "62.5");
    // The skip comes last: without such a locale the expectations above still run, but the report
    // shows that the comma case was not exercised.
    if (!comma) GTEST_SKIP() << "no locale with a comma decimal separator installed";
}

// Frames in one timecode second.
struct ModeShape {
    int mode;
    int frames;
};

// Mode 7 has no frames and is left out. Rates that are not whole are rounded up, so mode 14 at
// 12.5 has 13 labels.
constexpr ModeShape kShapes[] = {
    {1, 120}, {2, 100}, {3, 60},    {4, 50},  {5, 48},  {6, 30},  {8, 30},  {9, 30},
    {10, 25}, {11, 24}, {12, 1000}, {13, 24}, {14, 13}, {15, 96}, {16, 72}, {17, 60},
};

TEST_F(TimeTextTest, TimecodeTextRoundTripsInEveryMode) {
    for (const ModeShape& shape : kShapes) {
        SCOPED_TRACE(shape.mode);
        for (int hours : {-1, 0, 2}) {
            for (int minutes : {0, 1, 10, 59}) {
                for (int seconds : {0, 1, 59}) {
                    // The step grows with the rate to keep the test quick: 1 at 30 frames, 4 at
                    // 120 and 26 at 1000, for at most 39 frames in a second.
                    for (int frame = 0; frame < shape.frames; frame += 1 + shape.frames / 40) {
                        // Drop-frame timecode has no such labels; they would only repeat the time
                        // of frame 2.
                        if (shape.mode == 8 && minutes % 10 != 0 && seconds == 0 && frame < 2)
                            continue;
                        const FbxTimeValue time =
                            Fields(hours, minutes, seconds, frame, 0, shape.mode);
                        const std::string text = Text(time, 6, shape.mode, kTimecode);
                        FbxTimeValue back;
                        ASSERT_TRUE(back.FromText(text.c_str(), shape.mode, kTimecode)) << text;
                        ASSERT_EQ(back, time) << text;
                        // Between frames: text -> time -> text gives the text back.
                        for (int hundredths : {1, 37, 50, 99}) {
                            FbxTimeValue partial;
                            partial.FromFieldsHundredths(hours, minutes, seconds, frame, 0,
                                                         hundredths, shape.mode);
                            const std::string partialText = Text(partial, 6, shape.mode, kTimecode);
                            ASSERT_TRUE(back.FromText(partialText.c_str(), shape.mode, kTimecode));
                            // Texts are compared here and not ticks, so a time may move slightly
                            // as long as it still shows the same hundredth.
                            ASSERT_EQ(Text(back, 6, shape.mode, kTimecode), partialText);
                        }
                    }
                }
            }
        }
    }
}

// Tells whether frame times of a mode fall exactly on its timecode grid. For mode 14 this holds
// only while its custom rate fills a second evenly.
bool FramesFitTheGrid(int mode) { return mode != 8 && mode != 9 && mode != 13 && mode != 17; }

TEST_F(TimeTextTest, FrameCountTextRoundTripsInEveryMode) {
    // The hundredths are counted on the timecode grid: a custom rate of 12.5
    // frames does not fill a second evenly, 15 does.
    ASSERT_TRUE(FbxTimeModeTable::SetCustomRate(14, 15.0));
    // Only the mode number is used from the table: its 13 frames for mode 14 do not match the rate
    // of 15 set above.
    for (const ModeShape& shape : kShapes) {
        SCOPED_TRACE(shape.mode);
        for (std::int64_t frames : {std::int64_t{0}, std::int64_t{1}, std::int64_t{29},
                                    std::int64_t{1799}, std::int64_t{123456}}) {
            for (int hundredths = 0; hundredths < 100; hundredths += 7) {
                for (bool negative : {false, true}) {
                    // Zero has no sign, so a text of minus zero could not come back.
                    if (negative && frames == 0 && hundredths == 0) continue;
                    // Below zero the grid starts at the hour before, and the
                    // NTSC frame times (their lost fraction of a tick added
                    // back truncated toward zero) lie a few ticks before it.
                    if (negative && !FramesFitTheGrid(shape.mode)) continue;
                    // Hundredths are padded to two digits, as the display writes them: 7 becomes
                    // (07).
                    const std::string number = std::to_string(frames) + " (" +
                                               (hundredths < 10 ? "0" : "") +
                                               std::to_string(hundredths) + ")";
                    const std::string text = (negative ? "-" : "") + number;
                    FbxTimeValue time;
                    ASSERT_TRUE(time.FromText(text.c_str(), shape.mode, kFrameCount)) << text;
                    // The display writes a blank after the minus sign.
                    const std::string shown = (negative ? "- " : "") + number;
                    ASSERT_EQ(Text(time, 6, shape.mode, kFrameCount), shown);
                }
            }
        }
    }
}

}  // namespace
}  // namespace rezida
