/*
 * Tests a shared table of 18 time modes, each with a frame rate, names, a legacy code and the
 * length of a frame in ticks, where a second has 46186158000 ticks. Mode 0 stands for the current
 * mode in several lookups, mode 7 is an empty slot and mode 14 takes a custom rate. The tests
 * compare the built table with a literal copy, then cover the current mode, lookups by code, rate
 * and name, custom rates, name lists and rates as fractions. They change the table in place, so
 * the fixture has to restore it between tests.
 */
#include "foundation/time/time_mode_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "time_settings_guard.h"

namespace rezida {
namespace {

// Every test starts from the table as built and puts the settings back.
class TimeModeTableTest : public ::testing::Test {
private:
    // Held as a member so that it is built before each test body and destroyed after it, also when
    // an assertion ends the test early.
    testing::TimeSettingsGuard guard_;
};

// Null becomes "(null)" because std::string can't be built from a null pointer, and so that a
// missing name (mode 7) differs from an empty one (mode 14).
std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

struct BuiltRecord {
    int mode;
    double rate;
    const char* shortName;
    const char* longName;
    int legacyCode;
    int listFlags;
    // Ticks of one frame, the second divided by the rate and cut to a whole number: 46186158000 /
    // 30 is 1539538600, and 96 gives 481105812 from 481105812.5.
    std::int64_t frameTicks;
};

constexpr BuiltRecord kBuilt[] = {
    {0, 0.0, nullptr, nullptr, 0, 0, 1539538600},  // mode 0: the current mode's frame
    {1, 120.0, "120", "120 fps", 8, 3, 384884650},
    {2, 100.0, "100", "100 fps", 7, 3, 461861580},
    {3, 60.0, "60", "60 fps", 6, 3, 769769300},
    {4, 50.0, "50", "50 fps", 5, 3, 923723160},
    {5, 48.0, "48", "48 fps", 0, 3, 962211625},
    {6, 30.0, "30", "30 fps", 3, 3, 1539538600},
    {7, 0.0, nullptr, nullptr, 0, 0, 0},
    {8, 30000.0 / 1001.0, "29.97 drop", "NTSC Drop", 4, 3, 1541078138},
    {9, 30000.0 / 1001.0, "29.97 full", "NTSC Full", 9, 3, 1541078138},
    {10, 25.0, "25", "PAL", 2, 3, 1847446320},
    {11, 24.0, "24", "24 fps", 1, 3, 1924423250},
    {12, 1000.0, "1000", "1000 fps", 11, 0, 46186158},
    {13, 24000.0 / 1001.0, "23.976", "23.976 fps", 0, 3, 1926347673},
    {14, 12.5, "", "Custom", 0, 3, 3694892640},
    {15, 96.0, "96", "96 fps", 0, 3, 481105812},
    {16, 72.0, "72", "72 fps", 0, 3, 641474416},
    {17, 60000.0 / 1001.0, "59.94", "59.94 fps", 0, 3, 770539069},
};

TEST_F(TimeModeTableTest, TableAsBuilt) {
    for (const BuiltRecord& expected : kBuilt) {
        SCOPED_TRACE(expected.mode);
        const FbxTimeModeRecord* record = FbxTimeModeTable::Record(expected.mode);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Rate(), expected.rate);
        EXPECT_EQ(Text(record->ShortName()), Text(expected.shortName));
        EXPECT_EQ(Text(record->LongName()), Text(expected.longName));
        // The empty slot 7 carries mode number 0 in its record, unlike the others, whose number
        // equals their index.
        EXPECT_EQ(record->Mode(), expected.mode == 7 ? 0 : expected.mode);
        EXPECT_EQ(record->LegacyCode(), expected.legacyCode);
        EXPECT_EQ(record->ListFlags(), expected.listFlags);
        EXPECT_EQ(FbxTimeModeTable::FrameTicks(expected.mode), expected.frameTicks);
        EXPECT_EQ(FbxTimeModeTable::RateOf(expected.mode), expected.rate);
        EXPECT_EQ(Text(FbxTimeModeTable::ShortName(expected.mode)), Text(expected.shortName));
        EXPECT_EQ(Text(FbxTimeModeTable::LongName(expected.mode)), Text(expected.longName));
        EXPECT_EQ(FbxTimeModeTable::LegacyCode(expected.mode), expected.legacyCode);
    }
    for (int outside : {-1, 18, 1000}) {
        EXPECT_EQ(FbxTimeModeTable::Record(outside), nullptr);
        EXPECT_EQ(FbxTimeModeTable::FrameTicks(outside), 0);
        EXPECT_EQ(FbxTimeModeTable::RateOf(outside), 0.0);
        EXPECT_EQ(FbxTimeModeTable::ShortName(outside), nullptr);
        EXPECT_EQ(FbxTimeModeTable::LegacyCode(outside), 0);
    }
}

TEST_F(TimeModeTableTest, EveryFrameOfEveryRateFillsASecondWithinTruncation) {
    for (int mode = 1; mode < FbxTimeModeTable::kModeCount; ++mode) {
        const double rate = FbxTimeModeTable::RateOf(mode);
        if (rate == 0.0) continue;
        SCOPED_TRACE(mode);
        // Truncation loses less than one tick per frame.
        const double second = static_cast<double>(FbxTimeModeTable::FrameTicks(mode)) * rate;
        EXPECT_LE(second, 46186158000.0 + 1e-3);
        // A second has rate frames, so the total loss stays below rate ticks: at 96 fps half a
        // tick per frame makes 48.
        EXPECT_GT(second, 46186158000.0 - rate);
    }
}

TEST_F(TimeModeTableTest, CurrentModeStartsAt30FramesAndFollowsTheSetters) {
    FbxTimeModeTable::ResolveCurrent();
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 6);
    EXPECT_EQ(FbxTimeModeTable::RateOfOrCurrent(0), 30.0);
    // RateOf reads record 0 itself, whose rate is 0, while RateOfOrCurrent turns mode 0 into the
    // current mode.
    EXPECT_EQ(FbxTimeModeTable::RateOf(0), 0.0);

