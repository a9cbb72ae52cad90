/*
 * Keeps a table of folders under unique names, each entry a separately allocated record that the
 * table owns. Lookups by name go through a linear, case-sensitive search to an index, and lookups
 * by index go through one range check, so both kinds answer null for what is not there. The texts
 * handed out belong to the entries and die with them.
 */
#include "object/objects/path_resolver.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

bool IsBlank(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

int FbxPathResolver::IndexOf(const char* name) const {
    if (name == nullptr) return -1;
    for (int i = 0; i < entries_.Count(); ++i) {
        if (std::strcmp(entries_[i]->name.Text(), name) == 0) return i;
    }
    return -1;
}

const FbxPathResolver::Entry* FbxPathResolver::EntryAt(int index) const {
    if (index < 0 || index >= entries_.Count()) return nullptr;
    return entries_[index];
}

bool FbxPathResolver::AddFolder(const char* name, const char* folder, const char* description) {
    if (IsBlank(name) || IsBlank(folder)) return false;
    // The new texts are made whole before anything changes, so a failure
    // leaves the table as it was.
    Entry* entry = FbxNew<Entry>();
    if (entry == nullptr) return false;
    // A null description is stored as an empty text, so DescriptionAt returns null only for an
    // index out of range.
    if (!entry->name.AssignText(name) || !entry->folder.AssignText(folder) ||
        !entry->description.AssignText(description != nullptr ? description : "")) {
        FbxDelete(entry);
        return false;
    }
    const int existing = IndexOf(name);
    // The new entry takes the old one's place, so the name keeps its index. Texts handed out
    // earlier for that name are freed here.
    if (existing >= 0) {
        FbxDelete(entries_[existing]);
        entries_[existing] = entry;
        return true;
    }
    if (!entries_.Append(entry)) {
        FbxDelete(entry);
        return false;
    }
    return true;
}

bool FbxPathResolver::RemoveFolder(const char* name) {
    const int index = IndexOf(name);
    if (index < 0) return false;
    FbxDelete(entries_[index]);
    return entries_.RemoveAt(index);
}

const char* FbxPathResolver::FolderOf(const char* name) const {
    // For an unknown or null name IndexOf gives -1, which EntryAt turns into null.
    const Entry* entry = EntryAt(IndexOf(name));
    return entry != nullptr ? entry->folder.Text() : nullptr;
}

const char* FbxPathResolver::NameAt(int index) const {
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->name.Text() : nullptr;
}

const char* FbxPathResolver::FolderAt(int index) const {
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->folder.Text() : nullptr;
}

const char* FbxPathResolver::DescriptionAt(int index) const {
    const Entry* entry = EntryAt(index);
    return entry != nullptr ? entry->description.Text() : nullptr;
}

void FbxPathResolver::Clear() noexcept { entries_.DeleteAll(); }

}  // namespace rezida
