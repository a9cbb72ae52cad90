/*
 * Tests FbxAffine4, a 4x4 transform for row vectors with the translation in its last row, and the
 * table of Euler axis orders. Helpers build reference rotations straight from sines and cosines,
 * so the class is not judged by its own formulas. Many tests compose a matrix from parts, read the
 * parts back and compose again, because different parts can describe the same matrix. Random input
 * comes from fixed seeds, so a failing trial can be repeated. A tolerance of 0.0 marks places
 * where two routes must give equal values.
 */
#include "foundation/math/affine_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_testing.h"

namespace rezida {
namespace {

using testing::MatrixNear;
using testing::QuatNear;
using testing::SameRotation;
using testing::SeededRandom;
using testing::VecNear;

constexpr double kPi = 3.141592653589793;

// Takes the elements row by row, so the translation stands at indexes 12 to 14.
FbxAffine4 Affine(const double (&elements)[16]) {
    return FbxAffine4(FbxMatrix44::FromElements(elements));
}

// The row-vector rotation about one axis, built from its definition.
FbxAffine4 AxisRotation(int axis, double degrees) {
    const double c = std::cos(degrees * kPi / 180.0);
    const double s = std::sin(degrees * kPi / 180.0);
    // These are the next two axes in cyclic order. For axis 2 they are 0 and 1, so at 90 degrees
    // row 0 becomes (0, 1, 0): x turns into y. The rest of the matrix stays identity.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    FbxAffine4 m;
    m.Element(a, a) = c;
    m.Element(a, b) = s;
    m.Element(b, a) = -s;
    m.Element(b, b) = c;
    return m;
}

// First applied first: p·R0·R1·R2.
FbxAffine4 AxisSequence(const FbxEulerAxes& axes, double a0, double a1, double a2) {
    // Product applies its argument first, so the chain reads backwards, with the first turn
    // innermost. The angles belong to the axes in turning order, not to x, y and z.
    return AxisRotation(axes.k, a2)
        .Product(AxisRotation(axes.j, a1))
        .Product(AxisRotation(axes.i, a0));
}

FbxAffine4 RandomTransform(SeededRandom& random) {
    const FbxVec4 t = random.Vec3(-5, 5);
    const FbxVec4 r = random.Vec3(-180, 180);
    // Scales from 0.5 to 2 keep the matrix invertible and unmirrored.
    const FbxVec4 s = random.Vec3(0.5, 2);
    FbxAffine4 m;
    m.Compose(t, r, s);
    return m;
}

TEST(EulerAxisTable, OrdersAndFlags) {
    struct Row {
        int i, j, k, flags;
    };
    // The flags are twice the order number. Odd orders are those whose axes are an odd
    // permutation, such as 0, 2, 1, which swaps two axes.
    const Row rows[] = {{0, 1, 2, 0}, {0, 2, 1, 2}, {1, 2, 0, 4},
                        {1, 0, 2, 6}, {2, 0, 1, 8}, {2, 1, 0, 10}};
    for (int order = 0; order < 6; ++order) {
        const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order);
        EXPECT_EQ(axes.i, rows[order].i);
        EXPECT_EQ(axes.j, rows[order].j);
        EXPECT_EQ(axes.k, rows[order].k);
        EXPECT_EQ(FbxEulerAxisTable::Flags(order), rows[order].flags);
        EXPECT_EQ(FbxEulerAxisTable::OddParity(order), order % 2 == 1);
        EXPECT_FALSE(FbxEulerAxisTable::RepeatsAxis(order));
    }
    // Orders outside 0 to 5 give the same flags as order 0, so flags alone cannot reveal a bad
    // order.
    for (int order : {6, 7, -1}) EXPECT_EQ(FbxEulerAxisTable::Flags(order), 0);
}

TEST(Affine4, EveryEulerOrderTurnsItsFirstAxisFirstAndRoundTrips) {
    SeededRandom random(1);
    for (int order = 0; order < 6; ++order) {
        const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order);
        for (int trial = 0; trial < 100; ++trial) {
            // The middle angle stays short of 90 degrees. At 90 the outer angles can no longer be
            // told apart, and beyond it a second triple describes the same rotation, so the angles
            // read back could differ from those put in.
            const FbxVec4 angles = random.Triple(-180, 180, -89.9, 89.9, -180, 180);
            FbxAffine4 m;
            // The reference matrix below has no translation, so SetEulerForOrder must clear the
            // one set here.
            m.SetTranslationOnly(FbxVec4(1, 2, 3, 0));
            m.SetEulerForOrder(angles.x(), angles.y(), angles.z(), order);
            EXPECT_TRUE(
                MatrixNear(m, AxisSequence(axes, angles.x(), angles.y(), angles.z()), 1e-14))
                << "order " << order << " trial " << trial;
            EXPECT_TRUE(VecNear(m.EulerForOrder(order), angles, 1e-9, 3))
                << "order " << order << " trial " << trial;
        }
    }
}

