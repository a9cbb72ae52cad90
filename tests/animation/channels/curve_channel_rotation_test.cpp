#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "channels/channel_test_support.h"
#include "foundation/math/affine_matrix.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class RotationTest : public CurveTest {};

struct Angles {
    double x, y, z;
};

Angles At(KFCurveChannel& rotation, double seconds, bool cache = false) {
    double out[4] = {-999, -999, -999, -999};
    EXPECT_EQ(rotation.Evaluate(out, Sec(seconds), nullptr, cache) - out, 3);
    return {out[0], out[1], out[2]};
}

TEST_F(RotationTest, WithoutAModeEachCurveIsItsOwn) {
    ChannelPtr off(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 270}}}, kLinear, 0));
    EXPECT_NEAR(At(*off, 0.5).z, 135.0, 1e-4);

    // Any mode while X has a single key.
    ChannelPtr single(RotationKeys({{0, {0, 0, 0}}}, kLinear, 2));
    single->Child(2)->Curve()->AppendKey(Sec(1), 270.0f);
    EXPECT_NEAR(At(*single, 0.5).z, 135.0, 1e-4);
}

TEST_F(RotationTest, OnAKeyEveryModeGivesTheKeys) {
    for (int mode = 1; mode <= 4; ++mode) {
        ChannelPtr rotation(
            RotationKeys({{0, {10, 20, 30}}, {1, {40, 50, 60}}, {2, {0, 0, 0}}}, kAutoCubic, mode));
        const Angles onKey = At(*rotation, 1.0);
        EXPECT_NEAR(onKey.x, 40, 1e-4) << mode;
        EXPECT_NEAR(onKey.y, 50, 1e-4) << mode;
        EXPECT_NEAR(onKey.z, 60, 1e-4) << mode;
    }
}

TEST_F(RotationTest, SlerpTakesTheShortestPath) {
    ChannelPtr quarter(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kLinear, 2));
    Angles half = At(*quarter, 0.5);
    EXPECT_NEAR(half.x, 0, 1e-9);
    EXPECT_NEAR(half.y, 0, 1e-9);
    EXPECT_NEAR(half.z, 45, 1e-9);

    // 270 degrees the other way round is -90: halfway is -45.
    ChannelPtr threeQuarters(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 270}}}, kLinear, 2));
    half = At(*threeQuarters, 0.5);
    EXPECT_NEAR(half.z, -45, 1e-9);
}

TEST_F(RotationTest, SquadHoldsConstantKeys) {
    for (const bool next : {false, true}) {
        const std::uint32_t flags = kConstant | (next ? KFCurveKeyAttr::ConstantNext : 0u);
        ChannelPtr rotation(RotationKeys({{0, {10, 0, 0}}, {1, {0, 0, 80}}}, flags, 4));
        const Angles held = At(*rotation, 0.3);
        EXPECT_NEAR(held.x, next ? 0 : 10, 1e-9);
        EXPECT_NEAR(held.z, next ? 80 : 0, 1e-9);
    }
    // Cubic keys blend on the sphere; symmetric keys meet halfway.
    ChannelPtr cubic(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kAutoCubic, 4));
    EXPECT_NEAR(At(*cubic, 0.5).z, 45, 1e-6);
    ChannelPtr slerp(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kAutoCubic, 3));
    EXPECT_NEAR(At(*slerp, 0.5).z, 45, 1e-6);
}

TEST_F(RotationTest, ClassicModeBlendsLinearKeysLinearly) {
    ChannelPtr rotation(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kLinear, 1));
    EXPECT_NEAR(At(*rotation, 0.5).z, 45, 1e-9);
    // Not a slerp: a quarter of the way the linear blend of the quaternions
    // is not a quarter of the angle.
    const double quarter = At(*rotation, 0.25).z;
    EXPECT_GT(std::fabs(quarter - 22.5), 0.01);
    EXPECT_NEAR(
        quarter,
        2 * std::atan2(0.25 * std::sin(std::numbers::pi / 4), 0.75 + 0.25 * std::cos(std::numbers::pi / 4)) * 180 / std::numbers::pi,
        1e-9);

    // Constant keys fall back to the curves.
    ChannelPtr constant(RotationKeys({{0, {0, 0, 10}}, {1, {0, 0, 90}}}, kConstant, 1));
    EXPECT_NEAR(At(*constant, 0.5).z, 10, 1e-9);
}

