#include "fileio/fbx5_6/name_clash_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/name_record.h"

namespace rezida {
namespace {

TEST(NameClashRuleTest, DecodesUniqueAndCaseSuffixes) {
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
        EXPECT_EQ(changed, std::string(entry.name) != entry.decoded ||
                               std::string(entry.name).find("_ncl") != std::string::npos);
    }
}

TEST(NameClashRuleTest, StripKeepsTheCaseSuffixForTheDecode) {
    FbxCharString text("Arm_ncl1_2_ncl2_ul1");
    EXPECT_TRUE(FbxNameClashRule::StripUniqueSuffix(text));
    EXPECT_STREQ(text.Text(), "Arm_ncl2_ul1");
}

}  // namespace
}  // namespace rezida
