/*
 * Implements a marker attribute with five fixed properties and a set of extra ones that depends on
 * the marker's type. PropertiesOfType is the one table lookup that ties a type to its extra
 * properties, and SetMarkerType uses it to swap one set for the other. The extra properties have
 * no kept handles: they are looked up by name on each access, so removing them leaves no stale
 * member behind. The value getters and setters all go through TypedValue and SetTypedValue, which
 * check type_ before they look for the property.
 */
#include "shading/node_attributes/marker.h"

#include <cstring>
#include <iterator>
#include <span>

#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxMarkerProperty;
using K = FbxValueKind;

// The names are listed by enum value, so "Cube" is 0 and "Stick" is 9. Reordering them would
// change the meaning of stored values; the null entry has to stay last.
constexpr const char* kLooks[] = {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule", "Box",
                                  "Bone", "Circle",     "Square",      "Stick",  nullptr};

constexpr FbxPropertyRow kRows[] = {
    {P::kLook, "Look", "Enum", K::kEnum, {}, 0, kLooks},
    {P::kDrawLink, "DrawLink", "Bool", K::kBool, {1}},
    {P::kSize, "Size", "Number", K::kNumber, {100}},
    {P::kShowLabel, "ShowLabel", "Bool", K::kBool},
    {P::kIKPivot, "IKPivot", "Vector", K::kVector},
};
static_assert(std::size(kRows) == FbxMarker::kPropertyCount);
// Property reads a slot by enum value, so a row in the wrong place would hand out the handle of
// another property.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxMarkerProperty");

// These names are shared by the type tables and the accessors below; both sides must use the same
// constant, or a declared property would not be found again.
constexpr const char* kOcclusion = "Occlusion";
constexpr const char* kIKReachTranslation = "IK Reach Translation";
constexpr const char* kIKReachRotation = "IK Reach Rotation";
constexpr const char* kIKPull = "IK Pull";
constexpr const char* kIKPullHips = "IK Pull Hips";

// The properties only a marker of one type carries: (name, data type).
struct TypedProperty {
    const char* name;
    const char* typeName;
};
// The reach properties and the occlusion have data types of their own, while the pulls are plain
// numbers. SetMarkerType and SetTypedValue nevertheless write all of them as K::kNumber from a
// double.
constexpr TypedProperty kOpticalProperties[] = {{kOcclusion, "Occlusion"}};
constexpr TypedProperty kIKProperties[] = {
    {kIKReachTranslation, "IK Reach Translation"},
    {kIKReachRotation, "IK Reach Rotation"},
    {kIKPull, "Number"},
    {kIKPullHips, "Number"},
};

// The spans point at static tables and stay valid. A standard marker, an FK effector and an
// unknown type value get an empty span, so the loops in SetMarkerType do nothing for them.
std::span<const TypedProperty> PropertiesOfType(int type) {
    if (type == FbxMarker::kOptical) return kOpticalProperties;
    if (type == FbxMarker::kEffectorIK) return kIKProperties;
    return {};
}

}  // namespace

FbxClassInfo* FbxMarker::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Marker);
}

FbxClassInfo* FbxMarker::ClassIdOf() const { return StaticClassId(); }

FbxMarker* FbxMarker::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxMarker>(manager, name);
}

FbxMarker* FbxMarker::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxMarker>(container, name);
}

FbxObject& FbxMarker::CopyFromPeer(const FbxObject& other) {
    const auto* marker = dynamic_cast<const FbxMarker*>(&other);
    if (!IsOtherOfSameClass(other) || marker == nullptr) return *this;
    FbxNodeAttribute::CopyFromPeer(other);
    // The type is assigned directly, not through SetMarkerType, so this step neither removes nor
    // declares properties.
    type_ = marker->type_;
    return *this;
}

void FbxMarker::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

const char* FbxMarker::SubTypeName() const {
    switch (type_) {
        case kOptical:
            return "OpticalMarker";
        case kEffectorFK:
            return "FKEffector";
        case kEffectorIK:
            return "IKEffector";
        default:
            return "Marker";
    }
}

FbxCharStringList FbxMarker::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Marker");
    return list;
}