TEST(Affine4, OrderZeroMatchesTheXyzFormsAndOrderSixReadsAsZero) {
    SeededRandom random(2);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxVec4 angles = random.Triple(-180, 180, -89, 89, -180, 180);
        FbxAffine4 xyz;
        xyz.SetEulerDegrees(angles);
        FbxAffine4 ordered;
        ordered.SetEulerForOrder(angles.x(), angles.y(), angles.z(), 0);
        EXPECT_TRUE(MatrixNear(ordered, xyz, 1e-15));
        FbxAffine4 sixth;
        sixth.SetEulerForOrder(angles.x(), angles.y(), angles.z(), 6);
        // Order 6 must give the same values as order 0, both when setting angles and when reading
        // them.
        EXPECT_TRUE(MatrixNear(sixth, ordered, 0.0));
        EXPECT_TRUE(VecNear(xyz.EulerOfRotationPart(), angles, 1e-9));
        EXPECT_TRUE(VecNear(xyz.EulerForOrder(6), xyz.EulerForOrder(0), 0.0));
    }
}

// Zero turns, signed: the rotation part holds exact ones and zeros whose
// signs follow the sines of the signed zero angles (sin(-0) is -0). Node
// transforms tell an untouched rotation from a turn by minus zero by them.
TEST(Affine4, SignedZeroAnglesGiveSignedZeroElements) {
    const struct {
        double x, y, z;
        const char* signs;  // rows 0-2, columns 0-2
    } cases[] = {
        {0.0, 0.0, 0.0, "++-++++++"},   {0.0, 0.0, -0.0, "+--++++-+"},
        {0.0, -0.0, 0.0, "+++-+++-+"},  {0.0, -0.0, -0.0, "+-++++-++"},
        {-0.0, 0.0, 0.0, "++--+-+++"},  {-0.0, 0.0, -0.0, "+--++-+++"},
        {-0.0, -0.0, 0.0, "+++++--++"}, {-0.0, -0.0, -0.0, "+-+++-+++"},
    };
    // The sign string is read row by row, so element (r, col) is character 3 * r + col. With all
    // angles at plus zero, element (0, 2) is minus the sine of y, which is -0, and the third
    // character is '-'. With only z at minus zero, element (0, 1), cos y times sin z, is -0 too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signs);
        FbxAffine4 xyz;
        xyz.SetEulerDegrees(FbxVec4(c.x, c.y, c.z, 0.0));
        FbxAffine4 ordered;
        ordered.SetEulerForOrder(c.x, c.y, c.z, 0);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                const double expected = r == col ? 1.0 : 0.0;
                EXPECT_EQ(xyz.Element(r, col), expected);
                // Plain comparison treats -0 and 0 as equal, so the sign needs signbit. For the
                // ordered form only the values are checked.
                EXPECT_EQ(std::signbit(xyz.Element(r, col)), c.signs[3 * r + col] == '-');
                EXPECT_EQ(ordered.Element(r, col), expected);
            }
        }
    }
}

