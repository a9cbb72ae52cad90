#include "animation/eval/pivot_animation_transfer.h"

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_stack.h"
#include "animation/filters/curve_filter_matrix_converter.h"
#include "animation/filters/curve_filter_unroll.h"
#include "geometry/geometry_pivot_conversion.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

constexpr double kTolerance = 1e-6;

bool IsActive(const FbxNode& node, int set) {
    return node.PivotSetState(set) == FbxPivotSets::kActive;
}

bool IsZero(const FbxVec4& v) { return !v.Differs3Within(FbxVec4(), kTolerance); }

// A vector of the set, or zero for a set not in use.
FbxVec4 InUse(const FbxNode& node, int set, const FbxVec4& value) {
    return IsActive(node, set) ? FbxVec4(value.x(), value.y(), value.z(), 0.0) : FbxVec4();
}

FbxAffine4 TranslationMatrix(const FbxVec4& v) {
    FbxAffine4 m;
    m.PlaceTranslation(v);
    return m;
}

// The pre- or post-rotation of the set as a matrix: the identity for a set
// not in use or one whose rotations frame the limits only.
FbxAffine4 RotationMatrix(const FbxNode& node, int set, const FbxVec4& angles) {
    FbxAffine4 m;
    if (IsActive(node, set) && !node.RotationSpaceForLimitOnly(set)) m.PlaceRotation(angles);
    return m;
}

// Whether the set's pre- or post-rotation takes part in the node's rotation.
bool RotationCounts(const FbxNode& node, int set, const FbxVec4& angles) {
    return IsActive(node, set) && !node.RotationSpaceForLimitOnly(set) && !IsZero(angles);
}

// The stacks of the node's scene, in order; none without a scene.
void ScenesStacks(const FbxNode& node, FbxDynArray<FbxObject*>& stacks) {
    const FbxObject* scene = node.OwningScene();
    if (scene == nullptr) return;
    const FbxPropertyRef root = FbxPropertyRef::RootOf(scene);
    FbxClassInfo* stackClass = FbxAnimStack::StaticClassId();
    const int count = root.CountSourceObjectsOfClass(stackClass);
    for (int i = 0; i < count; ++i) {
        if (FbxObject* stack = root.SourceObjectOfClassAt(stackClass, i)) {
            if (!stacks.Append(stack)) return;
        }
    }
}

// The curve nodes' channel values back into the three "Lcl" properties; a
// channel that cannot be read keeps the property's own component.
void WriteBackChannelValues(FbxNode& node, FbxAnimCurveNode* const nodes[3]) {
    const P properties[3] = {P::kLclTranslation, P::kLclRotation, P::kLclScaling};
    for (int i = 0; i < 3; ++i) {
        const FbxPropertyRef& property = node.Property(properties[i]);
        FbxVec3 value = property.GetVec3();
        for (int c = 0; c < 3; ++c) {
            double channel = 0.0;
            if (nodes[i]->ChannelProperty(c).ReadValue(&channel, FbxValueKind::kNumber)) {
                value[c] = channel;
            }
        }
        property.SetVec3(value);
    }
}

// The translation of the stack moves by the offset: the channel values of
// channels without a curve, every key of the others.
void OffsetTranslation(FbxNode& node, FbxAnimStack* stack, const FbxVec4& offset) {
    FbxAnimCurveNode* translation =
        node.Property(P::kLclTranslation).AnimCurveNodeInStack(stack, true);
    if (translation == nullptr) return;
    for (int c = 0; c < 3 && c < translation->ChannelCount(); ++c) {
        const auto delta = static_cast<float>(offset[c]);
        FbxAnimCurve* curve = translation->CurveAt(c, 0);
        if (curve == nullptr) {
            (void)translation->SetChannelValueAt(c, translation->ChannelValueAt(c, 0.0f) + delta);
            continue;
        }
        const int keys = curve->KeyCount();
        for (int k = 0; k < keys; ++k) curve->AddToKeyValue(k, delta);
    }
}

