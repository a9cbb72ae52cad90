/*
 * Checks how a KFCurveChannel tree handles keys: counting and searching them, adding and removing
 * them, pasting and copying time ranges, restoring snapshots, and turning pending values into keys
 * or defaults on a layer. Each test builds a small tree from the support helpers, calls the
 * channel at its root, then reads the curves of its children to see what arrived where. Masks and
 * value arrays run in child order, one entry per component. A layer's curves hang on a parallel
 * channel reached through LayerChannel(n), which exists only after EnsureLayer or a pending value
 * has made it.
 */
#include <gtest/gtest.h>

#include "channels/channel_test_support.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class ChannelKeysTest : public CurveTest {};

// X keys at 0, 1, 2 s; Y keys at 0.5 and 1.5 s; Z none.
KFCurveChannel* Staggered() {
    KFCurveChannel* node = KFCurveChannel::Create("T", nullptr, KFCurveChannel::kTranslation, 0);
    node->AddChild(Node("X", CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}})));
    node->AddChild(Node("Y", CurveOf({{0.5, 5.0f}, {1.5, 6.0f}})));
    // Z has a curve without keys, so it still counts as a curve and brings the fewest keys down to
    // 0.
    node->AddChild(Node("Z", NewCurve()));
    // The caller owns the result and wraps it in a ChannelPtr.
    return node;
}

TEST_F(ChannelKeysTest, CountsAndRanges) {
    ChannelPtr node(Staggered());
    // 3 keys on X, 2 on Y and 0 on Z. The false leaves layers out; the same call with true further
    // down also counts the layer's key.
    EXPECT_EQ(node->KeyCount(false), 5);
    EXPECT_EQ(node->ChildKeyCount(1), 2);
    int curves, keys, fewest, most;
    node->KeyStatistics(curves, keys, fewest, most);
    EXPECT_EQ(curves, 3);
    EXPECT_EQ(keys, 5);
    EXPECT_EQ(fewest, 0);
    EXPECT_EQ(most, 3);
    FbxTimeValue first, last;
    // The range encloses all children: X's 0 to 2 s contains Y's 0.5 to 1.5 s.
    ASSERT_TRUE(node->KeyTimeRange(first, last));
    EXPECT_EQ(first, Sec(0));
    EXPECT_EQ(last, Sec(2));
    EXPECT_EQ(node->EarliestCurve(nullptr, false), node->Child(0)->Curve());
    // One byte per child, non-zero to include it. With X left out, the first and last keys move
    // from 0 and 2 s to Y's 0.5 and 1.5 s.
    const std::uint8_t onlyY[] = {0, 1, 0};
    EXPECT_EQ(node->FirstKeyTime(onlyY, false), Sec(0.5));
    EXPECT_EQ(node->LastKeyTime(onlyY, false), Sec(1.5));

    // A layer's keys count with the layers.
    node->EnsureLayer(1);
    node->LayerChannel(1)->Child(2)->Curve()->AppendKey(Sec(3), 1.0f);
    EXPECT_EQ(node->KeyCount(true), 6);
    EXPECT_EQ(node->ChildKeyCount(2), 1);
    // KeyTimeRange has no layer argument and looks at the layers too, so the key at 3 s moves the
    // end from 2 to 3 s.
    ASSERT_TRUE(node->KeyTimeRange(first, last));
    EXPECT_EQ(last, Sec(3));

    // A single curve with a default value and no keys. Both range calls report failure, and the
    // failed ExtendKeyRange leaves the caller's stop as it was.
    ChannelPtr empty(Components("E", 0, {0}));
    EXPECT_FALSE(empty->KeyTimeRange(first, last));
    FbxTimeValue start = Sec(1), stop = Sec(2);
    EXPECT_FALSE(empty->ExtendKeyRange(start, stop));
    EXPECT_EQ(stop, Sec(2));
    // Without keys the pair is minus infinite and infinite, which looks like the whole time line
    // rather than an empty range. KeyTimeRange's false is the result that tells the two apart.
    EXPECT_EQ(empty->FirstKeyTime(nullptr, true).Ticks(), FbxTimeValue::kMinusInfinite);
    EXPECT_EQ(empty->LastKeyTime(nullptr, true).Ticks(), FbxTimeValue::kInfinite);
}