TEST(Affine4, GimbalLockReportsTheWholeTurnOnTheFirstAxis) {
    for (int order = 0; order < 6; ++order) {
        for (double middle : {90.0, -90.0}) {
            FbxAffine4 m;
            // With the middle turn at 90 degrees either way, the first and third axes line up, and
            // only a combination of their angles matters. The original 10 and 20 cannot be
            // recovered, so the test rebuilds the matrix from the reported angles instead.
            m.SetEulerForOrder(10.0, middle, 20.0, order);
            const FbxVec4 angles = m.EulerForOrder(order);
            EXPECT_EQ(angles.z(), 0.0) << order;
            // The sine is nearly flat around 90 degrees, where a tiny error in an element can
            // become a much larger one in the angle, so this bound is loose.
            EXPECT_NEAR(angles.y(), middle, 1e-6) << order;
            FbxAffine4 rebuilt;
            rebuilt.SetEulerForOrder(angles.x(), angles.y(), angles.z(), order);
            EXPECT_TRUE(MatrixNear(rebuilt, m, 1e-9)) << order;
        }
    }
    FbxAffine4 m;
    m.SetEulerDegrees(FbxVec4(10, 90, 20, 0));
    const FbxVec4 angles = m.EulerOfRotationPart();
    EXPECT_EQ(angles.z(), 0.0);
    // At a middle angle of 90 the two outer turns oppose each other, so 10 and 20 combine to 10 -
    // 20 = -10.
    EXPECT_NEAR(angles.x(), -10.0, 1e-9);
    EXPECT_NEAR(angles.y(), 90.0, 1e-6);
    FbxAffine4 rebuilt;
    rebuilt.SetEulerDegrees(angles);
    EXPECT_TRUE(MatrixNear(rebuilt, m, 1e-9));
}

TEST(Affine4, ComposeAndDecomposeTheWorkedExample) {
    FbxAffine4 m;
    m.Compose(FbxVec4(1, 2, 3, 0), FbxVec4(0, 0, 90, 0), FbxVec4(2, 2, 2, 0));
    // Scale comes first, then rotation, then translation. The x axis grows to (2, 0, 0) and turns
    // into (0, 2, 0), which is row 0; y becomes (-2, 0, 0), row 1. The translation in row 3 is
    // neither scaled nor turned.
    EXPECT_TRUE(MatrixNear(m, Affine({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}), 1e-15));
    EXPECT_TRUE(VecNear(m.Scaling(), FbxVec4(2, 2, 2, 0), 1e-15));
    EXPECT_TRUE(VecNear(m.RotationEuler(), FbxVec4(0, 0, 90, 0), 1e-13));
    EXPECT_TRUE(VecNear(m.Translation(), FbxVec4(1, 2, 3, 0), 0.0));
    EXPECT_TRUE(MatrixNear(
        FbxAffine4::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(0, 0, 90, 0), FbxVec4(2, 2, 2, 0)), m,
        0.0));
}

TEST(Affine4, OneNegativeScaleComesBackOnAllAxes) {
    FbxAffine4 mirror;
    mirror.Compose(FbxVec4(0, 0, 0, 0), FbxVec4(0, 0, 0, 0), FbxVec4(-1, 1, 1, 0));
    EXPECT_FALSE(mirror.IsRightHanded());
    // The matrix shows that it is mirrored but not along which axis, so the minus goes on all
    // three. The rotation makes up for it: (-1, 1, 1) is (-1, -1, -1) times (1, -1, -1), and the
    // second factor is a half turn about x.
    EXPECT_TRUE(VecNear(mirror.Scaling(), FbxVec4(-1, -1, -1, 0), 0.0));
    const FbxVec4 rotation = mirror.RotationEuler();
    // Plus and minus 180 degrees are the same turn, so only the size is checked.
    EXPECT_NEAR(std::fabs(rotation.x()), 180.0, 1e-12);
    EXPECT_NEAR(rotation.y(), 0.0, 1e-12);
    EXPECT_NEAR(rotation.z(), 0.0, 1e-12);
    FbxAffine4 again;
    again.Compose(mirror.Translation(), rotation, mirror.Scaling());
    EXPECT_TRUE(MatrixNear(again, mirror, 1e-15));
}

