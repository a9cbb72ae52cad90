/*
 * Supplies what readers have in common: default answers for optional operations, a path for
 * content that has none, and calls into extension plug-ins. A file object given to OpenDiskFile
 * ends in the derived reader's FileOpen, under its own path or that of a temporary copy, whose
 * name stays in temporaryCopy_ until ReleaseTemporaryCopy removes the file. The plug-in methods
 * share one walk over the manager's loaders, and ReadPluginExtension also depends on the derived
 * reader's ReadObjectProperties.
 */
#include "fileio/import/file_reader.h"

#include "foundation/files/disk_file.h"
#include "foundation/files/file_system.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "object/classes/extension_plugin.h"
#include "object/classes/plugin_loader.h"
#include "object/messages/notification_list.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document.h"

namespace rezida {

namespace {

// Bytes moved per pass, 32768: content of 70000 bytes goes as 32768, 32768 and 4464 when each read
// returns as much as it can.
constexpr std::size_t kCopyBlockSize = 0x8000;
constexpr int kMissingPluginEntry = 7;

// Every extension plug-in of the manager, loaders in order, plug-ins in the
// order they were listed.
template <typename Visit>
void ForEachPlugin(FbxObjectManager* manager, Visit visit) {
    // The notify methods pass manager_ on unchecked and rely on this test.
    if (manager == nullptr) return;
    for (int i = 0; i < manager->PluginLoaderCount(); ++i) {
        const FbxPluginLoader* loader = manager->PluginLoaderAt(i);
        if (loader == nullptr) continue;
        const FbxEventListener& container = loader->Container();
        // The next plug-in is looked up from the current one after the visit, so a visitor must
        // not destroy the plug-in it is given.
        for (FbxExtensionPlugin* plugin = container.FirstPlugin(); plugin != nullptr;
             plugin = container.NextPlugin(plugin)) {
            // False from the visitor ends the walk over all loaders, not just this one.
            if (!visit(*plugin)) return;
        }
    }
}

}  // namespace

FbxFileReader::FbxFileReader(FbxObjectManager* manager, int readerId, FbxResult* status)
    : status_(status), manager_(manager), readerId_(readerId) {}

// The derived part is already gone here, so its FileClose cannot be reached; a derived reader has
// to close its file before this runs.
FbxFileReader::~FbxFileReader() { ReleaseTemporaryCopy(); }

bool FbxFileReader::FileVersion(int* major, int* minor, int* revision) {
    if (major != nullptr) *major = 0;
    if (minor != nullptr) *minor = 0;
    if (revision != nullptr) *revision = 0;
    return false;
}

bool FbxFileReader::OpenDiskFile(FbxDiskFile* file) {
    if (file == nullptr) return false;
    // The path gets a string of its own because the file object is destroyed before FileOpen uses
    // the text.
    const FbxCharString path(file->PathText());
    if (!path.IsBlank() && FbxFileSystem::Exists(path.Text())) {
        FbxDelete(file);
        return FileOpen(path.Text());
    }
    // A nameless file (memory, a caller's stream) is copied to a file the
    // readers can open by name.
    ReleaseTemporaryCopy();
    // Any earlier copy has to be released before this call, which overwrites temporaryCopy_ and
    // would lose the name of a file still on disk.
    const bool copied = CopyToTemporaryFile(*file, temporaryCopy_);
    FbxDelete(file);
    return copied && FileOpen(temporaryCopy_.Text());
}

bool FbxFileReader::CopyToTemporaryFile(FbxDiskFile& file, FbxCharString& path) {
    // A new file of an unpredictable name that this reader alone made: no
    // other file can be slipped in under it.
    FbxDiskFile copy;
    if (!copy.OpenTemporary(nullptr, "kfbxreader")) return false;
    // The name is handed out before any content is copied, so a copy that fails halfway can still
    // be removed by ReleaseTemporaryCopy.
    path = copy.PathText();
    auto* buffer = static_cast<char*>(FbxMemoryHooks::AllocateZeroed(1, kCopyBlockSize));
    // The caller may have read from the file already, hence the seek to its start. Without a
    // buffer the seek is skipped and the loop does not run.
    bool complete = buffer != nullptr && file.Seek(0, FbxDiskFile::kFromStart);
    while (complete) {
        const std::size_t read = file.Read(buffer, kCopyBlockSize);
        if (read == 0) break;
        // A short write ends the loop and makes the result false, so OpenDiskFile does not open
        // the truncated copy.
        complete = copy.Write(buffer, read) == read;
    }
    FbxMemoryHooks::Release(buffer);
    // Close stands first so that it runs even after a failed copy; its own failure also makes the
    // result false.
    return copy.Close() && complete;
}

void FbxFileReader::ReleaseTemporaryCopy() {
    // A blank name means there is no copy, which lets a reader call this on closing and the
    // destructor call it again.
    if (temporaryCopy_.IsBlank()) return;
    (void)FbxFileSystem::Remove(temporaryCopy_.Text());
    temporaryCopy_.Release();
}

bool FbxFileReader::OpenFile(const char* fileName, int /*flags*/) { return FileOpen(fileName); }

bool FbxFileReader::OpenStream(FbxCallerStream* /*stream*/, void* /*streamData*/) {
    return false;
}

// ReadPluginExtension calls this to fill the parameters object, so a reader without an override
// passes the plug-in an object with no properties read from the file.
void FbxFileReader::ReadObjectProperties(FbxObject* /*object*/) {}

bool FbxFileReader::GetAxisAndUnit(FbxAxisConvention* /*axis*/, FbxUnitScale* /*unit*/) {
    return false;
}

bool FbxFileReader::GetTypeCounts(FbxTypeCountList* /*counts*/) { return false; }

bool FbxFileReader::FileTimeMode(int* mode) {
    if (mode != nullptr) *mode = 0;
    return false;
}

FbxDocumentInfo* FbxFileReader::GetSceneInfo() { return nullptr; }

const FbxDynArray<FbxTakeRecord*>* FbxFileReader::GetTakeList() { return nullptr; }

bool FbxFileReader::RenderResolution(FbxCharString* cameraName, FbxCharString* mode,
                                     double* width, double* height) {
    if (!renderResolution_.present) return false;
    if (cameraName != nullptr) *cameraName = renderResolution_.camera_name;
    if (mode != nullptr) *mode = renderResolution_.resolution_mode;
    if (width != nullptr) *width = renderResolution_.width;
    if (height != nullptr) *height = renderResolution_.height;
    return true;
}

void FbxFileReader::SetProgress(FbxProgressReport* /*progress*/) {}

void FbxFileReader::SetEntryName(const char* /*folder*/) {}

bool FbxFileReader::SupportsStreams() { return false; }

bool FbxFileReader::ReportDuplicateNames(FbxScene* /*scene*/, FbxCharString* /*text*/) {
    return true;
}

void FbxFileReader::StoreRenderResolution(const char* cameraName, const char* mode, double width,
                                          double height) {
    // After 1920 by 1080 is stored, a later 640 by 480 is ignored; the record is kept for the life
    // of the reader.
    if (renderResolution_.present) return;
    renderResolution_.camera_name = cameraName;
    renderResolution_.resolution_mode = mode;
    renderResolution_.width = width;
    renderResolution_.height = height;
    renderResolution_.present = true;
}

void FbxFileReader::ReadPluginExtension(const char* name, const char* version) {
    if (manager_ == nullptr || name == nullptr || version == nullptr) return;
    FbxExtensionPlugin* found = nullptr;
    // Name and version must both match, and the first match stops the walk. Version "1.1" is not
    // served by a plug-in of version "1.0".
    ForEachPlugin(manager_, [&](FbxExtensionPlugin& plugin) {
        const FbxPluginDefinition& definition = plugin.Definition();
        if (definition.name.EqualsText(name) && definition.version.EqualsText(version)) {
            found = &plugin;
            return false;
        }
        return true;
    });
    if (found != nullptr) {
        const FbxCharString objectName = FbxCharString(name).ConcatText(" Parameters");
        // The object only carries the values across: it is disposed of right after ReadParameters,
        // so the plug-in must take what it needs during that call.
        FbxObject* parameters = FbxObject::Create(manager_, objectName.Text());
        if (parameters == nullptr) return;
        ReadObjectProperties(parameters);
        found->ReadParameters(*parameters);
        parameters->Dispose();
        return;
    }
    FbxNotificationList* notifications = manager_->NotificationList();
    if (notifications == nullptr) return;
    (void)notifications->DefineEntry(
        kMissingPluginEntry, "Missing FBX Plug-in Extension",
        "An FBX extension plug-in used during the import process is missing.",
        FbxNotificationEntry::kWarning);
    const FbxCharString detail =
        FbxCharString("The FBX plug-in cannot locate FBX plug-in extension ")
            .ConcatText(name)
            .ConcatText(" version ")
            .ConcatText(version)
            .ConcatText(" that is associated with this file. The import process will continue "
                        "without it, which may cause unexpected results.");
    (void)notifications->RecordOccurrence(kMissingPluginEntry, detail.Text());
}

void FbxFileReader::NotifyPluginsBeforeRead(FbxDocument* document) {
    if (document == nullptr) return;
    ForEachPlugin(manager_, [&](FbxExtensionPlugin& plugin) {
        plugin.ReadBegin(*document);
        return true;
    });
}

void FbxFileReader::NotifyPluginsAfterRead(FbxDocument* document) {
    if (document == nullptr) return;
    // Plug-ins are called in the same order as before the read, not in reverse.
    ForEachPlugin(manager_, [&](FbxExtensionPlugin& plugin) {
        plugin.ReadEnd(*document);
        return true;
    });
}

}  // namespace rezida
