/*
 * Checks the conversions of FbxTextCodec between UTF-8, UTF-16 and the ANSI code page: the
 * characters, the buffer sizes, and what comes back for malformed or null input and when memory
 * runs out. Each conversion allocates its result and hands it out through a reference, so most
 * tests keep it in an Owned, which releases it through the memory hooks. Tests that compare ANSI
 * results first set the code page with AnsiCodePageScope, since the expected bytes depend on it.
 */
#include "foundation/strings/text_codec.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/memory_hooks.h"
#include "recording_hooks.h"
#include "support/ansi_code_page.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::AnsiCodePageScope;
using testing::RecordingHooks;

// Frees a codec result at scope end.
template <typename Unit>
struct Owned {
    // Starts null and is filled by the codec through a reference. One Owned serves one conversion:
    // a second into the same block would lose the first.
    Unit* block = nullptr;
    ~Owned() { FbxMemoryHooks::Release(block); }
};

// A null result reads as "<null>", so a mismatch is reported and no null pointer is read.
std::u16string Wide(const char* utf8) {
    Owned<char16_t> out;
    EXPECT_TRUE(FbxTextCodec::Utf8ToWide(utf8, out.block));
    return out.block != nullptr ? std::u16string(out.block) : u"<null>";
}

std::string Utf8(const char16_t* wide) {
    Owned<char> out;
    EXPECT_TRUE(FbxTextCodec::WideToUtf8(wide, out.block));
    return out.block != nullptr ? std::string(out.block) : "<null>";
}

TEST(TextCodec, Utf8AndWideRoundTrip) {
    const struct {
        const char* utf8;
        const char16_t* wide;
    } cases[] = {
        {"", u""},
        {"C:\\scenes\\cube.fbx", u"C:\\scenes\\cube.fbx"},
        {"/tmp/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.fbx", u"/tmp/\u00E9t\u00E9/\u20AC.fbx"},
        {"\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E", u"\xD83D\xDE00 \xD834\xDD1E"},  // surrogate pairs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Wide(c.utf8), c.wide);
        EXPECT_EQ(Utf8(c.wide), c.utf8);
    }
}

TEST(TextCodec, BufferSizes) {
    const AnsiCodePageScope codePage(1252);
    ASSERT_TRUE(codePage.Ok());
    RecordingHooks recorder;
    std::size_t size = 0;
    Owned<char> utf8;
    ASSERT_TRUE(FbxTextCodec::WideToUtf8(u"abc", utf8.block, &size));
    EXPECT_EQ(size, 32u);
    Owned<char16_t> wide;
    ASSERT_TRUE(FbxTextCodec::Utf8ToWide("\xC3\xA9t\xC3\xA9", wide.block, &size));
    EXPECT_EQ(size, 6u);  // bytes + 1 units, though only 3 hold characters
    EXPECT_EQ(wide.block[3], u'\0');
    EXPECT_EQ(wide.block[5], u'\0');  // zero-filled
    Owned<char> ansi;
    ASSERT_TRUE(FbxTextCodec::WideToAnsi(u"\u00E9t\u00E9", ansi.block, &size));
    EXPECT_EQ(size, 8u);
    Owned<char16_t> fromAnsi;
    ASSERT_TRUE(FbxTextCodec::AnsiToWide("\xE9t\xE9", fromAnsi.block, &size));
    EXPECT_EQ(size, 4u);
    // One allocation for each of the four conversions, in order. The hooks count bytes and size
    // counts units, hence the factor sizeof(char16_t) for the wide ones.
    EXPECT_EQ(RecordingHooks::Sizes(),
              (std::vector<std::size_t>{32, 6 * sizeof(char16_t), 8, 4 * sizeof(char16_t)}));

    RecordingHooks::Sizes().clear();
    Owned<char> ansiUtf8;
    ASSERT_TRUE(FbxTextCodec::AnsiToUtf8("\x80 \xE9", ansiUtf8.block, &size));
    EXPECT_STREQ(ansiUtf8.block, "\xE2\x82\xAC \xC3\xA9");
    EXPECT_EQ(size, 7u);  // exactly the UTF-8 bytes and the terminator
    // ANSI to UTF-8 goes through a temporary wide text: 3 bytes and a terminator take 4 units. The
    // result then takes 3 + 1 + 2 bytes and its terminator, 7.
    EXPECT_EQ(RecordingHooks::Sizes(), (std::vector<std::size_t>{4 * sizeof(char16_t), 7}));

    RecordingHooks::Sizes().clear();
    Owned<char> utf8Ansi;
    ASSERT_TRUE(FbxTextCodec::Utf8ToAnsi("\xE2\x82\xAC \xC3\xA9", utf8Ansi.block, &size));
    EXPECT_STREQ(utf8Ansi.block, "\x80 \xE9");
    // Here the size follows the input, 6 UTF-8 bytes and a terminator, although the ANSI text
    // needs only 4 bytes.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RecordingHooks::Sizes(), (std::vector<std::size_t>{7 * sizeof(char16_t), 7}));
}

