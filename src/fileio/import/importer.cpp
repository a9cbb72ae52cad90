/*
 * Turns a file, a disk file object or a caller's stream into the content of a document by driving
 * a reader that the manager's format registry creates. Each way of opening resets the importer,
 * settles the settings, makes and opens the reader, copies its declarations into members and
 * totals the object counts for progress. Takes and scene information are gathered later, on the
 * first request or just before an FBX read. Import runs the same body on the calling thread or on
 * a worker, with two atomics carrying the busy state and the result. Closing the reader joins the
 * worker first, except when the worker itself reopens the file.
 */
#include "fileio/import/importer.h"

#include <iterator>

#include "fileio/import/codec_reader.h"
#include "fileio/import/fbx_reader_factory.h"
#include "fileio/import/file_reader.h"
#include "fileio/import/format_registry.h"
#include "fileio/import/io_settings.h"
#include "foundation/files/caller_stream.h"
#include "foundation/files/disk_file.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/path_util.h"
#include "foundation/threads/worker_thread.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

// Also the message for a null stream in InitializeFromStream, where no file name is involved.
constexpr const char* kUninitializedFileName = "Uninitialized filename";
constexpr const char* kUnexpectedFileType = "Unexpected file type";

// Set on the thread of a non-blocking import: a reopening that the import
// itself does must not wait for the very thread it runs on.
thread_local bool inImportWorker = false;

}  // namespace

FbxImporter::FbxImporter(FbxObjectManager* manager, const char* name) : FbxIOBase(manager, name) {}

FbxClassInfo* FbxImporter::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Importer);
}

FbxClassInfo* FbxImporter::ClassIdOf() const { return StaticClassId(); }

FbxImporter* FbxImporter::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxImporter>(manager, name);
}

FbxImporter* FbxImporter::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxImporter>(container, name);
}

// Reset clears the file name and the status kept by the base, so the base is set up first. It runs
// even when the base reports failure, and the base's answer is what the caller gets.
bool FbxImporter::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxIOBase::InitStorage(cloneSource);
    Reset();
    return made;
}

// Reset goes first because it joins a running worker, which may still be using the settings and
// the document. The settings are disposed of before the base is torn down, since StillOwns needs
// the connections of the root property. Leaving a null pointer marked as borrowed makes a second
// pass harmless.
void FbxImporter::TearDown(bool recursive) {
    Reset();
    if (!settingsBorrowed_ && StillOwns(settings_)) settings_->Dispose();
    settings_ = nullptr;
    settingsBorrowed_ = true;
    takes_.Release();
    FbxIOBase::TearDown(recursive);
}

// Null without a manager or a registry. MakeReader then fails with the unexpected file type
// message, and the other callers treat the format as not being FBX.
FbxFormatRegistry* FbxImporter::Registry() const {
    return OwningManager() != nullptr ? OwningManager()->FormatRegistry() : nullptr;
}

// The importer's own connections are asked, so a pointer whose object the manager has already
// destroyed is not disposed of through settings_ or sceneInfo_.
bool FbxImporter::StillOwns(FbxObject* object) const {
    return object != nullptr && RootProperty().HasSourceObject(object);
}

// ---- Settings ----

void FbxImporter::AttachSettings(FbxIOSettings* settings, bool drop) {
    // Owned settings are disposed of before the pointer is replaced, as nothing else here would
    // release them. Borrowed ones are simply forgotten.
    if (settings != nullptr) {
        if (!settingsBorrowed_ && StillOwns(settings_)) settings_->Dispose();
        settings_ = settings;
        settingsBorrowed_ = true;
        return;
    }
    // With null settings the outcome depends on two flags. Borrowed and no drop: forgotten, then
    // an own object is made below. Borrowed and drop: left null. Owned and drop: disposed of.
    // Owned and no drop: kept, so repeated openings with null settings go on using the same
    // object.
    if (settingsBorrowed_) {
        settings_ = nullptr;
    } else if (drop) {
        if (StillOwns(settings_)) settings_->Dispose();
        settings_ = nullptr;
        settingsBorrowed_ = true;
        return;
    }
    if (!drop && settings_ == nullptr) {
        // If creation fails, settings_ stays null and still counts as borrowed. Code that uses
        // settings_ therefore has to allow for null, as CollectTakes does.
        FbxIOSettings* made = FbxIOSettings::Create(OwningManager(), "IOSRoot");
        if (made == nullptr) return;
        settings_ = made;
        settingsBorrowed_ = false;
        (void)RootProperty().LinkSourceObject(made);
    }
}

