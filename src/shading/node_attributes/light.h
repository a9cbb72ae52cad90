// The node attribute that makes a node a light source. Everything about the
// light is a class-built property: type, display switches, colour and
// intensity, spot cone, fog, decay, gobo file name, attenuation, shadows,
// area shape and barn doors. A video connected to a light writes its path
// into "FileName".
#pragma once

#include "object/properties/property_ref.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

// The light's properties, in the order the class builds them.
enum class FbxLightProperty : int {
    kLightType,
    kCastLightOnObject,
    kDrawVolumetricLight,
    kDrawGroundProjection,
    kDrawFrontFacingVolumetricLight,
    kColor,
    kIntensity,
    kInnerAngle,
    kOuterAngle,
    kFog,
    kDecayType,
    kDecayStart,
    kFileName,
    kEnableNearAttenuation,
    kNearAttenuationStart,
    kNearAttenuationEnd,
    kEnableFarAttenuation,
    kFarAttenuationStart,
    kFarAttenuationEnd,
    kCastShadows,
    kShadowColor,
    kAreaLightShape,
    kLeftBarnDoor,
    kRightBarnDoor,
    kTopBarnDoor,
    kBottomBarnDoor,
    kEnableBarnDoor,
    kCount,
};

class FbxLight : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxLightProperty::kCount);

    // "LightType" values.
    enum LightType : int { kPoint = 0, kDirectional = 1, kSpot = 2, kArea = 3, kVolume = 4 };
    // "DecayType" values.
    enum DecayType : int { kNoDecay = 0, kLinear = 1, kQuadratic = 2, kCubic = 3 };

    FbxLight(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLight* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxLight* CreateIn(FbxObject* container, const char* name);

    // The attribute's "Color" is declared again: the template makes it
    // animatable and white, and both handles name one property.
    void BuildProperties(bool forceSet) override;
    // The single item "Light".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kLight; }

    const FbxPropertyRef& Property(FbxLightProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    // The property's name as the class declares it.
    static const char* PropertyName(FbxLightProperty which) noexcept;

    // Connects the object as a source of the light; false for null or a
    // refused connection.
    bool ConnectTexture(FbxObject* texture);
    // The first texture source; null without one.
    FbxObject* FirstTexture() const;

private:
    FbxPropertyRef properties_[kPropertyCount];
};

}  // namespace rezida
