/*
 * Checks how an axis convention is built from a preset, from signed axis codes or from raw axis
 * numbers, and which matrix it gives between two conventions. ExpectAxes compares the six stored
 * axis values, while Apply multiplies a point by the matrix so that tests can see where each
 * component lands. Calls read as target.MatrixFrom(source, out): the object called is the
 * convention converted to. The tests share no state.
 */
#include "scene/scene_wide/axis_convention.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/math/vector.h"

namespace rezida {
namespace {

// Axis fields hold component indices, 0 for X to 2 for Z, and sign fields hold 1 or -1.
struct Axes {
    int up, upSign, front, frontSign, coord, coordSign;
};

void ExpectAxes(const FbxAxisConvention& c, const Axes& e) {
    EXPECT_EQ(c.UpAxis(), e.up);
    EXPECT_EQ(c.UpSign(), e.upSign);
    EXPECT_EQ(c.FrontAxis(), e.front);
    EXPECT_EQ(c.FrontSign(), e.frontSign);
    EXPECT_EQ(c.CoordAxis(), e.coord);
    EXPECT_EQ(c.CoordSign(), e.coordSign);
}

// p · M for a row vector.
FbxVec4 Apply(const FbxMatrix44& m, const FbxVec4& p) {
    FbxVec4 result;
    for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        // Each result component is the dot product of p with one column, so row r of the matrix
        // says where source component r goes.
        for (int r = 0; r < 4; ++r) sum += p[r] * m.Element(r, c);
        result[c] = sum;
    }
    return result;
}

TEST(FbxAxisConvention, TheSevenPresets) {
    const struct {
        FbxAxisPreset preset;
        Axes axes;
        int handedness;
    } cases[] = {
        {FbxAxisPreset::ZUpRightHanded, {2, 1, 1, -1, 0, 1}, 0},
        {FbxAxisPreset::YUpRightHanded, {1, 1, 2, 1, 0, 1}, 0},
        {FbxAxisPreset::ZUpRightHandedAlt, {2, 1, 1, -1, 0, 1}, 0},
        {FbxAxisPreset::YUpRightHandedDefault, {1, 1, 2, 1, 0, 1}, 0},
        {FbxAxisPreset::YUpRightHandedAlt, {1, 1, 2, 1, 0, 1}, 0},
        {FbxAxisPreset::YUpLeftHanded, {1, 1, 2, 1, 0, -1}, 1},
        {FbxAxisPreset::YUpLeftHandedAlt, {1, 1, 2, 1, 0, -1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.preset));
        const FbxAxisConvention convention(c.preset);
        ExpectAxes(convention, c.axes);
        EXPECT_EQ(convention.Handedness(), c.handedness);
        // Each preset read in itself is the identity.
        FbxMatrix44 matrix;
        // A stray element is set first, so the identity checked below can only come from
        // MatrixFrom overwriting what the matrix held.
        matrix.SetElement(0, 1, 5.0);
        convention.MatrixFrom(convention, matrix);
        EXPECT_TRUE(matrix == FbxMatrix44());
    }
    EXPECT_EQ(FbxAxisConvention(), FbxAxisConvention(FbxAxisPreset::YUpRightHandedDefault));
    // Preset numbers run from 0 to 6; 7 gives the same convention as 3. Since 1 and 4 equal 3 as
    // well, different preset numbers can compare equal.
    EXPECT_EQ(FbxAxisConvention(7u), FbxAxisConvention(3u));
    EXPECT_EQ(FbxAxisConvention(1u), FbxAxisConvention(3u));
    EXPECT_EQ(FbxAxisConvention(4u), FbxAxisConvention(3u));
    EXPECT_NE(FbxAxisConvention(5u), FbxAxisConvention(3u));
}

// The front code counts among the two axes left once up is taken, in X, Y, Z order. With up 1 (X),
// Y and Z remain, so front 2 is Z, index 2. The coordinate axis is up cross front: X cross Z is
// -Y, hence index 1 with sign -1. Left-handed conventions negate that sign.
TEST(FbxAxisConvention, ConstructorFromCodesAndCodeGetters) {
    const struct {
        int up, front, handedness;
        Axes axes;
    } cases[] = {
        {2, 2, 0, {1, 1, 2, 1, 0, 1}},   {3, -2, 0, {2, 1, 1, -1, 0, 1}},
        {2, 2, 1, {1, 1, 2, 1, 0, -1}},  {1, 1, 0, {0, 1, 1, 1, 2, 1}},
        {1, 2, 0, {0, 1, 2, 1, 1, -1}},  {-2, 1, 0, {1, -1, 0, 1, 2, 1}},
        {3, 1, 7, {2, 1, 0, 1, 1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.up << "," << c.front << "," << c.handedness);
        const FbxAxisConvention convention(c.up, c.front, c.handedness);
        ExpectAxes(convention, c.axes);
        EXPECT_EQ(convention.Handedness(), c.handedness == 0 ? 0 : 1);
        int sign = 0;
        // Both getters write into the same sign variable, so each sign check must directly follow
        // its own call.
        EXPECT_EQ(convention.UpAxisCode(sign), c.up < 0 ? -c.up : c.up);
        EXPECT_EQ(sign, c.up < 0 ? -1 : 1);
        EXPECT_EQ(convention.FrontParityCode(sign), c.front < 0 ? -c.front : c.front);
        EXPECT_EQ(sign, c.front < 0 ? -1 : 1);
    }
    // Codes that name no axis give the default convention, never an axis
    // outside X, Y, Z.
    EXPECT_EQ(FbxAxisConvention(4, 1, 0), FbxAxisConvention());
    // Zero names no axis, and front code 3 fails because just two axes remain beside up.
    EXPECT_EQ(FbxAxisConvention(0, 1, 0), FbxAxisConvention());
    EXPECT_EQ(FbxAxisConvention(2, 3, 0), FbxAxisConvention());
    EXPECT_EQ(FbxAxisConvention(INT_MIN, 1, 0), FbxAxisConvention());
}

TEST(FbxAxisConvention, AxisIndexOfCode) {
    EXPECT_EQ(FbxAxisConvention::AxisIndexOfCode(3), 2);
    EXPECT_EQ(FbxAxisConvention::AxisIndexOfCode(-1), 0);
    EXPECT_EQ(FbxAxisConvention::AxisIndexOfCode(0), -1);
    // Negating INT_MIN does not fit in an int. The result is INT_MAX - 1, still positive and far
    // above index 2, so a range check can reject it.
    EXPECT_EQ(FbxAxisConvention::AxisIndexOfCode(INT_MIN), 2147483646);
}

TEST(FbxAxisConvention, MatrixBetweenPresetsMapsEachAxis) {
    const FbxAxisConvention zUp(FbxAxisPreset::ZUpRightHanded);
    const FbxAxisConvention yUp(FbxAxisPreset::YUpRightHanded);
    const FbxAxisConvention yLeft(FbxAxisPreset::YUpLeftHanded);

    // Z-up (front -Y) to Y-up: up Z becomes Y, front -Y becomes Z.
    FbxMatrix44 m;
    yUp.MatrixFrom(zUp, m);
    // Listed row by row: row 1 sends source Y to -Z and row 2 sends source Z to Y, so (1, 2, 3)
    // becomes (1, 3, -2).
    const double expected[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(m == FbxMatrix44::FromElements(expected));
    const FbxVec4 p = Apply(m, FbxVec4(1.0, 2.0, 3.0, 1.0));
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 3.0);
    EXPECT_EQ(p[2], -2.0);

    // Right- to left-handed Y-up: only X flips.
    yLeft.MatrixFrom(yUp, m);
    const FbxVec4 q = Apply(m, FbxVec4(1.0, 2.0, 3.0, 1.0));
    EXPECT_EQ(q[0], -1.0);
    EXPECT_EQ(q[1], 2.0);
    EXPECT_EQ(q[2], 3.0);

    // Going there and back is the identity.
    FbxMatrix44 back;
    zUp.MatrixFrom(yUp, back);
    yUp.MatrixFrom(zUp, m);
    EXPECT_TRUE(m.Product(back) == FbxMatrix44());
}

TEST(FbxAxisConvention, MatrixFollowsTheSignedAxisRule) {
    // For every pair of presets and code-built conventions: target component
    // T.up takes source component S.up with sign T.upSign × S.upSign, and so
    // on for front and coordinate.
    FbxAxisConvention conventions[12];
    for (unsigned int i = 0; i < 7; ++i) conventions[i] = FbxAxisConvention(i);
    conventions[7] = FbxAxisConvention(1, 1, 0);
    conventions[8] = FbxAxisConvention(-3, 2, 1);
    conventions[9] = FbxAxisConvention(1, -2, 1);
    conventions[10] = FbxAxisConvention(-2, -1, 0);
    conventions[11] = FbxAxisConvention(3, 1, 0);
    // The three components differ in size, so a swapped axis cannot pass unnoticed.
    const FbxVec4 p(5.0, 7.0, 11.0, 1.0);
    for (const FbxAxisConvention& s : conventions) {
        for (const FbxAxisConvention& t : conventions) {
            FbxMatrix44 m;
            t.MatrixFrom(s, m);
            const FbxVec4 q = Apply(m, p);
            // For Z-up read into Y-up, q[1] is p[2] = 11, and q[2] is 1 × -1 × p[1] = -7.
            EXPECT_EQ(q[t.UpAxis()], t.UpSign() * s.UpSign() * p[s.UpAxis()]);
            EXPECT_EQ(q[t.FrontAxis()], t.FrontSign() * s.FrontSign() * p[s.FrontAxis()]);
            EXPECT_EQ(q[t.CoordAxis()], t.CoordSign() * s.CoordSign() * p[s.CoordAxis()]);
        }
    }
}

TEST(FbxAxisConvention, UncheckedAxesStayInBounds) {
    // The global settings hand over whatever a file wrote.
    const FbxAxisConvention odd = FbxAxisConvention::FromAxes(7, 3, -1, 1, INT_MAX, INT_MIN);
    EXPECT_EQ(odd.Handedness(), 1);
    FbxMatrix44 m;
    // None of 7, -1 and INT_MAX is an index from 0 to 2, so no axis entry is set and just the
    // corner 1 remains.
    odd.MatrixFrom(FbxAxisConvention(), m);
    const double empty[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(m == FbxMatrix44::FromElements(empty));
    // A basis without rows is singular and inverts to the identity.
    FbxAxisConvention().MatrixFrom(odd, m);
    // m still held the empty matrix from the call above, so this also shows that the output is
    // fully replaced.
    EXPECT_TRUE(m == FbxMatrix44());
}

}  // namespace
}  // namespace rezida