// ---- Opening ----

int FbxImporter::OpenFlags() const {
    // The two flags combine as bits. With the default members, global settings off and object
    // counts on, the result is kReadObjectCounts alone.
    return (readGlobalSettings_ ? FbxFileReader::kReadGlobalSettings : 0) |
           (readObjectCounts_ ? FbxFileReader::kReadObjectCounts : 0);
}

bool FbxImporter::Initialize(const char* fileName, int formatId, FbxIOSettings* settings) {
    // Reset must come before the base call, because it clears the file name that OpenByName reads.
    // Any negative id triggers detection, not just -1.
    Reset();
    AttachSettings(settings, false);
    formatId_ = formatId < 0 ? DetectReaderFormat(fileName) : formatId;
    (void)FbxIOBase::Initialize(fileName, formatId_, settings);
    if (!OpenByName()) return false;
    SetProgressTotal();
    return true;
}

bool FbxImporter::MakeReader() {
    FbxFormatRegistry* registry = Registry();
    // The create callback receives this importer, so whatever it may ask for, such as
    // ProbeOpenFlags or Stream, has to be set before this call. An id out of range gives null and
    // ends in the failure below.
    reader_ = registry != nullptr ? registry->CreateReader(OwningManager(), this, formatId_)
                                  : nullptr;
    if (reader_ != nullptr) return true;
    Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", kUnexpectedFileType);
    // The importer took ownership of the file object before asking for a reader, so a failure here
    // has to delete it. Clearing the pointer keeps CloseReader from deleting it a second time.
    if (fileObject_ != nullptr) {
        FbxDelete(fileObject_);
        fileObject_ = nullptr;
    }
    return false;
}

bool FbxImporter::OpenByName() {
    // Tested before CloseReader, so a call without a name leaves an open reader as it is.
    if (FileName().IsBlank()) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", kUninitializedFileName);
        return false;
    }
    CloseReader();
    if (!MakeAndOpenByName()) return false;
    return ReadDeclarations();
}

bool FbxImporter::MakeAndOpenByName() {
    // The flags are visible only while the reader is being made. Resetting them to -1 before the
    // result is tested covers the failing path too, so a later opening from a file object or
    // stream does not find old flags.
    probeOpenFlags_ = OpenFlags();
    const bool made = MakeReader();
    probeOpenFlags_ = -1;
    if (!made) return false;
    FbxFormatRegistry* registry = Registry();
    // The FBX reader factory hands over its probe opened as below.
    if (registry != nullptr && registry->ReaderIsFbx(formatId_) && reader_->IsFileOpen()) {
        return true;
    }
    // The reader writes its failures into this importer's status.
    if (!reader_->OpenFile(FileName().Text(), OpenFlags())) return FailOpening();
    return true;
}

bool FbxImporter::InitializeFromFile(FbxDiskFile* file, FbxIOSettings* settings) {
    Reset();
    AttachSettings(settings, false);
    // The FBX reader, which the registry always registers first.
    formatId_ = 0;
    if (!OpenReader(file)) return false;
    SetProgressTotal();
    return true;
}

