// The matrix converter: its table, its refusals, the static values, and
// nine curves re-expressed without pivots giving the same transforms.
#include "animation/filters/curve_filter_matrix_converter.h"

#include <gtest/gtest.h>

#include "animation/eval/anim_curve_node.h"
#include "filters/filter_test_support.h"
#include "foundation/containers/result.h"
#include "object/values/value_kind.h"

namespace rezida::testing {
namespace {

using MatrixConverterTest = FilterTest;

// A default FbxAffine4 is the identity, as the table test below relies on, so the result holds
// nothing but the move by (x, y, z).
FbxAffine4 TranslationMatrix(double x, double y, double z) {
    FbxAffine4 m;
    m.PlaceTranslation(FbxVec4(x, y, z, 0.0));
    return m;
}

// The rotation is given as Euler angles in degrees. A caller that wants just one part passes
// FbxVec4() for an unused translation or rotation but ones for an unused scaling, because a scale
// of zero would collapse the matrix.
FbxAffine4 Compose(const FbxVec4& t, const FbxVec4& r, const FbxVec4& s) {
    FbxAffine4 m;
    m.Compose(t, r, s);
    return m;
}

TEST_F(MatrixConverterTest, TableFlagsFollowTheMatrices) {
    FbxConversionMatrixTable table;
    EXPECT_TRUE(table.AllIdentity());
    table.Set(11, TranslationMatrix(1, 2, 3));
    // Storing a matrix that is not the identity clears two flags: the one of slot 11 and the one
    // for the whole table.
    EXPECT_FALSE(table.IsIdentity(11));
    EXPECT_FALSE(table.AllIdentity());
    table.Set(11, FbxAffine4());
    EXPECT_TRUE(table.IsIdentity(11));
    // Only a reset of the flags brings the all-identity flag back.
    EXPECT_FALSE(table.AllIdentity());
    // The identity check has a tolerance, so a move of 1e-7 still counts as none.
    table.Set(3, TranslationMatrix(0, 0, 1e-7));
    EXPECT_TRUE(table.IsIdentity(3));
    // Equals compares the matrices and not the flags: this table has lost its all-identity flag
    // while the fresh one still has it, yet the two are equal.
    EXPECT_TRUE(table.Equals(FbxConversionMatrixTable()));
    table.Set(4, TranslationMatrix(0, 1, 0));
    EXPECT_FALSE(table.Equals(FbxConversionMatrixTable()));
    // The reset marks the slots as identity but leaves the matrices alone. Slot 4 still holds its
    // move by 1 in y, so its flag says identity while Equals goes on finding a difference.
    table.ResetFlags();
    EXPECT_TRUE(table.AllIdentity());
    EXPECT_TRUE(table.IsIdentity(4));
    EXPECT_FALSE(table.Equals(FbxConversionMatrixTable()));
}

TEST_F(MatrixConverterTest, RefusesWrongCurveCountsAndPeriods) {
    FbxCurveFilterMatrixConverter converter;
    FbxResult status;
    FbxAnimCurve* curves[9];
    for (FbxAnimCurve*& curve : curves) curve = Curve({{0, 1}});
    // All eight curves passed are valid, so the count alone causes the refusal. Nine are needed
    // for three channels each of translation, rotation and scaling.
    EXPECT_FALSE(converter.ApplyCurves(curves, 8, &status));
    EXPECT_STREQ(status.Message(), "9 curves required");
    // A period of zero would never advance.
    converter.SetForceConversion(true);
    // SetPeriod has not been called, so it is the default period that is refused. Code that uses
    // the converter has to set one before applying it.
    EXPECT_FALSE(converter.ApplyCurves(curves, 9, &status));
    EXPECT_STREQ(status.Message(), "Bad period");
    // One curve cannot be converted by itself, because removing a pivot mixes rotation and scaling
    // into the translation.
    EXPECT_FALSE(converter.ApplyCurve(*curves[0], &status));
    EXPECT_FALSE(converter.ApplyNodes(nullptr, nullptr, nullptr, &status));
    EXPECT_FALSE(converter.NeedApplyNodes(nullptr, nullptr, nullptr, &status));
    EXPECT_EQ(std::string(converter.Name()), "FCurve Matrix Converter");
}

// The three transform nodes of a node in one layer, keyed or not.
struct TransformNodes {
    FbxAnimCurveNode* t;
    FbxAnimCurveNode* r;
    FbxAnimCurveNode* s;
};

// Builds the three curve nodes on one scene node and one layer, and reads them back in two ways:
// ChannelValues gives the static values, At gives what the curves evaluate to at a time.
class MatrixConverterNodeTest : public MatrixConverterTest {
protected:
    // Each entry is a time in seconds with its x, y and z values. An empty list acts differently
    // by node: translation still gets three curves without keys, since TransformNode makes them,
    // while rotation and scaling get no curves. Another call builds a new scene node and replaces
    // the fixture's node, stack and layer.
    TransformNodes Nodes(
        std::initializer_list<std::pair<double, std::initializer_list<float>>> t,
        std::initializer_list<std::pair<double, std::initializer_list<float>>> r,
        std::initializer_list<std::pair<double, std::initializer_list<float>>> s) {
        TransformNodes nodes{};
        // This has to come first, because TransformNode sets the node and layer that the rotation
        // and scaling nodes are then made on.
        nodes.t = TransformNode("Lcl Translation", t, kLinear);
        FbxNode* owner = node;
        FbxAnimLayer* base = layer;
        nodes.r = base->CreateCurveNode(owner->PropertyByName("Lcl Rotation"));
        nodes.s = base->CreateCurveNode(owner->PropertyByName("Lcl Scaling"));
        auto fill = [](FbxAnimCurveNode* curves,
                       std::initializer_list<std::pair<double, std::initializer_list<float>>> keys) {
            for (int c = 0; c < 3 && keys.size() > 0; ++c) {
                auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(
                    curves->CreateCurveAt(curves->NameText(), c));
                for (const auto& [seconds, values] : keys) {
                    // The values are indexed without a check, so each entry must hold three of
                    // them. Linear keys make the values between two keys easy to predict.
                    curve->KeyCurve()->AddKey(Sec(seconds), Record(seconds, values.begin()[c], kLinear));
                }
            }
        };
        fill(nodes.r, r);
        fill(nodes.s, s);
        return nodes;
    }