TEST(TextCodec, AnsiRoundTripsAndUnmappableCharacters) {
    const AnsiCodePageScope codePage(1252);
    ASSERT_TRUE(codePage.Ok());
    std::string all;
    // Starts at 1, as a zero byte would end the text; the other 255 values must each survive the
    // trip.
    for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    Owned<char> utf8;
    ASSERT_TRUE(FbxTextCodec::AnsiToUtf8(all.c_str(), utf8.block));
    Owned<char> back;
    ASSERT_TRUE(FbxTextCodec::Utf8ToAnsi(utf8.block, back.block));
    EXPECT_EQ(std::string(back.block), all);

    Owned<char> lossy;
    ASSERT_TRUE(FbxTextCodec::Utf8ToAnsi("\xD0\x96-\xF0\x9F\x98\x80", lossy.block));
    // A character outside the basic plane is one '?' on POSIX, one a UTF-16
    // unit in the Windows conversion.
    const std::string text = lossy.block;
    EXPECT_TRUE(text == "?-?" || text == "?-??") << text;
}

// Where the system's code page takes more bytes than the usual sizes hold
// (UTF-8 as the code page: three bytes for a CJK character or a U+FFFD),
// the buffer still holds the whole text and its terminator.
TEST(TextCodec, AnsiResultsLongerThanTheUsualSizeAreWhole) {
    const AnsiCodePageScope codePage(65001);
    if (!codePage.Ok()) GTEST_SKIP() << "this system converts Windows-1252 alone";
    std::size_t size = 0;
    Owned<char> wide;
    ASSERT_TRUE(FbxTextCodec::WideToAnsi(u"\u65E5\u672C", wide.block, &size));
    ASSERT_GE(size, 7u);
    // The size may be larger than the text needs, so the copy takes the whole reported buffer and
    // c_str() ends it at the terminator.
    EXPECT_EQ(std::string(wide.block, size).c_str(), std::string("\xE6\x97\xA5\xE6\x9C\xAC"));

    const std::string replaced = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    Owned<char> malformed;
    ASSERT_TRUE(FbxTextCodec::Utf8ToAnsi("\xFF\xFF\xFF", malformed.block, &size));
    // Each stray byte becomes one U+FFFD of three bytes, so 3 bytes in need 9 and a terminator, 10
    // in all.
    ASSERT_GE(size, replaced.size() + 1);
    EXPECT_EQ(std::string(malformed.block, size).c_str(), replaced);
}

