#include "fileio/document_read/document_read_flow.h"

#include "fileio/codec/embedded_file_store.h"
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/import/import_events.h"
#include "foundation/containers/result.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

constexpr const char kFileNotOpened[] = "File not opened";
constexpr const char kInvalidDocument[] = "Invalid document handle";

}  // namespace

void FbxDocumentReadFlow::Fail(int code, const char* message) const {
    if (status_ != nullptr) status_->SetCodeFormatted(code, "%s", message);
}

bool FbxDocumentReadFlow::Run(FbxDocument* document, FbxFileCodec* passed) {
    if (document == nullptr) {
        Fail(FbxResult::kUnknownError, kInvalidDocument);
        return false;
    }
    FbxObjectManager* manager = manager_;
    auto* scene = dynamic_cast<FbxScene*>(document);
    if (manager != nullptr) (void)manager->DispatchEvent(FbxEventPreImport(document));
    Begin(scene);

    FbxFileCodec* own = CurrentCodec();
    FbxFileCodec* codec = passed != nullptr ? passed : OwnCodec();
    bool ok = codec != nullptr;
    if (!ok) Fail(FbxResult::kUnknownError, kFileNotOpened);
    UseCodec(codec);

    const FbxEmbeddedFileStoreScope storeScope(codec, manager);
    if (ok) {
        if (codec->CurrentSectionIndex() == -1) {
            if (!codec->OpenFirstSection()) {
                if (sectionFailure_ != nullptr) Fail(FbxResult::kUnknownError, sectionFailure_);
                ok = false;
            }
        } else if (passed == nullptr) {
            codec->RewindFields();
        }
    }
    if (ok && passed == nullptr && !Unlock(*codec)) {
        Fail(FbxResult::kInvalidPassword, "Wrong password");
        ok = false;
    }
    if (scene != nullptr) (void)scene->DropAllMembers();
    PrepareDocument(document, scene);
    if (ok) ok = ReadHead(document, scene, *codec);

    FbxExternalReferenceTable references;
    if (ok) ok = ReadReferences(document, references);
    FbxDynArray<FbxCharString*> typeNames;
    if (ok) ok = ReadDefinitions(typeNames);
    if (ok) {
        if (scene != nullptr) ReadSwitcher(scene);
        codec->RewindFields();
        SetInObjectsPass(true);
        ok = ReadObjects(document, typeNames, references);
        SetInObjectsPass(false);
        ok = AfterObjects(document, scene, ok);
    }
    if (ok) {
        ReadConnections(document);
        AfterConnections(scene);
        if (ReadsTakes()) ok = ReadTakes(document, scene);
        if (ok) ok = ReadTrailer(document);
    }
    // Damage the codec met in a block or an array, or a reader in an object,
    // is in the status already: what it touched was dropped or repaired where
    // it was read, and the fix-ups run on the rest of the file.
    if (ok && scene != nullptr) FixUpScene(scene);
    const FbxCharString media = MediaFolder(codec, ok);
    if (!media.IsBlank()) {
        FbxDocumentInfo* info = document->DocumentInfo();
        if (info == nullptr) {
            info = FbxDocumentInfo::Create(manager, "");
            if (info != nullptr) document->AttachInfo(info);
        }
        if (info != nullptr) (void)info->documentEmbeddedUrl.SetString(media);
    }
    if (ok) StripDocumentPrefixes(document);
    UseCodec(own);
    if (ok && manager != nullptr) (void)manager->DispatchEvent(FbxEventPostImport(document));
    End();
    typeNames.DeleteAll();
    return ok;
}

}  // namespace rezida
