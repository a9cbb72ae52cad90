// Display layers: exclusive collections (an object is in at most one display
// layer) with a colour and switches to show, freeze and draw as a box.
#pragma once

#include "object/properties/property_ref.h"
#include "scene/documents/collection.h"

namespace rezida {

class FbxDisplayLayer : public FbxCollectionExclusive {
public:
    FbxDisplayLayer(FbxObjectManager* manager, const char* name)
        : FbxCollectionExclusive(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxDisplayLayer* Create(FbxObjectManager* manager, const char* name);
    static FbxDisplayLayer* CreateIn(FbxObject* container, const char* name);

    // Properties, in declaration order.
    enum class Prop : int {
        kColor,   // colour, (0.8, 0.8, 0.8)
        kShow,    // bool, true
        kFreeze,  // bool, false
        kLODBox,  // bool, false: members drawn as their bounding boxes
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