TEST_F(ChannelKeysTest, NextAndPreviousKeys) {
    ChannelPtr node(Staggered());
    struct Case {
        double time;
        double next;
        double previous;
    };
    // The searches run over the merged key times of X and Y: 0, 0.5, 1, 1.5 and 2 s. At 1.0 the
    // key belongs to X, but both neighbours come from Y. A result equal to the time passed in
    // means that there is no key on that side, as for the previous key at -1.
    const Case cases[] = {
        {1.0, 1.5, 0.5},   // on a key: the neighbours
        {0.25, 0.5, 0.0},  // between keys
        {2.0, 2.0, 1.5},   // the last key: no next, the time itself
        {0.0, 0.5, 0.0},   // the first key: no previous
        {-1.0, 0.0, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node->NextKeyTime(Sec(c.time), nullptr, false), Sec(c.next)) << c.time;
        EXPECT_EQ(node->PreviousKeyTime(Sec(c.time), nullptr), Sec(c.previous)) << c.time;
    }
}

TEST_F(ChannelKeysTest, KeysPresentAtATime) {
    ChannelPtr node(KFCurveChannel::Create("N", nullptr, 0, 0));
    node->AddChild(Node("A", CurveOf({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}}, kLinear)));
    node->AddChild(Node("B", CurveOf({{0, 0.0f}, {3, 30.0f}}, kLinear)));
    // 2.995 s is index 2.995 on A: key 3 within 0.01.
    int curves, matching;
    // Both curves are counted, but only A matches: its key value 3 lies within 2.5 to 3.5, while B
    // is near 30 there.
    node->CountKeysAt(Sec(2.995), nullptr, nullptr, 0.01, 2.5, 3.5, curves, matching);
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(matching, 1);
    // KeyPresence condenses the counts: 0 when no curve matches, 1 when some do, 2 when all do.
    EXPECT_EQ(node->KeyPresence(Sec(2.995), nullptr, nullptr, 0.01, 2.5, 3.5), 1);
    // With no tolerance, 2.995 s is not on a key of either curve.
    EXPECT_EQ(node->KeyPresence(Sec(2.995), nullptr, nullptr, 0.0, 2.5, 3.5), 0);
    EXPECT_EQ(node->KeyPresence(Sec(3), nullptr, nullptr, 0.0, 0.0, 40.0), 2);
    // B does have a key at 3 s, but its value of 30 is above the limit of 10, so only A matches.
    EXPECT_EQ(node->KeyPresence(Sec(3), nullptr, nullptr, 0.0, 0.0, 10.0), 1);
    // B has no key at 1 s, yet the result is 2 because the mask takes it out of the count. A's
    // value of 1 equals the upper limit, so the limits are inclusive.
    const std::uint8_t onlyA[] = {1, 0};
    EXPECT_EQ(node->KeyPresence(Sec(1), nullptr, onlyA, 0.0, 0.0, 1.0), 2);

    ChannelPtr bare(KFCurveChannel::Create("Bare", nullptr, 0, 0));
    // With no curves at all, none lacks a key, so the answer is 2 and not 0.
    EXPECT_EQ(bare->KeyPresence(Sec(0), nullptr, nullptr, 0.0, 0.0, 0.0), 2);
}