    FbxTimeModeTable::SetCurrent(0, 0.0);  // mode 0 is never made current here
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 6);
    FbxTimeModeTable::SetCurrent(99, 0.0);
    FbxTimeModeTable::SetCurrent(-3, 0.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 6);

    FbxTimeModeTable::SetCurrent(3, 0.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 3);
    // FrameTicks does resolve mode 0, so it now gives the frame of mode 3.
    EXPECT_EQ(FbxTimeModeTable::FrameTicks(0), 769769300);
    EXPECT_EQ(FbxTimeModeTable::RateOfOrCurrent(0), 60.0);

    FbxTimeModeTable::SetCurrent(14, 15.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 14);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 15.0);
    // Mode 14 is applied again even when current, and a refused rate keeps
    // the previous one.
    FbxTimeModeTable::SetCurrent(14, 7.0);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 15.0);
    FbxTimeModeTable::SetCurrent(14, 20.0);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 20.0);
    EXPECT_EQ(FbxTimeModeTable::FrameTicks(0), 46186158000 / 20);

    FbxTimeModeTable::SetCurrentIfChanged(8, 0.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 8);
    EXPECT_TRUE(FbxTimeModeTable::IsDropFrame(0));
    EXPECT_EQ(FbxTimeModeTable::Separator(0), ';');

    // The variant that compares with the current record does take mode 0:
    // the empty record then has no frames.
    FbxTimeModeTable::SetCurrentIfChanged(0, 0.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 0);
    EXPECT_EQ(FbxTimeModeTable::FrameTicks(0), 0);
    FbxTimeModeTable::SetCurrentIfChanged(18, 0.0);
    EXPECT_EQ(FbxTimeModeTable::CurrentMode(), 0);
}

TEST_F(TimeModeTableTest, DisplayProtocolIsStoredAsGiven) {
    FbxTimeModeTable::SetDisplayProtocol(0);
    EXPECT_EQ(FbxTimeModeTable::GetDisplayProtocol(), 0);
    FbxTimeModeTable::SetDisplayProtocol(7);
    EXPECT_EQ(FbxTimeModeTable::GetDisplayProtocol(), 7);
}

