// The flag letters of property records, decoded once for the FBX 6 and
// FBX 7 property blocks and the FBX 7 pose nodes.
#include <gtest/gtest.h>

#include <string>

#include "fileio/fields/property_values.h"
#include "foundation/strings/char_string.h"

namespace rezida {
namespace {

struct LettersCase {
    const char* letters;
    bool animatable, animated, userDefined, hidden, attribute;
    std::uint32_t lockLevel, muteLevel;
};

TEST(FlagLettersTest, DecodeEveryLetterWhereverItStands) {
    const LettersCase cases[] = {
        {"", false, false, false, false, false, 0, 0},
        {"A+UHN", true, true, true, true, true, 0, 0},
        {"x UzA", true, false, true, false, false, 0, 0},
        {"L", false, false, false, false, false, 15, 0},
        {"AL0", true, false, false, false, false, 15, 0},
        {"L9M1", false, false, false, false, false, 9, 1},
        {"LaMe", false, false, false, false, false, 10, 14},
        {"LfMA", true, false, false, false, false, 15, 15},
        {"L2L3", false, false, false, false, false, 2, 0},
        {"LM5H", false, false, false, true, false, 15, 5},
    };
    for (const LettersCase& c : cases) {
        const FbxFlagLetters flags = FbxDecodeFlagLetters(c.letters);
        EXPECT_EQ(flags.animatable, c.animatable) << c.letters;
        EXPECT_EQ(flags.animated, c.animated) << c.letters;
        EXPECT_EQ(flags.userDefined, c.userDefined) << c.letters;
        EXPECT_EQ(flags.hidden, c.hidden) << c.letters;
        EXPECT_EQ(flags.attribute, c.attribute) << c.letters;
        EXPECT_EQ(flags.lockLevel, c.lockLevel) << c.letters;
        EXPECT_EQ(flags.muteLevel, c.muteLevel) << c.letters;
    }
}

// The check that lets a record skip its flag edits: it must see every
// letter and both levels, and nothing else of the property's flags.
TEST(FlagLettersTest, HeldOnlyWhenTheFlagsSayWhatTheLettersSay) {
    const struct {
        std::uint32_t flags;
        const char* letters;
        bool held;
    } cases[] = {
        {0x0, "", true},
        {0x2, "A", true},
        {0x0, "A", false},
        {0x2, "", false},
        {0x2 | 0x4 | 0x10 | 0x20, "A+UH", true},
        {0x2 | 0x4 | 0x10, "A+UH", false},
        {0x4 | 0x10 | 0x20, "+UH", true},
        {0x10 | 0x20, "+UH", false},
        // Flags no letter speaks of (read from file, others) do not count.
        {0x2 | 0x8 | 0x1, "A", true},
        {0x8 | 0x40000, "", true},
        // The 'N' letter belongs to the reader, not to the property.
        {0x0, "N", true},
        // Lock and mute levels compare whole.
        {0x780, "L", true},
        {0x080, "L1", true},
        {0x100, "L1", false},
        {0x780, "L0", true},
        {0x780, "", false},
        {0x2 | (9u << 7) | (14u << 11), "AL9Me", true},
        {0x2 | (9u << 7) | (13u << 11), "AL9Me", false},
        {(15u << 11), "M", true},
        {(15u << 11), "L", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxFlagLettersHeld(c.flags, FbxDecodeFlagLetters(c.letters)), c.held)
            << c.letters << " over 0x" << std::hex << c.flags;
    }
}

// A record's names must outlive the buffer they were read from, which the
// next read of a binary record overwrites: short texts, long ones and those
// at the edge of the room kept on the stack.
TEST(RecordTextTest, KeepsItsTextWhenTheSourceIsReused) {
    for (const std::size_t length : {0u, 1u, 62u, 63u, 64u, 65u, 300u}) {
        std::string source(length, 'n');
        if (length > 0) source.front() = 'A';
        if (length > 1) source.back() = 'Z';
        const std::string expected = source;
        const FbxRecordText text(source.c_str());
        source.assign(length, '#');
        EXPECT_EQ(std::string(text.Text()), expected) << length;
        EXPECT_EQ(text.IsBlank(), length == 0) << length;
    }
}

}  // namespace
}  // namespace rezida
