/*
 * Checks the owning string class: assignment, appending, search, slicing, tokens, number
 * formatting and raw access to its block. Empty strings share one static text and own no block, so
 * many tests look at pointers, Buffer() and allocation counts besides the characters. Tables of
 * cases start from a fresh string for each entry. Failing allocations are provoked through the
 * counting hooks, and most operations must then leave the old text, while AllocateRaw and
 * AssignChar leave the string empty. Blocks handed out by Detach or AllocateRaw belong to the
 * caller and go back through FbxMemoryHooks::Release.
 */
#include "foundation/strings/char_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/memory/memory_hooks.h"
#include "recording_hooks.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;
using testing::ForEachFailedAllocation;
using testing::RecordingHooks;

// A string's text as a std::string, for readable expectations.
std::string S(const FbxCharString& s) { return s.Text(); }

TEST(CharString, EmptyStringsShareOneTextAndAllocateNothing) {
    // Taken before the six strings are made, so a single allocation by any of these ways of
    // building an empty string is noticed.
    const std::uint64_t before = CountingHooks::Allocations();
    FbxCharString a;
    FbxCharString b = FbxCharString::FromText(nullptr);
    FbxCharString c = FbxCharString::FromCopy(a);
    FbxCharString d("");
    FbxCharString e = a.Concat(b);
    FbxCharString f = a + "";
    EXPECT_EQ(CountingHooks::Allocations(), before);
    for (const FbxCharString* s : {&a, &b, &c, &d, &e, &f}) {
        // Compares addresses, not characters: the six strings must point at the same text.
        EXPECT_EQ(s->Text(), a.Text());
        EXPECT_EQ(s->Length(), 0);
        EXPECT_TRUE(s->IsBlank());
        EXPECT_EQ(s->Text()[0], '\0');
    }
    EXPECT_EQ(a.Buffer(), nullptr);  // the shared text is never handed out for writing
    EXPECT_EQ(a.Detach(), nullptr);
}

TEST(CharString, AssignmentReusesAnEqualLengthBlockAndOtherwiseSizesExactly) {
    FbxCharString s("xyz");
    // Remembered to tell whether a later assignment kept the block or replaced it.
    const char* block = s.Text();
    {
        // Records the size of each allocation made in this scope, in order.
        RecordingHooks recorder;
        EXPECT_TRUE(s.AssignText("abc"));
        // "abc" is as long as "xyz", so the text is overwritten in place.
        EXPECT_EQ(s.Text(), block);
        EXPECT_TRUE(RecordingHooks::Sizes().empty());

        EXPECT_TRUE(s.AssignText("abcd"));
        EXPECT_EQ(S(s), "abcd");
        // Four characters and the terminator make 5 bytes, with no spare capacity.
        EXPECT_EQ(RecordingHooks::Sizes(), std::vector<std::size_t>{5});

        s.AppendText("ef");
        // "abcdef" needs 6 + 1 = 7 bytes. Growth is exact as well.
        EXPECT_EQ(RecordingHooks::Sizes(), (std::vector<std::size_t>{5, 7}));
        FbxCharString joined = s + "gh";
        // The sum takes one allocation of 8 + 1 = 9 bytes, with no temporary string for "gh".
        EXPECT_EQ(RecordingHooks::Sizes(), (std::vector<std::size_t>{5, 7, 9}));
        EXPECT_EQ(S(joined), "abcdefgh");
    }
    // joined has gone with its scope, while s still owns a block. Assigning an empty text must
    // give that block back.
    const std::size_t live = CountingHooks::LiveBlocks();
    EXPECT_TRUE(s.AssignText(""));
    EXPECT_EQ(CountingHooks::LiveBlocks(), live - 1);
    EXPECT_EQ(s.Buffer(), nullptr);

    // Takes a block again, so that assigning null can be seen to release it just as the empty text
    // did.
    s = "abc";
    EXPECT_TRUE(s.AssignText(nullptr));
    EXPECT_EQ(CountingHooks::LiveBlocks(), live - 1);
}