TEST_F(TimeModeTableTest, DropFrameAndSeparator) {
    for (int mode = -1; mode <= 18; ++mode) {
        // Mode 0 answers for whatever mode is current, so its result isn't fixed.
        if (mode == 0) continue;
        EXPECT_EQ(FbxTimeModeTable::IsDropFrame(mode), mode == 8) << mode;
        EXPECT_EQ(FbxTimeModeTable::Separator(mode), mode == 8 ? ';' : ':') << mode;
    }
}

TEST_F(TimeModeTableTest, LegacyCodes) {
    const struct {
        int code;
        // Codes without a mode, such as 10, 12 and -1, fall back to mode 6, but code 0 gives mode
        // 0. Several modes share that code, so 48 fps (mode 5, code 0) doesn't come back from its
        // own code.
        int mode;
    } cases[] = {{1, 11}, {2, 10}, {3, 6},   {4, 8}, {5, 4},  {6, 3},  {7, 2},
                 {8, 1},  {9, 9},  {11, 12}, {0, 0}, {10, 6}, {12, 6}, {-1, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(FbxTimeModeTable::ModeFromLegacyCode(c.code), c.mode) << c.code;
    }
}

TEST_F(TimeModeTableTest, ModeForRate) {
    const struct {
        double rate;
        double tolerance;
        // The lowest matching mode above 0 wins: 29.97 is about 0.00003 away from modes 8 and 9,
        // so 8 is given. Rate 0 finds mode 7 although record 0 has the same rate. Without a match
        // the result is 0, as for 13, which is 0.5 away from 12.5 with a tolerance of 0.1.
        int mode;
    } cases[] = {
        {29.97, 0.01, 8},  // the first of the two NTSC modes
        {0.0, 0.5, 7},     // the empty slot has rate 0
        {30.0, 0.0, 6},   {12.5, 0.0, 14},  {59.94, 0.001, 17},
        {13.0, 0.1, 0},   {23.976, 0.0, 0}, {23.976, 0.001, 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxTimeModeTable::ModeForRate(c.rate, c.tolerance), c.mode) << c.rate;
    }
}

TEST_F(TimeModeTableTest, ModeFromName) {
    const struct {
        const char* text;
        // Either name matches, and case counts: "pal" is no name and no number, so it ends at mode
        // 14.
        int mode;
    } cases[] = {{"30 fps", 6},     {"30", 6},    {"PAL", 10},       {"NTSC Drop", 8},
                 {"29.97 full", 9}, {"1000", 12}, {"59.94 fps", 17}, {"Custom", 14},
                 {"pal", 14},       {"", 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(FbxTimeModeTable::ModeFromName(c.text), c.mode) << c.text;
        // None of these texts may touch the custom rate, not even "1000", since a matching name
        // goes before a reading as a number.
        EXPECT_EQ(FbxTimeModeTable::RateOf(14), 12.5) << c.text;
    }
    EXPECT_EQ(FbxTimeModeTable::ModeFromName(nullptr), 14);
}

TEST_F(TimeModeTableTest, ModeFromNameTakesAUsableNumberAsTheCustomRate) {
    EXPECT_EQ(FbxTimeModeTable::ModeFromName("15"), 14);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 15.0);
    EXPECT_STREQ(FbxTimeModeTable::ShortName(14), "15");
    // The custom record's short name now matches by name.
    EXPECT_EQ(FbxTimeModeTable::ModeFromName("15"), 14);

    // 46186158000 / 7 is not a whole number of ticks: the rate stays.
    EXPECT_EQ(FbxTimeModeTable::ModeFromName("7"), 14);
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 15.0);

    const struct {
        const char* text;
        // Text that is no exact name is read as a number, with leading blanks, a plus sign and
        // trailing text allowed; "30fps" lacks the blank of "30 fps" and so sets mode 14 to 30.
        // The rows share the table: "8e1" sets 80, and each refused text after it leaves that 80
        // standing.
        double rate;
    } readings[] = {{"30fps", 30.0}, {"  20", 20.0}, {"+40 frames", 40.0}, {"62.5", 62.5},
                    {"8e1", 80.0},   {"-20", 80.0},  {"+-20", 80.0},       {"abc", 80.0},
                    {"1e999", 80.0}, {"inf", 80.0},  {"nan", 80.0},        {"0.5", 80.0}};
    for (const auto& r : readings) {
        EXPECT_EQ(FbxTimeModeTable::ModeFromName(r.text), 14) << r.text;
        EXPECT_EQ(FbxTimeModeTable::RateOf(14), r.rate) << r.text;
    }
}

