/*
 * Works out a node's transform, or a single property's value, at one time. For a node, local
 * values are blended layer by layer and limited, then composed with the parent's global matrix,
 * and the local matrix is derived last from the global one. Parents and look-at targets are
 * evaluated through NodeState while their dependant is still in progress, so a node evaluation can
 * be nested in another. The layer list and value buffer are shared by those evaluations, which is
 * why blending must be finished before a parent or target is asked for.
 */
#include "animation/eval/anim_eval_classic.h"

#include <algorithm>
#include <cmath>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxAnimEvalClassic::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimEvalClassic);
}

FbxClassInfo* FbxAnimEvalClassic::ClassIdOf() const { return StaticClassId(); }

FbxAnimEvalClassic* FbxAnimEvalClassic::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimEvalClassic>(manager, name);
}

FbxAnimEvalClassic* FbxAnimEvalClassic::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimEvalClassic>(container, name);
}

bool FbxAnimEvalClassic::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxAnimEvaluator::InitStorage(cloneSource);
    // Cleared after the base has run, so that a value set there does not last; this happens even
    // when the base reports failure.
    ModifyObjectFlag(kFlagLegacyReader, false);
    return result;
}

namespace {

using P = FbxNodeProperty;

// Also the size of the value buffer in EvaluateProperty, so no kind listed below can overrun it.
constexpr int kMatrixComponents = 16;
constexpr double kLookAtTolerance = 1e-6;

// The kind under which n components are read and written: one double, two,
// three or four, or a matrix; 0 for any other count.
std::int32_t KindOfComponents(int n) {
    switch (n) {
        case 1:
            return FbxValueKind::kNumber;
        case 2:
            return FbxValueKind::kVector2;
        case 3:
            return FbxValueKind::kVector;
        case 4:
            return FbxValueKind::kVector4;
        case kMatrixComponents:
            return FbxValueKind::kMatrix;
        default:
            return 0;
    }
}

bool IsMuted(const FbxAnimLayer& layer) { return layer.mute.GetBool(); }

// Only this exact tick count asks for the static pose; any other time, however large, goes through
// the layers.
bool IsStaticPose(FbxTimeValue time) { return time.Ticks() == FbxTimeValue::kInfinite; }

FbxVec4 VectorOf(const FbxPropertyRef& property) {
    const FbxVec3 value = property.GetVec3();
    return FbxVec4(value.x(), value.y(), value.z(), 0.0);
}

FbxAffine4 ScalingMatrix(const FbxVec4& scaling) {
    FbxAffine4 matrix;
    matrix.ScaleRows(scaling);
    return matrix;
}

// The rotation of a global matrix. A matrix scaled to nothing along an axis
// (a bone hidden by a zero scale) has no rotation to tell: it counts as none
// rather than filling its children's matrices with not-a-numbers.
FbxAffine4 RotationOfGlobal(const FbxAffine4& global) {
    FbxVec4 angles = global.RotationEuler();
    // One angle that is not finite discards all three, since the remaining ones do not describe a
    // rotation by themselves.
    if (!std::isfinite(angles.x()) || !std::isfinite(angles.y()) || !std::isfinite(angles.z())) {
        angles = FbxVec4();
    }
    FbxAffine4 rotation;
    rotation.SetEulerDegrees(angles);
    return rotation;
}

FbxVec4 Row(const FbxVec4& v) { return FbxVec4(v.x(), v.y(), v.z(), 0.0); }

}  // namespace

// Null without a scene or an active stack; both evaluations then keep the property's own values.
FbxAnimStack* FbxAnimEvalClassic::ActiveStack() {
    auto* scene = dynamic_cast<FbxScene*>(EvaluatorScene());
    return scene != nullptr ? dynamic_cast<FbxAnimStack*>(scene->ActiveAnimStack()) : nullptr;
}

// Refills the shared list, so a caller must be done with the previous one. The index kept is the
// position in the stack, not in the list: with layer 0 muted, layer 1 comes first but still has
// index 1 and is blended.
bool FbxAnimEvalClassic::GatherUnmutedLayers(FbxAnimStack& stack) {
    // Emptied without giving the room back.
    while (!layers_.IsEmpty()) layers_.RemoveLast();
    const int count = stack.LayerCount();
    for (int l = 0; l < count; ++l) {
        FbxAnimLayer* layer = stack.AnimLayerAt(l);
        if (layer == nullptr || IsMuted(*layer)) continue;
        // A list cut short would blend wrongly, so running out of room counts as having no layers
        // at all.
        if (!layers_.Append(LayerAt{layer, l})) return false;
    }
    return !layers_.IsEmpty();
}

