// The node object: registration, its properties and their defaults, the
// operations it overrides from FbxObject, and its destruction.
#include "scene/nodes/node.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/evaluation/eval_cache.h"
#include "scene/nodes/property_build.h"
#include "scene/rigging/character.h"
#include "scene/rigging/pose.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;
using K = FbxValueKind;

constexpr const char* kQuaternionModes[] = {"OFF", "Classic", "Auto", "Slerp", "Squad", nullptr};
constexpr const char* kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX",   "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ", nullptr};
constexpr const char* kInheritTypes[] = {"RrSs", "RSrs", "Rrs", nullptr};

// Animation drives the transform properties; every other node property is
// only declared.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kQuaternionInterpolate, "QuaternionInterpolate", "Enum", K::kEnum, {}, 0, kQuaternionModes},
    {P::kRotationOffset, "RotationOffset", "Vector", K::kVector},
    {P::kRotationPivot, "RotationPivot", "Vector", K::kVector},
    {P::kScalingOffset, "ScalingOffset", "Vector", K::kVector},
    {P::kScalingPivot, "ScalingPivot", "Vector", K::kVector},
    {P::kTranslationActive, "TranslationActive", "Bool", K::kBool},
    {P::kTranslationMin, "TranslationMin", "Vector", K::kVector},
    {P::kTranslationMax, "TranslationMax", "Vector", K::kVector},
    {P::kTranslationMinX, "TranslationMinX", "Bool", K::kBool},
    {P::kTranslationMinY, "TranslationMinY", "Bool", K::kBool},
    {P::kTranslationMinZ, "TranslationMinZ", "Bool", K::kBool},
    {P::kTranslationMaxX, "TranslationMaxX", "Bool", K::kBool},
    {P::kTranslationMaxY, "TranslationMaxY", "Bool", K::kBool},
    {P::kTranslationMaxZ, "TranslationMaxZ", "Bool", K::kBool},
    {P::kRotationOrder, "RotationOrder", "Enum", K::kEnum, {}, 0, kRotationOrders},
    {P::kRotationSpaceForLimitOnly, "RotationSpaceForLimitOnly", "Bool", K::kBool},
    {P::kRotationStiffnessX, "RotationStiffnessX", "Number", K::kNumber},
    {P::kRotationStiffnessY, "RotationStiffnessY", "Number", K::kNumber},
    {P::kRotationStiffnessZ, "RotationStiffnessZ", "Number", K::kNumber},
    {P::kAxisLen, "AxisLen", "Number", K::kNumber, {10.0}},
    {P::kPreRotation, "PreRotation", "Vector", K::kVector},
    {P::kPostRotation, "PostRotation", "Vector", K::kVector},
    {P::kRotationActive, "RotationActive", "Bool", K::kBool},
    {P::kRotationMin, "RotationMin", "Vector", K::kVector},
    {P::kRotationMax, "RotationMax", "Vector", K::kVector},
    {P::kRotationMinX, "RotationMinX", "Bool", K::kBool},
    {P::kRotationMinY, "RotationMinY", "Bool", K::kBool},
    {P::kRotationMinZ, "RotationMinZ", "Bool", K::kBool},
    {P::kRotationMaxX, "RotationMaxX", "Bool", K::kBool},
    {P::kRotationMaxY, "RotationMaxY", "Bool", K::kBool},
    {P::kRotationMaxZ, "RotationMaxZ", "Bool", K::kBool},
    {P::kInheritType, "InheritType", "Enum", K::kEnum, {}, 0, kInheritTypes},
    {P::kScalingActive, "ScalingActive", "Bool", K::kBool},
    {P::kScalingMin, "ScalingMin", "Vector", K::kVector},
    {P::kScalingMax, "ScalingMax", "Vector", K::kVector, {1, 1, 1}},
    {P::kScalingMinX, "ScalingMinX", "Bool", K::kBool},
    {P::kScalingMinY, "ScalingMinY", "Bool", K::kBool},
    {P::kScalingMinZ, "ScalingMinZ", "Bool", K::kBool},
    {P::kScalingMaxX, "ScalingMaxX", "Bool", K::kBool},
    {P::kScalingMaxY, "ScalingMaxY", "Bool", K::kBool},
    {P::kScalingMaxZ, "ScalingMaxZ", "Bool", K::kBool},
    {P::kGeometricTranslation, "GeometricTranslation", "Vector", K::kVector},
    {P::kGeometricRotation, "GeometricRotation", "Vector", K::kVector},
    {P::kGeometricScaling, "GeometricScaling", "Vector", K::kVector, {1, 1, 1}},
    {P::kMinDampRangeX, "MinDampRangeX", "Number", K::kNumber},
    {P::kMinDampRangeY, "MinDampRangeY", "Number", K::kNumber},
    {P::kMinDampRangeZ, "MinDampRangeZ", "Number", K::kNumber},
    {P::kMaxDampRangeX, "MaxDampRangeX", "Number", K::kNumber},
    {P::kMaxDampRangeY, "MaxDampRangeY", "Number", K::kNumber},
    {P::kMaxDampRangeZ, "MaxDampRangeZ", "Number", K::kNumber},
    {P::kMinDampStrengthX, "MinDampStrengthX", "Number", K::kNumber},
    {P::kMinDampStrengthY, "MinDampStrengthY", "Number", K::kNumber},
    {P::kMinDampStrengthZ, "MinDampStrengthZ", "Number", K::kNumber},
    {P::kMaxDampStrengthX, "MaxDampStrengthX", "Number", K::kNumber},
    {P::kMaxDampStrengthY, "MaxDampStrengthY", "Number", K::kNumber},
    {P::kMaxDampStrengthZ, "MaxDampStrengthZ", "Number", K::kNumber},
    {P::kPreferedAngleX, "PreferedAngleX", "Number", K::kNumber},
    {P::kPreferedAngleY, "PreferedAngleY", "Number", K::kNumber},
    {P::kPreferedAngleZ, "PreferedAngleZ", "Number", K::kNumber},
    {P::kLookAtProperty, "LookAtProperty", "object", K::kReference},
    {P::kUpVectorProperty, "UpVectorProperty", "object", K::kReference},
    {P::kShow, "Show", "Bool", K::kBool, {1}},
    {P::kNegativePercentShapeSupport, "NegativePercentShapeSupport", "Bool", K::kBool, {1}},
    {P::kDefaultAttributeIndex, "DefaultAttributeIndex", "Integer", K::kInteger, {-1}},
    {P::kFreeze, "Freeze", "Bool", K::kBool},
    {P::kLODBox, "LODBox", "Bool", K::kBool},
    {P::kLclTranslation, "Lcl Translation", "Lcl Translation", K::kVector, {0, 0, 0}, A},
    {P::kLclRotation, "Lcl Rotation", "Lcl Rotation", K::kVector, {0, 0, 0}, A},
    {P::kLclScaling, "Lcl Scaling", "Lcl Scaling", K::kVector, {1, 1, 1}, A},
    {P::kVisibility, "Visibility", "Visibility", K::kNumber, {1.0}, A},
    {P::kVisibilityInheritance, "Visibility Inheritance", "Visibility Inheritance", K::kBool, {1}},
};
// clang-format on
static_assert(std::size(kRows) == FbxNode::kPropertyCount);
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxNodeProperty");

