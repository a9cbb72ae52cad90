/*
 * Builds the property set of a light from one constant table, kRows, which gives the name, type,
 * default and flags for each FbxLightProperty. BuildProperties walks the table, turns each row
 * into a property through BuildRow and keeps the handle in properties_ under the row's enumerator,
 * while PropertyName reads names straight from the table by index. Static assertions tie the
 * table's length and order to the enum. Textures are not table properties: ConnectTexture links
 * them to the root property as sources, and FirstTexture finds them there by class.
 */
#include "shading/light.h"

#include <cstdint>

#include "foundation/vector.h"
#include "object/class_table.h"
#include "object/object_criterion.h"
#include "object/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"
#include "shading/texture.h"

namespace rezida {
namespace {

using P = FbxLightProperty;

// Selects the C++ type that BuildRow hands to the property builder, since the table keeps its
// numbers as doubles. A new enumerator needs its own case there, or its rows end up with a
// default-constructed handle.
enum class Default { kEnum, kBool, kColor, kNumber, kText, kFloat };

// One property of the light. Only kColor reads all three numbers of value; the other numeric
// shapes read value[0], and kText reads none. enumItems is null except on enum rows.
struct Row {
    P which;
    const char* name;
    const char* typeName;
    Default shape;
    double value[3];
    bool animatable;
    const char* const* enumItems;
    // Limits are stored on every build, not only on the template's.
    bool limited;
};

// The item lists end in a null pointer because a row carries no item count. An enum row's default
// counts from 0, so the 0 of LightType is "Point Light".
constexpr const char* kLightTypes[] = {"Point Light", "Infinite Light", "Spot Light",
                                       "Area Light",  "Volume Light",   nullptr};
constexpr const char* kDecayTypes[] = {"None", "Linear", "Quadratic", "Cubic", nullptr};
constexpr const char* kAreaShapes[] = {"Rectangle", "Sphere", nullptr};

constexpr double kBarnDoorLimit = 90.0;

// A and _ fill the animatable column of kRows with true and false.
constexpr bool A = true;
constexpr bool _ = false;

// clang-format off
constexpr Row kRows[] = {
    {P::kLightType, "LightType", "Enum", Default::kEnum, {0}, _, kLightTypes, false},
    {P::kCastLightOnObject, "CastLightOnObject", "Bool", Default::kBool, {1}, _, nullptr, false},
    {P::kDrawVolumetricLight, "DrawVolumetricLight", "Bool", Default::kBool, {1}, _, nullptr, false},
    {P::kDrawGroundProjection, "DrawGroundProjection", "Bool", Default::kBool, {1}, _, nullptr, false},
    {P::kDrawFrontFacingVolumetricLight, "DrawFrontFacingVolumetricLight", "Bool", Default::kBool, {0}, _, nullptr, false},
    {P::kColor, "Color", "Color", Default::kColor, {1, 1, 1}, A, nullptr, false},
    {P::kIntensity, "Intensity", "Number", Default::kNumber, {100}, A, nullptr, false},
    {P::kInnerAngle, "InnerAngle", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kOuterAngle, "OuterAngle", "Number", Default::kNumber, {45}, A, nullptr, false},
    {P::kFog, "Fog", "Number", Default::kNumber, {50}, A, nullptr, false},
    {P::kDecayType, "DecayType", "Enum", Default::kEnum, {0}, _, kDecayTypes, false},
    {P::kDecayStart, "DecayStart", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kFileName, "FileName", "KString", Default::kText, {0}, _, nullptr, false},
    {P::kEnableNearAttenuation, "EnableNearAttenuation", "Bool", Default::kBool, {0}, _, nullptr, false},
    {P::kNearAttenuationStart, "NearAttenuationStart", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kNearAttenuationEnd, "NearAttenuationEnd", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kEnableFarAttenuation, "EnableFarAttenuation", "Bool", Default::kBool, {0}, _, nullptr, false},
    {P::kFarAttenuationStart, "FarAttenuationStart", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kFarAttenuationEnd, "FarAttenuationEnd", "Number", Default::kNumber, {0}, A, nullptr, false},
    {P::kCastShadows, "CastShadows", "Bool", Default::kBool, {0}, _, nullptr, false},
    {P::kShadowColor, "ShadowColor", "Color", Default::kColor, {0, 0, 0}, A, nullptr, false},
    {P::kAreaLightShape, "AreaLightShape", "Enum", Default::kEnum, {0}, _, kAreaShapes, false},
    {P::kLeftBarnDoor, "LeftBarnDoor", "Float", Default::kFloat, {20}, A, nullptr, true},
    {P::kRightBarnDoor, "RightBarnDoor", "Float", Default::kFloat, {20}, A, nullptr, true},
    {P::kTopBarnDoor, "TopBarnDoor", "Float", Default::kFloat, {20}, A, nullptr, true},
    {P::kBottomBarnDoor, "BottomBarnDoor", "Float", Default::kFloat, {20}, A, nullptr, true},
    {P::kEnableBarnDoor, "EnableBarnDoor", "Bool", Default::kBool, {0}, A, nullptr, false},
};
// clang-format on
static_assert(sizeof(kRows) / sizeof(kRows[0]) == FbxLight::kPropertyCount);

// PropertyName indexes kRows by enumerator, so row i has to describe enumerator i. If the first
// two rows were swapped, i = 0 would meet kCastLightOnObject, whose number is 1, and compilation
// would stop at the assertion below.
constexpr bool RowsInOrder() {
    for (int i = 0; i < FbxLight::kPropertyCount; ++i) {
        if (static_cast<int>(kRows[i].which) != i) return false;
    }
    return true;
}
static_assert(RowsInOrder(), "the rows follow FbxLightProperty");

// Converts the row's default to the type its value kind names and passes it by address. The
// pointed-to type and the FbxValueKind have to change together, because an address alone does not
// tell the builder how to read it.
FbxPropertyRef BuildRow(FbxObject& light, const Row& row, bool forceSet) {
    const std::uint32_t flags = row.animatable ? FbxPropertyFlags::kAnimatable : 0;
    switch (row.shape) {
        case Default::kEnum: {
            const std::int32_t value = static_cast<std::int32_t>(row.value[0]);
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &value,
                                    FbxValueKind::kEnum);
        }
        case Default::kBool: {
            const bool value = row.value[0] != 0.0;
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &value,
                                    FbxValueKind::kBool);
        }
        case Default::kColor: {
            const FbxVec3 value(row.value[0], row.value[1], row.value[2]);
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &value,
                                    FbxValueKind::kVector);
        }
        case Default::kNumber:
            // The table already holds a double, so the address of its own element serves without a
            // conversion.
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &row.value[0],
                                    FbxValueKind::kNumber);
        case Default::kText: {
            const FbxCharString value;
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &value,
                                    FbxValueKind::kKString);
        }
        case Default::kFloat: {
            const float value = static_cast<float>(row.value[0]);
            return FbxBuildProperty(light, row.typeName, row.name, forceSet, flags, &value,
                                    FbxValueKind::kFloat);
        }
    }
    // Reached only for a shape outside the enumerators, since each case returns.
    return FbxPropertyRef();
}

}  // namespace

