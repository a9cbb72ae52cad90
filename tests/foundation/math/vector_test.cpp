/*
 * Checks the arithmetic, comparison and repair of two- and four-component vectors, then the Euler
 * angles a four-component vector can take from a quaternion or from a pair of directions. Much of
 * it pins down which operations touch w: the plain operators treat it as a fourth number, while
 * the methods ending in 3 leave it out of their sums. Simple inputs are compared exactly; seeded
 * random trials use a small tolerance.
 */
#include "foundation/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/quaternion.h"
#include "math_testing.h"

namespace rezida {
namespace {

using testing::SeededRandom;
using testing::VecNear;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Vec2, ArithmeticIsComponentWise) {
    // These values and the results below are exact in binary, so EXPECT_EQ needs no tolerance; 3
    // and -4 also give the whole length 5.
    const FbxVec2 a(3.0, -4.0);
    const FbxVec2 b(0.5, 2.0);
    EXPECT_EQ(a + b, FbxVec2(3.5, -2.0));
    EXPECT_EQ(a - b, FbxVec2(2.5, -6.0));
    EXPECT_EQ(a * b, FbxVec2(1.5, -8.0));
    EXPECT_EQ(a / b, FbxVec2(6.0, -2.0));
    EXPECT_EQ(a + 1.0, FbxVec2(4.0, -3.0));
    EXPECT_EQ(a - 1.0, FbxVec2(2.0, -5.0));
    EXPECT_EQ(a * 2.0, FbxVec2(6.0, -8.0));
    EXPECT_EQ(a / 2.0, FbxVec2(1.5, -2.0));
    EXPECT_EQ(-a, FbxVec2(-3.0, 4.0));
    EXPECT_EQ(a.Dot(b), -6.5);
    EXPECT_EQ(a.SquaredLength(), 25.0);
    EXPECT_EQ(a.Length(), 5.0);
    EXPECT_EQ(a.Distance(FbxVec2(0.0, 0.0)), 5.0);
    EXPECT_EQ(a.Data()[1], -4.0);
    EXPECT_EQ(a[0], 3.0);

    FbxVec2 n(3.0, 4.0);
    EXPECT_EQ(n.Normalize(), 5.0);
    // Exact equality relies on dividing by the length: 3.0 / 5.0 rounds to the double 0.6, but 3.0
    // * 0.2 gives 0.6000000000000001.
    EXPECT_EQ(n, FbxVec2(0.6, 0.8));
    FbxVec2 zero;
    // A zero FbxVec2 becomes not-a-number on normalizing, unlike Normalize3 of FbxVec4, which
    // leaves a zero vector as it was.
    zero.Normalize();
    EXPECT_TRUE(std::isnan(zero.x()) && std::isnan(zero.y()));
}

TEST(Vec2, EqualityIsExactAndZeroIsPositiveZero) {
    EXPECT_NE(FbxVec2(kNaN, 0.0), FbxVec2(kNaN, 0.0));
    EXPECT_NE(FbxVec2(1.0, 0.0), FbxVec2(1.0 + 1e-12, 0.0));
    EXPECT_TRUE(FbxVec2(0.0, 5.0).IsZero(1));
    EXPECT_FALSE(FbxVec2(0.0, 5.0).IsZero(2));
    // -0.0 == 0.0 holds in C++, yet IsZero tells them apart, so a plain comparison could not
    // replace it.
    EXPECT_FALSE(FbxVec2(-0.0, 0.0).IsZero(1));
    EXPECT_TRUE(FbxVec2().IsZero(7));  // asking for more components than exist stops at two

    FbxVec2 broken(kNaN, -kInf);
    broken.FixIncorrectValues();
    EXPECT_EQ(broken, FbxVec2(0.0, 0.0));
    // Only not-a-number and infinite components are replaced; huge finite ones must survive.
    FbxVec2 fine(1e308, -1e308);
    fine.FixIncorrectValues();
    EXPECT_EQ(fine, FbxVec2(1e308, -1e308));
}

TEST(Vec4, ScalarAndVectorOperationsTouchAllFourComponents) {
    const FbxVec4 a(1.0, 2.0, 3.0, 4.0);
    EXPECT_TRUE(VecNear(a.Scaled(2.0), FbxVec4(2, 4, 6, 8), 0.0));
    EXPECT_TRUE(VecNear(a.Divided(2.0), FbxVec4(0.5, 1, 1.5, 2), 0.0));
    EXPECT_TRUE(VecNear(a + 1.0, FbxVec4(2, 3, 4, 5), 0.0));
    EXPECT_TRUE(VecNear(a - 1.0, FbxVec4(0, 1, 2, 3), 0.0));
    EXPECT_TRUE(VecNear(a.Sum(a), FbxVec4(2, 4, 6, 8), 0.0));
    EXPECT_TRUE(VecNear(a.Difference(FbxVec4(1, 1, 1, 1)), FbxVec4(0, 1, 2, 3), 0.0));
    EXPECT_TRUE(VecNear(a * a, FbxVec4(1, 4, 9, 16), 0.0));
    EXPECT_TRUE(VecNear(a / a, FbxVec4(1, 1, 1, 1), 0.0));
    EXPECT_TRUE(VecNear(-a, FbxVec4(-1, -2, -3, -4), 0.0));
    EXPECT_TRUE(VecNear(FbxVec4::FromPoint3(1, 2, 3), FbxVec4(1, 2, 3, 1), 0.0));
    FbxVec4 b;
    EXPECT_TRUE(VecNear(b, FbxVec4(0, 0, 0, 0), 0.0));
    b.AssignPoint3(5, 6, 7);
    EXPECT_TRUE(VecNear(b, FbxVec4(5, 6, 7, 1), 0.0));
    // Each call changes b and returns it for the next: (5, 6, 7, 1) becomes (6, 8, 10, 5), then
    // (5, 7, 9, 4), (10, 14, 18, 8) and at last (2.5, 3.5, 4.5, 2).
    b.Add(a).Subtract(FbxVec4(1, 1, 1, 1)).ScaleBy(2.0).DivideBy(4.0);
    EXPECT_TRUE(VecNear(b, FbxVec4(2.5, 3.5, 4.5, 2), 0.0));
}

TEST(Vec4, ThreeComponentOperationsIgnoreW) {
    const FbxVec4 a(1.0, 2.0, 2.0, 100.0);
    // 1 + 2 + 2 = 5; counting w would add 10000.
    EXPECT_EQ(a.Dot3(FbxVec4(1, 1, 1, 100)), 5.0);
    EXPECT_EQ(a.SquaredLength3(), 9.0);
    EXPECT_EQ(a.Length3(), 3.0);
    EXPECT_EQ(a.Distance3(FbxVec4(1, 2, 2, -7)), 0.0);
    // The result has w = 1 whatever the inputs carry, here 9 and in the next check 0.
    EXPECT_TRUE(VecNear(FbxVec4(1, 0, 0, 9).Cross3(FbxVec4(0, 1, 0, 9)), FbxVec4(0, 0, 1, 1), 0.0));
    EXPECT_TRUE(VecNear(FbxVec4(0, 0, 1, 0).Cross3(FbxVec4(1, 0, 0, 0)), FbxVec4(0, 1, 0, 1), 0.0));

    FbxVec4 n(0.0, 3.0, 4.0, 7.0);
    n.Normalize3();
    EXPECT_TRUE(VecNear(n, FbxVec4(0, 0.6, 0.8, 7), 1e-15));
    FbxVec4 zero(0.0, 0.0, 0.0, 5.0);
    zero.Normalize3();
    EXPECT_TRUE(VecNear(zero, FbxVec4(0, 0, 0, 5), 0.0));
}

TEST(Vec4, ComparisonsWithTolerance) {
    const FbxVec4 a(1.0, 2.0, 3.0, 0.0);
    // The built-in tolerance accepts a difference of 1e-7 and rejects the 2e-6 tried next; w may
    // differ freely.
    EXPECT_TRUE(a.Equals3(FbxVec4(1.0 + 1e-7, 2.0, 3.0, 99.0)));
    EXPECT_TRUE(a.Differs3(FbxVec4(1.0, 2.0, 3.0 + 2e-6, 0.0)));
    // A not-a-number difference is never greater than the tolerance.
    EXPECT_TRUE(a.Equals3(FbxVec4(kNaN, 2.0, 3.0, 0.0)));
    EXPECT_TRUE(a.Differs3Within(FbxVec4(1.0, 2.0, 3.5, 0.0), 0.1));
    EXPECT_FALSE(a.Differs3Within(FbxVec4(1.0, 2.0, 3.05, 0.0), 0.1));
    // Tolerance 0.0 compares bytes: 0.0 and -0.0 differ, w does not count.
    EXPECT_TRUE(FbxVec4(0, 0, 0, 0).Differs3Within(FbxVec4(-0.0, 0, 0, 0), 0.0));
    EXPECT_FALSE(FbxVec4(1, 2, 3, 4).Differs3Within(FbxVec4(1, 2, 3, 5), 0.0));

    EXPECT_TRUE(FbxVec4(0, 0, 0, -0.0).IsZero(3));
    EXPECT_FALSE(FbxVec4(0, 0, 0, -0.0).IsZero(4));

    // The repair stops at z, so the not-a-number in w stays.
    FbxVec4 broken(kNaN, kInf, -kInf, kNaN);
    broken.FixIncorrectValues();
    EXPECT_EQ(broken.x(), 0.0);
    EXPECT_EQ(broken.y(), 0.0);
    EXPECT_EQ(broken.z(), 0.0);
    EXPECT_TRUE(std::isnan(broken.w()));
}

TEST(Vec4, EulerFromQuatGivesTheAnglesOfTheRotation) {
    // w starts at 7 to show that EulerFromQuat overwrites it with 0, whereas RotationBetween keeps
    // it.
    FbxVec4 angles(0, 0, 0, 7);
    angles.EulerFromQuat(FbxQuat(FbxVec4(0, 0, 1, 0), 30.0));
    EXPECT_TRUE(VecNear(angles, FbxVec4(0, 0, 30, 0), 1e-12));

    SeededRandom random(11);
    for (int trial = 0; trial < 50; ++trial) {
        // y stays clear of 90 and -90, where x and z are no longer unique, and x and z stay inside
        // one turn. That lets the angles be compared directly instead of through their matrices.
        const FbxVec4 euler = random.Triple(-179, 179, -89, 89, -179, 179);
        FbxAffine4 m;
        m.SetEulerDegrees(euler);
        FbxVec4 back;
        back.EulerFromQuat(m.RotationPartQuat());
        EXPECT_TRUE(VecNear(back, euler, 1e-9)) << trial;
    }
}

TEST(Vec4, RotationBetweenTurnsOneDirectionOntoTheOther) {
    const FbxVec4 origin(1.0, 1.0, 1.0, 0.0);
    FbxVec4 angles(5, 5, 5, 42);
    // Seen from the origin point (1, 1, 1) the two directions are (1, 0, 0) and (2, 0, 0):
    // parallel, so no turn is needed although the lengths differ.
    origin.RotationBetween(FbxVec4(2, 1, 1, 0), FbxVec4(3, 1, 1, 0), angles);
    EXPECT_TRUE(VecNear(angles, FbxVec4(0, 0, 0, 42), 0.0));  // w is never written
    origin.RotationBetween(FbxVec4(2, 1, 1, 0), FbxVec4(-4, 1, 1, 0), angles);
    EXPECT_TRUE(VecNear(angles, FbxVec4(180, 0, 0, 42), 0.0));

    SeededRandom random(5);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxVec4 a = random.Vec3(-5, 5);
        const FbxVec4 b = random.Vec3(-5, 5);
        origin.RotationBetween(origin + a, origin + b, angles);
        FbxAffine4 rotation;
        rotation.SetEulerDegrees(angles);
        // A rotation keeps lengths and a and b have different ones, so unit copies are compared.
        FbxVec4 u = a, v = b;
        u.Normalize3();
        v.Normalize3();
        EXPECT_TRUE(VecNear(rotation.TransformPoint(u), v, 1e-9, 3)) << trial;
    }
}

}  // namespace
}  // namespace rezida
