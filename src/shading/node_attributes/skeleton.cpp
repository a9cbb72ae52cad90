/*
 * Implements a skeleton attribute: a bone type, a size, a limb length and a colour, with flags
 * that record which of these were set explicitly. The type governs the colour: only limbs and limb
 * nodes accept one, and ApplyColorSaving marks the colour property as not saved for the other
 * types. SetSkeletonType must therefore come before SetLimbNodeColor. Reset brings type and flags
 * back to their start and is shared by InitStorage and CopyFromPeer.
 */
#include "shading/node_attributes/skeleton.h"

#include <iterator>

#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxSkeletonProperty;
using K = FbxValueKind;

constexpr FbxPropertyRow kRows[] = {
    {P::kSize, "Size", "Number", K::kNumber, {FbxSkeleton::DefaultSize()}},
    {P::kLimbLength, "LimbLength", "Number", K::kNumber, {FbxSkeleton::DefaultLimbLength()}},
};
static_assert(std::size(kRows) == FbxSkeleton::kPropertyCount);
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxSkeletonProperty");

// The one test for whether a type has a colour of its own; saving, setting, copying and the type
// flags all depend on it.
bool HasOwnColor(int type) { return type == FbxSkeleton::kLimb || type == FbxSkeleton::kLimbNode; }

}  // namespace

FbxClassInfo* FbxSkeleton::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Skeleton);
}

FbxClassInfo* FbxSkeleton::ClassIdOf() const { return StaticClassId(); }

FbxSkeleton* FbxSkeleton::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSkeleton>(manager, name);
}

FbxSkeleton* FbxSkeleton::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSkeleton>(container, name);
}

FbxObject& FbxSkeleton::CopyFromPeer(const FbxObject& other) {
    const auto* skeleton = dynamic_cast<const FbxSkeleton*>(&other);
    if (!IsOtherOfSameClass(other) || skeleton == nullptr) return *this;
    Reset(true);
    FbxNodeAttribute::CopyFromPeer(other);
    // The type has to be in place before the colour is copied below, since SetLimbNodeColor
    // refuses when type_ is a root or an effector.
    type_ = skeleton->type_;
    typeSet_ = true;
    (void)ApplyColorSaving(type_);
    sizeSet_ = true;
    if (skeleton->type_ == kLimb) {
        const double length = skeleton->Property(P::kLimbLength).GetDouble();
        (void)Property(P::kLimbLength).WriteValue(&length, K::kNumber, true);
        limbLengthSet_ = true;
    }
    if (HasOwnColor(skeleton->type_)) {
        const FbxRgba color = skeleton->LimbNodeColor();
        (void)SetLimbNodeColor(FbxVec3(color.Red(), color.Green(), color.Blue()));
    }
    // These flags are taken over last, because SetLimbNodeColor has just set limbNodeColorSet_ to
    // true even if the other skeleton's colour was never set explicitly.
    limbLengthSet_ = skeleton->limbLengthSet_;
    sizeSet_ = skeleton->sizeSet_;
    limbNodeColorSet_ = skeleton->limbNodeColorSet_;
    return *this;
}

bool FbxSkeleton::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxNodeAttribute::InitStorage(cloneSource);
    // For a clone only the type and the flags go back to their start; the property values are left
    // alone.
    Reset(cloneSource == nullptr);
    return result;
}

void FbxSkeleton::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
    (void)Property(P::kLimbLength).ChangeFlag(FbxPropertyFlags::kHidden, true);
}

const char* FbxSkeleton::SubTypeName() const {
    switch (type_) {
        case kRoot:
        // An effector shares the name of a root, so the two cannot be told apart by this text.
        case kEffector:
            return "Root";
        case kLimb:
            return "Limb";
        case kLimbNode:
            return "LimbNode";
        default:
            return "";
    }
}

FbxCharStringList FbxSkeleton::TypeFlagList() const {
    FbxCharStringList list;
    if (HasOwnColor(type_)) {
        list.Append("Skeleton");
    } else if (type_ == kRoot || type_ == kEffector) {
        list.Append("Null");
        list.Append("Skeleton");
        list.Append("Root");
    }
    // For a type value outside the four known ones the list stays empty.
    return list;
}

// The flag is the reverse of HasOwnColor: kLimb gives true, so kNotSaved is cleared and the colour
// is saved; kRoot gives false, so it is set.
bool FbxSkeleton::ApplyColorSaving(int type) {
    return ColorProperty().ChangeFlag(FbxPropertyFlags::kNotSaved, !HasOwnColor(type));
}

// The result is that of the flag change only; the type is stored in either case and is not checked
// against the known values.
bool FbxSkeleton::SetSkeletonType(int type) {
    type_ = type;
    typeSet_ = true;
    return ApplyColorSaving(type);
}

bool FbxSkeleton::SetLimbNodeColor(const FbxVec3& color) {
    if (!HasOwnColor(type_)) return false;
    (void)ColorProperty().WriteValue(&color, K::kVector, true);
    limbNodeColorSet_ = true;
    return true;
}

FbxRgba FbxSkeleton::LimbNodeColor() const {
    const FbxVec3 value = ColorProperty().GetVec3();
    return FbxRgba(value.x(), value.y(), value.z(), 1.0);
}

// Decided by the place in the scene, not by type_: a limb whose parent node has no skeleton
// attribute counts as a root too. Only the first node carrying the attribute is looked at, and an
// attribute without a node is no root.
bool FbxSkeleton::IsSkeletonRoot() const {
    const FbxNode* node = NodeAt(0);
    if (node == nullptr) return false;
    const FbxNode* parent = node->Parent();
    if (parent == nullptr) return true;
    const FbxNodeAttribute* attribute = parent->NodeAttribute();
    const bool parentIsBone = attribute != nullptr &&
                              attribute->AttributeKind() == FbxAttributeKind::kSkeleton &&
                              dynamic_cast<const FbxSkeleton*>(attribute) != nullptr;
    return !parentIsBone;
}

// With writeDefaults false, no property or property flag is touched. The colour is written
// directly, because SetLimbNodeColor would refuse it for the kRoot type set just before.
void FbxSkeleton::Reset(bool writeDefaults) {
    type_ = kRoot;
    if (writeDefaults) {
        const FbxRgba color = DefaultLimbNodeColor();
        const FbxVec3 colorValue(color.Red(), color.Green(), color.Blue());
        (void)ColorProperty().WriteValue(&colorValue, K::kVector, true);
        (void)ApplyColorSaving(kRoot);
        const double size = DefaultSize();
        const double length = DefaultLimbLength();
        (void)Property(P::kSize).WriteValue(&size, K::kNumber, true);
        (void)Property(P::kLimbLength).WriteValue(&length, K::kNumber, true);
    }
    limbLengthSet_ = false;
    sizeSet_ = false;
    limbNodeColorSet_ = false;
    typeSet_ = false;
}

}  // namespace rezida
