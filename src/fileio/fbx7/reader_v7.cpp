/*
 * Opens, reads and closes FBX 7 files by joining three parts: the base reader that holds the
 * codec, a shared state object that parses the sections, and a header record filled while a file
 * opens. Opening moves the header's scene information into the state, which may then read global
 * settings and definition counts ahead of the document. A document read runs through a flow object
 * whose overrides forward the steps to that same state. The state works on whichever codec it was
 * last given, so code that lends it another one puts the former back, and closing clears it.
 */
#include "fileio/fbx7/reader_v7.h"

#include <clocale>

#include "animation/eval/anim_curve_node.h"
#include "fileio/codec/embedded_file_store.h"
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/document_read_flow.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/import/fbx_reader_factory.h"
#include "fileio/import/import_events.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "fileio/import/type_count_list.h"
#include "foundation/containers/result.h"
#include "foundation/strings/path_util.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document_info.h"
#include "scene/documents/library.h"
#include "scene/documents/scene.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

namespace {

constexpr const char kFileNotOpened[] = "File not opened";
constexpr const char kInvalidDocument[] = "Invalid document handle";

// A null status drops the message. The text goes through "%s" so that a percent sign in it is not
// taken for a format directive.
void Report(FbxResult* status, int code, const char* message) {
    if (status != nullptr) status->SetCodeFormatted(code, "%s", message);
}

// Whether the references of a read are looked for in another document of
// the manager: one of another outermost document always; one of the same
// only between libraries that are not the manager's own three.
bool SearchedForReferences(FbxObjectManager& manager, FbxDocument* reading, FbxObject* other) {
    // No document to look in, or the reading document itself, is ruled out before any outermost
    // document is asked for.
    if (other == nullptr || other == reading) return false;
    if (other->OutermostDocument() != reading->OutermostDocument()) return true;
    // Under one shared outermost document both sides must be libraries, so a scene reading beside
    // a library in the same tree does not search it.
    if (dynamic_cast<FbxLibrary*>(reading) == nullptr || dynamic_cast<FbxLibrary*>(other) == nullptr) {
        return false;
    }
    return other != manager.RootLibrary() && other != manager.SystemLibrary() &&
           other != manager.UserLibrary();
}

// Offers the table to each document that qualifies, then checks what is left. Without a manager
// the search is skipped but the check still runs, so external entries with no object are reported
// in that case too.
void ResolveReferences(FbxReaderV7State& state, FbxDocument* document,
                       FbxExternalReferenceTable& table) {
    FbxObjectManager* manager = state.Manager();
    if (manager != nullptr) {
        for (int i = 0; i < manager->CountDocuments(); ++i) {
            FbxObject* other = manager->DocumentAt(i);
            if (SearchedForReferences(*manager, document, other)) {
                table.ResolveAgainst(document, other, false);
            }
        }
    }
    for (int i = 0; i < table.Count(); ++i) {
        const FbxExternalReference* entry = table.EntryAt(i);
        // Entries that are not external may stay without an object. The first external one left
        // over ends the loop, so the failure is set once however many remain.
        if (entry->external && entry->resolvedObject == nullptr) {
            // The read goes on: only the status tells.
            state.Fail("Unresolved external references");
            return;
        }
    }
}

// A curve node that animates exactly one property takes its channel kind
// from that property's type.
void SetCurveNodeChannelKinds(FbxScene& scene) {
    const int count = scene.AnimCurveNodeCount();
    for (int i = 0; i < count; ++i) {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(scene.AnimCurveNodeAt(i));
        // With no animated property there is no type to take, and with two or more the choice
        // would be ambiguous; such nodes keep the channel kind they have.
        if (node == nullptr || node->RootProperty().CountDestinationProperties() != 1) continue;
        node->SetChannelKind(FbxAnimCurveNode::ChannelKindFromType(node->ConnectedPropertyAt(0)));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Header record

FbxReaderV7HeaderRecord::~FbxReaderV7HeaderRecord() {
    // The record owns the scene information until TakeSceneInfo hands it out, so what nobody took
    // is disposed of here.
    if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
}

void FbxReaderV7HeaderRecord::Reset() {
    FbxFileHeaderRecord::Reset();
    if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
    sceneInfo_ = nullptr;
}

// Reads the scene information through the state, which during an open has not yet been given this
// codec; AfterOpen does that later. The codec is therefore lent for this one call and the former
// one put back. Information from an earlier call is disposed of before the new pointer replaces
// it.
bool FbxReaderV7HeaderRecord::AfterRead(FbxFileCodec& codec) {
    if (state_ == nullptr) return true;
    FbxFileCodec* previous = state_->Codec();
    state_->SetCodec(&codec);
    FbxDocumentInfo* info = state_->ReadSceneInfo();
    state_->SetCodec(previous);
    if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
    sceneInfo_ = info;
    return true;
}

// Passes ownership to the caller. Clearing the member keeps Reset and the destructor from
// disposing of an object that now belongs to someone else.
FbxDocumentInfo* FbxReaderV7HeaderRecord::TakeSceneInfo() {
    FbxDocumentInfo* info = sceneInfo_;
    sceneInfo_ = nullptr;
    return info;
}

// ---------------------------------------------------------------------------
// Reader

FbxReaderV7::FbxReaderV7(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, true, "FBX 7"),
      state_(manager, importer, this, status),
      openRecord_(&state_) {
    // Hands on whatever settings the base holds at this point; later changes reach the state
    // through AttachSettings.
    state_.SetSettings(AttachedSettings());
}

FbxReaderV7::~FbxReaderV7() {
    // A call from a destructor runs this class's own FileClose, and the state is still alive for
    // it. The check avoids reporting an error for a reader with no open file.
    if (Codec() != nullptr) (void)FileClose();
}

void FbxReaderV7::Bind() noexcept {
    // Starts from the installed set and changes one entry, so the constructors registered for
    // other readers survive the install.
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV7 = &FbxConstructReader<FbxReaderV7>;
    InstallFbxReaderConstructors(constructors);
}

void FbxReaderV7::AttachSettings(FbxIOSettings* settings) {
    FbxCodecReader::AttachSettings(settings);
    state_.SetSettings(settings);
}

void FbxReaderV7::SetProgress(FbxProgressReport* progress) { state_.SetProgress(progress); }

bool FbxReaderV7::OpenFile(const char* fileName, int flags) {
    // Set before the base opens the file, because AfterOpen asks the state for both choices.
    state_.SetOpenFlags((flags & kReadGlobalSettings) != 0, (flags & kReadObjectCounts) != 0);
    return FbxCodecReader::OpenFile(fileName, flags);
}

bool FbxReaderV7::FileOpen(const char* fileName) {
    // The name is the caller's: on POSIX a '\' in it belongs to a file or
    // folder name, as the system reads it.
    const FbxCharString path = FbxPathUtil::ResolveSystemPath(FbxPathUtil::CurrentFolder().Text(),
                                                              fileName != nullptr ? fileName : "");
    return FbxCodecReader::FileOpen(path.Text());
}

bool FbxReaderV7::FileClose() {
    if (Codec() == nullptr) {
        Report(Status(), FbxResult::kUnknownError, kFileNotOpened);
        return false;
    }
    // The state lets go of its codec pointer before the base closes the file, so it cannot be left
    // with one to a closed codec.
    state_.SetCodec(nullptr);
    return FbxCodecReader::FileClose();
}

FbxFileHeaderRecord* FbxReaderV7::OpeningRecord() {
    // Clears what an earlier open left, so values of one file do not show up in the header of the
    // next.
    openRecord_.Reset();
    return &openRecord_;
}

// Moves the results of an open into the state and the importer's header. After a failed open the
// record is emptied, which also disposes of scene information read before the failure.
void FbxReaderV7::AfterOpen(bool opened) {
    if (!opened) {
        openRecord_.Reset();
        return;
    }
    // Must come before the section reads below, which work on the state's codec.
    state_.SetCodec(Codec());
    state_.TakeSceneInformation(openRecord_.TakeSceneInfo());
    const FbxCameraResolutionRecord& resolution = openRecord_.render_resolution;
    // A resolution is stored only when complete: 1920 by 0, or 1920 by 1080 with a blank mode,
    // stores nothing here. CopyHeaderToImporter still copies those raw values.
    if (resolution.width != 0.0 && resolution.height != 0.0 &&
        !resolution.resolution_mode.IsBlank()) {
        StoreRenderResolution(resolution.camera_name.Text(), resolution.resolution_mode.Text(),
                              resolution.width, resolution.height);
    }
    if (state_.ReadsGlobalSettingsOnOpen()) {
        state_.ReadGlobalSettingsSection(state_.TemporaryGlobalSettings(), true);
    }
    if (state_.ReadsDefinitionCountsOnOpen()) state_.ReadDefinitionCounts();
    CopyHeaderToImporter();
}

void FbxReaderV7::CopyHeaderToImporter() {
    // The open fills a record of this reader's own, so its fields are copied one by one to the
    // header the importer sees. Scene information is not among them: AfterOpen has already given
    // it to the state.
    FbxFileHeaderRecord& header = HeaderRecord();
    header.fbx_version = openRecord_.fbx_version;
    header.render_resolution.present = openRecord_.render_resolution.present;
    header.render_resolution.camera_name = openRecord_.render_resolution.camera_name;
    header.render_resolution.resolution_mode = openRecord_.render_resolution.resolution_mode;
    header.render_resolution.width = openRecord_.render_resolution.width;
    header.render_resolution.height = openRecord_.render_resolution.height;
    header.time_stamp_present = openRecord_.time_stamp_present;
    header.creation_time_stamp = openRecord_.creation_time_stamp;
    header.creator = openRecord_.creator;
}

// ---------------------------------------------------------------------------
// Declarations

bool FbxReaderV7::GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) {
    FbxGlobalSettings* settings = state_.TemporaryGlobalSettings();
    // On failure neither output is written, so the caller's values stay as they were.
    if (axis == nullptr || unit == nullptr || settings == nullptr) return false;
    *axis = settings->AxisConvention();
    *unit = settings->SystemUnit();
    return true;
}

bool FbxReaderV7::FileTimeMode(int* mode) {
    FbxGlobalSettings* settings = state_.TemporaryGlobalSettings();
    // Zero stands for no time mode, whether the settings are absent or hold zero. It is still
    // written to the output, and the result is then false; a null output just skips the write.
    const int value = settings != nullptr ? settings->TimeMode() : 0;
    if (mode != nullptr) *mode = value;
    return value != 0;
}

bool FbxReaderV7::GetTypeCounts(FbxTypeCountList* counts) {
    if (counts == nullptr) return false;
    if (state_.TypeCounts() != nullptr) return counts->Assign(*state_.TypeCounts());
    // Without counts the list is emptied, so a caller that ignores the result does not see those
    // of another file.
    counts->Clear();
    return false;
}

FbxDocumentInfo* FbxReaderV7::GetSceneInfo() { return state_.SceneInformationCopy(); }

const FbxDynArray<FbxTakeRecord*>* FbxReaderV7::GetTakeList() { return &state_.TakeList(); }

void FbxReaderV7::ReadObjectProperties(FbxObject* object) {
    (void)state_.ReadPropertiesWithProgress(object);
}

// ---------------------------------------------------------------------------
// Header pass

bool FbxReaderV7::ReadOptions(bool parseFile) { return ReadHeaderWith(nullptr, parseFile); }

bool FbxReaderV7::ReadHeader(FbxFileCodec& codec, bool parseFile) {
    return ReadHeaderWith(&codec, parseFile);
}

// Reads the header options from the given codec, or from the reader's own when it is null. With
// parseFile false no options are read and the result is false, though the scene information has
// been copied by then.
bool FbxReaderV7::ReadHeaderWith(FbxFileCodec* codec, bool parseFile) {
    if (codec == nullptr) codec = Codec();
    if (codec == nullptr) {
        Report(Status(), FbxResult::kUnknownError, kFileNotOpened);
        return false;
    }
    state_.CopySceneInformation();
    FbxFileCodec* own = state_.Codec();
    state_.SetCodec(codec);
    bool result = false;
    // An index of -1 means no section is open, so the first is opened and closed again here. A
    // section the caller already had open is read in place and left open.
    if (codec->CurrentSectionIndex() == -1) {
        if (parseFile && codec->OpenFirstSection()) {
            state_.ReadHeaderOptions();
            codec->CloseSection();
            result = true;
        }
    } else if (parseFile) {
        state_.ReadHeaderOptions();
        result = true;
    }
    // Reached on success and failure alike, so a codec passed in does not stay behind in the
    // state.
    state_.SetCodec(own);
    return result;
}

// ---------------------------------------------------------------------------
// Document read

bool FbxReaderV7::Read(FbxDocument* document) {
    if (document == nullptr) {
        Report(Status(), FbxResult::kUnknownError, kInvalidDocument);
        return false;
    }
    const bool scene = dynamic_cast<FbxScene*>(document) != nullptr;
    if (scene) NotifyPluginsBeforeRead(document);
    // Numbers in ASCII files are written with a '.', whatever the caller's
    // locale says.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // The returned text may be overwritten by the next setlocale call, so it is copied before the
    // switch to "C". The locale belongs to the whole process, which is why it is restored right
    // after the read.
    const FbxCharString saved(current != nullptr ? current : "C");
    (void)std::setlocale(LC_NUMERIC, "C");
    const bool result = ReadDocumentWith(document, nullptr);
    (void)std::setlocale(LC_NUMERIC, saved.Text());
    // Sent whether or not the read succeeded, so plugins told of the start also hear of the end.
    if (scene) NotifyPluginsAfterRead(document);
    return result;
}

bool FbxReaderV7::ReadDocument(FbxDocument* document, FbxFileCodec& codec) {
    // Unlike Read, this path neither switches the numeric locale nor notifies plugins.
    return ReadDocumentWith(document, &codec);
}

// The FBX 7 steps of the document read.
class FbxReaderV7::DocumentFlow final : public FbxDocumentReadFlow {
public:
    explicit DocumentFlow(FbxReaderV7& reader)
        : FbxDocumentReadFlow(reader.Manager(), reader.Status(), "File is corrupted (or invalid)"),
          reader_(reader),
          state_(reader.state_) {}

private:
    FbxFileCodec* OwnCodec() override { return reader_.Codec(); }
    // The codec in use is the state's, which can differ from the reader's own while a passed one
    // is being read.
    FbxFileCodec* CurrentCodec() override { return state_.Codec(); }
    void UseCodec(FbxFileCodec* codec) override { state_.SetCodec(codec); }
    void Begin(FbxScene* scene) override {
        state_.SetScene(scene);
        // Nothing of an earlier read carries over: templates, ids and objects.
        state_.ReleaseTemplates();
        state_.ClearIdMap();
    }
    bool Unlock(FbxFileCodec& codec) override {
        if (!codec.IsPasswordLocked()) return true;
        const FbxCharString password =
            state_.StringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "");
        return codec.UnlockWithPassword(password.Text());
    }
    void PrepareDocument(FbxDocument* document, FbxScene* scene) override {
        if (scene != nullptr) state_.NodeTable().Clear();
        // Ownership goes from the state to the document. When the state has none, the document's
        // existing information is left alone.
        if (state_.SceneInformation() != nullptr) {
            document->AttachInfo(state_.ReleaseSceneInformation());
        }
    }
    bool ReadHead(FbxDocument* document, FbxScene* scene, FbxFileCodec& codec) override {
        // Global settings are optional: a missing section or a failed read of it does not stop the
        // document, and the result comes from ReadDocuments alone. Each successful begin or enter
        // is paired with its end, so the codec is back at the outer level for what follows.
        if (scene != nullptr && codec.BeginField("GlobalSettings")) {
            if (codec.EnterBlock()) {
                if (FbxGlobalSettings* settings = scene->GlobalSettings()) {
                    (void)state_.ReadGlobalSettings(settings);
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
        return state_.ReadDocuments(document);
    }
    bool ReadReferences(FbxDocument* document, FbxExternalReferenceTable& references) override {
        // Fails only when the table cannot be read. References left unresolved set the status, yet
        // the step still returns true.
        if (!state_.ReadReferences(document, references)) return false;
        ResolveReferences(state_, document, references);
        return true;
    }
    bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) override {
        return state_.ReadDefinitions(typeNames);
    }
    void ReadSwitcher(FbxScene* scene) override { state_.ReadSceneSwitcher(scene); }
    void SetInObjectsPass(bool inside) override { state_.SetInObjectsPass(inside); }
    bool ReadObjects(FbxDocument* document, FbxDynArray<FbxCharString*>& typeNames,
                     const FbxExternalReferenceTable& references) override {
        return state_.ReadObjects(document, typeNames, references);
    }
    bool AfterObjects(FbxDocument*, FbxScene*, bool objectsRead) override { return objectsRead; }
    void ReadConnections(FbxDocument* document) override {
        (void)state_.ReadConnections(document);
    }
    void AfterConnections(FbxScene* scene) override {
        // Influences are bounded once each deformer knows its geometry.
        if (scene != nullptr) state_.DropInfluencesOutsideGeometry(scene);
    }
    bool ReadsTakes() override {
        // Takes need both the option, on by default, and at least one entry in the take list.
        return state_.BoolOption("Import|AdvOptGrp|FileFormat|Fbx|Animation", true) &&
               state_.TakeList().Count() > 0;
    }
    bool ReadTakes(FbxDocument* document, FbxScene* scene) override {
        if (!state_.ReadTakes(document)) return false;
        // Runs after the takes are read, since it relies on the properties the curve nodes are
        // connected to.
        if (scene != nullptr) SetCurveNodeChannelKinds(*scene);
        return true;
    }
    bool ReadTrailer(FbxDocument* document) override { return state_.ReadEmbedding(document); }
    void FixUpScene(FbxScene* scene) override { state_.FixUpScene(scene); }
    FbxCharString MediaFolder(FbxFileCodec*, bool read) override {
        return read ? state_.MediaFolder(false) : FbxCharString();
    }
    void StripDocumentPrefixes(FbxDocument* document) override {
        FbxReaderV7State::StripDocumentPrefixes(document);
    }
    // The scene belongs to the caller, so the state does not keep a pointer to it beyond the read.
    void End() override { state_.SetScene(nullptr); }

    FbxReaderV7& reader_;
    FbxReaderV7State& state_;
};

bool FbxReaderV7::ReadDocumentWith(FbxDocument* document, FbxFileCodec* passed) {
    // The flow holds references to the reader and its state and lives just for this call, so it
    // cannot outlast them.
    DocumentFlow flow(*this);
    return flow.Run(document, passed);
}

}  // namespace rezida