TEST(TextCodec, MalformedUtf8IsReplacedWithoutOverrun) {
    const AnsiCodePageScope codePage(1252);
    ASSERT_TRUE(codePage.Ok());
    // Two sequences cut short, an overlong form of zero, a lone surrogate in UTF-8 form, and two
    // bytes that UTF-8 never uses.
    for (const char* bad : {"\xE2\x82", "a\xF0\x9F\x98", "\xC0\x80z", "\xED\xB0\x80", "\xFF\xFE"}) {
        SCOPED_TRACE(bad);
        // Exact-size heap copies let the address sanitizer see any overrun.
        std::vector<char> input(bad, bad + std::strlen(bad) + 1);
        std::size_t size = 0;
        Owned<char16_t> wide;
        ASSERT_TRUE(FbxTextCodec::Utf8ToWide(input.data(), wide.block, &size));
        EXPECT_EQ(size, input.size());
        for (std::size_t i = 0; wide.block[i] != 0; ++i) {
            EXPECT_TRUE(wide.block[i] == u'\uFFFD' || wide.block[i] < 0x80);
        }
        Owned<char> ansi;
        ASSERT_TRUE(FbxTextCodec::Utf8ToAnsi(input.data(), ansi.block));
        // Strictly less, so the text and its terminator fit in as many bytes as the input took.
        EXPECT_LT(std::strlen(ansi.block), input.size());
    }
}

TEST(TextCodec, NullInputGivesNoBufferAndKeepsTheSize) {
    std::size_t size = 99;
    // Address 1 is a marker that is never read through. It is set again before each call, so the
    // null found afterwards shows that the call itself wrote it.
    char* narrow = reinterpret_cast<char*>(1);
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    EXPECT_FALSE(FbxTextCodec::Utf8ToWide(nullptr, wide, &size));
    EXPECT_EQ(wide, nullptr);
    EXPECT_FALSE(FbxTextCodec::WideToUtf8(nullptr, narrow, &size));
    EXPECT_EQ(narrow, nullptr);
    narrow = reinterpret_cast<char*>(1);
    EXPECT_FALSE(FbxTextCodec::WideToAnsi(nullptr, narrow, &size));
    EXPECT_EQ(narrow, nullptr);
    wide = reinterpret_cast<char16_t*>(1);
    EXPECT_FALSE(FbxTextCodec::AnsiToWide(nullptr, wide, &size));
    EXPECT_EQ(wide, nullptr);
    narrow = reinterpret_cast<char*>(1);
    EXPECT_FALSE(FbxTextCodec::AnsiToUtf8(nullptr, narrow, &size));
    EXPECT_EQ(narrow, nullptr);
    narrow = reinterpret_cast<char*>(1);
    EXPECT_FALSE(FbxTextCodec::Utf8ToAnsi(nullptr, narrow, &size));
    EXPECT_EQ(narrow, nullptr);
    EXPECT_EQ(size, 99u);
}

TEST(TextCodec, FailedAllocationsGiveNoBufferAndLeakNothing) {
    const AnsiCodePageScope codePage(1252);
    ASSERT_TRUE(codePage.Ok());
    testing::ForEachFailedAllocation([] {
        std::size_t size = 5;
        Owned<char> utf8;
        // Two allocations can fail here, the temporary wide text and the result. Either way block
        // must be null and size must still be 5.
        if (FbxTextCodec::AnsiToUtf8("caf\xE9", utf8.block, &size)) {
            EXPECT_STREQ(utf8.block, "caf\xC3\xA9");
            EXPECT_EQ(size, 6u);
        } else {
            EXPECT_EQ(utf8.block, nullptr);
            EXPECT_EQ(size, 5u);
        }
        Owned<char> ansi;
        if (FbxTextCodec::Utf8ToAnsi("caf\xC3\xA9", ansi.block)) {
            EXPECT_STREQ(ansi.block, "caf\xE9");
        } else {
            EXPECT_EQ(ansi.block, nullptr);
        }
        Owned<char16_t> wide;
        if (!FbxTextCodec::Utf8ToWide("x", wide.block)) {
            EXPECT_EQ(wide.block, nullptr);
        }
    });
}

}  // namespace
}  // namespace rezida
