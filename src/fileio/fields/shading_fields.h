// The fields FBX 6 and FBX 7 writers put in the blocks of materials,
// textures, binding tables and thumbnails, besides their property blocks:
// one reader for both layouts. Each reader reads the property block itself,
// between the fields that come before it and those that come after.
#pragma once

namespace rezida {

class FbxBindingTableBase;
class FbxCharString;
class FbxFileCodec;
class FbxFileTexture;
class FbxIOSettings;
class FbxLayeredTexture;
class FbxObject;
class FbxObjectManager;
class FbxThumbnail;

// The material of a "Material" record: an instance of the referenced
// object when that is a surface material; else an object of the registered
// "ZIVUSurfaceMaterialDefinition" class; else by the shading model, compared
// without regard to case: "Phong" and "Blinn" make a Phong material,
// "Lambert" a Lambert one, any other model (with `modelNamesClass`, the
// class of that name first) a surface material whose "ShadingModel" becomes
// `shadingModelText`. Null when no surface material results.
FbxObject* FbxMakeSurfaceMaterial(FbxObjectManager& manager, const char* name,
                                  const FbxCharString& model, const char* shadingModelText,
                                  FbxObject* referenced, bool modelNamesClass);

// A colour under its older name, the property it now is and the factor that
// makes it count whole: Lambert's three, then Phong's specular colour.
struct FbxOlderColour {
    const char* older;
    const char* colour;
    const char* factor;
};
inline constexpr FbxOlderColour kFbxOlderColours[] = {
    {"Emissive", "EmissiveColor", "EmissiveFactor"},
    {"Ambient", "AmbientColor", "AmbientFactor"},
    {"Diffuse", "DiffuseColor", "DiffuseFactor"},
    {"Specular", "SpecularColor", "SpecularFactor"},
};
inline constexpr int kFbxOlderColourCount =
    static_cast<int>(sizeof kFbxOlderColours / sizeof kFbxOlderColours[0]);
inline constexpr int kFbxLambertOlderColourCount = 3;

// Materials written before version 102 kept their colours in properties of
// older names: "Emissive", "Ambient", "Diffuse" (and "Specular" of Phong
// materials) give the colour with a factor of 1, "Opacity" one minus the
// transparency factor, "Shininess" and "Reflectivity" their numbers. The
// older properties stay.
void FbxConvertOlderMaterial(FbxObject& material);

// "TextureName", "FileName" and "RelativeFilename" (with findBesideFile, a
// missing file looked for beside the file being read, when the settings
// extract embedded data) and "Media": what comes before a texture's
// property block.
void FbxReadTextureNames(FbxFileCodec& codec, const FbxIOSettings* settings,
                         FbxFileTexture& texture, bool findBesideFile = true);
// "ModelUVTranslation", "ModelUVScaling", "Texture_Alpha_Source" and
// "Cropping", after the property block; every value in the order written
// (U before V, the crop values in the order of the texture's fields).
void FbxReadTextureMapping(FbxFileCodec& codec, FbxFileTexture& texture);

// "BlendModes" (an array, or a run of values as older writers put them)
// sizes the layered texture's records to its count: each record gets its
// mode, or 5 for a mode outside 0 to 30, and alpha 1. Without the field the
// records stay as they are.
void FbxReadBlendModes(FbxFileCodec& codec, FbxLayeredTexture& texture);

// One entry per "Entry" field, in file order, each with its four texts
// (source, source kind, destination, destination kind) as written.
void FbxReadBindingEntries(FbxFileCodec& codec, FbxBindingTableBase& table);

// "ImageData" into the pixel buffer, never more than the buffer holds; the
// rest of the buffer zeroed.
void FbxReadThumbnailPixels(FbxFileCodec& codec, FbxThumbnail& thumbnail);
// Sizes the thumbnail's buffer for `sizeCode` (FbxThumbnail::ChooseSize),
// unless its bytes would pass what "ImageData" gives by more than
// kFbxUnfilledThumbnailBytes: a custom size (a template's, say) of a few bytes
// then makes no image rather than gigabytes of zeroed pixels.
void FbxChooseThumbnailSize(FbxFileCodec& codec, FbxThumbnail& thumbnail, int sizeCode);
// As many bytes as the largest fixed size holds (128 by 128 RGBA).
inline constexpr int kFbxUnfilledThumbnailBytes = 128 * 128 * 4;

}  // namespace rezida
