// The folders a manager made in the temporary folder to hold what the files
// it read embed, when those files had no usable media folder beside them:
// one per file path, found again by the next read of the same path, and
// removed with everything in them when the manager goes. The names handed
// out for the files inside stay valid as long as the manager that read them.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxTemporaryFolders {
public:
    FbxTemporaryFolders() noexcept = default;
    ~FbxTemporaryFolders() { RemoveAll(); }
    FbxTemporaryFolders(const FbxTemporaryFolders&) = delete;
    FbxTemporaryFolders& operator=(const FbxTemporaryFolders&) = delete;

    // The folder kept for the file path, while it is still a folder itself
    // (not a link, not gone); null otherwise and for an empty path.
    const char* FolderFor(const char* filePath) const;
    // Keeps a folder the caller made, for the file path (an empty path: a
    // file without one, never found again), in place of the one kept for it
    // before, which is removed. False when memory runs out: the folder is
    // then not kept, and the caller removes it.
    bool Keep(const char* filePath, const char* folder);
    int Count() const noexcept { return entries_.Count(); }

    // Removes every folder kept, with what it holds, and forgets it. A
    // folder is only ever walked as a folder itself: a link in its place, or
    // inside it, is never followed.
    void RemoveAll() noexcept;

private:
    struct Entry {
        FbxCharString filePath;
        FbxCharString folder;
    };
    int IndexOf(const char* filePath) const;

    FbxDynArray<Entry*> entries_;
};

}  // namespace rezida