void FbxAnimEvalClassic::EvaluateNode(FbxNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                                      int pivotSet, bool applyTarget) {
    const bool destination = pivotSet == FbxNode::kDestinationPivot;
    // The node's transform data is switched to the destination pivots for the whole calculation
    // and back to the source set near the end. A return added in between would leave the node on
    // the wrong pivots.
    if (destination) node.SyncTransformDataFromPivotSet(FbxNode::kDestinationPivot);
    // The work goes into a record of its own: the parent's and the target's
    // evaluations below may hand out a shared spare record when memory runs
    // out, and must not overwrite this node's values half-way.
    FbxNodeEvalRecord work;
    // BlendLayer takes the rotation order from here, so this must be set before the local values
    // are evaluated.
    work.transformData = &node.TransformData();
    EvaluateLocalTRS(work, node, time, ActiveStack());
    int inheritType = FbxNodeTransformData::kInheritRrSs;
    // Written before ComputeGlobal, which composes the scaling from this same transform data. When
    // the node gives no type, the data keeps the one it has.
    if (node.InheritType(inheritType)) node.TransformData().SetInheritType(inheritType);
    const FbxAffine4 parentGlobal = ComputeGlobal(work, node, time, pivotSet, applyTarget);
    ComputeLocalFromGlobal(work, node.Parent() != nullptr, parentGlobal);
    if (destination) node.SyncTransformDataFromPivotSet(FbxNode::kSourcePivot);

    // Copied only now that the nested evaluations are over, with the flag set last.
    record.translation = work.translation;
    record.rotation = work.rotation;
    record.scaling = work.scaling;
    record.local = work.local;
    record.global = work.global;
    record.evaluated = true;
}

void FbxAnimEvalClassic::EvaluateLocalTRS(FbxNodeEvalRecord& work, FbxNode& node, FbxTimeValue time,
                                          FbxAnimStack* stack) {
    work.translation = VectorOf(node.Property(P::kLclTranslation));
    work.rotation = VectorOf(node.Property(P::kLclRotation));
    work.scaling = VectorOf(node.Property(P::kLclScaling));
    if (stack != nullptr && !IsStaticPose(time) && GatherUnmutedLayers(*stack)) {
        // Which of the three some unmuted layer animates: those start from
        // nothing (a scaling from 1, so that a node animated in an upper
        // layer only is not crushed), the others keep their own values.
        bool animated[3] = {false, false, false};
        const P properties[3] = {P::kLclTranslation, P::kLclRotation, P::kLclScaling};
        for (const LayerAt& entry : layers_) {
            // One animated layer settles a property, so lookups stop once all three are found.
            for (int i = 0; i < 3; ++i) {
                if (!animated[i])
                    animated[i] = CurveNodeOf(node.Property(properties[i]), *entry.layer);
            }
            if (animated[0] && animated[1] && animated[2]) break;
        }
        // With a local x of 5 and a single additive layer at index 1 giving 3 at full weight, the
        // result is 3 and not 8.
        if (animated[0]) work.translation = FbxVec4();
        if (animated[1]) work.rotation = FbxVec4();
        if (animated[2]) work.scaling = FbxVec4(1.0, 1.0, 1.0, 0.0);
        // The base layer (index 0, muted or not) sets values; every layer
        // above it blends into them.
        for (const LayerAt& entry : layers_) {
            EvaluateLayerTRS(work, node, time, *entry.layer, entry.index > 0);
        }
    }
    // Limits apply to the static pose as well, as this step lies outside the layer branch.
    ApplyLimits(work, node);
}

