/*
 * Checks Base64 encoding and decoding on raw buffers and into FbxCharString. Results are lengths,
 * with -1 for bad input or too little room, so the tests compare the returned count first and the
 * bytes after it. Known pairs fix the padding and the limits, and a round trip over several
 * lengths ties Encode and Decode together.
 */
#include "foundation/strings/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Builds the result from the returned length, so no terminator is needed. The capacity must not
// exceed the 64 bytes of out.
std::string EncodeText(const char* bytes, int length, int capacity = 64) {
    char out[64];
    const int n = FbxBase64::Encode(bytes, length, out, capacity);
    return n < 0 ? "<error>" : std::string(out, static_cast<std::size_t>(n));
}

TEST(Base64Test, EncodesGroupsAndPadding) {
    EXPECT_EQ(EncodeText("abc", 3), "YWJj");
    EXPECT_EQ(EncodeText("ab", 2), "YWI=");
    // One byte becomes four characters. A capacity of 4 is enough, as no terminator needs room,
    // while 3 fails.
    EXPECT_EQ(EncodeText("a", 1, 4), "YQ==");
    EXPECT_EQ(EncodeText("a", 1, 3), "<error>");
    EXPECT_EQ(EncodeText("0123456789", 10), "MDEyMzQ1Njc4OQ==");
    // A length of 0 succeeds even with null pointers. A null source fails only when bytes are
    // asked for.
    EXPECT_EQ(FbxBase64::Encode("x", 0, nullptr, 0), 0);
    EXPECT_EQ(FbxBase64::Encode(nullptr, 5, nullptr, 100), -1);
    EXPECT_EQ(FbxBase64::Encode(nullptr, 0, nullptr, 100), 0);
}

TEST(Base64Test, DecodesAndRejects) {
    struct Case {
        const char* text;
        int capacity;
        int result;
        const char* bytes;
    };
    // An incomplete group, a space inside a group and a capacity below the decoded size give -1.
    // Decoding ends at the padding, so "YQ==YWJj" yields just "a".
    const Case cases[] = {
        {"YWJj", 8, 3, "abc"},   {"YWI=", 8, 2, "ab"},     {"YQ==", 8, 1, "a"},
        {"YWJ", 8, -1, ""},      {"YW J", 8, -1, ""},       {"YWJj", 2, -1, ""},
        {"YQ==YWJj", 8, 1, "a"}, {"YWJjYWJj", 6, 6, "abcabc"}, {"", 8, 0, ""},
    };
    for (const Case& c : cases) {
        unsigned char out[16] = {};
        const int n = FbxBase64::DecodeText(c.text, out, c.capacity);
        EXPECT_EQ(n, c.result) << c.text;
        if (n > 0) {
            EXPECT_EQ(std::memcmp(out, c.bytes, static_cast<std::size_t>(n)), 0) << c.text;
        }
    }
}

TEST(Base64Test, EncodesIntoStrings) {
    FbxCharString text("kept");
    // Ten bytes fill three groups and part of a fourth, so 4 * 4 = 16 characters replace the old
    // text.
    EXPECT_EQ(FbxBase64::EncodeToString("0123456789", 10, text), 16);
    EXPECT_STREQ(text.Text(), "MDEyMzQ1Njc4OQ==");
    EXPECT_EQ(FbxBase64::EncodeToString("a", 1, text), 4);
    EXPECT_STREQ(text.Text(), "YQ==");
    EXPECT_EQ(FbxBase64::EncodeToString(nullptr, 3, text), -1);
    EXPECT_STREQ(text.Text(), "YQ==");  // left as it was
    EXPECT_EQ(FbxBase64::EncodeToString(nullptr, 0, text), 0);
    EXPECT_STREQ(text.Text(), "");
    testing::ForEachFailedAllocation([] {
        FbxCharString out;
        const int n = FbxBase64::EncodeToString("abcdef", 6, out);
        EXPECT_TRUE(n == 8 || n == -1 || out.IsBlank());
    });
}

TEST(Base64Test, RoundTripsEveryByteValue) {
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
    // Lengths 0, 37 and 74 leave remainders 0, 1 and 2 modulo 3, so the three padding forms occur.
    // The longest, 222, encodes to 296 characters and fits in text.
    for (int length = 0; length <= 256; length += 37) {
        char text[400];
        const int n = FbxBase64::Encode(bytes, length, text, sizeof text);
        ASSERT_GE(n, 0);
        unsigned char back[300];
        ASSERT_EQ(FbxBase64::Decode(text, n, back, sizeof back), length);
        EXPECT_EQ(std::memcmp(back, bytes, static_cast<std::size_t>(length)), 0);
    }
}

}  // namespace
}  // namespace rezida