TEST(CharString, Construction) {
    EXPECT_EQ(S(FbxCharString::FromBytes("abcdef", 3)), "abc");
    // A null source or a count of zero or less gives an empty string, not an error.
    EXPECT_EQ(S(FbxCharString::FromBytes(nullptr, 3)), "");
    EXPECT_EQ(S(FbxCharString::FromBytes("abc", 0)), "");
    EXPECT_EQ(S(FbxCharString::FromBytes("abc", -1)), "");
    EXPECT_EQ(S(FbxCharString::FromRepeat('x', 3)), "xxx");
    EXPECT_EQ(S(FbxCharString::FromRepeat('x', 0)), "");
    EXPECT_EQ(S(FbxCharString::FromInt(-12)), "-12");
    // Written as a subtraction because 2147483648 does not fit in an int, so the smallest int
    // cannot be written as one literal.
    EXPECT_EQ(S(FbxCharString::FromInt(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(S(FbxCharString::FromFloat(1.5f)), "1.500000");
    // The largest float magnitude has 39 digits before the point. With sign, point and six
    // decimals the text is 47 characters long.
    EXPECT_EQ(S(FbxCharString::FromFloat(-3.4028235e38f)),
              "-340282346638528859811704183484516925440.000000");
    EXPECT_EQ(S(FbxCharString::FromDouble(0.125)), "0.125000");

    FbxCharString original("copy me");
    FbxCharString copy(original);
    EXPECT_NE(copy.Text(), original.Text());
    EXPECT_EQ(copy, original);
    FbxCharString moved(std::move(copy));
    EXPECT_EQ(S(moved), "copy me");
    EXPECT_TRUE(copy.IsBlank());  // NOLINT(bugprone-use-after-move): moved-from is empty
}

// A double whose "%f" text is longer than 49 characters is written whole.
TEST(CharString, LargeDoublesAreWrittenWhole) {
    // The first two are just over the limit: 1e42 has 43 digits, and the point and six decimals
    // make 50 characters. -1e41 reaches 50 with its sign.
    for (const double value : {1e42, -1e41, 1e300, -1.7976931348623157e308}) {
        SCOPED_TRACE(value);
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", value);  // the test runs in the "C" locale
        ASSERT_GT(std::strlen(expected), 49u);
        EXPECT_EQ(S(FbxCharString::FromDouble(value)), expected);
        FbxCharString s("x=");
        s.AppendDouble(value);
        EXPECT_EQ(S(s), std::string("x=") + expected);
        EXPECT_EQ(S(FbxCharString("y").ConcatDouble(value)), std::string("y") + expected);
        s.AssignDouble(value);
        EXPECT_EQ(S(s), expected);
    }
    // One sign, 309 digits, the point and six decimals make 317 characters, the longest text a
    // finite double needs here.
    EXPECT_EQ(FbxCharString::FromDouble(-1.7976931348623157e308).Length(), 317);
}

TEST(CharString, NumbersFollowTheClassicLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string restore = saved != nullptr ? saved : "C";
    bool comma = false;
    // Installed locales differ between systems, so several names are tried until one really uses a
    // comma as the decimal point.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            comma = true;
            break;
        }
    }
    // These checks run even when no such locale was found. The skip comes last and only reports
    // that the comma case was not exercised.
    EXPECT_EQ(S(FbxCharString::FromDouble(1.25)), "1.250000");
    EXPECT_EQ(S(FbxCharString("v").ConcatFloat(0.5f)), "v0.500000");
    char buffer[16];
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%.1f", 2.5), 3);
    EXPECT_STREQ(buffer, "2.5");
    // The locale belongs to the whole process and must be restored before GTEST_SKIP, which
    // returns from the test. The checks above are EXPECTs for the same reason: an ASSERT could
    // leave before this line.
    std::setlocale(LC_NUMERIC, restore.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a comma decimal separator installed";
}

TEST(CharString, AssignAndAppendVariants) {
    struct Case {
        const char* name;
        std::function<bool(FbxCharString&)> op;
        const char* expected;
    };
    // AssignBytes and AppendBytes take the count first and the text second, while the Prefix forms
    // take the text first. A prefix also ends at the terminator, so asking for 9 characters of
    // "wx" gives "wx".
    const Case cases[] = {
        {"AssignBytes", [](FbxCharString& s) { return s.AssignBytes(2, "xyz"); }, "xy"},
        {"AssignBytes 0", [](FbxCharString& s) { return s.AssignBytes(0, "xyz"); }, ""},
        {"Assign", [](FbxCharString& s) { return s.Assign(FbxCharString("q")); }, "q"},
        {"AssignPrefix", [](FbxCharString& s) { return s.AssignPrefix("wxyz", 2); }, "wx"},
        {"AssignPrefix long", [](FbxCharString& s) { return s.AssignPrefix("wx", 9); }, "wx"},
        {"AssignPrefix null", [](FbxCharString& s) { return s.AssignPrefix(nullptr, 9); }, ""},
        {"AssignInt", [](FbxCharString& s) { return s.AssignInt(42); }, "42"},
        {"AssignFloat", [](FbxCharString& s) { return s.AssignFloat(-0.25f); }, "-0.250000"},
        {"AssignChar", [](FbxCharString& s) { return s.AssignChar('z'); }, "z"},
        {"AppendBytes", [](FbxCharString& s) { return s.AppendBytes(2, "xyz"); }, "abxy"},
        {"AppendText", [](FbxCharString& s) { return s.AppendText("cd"); }, "abcd"},
        {"AppendText null", [](FbxCharString& s) { return s.AppendText(nullptr); }, "ab"},
        {"Append", [](FbxCharString& s) { return s.Append(FbxCharString("!")); }, "ab!"},
        {"AppendChar", [](FbxCharString& s) { return s.AppendChar('c'); }, "abc"},
        {"AppendChar zero", [](FbxCharString& s) { return s.AppendChar('\0'); }, "ab"},
        {"AppendPrefix", [](FbxCharString& s) { return s.AppendPrefix("cdef", 2); }, "abcd"},
        {"AppendPrefix stops at zero", [](FbxCharString& s) { return s.AppendPrefix("c", 5); },
         "abc"},
        // A null text or a count of 0 appends nothing and keeps the string.
        {"AppendPrefix null", [](FbxCharString& s) { return s.AppendPrefix(nullptr, 3); }, "ab"},
        {"AppendPrefix 0", [](FbxCharString& s) { return s.AppendPrefix("cd", 0); }, "ab"},
        {"AppendInt", [](FbxCharString& s) { return s.AppendInt(-7); }, "ab-7"},
        {"AppendFloat", [](FbxCharString& s) { return s.AppendFloat(2.0f); }, "ab2.000000"},
        {"operator+=", [](FbxCharString& s) { return (s += "c").AppendChar('d'); }, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh "ab" for each case shows whether the operation replaced the text or added to it.
        // Appending nothing still counts as success.
        FbxCharString s("ab");
        EXPECT_TRUE(c.op(s));
        EXPECT_EQ(S(s), c.expected);
    }
}

TEST(CharString, SourcesInsideTheStringItself) {
    FbxCharString s("abcdef");
    // The source lies in the string's own block. The length drops from 6 to 4, so a new block is
    // needed, and the tail must be copied before the old one is released.
    EXPECT_TRUE(s.AssignText(s.Text() + 2));
    EXPECT_EQ(S(s), "cdef");
    EXPECT_TRUE(s.AssignText(s.Text()));
    EXPECT_EQ(S(s), "cdef");
    // Appending its own text needs a larger block, so the characters must be read before the old
    // block goes away.
    EXPECT_TRUE(s.AppendText(s.Text()));
    EXPECT_EQ(S(s), "cdefcdef");
    // Offset 6 of "cdefcdef" points at its last two characters, "ef".
    EXPECT_TRUE(s.AppendBytes(2, s.Text() + 6));
    EXPECT_EQ(S(s), "cdefcdefef");
    EXPECT_TRUE(s.Append(s));
    EXPECT_EQ(S(s), "cdefcdefefcdefcdefef");
    // The count comes before the start: 3 characters from index 1 of "cdefcdef..." are "def".
    // Source and destination are the same string.
    EXPECT_TRUE(s.CopyRange(s, 3, 1));
    EXPECT_EQ(S(s), "def");
    const auto& same = s;
    s = same;
    EXPECT_EQ(S(s), "def");
}

TEST(CharString, Concatenation) {
    const FbxCharString ab("ab");
    // Each count goes with the text after it, so two characters of "xyz" and one of "q" are
    // joined.
    EXPECT_EQ(S(FbxCharString::JoinBuffers(2, "xyz", 1, "q")), "xyq");
    // Neither half adds anything: the first has a count of 0 and the second is null, although its
    // count is 1.
    EXPECT_EQ(S(FbxCharString::JoinBuffers(0, "xyz", 1, nullptr)), "");
    EXPECT_EQ(S(ab.Concat(ab)), "abab");
    EXPECT_EQ(S(ab.ConcatText(nullptr)), "ab");
    EXPECT_EQ(S(ab.ConcatChar('c')), "abc");
    EXPECT_EQ(S(ab.ConcatInt(3)), "ab3");
    EXPECT_EQ(S(ab.ConcatFloat(1.0f)), "ab1.000000");
    EXPECT_EQ(S(ab.PrefixChar('>')), ">ab");
    EXPECT_EQ(S(ab.PrefixText("x::")), "x::ab");
    EXPECT_EQ(S(ab.PrefixText(nullptr)), "ab");
    EXPECT_EQ(S(ab.PrefixInt(-1)), "-1ab");
    EXPECT_EQ(S(ab.PrefixFloat(0.5f)), "0.500000ab");
    // Text and single characters can stand on either side of a string, and the chain is evaluated
    // from left to right.
    EXPECT_EQ(S("<" + ab + '>' + ab), "<ab>ab");
    EXPECT_EQ(S('[' + ab + "]"), "[ab]");
}

TEST(CharString, Access) {
    const FbxCharString s("hello");
    EXPECT_EQ(s.Length(), 5);
    EXPECT_STREQ(s.TextAt(3), "lo");
    // An index equal to the length gives the terminator. A negative index gives an empty text too,
    // instead of a pointer before the block.
    EXPECT_STREQ(s.TextAt(5), "");
    EXPECT_STREQ(s.TextAt(-1), "");
    EXPECT_EQ(s.CharAt(0), 'h');
    EXPECT_EQ(s.CharAt(5), '\0');
    EXPECT_EQ(s.CharAt(-3), '\0');
    EXPECT_FALSE(s.IsBlank());
}

TEST(CharString, Comparison) {
    // order is the exact result expected from CompareText, -1, 0 or 1. The expectations for the
    // other comparisons are derived from it.
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"", nullptr, 0}, {"a", nullptr, 1}, {"abc", "abc", 0}, {"abc", "abd", -1},
        {"abc", "ab", 1}, {"B", "a", -1},    {"\xE9", "z", 1},  // bytes compare unsigned
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from null, so the trace prints a word in its place.
        SCOPED_TRACE(std::string(c.a) + " vs " + (c.b != nullptr ? c.b : "null"));
        const FbxCharString a(c.a);
        // A null text becomes an empty string, so comparing with the string b must agree with
        // comparing with the raw text.
        const FbxCharString b(c.b);
        EXPECT_EQ(a.CompareText(c.b), c.order);
        EXPECT_EQ(a.EqualsText(c.b), c.order == 0);
        EXPECT_EQ(a.DiffersText(c.b), c.order != 0);
        EXPECT_EQ(a.LessText(c.b), c.order < 0);
        EXPECT_EQ(a.LessOrEqualText(c.b), c.order <= 0);
        EXPECT_EQ(a.GreaterOrEqualText(c.b), c.order >= 0);
        EXPECT_EQ(a.GreaterText(c.b), c.order > 0);
        EXPECT_EQ(a.Equals(b), c.order == 0);
        EXPECT_EQ(a.Differs(b), c.order != 0);
        EXPECT_EQ(a.Less(b), c.order < 0);
        EXPECT_EQ(a.LessOrEqual(b), c.order <= 0);
        EXPECT_EQ(a.GreaterOrEqual(b), c.order >= 0);
        EXPECT_EQ(a.Greater(b), c.order > 0);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > c.b, c.order > 0);
        // The operands are reversed: the text is less than a exactly when a is greater than the
        // text.
        EXPECT_EQ(c.b<a, c.order> 0);  // text on the left
        EXPECT_EQ(c.b != a, c.order != 0);
    }
    const FbxCharString model("Model");
    EXPECT_EQ(model.CompareTextNoCase("MODEL"), 0);
    // Folded, both start with "mode", and 'l' sorts before 'm'. Only the sign is checked here.
    EXPECT_LT(model.CompareTextNoCase("modem"), 0);
    EXPECT_GT(model.CompareTextNoCase(nullptr), 0);
    EXPECT_NE(FbxCharString("\xC9").CompareTextNoCase("\xE9"), 0);  // only ASCII letters fold
}

