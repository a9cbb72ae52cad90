/*
 * Checks the conversion between Euler angles and matrices for rotation orders 0 to 6, and the
 * choice among equivalent angles of those nearest a reference. Expected matrices come from
 * multiplying single-axis turns, while random angles are sent to a matrix, back to angles and to a
 * matrix again. Most results are compared as matrices, because different angle triples can
 * describe one rotation.
 */
#include "foundation/math/rotation_order.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_testing.h"

namespace rezida {
namespace {

using testing::MatrixNear;
using testing::SeededRandom;
using testing::VecNear;

// Callers pass at most one non-zero angle, so the axis order inside SetEulerDegrees cannot affect
// the expected matrices.
FbxAffine4 Turn(double x, double y, double z) {
    FbxAffine4 m;
    m.SetEulerDegrees(FbxVec4(x, y, z, 0.0));
    return m;
}

TEST(RotationOrder, TheFirstAxisOfTheOrderTurnsFirst) {
    // In a product the right-hand factor applies first.
    const FbxAffine4 x90 = Turn(90, 0, 0), y90 = Turn(0, 90, 0), z90 = Turn(0, 0, 90);
    // This check and the next pin order 1 down as x, z, y: x turns before z here, and z before y
    // below.
    EXPECT_TRUE(MatrixNear(FbxRotationOrder(1).EulerToMatrix(FbxVec4(90, 0, 90, 0)),
                           z90.Product(x90), 1e-12));
    EXPECT_TRUE(MatrixNear(FbxRotationOrder(1).EulerToMatrix(FbxVec4(0, 90, 90, 0)),
                           y90.Product(z90), 1e-12));
    EXPECT_TRUE(MatrixNear(FbxRotationOrder(0).EulerToMatrix(FbxVec4(0, 90, 90, 0)),
                           z90.Product(y90), 1e-12));
    EXPECT_TRUE(MatrixNear(FbxRotationOrder(5).EulerToMatrix(FbxVec4(90, 90, 0, 0)),
                           x90.Product(y90), 1e-12));
}

TEST(RotationOrder, AnglesOfEveryOrderGiveTheirMatrixBack) {
    SeededRandom random(7);
    for (int order = 0; order <= 6; ++order) {
        const FbxRotationOrder rotationOrder(order);
        for (int n = 0; n < 50; ++n) {
            const FbxVec4 angles = random.Triple(-180, 180, -89, 89, -180, 180);
            const FbxAffine4 matrix = rotationOrder.EulerToMatrix(angles);
            const FbxVec4 back = rotationOrder.MatrixToEuler(matrix);
            // The angles themselves may differ from the input: under order 0, (10, 20, 30) and
            // (190, 160, 210) give the same matrix.
            EXPECT_TRUE(MatrixNear(rotationOrder.EulerToMatrix(back), matrix, 1e-9))
                << "order " << order;
        }
    }
}

TEST(RotationOrder, SphericHalfTurnsThatSendXToMinusXComeBack) {
    // No shortest arc turns x onto -x: such rotations still give angles
    // whose matrix is theirs.
    const FbxRotationOrder spheric(FbxRotationOrder::kSphericXYZ);
    const FbxAffine4 halfTurnY = Turn(0, 180, 0);
    ASSERT_NEAR(halfTurnY.Element(0, 0), -1.0, 1e-12);
    EXPECT_TRUE(VecNear(spheric.MatrixToEuler(halfTurnY), FbxVec4(0, 180, 0, 0), 1e-9));
    // The twist about x applies first and leaves x in place, so the half turn still sends x to -x
    // for every twist.
    for (const double twist : {0.0, 30.0, 90.0, -135.0, 180.0}) {
        const FbxAffine4 matrix = halfTurnY.Product(Turn(twist, 0, 0));
        const FbxVec4 angles = spheric.MatrixToEuler(matrix);
        EXPECT_TRUE(MatrixNear(spheric.EulerToMatrix(angles), matrix, 1e-9)) << "twist " << twist;
    }
    EXPECT_TRUE(MatrixNear(spheric.EulerToMatrix(FbxVec4(0, 180, 0, 0)), halfTurnY, 1e-12));
}

TEST(RotationOrder, ClosestEulerStaysNearTheReference) {
    const FbxRotationOrder xyz(0);
    bool flipped = true;
    // 0 + 360 = 360 lies 10 from the reference 350, while 0 itself lies 350 away.
    EXPECT_TRUE(VecNear(xyz.ClosestEuler(FbxVec4(0, 0, 0, 0), FbxVec4(350, 0, 0, 0), flipped),
                        FbxVec4(360, 0, 0, 0), 1e-12));
    EXPECT_FALSE(flipped);

    // The second form of the same rotation is the nearer one here.
    const FbxVec4 value(10, 20, 30, 0);
    // The second form is x + 180, 180 - y, z + 180, so (10, 20, 30) becomes (190, 160, 210),
    // exactly this reference.
    const FbxVec4 reference(190, 160, 210, 0);
    const FbxVec4 closest = xyz.ClosestEuler(value, reference, flipped);
    EXPECT_TRUE(flipped);
    EXPECT_TRUE(VecNear(closest, FbxVec4(190, 160, 210, 0), 1e-12));
    EXPECT_TRUE(MatrixNear(xyz.EulerToMatrix(closest), xyz.EulerToMatrix(value), 1e-12));

    // Spheric angles are left alone.
    const FbxRotationOrder spheric(FbxRotationOrder::kSphericXYZ);
    EXPECT_TRUE(VecNear(spheric.ClosestEuler(value, reference, flipped), value, 0.0));
    EXPECT_FALSE(flipped);
}

TEST(RotationOrder, GimbalLockSharesTheTurnBetweenTheOuterAxes) {
    for (int order = 0; order <= 5; ++order) {
        const FbxRotationOrder rotationOrder(order);
        const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order);
        for (const double middle : {90.0, -90.0}) {
            FbxVec4 value;
            // With the middle angle at 90 or -90 both outer axes turn about the same line, so the
            // matrix fixes only their sum or difference. From 30 and 10 that is 40 or 20, shared
            // as 20 and 20 or as 10 and -10.
            value[axes.i] = 30;
            value[axes.j] = middle;
            value[axes.k] = 10;
            const FbxVec4 reference;
            bool flipped;
            const FbxVec4 closest = rotationOrder.ClosestEuler(value, reference, flipped);
            EXPECT_TRUE(MatrixNear(rotationOrder.EulerToMatrix(closest),
                                   rotationOrder.EulerToMatrix(value), 1e-9))
                << "order " << order << " middle " << middle;
            // Shared out, both outer angles lie equally far from the
            // reference's zero.
            EXPECT_NEAR(std::fabs(closest[axes.i]), std::fabs(closest[axes.k]), 1e-9)
                << "order " << order;
        }
    }
}

TEST(RotationOrder, AngleHelpers) {
    // 10 is 340 away from 350, but 10 + 360 = 370 is only 20 away.
    EXPECT_DOUBLE_EQ(FbxClosestAngle(10, 350), 370);
    EXPECT_DOUBLE_EQ(FbxClosestAngle(370, 0), 10);
    EXPECT_DOUBLE_EQ(FbxClosestAngle(-170, 170), 190);
    EXPECT_DOUBLE_EQ(FbxNormalizeAngle(-90), 270);
    EXPECT_DOUBLE_EQ(FbxNormalizeAngle(720), 0);
}

}  // namespace
}  // namespace rezida
