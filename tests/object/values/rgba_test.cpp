/*
 * Checks a four-component colour that clamps to 0..1 on construction, on setting and on copying,
 * but not when a component is written through its index.
 */
#include "object/values/rgba.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rezida {
namespace {

void ExpectComponents(const FbxRgba& c, double r, double g, double b, double a) {
    EXPECT_EQ(c.Red(), r);
    EXPECT_EQ(c.Green(), g);
    EXPECT_EQ(c.Blue(), b);
    EXPECT_EQ(c.Alpha(), a);
}

TEST(FbxRgba, ConstructionClamps) {
    ExpectComponents(FbxRgba(), 1.0, 1.0, 1.0, 1.0);
    ExpectComponents(FbxRgba(1.5, -0.2, 0.5, 2.0), 1.0, 0.0, 0.5, 1.0);
    ExpectComponents(FbxRgba::FromVec3Clamped(0.25, 3.0, -1.0, 0.5), 0.25, 1.0, 0.0, 0.5);
    ExpectComponents(FbxRgba::FromVec4(FbxVec4(-4.0, 0.1, 0.2, 9.0)), 0.0, 0.1, 0.2, 1.0);

    FbxRgba c;
    c.SetClamped(1.5, -0.2, 0.5, 2.0);
    ExpectComponents(c, 1.0, 0.0, 0.5, 1.0);
    c.SetRgb(0.3, 0.4, 7.0);
    ExpectComponents(c, 0.3, 0.4, 1.0, 1.0);
    c.InitWhite();
    ExpectComponents(c, 1.0, 1.0, 1.0, 1.0);
}

TEST(FbxRgba, CopiesClampWhatIndexAccessWrote) {
    FbxRgba c(0.5, 0.5, 0.5, 0.5);
    c[0] = 3.0;
    c[3] = -1.0;
    EXPECT_FALSE(c.IsValid());
    // Copying applies the clamp again: the 3.0 becomes 1.0 and the -1.0 becomes 0.0, while the two
    // components already in range pass unchanged.
    const FbxRgba copy(c);
    EXPECT_TRUE(copy.IsValid());
    ExpectComponents(copy, 1.0, 0.5, 0.5, 0.0);
}

TEST(FbxRgba, NaNPassesTheClampButIsInvalid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FbxRgba c(nan, 0.5, 0.5, 0.5);
    EXPECT_TRUE(std::isnan(c.Red()));
    EXPECT_FALSE(c.IsValid());
    // A NaN component makes a colour unequal even to itself, so equality has no shortcut for
    // identical addresses.
    EXPECT_FALSE(c == c);
}

TEST(FbxRgba, EqualityWithinTolerance) {
    // A difference of 0.0000005 passes and one of 0.00001 does not, so the tolerance lies between
    // the two.
    EXPECT_TRUE(FbxRgba(0.5, 0.5, 0.5, 0.5) == FbxRgba(0.5000005, 0.5, 0.5, 0.5));
    EXPECT_FALSE(FbxRgba(0.5, 0.5, 0.5, 0.5) == FbxRgba(0.5, 0.5, 0.50001, 0.5));
}

}  // namespace
}  // namespace rezida
