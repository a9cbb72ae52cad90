// "References" of FBX 6 files: the files of other documents, announced to
// the handlers of the document being read so that they can load them, and
// the named references object records use, resolved against the documents
// of the manager.
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/import/import_events.h"
#include "foundation/containers/result.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"
#include "scene/documents/library.h"

namespace rezida {

namespace {

// Walks the nested "Document" fields of the current block downwards: each
// level's name goes to `onLevel`; a "Document" without a block is passed
// over for the next one of the same block. The levels are left again.
template <typename OnLevel>
void WalkDocumentLevels(FbxFileCodec& codec, OnLevel&& onLevel) {
    int entered = 0;
    while (codec.BeginField("Document")) {
        const FbxCharString name(codec.ReadNextString());
        if (!codec.EnterBlock()) {
            codec.EndField();
            continue;
        }
        ++entered;
        onLevel(name);
    }
    for (; entered > 0; --entered) {
        codec.EndBlock();
        codec.EndField();
    }
}

bool IsUserLibrary(const FbxObjectManager& manager, const FbxObject* object) {
    return object == manager.RootLibrary() || object == manager.UserLibrary() ||
           object == manager.SystemLibrary();
}

}  // namespace

bool FbxReaderV6::ReadReferences(FbxDocument* document, FbxExternalReferenceTable& references) {
    if (!codec_->BeginField("References")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    while (codec_->BeginField("FilePathUrl")) {
        FbxEventReferencedDocument event;
        event.filePath = codec_->ReadNextString();
        if (codec_->EnterBlock()) {
            if (codec_->BeginField("ObjectType")) {
                event.objectType = codec_->ReadNextString();
                codec_->EndField();
            }
            WalkDocumentLevels(*codec_, [&event](const FbxCharString& name) {
                if (!event.documentName.IsBlank()) {
                    if (!event.parentPath.IsBlank()) event.parentPath += "::";
                    event.parentPath += event.documentName;
                }
                event.documentName = name;
            });
            codec_->EndBlock();
        }
        // The file is only announced: a handler may load it into the
        // manager; the reader never opens it.
        if (document != nullptr) document->Emitter().Emit(event);
        codec_->EndField();
    }
    while (codec_->BeginField("Reference")) {
        const FbxCharString name(codec_->ReadNextString());
        const bool external = FbxCharString(codec_->ReadNextString()).EqualsText("External");
        if (codec_->EnterBlock()) {
            FbxCharString objectName;
            if (codec_->BeginField("Object")) {
                objectName = codec_->ReadNextString();
                codec_->EndField();
            }
            FbxCharString first;
            FbxCharString path;
            WalkDocumentLevels(*codec_, [&first, &path](const FbxCharString& level) {
                if (first.IsBlank() && path.IsBlank()) {
                    first = level;
                    path = level;
                } else {
                    path += "::";
                    path += level;
                }
            });
            (void)references.Add(external, name.Text(), objectName.Text(), first.Text(),
                                 path.Text(), -1);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

void FbxReaderV6::ResolveReferences(FbxDocument* document,
                                    FbxExternalReferenceTable& references) {
    FbxObjectManager* manager = Manager();
    if (manager == nullptr || document == nullptr) return;
    for (int i = 0; i < manager->CountDocuments(); ++i) {
        FbxObject* other = manager->DocumentAt(i);
        if (other == nullptr || other == document) continue;
        if (document->OutermostDocument() != other->OutermostDocument()) {
            references.ResolveAgainst(document, other, false);
        } else if (dynamic_cast<FbxLibrary*>(document) != nullptr &&
                   dynamic_cast<FbxLibrary*>(other) != nullptr &&
                   !IsUserLibrary(*manager, other)) {
            references.ResolveAgainst(document, other, true);
        }
    }
    for (int i = 0; i < references.Count(); ++i) {
        const FbxExternalReference* entry = references.EntryAt(i);
        if (entry->external && entry->resolvedObject == nullptr) {
            // The read goes on: only the status tells.
            Fail(FbxResult::kUnknownError, "Unresolved external references");
            return;
        }
    }
}

}  // namespace rezida