TEST(Affine4, ComposeDecomposeRoundTrips) {
    SeededRandom random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const FbxVec4 t = random.Vec3(-100, 100);
        const FbxVec4 r = random.Triple(-180, 180, -89, 89, -180, 180);
        FbxVec4 s = random.Vec3(0.1, 5);
        if (trial % 3 == 1) s.y() = -s.y();  // one mirrored axis
        if (trial % 3 == 2) s = -s;          // all three
        FbxAffine4 m;
        m.Compose(t, r, s);
        FbxAffine4 rebuilt;
        rebuilt.Compose(m.Translation(), m.RotationEuler(), m.Scaling());
        EXPECT_TRUE(MatrixNear(rebuilt, m, 1e-11)) << trial;
        // With mirrored input the parts read back may differ from those put in while the matrix is
        // the same. Only the unmirrored trials can therefore compare scale and angles directly.
        if (trial % 3 == 0) {
            EXPECT_TRUE(VecNear(m.Scaling(), s, 1e-12, 3)) << trial;
            EXPECT_TRUE(VecNear(m.RotationEuler(), r, 1e-9, 3)) << trial;
        }

        // Each replacement keeps the other two parts.
        FbxAffine4 placed = m;
        const FbxVec4 otherAngles = random.Triple(-180, 180, -89, 89, -180, 180);
        placed.PlaceRotation(otherAngles);
        FbxAffine4 expected;
        // Uses the scaling read from m, not s, because that is the split the replacement keeps.
        // For one mirrored axis the two differ in sign.
        expected.Compose(t, otherAngles, m.Scaling());
        EXPECT_TRUE(MatrixNear(placed, expected, 1e-11)) << trial;
        placed = m;
        placed.PlaceTranslation(FbxVec4(4, 5, 6, 0));
        expected.Compose(FbxVec4(4, 5, 6, 0), m.RotationEuler(), m.Scaling());
        // No tolerance: replacing one part must give the same values as composing from the parts
        // read back.
        EXPECT_TRUE(MatrixNear(placed, expected, 0.0)) << trial;
        placed = m;
        placed.PlaceScaling(FbxVec4(1, 2, 3, 0));
        expected.Compose(t, m.RotationEuler(), FbxVec4(1, 2, 3, 0));
        EXPECT_TRUE(MatrixNear(placed, expected, 0.0)) << trial;
    }
}

TEST(Affine4, QuaternionRoundTripsThroughEveryBranch) {
    // Trace above zero, and each diagonal element being the largest.
    const FbxQuat fixed[] = {FbxQuat(FbxVec4(1, 1, 0, 0), 30), FbxQuat(FbxVec4(1, 0, 0, 0), 180),
                             FbxQuat(FbxVec4(0, 1, 0, 0), 170), FbxQuat(FbxVec4(0, 0, 1, 0), 175),
                             FbxQuat(FbxVec4(1, 2, 3, 0), 160)};
    // The trace of a rotation is 1 + 2·cos(angle): about 2.73 at 30 degrees, but -1 at 180 and
    // about -0.88 at 160. Below zero, the largest diagonal element belongs to the axis the turn
    // lies closest to: x for the second entry, y for the third and z for the last two.
    for (const FbxQuat& q : fixed) {
        FbxAffine4 m;
        m.SetRotationQuat(q);
        EXPECT_TRUE(SameRotation(m.RotationPartQuat(), q, 1e-14));
    }
    SeededRandom random(9);
    for (int trial = 0; trial < 200; ++trial) {
        const FbxQuat q = random.UnitQuat();
        FbxAffine4 m;
        m.SetRotationQuat(q * 3.0);  // the length does not matter
        // A quaternion and its negative describe the same rotation, so the sign may change on the
        // way back and the comparison is of rotations.
        EXPECT_TRUE(SameRotation(m.RotationPartQuat(), q, 1e-12)) << trial;
        EXPECT_NEAR(m.Determinant3(), 1.0, 1e-12);
    }
    FbxAffine4 zero;
    // A zero quaternion cannot be normalized; it must give the identity, not a matrix of NaN
    // values.
    zero.SetRotationQuat(FbxQuat(0, 0, 0, 0));
    EXPECT_TRUE(zero.IsIdentity(0.0));
}

