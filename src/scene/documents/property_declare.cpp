#include "scene/documents/property_declare.h"

#include "object/values/value_type.h"

namespace rezida {

FbxPropertyRef FbxDeclareChildProperty(const FbxPropertyRef& parent, const char* typeName,
                                       const char* name, bool& created) {
    created = false;
    if (!parent.IsUsable()) return FbxPropertyRef();
    bool found = false;
    const FbxPropertyRef property =
        parent.AppendChild(FbxValueTypeRegistry::ByName(typeName), name, "", true, &found);
    created = property.IsUsable() && !found;
    return property;
}

FbxPropertyRef FbxDeclareProperty(FbxObject* object, const char* typeName, const char* name,
                                  bool& created) {
    return FbxDeclareChildProperty(FbxPropertyRef::RootOf(object), typeName, name, created);
}

}  // namespace rezida
