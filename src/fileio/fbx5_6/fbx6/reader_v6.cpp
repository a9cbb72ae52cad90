/*
 * Runs the reading of an FBX 6 file from opening to finished document. Opening can gather global
 * settings and type counts, a header pass collects the summary, options and takes, and the
 * document read is driven by DocumentFlow, whose overrides hand each step back to the reader. The
 * steps share `codec_`, the codec currently being read, which must be set before the section
 * readers run and may be a passed one instead of the reader's own. They also share `objects_`, the
 * full names by which later records and connections find what was read, and the property
 * templates. Both are emptied when a document read begins.
 */
#include "fileio/fbx5_6/fbx6/reader_v6.h"

#include <cstring>

#include "fileio/codec/embedded_file_store.h"
#include "fileio/codec/file_codec.h"
#include "fileio/document_read/document_read_flow.h"
#include "fileio/document_read/external_reference_table.h"
#include "fileio/fbx5_6/shared/older_header.h"
#include "fileio/fields/take_files.h"
#include "fileio/import/fbx_reader_factory.h"
#include "fileio/import/import_events.h"
#include "fileio/import/io_settings.h"
#include "fileio/import/progress_report.h"
#include "fileio/import/type_count_list.h"
#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

constexpr const char kInvalidDocument[] = "Invalid document handle";

