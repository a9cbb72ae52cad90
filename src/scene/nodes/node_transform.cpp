// The node's pivot sets and transform data: the setters that keep set 0 and
// the transform data together, the synchronisations with the properties,
// the limits, and the transforms asked of the evaluator.
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;
using V = FbxPivotVector;

// The fourth component is set to 1, so a property at (0, 0, 0) becomes (0, 0, 0, 1), the same
// point that ClearPivotSetRecursive writes as its origin. An angle or a scaling gets the same 1,
// which carries no meaning there and is dropped again by XYZOf.
FbxVec4 PointOf(const FbxVec3& value) { return FbxVec4(value.x(), value.y(), value.z(), 1.0); }

FbxVec3 XYZOf(const FbxVec4& value) { return FbxVec3(value.x(), value.y(), value.z()); }

// The index-th source of the object's root property of a class slot.
FbxObject* SourceOfSlot(const FbxObject& object, FbxClassSlot slot, int index) {
    // A null result covers both a slot with no class and an index past the last source. Loops that
    // count up from 0 rely on the second case to stop.
    FbxClassInfo* classId = FbxClassTable::Id(slot);
    if (classId == nullptr) return nullptr;
    return FbxPropertyRef::RootOf(&object).SourceObjectOfClassAt(classId, index);
}

// The transform getters return references, so their fallback has to outlive the call. The static
// is built on first use and shared by every caller afterwards.
const FbxAffine4& IdentityMatrix() {
    static const FbxAffine4 identity;
    return identity;
}

// Static storage for the same reason as the identity matrix: the vector getters hand this out by
// reference when the node has no evaluator, and a local would dangle.
constexpr FbxVec4 kZero;

// The transform data's reads of the node's own properties, many for each
// node read from a file. A node answers every read of its own properties
// (it acts on value changes alone), so they go to the store without asking
// it; a value that cannot be read as the kind gives the zero value, as the
// getters give.
template <typename T>
T ReadOwn(const FbxPropertyRef& property, std::int32_t kind) {
    // The usable test must come first, since the store is reached through the reference. After a
    // failed read a fresh T{} is returned instead of this variable, so nothing a read may have
    // partly written reaches the caller.
    T value{};
    if (!property.IsUsable() || !property.Store()->ReadValue(property.Id(), &value, kind)) {
        return T{};
    }
    return value;
}

bool ReadOwnBool(const FbxPropertyRef& property) {
    // The store is asked for one byte, not for a C++ bool, and anything other than 0 counts as
    // true. An unreadable flag therefore reads as off.
    return ReadOwn<std::uint8_t>(property, FbxValueKind::kBool) != 0;
}

int ReadOwnInteger(const FbxPropertyRef& property) {
    return ReadOwn<std::int32_t>(property, FbxValueKind::kInteger);
}

FbxVec4 ReadOwnPoint(const FbxPropertyRef& property) {
    return PointOf(ReadOwn<FbxVec3>(property, FbxValueKind::kVector));
}

}  // namespace

// ---- Pivot getters ----

const FbxVec4& FbxNode::RotationOffset(int set) const noexcept {
    // The vector getters up to the scaling pivot return references, so a later write to the same
    // set can change what the caller sees. Code that reads several values and then overwrites them
    // copies them first, as MovePivotIntoOffset does.
    return pivotSets_.RecordForReading(set).Vector(V::kRotationOffset);
}
const FbxVec4& FbxNode::RotationPivot(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kRotationPivot);
}
const FbxVec4& FbxNode::PreRotation(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kPreRotation);
}
const FbxVec4& FbxNode::PostRotation(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kPostRotation);
}
const FbxVec4& FbxNode::ScalingOffset(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kScalingOffset);
}
const FbxVec4& FbxNode::ScalingPivot(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kScalingPivot);
}
FbxVec4 FbxNode::GeometricTranslation(int set) const noexcept {
    // The three geometric getters return copies, so their results stay valid and unchanged
    // whatever is written to the set later.
    return pivotSets_.RecordForReading(set).Vector(V::kGeometricTranslation);
}
FbxVec4 FbxNode::GeometricRotation(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kGeometricRotation);
}
FbxVec4 FbxNode::GeometricScaling(int set) const noexcept {
    return pivotSets_.RecordForReading(set).Vector(V::kGeometricScaling);
}
int FbxNode::RotationOrder(int set) const noexcept {
    return pivotSets_.RecordForReading(set).RotationOrder();
}
bool FbxNode::RotationSpaceForLimitOnly(int set) const noexcept {
    return pivotSets_.RecordForReading(set).RotationSpaceForLimitOnly();
}
int FbxNode::QuaternionMode(int set) const noexcept {
    return pivotSets_.RecordForReading(set).QuaternionMode();
}

