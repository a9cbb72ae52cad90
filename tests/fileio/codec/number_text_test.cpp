#include "fileio/codec/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rezida {
namespace {

// Awkward number texts: signs, zeros and "-0", points at either end,
// exponents of every form, runs just inside and just past what a double's
// 53 bits and the exact powers of ten hold, values beyond the double range,
// and malformed runs that read as their longest number prefix.
const std::vector<std::string>& AwkwardTexts() {
    static const std::vector<std::string> texts = {
        "0", "-0", "+0", "0.0", "-0.0", "000", "00012.500", "7.", "-7.", ".5", "-.5", "+.5",
        "1e5", "1E-5", "1e+5", "-1.5e-3", "2.5e0010", "3e00010", "0e999", "-0e999", "1e22",
        "1e23", "4.5e22", "98765e-22", "98765e-23", "0.000000000000000000001",
        "0.0000000000000000000001", "0.1", "0.102381", "-0.400000005960464", "0.289442896842957",
        "123456789012345", "1234567890123456", "9007199254740992", "9007199254740993",
        "9007199254740995", "123456789012345678", "1234567890123456789", "12345678901234567890",
        "0.1234567890123456", "0.12345678901234567", "0.123456789012345678",
        "123456789.123456789", "12345678.87654321", "1.7976931348623157e308",
        "1.7976931348623159e308", "2.2250738585072014e-308", "4.9406564584124654e-324",
        "1e-310", "1e400", "-1e400", "1e-400", "1" + std::string(40, '0'),
        "0." + std::string(30, '0') + "1", "1." + std::string(30, '0') + "1",
        // Malformed: the number prefix counts.
        "-", "+", ".", "e5", "-e5", "1e", "1e+", "1e-", "1.5e3.2", "1-2", "1..2", "--1", "+-1",
        "1.2.3", "5e5e5", "-.e1", "2147483647", "2147483648", "-2147483648", "-2147483649",
        "4294967295", "4294967296", "-4294967295", "999999999999999999", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "99999999999999999999999", "300",
        "-129", "65535", "65536", "-32769",
    };
    return texts;
}

// The double the C library reads, except that a text with no number at its
// start reads as +0 whatever its sign: C libraries differ there (one reads
// "-e5" as -0).
double LibraryDouble(const std::string& text) {
    const std::size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    if (!digit(digits) && !(text.size() > digits && text[digits] == '.' && digit(digits + 1))) return 0.0;
    return std::strtod(text.c_str(), nullptr);
}

// The reading a value text of each kind gets: the nearest double, tiny
// magnitudes flushed; integers as the value readers take them.
double ExpectedDouble(const std::string& text) {
    const double value = LibraryDouble(text);
    return (value != 0.0 && std::fabs(value) < 0x1p-1021) ? 0.0 : value;
}

float ExpectedFloat(const std::string& text) {
    const auto value = static_cast<float>(LibraryDouble(text));
    return (value != 0.0f && std::fabs(value) < 0x1p-125f) ? 0.0f : value;
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The texts as lists the way files hold them: alone (ending the list, so
// within the last sixteen characters), then between others with long runs
// after them, and with blanks and line ends for separators.
struct Layout {
    const char* before;
    const char* after;
    int count;   // numbers in the list
    int index;   // the one under test
};
constexpr Layout kLayouts[] = {
    {"", "", 1, 0},
    {"1,", ",0.000000000000000000,2", 4, 1},
    {" \t", "\r\n  9 ", 2, 0},
};

template <typename T>
std::vector<T> ReadAs(FbxNumberKind kind, const std::string& list, int count, FbxNumberList* result) {
    std::string text = list;
    std::vector<T> out(static_cast<std::size_t>(count) + 1, T{});
    *result = ReadNumberList(text.data(), text.size(), kind, out.data(), count);
    EXPECT_EQ(text, list) << "the text is left as it was";
    return out;
}

TEST(NumberListTest, RealsReadAsTheNearestDouble) {
    for (const std::string& text : AwkwardTexts()) {
        for (const Layout& layout : kLayouts) {
            const std::string list = layout.before + text + layout.after;
            FbxNumberList result;
            const auto doubles = ReadAs<double>(FbxNumberKind::kDouble, list, layout.count, &result);
            ASSERT_EQ(result, FbxNumberList::kRead) << list;
            const double expected = ExpectedDouble(text);
            EXPECT_TRUE(SameBits(doubles[static_cast<std::size_t>(layout.index)], expected))
                << list << " read " << doubles[static_cast<std::size_t>(layout.index)]
                << " for " << expected;
            const auto floats = ReadAs<float>(FbxNumberKind::kFloat, list, layout.count, &result);
            ASSERT_EQ(result, FbxNumberList::kRead) << list;
            EXPECT_TRUE(SameBits(floats[static_cast<std::size_t>(layout.index)], ExpectedFloat(text)))
                << list;
            // A number read alone as a value text reads the same.
            double alone = 0.0;
            StoreNumberText(FbxNumberKind::kDouble, text.c_str(), &alone, 0);
            EXPECT_TRUE(SameBits(alone, expected)) << text;
        }
    }
}

// Integer elements read as value texts of their kind do: clamped to the
// signed or unsigned range, negated modulo the width, stopped at the first
// character that is no digit.
TEST(NumberListTest, IntegersReadAsValueTexts) {
    const auto u32 = [](const char* t) { return std::uint64_t{static_cast<std::uint32_t>(UnsignedDecimal(t, 32))}; };
    const auto s64 = [](const char* t) { return static_cast<std::uint64_t>(SignedDecimal(t, 64)); };
    const auto u64 = [](const char* t) { return UnsignedDecimal(t, 64); };
    const auto s16 = [](const char* t) { return std::uint64_t{static_cast<std::uint16_t>(SignedDecimal(t, 32))}; };
    const auto u16 = [](const char* t) { return std::uint64_t{static_cast<std::uint16_t>(UnsignedDecimal(t, 32))}; };
    const auto s8 = [](const char* t) { return std::uint64_t{static_cast<std::uint8_t>(SignedDecimal(t, 32))}; };
    const auto b = [](const char* t) { return std::uint64_t{UnsignedDecimal(t, 32) != 0}; };
    struct Case {
        FbxNumberKind kind;
        int width;
        std::uint64_t (*expected)(const char* text);
    };
    const Case kinds[] = {
        {FbxNumberKind::kInt, 4, u32},   {FbxNumberKind::kUInt, 4, u32},
        {FbxNumberKind::kInt64, 8, s64}, {FbxNumberKind::kUInt64, 8, u64},
        {FbxNumberKind::kShort, 2, s16}, {FbxNumberKind::kUShort, 2, u16},
        {FbxNumberKind::kSByte, 1, s8},  {FbxNumberKind::kUByte, 1, s8},
        {FbxNumberKind::kBool, 1, b},
    };
    for (const Case& k : kinds) {
        for (const std::string& text : AwkwardTexts()) {
            for (const Layout& layout : kLayouts) {
                const std::string list = layout.before + text + layout.after;
                std::string buffer = list;
                std::vector<unsigned char> out(8 * static_cast<std::size_t>(layout.count));
                ASSERT_EQ(ReadNumberList(buffer.data(), buffer.size(), k.kind, out.data(), layout.count),
                          FbxNumberList::kRead)
                    << list;
                EXPECT_EQ(buffer, list);
                std::uint64_t read = 0;
                std::memcpy(&read, out.data() + k.width * layout.index, static_cast<std::size_t>(k.width));
                EXPECT_EQ(read, k.expected(text.c_str())) << list << " kind " << static_cast<int>(k.kind);
            }
        }
    }
    // A few readings pinned outright.
    std::string ints = "-1,4294967295,4294967296,+7,1.9,1e3,-,007";
    std::int32_t values[8] = {};
    ASSERT_EQ(ReadNumberList(ints.data(), ints.size(), FbxNumberKind::kInt, values, 8), FbxNumberList::kRead);
    const std::int32_t expected[8] = {-1, -1, -1, 7, 1, 1, 0, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], expected[i]) << i;
    std::string longs = "9223372036854775808,-9223372036854775809,999999999999999999";
    std::int64_t wide[3] = {};
    ASSERT_EQ(ReadNumberList(longs.data(), longs.size(), FbxNumberKind::kInt64, wide, 3), FbxNumberList::kRead);
    EXPECT_EQ(wide[0], INT64_MAX);
    EXPECT_EQ(wide[1], INT64_MIN);
    EXPECT_EQ(wide[2], 999999999999999999);
}

// A list reads only when it holds exactly the numbers asked for and nothing
// but numbers and separators; a wrong count is told apart from a text the
// tokenizer must read, wherever the stray character stands.
TEST(NumberListTest, ListsOfAnotherCountOrShapeAreTold) {
    struct Case {
        std::string text;
        int count;
        FbxNumberList expected;
    };
    const Case cases[] = {
        {"1,2,3", 3, FbxNumberList::kRead},
        {",,1, 2\t3\r\n", 3, FbxNumberList::kRead},
        {"", 0, FbxNumberList::kRead},
        {" , ", 0, FbxNumberList::kRead},
        {"1,2", 3, FbxNumberList::kMiscounted},
        {"1,2,3", 2, FbxNumberList::kMiscounted},
        {"1,2,-", 2, FbxNumberList::kMiscounted},
        {"1,x", 2, FbxNumberList::kOtherShape},
        {"1,2;", 2, FbxNumberList::kOtherShape},
        {"1,2,3;", 2, FbxNumberList::kOtherShape},
        {"1,2\v3", 3, FbxNumberList::kOtherShape},
        {"1,\"2\"", 2, FbxNumberList::kOtherShape},
        {std::string("1,\0 2", 5), 2, FbxNumberList::kOtherShape},
        {std::string("1.25\0 2", 7), 2, FbxNumberList::kOtherShape},
        {"1,2" + std::string(20, ' ') + "x", 2, FbxNumberList::kOtherShape},
        {"1,2e", 2, FbxNumberList::kRead},
    };
    for (const FbxNumberKind kind : {FbxNumberKind::kDouble, FbxNumberKind::kInt}) {
        for (const Case& c : cases) {
            std::string text = c.text;
            std::vector<double> out(4);
            EXPECT_EQ(ReadNumberList(text.data(), text.size(), kind, out.data(), c.count), c.expected)
                << c.text << " kind " << static_cast<int>(kind);
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
}  // namespace rezida