FbxNodeAnimationHooks animationHooks;

}  // namespace

FbxNode::FbxNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {
    std::fill(std::begin(propertyIds_), std::end(propertyIds_), -1);
}

FbxNode::~FbxNode() {
    FbxDelete(targetRotations_);
    characterRefs_.Release();
    pendingChildNames_.DeleteOwnedStrings();
}

FbxClassInfo* FbxNode::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Node); }

FbxClassInfo* FbxNode::ClassIdOf() const { return StaticClassId(); }

FbxNode* FbxNode::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNode>(manager, name);
}

FbxNode* FbxNode::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNode>(container, name);
}

void FbxNode::InstallAnimationHooks(const FbxNodeAnimationHooks& hooks) noexcept {
    animationHooks = hooks;
}

const FbxNodeAnimationHooks& FbxNode::AnimationHooks() noexcept { return animationHooks; }

const char* FbxNode::PropertyName(FbxNodeProperty which) noexcept {
    const int index = static_cast<int>(which);
    return index >= 0 && index < kPropertyCount ? kRows[index].name : "";
}

namespace {

constexpr FbxVec4 kNoTargetRotation;

}  // namespace

FbxNode::TargetRotations* FbxNode::TargetRotationsFor(const FbxVec4& value) noexcept {
    if (targetRotations_ == nullptr &&
        std::memcmp(&value, &kNoTargetRotation, sizeof value) != 0) {
        targetRotations_ = FbxNew<TargetRotations>();
    }
    return targetRotations_;
}

void FbxNode::SetPostTargetRotation(const FbxVec4& value) noexcept {
    if (TargetRotations* rotations = TargetRotationsFor(value)) rotations->post = value;
}

const FbxVec4& FbxNode::PostTargetRotation() const noexcept {
    return targetRotations_ != nullptr ? targetRotations_->post : kNoTargetRotation;
}

void FbxNode::SetUpTargetRotation(const FbxVec4& value) noexcept {
    if (TargetRotations* rotations = TargetRotationsFor(value)) rotations->up = value;
}

const FbxVec4& FbxNode::UpTargetRotation() const noexcept {
    return targetRotations_ != nullptr ? targetRotations_->up : kNoTargetRotation;
}

FbxPropertyRef FbxNode::DeclaredPropertyByName(FbxNodeProperty which) const noexcept {
    // The declared property comes first among the children of its name:
    // one of the same name can only be added after it.
    return RootProperty().ChildByName(PropertyName(which), true);
}

void FbxNode::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, propertyIds_, forceSet);
}

bool FbxNode::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    culling_ = kCullingOff;
    legacySkeleton_ = false;
    shadingMode_ = 0;
    if (cloneSource == nullptr) {
        pivotSets_.Reset();
        const FbxPropertyRef& visibility = Property(P::kVisibility);
        if (visibility.IsUsable()) visibility.SetDouble(1.0);
    }
    // Flat shading with lighting, until a reader says otherwise.
    shadingMode_ = 3;
    return result;
}

