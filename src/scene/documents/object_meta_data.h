// User metadata attached to objects: one object per metadata record of a
// file, carrying the properties the file lists and nothing of its own.
#pragma once

#include "object/objects/object.h"

namespace rezida {

class FbxObjectMetaData : public FbxObject {
public:
    FbxObjectMetaData(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxObjectMetaData* Create(FbxObjectManager* manager, const char* name);
    static FbxObjectMetaData* CreateIn(FbxObject* container, const char* name);
};

}  // namespace rezida