TEST_F(TimeModeTableTest, CustomRate) {
    EXPECT_FALSE(FbxTimeModeTable::SetCustomRate(14, 0.5));
    EXPECT_FALSE(FbxTimeModeTable::SetCustomRate(14, 7.0));
    EXPECT_FALSE(FbxTimeModeTable::SetCustomRate(14, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FbxTimeModeTable::SetCustomRate(14, std::nan("")));
    EXPECT_FALSE(FbxTimeModeTable::SetCustomRate(6, 15.0));  // only the custom record
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 12.5);
    EXPECT_STREQ(FbxTimeModeTable::ShortName(14), "");
    EXPECT_EQ(FbxTimeModeTable::RateOf(6), 30.0);

    const struct {
        double rate;
        // The short name shows the rate in up to six significant digits, so 46186158000 reads
        // 4.61862e+10. At that rate a frame is a single tick.
        const char* text;
        std::int64_t frameTicks;
    } accepted[] = {{15.0, "15", 3079077200},
                    {1000.0, "1000", 46186158},
                    {12.5, "12.5", 3694892640},
                    {46186158000.0, "4.61862e+10", 1}};
    for (const auto& a : accepted) {
        EXPECT_TRUE(FbxTimeModeTable::SetCustomRate(14, a.rate)) << a.rate;
        EXPECT_EQ(FbxTimeModeTable::RateOf(14), a.rate);
        EXPECT_STREQ(FbxTimeModeTable::ShortName(14), a.text);
        EXPECT_EQ(FbxTimeModeTable::FrameTicks(14), a.frameTicks);
    }
    // Build puts the custom rate and its text back.
    FbxTimeModeTable::Build();
    EXPECT_EQ(FbxTimeModeTable::RateOf(14), 12.5);
    EXPECT_STREQ(FbxTimeModeTable::ShortName(14), "");
}

TEST_F(TimeModeTableTest, WholeTickRates) {
    for (double rate : {1.0, 7.5, 8.0, 12.5, 15.0, 30.0, 62.5, 1000.0}) {
        EXPECT_TRUE(FbxTimeModeTable::IsWholeTickRate(rate)) << rate;
    }
    // 0.5 would also give a whole number of ticks, 92372316000, but is refused all the same.
    for (double rate : {0.0, 0.5, -30.0, 7.0, 7.2, 29.97, 6001.0}) {
        EXPECT_FALSE(FbxTimeModeTable::IsWholeTickRate(rate)) << rate;
    }
    const struct {
        double from;
        bool found;
        // The given rate is kept if it fits, otherwise a higher whole number is taken: 7.2 gives 8
        // and passes over 7.5, which would fit. The search has an upper end, as 5999.5 finds
        // nothing though 46186158000 / 6000 is the whole number 7697693. After a failed search the
        // result is 0.0.
        double rate;
    } cases[] = {{7.0, true, 8.0},    {7.2, true, 8.0},          {12.5, true, 12.5},
                 {0.3, true, 1.0},    {-1e300, true, 1.0},       {5999.5, false, 0.0},
                 {1e300, false, 0.0}, {std::nan(""), false, 0.0}};
    for (const auto& c : cases) {
        double found = 0.0;
        EXPECT_EQ(FbxTimeModeTable::FindWholeTickRate(c.from, found), c.found) << c.from;
        EXPECT_EQ(found, c.rate) << c.from;
    }
}

