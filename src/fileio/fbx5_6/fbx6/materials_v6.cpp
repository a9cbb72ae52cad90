// "Material", "Texture" and "LayeredTexture" sections of FBX 6 files.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/shading_fields.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"

namespace rezida {

// The shading model comes from the caller when it gave one, otherwise from the "ShadingModel"
// field, otherwise it is "Phong". The result is null when there is no manager or the material
// could not be made; in the latter case the property block is not read.
FbxObject* FbxReaderV6::ReadMaterial(const char* name, const char* shadingModel,
                                     FbxObject* source) {
    FbxObjectManager* manager = Manager();
    if (manager == nullptr) return nullptr;
    const int version = codec_->ReadIntField("Version", 100);
    const FbxCharString model(shadingModel != nullptr && shadingModel[0] != '\0'
                                  ? FbxCharString(shadingModel)
                                  : FbxCharString(codec_->ReadStringField("ShadingModel", "Phong")));
    FbxObject* material = FbxMakeSurfaceMaterial(*manager, name, model, model.Text(), source, false);
    if (material == nullptr) return nullptr;
    (void)ApplyPropertyTemplate(material);
    // Touched only when the material has such a property. The integer becomes a flag, so 0 gives
    // false and 2 gives true.
    const FbxPropertyRef multiLayer = material->PropertyByName("MultiLayer");
    if (multiLayer.IsUsable()) (void)multiLayer.SetBool(codec_->ReadIntField("MultiLayer", 0) != 0);
    (void)ReadObjectPropertyBlock(material, *codec_, true);
    // Has to follow the property block, since it works on the values the block stored. A section
    // without "Version" counts as 100 and is converted; 101 is converted too, 102 is not.
    if (version < 102) FbxConvertOlderMaterial(*material);
    return material;
}

// A file texture takes its names before the property block and its mapping after it, and reports
// true whatever the block returned. Any other object gets the property block only.
bool FbxReaderV6::ReadTexture(FbxObject* object) {
    auto* texture = dynamic_cast<FbxFileTexture*>(object);
    if (texture == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    FbxReadTextureNames(*codec_, AttachedSettings(), *texture);
    (void)ReadObjectPropertyBlock(texture, *codec_, true);
    FbxReadTextureMapping(*codec_, *texture);
    return true;
}

bool FbxReaderV6::ReadLayeredTexture(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    if (auto* texture = dynamic_cast<FbxLayeredTexture*>(object)) FbxReadBlendModes(*codec_, *texture);
    return ReadObjectPropertyBlock(object, *codec_, true);
}

}  // namespace rezida