TEST_F(ChannelKeysTest, AddingAppendingAndRemovingKeys) {
    ChannelPtr node(Components("T", KFCurveChannel::kTranslation, {0, 0, 0}));
    const double values[3] = {1, 2, 3};
    // The returned pointer is one past the last value consumed, one value per component, so calls
    // can be chained over a longer array.
    EXPECT_EQ(node->AddKeys(Sec(1), values), values + 3);
    for (int i = 0; i < 3; ++i) {
        const KFCurve* curve = node->Child(i)->Curve();
        ASSERT_EQ(curve->KeyCount(), 1);
        EXPECT_FLOAT_EQ(curve->KeyValue(0), static_cast<float>(values[i]));
        EXPECT_EQ(curve->KeyFlags(0), 0x2108u);
        EXPECT_FLOAT_EQ(curve->RightWeight(0), 3333.0f / 9999.0f);
    }

    // Appending a rotation keeps it continuous with the previous key.
    ChannelPtr rotation(Components("R", KFCurveChannel::kRotation, {0, 0, 0}));
    const double first[3] = {0, 0, 170};
    // From 170 to -170 is a step of 20 degrees across the half turn. The continuous append adds
    // 360 and stores 190; a stored -170 would make the curve run back through 340 degrees.
    const double second[3] = {0, 0, -170};
    rotation->AppendKeys(Sec(0), first, true);
    rotation->AppendKeys(Sec(1), second, true);
    EXPECT_FLOAT_EQ(rotation->Child(2)->Curve()->KeyValue(1), 190.0f);
    // Before the last key the curves refuse.
    rotation->AppendKeys(Sec(0.5), first, false);
    EXPECT_EQ(rotation->Child(2)->Curve()->KeyCount(), 2);

    // Nothing at the time: nothing removed, nothing reset.
    double out[4];
    // Evaluating with the cache on makes it valid, so the checks below can tell a removal that did
    // nothing from one that dropped the cache.
    rotation->Evaluate(out, Sec(0.5), nullptr, true);
    EXPECT_FALSE(rotation->RemoveKeysAt(Sec(0.5), nullptr, 0.0));
    EXPECT_TRUE(rotation->CacheValid());
    // Each of the three curves loses its key at 1 s and keeps the one at 0 s, leaving 3 of 6.
    EXPECT_TRUE(rotation->RemoveKeysAt(Sec(1.0), nullptr, 0.0));
    EXPECT_FALSE(rotation->CacheValid());
    EXPECT_EQ(rotation->KeyCount(false), 3);

    node->AddKeys(Sec(2), values);
    node->AddKeys(Sec(3), values);
    // The ends are not part of the range: of the keys at 1, 2 and 3 s only those at 2 s go, so 6
    // of 9 remain.
    node->RemoveKeysBetween(Sec(1), Sec(3));
    EXPECT_EQ(node->KeyCount(false), 6);

    double defaults[3];
    const double wanted[3] = {4, 5, 6};
    node->SetDefaultValues(wanted);
    node->DefaultValues(defaults);
    EXPECT_DOUBLE_EQ(defaults[2], 6.0);
}

TEST_F(ChannelKeysTest, RangesFromAnotherRotationStayContinuous) {
    // This tree reaches 350 degrees about Z at 1 s, with keys before; the
    // source starts at 10 degrees: pasted, it continues from 370.
    ChannelPtr tree(
        RotationKeys({{0, {0, 0, 300}}, {1, {0, 0, 350}}, {3, {0, 0, 350}}}, kLinear, 0));
    // Plain 10 degrees after 350 would be a jump back of 340. Adding a full turn gives 370, a step
    // of 20, and the same turn is added to the later key, so 20 becomes 380.
    ChannelPtr source(RotationKeys({{1, {0, 0, 10}}, {2, {0, 0, 20}}}, kLinear, 0));
    tree->ReplaceRangeFrom(*source, Sec(1), Sec(2), true, false, FbxTimeValue());
    const KFCurve* z = tree->Child(2)->Curve();
    EXPECT_NEAR(z->Evaluate(Sec(1)), 370.0f, 1e-3);
    EXPECT_NEAR(z->Evaluate(Sec(2)), 380.0f, 1e-3);
    // The key at 0 s lies before the pasted range and keeps its value.
    EXPECT_NEAR(z->Evaluate(Sec(0)), 300.0f, 1e-3);

    // Other channels paste curve by curve.
    ChannelPtr plain(Components("T", KFCurveChannel::kTranslation, {0, 0, 0}));
    ChannelPtr other(Staggered());
    plain->ReplaceRangeFrom(*other, Sec(0), Sec(2), true, false, FbxTimeValue());
    // X's keys at 0, 1 and 2 s all arrive, so the paste includes both ends of the range.
    EXPECT_EQ(plain->Child(0)->Curve()->KeyCount(), 3);
}

