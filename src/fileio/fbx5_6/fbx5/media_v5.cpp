// The media of older-layout FBX 5 files: the "Media" section lists video
// clips by name, each with its file names and possibly the file's bytes.
// Textures, camera backgrounds and lights name a clip, not a file; after the
// objects they take the file of the clip they name. Embedded bytes are
// written into the file's media folder only, and names from the file are
// tested for existence only where that touches a local file.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/embedded_media.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"
#include "foundation/strings/path_util.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "shading/textures/file_texture.h"

namespace rezida {

namespace {

// A clip of the "Media" section and the file it stands for.
struct MediaClip {
    MediaClip(const FbxCharString& clipName, const FbxCharString& file)
        : name(clipName), fileName(file) {}
    FbxCharString name;
    FbxCharString fileName;
};

// The file of the first clip of that name; null when none has it.
const FbxCharString* ClipFile(const FbxDynArray<MediaClip*>& clips, const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const MediaClip* clip : clips) {
        if (clip->name.EqualsText(name)) return &clip->fileName;
    }
    return nullptr;
}

// Of the two names, each made absolute against the folder of the file being
// read: with probe, the first of them where a file exists; otherwise (and
// when neither exists) the absolute one, or the relative one when the
// absolute one is empty.
FbxCharString ChooseFileName(FbxFileCodec& codec, const FbxCharString& fileName,
                             const FbxCharString& relativeName, bool probe) {
    const FbxCharString absolute =
        fileName.IsBlank() ? FbxCharString()
                           : FbxCharString(codec.AbsolutePathInFileFolder(fileName.Text()));
    const FbxCharString relative =
        relativeName.IsBlank() ? FbxCharString()
                               : FbxCharString(codec.AbsolutePathInFileFolder(relativeName.Text()));
    if (probe && !absolute.IsBlank() && FbxExistsLocally(absolute)) return absolute;
    if (probe && !relative.IsBlank() && FbxExistsLocally(relative)) return relative;
    return absolute.IsBlank() ? relative : absolute;
}

// The file of a clip whose block the codec is in: its embedded content
// written to the media folder, else the file found under its names. With
// the extraction option off nothing is written or looked for: the clip
// stands for its file as named.
FbxCharString ReadMediaVideo(FbxFileCodec& codec, const FbxIOSettings* settings) {
    FbxCharString fileName(codec.ReadStringField("Filename", ""));
    FbxCharString relativeName(codec.ReadStringField("RelativeFilename", ""));
    const bool extract = FbxExtractsEmbeddedData(settings);
    if (codec.BeginField("Content")) {
        bool placed = true;
        if (extract) {
            // Into the file's own media folder: the extraction folder option
            // is not one FBX 5 files know.
            placed = FbxExtractContentField(codec, nullptr, fileName, relativeName);
        } else {
            codec.EndField();
        }
        if (placed) return fileName;
    }
    return ChooseFileName(codec, fileName, relativeName, extract);
}

struct ClipReading {
    const FbxIOSettings* settings;
    FbxDynArray<MediaClip*>* clips;
};

// A clip with a name not listed yet joins the list when it stands for a
// file.
void ListClip(void* context, const FbxCharString& name, FbxFileCodec& codec) {
    auto& reading = *static_cast<ClipReading*>(context);
    if (name.IsBlank() || ClipFile(*reading.clips, name.Text()) != nullptr) return;
    const FbxCharString file = ReadMediaVideo(codec, reading.settings);
    auto* clip = file.IsBlank() ? nullptr : FbxNew<MediaClip>(name, file);
    if (clip != nullptr && !reading.clips->Append(clip)) FbxDelete(clip);
}

void RelinkTexture(FbxFileCodec& codec, const FbxIOSettings* settings, FbxFileTexture& texture,
                   const FbxCharString& file) {
    const FbxCharString cleaned = FbxPathUtil::Clean(file.Text());
    (void)texture.StoreFileName(cleaned.Text());
    if (texture.RelativeFileName()[0] == '\0' && !cleaned.IsBlank()) {
        (void)texture.StoreRelativeFileName(codec.RelativeToFileFolder(cleaned.Text()));
    }
    const FbxCharString relative(texture.RelativeFileName());
    const FbxCharString found = FbxFoundBesideFile(codec, settings, cleaned, relative);
    if (!found.Equals(cleaned)) (void)texture.StoreFileName(found.Text());
}

// Camera backgrounds (not foregrounds) and light files named by a clip.
void RelinkAttribute(FbxObject* attribute, const FbxDynArray<MediaClip*>& clips) {
    if (auto* camera = dynamic_cast<FbxCamera*>(attribute)) {
        if (const FbxCharString* file = ClipFile(clips, camera->BackgroundMediaName())) {
            camera->StoreBackgroundFileName(FbxPathUtil::Clean(file->Text()).Text());
        }
    }
    if (const auto* light = dynamic_cast<FbxLight*>(attribute)) {
        const FbxPropertyRef property = light->PropertyByName("FileName");
        const FbxCharString media = property.GetString();
        if (const FbxCharString* file = ClipFile(clips, media.Text())) {
            (void)property.SetString(FbxPathUtil::Clean(file->Text()));
        }
    }
}

// Textures, camera backgrounds and lights take the file of the clip they
// name.
void RelinkToClips(FbxFileCodec& codec, const FbxIOSettings* settings, FbxScene& scene,
                   const FbxDynArray<MediaClip*>& clips) {
    for (int i = 0; i < scene.TextureCount(); ++i) {
        FbxFileTexture* texture = FbxCastToFileTexture(scene.TextureAt<FbxObject>(i));
        if (texture == nullptr) continue;
        if (const FbxCharString* file = ClipFile(clips, texture->MediaName().Text())) {
            RelinkTexture(codec, settings, *texture, *file);
        }
    }
    // Cameras and lights are members of the scene or attributes of its
    // nodes; naming one twice changes nothing.
    for (const FbxClassSlot slot : {FbxClassSlot::Camera, FbxClassSlot::Light}) {
        for (int i = 0; i < scene.MemberCountOfSlot(slot); ++i) {
            RelinkAttribute(scene.MemberOfSlotAt(slot, i), clips);
        }
    }
    for (int i = 0; i < scene.NodeCount(); ++i) {
        const FbxNode* node = scene.NodeAt(i);
        if (node == nullptr) continue;
        for (int k = 0; k < node->AttributeCount(); ++k)
            RelinkAttribute(node->AttributeAt(k), clips);
    }
}

}  // namespace

