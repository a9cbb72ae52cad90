#include "scene/nodes/property_build.h"

#include "foundation/vector.h"
#include "object/object.h"
#include "object/value_kind.h"
#include "scene/documents/property_declare.h"

namespace rezida {

FbxPropertyRef FbxBuildProperty(FbxObject& object, const char* typeName, const char* name,
                                bool forceSet, std::uint32_t flags, const void* value,
                                std::int32_t kind) {
    bool created = false;
    const FbxPropertyRef property = FbxDeclareProperty(&object, typeName, name, created);
    if (!property.IsUsable()) return property;
    if (forceSet || created) {
        if (flags != 0) property.ChangeFlag(flags, true);
        if (value != nullptr) property.WriteValue(value, kind, false);
    }
    property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    return property;
}

FbxPropertyRef FbxAddVectorProperty(FbxObject& object, const char* name, const FbxVec3& value,
                                    bool forceSet, std::uint32_t flags, const char* typeName) {
    return FbxBuildProperty(object, typeName, name, forceSet, flags, &value, FbxValueKind::kVector);
}

FbxPropertyRef FbxAddNumberProperty(FbxObject& object, const char* name, double value,
                                    bool forceSet, std::uint32_t flags) {
    return FbxBuildProperty(object, "Number", name, forceSet, flags, &value, FbxValueKind::kNumber);
}

FbxPropertyRef FbxAddIntegerProperty(FbxObject& object, const char* name, int value, bool forceSet,
                                     std::uint32_t flags) {
    const std::int32_t stored = value;
    return FbxBuildProperty(object, "Integer", name, forceSet, flags, &stored,
                            FbxValueKind::kInteger);
}

}  // namespace rezida
