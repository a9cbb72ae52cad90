// The references of a file's "References" section: objects of this file or
// of other documents that object records name by reference name, and how
// they were found.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxObject;

struct FbxExternalReference {
    // The kind was "External"; set again when the entry is resolved.
    bool external = false;
    FbxCharString referenceName;
    // The name in "Object" with its class prefix ("Model::Cube").
    FbxCharString objectName;
    FbxCharString firstDocument;
    // The names of the document path joined with "::".
    FbxCharString documentPath;
    FbxObject* resolvedObject = nullptr;
    // The id of an internal reference; -1 for an external one or without
    // "Object".
    std::int64_t objectId = -1;
};

class FbxExternalReferenceTable {
public:
    FbxExternalReferenceTable() = default;
    ~FbxExternalReferenceTable() { Clear(); }
    FbxExternalReferenceTable(const FbxExternalReferenceTable&) = delete;
    FbxExternalReferenceTable& operator=(const FbxExternalReferenceTable&) = delete;

    // Appends an entry without a resolved object; false when memory runs out.
    bool Add(bool external, const char* referenceName, const char* objectName,
             const char* firstDocument, const char* documentPath, std::int64_t objectId);
    // Looks for the entries' objects among the sources of `other` (documents
    // among them first, recursively): an entry whose document path is the
    // qualified name of the document holding a source, and whose object name
    // is that source's prefixed name, takes the source.
    void ResolveAgainst(FbxObject* reading, FbxObject* other, bool external);
    void Clear();

    int Count() const { return entries_.Count(); }
    const FbxExternalReference* EntryAt(int index) const;
    // The first entry of that reference name; null when none.
    const FbxExternalReference* FindByName(const char* referenceName) const;

private:
    void ResolveSource(FbxObject* document, FbxObject* source, FbxObject* outermost,
                       bool external);

    FbxDynArray<FbxExternalReference*> entries_;
};

}  // namespace rezida
