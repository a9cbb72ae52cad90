// The folders that belong to the open file (its media folder, chosen once
// per file, and the templates folder under it), paths against the file's
// folder, and the helpers with which a writer saves under a temporary name.
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "fileio/codec/embedded_file_store.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"
#include "foundation/files/file_system.h"
#include "foundation/strings/path_util.h"
#include "object/objects/temporary_folders.h"
#include "platform/file_system.h"
#include "platform/number_format.h"

namespace rezida {

namespace {

constexpr int kDefaultMessageSize = 260;

// The text of the folder part: the file's name with ".fbm" for its extension.
FbxCharString MediaName(const FbxCharString& full_path) {
    return FbxPathUtil::ReplaceExtension(FbxPathUtil::FileNamePart(full_path.Text(), true).Text(),
                                         ".fbm");
}

bool HasFbxExtension(const char* path) {
    return FbxPathUtil::ExtensionPart(path).CompareTextNoCase("fbx") == 0;
}

FbxCharString WithFbxExtension(const char* target) {
    FbxCharString path(target != nullptr ? target : "");
    if (!HasFbxExtension(path.Text())) path.AppendText(".fbx");
    return path;
}

void Say(char* message, int size, const char* format, const char* a, const char* b = "",
         const char* c = "") {
    if (message == nullptr) return;
    platform::FormatText(message, static_cast<std::size_t>(size > 0 ? size : kDefaultMessageSize),
                         format, a, b, c);
}

}  // namespace

// ---- The media folder ----

bool FbxFileCodec::TakeMediaFolder(const FbxCharString& candidate, bool refuse_links) {
    if (candidate.IsBlank()) return false;
    if (!FbxPathUtil::FolderExists(candidate.Text()) &&
        !FbxPathUtil::CreateFolderTree(candidate.Text())) {
        return false;
    }
    // A folder beside the file comes with the file: when it is a link, the
    // files extracted into it would land wherever the link points.
    const FbxCharString cleaned = FbxPathUtil::Clean(candidate.Text());
    if (refuse_links && !platform::IsFolderNotLink(cleaned.Text())) return false;
    media_folder_ = EnsureTrailingSeparator(candidate.Text());
    return true;
}

bool FbxFileCodec::TakePrivateTemporaryFolder() {
    // The folder is kept by the path that names the file whatever the
    // current folder: a file read again finds the folder it filled before.
    const FbxCharString key =
        full_path_.IsBlank() ? FbxCharString() : FbxPathUtil::Absolute(full_path_.Text());
    if (temporary_folders_ != nullptr) {
        if (const char* kept = temporary_folders_->FolderFor(key.Text())) {
            media_folder_ = EnsureTrailingSeparator(kept);
            return true;
        }
    }
    FbxCharString prefix = full_path_.IsBlank() ? FbxCharString("media") : MediaName(full_path_);
    prefix.AppendChar('-');
    const FbxCharString folder = FbxPathUtil::TempFolderName(nullptr, prefix.Text());
    if (folder.IsBlank()) return false;
    // A folder that no table keeps would outlive everything that names it.
    if (temporary_folders_ != nullptr && !temporary_folders_->Keep(key.Text(), folder.Text())) {
        (void)FbxPathUtil::RemoveFolderTree(folder.Text());
        return false;
    }
    media_folder_ = EnsureTrailingSeparator(folder.Text());
    return true;
}

bool FbxFileCodec::UseMediaFolderUnder(const char* project) {
    if (project == nullptr || project[0] == '\0') return false;
    if (!FbxPathUtil::FolderExists(project) && !FbxPathUtil::CreateFolderTree(project)) return false;
    // A file read from memory or a stream has no path to tell it apart.
    if (full_path_.IsBlank()) return TakeMediaFolder(FbxCharString(project), false);
    const FbxCharString hash = PathHashText(full_path_.LowerCopy().Text());
    const FbxCharString sub = FbxPathUtil::Resolve(project, hash.Text(), true);
    if (!FbxPathUtil::FolderExists(sub.Text()) && !FbxPathUtil::CreateFolderTree(sub.Text())) {
        return false;
    }
    return TakeMediaFolder(FbxPathUtil::Resolve(sub.Text(), MediaName(full_path_).Text(), true),
                           false);
}

bool FbxFileCodec::MediaFolderFromStore(const FbxEmbeddedFileStore& store,
                                        const char* base_folder) {
    if (!media_folder_.IsBlank()) return true;
    if (base_folder != nullptr && base_folder[0] != '\0' &&
        TakeMediaFolder(FbxPathUtil::Resolve(FbxPathUtil::Clean(base_folder).Text(),
                                             MediaName(full_path_).Text(), false),
                        false)) {
        return true;
    }
    if (UseMediaFolderUnder(store.ProjectPath(FbxEmbeddedFileStore::kEmbeddedFileProject))) {
        return true;
    }
    if (!full_path_.IsBlank() &&
        TakeMediaFolder(FbxPathUtil::ReplaceExtension(full_path_.Text(), ".fbm"), true)) {
        return true;
    }
    if (UseMediaFolderUnder(store.ProjectPath(FbxEmbeddedFileStore::kTemporaryFileProject))) {
        return true;
    }
    return TakePrivateTemporaryFolder();
}

FbxCharString FbxFileCodec::MediaFolderPath(bool create, const char* base_folder) {
    if (!create || !media_folder_.IsBlank()) return media_folder_;
    if (embedded_file_store_ != nullptr &&
        MediaFolderFromStore(*embedded_file_store_, base_folder)) {
        return media_folder_;
    }
    const FbxCharString beside =
        full_path_.IsBlank() ? FbxCharString()
                             : FbxPathUtil::ReplaceExtension(full_path_.Text(), ".fbm");
    if (!TakeMediaFolder(beside, true) && !TakePrivateTemporaryFolder() && status_ != nullptr) {
        status_->SetCodeFormatted(1, "Unable to create directory %s",
                                  EnsureTrailingSeparator(beside.Text()).Text());
    }
    return media_folder_;
}

bool FbxFileCodec::PlainFileName(const char* name, FbxCharString& plain) {
    plain = FbxPathUtil::FileNamePart(name != nullptr ? name : "", true);
    if (plain.IsBlank() || plain.EqualsText(".") || plain.EqualsText("..")) return false;
    for (const char* c = plain.Text(); *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F || *c == ':') return false;
    }
    // "CON", "nul.png", "COM1.txt" ... open a device on Windows, whatever
    // the folder before them.
    return FbxPathUtil::IsConfinedName(plain.Text());
}

