// A file whose name (or content) comes from outside the library, written so
// that nothing already at that name is written through: the bytes go to a
// new file of an unpredictable name in the target's folder, which takes the
// target's place in one rename once complete. A file or a link of the
// target's name is then replaced as an entry of the folder (a link itself,
// never what it points to, on Windows any reparse point too), and a write
// that fails leaves whatever lay at the name as it was.
#pragma once

#include <cstddef>

#include "foundation/files/disk_file.h"
#include "foundation/strings/char_string.h"

namespace rezida {

class FbxReplacingFile {
public:
    FbxReplacingFile() = default;
    // Discards a file that was not committed.
    ~FbxReplacingFile();
    FbxReplacingFile(const FbxReplacingFile&) = delete;
    FbxReplacingFile& operator=(const FbxReplacingFile&) = delete;

    // Makes the new file in the target's folder, which must exist; false
    // when no file could be made there, or one is open already.
    [[nodiscard]] bool Open(const char* target);
    // False when not every byte was taken; the commit then fails.
    [[nodiscard]] bool Write(const void* bytes, std::size_t count);
    // Closes the new file and renames it over the target. False, with the
    // new file gone and the target as it was, when nothing was open, a write
    // failed, the last bytes could not be written or the rename was refused
    // (a folder of the target's name, for one).
    [[nodiscard]] bool Commit();
    // Closes and removes the new file; the target is not touched.
    void Discard();

    bool IsOpen() const { return file_.IsOpened(); }
    const char* Target() const { return target_.Text(); }

private:
    FbxDiskFile file_;
    FbxCharString target_;
    FbxCharString part_;
    bool failed_ = false;
};

}  // namespace rezida