// ---- Pivot setters ----

// The transform data mirrors set 0 whether or not the set stores the value
// (an untouched set skips defaults, the transform data never does).

void FbxNode::SetRotationOffset(int set, const FbxVec4& value) {
    // The set is written first and then, for set 0 alone, the transform data. A write to the
    // destination set stops after the first step, so it leaves the transform data as it was.
    pivotSets_.StoreVector(set, V::kRotationOffset, value);
    if (set == kSourcePivot) transformData_.SetRotationOffset(value);
}
void FbxNode::SetRotationPivot(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kRotationPivot, value);
    if (set == kSourcePivot) transformData_.SetRotationPivot(value);
}
void FbxNode::SetPreRotation(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kPreRotation, value);
    if (set == kSourcePivot) transformData_.SetPreRotation(value);
}
void FbxNode::SetPostRotation(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kPostRotation, value);
    if (set == kSourcePivot) transformData_.SetPostRotation(value);
}
void FbxNode::SetScalingOffset(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kScalingOffset, value);
    if (set == kSourcePivot) transformData_.SetScalingOffset(value);
}
void FbxNode::SetScalingPivot(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kScalingPivot, value);
    if (set == kSourcePivot) transformData_.SetScalingPivot(value);
}
void FbxNode::SetGeometricTranslation(int set, const FbxVec4& value) {
    // The geometric vectors live in the pivot set alone. No setter here passes them to the
    // transform data, not even for set 0, so a reader has to ask the set for them.
    pivotSets_.StoreVector(set, V::kGeometricTranslation, value);
}
void FbxNode::SetGeometricRotation(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kGeometricRotation, value);
}
void FbxNode::SetGeometricScaling(int set, const FbxVec4& value) {
    pivotSets_.StoreVector(set, V::kGeometricScaling, value);
}
void FbxNode::SetRotationOrder(int set, int order) {
    pivotSets_.StoreRotationOrder(set, order);
    if (set == kSourcePivot) transformData_.SetRotationOrder(order);
}
void FbxNode::SetRotationSpaceForLimitOnly(int set, bool on) {
    pivotSets_.StoreRotationSpaceForLimitOnly(set, on);
    if (set == kSourcePivot) transformData_.SetRotationSpaceForLimitOnly(on);
}
void FbxNode::SetQuaternionMode(int set, int mode) {
    // Unlike the other setters, this one writes the node's property as well when the set is 0.
    // Clearing set 0 through ClearPivotSetRecursive therefore also puts the property to 0, while
    // the pivot vectors' properties keep their values.
    if (set == kSourcePivot) Property(P::kQuaternionInterpolate).SetInteger(mode);
    pivotSets_.StoreQuaternionMode(set, mode);
}