TEST_F(ChannelKeysTest, RangeCopiesCopyTheChains) {
    ChannelPtr node(Staggered());
    node->Child(1)->Curve()->SetDefaultValue(3.0f);
    node->EnsureLayer(1);
    node->LayerChannel(1)->Child(0)->Curve()->AppendKey(Sec(1), 9.0f);
    // Over the whole time line the keys come along.
    ChannelPtr full(node->CloneRange(FbxTimeValue(KFCurve::kMinusInfinite),
                                     FbxTimeValue(KFCurve::kPlusInfinite)));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Child(0)->Curve()->KeyCount(), 3);
    // The copy has curves of its own, so editing one tree leaves the other alone.
    EXPECT_NE(full->Child(0)->Curve(), node->Child(0)->Curve());
    ASSERT_NE(full->LayerChannel(1), nullptr);
    // Inside the copy, the layer links must lead to the copy's own channels, at the root and at
    // each child. Links back to the source would tie the two trees together.
    EXPECT_EQ(full->LayerChannel(1)->BaseLayer(), full.get());
    EXPECT_EQ(full->LayerChannel(1)->Child(0)->BaseLayer(), full->Child(0));
    EXPECT_EQ(full->LayerChannel(1)->Child(0)->Curve()->KeyCount(), 1);
    // A bounded range keeps the curves' defaults only.
    ChannelPtr cut(node->CloneRange(Sec(0.75), Sec(1.75)));
    ASSERT_NE(cut, nullptr);
    // X has a key at 1 s, inside the range, and even that one is not copied.
    EXPECT_EQ(cut->Child(0)->Curve()->KeyCount(), 0);
    EXPECT_FLOAT_EQ(cut->Child(1)->Curve()->DefaultValue(), 3.0f);
    EXPECT_NE(cut->LayerChannel(1), nullptr);

    KFCurveChannel::SetInterpolationAndTangentOfTree(KFCurveKeyAttr::Linear, 0, node.get());
    EXPECT_EQ(node->Child(1)->Curve()->KeyFlags(1) & KFCurveKeyAttr::InterpolationMask,
              KFCurveKeyAttr::Linear);
    EXPECT_EQ(
        node->LayerChannel(1)->Child(0)->Curve()->KeyFlags(0) & KFCurveKeyAttr::InterpolationMask,
        KFCurveKeyAttr::Cubic);  // the layers are not part of the tree
}

TEST_F(ChannelKeysTest, SnapshotsGiveTheStateBack) {
    ChannelPtr node(Components("T", KFCurveChannel::kTranslation, {1, 2, 3}));
    node->EnsureLayer(1);
    KFCurveChannelSnapshot* snapshot = KFCurveChannel::TakeSnapshot(*node);
    ASSERT_NE(snapshot, nullptr);

    double out[4];
    // This and the next three statements each disturb a different part of the state: the cache, a
    // default value, a value memo and the list of layers.
    node->Evaluate(out, Sec(1), nullptr, true);
    node->Child(0)->Curve()->SetDefaultValue(50.0f);
    node->Child(1)->Curve()->SetValueMemo(Sec(4), 8.0f);
    node->EnsureLayer(2);

    KFCurveChannel::RestoreSnapshot(*node, *snapshot, true);
    EXPECT_FALSE(node->CacheValid());
    EXPECT_FLOAT_EQ(node->Child(0)->Curve()->DefaultValue(), 1.0f);
    EXPECT_FALSE(node->Child(1)->Curve()->HasValueMemo());
    // Layer 2 was made after the snapshot and disappears; layer 1 already existed then and stays.
    EXPECT_EQ(node->LayerChannel(2), nullptr);
    EXPECT_NE(node->LayerChannel(1), nullptr);
    // Restoring does not use up the snapshot, so whoever took it must destroy it.
    KFCurveChannelSnapshot::Destroy(snapshot);
}