bool FbxImporter::OpenReader(FbxDiskFile* file) {
    if (file == nullptr && FileName().IsBlank()) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", kUninitializedFileName);
        return false;
    }
    // CloseReader deletes the current file object and nulls the pointer, so the new file can be
    // stored only after it. In the reverse order the file just handed over would be destroyed.
    CloseReader();
    fileObject_ = file;
    if (fileObject_ == nullptr) {
        if (!MakeAndOpenByName()) return false;
        return ReadDeclarations();
    }
    if (!MakeReader()) return false;
    // On failure FailOpening closes the reader and deletes the file object with it, so the caller
    // must not use the file after a failed opening either.
    if (!reader_->OpenDiskFile(fileObject_)) return FailOpening();
    return ReadDeclarations();
}

bool FbxImporter::InitializeFromStream(FbxCallerStream* stream, void* streamData, int formatId,
                                       FbxIOSettings* settings) {
    Reset();
    AttachSettings(settings, false);
    formatId_ = formatId;
    // A stream that also answers with a negative id is not caught here. The registry finds no
    // reader for that id, and MakeReader reports an unexpected file type.
    if (stream != nullptr && formatId_ < 0) formatId_ = stream->ReaderId();
    if (stream == nullptr) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", kUninitializedFileName);
        return false;
    }
    // Closing clears stream_ and streamData_, so both are stored afterwards. They are stored
    // before MakeReader so that the create callback can reach them through the importer.
    CloseReader();
    stream_ = stream;
    streamData_ = streamData;
    if (!MakeReader()) return false;
    if (!reader_->SupportsStreams()) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s",
                                  "Reader doesn't support streams");
        return false;
    }
    if (!reader_->OpenStream(stream, streamData)) return FailOpening();
    if (!ReadDeclarations()) return false;
    SetProgressTotal();
    return true;
}

// The reader is closed before the status is examined. Closing does not touch the status, so a
// message the reader left there survives, and the default error is set only when there is none.
bool FbxImporter::FailOpening() {
    CloseReader();
    // A reader that failed without saying why (memory ran out on its way)
    // still leaves a failure behind.
    if (Status().Succeeded()) Status().SetCodeDefault(FbxResult::kUnknownError);
    return false;
}

// The results of the first four queries are ignored: a file that lacks one of these declarations
// still opens. The members already hold the defaults that CloseReader and Reset gave them.
bool FbxImporter::ReadDeclarations() {
    (void)reader_->GetAxisAndUnit(&axis_, &unit_);
    (void)reader_->FileTimeMode(&timeMode_);
    (void)reader_->GetTypeCounts(&typeCounts_);
    (void)reader_->FileVersion(&major_, &minor_, &revision_);
    FbxFormatRegistry* registry = Registry();
    if (registry == nullptr || !registry->ReaderIsFbx(formatId_)) return true;
    // The limit applies to the FBX family alone, since other formats number their versions in
    // their own way. Major 7 passes, while 8 closes the reader and fails. CloseReader leaves
    // major_ alone, so the message can still print it and FileVersion still reports it.
    if (major_ > 7) {
        CloseReader();
        Status().SetCodeFormatted(FbxResult::kUnsupportedFileVersion,
                                  "FBX File version %d is not supported in this product", major_);
        return false;
    }
    FbxCameraResolutionRecord& resolution = header_.render_resolution;
    resolution.present =
        reader_->RenderResolution(&resolution.camera_name, &resolution.resolution_mode,
                                  &resolution.width, &resolution.height);
    return true;
}

// Must follow ReadDeclarations, which fills the counts. Two types with 3 and 2 objects give a
// total of 5; without counts the total is 0.
void FbxImporter::SetProgressTotal() {
    // The probes of the reader factory leave the failures of the readers
    // that could not open the file; an opened file has none.
    Status().Reset();
    float total = 0.0f;
    FbxCharString name;
    for (int i = 0; i < typeCounts_.Count(); ++i) {
        int count = 0;
        if (typeCounts_.EntryAt(i, &name, &count)) total += static_cast<float>(count);
    }
    progress_.SetTotal(total);
}

// ---- Closing ----

