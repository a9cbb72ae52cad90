/*
 * Checks the decoding of names that carry uniqueness and letter-case suffixes, first on single
 * names, then on a whole scene. The table test feeds one rule object name after name and compares
 * both the decoded text and the returned change flag. The scene test makes its objects through the
 * manager, attaches them to the scene, and then checks which classes lose their suffixes and name
 * spaces.
 */
#include "fileio/fbx5_6/name_clash_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "foundation/name_record.h"
#include "object/class_info.h"
#include "object/class_table.h"
#include "object/object_manager.h"
#include "scene/documents/scene.h"

namespace rezida {
namespace {

// A case mask is a decimal number whose bit i selects character i: "lu" raises the selected
// letters and "ul" lowers them. So "abc_ncl2_lu5" has bits 0 and 2 set and gives "AbC", while
// "ABC_ncl2_ul2" lowers the B alone.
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
        // No change is expected just for names that come back as written, such as "Cube(1a)",
        // whose brackets hold more than digits.
        EXPECT_EQ(changed, std::string(entry.name) != entry.decoded ||
                               std::string(entry.name).find("_ncl") != std::string::npos);
    }
}

// The unique suffix is cut out of the middle of the text, so the case suffix behind it moves up
// and can still be decoded.
TEST(NameClashRuleTest, StripKeepsTheCaseSuffixForTheDecode) {
    FbxCharString text("Arm_ncl1_2_ncl2_ul1");
    EXPECT_TRUE(FbxNameClashRule::StripUniqueSuffix(text));
    EXPECT_STREQ(text.Text(), "Arm_ncl2_ul1");
}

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
    // Gives null when the object cannot be made or the scene does not take it, so each use is
    // followed by an assertion.
    const auto make = [&](FbxClassSlot slot, const char* name) -> FbxObject* {
        FbxObject* object = manager->MakeObject(FbxClassTable::Id(slot), name, nullptr, nullptr);
        if (object == nullptr || !scene->AttachMember(object)) return nullptr;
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
    // An animation stack is outside the ten classes, so it must keep both its suffix and its name
    // space.
    FbxObject* outsider = make(FbxClassSlot::AnimStack, "Take_ncl1_2");
    ASSERT_NE(outsider, nullptr);

    FbxNameClashRuleV6 rule;
    EXPECT_TRUE(rule.ResolveAfterRead(scene));
    for (const FbxObject* object : decoded) {
        SCOPED_TRACE(object->ClassIdOf()->ClassName().Text());
        EXPECT_STREQ(object->NameText(), "arm");
        EXPECT_STREQ(object->NameSpaceText(), "");
    }
    EXPECT_STREQ(outsider->NameText(), "Take_ncl1_2");
    EXPECT_STREQ(outsider->NameSpaceText(), "ns:inner");
    // Nothing is left to change the second time.
    EXPECT_FALSE(rule.ResolveAfterRead(scene));
    EXPECT_FALSE(rule.ResolveAfterRead(nullptr));
}

}  // namespace
}  // namespace rezida
