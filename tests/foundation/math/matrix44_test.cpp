/*
 * Checks the 4x4 matrix operations against hand-worked results, sums written out in the test,
 * FbxAffine4 and matrices drawn from fixed seeds. Points are row vectors throughout: translation
 * sits in the last row, the fourth column produces the homogeneous divisor, and in a.Product(b) it
 * is b that acts first. A tolerance of 0.0 marks results that must come out exactly, while the
 * wider bounds leave room for rounding. The tests are independent of one another, but inside a
 * test the matrices and output variables are often reused, so the order of the steps matters
 * there.
 */
#include "foundation/math/matrix44.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math_testing.h"

namespace rezida {
namespace {

using testing::MatrixNear;
using testing::Rows;
using testing::SameRotation;
using testing::SeededRandom;
using testing::VecNear;

// All sixteen elements are random, so the fourth column is not (0, 0, 0, 1) and code that assumes
// an affine matrix would fail.
FbxMatrix44 RandomMatrix(SeededRandom& random) {
    double elements[16];
    for (double& e : elements) e = random.Uniform(-10, 10);
    return FbxMatrix44::FromElements(elements);
}

TEST(Matrix44, InverseOfGeneralAndProjectiveMatrices) {
    const FbxMatrix44 identity;
    const FbxMatrix44 fixed[] = {
        // Needs pivoting: zeros on the diagonal.
        Rows({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}),
        Rows({0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4, 0, 0, 5, 0}),
        // First row tie (1, 1, 0, 0).
        Rows({1, 1, 0, 0, 1, 2, 3, 0, 0, 1, 1, 1, 2, 0, 1, 3}),
        // A perspective projection with a non-zero fourth column.
        Rows({1.5, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002, -1, 0, 0, -0.2002, 0}),
        // An affine transform with translation.
        FbxMatrix44::FromTRS(FbxVec4(4, 5, 6, 0), FbxVec4(10, 20, 30, 0), FbxVec4(1, 2, 3, 0)),
    };
    for (const FbxMatrix44& m : fixed) {
        const FbxMatrix44 inverse = m.Inverse();
        // Both orders are checked because with rounding a good left inverse can still leave a
        // larger error on the right.
        EXPECT_TRUE(MatrixNear(inverse.Product(m), identity, 1e-12));
        EXPECT_TRUE(MatrixNear(m.Product(inverse), identity, 1e-12));
    }
    SeededRandom random(31);
    for (int trial = 0; trial < 200; ++trial) {
        const FbxMatrix44 m = RandomMatrix(random);
        const FbxMatrix44 inverse = m.Inverse();
        // A random matrix may come close to singular, which magnifies rounding, hence 1e-9 here
        // against 1e-12 for the fixed matrices.
        EXPECT_TRUE(MatrixNear(inverse.Product(m), identity, 1e-9)) << trial;
        EXPECT_TRUE(MatrixNear(m.Product(inverse), identity, 1e-9)) << trial;
    }
}

TEST(Matrix44, InverseSpecialCases) {
    // A permutation matrix is inverted by its transpose.
    const FbxMatrix44 permutation = Rows({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0});
    // Holding only zeros and ones, the elimination needs row swaps but no rounding, so the match
    // is exact.
    EXPECT_TRUE(MatrixNear(permutation.Inverse(), permutation.Transposed(), 0.0));
    // Any exactly zero pivot leaves the identity.
    const FbxMatrix44 singular[] = {
        Rows({0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}),
        Rows({1, 2, 3, 4, 2, 4, 6, 8, 5, 6, 7, 8, 9, 1, 2, 3}),
        Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}),
    };
    // The three have a zero first row, a second row twice the first, and a zero last row. The
    // identity is the only signal, so a caller cannot tell a singular matrix from the identity by
    // the result alone.
    for (const FbxMatrix44& m : singular) EXPECT_TRUE(MatrixNear(m.Inverse(), FbxMatrix44(), 0.0));
}

