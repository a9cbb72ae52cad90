/*
 * Pins the texts that names take on the way into an FBX file and back out, with exact expected
 * results in both directions. The first tests work on single names: suffixes that make a name
 * unique or record its letter case, and escapes for characters a name may not hold. The round
 * trips hand the encoded text straight to the decoder, so both sides have to agree on the format.
 * The last two tests run the FBX 6 rule over the members of a scene, after a read and before a
 * write. That rule remembers the names it has given out until Clear, so the order of rows and
 * objects matters when encoding.
 */
#include "fileio/fbx5_6/shared/name_clash_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "foundation/containers/name_record.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"

namespace rezida {
namespace {

TEST(NameClashRuleTest, DecodesUniqueAndCaseSuffixes) {
    // In a mask, bit 0 stands for the first character; lu raises the marked letters and ul lowers
    // them. So "abc" with lu5 (bits 0 and 2) and "ABC" with ul2 (bit 1) both give "AbC". Brackets
    // count as a unique suffix only when they are empty or hold digits alone. The last row stays
    // "AB", which is not what lu3 followed by ul1 would give ("aB").
    const struct {
        const char* name;
        const char* decoded;
    } cases[] = {
        {"Cube_ncl1_3", "Cube"},
        {"Cube(12)", "Cube"},
        {"Cube(1a)", "Cube(1a)"},
        {"Lamp()", "Lamp"},
        {"Lamp(x)", "Lamp(x)"},
        {"Name_ncl1_", "Name"},
        {"Arm_ncl1_2_ncl2_ul1", "arm"},
        {"abc_ncl2_lu5", "AbC"},
        {"ABC_ncl2_ul2", "AbC"},
        {"a_ncl2_ul0", "a"},
        {"Plain", "Plain"},
        // Hostile masks: bit 31 written as a negative number, bits past the
        // name, huge and non-numeric texts; nothing outside the name changes.
        {"ab_ncl2_lu-2147483648", "ab"},
        {"ab_ncl2_lu4294967295", "AB"},
        {"ab_ncl2_ul99999999999999999999", "ab"},
        {"AB_ncl2_ulxyz", "AB"},
        {"AB_ncl2_lu3ul1", "AB"},
    };
    FbxNameClashRuleV6 rule;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        FbxNameRecord record(entry.name);
        const bool changed = rule.DecodeName(record);
        EXPECT_EQ(std::string(record.CurrentName().Text()), entry.decoded);
        // The return value has to tell a real change from none: "Cube(12)" reports true, while
        // "Cube(1a)" and "Plain" come back untouched and report false.
        EXPECT_EQ(changed, std::string(entry.name) != entry.decoded ||
                               std::string(entry.name).find("_ncl") != std::string::npos);
    }
}

TEST(NameClashRuleTest, StripKeepsTheCaseSuffixForTheDecode) {
    FbxCharString text("Arm_ncl1_2_ncl2_ul1");
    // The unique suffix sits in the middle, so only "_ncl1_2" may be cut. Cutting to the end of
    // the text would lose ul1, and "Arm" could no longer become "arm".
    EXPECT_TRUE(FbxNameClashRule::StripUniqueSuffix(text));
    EXPECT_STREQ(text.Text(), "Arm_ncl2_ul1");
}

// The names the writing side makes decode to what was encoded.
TEST(NameClashRuleTest, EncodedNamesDecodeBack) {
    struct Case {
        const char* name;
        const char* encoded;  // null: "SCENE" with a counter's value
        const char* nameSpace;
    };
    // The rows run in order against one writer, and each depends on those before it. "cube" does
    // not clash with "Cube", since case counts. "Arm_ncl1_1" is registered as it stands, so the
    // second "Arm" skips count 1 and gets 2. The name space is what precedes the last colon, and
    // it stays part of the encoded text.
    const Case cases[] = {
        {"Cube", "Cube", ""},
        {"Cube", "Cube_ncl1_1", ""},
        {"Cube", "Cube_ncl1_2", ""},
        {"cube", "cube", ""},
        // Taken by an earlier name: the count moves past it.
        {"Arm_ncl1_1", "Arm_ncl1_1", ""},
        {"Arm", "Arm", ""},
        {"Arm", "Arm_ncl1_2", ""},
        {"ns:inner:Leg", "ns:inner:Leg", "ns:inner"},
        {"ns:inner:Leg", "ns:inner:Leg_ncl1_1", "ns:inner"},
        {"Scene", nullptr, ""},
        {"sCeNe", nullptr, ""},
    };
    // The writer lives across the whole table because its memory of earlier names is what is
    // tested; a new one per row would never add a count.
    FbxNameClashRuleV6 writer;
    FbxNameClashRuleV6 reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxNameRecord record(c.name);
        const bool changed = writer.EncodeName(record, false);
        const std::string encoded = record.CurrentName().Text();
        if (c.encoded != nullptr) {
            EXPECT_EQ(encoded, c.encoded);
        } else {
            // With a start position of 0, rfind can match only at the front, so this is a prefix
            // test. "Scene" gets a suffix on its first use in any letter case; the number after it
            // is left open.
            EXPECT_EQ(encoded.rfind(std::string(c.name) + "_ncl1_", 0), 0u) << encoded;
        }
        EXPECT_EQ(changed, encoded != c.name);
        EXPECT_STREQ(record.NameSpace().Text(), c.nameSpace);
        // A name that already looks encoded cannot make the round trip: "Arm_ncl1_1" is written
        // unchanged but would be read back as "Arm".
        if (std::string(c.name).find("_ncl") == std::string::npos) {
            FbxNameRecord read(encoded.c_str());
            (void)reader.DecodeName(read);
            EXPECT_STREQ(read.CurrentName().Text(), c.name);
        }
    }
    // Kept when asked, and only by the FBX 6 rule; forgotten after Clear.
    FbxNameRecord kept("SCENE");
    EXPECT_FALSE(writer.EncodeName(kept, true));
    EXPECT_STREQ(kept.CurrentName().Text(), "SCENE");
    FbxNameClashRuleV5 older;
    FbxNameRecord plain("Scene");
    EXPECT_FALSE(older.EncodeName(plain, false));
    // "Cube" was given out three times above, so it comes back without a suffix only if Clear
    // really drops the remembered names.
    writer.Clear();
    FbxNameRecord again("Cube");
    EXPECT_FALSE(writer.EncodeName(again, false));
}