TEST(Affine4, QuaternionsAndEulerAnglesAgreeOnProducts) {
    SeededRandom random(10);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxVec4 angles = random.Triple(-180, 180, -89, 89, -180, 180);
        const FbxQuat qx(FbxVec4(1, 0, 0, 0), angles.x());
        const FbxQuat qy(FbxVec4(0, 1, 0, 0), angles.y());
        const FbxQuat qz(FbxVec4(0, 0, 1, 0), angles.z());
        FbxAffine4 euler;
        euler.SetEulerDegrees(angles);
        FbxAffine4 fromQuat;
        fromQuat.SetRotationQuat(qz * qy * qx);  // x turns first
        EXPECT_TRUE(MatrixNear(fromQuat, euler, 1e-14)) << trial;
        EXPECT_TRUE(SameRotation(euler.RotationPartQuat(), qz * qy * qx, 1e-13)) << trial;
        // The argument goes on the right of the matrix's own quaternion, so its turn comes first.
        EXPECT_TRUE(QuatNear(euler.MultiplyRotationQuat(qx), euler.RotationPartQuat() * qx, 0.0));
    }
}

TEST(Affine4, ScaledRotationsAndQuaternionComposition) {
    const FbxVec4 t(1, -2, 3, 0), s(2, 3, 0.5, 0);
    const FbxQuat q(FbxVec4(1, 2, 3, 0), 40.0);
    FbxAffine4 m = FbxAffine4::FromTQS(t, q, s);
    // The rows carry unequal scales here, and RotationQuat must still return the pure turn.
    EXPECT_TRUE(SameRotation(m.RotationQuat(), q, 1e-12));
    EXPECT_TRUE(VecNear(m.Scaling(), s, 1e-12, 3));
    EXPECT_TRUE(VecNear(m.Translation(), t, 0.0));
    FbxAffine4 composed;
    composed.ComposeQuat(t, q, s);
    EXPECT_TRUE(MatrixNear(composed, m, 1e-12));

    const FbxQuat other(FbxVec4(0, 1, 0, 0), -70.0);
    // Only the rotation changes; the checks below confirm that scale and translation stay.
    m.PlaceRotationQuat(other);
    EXPECT_TRUE(SameRotation(m.RotationQuat(), other, 1e-12));
    EXPECT_TRUE(VecNear(m.Scaling(), s, 1e-12, 3));
    EXPECT_TRUE(VecNear(m.Translation(), t, 0.0));
}

TEST(Affine4, ProductAppliesTheOtherMatrixFirst) {
    FbxAffine4 shift;
    shift.SetTranslationOnly(FbxVec4(1, 0, 0, 0));
    FbxAffine4 turn;
    turn.SetEulerDegrees(FbxVec4(0, 0, 90, 0));
    // The fourth component passes through and does not weigh the translation: with 7 as a weight,
    // the shift would have been 7 instead of 1.
    const FbxVec4 p = turn.Product(shift).TransformPoint(FbxVec4(0, 0, 0, 7));
    EXPECT_TRUE(VecNear(p, FbxVec4(0, 1, 0, 7), 1e-15));  // moved to (1, 0, 0), then turned

    SeededRandom random(12);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxAffine4 a = RandomTransform(random);
        const FbxAffine4 b = RandomTransform(random);
        const FbxVec4 point = random.Vec3(-5, 5);
        EXPECT_TRUE(VecNear(a.Product(b).TransformPoint(point),
                            a.TransformPoint(b.TransformPoint(point)), 1e-12));
    }

    // MultiplyInPlace keeps this matrix's fourth column; the product writes (0, 0, 0, 1).
    FbxAffine4 odd = Affine({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 8});
    // Product returns a new matrix and leaves this one alone, so MultiplyInPlace below still
    // starts from the column (5, 6, 7, 8).
    EXPECT_TRUE(VecNear(odd.Product(turn).ColumnAt(3), FbxVec4(0, 0, 0, 1), 0.0));
    odd.MultiplyInPlace(turn);
    EXPECT_TRUE(VecNear(odd.ColumnAt(3), FbxVec4(5, 6, 7, 8), 0.0));

    FbxAffine4 rotated = shift;
    rotated.RotateByEuler(FbxVec4(0, 0, 90, 0));
    // The added turn acts before the existing transform, so the translation stays at (1, 0, 0) and
    // is not turned with it.
    EXPECT_TRUE(MatrixNear(rotated, shift.Product(turn), 0.0));
}

