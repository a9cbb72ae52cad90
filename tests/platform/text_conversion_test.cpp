#include "platform/text_conversion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ansi_code_page.h"

namespace rezida::platform {
namespace {

using testing::AnsiCodePageScope;

std::u16string ToUtf16(const char* text) {
    const std::size_t units = Utf8ToUtf16(text, nullptr, 0);
    std::u16string out(units, u'\0');
    EXPECT_EQ(Utf8ToUtf16(text, out.data(), out.size()), units);
    EXPECT_EQ(out.back(), u'\0');
    out.pop_back();
    return out;
}

std::string ToUtf8(const char16_t* text) {
    const std::size_t bytes = Utf16ToUtf8(text, nullptr, 0);
    std::string out(bytes, '\0');
    EXPECT_EQ(Utf16ToUtf8(text, out.data(), out.size()), bytes);
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

std::u16string AnsiToWide(const char* text) {
    std::u16string out(AnsiToUtf16(text, nullptr, 0), u'\0');
    AnsiToUtf16(text, out.data(), out.size());
    out.pop_back();
    return out;
}

std::string WideToAnsi(const char16_t* text) {
    std::string out(Utf16ToAnsi(text, nullptr, 0), '\0');
    Utf16ToAnsi(text, out.data(), out.size());
    out.pop_back();
    return out;
}

struct RoundTrip {
    const char* utf8;
    std::u16string utf16;
};

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
    const RoundTrip cases[] = {
        {"", u""},
        {"Model::Cube", u"Model::Cube"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"clef \xF0\x9D\x84\x9E!", u"clef \xD834\xDD1E!"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},  // U+10FFFF, the last code point
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xD0\x96", u"\u65E5\u672C/\u0416"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(ToUtf8(c.utf16.c_str()), c.utf8);
    }
}

TEST(TextConversion, MalformedUtf8BecomesReplacementCharacters) {
    const RoundTrip cases[] = {
        {"\x80", u"\uFFFD"},                                   // stray continuation byte
        {"a\xFF" "b", u"a\uFFFDb"},                            // byte never used by UTF-8
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                         // overlong '/'
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},               // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},               // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},     // past U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                               // cut by the terminator
        {"\xF0\x9D\x84", u"\uFFFD"},                           // cut by the terminator
        {"\xE2\x82" "A\xC3", u"\uFFFDA\uFFFD"},                // cut by the next character
        {"\xF0\x9D\x84\x9E\x9E", u"\xD834\xDD1E\uFFFD"},       // one continuation too many
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.utf8);
        // An exact-size heap copy lets the address sanitizer catch any read
        // past the terminator.
        const std::size_t bytes = std::strlen(c.utf8) + 1;
        std::vector<char> input(c.utf8, c.utf8 + bytes);
        EXPECT_EQ(ToUtf16(input.data()), c.utf16);
        // The worst case stays within one unit per byte plus the terminator.
        EXPECT_LE(Utf8ToUtf16(input.data(), nullptr, 0), bytes);
    }
}

TEST(TextConversion, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(ToUtf8(u"\xD800"), replacement);
    EXPECT_EQ(ToUtf8(u"a\xDC00" "b"), "a" + replacement + "b");
    EXPECT_EQ(ToUtf8(u"\xD800z"), replacement + "z");
    EXPECT_EQ(ToUtf8(u"\xDBFF\xD800\xDC00"), replacement + "\xF0\x90\x80\x80");
}

TEST(TextConversion, NullInputGivesZero) {
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Utf8ToUtf16(nullptr, wide, 4), 0u);
    EXPECT_EQ(AnsiToUtf16(nullptr, wide, 4), 0u);
    EXPECT_EQ(Utf16ToUtf8(nullptr, narrow, 4), 0u);
    EXPECT_EQ(Utf16ToAnsi(nullptr, narrow, 4), 0u);
    EXPECT_EQ(wide[0], u'x');
    EXPECT_EQ(narrow[0], 'x');
}

