// Parts that belong to one owner at a time (a skin or blend shape to its
// geometry, a channel to its blend shape, a target shape to its channel) are
// sources of the owner's root property; the owner is the part's first
// destination of the owner's class.
#pragma once

#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// The part's first destination of the class, or null.
inline FbxObject* FbxOwnerOf(const FbxObject& part, FbxClassInfo* ownerClass) {
    return part.RootProperty().DestinationObjectOfClassAt(ownerClass, 0);
}

// Moves the part from its owner to the given one (null: to none). True at
// once when that already is its owner; else the result of the connection
// (true for null).
inline bool FbxMoveToOwner(FbxObject& part, FbxClassInfo* ownerClass, FbxObject* owner) {
    FbxObject* current = FbxOwnerOf(part, ownerClass);
    if (current == owner) return true;
    if (current != nullptr) (void)current->RootProperty().UnlinkSourceObject(&part);
    if (owner == nullptr) return true;
    return owner->RootProperty().LinkSourceObject(&part, 0);
}

}  // namespace rezida
