/*
 * Checks conversion between value kinds, where both sides are untyped pointers with a kind number.
 * One table says which pairs are accepted and a second says what a sample of each source kind
 * turns into; the big test walks all pairs, converts into a destination with known old content and
 * compares its printed form. A refused or failed conversion must leave that content alone. The
 * later tests cover what one sample per kind cannot show: exact bits, null pointers, text forms
 * and parsing, shared blobs, saturation and failed allocations.
 */
#include "object/values/value_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "foundation/math/vector.h"
#include "foundation/time/time_mode_table.h"
#include "object/values/byte_block.h"
#include "object/values/date_time_value.h"
#include "object/values/distance_value.h"
#include "support/counting_hooks.h"
#include "value_test_support.h"

namespace rezida {
namespace {

using testing::StoredValue;
using K = FbxValueKind;

// The destinations each source kind accepts, row by row as the conversion
// rules list them; every other destination is refused.
const std::map<int, std::set<int>> kAccepted = {
    {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {3, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {4, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {5, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {6, {5, 6, 7, 8, 9, 10, 12, 13, 14, 17, 18, 21}},
    {7, {5, 6, 7, 8, 9, 10, 12, 13, 14, 17, 18, 21}},
    {8, {8, 11, 12, 13, 14, 18, 21}},
    {9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {13, {12, 13, 18, 21}},
    {14, {12, 14, 15, 18, 21}},
    {15, {12, 14, 15, 18, 21}},
    {16, {12, 16, 18, 21}},
    {17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21}},
    {18, {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 17, 18, 21, 23}},
    {19, {12, 18, 19, 21}},
    {21, {18, 21}},
    {22, {8, 11, 12, 18, 22}},
    {23, {18, 23}},
};

// The representative value of each source kind (see FillSample) converted
// into every destination it accepts, the destination holding its "prior"
// value before. Missing from this table: the text "-12abc" into DateTime,
// an accepted pair whose parse fails.
const struct {
    // Both numbers are value kinds. Signed and unsigned integers convert by keeping the low bits:
    // -5000000000 (kind 6) into kind 5 gives 3589934592, which is -5000000000 plus twice
    // 4294967296.
    int source;
    int destination;
    // The stored value as Show prints it, with text in quotes, a half as its bits after h and a
    // blob as hex bytes in memory order. The blob of the 16-bit -300 (0xfed4) reads d4fe, low byte
    // first, so these rows hold for a little-endian machine.
    const char* shown;
} kResults[] = {
    {1, 1, R"(-2)"},
    {1, 2, R"(254)"},
    {1, 3, R"(-2)"},
    {1, 4, R"(65534)"},
    {1, 5, R"(4294967294)"},
    {1, 6, R"(-2)"},
    {1, 7, R"(18446744073709551614)"},
    {1, 8, R"(hc000)"},
    {1, 9, R"(b1)"},
    {1, 10, R"(-2)"},
    {1, 11, R"(f-2)"},
    {1, 12, R"(-2)"},
    {1, 13, R"((-2,-2))"},
    {1, 14, R"((-2,-2,-2))"},
    {1, 17, R"(-2)"},
    {1, 18, R"("-2")"},
    {1, 21, R"(blob:fe)"},
    {2, 1, R"(-56)"},
    {2, 2, R"(200)"},
    {2, 3, R"(200)"},
    {2, 4, R"(200)"},
    {2, 5, R"(200)"},
    {2, 6, R"(200)"},
    {2, 7, R"(200)"},
    {2, 8, R"(h5a40)"},
    {2, 9, R"(b1)"},
    {2, 10, R"(200)"},
    {2, 11, R"(f200)"},
    {2, 12, R"(200)"},
    {2, 13, R"((200,200))"},
    {2, 14, R"((200,200,200))"},
    {2, 17, R"(200)"},
    {2, 18, R"("200")"},
    {2, 21, R"(blob:c8)"},
    {3, 3, R"(-300)"},
    {3, 4, R"(65236)"},
    {3, 5, R"(4294966996)"},
    {3, 6, R"(-300)"},
    {3, 7, R"(18446744073709551316)"},
    {3, 8, R"(hdcb0)"},
    {3, 9, R"(b1)"},
    {3, 10, R"(-300)"},
    {3, 11, R"(f-300)"},
    {3, 12, R"(-300)"},
    {3, 13, R"((-300,-300))"},
    {3, 14, R"((-300,-300,-300))"},
    {3, 17, R"(-300)"},
    {3, 18, R"("-300")"},
    {3, 21, R"(blob:d4fe)"},
    {4, 4, R"(40000)"},
    {4, 5, R"(40000)"},
    {4, 6, R"(40000)"},
    {4, 7, R"(40000)"},
    {4, 8, R"(h78e2)"},
    {4, 9, R"(b1)"},
    {4, 10, R"(40000)"},
    {4, 11, R"(f40000)"},
    {4, 12, R"(40000)"},
    {4, 13, R"((40000,40000))"},
    {4, 14, R"((40000,40000,40000))"},
    {4, 17, R"(40000)"},
    {4, 18, R"("40000")"},
    {4, 21, R"(blob:409c)"},
    {5, 5, R"(3000000000)"},
    {5, 6, R"(3000000000)"},
    {5, 7, R"(3000000000)"},
    {5, 8, R"(h7c00)"},
    {5, 9, R"(b1)"},
    {5, 10, R"(-1294967296)"},
    {5, 11, R"(f3000000000)"},
    {5, 12, R"(3000000000)"},
    {5, 13, R"((3000000000,3000000000))"},
    {5, 14, R"((3000000000,3000000000,3000000000))"},
    {5, 17, R"(-1294967296)"},
    {5, 18, R"("3000000000")"},
    {5, 21, R"(blob:005ed0b2)"},
    {6, 5, R"(3589934592)"},
    {6, 6, R"(-5000000000)"},
    {6, 7, R"(18446744068709551616)"},
    {6, 8, R"(hfc00)"},
    {6, 9, R"(b1)"},
    {6, 10, R"(-705032704)"},
    {6, 12, R"(-5000000000)"},
    {6, 13, R"((-5000000000,-5000000000))"},
    {6, 14, R"((-5000000000,-5000000000,-5000000000))"},
    {6, 17, R"(-705032704)"},
    {6, 18, R"("-5000000000")"},
    {6, 21, R"(blob:000efad5feffffff)"},
    {7, 5, R"(2313682944)"},
    {7, 6, R"(-8446744073709551616)"},
    {7, 7, R"(10000000000000000000)"},
    {7, 8, R"(h7c00)"},
    {7, 9, R"(b1)"},
    {7, 10, R"(-1981284352)"},
    {7, 12, R"(1e+19)"},
    {7, 13, R"((1e+19,1e+19))"},
    {7, 14, R"((1e+19,1e+19,1e+19))"},
    {7, 17, R"(-1981284352)"},
    {7, 18, R"("10000000000000000000")"},
    {7, 21, R"(blob:0000e8890423c78a)"},
    {8, 8, R"(h3e00)"},
    {8, 11, R"(f1.5)"},
    {8, 12, R"(1.5)"},
    {8, 13, R"((1.5,1.5))"},
    {8, 14, R"((1.5,1.5,1.5))"},
    {8, 18, R"("1.500000")"},
    {8, 21, R"(blob:003e)"},
    {9, 1, R"(1)"},
    {9, 2, R"(1)"},
    {9, 3, R"(1)"},
    {9, 4, R"(1)"},
    {9, 5, R"(1)"},
    {9, 6, R"(1)"},
    {9, 7, R"(1)"},
    {9, 8, R"(h3c00)"},
    {9, 9, R"(b1)"},
    {9, 10, R"(1)"},
    {9, 11, R"(f1)"},
    {9, 12, R"(1)"},
    {9, 13, R"((1,1))"},
    {9, 14, R"((1,1,1))"},
    {9, 17, R"(1)"},
    {9, 18, R"("true")"},
    {9, 21, R"(blob:01)"},
    {10, 1, R"(-112)"},
    {10, 2, R"(144)"},
    {10, 3, R"(-4464)"},
    {10, 4, R"(61072)"},
    {10, 5, R"(4294897296)"},
    {10, 6, R"(-70000)"},
    {10, 7, R"(18446744073709481616)"},
    {10, 8, R"(hfc00)"},
    {10, 9, R"(b1)"},
    {10, 10, R"(-70000)"},
    {10, 11, R"(f-70000)"},
    {10, 12, R"(-70000)"},
    {10, 13, R"((-70000,-70000))"},
    {10, 14, R"((-70000,-70000,-70000))"},
    {10, 17, R"(-70000)"},
    {10, 18, R"("-70000")"},
    {10, 21, R"(blob:90eefeff)"},
    {11, 1, R"(-2)"},
    {11, 2, R"(254)"},
    {11, 3, R"(-2)"},
    {11, 4, R"(65534)"},
    {11, 5, R"(4294967294)"},
    {11, 6, R"(-2)"},
    {11, 7, R"(18446744073709551614)"},
    {11, 8, R"(hc180)"},
    {11, 9, R"(b1)"},
    {11, 10, R"(-2)"},
    {11, 11, R"(f-2.75)"},
    {11, 12, R"(-2.75)"},
    {11, 13, R"((-2.75,-2.75))"},
    {11, 14, R"((-2.75,-2.75,-2.75))"},
    {11, 17, R"(-2)"},
    {11, 18, R"("-2.750000")"},
    {11, 21, R"(blob:000030c0)"},
    {12, 1, R"(44)"},
    {12, 2, R"(44)"},
    {12, 3, R"(300)"},
    {12, 4, R"(300)"},
    {12, 5, R"(300)"},
    {12, 6, R"(300)"},
    {12, 7, R"(300)"},
    {12, 8, R"(h5cb3)"},
    {12, 9, R"(b1)"},
    {12, 10, R"(300)"},
    {12, 11, R"(f300.75)"},
    {12, 12, R"(300.75)"},
    {12, 13, R"((300.75,300.75))"},
    {12, 14, R"((300.75,300.75,300.75))"},
    {12, 17, R"(300)"},
    {12, 18, R"("300.750000")"},
    {12, 21, R"(blob:0000000000cc7240)"},
    {13, 12, R"(1.5)"},
    {13, 13, R"((1.5,-2))"},
    {13, 18, R"("1.500000,-2.000000")"},
    {13, 21, R"(blob:000000000000f83f00000000000000c0)"},
    {14, 12, R"(1)"},
    {14, 14, R"((1,2,3))"},
    {14, 15, R"((1,2,3,9))"},
    {14, 18, R"("1.000000,2.000000,3.000000")"},
    {14, 21, R"(blob:000000000000f03f00000000000000400000000000000840)"},
    {15, 12, R"(1)"},
    {15, 14, R"((1,2,3))"},
    {15, 15, R"((1,2,3,4))"},
    {15, 18, R"("1.000000,2.000000,3.000000,4.000000")"},
    {15, 21, R"(blob:000000000000f03f000000000000004000000000000008400000000000001040)"},
    {16, 12, R"(1)"},
    {16, 16, R"(m(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16))"},
    {16, 18, R"("1.000000,2.000000,3.000000,4.000000")"},
    {16, 21,
     R"(blob:000000000000f03f000000000000004000000000000008400000000000001040000000000000144000000000000018400000000000001c40000000000000204000000000000022400000000000002440000000000000264000000000000028400000000000002a400000000000002c400000000000002e400000000000003040)"},
    {17, 1, R"(3)"},
    {17, 2, R"(3)"},
    {17, 3, R"(3)"},
    {17, 4, R"(3)"},
    {17, 5, R"(3)"},
    {17, 6, R"(3)"},
    {17, 7, R"(3)"},
    {17, 8, R"(h4200)"},
    {17, 9, R"(b1)"},
    {17, 10, R"(3)"},
    {17, 11, R"(f3)"},
    {17, 12, R"(3)"},
    {17, 13, R"((3,3))"},
    {17, 14, R"((3,3,3))"},
    {17, 17, R"(3)"},
    {17, 18, R"("3")"},
    {17, 21, R"(blob:03000000)"},
    {18, 1, R"(-12)"},
    {18, 2, R"(244)"},
    {18, 3, R"(-12)"},
    {18, 4, R"(65524)"},
    {18, 5, R"(4294967284)"},
    {18, 6, R"(-12)"},
    {18, 7, R"(18446744073709551604)"},
    {18, 9, R"(b0)"},
    {18, 10, R"(-12)"},
    {18, 12, R"(-12)"},
    {18, 17, R"(-12)"},
    {18, 18, R"("-12abc")"},
    {18, 21, R"(blob:2d3132616263)"},
    {19, 12, R"(1)"},
    {19, 18, R"("30")"},
    {19, 19, R"(t46186158000)"},
    {19, 21, R"(blob:b0d7e8c00a000000)"},
    {21, 18, R"("<blob>")"},
    {21, 21, R"(blob:010203)"},
    {22, 8, R"(h3c00)"},
    {22, 11, R"(f1)"},
    {22, 12, R"(1)"},
    {22, 18, R"("2.540000 cm")"},
    {22, 22, R"(2.5399999618530273x1)"},
    {23, 18, R"("03/04/2014 09:05:07.045")"},
    {23, 23, R"(2014-4-3 9:5:7.45)"},
};

// A source without a row, such as 0 or 20, accepts nothing. The lookup uses find because the table
// is const and operator[] would have to insert.
bool Expected(int source, int destination) {
    const auto row = kAccepted.find(source);
    return row != kAccepted.end() && row->second.count(destination) != 0;
}

TEST(FbxValueConvert, AcceptsExactlyTheMatrix) {
    // Both ranges run past the ends of the table, so kind numbers below and above the defined ones
    // must be refused as source and as destination.
    for (int source = -1; source <= 26; ++source) {
        for (int destination = -1; destination <= 26; ++destination) {
            // Accepts takes the destination first, Expected the source first. The matrix is not
            // symmetric, so a swap would show: kind 1 converts into 21, but 21 does not convert
            // into 1.
            EXPECT_EQ(FbxValueConvert::Accepts(destination, source), Expected(source, destination))
                << source << " -> " << destination;
        }
    }
}

TEST(FbxValueConvert, EveryPairOnARepresentativeValue) {
    FbxTimeModeTable::Build();
    std::map<std::pair<int, int>, std::string> results;
    // Once keyed by pair, a missing key means that the conversion has to fail, whether the pair is
    // refused or its parse does not succeed.
    for (const auto& r : kResults) results[{r.source, r.destination}] = r.shown;

    for (int source = 0; source <= 25; ++source) {
        StoredValue sourceValue(source);
        testing::FillSample(sourceValue);
        std::uint64_t raw = 0x5a5a5a5a5a5a5a5a;
        // Kinds without storage give a null pointer here. Passing the address of raw makes sure
        // that the refusal comes from the kind and not from the check for null.
        const void* sourcePointer = sourceValue.Get() != nullptr ? sourceValue.Get() : &raw;
        for (int destination = 0; destination <= 25; ++destination) {
            SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(destination));
            StoredValue before(destination);
            StoredValue after(destination);
            // Both values get the same content and only after is handed to Convert, so before
            // shows what a refusal must leave behind. The old content also counts on success:
            // three components (1,2,3) written into a four-component value give (1,2,3,9), as its
            // last component is kept.
            testing::FillPrior(before);
            testing::FillPrior(after);
            if (after.Get() == nullptr) {
                // Undefined kinds have no storage: nothing converts into a
                // buffer standing in for one.
                std::uint64_t buffer = 0x1234;
                EXPECT_FALSE(FbxValueConvert::Convert(&buffer, destination, sourcePointer, source));
                EXPECT_EQ(buffer, 0x1234u);
                continue;
            }
            const bool converted =
                FbxValueConvert::Convert(after.Get(), destination, sourcePointer, source);
            const auto expected = results.find({source, destination});
            if (expected != results.end()) {
                // A failed EXPECT lets the loops go on, so one wrong pair does not hide the
                // others; the trace above names the pair.
                EXPECT_TRUE(converted);
                EXPECT_EQ(testing::Show(destination, after.Get()), expected->second);
            } else {
                // This branch also takes the accepted pair of text into DateTime, because "-12abc"
                // is not a date. Acceptance alone therefore does not promise that a conversion
                // succeeds.
                EXPECT_FALSE(converted);
                EXPECT_EQ(testing::Show(destination, after.Get()),
                          testing::Show(destination, before.Get()));
            }
        }
    }
}

// A value read into its own kind comes back bit for bit: a Bool keeps the
// byte it holds, reals keep their sign of zero and their NaN payload.
TEST(FbxValueConvert, SameKindCopiesEveryBit) {
    // The bits under the exponent differ from those of the usual quiet NaN, so a conversion that
    // made a fresh NaN instead of copying this one would be noticed.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7ff8dead0000beefu});
    // A byte that is neither 0 nor 1: going through a truth value would store 1 and lose the 0x82.
    const std::uint8_t boolByte = 0x82;
    const std::int32_t integer = std::numeric_limits<std::int32_t>::min();
    const double number = -0.0;
    const FbxVec3 vector(nan, -0.0, -std::numeric_limits<double>::infinity());
    const struct {
        int kind;
        const void* value;
        std::size_t size;
    } cases[] = {
        {K::kBool, &boolByte, sizeof boolByte},
        {K::kInteger, &integer, sizeof integer},
        {K::kNumber, &number, sizeof number},
        {K::kNumber, &nan, sizeof nan},
        {K::kVector, &vector, sizeof vector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        StoredValue out(c.kind);
        // Starting from other content shows that Convert wrote the bytes, which matters most for
        // values close to an all-zero fresh one, such as -0.0.
        testing::FillPrior(out);
        ASSERT_TRUE(FbxValueConvert::Convert(out.Get(), c.kind, c.value, c.kind));
        // Only a byte comparison works for these rows: == would take -0.0 for 0.0 and would find
        // the copied NaN unequal to its source.
        EXPECT_EQ(std::memcmp(out.Get(), c.value, c.size), 0);
    }
}

TEST(FbxValueConvert, NullPointersAreRefused) {
    // The kind pair is a valid one in both calls, so the null pointer is the only reason left for
    // a refusal.
    StoredValue number(K::kNumber);
    EXPECT_FALSE(FbxValueConvert::Convert(nullptr, K::kNumber, number.Get(), K::kNumber));
    EXPECT_FALSE(FbxValueConvert::Convert(number.Get(), K::kNumber, nullptr, K::kNumber));
}

TEST(FbxValueConvert, TextForms) {
    const auto text = [](const void* value, int kind) {
        FbxCharString result;
        // An ASSERT returns without a value and so cannot be used in a lambda that returns a
        // string; on failure the text comparison at the call runs as well.
        EXPECT_TRUE(FbxValueConvert::TextFrom(value, kind, result));
        // The characters are copied out because result is destroyed when the lambda returns.
        return std::string(result.Text());
    };
    // All 32 bits are set, so formatting this as a signed integer would print -1.
    const std::uint32_t allBits = 4294967295u;
    const std::int64_t big = 5000000000;
    // The lowest value has no positive counterpart in its type, so a formatter that negates first
    // and then prints digits would overflow on it. The 32-bit lowestInt tests the same edge.
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::uint64_t highest = std::numeric_limits<std::uint64_t>::max();
    // The 7 shows that a Bool byte other than 1 still reads as "true".
    const std::uint8_t falseByte = 0, oddTrue = 7;
    const std::int32_t lowestInt = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(text(&allBits, K::kUInteger), "4294967295");
    EXPECT_EQ(text(&big, K::kLongLong), "5000000000");
    EXPECT_EQ(text(&lowest, K::kLongLong), "-9223372036854775808");
    EXPECT_EQ(text(&highest, K::kULongLong), "18446744073709551615");
    EXPECT_EQ(text(&lowestInt, K::kInteger), "-2147483648");
    EXPECT_EQ(text(&falseByte, K::kBool), "false");
    EXPECT_EQ(text(&oddTrue, K::kBool), "true");
    const double huge = 1e300;
    // Numbers are written out in full and not with an exponent, so the length of the text grows
    // with the magnitude and no short fixed buffer would hold it.
    EXPECT_EQ(text(&huge, K::kNumber).size(), 308u);  // 301 digits, point and six decimals
    const FbxDistanceValue feet(3.0f, "feet");
    // The unit is given as "feet" but printed as "ft", so the suffix is not simply the name passed
    // in.
    EXPECT_EQ(text(&feet, K::kDistance), "3.000000 ft");
    const FbxDistanceValue odd(1.0f, FbxUnitScale(7.0, 1.0));
    // A scale of 7.0 fits no named unit; the conversion still succeeds and prints a general suffix
    // in place of a unit name.
    EXPECT_EQ(text(&odd, K::kDistance), "1.000000 custom unit");
    const FbxDateTimeValue cleared;
    // A date with nothing set gives an empty text and not a row of zeros, and this still counts as
    // success.
    EXPECT_EQ(text(&cleared, K::kDateTime), "");
}

TEST(FbxValueConvert, TextIntoValues) {
    const auto parse = [](const char* text, int kind, void* destination) {
        const FbxCharString source(text);
        // The source pointer has to address the string object itself and not its characters,
        // because the kind tells Convert what type lies behind it.
        return FbxValueConvert::Convert(destination, kind, &source, K::kKString);
    };
    std::uint8_t flag = 9;
    // The match is case-sensitive, and text other than "true" is not an error: "TRUE" succeeds and
    // stores 0. The starting 9 proves that the byte was written.
    EXPECT_TRUE(parse("TRUE", K::kBool, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(parse("true", K::kBool, &flag));
    EXPECT_EQ(flag, 1);
    std::int32_t integer = 9;
    // Parsing takes the leading digits and ignores the rest. Without any digits it stores 0 and
    // still reports success, so a caller cannot tell "abc" from "0" by the result.
    EXPECT_TRUE(parse("12abc", K::kInteger, &integer));
    EXPECT_EQ(integer, 12);
    EXPECT_TRUE(parse("abc", K::kInteger, &integer));
    EXPECT_EQ(integer, 0);
    std::int8_t byte = 0;
    // The parsed 300 is 0x12c, and the byte keeps the low 0x2c, which is 44. Integers read from
    // text are cut, not saturated.
    EXPECT_TRUE(parse("300", K::kByte, &byte));
    EXPECT_EQ(byte, 44);

    FbxByteBlock block;
    EXPECT_TRUE(parse("abc", K::kBlob, &block));
    // Three bytes means that the terminating zero is not part of the blob. The check is an ASSERT
    // because the comparison below reads three bytes.
    ASSERT_EQ(block.Size(), 3);
    EXPECT_EQ(std::memcmp(block.Data(), "abc", 3), 0);
    // Empty text is a valid source: it replaces the "abc" from before with an empty block instead
    // of leaving it.
    EXPECT_TRUE(parse("", K::kBlob, &block));
    EXPECT_EQ(block.Size(), 0);

    FbxDateTimeValue date;
    // The text puts the day first, so this is the 3rd of April.
    EXPECT_TRUE(parse("03/04/2014 09:05:07.045", K::kDateTime, &date));
    EXPECT_EQ(date, FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45));
    // Read day first, 01/13 asks for month 13 and is refused. The date from the successful parse
    // must still be there afterwards.
    EXPECT_FALSE(parse("01/13/2014 00:00:00.000", K::kDateTime, &date));
    EXPECT_EQ(date, FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45));

    float real = 9.0f;
    // Text is not accepted for a Float at all, however well it would parse, although it is for a
    // Number.
    EXPECT_FALSE(parse("1.5", K::kFloat, &real));
    EXPECT_EQ(real, 9.0f);
}

TEST(FbxValueConvert, BlobsShareAndNaNIsTrue) {
    const FbxByteBlock source = FbxByteBlock::FromBytes("xyz", 3);
    FbxByteBlock destination = FbxByteBlock::FromBytes("q", 1);
    ASSERT_TRUE(FbxValueConvert::Convert(&destination, K::kBlob, &source, K::kBlob));
    // Equal addresses show that a blob converted into a blob shares the bytes of its source and
    // does not copy them.
    EXPECT_EQ(destination.Data(), source.Data());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint8_t flag = 0;
    // Truth is decided by being different from zero, and a NaN differs from zero.
    ASSERT_TRUE(FbxValueConvert::Convert(&flag, K::kBool, &nan, K::kFloat));
    EXPECT_EQ(flag, 1);
}

// Reals beyond the integer a destination is truncated through, and NaN.
TEST(FbxValueConvert, OutOfRangeRealsSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For kinds narrower than 32 bits the 32-bit range decides. Inside it the low bits are kept,
    // so 300 into a Byte gives 44; beyond it the kind's own limit is stored, so 3e9 gives 127 and
    // not the -1 that the low byte of 2147483647 would be. NaN gives 0 throughout.
    const struct {
        double value;
        // ULongLong has two ranges: -1.0 fits a signed 64-bit integer and wraps to
        // 18446744073709551615, while -1e19 lies below that range and gives 0. Above it, 1.5e19
        // still fits unsigned and is kept, and 2e19 stops at the maximum.
        int kind;
        const char* shown;
    } cases[] = {
        {300.0, K::kByte, "44"},  // within the 32-bit truncation: low bits kept
        {-1.0, K::kUByte, "255"},
        {1e20, K::kByte, "127"},
        {-1e20, K::kByte, "-128"},
        {3e9, K::kByte, "127"},
        {1e20, K::kUByte, "255"},
        {-1e20, K::kUByte, "0"},
        {-1e20, K::kShort, "-32768"},
        {1e20, K::kUShort, "65535"},
        {1e20, K::kUInteger, "4294967295"},
        {-1e20, K::kUInteger, "0"},
        {3e9, K::kInteger, "2147483647"},
        {-3e9, K::kEnum, "-2147483648"},
        {inf, K::kInteger, "2147483647"},
        {-inf, K::kInteger, "-2147483648"},
        {9223372036854775808.0, K::kLongLong, "9223372036854775807"},
        {-1e19, K::kLongLong, "-9223372036854775808"},
        {-1.0, K::kULongLong, "18446744073709551615"},
        {1.5e19, K::kULongLong, "15000000000000000000"},
        {2e19, K::kULongLong, "18446744073709551615"},
        {-1e19, K::kULongLong, "0"},
        {nan, K::kByte, "0"},
        {nan, K::kUInteger, "0"},
        {nan, K::kLongLong, "0"},
        {nan, K::kULongLong, "0"},
        {nan, K::kInteger, "0"},
    };
    for (const auto& c : cases) {
        for (const int sourceKind : {K::kNumber, K::kFloat}) {
            SCOPED_TRACE(std::to_string(c.value) + " -> " + std::to_string(c.kind));
            StoredValue destination(c.kind);
            const float asFloat = static_cast<float>(c.value);
            // The pointers to double and to float have no common type, so both branches are cast
            // before the conditional can choose between them.
            const void* source = sourceKind == K::kNumber ? static_cast<const void*>(&c.value)
                                                          : static_cast<const void*>(&asFloat);
            // Rounding to float would change the input and with it the expected result: 3e9 is
            // exact as a float and runs twice, 1e20 is not and runs as a Number only. NaN is
            // unequal to itself, so without the isnan test its rows would be skipped here too.
            if (sourceKind == K::kFloat && static_cast<double>(asFloat) != c.value &&
                !std::isnan(c.value)) {
                continue;  // not representable as a float
            }
            ASSERT_TRUE(FbxValueConvert::Convert(destination.Get(), c.kind, source, sourceKind));
            EXPECT_EQ(testing::Show(c.kind, destination.Get()), c.shown);
        }
    }
}

TEST(FbxValueConvert, FailedAllocationsLeaveTheDestination) {
    const FbxVec3 source(1.0, 2.0, 3.0);
    testing::ForEachFailedAllocation([&] {
        FbxCharString text("before");
        // Either outcome is valid while allocations fail, but nothing in between: the old text
        // whole after a refusal, or the new text whole after success.
        if (!FbxValueConvert::Convert(&text, K::kKString, &source, K::kVector)) {
            EXPECT_STREQ(text.Text(), "before");
        } else {
            EXPECT_STREQ(text.Text(), "1.000000,2.000000,3.000000");
        }
        FbxByteBlock block = FbxByteBlock::FromBytes("b", 1);
        // Building the block may itself be what fails, so its size is checked first; without the
        // old byte in place there would be nothing to compare.
        if (block.Size() == 1 && !FbxValueConvert::Convert(&block, K::kBlob, &source, K::kVector)) {
            // Converted, the vector would take 24 bytes, so a size of 1 means that the old block
            // is still there.
            EXPECT_EQ(block.Size(), 1);
        }
        const FbxDateTimeValue date = FbxDateTimeValue::FromFields(3, 4, 2014, 9, 5, 7, 45);
        FbxCharString dateText("before");
        if (!FbxValueConvert::Convert(&dateText, K::kKString, &date, K::kDateTime)) {
            EXPECT_STREQ(dateText.Text(), "before");
        } else {
            EXPECT_STREQ(dateText.Text(), "03/04/2014 09:05:07.045");
        }
        const FbxDistanceValue distance(1.0f, "m");
        FbxCharString distanceText("before");
        if (!FbxValueConvert::Convert(&distanceText, K::kKString, &distance, K::kDistance)) {
            EXPECT_STREQ(distanceText.Text(), "before");
        } else {
            EXPECT_STREQ(distanceText.Text(), "1.000000 m");
        }
    });
}

}  // namespace
}  // namespace rezida