    static FbxVec4 ChannelValues(FbxAnimCurveNode* node) {
        FbxVec4 out;
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(node->ChannelProperty(c).ReadValue(&out[c], FbxValueKind::kNumber));
        }
        return out;
    }
    // ASSERT_TRUE needs a function that returns void. When it fails it leaves this helper, but the
    // calling test runs on.
    static void SetChannelValues(FbxAnimCurveNode* node, double x, double y, double z) {
        const double values[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(node->ChannelProperty(c).WriteValue(&values[c], FbxValueKind::kNumber, false));
        }
    }
    // The node's values at a time: curves where they are, channel values
    // elsewhere.
    static FbxVec4 At(FbxAnimCurveNode* node, double seconds) {
        double out[3];
        node->Evaluate(out, Sec(seconds));
        return FbxVec4(out[0], out[1], out[2], 0.0);
    }
};

TEST_F(MatrixConverterNodeTest, EqualArrangementsChangeNothingButDropEmptyCurves) {
    TransformNodes nodes = Nodes({{0, {1, 2, 3}}, {1, {4, 5, 6}}}, {}, {});
    // These differ from the curve values on purpose, so the check on the channel below would
    // notice if the converter wrote to it.
    SetChannelValues(nodes.t, 7, 8, 9);
    FbxCurveFilterMatrixConverter converter;
    converter.SetPeriod(Sec(0.5));
    FbxResult status;
    // The period is valid, so false here means that nothing needed converting: no source or
    // destination matrix was set and the conversion is not forced.
    EXPECT_FALSE(converter.ApplyNodes(nodes.t, nodes.r, nodes.s, &status));
    EXPECT_EQ(Values(*nodes.t->CurveAt(0, 0)), (std::vector<float>{1, 4}));
    EXPECT_EQ(ChannelValues(nodes.t)[0], 7.0);
    // The rotation and scaling curves made for the walk had no keys.
    EXPECT_EQ(nodes.r->CurveAt(0, 0), nullptr);
    EXPECT_EQ(nodes.s->CurveAt(2, 0), nullptr);
}

TEST_F(MatrixConverterNodeTest, WithoutKeysOnlyTheStaticValuesAreConverted) {
    TransformNodes nodes = Nodes({}, {}, {});
    SetChannelValues(nodes.t, 1, 0, 0);
    SetChannelValues(nodes.r, 0, 0, 90);
    SetChannelValues(nodes.s, 1, 1, 1);
    FbxCurveFilterMatrixConverter converter;
    converter.SetPeriod(Sec(0.5));
    // A rotation pivot at (1, 0, 0): turning about it moves the origin.
    converter.SetSourceMatrix(11, TranslationMatrix(1, 0, 0));
    // The result is true although no curve has a key, because the static values changed.
    EXPECT_TRUE(converter.ApplyNodes(nodes.t, nodes.r, nodes.s, nullptr));
    const FbxVec4 t = ChannelValues(nodes.t);
    // The origin is taken to (-1, 0, 0) by the inverse pivot, to (0, -1, 0) by the 90 degree turn,
    // to (1, -1, 0) by the pivot and to (2, -1, 0) by the old translation. That last point is the
    // new translation.
    EXPECT_NEAR(t[0], 2.0, 1e-9);
    EXPECT_NEAR(t[1], -1.0, 1e-9);
    EXPECT_NEAR(ChannelValues(nodes.r)[2], 90.0, 1e-9);
    EXPECT_EQ(nodes.t->CurveAt(0, 0), nullptr);
}

TEST_F(MatrixConverterNodeTest, APivotMovesTheTranslationSoEverySampleKeepsItsTransform) {
    TransformNodes nodes = Nodes({{0, {0, 0, 0}}, {1, {2, 0, 0}}}, {{0, {0, 0, 0}}, {1, {30, 60, 90}}},
                                 {{0, {1, 1, 1}}, {1, {2, 1, 0.5f}}});
    const FbxAffine4 pivot = TranslationMatrix(1, 2, 3);
    const FbxAffine4 scalingPivot = TranslationMatrix(-1, 0, 2);
    std::vector<FbxAffine4> before;
    const double times[] = {0, 0.2, 0.5, 0.8, 1.0};
    // The expected transforms must be taken now, because ApplyNodes rewrites these same curves.
    // The product is written out in full: translation, pivot, rotation, inverse pivot, scaling
    // pivot, scaling, inverse scaling pivot. At 0.5 the curves give (1, 0, 0), (15, 30, 45) and
    // (1.5, 1, 0.75).
    for (const double t : times) {
        const FbxAffine4 r = Compose(FbxVec4(), At(nodes.r, t), FbxVec4(1, 1, 1, 0));
        FbxAffine4 s;
        s.PlaceScaling(At(nodes.s, t));
        before.push_back(Compose(At(nodes.t, t), FbxVec4(), FbxVec4(1, 1, 1, 0))
                             .Product(pivot)
                             .Product(r)
                             .Product(pivot.Inverted())
                             .Product(scalingPivot)
                             .Product(s)
                             .Product(scalingPivot.Inverted()));
    }
    FbxCurveFilterMatrixConverter converter;
    converter.SetPeriod(Sec(0.1));
    converter.SetSourceMatrix(11, pivot);
    converter.SetSourceMatrix(12, scalingPivot);
    // Without the reducer the samples stay as keys. The times compared are multiples of the 0.1
    // period, so they fall on samples and not on the interpolation between them.
    converter.SetApplyKeyReducer(false);
    EXPECT_TRUE(converter.ApplyNodes(nodes.t, nodes.r, nodes.s, nullptr));
    for (size_t i = 0; i < before.size(); ++i) {
        const double t = times[i];
        const FbxAffine4 after = Compose(At(nodes.t, t), At(nodes.r, t), At(nodes.s, t));
        for (int e = 0; e < 16; ++e) {
            EXPECT_NEAR(after.Data()[e], before[i].Data()[e], 1e-4) << "t " << t << " element " << e;
        }
    }
}

TEST_F(MatrixConverterNodeTest, WithoutAFinalKeyTheLastSampleIsOnTheGrid) {
    TransformNodes nodes = Nodes({{0, {0, 0, 0}}, {0.25, {1, 1, 1}}}, {}, {});
    FbxCurveFilterMatrixConverter converter;
    converter.SetPeriod(Sec(0.1));
    // The two arrangements are equal here, so without forcing the converter would leave the curves
    // as they were, as the test of equal arrangements shows.
    converter.SetForceConversion(true);
    converter.SetFinalKeyAtEnd(false);
    converter.SetApplyKeyReducer(false);
    converter.SetApplyUnroll(false);
    EXPECT_TRUE(converter.ApplyNodes(nodes.t, nodes.r, nodes.s, nullptr));
    const std::vector<double> keys = Times(*nodes.t->CurveAt(0, 0));
    ASSERT_EQ(keys.size(), 4u);
    // The samples fall at 0, 0.1, 0.2 and 0.3. The last one lies past the source key at 0.25,
    // because the walk goes on to the first grid time that covers the end.
    EXPECT_NEAR(keys.back(), 0.3, 1e-9);
    converter.SetFinalKeyAtEnd(true);
    // New nodes are needed, because the first run left curves that already reach 0.3.
    TransformNodes again = Nodes({{0, {0, 0, 0}}, {0.25, {1, 1, 1}}}, {}, {});
    EXPECT_TRUE(converter.ApplyNodes(again.t, again.r, again.s, nullptr));
    EXPECT_NEAR(Times(*again.t->CurveAt(0, 0)).back(), 0.25, 1e-9);
}

// A node with pivots, an offset, pre- and post-rotation and a rotation
// order, animated, converted to plain translation, rotation and scaling:
// the evaluator gives it the same global transform at every sampled frame.
TEST_F(MatrixConverterNodeTest, PlainTransformKeepsTheGlobalTransformThroughTheEvaluator) {
    using P = FbxNodeProperty;
    TransformNodes nodes =
        Nodes({{0, {0, 1, 0}}, {0.5, {2, 0, -1}}, {1, {3, 2, 1}}},
              {{0, {0, 0, 0}}, {0.5, {40, -70, 120}}, {1, {10, 80, -30}}},
              {{0, {1, 1, 1}}, {0.5, {2, 0.5f, 1}}, {1, {1.5f, 1, 3}}});
    const FbxVec3 rotationPivot(1, 2, 3);
    const FbxVec3 scalingPivot(-1, 0.5, 2);
    const FbxVec3 scalingOffset(0.5, 0, 0.25);
    const FbxVec3 pre(10, 20, 30);
    const FbxVec3 post(-15, 5, 25);
    node->Property(P::kRotationPivot).SetVec3(rotationPivot);
    node->Property(P::kScalingPivot).SetVec3(scalingPivot);
    node->Property(P::kScalingOffset).SetVec3(scalingOffset);
    node->Property(P::kPreRotation).SetVec3(pre);
    node->Property(P::kPostRotation).SetVec3(post);
    node->Property(P::kRotationOrder).SetInteger(FbxRotationOrder::kEulerZXY);
    node->Property(P::kRotationActive).SetBool(true);
    // The sync follows each batch of property writes and comes before the evaluator is asked for a
    // transform.
    node->SyncTransformDataFromProperties();

    constexpr int kFrames = 30;
    std::vector<FbxAffine4> before;
    for (int f = 0; f <= kFrames; ++f) {
        before.push_back(node->GlobalTransformAt(Sec(static_cast<double>(f) / kFrames)));
    }
    // What the pivot conversion puts into the converter for a destination
    // without pivots.
    auto translation = [](const FbxVec3& v) { return TranslationMatrix(v[0], v[1], v[2]); };
    // No rotation order is passed, so the matrices for pre- and post-rotation do not depend on the
    // ZXY order given to the node.
    auto turn = [](const FbxVec3& v) {
        FbxAffine4 m;
        m.PlaceRotation(FbxVec4(v[0], v[1], v[2], 0.0));
        return m;
    };
    FbxCurveFilterMatrixConverter converter;
    // Only the source side is filled. The destination keeps its identity matrices, which stands
    // for a node without pivots, offsets or extra rotations.
    converter.SetSourceMatrix(11, translation(rotationPivot));
    converter.SetSourceMatrix(12, translation(scalingPivot));
    converter.SetSourceMatrix(8, translation(scalingOffset));
    converter.SetSourceMatrix(3, turn(pre));
    // The post-rotation goes in already inverted, unlike the pivots: those are given once, as they
    // are, and the converter works out their inverses itself.
    converter.SetSourceMatrix(4, turn(post).Inverted());
    // No destination order is set. The converted rotation curves are read as XYZ, which is why the
    // node is switched to that order before it is evaluated again.
    converter.SetSourceRotationOrder(FbxRotationOrder::kEulerZXY);
    FbxTimeValue frame;
    // One period is one of the frames compared, so each comparison falls on a sampled time.
    frame.SetSeconds(1.0 / kFrames);
    converter.SetPeriod(frame);
    FbxResult status;
    ASSERT_TRUE(converter.ApplyNodes(nodes.t, nodes.r, nodes.s, &status)) << status.Message();

    const FbxVec3 zero(0, 0, 0);
    // The converted curves now contain the effect of these properties. Left in place, they would
    // be applied a second time.
    for (const P which : {P::kRotationPivot, P::kScalingPivot, P::kScalingOffset, P::kPreRotation,
                          P::kPostRotation}) {
        node->Property(which).SetVec3(zero);
    }
    node->Property(P::kRotationOrder).SetInteger(FbxRotationOrder::kEulerXYZ);
    node->SyncTransformDataFromProperties();
    for (int f = 0; f <= kFrames; ++f) {
        const FbxAffine4& after =
            node->GlobalTransformAt(Sec(static_cast<double>(f) / kFrames), 0, false, true);
        for (int e = 0; e < 16; ++e) {
            EXPECT_NEAR(after.Data()[e], before[f].Data()[e], 2e-4) << "frame " << f << " element " << e;
        }
    }
}

}  // namespace
}  // namespace rezida::testing
