// The property builders' common step: a property of a registered data type
// added under an object's root property, or the existing one of that name.
#pragma once

#include "object/properties/property_ref.h"

namespace rezida {

class FbxObject;

// The property `name` of data type `typeName` under the object's root
// property; `created` tells whether it was made by this call. Invalid for an
// object without store.
FbxPropertyRef FbxDeclareProperty(FbxObject* object, const char* typeName, const char* name,
                                  bool& created);
// The same under another property (a compound).
FbxPropertyRef FbxDeclareChildProperty(const FbxPropertyRef& parent, const char* typeName,
                                       const char* name, bool& created);

}  // namespace rezida
