/*
 * Builds a ten-row property table onto a plain object and checks what comes out, reading back
 * through the handles that the build fills by slot. One test looks at a fresh object, and the
 * others build the same object again to tell what a repeat build keeps, what a forced one rewrites
 * and what is stored regardless. One row takes its number from a callback that reads another
 * property of the object, so the row it depends on has to come first in the table.
 */
#include "scene/nodes/property_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"
#include "object/values/value_kind.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;

// The values serve as indexes into the row table and the handle array, so they must keep the order
// of the rows. kCount is an ordinary property slot, while kCount_ at the end is the number of
// slots, here 10.
enum class Slot {
    kFlag,
    kCount,
    kMode,
    kRatio,
    kWidth,
    kHalfWidth,
    kOffset,
    kLabel,
    kStart,
    kTarget,
    kCount_
};

// The null pointer ends the list and is not counted, so the texts have indexes 0 to 2 and the Mode
// default of 2 reads "Auto".
constexpr const char* kModes[] = {"Off", "On", "Auto", nullptr};
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {Slot::kFlag, "Flag", "Bool", FbxValueKind::kBool, {1}},
    {Slot::kCount, "Count", "Integer", FbxValueKind::kInteger, {-7}},
    {Slot::kMode, "Mode", "Enum", FbxValueKind::kEnum, {2}, 0, kModes},
    {Slot::kRatio, "Ratio", "Float", FbxValueKind::kFloat, {0.5}, A, nullptr, FbxRowLimits(-1, 1)},
    {Slot::kWidth, "Width", "Number", FbxValueKind::kNumber, {8}, A},
    {Slot::kHalfWidth, "HalfWidth", "Number", FbxValueKind::kNumber, {99}},
    {Slot::kOffset, "Offset", "Vector", FbxValueKind::kVector, {1, 2, 3}, A},
    {Slot::kLabel, "Label", "KString", FbxValueKind::kKString, {.text = "default"}},
    {Slot::kStart, "Start", "Time", FbxValueKind::kTime},
    {Slot::kTarget, "Target", "object", FbxValueKind::kReference},
};
// clang-format on
static_assert(FbxRowsFollowSlots(kRows));
// The handle array is sized from the rows but indexed by slot, so a slot without a row would let
// an index run past its end.
static_assert(std::size(kRows) == static_cast<std::size_t>(Slot::kCount_));

// "HalfWidth" is computed from "Width", declared before it.
bool HalfOfWidth(FbxObject& object, const FbxPropertyRow& row, double& number) {
    // False leaves the row to the default in the table, as for Width, which stays at 8.
    if (row.slot != static_cast<int>(Slot::kHalfWidth)) return false;
    // With Width at 8 this gives 4, so a HalfWidth of 99 would show that the callback's number was
    // not used.
    number = object.PropertyByName("Width").GetDouble() / 2.0;
    return true;
}

class PropertyRowsTest : public SceneTest {
protected:
    void Build(FbxObject& object, bool forceSet) {
        FbxBuildPropertyRows(object, kRows, handles, forceSet, &HalfOfWidth);
    }
    const FbxPropertyRef& Handle(Slot slot) const { return handles[static_cast<int>(slot)]; }

    FbxPropertyRef handles[std::size(kRows)];
};

