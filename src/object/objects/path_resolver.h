// The named search folders through which libraries and shading
// implementations resolve relative file names. One table per object manager,
// empty when the manager is made.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxPathResolver {
public:
    FbxPathResolver() noexcept = default;
    ~FbxPathResolver() { Clear(); }
    FbxPathResolver(const FbxPathResolver&) = delete;
    FbxPathResolver& operator=(const FbxPathResolver&) = delete;

    // Adds a folder under a name, or gives an existing name its new folder
    // and description. False for a null or empty name or folder, and when
    // memory runs out (the table is then as it was).
    bool AddFolder(const char* name, const char* folder, const char* description);
    bool RemoveFolder(const char* name);
    // The folder kept under the name; null when there is none.
    const char* FolderOf(const char* name) const;

    int Count() const noexcept { return entries_.Count(); }
    // Null outside 0..count-1.
    const char* NameAt(int index) const;
    const char* FolderAt(int index) const;
    const char* DescriptionAt(int index) const;

    // Frees every entry with its three texts.
    void Clear() noexcept;

private:
    struct Entry {
        FbxCharString name;
        FbxCharString folder;
        FbxCharString description;
    };
    int IndexOf(const char* name) const;
    const Entry* EntryAt(int index) const;

    FbxDynArray<Entry*> entries_;
};

}  // namespace rezida
