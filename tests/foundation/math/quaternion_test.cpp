/*
 * Checks quaternion algebra, interpolation and conversions, then dual quaternions as rigid
 * transforms. Components are in the order x, y, z, w, angles are in degrees, and a product applies
 * its right factor first when it rotates a vector. Rotate and ReferenceSlerp supply independent
 * expected values for the random trials, and FbxAffine4 does so for rigid transforms. Since q and
 * -q are the same rotation, several tests first settle which of the two is expected. Conjugate,
 * Inverse and Normalize change their object, so the tests work on copies where the original is
 * still needed.
 */
#include "foundation/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/affine_matrix.h"
#include "math_testing.h"

namespace rezida {
namespace {

using testing::QuatNear;
using testing::SameRotation;
using testing::SeededRandom;
using testing::VecNear;

// Rotating a vector v by q as q·(v, 0)·conj(q).
FbxVec4 Rotate(const FbxQuat& q, const FbxVec4& v) {
    // Only for a unit q is the conjugate also the inverse; any other q would scale the vector by
    // its squared length. Callers here pass unit quaternions for that reason.
    FbxQuat conjugate(q);
    conjugate.Conjugate();
    const FbxQuat r = q * FbxQuat(v.x(), v.y(), v.z(), 0.0) * conjugate;
    return FbxVec4(r.x(), r.y(), r.z(), 0.0);
}

// The textbook slerp along the shorter arc: q1·(conj(q1)·q2)^t, written with
// an explicit axis and angle so it shares no code with FbxQuat::Slerp.
FbxQuat ReferenceSlerp(const FbxQuat& q1, FbxQuat q2, double t) {
    // Negating q2 keeps its rotation but brings it to the same side as q1, so the path is the
    // shorter one.
    if (q1.Dot(q2) < 0.0) q2 = -q2;
    FbxQuat conjugate(q1);
    conjugate.Conjugate();
    const FbxQuat delta = conjugate * q2;
    const double sinHalf =
        std::sqrt(delta.x() * delta.x() + delta.y() * delta.y() + delta.z() * delta.z());
    // Without this return, equal inputs would divide by zero two lines below.
    if (sinHalf == 0.0) return q1;
    // Taking the angle from both sine and cosine keeps it accurate for tiny turns, where an arc
    // cosine of a value near 1 loses digits.
    const double half = std::atan2(sinHalf, delta.w());
    // The vector part has length sinHalf and is rescaled to sin(t · half). With half = 60 degrees
    // and t = 0.5 it shrinks from 0.866 to 0.5.
    const double s = std::sin(t * half) / sinHalf;
    return q1 * FbxQuat(delta.x() * s, delta.y() * s, delta.z() * s, std::cos(t * half));
}

TEST(Quat, HamiltonProductOfTheUnitAxes) {
    // The default quaternion is the identity (0, 0, 0, 1), as the case of one times k confirms.
    const FbxQuat i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one;
    struct Case {
        FbxQuat a, b, expected;
    };
    // Pairs in both orders, such as i·j = k and j·i = -k, pin down the order of the factors. In
    // the last case w is 4·8 - 1·5 - 2·6 - 3·7 = -6.
    const Case cases[] = {
        {i, j, k},
        {j, k, i},
        {k, i, j},
        {j, i, -k},
        {i, i, -one},
        {one, k, k},
        {FbxQuat(1, 2, 3, 4), FbxQuat(5, 6, 7, 8), FbxQuat(24, 48, 48, -6)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(QuatNear(c.a.Multiply(c.b), c.expected, 0.0));
        FbxQuat inPlace = c.a;
        inPlace *= c.b;
        EXPECT_TRUE(QuatNear(inPlace, c.expected, 0.0));
    }
}

TEST(Quat, ScalarsActOnWForSumsAndOnAllComponentsForProducts) {
    FbxQuat q(1, 2, 3, 4);
    // This changes q for good: the expectations below start from (1, 2, 3, 5), so the dot product
    // with four ones is 11.
    q += 1.0;
    EXPECT_TRUE(QuatNear(q, FbxQuat(1, 2, 3, 5), 0.0));
    EXPECT_TRUE(QuatNear(q - 2.0, FbxQuat(1, 2, 3, 3), 0.0));
    EXPECT_TRUE(QuatNear(q * 2.0, FbxQuat(2, 4, 6, 10), 0.0));
    EXPECT_TRUE(QuatNear(q / 4.0, FbxQuat(0.25, 0.5, 0.75, 1.25), 0.0));
    EXPECT_TRUE(QuatNear(q + q, FbxQuat(2, 4, 6, 10), 0.0));
    EXPECT_TRUE(QuatNear(q - q, FbxQuat(0, 0, 0, 0), 0.0));
    EXPECT_EQ(q.Dot(FbxQuat(1, 1, 1, 1)), 11.0);
    EXPECT_EQ(FbxQuat(1, 1, 1, 1).Length(), 2.0);
    q.ComponentRef(0) = 9.0;
    q.SetComponent(3, 8.0);
    EXPECT_EQ(q.Component(0), 9.0);
    EXPECT_EQ(q.Data()[3], 8.0);
}

TEST(Quat, InverseAndDivision) {
    FbxQuat zero(0, 0, 0, 0);
    // A zero quaternion has no inverse and is left as it was, without any error to the caller.
    zero.Inverse();
    EXPECT_TRUE(QuatNear(zero, FbxQuat(0, 0, 0, 0), 0.0));
    FbxQuat two(0, 0, 0, 2);
    two.Inverse();
    // The divisor is the squared length: 2 / 4 = 0.5. Dividing by the plain length would leave 1.
    EXPECT_TRUE(QuatNear(two, FbxQuat(0, 0, 0, 0.5), 0.0));
    FbxQuat unit(0.6, 0, 0, 0.8);
    unit.Inverse();
    EXPECT_TRUE(QuatNear(unit, FbxQuat(-0.6, 0, 0, 0.8), 0.0));

    const FbxQuat q(1, -2, 3, 0.5);
    FbxQuat inverse(q);
    inverse.Inverse();
    EXPECT_TRUE(QuatNear(q * inverse, FbxQuat(), 1e-15));
    // Division multiplies by the inverse on the right, so it undoes a right factor. Since products
    // do not commute, it would not undo a left one.
    EXPECT_TRUE(QuatNear((q * FbxQuat(4, 3, 2, 1)) / FbxQuat(4, 3, 2, 1), q, 1e-14));

    FbxQuat zeroLength(0, 0, 0, 0);
    // Unlike Inverse, Normalize does not catch zero length: 0/0 becomes NaN, and callers must rule
    // it out beforehand.
    zeroLength.Normalize();
    EXPECT_TRUE(std::isnan(zeroLength.w()));
}

TEST(Quat, CompareByBytesOrWithinTolerance) {
    const FbxQuat a(0.0, 0.0, 0.0, 1.0);
    // With tolerance 0.0 the bytes count, so -0.0 differs from 0.0 by its sign bit although the
    // two are equal as numbers.
    EXPECT_NE(a.Compare(FbxQuat(-0.0, 0.0, 0.0, 1.0), 0.0), 0);
    EXPECT_EQ(a.Compare(FbxQuat(-0.0, 0.0, 0.0, 1.0), 1e-6), 0);
    EXPECT_EQ(a, FbxQuat(5e-7, 0.0, 0.0, 1.0));
    EXPECT_NE(a, FbxQuat(0.0, 0.0, 2e-6, 1.0));
}

TEST(Quat, AxisAngleAndTwoVectors) {
    const FbxQuat q = FbxQuat::FromAxisAngle(FbxVec4(0, 0, 1, 0), 90.0);
    // A quaternion holds half the angle: sin 45° and cos 45° are both √½.
    EXPECT_TRUE(QuatNear(q, FbxQuat(0, 0, std::sqrt(0.5), std::sqrt(0.5)), 1e-15));
    EXPECT_TRUE(QuatNear(FbxQuat(FbxVec4(0, 0, 1, 0), 90.0), q, 0.0));
    EXPECT_TRUE(VecNear(Rotate(q, FbxVec4(1, 0, 0, 0)), FbxVec4(0, 1, 0, 0), 1e-15));
    // The axis is taken as given, so a longer one turns further; the result is unit all the same.
    const FbxQuat longAxis = FbxQuat::FromAxisAngle(FbxVec4(0, 0, 5, 0), 90.0);
    EXPECT_NEAR(longAxis.Length(), 1.0, 1e-15);
    // The vector part is five times as long before scaling to unit length, so the tangent of the
    // half angle is 5 and the turn is about 157 degrees instead of 90.
    EXPECT_NEAR(longAxis.z() / longAxis.w(), 5.0, 1e-14);

    SeededRandom random(3);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxVec4 a = random.Vec3(-4, 4);
        const FbxVec4 b = random.Vec3(-4, 4);
        FbxQuat turn = FbxQuat::FromTwoVectors(a, b);
        // Rotate needs a unit quaternion, so the test does not depend on FromTwoVectors returning
        // one.
        turn.Normalize();
        FbxVec4 expected = b;
        expected.Normalize3();
        FbxVec4 direction = Rotate(turn, a);
        // The turn aligns directions but does not change length, so both sides are normalized
        // before they are compared.
        direction.Normalize3();
        EXPECT_TRUE(VecNear(direction, expected, 1e-12, 3)) << trial;
    }
}

TEST(Quat, SphericAnglesRoundTrip) {
    EXPECT_TRUE(QuatNear(FbxQuat::FromSphericXYZ(FbxVec4(0, 0, 0, 0)), FbxQuat(), 0.0));
    SeededRandom random(21);
    for (int trial = 0; trial < 500; ++trial) {
        // Second and third angles of at least 20 degrees: the exact inverse.
        FbxVec4 angles = random.Triple(-170, 170, 20, 80, 20, 80);
        // The two conditions have different periods, so all four sign pairs occur: trial 0 has
        // both positive, 1 both negative, 3 only the second angle negative and 4 only the third.
        if (trial % 2 == 1) angles.y() = -angles.y();
        if (trial % 3 == 1) angles.z() = -angles.z();
        FbxVec4 back = FbxQuat::FromSphericXYZ(angles).SphericXYZ();
        EXPECT_TRUE(VecNear(back, angles, 1e-9, 3)) << trial;
        EXPECT_EQ(back.w(), 0.0);

        // When the product of the two is small the last correction, a factor
        // of about 1 + 5e-7 at most, is skipped, which costs a few 1e-5 degrees.
        angles = random.Triple(-170, 170, -80, 80, -80, 80);
        back = FbxQuat::FromSphericXYZ(angles).SphericXYZ();
        EXPECT_TRUE(VecNear(back, angles, 1e-4, 3)) << trial;
    }
}

TEST(Quat, SlerpEndsAndSpecialPairs) {
    SeededRandom random(8);
    const FbxQuat q1 = random.UnitQuat();
    const FbxQuat q2 = random.UnitQuat();
    // At t = 1 the blend ends at whichever of q2 and -q2 lies on the side of q1, which may be the
    // negation of the argument.
    const FbxQuat near2 = q1.Dot(q2) < 0.0 ? -q2 : q2;
    EXPECT_TRUE(QuatNear(q1.Slerp(q2, 0.0), q1, 1e-15));
    EXPECT_TRUE(QuatNear(q1.Slerp(q2, 1.0), near2, 1e-15));
    // Equal quaternions take the linear weights and stay put.
    EXPECT_TRUE(QuatNear(q1.Slerp(q1, 0.3), q1, 1e-15));
    // The identity against its exact negation hands back the target.
    EXPECT_TRUE(QuatNear(FbxQuat().Slerp(FbxQuat(0, 0, 0, -1), 0.4), FbxQuat(0, 0, 0, -1), 0.0));
}

TEST(Quat, SlerpFollowsTheShorterArc) {
    SeededRandom random(13);
    for (int trial = 0; trial < 100; ++trial) {
        const FbxQuat q1 = random.UnitQuat();
        const FbxQuat q2 = random.UnitQuat();
        const double t = random.Uniform(0.0, 1.0);
        const FbxQuat result = q1.Slerp(q2, t);
        // Random pairs have dot products of either sign, so both the direct and the negated path
        // are compared.
        EXPECT_TRUE(QuatNear(result, ReferenceSlerp(q1, q2, t), 1e-12)) << trial;
        EXPECT_NEAR(result.Length(), 1.0, 1e-12);
    }
}

// q and -q are one rotation, so nearly opposite quaternions are nearly the
// same rotation: the blend must stay a unit quaternion between the two.
TEST(Quat, SlerpOfNearlyOppositeQuaternionsIsTheShortArc) {
    SeededRandom random(17);
    for (int trial = 0; trial < 100; ++trial) {
        const FbxQuat q1 = random.UnitQuat();
        const FbxVec4 axis = random.Vec3(-1, 1);
        const double degrees = trial % 4 == 0 ? 0.0 : random.Uniform(-0.1, 0.1);
        // Every fourth trial turns by zero degrees, which makes q2 the negation of q1 up to
        // rounding. The others are off by a small turn.
        const FbxQuat q2 = -(q1 * FbxQuat::FromAxisAngle(axis, degrees));
        // A dot product of -1 means exactly opposite. A pair further away would not exercise this
        // case, so the test stops.
        ASSERT_LE(q1.Dot(q2) + 1.0, 1e-6);
        const double t = random.Uniform(0.0, 1.0);
        const FbxQuat result = q1.Slerp(q2, t);
        EXPECT_NEAR(result.Length(), 1.0, 1e-6) << trial;
        EXPECT_TRUE(QuatNear(result, ReferenceSlerp(q1, q2, t), 1e-6)) << trial;
    }
}

TEST(Quat, PowerScalesTheAngleAboutTheSameAxis) {
    const FbxVec4 axis(1.0 / 3, 2.0 / 3, -2.0 / 3, 0);
    // The axis has length √(1 + 4 + 4) / 3 = 1, so the angle is really 120 degrees and a quarter
    // of it is 30.
    const FbxQuat turn = FbxQuat::FromAxisAngle(axis, 120.0);
    EXPECT_TRUE(QuatNear(turn.Power(0.25), FbxQuat::FromAxisAngle(axis, 30.0), 1e-15));
    EXPECT_TRUE(QuatNear(turn.Power(1.0), turn, 1e-15));
    EXPECT_TRUE(QuatNear(turn.Power(0.0), FbxQuat(), 1e-15));
    // No turn stays no turn, also with w rounded just past 1.
    EXPECT_TRUE(QuatNear(FbxQuat().Power(0.5), FbxQuat(), 0.0));
    const FbxQuat past(1e-17, 0, 0, 1.0000000000000002);
    // An arc cosine of w above 1 would be NaN. The expected result is the input itself, returned
    // unchanged.
    EXPECT_TRUE(QuatNear(past.Power(0.5), past, 0.0));
}

TEST(DualQuat, DefaultsAndArithmetic) {
    const FbxDualQuat d;
    EXPECT_TRUE(QuatNear(d.Real(), FbxQuat(), 0.0));
    // The dual part also defaults to (0, 0, 0, 1), not to zeros. This still reads as no
    // translation, but it is not the neutral element of Product, whose dual part is zero.
    EXPECT_TRUE(QuatNear(d.Dual(), FbxQuat(), 0.0));
    EXPECT_TRUE(VecNear(d.Translation(), FbxVec4(0, 0, 0, 1), 0.0));

    const FbxDualQuat a(1, 2, 3, 4, 5, 6, 7, 8);
    // The scalar goes to the w of both parts: 4 becomes 5 and 8 becomes 9.
    EXPECT_EQ(a + 1.0, FbxDualQuat(1, 2, 3, 5, 5, 6, 7, 9));
    EXPECT_EQ(a - 1.0, FbxDualQuat(1, 2, 3, 3, 5, 6, 7, 7));
    EXPECT_EQ(a * 2.0, FbxDualQuat(2, 4, 6, 8, 10, 12, 14, 16));
    EXPECT_EQ(a / 2.0, FbxDualQuat(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4));
    EXPECT_EQ(a + a, a * 2.0);
    EXPECT_EQ(a - a, FbxDualQuat(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(-a, a * -1.0);
    EXPECT_NE(a, FbxDualQuat(1, 2, 3, 4, 5, 6, 7, 8.1));

    const FbxDualQuat b(0, 1, 0, 1, 1, 0, 0, 2);
    // The operator multiplies part by part, whereas Product adds the cross terms that composing
    // rigid transforms requires. Chain transforms with Product; the operator would give a
    // different dual part.
    EXPECT_EQ(a * b, FbxDualQuat(a.Real() * b.Real(), a.Dual() * b.Dual()));
    EXPECT_EQ(a.Product(b),
              FbxDualQuat(a.Real() * b.Real(), a.Real() * b.Dual() + a.Dual() * b.Real()));
    EXPECT_EQ((a * b) / b, a);

    FbxDualQuat c = a;
    c.Conjugate();
    EXPECT_EQ(c, FbxDualQuat(-1, -2, -3, 4, -5, -6, -7, 8));
    c = a;
    c.DualConjugate();
    EXPECT_EQ(c, FbxDualQuat(1, 2, 3, 4, -5, -6, -7, -8));
    c = a;
    // Both other conjugates combined: x, y and z of the dual part change sign twice and stay,
    // leaving only its w negated.
    c.CombinedConjugate();
    EXPECT_EQ(c, FbxDualQuat(-1, -2, -3, 4, 5, 6, 7, -8));
}

TEST(DualQuat, RigidTransforms) {
    const FbxDualQuat shift = FbxDualQuat::FromRotationTranslation(FbxQuat(), FbxVec4(1, 2, 3, 0));
    // The dual part is half the translation times the rotation, so with no rotation (1, 2, 3) is
    // stored as (0.5, 1, 1.5). Translation doubles it again.
    EXPECT_TRUE(QuatNear(shift.Dual(), FbxQuat(0.5, 1, 1.5, 0), 0.0));
    EXPECT_TRUE(VecNear(shift.Translation(), FbxVec4(1, 2, 3, 1), 0.0));
    // The translation applies although the point's w is 0, and the result has w = 1.
    EXPECT_TRUE(VecNear(shift.TransformPoint(FbxVec4(1, 1, 1, 0)), FbxVec4(2, 3, 4, 1), 0.0));

    SeededRandom random(4);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxQuat q = random.UnitQuat();
        const FbxVec4 t = random.Vec3(-10, 10);
        const FbxVec4 p = random.Vec3(-10, 10);
        FbxDualQuat d = FbxDualQuat::FromRotationTranslation(q, t);
        EXPECT_TRUE(VecNear(d.Translation(), FbxVec4(t.x(), t.y(), t.z(), 1), 1e-12));
        // The rotation acts before the translation. The w is then replaced by 1 below, because
        // Rotate returns 0 there.
        const FbxVec4 expected = Rotate(q, p) + t;
        EXPECT_TRUE(VecNear(d.TransformPoint(p),
                            FbxVec4(expected.x(), expected.y(), expected.z(), 1.0), 1e-12));
        // The same transform as the affine matrix of the rotation and translation.
        const FbxAffine4 m = FbxAffine4::FromTQS(t, q, FbxVec4(1, 1, 1, 0));
        EXPECT_TRUE(VecNear(d.TransformPoint(p), m.TransformPoint(p), 1e-12, 3));

        FbxDualQuat inverse = d;
        inverse.Inverse();
        // The neutral element has a real part of (0, 0, 0, 1) and a dual part of zeros.
        EXPECT_TRUE(d.Product(inverse) == FbxDualQuat(0, 0, 0, 1, 0, 0, 0, 0)) << trial;

        FbxDualQuat scaled = d * 3.0;
        scaled.Normalize();
        // Normalizing divides both parts by the length of the real part, here 3. Scaling only the
        // real part would leave three times the translation.
        EXPECT_EQ(scaled, d);
    }

    // The dual part is non-zero on purpose, to show that it too survives both calls when the real
    // part has no length.
    FbxDualQuat zero(0, 0, 0, 0, 1, 2, 3, 4);
    zero.Normalize();
    zero.Inverse();
    EXPECT_EQ(zero, FbxDualQuat(0, 0, 0, 0, 1, 2, 3, 4));  // nothing to divide by: unchanged
}

}  // namespace
}  // namespace rezida
