#include "scene/documents/property_declare.h"

#include "object/values/value_type.h"

namespace rezida {

FbxPropertyRef FbxDeclareChildProperty(const FbxPropertyRef& parent, const char* typeName,
                                       const char* name, bool& created) {
    created = false;
    if (!parent.IsUsable()) return FbxPropertyRef();
    // Only a new property needs its data type, and no label: a property
    // without one reads its label as "".
    const FbxPropertyRef existing = parent.ChildByName(name, true);
    if (existing.IsUsable()) return existing;
    const FbxPropertyRef property =
        parent.AppendChild(FbxValueTypeRegistry::ByName(typeName), name, nullptr, false);
    created = property.IsUsable();
    return property;
}

FbxPropertyRef FbxDeclareProperty(FbxObject* object, const char* typeName, const char* name,
                                  bool& created) {
    return FbxDeclareChildProperty(FbxPropertyRef::RootOf(object), typeName, name, created);
}

}  // namespace rezida
