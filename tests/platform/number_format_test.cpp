/*
 * Checks number formatting and parsing against exact C-style text, including cut-off buffers and
 * odd input. The small helpers turn one value into a string, and ExpectClassicResults gathers the
 * expectations that must not depend on the locale. They run once under the locale the process has,
 * and again after CommaLocale has switched it to one with a decimal comma.
 */
#include "platform/number_format.h"

#include <clocale>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace rezida::platform {
namespace {

std::string Fixed(double value) {
    char buffer[kFixedTextCapacity];
    const int length = FormatFixed(value, buffer, sizeof buffer);
    // The reported length leaves out the terminator.
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

std::string General(double value) {
    char buffer[64];
    FormatGeneral(value, buffer, sizeof buffer);
    return buffer;
}

std::string Int(int value) {
    char buffer[20];
    FormatInt(value, buffer, sizeof buffer);
    return buffer;
}

void ExpectClassicResults() {
    EXPECT_EQ(Int(0), "0");
    EXPECT_EQ(Int(-42), "-42");
    EXPECT_EQ(Int(INT_MIN), "-2147483648");
    EXPECT_EQ(Fixed(1.5), "1.500000");
    EXPECT_EQ(Fixed(-0.0), "-0.000000");
    EXPECT_EQ(Fixed(1234567.0000004), "1234567.000000");
    EXPECT_EQ(Fixed(0.1), "0.100000");
    EXPECT_EQ(Fixed(1e20), "100000000000000000000.000000");
    EXPECT_EQ(General(12.5), "12.5");
    EXPECT_EQ(General(0.1), "0.1");
    EXPECT_EQ(General(1e20), "1e+20");
    EXPECT_EQ(General(29.97002997), "29.97");

    char buffer[64];
    // 2.125 is exact in binary, so cutting it to two decimals is a true tie, which goes to the
    // even digit: 2.12.
    FormatText(buffer, sizeof buffer, "%s=%.2f;%d", "x", 2.125, 7);
    EXPECT_STREQ(buffer, "x=2.12;7");

    const char* end = nullptr;
    const char* text = "1.25e2xyz";
    EXPECT_EQ(ParseDouble(text, &end), 125.0);
    EXPECT_EQ(end, text + 6);
    text = "  -0.5,7";
    // Two spaces and "-0.5" make six characters; the comma ends the number.
    EXPECT_EQ(ParseFloat(text, &end), -0.5f);
    EXPECT_EQ(end, text + 6);
}

TEST(NumberFormat, ClassicLocaleResults) { ExpectClassicResults(); }

TEST(NumberFormat, LargestDoubleFitsTheFixedCapacity) {
    const std::string text = Fixed(-DBL_MAX);
    // Sign, 309 integer digits, then the point with six decimals: 317 characters.
    EXPECT_EQ(text.size(), 1u + 309u + 7u);
    EXPECT_LT(text.size(), kFixedTextCapacity);
    EXPECT_EQ(text.substr(0, 5), "-1797");
}

TEST(NumberFormat, OutputIsCutToTheBuffer) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Five bytes hold four digits and the terminator, yet the result is the full length of 6.
    EXPECT_EQ(FormatText(buffer, 5, "%d", 123456), 6);
    EXPECT_STREQ(buffer, "1234");
    EXPECT_EQ(buffer[5], '#');

    EXPECT_EQ(FormatFixed(1.0, nullptr, 0), 8);  // size query
    EXPECT_EQ(FormatText(buffer, 0, "%d", 5), 1);
    EXPECT_EQ(buffer[0], '1');  // size 0 writes nothing

    // A null format is an error, but the buffer is still left as an empty string.
    EXPECT_EQ(FormatText(buffer, sizeof buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "");
}

TEST(NumberFormat, ParsingEdgeCases) {
    // Starts non-null so that the null stored by ParseDouble can be seen.
    const char* end = reinterpret_cast<const char*>(1);
    EXPECT_EQ(ParseDouble(nullptr, &end), 0.0);
    EXPECT_EQ(end, nullptr);
    const char* text = "abc";
    EXPECT_EQ(ParseDouble(text, &end), 0.0);
    EXPECT_EQ(end, text);
    EXPECT_TRUE(std::isinf(ParseDouble("1e999", nullptr)));
    EXPECT_EQ(ParseDouble("0x10", nullptr), 16.0);
}

// Sets the process locale to one whose decimal separator is a comma for the
// test's duration, when such a locale is installed.
class CommaLocale {
public:
    CommaLocale() {
        const char* saved = std::setlocale(LC_ALL, nullptr);
        // Copied, because later setlocale calls may overwrite the string it returned.
        saved_ = saved != nullptr ? saved : "C";
        const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                    "ru_RU.UTF-8", "nl_NL.UTF-8", "de_DE",      "fr_FR",
                                    "German_Germany.1252"};
        for (const char* name : candidates) {
            // A name may be accepted and still use a point, so the separator is checked too.
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        // A rejected candidate may have changed the locale, so the saved one goes back.
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST(NumberFormat, ProcessLocaleWithCommaIsIgnored) {
    CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a comma decimal separator installed";
    char direct[32];
    std::snprintf(direct, sizeof direct, "%f", 1.5);
    ASSERT_STREQ(direct, "1,500000");  // the C library itself now writes commas

    ExpectClassicResults();

    // The process locale is left as it was.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

}  // namespace
}  // namespace rezida::platform
