/*
 * Turns file names into paths that exist on disk by joining them to candidate folders and testing
 * each result. The folders come from the document's information, read afresh on each call, and
 * from the project list, which the store only refers to. Resolve tries the document's folders
 * before it falls back on FindInProjects; FindFileByPrefix keeps the same order but scans each
 * folder for a matching entry. The scope class at the end lends a codec such a store and later
 * puts the earlier one back.
 */
#include "fileio/codec/embedded_file_store.h"

#include "fileio/codec/file_codec.h"
#include "foundation/files/file_system.h"
#include "foundation/files/folder_scan.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "object/objects/object_manager.h"
#include "object/objects/path_resolver.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"

namespace rezida {

namespace {

constexpr const char* kUrlSeparators = "|";

// The text of a property of the document's information; empty without
// information or when blank.
FbxCharString InfoText(const FbxDocument* document, FbxPropertyRef FbxDocumentInfo::*property) {
    const FbxDocumentInfo* info = document != nullptr ? document->DocumentInfo() : nullptr;
    if (info == nullptr) return FbxCharString();
    const FbxCharString text = (info->*property).GetString();
    return text.IsBlank() ? FbxCharString() : text;
}

// With fbm, a URL such as a/scene.fbx stands for the folder a/scene.fbm beside the file; without
// it, for the folder a that holds the file.
FbxCharString FolderOfUrl(const FbxCharString& url, bool fbm) {
    if (url.IsBlank()) return FbxCharString();
    if (fbm) {
        return FbxPathUtil::Clean(FbxPathUtil::ReplaceExtension(url.Text(), ".fbm").Text())
            .ConcatChar('/');
    }
    return FbxPathUtil::Clean(FbxPathUtil::FolderPart(url.Text()).ConcatChar('/').Text());
}

// The document's folders in the order names are resolved against them; the
// embedded-media folder only when the document names one.
int CandidateFolders(const FbxDocument* document, FbxCharString (&folders)[5]) {
    // The last four folders are added even when blank, so the count is 4 or 5 and fits the array.
    // Another folder here needs a larger array in both callers too.
    int count = 0;
    const FbxCharString embedded = FbxEmbeddedFileStore::EmbeddedFolder(document);
    if (!embedded.IsBlank()) folders[count++] = embedded;
    folders[count++] = FbxEmbeddedFileStore::DocumentFolder(document, false);
    folders[count++] = FbxEmbeddedFileStore::DocumentFolder(document, true);
    folders[count++] = FbxEmbeddedFileStore::SourceDocumentFolder(document, false);
    folders[count++] = FbxEmbeddedFileStore::SourceDocumentFolder(document, true);
    return count;
}

}  // namespace

FbxEmbeddedFileStore::FbxEmbeddedFileStore(FbxObjectManager& manager)
    : projects_(manager.PathResolver()) {}

// ---- Projects ----

bool FbxEmbeddedFileStore::AddProject(const char* name, const char* description,
                                      const char* path) {
    const FbxCharString cleaned = FbxPathUtil::Clean(path != nullptr ? path : "");
    return projects_.AddFolder(name, cleaned.Text(), description != nullptr ? description : "");
}

bool FbxEmbeddedFileStore::RemoveProject(const char* name) { return projects_.RemoveFolder(name); }

// This clears the list in the resolver itself, so other users of that resolver lose its folders as
// well.
bool FbxEmbeddedFileStore::RemoveAllProjects() {
    projects_.Clear();
    return true;
}

int FbxEmbeddedFileStore::ProjectCount() const { return projects_.Count(); }

const char* FbxEmbeddedFileStore::ProjectName(int index) const { return projects_.NameAt(index); }

const char* FbxEmbeddedFileStore::ProjectPathAt(int index) const {
    return projects_.FolderAt(index);
}

const char* FbxEmbeddedFileStore::ProjectPath(const char* name) const {
    return projects_.FolderOf(name);
}

bool FbxEmbeddedFileStore::AddDocumentProject(const FbxDocument* document) {
    if (document == nullptr) return false;
    FbxCharString folder = EmbeddedFolder(document);
    // The fallback is the .fbm folder of the source file. When both are blank the project list is
    // left as it was.
    if (folder.IsBlank()) folder = SourceDocumentFolder(document, true);
    if (folder.IsBlank()) return false;
    return AddProject(document->NameText(), "", folder.Text());
}

// ---- Document folders ----

FbxCharString FbxEmbeddedFileStore::EmbeddedFolder(const FbxDocument* document) {
    const FbxCharString url = InfoText(document, &FbxDocumentInfo::documentEmbeddedUrl);
    if (url.IsBlank()) return url;
    // This URL names the folder itself, so unlike in FolderOfUrl no file part is cut off.
    return FbxPathUtil::Clean(url.Text()).ConcatChar('/');
}

FbxCharString FbxEmbeddedFileStore::DocumentFolder(const FbxDocument* document, bool fbm) {
    return FolderOfUrl(InfoText(document, &FbxDocumentInfo::documentUrl), fbm);
}

FbxCharString FbxEmbeddedFileStore::SourceDocumentFolder(const FbxDocument* document, bool fbm) {
    return FolderOfUrl(InfoText(document, &FbxDocumentInfo::srcDocumentUrl), fbm);
}

// ---- URL lists ----

int FbxEmbeddedFileStore::UrlCount(const char* text) {
    return FbxCharString(text).CountTokens(kUrlSeparators);
}

// An unusable property counts as an empty list, so a loop over its indices does not run.
int FbxEmbeddedFileStore::UrlCount(const FbxPropertyRef& property) {
    return property.IsUsable() ? UrlCount(property.GetString().Text()) : 0;
}

FbxCharString FbxEmbeddedFileStore::UrlAt(const FbxPropertyRef& property, int index) {
    if (!property.IsUsable()) return FbxCharString();
    const FbxCharString url = property.GetString().TokenAt(index, kUrlSeparators);
    return url.IsBlank() ? url : FbxPathUtil::Clean(url.Text());
}

bool FbxEmbeddedFileStore::IsUrlRelative(const FbxPropertyRef& property, int index) {
    return FbxPathUtil::IsRelative(UrlAt(property, index).Text());
}

// ---- Resolution ----

bool FbxEmbeddedFileStore::Exists(const char* path) {
    return FbxFileSystem::Exists(path) || FbxPathUtil::FolderExists(path);
}

FbxCharString FbxEmbeddedFileStore::RelocatedName(const char* folder, const char* path) {
    const FbxCharString base = FbxPathUtil::Clean(folder).ConcatChar('/');
    return FbxPathUtil::RelativeTo(base.Text(), FbxPathUtil::Clean(path).Text());
}

// Projects are tried in list order and the first hit wins. An absolute name is not searched for:
// it is only tested, and the path is set even when the answer is false.
bool FbxEmbeddedFileStore::FindInProjects(const char* name, FbxCharString& path) const {
    if (name == nullptr) return false;
    if (!FbxPathUtil::IsRelative(name)) {
        path = FbxPathUtil::Clean(name);
        return Exists(name);
    }
    for (int i = 0; i < projects_.Count(); ++i) {
        const FbxCharString joined = FbxPathUtil::Resolve(projects_.FolderAt(i), name, false);
        if (Exists(joined.Text())) {
            path = FbxPathUtil::Clean(joined.Text());
            return true;
        }
    }
    // A name whose folders are not found may still lie in a project folder
    // itself.
    const FbxCharString file = FbxPathUtil::FileNamePart(name, true);
    // The second search runs on the file part alone, such as a.png after tex/a.png has failed in
    // each project. There the file part equals the name, so the recursion stops after one step.
    if (!file.IsBlank() && !file.EqualsText(name)) return FindInProjects(file.Text(), path);
    path = FbxPathUtil::Clean(name);
    return false;
}

bool FbxEmbeddedFileStore::Resolve(const char* name, const FbxDocument* document,
                                   FbxCharString& path) const {
    if (name == nullptr || name[0] == '\0') {
        path.Release();
        return false;
    }
    FbxCharString folders[5];
    // Without a document there are no folders to try, and only the projects are left.
    const int count = document != nullptr ? CandidateFolders(document, folders) : 0;
    if (FbxPathUtil::IsRelative(name)) {
        for (int i = 0; i < count; ++i) {
            const FbxCharString joined = FbxPathUtil::Resolve(folders[i].Text(), name, false);
            if (Exists(joined.Text())) {
                path = joined;
                return true;
            }
        }
        return FindInProjects(name, path);
    }
    if (Exists(name)) {
        // An absolute name that exists is handed back as given, not cleaned.
        path = name;
        return true;
    }
    for (int i = 0; i < count; ++i) {
        // A missing /old/scene/tex/a.png with a document folder /old/scene/ becomes tex/a.png,
        // which is then looked for in the projects.
        const FbxCharString relocated = RelocatedName(folders[i].Text(), name);
        // FindInProjects writes its result text even when it fails, so each try gets a text of its
        // own and only a hit is passed on.
        FbxCharString found;
        if (FindInProjects(relocated.Text(), found)) {
            path = found;
            return true;
        }
    }
    path = name;
    return false;
}

bool FbxEmbeddedFileStore::ResolvePropertyUrl(const FbxPropertyRef& property, int index,
                                              FbxCharString& path) const {
    const FbxObject* owner = property.OwnerObject();
    const FbxObject* document = owner != nullptr ? owner->OwningDocument() : nullptr;
    // The cast gives null when there is no owning document or it is of another type, and Resolve
    // then uses the projects alone. An index out of range gives an empty name, for which Resolve
    // clears the path and answers false.
    return Resolve(UrlAt(property, index).Text(), dynamic_cast<const FbxDocument*>(document),
                   path);
}

bool FbxEmbeddedFileStore::FindFileByPrefix(const char* prefix, const char* extension,
                                            const FbxDocument* document,
                                            FbxCharString& path) const {
    if (prefix == nullptr) return false;
    // Skipping the dot makes ".png" and "png" the same, and turns "." into the empty text that
    // asks for files without an extension.
    if (extension != nullptr && extension[0] == '.') ++extension;
    // An absolute prefix is looked for in its own folder only; neither the document's folders nor
    // the projects are tried after it.
    if (!FbxPathUtil::IsRelative(prefix)) {
        const FbxCharString folder = FbxPathUtil::FolderPart(prefix);
        const FbxCharString file = FbxPathUtil::FileNamePart(prefix, true);
        return ScanFolder(folder.Text(), file.Text(), extension, path);
    }
    // Without document information every candidate folder would be blank, so none is scanned.
    if (document != nullptr && document->DocumentInfo() != nullptr) {
        FbxCharString folders[5];
        const int count = CandidateFolders(document, folders);
        for (int i = 0; i < count; ++i) {
            if (ScanFolder(folders[i].Text(), prefix, extension, path)) return true;
        }
    }
    for (int i = 0; i < projects_.Count(); ++i) {
        if (ScanFolder(projects_.FolderAt(i), prefix, extension, path)) return true;
    }
    return false;
}

// Folders in the prefix move the search below the base: tex/wood under base scans base/tex for
// files starting with wood. The first match in scan order is taken, so callers should not count on
// which one it is when several fit.
bool FbxEmbeddedFileStore::ScanFolder(const char* base, const char* prefix, const char* extension,
                                      FbxCharString& path) const {
    const FbxCharString prefixFolder = FbxPathUtil::FolderPart(prefix);
    // The joined text is a temporary that lives until this statement ends, which keeps the pointer
    // given to Absolute valid during the call. Storing that pointer first and using it in a later
    // statement would leave it dangling.
    const FbxCharString folder = FbxPathUtil::Absolute(
        prefixFolder.IsBlank()
            ? base
            : FbxPathUtil::Resolve(base, FbxPathUtil::Clean(prefixFolder.Text()).Text(), false)
                  .Text());
    const FbxCharString wanted = FbxPathUtil::FileNamePart(prefix, true);
    const int length = wanted.Length();

    FbxFolderScan scan;
    for (bool more = scan.Open(folder.Text()); more; more = scan.Next()) {
        if (scan.EntryIsFolder()) continue;
        const FbxCharString entry(scan.EntryName());
        // Only as many leading characters as the prefix has are compared, so wood matches
        // Wood_01.png. An empty file part matches each file, leaving the extension to decide.
        if (entry.Head(length).CompareTextNoCase(wanted.Text()) != 0) continue;
        if (extension != nullptr &&
            FbxCharString(scan.EntryExtension()).CompareTextNoCase(extension) != 0) {
            continue;
        }
        path = FbxPathUtil::Resolve(folder.Text(), entry.Text(), true);
        return true;
    }
    return false;
}

FbxEmbeddedFileStoreScope::FbxEmbeddedFileStoreScope(FbxFileCodec* codec,
                                                     FbxObjectManager* manager)
    : codec_(codec) {
    if (codec_ == nullptr) return;
    // The earlier store must be fetched before it is replaced below. With a null manager the codec
    // is given no store at all, rather than keeping its earlier one.
    previous_ = codec_->EmbeddedFileStore();
    if (manager != nullptr) store_ = FbxNew<FbxEmbeddedFileStore>(*manager);
    codec_->SetEmbeddedFileStore(store_);
}

FbxEmbeddedFileStoreScope::~FbxEmbeddedFileStoreScope() {
    // The codec gets its earlier store back before this one is deleted, so it is not left pointing
    // at a deleted store. The codec must therefore outlive the scope, and nested scopes on one
    // codec must end in reverse order, as local objects do.
    if (codec_ != nullptr) codec_->SetEmbeddedFileStore(previous_);
    FbxDelete(store_);
}

}  // namespace rezida
