// A record that a scene refers to another scene file: which file, the name
// space and node its content hangs under, its depth in a chain of
// references, whether it is loaded or locked, and its part in a set of
// interchangeable proxies. Only properties: the referenced file is never
// opened here.
#pragma once

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxSceneReference : public FbxObject {
public:
    FbxSceneReference(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSceneReference* Create(FbxObjectManager* manager, const char* name);
    static FbxSceneReference* CreateIn(FbxObject* container, const char* name);

    // Properties, in declaration order.
    enum class Prop : int {
        kReferenceFilePath,   // text: the referenced scene file
        kReferenceNameSpace,  // text: name space of its content
        kReferenceNodeName,   // text: the node that carries it
        kReferenceDepth,      // integer: depth in a chain of references
        kIsLoaded,            // bool
        kIsLocked,            // bool: locked against edits
        kIsOriginalProxy,     // bool: the proxy set was made from it
        kIsActiveProxy,       // bool: the one in use in its proxy set
        kProxyManagerName,    // text: the proxy set's manager
        kProxyTag,            // text: its tag within the proxy set
        kCount,
    };

    void BuildProperties(bool forceSet) override;

    const FbxPropertyRef& Property(Prop which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

private:
    FbxPropertyRef properties_[static_cast<int>(Prop::kCount)];
};

}  // namespace rezida
