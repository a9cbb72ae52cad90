/*
 * Reads a document's scene information and thumbnail from the codec into objects made by the
 * manager. FbxReadSceneInfoField begins the field, enters its block and hands the "Type" text to
 * FbxReadSceneInfoBody, which makes the document info, attaches the thumbnail and fills the texts.
 * Each successful BeginField is paired with EndField and each successful EnterBlock with EndBlock,
 * so the codec is left after the field even when no object results. The caller's readProperties
 * runs on the thumbnail and on the info while the block of each is still current.
 */
#include "fileio/fields/scene_info_fields.h"

#include "fileio/codec/file_codec.h"
#include "fileio/fields/shading_fields.h"
#include "foundation/strings/char_string.h"
#include "scene/documents/document_info.h"
#include "scene/documents/thumbnail.h"

namespace rezida {

FbxThumbnail* FbxReadThumbnailField(FbxFileCodec& codec, FbxObjectManager* manager,
                                    const FbxPropertyBlockReader& readProperties) {
    // The manager is tested first, so a null one returns before a field is begun. Past this line
    // the single way out goes through EndField.
    if (manager == nullptr || !codec.BeginField("Thumbnail")) return nullptr;
    FbxThumbnail* thumbnail = FbxThumbnail::Make(manager, "");
    bool kept = false;
    if (thumbnail != nullptr && codec.EnterBlock()) {
        (void)codec.ReadIntField("Version", 100);
        thumbnail->StoreFormat(codec.ReadIntField("Format", 0));
        // The format has to be stored by now: the size check counts bytes from the thumbnail's own
        // format code.
        FbxChooseThumbnailSize(codec, *thumbnail, codec.ReadIntField("Size", 0));
        // Only raw pixels are understood.
        if (codec.ReadIntField("ImageEncoding", 0) == 0 && thumbnail->SizeCode() != 0) {
            FbxReadThumbnailPixels(codec, *thumbnail);
            kept = true;
        }
        // An empty std::function throws when called, hence the test. A thumbnail about to be
        // dropped gets its properties read too.
        if (readProperties) readProperties(thumbnail);
        codec.EndBlock();
    }
    codec.EndField();
    // Reached without `kept` when the block could not be entered, the encoding is not 0 or no size
    // was chosen. A thumbnail without "ImageData" is still kept.
    if (!kept && thumbnail != nullptr) {
        thumbnail->Dispose();
        thumbnail = nullptr;
    }
    return thumbnail;
}

FbxDocumentInfo* FbxReadSceneInfoBody(FbxFileCodec& codec, FbxObjectManager* manager,
                                      const char* type,
                                      const FbxPropertyBlockReader& readProperties) {
    // Returning here leaves the block entered; ending it is the caller's part, whatever the
    // result.
    if (manager == nullptr || type == nullptr ||
        FbxCharString(type).CompareTextNoCase("UserData") != 0) {
        return nullptr;
    }
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "");
    if (info == nullptr) return nullptr;
    (void)codec.ReadIntField("Version", 0);
    if (FbxThumbnail* thumbnail = FbxReadThumbnailField(codec, manager, readProperties)) {
        info->AttachSceneThumbnail(thumbnail);
    }
    if (codec.BeginField("MetaData")) {
        if (codec.EnterBlock()) {
            (void)codec.ReadIntField("Version", 0);
            info->title = codec.ReadStringField("Title", "");
            info->subject = codec.ReadStringField("Subject", "");
            info->author = codec.ReadStringField("Author", "");
            info->keywords = codec.ReadStringField("Keywords", "");
            info->revision = codec.ReadStringField("Revision", "");
            info->comment = codec.ReadStringField("Comment", "");
            codec.EndBlock();
        }
        // Ended even if the block could not be entered; the texts then stay as Create left them.
        codec.EndField();
    }
    if (readProperties) readProperties(info);
    return info;
}

FbxDocumentInfo* FbxReadSceneInfoField(FbxFileCodec& codec, FbxObjectManager* manager,
                                       const FbxPropertyBlockReader& readProperties) {
    if (!codec.BeginField("SceneInfo")) return nullptr;
    FbxDocumentInfo* info = nullptr;
    if (codec.EnterBlock()) {
        const FbxCharString type(codec.ReadStringField("Type", ""));
        info = FbxReadSceneInfoBody(codec, manager, type.Text(), readProperties);
        codec.EndBlock();
    }
    codec.EndField();
    return info;
}

}  // namespace rezida