FbxClassInfo* FbxLight::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Light); }

FbxClassInfo* FbxLight::ClassIdOf() const { return StaticClassId(); }

FbxLight* FbxLight::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLight>(manager, name);
}

FbxLight* FbxLight::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLight>(container, name);
}

// The name comes from the table, so it is available without a light object. An index below 0 or
// from kPropertyCount on gives null; kColor is 5 and gives "Color".
const char* FbxLight::PropertyName(FbxLightProperty which) noexcept {
    const int index = static_cast<int>(which);
    return index >= 0 && index < kPropertyCount ? kRows[index].name : nullptr;
}

// The base class builds its properties first, then the light's follow in table order.
void FbxLight::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    for (const Row& row : kRows) {
        FbxPropertyRef& handle = properties_[static_cast<int>(row.which)];
        handle = BuildRow(*this, row, forceSet);
        handle.AddEnumValues(row.enumItems);
        // Only the four barn door angles are limited, to -90 through 90; their default of 20 lies
        // inside.
        if (row.limited) handle.StoreRange(-kBarnDoorLimit, kBarnDoorLimit);
    }
}

FbxCharStringList FbxLight::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Light");
    return list;
}

bool FbxLight::ConnectTexture(FbxObject* texture) {
    if (texture == nullptr) return false;
    return RootProperty().LinkSourceObject(texture, 0);
}

// Index 0 counts only the sources that pass the criterion, so objects of other classes connected
// to the root do not hide a texture.
FbxObject* FbxLight::FirstTexture() const {
    return RootProperty().SourceObjectMatchingAt(
        FbxObjectCriterion::ClassIsA(FbxTexture::StaticClassId()), 0);
}

}  // namespace rezida
