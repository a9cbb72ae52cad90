// The layer arithmetic of channel trees and the merge of their layers and
// time warps into plain curves.
#include "animation/filters/channel_layer_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channels/channel_test_support.h"

namespace rezida::testing {
namespace {

using LayerMergeTest = CurveTest;

// Key times in seconds, for exact comparison with a list. That works for times such as 0.25 or
// 0.5, which a double holds without rounding.
std::vector<double> Times(const KFCurve& curve) {
    std::vector<double> out;
    for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyTime(i).Seconds());
    return out;
}

std::vector<float> Values(const KFCurve& curve) {
    std::vector<float> out;
    for (int i = 0; i < curve.KeyCount(); ++i) out.push_back(curve.KeyValue(i));
    return out;
}

// One translation component: linear keys 0 and 10 at 0 and 1 s on layer 0,
// a constant 5 on layer 1.
KFCurveChannel* TwoLayers() {
    // The caller owns the tree and puts it into a ChannelPtr. Summed, the two layers give 10t + 5
    // between 0 and 1 s, the line that the merge tests check against.
    KFCurveChannel* tree =
        Node("T", CurveOf({{0, 0.0f}, {1, 10.0f}}, kLinear), KFCurveChannel::kTranslation);
    KFCurveChannel* layer = tree->AddLayer(1, true);
    // If the layer could not be made, the tree still goes back to the caller with its base layer
    // alone, so a test finds out by checking NextLayer.
    if (layer != nullptr) layer->Curve()->SetDefaultValue(5.0f);
    return tree;
}

// One second is 46186158000 ticks, and a quarter of that is 11546539500.
constexpr FbxTimeValue kQuarter(11546539500);  // 0.25 s

TEST_F(LayerMergeTest, TwoLayersMergeIntoTheBase) {
    ChannelPtr tree(TwoLayers());
    ASSERT_NE(tree->NextLayer(), nullptr);
    ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves,
                                            Sec(0), Sec(1), kQuarter, nullptr, nullptr, true,
                                            nullptr));
    const KFCurve& merged = *tree->Curve();
    // The sampling runs one period past the stop time, so a span of 0 to 1 s gives six keys, the
    // last at 1.25 s.
    EXPECT_EQ(Times(merged), (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.25}));
    // Each value is the base plus 5: at 0.25 s it is 2.5 + 5 = 7.5. At 1.25 s the base holds its
    // last key, so 15 comes twice.
    EXPECT_EQ(Values(merged), (std::vector<float>{5, 7.5, 10, 12.5, 15, 15}));
    // The other layers stay in the chain.
    ASSERT_NE(tree->NextLayer(), nullptr);
}

TEST_F(LayerMergeTest, TheTimeWarpMovesTheSamples) {
    ChannelPtr tree(TwoLayers());
    // s becomes 2s.
    tree->SetTimeWarp(Node("Warp", CurveOf({{0, 0.0f}, {1, 2.0f}}, kLinear)));
    ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves,
                                            Sec(0), Sec(0.5), kQuarter, nullptr, nullptr, true,
                                            nullptr));
    // The warp is folded into the curve. The key at 0.5 s holds what the layers give at 1 s, 10 +
    // 5 = 15, and the key at 0.25 s what they give at 0.5 s, 5 + 5 = 10.
    EXPECT_FLOAT_EQ(tree->Curve()->Evaluate(Sec(0.5)), 15.0f);
    EXPECT_FLOAT_EQ(tree->Curve()->KeyValue(1), 10.0f);
}

