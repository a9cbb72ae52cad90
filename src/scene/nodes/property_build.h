// The step every class property builder takes for each of its properties.
#pragma once

#include <cstdint>

#include "object/property_ref.h"

namespace rezida {

class FbxObject;
class FbxVec3;

// Declares the property `name` of data type `typeName` under the object's
// root property, or finds it (the class template holds it for every object
// after the first). When the template is being built (`forceSet`) or the
// property is new, the `flags` bits are set on it and the default `value` of
// value kind `kind` is written without the equality check. In every case it
// is flagged as declared by its class. Invalid for an object without store.
FbxPropertyRef FbxBuildProperty(FbxObject& object, const char* typeName, const char* name,
                                bool forceSet, std::uint32_t flags, const void* value,
                                std::int32_t kind);

// The same for the common kinds: three doubles (data type "Vector" unless
// given), a double ("Number") and a 32-bit integer ("Integer").
FbxPropertyRef FbxAddVectorProperty(FbxObject& object, const char* name, const FbxVec3& value,
                                    bool forceSet, std::uint32_t flags,
                                    const char* typeName = "Vector");
FbxPropertyRef FbxAddNumberProperty(FbxObject& object, const char* name, double value,
                                    bool forceSet, std::uint32_t flags);
FbxPropertyRef FbxAddIntegerProperty(FbxObject& object, const char* name, int value, bool forceSet,
                                     std::uint32_t flags);

}  // namespace rezida