TEST(NameClashRuleTest, CaseSuffixesDecodeToTheName) {
    // The result is the other name plus masks that turn it back into the first. For "aBc" against
    // "AbC", characters 0 and 2 must be lowered (1 + 4 = 5) and character 1 raised (2), hence
    // "ul5lu2". Equal names get an empty mask. Names that differ in length, or in more than letter
    // case, are refused.
    const struct {
        const char* name;
        const char* other;
        const char* encoded;  // null: refused
    } cases[] = {
        {"AbC", "abc", "abc_ncl2_lu5"},
        {"AbC", "ABC", "ABC_ncl2_ul2"},
        {"aBc", "AbC", "AbC_ncl2_ul5lu2"},
        {"Same", "Same", "Same_ncl2_"},
        {"a1", "A1", "A1_ncl2_ul1"},
        {"ab", "abc", nullptr},
        {"ab", "ac", nullptr},
        {"1b", "2b", nullptr},
        // Bit 31 is written as a negative number, which the read side takes.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaA", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_ncl2_lu-2147483648"},
        // A mask has no bit for the 33rd character.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaA", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.other);
        FbxCharString text(c.name);
        const bool encoded = FbxNameClashRule::EncodeCaseSuffix(text, c.other);
        EXPECT_EQ(encoded, c.encoded != nullptr);
        if (c.encoded == nullptr) {
            // A refusal must leave the text as it was, with no half-written suffix.
            EXPECT_STREQ(text.Text(), c.name);
            continue;
        }
        EXPECT_STREQ(text.Text(), c.encoded);
        EXPECT_TRUE(FbxNameClashRule::DecodeCaseSuffix(text));
        EXPECT_STREQ(text.Text(), c.name);
    }
}

