// The operations of the transform data that turn a node's translation,
// rotation and scaling into matrices with its pivots, offsets, pre- and
// post-rotation, rotation order, limits and inherit type.
#include "scene/nodes/node_transform_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math_testing.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

::testing::AssertionResult Near(const FbxAffine4& a, const FbxAffine4& b, double tolerance) {
    // The comparison is written as a negated "within tolerance", so a NaN in either matrix fails
    // instead of slipping through. With a tolerance of 0.0 the elements must be equal, though 0.0
    // and -0.0 still count as equal here.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(std::fabs(a.Element(r, c) - b.Element(r, c)) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << a.Element(r, c) << " vs "
                       << b.Element(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const FbxVec4& a, const FbxVec4& b, double tolerance) {
    // Only x, y and z are compared. The tests may therefore mix vectors whose w is 0 with results
    // whose w is 1.
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

FbxAffine4 Translation(const FbxVec4& t) {
    FbxAffine4 m;
    m.SetTranslationOnly(t);
    return m;
}

FbxAffine4 Turn(const FbxVec4& degrees) {
    FbxAffine4 m;
    m.SetEulerDegrees(degrees);
    return m;
}

// Stricter than Near with a tolerance of 0.0: comparing the sign bits as well tells -0.0 from 0.0,
// which the plain comparison takes as equal. A NaN element gives false even against itself.
bool SameBits(const FbxAffine4& a, const FbxAffine4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::signbit(a.Element(r, c)) != std::signbit(b.Element(r, c)) ||
                a.Element(r, c) != b.Element(r, c)) {
                return false;
            }
        }
    }
    return true;
}

FbxAffine4 Scale(const FbxVec4& s) {
    FbxAffine4 m;
    m.ScaleRows(s);
    return m;
}

// Points (w = 1) with components drawn from [low, high).
class Random : public testing::SeededRandom {
public:
    using SeededRandom::SeededRandom;
    FbxVec4 Vec(double low, double high) {
        FbxVec4 v = Vec3(low, high);
        // The w is overwritten after the draw, so it takes nothing extra from the random sequence.
        v.w() = 1.0;
        return v;
    }
};

TEST(NodeTransformData, WithoutPivotsTheTranslationIsLeftAlone) {
    const FbxNodeTransformData data;
    const FbxVec4 t(1, 2, 3, 1);
    const FbxAffine4 r = Turn(FbxVec4(10, 20, 30, 0));
    const FbxAffine4 s = Scale(FbxVec4(2, 3, 4, 0));
    // The turn and the scaling are far from the identity, yet the tolerance is zero: with no pivot
    // or offset set, the translation has to come back exactly, not just after terms that cancel.
    EXPECT_TRUE(Near(data.TranslationWithPivots(t, r, s), t, 0.0));
    EXPECT_TRUE(Near(data.TranslationWithoutPivots(t, r, s), t, 0.0));
}

TEST(NodeTransformData, PivotsMoveTheTranslation) {
    // A scaling pivot at x = 1 with the scaling doubled along x keeps the
    // pivot in place: the origin moves by -1.
    FbxNodeTransformData scaled;
    scaled.SetScalingPivot(FbxVec4(1, 0, 0, 1));
    // Traced for the origin: the pivot is taken off (x = -1), the scaling doubles it (x = -2) and
    // the pivot is added back (x = -1).
    EXPECT_TRUE(Near(
        scaled.TranslationWithPivots(FbxVec4(0, 0, 0, 0), FbxAffine4(), Scale(FbxVec4(2, 1, 1, 0))),
        FbxVec4(-1, 0, 0, 0), 1e-15));

    // A quarter turn about z around the pivot (1, 0, 0): the origin goes to
    // (1, -1, 0), the pivot stays.
    FbxNodeTransformData turned;
    turned.SetRotationPivot(FbxVec4(1, 0, 0, 1));
    const FbxAffine4 quarter = Turn(FbxVec4(0, 0, 90, 0));
    // The origin less the pivot is (-1, 0, 0). The quarter turn takes that to (0, -1, 0), and
    // adding the pivot gives (1, -1, 0).
    const FbxVec4 moved = turned.TranslationWithPivots(FbxVec4(), quarter, FbxAffine4());
    EXPECT_TRUE(Near(moved, FbxVec4(1, -1, 0, 0), 1e-12));
    FbxAffine4 local = quarter;
    // The corrected translation replaces only the translation part, so the matrix becomes the full
    // local transform. The pivot (1, 0, 0) turns to (0, 1, 0), and adding (1, -1, 0) brings it
    // back to where it was.
    local.SetTranslationOnly(moved);
    EXPECT_TRUE(Near(local.TransformPoint(FbxVec4(1, 0, 0, 1)), FbxVec4(1, 0, 0, 1), 1e-12));
}

