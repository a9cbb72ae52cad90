/*
 * Finds existing files for names that were themselves read from files, by joining them to an
 * ordered list of folders. FindImplementationFile searches the model folder and then the
 * resolver's folders, ResolveListedFile the resolver's alone; both go through FindNameOrFilePart.
 * The search helpers do not test the name themselves, so a caller must pass it through
 * IsConfinedName first, as both do.
 */
#include "shading/implementations/implementation_path.h"

#include "foundation/files/file_system.h"
#include "foundation/strings/path_util.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/objects/path_resolver.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"

namespace rezida {
namespace {

// The status is read only when StatPath succeeded. A folder of the right name does not count as a
// hit.
bool IsRegularFile(const char* path) {
    FbxFileStatus status;
    return FbxFileSystem::StatPath(status, path) && status.isFile;
}

// The first folder of the list under which the name is a file.
template <typename Folders>
bool FindUnder(const Folders& folders, const char* name, FbxCharString& path) {
    for (int i = 0; i < folders.count; ++i) {
        const char* folder = folders.At(i);
        if (folder == nullptr || folder[0] == '\0') continue;
        FbxCharString joined = FbxPathUtil::Resolve(folder, name, true);
        if (!joined.IsBlank() && IsRegularFile(joined.Text())) {
            // The output is touched only on a hit; after a miss it still holds what the caller put
            // there.
            path.Swap(joined);
            return true;
        }
    }
    return false;
}

// The name as given, then its bare file name, as project searches go.
template <typename Folders>
bool FindNameOrFilePart(const Folders& folders, const char* name, FbxCharString& path) {
    // The full name is tried in all folders before the bare one. For "fx/a.fx" and folders A and
    // B, a match under B by full name wins over a bare match in A.
    if (FindUnder(folders, name, path)) return true;
    const FbxCharString filePart = FbxPathUtil::FileNamePart(name, true);
    // A name without a folder part equals its file part, and a second pass would repeat the first.
    return !filePart.IsBlank() && !filePart.EqualsText(name) &&
           FindUnder(folders, filePart.Text(), path);
}

// The model folder first, then the resolver's folders.
struct SearchFolders {
    // Both pointers are borrowed, so the string and the resolver must outlive the search.
    const FbxCharString* modelFolder;
    const FbxPathResolver* resolver;
    int count;
    // A model folder takes index 0 and shifts the others by one: with two resolver folders the
    // count is 3, and index 2 asks for FolderAt(1).
    const char* At(int index) const {
        if (modelFolder != nullptr) {
            if (index == 0) return modelFolder->Text();
            --index;
        }
        return resolver != nullptr ? resolver->FolderAt(index) : nullptr;
    }
};

SearchFolders MakeFolders(const FbxCharString* modelFolder, const FbxPathResolver* resolver) {
    // A blank model folder is stored as null too, which keeps the count and the shift in At in
    // step.
    const int modelCount = modelFolder != nullptr && !modelFolder->IsBlank() ? 1 : 0;
    return {modelCount != 0 ? modelFolder : nullptr, resolver,
            modelCount + (resolver != nullptr ? resolver->Count() : 0)};
}

const FbxDocument* AsDocument(const FbxObject* object) {
    return dynamic_cast<const FbxDocument*>(object);
}

}  // namespace

bool FbxImplementationPath::IsConfinedName(const char* name) {
    return FbxPathUtil::IsConfinedName(name);
}

FbxCharString FbxImplementationPath::ModelFolder(const FbxObject& object) {
    // "DocumentUrl" is read from the file itself, so only the importer's
    // "SrcDocumentUrl" says where the file really lies.
    const FbxObject* current = object.OwningDocument();
    // The nearest document with a non-blank URL wins. The bound of 64 ends the walk even if the
    // owners formed a loop.
    for (int depth = 0; current != nullptr && depth < 64; ++depth) {
        const FbxDocument* document = AsDocument(current);
        const FbxDocumentInfo* info = document != nullptr ? document->DocumentInfo() : nullptr;
        if (info != nullptr && info->srcDocumentUrl.IsUsable()) {
            const FbxCharString url = info->srcDocumentUrl.GetString();
            if (!url.IsBlank()) return FbxPathUtil::FolderPart(url.Text());
        }
        current = current->OwningDocument();
    }
    return FbxCharString();
}

bool FbxImplementationPath::FindImplementationFile(const FbxObject& object, const char* name,
                                                   FbxCharString& path) {
    // Emptied before the name is tested, so a refused name leaves no old path behind.
    path.Release();
    if (!IsConfinedName(name)) return false;
    const FbxCharString modelFolder = ModelFolder(object);
    FbxObjectManager* manager = object.OwningManager();
    const SearchFolders folders =
        MakeFolders(&modelFolder, manager != nullptr ? &manager->PathResolver() : nullptr);
    return FindNameOrFilePart(folders, name, path);
}

FbxCharString FbxImplementationPath::ResolveListedFile(const FbxPathResolver& folders,
                                                       const char* name) {
    FbxCharString path;
    if (IsConfinedName(name) && FindNameOrFilePart(MakeFolders(nullptr, &folders), name, path)) {
        return path;
    }
    // Reached for refused names and for those not found, so the result need not name an existing
    // file.
    return FbxPathUtil::Clean(name);
}

}  // namespace rezida