TEST_F(TimeModeTableTest, NameListsNeverOverrunTheirBuffer) {
    // Long names in mode order, joined by '~'. Modes 0, 7 and 12 have list flags 0 and are left
    // out; the others have 3 and appear in both lists.
    const std::string expected =
        "120 fps~100 fps~60 fps~50 fps~48 fps~30 fps~NTSC Drop~NTSC Full~PAL~24 fps~"
        "23.976 fps~Custom~96 fps~72 fps~59.94 fps";
    for (int list : {0, 1}) {
        char buffer[256];
        ASSERT_TRUE(FbxTimeModeTable::NameList(buffer, sizeof buffer, list));
        EXPECT_EQ(std::string(buffer), expected);
    }
    char exact[256];
    std::memset(exact, 'x', sizeof exact);
    // The capacity counts the closing zero, so size() + 1 is the smallest that fits.
    EXPECT_TRUE(FbxTimeModeTable::NameList(exact, expected.size() + 1, 0));
    EXPECT_EQ(std::string(exact), expected);

    // One byte short: nothing past the capacity is written and the text is
    // left empty.
    std::memset(exact, 'x', sizeof exact);
    EXPECT_FALSE(FbxTimeModeTable::NameList(exact, expected.size(), 0));
    EXPECT_EQ(exact[0], '\0');
    EXPECT_EQ(exact[expected.size()], 'x');

    char other[8] = "xxxxxxx";
    // A list number without entries succeeds with an empty text; a capacity of 0 or a null buffer
    // fails.
    EXPECT_TRUE(FbxTimeModeTable::NameList(other, sizeof other, 2));
    EXPECT_STREQ(other, "");
    EXPECT_FALSE(FbxTimeModeTable::NameList(other, 0, 0));
    EXPECT_FALSE(FbxTimeModeTable::NameList(nullptr, 10, 0));
}

TEST_F(TimeModeTableTest, RateAsFraction) {
    ASSERT_TRUE(FbxTimeModeTable::SetCustomRate(14, 62.5));
    const struct {
        int mode;
        // Whole rates come out over 1, others scaled by a power of ten: mode 8 is 29.97002997 as
        // 2997002997 / 100000000. Mode 17 has twice that rate and keeps the numerator over half
        // the denominator, since 5994005994 exceeds 32 bits. The fraction need not be in lowest
        // terms: 12.5 gives 1250000000 / 100000000.
        std::uint32_t numerator;
        std::uint32_t denominator;
    } cases[] = {
        {8, 2997002997u, 100000000u},
        {9, 2997002997u, 100000000u},
        {13, 2397602397u, 100000000u},
        {17, 2997002997u, 50000000u},
        {6, 30u, 1u},
        {12, 1000u, 1u},
        {0, 0u, 1u},
        {7, 0u, 1u},
        // 62.5·10^8 does not fit in 32 bits: one decimal fewer.
        {14, 625000000u, 10000000u},
    };
    for (const auto& c : cases) {
        std::uint32_t numerator = 0;
        // Starts at 0 so that the 1 expected for a rate of zero must come from the call.
        std::uint32_t denominator = 0;
        FbxTimeModeTable::Record(c.mode)->RateAsFraction(numerator, denominator);
        EXPECT_EQ(numerator, c.numerator) << c.mode;
        EXPECT_EQ(denominator, c.denominator) << c.mode;
    }
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    ASSERT_TRUE(FbxTimeModeTable::SetCustomRate(14, 12.5));
    FbxTimeModeTable::Record(14)->RateAsFraction(numerator, denominator);
    EXPECT_EQ(numerator, 1250000000u);
    EXPECT_EQ(denominator, 100000000u);
    ASSERT_TRUE(FbxTimeModeTable::SetCustomRate(14, 46186158000.0));
    FbxTimeModeTable::Record(14)->RateAsFraction(numerator, denominator);
    // 46186158000 doesn't fit even over 1, so the numerator stops at the largest 32-bit value,
    // 2^32 - 1.
    EXPECT_EQ(numerator, 4294967295u);
    EXPECT_EQ(denominator, 1u);
}

}  // namespace
}  // namespace rezida