// Reads and writes the same set number on both nodes. Going through the setters matters for set 0:
// it brings this node's transform data and quaternion property along with the copied values, which
// a copy of the bare record would not do.
void FbxNode::CopyPivotSetFrom(const FbxNode& other, int set) {
    SetRotationOffset(set, other.RotationOffset(set));
    SetRotationPivot(set, other.RotationPivot(set));
    SetPreRotation(set, other.PreRotation(set));
    SetPostRotation(set, other.PostRotation(set));
    SetScalingOffset(set, other.ScalingOffset(set));
    SetScalingPivot(set, other.ScalingPivot(set));
    SetGeometricTranslation(set, other.GeometricTranslation(set));
    SetGeometricRotation(set, other.GeometricRotation(set));
    SetGeometricScaling(set, other.GeometricScaling(set));
    SetQuaternionMode(set, other.QuaternionMode(set));
}

// ---- States ----

void FbxNode::SetPivotSetState(int set, int state) { pivotSets_.SetState(set, state); }

// FlattenPivots uses this to activate the source set on the whole subtree before the animation is
// transferred. The node itself is handled outside the stack, so it gets its state even when the
// stack cannot grow; a failed append ends the walk and leaves the nodes still waiting as they
// were.
void FbxNode::SetPivotSetStateRecursive(int set, int state) {
    SetPivotSetState(set, state);
    // Depth first with an explicit stack: file hierarchies can be deep.
    FbxDynArray<FbxNode*> pending;
    // Children are pushed last to first because the stack is popped from its end: for children A,
    // B, C the pushes are C, B, A, and A is visited first.
    for (int i = DirectChildCount() - 1; i >= 0; --i) {
        if (!pending.Append(ChildAt(i))) return;
    }
    while (!pending.IsEmpty()) {
        FbxNode* node = pending.Last();
        pending.RemoveLast();
        if (node == nullptr) continue;
        node->SetPivotSetState(set, state);
        for (int i = node->DirectChildCount() - 1; i >= 0; --i) {
            if (!pending.Append(node->ChildAt(i))) return;
        }
    }
}

// ---- Synchronisation ----

void FbxNode::SyncLimitsFromProperties(FbxTransformLimits& limits, FbxNodeProperty active,
                                       FbxNodeProperty min, FbxNodeProperty max,
                                       FbxNodeProperty firstMinFlag) {
    // The six flags are addressed by number from the first one, in the order min X, Y, Z, max X,
    // Y, Z. If the first flag had number 40, the minimum flags would be 40 to 42 and the maximum
    // flags 43 to 45, so max Y is 44. Reordering these entries in the property enumeration would
    // silently mix up the axes.
    const int flag = static_cast<int>(firstMinFlag);
    limits.SetActive(ReadOwnBool(Property(active)));
    limits.SetMinActive(ReadOwnBool(PropertyAt(flag)), ReadOwnBool(PropertyAt(flag + 1)),
                        ReadOwnBool(PropertyAt(flag + 2)));
    limits.SetMaxActive(ReadOwnBool(PropertyAt(flag + 3)), ReadOwnBool(PropertyAt(flag + 4)),
                        ReadOwnBool(PropertyAt(flag + 5)));
    // The bounds are copied whether or not their flags are on, so an inactive limit still carries
    // its values and gets them back when it is switched on.
    limits.SetMin(ReadOwn<FbxVec3>(Property(min), FbxValueKind::kVector));
    limits.SetMax(ReadOwn<FbxVec3>(Property(max), FbxValueKind::kVector));
}

void FbxNode::SyncPropertiesFromLimits(const FbxTransformLimits& limits, FbxNodeProperty active,
                                       FbxNodeProperty min, FbxNodeProperty max,
                                       FbxNodeProperty firstMinFlag) {
    // The mirror image of SyncLimitsFromProperties, with the same flag numbering; the two must
    // change together or a round trip would move flags between axes.
    const int flag = static_cast<int>(firstMinFlag);
    bool x = false, y = false, z = false;
    Property(active).SetBool(limits.IsActive());
    // The same three variables serve both ends, so the minimum flags have to be written out before
    // MaxActive overwrites them.
    limits.MinActive(x, y, z);
    PropertyAt(flag).SetBool(x);
    PropertyAt(flag + 1).SetBool(y);
    PropertyAt(flag + 2).SetBool(z);
    Property(min).SetVec3(limits.Min());
    limits.MaxActive(x, y, z);
    PropertyAt(flag + 3).SetBool(x);
    PropertyAt(flag + 4).SetBool(y);
    PropertyAt(flag + 5).SetBool(z);
    Property(max).SetVec3(limits.Max());
}