TEST(CharString, Search) {
    const FbxCharString hello("hello");
    EXPECT_EQ(hello.FindChar('l'), 2);
    // The start index itself is included in the search. The two 'l' are at 2 and 3, so starting at
    // 4 finds none.
    EXPECT_EQ(hello.FindChar('l', 3), 3);
    EXPECT_EQ(hello.FindChar('l', 4), -1);
    // A start beyond the end finds nothing and is not pulled back into range.
    EXPECT_EQ(hello.FindChar('h', 99), -1);
    // The terminator is not part of the text and cannot be found.
    EXPECT_EQ(hello.FindChar('\0'), -1);
    EXPECT_EQ(hello.FindLastChar('l'), 3);
    EXPECT_EQ(hello.FindLastChar('z'), -1);
    // Gives the first position holding any of the characters: 'l' at 2 comes before 'o' at 4,
    // whatever their order in the set.
    EXPECT_EQ(hello.FindAnyOf("ol", 0), 2);
    EXPECT_EQ(hello.FindAnyOf("ho", 1), 4);
    EXPECT_EQ(hello.FindAnyOf(nullptr, 0), -1);
    EXPECT_EQ(hello.FindAnyOf("", 0), -1);
    EXPECT_EQ(hello.FindText("lo"), 3);
    EXPECT_EQ(hello.FindText("l", 3), 3);
    // A null text gives 0 whatever the start is, while an empty text is found at the start itself.
    EXPECT_EQ(hello.FindText(nullptr, 2), 0);
    EXPECT_EQ(hello.FindText("", 2), 2);
    EXPECT_EQ(hello.FindText("lo", 99), -1);
    EXPECT_EQ(FbxCharString("abc").FindText("zz"), -1);
    EXPECT_TRUE(FbxCharString::ContainsChar('|', "a|b"));
    EXPECT_FALSE(FbxCharString::ContainsChar('c', "a|b"));
    EXPECT_FALSE(FbxCharString::ContainsChar('\0', "a|b"));
    EXPECT_FALSE(FbxCharString::ContainsChar('a', nullptr));
}

