/*
 * Evaluates channel trees at given times and checks the values they write. Evaluate, EvaluateLayer
 * and LayerValueFor share one convention: they write doubles from a pointer on and return the
 * pointer past the last one, so the difference of the two is the count that the tests compare. A
 * head node carries further layers as a chain through NextLayer, and its layer type decides how
 * their values combine. The tests cover that combining, the reverse task of finding one layer's
 * value for a wanted result, the cache, the upkeep of the chain and the copying of state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "channels/channel_test_support.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/rotation_order.h"

namespace rezida {
namespace {

using namespace rezida::testing;

class ChannelEvalTest : public CurveTest {};

// Evaluates into a fresh array, returning how many values were written.
int EvaluateInto(KFCurveChannel& node, double* out, double seconds, bool cache = false) {
    // The array must have eight elements, and a node may write no more than that. The odd fill
    // value makes a slot that was never written stand out from a real 0.
    for (int i = 0; i < 8; ++i) out[i] = -999.0;
    return static_cast<int>(node.Evaluate(out, Sec(seconds), nullptr, cache) - out);
}

FbxVec4 Euler(const double* v) { return FbxVec4(v[0], v[1], v[2], 0.0); }

TEST_F(ChannelEvalTest, TimeWarpReplacesTheTime) {
    // The warp always answers 2 seconds; the curve rises 1 per second.
    ChannelPtr node(Node("N", CurveOf({{0, 0.0f}, {10, 10.0f}}, kLinear)));
    // Without the warp the curve would give 7 at 7 seconds. The warp's value is read as seconds,
    // so the curve is read at 2 and gives 2.
    node->SetTimeWarp(ConstantLeaf("Warp", 2.0f));
    double out[8];
    ASSERT_EQ(EvaluateInto(*node, out, 7.0), 1);
    EXPECT_NEAR(out[0], 2.0, 1e-6);
}

TEST_F(ChannelEvalTest, LayersCombineByType) {
    struct Case {
        int layerType;
        float base;
        float next;
        double expected;
    };
    // With 3 in the head and 4 in the next layer, translation and generic layers add up to 7 and
    // scaling multiplies to 12.
    const Case cases[] = {{KFCurveChannel::kTranslation, 3, 4, 7},
                          {KFCurveChannel::kGeneric, 3, 4, 7},
                          {KFCurveChannel::kScaling, 3, 4, 12},
                          // A rotation node's own curve is left alone.
                          {KFCurveChannel::kRotation, 3, 4, 3}};
    for (const Case& c : cases) {
        ChannelPtr node(ConstantLeaf("N", c.base));
        // Only the head gets the type here; the next node is made with type 0.
        node->SetLayerType(c.layerType);
        KFCurveChannel* next = ConstantLeaf("N", c.next);
        next->SetLayerId(1);
        node->SetNextLayer(next, true);
        double out[8];
        // One value for two layers: a layer combines into the slot of the head and doesn't append
        // its own.
        ASSERT_EQ(EvaluateInto(*node, out, 0.0), 1);
        EXPECT_DOUBLE_EQ(out[0], c.expected) << "layer type " << c.layerType;
    }

    // Without own curves the children combine component by component.
    ChannelPtr scaling(Components("S", KFCurveChannel::kScaling, {2, 3, 4}));
    // Per component this gives 2 * 0.5 = 1, 3 * 2 = 6 and 4 * 1 = 4.
    scaling->SetNextLayer(Components("S", KFCurveChannel::kScaling, {0.5f, 2, 1}, 1), true);
    double out[8];
    ASSERT_EQ(EvaluateInto(*scaling, out, 0.0), 3);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    EXPECT_DOUBLE_EQ(out[1], 6.0);
    EXPECT_DOUBLE_EQ(out[2], 4.0);
}

TEST_F(ChannelEvalTest, RotationLayersComposeAsMatrices) {
    ChannelPtr rotation(Components("R", KFCurveChannel::kRotation, {90, 0, 0}));
    rotation->SetNextLayer(Components("R", KFCurveChannel::kRotation, {0, 90, 0}, 1), true);
    double out[8];
    ASSERT_EQ(EvaluateInto(*rotation, out, 0.0), 3);
    const FbxRotationOrder xyz(0);
    // The head's matrix stands on the left and the next layer's on the right. Rotations don't
    // commute, so the swapped product would be another rotation.
    const FbxAffine4 expected =
        xyz.EulerToMatrix(FbxVec4(90, 0, 0, 0)).Product(xyz.EulerToMatrix(FbxVec4(0, 90, 0, 0)));
    // The result is compared as a matrix because different angle triples can describe the same
    // rotation.
    const FbxAffine4 actual = xyz.EulerToMatrix(Euler(out));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.Data()[i], expected.Data()[i], 1e-9) << i;
    // Not the sum of the angles.
    EXPECT_FALSE(std::fabs(out[0] - 90) < 1e-6 && std::fabs(out[1] - 90) < 1e-6);
}

TEST_F(ChannelEvalTest, QuaternionChannelsWriteEulerAngles) {
    // A quaternion holds the sine and cosine of half the angle. For 90 degrees the half is 45,
    // where both are equal, so s serves as z and as w. It is a float, hence the tolerance of 1e-5.
    const float s = static_cast<float>(std::sin(std::numbers::pi / 4));
    ChannelPtr quaternion(Components("Q", KFCurveChannel::kQuaternion, {0, 0, s, s}));
    double out[8];
    // Four components go in and three angles come out, so the count doesn't follow the number of
    // children.
    ASSERT_EQ(EvaluateInto(*quaternion, out, 0.0), 3);
    EXPECT_NEAR(out[0], 0.0, 1e-5);
    EXPECT_NEAR(out[1], 0.0, 1e-5);
    EXPECT_NEAR(out[2], 90.0, 1e-5);

    // Without a W child, w stays 1: (0, 0, 1, 1) is a quarter turn too.
    ChannelPtr threeChildren(Components("Q", 0, {0, 0, 1}));
    threeChildren->SetLayerType(KFCurveChannel::kQuaternion);
    // Makes sure that no W child is left after the change of type. The quaternion (0, 0, 1, 1)
    // isn't of unit length, but its angle depends only on the ratio of z to w: twice the 45
    // degrees whose tangent is 1.
    threeChildren->RemoveChild(3);
    ASSERT_EQ(EvaluateInto(*threeChildren, out, 0.0), 3);
    EXPECT_NEAR(out[2], 90.0, 1e-5);

    // Quaternion layers multiply; the identity changes nothing.
    quaternion->SetNextLayer(Components("Q", KFCurveChannel::kQuaternion, {0, 0, 0, 1}, 1), true);
    ASSERT_EQ(EvaluateInto(*quaternion, out, 0.0), 3);
    EXPECT_NEAR(out[2], 90.0, 1e-5);
}

// The cache answers for the time it was filled at and doesn't notice a changed curve. X goes from
// 1 to 10, yet 1 second still gives 1; asking for 2 seconds computes anew and gives 10. Code that
// edits a curve must call ResetCache before it evaluates again at the same time.
TEST_F(ChannelEvalTest, CacheHoldsUntilReset) {
    ChannelPtr node(Components("T", KFCurveChannel::kTranslation, {1, 2, 3}));
    double out[8];
    ASSERT_EQ(EvaluateInto(*node, out, 1.0, true), 3);
    EXPECT_TRUE(node->CacheValid());
    node->Child(0)->Curve()->SetDefaultValue(10.0f);
    ASSERT_EQ(EvaluateInto(*node, out, 1.0, true), 3);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    ASSERT_EQ(EvaluateInto(*node, out, 2.0, true), 3);
    EXPECT_DOUBLE_EQ(out[0], 10.0);
    node->Child(0)->Curve()->SetDefaultValue(20.0f);
    node->ResetCache(0, true);
    EXPECT_FALSE(node->CacheValid());
    ASSERT_EQ(EvaluateInto(*node, out, 2.0, true), 3);
    EXPECT_DOUBLE_EQ(out[0], 20.0);

    // A node of another layer is never cached.
    ChannelPtr layered(Components("T", KFCurveChannel::kTranslation, {1, 2, 3}, 2));
    layered->SetLayerId(2);
    ASSERT_EQ(EvaluateInto(*layered, out, 1.0, true), 3);
    EXPECT_FALSE(layered->CacheValid());

    // Sixteen values do not fit the cache.
    ChannelPtr matrix(
        KFCurveChannel::CreateForType(FixedType(KFCurveChannelType::kMatrixType), "M"));
    matrix->EnsureCurves();
    // The matrix needs an array of its own, and a direct call to Evaluate, because EvaluateInto
    // works on eight elements.
    double many[16];
    EXPECT_EQ(matrix->Evaluate(many, Sec(0), nullptr, true) - many, 16);
    EXPECT_FALSE(matrix->CacheValid());
}

TEST_F(ChannelEvalTest, LayerValuesUndoTheOtherLayers) {
    struct Case {
        int layerType;
        float other;
        double target;
        double expected;
    };
    // The layer must supply what the others lack: 10 - 4 = 6 where layers add, and 12 / 4 = 3
    // where they multiply.
    const Case cases[] = {{KFCurveChannel::kTranslation, 4, 10, 6},
                          {KFCurveChannel::kScaling, 4, 12, 3}};
    for (const Case& c : cases) {
        ChannelPtr node(Components("N", c.layerType, {c.other}));
        KFCurveChannel* layer = node->AddLayer(1, true);
        ASSERT_NE(layer, nullptr);
        double out[4];
        const double target[1] = {c.target};
        ASSERT_EQ(node->LayerValueFor(out, target, Sec(0), 1, nullptr) - out, 1);
        EXPECT_DOUBLE_EQ(out[0], c.expected) << "layer type " << c.layerType;
    }
}

// Layer 1 is solved because it has layer 0 before it and layers 2 and 3 after it. As rotations
// don't commute, each side must be undone on its own side; solving the first or last layer would
// exercise only one of them.
TEST_F(ChannelEvalTest, LayerValuesOfRotationsRoundTrip) {
    // Three layers; the middle one is solved for a target and then the
    // whole chain must evaluate to the target.
    for (const int type : {KFCurveChannel::kRotation, KFCurveChannel::kQuaternion}) {
        const bool quaternion = type == KFCurveChannel::kQuaternion;
        // Turns one set of angles into the form the channel type stores, three angles or four
        // quaternion components, so both types run through the same rotations.
        auto values = [&](double x, double y, double z) {
            if (!quaternion) {
                return std::vector<float>{static_cast<float>(x), static_cast<float>(y),
                                          static_cast<float>(z)};
            }
            FbxAffine4 m;
            m.SetEulerDegrees(FbxVec4(x, y, z, 0));
            const FbxQuat r = m.RotationQuat();
            return std::vector<float>{static_cast<float>(r[0]), static_cast<float>(r[1]),
                                      static_cast<float>(r[2]), static_cast<float>(r[3])};
        };
        ChannelPtr chain(Components("R", type, values(30, 0, 0)));
        chain->SetNextLayer(Components("R", type, values(0, 0, 0), 1), true);
        chain->NextLayer()->SetNextLayer(Components("R", type, values(0, 40, 0), 2), true);
        chain->NextLayer()->NextLayer()->SetNextLayer(Components("R", type, values(0, 0, 50), 3),
                                                      true);
        FbxAffine4 wanted;
        wanted.SetEulerDegrees(FbxVec4(10, 20, 30, 0));
        double target[4];
        // The target has the form of the stored components. This differs from Evaluate, which
        // gives three angles for quaternion channels too.
        if (quaternion) {
            const FbxQuat q = wanted.RotationQuat();
            for (int i = 0; i < 4; ++i) target[i] = q[i];
        } else {
            target[0] = 10;
            target[1] = 20;
            target[2] = 30;
        }
        double layer[4];
        const int n =
            static_cast<int>(chain->LayerValueFor(layer, target, Sec(0), 1, nullptr) - layer);
        ASSERT_EQ(n, quaternion ? 4 : 3);
        for (int i = 0; i < n; ++i) {
            // The solved values become the constants of layer 1. They are cut to float here, which
            // is why the matrices below are compared with 1e-5. The evaluation that follows
            // doesn't use the cache, so no reset is needed.
            chain->NextLayer()->Child(i)->Curve()->SetDefaultValue(static_cast<float>(layer[i]));
        }
        double out[8];
        ASSERT_EQ(EvaluateInto(*chain, out, 0.0), 3);
        FbxAffine4 got;
        got.SetEulerDegrees(Euler(out));
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(got.Data()[i], wanted.Data()[i], 1e-5) << "type " << type << " " << i;
        }
    }
}

TEST_F(ChannelEvalTest, TheChainStaysInLayerOrder) {
    ChannelPtr head(Components("T", KFCurveChannel::kTranslation, {1}));
    head->EnsureLayer(1);
    head->EnsureLayer(3);
    ASSERT_NE(head->LayerChannel(3), nullptr);
    // Layer 2 comes last and must be linked between 1 and 3, not at the end.
    head->EnsureLayer(2);
    std::vector<int> ids;
    for (KFCurveChannel* n = head.get(); n != nullptr; n = n->NextLayer()) {
        ids.push_back(n->LayerId());
        // The head counts as its own base layer, so the check holds from the first node on.
        EXPECT_EQ(n->BaseLayer(), head.get());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
    KFCurveChannel* one = head->LayerChannel(1);
    // Asking for a layer that exists must keep the node, since others may hold pointers to it.
    head->EnsureLayer(1);
    EXPECT_EQ(head->LayerChannel(1), one);

    // New layers start neutral: a translation layer adds nothing.
    double out[8];
    ASSERT_EQ(EvaluateInto(*head, out, 0.0), 1);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    double layerOut[4] = {-1, -1, -1, -1};
    // Layer 5 doesn't exist: nothing is written and the start pointer comes back. Layer 2 gives
    // its own neutral 0, not the combined 1 of the chain.
    EXPECT_EQ(head->EvaluateLayer(layerOut, Sec(0), 5, nullptr), layerOut);
    EXPECT_EQ(head->EvaluateLayer(layerOut, Sec(0), 2, nullptr) - layerOut, 1);
    EXPECT_DOUBLE_EQ(layerOut[0], 0.0);

    EXPECT_EQ(head->RemoveLayer(2, true), nullptr);
    EXPECT_EQ(head->LayerChannel(2), nullptr);
    // With false the layer is unlinked and handed to the caller, who must destroy it; with true,
    // as above, null is returned. Layer 3 is still found after layer 2 went, so removing relinks
    // the chain.
    KFCurveChannel* three = head->RemoveLayer(3, false);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->NextLayer(), nullptr);
    KFCurveChannel::Destroy(three);

    // Scaling layers start at one.
    ChannelPtr scaling(Components("S", KFCurveChannel::kScaling, {2, 2, 2}));
    KFCurveChannel* layer = scaling->FindOrAddLayer(4, true);
    ASSERT_NE(layer, nullptr);
    // Scaling layers multiply, so 1 is the value that changes nothing; 0 would wipe out the base.
    EXPECT_FLOAT_EQ(layer->Child(1)->Curve()->DefaultValue(), 1.0f);

    // Without layers nothing is added and everything is layer 0.
    ChannelPtr flat(Components("F", KFCurveChannel::kTranslation, {1}));
    flat->SetLayersEnabled(false);
    EXPECT_EQ(flat->AddLayer(1, true), nullptr);
    // The node itself comes back instead of null. A caller that writes to the result without
    // comparing it edits the base.
    EXPECT_EQ(flat->FindOrAddLayer(1, true), flat.get());
}

TEST_F(ChannelEvalTest, CopyStateAndSyncLayers) {
    ChannelPtr source(Components("T", KFCurveChannel::kTranslation, {5}));
    source->EnsureLayer(2);
    source->LayerChannel(2)->Child(0)->Curve()->SetDefaultValue(7.0f);
    ChannelPtr target(Components("T", KFCurveChannel::kTranslation, {0}));
    target->EnsureLayer(1);
    // The target's chain is made to match the source: layer 1, unknown to the source, goes and
    // layer 2 appears. The values then add up to 5 + 7 = 12.
    target->CopyStateWithLayers(*source, false);
    EXPECT_EQ(target->LayerChannel(1), nullptr);
    ASSERT_NE(target->LayerChannel(2), nullptr);
    EXPECT_FLOAT_EQ(target->Child(0)->Curve()->DefaultValue(), 5.0f);
    EXPECT_FLOAT_EQ(target->LayerChannel(2)->Child(0)->Curve()->DefaultValue(), 7.0f);
    double out[8];
    ASSERT_EQ(EvaluateInto(*target, out, 0.0), 1);
    EXPECT_DOUBLE_EQ(out[0], 12.0);

    // Moving takes the curves themselves.
    KFCurve* moved = source->Child(0)->Curve();
    target->CopyState(*source, true);
    // The same pointer, not just an equal value, shows that the curve changed hands. The source's
    // child is left without a curve, so code reading the source afterwards must expect null.
    EXPECT_EQ(target->Child(0)->Curve(), moved);
    EXPECT_EQ(source->Child(0)->Curve(), nullptr);

    ChannelPtr other(Components("T", KFCurveChannel::kTranslation, {9}));
    // Layer 4 doesn't exist in the target yet and is made by the call.
    KFCurveChannel* set = target->SetLayerFrom(4, *other);
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->Child(0)->Curve()->DefaultValue(), 9.0f);
}

TEST_F(ChannelEvalTest, WarpsThatWarpEachOtherEndWell) {
    // Plain pointers instead of ChannelPtr: the single Destroy at the end releases both nodes, and
    // an owner for each would release them twice.
    KFCurveChannel* a = ConstantLeaf("A", 1.0f);
    KFCurveChannel* b = ConstantLeaf("B", 2.0f);
    a->SetTimeWarp(b);
    b->SetTimeWarp(a);
    double out[8];
    // Evaluation must come to an end although each warp asks for the other. A's curve is constant,
    // so its value is 1 whatever time results.
    ASSERT_EQ(EvaluateInto(*a, out, 5.0), 1);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    // A holds B, B holds A: releasing A's own hold takes both.
    KFCurveChannel::Destroy(a);
}

TEST_F(ChannelEvalTest, SyncingEndsWhenLayersCannotBeAdded) {
    ChannelPtr source(Components("T", KFCurveChannel::kTranslation, {1}));
    source->EnsureLayer(1);
    source->EnsureLayer(2);
    ChannelPtr flat(Components("T", KFCurveChannel::kTranslation, {0}));
    flat->SetLayersEnabled(false);
    // The source has layers 1 and 2, but this node refuses to add them. The call must give up
    // instead of trying until the layer appears.
    flat->SyncLayers(*source, false);
    EXPECT_EQ(flat->NextLayer(), nullptr);
    // With layers, the chain follows the source.
    ChannelPtr layered(Components("T", KFCurveChannel::kTranslation, {0}));
    layered->EnsureLayer(3);
    layered->SyncLayers(*source, false);
    ASSERT_NE(layered->LayerChannel(1), nullptr);
    ASSERT_NE(layered->LayerChannel(2), nullptr);
    // Layer 3 was there before and has no counterpart in the source, so syncing removes as well as
    // adds.
    EXPECT_EQ(layered->LayerChannel(3), nullptr);
}

TEST_F(ChannelEvalTest, SnapshotsOfWideTreesKeepFourChildren) {
    ChannelPtr matrix(
        KFCurveChannel::CreateForType(FixedType(KFCurveChannelType::kMatrixType), "M"));
    matrix->EnsureCurves();
    matrix->Child(15)->Curve()->SetDefaultValue(3.0f);
    KFCurveChannelSnapshot* snapshot = KFCurveChannel::TakeSnapshot(*matrix);
    ASSERT_NE(snapshot, nullptr);
    matrix->Child(0)->Curve()->SetDefaultValue(9.0f);
    matrix->Child(15)->Curve()->SetDefaultValue(9.0f);
    KFCurveChannel::RestoreSnapshot(*matrix, *snapshot, false);
    // Child 0 returns to the 0 it had when the snapshot was taken. Child 15 keeps the later 9, so
    // a snapshot can't undo changes to all sixteen curves of a matrix.
    EXPECT_FLOAT_EQ(matrix->Child(0)->Curve()->DefaultValue(), 0.0f);
    EXPECT_FLOAT_EQ(matrix->Child(15)->Curve()->DefaultValue(), 9.0f);  // beyond the slots
    // Restoring doesn't use up the snapshot; the caller still has to destroy it.
    KFCurveChannelSnapshot::Destroy(snapshot);
}

}  // namespace
}  // namespace rezida
