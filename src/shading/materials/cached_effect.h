// The cached effect attribute: ties a node to a cache object (the first
// FbxCache source of the effect) with a category.
#pragma once

#include "object/properties/property_ref.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

class FbxCachedEffect : public FbxNodeAttribute {
public:
    FbxCachedEffect(FbxObjectManager* manager, const char* name)
        : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCachedEffect* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxCachedEffect* CreateIn(FbxObject* container, const char* name);

    // Names and property values of another effect, then its cache and
    // category.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // "Category", 3.
    void BuildProperties(bool forceSet) override;
    // "CachedEffect" while object flag 4 is set (objects of the writers),
    // else "Null".
    const char* SubTypeName() const override;
    // "Cached_Effect" or "Null", by the same flag.
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kCachedEffect; }

    const FbxPropertyRef& CategoryProperty() const noexcept { return category_; }
    int Category() const;
    // The first source that is an FbxCache; null when none is.
    FbxObject* Cache() const;
    // Writes the category; with a cache, the cache becomes the effect's only
    // cache source. The result is that of the connection (of the write
    // without a cache).
    bool SetCache(FbxObject* cache, int category);

private:
    FbxPropertyRef category_;
};

}  // namespace rezida