// Any integer is accepted as a type. Going from optical to IK effector removes "Occlusion"
// together with its value and then declares the four IK properties; going back starts "Occlusion"
// at 0 again.
void FbxMarker::SetMarkerType(int type) {
    if (type == type_) return;
    for (const TypedProperty& typed : PropertiesOfType(type_)) {
        FbxPropertyRef property = PropertyByName(typed.name, true);
        if (property.IsUsable()) (void)property.Remove();
    }
    for (const TypedProperty& typed : PropertiesOfType(type)) {
        bool created = false;
        const FbxPropertyRef property =
            FbxDeclareProperty(this, typed.typeName, typed.name, created);
        // Only a newly declared property is made animatable and set to 0. One that is already
        // there, as can happen after Reset, keeps its value and flags.
        if (!created) continue;
        (void)property.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
        const double zero = 0.0;
        (void)property.WriteValue(&zero, K::kNumber, true);
    }
    // Set last, because the first loop still needs the old type to know what to remove.
    type_ = type;
}

void FbxMarker::Reset() {
    ResetPropertiesToClassDefaults();
    SetColor(FbxRgba(1.0, 0.0, 0.0, 1.0));
    // Since the type changes without SetMarkerType, the old type's properties can still be found
    // by name, but TypedValue answers 0 for them and SetTypedValue ignores them until the type is
    // set again.
    type_ = kStandard;
}

// The property holds three components, so the alpha of the given colour is dropped; Color fills in
// 1.0 when reading.
void FbxMarker::SetColor(const FbxRgba& color) {
    const FbxVec3 value(color.Red(), color.Green(), color.Blue());
    (void)ColorProperty().WriteValue(&value, K::kVector, true);
}

FbxRgba FbxMarker::Color() const {
    const FbxVec3 value = ColorProperty().GetVec3();
    return FbxRgba(value.x(), value.y(), value.z(), 1.0);
}

FbxPropertyRef FbxMarker::OcclusionProperty() const { return PropertyByName(kOcclusion, true); }
FbxPropertyRef FbxMarker::IKReachTranslationProperty() const {
    return PropertyByName(kIKReachTranslation, true);
}
FbxPropertyRef FbxMarker::IKReachRotationProperty() const {
    return PropertyByName(kIKReachRotation, true);
}
FbxPropertyRef FbxMarker::IKPullProperty() const { return PropertyByName(kIKPull, true); }
FbxPropertyRef FbxMarker::IKPullHipsProperty() const { return PropertyByName(kIKPullHips, true); }

// A result of 0.0 can be a stored zero, a marker of another type or a missing property; a caller
// who must tell them apart has to check MarkerType and the property itself.
double FbxMarker::TypedValue(const char* name, int type) const {
    if (type_ != type) return 0.0;
    const FbxPropertyRef property = PropertyByName(name, true);
    return property.IsUsable() ? property.GetDouble() : 0.0;
}

// Never declares the property: the type has to be set with SetMarkerType before a value can be
// stored.
void FbxMarker::SetTypedValue(const char* name, int type, double value) {
    if (type_ != type) return;
    const FbxPropertyRef property = PropertyByName(name, true);
    if (property.IsUsable()) (void)property.WriteValue(&value, K::kNumber, true);
}

double FbxMarker::DefaultOcclusion() const { return TypedValue(kOcclusion, kOptical); }
void FbxMarker::SetDefaultOcclusion(double value) { SetTypedValue(kOcclusion, kOptical, value); }
double FbxMarker::DefaultIKReachTranslation() const {
    return TypedValue(kIKReachTranslation, kEffectorIK);
}
void FbxMarker::SetDefaultIKReachTranslation(double value) {
    SetTypedValue(kIKReachTranslation, kEffectorIK, value);
}
double FbxMarker::DefaultIKReachRotation() const {
    return TypedValue(kIKReachRotation, kEffectorIK);
}
void FbxMarker::SetDefaultIKReachRotation(double value) {
    SetTypedValue(kIKReachRotation, kEffectorIK, value);
}
double FbxMarker::DefaultIKPull() const { return TypedValue(kIKPull, kEffectorIK); }
void FbxMarker::SetDefaultIKPull(double value) { SetTypedValue(kIKPull, kEffectorIK, value); }
double FbxMarker::DefaultIKPullHips() const { return TypedValue(kIKPullHips, kEffectorIK); }
void FbxMarker::SetDefaultIKPullHips(double value) {
    SetTypedValue(kIKPullHips, kEffectorIK, value);
}

}  // namespace rezida
