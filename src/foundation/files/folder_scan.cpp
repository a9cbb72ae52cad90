#include "foundation/files/folder_scan.h"

#include <cstring>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "platform/module.h"

namespace rezida {

namespace {

// "*.*" lists every entry, dotted or not, as it always has on the system the
// pattern form comes from: a final ".*" may match nothing at all.
bool MatchesPattern(const char* name, const FbxCharString& pattern) {
    if (platform::EntryNameMatchesPattern(name, pattern.Text())) return true;
    const int length = pattern.Length();
    if (length >= 2 && std::strcmp(pattern.Text() + length - 2, ".*") == 0)
        return platform::EntryNameMatchesPattern(name, pattern.Head(length - 2).Text());
    return false;
}

// Folder errors report to the caller and never ask the user.
constexpr std::uint32_t kScanErrorMode = platform::kErrorModeFailCriticalErrors;

}  // namespace

FbxFolderScan* FbxFolderScan::Create() { return FbxNew<FbxFolderScan>(); }

void FbxFolderScan::Destroy(FbxFolderScan* scan) { FbxDelete(scan); }

bool FbxFolderScan::Open(const char* pattern) {
    Close();
    if (pattern == nullptr) return false;
    // A failed copy must not turn into another folder: every piece is checked.
    FbxCharString text(pattern);
    if (text.IsBlank() && pattern[0] != '\0') return false;
    if (std::strchr(pattern, '*') == nullptr && !text.AppendText("/*.*")) return false;

    const char* all = text.Text();
    const char* cut = std::strrchr(all, '/');
    if (const char* back = std::strrchr(all, '\\');
        back != nullptr && (cut == nullptr || back > cut))
        cut = back;
    const char* name = cut == nullptr ? all : cut + 1;
    if (!namePattern_.AssignText(name)) return false;
    FbxCharString folder;
    if (cut == all) {
        folder = "/";
    } else if (cut != nullptr) {
        folder = text.Head(static_cast<int>(cut - all));
    }
    if (cut != nullptr && folder.IsBlank()) return false;
    const FbxCharString cleaned = FbxPathUtil::Clean(folder.Text());
    const char* where = cleaned.Text();
    if (cleaned.IsBlank()) {
        // Nothing left after cleaning: an absolute folder climbed above its
        // root; a relative one is the current folder (the system resolves
        // what is left of it, should the cleaning have lacked memory).
        if (!folder.IsBlank() && !FbxPathUtil::IsRelative(folder.Text())) return false;
        where = folder.IsBlank() ? "." : folder.Text();
    }
    {
        platform::ScopedErrorMode mode(kScanErrorMode);
        if (!reader_.Open(where)) return false;
    }
    valid_ = Advance();
    return valid_;
}

bool FbxFolderScan::Next() {
    valid_ = valid_ && Advance();
    return valid_;
}

bool FbxFolderScan::Advance() {
    platform::ScopedErrorMode mode(kScanErrorMode);
    while (reader_.Next()) {
        if (MatchesPattern(reader_.EntryName(), namePattern_)) return true;
    }
    return false;
}

void FbxFolderScan::Close() {
    platform::ScopedErrorMode mode(kScanErrorMode);
    reader_.Close();
    valid_ = false;
}

const char* FbxFolderScan::EntryName() const { return valid_ ? reader_.EntryName() : ""; }

const char* FbxFolderScan::EntryExtension() const {
    const char* name = EntryName();
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr ? "" : dot + 1;
}

}  // namespace rezida
