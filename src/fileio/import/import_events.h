// The events of a document read: before and after the read, to the handlers
// of the manager, and one per file a document of the read refers to, to the
// handlers of the document itself.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/messages/event_type.h"

namespace rezida {

class FbxDocument;

class FbxEventPreImport final : public FbxTypedEvent<FbxEventPreImport> {
public:
    static constexpr const char* kTypeName = "FbxEventPreImport";
    explicit FbxEventPreImport(FbxDocument* document) : document_(document) {}
    FbxDocument* Document() const { return document_; }

private:
    FbxDocument* document_;
};

class FbxEventPostImport final : public FbxTypedEvent<FbxEventPostImport> {
public:
    static constexpr const char* kTypeName = "FbxEventPostImport";
    explicit FbxEventPostImport(FbxDocument* document) : document_(document) {}
    FbxDocument* Document() const { return document_; }

private:
    FbxDocument* document_;
};

// A file that holds a document the read refers to: the document's name (the
// last name of its path), its object type, the "::"-joined path of its
// parent documents (empty without parents) and the file path.
class FbxEventReferencedDocument final : public FbxTypedEvent<FbxEventReferencedDocument> {
public:
    static constexpr const char* kTypeName = "FbxEventReferencedDocument";

    FbxCharString documentName;
    FbxCharString objectType;
    FbxCharString parentPath;
    FbxCharString filePath;
};

}  // namespace rezida