TEST_F(LayerMergeTest, ClearingRemovingAndWritingElsewhere) {
    {
        // Merged into an output tree, the keyed layer above is cleared to its
        // neutral value over the span.
        ChannelPtr tree(TwoLayers());
        // A constant key of 5 leaves the sums as they were with the default of 5, but gives this
        // layer a key for the clearing to act on.
        tree->NextLayer()->Curve()->AddKey(Sec(0.5), Record(0.5, 5.0f, kConstant));
        ChannelPtr output(Node("Out", NewCurve(), KFCurveChannel::kTranslation));
        ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0,
                                                KFCurveChannel::kMergeClearLayers, Sec(0), Sec(1),
                                                kQuarter, output.get(), nullptr, false, nullptr));
        EXPECT_EQ(Values(*output->Curve()), (std::vector<float>{5, 7.5, 10, 12.5, 15, 15}));
        // Translation layers add up, so the neutral value is 0. A scaling layer, which multiplies,
        // would need 1.
        EXPECT_FLOAT_EQ(tree->NextLayer()->Curve()->Evaluate(Sec(0.5)), 0.0f);
    }
    {
        // Removing the layers folded in: layer 0 loses its keys, layer 1 goes.
        ChannelPtr tree(TwoLayers());
        ChannelPtr output(Node("Out", NewCurve(), KFCurveChannel::kTranslation));
        ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0,
                                                KFCurveChannel::kMergeRemoveLayers, Sec(0), Sec(1),
                                                kQuarter, output.get(), nullptr, false, nullptr));
        EXPECT_EQ(tree->NextLayer(), nullptr);
        EXPECT_EQ(tree->Curve()->KeyCount(), 0);
        // The output is sampled before the sources lose their keys: it still gets the six keys
        // from 0 to 1.25 s.
        EXPECT_EQ(output->Curve()->KeyCount(), 6);
    }
    {
        // Pasted into a new layer 2 over the span.
        ChannelPtr tree(TwoLayers());
        // The third argument names the target layer. Layer 2 does not exist yet and is made by the
        // merge.
        ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 2,
                                                KFCurveChannel::kMergePasteIntoLayer, Sec(0),
                                                Sec(1), kQuarter, nullptr, nullptr, false, nullptr));
        KFCurveChannel* layer = tree->FindLayerInChain(2);
        ASSERT_NE(layer, nullptr);
        // The pasted layer holds the merged value itself, 5 + 5 at 0.5 s, rather than a difference
        // from the layers below it.
        EXPECT_FLOAT_EQ(layer->Curve()->Evaluate(Sec(0.5)), 10.0f);
    }
}

TEST_F(LayerMergeTest, ReducedMergeKeepsTheSourceKeyTimes) {
    ChannelPtr tree(TwoLayers());
    KFCurveLayerMergeOptions options;
    options.reduce = true;
    ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves,
                                            Sec(0), Sec(1), kQuarter, nullptr, nullptr, false,
                                            &options));
    const KFCurve& merged = *tree->Curve();
    // Only a lower bound is checked, because the reducer may keep more keys than the two that a
    // straight line needs.
    ASSERT_GE(merged.KeyCount(), 2);
    EXPECT_DOUBLE_EQ(merged.KeyTime(0).Seconds(), 0.0);
    EXPECT_FLOAT_EQ(merged.KeyValue(0), 5.0f);
    // The times 0.3 and 0.8 lie off the quarter-second grid, so the curve is also tested between
    // samples. The merge may stray from 5 + 10t by no more than its own refinement tolerance.
    for (const double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        EXPECT_NEAR(merged.Evaluate(Sec(t)), 5.0 + 10.0 * t, options.refineTolerance) << t;
    }
}

// X leaves its reduced curve in the middle, Y follows its own: the key the
// refinement puts into X goes into Y too only with the sibling option, and
// takes Y's dense value there.
TEST_F(LayerMergeTest, RefinementInsertsIntoTheSiblingsWhenAsked) {
    auto tree = [](std::initializer_list<std::pair<double, float>> x,
                   std::initializer_list<std::pair<double, float>> y) {
        // The parent node carries no curve of its own; the two children hold the components, and
        // the parent is what makes them siblings.
        KFCurveChannel* node = Node("T", nullptr, KFCurveChannel::kTranslation);
        node->AddChild(Node("X", CurveOf(x, kLinear)));
        node->AddChild(Node("Y", CurveOf(y, kLinear)));
        return ChannelPtr(node);
    };
    for (const bool siblings : {false, true}) {
        SCOPED_TRACE(siblings);
        // The reduced X is flat at 0 while the dense X peaks at 10 at 0.5 s, so X is off by 10
        // there. Y is the same line in both trees and needs no key for its own sake.
        ChannelPtr reduced(tree({{0, 0.0f}, {1, 0.0f}}, {{0, 0.0f}, {1, 2.0f}}));
        ChannelPtr dense(tree({{0, 0.0f}, {0.5, 10.0f}, {1, 0.0f}}, {{0, 0.0f}, {1, 2.0f}}));
        KFCurveChannel::RefineKeys(*reduced, *dense, 0.25, 2, false, KFCurveLayerMergeOptions().keyWindow,
                                   1.0, siblings);
        const KFCurve& x = *reduced->Child(0)->Curve();
        const KFCurve& y = *reduced->Child(1)->Curve();
        EXPECT_EQ(Times(x), (std::vector<double>{0, 0.5, 1}));
        EXPECT_FLOAT_EQ(x.KeyValue(1), 10.0f);
        if (siblings) {
            EXPECT_EQ(Times(y), (std::vector<double>{0, 0.5, 1}));
            // Y's dense line runs from 0 to 2 over one second, so the inserted key at 0.5 s takes
            // 1 and leaves Y's shape as it was.
            EXPECT_FLOAT_EQ(y.KeyValue(1), 1.0f);
        } else {
            EXPECT_EQ(Times(y), (std::vector<double>{0, 1}));
        }
    }
}