TEST(Matrix44, ProductsUseAllSixteenElements) {
    SeededRandom random(32);
    const FbxMatrix44 a = RandomMatrix(random);
    const FbxMatrix44 b = RandomMatrix(random);
    const FbxMatrix44 product = a.Product(b);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += b.Element(r, k) * a.Element(k, c);
            // The argument stands on the left: element (0, 0) is row 0 of b times column 0 of a.
            // Swapping the factors would reverse the order in which transforms apply.
            EXPECT_NEAR(product.Element(r, c), sum, 1e-12);
        }
    }
    FbxMatrix44 inPlace = a;
    inPlace.MultiplyInPlace(b);
    // The in-place form must keep the order of Product, with a turning into a.Product(b) and not
    // b.Product(a).
    EXPECT_TRUE(MatrixNear(inPlace, product, 0.0));

    // With row vectors the other matrix applies first, projection included.
    const FbxMatrix44 projection = Rows({1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const FbxMatrix44 move =
        FbxMatrix44::FromTRS(FbxVec4(1, 2, 3, 0), FbxVec4(), FbxVec4(1, 1, 1, 0));
    // The move takes (1, 0, 0) to (2, 2, 3), then the projection gives h = 0.5·2 + 1 = 2 to divide
    // by. Projecting first would give x = 2.5 / 1.5 instead of 1.
    const FbxVec4 p = projection.Product(move).TransformPointProjective(FbxVec4(1, 0, 0, 5));
    EXPECT_TRUE(VecNear(p, FbxVec4(2.0 / 2.0, 2.0 / 2.0, 3.0 / 2.0, 1.0), 1e-15));
}

TEST(Matrix44, ArithmeticAccessAndConversion) {
    const FbxMatrix44 m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Indices are row first, then column: row 1 is (5, 6, 7, 8), whose element 2 is 7.
    EXPECT_EQ(m.Element(1, 2), 7.0);
    EXPECT_TRUE(VecNear(m.RowAt(3), FbxVec4(13, 14, 15, 16), 0.0));
    EXPECT_TRUE(VecNear(m.ColumnAt(1), FbxVec4(2, 6, 10, 14), 0.0));
    EXPECT_TRUE(MatrixNear(m + m, m * 2.0, 0.0));
    EXPECT_TRUE(MatrixNear(m - m * 2.0, -m, 0.0));
    EXPECT_TRUE(MatrixNear(m.Transposed().Transposed(), m, 0.0));
    EXPECT_EQ(m.Transposed().Element(0, 3), 13.0);

    FbxMatrix44 edited = m;
    edited.SetElement(0, 0, -1.0);
    // Column 3 and row 2 share element (2, 3). Both writes put 0 there, so the expected matrix
    // does not depend on their order.
    edited.PutColumn(3, FbxVec4(0, 0, 0, 1));
    edited.PutRow(2, FbxVec4(7, 7, 7, 0));
    EXPECT_TRUE(
        MatrixNear(edited, Rows({-1, 2, 3, 0, 5, 6, 7, 0, 7, 7, 7, 0, 13, 14, 15, 1}), 0.0));
    // Adding and subtracting small whole numbers is exact in doubles, so the edited values return
    // unchanged.
    edited += m;
    edited -= m;
    edited *= 1.0;
    EXPECT_EQ(edited.Data()[0], -1.0);
    edited.ResetToIdentity();
    EXPECT_TRUE(MatrixNear(edited, FbxMatrix44(), 0.0));

    // Only the upper-left 3x3 part counts for Determinant3.
    EXPECT_EQ(Rows({1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 9, 9, 9, 9}).Determinant3(), 1.0);

    // Conversions copy the sixteen doubles unchanged, fourth column included.
    const FbxAffine4 affine(m);
    // Comparing bytes is stricter than == below, which accepts small differences.
    EXPECT_EQ(std::memcmp(affine.Data(), m.Data(), 16 * sizeof(double)), 0);
    EXPECT_TRUE(FbxMatrix44(affine) == m);
    EXPECT_TRUE(m == affine);
    FbxMatrix44 near = m;
    // The default comparison accepts an offset of 9e-7, while Compare with tolerance 0.0 reports
    // it. The next step raises the total to 2.9e-6, which the default rejects.
    near.Element(2, 2) += 9e-7;
    EXPECT_TRUE(near == m);
    EXPECT_NE(near.Compare(m, 0.0), 0);
    near.Element(2, 2) += 2e-6;
    EXPECT_TRUE(near != m);
    EXPECT_TRUE(near.DiffersFrom(m));

    const FbxQuat q(FbxVec4(0, 1, 1, 0), 33.0);
    const FbxVec4 t(1, 2, 3, 0), s(2, 2, 2, 0);
    // Zero tolerance ties the two classes together: a change to how FbxAffine4 builds a transform
    // must be matched here. The setters below are held to the same results.
    EXPECT_TRUE(MatrixNear(FbxMatrix44::FromTQS(t, q, s), FbxAffine4::FromTQS(t, q, s), 0.0));
    FbxMatrix44 set;
    set.SetTQS(t, q, s);
    EXPECT_TRUE(MatrixNear(set, FbxAffine4::FromTQS(t, q, s), 0.0));
    set.SetTRS(t, FbxVec4(10, 0, 0, 0), s);
    EXPECT_TRUE(MatrixNear(set, FbxAffine4::FromTRS(t, FbxVec4(10, 0, 0, 0), s), 0.0));
}

TEST(Matrix44, TransformPointProjective) {
    const FbxMatrix44 m = Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1});
    // h = z + 1; the point's own w is ignored.
    EXPECT_TRUE(VecNear(m.TransformPointProjective(FbxVec4(1, 2, 3, 42)),
                        FbxVec4(3.0 / 4.0, 5.0 / 4.0, 7.0 / 4.0, 1.0), 1e-15));
    // At z = -1 the divisor h is 0 while the undivided z is 2·(-1) + 1 = -1. The division is not
    // guarded, so a non-finite component comes back and callers have to expect it.
    const FbxVec4 atInfinity = m.TransformPointProjective(FbxVec4(0, 0, -1, 0));
    EXPECT_TRUE(std::isnan(atInfinity.z()) || std::isinf(atInfinity.z()));
}

