/*
 * Checks a 3x4 affine transform stored as three columns of the linear part followed by the
 * translation, so m[9] to m[11] hold the offset. Expected values are small enough to work out by
 * hand, and independent routes to one result are compared, such as two ways of inverting.
 * Operations named Before multiply on the right: they act on a point ahead of what the matrix
 * already did, so the order of calls matters. Points, vectors, normals, planes and boxes each
 * follow their own transformation rule.
 */
#include "conversion/kernel/geom_affine34.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rezida {
namespace {

// The tolerance is absolute and applies to each component separately, which suits the small values
// used here.
void ExpectNear(const FbxGeomVec3& a, const FbxGeomVec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// An invertible matrix without symmetry: its determinant is 0*(-3) + 2*12 + 1*1 = 25, and the
// translation is nonzero so that inverses must handle it too.
FbxGeomAffine34 General() {
    return FbxGeomAffine34::FromColumns({0, 2, 1}, {1, 0, 3}, {4, 1, 0}, {5, -6, 7});
}

TEST(GeomAffine34Test, InversesByEliminationAndCofactors) {
    // m0 is zero: the elimination must swap rows.
    const FbxGeomAffine34 a = General();
    FbxGeomAffine34 inverse = a;
    ASSERT_TRUE(inverse.InvertByElimination());
    EXPECT_TRUE(FbxGeomAffine34::EqualsWithin(FbxGeomAffine34::Product(a, inverse),
                                              FbxGeomAffine34::Identity(), 1e-12));
    EXPECT_TRUE(FbxGeomAffine34::EqualsWithin(FbxGeomAffine34::Product(inverse, a),
                                              FbxGeomAffine34::Identity(), 1e-12));
    FbxGeomAffine34 cofactors = a;
    ASSERT_TRUE(cofactors.InvertByCofactors());
    EXPECT_TRUE(FbxGeomAffine34::EqualsWithin(cofactors, inverse, 1e-12));
    EXPECT_TRUE(a.IsInvertible());

    // Determinant 1e-13: both refuse and leave the matrix.
    FbxGeomAffine34 flat = FbxGeomAffine34::UniformScale(1);
    flat.m[8] = 1e-13;
    // The tolerance is far below the value itself; with the usual 1e-12 a determinant of zero
    // would pass as well.
    EXPECT_NEAR(flat.Determinant(), 1e-13, 1e-28);
    EXPECT_FALSE(flat.IsInvertible());
    FbxGeomAffine34 copy = flat;
    EXPECT_FALSE(copy.InvertByElimination());
    EXPECT_TRUE(FbxGeomAffine34::Equals(copy, flat));
    EXPECT_FALSE(copy.InvertByCofactors());
    EXPECT_TRUE(FbxGeomAffine34::Equals(copy, flat));
    FbxGeomAffine34 normal;
    // On refusal the output is still written: it receives the matrix itself, not the identity or
    // its former contents.
    EXPECT_FALSE(flat.NormalMatrix(&normal));
    EXPECT_TRUE(FbxGeomAffine34::Equals(normal, flat));
}

TEST(GeomAffine34Test, ProductsApplyTheRightOperandFirst) {
    const FbxGeomAffine34 scale = FbxGeomAffine34::UniformScale(2);
    const FbxGeomAffine34 move = FbxGeomAffine34::FromTranslation({1, 0, 0});
    // Scale after moving: (1 + 1) * 2.
    ExpectNear(FbxGeomAffine34::Product(scale, move).TransformPoint({1, 0, 0}), {4, 0, 0});
    ExpectNear(FbxGeomAffine34::Product(move, scale).TransformPoint({1, 0, 0}), {3, 0, 0});
    FbxGeomAffine34 built = scale;
    // Same as Product(scale, move): the point 1 moves to 2 and is then doubled to 4.
    built.TranslateBefore(1, 0, 0);
    ExpectNear(built.TransformPoint({1, 0, 0}), {4, 0, 0});
    built.ScaleBefore(1, 3, 1);
    ExpectNear(built.TransformVector({0, 1, 0}), {0, 6, 0});
    // The translation, now 2 along x, is weighted by w: 2 * 1 + 2 * 0.5 = 3. w itself passes
    // through.
    const FbxGeomVec4 w = built.TransformVec4({1, 0, 0, 0.5});
    EXPECT_NEAR(w.x, 3, 1e-12);
    EXPECT_EQ(w.w, 0.5);
    // Halves the linear part from 2 to 1 and leaves the translation at 2.
    built.ScaleLinear(0.5);
    ExpectNear(built.TransformVector({1, 0, 0}), {1, 0, 0});
    ExpectNear(built.Translation(), {2, 0, 0});
    EXPECT_TRUE(FbxGeomAffine34::Equals(
        FbxGeomAffine34::Difference(FbxGeomAffine34::Sum(scale, move), move), scale));
}

TEST(GeomAffine34Test, Rotations) {
    FbxGeomAffine34 z;
    // Positive angles turn counter-clockwise in a right-handed frame: z takes x to y, x takes y to
    // z, and y takes z to x.
    z.RotateBeforeZ(std::numbers::pi / 2);
    ExpectNear(z.TransformVector({1, 0, 0}), {0, 1, 0});
    FbxGeomAffine34 x;
    x.RotateBeforeX(std::numbers::pi / 2);
    ExpectNear(x.TransformVector({0, 1, 0}), {0, 0, 1});
    FbxGeomAffine34 y;
    y.RotateBeforeY(std::numbers::pi / 2);
    ExpectNear(y.TransformVector({0, 0, 1}), {1, 0, 0});
    // About an axis: the same quarter turn about z.
    FbxGeomAffine34 about;
    about.RotateBefore({0, 0, 1}, std::numbers::pi / 2);
    EXPECT_TRUE(FbxGeomAffine34::EqualsWithin(about, z, 1e-15));
    // About a line: its points stay.
    FbxGeomAffine34 line;
    line.RotateAboutLine({1, 1, 0}, {0, 0, 1}, 0.7);
    ExpectNear(line.TransformPoint({1, 1, 5}), {1, 1, 5});
    // This point lies one unit from the line along x, so it travels on a unit circle around (1,
    // 1).
    ExpectNear(line.TransformPoint({2, 1, 0}),
               {1 + std::cos(0.7), 1 + std::sin(0.7), 0});

    // Taking one direction to another.
    const FbxGeomDir3 ex = FbxGeomDir3::FromXyz(1, 0, 0);
    FbxGeomAffine34 half;
    // Opposite directions have a zero cross product and so give no axis of their own. The
    // determinant of 1 checks that the result is a half turn and not a reflection.
    half.RotateBeforeTaking(ex, FbxGeomDir3::FromXyz(-1, 0, 0));
    ExpectNear(half.TransformVector({1, 0, 0}), {-1, 0, 0});
    EXPECT_NEAR(half.Determinant(), 1, 1e-12);
    FbxGeomAffine34 same;
    same.RotateBeforeTaking(ex, ex);
    EXPECT_TRUE(FbxGeomAffine34::Equals(same, FbxGeomAffine34::Identity()));
    FbxGeomAffine34 tilt;
    const FbxGeomDir3 to = FbxGeomDir3::FromXyz(1, 1, 1);
    tilt.RotateBeforeTaking(FbxGeomDir3::FromXyz(0, 0, 1), to);
    ExpectNear(tilt.TransformVector({0, 0, 1}), to.AsVec3());
}

TEST(GeomAffine34Test, ReflectionsAndNormals) {
    FbxGeomAffine34 mirror;
    // Mirrors in the plane z = 1: height 3 goes to 2 * 1 - 3 = -1.
    mirror.ReflectBefore({0, 0, 1}, {0, 0, 1});
    ExpectNear(mirror.TransformPoint({3, 4, 3}), {3, 4, -1});
    EXPECT_NEAR(mirror.Determinant(), -1, 1e-15);
    FbxGeomAffine34 normal;
    ASSERT_TRUE(mirror.NormalMatrix(&normal));
    ExpectNear(normal.TransformVector({0, 0, 1}), {0, 0, -1});
    // With the flag set, the normal matrix of this mirroring transform comes out with the opposite
    // sign, so the z normal keeps its direction.
    ASSERT_TRUE(mirror.NormalMatrix(&normal, true));
    ExpectNear(normal.TransformVector({0, 0, 1}), {0, 0, 1});

    // A stretched plane keeps its normal at right angles to it.
    const FbxGeomAffine34 stretch = FbxGeomAffine34::FromColumns({2, 0, 0}, {0, 1, 0},
                                                                 {1, 0, 1}, {0, 0, 0});
    const FbxGeomPlane3 plane = FbxGeomPlane3::FromPointNormal({0, 0, 0}, {1, 0, 1});
    // Moving the normal (1, 0, 1) like a vector would give (3, 0, 1), whose dot product with the
    // moved in-plane vector (1, 0, -1) is 2. The inverse transpose gives a multiple of (1, 0, 1),
    // and the product is 0.
    const FbxGeomPlane3 moved = stretch.TransformPlane(plane);
    const FbxGeomVec3 inPlane = stretch.TransformVector({1, 0, -1});
    EXPECT_NEAR(FbxGeomVec3::Dot(moved.normal, inPlane), 0, 1e-12);
    const FbxGeomPlaneFrame3 frame =
        stretch.TransformPlaneFrame(FbxGeomPlaneFrame3::FromAxes({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_NEAR(FbxGeomVec3::Dot(frame.v, frame.u), 0, 1e-12);
    // An axis keeps a unit direction, so the stretch by 2 is normalised away; the line below keeps
    // it as length 2.
    const FbxGeomAxis3 axis = stretch.TransformAxis(FbxGeomAxis3::FromPoints({0, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(axis.direction.valid);
    EXPECT_EQ(axis.direction.x, 1);
    const FbxGeomLine3 line = stretch.TransformLine({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(line.direction.x, 2);
}

TEST(GeomAffine34Test, BuildersAndBoxes) {
    const double rows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    // Each row of four supplies one column: its first three numbers are kept, and the last row
    // becomes the translation.
    const FbxGeomAffine34 fromRows = FbxGeomAffine34::FromRows4x4(rows);
    ExpectNear(fromRows.Column(1), {4, 5, 6});
    ExpectNear(fromRows.Translation(), {10, 11, 12});
    const float floats[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0, 0};
    EXPECT_EQ(FbxGeomAffine34::FromFloats(floats).m[9], 0.5);
    EXPECT_EQ(FbxGeomAffine34::Zero().m[0], 0);
    // The first argument is dotted with the vector and the second gives the direction: (1 + 2 + 3)
    // * (0, 1, 0).
    ExpectNear(FbxGeomAffine34::OuterProduct({1, 2, 3}, {0, 1, 0}).TransformVector({1, 1, 1}),
               {0, 6, 0});
    // The vector stands on the left of the product, v x c; swapping the operands would flip the
    // sign.
    ExpectNear(FbxGeomAffine34::CrossProductMatrix({0, 0, 1}).TransformVector({1, 0, 0}),
               FbxGeomVec3::Cross(FbxGeomVec3{1, 0, 0}, FbxGeomVec3{0, 0, 1}));
    // Transposes the linear part and drops the translation (5, -6, 7) to zero.
    const FbxGeomAffine34 t = General().Transposed();
    EXPECT_EQ(t.m[1], General().m[3]);
    ExpectNear(t.Translation(), {0, 0, 0});

    // An empty box must stay exactly empty; transforming its bounds as if they were corners could
    // yield a box with contents.
    const FbxGeomBox3 empty = FbxGeomAffine34::UniformScale(2).TransformBox(FbxGeomBox3::Empty());
    EXPECT_TRUE(FbxGeomBox3Ops::Equals(empty, FbxGeomBox3::Empty()));
    FbxGeomAffine34 turn;
    turn.RotateBeforeZ(std::numbers::pi / 4);
    // Bounds of the turned corners: (0, 1) goes to x = -sqrt(0.5) and (1, 1) to y = sqrt(2), so
    // the new box is larger than the old one.
    const FbxGeomBox3 box = turn.TransformBox({0, 0, 0, 1, 1, 1});
    EXPECT_NEAR(box.minX, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(box.maxY, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(box.maxZ, 1, 1e-12);
}

}  // namespace
}  // namespace rezida