TEST_F(ChannelKeysTest, PendingValuesBecomeLayerKeys) {
    // Layer 0 holds 4 (keyed); layer 1 exists. Setting 10 on layer 1 at
    // 1 s keys 6 there, so that the layers add up to 10.
    ChannelPtr node(KFCurveChannel::Create("T", nullptr, KFCurveChannel::kTranslation, 0));
    node->AddChild(Node("X", CurveOf({{0, 4.0f}, {2, 4.0f}})));
    node->EnsureLayer(1);
    const double wanted[1] = {10};
    EXPECT_EQ(node->SetPendingValues(Sec(1), wanted, 1), wanted + 1);
    EXPECT_EQ(node->PendingState(), KFCurveChannel::kPendingSet);
    double out[4];
    EXPECT_EQ(node->Evaluate(out, Sec(1), nullptr, true) - out, 1);
    EXPECT_DOUBLE_EQ(out[0], 10.0);  // the pending value, not yet keyed

    FbxTimeValue time;
    double layerValues[4];
    ASSERT_TRUE(node->PendingLayerValues(layerValues, time, 1));
    // The part left for layer 1 is the wanted 10 less the 4 from layer 0.
    EXPECT_DOUBLE_EQ(layerValues[0], 6.0);

    ASSERT_TRUE(node->KeyPendingValues(nullptr, 1, nullptr, false, KFCurveChannelKeyOptions{},
                                       FbxTimeValue(FbxTimeValue::kInfinite)));
    const KFCurve* layerCurve = node->LayerChannel(1)->Child(0)->Curve();
    ASSERT_EQ(layerCurve->KeyCount(), 1);
    // The call above passed an infinite time, and the key lands at 1 s, the time given to
    // SetPendingValues.
    EXPECT_EQ(layerCurve->KeyTime(0), Sec(1));
    EXPECT_FLOAT_EQ(layerCurve->KeyValue(0), 6.0f);
    EXPECT_EQ(node->Evaluate(out, Sec(1), nullptr, true) - out, 1);
    // The sum of the two layers, 4 + 6, gives the same 10 as the pending value did.
    EXPECT_DOUBLE_EQ(out[0], 10.0);
}

TEST_F(ChannelKeysTest, PendingValuesOfUnkeyedComponentsBecomeDefaults) {
    // Nothing is keyed anywhere: the layer's default takes the difference.
    ChannelPtr node(Components("T", KFCurveChannel::kTranslation, {4, 1}));
    const double wanted[2] = {10, 1};
    node->SetPendingValues(Sec(1), wanted, 2);
    // This test never calls EnsureLayer; setting the pending values made layer 2. Its defaults are
    // the differences 10 - 4 = 6 and 1 - 1 = 0.
    ASSERT_NE(node->LayerChannel(2), nullptr);
    EXPECT_FLOAT_EQ(node->LayerChannel(2)->Child(0)->Curve()->DefaultValue(), 6.0f);
    EXPECT_FLOAT_EQ(node->LayerChannel(2)->Child(1)->Curve()->DefaultValue(), 0.0f);

    node->ApplyPendingValues(2);
    // Applying moves the state on from set to applied and leaves a memo on the layer's curve,
    // stamped with the pending time.
    EXPECT_EQ(node->PendingState(), KFCurveChannel::kPendingApplied);
    EXPECT_EQ(node->LayerChannel(2)->Child(0)->Curve()->ValueMemoTime(), Sec(1));

    // Keying the neutral values returns the layer to no effect.
    ASSERT_TRUE(
        node->KeyPendingValues(nullptr, 2, nullptr, true, KFCurveChannelKeyOptions{}, Sec(1)));
    double out[4];
    node->Evaluate(out, Sec(1), nullptr, false);
    // The layer's 6 no longer counts, so only the base default of 4 is left.
    EXPECT_DOUBLE_EQ(out[0], 4.0);
}

}  // namespace
}  // namespace rezida
