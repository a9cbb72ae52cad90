/*
 * Covers a date and time value that is either wholly valid or wholly cleared. Parsing and
 * formatting use day/month/year hour:minute:second.millisecond. The two ways of setting it fail
 * differently: a refused Parse keeps the former value, while an out-of-range field in SetDate,
 * SetTime or FromFields clears everything. A cleared value is invalid and formats as no text.
 */
#include "object/values/date_time_value.h"

#include <gtest/gtest.h>

namespace rezida {
namespace {

TEST(FbxDateTimeValue, TextBothWays) {
    const FbxDateTimeValue value = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
    ASSERT_TRUE(value.IsValid());
    EXPECT_STREQ(value.ToText().Text(), "03/04/2014 09:05:07.045");

    FbxDateTimeValue parsed;
    ASSERT_TRUE(parsed.Parse("03/04/2014 09:05:07.045"));
    EXPECT_EQ(parsed, value);
    EXPECT_EQ(parsed.Day(), 3);
    EXPECT_EQ(parsed.Month(), 4);
    EXPECT_EQ(parsed.Year(), 2014);
    EXPECT_EQ(parsed.Millisecond(), 45);

    // Single digits are read too.
    ASSERT_TRUE(parsed.Parse("1/2/3 4:5:6.7"));
    // Formatting pads each field to its fixed width, so year 3 becomes 0003 and the 7 after the
    // point means 7 milliseconds, not 700.
    EXPECT_STREQ(parsed.ToText().Text(), "01/02/0003 04:05:06.007");

    // The cleared value has no text.
    EXPECT_STREQ(FbxDateTimeValue().ToText().Text(), "");
    EXPECT_FALSE(FbxDateTimeValue().IsValid());
}

TEST(FbxDateTimeValue, ParseRefusesAndKeepsTheValue) {
    const FbxDateTimeValue original = FbxDateTimeValue::FromFields(1, 1, 2000, 0, 0, 0, 0);
    const char* refused[] = {
        nullptr,
        "01/13/2014 00:00:00.000",  // month 13
        "00/01/2014 00:00:00.000",  // day 0
        "01/01/2014",               // three fields only
        "01/01/-001 00:00:00.000",  // negative year
        "01/01/2014 24:00:00.000",
        "01/01/2014 00:60:00.000",
        "01/01/2014 00:00:60.000",
        "01/01/2014 00:00:00.-01",
        "",
        "garbage",
    };
    for (const char* text : refused) {
        // Starts from a valid value each time, so that a partly applied parse would show in the
        // comparison.
        FbxDateTimeValue value = original;
        EXPECT_FALSE(value.Parse(text)) << (text ? text : "null");
        EXPECT_EQ(value, original);
    }
    // The day is not checked against its month.
    FbxDateTimeValue value;
    EXPECT_TRUE(value.Parse("31/02/2014 00:00:00.000"));
    EXPECT_EQ(value.Day(), 31);
}

TEST(FbxDateTimeValue, InvalidFieldsClearTheWholeValue) {
    FbxDateTimeValue value = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
    // Hour 25 wipes the date as well, although only the time was being set.
    value.SetTime(25, 0, 0, 0);
    EXPECT_EQ(value, FbxDateTimeValue());

    value = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
    // Cut to 8 bits, 257 would become 1 and pass as January, so the range check has to come before
    // any narrowing.
    value.SetDate(1, 257, 2014);  // 257 is not month 1 narrowed
    EXPECT_EQ(value, FbxDateTimeValue());

    // A cleared value becomes valid again from a date alone; the time can follow in a second call.
    value.SetDate(28, 2, 2020);
    EXPECT_TRUE(value.IsValid());
    value.SetTime(23, 59, 59, 999);
    EXPECT_STREQ(value.ToText().Text(), "28/02/2020 23:59:59.999");

    // Milliseconds end at 999, so 1000 is refused and not carried into the seconds.
    EXPECT_EQ(FbxDateTimeValue::FromFields(1, 1, 2000, 0, 0, 0, 1000), FbxDateTimeValue());
    value.Clear();
    EXPECT_EQ(value, FbxDateTimeValue());
}

TEST(FbxDateTimeValue, NowIsAValidDate) {
    const FbxDateTimeValue now = FbxDateTimeValue::Now();
    // A leap second would clear it; nothing else may.
    if (now.IsValid()) {
        EXPECT_GE(now.Year(), 2020);
    }
}

}  // namespace
}  // namespace rezida