TEST_F(PropertyRowsTest, NewPropertiesTakeTheirDefaultsFlagsEnumTextsAndLimits) {
    FbxObject* object = Make<FbxObject>("object");
    ASSERT_NE(object, nullptr);
    Build(*object, false);

    for (const FbxPropertyRow& row : kRows) {
        const FbxPropertyRef& property = handles[row.slot];
        ASSERT_TRUE(property.IsUsable()) << row.name;
        EXPECT_TRUE(property == object->PropertyByName(row.name)) << row.name;
        EXPECT_TRUE(property.TestFlag(FbxPropertyFlags::kDeclared)) << row.name;
        // Comparing the whole flags word works because a row here carries either no flag or this
        // one alone.
        EXPECT_EQ(property.TestFlag(FbxPropertyFlags::kAnimatable), row.flags == A) << row.name;
    }
    EXPECT_TRUE(Handle(Slot::kFlag).GetBool());
    EXPECT_EQ(Handle(Slot::kCount).GetInteger(), -7);
    EXPECT_EQ(Handle(Slot::kMode).GetInteger(), 2);
    EXPECT_EQ(Handle(Slot::kMode).EnumCount(), 3);
    EXPECT_STREQ(Handle(Slot::kMode).EnumValue(2), "Auto");
    EXPECT_EQ(Handle(Slot::kRatio).GetFloat(), 0.5f);
    EXPECT_EQ(Handle(Slot::kRatio).Minimum(), -1.0);
    EXPECT_EQ(Handle(Slot::kRatio).Maximum(), 1.0);
    EXPECT_EQ(Handle(Slot::kWidth).GetDouble(), 8.0);
    EXPECT_EQ(Handle(Slot::kHalfWidth).GetDouble(), 4.0);
    EXPECT_EQ(Handle(Slot::kOffset).GetVec3(), FbxVec3(1, 2, 3));
    EXPECT_STREQ(Handle(Slot::kLabel).GetString().Text(), "default");
    EXPECT_EQ(Handle(Slot::kStart).GetTime().Ticks(), 0);
    EXPECT_EQ(Handle(Slot::kTarget).CountSourceObjects(), 0);
}

// A later build of existing properties writes no default and adds no enum
// text twice; a forced one (the class template's) writes every default
// again, a reference's by disconnecting its sources.
TEST_F(PropertyRowsTest, OnlyAForcedBuildRewritesExistingProperties) {
    FbxObject* object = Make<FbxObject>("object");
    FbxObject* target = Make<FbxObject>("target");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(target, nullptr);
    Build(*object, false);
    ASSERT_TRUE(Handle(Slot::kWidth).SetDouble(3.0));
    ASSERT_TRUE(Handle(Slot::kLabel).SetString("mine"));
    ASSERT_TRUE(Handle(Slot::kTarget).LinkSourceObject(target));

    Build(*object, false);
    EXPECT_EQ(Handle(Slot::kWidth).GetDouble(), 3.0);
    EXPECT_STREQ(Handle(Slot::kLabel).GetString().Text(), "mine");
    EXPECT_EQ(Handle(Slot::kTarget).CountSourceObjects(), 1);
    EXPECT_EQ(Handle(Slot::kMode).EnumCount(), 3);

    Build(*object, true);
    EXPECT_EQ(Handle(Slot::kWidth).GetDouble(), 8.0);
    // The forced build puts Width back to 8 before HalfWidth is computed; taken from the 3 set
    // above, the result would be 1.5.
    EXPECT_EQ(Handle(Slot::kHalfWidth).GetDouble(), 4.0);
    EXPECT_STREQ(Handle(Slot::kLabel).GetString().Text(), "default");
    EXPECT_EQ(Handle(Slot::kTarget).CountSourceObjects(), 0);
    EXPECT_EQ(Handle(Slot::kMode).EnumCount(), 3);
}

// Limits are not values the template hands on: every build stores them.
TEST_F(PropertyRowsTest, LimitsAreStoredOnEveryBuild) {
    FbxObject* object = Make<FbxObject>("object");
    ASSERT_NE(object, nullptr);
    Build(*object, false);
    // The odd range is a marker. The next build is not forced, so its return to -1 and 1 shows
    // that limits do not follow the rule for values.
    ASSERT_TRUE(Handle(Slot::kRatio).StoreRange(-5, 5));
    Build(*object, false);
    EXPECT_EQ(Handle(Slot::kRatio).Minimum(), -1.0);
    EXPECT_EQ(Handle(Slot::kRatio).Maximum(), 1.0);
}

}  // namespace
}  // namespace rezida