TEST_F(LayerMergeTest, SteppedLayersAreBakedAsConstantKeys) {
    ChannelPtr tree(Node("T", CurveOf({{0, 1.0f}, {1, 3.0f}}, kConstant), KFCurveChannel::kTranslation));
    KFCurveChannel* layer = tree->AddLayer(1, true);
    ASSERT_NE(layer, nullptr);
    // The layer's only key is at 0.5 s, but its value of 10 also holds before that time, so the
    // layer adds 10 over the whole span.
    layer->Curve()->AddKey(Sec(0.5), Record(0.5, 10.0f, kConstant));
    KFCurveLayerMergeOptions options;
    options.reduce = true;
    ASSERT_TRUE(KFCurveChannel::MergeLayers(*tree, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves,
                                            Sec(0), Sec(2), kQuarter, nullptr, nullptr, false,
                                            &options));
    const KFCurve& merged = *tree->Curve();
    // The keys fall where the layers have theirs: 0 and 1 s from the base, 0.5 s from layer 1. No
    // key is left on the quarter-second grid between them or after 1 s, although the span runs to
    // 2 s.
    EXPECT_EQ(Times(merged), (std::vector<double>{0, 0.5, 1}));
    // The base steps from 1 to 3 at 1 s: 1 + 10 = 11 twice, then 3 + 10 = 13. The middle key stays
    // although its value repeats the first.
    EXPECT_EQ(Values(merged), (std::vector<float>{11, 11, 13}));
    for (int k = 0; k < merged.KeyCount(); ++k) {
        EXPECT_EQ(merged.KeyFlags(k) & KFCurveKeyAttr::InterpolationMask, KFCurveKeyAttr::Constant);
    }
}

TEST_F(LayerMergeTest, LayersCombineAndUndoByType) {
    struct Case {
        int layerType;
        std::vector<double> a;
        std::vector<double> b;
        std::vector<double> combined;
    };
    // How two layers combine depends on the type: translations add, 1 + 4 = 5, and scalings
    // multiply, 2 x 3 = 6. The quaternion row combines with the identity and comes back unchanged,
    // and two turns about Z add up to 90 degrees.
    const Case cases[] = {
        {KFCurveChannel::kTranslation, {1, 2, 3}, {4, 5, 6}, {5, 7, 9}},
        {KFCurveChannel::kScaling, {2, 1, 1}, {3, 2, 1}, {6, 2, 1}},
        {KFCurveChannel::kQuaternion, {0, 0, 0.6, 0.8}, {0, 0, 0, 1}, {0, 0, 0.6, 0.8}},
        {KFCurveChannel::kRotation, {0, 0, 30}, {0, 0, 60}, {0, 0, 90}},
    };
    for (const Case& c : cases) {
        // Quaternions take four components, the other types three; both the node's children and
        // the comparisons go by this width.
        const int width = c.layerType == KFCurveChannel::kQuaternion ? 4 : 3;
        ChannelPtr node(Components("N", c.layerType, std::vector<float>(width, 0.0f)));
        double out[4] = {};
        node->CombineByType(out, c.a.data(), c.b.data());
        for (int i = 0; i < width; ++i) EXPECT_NEAR(out[i], c.combined[i], 1e-9) << c.layerType;
        // Undoing b after combining gives a back.
        double undo[4] = {};
        node->InvertByType(undo, c.b.data());
        // The result is written over its own first operand, so combining in place has to work. For
        // scaling the undo of 3 is 1/3, and 6 x 1/3 gives 2 back.
        node->CombineByType(out, out, undo);
        for (int i = 0; i < width; ++i) EXPECT_NEAR(out[i], c.a[i], 1e-9) << c.layerType;
    }
}