void FbxImporter::JoinWorker() {
    // The order matters: the thread works from the shared record, so the record is deleted only
    // after the wait. Calling this on the worker itself would make it wait for its own end, which
    // is what inImportWorker prevents.
    if (worker_ == nullptr) return;
    (void)worker_->Wait();
    FbxDelete(worker_);
    worker_ = nullptr;
    FbxDelete(shared_);
    shared_ = nullptr;
}

void FbxImporter::CloseReader() {
    // A worker still reading uses the reader: it ends before anything goes.
    if (!inImportWorker) {
        JoinWorker();
        importResult_.store(false);
        importBusy_.store(false);
    }
    // The reader goes before the file object it may have been opened on. The stream belongs to the
    // caller and is only forgotten.
    FbxDelete(reader_);
    reader_ = nullptr;
    axis_ = FbxAxisConvention(2, 2, 0);
    unit_ = FbxUnitScale(1.0, 1.0);
    typeCounts_.Clear();
    timeMode_ = 0;
    if (fileObject_ != nullptr) FbxDelete(fileObject_);
    fileObject_ = nullptr;
    stream_ = nullptr;
    streamData_ = nullptr;
    // The take records themselves stay until Reset or the next collection, but the cleared flag
    // makes the next query collect them again from the newly opened file.
    takesPrepared_ = false;
}

void FbxImporter::ClearTakes() {
    takes_.DeleteAll();
}

void FbxImporter::DisposeSceneInfo() {
    if (StillOwns(sceneInfo_)) sceneInfo_->Dispose();
    sceneInfo_ = nullptr;
}

// Closing comes first because it waits for a worker that may still be filling the members cleared
// below. The settings are kept, and AttachSettings decides about them afterwards.
void FbxImporter::Reset() {
    CloseReader();
    ClearTakes();
    currentTakeName_.Release();
    DisposeSceneInfo();
    major_ = minor_ = revision_ = 0;
    ClearFileName();
    Status().Reset();
    header_.Reset();
}

// ---- Takes ----

bool FbxImporter::PrepareTakes() {
    // Without a reader the file is opened again by name. An importer that was given a file object
    // or a stream has no name after its Reset, so this fails for it once its reader is closed.
    if (reader_ == nullptr && !OpenByName()) return false;
    if (!reader_->ReadOptions(true)) {
        Status().SetCodeDefault(FbxResult::kUnknownError);
        return false;
    }
    CollectTakes();
    return true;
}

// Starts from nothing each time, so pointers obtained earlier from TakeInfo or SceneInfo are
// invalid after a new collection.
void FbxImporter::CollectTakes() {
    ClearTakes();
    if (const FbxDynArray<FbxTakeRecord*>* list = reader_->GetTakeList()) {
        for (const FbxTakeRecord* take : *list) {
            if (take == nullptr) continue;
            auto* copy = FbxNew<FbxTakeRecord>(*take);
            // A copy the array has no room for is deleted at once, since ClearTakes would not find
            // it. That take is then absent from the list, and the collection goes on.
            if (copy != nullptr && !takes_.Append(copy)) FbxDelete(copy);
        }
    }
    DisposeSceneInfo();
    if (const FbxDocumentInfo* found = reader_->GetSceneInfo()) {
        sceneInfo_ = FbxDocumentInfo::Create(OwningManager(), "");
        // The link is what makes StillOwns true for this object. Without it, DisposeSceneInfo
        // would drop the pointer and leave the object undisposed.
        if (sceneInfo_ != nullptr) {
            (void)RootProperty().LinkSourceObject(sceneInfo_);
            sceneInfo_->CopyFromPeer(*found);
            sceneInfo_->AttachSceneThumbnail(found->SceneThumbnail());
        }
    }
    // The name comes from the settings and not from the take list, so it is empty when the
    // importer has none. Reading the options first, as PrepareTakes does, keeps this step last.
    currentTakeName_ =
        settings_ != nullptr
            ? settings_->GetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name", "")
            : FbxCharString();
}

