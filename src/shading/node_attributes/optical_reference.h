// The optical reference attribute: marks a node as the reference of optical
// markers. It carries nothing beyond the attribute's own "Color".
#pragma once

#include "scene/nodes/node_attribute.h"

namespace rezida {

class FbxOpticalReference : public FbxNodeAttribute {
public:
    FbxOpticalReference(FbxObjectManager* manager, const char* name)
        : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxOpticalReference* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxOpticalReference* CreateIn(FbxObject* container, const char* name);

    // The single item "Marker".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kOpticalReference; }
};

}  // namespace rezida