TEST_F(LayerMergeTest, LayerValueBetweenSolvesForTheMiddleLayer) {
    ChannelPtr tree(Components("T", KFCurveChannel::kTranslation, {1}));
    KFCurveChannel* middle = tree->AddLayer(1, true);
    KFCurveChannel* top = middle->AddLayer(2, true);
    ASSERT_NE(top, nullptr);
    top->Child(0)->Curve()->SetDefaultValue(4.0f);
    FbxDynArray<KFCurveChannel*> below;
    FbxDynArray<KFCurveChannel*> above;
    // Splitting at layer 1 puts the base into one list and layer 2 into the other. Layer 1 itself
    // is in neither, since its value is the unknown to solve for.
    ASSERT_TRUE(KFCurveChannel::SplitLayerList(*tree, nullptr, 1, below, above));
    ASSERT_EQ(below.Count(), 1);
    ASSERT_EQ(above.Count(), 1);
    const double total[1] = {10.0};
    double out[4] = {};
    // The call returns the position after the last component written, so a node with one component
    // gives an offset of 1.
    EXPECT_EQ(middle->LayerValueBetween(out, total, Sec(0), below, above, nullptr, nullptr) - out, 1);
    // The base gives 1 and the top 4, so a total of 10 leaves 10 - 1 - 4 = 5 for the middle layer.
    EXPECT_DOUBLE_EQ(out[0], 5.0);
}

TEST_F(LayerMergeTest, KeysOfOneInterpolation) {
    ChannelPtr bare(RotationKeys({}, kConstant, 0));
    // A tree without any keys does not count as having the interpolation asked for, so the answer
    // is false rather than true by default.
    EXPECT_FALSE(KFCurveChannel::AllKeysHaveInterpolation(*bare, KFCurveKeyAttr::Constant, true));
    ChannelPtr stepped(RotationKeys({{0, {1, 2, 3}}}, kConstant, 0));
    EXPECT_TRUE(KFCurveChannel::AllKeysHaveInterpolation(*stepped, KFCurveKeyAttr::Constant, true));
    // One linear key on the second component is enough to spoil the constant-only answer for the
    // whole tree.
    stepped->Child(1)->Curve()->AddKey(Sec(1), Record(1, 0.0f, kLinear));
    EXPECT_FALSE(KFCurveChannel::AllKeysHaveInterpolation(*stepped, KFCurveKeyAttr::Constant, true));
    // The interpolation argument is a set of flags: a key passes when its kind is among them, so
    // the mixed tree passes with both kinds given.
    EXPECT_TRUE(KFCurveChannel::AllKeysHaveInterpolation(
        *stepped, KFCurveKeyAttr::Constant | KFCurveKeyAttr::Linear, true));
}

TEST_F(LayerMergeTest, MergeRefusesAPeriodOfZero) {
    ChannelPtr tree(TwoLayers());
    EXPECT_FALSE(KFCurveChannel::MergeLayers(*tree, nullptr, 0, KFCurveChannel::kMergeReplaceLayerCurves,
                                             Sec(0), Sec(1), FbxTimeValue(0), nullptr, nullptr,
                                             true, nullptr));
    // The refusal comes before anything is written: the base still has its two original keys.
    EXPECT_EQ(Values(*tree->Curve()), (std::vector<float>{0, 10}));
    KFCurveLayerMergeSettings settings;
    EXPECT_EQ(settings.start.Ticks(), KFCurve::kMinusInfinite);
    // The default period is one thirtieth of a second: 46186158000 / 30 = 1539538600 ticks.
    EXPECT_EQ(settings.period.Ticks(), 1539538600);
    EXPECT_FALSE(settings.options.reduce);
    EXPECT_EQ(settings.options.refineSubdivisions, 2);
}

TEST_F(LayerMergeTest, LookAtRotation) {
    struct Case {
        FbxVec4 from;
        FbxVec4 to;
        FbxVec4 out;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 0, 0, 0}, {-1, 0, 0, 0}, {180, 0, 0, 0}},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 90, 0}},
    };
    for (const Case& c : cases) {
        FbxVec4 out;
        // The first argument is the point looked from, here the origin. Only directions matter,
        // not distances: points at 1 and 2 along X give no turn, while going from X to Y gives 90
        // degrees about Z.
        FbxVec4LookAtRotation(FbxVec4(0, 0, 0, 0), c.from, c.to, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9);
    }
}

}  // namespace
}  // namespace rezida::testing