// Loads the node's state from its properties. The pivot values go through the setters with set 0,
// which fills the pivot set and the transform data in one step; the limits go straight into the
// transform data. SyncPropertiesFromPivotSet carries the values the other way.
void FbxNode::SyncTransformDataFromProperties() {
    SetRotationOrder(kSourcePivot, ReadOwnInteger(Property(P::kRotationOrder)));
    SetRotationOffset(kSourcePivot, ReadOwnPoint(Property(P::kRotationOffset)));
    SetRotationPivot(kSourcePivot, ReadOwnPoint(Property(P::kRotationPivot)));
    SetPreRotation(kSourcePivot, ReadOwnPoint(Property(P::kPreRotation)));
    SetPostRotation(kSourcePivot, ReadOwnPoint(Property(P::kPostRotation)));
    SetScalingOffset(kSourcePivot, ReadOwnPoint(Property(P::kScalingOffset)));
    SetScalingPivot(kSourcePivot, ReadOwnPoint(Property(P::kScalingPivot)));
    SetGeometricTranslation(kSourcePivot, ReadOwnPoint(Property(P::kGeometricTranslation)));
    SetGeometricRotation(kSourcePivot, ReadOwnPoint(Property(P::kGeometricRotation)));
    SetGeometricScaling(kSourcePivot, ReadOwnPoint(Property(P::kGeometricScaling)));
    SetRotationSpaceForLimitOnly(kSourcePivot,
                                 ReadOwnBool(Property(P::kRotationSpaceForLimitOnly)));
    // Kept in a local because it is needed twice: for the set here and for the curve nodes at the
    // end. The setter also writes it back to the property, which normally holds this value
    // already.
    const int quaternionMode = ReadOwnInteger(Property(P::kQuaternionInterpolate));
    SetQuaternionMode(kSourcePivot, quaternionMode);
    // The destination set has no properties of its own to be read from, so it starts over and
    // keeps nothing from before the load.
    pivotSets_.ResetRecord(kDestinationPivot);
    SyncLimitsFromProperties(transformData_.TranslationLimits(), P::kTranslationActive,
                             P::kTranslationMin, P::kTranslationMax, P::kTranslationMinX);
    SyncLimitsFromProperties(transformData_.RotationLimits(), P::kRotationActive, P::kRotationMin,
                             P::kRotationMax, P::kRotationMinX);
    SyncLimitsFromProperties(transformData_.ScalingLimits(), P::kScalingActive, P::kScalingMin,
                             P::kScalingMax, P::kScalingMinX);
    // Mode 0 is not passed on, so curve nodes keep whatever mode they have when the property is 0
    // or cannot be read.
    if (quaternionMode != 0) GiveQuaternionModeToRotationCurves(quaternionMode);
}