TEST(NameClashRuleTest, EscapesDecodeBack) {
    // Mode 1 escapes byte by byte with three decimal digits, mode 0 by wide character with five
    // hexadecimal ones. The é is the two bytes 195 and 169 in UTF-8, so it takes two codes in mode
    // 1 but the single code 000E9 in mode 0. The letter rule touches only the first character, and
    // a character listed as allowed passes even there, as "_x" shows.
    const struct {
        const char* name;
        bool firstMustBeLetter;
        const char* allowed;
        int mode;
        const char* escaped;
    } cases[] = {
        {"Plain9", true, "", 1, "Plain9"},
        {"Two words", false, "", 1, "TwoFBXASC032words"},
        {"Two words", false, " ", 1, "Two words"},
        {"9lives", true, "", 1, "FBXASC057lives"},
        {"9lives", false, "", 1, "9lives"},
        {"_x", true, "_", 1, "_x"},
        {"caf\xc3\xa9", false, "", 1, "cafFBXASC195FBXASC169"},
        {"caf\xc3\xa9", false, "", 0, "cafFBXCHR000E9"},
        {"a-b.c", false, ".", 0, "aFBXCHR0002Db.c"},
        {"1a", true, "", 0, "FBXCHR00031a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FbxCharString text(c.name);
        const bool escaped = c.mode == 1
                                 ? FbxNameClashRule::EscapeName(text, c.firstMustBeLetter, c.allowed)
                                 : FbxNameClashRule::EscapeNameWide(text, c.firstMustBeLetter,
                                                                    c.allowed, c.mode);
        EXPECT_STREQ(text.Text(), c.escaped);
        EXPECT_EQ(escaped, std::string(c.name) != c.escaped);
        EXPECT_EQ(FbxNameClashRule::UnescapeName(text), escaped);
        EXPECT_STREQ(text.Text(), c.name);
    }
}

TEST(NameClashRuleTest, UnescapeDecodesTheKindMetFirstAndLeavesBadCodes) {
    // Only the kind of code found first is decoded, so the FBXCHR code in the first row stays. In
    // the third row 067 gives "C", which completes "FBXASC065", and that gives "A". The rest are
    // kept as they are: a zero code, 999 beyond a byte, too few digits, wrong digits, and 10000
    // beyond a 16-bit unit.
    const struct {
        const char* text;
        const char* unescaped;
    } cases[] = {
        {"aFBXASC032bFBXCHR00041", "a bFBXCHR00041"},
        {"FBXCHR00041FBXCHR00042", "AB"},
        // A decoded byte that completes a code before it.
        {"FBXASFBXASC067065", "A"},
        {"FBXASC000x", "FBXASC000x"},
        {"FBXASC999x", "FBXASC999x"},
        {"FBXASC03", "FBXASC03"},
        {"FBXASC0a2", "FBXASC0a2"},
        {"FBXCHR0000G", "FBXCHR0000G"},
        {"FBXCHR10000", "FBXCHR10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FbxCharString text(c.text);
        // True is expected even for rows whose text stays the same, so the result tells that a
        // code marker was found, not that anything was decoded.
        EXPECT_TRUE(FbxNameClashRule::UnescapeName(text));
        EXPECT_STREQ(text.Text(), c.unescaped);
    }
    FbxCharString plain("Plain");
    EXPECT_FALSE(FbxNameClashRule::UnescapeName(plain));
    EXPECT_EQ(FbxNameClashRule::FindWideUnit(u"abc", u'c'), 2);
    EXPECT_EQ(FbxNameClashRule::FindWideUnit(u"abc", u'd'), -1);
    EXPECT_EQ(FbxNameClashRule::FindWideUnit(nullptr, u'a'), -1);
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need the fixture's
// manager get a suite of their own.
class NameClashSceneTest : public testing::Fbx7Test {};

TEST_F(NameClashSceneTest, ResolveAfterReadDecodesTheTenClassesAndEmptiesTheirNameSpaces) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    // One concrete class for each of the ten.
    const FbxClassSlot slots[] = {
        FbxClassSlot::Node,         FbxClassSlot::Null,        FbxClassSlot::Pose,
        FbxClassSlot::GlobalSettings, FbxClassSlot::SurfacePhong, FbxClassSlot::FileTexture,
        FbxClassSlot::Video,        FbxClassSlot::Skin,        FbxClassSlot::Cluster,
        FbxClassSlot::ConstraintPosition,
    };
    // Returns null on failure instead of asserting, because the ASSERT macros work only in
    // functions that return void. The name space is set by hand so that there is something to
    // empty.
    const auto make = [&](FbxClassSlot slot, const char* name) -> FbxObject* {
        FbxObject* object = manager->MakeObject(FbxClassTable::Id(slot), name, nullptr, nullptr);
        if (object == nullptr || !scene->AddMember(object)) return nullptr;
        object->SetNameSpace(FbxCharString("ns:inner"));
        return object;
    };
    std::vector<FbxObject*> decoded;
    for (const FbxClassSlot slot : slots) {
        SCOPED_TRACE(static_cast<int>(slot));
        FbxObject* object = make(slot, "Arm_ncl1_2_ncl2_ul1");
        ASSERT_NE(object, nullptr);
        decoded.push_back(object);
    }
    // An animation stack is not among the ten classes, so its suffix and its name space must both
    // survive the pass.
    FbxObject* outsider = make(FbxClassSlot::AnimStack, "Take_ncl1_2");
    ASSERT_NE(outsider, nullptr);

    FbxNameClashRuleV6 rule;
    EXPECT_TRUE(rule.ResolveAfterRead(scene));
    // The ten objects all end up as "arm": decoding restores names and does not keep them apart.
    for (const FbxObject* object : decoded) {
        SCOPED_TRACE(object->ClassIdOf()->ClassName());
        EXPECT_STREQ(object->NameText(), "arm");
        EXPECT_STREQ(object->NameSpaceText(), "");
    }
    EXPECT_STREQ(outsider->NameText(), "Take_ncl1_2");
    EXPECT_STREQ(outsider->NameSpaceText(), "ns:inner");
    // Nothing is left to change the second time.
    EXPECT_FALSE(rule.ResolveAfterRead(scene));
    EXPECT_FALSE(rule.ResolveAfterRead(nullptr));
}

// The writers' walk gives each visited member a name no earlier one holds
// and the name space its name names; shapes keep theirs under the FBX 6
// rule.
TEST_F(NameClashSceneTest, PrepareForWriteMakesTheVisitedNamesUnique) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    ASSERT_NE(scene, nullptr);
    const auto make = [&](FbxClassSlot slot, const char* name) -> FbxObject* {
        FbxObject* object = manager->MakeObject(FbxClassTable::Id(slot), name, nullptr, nullptr);
        if (object == nullptr || !scene->AddMember(object)) return nullptr;
        return object;
    };
    FbxObject* first = make(FbxClassSlot::Node, "Cube");
    FbxObject* second = make(FbxClassSlot::Node, "Cube");
    // Names are compared with their prefix, so "lib:Cube" does not clash with "Cube" and needs no
    // count. The shape and the stack are also called "Cube" and would get one if the walk renamed
    // them.
    FbxObject* material = make(FbxClassSlot::SurfacePhong, "lib:Cube");
    FbxObject* shape = make(FbxClassSlot::Shape, "Cube");
    FbxObject* outsider = make(FbxClassSlot::AnimStack, "Cube");
    for (FbxObject* object : {first, second, material, shape, outsider}) {
        ASSERT_NE(object, nullptr);
    }
    FbxNameClashRuleV6 rule;
    EXPECT_TRUE(rule.PrepareForWrite(scene));
    EXPECT_STREQ(first->NameText(), "Cube");
    EXPECT_STREQ(second->NameText(), "Cube_ncl1_1");
    EXPECT_STREQ(material->NameText(), "lib:Cube");
    EXPECT_STREQ(material->NameSpaceText(), "lib");
    EXPECT_STREQ(shape->NameText(), "Cube");
    EXPECT_STREQ(outsider->NameText(), "Cube");
    EXPECT_FALSE(rule.PrepareForWrite(nullptr));
}

}  // namespace
}  // namespace rezida