TEST(CharString, Substrings) {
    const FbxCharString hello("hello");
    // The start comes first and the count second. A count that runs past the end is cut to what is
    // left.
    EXPECT_EQ(S(hello.Slice(2, 10)), "llo");
    EXPECT_EQ(S(hello.Slice(1, 2)), "el");
    EXPECT_EQ(S(hello.Slice(1, 0)), "");
    EXPECT_EQ(S(hello.Slice(6, 1)), "");
    EXPECT_EQ(S(hello.SliceFrom(3)), "lo");
    EXPECT_EQ(S(hello.SliceFrom(9)), "");
    // A negative start gives an empty string, not the whole text.
    EXPECT_EQ(S(hello.SliceFrom(-1)), "");
    EXPECT_EQ(S(hello.Head(2)), "he");
    EXPECT_EQ(S(hello.Head(0)), "");
    EXPECT_EQ(S(hello.Head(-2)), "");
    // Asking for more characters than there are gives the whole string.
    EXPECT_EQ(S(FbxCharString("abc").Tail(10)), "abc");
    EXPECT_EQ(S(hello.Tail(2)), "lo");
    EXPECT_EQ(S(hello.Tail(0)), "");

    // Filled again before each call, so an empty result shows that CopyRange really cleared the
    // destination, even when it refuses the range.
    FbxCharString out("stale");
    EXPECT_TRUE(hello.CopyRange(out, 3, 5));  // start at the length is allowed
    EXPECT_EQ(S(out), "");
    out = "stale";
    // Index 6 lies beyond the length of 5 and is refused, although the count of 1 is valid.
    EXPECT_FALSE(hello.CopyRange(out, 1, 6));
    EXPECT_EQ(S(out), "");
    out = "stale";
    // A negative count is refused even though the start is valid.
    EXPECT_FALSE(hello.CopyRange(out, -1, 0));
    EXPECT_EQ(S(out), "");
}

