// Material records: a material's name and the file names of the textures
// its CGFX implementation binds to five known material properties.
#include <cstring>

#include "api/model.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/texture.h"

namespace rezida {
namespace {

// The bound property paths, in the order of the record's texture fields.
constexpr const char* kTexturePaths[] = {
    "Maya|DiffuseTexture", "Maya|NormalTexture", "Maya|SpecularTexture",
    "Maya|FalloffTexture", "Maya|ReflectionMapTexture",
};

const char** TextureField(RezidaMaterial& record, int which) {
    switch (which) {
        case 0:
            return &record.diffuseTexture;
        case 1:
            return &record.normalTexture;
        case 2:
            return &record.specularTexture;
        case 3:
            return &record.falloffTexture;
        default:
            return &record.reflectionTexture;
    }
}

// The text after the last forward slash; the whole text without one. The
// back slash is no separator here.
const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

std::int32_t rezidaBuildMaterialRecord(RezidaModel* handle, FbxObject* material,
                                       RezidaMaterial* record) {
    if (record == nullptr) return rezidaRecord(handle, REZIDA_NULL_MATERIAL_RECORD);
    record->name = material->NameText();
    FbxImplementation* implementation = FindShaderImplementation(material, "ImplementationCGFX");
    if (implementation == nullptr) return rezidaRecord(handle, REZIDA_NO_CGFX_IMPLEMENTATION);
    FbxBindingTable* table = implementation->RootTable();
    if (table == nullptr) return rezidaRecord(handle, REZIDA_NO_ROOT_BINDING_TABLE);

    const FbxObjectCriterion isTexture = FbxObjectCriterion::ClassIsA(FbxTexture::StaticClassId());
    const FbxObjectCriterion isFileTexture =
        FbxObjectCriterion::ClassIsA(FbxFileTexture::StaticClassId());
    for (int i = 0; i < table->EntryCount(); ++i) {
        const FbxBindingEntry* entry = table->EntryAt(i);
        const char* source = entry != nullptr ? entry->Source() : nullptr;
        if (source == nullptr) continue;
        const FbxPropertyRef property = material->PropertyByPath(source, true);
        if (!property.IsUsable() || property.CountSourceObjectsMatching(isTexture) == 0) continue;
        int field = -1;
        for (int k = 0; k < 5 && field < 0; ++k) {
            if (std::strcmp(source, kTexturePaths[k]) == 0) field = k;
        }
        // When several file textures hang on the property, the last one wins.
        const int textures = property.CountSourceObjectsMatching(isFileTexture);
        for (int k = 0; k < textures; ++k) {
            auto* texture =
                dynamic_cast<FbxFileTexture*>(property.SourceObjectMatchingAt(isFileTexture, k));
            if (texture == nullptr || field < 0) continue;
            *TextureField(*record, field) = BaseName(texture->FileName());
        }
    }
    return 0;
}

}  // namespace rezida
