#include "foundation/files/replacing_file.h"

#include "foundation/files/file_system.h"
#include "foundation/strings/path_util.h"

namespace rezida {

namespace {

// The prefix of the new file's name: a dot hides it from ordinary listings
// for the moment it exists.
constexpr const char kPartPrefix[] = ".extract-";

}  // namespace

FbxReplacingFile::~FbxReplacingFile() { Discard(); }

bool FbxReplacingFile::Open(const char* target) {
    if (target == nullptr || target[0] == '\0' || file_.IsOpened()) return false;
    // A name without a folder lies in the current one; the temporary
    // folder, which an empty folder would stand for, may be another volume
    // that no rename reaches from.
    FbxCharString folder = FbxPathUtil::FolderPart(target);
    if (folder.IsBlank()) folder = FbxCharString(".");
    if (!file_.OpenTemporary(folder.Text(), kPartPrefix)) return false;
    target_ = FbxCharString(target);
    part_ = FbxCharString(file_.PathText());
    failed_ = false;
    return true;
}

bool FbxReplacingFile::Write(const void* bytes, std::size_t count) {
    if (!file_.IsOpened()) return false;
    if (count == 0) return true;
    if (bytes == nullptr || file_.Write(bytes, count) != count) failed_ = true;
    return !failed_;
}

bool FbxReplacingFile::Commit() {
    if (!file_.IsOpened()) return false;
    const bool complete = file_.Close() && !failed_;
    if (!complete || !FbxFileSystem::Replace(part_.Text(), target_.Text())) {
        (void)FbxFileSystem::Remove(part_.Text());
        part_.Release();
        return false;
    }
    part_.Release();
    return true;
}

void FbxReplacingFile::Discard() {
    if (!file_.IsOpened()) return;
    (void)file_.Close();
    (void)FbxFileSystem::Remove(part_.Text());
    part_.Release();
}

}  // namespace rezida