TEST(CharString, CaseAndCharacterEdits) {
    FbxCharString s("a-b-c");
    EXPECT_TRUE(s.SwapChars('-', '_'));
    EXPECT_EQ(S(s), "a_b_c");
    // The result tells whether anything was replaced, and no '-' is left after the first call.
    EXPECT_FALSE(s.SwapChars('-', '_'));
    FbxCharString empty;
    EXPECT_FALSE(empty.SwapChars('a', 'b'));
    // Only ASCII letters change case. The byte \xE9 stays as it is.
    EXPECT_EQ(S(FbxCharString("Mixed 9\xE9").UpperCopy()), "MIXED 9\xE9");
    EXPECT_EQ(S(FbxCharString("Mixed 9\xC9").LowerCopy()), "mixed 9\xC9");
}

TEST(CharString, TrimmedCopy) {
    // Mode 0 trims the end, mode 1 the start and mode 2 both, and the 7 in the table acts like 2.
    // A character of '\0' stands for whitespace, including tab, line feed, carriage return,
    // vertical tab and form feed.
    struct Case {
        const char* text;
        int mode;
        char character;
        const char* expected;
    };
    const Case cases[] = {
        {"  a b  ", 0, '\0', "  a b"},
        {"  a b  ", 1, '\0', "a b  "},
        {"  a b  ", 2, '\0', "a b"},
        {"\t\n a \r\v\f", 7, '\0', "a"},
        {"xxaxx", 2, 'x', "a"},
        {"xxaxx", 0, 'x', "xxa"},
        {"xxxx", 2, 'x', ""},
        {"    ", 0, '\0', ""},
        {"", 2, '\0', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(FbxCharString(c.text).TrimmedCopy(c.mode, c.character)), c.expected);
    }
}

