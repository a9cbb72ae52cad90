// Walks the entries of a folder that match a name pattern, as the plug-in
// loaders and the localization files list a folder.
#pragma once

#include "foundation/strings/char_string.h"
#include "platform/file_system.h"

namespace rezida {

class FbxFolderScan {
public:
    FbxFolderScan() = default;
    ~FbxFolderScan() = default;
    FbxFolderScan(const FbxFolderScan&) = delete;
    FbxFolderScan& operator=(const FbxFolderScan&) = delete;

    // A scan on the heap of the memory hooks, for holders that keep one
    // across calls; null when no block could be had.
    static FbxFolderScan* Create();
    // Closes the scan and gives its block back; null does nothing.
    static void Destroy(FbxFolderScan* scan);

    // Opens a folder, or a pattern whose last part holds '*' or '?' (a '*'
    // matches any run of characters, a '?' one, and a final ".*" also matches
    // names without a dot). Names match as the system's own search matches
    // them: ignoring case on Windows (platform::EntryNameMatchesPattern). A text without '*' is a folder: "/*.*" is
    // appended, so every entry is listed. The folder part is cleaned; an
    // empty one is the current folder. True, with the first entry current,
    // when an entry was found.
    bool Open(const char* pattern);
    // Moves to the next matching entry; false at the end.
    bool Next();
    bool IsValid() const { return valid_; }
    void Close();

    // The current entry ("." and ".." are listed too); valid until the next
    // call that moves the scan. Empty texts when there is no current entry.
    const char* EntryName() const;
    // The text after the last '.' of the entry's name; empty when it has none.
    const char* EntryExtension() const;
    bool EntryIsFolder() const { return valid_ && reader_.EntryIsFolder(); }

private:
    bool Advance();

    platform::FolderReader reader_;
    FbxCharString namePattern_;
    bool valid_ = false;
};

}  // namespace rezida