// One stack's pass (the properties alone for null).
void TransferInStack(FbxNode& node, FbxAnimStack* stack, FbxCurveFilterMatrixConverter& converter,
                     bool convert, int quaternionMode, const FbxVec4& offset) {
    const FbxPropertyRef& rotation = node.Property(P::kLclRotation);
    if (quaternionMode != 0 && stack != nullptr) {
        if (FbxAnimCurveNode* curveNode = rotation.AnimCurveNodeInStack(stack, false)) {
            (void)curveNode->QuaternionMode(quaternionMode);
            FbxCurveFilterUnroll unroll;
            (void)unroll.ApplyNode(curveNode, nullptr);
        }
    }
    if (convert) {
        const P properties[3] = {P::kLclTranslation, P::kLclRotation, P::kLclScaling};
        FbxAnimCurveNode* nodes[3] = {};
        // Without a stack the conversion works on curve nodes made for it
        // from the properties' values.
        const bool temporary = stack == nullptr;
        for (int i = 0; i < 3; ++i) {
            const FbxPropertyRef& property = node.Property(properties[i]);
            nodes[i] = temporary ? FbxAnimCurveNode::CreateTypedNode(property, node.OwningScene())
                                 : property.AnimCurveNodeInStack(stack, true);
        }
        if (nodes[0] != nullptr && nodes[1] != nullptr && nodes[2] != nullptr) {
            (void)nodes[1]->QuaternionMode(quaternionMode);
            (void)converter.ApplyNodes(nodes[0], nodes[1], nodes[2], nullptr);
            WriteBackChannelValues(node, nodes);
        }
        if (temporary) {
            for (FbxAnimCurveNode* curveNode : nodes) {
                if (curveNode != nullptr) curveNode->Dispose();
            }
        }
    }
    if (stack != nullptr) OffsetTranslation(node, stack, offset);
}

}  // namespace

bool FbxPivotAnimationTransfer::SetupSetConverter(FbxNode& node,
                                                  FbxCurveFilterMatrixConverter& converter,
                                                  int source, int destination, double frameRate,
                                                  bool reduceKeys, FbxGeometryVisitedSet& visited) {
    const int s = source;
    const int d = destination;
    bool changes = false;
    auto translationSlot = [&](int slot, const FbxVec4& fromSource, const FbxVec4& fromDestination) {
        const FbxVec4 v = InUse(node, s, fromSource) - InUse(node, d, fromDestination);
        if (IsZero(v)) return;
        converter.SetSourceMatrix(slot, TranslationMatrix(v));
        changes = true;
    };
    translationSlot(11, node.RotationPivot(s), node.RotationPivot(d));
    FbxGeometryPivotConversion::TransferGeometricTransform(node, s, d, visited);
    translationSlot(12, node.ScalingPivot(s), node.ScalingPivot(d));
    translationSlot(8, node.ScalingOffset(s), node.ScalingOffset(d));

    // Pre- and post-rotation only turn the node while the rotation is active.
    // The change of the pre-rotation, Pd⁻¹ · Ps, comes before the rotation
    // (slot 3), that of the post-rotation, Qs⁻¹ · Qd, after it (slot 4); when
    // nothing changes, the source's pre-rotation and the destination's
    // inverse post-rotation frame the scaling offset (slots 9 and 10).
    const bool rotationActive = node.RotationActive();
    auto rotationSlot = [&](const FbxVec4& (FbxNode::*angles)(int) const noexcept, bool post) {
        const FbxVec4& fromSource = (node.*angles)(s);
        const FbxVec4& fromDestination = (node.*angles)(d);
        if (!rotationActive ||
            !(RotationCounts(node, s, fromSource) || RotationCounts(node, d, fromDestination))) {
            return;
        }
        const FbxAffine4 ms = RotationMatrix(node, s, fromSource);
        const FbxAffine4 md = RotationMatrix(node, d, fromDestination);
        const FbxAffine4 change = post ? ms.Inverted().Product(md) : md.Inverted().Product(ms);
        if (!IsZero(change.RotationEuler())) {
            converter.SetSourceMatrix(post ? 4 : 3, change);
            changes = true;
        } else {
            converter.SetSourceMatrix(post ? 10 : 9, post ? md.Inverted() : ms);
        }
    };
    rotationSlot(&FbxNode::PreRotation, false);
    rotationSlot(&FbxNode::PostRotation, true);

    // Like pre- and post-rotation, the rotation order turns the node only
    // while the rotation is active: otherwise both sides rotate in XYZ.
    auto orderOf = [&node, rotationActive](int set) {
        return rotationActive && !node.RotationSpaceForLimitOnly(set) ? node.RotationOrder(set) : 0;
    };
    const int sourceOrder = orderOf(s);
    const int destinationOrder = orderOf(d);
    converter.SetSourceRotationOrder(sourceOrder);
    converter.SetDestinationRotationOrder(destinationOrder);
    const bool force = sourceOrder != destinationOrder ||
                       node.QuaternionMode(s) != node.QuaternionMode(d);
    if (force) {
        converter.SetForceConversion(true);
        changes = true;
    }

    FbxTimeValue period;
    period.SetSeconds(1.0 / frameRate);
    converter.SetPeriod(period);
    // Resampled, unrolled and (when asked) reduced after the conversion,
    // with a last sample at the end. The converter clamps by whatever limits
    // it holds: it is given none, so that the motion converts unbounded.
    converter.SetApplyUnroll(true);
    converter.SetApplyKeyReducer(reduceKeys);
    converter.SetFinalKeyAtEnd(true);
    return changes;
}

