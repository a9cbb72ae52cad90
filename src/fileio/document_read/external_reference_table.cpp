#include "fileio/document_read/external_reference_table.h"

#include "fileio/document_read/document_walk.h"
#include "foundation/memory/memory_hooks.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"

namespace rezida {

bool FbxExternalReferenceTable::Add(bool external, const char* referenceName,
                                    const char* objectName, const char* firstDocument,
                                    const char* documentPath, std::int64_t objectId) {
    auto* entry = FbxNew<FbxExternalReference>();
    if (entry == nullptr) return false;
    entry->external = external;
    entry->referenceName = referenceName;
    entry->objectName = objectName;
    entry->firstDocument = firstDocument;
    entry->documentPath = documentPath;
    entry->objectId = objectId;
    if (!entries_.Append(entry)) {
        FbxDelete(entry);
        return false;
    }
    return true;
}

void FbxExternalReferenceTable::Clear() { entries_.DeleteAll(); }

const FbxExternalReference* FbxExternalReferenceTable::EntryAt(int index) const {
    return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
}

const FbxExternalReference* FbxExternalReferenceTable::FindByName(
    const char* referenceName) const {
    for (const FbxExternalReference* entry : entries_) {
        if (entry->referenceName.EqualsText(referenceName)) return entry;
    }
    return nullptr;
}

void FbxExternalReferenceTable::ResolveSource(FbxObject* document, FbxObject* source,
                                              FbxObject* outermost, bool external) {
    if (source == nullptr) return;
    const bool value = external || document->OutermostDocument() != outermost;
    const FbxCharString path = static_cast<FbxDocument*>(document)->QualifiedName();
    const FbxCharString name = source->PrefixedName();
    for (FbxExternalReference* entry : entries_) {
        if (entry->documentPath == path && entry->objectName == name) {
            entry->resolvedObject = source;
            entry->external = value;
        }
    }
}

void FbxExternalReferenceTable::ResolveAgainst(FbxObject* reading, FbxObject* other,
                                               bool external) {
    if (reading == nullptr || other == nullptr || entries_.Count() == 0) return;
    if (other->AsDocument() == nullptr) return;
    FbxObject* outermost = reading->OutermostDocument();
    FbxWalkNestedDocuments(
        other,
        [&](FbxObject* holder, FbxObject* source) {
            ResolveSource(holder, source, outermost, external);
        },
        [](FbxObject*) {});
}

}  // namespace rezida