// Only success is remembered. After a failure each further query tries again, including the
// reopening by name.
bool FbxImporter::EnsureTakes() {
    if (!takesPrepared_ && PrepareTakes()) takesPrepared_ = true;
    return takesPrepared_;
}

int FbxImporter::TakeCount() { return EnsureTakes() ? takes_.Count() : 0; }

// The record stays the importer's property, and the caller must not delete it.
FbxTakeRecord* FbxImporter::TakeInfo(int index) {
    if (!EnsureTakes() || index < 0 || index >= takes_.Count()) return nullptr;
    return takes_[index];
}

FbxCharString FbxImporter::CurrentTakeName() {
    return EnsureTakes() ? currentTakeName_ : FbxCharString();
}

FbxDocumentInfo* FbxImporter::SceneInfo() { return EnsureTakes() ? sceneInfo_ : nullptr; }

// ---- Importing ----

bool FbxImporter::ImportBody(FbxDocument* document) {
    // On a worker this reopening reaches CloseReader, which skips the join because inImportWorker
    // is set.
    if (reader_ == nullptr && !OpenByName()) return false;
    reader_->SetProgress(&progress_);
    if (!entryName_.IsBlank()) reader_->SetEntryName(entryName_.Text());
    progress_.Reset();
    FbxFormatRegistry* registry = Registry();
    // Collected before the read so that sceneInfo_ is ready to be merged into the document below.
    // A failure does not stop the import. For other formats sceneInfo_ is filled only if a caller
    // has asked for takes or scene information.
    if (registry != nullptr && registry->ReaderIsFbx(formatId_)) (void)PrepareTakes();

    const bool result = reader_->Read(document);
    // Looked up after the read, so information the reader attached to the document is found and no
    // second object is made. The source path further down is written even when the read failed,
    // provided the document already had an information object.
    FbxDocumentInfo* info = document != nullptr ? document->DocumentInfo() : nullptr;
    if (result && document != nullptr) {
        if (info == nullptr) {
            info = FbxDocumentInfo::Create(OwningManager(), "");
            document->AttachInfo(info);
        }
        if (info != nullptr && sceneInfo_ != nullptr) {
            // The file's scene information must not replace a folder of
            // embedded media the document already names.
            const FbxCharString embedded = info->documentEmbeddedUrl.GetString();
            info->CopyFromPeer(*sceneInfo_);
            if (!embedded.IsBlank()) (void)info->documentEmbeddedUrl.SetString(embedded);
        }
    }
    if (info != nullptr) {
        (void)info->srcDocumentUrl.SetString(FbxPathUtil::Clean(FileName().Text()));
    }
    (void)progress_.Complete("");
    return result;
}

// Runs on the worker thread. The record and the importer must outlive it, which JoinWorker ensures
// by waiting before it deletes the record. The document is the caller's and has to stay alive
// until the import has ended.
void FbxImporter::ImportWorker(void* shared) {
    auto* record = static_cast<SharedImport*>(shared);
    FbxImporter* importer = record->importer;
    inImportWorker = true;
    importer->importResult_.store(importer->ImportBody(record->document));
    inImportWorker = false;
    // The result is stored before the import stops being busy: a caller
    // that sees it idle reads the final result after joining.
    importer->importBusy_.store(false);
}