TEST(Affine4, ComposedAnglesScalingAndSlerp) {
    FbxAffine4 turn;
    turn.SetEulerDegrees(FbxVec4(0, 0, 30, 0));
    EXPECT_TRUE(VecNear(turn.ComposedEuler(FbxVec4(0, 0, 15, 0)), FbxVec4(0, 0, 45, 0), 1e-12));
    FbxAffine4 scaled = FbxAffine4::FromTRS(FbxVec4(), FbxVec4(), FbxVec4(2, 3, 4, 0));
    // Scales multiply axis by axis: 2 * 0.5, 3 * 2 and 4 * 1.
    EXPECT_TRUE(VecNear(scaled.ComposedScaling(FbxVec4(0.5, 2, 1, 0)), FbxVec4(1, 6, 4, 0), 1e-14));

    FbxAffine4 end =
        FbxAffine4::FromTRS(FbxVec4(9, 9, 9, 0), FbxVec4(0, 0, 90, 0), FbxVec4(3, 3, 3, 0));
    // Only the rotation is blended. The translation and scale of the end matrix are dropped, so
    // the result is a plain turn of 45 degrees.
    const FbxAffine4 half = FbxAffine4().SlerpRotation(end, 0.5);
    FbxAffine4 expected;
    expected.SetEulerDegrees(FbxVec4(0, 0, 45, 0));
    EXPECT_TRUE(MatrixNear(half, expected, 1e-15));
}

TEST(Affine4, InverseUndoesTheTransform) {
    SeededRandom random(14);
    for (int trial = 0; trial < 100; ++trial) {
        FbxVec4 s = random.Vec3(0.2, 4);
        // Every second trial is mirrored, so the inverse is also tried with a negative
        // determinant.
        if (trial % 2 == 1) s.z() = -s.z();
        const FbxVec4 t = random.Vec3(-50, 50);
        const FbxVec4 r = random.Vec3(-180, 180);
        FbxAffine4 m;
        m.Compose(t, r, s);
        EXPECT_TRUE(MatrixNear(m.Inverted().Product(m), FbxAffine4(), 1e-12)) << trial;
        EXPECT_TRUE(MatrixNear(m.Product(m.Inverted()), FbxAffine4(), 1e-12)) << trial;
    }
    FbxAffine4 flat =
        FbxAffine4::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(10, 20, 30, 0), FbxVec4(1, 0, 1, 0));
    // One zero scale makes the determinant 0. The result is then the identity, which looks like a
    // valid inverse, so callers who may have such a matrix need to check Determinant3 themselves.
    EXPECT_TRUE(flat.Inverted().IsIdentity(0.0));
    // A tiny determinant above 2^-52 is still inverted.
    const FbxAffine4 tiny =
        FbxAffine4::FromTRS(FbxVec4(1, 1, 1, 0), FbxVec4(), FbxVec4(1e-5, 1e-5, 1e-5, 0));
    // Three scales of 1e-5 multiply to 1e-15, while 2^-52 is about 2.2e-16, so this matrix is just
    // above the limit.
    EXPECT_NEAR(tiny.Determinant3(), 1e-15, 1e-28);
    EXPECT_TRUE(MatrixNear(tiny.Inverted().Product(tiny), FbxAffine4(), 1e-9));
    EXPECT_NEAR(tiny.Inverted().Element(0, 0), 1e5, 1e-6);
}

