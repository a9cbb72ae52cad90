/*
 * Runs a table of single pivot-set edits through FbxPivotAnimationTransfer::SetupSetConverter and
 * checks what the converter holds afterwards. Each row arranges a fresh node whose set 0 was made
 * active first, and states whether the call reports a change and which source matrix slot, if any,
 * leaves the identity. No row writes values into set 1, so the row's own edit is what tells the
 * two sets apart. The period and the three key flags are checked for rows without a change as
 * well.
 */
#include "animation/eval/pivot_animation_transfer.h"

#include <gtest/gtest.h>

#include "animation/filters/curve_filter_matrix_converter.h"
#include "animation_test_support.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/vector_near.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

class PivotAnimationTransferTest : public testing::AnimationTest {};

TEST_F(PivotAnimationTransferTest, TheConverterHoldsWhatDiffersBetweenTheSets) {
    enum Part { kNone, kTranslation, kRotation };
    const struct {
        const char* what;
        void (*arrange)(FbxNode&);
        bool changes;
        int slot;  // -1: no slot filled
        Part part;
        FbxVec4 value;
    } cases[] = {
        {"nothing", [](FbxNode&) {}, false, -1, kNone, {}},
        {"rotation pivot", [](FbxNode& n) { n.SetRotationPivot(0, FbxVec4(1, 2, 3, 1)); }, true,
         11, kTranslation, {1, 2, 3, 0}},
        {"scaling pivot", [](FbxNode& n) { n.SetScalingPivot(0, FbxVec4(0, 4, 0, 1)); }, true, 12,
         kTranslation, {0, 4, 0, 0}},
        {"scaling offset", [](FbxNode& n) { n.SetScalingOffset(0, FbxVec4(5, 0, 0, 1)); }, true,
         8, kTranslation, {5, 0, 0, 0}},
        {"a set not in use",
         [](FbxNode& n) {
             // The pivot is written again after the reset, so this row differs from the "rotation
             // pivot" row by the reset alone: the same values count for nothing once set 0 is out
             // of use.
             n.SetRotationPivot(0, FbxVec4(1, 2, 3, 1));
             n.ResetPivotSets();
             n.SetRotationPivot(0, FbxVec4(1, 2, 3, 1));
         },
         false, -1, kNone, {}},
        {"pre-rotation",
         [](FbxNode& n) {
             n.Property(P::kRotationActive).SetBool(true);
             n.SetPreRotation(0, FbxVec4(0, 0, 30, 1));
         },
         true, 3, kRotation, {0, 0, 30, 0}},
        {"pre-rotation of an inactive rotation",
         [](FbxNode& n) { n.SetPreRotation(0, FbxVec4(0, 0, 30, 1)); }, false, -1, kNone, {}},
        {"pre-rotation framing the limits only",
         [](FbxNode& n) {
             n.Property(P::kRotationActive).SetBool(true);
             // This flag is the one difference from the "pre-rotation" row, and it takes the
             // expected result from slot 3 to no slot.
             n.SetRotationSpaceForLimitOnly(0, true);
             n.SetPreRotation(0, FbxVec4(0, 0, 30, 1));
         },
         false, -1, kNone, {}},
        {"post-rotation",
         [](FbxNode& n) {
             n.Property(P::kRotationActive).SetBool(true);
             // Slot 4 is expected to hold the inverse: 10 degrees about X go in, -10 come out.
             n.SetPostRotation(0, FbxVec4(10, 0, 0, 1));
         },
         true, 4, kRotation, {-10, 0, 0, 0}},
        {"rotation order",
         [](FbxNode& n) {
             n.Property(P::kRotationActive).SetBool(true);
             // A change is reported although none of the checked slots moves, so the return value
             // covers more than the matrices.
             n.SetRotationOrder(0, 4);
         },
         true, -1, kNone, {}},
        {"rotation order of an inactive rotation", [](FbxNode& n) { n.SetRotationOrder(0, 4); },
         false, -1, kNone, {}},
        {"quaternion mode", [](FbxNode& n) { n.SetQuaternionMode(0, 1); }, true, -1, kNone, {}},
    };
    FbxScene* scene = FbxScene::Create(manager, "scene");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FbxNode* node = FbxNode::CreateIn(scene, "node");
        node->SetPivotSetState(0, FbxPivotSets::kActive);
        c.arrange(*node);
        FbxCurveFilterMatrixConverter converter;
        FbxGeometryVisitedSet visited;
        EXPECT_EQ(FbxPivotAnimationTransfer::SetupSetConverter(*node, converter, 0, 1, 30.0, true,
                                                               visited),
                  c.changes);
        // The slots a row does not name must stay at the identity, so an edit that also reached a
        // second slot fails here. With slot -1 that goes for the five of them.
        for (int k : {3, 4, 8, 11, 12}) {
            const FbxAffine4& m = converter.SourceMatrix(k);
            if (k != c.slot) {
                EXPECT_FALSE(m.DiffersFrom(FbxAffine4())) << "slot " << k;
            } else if (c.part == kTranslation) {
                EXPECT_TRUE(testing::NearXYZ(m.Translation(), c.value));
            } else {
                EXPECT_TRUE(testing::NearXYZ(m.RotationEuler(), c.value));
            }
        }
        FbxTimeValue frame;
        // The rate of 30.0 passed to the call comes back as a period of 1/30 s.
        frame.SetSeconds(1.0 / 30.0);
        EXPECT_EQ(converter.Period(), frame);
        EXPECT_TRUE(converter.ApplyUnroll() && converter.ApplyKeyReducer() &&
                    converter.FinalKeyAtEnd());
    }
}

}  // namespace
}  // namespace rezida
