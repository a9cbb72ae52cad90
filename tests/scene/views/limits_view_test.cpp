/*
 * Tests a view that reads and writes a node's translation, rotation and scaling limits through one
 * interface, selected by kind 0, 1 or 2. The view holds a factor of its own, but limits and pre-
 * and post-rotation go to the node, so the tests write through the view and then inspect the
 * node's records. Some writes also reach the node's rotation settings, which are checked both by
 * pivot set and through TransformData.
 */
#include "scene/views/limits_view.h"

#include <gtest/gtest.h>

#include "nodes/node_test_support.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using testing::NodeTest;

class LimitsViewTest : public NodeTest {};

TEST_F(LimitsViewTest, AnotherKindReadsAsAnUntouchedRecordAndChangesNothing) {
    FbxNode* node = MakeNode("N");
    FbxLimitsView view(node);
    EXPECT_EQ(view.Factor(), 1.0);
    view.SetFactor(2.5);
    EXPECT_EQ(view.Factor(), 2.5);
    // The values lie on both sides of the valid kinds 0 to 2. Writes to them are dropped, and
    // reads give automatic, unbounded and zero-filled answers.
    for (int kind : {-1, 3, 5}) {
        SCOPED_TRACE(kind);
        view.SetAutomatic(kind, false);
        view.SetBounded(kind, true);
        view.SetMinimum(kind, FbxVec4(1, 2, 3, 1));
        EXPECT_TRUE(view.IsAutomatic(kind));
        EXPECT_FALSE(view.IsBounded(kind));
        EXPECT_VEC4_EQ(view.Minimum(kind), FbxVec4());
        EXPECT_VEC4_EQ(view.Maximum(kind), FbxVec4());
    }
    for (FbxTransformLimits* limits :
         {&node->TranslationLimits(), &node->RotationLimits(), &node->ScalingLimits()}) {
        // All three real records must still be clear, which shows that a wrong kind is not
        // redirected to one of them.
        EXPECT_EQ(limits->FlagBits(), 0);
    }
    // A view on no node behaves the same.
    FbxLimitsView nothing(nullptr);
    nothing.SetAutomatic(1, false);
    nothing.StoreDefault(1, FbxVec4(1, 2, 3, 0));
    EXPECT_TRUE(nothing.IsAutomatic(1));
    EXPECT_TRUE(nothing.IsEulerRotation());
}