TEST(Affine4, ElementAccessScalarsAndComparisons) {
    FbxAffine4 m = Affine({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 11, 12, 13, 1});
    EXPECT_EQ(m.Element(2, 1), 8.0);
    // Data is laid out row by row: row 2, column 1 is index 2 * 4 + 1 = 9.
    EXPECT_EQ(m.Data()[9], 8.0);
    EXPECT_TRUE(VecNear(m.RowAt(1), FbxVec4(4, 5, 6, 0), 0.0));
    EXPECT_TRUE(VecNear(m.ColumnAt(2), FbxVec4(3, 6, 10, 13), 0.0));
    // Only the upper 3x3 counts: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_DOUBLE_EQ(m.Determinant3(), -3.0);
    EXPECT_TRUE(MatrixNear(m.Transposed(),
                           Affine({1, 4, 7, 11, 2, 5, 8, 12, 3, 6, 10, 13, 0, 0, 0, 1}), 0.0));
    // Negation reaches all sixteen elements, the corner 1 included, so the result no longer has
    // (0, 0, 0, 1) as its last column.
    EXPECT_TRUE(MatrixNear(
        -m, Affine({-1, -2, -3, -0.0, -4, -5, -6, -0.0, -7, -8, -10, -0.0, -11, -12, -13, -1}),
        0.0));
    // Each sum runs down a column and adds the translation once: 1 + 4 + 7 + 11 = 23.
    EXPECT_TRUE(VecNear(m.TransformPoint(FbxVec4(1, 1, 1, 9)), FbxVec4(23, 27, 32, 9), 0.0));

    // The operators that return a new matrix scale the 3x3 part and reset the translation to zero.
    // The in-place forms below keep the translation, so the two are not interchangeable.
    EXPECT_TRUE(
        MatrixNear(m * 2.0, Affine({2, 4, 6, 0, 8, 10, 12, 0, 14, 16, 20, 0, 0, 0, 0, 1}), 0.0));
    EXPECT_TRUE(
        MatrixNear(m / 2.0, Affine({0.5, 1, 1.5, 0, 2, 2.5, 3, 0, 3.5, 4, 5, 0, 0, 0, 0, 1}), 0.0));
    FbxAffine4 inPlace = m;
    inPlace *= 2.0;
    EXPECT_TRUE(VecNear(inPlace.RowAt(3), FbxVec4(11, 12, 13, 1), 0.0));
    inPlace /= 2.0;
    EXPECT_TRUE(MatrixNear(inPlace, m, 0.0));
    // One factor per row: row 1 is wiped by 0 and row 2 changes sign.
    inPlace.ScaleRows(FbxVec4(1, 0, -1, 0));
    EXPECT_TRUE(VecNear(inPlace.RowAt(1), FbxVec4(0, 0, 0, 0), 0.0));
    EXPECT_TRUE(VecNear(inPlace.RowAt(2), FbxVec4(-7, -8, -10, 0), 0.0));
    inPlace.PutRow(2, FbxVec4(1, 1, 1, 1));
    EXPECT_TRUE(VecNear(inPlace.RowAt(2), FbxVec4(1, 1, 1, 1), 0.0));

    FbxAffine4 near = m;
    // The == operator allows a small difference: 5e-7 still counts as equal, while 2e-6 below does
    // not. Compare with 0.0 sees even the first change, so equal matrices need not hold identical
    // values.
    near.Element(3, 2) += 5e-7;
    EXPECT_TRUE(near == m);
    EXPECT_FALSE(near.DiffersFrom(m));
    EXPECT_NE(near.Compare(m, 0.0), 0);
    near.Element(0, 0) += 2e-6;
    EXPECT_TRUE(near != m);
    EXPECT_TRUE(FbxAffine4().IsIdentity(0.0));
    FbxAffine4 reset = m;
    reset.ResetToIdentity();
    EXPECT_TRUE(reset.IsIdentity(0.0));
}

}  // namespace
}  // namespace rezida
