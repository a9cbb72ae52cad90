// Materials, textures and videos of FBX 5 files. The newer layout keeps them
// as objects of "Objects"; the older one writes materials and textures as
// fields of each model's geometry and has no video objects (its clips are
// in the "Media" section, media_v5.cpp). Every FBX 5 material is a Phong
// one whatever shading model it names.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/shading_fields.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "geometry/layer_container.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/layers/material_channel.h"
#include "object/classes/class_info.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "shading/materials/surface_material.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/texture.h"
#include "shading/textures/video.h"

namespace rezida {

namespace {

constexpr const char kMaterialOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Material";
constexpr const char kTextureOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";

// Writers before version 3000 kept the exponent scaled by 1.28.
constexpr int kUnscaledShininessVersion = 3000;
constexpr double kOlderShininessScale = 1.28;

// The position of the field's text among the tokens; 0 for any other text
// and for a missing field.
template <std::size_t N>
int TokenField(FbxFileCodec& codec, const char* field, const char* const (&tokens)[N]) {
    const char* text = codec.ReadStringField(field, "");
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(text, tokens[i]) == 0) return static_cast<int>(i);
    }
    return 0;
}

// In the order of FbxTextureMappingType.
constexpr const char* kMappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical",
                                         "Box",  "Face",   "UV",        "Environment"};
constexpr const char* kPlanarNormals[] = {"X", "Y", "Z"};
constexpr const char* kTextureUses[] = {"Standard",           "ShadowMap",
                                        "LightMap",           "SphericalReflexionMap",
                                        "SphereReflexionMap", "BumpNormalMap"};

// The field's values; false, with the values untouched, when it is absent.
bool ReadDoubles(FbxFileCodec& codec, const char* field, double* values, int count) {
    if (!codec.BeginField(field)) return false;
    codec.ReadNextDoubles(values, count);
    codec.EndField();
    return true;
}

void SetShadingModel(FbxFileCodec& codec, const FbxObject& material) {
    const FbxCharString model(codec.ReadStringField("ShadingModel", "phong"));
    (void)material.PropertyByName("ShadingModel").SetString(model.LowerCopy());
}

// The colours and numbers an older-layout material block holds.
void ReadOlderMaterialFields(FbxFileCodec& codec, const FbxObject& material) {
    const FbxVec3 white(1.0, 1.0, 1.0);
    // Older-layout blocks name the colours as older materials' properties.
    for (const FbxOlderColour& row : kFbxOlderColours) {
        double rgb[3];
        if (!ReadDoubles(codec, row.older, rgb, 3)) continue;
        (void)material.PropertyByName(row.colour).SetVec3(FbxVec3(rgb[0], rgb[1], rgb[2]));
        (void)material.PropertyByName(row.factor).SetDouble(1.0);
    }
    double value = 0.0;
    if (ReadDoubles(codec, "Shininess", &value, 1)) {
        if (codec.CurrentSectionVersion() < kUnscaledShininessVersion)
            value /= kOlderShininessScale;
        (void)material.PropertyByName("ShininessExponent").SetDouble(value);
    }
    if (ReadDoubles(codec, "Reflectivity", &value, 1)) {
        (void)material.PropertyByName("ReflectionFactor").SetDouble(value);
        (void)material.PropertyByName("ReflectionColor").SetVec3(white);
    }
    if (ReadDoubles(codec, "Alpha", &value, 1)) {
        (void)material.PropertyByName("TransparentColor").SetVec3(white);
        (void)material.PropertyByName("TransparencyFactor").SetDouble(1.0 - value);
    }
}

