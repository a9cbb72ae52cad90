/*
 * Implements an attribute that adds only its class identity, the two ways to create it and its
 * type flag to the base class; building, copying and storage setup are left to FbxNodeAttribute.
 */
#include "shading/node_attributes/optical_reference.h"

#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxOpticalReference::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::OpticalReference);
}

FbxClassInfo* FbxOpticalReference::ClassIdOf() const { return StaticClassId(); }

FbxOpticalReference* FbxOpticalReference::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxOpticalReference>(manager, name);
}

FbxOpticalReference* FbxOpticalReference::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxOpticalReference>(container, name);
}

FbxCharStringList FbxOpticalReference::TypeFlagList() const {
    FbxCharStringList list;
    // The same flag that FbxMarker gives, so this item alone does not tell the two classes apart.
    list.Append("Marker");
    return list;
}

}  // namespace rezida