void FbxPivotAnimationTransfer::TransferAnimation(FbxNode& node, FbxObject* stack,
                                                  int destinationSet, double frameRate,
                                                  bool reduceKeys,
                                                  FbxGeometryVisitedSet& visited) {
    const int d = destinationSet;
    const int s = d == FbxNode::kSourcePivot ? FbxNode::kDestinationPivot : FbxNode::kSourcePivot;
    node.SyncPropertiesFromPivotSet();
    FbxCurveFilterMatrixConverter converter;
    const bool convert =
        SetupSetConverter(node, converter, s, d, frameRate, reduceKeys, visited);
    const FbxVec4 offset =
        InUse(node, s, node.RotationOffset(s)) - InUse(node, d, node.RotationOffset(d));
    const int quaternionMode = node.QuaternionMode(s);

    FbxDynArray<FbxObject*> stacks;
    if (stack != nullptr) {
        // Only a stack of the animation library converts anything.
        if (dynamic_cast<FbxAnimStack*>(stack) == nullptr || !stacks.Append(stack)) return;
    } else {
        ScenesStacks(node, stacks);
    }
    if (stacks.IsEmpty()) {
        TransferInStack(node, nullptr, converter, convert, quaternionMode, offset);
    }
    if (convert) {
        // Each stack's pass writes its converted values into the properties:
        // a curve node a later stack lacked would be made from those and
        // converted twice. Every stack gets its three first, from the values
        // as they stand before any conversion.
        for (FbxObject* each : stacks) {
            for (P part : {P::kLclTranslation, P::kLclRotation, P::kLclScaling}) {
                (void)node.Property(part).AnimCurveNodeInStack(static_cast<FbxAnimStack*>(each),
                                                               true);
            }
        }
    }
    for (FbxObject* each : stacks) {
        TransferInStack(node, static_cast<FbxAnimStack*>(each), converter, convert,
                        quaternionMode, offset);
    }

    if (convert) {
        node.Property(P::kRotationActive).SetBool(false);
        node.Property(P::kScalingActive).SetBool(false);
    }
    const FbxVec3 translation = node.Property(P::kLclTranslation).GetVec3();
    node.Property(P::kLclTranslation)
        .SetVec3(FbxVec3(translation.x() + offset.x(), translation.y() + offset.y(),
                         translation.z() + offset.z()));
}

}  // namespace rezida