// The correction is the translation of the straight chain of pivot and
// offset matrices, and taking it off gives the translation back.
TEST(NodeTransformData, PivotCorrectionIsTheTranslationOfThePivotChain) {
    Random random(3);
    // The low four bits of n choose which vectors are set. Forty rounds run through all 16
    // combinations twice and through the first eight of them a third time, with new numbers in
    // each round.
    for (int n = 0; n < 40; ++n) {
        FbxNodeTransformData data;
        // All four vectors are drawn in every round, even those that n leaves out, so the later
        // draws do not depend on the combination.
        const FbxVec4 ro = random.Vec(-5, 5), rp = random.Vec(-5, 5);
        const FbxVec4 so = random.Vec(-5, 5), sp = random.Vec(-5, 5);
        // Every combination of the four vectors being there or not.
        if (n & 1) data.SetRotationOffset(ro);
        if (n & 2) data.SetRotationPivot(rp);
        if (n & 4) data.SetScalingOffset(so);
        if (n & 8) data.SetScalingPivot(sp);
        const FbxVec4 zero(0, 0, 0, 1);
        const FbxVec4 t = random.Vec(-10, 10);
        const FbxAffine4 r = Turn(random.Vec(-180, 180));
        const FbxAffine4 s = Scale(random.Vec(0.2, 3));
        // A vector that was not set enters the chain as zero. Its translation matrices are then
        // identities, and one chain formula serves every combination.
        const FbxVec4 usedRo = (n & 1) ? ro : zero, usedRp = (n & 2) ? rp : zero;
        const FbxVec4 usedSo = (n & 4) ? so : zero, usedSp = (n & 8) ? sp : zero;
        // The rightmost factor acts on a point first: off the scaling pivot, scale, back with the
        // scaling offset, off the rotation pivot, turn, back with the rotation offset, and last
        // the translation. The order matters, because the turn and the scaling also act on the
        // translations to their right.
        const FbxAffine4 chain = Translation(t)
                                     .Product(Translation(usedRo))
                                     .Product(Translation(usedRp))
                                     .Product(r)
                                     .Product(Translation(-usedRp))
                                     .Product(Translation(usedSo))
                                     .Product(Translation(usedSp))
                                     .Product(s)
                                     .Product(Translation(-usedSp));
        const FbxVec4 with = data.TranslationWithPivots(t, r, s);
        EXPECT_TRUE(Near(with, chain.Translation(), 1e-12)) << n;
        // The way back needs the same turn and scaling as the way there, since the correction is
        // worked out from them.
        EXPECT_TRUE(Near(data.TranslationWithoutPivots(with, r, s), t, 1e-12)) << n;
    }
}