bool FbxImporter::Import(FbxDocument* document, bool nonBlocking) {
    // One import at a time: the reader, the document and the status belong
    // to the running one, so a second is refused without touching them.
    if (importBusy_.load()) return false;
    // An import that has ended but was never polled through IsImporting still holds its thread and
    // record. They are released here, before worker_ and shared_ are assigned again; its result is
    // lost to the caller.
    JoinWorker();
    if (!nonBlocking) return ImportBody(document);

    shared_ = FbxNew<SharedImport>(SharedImport{this, document});
    if (shared_ != nullptr) {
        // Both flags are set before the thread is created. A quick worker could otherwise store
        // its result and clear the busy flag first, and the later stores would erase the result
        // and leave the importer busy for good.
        importResult_.store(false);
        importBusy_.store(true);
        worker_ = FbxNew<FbxWorkerThread>(&FbxImporter::ImportWorker, shared_, false);
        if (worker_ != nullptr && worker_->IsRunning() != 2) {
            Status().Reset();
            return true;
        }
        FbxDelete(worker_);
        worker_ = nullptr;
        // The busy flag has to be lowered when no worker came up, or every later import would be
        // refused.
        importBusy_.store(false);
    }
    FbxDelete(shared_);
    shared_ = nullptr;
    Status().SetCodeDefault(FbxResult::kUnknownError);
    return false;
}

// The busy flag is tested first, so the join below waits only for a thread that has already stored
// its result. The join also clears worker_, which is why a second call returns false without
// writing.
bool FbxImporter::IsImporting(bool* result) {
    if (importBusy_.load()) return true;
    if (worker_ == nullptr) return false;
    JoinWorker();
    if (result != nullptr) *result = importResult_.load();
    return false;
}

// The caller owns the reader returned and deletes it. A reader of another class is deleted here
// and reported as null, which both callers turn into a failed read.
FbxCodecReader* FbxImporter::NewCodecReaderV5() {
    FbxFileReader* made = NewReaderV5(OwningManager(), this, formatId_, &Status());
    auto* reader = dynamic_cast<FbxCodecReader*>(made);
    if (reader == nullptr) FbxDelete(made);
    return reader;
}

// Works on a temporary reader and leaves reader_ and the members filled by ReadDeclarations alone,
// so it can be used while the importer has its own file open.
bool FbxImporter::ReadHeaderFromCodec(FbxFileCodec* codec) {
    if (codec == nullptr) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", "File not created");
        return false;
    }
    FbxCodecReader* reader = NewCodecReaderV5();
    const bool read = reader != nullptr && reader->ReadHeader(*codec, true);
    FbxDelete(reader);
    if (!read) Status().SetCodeDefault(FbxResult::kUnknownError);
    return read;
}

bool FbxImporter::ReadDocumentFromCodec(FbxDocument* document, FbxFileCodec* codec) {
    if (codec == nullptr) {
        Status().SetCodeFormatted(FbxResult::kUnknownError, "%s", "File not created");
        return false;
    }
    FbxCodecReader* reader = NewCodecReaderV5();
    // The order of the tests matters: the document is checked for null before its class is asked.
    // Only scenes are accepted; any other document fails before the codec is read.
    const bool read = reader != nullptr && document != nullptr &&
                      document->IsOfClass(FbxScene::StaticClassId()) &&
                      reader->ReadDocument(document, *codec);
    FbxDelete(reader);
    if (!read) Status().SetCodeDefault(FbxResult::kUnknownError);
    return read;
}

bool FbxImporter::ReadPoseSceneFromCodec(FbxObjectManager* manager, FbxIOSettings* settings,
                                         FbxDocument* scene, FbxFileCodec* codec) {
    static constexpr const char* kFullSceneOptions[] = {
        "Import|AdvOptGrp|FileFormat|Fbx|Model",     "Import|AdvOptGrp|FileFormat|Fbx|Material",
        "Import|AdvOptGrp|FileFormat|Fbx|Texture",   "Import|AdvOptGrp|FileFormat|Fbx|Shape",
        "Import|AdvOptGrp|FileFormat|Fbx|Gobo",      "Import|AdvOptGrp|FileFormat|Fbx|Pivot",
        "Import|AdvOptGrp|FileFormat|Fbx|Animation", "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings"};
    // The nested importer borrows the settings, so disposing of it at the end leaves them to the
    // caller.
    FbxImporter* importer = Create(manager, "");
    if (importer == nullptr) return false;
    importer->UseIOSettings(settings);
    bool saved[std::size(kFullSceneOptions)] = {};
    if (settings != nullptr) {
        for (std::size_t i = 0; i < std::size(kFullSceneOptions); ++i) {
            // An option the settings do not hold is saved as false. Each value is saved before it
            // is switched off, so a Model option of true becomes false for the read and true again
            // afterwards.
            saved[i] = settings->GetBoolOption(kFullSceneOptions[i], false);
            (void)settings->SetBoolOption(kFullSceneOptions[i], false);
        }
    }
    const bool result = importer->ReadDocumentFromCodec(scene, codec);
    // The options are restored whatever the result, because the enclosing read goes on with the
    // same settings object.
    if (settings != nullptr) {
        for (std::size_t i = 0; i < std::size(kFullSceneOptions); ++i) {
            (void)settings->SetBoolOption(kFullSceneOptions[i], saved[i]);
        }
    }
    importer->Dispose();
    return result;
}