constexpr const char kTakeFailed[] = "A take could not be read";
constexpr const char kGlobalSettingsOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
constexpr const char kAnimationOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr const char kTextureOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr const char kExtractFolderOption[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// A listed count of the type above 0.
bool HasPositiveCount(const FbxTypeCountList& counts, const char* typeName) {
    for (int i = 0; i < counts.Count(); ++i) {
        FbxCharString name;
        int count = 0;
        // Zero counts do not end the search, so a later entry of the same type with a positive
        // count is still found.
        if (counts.EntryAt(i, &name, &count) && count > 0 && name.EqualsText(typeName)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FbxReaderV6::FbxReaderV6(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, false, "FBX 6") {
    // Nodes whose names differ only in case, such as "Arm" and "arm", stay separate entries.
    nodes_.SetCaseSensitive(true);
}

// The reader owns its count list, scene info, takes and templates and releases them here. The
// objects in `objects_` and `nodes_` are only pointed to and are left alone.
FbxReaderV6::~FbxReaderV6() {
    FbxDelete(typeCounts_);
    if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
    ClearTakeList();
    templates_.DisposeAll();
    ReleaseTakeTimeWarps();
}

void FbxReaderV6::Bind() noexcept {
    // The installed set is fetched, changed in one entry and installed again, so constructors
    // bound for other readers survive.
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV6 = &FbxConstructReader<FbxReaderV6>;
    InstallFbxReaderConstructors(constructors);
}

// ---------------------------------------------------------------------------
// Settings and status

bool FbxReaderV6::BoolOption(const char* path, bool defaultValue) const {
    // The cast is there only to call AttachedSettings from a const method. Without settings the
    // caller's default is the answer.
    FbxIOSettings* settings = const_cast<FbxReaderV6*>(this)->AttachedSettings();
    return settings != nullptr ? settings->GetBoolOption(path, defaultValue) : defaultValue;
}

int FbxReaderV6::IntOption(const char* path, int defaultValue) const {
    FbxIOSettings* settings = const_cast<FbxReaderV6*>(this)->AttachedSettings();
    return settings != nullptr ? settings->GetIntOption(path, defaultValue) : defaultValue;
}

// Const because the value goes into the attached settings and not into the reader; without
// settings it is dropped.
void FbxReaderV6::SetIntOption(const char* path, int value) const {
    FbxIOSettings* settings = const_cast<FbxReaderV6*>(this)->AttachedSettings();
    if (settings != nullptr) (void)settings->SetIntOption(path, value);
}

FbxCharString FbxReaderV6::StringOption(const char* path) const {
    FbxIOSettings* settings = const_cast<FbxReaderV6*>(this)->AttachedSettings();
    return settings != nullptr ? settings->GetStringOption(path, "") : FbxCharString();
}

void FbxReaderV6::Fail(int code, const char* message) const {
    // The message is passed as an argument to "%s", so a percent sign in it is not taken as a
    // format.
    if (Status() != nullptr) Status()->SetCodeFormatted(code, "%s", message);
}

void FbxReaderV6::ProgressStep(const FbxObject* object) {
    // Steps are muted outside the objects pass, so work on other parts of the document does not
    // advance the count.
    if (progress_ == nullptr || progressMuted_ || object == nullptr) return;
    progress_->Update(1.0f, object->NameText());
}

// ---------------------------------------------------------------------------
// Opening

void FbxReaderV6::AfterOpen(bool opened) {
    if (!opened || Codec() == nullptr) return;
    // The codec is set only for these opening reads and cleared after them. Outside a pass
    // `codec_` is null, which ReadObjectProperties relies on when it chooses a codec.
    codec_ = Codec();
    if ((OpenFlags() & 1) != 0) ReadGlobalSettingsAtOpen();
    if (definitionsAtOpen_) ReadDefinitionCounts();
    codec_ = nullptr;
}

bool FbxReaderV6::OpenFile(const char* fileName, int flags) {
    // This bit must be stored before the base class opens the file, because AfterOpen tests it.
    definitionsAtOpen_ = (flags & 2) != 0;
    return FbxCodecReader::OpenFile(fileName, flags);
}

bool FbxReaderV6::GetAxisAndUnit(FbxAxisConvention* axis, FbxUnitScale* unit) {
    // Both pointers are required; if one is null, neither value is written.
    if (axis == nullptr || unit == nullptr) return false;
    *axis = axis_;
    *unit = unit_;
    return true;
}

bool FbxReaderV6::GetTypeCounts(FbxTypeCountList* counts) {
    if (counts == nullptr) return false;
    // Without gathered counts the caller's list is emptied, so old entries in it cannot be
    // mistaken for this file's.
    if (typeCounts_ != nullptr) return counts->Assign(*typeCounts_);
    counts->Clear();
    return false;
}

bool FbxReaderV6::FileTimeMode(int* mode) {
    // Zero stands for no known mode and leaves `*mode` untouched. A null pointer is allowed for a
    // caller that only asks whether there is one.
    if (fileTimeMode_ == 0) return false;
    if (mode != nullptr) *mode = fileTimeMode_;
    return true;
}

void FbxReaderV6::ReadDefinitionCounts() {
    if (typeCounts_ == nullptr) typeCounts_ = FbxNew<FbxTypeCountList>();
    if (typeCounts_ == nullptr || codec_ == nullptr) return;
    // True when no section was open on entry. Then this method opens the first one and closes it
    // again; otherwise it rewinds the section in use and leaves it open.
    const bool opened = codec_->CurrentSectionIndex() == -1;
    if (!opened) codec_->RewindFields();
    if (!opened || codec_->OpenFirstSection()) {
        if (codec_->BeginField("Definitions")) {
            if (codec_->EnterBlock()) {
                (void)codec_->ReadIntField("Version", 0);
                // Each pass moves on to the next "ObjectType" field, and the loop ends when there
                // is none. EndField has to run even for a type without a block, or the following
                // search would start inside that field.
                while (codec_->BeginField("ObjectType")) {
                    const FbxCharString name(codec_->ReadNextString());
                    if (codec_->EnterBlock()) {
                        (void)typeCounts_->Add(name.Text(), codec_->ReadIntField("Count", 0));
                        codec_->EndBlock();
                    }
                    codec_->EndField();
                }
                codec_->EndBlock();
            }
            codec_->EndField();
        }
        // The search position is put back so that the summary read below starts from the beginning
        // of the section.
        codec_->RewindFields();
        if (opened) codec_->CloseSection();
    }
    int index = 0;
    // The option counts are consulted after the summary has been read; if that fails, the counts
    // from the definitions stand alone.
    if (!ReadSummary(&index)) return;
    for (const auto& entry : kFbxContentCountOptions) {
        const int count = IntOption(entry.option, 0);
        // Options only fill gaps. If the definitions give "Video" 3 and the option for "Media"
        // also holds 3, the "Media" entry is left out, since the same items would be listed under
        // two names.
        if (count <= 0 || HasPositiveCount(*typeCounts_, entry.typeName)) continue;
        if (std::strcmp(entry.typeName, "Media") == 0 &&
            HasPositiveCount(*typeCounts_, "Video")) {
            continue;
        }
        (void)typeCounts_->Add(entry.typeName, count);
    }
}

// ---------------------------------------------------------------------------
// Header pass

bool FbxReaderV6::ReadOptions(bool parseFile) { return ReadHeaderWith(nullptr, parseFile); }

bool FbxReaderV6::ReadHeader(FbxFileCodec& codec, bool parseFile) {
    return ReadHeaderWith(&codec, parseFile);
}

bool FbxReaderV6::ReadHeaderWith(FbxFileCodec* passed, bool parseFile) {
    int index = 0;
    // A passed codec takes precedence over the reader's own; the summary and option steps then
    // work through `codec_`.
    return FbxRunOlderHeaderPass(
        passed != nullptr ? passed : Codec(), codec_, Status(), parseFile,
        [&] { return ReadSummary(&index); }, [] {}, [this] { ReadHeaderOptions(); });
}

bool FbxReaderV6::ReadSummary(int* sectionIndex) {
    if (codec_ == nullptr) return false;
    return FbxReadOlderSummary(*codec_, AttachedSettings(), takes_, sectionIndex, [this] {
        // The destructor releases only the last scene info, so an earlier one has to go before the
        // pointer is replaced. Opening and the header pass can both come through here.
        if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
        sceneInfo_ = ReadSceneInfoSection();
    });
}

void FbxReaderV6::ReadHeaderOptions() {
    FbxReadOlderModelOptions(*codec_, AttachedSettings());
    // The device count belongs to entry 1 of kFbxContentCountOptions by position, so reordering
    // that table would write it to another option.
    SetIntOption(kFbxContentCountOptions[1].option, codec_->FieldInstanceCount("Device"));
    ReadTakeList();
    // The take list leaves the codec further on in the section; later searches expect its start.
    codec_->RewindFields();
}

void FbxReaderV6::ClearTakeList() {
    takes_.DeleteAll();
}

void FbxReaderV6::ReadTakeList() {
    FbxReadTakeList(*codec_, AttachedSettings(), false, takes_);
}

// ---------------------------------------------------------------------------
// Document read

bool FbxReaderV6::Read(FbxDocument* document) {
    if (document == nullptr) {
        Fail(FbxResult::kUnknownError, kInvalidDocument);
        return false;
    }
    // Plugins are told only about scenes. The notice after the read is sent for a failed read too,
    // so the two stay paired.
    const bool scene = dynamic_cast<FbxScene*>(document) != nullptr;
    if (scene) NotifyPluginsBeforeRead(document);
    const bool result = ReadDocumentWith(document, nullptr);
    if (scene) NotifyPluginsAfterRead(document);
    return result;
}

bool FbxReaderV6::ReadDocument(FbxDocument* document, FbxFileCodec& codec) {
    return ReadDocumentWith(document, &codec);
}

// Needs `codec_` to be set, as it is while a document read is running.
bool FbxReaderV6::CheckPassword() { return FbxCheckOlderPassword(*codec_, AttachedSettings()); }

void FbxReaderV6::ReadObjectProperties(FbxObject* object) {
    // During a read the codec in use is taken, which may be a passed one; at other times it is the
    // reader's own.
    FbxFileCodec* codec = codec_ != nullptr ? codec_ : Codec();
    if (codec == nullptr || object == nullptr) return;
    ProgressStep(object);
    (void)ReadPropertyBlock(object, *codec, false);
}

// The FBX 6 steps of the document read. The numbers of ASCII files are
// parsed by the codec with a '.', whatever the process's locale says, so the
// read leaves the locale alone.
class FbxReaderV6::DocumentFlow final : public FbxDocumentReadFlow {
public:
    explicit DocumentFlow(FbxReaderV6& reader)
        : FbxDocumentReadFlow(reader.Manager(), reader.Status(), nullptr), reader_(reader) {}

private:
    FbxFileCodec* OwnCodec() override { return reader_.Codec(); }
    FbxFileCodec* CurrentCodec() override { return reader_.codec_; }
    void UseCodec(FbxFileCodec* codec) override { reader_.codec_ = codec; }
    // Leftovers of an earlier read are dropped before anything is registered, so an old full name
    // cannot resolve to an object of another document.
    void Begin(FbxScene*) override {
        reader_.templates_.DisposeAll();
        reader_.objects_.Clear();
    }
    bool Unlock(FbxFileCodec&) override { return reader_.CheckPassword(); }
    // Node names are cleared only for a scene.
    void PrepareDocument(FbxDocument*, FbxScene* scene) override {
        if (scene != nullptr) reader_.nodes_.Clear();
    }
    bool ReadHead(FbxDocument* document, FbxScene*, FbxFileCodec& codec) override {
        FbxCharString name;
        if (codec.BeginField("Document")) {
            if (codec.EnterBlock()) {
                name = codec.ReadStringField("Name", "");
                codec.EndBlock();
            }
            codec.EndField();
        }
        // The names are reset even when there is no "Document" field or no name in it; the name is
        // then blank.
        document->ResetNames(name.Text());
        return true;
    }
    // References that fail to read or resolve leave the read going.
    bool ReadReferences(FbxDocument* document, FbxExternalReferenceTable& references) override {
        (void)reader_.ReadReferences(document, references);
        reader_.ResolveReferences(document, references);
        return true;
    }
    bool ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) override {
        return reader_.ReadDefinitions(typeNames);
    }
    void ReadSwitcher(FbxScene* scene) override { reader_.ReadSwitcherSection(scene); }
    void SetInObjectsPass(bool inside) override { reader_.progressMuted_ = !inside; }
    bool ReadObjects(FbxDocument* document, FbxDynArray<FbxCharString*>& typeNames,
                     const FbxExternalReferenceTable& references) override {
        return reader_.ReadObjects(document, typeNames, references);
    }
    bool AfterObjects(FbxDocument* document, FbxScene* scene, bool objectsRead) override {
        // "Model::Scene" must lead to the root node so that connections to it reach the root. A
        // record may have taken the name, hence the erase first. This is done even if the objects
        // failed.
        if (scene != nullptr && scene->RootNode() != nullptr) {
            (void)reader_.objects_.EraseKey(FbxCharString("Model::Scene"));
            reader_.RegisterObject("Model::Scene", scene->RootNode());
        }
        if (!objectsRead) return false;
        // File names are mended only after a sound read of the objects.
        if (reader_.BoolOption(kTextureOption, true)) (void)reader_.FixTextureFileNames(document);
        FbxFileCodec& codec = *reader_.codec_;
        // Opening the field is the last test, so it is not left open when there is no scene or the
        // option is off.
        if (scene != nullptr && reader_.BoolOption(kGlobalSettingsOption, true) &&
            codec.BeginField("Version5")) {
            if (codec.EnterBlock()) {
                reader_.ReadVersion5Settings(scene);
                reader_.ReadTimeSettings(scene);
                reader_.ReadRendererSettings(scene);
                codec.EndBlock();
            }
            codec.EndField();
        }
        return true;
    }
    void ReadConnections(FbxDocument* document) override {
        (void)reader_.ReadConnections(document);
    }
    void AfterConnections(FbxScene*) override {}
    // Takes are read only if animation is wanted and the header or summary has listed at least
    // one.
    bool ReadsTakes() override {
        return reader_.BoolOption(kAnimationOption, true) && reader_.takes_.Count() > 0;
    }
    // A failed take fails the step and leaves a message in the status, unlike a failed connection,
    // whose result is ignored.
    bool ReadTakes(FbxDocument* document, FbxScene*) override {
        if (reader_.ReadTakes(document)) return true;
        reader_.Fail(FbxResult::kUnknownError, kTakeFailed);
        return false;
    }
    bool ReadTrailer(FbxDocument*) override { return true; }
    void FixUpScene(FbxScene* scene) override { reader_.FixUpScene(scene); }
    // Even a failed read may have extracted some media.
    FbxCharString MediaFolder(FbxFileCodec* codec, bool) override {
        if (codec == nullptr) return FbxCharString();
        // A blank option becomes a null base, which leaves the choice of folder to the codec.
        const FbxCharString base = reader_.StringOption(kExtractFolderOption);
        return codec->MediaFolderPath(false, base.IsBlank() ? nullptr : base.Text());
    }
    void StripDocumentPrefixes(FbxDocument* document) override {
        FbxReaderV6::StripDocumentPrefixes(document);
    }
    void End() override {}

    // A plain reference is enough, because the flow lives only inside ReadDocumentWith, a method
    // of this same reader.
    FbxReaderV6& reader_;
};

bool FbxReaderV6::ReadDocumentWith(FbxDocument* document, FbxFileCodec* passed) {
    DocumentFlow flow(*this);
    return flow.Run(document, passed);
}

FbxObject* FbxReaderV6::ObjectNamed(const char* fullName) const {
    // The lookup needs the complete name with its prefix, as in "Model::Arm"; an unknown name
    // gives null.
    const auto* entry = objects_.Find(FbxCharString(fullName));
    return entry != nullptr ? entry->Value() : nullptr;
}

}  // namespace rezida