TEST_F(RotationTest, ClassicModeMakesMissingNeighboursFromTheSegment) {
    ChannelPtr rotation(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kAutoCubic, 1));
    FbxQuat c[4];
    ASSERT_TRUE(rotation->QuaternionTangentControls(Sec(0.5), c));
    // Relative to the first key (the identity here), P = 1 and Q the
    // quarter turn; without a previous key the neighbour is Q's inverse,
    // without a next one Q squared. Automatic tangents (parameter 0) are
    // the mean of the velocities on both sides, so the control points are
    // P + (Q - O) / 6 and Q - (R - P) / 6.
    const double s = std::sin(std::numbers::pi / 4);
    const FbxQuat P(0, 0, 0, 1);
    const FbxQuat Q(0, 0, s, s);
    const FbxQuat O(0, 0, -s, s);
    const FbxQuat R(0, 0, 1, 0);
    const FbxQuat c1 = P + (Q - O) / 6.0;
    const FbxQuat c2 = Q - (R - P) / 6.0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[0][i], P[i], 1e-6) << i;
        EXPECT_NEAR(c[1][i], c1[i], 1e-6) << i;
        EXPECT_NEAR(c[2][i], c2[i], 1e-6) << i;
        EXPECT_NEAR(c[3][i], Q[i], 1e-6) << i;
    }
    // A symmetric segment meets halfway.
    EXPECT_NEAR(At(*rotation, 0.5).z, 45, 1e-6);
    EXPECT_FALSE(rotation->QuaternionTangentControls(Sec(1.0), c));  // on a key
}

TEST_F(RotationTest, ClassicModeFollowsTcbAndUserTangents) {
    // TCB keys with no tension, continuity or bias, and user keys with
    // slopes of the chords, follow the same quarter turn.
    ChannelPtr tcb(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}, {2, {0, 0, 180}}},
                                KFCurveKeyAttr::Cubic | KFCurveKeyAttr::TangeantTCB, 1));
    const double tcbMid = At(*tcb, 0.5).z;
    EXPECT_GT(tcbMid, 0.0);
    EXPECT_LT(tcbMid, 90.0);

    ChannelPtr user(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kUserCubic, 1));
    for (int axis = 0; axis < 3; ++axis) {
        KFCurve* curve = user->Child(axis)->Curve();
        const float slope = axis == 2 ? 90.0f : 0.0f;
        curve->SetRightDerivative(0, slope);
        curve->SetLeftDerivative(1, slope);
    }
    EXPECT_NEAR(At(*user, 0.5).z, 45, 1e-4);
    EXPECT_NEAR(At(*user, 0.25).x, 0, 1e-6);
}

TEST_F(RotationTest, CachedEvaluationFillsTheComponents) {
    ChannelPtr rotation(RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}}, kLinear, 2));
    (void)At(*rotation, 0.5, true);
    EXPECT_TRUE(rotation->Child(2)->CacheValid());
    EXPECT_NEAR(rotation->Child(2)->CacheValues()[0], 45, 1e-9);
    EXPECT_EQ(rotation->Child(2)->CachedTime(), Sec(0.5));
}

TEST_F(RotationTest, KeysOutOfOrderNeverReachTheInterpolation) {
    ChannelPtr rotation(
        RotationKeys({{0, {0, 0, 0}}, {1, {0, 0, 90}}, {2, {0, 0, 180}}}, kLinear, 3));
    rotation->Child(0)->Curve()->SetKeyTime(1, Sec(0));
    rotation->Child(0)->Curve()->SetKeyTime(2, Sec(0));
    for (const double t : {0.0, 0.5, 1.0, 1.5, 3.0}) {
        const Angles a = At(*rotation, t);
        EXPECT_FALSE(std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z)) << t;
    }
}

}  // namespace
}  // namespace rezida
