// Embedded files of the codec and the folders that belong to the open file.
#include <cstdio>

#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"
#include "foundation/files/file_system.h"
#include "foundation/files/replacing_file.h"
#include "foundation/strings/path_util.h"

namespace rezida {

namespace {

bool EndsWithSeparator(const FbxCharString& path) {
    const int length = path.Length();
    return length > 0 && (path.CharAt(length - 1) == '/' || path.CharAt(length - 1) == '\\');
}

}  // namespace

bool FbxFileCodec::IsExtractedName(const char* name) {
    int index = -1;
    extracted_media_names_.Find(name, &index);
    return index >= 0;
}

FbxCharString FbxFileCodec::EnsureTrailingSeparator(const char* path) {
    FbxCharString text(path != nullptr ? path : "");
    if (!text.IsBlank() && !EndsWithSeparator(text)) text.AppendChar('/');
    return text;
}

FbxCharString FbxFileCodec::FolderBesideFile(bool create, const char* suffix) {
    // A file without a path (memory, a caller stream) has no folder beside it.
    if (full_path_.IsBlank()) return FbxCharString();
    const FbxCharString folder =
        EnsureTrailingSeparator(FbxPathUtil::ReplaceExtension(full_path_.Text(), suffix).Text());
    if (FbxPathUtil::FolderExists(folder.Text())) return folder;
    if (!create) return FbxCharString();
    if (!FbxPathUtil::CreateFolderTree(folder.Text()) && status_ != nullptr) {
        status_->SetCodeFormatted(1, "Unable to create directory %s", folder.Text());
    }
    return folder;
}

const char* FbxFileCodec::RelativeToFileFolder(const char* path) {
    returned_path_ =
        FbxPathUtil::RelativeTo(EnsureTrailingSeparator(folder_.Text()).Text(), path);
    return returned_path_.Text();
}

void FbxFileCodec::UniqueMediaPath(const char* folder, const char* name, FbxCharString* path,
                                   bool create) {
    *path = FbxCharString(folder).ConcatText(name);
    if (!IsExtractedName(path->Text())) return;
    // Each content extracted under a name already taken goes one numbered
    // folder further. Names taken stay taken while the file is open, so every
    // number below the one remembered for this name is still taken: the walk
    // starts there, and many contents under one name cost linear time.
    const FbxCharString base = *path;
    int index = -1;
    int number = next_media_numbers_.Find(base.Text(), &index);
    if (number < 1) number = 1;
    FbxCharString sub;
    for (;; ++number) {
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, "%d/", number);
        sub = FbxCharString(folder).ConcatText(numbered);
        *path = sub.ConcatText(name);
        if (!IsExtractedName(path->Text())) break;
    }
    if (int* next = next_media_numbers_.ValueRef(index)) {
        *next = number;
    } else {
        (void)next_media_numbers_.Insert(base.Text(), number);
    }
    // Only the folder of the path chosen is made, never one per number tried.
    if (create) (void)FbxPathUtil::CreateFolderTree(sub.Text());
}

bool FbxFileCodec::ExtractEmbeddedFile(FbxCharString& file_name, FbxCharString& relative_name,
                                       const char* folder, bool* written) {
    if (written != nullptr) *written = false;
    extracting_media_ = true;
    const auto fail = [this](const char* format, const char* argument) {
        if (status_ != nullptr) status_->SetCodeFormatted(1, format, argument);
        return false;
    };

    // The name comes from the file: only the file name it ends with is used,
    // and one that could name no file of the folder is refused.
    FbxCharString name;
    if (!PlainFileName(file_name.Text(), name)) {
        return fail("%s", "An embedded file has a name no file can have; it was not extracted");
    }
    FbxCharString target_folder;
    if (folder != nullptr && folder[0] != '\0') {
        target_folder = EnsureTrailingSeparator(folder);
        (void)FbxPathUtil::CreateFolderTree(target_folder.Text());
    } else {
        target_folder = MediaFolderPath(true);
    }
    if (target_folder.IsBlank() || !FbxPathUtil::FolderExists(target_folder.Text())) {
        return fail("Unable to extract the embedded file %s: no folder for it", name.Text());
    }

    FbxCharString target = target_folder.Concat(name);
    if (IsExtractedName(file_name.Text())) {
        // Met again: the content was written when the name was first met.
        if (!FbxFileSystem::Exists(target.Text())) {
            return fail("Unable to find the extracted file %s", target.Text());
        }
        file_name = target;
        relative_name = RelativeToFileFolder(target.Text());
        return true;
    }
    // A numbered folder made for this content alone goes again when the
    // content cannot be written, so a failed extraction leaves no folder.
    FbxCharString made_folder;
    if (IsExtractedName(target.Text())) {
        UniqueMediaPath(target_folder.Text(), name.Text(), &target, false);
        const FbxCharString numbered = FbxPathUtil::FolderPart(target.Text());
        const bool existed = FbxPathUtil::FolderExists(numbered.Text());
        if (!MakeMediaSubfolder(numbered.Text())) {
            return fail("Unable to extract the embedded file %s", target.Text());
        }
        if (!existed) made_folder = numbered;
    }
    const auto fail_write = [&]() {
        if (!made_folder.IsBlank() && FbxPathUtil::FolderIsEmpty(made_folder.Text())) {
            (void)FbxPathUtil::RemoveFolderTree(made_folder.Text());
        }
        return fail("Unable to extract the embedded file %s", target.Text());
    };

    // A file, or a link, that lies at the target is replaced, never written
    // through.
    FbxReplacingFile file;
    if (!file.Open(target.Text())) return fail_write();
    int last_size = 0;
    for (int count = ValueCount(), i = 0; i < count; ++i) {
        const void* bytes = ReadNextBytes(&last_size);
        if (last_size > 0) (void)file.Write(bytes, static_cast<std::size_t>(last_size));
    }
    // No content (or a last chunk without bytes): the file is no copy.
    if (last_size == 0) file.Discard();
    if (!file.Commit()) return fail_write();
    (void)extracted_media_names_.Insert(file_name.Text(), nullptr);
    (void)extracted_media_names_.Insert(target.Text(), nullptr);
    if (written != nullptr) *written = true;
    file_name = target;
    relative_name = RelativeToFileFolder(target.Text());
    return true;
}

}  // namespace rezida
