// Embedded files of the codec and the folders that belong to the open file.
#include <cstdio>

#include "fileio/file_codec.h"
#include "foundation/disk_file.h"
#include "foundation/file_system.h"
#include "foundation/path_util.h"
#include "foundation/result.h"

namespace rezida {

namespace {

bool EndsWithSeparator(const FbxCharString& path) {
    const int length = path.Length();
    return length > 0 && (path.CharAt(length - 1) == '/' || path.CharAt(length - 1) == '\\');
}

}  // namespace

// The table holds both the names asked for and the paths written, so one test tells whether a
// content was extracted already and whether a path is taken.
bool FbxFileCodec::IsExtractedName(const char* name) {
    int index = -1;
    extracted_media_names_.Find(name, &index);
    return index >= 0;
}

// Blank text stays blank: a separator added to it would turn "no folder" into the root, and
// callers test the result for blank.
FbxCharString FbxFileCodec::EnsureTrailingSeparator(const char* path) {
    FbxCharString text(path != nullptr ? path : "");
    if (!text.IsBlank() && !EndsWithSeparator(text)) text.AppendChar('/');
    return text;
}

FbxCharString FbxFileCodec::FolderBesideFile(bool create, const char* suffix) {
    // A file without a path (memory, a caller stream) has no folder beside it.
    if (full_path_.IsBlank()) return FbxCharString();
    // For example, "/a/scene.fbx" with the suffix ".fbm" gives "/a/scene.fbm/".
    const FbxCharString folder =
        EnsureTrailingSeparator(FbxPathUtil::ReplaceExtension(full_path_.Text(), suffix).Text());
    if (FbxPathUtil::FolderExists(folder.Text())) return folder;
    if (!create) return FbxCharString();
    // A failed creation is reported, yet the path is still returned; ExtractEmbeddedFile notices
    // when it opens the target and turns to the temporary folder.
    if (!FbxPathUtil::CreateFolderTree(folder.Text()) && status_ != nullptr) {
        status_->SetCodeFormatted(1, "Unable to create directory %s", folder.Text());
    }
    return folder;
}

// The folder is looked up or made at the first call with `create` and then kept; without `create`
// the call returns what is kept so far, which may be blank.
FbxCharString FbxFileCodec::MediaFolderPath(bool create) {
    if (create && media_folder_.IsBlank()) media_folder_ = FolderBesideFile(true, ".fbm");
    return media_folder_;
}

const char* FbxFileCodec::RelativeToFileFolder(const char* path) {
    // The text lives in a member, so the returned pointer holds only until the next call; a caller
    // that keeps the path must copy it.
    returned_path_ =
        FbxPathUtil::RelativeTo(EnsureTrailingSeparator(folder_.Text()).Text(), path);
    return returned_path_.Text();
}

// `folder` must end with a separator, since the name is joined to it directly. With "m/" and
// "a.png" the paths tried are "m/a.png", "m/1/a.png", "m/2/a.png" and so on.
void FbxFileCodec::UniqueMediaPath(const char* folder, const char* name, FbxCharString* path,
                                   bool create) {
    *path = FbxCharString(folder).ConcatText(name);
    // Each content extracted under a name already taken goes one numbered
    // folder further; the table holds every name taken, so the walk ends.
    for (int number = 1; IsExtractedName(path->Text()); ++number) {
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, "%d/", number);
        const FbxCharString sub = FbxCharString(folder).ConcatText(numbered);
        if (create) (void)FbxPathUtil::CreateFolderTree(sub.Text());
        *path = sub.ConcatText(name);
    }
}

// Picks a target path, writes the field's values to it and hands the path back through both names.
// True does not mean that bytes were written; `written` tells that. On false both names are left
// as they came.
bool FbxFileCodec::ExtractEmbeddedFile(FbxCharString& file_name, FbxCharString& relative_name,
                                       const char* folder, bool* written) {
    if (written != nullptr) *written = false;
    extracting_media_ = true;
    auto known = [this](const FbxCharString& name) { return IsExtractedName(name.Text()); };
    const auto exists = [](const FbxCharString& path) { return FbxFileSystem::Exists(path.Text()); };

    FbxCharString target_folder;
    if (folder != nullptr && folder[0] != '\0') {
        target_folder = EnsureTrailingSeparator(folder);
        (void)FbxPathUtil::CreateFolderTree(target_folder.Text());
    } else if (!full_path_.IsBlank()) {
        target_folder = MediaFolderPath(true);
    }
    if (target_folder.IsBlank()) target_folder = EnsureTrailingSeparator(FbxPathUtil::TempFolder().Text());
    const FbxCharString name = FbxPathUtil::FileNamePart(file_name.Text(), true);
    FbxCharString target = target_folder.Concat(name);

    FbxDiskFile file;
    bool write = false;
    if (!known(file_name)) {
        // Two contents may share a last name part: after "x/a.png" took "a.png" in the folder,
        // "y/a.png" goes to "1/a.png".
        if (known(target)) UniqueMediaPath(target_folder.Text(), name.Text(), &target, true);
        if (file.Open(target.Text(), FbxDiskFile::kModeWrite, true)) {
            write = true;
        } else {
            // Drops a failure noted while the media folder was being made, as the fallbacks below
            // may still succeed.
            if (status_ != nullptr) status_->Reset();
            // A target that exists but cannot be opened for writing is used as it is.
            if (!exists(target)) {
                const FbxCharString temp = EnsureTrailingSeparator(FbxPathUtil::TempFolder().Text());
                target = temp.Concat(name);
                if (known(target)) UniqueMediaPath(temp.Text(), name.Text(), &target, true);
                if (file.Open(target.Text(), FbxDiskFile::kModeWrite, true)) {
                    write = true;
                } else if (!exists(target)) {
                    // Nothing could be written: a file that is there already
                    // serves in its place.
                    const FbxCharString beside = FbxPathUtil::Resolve(
                        FbxPathUtil::CurrentFolder().Text(), relative_name.Text(), true);
                    if (exists(file_name)) {
                        target = file_name;
                    } else if (!relative_name.IsBlank() && exists(beside)) {
                        target = beside;
                    } else {
                        return false;
                    }
                }
            }
        }
    } else if (!exists(target) && !exists(file_name)) {
        target = EnsureTrailingSeparator(FbxPathUtil::TempFolder().Text()).Concat(name);
    }

    if (write) {
        (void)extracted_media_names_.Insert(file_name.Text(), nullptr);
        (void)extracted_media_names_.Insert(target.Text(), nullptr);
        int last_size = 0;
        bool complete = true;
        // The content may be split over several values. Reading goes on after a failed write, so
        // the remaining values are still consumed.
        for (int count = ValueCount(), i = 0; i < count; ++i) {
            const void* bytes = ReadNextBytes(&last_size);
            if (last_size > 0 &&
                file.Write(bytes, static_cast<std::size_t>(last_size)) !=
                    static_cast<std::size_t>(last_size)) {
                complete = false;
            }
        }
        // Close stands first so that it runs even after a failed write, and its own failure counts
        // too. It also has to come before the removal below, which Windows may refuse for an open
        // file.
        complete = file.Close() && complete;
        // No content (or a last chunk without bytes): the file is no copy.
        if (last_size == 0 || !complete) {
            (void)FbxFileSystem::Remove(target.Text());
            return false;
        }
        if (written != nullptr) *written = true;
    }
    file_name = target;
    relative_name = RelativeToFileFolder(target.Text());
    return true;
}

}  // namespace rezida
