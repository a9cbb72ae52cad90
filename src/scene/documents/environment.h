// A lighting environment of a scene, whose whole content is the properties a
// file or a caller gives it.
#pragma once

#include "object/objects/object.h"

namespace rezida {

class FbxEnvironment : public FbxObject {
public:
    FbxEnvironment(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxEnvironment* Create(FbxObjectManager* manager, const char* name);
    static FbxEnvironment* CreateIn(FbxObject* container, const char* name);

    // The property "ProvidesLighting" (exact name) read as a bool; false
    // without it or when its value does not convert.
    bool ProvidesLighting() const;
};

}  // namespace rezida