void FbxNode::GiveQuaternionModeToRotationCurves(int mode) {
    // Does nothing for a node outside a scene, since the stacks are found through the scene, or
    // when the animation library has not supplied the hook.
    const FbxObject* scene = OwningScene();
    const auto setMode = AnimationHooks().setCurveNodeQuaternionMode;
    if (scene == nullptr || setMode == nullptr) return;
    FbxAnimEvaluator* evaluator = Evaluator();
    // There is no count to test: the loop ends at the first index that gives no stack. A stack
    // without a layer is only skipped. With three stacks of which the second has no layer, indexes
    // 0 and 2 are handled, 1 is passed over, and 3 ends the loop.
    for (int i = 0;; ++i) {
        const FbxObject* stack = SourceOfSlot(*scene, FbxClassSlot::AnimStack, i);
        if (stack == nullptr) break;
        // The curve node is looked for in the stack's first layer and never
        // made here.
        const FbxObject* layer = SourceOfSlot(*stack, FbxClassSlot::AnimLayer, 0);
        if (layer == nullptr) continue;
        const FbxPropertyRef& rotation = Property(P::kLclRotation);
        // With an evaluator the lookup goes through it; without one the layer is searched
        // directly, so the mode still reaches the curves. Either way null means that this layer
        // holds no curve node for the rotation, and the stack is left alone.
        FbxObject* curveNode = evaluator != nullptr
                                   ? evaluator->CurveNodeLookup(rotation, layer)
                                   : FbxEvalCache::CurveNodeInLayer(rotation, layer);
        if (curveNode != nullptr) setMode(*curveNode, mode);
    }
}

// Writes set 0 out to the properties, dropping the fourth component of each vector. After a
// conversion the properties still hold the old pivots, so until this runs, calling
// SyncTransformDataFromProperties would bring those back into set 0.
void FbxNode::SyncPropertiesFromPivotSet() {
    const FbxPivotRecord& record = pivotSets_.RecordForReading(kSourcePivot);
    Property(P::kRotationOffset).SetVec3(XYZOf(record.Vector(V::kRotationOffset)));
    Property(P::kRotationPivot).SetVec3(XYZOf(record.Vector(V::kRotationPivot)));
    Property(P::kPreRotation).SetVec3(XYZOf(record.Vector(V::kPreRotation)));
    Property(P::kPostRotation).SetVec3(XYZOf(record.Vector(V::kPostRotation)));
    Property(P::kScalingOffset).SetVec3(XYZOf(record.Vector(V::kScalingOffset)));
    Property(P::kScalingPivot).SetVec3(XYZOf(record.Vector(V::kScalingPivot)));
    Property(P::kGeometricTranslation).SetVec3(XYZOf(record.Vector(V::kGeometricTranslation)));
    Property(P::kGeometricRotation).SetVec3(XYZOf(record.Vector(V::kGeometricRotation)));
    Property(P::kGeometricScaling).SetVec3(XYZOf(record.Vector(V::kGeometricScaling)));
    Property(P::kRotationOrder).SetInteger(record.RotationOrder());
    Property(P::kRotationSpaceForLimitOnly).SetBool(record.RotationSpaceForLimitOnly());
    Property(P::kQuaternionInterpolate).SetInteger(record.QuaternionMode());
    // The limits are taken from the transform data and not from the pivot record, because that is
    // where SyncLimitsFromProperties stores them.
    SyncPropertiesFromLimits(transformData_.TranslationLimits(), P::kTranslationActive,
                             P::kTranslationMin, P::kTranslationMax, P::kTranslationMinX);
    SyncPropertiesFromLimits(transformData_.RotationLimits(), P::kRotationActive, P::kRotationMin,
                             P::kRotationMax, P::kRotationMinX);
    SyncPropertiesFromLimits(transformData_.ScalingLimits(), P::kScalingActive, P::kScalingMin,
                             P::kScalingMax, P::kScalingMinX);
}

// Loads the transform data from whichever set is asked for, without touching the sets or the
// properties. After a call with the destination set, the transform data no longer mirrors set 0
// until it is called again with set 0 or the set 0 setters have rewritten the values. Limits,
// geometric vectors and quaternion mode take no part.
void FbxNode::SyncTransformDataFromPivotSet(int set) {
    const FbxPivotRecord& record = pivotSets_.RecordForReading(set);
    transformData_.SetRotationOrder(record.RotationOrder());
    transformData_.SetRotationSpaceForLimitOnly(record.RotationSpaceForLimitOnly());
    transformData_.SetRotationOffset(record.Vector(V::kRotationOffset));
    transformData_.SetRotationPivot(record.Vector(V::kRotationPivot));
    transformData_.SetPreRotation(record.Vector(V::kPreRotation));
    transformData_.SetPostRotation(record.Vector(V::kPostRotation));
    transformData_.SetScalingOffset(record.Vector(V::kScalingOffset));
    transformData_.SetScalingPivot(record.Vector(V::kScalingPivot));
}

