// "Documents", "SceneInfo" and "Embedding": the documents a file holds, the
// information about its scene, and the media files embedded in it.
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/object_class_resolution.h"
#include "fileio/document_read/scene_fixups.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/blob_stream.h"
#include "fileio/fields/embedded_media.h"
#include "fileio/fields/scene_info_fields.h"
#include "fileio/fields/shading_fields.h"
#include "foundation/strings/path_util.h"
#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/thumbnail.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

// Names the option MediaFolder reads when it is asked for the folder's path without creating it.
constexpr const char kExtractFolderOption[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

}  // namespace

// ---------------------------------------------------------------------------
// Documents

FbxDocument* FbxReaderV7State::CreateExtraDocument(const char* className, const char* name,
                                                   bool hasRootNode) {
    // The class named in the file decides when it can be resolved. Otherwise a document with a
    // root node becomes a scene and one without becomes a plain document.
    FbxClassInfo* classId =
        FbxResolveClassForType(*manager_, className, "", FbxClassTable::Id(FbxClassSlot::Object));
    if (classId == nullptr) {
        classId = hasRootNode ? FbxScene::StaticClassId() : FbxDocument::StaticClassId();
    }
    FbxObject* made = manager_->MakeObject(classId, name, nullptr, nullptr);
    auto* document = dynamic_cast<FbxDocument*>(made);
    // A resolved class need not be a document class. Such an object is disposed of at once so that
    // it does not linger in the manager, and the caller gets null.
    if (made != nullptr && document == nullptr) made->Dispose();
    return document;
}

void FbxReaderV7State::RegisterRootNode(FbxDocument* document, std::int64_t id) {
    // A scene brings its own root node, so that node is registered under the file's id and no
    // second root is made. Only other documents get a new node named "RootNode".
    if (auto* scene = dynamic_cast<FbxScene*>(document)) {
        RegisterObject(id, scene->RootNode());
        return;
    }
    if (FbxNode* root = FbxNode::CreateIn(document, "RootNode")) RegisterObject(id, root);
}