// The UV transform and the texture parameters of an older-layout texture
// block.
void ReadOlderTextureFields(FbxFileCodec& codec, FbxFileTexture& texture) {
    texture.StoreMediaName(FbxObject::DropTypePrefixText(codec.ReadStringField("Media", "")));
    double values[3] = {0.0, 0.0, 0.0};
    if (ReadDoubles(codec, "Translation", values, 2)) texture.SetTranslation(values[0], values[1]);
    if (ReadDoubles(codec, "Rotation", values, 3)) {
        texture.SetRotation(values[0], values[1], values[2]);
    }
    if (ReadDoubles(codec, "Scaling", values, 2)) texture.SetScale(values[0], values[1]);
    if (ReadDoubles(codec, "TextureAlpha", values, 1)) {
        // A value outside 0 to 1 (or no number at all) is held to the range.
        const double alpha = !(values[0] >= 0.0) ? 0.0 : values[0] > 1.0 ? 1.0 : values[0];
        (void)texture.SetDefaultAlpha(alpha);
    }
    FbxReadTextureMapping(codec, texture);
    texture.SetMappingType(static_cast<FbxTextureMappingType>(
        TokenField(codec, "Texture_Mapping_Type", kMappingTypes)));
    texture.SetPlanarMappingNormal(static_cast<FbxTexturePlanarNormal>(
        TokenField(codec, "Texture_Planar_Mapping_Normal", kPlanarNormals)));
    (void)texture.SetSwapUV(codec.ReadIntFlagField("SwapUV", false));
    (void)texture.SetMaterialUse(codec.ReadIntField("MaterialMode", 0));
    (void)texture.SetTextureUse(
        static_cast<FbxTextureUse>(TokenField(codec, "TextureUse", kTextureUses)));
    const int wrapU = codec.ReadIntField("WrapU", 0);
    (void)texture.SetWrapMode(wrapU, codec.ReadIntField("WrapV", 0));
    (void)texture.SetBlendMode(codec.ReadIntField("BlendMode", 0));
}

bool OptionOn(const FbxIOSettings* settings, const char* option) {
    return settings == nullptr || settings->GetBoolOption(option, true);
}

// The channel of a layer whose references a merge rewrites: the material
// channel, or the diffuse texture channel.
FbxLayerChannel* MergedChannel(const FbxGeometryLayer& layer, bool materials) {
    if (materials) return layer.MaterialChannel();
    return layer.TextureChannel(FbxLayerChannel::kDiffuseTexture);
}

// Every reference of the chosen channels of the scene's geometries to a
// merged object names the object kept in its place.
void RedirectChannels(FbxScene& scene, bool materials,
                      const FbxOrderedMap<FbxObject*, FbxObject*>& merged) {
    for (int g = 0; g < scene.GeometryCount(); ++g) {
        auto* geometry = dynamic_cast<FbxLayerContainer*>(scene.GeometryAt<FbxObject>(g));
        if (geometry == nullptr) continue;
        for (int l = 0; l < geometry->LayerCount(); ++l) {
            FbxLayerChannel* channel = MergedChannel(*geometry->Layer(l), materials);
            FbxChannelArray* direct = channel != nullptr ? channel->DirectChannelArray() : nullptr;
            if (direct == nullptr) continue;
            const int count = direct->Count();
            for (int at = 0; at < count; ++at) {
                FbxObject* object = nullptr;
                if (!direct->ValueAt(at, &object, FbxValueKind::kReference)) continue;
                const auto* entry = merged.Find(object);
                if (entry != nullptr) direct->StoreReferenceAt(at, entry->Value());
            }
        }
    }
}

// Every connection to `removed` that is not the scene's own (a camera's
// background texture, a node's material) is made to `kept` as well.
void RedirectConnections(FbxObject* removed, FbxObject* kept) {
    const FbxPropertyRef root = removed->RootProperty();
    for (int i = 0; i < root.CountDestinations(); ++i) {
        const FbxPropertyRef destination = root.DestinationAt(i);
        if (dynamic_cast<FbxDocument*>(destination.OwnerObject()) != nullptr) continue;
        if (!destination.HasSourceObject(kept)) (void)destination.LinkSourceObject(kept);
    }
}

// Textures are equal as file textures, materials in class and property
// values.
bool EqualForMerge(FbxObject& first, FbxObject& later, bool materials) {
    if (materials) return first.EqualsByProperties(later);
    const FbxFileTexture* a = FbxCastToFileTexture(&first);
    const FbxFileTexture* b = FbxCastToFileTexture(&later);
    return a != nullptr && b != nullptr && a->Equals(*b);
}