// ---- Limits and inheritance ----

void FbxNode::SetRotationActive(bool on) {
    // The flag exists twice, in the limit record and as a property. Both are written here because
    // RotationActive answers from the property while the limits are read from the record.
    transformData_.RotationLimits().SetActive(on);
    SetRotationActiveProperty(on);
}

// Writes the property alone, for a caller that deals with the limit record itself;
// SetRotationActive is the call that sets both.
void FbxNode::SetRotationActiveProperty(bool on) { Property(P::kRotationActive).SetBool(on); }

bool FbxNode::RotationActive() const { return Property(P::kRotationActive).GetBool(); }

void FbxNode::SetInheritType(int type) {
    // Property and transform data both hold the type and are set together; InheritType reads the
    // property back.
    Property(P::kInheritType).SetInteger(type);
    transformData_.SetInheritType(type);
}

bool FbxNode::InheritType(int& type) const {
    // Read into a local first, so the caller's variable changes only on success and a default
    // placed there beforehand survives a false return.
    std::int32_t value = 0;
    if (!Property(P::kInheritType).ReadValue(&value, FbxValueKind::kEnum)) return false;
    type = value;
    return true;
}

// ---- Evaluation ----

FbxAnimEvaluator* FbxNode::Evaluator() const {
    // A node in a scene gets that scene's evaluator and nothing else: if OfScene gives null, the
    // manager's default is not tried. The default serves only nodes without a scene, and the cast
    // turns a missing object or one of another class into null, which every caller here checks.
    if (const FbxObject* scene = OwningScene()) return FbxAnimEvaluator::OfScene(scene);
    FbxObjectManager* manager = OwningManager();
    return manager != nullptr ? dynamic_cast<FbxAnimEvaluator*>(manager->DefaultEvaluator())
                              : nullptr;
}

const FbxAffine4& FbxNode::GlobalTransformAt(FbxTimeValue time, int pivotSet, bool applyTarget,
                                             bool force) {
    // Without an evaluator the result is the shared identity and not an error, so a caller who
    // must tell the two apart has to check Evaluator() itself. The arguments are otherwise passed
    // on unchanged, here and in the local getters.
    FbxAnimEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr) return IdentityMatrix();
    return evaluator->NodeGlobalTransform(*this, time, pivotSet, applyTarget, force);
}

const FbxAffine4& FbxNode::LocalTransformAt(FbxTimeValue time, int pivotSet, bool applyTarget,
                                            bool force) {
    FbxAnimEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr) return IdentityMatrix();
    return evaluator->NodeLocalTransform(*this, time, pivotSet, applyTarget, force);
}

const FbxVec4& FbxNode::LocalTranslationAt(FbxTimeValue time, int pivotSet, bool applyTarget,
                                           bool force) {
    // Gives the shared zero vector when there is no evaluator. The result is a reference in both
    // cases, so a caller who needs the value beyond the next evaluation should copy it.
    FbxAnimEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr) return kZero;
    return evaluator->NodeLocalTranslation(*this, time, pivotSet, applyTarget, force);
}

const FbxVec4& FbxNode::LocalRotationAt(FbxTimeValue time, int pivotSet, bool applyTarget,
                                        bool force) {
    FbxAnimEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr) return kZero;
    return evaluator->NodeLocalRotation(*this, time, pivotSet, applyTarget, force);
}

const FbxVec4& FbxNode::LocalScalingAt(FbxTimeValue time, int pivotSet, bool applyTarget,
                                       bool force) {
    FbxAnimEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr) return kZero;
    return evaluator->NodeLocalScaling(*this, time, pivotSet, applyTarget, force);
}

// ---- Animated interval ----

