// The marker attribute: a motion-capture or rigging marker. Its type decides
// which extra properties it carries: an optical marker an occlusion value, an
// IK effector two reach and two pull values. Those properties come and go
// with SetMarkerType.
#pragma once

#include "object/properties/property_ref.h"
#include "object/values/rgba.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

enum class FbxMarkerProperty : int { kLook, kDrawLink, kSize, kShowLabel, kIKPivot, kCount };

class FbxMarker : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxMarkerProperty::kCount);
    enum Type : int { kStandard = 0, kOptical = 1, kEffectorFK = 2, kEffectorIK = 3 };

    FbxMarker(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxMarker* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxMarker* CreateIn(FbxObject* container, const char* name);

    // Names and property values of another marker, then its type.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    void BuildProperties(bool forceSet) override;
    // "Marker", "OpticalMarker", "FKEffector" or "IKEffector" by type
    // ("Marker" for any other value).
    const char* SubTypeName() const override;
    // The single item "Marker".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kMarker; }

    const FbxPropertyRef& Property(FbxMarkerProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    int MarkerType() const noexcept { return type_; }
    // Removes the properties of the current type and adds those of the new
    // one (animatable, 0); nothing when the type does not change.
    void SetMarkerType(int type);
    // The class defaults on every property, "Color" red and type 0; the
    // type's own properties stay.
    void Reset();

    // "Color", written as red, green and blue; read with alpha 1, clamped.
    void SetColor(const FbxRgba& color);
    FbxRgba Color() const;

    // The type's own properties; invalid while the marker has none.
    FbxPropertyRef OcclusionProperty() const;
    FbxPropertyRef IKReachTranslationProperty() const;
    FbxPropertyRef IKReachRotationProperty() const;
    FbxPropertyRef IKPullProperty() const;
    FbxPropertyRef IKPullHipsProperty() const;

    // Their values: 0, and a setter that does nothing, while the type is not
    // theirs or the property is missing.
    double DefaultOcclusion() const;
    void SetDefaultOcclusion(double value);
    double DefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double value);
    double DefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double value);
    double DefaultIKPull() const;
    void SetDefaultIKPull(double value);
    double DefaultIKPullHips() const;
    void SetDefaultIKPullHips(double value);

private:
    double TypedValue(const char* name, int type) const;
    void SetTypedValue(const char* name, int type, double value);

    FbxPropertyRef properties_[kPropertyCount];
    int type_ = kStandard;
};

}  // namespace rezida
