// The node object: registration, its properties and their defaults, the
// operations it overrides from FbxObject, and its destruction.
#include "scene/nodes/node.h"

#include <cstring>

#include "object/link_point.h"
#include "object/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

constexpr const char* kQuaternionModes[] = {"OFF", "Classic", "Auto", "Slerp", "Squad", nullptr};
constexpr const char* kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX",   "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ", nullptr};
constexpr const char* kInheritTypes[] = {"RrSs", "RSrs", "Rrs", nullptr};

// One node property as the class declares it: its data type, the value kind
// behind the type, its default (x alone for the scalar kinds) and its enum
// texts.
struct PropertyRow {
    FbxNodeProperty which;
    const char* name;
    const char* typeName;
    std::int32_t kind;
    double x, y, z;
    const char* const* enumTexts;
};

constexpr std::int32_t kBool = FbxValueKind::kBool;
constexpr std::int32_t kInteger = FbxValueKind::kInteger;
constexpr std::int32_t kNumber = FbxValueKind::kNumber;
constexpr std::int32_t kVector = FbxValueKind::kVector;
constexpr std::int32_t kEnum = FbxValueKind::kEnum;
constexpr std::int32_t kReference = FbxValueKind::kReference;

constexpr PropertyRow kProperties[] = {
    {P::kQuaternionInterpolate, "QuaternionInterpolate", "Enum", kEnum, 0, 0, 0, kQuaternionModes},
    {P::kRotationOffset, "RotationOffset", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kRotationPivot, "RotationPivot", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kScalingOffset, "ScalingOffset", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kScalingPivot, "ScalingPivot", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kTranslationActive, "TranslationActive", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMin, "TranslationMin", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kTranslationMax, "TranslationMax", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kTranslationMinX, "TranslationMinX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMinY, "TranslationMinY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMinZ, "TranslationMinZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMaxX, "TranslationMaxX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMaxY, "TranslationMaxY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kTranslationMaxZ, "TranslationMaxZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationOrder, "RotationOrder", "Enum", kEnum, 0, 0, 0, kRotationOrders},
    {P::kRotationSpaceForLimitOnly, "RotationSpaceForLimitOnly", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationStiffnessX, "RotationStiffnessX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kRotationStiffnessY, "RotationStiffnessY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kRotationStiffnessZ, "RotationStiffnessZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kAxisLen, "AxisLen", "Number", kNumber, 10.0, 0, 0, nullptr},
    {P::kPreRotation, "PreRotation", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kPostRotation, "PostRotation", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kRotationActive, "RotationActive", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMin, "RotationMin", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kRotationMax, "RotationMax", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kRotationMinX, "RotationMinX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMinY, "RotationMinY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMinZ, "RotationMinZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMaxX, "RotationMaxX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMaxY, "RotationMaxY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kRotationMaxZ, "RotationMaxZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kInheritType, "InheritType", "Enum", kEnum, 0, 0, 0, kInheritTypes},
    {P::kScalingActive, "ScalingActive", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMin, "ScalingMin", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kScalingMax, "ScalingMax", "Vector", kVector, 1, 1, 1, nullptr},
    {P::kScalingMinX, "ScalingMinX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMinY, "ScalingMinY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMinZ, "ScalingMinZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMaxX, "ScalingMaxX", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMaxY, "ScalingMaxY", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kScalingMaxZ, "ScalingMaxZ", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kGeometricTranslation, "GeometricTranslation", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kGeometricRotation, "GeometricRotation", "Vector", kVector, 0, 0, 0, nullptr},
    {P::kGeometricScaling, "GeometricScaling", "Vector", kVector, 1, 1, 1, nullptr},
    {P::kMinDampRangeX, "MinDampRangeX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMinDampRangeY, "MinDampRangeY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMinDampRangeZ, "MinDampRangeZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampRangeX, "MaxDampRangeX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampRangeY, "MaxDampRangeY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampRangeZ, "MaxDampRangeZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMinDampStrengthX, "MinDampStrengthX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMinDampStrengthY, "MinDampStrengthY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMinDampStrengthZ, "MinDampStrengthZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampStrengthX, "MaxDampStrengthX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampStrengthY, "MaxDampStrengthY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kMaxDampStrengthZ, "MaxDampStrengthZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kPreferedAngleX, "PreferedAngleX", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kPreferedAngleY, "PreferedAngleY", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kPreferedAngleZ, "PreferedAngleZ", "Number", kNumber, 0, 0, 0, nullptr},
    {P::kLookAtProperty, "LookAtProperty", "object", kReference, 0, 0, 0, nullptr},
    {P::kUpVectorProperty, "UpVectorProperty", "object", kReference, 0, 0, 0, nullptr},
    {P::kShow, "Show", "Bool", kBool, 1, 0, 0, nullptr},
    {P::kNegativePercentShapeSupport, "NegativePercentShapeSupport", "Bool", kBool, 1, 0, 0,
     nullptr},
    {P::kDefaultAttributeIndex, "DefaultAttributeIndex", "Integer", kInteger, -1, 0, 0, nullptr},
    {P::kFreeze, "Freeze", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kLODBox, "LODBox", "Bool", kBool, 0, 0, 0, nullptr},
    {P::kLclTranslation, "Lcl Translation", "Lcl Translation", kVector, 0, 0, 0, nullptr},
    {P::kLclRotation, "Lcl Rotation", "Lcl Rotation", kVector, 0, 0, 0, nullptr},
    {P::kLclScaling, "Lcl Scaling", "Lcl Scaling", kVector, 1, 1, 1, nullptr},
    {P::kVisibility, "Visibility", "Visibility", kNumber, 1.0, 0, 0, nullptr},
    {P::kVisibilityInheritance, "Visibility Inheritance", "Visibility Inheritance", kBool, 1, 0, 0,
     nullptr},
};
static_assert(sizeof(kProperties) / sizeof(kProperties[0]) == FbxNode::kPropertyCount);

constexpr bool SpecsFollowEnum() {
    for (int i = 0; i < FbxNode::kPropertyCount; ++i) {
        if (static_cast<int>(kProperties[i].which) != i) return false;
    }
    return true;
}
static_assert(SpecsFollowEnum());

// The transform properties animation drives; every other node property is
// only declared.
bool IsAnimatable(FbxNodeProperty which) {
    return which == P::kLclTranslation || which == P::kLclRotation || which == P::kLclScaling ||
           which == P::kVisibility;
}

// The default of a row as a value of its kind; null for references.
struct DefaultValue {
    std::uint8_t byte = 0;
    std::int32_t word = 0;
    double number = 0.0;
    FbxVec3 vector;

    const void* For(const PropertyRow& row) {
        switch (row.kind) {
            case FbxValueKind::kBool:
                byte = row.x != 0.0 ? 1 : 0;
                return &byte;
            case FbxValueKind::kInteger:
            case FbxValueKind::kEnum:
                word = static_cast<std::int32_t>(row.x);
                return &word;
            case FbxValueKind::kNumber:
                number = row.x;
                return &number;
            case FbxValueKind::kVector:
                vector = FbxVec3(row.x, row.y, row.z);
                return &vector;
            default:
                return nullptr;
        }
    }
};

FbxNodeAnimationHooks animationHooks;

}  // namespace

FbxNode::FbxNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

FbxNode::~FbxNode() {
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
    return index >= 0 && index < kPropertyCount ? kProperties[index].name : "";
}

void FbxNode::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    for (const PropertyRow& row : kProperties) {
        FbxPropertyRef& property = properties_[static_cast<int>(row.which)];
        if (row.kind == FbxValueKind::kReference) {
            // A reference holds no value: its default is having no source.
            bool created = false;
            property = FbxDeclareProperty(this, row.typeName, row.name, created);
            if (!property.IsUsable()) continue;
            if ((forceSet || created) && property.AskBeforeSet()) property.UnlinkAllSources();
            property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
            continue;
        }
        DefaultValue value;
        const std::uint32_t flags = IsAnimatable(row.which) ? FbxPropertyFlags::kAnimatable : 0;
        property = FbxBuildProperty(*this, row.typeName, row.name, forceSet, flags,
                                    value.For(row), row.kind);
        if (property.IsUsable()) property.AddEnumValues(row.enumTexts);
    }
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
    postTargetRotation_ = peer->postTargetRotation_;
    upTargetRotation_ = peer->upTargetRotation_;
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
    // A node that comes to live at this address later must not find this
    // node's evaluation.
    if (FbxAnimEvaluator* evaluator = FbxAnimEvaluator::OfScene(OwningScene())) {
        evaluator->ForgetNode(*this);
    }
    pendingChildNames_.DeleteOwnedStrings();
    FbxObject::TearDown(recursive);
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
        const FbxNode* child = FbxCastToNode(event.source->OwnerObject());
        const FbxNode* parent = FbxCastToNode(event.destination->OwnerObject());
        // Transform evaluation walks up to the root: a cycle would never
        // end. Both ends are asked; the parent's answer is enough.
        if (parent == this && child != nullptr && parent->HasAncestorOrSelf(child)) return false;
    }
    return FbxObject::OnConnectionEvent(event);
}

bool FbxNode::OnPropertyEvent(int eventType, const FbxPropertyRef& property) {
    if (eventType == kPropertyValueSet) {
        if (FbxAnimEvaluator* evaluator = FbxAnimEvaluator::OfScene(OwningScene())) {
            evaluator->InvalidateNode(*this);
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
