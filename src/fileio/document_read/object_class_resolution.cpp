#include "fileio/document_read/object_class_resolution.h"

#include <cstring>

#include "foundation/strings/char_string.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"

namespace rezida {

FbxClassInfo* FbxResolveClassForType(FbxObjectManager& manager, const char* typeName,
                                     const char* subtype, FbxClassInfo* parent) {
    static const struct {
        const char* typeName;
        const char* className;
    } kDefinitionClasses[] = {
        {"RUvaProceduralGeometry", "ZIVUProceduralGeometryDefinition"},
        {"RUvaEnvironment", "ZIVUEnvironmentDefinition"},
        {"RUvaSwatchScene", "ZIVUSwatchSceneDefinition"},
    };
    if (typeName == nullptr) typeName = "";
    if (subtype == nullptr) subtype = "";
    for (const auto& entry : kDefinitionClasses) {
        if (std::strcmp(typeName, entry.typeName) != 0) continue;
        if (FbxClassInfo* found = manager.ClassByName(entry.className)) return found;
    }
    if (FbxClassInfo* found = manager.ClassByTypeName(typeName, subtype)) return found;
    if (subtype[0] != '\0') {
        if (FbxClassInfo* found = manager.ClassByName(subtype)) return found;
    }
    if (typeName[0] != '\0') {
        if (FbxClassInfo* found = manager.ClassByName(typeName)) return found;
    }
    if (parent == nullptr) return nullptr;
    const FbxCharString className = FbxCharString(typeName).ConcatChar('_').ConcatText(subtype);
    return manager.AddClass(className.Text(), parent, FbxClassInfo::Allocator(parent), typeName,
                            subtype);
}

FbxClassInfo* FbxResolveObjectClass(const char* typeName, const char* subtype,
                                    FbxObjectManager& manager) {
    return FbxResolveClassForType(manager, typeName, subtype,
                                  FbxClassTable::Id(FbxClassSlot::Object));
}

FbxClassInfo* FbxResolveGeometryClass(const char* typeName, const char* subtype,
                                      FbxObjectManager& manager) {
    return FbxResolveClassForType(manager, typeName, subtype,
                                  FbxClassTable::Id(FbxClassSlot::Geometry));
}

FbxClassInfo* FbxResolveDeformerClass(const char* typeName, const char* subtype,
                                      FbxObjectManager& manager) {
    return FbxResolveClassForType(manager, typeName, subtype,
                                  FbxClassTable::Id(FbxClassSlot::Deformer));
}

FbxClassInfo* FbxResolveConstraintClass(const char* typeName, const char* subtype,
                                        FbxObjectManager& manager) {
    return FbxResolveClassForType(manager, typeName, subtype,
                                  FbxClassTable::Id(FbxClassSlot::Constraint));
}

}  // namespace rezida
