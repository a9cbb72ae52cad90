/*
 * Remembers which folder on disk belongs to which file path, and deletes those folders when they
 * are replaced or the table goes. A lookup checks the disk anew each time, so an entry may outlive
 * its folder and is then not handed out.
 */
#include "object/objects/temporary_folders.h"

#include "foundation/memory/memory_hooks.h"
#include "platform/file_system.h"

namespace rezida {

int FbxTemporaryFolders::IndexOf(const char* filePath) const {
    // An empty path matches nothing, so Keep appends a new entry for each file without a path
    // instead of replacing one.
    if (filePath == nullptr || filePath[0] == '\0') return -1;
    for (int i = 0; i < entries_.Count(); ++i) {
        if (entries_[i]->filePath.EqualsText(filePath)) return i;
    }
    return -1;
}

const char* FbxTemporaryFolders::FolderFor(const char* filePath) const {
    const int index = IndexOf(filePath);
    if (index < 0) return nullptr;
    const char* folder = entries_[index]->folder.Text();
    return platform::IsFolderNotLink(folder) ? folder : nullptr;
}

bool FbxTemporaryFolders::Keep(const char* filePath, const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return false;
    Entry* entry = FbxNew<Entry>();
    if (entry == nullptr) return false;
    if (!entry->filePath.AssignText(filePath != nullptr ? filePath : "") ||
        !entry->folder.AssignText(folder)) {
        FbxDelete(entry);
        return false;
    }
    const int existing = IndexOf(filePath);
    if (existing >= 0) {
        (void)platform::RemoveFolderTree(entries_[existing]->folder.Text());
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

void FbxTemporaryFolders::RemoveAll() noexcept {
    // The folders go first, since DeleteAll frees the texts that name them.
    for (Entry* entry : entries_) (void)platform::RemoveFolderTree(entry->folder.Text());
    entries_.DeleteAll();
}

}  // namespace rezida
