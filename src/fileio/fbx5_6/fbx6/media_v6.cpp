// "Video", "Thumbnail", "Cache" and "Container" sections of FBX 6 files,
// the precomputed file of stereo cameras, and the pass after the objects
// that cleans texture file names and points camera and light media at the
// textures they name.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/shading_fields.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/container.h"
#include "scene/documents/document.h"
#include "scene/documents/scene.h"
#include "scene/documents/thumbnail.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"
#include "shading/textures/video.h"

namespace rezida {

namespace {

// The file name of the first texture of that media name; null when none.
const char* FileNameForMedia(const FbxDynArray<FbxFileTexture*>& textures, const char* media) {
    // A blank media name never matches. Otherwise a camera without media would pick up the first
    // texture whose own media name is blank.
    if (media == nullptr || media[0] == '\0') return nullptr;
    for (const FbxFileTexture* texture : textures) {
        if (texture->MediaName().EqualsText(media)) return texture->FileName();
    }
    return nullptr;
}

// Background and foreground are handled separately. A side whose media name matches no texture
// keeps the file name it had.
void RelinkCamera(FbxCamera& camera, const FbxDynArray<FbxFileTexture*>& textures) {
    if (const char* file = FileNameForMedia(textures, camera.BackgroundMediaName())) {
        camera.StoreBackgroundFileName(file);
    }
    if (const char* file = FileNameForMedia(textures, camera.ForegroundMediaName())) {
        camera.StoreForegroundFileName(file);
    }
}

void RelinkLight(const FbxLight& light, const FbxDynArray<FbxFileTexture*>& textures) {
    // One property plays both parts: its text is looked up as a media name and then replaced by
    // the file name of the matching texture. Without a match the text stays as it was read.
    const FbxPropertyRef property = light.PropertyByName("FileName");
    const FbxCharString media = property.GetString();
    if (const char* file = FileNameForMedia(textures, media.Text())) {
        (void)property.SetString(FbxCharString(file));
    }
}

// A null attribute or one of another kind fails both casts and is left alone, so callers need not
// filter.
void RelinkAttribute(FbxObject* attribute, const FbxDynArray<FbxFileTexture*>& textures) {
    if (auto* camera = dynamic_cast<FbxCamera*>(attribute)) RelinkCamera(*camera, textures);
    if (auto* light = dynamic_cast<FbxLight*>(attribute)) RelinkLight(*light, textures);
}

}  // namespace

// For a video that is not an instance the result tells whether a file name came out of the
// placement. An instance returns the outcome of its property block and skips flags, file names and
// embedded data.
bool FbxReaderV6::ReadVideo(FbxObject* object) {
    auto* video = dynamic_cast<FbxVideo*>(object);
    if (video == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    // An instance takes everything but its own properties from its model.
    if (dynamic_cast<FbxVideo*>(video->ReferencedObject()) != nullptr) {
        return ReadObjectPropertyBlock(video, *codec_, true);
    }
    (void)ReadObjectPropertyBlock(video, *codec_, true);
    FbxReadVideoFlags(*codec_, *video);
    const FbxCharString relativeName(codec_->ReadStringField("RelativeFilename", ""));
    const FbxCharString fileName =
        FbxPlaceVideoFile(*codec_, AttachedSettings(), *video, video->FileName(), relativeName);
    return !fileName.IsBlank();
}

// A thumbnail counts as read only when its property block succeeded and its size code is not 0.
// With size code 0 the pixels are skipped, but the property block is still read.
bool FbxReaderV6::ReadThumbnail(FbxObject* object) {
    auto* thumbnail = dynamic_cast<FbxThumbnail*>(object);
    if (thumbnail == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    (void)codec_->ReadIntField("Version", 100);
    thumbnail->StoreFormat(codec_->ReadIntField("Format", 0));
    // Runs before the pixels because the size code it leaves decides whether they are read at all.
    // A missing "Size" is passed on as 0.
    FbxChooseThumbnailSize(*codec_, *thumbnail, codec_->ReadIntField("Size", 0));
    (void)codec_->ReadIntField("ImageEncoding", 0);
    if (thumbnail->SizeCode() != 0) FbxReadThumbnailPixels(*codec_, *thumbnail);
    const bool read = ReadObjectPropertyBlock(thumbnail, *codec_, true);
    return read && thumbnail->SizeCode() != 0;
}

bool FbxReaderV6::ReadCache(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    // Comes after the property block, so that relinking sees the values the file gave the cache.
    if (auto* cache = dynamic_cast<FbxCache*>(object)) FbxRelinkCache(*codec_, *cache);
    return true;
}

bool FbxReaderV6::ReadContainer(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    auto* container = dynamic_cast<FbxContainer*>(object);
    // Everything below concerns embedded templates. Without extraction the container is complete
    // once its properties are read, which counts as success.
    if (container == nullptr || !FbxExtractsEmbeddedData(AttachedSettings())) return true;
    FbxCharString path;
    const bool result = FbxExtractContainerTemplates(*codec_, *container, &path);
    // The template path from the property block is replaced only when extraction reported a path;
    // a blank one would wipe it.
    if (!path.IsBlank()) {
        (void)container->Property(FbxContainer::Prop::kTemplatePath).SetString(path);
    }
    return result;
}

// Called by ReadModel for stereo cameras. A camera without such content is no failure, so the
// result is always true.
bool FbxReaderV6::ReadCameraPrecompContent(FbxObject* camera) {
    if (camera != nullptr) FbxExtractPrecompContent(*codec_, AttachedSettings(), *camera);
    return true;
}

// Works in two steps whose order matters. First the file names of the document's textures are
// cleaned and the textures collected; then cameras and lights copy file names from that list, and
// so receive the cleaned form. The second step needs a scene, so for any other document only the
// textures change.
bool FbxReaderV6::FixTextureFileNames(FbxDocument* document) {
    if (document == nullptr || codec_ == nullptr) return true;
    FbxDynArray<FbxFileTexture*> textures;
    const FbxPropertyRef root = document->RootProperty();
    // Only objects connected directly to the document's root property are visited, and those that
    // are not file textures are passed over.
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        auto* texture = dynamic_cast<FbxFileTexture*>(root.SourceObjectAt(i));
        if (texture == nullptr) continue;
        const FbxCharString cleaned = FbxPathUtil::Clean(texture->FileName());
        (void)texture->StoreFileName(cleaned.Text());
        // A relative name the file supplied is kept. An empty one is derived from the cleaned name
        // and the folder of the file being read, which is why the codec must be present.
        if (texture->RelativeFileName()[0] == '\0' && !cleaned.IsBlank()) {
            (void)texture->StoreRelativeFileName(codec_->RelativeToFileFolder(cleaned.Text()));
        }
        // A list that cannot grow ends the collecting. The textures gathered up to then still
        // serve the cameras and lights below.
        if (!textures.Append(texture)) break;
    }
    auto* scene = dynamic_cast<FbxScene*>(document);
    // Without textures no media name can be resolved, so the walk over members and nodes is
    // spared.
    if (scene == nullptr || textures.Count() == 0) return true;
    // Cameras and lights are members of the scene or attributes of its
    // nodes; naming the same texture twice changes nothing.
    for (const FbxClassSlot slot : {FbxClassSlot::Camera, FbxClassSlot::Light}) {
        for (int i = 0; i < scene->MemberCountOfSlot(slot); ++i) {
            RelinkAttribute(scene->MemberOfSlotAt(slot, i), textures);
        }
    }
    for (int i = 0; i < scene->NodeCount(); ++i) {
        const FbxNode* node = scene->NodeAt(i);
        if (node == nullptr) continue;
        // Goes through the whole attribute list of the node, since a camera or light need not be
        // its first attribute.
        for (int k = 0; k < node->AttributeCount(); ++k) RelinkAttribute(node->AttributeAt(k), textures);
    }
    return true;
}

// The result says whether the section type belongs here, not whether reading it succeeded: the
// reader's own result is dropped, and false means nothing was consumed. Both texts must be
// non-null, as they go straight to strcmp. Materials are absent because ReadMaterial makes its
// object itself and has another signature.
bool FbxReaderV6::ReadShadingOrMediaSection(const char* typeName, const char* subtype,
                                            FbxObject* object) {
    using Reader = bool (FbxReaderV6::*)(FbxObject*);
    // Type names are matched exactly and each occurs once, so the order of rows carries no
    // meaning. A new row needs a reader that takes just the object.
    static constexpr struct {
        const char* typeName;
        Reader read;
    } kReaders[] = {
        {"Texture", &FbxReaderV6::ReadTexture},
        {"LayeredTexture", &FbxReaderV6::ReadLayeredTexture},
        {"Video", &FbxReaderV6::ReadVideo},
        {"Thumbnail", &FbxReaderV6::ReadThumbnail},
        {"Cache", &FbxReaderV6::ReadCache},
        {"Implementation", &FbxReaderV6::ReadImplementation},
        {"BindingTable", &FbxReaderV6::ReadBindingTable},
        {"BindingOperator", &FbxReaderV6::ReadBindingOperator},
        {"Collection", &FbxReaderV6::ReadCollection},
        {"Document", &FbxReaderV6::ReadDocumentObject},
    };
    // Selection sets have a reader of their own.
    if (std::strcmp(typeName, "Collection") == 0 && std::strcmp(subtype, "SelectionSet") == 0) {
        // Has to come before the table, whose "Collection" row ignores the subtype and would take
        // selection sets as well.
        return false;
    }
    for (const auto& row : kReaders) {
        if (std::strcmp(typeName, row.typeName) != 0) continue;
        (void)(this->*row.read)(object);
        return true;
    }
    return false;
}

}  // namespace rezida
