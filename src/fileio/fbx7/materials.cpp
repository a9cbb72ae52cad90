// Shading objects of "Objects": surface materials of the shading model the
// record names, file textures with their file names, layered and procedural
// textures, video clips and thumbnails.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/shading_fields.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/thumbnail.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/layered_texture.h"
#include "shading/textures/video.h"

namespace rezida {

// Fills shading objects from the record that the codec currently has open, reading fields by name.
// ReadMaterial also creates its object, since the shading model decides what is made, while the
// other readers get an object that ReadByRow has already created. Those that need a certain class
// test it with dynamic_cast first, and an object of another class gets only its property block
// read. The type's own fields are read before or after the properties, and that order matters
// where one step uses what another has stored.
FbxObject* FbxReaderV7State::ReadMaterial(const char* name, const char* subtype,
                                          FbxObject* referenced) {
    if (manager_ == nullptr) return nullptr;
    // A material without a version field counts as 100, so it is also converted at the end.
    const int version = codec_->ReadIntField("Version", 100);
    // The subtype names the shading model; older files name it in a field.
    const FbxCharString model(
        subtype[0] != '\0' ? FbxCharString(subtype)
                           : FbxCharString(codec_->ReadStringField("ShadingModel", "Phong")));
    FbxObject* material = FbxMakeSurfaceMaterial(*manager_, name, model, subtype, referenced, true);
    if (material == nullptr) return nullptr;
    (void)ApplyPropertyTemplate(material);
    // Only a material with a usable property of this name takes the field. A missing field gives
    // 0, which stores false.
    const FbxPropertyRef multiLayer = material->PropertyByName("MultiLayer");
    if (multiLayer.IsUsable()) (void)multiLayer.SetBool(codec_->ReadIntField("MultiLayer", 0) != 0);
    (void)ReadPropertiesWithProgress(material);
    // The conversion comes last because it works on the finished material, with template, field
    // and property values in place. It covers versions 100 and 101.
    if (version < 102) FbxConvertOlderMaterial(*material);
    return material;
}

bool FbxReaderV7State::ReadTexture(FbxObject* object) {
    auto* texture = dynamic_cast<FbxFileTexture*>(object);
    if (texture == nullptr) return ReadPropertiesWithProgress(object);
    FbxReadTextureNames(*codec_, settings_, *texture);
    (void)ReadPropertiesWithProgress(texture);
    FbxReadTextureMapping(*codec_, *texture);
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
    // The original name is stored before the placing step, which may return a different name for
    // the same video.
    video->SetOriginalFilename(fileName.Text());

    fileName = FbxPlaceVideoFile(*codec_, settings_, *video, fileName, relativeName);
    return !fileName.IsBlank();
}

bool FbxReaderV7State::ReadThumbnail(FbxObject* object) {
    auto* thumbnail = dynamic_cast<FbxThumbnail*>(object);
    if (thumbnail == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("Version", 100);
    thumbnail->StoreFormat(codec_->ReadIntField("Format", 0));
    FbxChooseThumbnailSize(*codec_, *thumbnail, codec_->ReadIntField("Size", 0));
    (void)codec_->ReadIntField("ImageEncoding", 0);
    // A size code still at 0 after the choice above ends the record here, before pixels and
    // properties are read.
    if (thumbnail->SizeCode() == 0) return false;
    FbxReadThumbnailPixels(*codec_, *thumbnail);
    return ReadPropertiesWithProgress(thumbnail);
}

bool FbxReaderV7State::ReadLayeredTexture(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    auto* layered = dynamic_cast<FbxLayeredTexture*>(object);
    if (layered != nullptr) FbxReadBlendModes(*codec_, *layered);
    if (layered != nullptr && codec_->BeginField("Alphas")) {
        int count = 0;
        const double* alphas = codec_->ReadNextDoubleArray(&count);
        if (alphas == nullptr) count = 0;
        // Both counts limit the loop: with three alphas and two layer records, the third alpha is
        // dropped. Values are clamped to 0..1, so 1.7 becomes 1 and -0.2 becomes 0.
        for (int i = 0; i < count && i < layered->LayerRecordCount(); ++i) {
            // Written so that a NaN becomes 0.
            const double alpha = alphas[i] > 0.0 ? (alphas[i] < 1.0 ? alphas[i] : 1.0) : 0.0;
            (void)layered->SetTextureAlpha(i, alpha);
        }
        // The array is released even when the loop ran zero times, and before its field is closed.
        codec_->ReleaseFieldArray(alphas);
        codec_->EndField();
    }
    return ReadPropertiesWithProgress(object);
}

bool FbxReaderV7State::ReadProceduralTexture(FbxObject* texture) {
    return ReadPropertiesWithProgress(texture);
}

}  // namespace rezida
