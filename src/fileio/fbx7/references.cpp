// "References": objects that object records name by reference name, in this
// file or in other documents, and the files that hold such documents.
#include "fileio/document_read/external_reference_table.h"
#include "fileio/import/import_events.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/codec/file_codec.h"
#include "scene/documents/document.h"

namespace rezida {

// The names come either as the values of one "DocumentPath" field or from nested "Document"
// blocks, one name a level. Names A, B and C give first "A", joined "A::B::C" and last "C". The
// locals hold the path until it is known whether there was a name at all.
void FbxReaderV7State::ReadDocumentPath(FbxCharString* first, FbxCharString* joined,
                                        FbxCharString* last) {
    FbxCharString pathFirst;
    FbxCharString pathJoined;
    FbxCharString pathLast;
    int names = 0;
    const auto take = [&](const char* name) {
        if (names++ == 0) {
            pathFirst = name;
            pathJoined = name;
        } else {
            pathJoined += "::";
            pathJoined += name;
        }
        pathLast = name;
    };
    if (codec_->BeginField("DocumentPath")) {
        for (int left = codec_->RemainingValueCount(); left > 0; --left) {
            take(codec_->ReadNextString());
        }
        codec_->EndField();
    } else {
        // One level of nested "Document" blocks per name.
        int entered = 0;
        while (codec_->BeginField("Document")) {
            take(codec_->ReadNextString());
            // A "Document" field without a block still gives its name, but it is closed here and
            // not counted, so the loop below ends only the levels really entered.
            if (!codec_->EnterBlock()) {
                codec_->EndField();
                break;
            }
            ++entered;
        }
        for (; entered > 0; --entered) {
            codec_->EndBlock();
            codec_->EndField();
        }
    }
    // With no names the caller's strings stay as they were. ReadReferences relies on this to carry
    // a path over to the next reference.
    if (names == 0) return;
    *first = pathFirst;
    *joined = pathJoined;
    *last = pathLast;
}

bool FbxReaderV7State::ReadReferences(FbxDocument* document, FbxExternalReferenceTable& table) {
    if (!codec_->BeginField("References")) return true;
    if (!codec_->EnterBlock()) {
        codec_->EndField();
        return true;
    }
    // The path carries over: a reference without one is in the document of
    // the reference before it.
    FbxCharString first;
    FbxCharString joined;
    FbxCharString last;
    while (codec_->BeginField("Reference")) {
        const FbxCharString referenceName(codec_->ReadNextString());
        const bool external = FbxCharString(codec_->ReadNextString()).EqualsText("External");
        if (codec_->EnterBlock()) {
            std::int64_t objectId = -1;
            FbxCharString objectName;
            if (codec_->BeginField("Object")) {
                // Values are read in order, and only a reference that is not external has an id
                // before the object name. An external one keeps -1.
                if (!external) objectId = codec_->ReadNextInt64();
                objectName = codec_->ReadNextString();
                codec_->EndField();
            }
            ReadDocumentPath(&first, &joined, &last);
            (void)table.Add(external, referenceName.Text(), objectName.Text(), first.Text(),
                            joined.Text(), objectId);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    // These fields are matched against the table, so they are read once the "Reference" loop has
    // filled it.
    while (codec_->BeginField("FilePathUrl")) {
        FbxEventReferencedDocument event;
        event.filePath = codec_->ReadNextString();
        if (codec_->EnterBlock()) {
            if (codec_->BeginField("ObjectType")) {
                event.objectType = codec_->ReadNextString();
                codec_->EndField();
            }
            FbxCharString pathFirst;
            FbxCharString pathJoined;
            ReadDocumentPath(&pathFirst, &pathJoined, &event.documentName);
            // Cuts "::" and the last name off the joined path: "Root::Sub::Leaf" has 15
            // characters, less 4 and 2 leaves 9, "Root::Sub". A single name, or none, gives a
            // negative length and the parent path stays empty.
            const int parentLength = pathJoined.Length() - event.documentName.Length() - 2;
            if (parentLength > 0) event.parentPath = pathJoined.Head(parentLength);
            codec_->EndBlock();
        }
        FbxCharString fullPath = event.parentPath;
        if (!fullPath.IsBlank()) fullPath += "::";
        fullPath += event.documentName;
        for (int i = 0; i < table.Count(); ++i) {
            const FbxExternalReference* entry = table.EntryAt(i);
            if (entry->external && entry->documentPath == fullPath) {
                if (document != nullptr) document->Emitter().Emit(event);
                // One event per field is enough, however many external references share the
                // document.
                break;
            }
        }
        codec_->EndField();
    }
    codec_->EndBlock();
    codec_->EndField();
    return true;
}

}  // namespace rezida