// What equal objects share, so that each is compared only with the objects
// kept under the same key: the file and media names of a file texture, the
// class and property count of a material. False for an object that equals
// nothing (a texture not read from a file), or without memory for the key.
bool MergeKey(FbxObject& object, bool materials, FbxCharString& key) {
    if (materials) {
        return key.AssignText(FbxClassInfo::Name(object.ClassIdOf())) && key.AppendText("\n") &&
               key.Append(FbxCharString::FromInt(object.PropertyCount()));
    }
    const FbxFileTexture* texture = FbxCastToFileTexture(&object);
    return texture != nullptr && key.AssignText(texture->FileName()) && key.AppendText("\n") &&
           key.Append(texture->MediaName());
}

// Links of a chain of object positions, in increasing order.
struct PositionChain {
    int first = -1;
    int last = -1;
};

void AppendToChain(PositionChain& chain, FbxDynArray<int>& next, int position) {
    if (chain.last >= 0) {
        next[chain.last] = position;
    } else {
        chain.first = position;
    }
    chain.last = position;
}

// Later objects equal to an earlier one are redirected to it and disposed;
// `merged` maps each disposed object to the one kept. Each object goes to
// the first earlier object kept that it equals; an object kept is never
// merged away afterwards. Only kept objects of the same key are compared,
// and the references of the geometries are rewritten in one pass, so that a
// file of many duplicates merges in near-linear time.
void MergeEqual(FbxScene& scene, FbxDynArray<FbxObject*>& objects, bool materials,
                FbxOrderedMap<FbxObject*, FbxObject*>& merged) {
    const int count = objects.Count();
    // The objects kept under each key; the objects merged into each one.
    FbxTextMap<PositionChain> keptByKey;
    FbxDynArray<int> nextKept;
    FbxDynArray<PositionChain> mergedInto;
    FbxDynArray<int> nextMerged;
    if (!nextKept.Resize(count) || !mergedInto.Resize(count) || !nextMerged.Resize(count)) return;
    for (int i = 0; i < count; ++i) {
        nextKept[i] = nextMerged[i] = -1;
        mergedInto[i] = PositionChain{};
    }
    FbxCharString key;
    bool anyMerged = false;
    for (int j = 0; j < count; ++j) {
        if (objects[j] == nullptr || !MergeKey(*objects[j], materials, key)) continue;
        const auto found = keptByKey.FindOrInsert(key, PositionChain{});
        // Without room for the key, the object is neither merged nor kept for
        // later ones: it stays as it is.
        if (found.node == nullptr) continue;
        PositionChain& kept = found.node->Value();
        int into = kept.first;
        while (into >= 0 && !EqualForMerge(*objects[into], *objects[j], materials)) {
            into = nextKept[into];
        }
        // Without room to remember the merge, the objects read by name
        // would keep the disposed one: the duplicate stays.
        if (into >= 0 && merged.FindOrInsert(objects[j], objects[into]).node != nullptr) {
            AppendToChain(mergedInto[into], nextMerged, j);
            anyMerged = true;
        } else {
            AppendToChain(kept, nextKept, j);
        }
    }
    if (!anyMerged) return;
    RedirectChannels(scene, materials, merged);
    // Connections are redirected by kept object, then in order, and the
    // merged objects disposed once every reference names the one kept.
    for (int i = 0; i < count; ++i) {
        for (int j = mergedInto[i].first; j >= 0; j = nextMerged[j]) {
            RedirectConnections(objects[j], objects[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        for (int j = mergedInto[i].first; j >= 0; j = nextMerged[j]) {
            objects[j]->Dispose();
            objects[j] = nullptr;
        }
    }
}

// The objects read by name and the texture list name the object kept in
// place of each merged one.
void ForgetMerged(const FbxOrderedMap<FbxObject*, FbxObject*>& merged,
                  FbxOrderedMap<FbxCharString, FbxObject*>& objects,
                  FbxDynArray<FbxObject*>& textureList) {
    if (merged.Count() == 0) return;
    const auto survivor = [&merged](FbxObject* object) {
        const auto* entry = merged.Find(object);
        return entry != nullptr ? entry->Value() : object;
    };
    for (auto& entry : objects) entry.Value() = survivor(entry.Value());
    for (FbxObject*& texture : textureList) texture = survivor(texture);
}

// The scene's textures or materials merged; the objects read by name and
// the texture list follow.
void MergeDuplicates(FbxScene* scene, bool materials,
                     FbxOrderedMap<FbxCharString, FbxObject*>& objects,
                     FbxDynArray<FbxObject*>& textureList) {
    FbxDynArray<FbxObject*> found;
    if (scene == nullptr) return;
    if (!(materials ? scene->FillMaterialArray(found) : scene->FillTextureArray(found))) return;
    FbxOrderedMap<FbxObject*, FbxObject*> merged;
    MergeEqual(*scene, found, materials, merged);
    ForgetMerged(merged, objects, textureList);
}

}  // namespace

bool FbxReaderV5::ReadMaterial(FbxObject* material) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || material == nullptr) return true;
    if (!codec->IsOldLayout()) {
        (void)codec->ReadIntField("Version", 100);
        SetShadingModel(*codec, *material);
        (void)material->PropertyByName("MultiLayer")
            .SetBool(codec->ReadIntField("MultiLayer", 0) != 0);
        (void)ReadPropertiesBlock(material);
        return true;
    }
    material->Rename(FbxObject::DropTypePrefixText(codec->ReadNextString()));
    if (!codec->EnterBlock()) return true;
    SetShadingModel(*codec, *material);
    ReadOlderMaterialFields(*codec, *material);
    codec->EndBlock();
    return true;
}