TEST(Matrix44, DecomposeShearScalingAndSign) {
    // Scaling (2, 3, 4) with row 1 sheared along row 0.
    const FbxMatrix44 sheared = Rows({2, 0, 0, 0, 1, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    // The nines show which components get written: shear and scaling keep their w of 9, whereas
    // translation gets w = 1.
    FbxVec4 translation, shear(9, 9, 9, 9), scaling(9, 9, 9, 9);
    FbxAffine4 rotation;
    double sign = 0.0;
    sheared.Decompose(translation, rotation, shear, scaling, sign);
    EXPECT_TRUE(VecNear(translation, FbxVec4(5, 6, 7, 1), 0.0));
    EXPECT_TRUE(VecNear(scaling, FbxVec4(2, 3, 4, 9), 0.0));
    // Row 1 is (1, 3, 0). Its part along row 0 has length 1, what remains has length 3, and the
    // shear is their quotient, 1/3.
    EXPECT_TRUE(VecNear(shear, FbxVec4(1.0 / 3.0, 0, 0, 9), 1e-15));
    EXPECT_EQ(sign, 1.0);
    EXPECT_TRUE(MatrixNear(rotation, FbxAffine4(), 0.0));

    const FbxMatrix44 mirror = Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    mirror.Decompose(translation, rotation, shear, scaling, sign);
    // The 3x3 part has determinant -1, which no rotation can have. The sign carries the reflection
    // and all three axes are negated, turning the diagonal (1, -1, 1) into (-1, 1, -1).
    EXPECT_EQ(sign, -1.0);
    EXPECT_TRUE(MatrixNear(
        rotation, FbxAffine4(Rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})), 0.0));

    // A singular matrix keeps the caller's sign.
    sign = 5.0;
    Rows({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        .Decompose(translation, rotation, shear, scaling, sign);
    // Sign is therefore an input as well: a caller must set it before the call to have a defined
    // value afterwards.
    EXPECT_EQ(sign, 5.0);

    SeededRandom random(33);
    for (int trial = 0; trial < 50; ++trial) {
        const FbxVec4 t = random.Vec3(-5, 5);
        // The middle angle stops at 89 degrees because at 90 the first and third turn about the
        // same axis and can no longer be told apart.
        const FbxVec4 r = random.Triple(-180, 180, -89, 89, -180, 180);
        // Scales of at least 0.5 keep the matrix invertible and unmirrored, so the sign below must
        // be 1.
        const FbxVec4 s = random.Vec3(0.5, 3);
        const FbxMatrix44 m = FbxMatrix44::FromTRS(t, r, s);
        FbxVec4 angles;
        FbxQuat quat;
        m.DecomposeEuler(translation, angles, shear, scaling, sign);
        EXPECT_TRUE(VecNear(angles, r, 1e-9, 3)) << trial;
        EXPECT_TRUE(VecNear(scaling, s, 1e-12, 3)) << trial;
        EXPECT_TRUE(VecNear(shear, FbxVec4(), 1e-12, 3)) << trial;
        EXPECT_TRUE(VecNear(translation, FbxVec4(t.x(), t.y(), t.z(), 1), 0.0)) << trial;
        m.DecomposeQuat(translation, quat, shear, scaling, sign);
        EXPECT_TRUE(SameRotation(quat, FbxAffine4(m).RotationQuat(), 1e-12)) << trial;
        EXPECT_EQ(sign, 1.0);
    }
}

TEST(Matrix44, ViewMatrices) {
    const FbxVec4 eye(0, 0, 10, 1), target(0, 0, 0, 1), up(0, 1, 0, 0);
    const FbxMatrix44 expected = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1});
    FbxMatrix44 view;
    // The view's z axis points from the target to the eye, here (0, 0, 1). The axes stay as they
    // are and the eye at z = 10 moves to the origin, giving -10 in the last row.
    view.SetViewAwayFrom(eye, target, up);
    EXPECT_TRUE(MatrixNear(view, expected, 0.0));
    // The direction has length 3 and still gives the same matrix, so it need not be normalized by
    // the caller.
    view.SetViewFromDirection(eye, FbxVec4(0, 0, 3, 0), up);
    EXPECT_TRUE(MatrixNear(view, expected, 0.0));
    view.SetViewFromReverseDirection(eye, FbxVec4(0, 0, -3, 0), up);
    EXPECT_TRUE(MatrixNear(view, expected, 0.0));

    // Looking towards a target puts it on the +F axis at its distance.
    SeededRandom random(34);
    for (int trial = 0; trial < 20; ++trial) {
        const FbxVec4 from = random.Vec3(-10, 10);
        const FbxVec4 to = random.Vec3(-10, 10);
        view.SetViewTowards(from, to, up);
        const FbxVec4 seen = view.TransformPointProjective(to);
        EXPECT_TRUE(VecNear(seen, FbxVec4(0, 0, from.Distance3(to), 1), 1e-12)) << trial;
        // A determinant of 1 rules out a mirrored or scaled basis, which a single point on the
        // axis would not reveal.
        EXPECT_NEAR(view.Determinant3(), 1.0, 1e-12);
    }
}

}  // namespace
}  // namespace rezida