TEST(NodeTransformData, PreAndPostRotationAndOrderOnlyWhileRotationIsActive) {
    FbxNodeTransformData data;
    const FbxVec4 pre(30, 0, 0, 1), post(0, 0, 45, 1);
    data.SetPreRotation(pre);
    data.SetPostRotation(post);
    data.SetRotationOrder(FbxRotationOrder::kEulerZYX);
    const FbxVec4 angles(10, 20, 30, 0);
    const FbxAffine4 plain = Turn(angles);
    // The expected matrix of an active rotation: the pre-rotation on the left, the angles in ZYX
    // order, and the inverse of the post-rotation, not the post-rotation itself, on the right.
    const FbxAffine4 spaced =
        Turn(pre)
            .Product(FbxRotationOrder(FbxRotationOrder::kEulerZYX).EulerToMatrix(angles))
            .Product(Turn(post).Inverted());

    // "RotationActive" false: plain XYZ angles, pre-rotation or not.
    EXPECT_TRUE(Near(data.RotationMatrix(angles, false), plain, 1e-12));
    // The second argument is true here and still has no effect: while the rotation is inactive,
    // the angles are read back in plain XYZ order.
    EXPECT_TRUE(Near(data.RotationFromMatrix(plain, true), angles, 1e-9));

    // Only the active bit changes. The rotations and the order stored earlier take effect without
    // being set again.
    data.RotationLimits().SetActive(true);
    EXPECT_TRUE(Near(data.RotationMatrix(angles, false), spaced, 1e-12));
    // The angles themselves can be compared because the middle one, 20 degrees, is well inside the
    // range of -90 to 90 where the angles of a matrix are unique.
    EXPECT_TRUE(Near(data.RotationFromMatrix(spaced, false), angles, 1e-9));

    // A rotation space for limits only is used only when asked for.
    data.SetRotationSpaceForLimitOnly(true);
    EXPECT_TRUE(Near(data.RotationMatrix(angles, false), plain, 1e-12));
    EXPECT_TRUE(Near(data.RotationMatrix(angles, true), spaced, 1e-12));
    EXPECT_TRUE(Near(data.RotationFromMatrix(spaced, true), angles, 1e-9));
}

TEST(NodeTransformData, KeepsARotationSpaceOnlyForARotationOtherThanTheIdentity) {
    using testing::CountingHooks;
    const FbxRotationOrder zyx(FbxRotationOrder::kEulerZYX);
    const FbxVec4 angles(10, 20, 30, 0);
    const FbxVec4 pre(30, 0, 0, 1);
    // The count is taken before the data is made, so the check further down covers the constructor
    // as well as the setters.
    const std::size_t before = CountingHooks::LiveBlocks();
    FbxNodeTransformData data;
    data.SetRotationOrder(FbxRotationOrder::kEulerZYX);
    data.RotationLimits().SetActive(true);
    data.SetPreRotation(FbxVec4(0, 0, 0, 1));
    data.SetPostRotation(FbxVec4(0, 0, 0, 1));
    // Neither a zero pre-rotation, a zero post-rotation, an order nor an active limit is a reason
    // to allocate.
    EXPECT_EQ(CountingHooks::LiveBlocks(), before);
    EXPECT_EQ(data.RotationFlags(), 0);
    // The matrices read back as they were made, negative zeros included,
    // also once a space is made for another rotation.
    const FbxAffine4 zeroTurn = Turn(FbxVec4(0, 0, 0, 1));
    EXPECT_TRUE(SameBits(data.PreRotationMatrix(), zeroTurn));
    EXPECT_TRUE(SameBits(data.PostRotationMatrix(), zeroTurn));
    // A rotation that was never set reads as a default matrix bit for bit, which is checked apart
    // from one that was set to zero angles.
    EXPECT_TRUE(SameBits(FbxNodeTransformData().PreRotationMatrix(), FbxAffine4()));
    // The order alone still turns the angles.
    const FbxAffine4 ordered = zyx.EulerToMatrix(angles);
    EXPECT_TRUE(Near(data.RotationMatrix(angles, false), ordered, 0.0));
    EXPECT_TRUE(Near(data.RotationFromMatrix(ordered, false), zyx.MatrixToEuler(ordered), 0.0));

    // The space made later takes the order given before it.
    data.SetPreRotation(pre);
    // One block holds the whole rotation space, and the first rotation other than the identity is
    // what creates it.
    EXPECT_EQ(CountingHooks::LiveBlocks(), before + 1);
    EXPECT_TRUE(data.HasPreRotation());
    EXPECT_TRUE(SameBits(data.PostRotationMatrix(), zeroTurn));
    // The post-rotation was given as zero, so it drops out of the product and only the
    // pre-rotation stands before the ordered angles.
    EXPECT_TRUE(Near(data.RotationMatrix(angles, false), Turn(pre).Product(ordered), 1e-12));

    // Copies hold spaces of their own.
    FbxNodeTransformData copy = data;
    EXPECT_EQ(CountingHooks::LiveBlocks(), before + 2);
    copy.SetPreRotation(FbxVec4(0, 0, 0, 1));
    EXPECT_FALSE(copy.HasPreRotation());
    // Clearing the pre-rotation in the copy must not reach the original, which it would if both
    // pointed at one space.
    EXPECT_TRUE(data.HasPreRotation());
    copy = FbxNodeTransformData();
    // Assigning data without a space releases the block the copy held, so only the block of the
    // original is left.
    EXPECT_EQ(CountingHooks::LiveBlocks(), before + 1);

    // Without memory for a space the rotation stays unset, and a copy keeps
    // everything but the rotations.
    CountingHooks::FailAllocationAfter(0);
    copy.SetPostRotation(FbxVec4(0, 0, 45, 1));
    // The failure is switched off before the checks, so only the setter meets it.
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_FALSE(copy.HasPostRotation());
    EXPECT_TRUE(copy.PostRotationMatrix().IsIdentity(0.0));
    CountingHooks::FailAllocationAfter(0);
    copy = data;
    CountingHooks::FailAllocationAfter(-1);
    // The assignment could not get a block for the pre-rotation, so the flags say that no rotation
    // is set. They must not claim a rotation whose matrix is gone.
    EXPECT_EQ(copy.RotationFlags(), 0);
    EXPECT_EQ(copy.RotationOrder().Order(), FbxRotationOrder::kEulerZYX);
    EXPECT_TRUE(copy.RotationLimits().IsActive());
    // The pre-rotation is lost but the order and the active bit came across, so the result is the
    // ordered angles alone.
    EXPECT_TRUE(Near(copy.RotationMatrix(angles, false), ordered, 0.0));
}