bool FbxReaderV5::ReadTexture(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    auto* texture = dynamic_cast<FbxFileTexture*>(object);
    if (codec == nullptr || texture == nullptr) return true;
    if (!codec->IsOldLayout()) {
        // Names stay as written: media are relinked by the document flow.
        FbxReadTextureNames(*codec, AttachedSettings(), *texture, false);
        (void)ReadPropertiesBlock(texture);
        FbxReadTextureMapping(*codec, *texture);
        return true;
    }
    texture->Rename(FbxObject::DropTypePrefixText(codec->ReadNextString()));
    if (!codec->EnterBlock()) return true;
    ReadOlderTextureFields(*codec, *texture);
    codec->EndBlock();
    return true;
}

bool FbxReaderV5::ReadVideo(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    auto* video = dynamic_cast<FbxVideo*>(object);
    if (codec == nullptr || video == nullptr || codec->IsOldLayout()) return true;
    (void)ReadPropertiesBlock(video);
    FbxReadVideoFlags(*codec, *video);
    const FbxCharString relativeName(codec->ReadStringField("RelativeFilename", ""));
    // Content goes to the file's own media folder: the extraction folder
    // option is not one FBX 5 files know. Missing files are relinked by the
    // document flow, by media name.
    const FbxCharString fileName =
        FbxPlaceVideoFile(*codec, AttachedSettings(), *video, video->FileName(), relativeName,
                          FbxMediaRule::kFileMediaFolder);
    return !fileName.IsBlank();
}

bool FbxReaderV5::ReadEmbeddedMaterials(FbxLayerContainer* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    FbxObjectManager* manager = Manager();
    if (codec == nullptr || manager == nullptr || geometry == nullptr ||
        !OptionOn(AttachedSettings(), kMaterialOption)) {
        return true;
    }
    while (codec->BeginField("Material")) {
        if (FbxSurfacePhong* material = FbxSurfacePhong::Create(manager, "")) {
            (void)ReadMaterial(material);
            // A material the layer cannot take would belong to nothing.
            if (geometry->AppendMaterial(material, 0, nullptr, true) < 0) material->Dispose();
        }
        codec->EndField();
    }
    return true;
}

bool FbxReaderV5::ReadEmbeddedTextures(FbxLayerContainer* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    FbxObjectManager* manager = Manager();
    if (codec == nullptr || manager == nullptr || geometry == nullptr ||
        !OptionOn(AttachedSettings(), kTextureOption)) {
        return true;
    }
    while (codec->BeginField("Texture")) {
        if (FbxFileTexture* texture = FbxFileTexture::Create(manager, "")) {
            (void)ReadTexture(texture);
            if (!textureList_.Append(texture)) texture->Dispose();
        }
        codec->EndField();
    }
    return true;
}

void FbxReaderV5::MergeDuplicateTextures(FbxScene* scene) {
    MergeDuplicates(scene, false, objects_, textureList_);
}

void FbxReaderV5::MergeDuplicateMaterials(FbxScene* scene) {
    MergeDuplicates(scene, true, objects_, textureList_);
}

}  // namespace rezida
