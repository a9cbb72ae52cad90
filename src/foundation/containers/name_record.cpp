#include "foundation/containers/name_record.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

// Appends an owned copy of the bytes; the part is dropped when its string or
// its array slot cannot be allocated.
void AppendPart(FbxDynArray<FbxCharString*>& parts, const char* bytes, int count) {
    FbxCharString* part = FbxNew<FbxCharString>(bytes, count);
    if (part == nullptr) return;
    if (part->Length() != count || !parts.Append(part)) FbxDelete(part);
}

}  // namespace

FbxNameRecord::FbxNameRecord(const char* text) : initialName_(text), currentName_(text) {}

void FbxNameRecord::SetBothNames(const char* text) {
    initialName_.AssignText(text);
    currentName_.AssignText(text);
}

void FbxNameRecord::CopyNames(const FbxNameRecord& other) {
    initialName_.Assign(other.initialName_);
    currentName_.Assign(other.currentName_);
}

FbxNameRecord FbxNameRecord::CopyNamesOnly(const FbxNameRecord& record) {
    FbxNameRecord copy;
    copy.CopyNames(record);
    return copy;
}

FbxDynArray<FbxCharString*> FbxNameRecord::NameSpaceParts(char separator) const {
    FbxDynArray<FbxCharString*> parts;
    const char* text = nameSpace_.Text();
    int end = nameSpace_.Length();
    if (end == 0) return parts;
    // Walk the separators from the last one back; each cut leaves the text
    // before it as the work text.
    for (int cut = end - 1; cut >= 0; --cut) {
        if (separator == '\0' || text[cut] != separator) continue;
        AppendPart(parts, text + cut + 1, end - cut - 1);
        end = cut;
    }
    AppendPart(parts, text, end);
    return parts;
}

}  // namespace rezida
