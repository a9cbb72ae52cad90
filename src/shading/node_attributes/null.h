// The null attribute: a plain locator drawn as a cross, with a display size.
#pragma once

#include "object/properties/property_ref.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

enum class FbxNullProperty : int { kSize, kLook, kCount };

class FbxNull : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxNullProperty::kCount);
    // "Look" values.
    enum Look : int { kNone = 0, kCross = 1 };

    FbxNull(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNull* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxNull* CreateIn(FbxObject* container, const char* name);

    // Reset, then names and property values of another null.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // A null made from nothing starts reset.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // The single item "Null".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kNull; }

    const FbxPropertyRef& Property(FbxNullProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    // "Size" 100 and "Look" cross.
    void Reset();
    static constexpr double DefaultSize() noexcept { return 100.0; }

private:
    FbxPropertyRef properties_[kPropertyCount];
};

}  // namespace rezida