void FbxAnimEvalClassic::EvaluateLayerTRS(FbxNodeEvalRecord& work, FbxNode& node, FbxTimeValue time,
                                          FbxAnimLayer& layer, bool blend) {
    const FbxPropertyRef& translation = node.Property(P::kLclTranslation);
    const FbxPropertyRef& rotation = node.Property(P::kLclRotation);
    const FbxPropertyRef& scaling = node.Property(P::kLclScaling);
    // Only layers above the base have their weight and blend mode read. The base writes its curve
    // values directly, at full strength.
    if (blend) {
        BlendLayer(work.translation.Data(), 3, translation, &work, time, layer, kBlendValues);
        BlendLayer(work.rotation.Data(), 3, rotation, &work, time, layer, kBlendRotation);
        BlendLayer(work.scaling.Data(), 3, scaling, &work, time, layer, kBlendScaling);
        return;
    }
    const FbxPropertyRef* properties[3] = {&translation, &rotation, &scaling};
    FbxVec4* targets[3] = {&work.translation, &work.rotation, &work.scaling};
    for (int i = 0; i < 3; ++i) {
        FbxAnimCurveNode* curveNode = CurveNodeOf(*properties[i], layer);
        if (curveNode == nullptr) continue;
        const int n = std::min(curveNode->ChannelCount(), 3);
        const double* values = EvaluateCurveNode(*curveNode, time, 3);
        if (values == nullptr) continue;
        // Stops at the channels that exist, so the padding zeros are not copied: a scaling with
        // only x and y channels keeps its starting z of 1.
        for (int c = 0; c < n; ++c) (*targets[i])[c] = values[c];
    }
}

void FbxAnimEvalClassic::ApplyLimits(FbxNodeEvalRecord& work, FbxNode& node) const {
    const FbxNodeTransformData& data = node.TransformData();
    // Each limit has its own switch on the node; with the switch off, the value passes through
    // unchanged.
    if (node.Property(P::kTranslationActive).GetBool()) {
        work.translation = data.TranslationLimits().Apply(work.translation);
    }
    if (node.Property(P::kRotationActive).GetBool()) {
        if (node.RotationSpaceForLimitOnly(FbxNode::kSourcePivot)) {
            // The limits bound the angles of the rotation space (in the
            // node's order, pre- and post-rotation taken off); the result
            // goes back to plain XYZ angles of the whole rotation.
            FbxVec4 limited =
                data.RotationFromMatrix(data.RotationMatrix(work.rotation, false), true);
            limited = data.RotationLimits().Apply(limited);
            work.rotation = data.RotationFromMatrix(data.RotationMatrix(limited, true), false);
        } else {
            work.rotation = data.RotationLimits().Apply(work.rotation);
        }
    }
    if (node.Property(P::kScalingActive).GetBool()) {
        work.scaling = data.ScalingLimits().Apply(work.scaling);
    }
}

// Composes position, rotation and scaling separately, so that the inherit type can shape the
// scaling and a look-at target can replace the rotation alone. Adds nothing to the local values in
// the record, only the global matrix.
FbxAffine4 FbxAnimEvalClassic::ComputeGlobal(FbxNodeEvalRecord& work, FbxNode& node,
                                             FbxTimeValue time, int pivotSet, bool applyTarget) {
    const FbxNodeTransformData& data = node.TransformData();
    const FbxAffine4 localRotation = data.RotationMatrix(work.rotation, false);
    const FbxAffine4 localScaling = ScalingMatrix(work.scaling);
    const FbxVec4 pivoted =
        data.TranslationWithPivots(work.translation, localRotation, localScaling);
    FbxAffine4 rotation = localRotation;
    FbxAffine4 scaling = localScaling;
    FbxVec4 position = pivoted;
    FbxAffine4 parentGlobal;
    if (FbxNode* parent = node.Parent()) {
        const FbxNodeEvalRecord& parentRecord =
            NodeState(*parent, time, pivotSet, applyTarget, false);
        // Copied rather than referenced, because the target evaluations below may reuse the record
        // behind the reference.
        parentGlobal = parentRecord.global;
        const FbxVec4 parentScaling = parentRecord.scaling;
        const FbxAffine4 parentRotation = RotationOfGlobal(parentGlobal);
        rotation = parentRotation.Product(localRotation);
        // Takes the parent's rotation off its global matrix, leaving its scaling and shear. If no
        // rotation could be read, the identity is taken off and the matrix stays whole.
        const FbxAffine4 parentShape = parentRotation.Inverted().Product(parentGlobal);
        scaling =
            data.ComposeGlobalScaling(parentShape, localScaling, localRotation, parentScaling);
        // The pivoted translation is in the parent's space; a root's is already global.
        position = parentGlobal.TransformPoint(pivoted);
    }
    if (applyTarget) {
        FbxAffine4 aim;
        // The aim replaces the whole rotation, the parent's share included, while position and
        // scaling stay as computed above.
        if (LookAtRotation(aim, node, position, time, pivotSet)) rotation = aim;
    }
    work.global = FbxNodeTransformData::ComposeGlobal(position, rotation, scaling);
    return parentGlobal;
}

