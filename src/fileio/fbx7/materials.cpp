// Shading objects of "Objects": surface materials of the shading model the
// record names, file textures with their file names, layered and procedural
// textures, video clips and thumbnails.
#include <cstring>

#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/file_system.h"
#include "foundation/path_util.h"
#include "object/class_info.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "object/property_ref.h"
#include "scene/documents/thumbnail.h"
#include "shading/file_texture.h"
#include "shading/layered_texture.h"
#include "shading/surface_material.h"
#include "shading/texture.h"
#include "shading/video.h"

namespace rezida {

namespace {

using S = FbxClassSlot;

constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
constexpr const char kExtractFolderOption[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// Materials written before version 102 kept their colours in properties of
// older names; these rows carry them over, each with the factor that makes
// the colour count whole.
struct OlderColour {
    const char* older;
    const char* colour;
    const char* factor;
};
constexpr OlderColour kLambertColours[] = {
    {"Emissive", "EmissiveColor", "EmissiveFactor"},
    {"Ambient", "AmbientColor", "AmbientFactor"},
    {"Diffuse", "DiffuseColor", "DiffuseFactor"},
};
constexpr OlderColour kPhongColours[] = {
    {"Specular", "SpecularColor", "SpecularFactor"},
};

bool IsOf(const FbxObject* object, S slot) {
    const FbxClassInfo* classId = FbxClassTable::Id(slot);
    return object != nullptr && classId != nullptr && object->IsOfClass(classId);
}

void ConvertColours(FbxObject& material, const OlderColour* rows, int count) {
    for (int i = 0; i < count; ++i) {
        const FbxPropertyRef older = material.PropertyByName(rows[i].older);
        if (!older.IsUsable()) continue;
        (void)material.PropertyByName(rows[i].colour).SetVec3(older.GetVec3());
        (void)material.PropertyByName(rows[i].factor).SetDouble(1.0);
    }
}

// older → current, as is or as 1 - older.
void ConvertNumber(FbxObject& material, const char* older, const char* current, bool complement) {
    const FbxPropertyRef source = material.PropertyByName(older);
    if (!source.IsUsable()) return;
    const double value = source.GetDouble();
    (void)material.PropertyByName(current).SetDouble(complement ? 1.0 - value : value);
}

void ConvertOlderMaterial(FbxObject& material) {
    if (!IsOf(&material, S::SurfaceLambert)) return;
    ConvertColours(material, kLambertColours, 3);
    ConvertNumber(material, "Opacity", "TransparencyFactor", true);
    if (!IsOf(&material, S::SurfacePhong)) return;
    ConvertColours(material, kPhongColours, 1);
    ConvertNumber(material, "Shininess", "ShininessExponent", false);
    ConvertNumber(material, "Reflectivity", "ReflectionFactor", false);
}

FbxTextureAlphaSource AlphaSourceFromText(const char* text) {
    if (std::strcmp(text, "RGB_Intensity") == 0) return kAlphaSourceRgbIntensity;
    if (std::strcmp(text, "Alpha_Black") == 0) return kAlphaSourceBlack;
    return kAlphaSourceNone;
}

}  // namespace

// A file name written on another machine is looked for beside the file
// being read, under its relative name; only a file found there replaces it.
FbxCharString FbxReaderV7State::FoundBesideFile(const FbxCharString& fileName,
                                                const FbxCharString& relativeName) {
    if (!BoolOption(kExtractOption, true) || FbxFileSystem::Exists(fileName.Text())) {
        return fileName;
    }
    if (relativeName.IsBlank()) return fileName;
    const FbxCharString candidate =
        FbxPathUtil::Clean(codec_->AbsolutePathInFileFolder(relativeName.Text()));
    if (candidate.IsBlank() || !FbxFileSystem::Exists(candidate.Text()) ||
        FbxPathUtil::FolderExists(candidate.Text())) {
        return fileName;
    }
    return candidate;
}

FbxObject* FbxReaderV7State::ReadMaterial(const char* name, const char* subtype,
                                          FbxObject* referenced) {
    FbxClassInfo* materialClass = FbxClassTable::Id(S::SurfaceMaterial);
    if (manager_ == nullptr || materialClass == nullptr) return nullptr;
    const auto isMaterial = [materialClass](const FbxObject* object) {
        return object != nullptr && object->IsOfClass(materialClass);
    };
    const int version = codec_->ReadIntField("Version", 100);
    // The subtype names the shading model; older files name it in a field.
    const FbxCharString model(
        subtype[0] != '\0' ? FbxCharString(subtype)
                           : FbxCharString(codec_->ReadStringField("ShadingModel", "Phong")));
    FbxObject* material = nullptr;
    if (isMaterial(referenced)) {
        material = referenced->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
        if (material != nullptr) material->Rename(name);
    } else if (FbxClassInfo* definition = manager_->ClassByName("ZIVUSurfaceMaterialDefinition")) {
        material = manager_->MakeObject(definition, name, nullptr, nullptr);
    } else {
        const FbxCharString lower = model.LowerCopy();
        FbxClassInfo* classId = nullptr;
        if (lower.EqualsText("phong") || lower.EqualsText("blinn")) {
            classId = FbxClassTable::Id(S::SurfacePhong);
        } else if (lower.EqualsText("lambert")) {
            classId = FbxClassTable::Id(S::SurfaceLambert);
        } else {
            classId = manager_->ClassByName(model.Text());
            if (classId == nullptr) classId = materialClass;
        }
        material =
            classId != nullptr ? manager_->MakeObject(classId, name, nullptr, nullptr) : nullptr;
        if (material != nullptr && classId == materialClass) {
            (void)material->PropertyByName("ShadingModel").SetString(FbxCharString(subtype));
        }
    }
    if (material != nullptr && !isMaterial(material)) {
        material->Dispose();
        material = nullptr;
    }
    if (material == nullptr) return nullptr;
    (void)ApplyPropertyTemplate(material);
    const FbxPropertyRef multiLayer = material->PropertyByName("MultiLayer");
    if (multiLayer.IsUsable()) (void)multiLayer.SetBool(codec_->ReadIntField("MultiLayer", 0) != 0);
    (void)ReadPropertiesWithProgress(material);
    if (version < 102) ConvertOlderMaterial(*material);
    return material;
}

bool FbxReaderV7State::ReadTexture(FbxObject* object) {
    auto* texture = dynamic_cast<FbxFileTexture*>(object);
    if (texture == nullptr) return ReadPropertiesWithProgress(object);
    if (codec_->BeginField("TextureName")) {
        const FbxCharString textureName(codec_->ReadNextString());
        codec_->EndField();
        texture->Rename(FbxObject::DropTypePrefixText(textureName.Text()));
    }
    FbxCharString fileName(codec_->ReadStringField("FileName", ""));
    const FbxCharString relativeName(codec_->ReadStringField("RelativeFilename", ""));
    (void)texture->StoreFileName(fileName.Text());
    (void)texture->StoreRelativeFileName(relativeName.Text());
    const FbxCharString found = FoundBesideFile(fileName, relativeName);
    if (!found.Equals(fileName)) (void)texture->StoreFileName(found.Text());
    if (codec_->BeginField("Media")) {
        const FbxCharString media(codec_->ReadNextString());
        codec_->EndField();
        texture->StoreMediaName(FbxObject::DropTypePrefixText(media.Text()));
    }
    (void)ReadPropertiesWithProgress(texture);

    double pair[2] = {0.0, 0.0};
    if (codec_->BeginField("ModelUVTranslation")) {
        codec_->ReadNextDoubles(pair, 2);
        codec_->EndField();
        texture->SetModelUVTranslation(FbxVec2(pair[0], pair[1]));
    }
    if (codec_->BeginField("ModelUVScaling")) {
        codec_->ReadNextDoubles(pair, 2);
        codec_->EndField();
        texture->SetModelUVScaling(FbxVec2(pair[0], pair[1]));
    }
    texture->SetAlphaSource(
        AlphaSourceFromText(codec_->ReadStringField("Texture_Alpha_Source", "")));
    if (codec_->BeginField("Cropping")) {
        std::int32_t crop[4];
        for (std::int32_t& value : crop) value = codec_->ReadNextInt();
        codec_->EndField();
        texture->SetCropping(crop[0], crop[1], crop[2], crop[3]);
    }
    return true;
}

bool FbxReaderV7State::ReadVideo(FbxObject* object) {
    auto* video = dynamic_cast<FbxVideo*>(object);
    if (video == nullptr) return ReadPropertiesWithProgress(object);
    // An instance takes everything but its own properties from its model.
    if (dynamic_cast<FbxVideo*>(video->ReferencedObject()) != nullptr) {
        (void)ReadPropertiesWithProgress(video);
        return true;
    }
    (void)ReadPropertiesWithProgress(video);
    video->SetUseMipMap(codec_->ReadIntField("UseMipMap", 0) != 0);
    (void)codec_->ReadStringField("Filename", "");
    FbxCharString fileName = video->FileName();
    FbxCharString relativeName(codec_->ReadStringField("RelativeFilename", ""));
    video->SetOriginalFormat(true);
    video->SetOriginalFilename(fileName.Text());

    const bool extract = BoolOption(kExtractOption, true);
    if (extract && codec_->BeginField("Content")) {
        const FbxCharString base = StringOption(kExtractFolderOption, "");
        const FbxCharString folder =
            codec_->MediaFolderPath(true, base.IsBlank() ? nullptr : base.Text());
        // On failure both names stay as read.
        FbxCharString extracted = fileName;
        FbxCharString extractedRelative = relativeName;
        if (!folder.IsBlank() &&
            codec_->ExtractEmbeddedFile(extracted, extractedRelative, folder.Text())) {
            fileName = extracted;
            relativeName = extractedRelative;
        }
        codec_->EndField();
    }
    (void)video->SetFileName(fileName.Text());
    (void)video->SetRelativeFileName(relativeName.Text());
    const FbxCharString found = FoundBesideFile(fileName, relativeName);
    if (!found.Equals(fileName)) {
        fileName = found;
        (void)video->SetFileName(fileName.Text());
    }
    return !fileName.IsBlank();
}

bool FbxReaderV7State::ReadThumbnail(FbxObject* object) {
    auto* thumbnail = dynamic_cast<FbxThumbnail*>(object);
    if (thumbnail == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("Version", 100);
    thumbnail->StoreFormat(codec_->ReadIntField("Format", 0));
    thumbnail->ChooseSize(codec_->ReadIntField("Size", 0));
    (void)codec_->ReadIntField("ImageEncoding", 0);
    if (thumbnail->SizeCode() == 0) return false;
    ReadThumbnailPixels(*thumbnail);
    return ReadPropertiesWithProgress(thumbnail);
}

void FbxReaderV7State::ReadThumbnailPixels(FbxThumbnail& thumbnail) {
    if (!codec_->BeginField("ImageData")) return;
    // The buffer was sized for the format and size; never more than it.
    const int size = thumbnail.ByteSize() < thumbnail.PixelBufferSize()
                         ? thumbnail.ByteSize()
                         : thumbnail.PixelBufferSize();
    ReadByteArrayInto(size, thumbnail.PixelBuffer());
    codec_->EndField();
}

bool FbxReaderV7State::ReadLayeredTexture(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    auto* layered = dynamic_cast<FbxLayeredTexture*>(object);
    if (layered != nullptr && codec_->BeginField("BlendModes")) {
        int count = 0;
        const std::int32_t* modes = codec_->ReadNextIntArray(&count);
        if (modes == nullptr) count = 0;
        if (layered->ResizeLayerRecords(count)) {
            for (int i = 0; i < count; ++i) {
                // Modes this system does not know blend normally.
                const std::int32_t mode = modes[i] < 0 || modes[i] > 30 ? 5 : modes[i];
                (void)layered->SetTextureBlendMode(i, mode);
                (void)layered->SetTextureAlpha(i, 1.0);
            }
        }
        codec_->EndField();
    }
    if (layered != nullptr && codec_->BeginField("Alphas")) {
        int count = 0;
        const double* alphas = codec_->ReadNextDoubleArray(&count);
        if (alphas == nullptr) count = 0;
        for (int i = 0; i < count && i < layered->LayerRecordCount(); ++i) {
            // Written so that a NaN becomes 0.
            const double alpha = alphas[i] > 0.0 ? (alphas[i] < 1.0 ? alphas[i] : 1.0) : 0.0;
            (void)layered->SetTextureAlpha(i, alpha);
        }
        codec_->EndField();
    }
    return ReadPropertiesWithProgress(object);
}

bool FbxReaderV7State::ReadProceduralTexture(FbxObject* texture) {
    return ReadPropertiesWithProgress(texture);
}

}  // namespace rezida
