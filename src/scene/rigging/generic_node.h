// A generic node: a named scene object with no transform, no attribute and no
// properties of its own, standing for the objects files store as
// "GenericNode" so that they survive reading with their names and the
// properties the file gives them.
#pragma once

#include "object/objects/object.h"

namespace rezida {

class FbxGenericNode : public FbxObject {
public:
    FbxGenericNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxGenericNode* Create(FbxObjectManager* manager, const char* name);
    static FbxGenericNode* CreateIn(FbxObject* container, const char* name);

    // The one text "GenericNode".
    FbxCharStringList TypeFlagList() const override;
};

}  // namespace rezida