// Builds three perpendicular axes from the direction to the target and an up direction. The target
// and the up node are evaluated with their own aiming off, so two nodes that aim at each other do
// not call each other endlessly.
bool FbxAnimEvalClassic::LookAtRotation(FbxAffine4& rotation, FbxNode& node,
                                        const FbxVec4& position, FbxTimeValue time, int pivotSet) {
    FbxNode* target = node.LookAtTarget();
    if (target == nullptr) return false;
    FbxVec4 direction =
        NodeState(*target, time, pivotSet, false, false).global.Translation() - position;
    direction.Normalize3();
    FbxVec4 up(0.0, 1.0, 0.0, 0.0);
    if (FbxNode* upNode = node.UpVectorTarget()) {
        // An up node gives a direction from this node's position; without one, the world's y axis
        // serves.
        up = NodeState(*upNode, time, pivotSet, false, false).global.Translation() - position;
        up.Normalize3();
    }
    // For a node at (4, 0, 0) and a target at (10, 0, 0), the direction is (1, 0, 0); with up at
    // (0, 1, 0) the side is (0, 0, 1), and the aim is the identity.
    FbxVec4 side = direction.Cross3(up);
    if (side.Dot3(direction) < -kLookAtTolerance) side = -side;
    // The up given need not be perpendicular to the direction, so it is rebuilt from the two axes
    // that are.
    up = side.Cross3(direction);
    if (up.Dot3(side) < -kLookAtTolerance) up = -up;
    side.Normalize3();
    up.Normalize3();
    // x towards the target, y up, z to the side; then the post-target turn.
    FbxAffine4 aim;
    aim.PutRow(0, Row(direction));
    aim.PutRow(1, Row(up));
    aim.PutRow(2, Row(side));
    FbxAffine4 postTarget;
    postTarget.SetEulerDegrees(node.PostTargetRotation());
    rotation = aim.Product(postTarget);
    return true;
}

// Derived from the finished global matrix, so that pivots, inherit type and aim all show in the
// local one, and parent times local gives the global again.
void FbxAnimEvalClassic::ComputeLocalFromGlobal(FbxNodeEvalRecord& work, bool hasParent,
                                                const FbxAffine4& parentGlobal) {
    work.local = hasParent ? parentGlobal.Inverted().Product(work.global) : work.global;
}

// Leaves the record unmarked on each early return. A kind without a matching component count is
// not evaluated.
void FbxAnimEvalClassic::EvaluateProperty(FbxPropertyEvalRecord& record,
                                          const FbxPropertyRef& property, FbxTimeValue time) {
    FbxValueSlot* slot = record.Value();
    if (slot == nullptr) return;
    const int n = FbxValueKind::ComponentCount(property.ValueKind());
    const std::int32_t kind = KindOfComponents(n);
    if (kind == 0) return;
    double values[kMatrixComponents] = {};
    if (!property.ReadValue(values, kind)) return;

    FbxAnimStack* stack = ActiveStack();
    if (stack != nullptr && !IsStaticPose(time) && GatherUnmutedLayers(*stack)) {
        bool animated = false;
        for (const LayerAt& entry : layers_) {
            // One animated layer is enough; with none, the value read above is written out as it
            // is.
            if (CurveNodeOf(property, *entry.layer) != nullptr) animated = true;
            if (animated) break;
        }
        if (animated) {
            // Unlike a node's transform, the first layer blends too.
            std::fill(values, values + n, 0.0);
            for (const LayerAt& entry : layers_) {
                // Blends as plain values whatever the property means, so an additive layer giving
                // 25 at weight 50 yields 12.5. Without a record there is no node to take a
                // rotation order from.
                BlendLayer(values, n, property, nullptr, time, *entry.layer, kBlendValues);
            }
        }
    }
    // Marked as evaluated only if the slot accepted the value.
    if (slot->WriteFrom(values, kind)) record.evaluated = true;
}

}  // namespace rezida
