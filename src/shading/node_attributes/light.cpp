/*
 * Describes a light as a table of properties and builds them from it, after those of the node
 * attribute. The same table answers name lookups without needing a light. Textures are not kept in
 * a member: they are source objects connected to the root property, added by ConnectTexture and
 * found again by FirstTexture through a class filter.
 */
#include "shading/node_attributes/light.h"

#include <cstdint>
#include <iterator>

#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

using P = FbxLightProperty;
using K = FbxValueKind;

// The rows pass these arrays without a length, so each list has to end with a null entry.
// Inserting a string in the middle would shift the entries after it and change what already stored
// values mean.
constexpr const char* kLightTypes[] = {"Point Light", "Infinite Light", "Spot Light",
                                       "Area Light",  "Volume Light",   nullptr};
constexpr const char* kDecayTypes[] = {"None", "Linear", "Quadratic", "Cubic", nullptr};
constexpr const char* kAreaShapes[] = {"Rectangle", "Sphere", nullptr};

// Shared by the four barn door angles, whose default of 20 lies inside it. No other row carries
// limits.
constexpr FbxRowRange kBarnDoorLimits = FbxRowLimits(-90.0, 90.0);

// Set on the numbers, the colors and the barn door angles. Among the switches only EnableBarnDoor
// has it; the enums and the file name do not.
constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kLightType, "LightType", "Enum", K::kEnum, {}, 0, kLightTypes},
    {P::kCastLightOnObject, "CastLightOnObject", "Bool", K::kBool, {1}},
    {P::kDrawVolumetricLight, "DrawVolumetricLight", "Bool", K::kBool, {1}},
    {P::kDrawGroundProjection, "DrawGroundProjection", "Bool", K::kBool, {1}},
    {P::kDrawFrontFacingVolumetricLight, "DrawFrontFacingVolumetricLight", "Bool", K::kBool},
    {P::kColor, "Color", "Color", K::kVector, {1, 1, 1}, A},
    {P::kIntensity, "Intensity", "Number", K::kNumber, {100}, A},
    {P::kInnerAngle, "InnerAngle", "Number", K::kNumber, {}, A},
    {P::kOuterAngle, "OuterAngle", "Number", K::kNumber, {45}, A},
    {P::kFog, "Fog", "Number", K::kNumber, {50}, A},
    {P::kDecayType, "DecayType", "Enum", K::kEnum, {}, 0, kDecayTypes},
    {P::kDecayStart, "DecayStart", "Number", K::kNumber, {}, A},
    {P::kFileName, "FileName", "KString", K::kKString},
    {P::kEnableNearAttenuation, "EnableNearAttenuation", "Bool", K::kBool},
    {P::kNearAttenuationStart, "NearAttenuationStart", "Number", K::kNumber, {}, A},
    {P::kNearAttenuationEnd, "NearAttenuationEnd", "Number", K::kNumber, {}, A},
    {P::kEnableFarAttenuation, "EnableFarAttenuation", "Bool", K::kBool},
    {P::kFarAttenuationStart, "FarAttenuationStart", "Number", K::kNumber, {}, A},
    {P::kFarAttenuationEnd, "FarAttenuationEnd", "Number", K::kNumber, {}, A},
    {P::kCastShadows, "CastShadows", "Bool", K::kBool},
    {P::kShadowColor, "ShadowColor", "Color", K::kVector, {}, A},
    {P::kAreaLightShape, "AreaLightShape", "Enum", K::kEnum, {}, 0, kAreaShapes},
    {P::kLeftBarnDoor, "LeftBarnDoor", "Float", K::kFloat, {20}, A, nullptr, kBarnDoorLimits},
    {P::kRightBarnDoor, "RightBarnDoor", "Float", K::kFloat, {20}, A, nullptr, kBarnDoorLimits},
    {P::kTopBarnDoor, "TopBarnDoor", "Float", K::kFloat, {20}, A, nullptr, kBarnDoorLimits},
    {P::kBottomBarnDoor, "BottomBarnDoor", "Float", K::kFloat, {20}, A, nullptr, kBarnDoorLimits},
    {P::kEnableBarnDoor, "EnableBarnDoor", "Bool", K::kBool, {}, A},
};
// clang-format on
static_assert(std::size(kRows) == FbxLight::kPropertyCount);
// Both PropertyName and the filled properties_ array are indexed by the enum value, so row order
// is part of the contract. A new property needs its enum entry and its row at the same position.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxLightProperty");

}  // namespace

FbxClassInfo* FbxLight::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Light); }

FbxClassInfo* FbxLight::ClassIdOf() const { return StaticClassId(); }

FbxLight* FbxLight::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLight>(manager, name);
}

FbxLight* FbxLight::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLight>(container, name);
}

// Reads the static table, so it works before any light exists. The range test covers values cast
// from integers: 5 gives "Color", while -1 and 27, the number of rows, give null.
const char* FbxLight::PropertyName(FbxLightProperty which) noexcept {
    const int index = static_cast<int>(which);
    return index >= 0 && index < kPropertyCount ? kRows[index].name : nullptr;
}

// The node attribute's properties are built first, then the rows in table order, and the resulting
// references are kept in properties_.
void FbxLight::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

FbxCharStringList FbxLight::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Light");
    return list;
}

// Only null is turned away here; the type of the object is not tested. The connection goes to the
// root property, that is to the light as a whole and not to a single value such as its color.
bool FbxLight::ConnectTexture(FbxObject* texture) {
    if (texture == nullptr) return false;
    return RootProperty().LinkSourceObject(texture, 0);
}

// Other objects may be connected to the root property too, so the filter is applied before
// counting: index 0 means the first texture, not the first source. If a non-texture was connected
// ahead of it, that one is passed over.
FbxObject* FbxLight::FirstTexture() const {
    return RootProperty().SourceObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxTexture::StaticClassId()), 0);
}

}  // namespace rezida