TEST(NodeTransformData, RotationSpaceRoundTripsInEveryOrder) {
    Random random(5);
    for (int order = 0; order <= 6; ++order) {
        FbxRotationSpace space;
        space.order.SetOrder(order);
        space.preRotation = Turn(random.Vec(-90, 90));
        space.postRotation = Turn(random.Vec(-90, 90));
        // The fields are filled by hand here, without the setters of the transform data, so the
        // inverse and the flags have to be kept in step with the matrices.
        space.postRotationInverse = space.postRotation.Inverted();
        space.flags = FbxRotationSpace::kPreRotationSet | FbxRotationSpace::kPostRotationSet;
        for (int n = 0; n < 10; ++n) {
            FbxVec4 angles = random.Vec(-170, 170);
            // The y angle stays clear of 90 degrees, where orders with y in the middle lose one
            // degree of freedom and their angles are no longer unique.
            angles[1] = random.Uniform(-80, 80);
            const FbxAffine4 matrix = space.RotationMatrix(angles);
            // Matrices are compared instead of angles, since different angles can give the same
            // turn: in XYZ order (0, 100, 0) is the same as (180, 80, 180).
            EXPECT_TRUE(Near(space.RotationMatrix(space.EulerFromMatrix(matrix)), matrix, 1e-9))
                << "order " << order;
        }
    }
}

