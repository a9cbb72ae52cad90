// The pivot conversion of a node subtree. The scene moves values between
// the pivot sets, the properties and the bind poses; curves and the matrix
// converter belong to the animation library and skins, clusters and control
// points to the geometry library, which the conversion reaches through their
// hooks.
#include "foundation/math/matrix44.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"
#include "scene/rigging/pose.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

constexpr double kTolerance = 1e-6;
// The default of a pivot vector: the origin as a point.
constexpr FbxVec4 kOrigin(0.0, 0.0, 0.0, 1.0);
constexpr FbxVec4 kOnes(1.0, 1.0, 1.0, 1.0);

bool IsZero(const FbxVec4& v) { return !v.Differs3Within(FbxVec4(), kTolerance); }

FbxVec4 AsPoint(const FbxVec4& v) { return FbxVec4(v.x(), v.y(), v.z(), 1.0); }

// Visits the subtree depth first, parents before children and children in
// order, without recursion: file hierarchies can be deep.
template <typename Visit>
void ForEachInSubtree(FbxNode& root, Visit visit) {
    FbxDynArray<FbxNode*> pending;
    if (!pending.Append(&root)) return;
    while (!pending.IsEmpty()) {
        FbxNode* node = pending.Last();
        pending.RemoveLast();
        if (node == nullptr) continue;
        visit(*node);
        for (int i = node->DirectChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(node->ChildAt(i))) return;
        }
    }
}

// Every bind pose of the node's scene that holds the node: its entry's
// matrix becomes E · m, given back as a global entry.
void OffsetBindPoseEntries(FbxNode& node, const FbxAffine4& m) {
    const auto* scene = dynamic_cast<const FbxScene*>(node.OwningScene());
    FbxDynArray<FbxPose*> poses;
    FbxDynArray<int> indexes;
    if (scene == nullptr || !FbxScene::BindPosesHolding(scene, &node, poses, indexes)) return;
    const FbxMatrix44 offset(m);
    for (int i = 0; i < poses.Count() && i < indexes.Count(); ++i) {
        FbxMatrix44 matrix = poses[i]->MatrixAt(indexes[i]);
        matrix.MultiplyInPlace(offset);
        poses[i]->RemoveAt(indexes[i]);
        (void)poses[i]->AddNode(&node, matrix, false, true);
    }
}

// One node's folding; gives the offset its children receive.
FbxVec4 MovePivotIntoOffset(FbxNode& node, const FbxVec4& offset) {
    constexpr int s = FbxNode::kSourcePivot;
    const FbxVec4 rotationPivot = node.RotationPivot(s);
    const FbxVec4 scalingOffset = node.ScalingOffset(s);
    if (IsZero(offset) && IsZero(rotationPivot) && IsZero(scalingOffset)) {
        return FbxVec4();
    }
    const FbxVec4 shift = rotationPivot - scalingOffset;
    node.SetRotationOffset(s, AsPoint(node.RotationOffset(s) + rotationPivot + offset));
    node.SetRotationPivot(s, kOrigin);
    node.SetScalingPivot(s, AsPoint(node.ScalingPivot(s) - shift));
    node.SetScalingOffset(s, kOrigin);
    node.SetGeometricTranslation(s, AsPoint(node.GeometricTranslation(s) - shift));

    // The node's origin moved by the shift in its own space: whatever holds
    // its global matrix follows.
    FbxAffine4 m;
    m.PlaceTranslation(shift);
    const FbxConversionGeometryHooks& hooks = FbxConversionHooks::Geometry();
    if (node.DefaultAttributeOf(FbxAttributeKind::kSkeleton, FbxClassSlot::Skeleton) == nullptr &&
        hooks.offsetLinkingClusters != nullptr) {
        hooks.offsetLinkingClusters(node, m);
    }
    if (hooks.offsetSkinClusters != nullptr && hooks.offsetSkinClusters(node, m)) {
        OffsetBindPoseEntries(node, m);
    }
    return -shift;
}

}  // namespace

void FbxNode::FlattenPivots(double frameRate, bool reduceKeys, bool keepPivots, bool resetLimits) {
    // Resampling needs a period of at least one tick.
    FbxTimeValue period;
    period.SetSeconds(1.0 / frameRate);
    if (!(frameRate > 0.0) || period.Ticks() <= 0) return;
    if (!keepPivots) MovePivotsIntoOffsets(FbxVec4());
    ClearPivotSetRecursive(kDestinationPivot);
    SetPivotSetStateRecursive(kSourcePivot, FbxPivotSets::kActive);
    TransferAnimationTree(nullptr, kDestinationPivot, frameRate, reduceKeys);
    ClearPivotSetRecursive(kSourcePivot);
    if (resetLimits) ClearLimitsRecursive();
    // The transform data changed under the evaluator's cached results.
    if (FbxAnimEvaluator* evaluator = Evaluator()) evaluator->ResetCaches();
}