bool FbxFileCodec::MakeMediaSubfolder(const char* path) {
    const FbxCharString cleaned = FbxPathUtil::Clean(path != nullptr ? path : "");
    if (cleaned.IsBlank()) return false;
    if (!FbxPathUtil::FolderExists(cleaned.Text())) {
        (void)FbxPathUtil::CreateFolderTree(cleaned.Text());
    }
    // A link of that name that lay in the media folder (an archive the model
    // came in may hold one) would take what is written below it elsewhere.
    return platform::IsFolderNotLink(cleaned.Text());
}

FbxCharString FbxFileCodec::TemplatesFolderPath(const char* name, bool create) {
    const FbxCharString media = MediaFolderPath(create);
    if (media.IsBlank()) return FbxCharString();
    FbxCharString folder = media;
    if (folder.CharAt(folder.Length() - 1) == '/') folder = folder.Head(folder.Length() - 1);
    folder = FbxPathUtil::Resolve(folder.Text(), "templates", true);
    if (!MakeMediaSubfolder(folder.Text())) return FbxCharString();
    // Every part before the last names a folder; a part of a file's name
    // that is no plain folder name would lead out of the media folder.
    const FbxCharString parts(name != nullptr ? name : "");
    const int count = parts.CountTokens(".");
    int position = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const FbxCharString token = parts.NextToken(".", position);
        FbxCharString part;
        if (!PlainFileName(token.Text(), part) || !part.EqualsText(token.Text())) {
            return FbxCharString();
        }
        folder = FbxPathUtil::Resolve(folder.Text(), part.Text(), true);
        if (!MakeMediaSubfolder(folder.Text())) return FbxCharString();
    }
    return FbxPathUtil::Clean(folder.Text());
}

// ---- Paths against the file's folder ----

const char* FbxFileCodec::AbsolutePathInFileFolder(const char* name) {
    if (name == nullptr) name = "";
    returned_path_ = FbxPathUtil::IsRelative(name) ? FbxPathUtil::Resolve(folder_.Text(), name, true)
                                                   : FbxCharString(name);
    return returned_path_.Text();
}

const char* FbxFileCodec::AbsoluteMediaPathInFileFolder(const char* name) {
    return AbsolutePathInFileFolder(name);
}

const char* FbxFileCodec::FolderRelativeToFileFolder(const char* path) {
    returned_path_ = FbxPathUtil::RelativePath(EnsureTrailingSeparator(folder_.Text()).Text(),
                                               path != nullptr ? path : "");
    return returned_path_.Text();
}

FbxCharString FbxFileCodec::PathHashText(const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    uLong sum = adler32(1L, nullptr, 0);
    // adler32 takes at most a uInt at a time.
    for (std::size_t done = 0; done < length;) {
        const std::size_t step = length - done > 0x40000000u ? 0x40000000u : length - done;
        sum = adler32(sum, reinterpret_cast<const Bytef*>(text + done), static_cast<uInt>(step));
        done += step;
    }
    char hex[32];
    platform::FormatText(hex, sizeof hex, "%lX", static_cast<unsigned long>(sum));
    return FbxCharString(hex);
}

// ---- Saving under a temporary name ----

FbxCharString FbxFileCodec::TemporaryFileName(const char* target) {
    return FbxPathUtil::ReplaceExtension(WithFbxExtension(target).Text(), ".tmp");
}

bool FbxFileCodec::CommitTemporaryFile(const char* target, char* message, int size) {
    const FbxCharString temporary = TemporaryFileName(target);
    const FbxCharString final_name = WithFbxExtension(target);
    if (FbxFileSystem::Exists(final_name.Text())) {
        // One rename replaces the old file: should it fail, the old file is
        // still there, whole.
        if (FbxFileSystem::IsReadOnly(final_name.Text()) ||
            !FbxFileSystem::Replace(temporary.Text(), final_name.Text())) {
            Say(message, size, "Can't overwrite %s. File is read-only.", final_name.Text());
            return false;
        }
        const FbxCharString project =
            FbxPathUtil::ReplaceExtension(temporary.Text(), ".fbd");
        if (!FbxPathUtil::FolderExists(project.Text())) return true;
        if (FbxPathUtil::RemoveFolderTree(project.Text())) return true;
        Say(message, size,
            "Failed at remove the older version of the file %s. File will remain on disk",
            FbxPathUtil::ReplaceExtension(final_name.Text(), ".fbd").Text());
        return false;
    }
    if (FbxFileSystem::Exists(temporary.Text()) &&
        FbxFileSystem::Rename(temporary.Text(), final_name.Text())) {
        return true;
    }
    Say(message, size,
        "Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
        temporary.Text(), final_name.Text(), temporary.Text());
    return false;
}

}  // namespace rezida