TEST(NodeTransformData, LimitsClampAxisByAxis) {
    // minX and maxX are the bits that switch the two bounds on for x. The numbers are stored as
    // bounds whether their bit is set or not.
    struct Case {
        const char* what;
        bool minX, maxX;
        double min, max, value, expected;
    };
    // The crossed bounds fix the order of the clamps: with 10 and 5, a value of 7 is first raised
    // to 10 and then cut to 5. In the rows with one bit, the other bound would change the value if
    // it were applied: 50 would become -100, and -50 would become 100.
    const Case cases[] = {
        {"below the minimum", true, true, -1, 1, -3, -1},
        {"above the maximum", true, true, -1, 1, 3, 1},
        {"inside", true, true, -1, 1, 0.5, 0.5},
        {"maximum below the minimum wins", true, true, 10, 5, 7, 5},
        {"maximum below the minimum, value below both", true, true, 10, 5, 0, 5},
        {"minimum bit alone", true, false, 0, -100, 50, 50},
        {"maximum bit alone", false, true, 100, 0, -50, -50},
        {"no bit", false, false, 0, 0, 42, 42},
    };
    for (const Case& c : cases) {
        FbxTransformLimits limits;
        limits.SetMinActiveAt(FbxTransformLimits::kX, c.minX);
        limits.SetMaxActiveAt(FbxTransformLimits::kX, c.maxX);
        // The y bits bound y to 0: the axes are independent.
        limits.SetMinActiveAt(FbxTransformLimits::kY, true);
        limits.SetMaxActiveAt(FbxTransformLimits::kY, true);
        limits.SetMin(FbxVec3(c.min, 0, 0));
        limits.SetMax(FbxVec3(c.max, 0, 0));
        // The active bit is the caller's business: clear here, still applied.
        ASSERT_FALSE(limits.IsActive());
        // The y value 9 is pulled to 0 by its own bounds, z has no bits and keeps -9 although both
        // its bounds are 0, and w is passed through.
        const FbxVec4 out = limits.Apply(FbxVec4(c.value, 9, -9, 7));
        EXPECT_EQ(out.x(), c.expected) << c.what;
        EXPECT_EQ(out.y(), 0.0) << c.what;
        EXPECT_EQ(out.z(), -9.0) << c.what;
        EXPECT_EQ(out.w(), 7.0) << c.what;
    }
    const FbxTransformLimits none;
    EXPECT_TRUE(Near(none.Apply(FbxVec4(1, 2, 3, 4)), FbxVec4(1, 2, 3, 4), 0.0));
}

TEST(NodeTransformData, InheritTypesComposeTheScaling) {
    // The inverse turn cancels the turn, which leaves a scaling by 2 along x apart from rounding.
    const FbxAffine4 pgs =
        Turn(FbxVec4(0, 0, 30, 0))
            .Inverted()
            .Product(Turn(FbxVec4(0, 0, 30, 0)).Product(Scale(FbxVec4(2, 1, 1, 0))));
    FbxAffine4 pgsWithTranslation = pgs;
    // None of the expected matrices contains this translation, so the composition has to drop it
    // before multiplying.
    pgsWithTranslation.SetTranslationOnly(FbxVec4(5, 5, 5, 0));
    const FbxAffine4 ls = Scale(FbxVec4(1, 3, 1, 0));
    const FbxAffine4 lr = Turn(FbxVec4(10, 0, 60, 0));
    const FbxVec4 pls(2, 1, 1, 0);
    // The index is the inherit type. In the last entry pls undoes the scaling held in pgs, the two
    // turns then cancel, and only ls is left.
    const FbxAffine4 expected[] = {
        pgs.Product(ls),
        lr.Inverted().Product(pgs).Product(lr).Product(ls),
        lr.Inverted().Product(pgs).Product(Scale(pls).Inverted()).Product(lr).Product(ls),
    };
    FbxNodeTransformData data;
    for (int type = 0; type < 3; ++type) {
        data.SetInheritType(type);
        EXPECT_TRUE(
            Near(data.ComposeGlobalScaling(pgsWithTranslation, ls, lr, pls), expected[type], 1e-12))
            << "type " << type;
    }
    // A value no file should hold composes as the default.
    data.SetInheritType(7);
    EXPECT_TRUE(Near(data.ComposeGlobalScaling(pgs, ls, lr, pls), expected[0], 1e-12));

    // The translation comes last and lands in the last row.
    FbxAffine4 gs = Scale(FbxVec4(2, 2, 2, 0));
    // This translation must not show in the result, whose last row is (1, 2, 3).
    gs.SetTranslationOnly(FbxVec4(9, 9, 9, 0));
    const FbxAffine4 global =
        FbxNodeTransformData::ComposeGlobal(FbxVec4(1, 2, 3, 0), Turn(FbxVec4(0, 0, 90, 0)), gs);
    // Each of the first three rows is the image of one axis. The quarter turn about z takes x to
    // y, so after scaling by 2 the first row is (0, 2, 0); y goes to -x, which gives (-2, 0, 0).
    const double rows[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(global.Element(r, c), rows[r][c], 1e-15);
    }
}

}  // namespace
}  // namespace rezida