// ---- Declarations ----

void FbxImporter::FileVersion(int* major, int* minor, int* revision) const {
    // A stored 3.2.1 is reported as 5.0.0, while 7.4.0 is passed on unchanged. A major version of
    // 0, the value after Reset, also passes through, so it can be told from an old file.
    const bool ancient = major_ >= 1 && major_ <= 4;
    if (major != nullptr) *major = ancient ? 5 : major_;
    if (minor != nullptr) *minor = ancient ? 0 : minor_;
    if (revision != nullptr) *revision = ancient ? 0 : revision_;
}

bool FbxImporter::AxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) const {
    if (axis == nullptr || unit == nullptr) return false;
    *axis = axis_;
    *unit = unit_;
    return true;
}

// Zero stands for no declared mode, the value CloseReader restores. With a mode present, a null
// pointer still returns true, so the call can serve as a plain test.
bool FbxImporter::FileTimeMode(int* mode) const {
    if (timeMode_ == 0) return false;
    if (mode != nullptr) *mode = timeMode_;
    return true;
}

bool FbxImporter::TypeCounts(FbxTypeCountList* counts) const {
    return counts != nullptr && counts->Assign(typeCounts_);
}

bool FbxImporter::RenderResolution(FbxCharString* cameraName, FbxCharString* mode, double* width,
                                   double* height) const {
    // ReadDeclarations fills this record only for formats the registry flags as FBX.
    const FbxCameraResolutionRecord& resolution = header_.render_resolution;
    if (!resolution.present) return false;
    if (cameraName != nullptr) *cameraName = resolution.camera_name;
    if (mode != nullptr) *mode = resolution.resolution_mode;
    if (width != nullptr) *width = resolution.width;
    if (height != nullptr) *height = resolution.height;
    return true;
}

bool FbxImporter::IsNativeFormat() const {
    const FbxFormatRegistry* registry = Registry();
    return registry != nullptr && registry->ReaderIsFbx(formatId_);
}

// Judges by the file name alone, whereas IsNativeFormat goes by the chosen reader. The two can
// differ when a caller passes an explicit format id. Without a native reader the extension is null
// and the answer is false.
bool FbxImporter::HasNativeExtension() const {
    const FbxFormatRegistry* registry = Registry();
    if (registry == nullptr) return false;
    const char* native = registry->ReaderExtension(registry->NativeReaderId());
    return native != nullptr &&
           FbxPathUtil::ExtensionPart(FileName().Text()).CompareTextNoCase(native) == 0;
}

// ---- Small setters ----

void FbxImporter::SetEntryName(const char* folder) {
    // ImportBody hands the name to the reader only when it is not blank, so the empty text means
    // that no entry name is set for the next import.
    entryName_ = (folder != nullptr && folder[0] != '\0') ? folder : "";
}

void FbxImporter::SetProgressCallback(FbxProgressReport::Callback callback, void* userData) {
    progress_.SetCallback(callback, userData);
}

float FbxImporter::Progress(FbxCharString* status) { return progress_.GetProgress(status); }

}  // namespace rezida