void FbxNode::MovePivotsIntoOffsets(const FbxVec4& offset) {
    struct Pending {
        FbxNode* node;
        FbxVec4 offset;
    };
    FbxDynArray<Pending> pending;
    if (!pending.Append(Pending{this, offset})) return;
    while (!pending.IsEmpty()) {
        const Pending current = pending.Last();
        pending.RemoveLast();
        if (current.node == nullptr) continue;
        // A root node has nothing to move into: it passes no offset on.
        const FbxVec4 childOffset = current.node->Parent() != nullptr
                                        ? MovePivotIntoOffset(*current.node, current.offset)
                                        : FbxVec4();
        for (int i = current.node->DirectChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(Pending{current.node->ChildAt(i), childOffset})) return;
        }
    }
}

void FbxNode::ClearPivotSetRecursive(int set) {
    const auto resetGeometryPivot = FbxConversionHooks::Geometry().resetGeometryPivot;
    ForEachInSubtree(*this, [set, resetGeometryPivot](FbxNode& node) {
        node.SetRotationOrder(set, 0);
        node.SetRotationPivot(set, kOrigin);
        node.SetScalingPivot(set, kOrigin);
        node.SetRotationOffset(set, kOrigin);
        node.SetScalingOffset(set, kOrigin);
        node.SetGeometricTranslation(set, kOrigin);
        node.SetGeometricRotation(set, kOrigin);
        node.SetGeometricScaling(set, kOnes);
        node.SetQuaternionMode(set, 0);
        // Pre- and post-rotation that only frame the limits stay with them.
        if (!node.RotationSpaceForLimitOnly(set)) {
            node.SetPreRotation(set, kOrigin);
            node.SetPostRotation(set, kOrigin);
        }
        if (resetGeometryPivot != nullptr && node.GeometryAttribute() != nullptr) {
            resetGeometryPivot(node);
        }
    });
}

void FbxNode::TransferAnimationTree(FbxObject* stack, int destinationSet, double frameRate,
                                    bool reduceKeys) {
    FbxGeometryVisitedSet visited;
    TransferAnimationRecursive(stack, destinationSet, frameRate, reduceKeys, visited);
}

void FbxNode::TransferAnimationRecursive(FbxObject* stack, int destinationSet, double frameRate,
                                         bool reduceKeys, FbxGeometryVisitedSet& visited) {
    ForEachInSubtree(*this, [&](FbxNode& node) {
        node.TransferAnimation(stack, destinationSet, frameRate, reduceKeys, visited);
    });
}

void FbxNode::TransferAnimation(FbxObject* stack, int destinationSet, double frameRate,
                                bool reduceKeys, FbxGeometryVisitedSet& visited) {
    const auto transfer = FbxConversionHooks::Animation().transferAnimation;
    if (transfer != nullptr) transfer(*this, stack, destinationSet, frameRate, reduceKeys, visited);
}

void FbxNode::ClearLimitsRecursive() {
    ForEachInSubtree(*this, [](FbxNode& node) {
        const struct {
            P active, minimum, maximum, firstFlag;
            FbxVec3 bound;
        } kinds[3] = {
            {P::kTranslationActive, P::kTranslationMin, P::kTranslationMax, P::kTranslationMinX,
             FbxVec3(0.0, 0.0, 0.0)},
            {P::kRotationActive, P::kRotationMin, P::kRotationMax, P::kRotationMinX,
             FbxVec3(0.0, 0.0, 0.0)},
            {P::kScalingActive, P::kScalingMin, P::kScalingMax, P::kScalingMinX,
             FbxVec3(1.0, 1.0, 1.0)},
        };
        for (const auto& kind : kinds) {
            node.Property(kind.active).SetBool(false);
            // Min X, Y, Z then Max X, Y, Z follow each other in the class.
            for (int flag = 0; flag < 6; ++flag) {
                node.Property(static_cast<P>(static_cast<int>(kind.firstFlag) + flag))
                    .SetBool(false);
            }
            node.Property(kind.maximum).SetVec3(kind.bound);
            node.Property(kind.minimum).SetVec3(kind.bound);
        }
        // Only the limit records follow the properties: after a conversion
        // the pivot properties still hold the values set 0 was cleared of,
        // and reading them back would undo it.
        node.SyncLimitsFromProperties(node.TranslationLimits(), P::kTranslationActive,
                                      P::kTranslationMin, P::kTranslationMax,
                                      P::kTranslationMinX);
        node.SyncLimitsFromProperties(node.RotationLimits(), P::kRotationActive, P::kRotationMin,
                                      P::kRotationMax, P::kRotationMinX);
        node.SyncLimitsFromProperties(node.ScalingLimits(), P::kScalingActive, P::kScalingMin,
                                      P::kScalingMax, P::kScalingMinX);
    });
}

}  // namespace rezida