bool FbxNode::AnimationInterval(FbxTimeRange& range, FbxObject* stack, int layerIndex) {
    // Empty: any union replaces both ends.
    range.Set(FbxTimeValue(FbxTimeValue::kInfinite), FbxTimeValue(FbxTimeValue::kMinusInfinite));
    // Each early return from here on leaves the range inverted, from plus to minus infinity. The
    // range therefore means something only when the result is true.
    const FbxObject* scene = OwningScene();
    if (scene == nullptr) return false;
    // A null stack stands for the scene's first one. The layer index has no such default: a
    // negative index, or one past the last layer, gives false.
    if (stack == nullptr) stack = SourceOfSlot(*scene, FbxClassSlot::AnimStack, 0);
    if (stack == nullptr || layerIndex < 0) return false;
    const FbxObject* layer = SourceOfSlot(*stack, FbxClassSlot::AnimLayer, layerIndex);
    if (layer == nullptr) return false;
    return AnimationIntervalInLayer(range, *layer);
}

bool FbxNode::UniteIntervalsOfObject(const FbxObject& object, FbxTimeRange& range,
                                     const FbxObject& layer) const {
    // Both the hook and the curve node class are needed; if either is missing the object counts as
    // having no animation and the range stays untouched.
    const auto interval = AnimationHooks().curveNodeInterval;
    FbxClassInfo* curveNodeClass = FbxClassTable::Id(FbxClassSlot::AnimCurveNode);
    if (interval == nullptr || curveNodeClass == nullptr) return false;
    // A property can have curve nodes from several layers connected to it, so each candidate is
    // also checked against the layer's own sources. If a property has one curve node in layer 0
    // and another in layer 1, asking for layer 0 finds two candidates and uses one.
    const FbxPropertyRef layerRoot = FbxPropertyRef::RootOf(&layer);
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&object);
    const FbxObjectCriterion criterion = FbxObjectCriterion::ClassIsA(curveNodeClass);
    bool contributed = false;
    // The walk covers nested properties too, not just the top level, and ends when NextDescendant
    // gives an unusable reference.
    for (FbxPropertyRef property = root.FirstDescendant(); property.IsUsable();
         property = root.NextDescendant(property)) {
        const int count = property.CountSourceObjectsMatching(criterion);
        for (int i = 0; i < count; ++i) {
            FbxObject* curveNode = property.SourceObjectMatchingAt(criterion, i);
            if (curveNode == nullptr || !layerRoot.HasSourceObject(curveNode)) continue;
            // The range is shared by all calls and widens as curve nodes are added. The flag
            // records whether any of them had an interval to give, which the range alone would not
            // show.
            if (interval(*curveNode, range)) contributed = true;
        }
    }
    return contributed;
}

// Expects a range that the caller has already set up, since results are united into it;
// AnimationInterval passes the inverted one.
bool FbxNode::AnimationIntervalInLayer(FbxTimeRange& range, const FbxObject& layer) {
    bool contributed = false;
    FbxDynArray<const FbxNode*> pending;
    if (!pending.Append(this)) return false;
    while (!pending.IsEmpty()) {
        const FbxNode* node = pending.Last();
        pending.RemoveLast();
        if (node == nullptr) continue;
        if (node->UniteIntervalsOfObject(*node, range, layer)) contributed = true;
        // The attribute's properties are animated separately from the node's, so a node whose
        // transform is still can contribute through its attribute.
        if (const FbxNodeAttribute* attribute = node->NodeAttribute()) {
            if (node->UniteIntervalsOfObject(*attribute, range, layer)) contributed = true;
        }
        for (int i = node->DirectChildCount() - 1; i >= 0; --i) {
            // When the stack cannot grow, the walk stops with what it has gathered, so a true
            // result then covers only the nodes visited up to that point.
            if (!pending.Append(node->ChildAt(i))) return contributed;
        }
    }
    return contributed;
}

}  // namespace rezida
