/*
 * Keeps an entry's owned text and its count at the same index of two parallel arrays, which Add,
 * Clear and Assign change in step.
 */
#include "fileio/import/type_count_list.h"

#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxTypeCountList::~FbxTypeCountList() { Clear(); }

bool FbxTypeCountList::EntryAt(int index, FbxCharString* name, int* count) const {
    if (index < 0 || index >= Count()) return false;
    if (name != nullptr) *name = *names_[index];
    if (count != nullptr) *count = counts_[index];
    return true;
}

bool FbxTypeCountList::Add(const char* name, int count) {
    // A null name becomes an empty text, so names_ holds no null and EntryAt and Assign
    // dereference without a check.
    auto* text = FbxNew<FbxCharString>(name != nullptr ? name : "");
    if (text == nullptr) return false;
    if (!names_.Append(text)) {
        FbxDelete(text);
        return false;
    }
    if (!counts_.Append(count)) {
        // Undoes the first append; otherwise names_ would be one longer and keep a pointer to the
        // destroyed text.
        names_.RemoveLast();
        FbxDelete(text);
        return false;
    }
    return true;
}

void FbxTypeCountList::Clear() {
    for (FbxCharString* name : names_) FbxDelete(name);
    names_.Release();
    counts_.Release();
}

bool FbxTypeCountList::Assign(const FbxTypeCountList& other) {
    if (&other == this) return true;
    Clear();
    for (int i = 0; i < other.Count(); ++i) {
        if (!Add(other.names_[i]->Text(), other.counts_[i])) {
            Clear();
            return false;
        }
    }
    return true;
}

}  // namespace rezida