FbxObject& FbxNode::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* peer = dynamic_cast<const FbxNode*>(&other);
    if (peer == nullptr) return *this;
    SetPostTargetRotation(peer->PostTargetRotation());
    SetUpTargetRotation(peer->UpTargetRotation());
    SetVisibility(peer->Visibility());
    shadingMode_ = peer->shadingMode_;
    // States, rotation orders and rotation-space flags of the sets stay this
    // node's own; the whole transform data is taken below.
    CopyPivotSetFrom(*peer, kSourcePivot);
    CopyPivotSetFrom(*peer, kDestinationPivot);
    transformData_ = peer->transformData_;
    culling_ = peer->culling_;
    return FbxObject::CopyFromPeer(other);
}

void FbxNode::TearDown(bool recursive) {
    ClearCharacterSlots();
    LeavePoses();
    // A node that comes to live at this address later must not find this
    // node's evaluation.
    if (FbxEvalCache::AnyHoldsNodeRecords()) {
        FbxAnimEvaluator* holders[2] = {};
        for (int i = FbxAnimEvaluator::HoldersOf(*this, holders) - 1; i >= 0; --i) {
            holders[i]->ForgetNode(*this);
        }
    }
    pendingChildNames_.DeleteOwnedStrings();
    FbxObject::TearDown(recursive);
}

void FbxNode::ClearCharacterSlots() {
    // Each character reference names a slot of a character or of its control
    // set that holds this node: the slot stops naming it, and the references
    // go with the node.
    for (const FbxNodeCharacterRef& ref : characterRefs_) {
        if (FbxCharacter* character = FbxCharacter::AsCharacter(ref.object)) {
            character->ForgetNode(this, ref.kind, ref.index, ref.subIndex);
        }
    }
    characterRefs_.Release();
}

void FbxNode::LeavePoses() {
    // A pose holds its nodes as sources of its "Nodes" property, so the node's
    // own destinations find every pose that holds it, in a scene or not. A
    // pose links its other nodes again when it drops an entry, which reorders
    // the list: the walk starts over after each removal. Nothing is
    // allocated, so no pose can be missed for want of memory.
    const FbxPropertyRef root = RootProperty();
    FbxClassInfo* poseClass = FbxPose::StaticClassId();
    for (int i = 0; i < root.CountDestinations();) {
        // The class record answers for most destinations (a parent, a
        // scene) before a cast would walk the type hierarchy.
        FbxObject* owner = root.DestinationAt(i).OwnerObject();
        auto* pose = owner != nullptr && owner->IsOfClass(poseClass) ? dynamic_cast<FbxPose*>(owner)
                                                                     : nullptr;
        const int index = pose != nullptr ? pose->NodeIndex(this) : -1;
        if (index == -1) {
            ++i;
            continue;
        }
        pose->RemoveAt(index);
        i = 0;
    }
}

const char* FbxNode::SubTypeName() const {
    const FbxNodeAttribute* attribute = NodeAttribute();
    return attribute != nullptr ? attribute->SubTypeName() : "Null";
}

FbxCharStringList FbxNode::TypeFlagList() const {
    const FbxNodeAttribute* attribute = NodeAttribute();
    if (attribute != nullptr) return attribute->TypeFlagList();
    FbxCharStringList list;
    list.Append("Null", 0);
    return list;
}

bool FbxNode::OnConnectionEvent(const FbxConnectionEvent& event) {
    if (event.code == FbxConnectionEvent::kAskConnect && event.source != nullptr &&
        event.destination != nullptr && event.source->Id() == 0 && event.destination->Id() == 0) {
        // Transform evaluation walks up to the root: a cycle would never
        // end. Both ends are asked; the parent's answer is enough.
        if (event.destination->OwnerObject() == this) {
            const FbxNode* child = FbxCastToNode(event.source->OwnerObject());
            if (child != nullptr && HasAncestorOrSelf(child)) return false;
        }
    }
    return FbxObject::OnConnectionEvent(event);
}

bool FbxNode::OnPropertyEvent(int eventType, const FbxPropertyRef& property) {
    if (eventType == kPropertyValueSet && FbxEvalCache::AnyHoldsNodeRecords()) {
        // A node in no scene is evaluated by the manager's default
        // evaluator: it must hear of the change as a scene's does.
        FbxAnimEvaluator* holders[2] = {};
        for (int i = FbxAnimEvaluator::HoldersOf(*this, holders) - 1; i >= 0; --i) {
            holders[i]->InvalidateNode(*this);
        }
    }
    FbxObject::OnPropertyEvent(eventType, property);
    return true;
}

FbxNode* FbxCastToNode(FbxObject* object) {
    if (object == nullptr || !object->IsOfClass(FbxNode::StaticClassId())) return nullptr;
    return dynamic_cast<FbxNode*>(object);
}

}  // namespace rezida