bool FbxReaderV7State::ReadDocuments(FbxDocument* document) {
    // A file without a Documents field is accepted: the caller's document simply keeps its names
    // and ids as they are.
    if (!codec_->BeginField("Documents")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    bool result = true;
    // Count serves only as a check. A missing or non-positive count fails the read, but the loop
    // below runs over the Document fields really present, not up to this number.
    if (codec_->ReadIntField("Count", 0) <= 0) {
        Fail("File is corrupted (or invalid)");
        result = false;
    }
    // A failure ends the loop through its condition and not through a return, so the enclosing
    // block and field are still closed below.
    for (int index = 0; result && codec_->BeginField("Document"); ++index) {
        const std::int64_t id = codec_->ReadNextInt64();
        const FbxCharString name(codec_->ReadNextString());
        const FbxCharString className(codec_->ReadNextString());
        if (!codec_->EnterBlock()) {
            codec_->EndField();
            continue;
        }
        // Presence is tested apart from the value, because -1 is only the default of the read that
        // follows and cannot tell a missing root from a stored one.
        const bool hasRootNode = codec_->FieldInstanceCount("RootNode") > 0;
        const std::int64_t rootId = codec_->ReadInt64Field("RootNode", -1);
        FbxDocument* target = document;
        // The first entry describes the document the caller passed in, which is renamed in place.
        // Later entries each create a document of their own.
        if (index == 0) {
            document->ResetNames(name.Text());
            document->Rename(name.Text());
        } else {
            target = CreateExtraDocument(className.Text(), name.Text(), hasRootNode);
        }
        if (target == nullptr) {
            result = false;
        } else {
            // The ids are registered while the document block is open, so anything that later
            // refers to the document or its root by id can find them.
            RegisterObject(id, target);
            if (hasRootNode) RegisterRootNode(target, rootId);
            (void)ReadProperties70(target);
            // The scene information is read inside the document's block, so it goes to the
            // document it is nested in. A block without it attaches nothing.
            if (FbxDocumentInfo* info = ReadSceneInfo()) target->AttachInfo(info);
        }
        codec_->EndBlock();
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    return result;
}

void FbxReaderV7State::StripDocumentPrefixes(FbxDocument* document) {
    FbxStripDocumentPrefixes(document);
}

// ---------------------------------------------------------------------------
// Scene information

FbxDocumentInfo* FbxReaderV7State::ReadSceneInfo() {
    // The shared field reader gets a callback for the property part, so the information object is
    // read through the same progress-reporting path as other objects here.
    return FbxReadSceneInfoField(*codec_, manager_, [this](FbxObject* object) {
        (void)ReadPropertiesWithProgress(object);
    });
}

// ---------------------------------------------------------------------------
// Embedded media

FbxCharString FbxReaderV7State::MediaFolder(bool create) {
    // With create set, the shared helper settles the folder from the codec and the settings.
    // Without it, only a path is worked out, and a blank extract folder option is passed on as
    // null.
    if (create) return FbxEmbeddedMediaFolder(*codec_, settings_);
    const FbxCharString base = StringOption(kExtractFolderOption, "");
    return codec_->MediaFolderPath(false, base.IsBlank() ? nullptr : base.Text());
}

bool FbxReaderV7State::ReadOneEmbeddedFile(const FbxCharString& mediaFolder) {
    // The full name is kept beside the reduced one: the content is stored under the last part
    // alone, while the consumers are given the name exactly as the file spells it.
    const FbxCharString fileName(codec_->ReadStringField("Filename", ""));
    if (codec_->BeginField("Content")) {
        // Only the file name a name from the file ends with is used, so that
        // no embedded file is written outside the media folder.
        FbxCharString base;
        if (FbxFileCodec::PlainFileName(fileName.Text(), base)) {
            const FbxCharString target = FbxPathUtil::Resolve(mediaFolder.Text(), base.Text(), true);
            // The content takes the target's place only when all of it was
            // read and written: a file the reading fails on leaves what lay
            // there, and a link there is replaced, never written through.
            FbxBlobFileSink sink(target.Text());
            // A failed read discards the sink, and a failed finish is reported here. Neither ends
            // the method, so the field is closed and the consumers still follow.
            if (!ReadBinaryData(sink)) {
                sink.Discard();
            } else if (!sink.Finish()) {
                Fail("Error decoding binary data chunk");
            }
        }
        codec_->EndField();
    }
    if (codec_->BeginField("Consumers")) {
        ReadEmbeddedConsumers(fileName.Text());
        codec_->EndField();
    }
    return true;
}

void FbxReaderV7State::ReadEmbeddedConsumers(const char* fileName) {
    if (!codec_->EnterBlock()) return;
    // Each consumer names a property that uses the media file: the object's id, the property's
    // path and the place of the name within its value, read in that order.
    while (codec_->BeginField("Consumer")) {
        const std::int64_t id = codec_->ReadNextInt64();
        const FbxCharString path(codec_->ReadNextString());
        const int position = codec_->ReadNextInt();
        // All three values are taken before the field is closed, so the skips below can use
        // continue without leaving the codec inside an open field.
        codec_->EndField();
        // The lookup succeeds only for objects already registered, so the embedding has to be read
        // after the objects. An unknown id or a negative position passes the consumer over.
        FbxObject* object = ObjectById(id);
        if (object == nullptr || position < 0) continue;
        const FbxPropertyRef property = object->PropertyByPath(path.Text(), true);
        if (!property.IsUsable()) continue;
        // The property holds "|"-separated names; the one at the position
        // becomes the embedded file's.
        const FbxCharString value = property.GetString();
        FbxDynArray<FbxCharString*> parts;
        int start = 0;
        // Splits at every bar and keeps empty parts, so positions stay true: "a||c" gives "a", ""
        // and "c". A value without a bar, even an empty one, gives one part.
        for (;;) {
            const int bar = value.FindChar('|', start);
            const int end = bar < 0 ? value.Length() : bar;
            auto* part = FbxNew<FbxCharString>(value.Slice(start, end - start));
            if (part == nullptr || !parts.Append(part)) {
                // The list did not take the part, so it is freed here; DeleteAll frees only those
                // that were appended.
                FbxDelete(part);
                break;
            }
            if (bar < 0) break;
            start = bar + 1;
        }
        // A position past the last part changes nothing. With "a|b|c", position 1 and file name
        // "x", the property becomes "a|x|c"; if the part already equals the name once cleaned, the
        // property is not written.
        if (position < parts.Count() &&
            FbxPathUtil::Clean(parts[position]->Text()) != FbxCharString(fileName)) {
            *parts[position] = fileName;
            FbxCharString joined;
            for (int i = 0; i < parts.Count(); ++i) {
                if (i > 0) joined += '|';
                joined += *parts[i];
            }
            (void)property.SetString(joined);
        }
        // The parts were allocated one by one and the list holds bare pointers, so they must be
        // freed explicitly for each consumer.
        parts.DeleteAll();
    }
    codec_->EndBlock();
}

bool FbxReaderV7State::ReadEmbedding(FbxDocument* /*document*/) {
    if (!codec_->BeginField("Embedding")) return true;
    // When extraction is switched off, the block is not entered at all, so only the field has to
    // be closed.
    if (!FbxExtractsEmbeddedData(settings_) || !codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    FbxCharString mediaFolder;
    while (codec_->BeginField("File")) {
        // The folder is made when the first File is met, so an embedding without files creates
        // none. Later files find the name set and share the folder.
        if (mediaFolder.IsBlank()) {
            mediaFolder = MediaFolder(true);
            if (mediaFolder.IsBlank()) {
                // The break skips the EndField at the loop's end, so the field is closed here to
                // keep the calls paired.
                codec_->EndField();
                Fail("Unable to create .fbm folder to extract embedded files");
                break;
            }
        }
        if (codec_->EnterBlock()) {
            (void)ReadOneEmbeddedFile(mediaFolder);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    // The result is true even when the folder could not be made: that error goes through Fail, and
    // the rest of the document can still be read.
    return true;
}

}  // namespace rezida