TEST(CharString, PadTo) {
    // Mode 0 pads on the right, mode 1 on the left and mode 2 on both sides, with an odd character
    // going right: "ab" to width 5 needs three dots, one before and two after. A width below the
    // length cuts the end off in these modes, and the unknown mode 9 leaves the text alone.
    struct Case {
        const char* text;
        int mode;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"ab", 2, 5, ".ab.."}, {"ab", 2, 4, ".ab."}, {"ab", 0, 4, "ab.."}, {"ab", 1, 4, "..ab"},
        {"ab", 0, 1, "a"},     {"ab", 1, 1, "a"},    {"ab", 2, 1, "a"},    {"ab", 9, 5, "ab"},
        {"ab", 0, 0, ""},      {"", 1, 3, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(S(FbxCharString(c.text).PadTo(c.mode, c.width, '.')), c.expected);
    }
}

TEST(CharString, Replacement) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
        bool replaced;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds two "aa". A null
    // replacement removes the match, and a null or empty search text replaces nothing.
    const Case every[] = {
        {"aXbXc", "X", "--", "a--b--c", true},
        {"aaa", "a", "aa", "aaaaaa", true},  // inserted text is not searched again
        {"abab", "ab", "", "", true},
        {"abab", "ab", nullptr, "", true},
        {"aaaa", "aa", "b", "bb", true},
        {"X", "X", "Y", "Y", true},  // a lone occurrence at position 0 counts as replaced
        {"abc", "z", "y", "abc", false},
        {"abc", "", "y", "abc", false},
        {"abc", nullptr, "y", "abc", false},
    };
    for (const Case& c : every) {
        SCOPED_TRACE(std::string(c.text) + " / " + (c.search != nullptr ? c.search : "null"));
        FbxCharString s(c.text);
        EXPECT_EQ(s.ReplaceEvery(c.search, c.replacement), c.replaced);
        EXPECT_EQ(S(s), c.expected);
    }

    FbxCharString s("one two one two");
    // Passed by reference: the search starts here, and after a replacement it points just behind
    // the inserted text.
    int position = 0;
    EXPECT_TRUE(s.ReplaceFirstFrom("two", "2", position));
    EXPECT_EQ(S(s), "one 2 one two");
    // "two" began at 4 and its replacement is one character long, so the next search starts at 4 +
    // 1 = 5.
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(s.ReplaceFirstFrom("one", "1", position));
    EXPECT_EQ(S(s), "one 2 1 two");
    // "one" was found at 6 and replaced by one character, which gives 7.
    EXPECT_EQ(position, 7);
    // The "one" at index 0 lies before the position and is not seen. A failed search leaves the
    // position alone.
    EXPECT_FALSE(s.ReplaceFirstFrom("one", "1", position));
    EXPECT_EQ(position, 7);
    // Without a start argument the search begins at 0, and a null replacement removes the match.
    EXPECT_TRUE(s.ReplaceFirstAt("one", nullptr));
    EXPECT_EQ(S(s), " 2 1 two");
    EXPECT_FALSE(s.ReplaceFirstAt("two", "", 99));
    // The match covers the whole text. With nothing left the string gives up its block, so
    // Buffer() is null.
    EXPECT_TRUE(s.ReplaceFirstAt(" 2 1 two", ""));
    EXPECT_EQ(s.Buffer(), nullptr);
}