// 0x7E is bits 1 to 6, three minimum and three maximum bits; setting the minimum of axis 1 alone
// gives 0x04. Asking for bounds while one bit is set changes nothing, so 0x04 is not widened to
// 0x7E.
TEST_F(LimitsViewTest, BoundedSetsOrClearsAllSixBitsOnlyOnAChangeOfState) {
    FbxNode* node = MakeNode("N");
    FbxLimitsView view(node);
    FbxTransformLimits& limits = node->TranslationLimits();
    const struct {
        const char* step;
        // Bits before the call (besides what the previous step left).
        int minAxisBefore;
        bool bounded;
        std::uint8_t bitsAfter;
    } cases[] = {
        {"no bit: set all", -1, true, 0x7E},
        {"all set: clear all", -1, false, 0x00},
        {"already clear: nothing", -1, false, 0x00},
        {"one bit counts as bounded: nothing", 1, true, 0x04},
        {"one bit: clear all", -1, false, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        if (c.minAxisBefore >= 0) limits.SetMinActiveAt(c.minAxisBefore, true);
        view.SetBounded(0, c.bounded);
        EXPECT_EQ(limits.FlagBits(), c.bitsAfter);
        EXPECT_EQ(view.IsBounded(0), c.bitsAfter != 0);
    }
    EXPECT_FALSE(limits.IsActive()) << "the active bit is not a bound";
}

TEST_F(LimitsViewTest, AutomaticIsTheInactiveRecordAndRotationAlsoConfinesItsSpace) {
    FbxNode* node = MakeNode("N");
    FbxLimitsView view(node);
    // Automatic is the reverse of the record's active state, so passing false switches the limits
    // on.
    view.SetAutomatic(0, false);
    EXPECT_TRUE(node->TranslationLimits().IsActive());
    EXPECT_FALSE(view.IsAutomatic(0));
    EXPECT_FALSE(node->RotationSpaceForLimitOnly(0)) << "only rotation touches the pivot set";

    view.SetAutomatic(1, false);
    EXPECT_TRUE(node->RotationLimits().IsActive());
    EXPECT_TRUE(node->RotationSpaceForLimitOnly(0));
    EXPECT_TRUE(node->TransformData().RotationSpaceForLimitOnly());

    view.SetAutomatic(1, true);
    EXPECT_FALSE(node->RotationLimits().IsActive());
    EXPECT_TRUE(view.IsAutomatic(1));
    // Turning automatic back on clears the active state but does not undo the flag, so the two
    // calls are not exact opposites.
    EXPECT_TRUE(node->RotationSpaceForLimitOnly(0)) << "the flag stays as it was";
}

TEST_F(LimitsViewTest, DefaultsAreBoundsForTranslationAndScalingAndPreRotationForRotation) {
    FbxNode* node = MakeNode("N");
    FbxLimitsView view(node);
    // The default is written to both ends of the range. Bounds keep three components, so the w of
    // 0 passed in reads back as 1.
    view.StoreDefault(2, FbxVec4(2, 2, 2, 0));
    EXPECT_TRUE(node->ScalingLimits().Min() == FbxVec3(2, 2, 2));
    EXPECT_TRUE(node->ScalingLimits().Max() == FbxVec3(2, 2, 2));
    EXPECT_VEC4_EQ(view.DefaultValue(2), FbxVec4(2, 2, 2, 1));

    view.SetMaximum(0, FbxVec4(4, 5, 6, 9));
    EXPECT_VEC4_EQ(view.Maximum(0), FbxVec4(4, 5, 6, 1));
    // Setting a maximum leaves the minimum at zero; just StoreDefault moves both.
    EXPECT_VEC4_EQ(view.Minimum(0), FbxVec4(0, 0, 0, 1));

    // For rotation the value goes to the pre-rotation of pivot set 0, and its w comes back as 0,
    // not 1.
    view.StoreDefault(1, FbxVec4(10, 20, 30, 0));
    EXPECT_VEC4_EQ(node->PreRotation(0), FbxVec4(10, 20, 30, 0));
    EXPECT_VEC4_EQ(view.DefaultValue(1), FbxVec4(10, 20, 30, 0));
    EXPECT_TRUE(node->TransformData().HasPreRotation());
    EXPECT_TRUE(node->RotationLimits().Min() == FbxVec3()) << "rotation bounds are untouched";

    view.StorePostRotation(FbxVec4(0, 0, 45, 0));
    EXPECT_VEC4_EQ(view.PostRotation(), FbxVec4(0, 0, 45, 0));
    EXPECT_TRUE(node->TransformData().HasPostRotation());
}

TEST_F(LimitsViewTest, EulerFlagPicksTheRotationOrderOfSetZero) {
    FbxNode* node = MakeNode("N");
    FbxLimitsView view(node);
    // The argument acts as a flag, not as an order: 0 selects order 6, the spheric one, and 7
    // selects order 0.
    view.SetEulerRotation(0);
    EXPECT_EQ(node->RotationOrder(0), 6);
    EXPECT_TRUE(view.IsSphericRotation());
    EXPECT_FALSE(view.IsEulerRotation());
    view.SetEulerRotation(7);
    EXPECT_EQ(node->RotationOrder(0), 0);
    EXPECT_EQ(node->TransformData().RotationOrder().Order(), 0);
    EXPECT_TRUE(view.IsEulerRotation());
}

}  // namespace
}  // namespace rezida