bool FbxReaderV5::RelinkMedia(FbxScene* scene) {
    FbxFileCodec* codec = ReadingCodec();
    // Only the older layout lists clips by name.
    if (codec == nullptr || scene == nullptr || !codec->IsOldLayout()) return true;
    const FbxIOSettings* settings = AttachedSettings();
    FbxDynArray<MediaClip*> clips;
    ClipReading reading{settings, &clips};
    codec->RewindFields();
    (void)VisitMediaClips(*codec, &ListClip, &reading);
    codec->RewindFields();
    RelinkToClips(*codec, settings, *scene, clips);
    clips.DeleteAll();
    return true;
}

int FbxReaderV5::VisitMediaClips(FbxFileCodec& codec, MediaClipVisitor visit, void* context) {
    int count = 0;
    if (!codec.BeginField("Media")) return 0;
    if (codec.EnterBlock()) {
        if (codec.BeginField("Video")) {
            if (codec.EnterBlock()) {
                while (codec.BeginField("Video")) {
                    const FbxCharString name(FbxObject::DropTypePrefixText(codec.ReadNextString()));
                    if (codec.EnterBlock()) {
                        if (std::strcmp(codec.ReadStringField("Type", ""), "Clip") == 0) {
                            ++count;
                            if (visit != nullptr) visit(context, name, codec);
                        }
                        codec.EndBlock();
                    }
                    codec.EndField();
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
        codec.EndBlock();
    }
    codec.EndField();
    return count;
}

}  // namespace rezida