TEST(CharString, Tokens) {
    const FbxCharString s(" a,,b ");
    // Runs of separators count as one and those at the ends are ignored, so " a,,b " has two
    // tokens and no empty ones.
    EXPECT_EQ(s.CountTokens(" ,"), 2);
    EXPECT_EQ(S(s.TokenAt(0, " ,")), "a");
    EXPECT_EQ(S(s.TokenAt(1, " ,")), "b");
    EXPECT_EQ(S(s.TokenAt(2, " ,")), "");
    EXPECT_EQ(S(s.TokenAt(-1, " ,")), "");
    EXPECT_EQ(FbxCharString("").CountTokens(","), 0);
    EXPECT_EQ(FbxCharString(",,,").CountTokens(","), 0);
    EXPECT_EQ(FbxCharString("a|b|c").CountTokens("|"), 3);
    EXPECT_EQ(S(FbxCharString("a|bc|d").TokenAt(1, "|")), "bc");
    // Without separators the whole text is one token.
    EXPECT_EQ(FbxCharString("a b").CountTokens(nullptr), 1);
    EXPECT_EQ(S(FbxCharString("a b").TokenAt(0, nullptr)), "a b");
}

// Walking with NextToken yields exactly TokenAt's tokens, in order, and then
// stays at the end with empty tokens.
TEST(CharString, NextTokenWalksTheTokensOfTokenAt) {
    const struct {
        const char* text;
        const char* separators;
    } cases[] = {{" a,,b ", " ,"}, {"", ","}, {",,,", ","}, {"a|bc|d", "|"},
                 {"a b", nullptr}, {"~one~~two~", "~"}, {"x", "~"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FbxCharString s(c.text);
        // NextToken moves this forward with each call, so it must start at 0 and be carried
        // unchanged from one call to the next.
        int position = 0;
        const int count = s.CountTokens(c.separators);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(S(s.NextToken(c.separators, position)), S(s.TokenAt(i, c.separators)));
        }
        EXPECT_EQ(S(s.NextToken(c.separators, position)), "");
        // The failed call also passes over trailing separators: for " a,,b " the position ends at
        // 6, the full length, not at 5 behind the 'b'.
        EXPECT_EQ(position, s.Length());
        EXPECT_EQ(S(s.NextToken(c.separators, position)), "");
    }
}

TEST(CharString, AllocateRawDetachAndSwap) {
    FbxCharString s("old");
    const char* oldText = s.Text();
    char* old = nullptr;
    // Gives the string a new block for 3 characters and hands the old one to the caller, who has
    // to release it.
    ASSERT_TRUE(s.AllocateRaw(3, &old));
    EXPECT_EQ(old, oldText);
    EXPECT_STREQ(old, "old");
    FbxMemoryHooks::Release(old);
    ASSERT_NE(s.Buffer(), nullptr);
    // The terminator is already in place, so copying exactly three characters completes the text.
    EXPECT_EQ(s.Buffer()[3], '\0');
    std::memcpy(s.Buffer(), "new", 3);
    EXPECT_EQ(S(s), "new");

    ASSERT_TRUE(s.AllocateRaw(0, &old));  // hands the block out, string empty
    EXPECT_STREQ(old, "new");
    EXPECT_EQ(s.Buffer(), nullptr);
    FbxMemoryHooks::Release(old);
    // The string owned no block this time, so there is nothing to hand out and old becomes null.
    ASSERT_TRUE(s.AllocateRaw(0, &old));
    EXPECT_EQ(old, nullptr);

    s = "gone";
    EXPECT_FALSE(s.AllocateRaw(-1));  // frees the block itself
    EXPECT_TRUE(s.IsBlank());
    EXPECT_TRUE(s.AllocateRaw(2));
    std::memcpy(s.Buffer(), "ok", 2);
    EXPECT_EQ(S(s), "ok");

    // Ownership of the block passes to the caller and the string is left empty.
    char* detached = s.Detach();
    EXPECT_STREQ(detached, "ok");
    EXPECT_TRUE(s.IsBlank());
    FbxMemoryHooks::Release(detached);

    FbxCharString a("a");
    FbxCharString b("bb");
    const char* aText = a.Text();
    swap(a, b);
    EXPECT_EQ(S(a), "bb");
    // The blocks change owners without being copied: b now holds the very text that a had.
    EXPECT_EQ(b.Text(), aText);
}