TEST(TextConversion, ShortOutputIsCutNeverOverrun) {
    char16_t wide[6];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(Utf8ToUtf16("abcdef", wide, 3), 7u);
    EXPECT_EQ(std::u16string(wide, 6), u"abc###");

    char narrow[6];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(Utf16ToUtf8(u"\u20AC\u20AC", narrow, 4), 7u);
    EXPECT_EQ(std::string(narrow, 6), "\xE2\x82\xAC\xE2##");

    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(Utf16ToAnsi(u"abcdef", narrow, 2), 7u);
    EXPECT_EQ(std::string(narrow, 6), "ab####");
}

TEST(TextConversion, AnsiIsWindows1252) {
    const AnsiCodePageScope codePage(1252);
    ASSERT_TRUE(codePage.Ok());
    EXPECT_EQ(AnsiCodePage(), 1252u);
    EXPECT_EQ(AnsiToWide("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
    EXPECT_EQ(AnsiToWide("\x8A\x9F\xA0\xFF"), u"\u0160\u0178\u00A0\u00FF");
    EXPECT_EQ(WideToAnsi(u"\u2122\u0152"), "\x99\x8C");
    // Characters outside the code page become one '?' each; a surrogate
    // pair one on POSIX, one a unit in the Windows conversion.
    EXPECT_EQ(WideToAnsi(u"\u0100|\u0416|\u0080"), "?|?|?");
    const std::string pair = WideToAnsi(u"\xD834\xDD1E");
    EXPECT_TRUE(pair == "?" || pair == "??") << pair;
    // Never a look-alike: a full-width solidus is no path separator.
    EXPECT_EQ(WideToAnsi(u"a\uFF0Fb\uFF0E"), "a?b?");

    // Every byte, the five undefined ones included, survives a round trip.
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    const std::u16string wide = AnsiToWide(all.c_str());
    EXPECT_EQ(wide.size(), 255u);
    EXPECT_EQ(WideToAnsi(wide.c_str()), all);
}

// Windows converts in the system's own code page; POSIX systems know 1252
// alone and skip.
TEST(TextConversion, AnsiFollowsTheSystemsCodePage) {
    struct Case {
        unsigned codePage;
        const char* ansi;
        std::u16string wide;
    };
    const Case cases[] = {
        {1251, "\xC6\xE8\xE2\xEE\xE9", u"\u0416\u0438\u0432\u043E\u0439"},  // Cyrillic
        {1253, "\xC1\xE8\xDE\xED\xE1", u"\u0391\u03B8\u03AE\u03BD\u03B1"},  // Greek
        {932, "\x93\xFA\x96\x7B/\x83\x82\x83\x66\x83\x8B", u"\u65E5\u672C/\u30E2\u30C7\u30EB"},
        {65001, "\xE2\x82\xAC\xC3\xA9", u"\u20AC\u00E9"},  // UTF-8 as the system's code page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const AnsiCodePageScope codePage(c.codePage);
        if (!codePage.Ok()) GTEST_SKIP() << "this system converts Windows-1252 alone";
        EXPECT_EQ(AnsiCodePage(), c.codePage);
        EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
        EXPECT_EQ(WideToAnsi(c.wide.c_str()), c.ansi);
    }

    // Two bytes a character: a cut result keeps the layer's rule.
    const AnsiCodePageScope japanese(932);
    ASSERT_TRUE(japanese.Ok());
    char narrow[6];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(Utf16ToAnsi(u"\u65E5\u672C", narrow, 3), 5u);
    EXPECT_EQ(std::string(narrow, 6), "\x93\xFA\x96###");
    char16_t wide[4];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(AnsiToUtf16("\x93\xFA\x96\x7B", wide, 1), 3u);
    EXPECT_EQ(std::u16string(wide, 4), u"\u65E5###");
    EXPECT_FALSE(detail::OverrideAnsiCodePage(54321));  // no such code page
    EXPECT_EQ(AnsiCodePage(), 932u);
}

}  // namespace
}  // namespace rezida::platform