TEST(CharString, FailedAllocationsInAllocateRawAndAssignCharLeaveTheStringEmpty) {
    FbxCharString s("before");
    char* old = nullptr;
    // Armed only after the string was built, so the failure hits the allocation inside
    // AllocateRaw.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(s.AllocateRaw(4, &old));
    EXPECT_TRUE(CountingHooks::FailureDelivered());
    EXPECT_TRUE(s.IsBlank());
    EXPECT_STREQ(old, "before");  // the old block was handed out all the same
    FbxMemoryHooks::Release(old);

    s = "before";
    // Must come after the assignment above, which needs a working allocation of its own.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(s.AssignChar('c'));
    EXPECT_TRUE(CountingHooks::FailureDelivered());
    EXPECT_TRUE(s.IsBlank());
}

// Every growing operation either completes or leaves the string as it was.
TEST(CharString, FailedAllocationsLeaveTheStringUnchanged) {
    using Op = std::function<bool(FbxCharString&)>;
    // done is the text expected when the operation succeeds. Two cases read from the string's own
    // block and one copies a range onto itself, so a failure there must not have damaged the
    // source either.
    const struct {
        const char* name;
        Op op;
        const char* done;
    } cases[] = {
        {"AssignText", [](FbxCharString& s) { return s.AssignText("longer text"); }, "longer text"},
        {"AssignInt", [](FbxCharString& s) { return s.AssignInt(12345); }, "12345"},
        {"AppendText", [](FbxCharString& s) { return s.AppendText("++"); }, "start++"},
        {"AppendDouble", [](FbxCharString& s) { return s.AppendDouble(1.0); }, "start1.000000"},
        {"Append self", [](FbxCharString& s) { return s.Append(s); }, "startstart"},
        {"Assign own tail", [](FbxCharString& s) { return s.AssignText(s.Text() + 2); }, "art"},
        {"ReplaceEvery", [](FbxCharString& s) { return s.ReplaceEvery("t", "TT"); }, "sTTarTT"},
        {"ReplaceFirstAt", [](FbxCharString& s) { return s.ReplaceFirstAt("ar", "-"); }, "st-t"},
        {"CopyRange", [](FbxCharString& s) { return s.CopyRange(s, 2, 1); }, "ta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForEachFailedAllocation([&] {
            FbxCharString s("start");
            // The constructor cannot report a failure and leaves the string blank, so such a round
            // has nothing to test.
            if (s != "start") return;  // the failure hit the set-up
            const bool ok = c.op(s);
            // The result and the text must agree: true with the finished text or false with the
            // untouched one, never a partly changed string.
            EXPECT_EQ(S(s), ok ? c.done : "start");
        });
    }
    ForEachFailedAllocation([] {
        const FbxCharString s("start");
        if (s != "start") return;
        const FbxCharString copy(s);
        // Functions that return a string have no success flag. A blank result is how a failed
        // allocation shows, and a partial text is not accepted.
        EXPECT_TRUE(copy.IsBlank() || copy == s);
        const FbxCharString joined = s + "!";
        EXPECT_TRUE(joined.IsBlank() || joined == "start!");
        const FbxCharString padded = s.PadTo(FbxCharString::PadBoth, 9, '*');
        // Width 9 leaves four characters to add to "start", two on each side.
        EXPECT_TRUE(padded.IsBlank() || padded == "**start**");
    });
}

TEST(CharString, FormatToBufferCutsSafely) {
    char buffer[8];
    // Fills the buffer with a marker so that a write beyond the given size can be seen.
    std::memset(buffer, '#', sizeof buffer);
    // "tmp12" needs 6 bytes with its terminator. With 5 it is cut to four characters, still
    // terminated, and reported as -1.
    EXPECT_EQ(FormatToBuffer(buffer, 5, "tmp%d", 12), -1);
    EXPECT_STREQ(buffer, "tmp1");
    EXPECT_EQ(buffer[5], '#');
    // Four characters and the terminator fill the 5 bytes exactly, so the length is returned.
    EXPECT_EQ(FormatToBuffer(buffer, 5, "tmp%d", 1), 4);
    EXPECT_STREQ(buffer, "tmp1");
    EXPECT_EQ(FormatToBuffer(buffer, 0, "x"), -1);
    // A size of 0 leaves no room even for a terminator, so the earlier text must still be there.
    EXPECT_EQ(buffer[0], 't');
    EXPECT_EQ(FormatToBuffer(nullptr, 8, "x"), -1);
    // A null format fails as well, but the buffer is left holding an empty text instead of its old
    // contents.
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace rezida
