/*
 * Keeps the per-file state of an FBX 7 read: the objects it owns, the id lookups, and the passes
 * over a file's first section that run before a document is read. Those passes read through
 * `codec_`, which is null until SetCodec. Objects the state creates or takes over go through
 * Unlisted and are disposed here, except scene information that is released, which goes back on
 * the manager's list. Settings, progress report, codec and scene are borrowed and not freed here.
 */
#include "fileio/fbx7/reader_v7_state.h"

#include "fileio/codec/file_codec.h"
#include "fileio/import/io_settings.h"
#include "fileio/import/progress_report.h"
#include "fileio/import/type_count_list.h"
#include "foundation/containers/result.h"
#include "foundation/memory/memory_hooks.h"
#include "object/objects/object_manager.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/scene_wide/global_settings.h"

namespace rezida {

namespace {

// Objects the state owns are kept off the manager's list: the manager never
// destroys them behind the state's back, and the state disposes them while
// the manager still stands (the importer closes its reader first).
template <typename T>
T* Unlisted(FbxObjectManager* manager, T* object) {
    if (manager != nullptr && object != nullptr) manager->ForgetObject(object);
    return object;
}

// Clears only the pointer passed in. Callers pass a base-class copy of a typed member, so they
// must reset or overwrite the member themselves.
void DisposeUnlisted(FbxObject*& object) {
    if (object != nullptr) object->Dispose();
    object = nullptr;
}

}  // namespace

FbxReaderV7State::FbxReaderV7State(FbxObjectManager* manager, FbxImporter* importer,
                                   FbxReaderV7* reader, FbxResult* status)
    : manager_(manager), importer_(importer), reader_(reader), status_(status) {
    tempSettings_ =
        Unlisted(manager, FbxGlobalSettings::Create(manager, "TempGlobalSettings"));
}

FbxReaderV7State::~FbxReaderV7State() {
    FbxDelete(typeCounts_);
    typeCounts_ = nullptr;
    // A reference to a base pointer cannot bind to a derived-class pointer, so each typed member
    // goes through `owned` and is then set to null separately.
    FbxObject* owned = tempSettings_;
    DisposeUnlisted(owned);
    tempSettings_ = nullptr;
    owned = sceneInfoCopy_;
    DisposeUnlisted(owned);
    sceneInfoCopy_ = nullptr;
    owned = sceneInfo_;
    DisposeUnlisted(owned);
    sceneInfo_ = nullptr;
    ClearTakeList();
    ReleaseTemplates();
}

// ---------------------------------------------------------------------------
// Settings and status

bool FbxReaderV7State::BoolOption(const char* path, bool defaultValue) const {
    return settings_ != nullptr ? settings_->GetBoolOption(path, defaultValue) : defaultValue;
}

FbxCharString FbxReaderV7State::StringOption(const char* path, const char* defaultText) const {
    return settings_ != nullptr ? settings_->GetStringOption(path, defaultText)
                                : FbxCharString(defaultText);
}

void FbxReaderV7State::Fail(const char* message) const {
    // The message goes in as an argument to "%s", so a percent sign in it is printed and not taken
    // as a format directive.
    if (status_ != nullptr) status_->SetCodeFormatted(FbxResult::kUnknownError, "%s", message);
}

// ---------------------------------------------------------------------------
// Ids and objects

void FbxReaderV7State::RegisterObject(std::int64_t id, FbxObject* object) {
    ids_.Register(id, object);
}

void FbxReaderV7State::RegisterAndConnect(std::int64_t id, FbxObject* object,
                                          FbxObject* container) {
    // A null object returns before registration. Since the first entry for an id stays, a null
    // stored here would keep a later object from taking that id.
    if (object == nullptr) return;
    RegisterObject(id, object);
    if (container != nullptr) (void)container->RootProperty().LinkSourceObject(object, 0);
}

// Removes the object from the id maps only. It is neither destroyed nor taken off the manager's
// list, which is what the manager's own ForgetObject does in Unlisted.
void FbxReaderV7State::ForgetObject(FbxObject* object) {
    ids_.Forget(object);
}

FbxObject* FbxReaderV7State::ObjectById(std::int64_t id) const {
    if (id == 0 && scene_ != nullptr) return reinterpret_cast<FbxObject*>(scene_->RootNode());
    return ids_.ObjectOf(id);
}

bool FbxReaderV7State::IdOf(const FbxObject* object, std::int64_t* id) const {
    return ids_.IdOf(object, id);
}

// ---------------------------------------------------------------------------
// Scene information

void FbxReaderV7State::TakeSceneInformation(FbxDocumentInfo* info) {
    // The held object is disposed before the new one is stored, so `info` must not be the object
    // already held. A null `info` just empties the slot.
    FbxObject* previous = sceneInfo_;
    DisposeUnlisted(previous);
    sceneInfo_ = Unlisted(manager_, info);
}

FbxDocumentInfo* FbxReaderV7State::ReleaseSceneInformation() {
    FbxDocumentInfo* info = sceneInfo_;
    sceneInfo_ = nullptr;
    // Handed over: from now on the manager destroys it like any object.
    if (info != nullptr && manager_ != nullptr) (void)manager_->RememberObject(info);
    return info;
}

void FbxReaderV7State::CopySceneInformation() {
    // With nothing to copy, a copy made earlier stays in place.
    if (sceneInfo_ == nullptr) return;
    FbxObject* previous = sceneInfoCopy_;
    DisposeUnlisted(previous);
    sceneInfoCopy_ = Unlisted(manager_, FbxDocumentInfo::Create(manager_, ""));
    if (sceneInfoCopy_ == nullptr) return;
    sceneInfoCopy_->CopyFromPeer(*sceneInfo_);
    sceneInfoCopy_->AttachSceneThumbnail(sceneInfo_->SceneThumbnail());
}

// ---------------------------------------------------------------------------
// Progress

void FbxReaderV7State::ProgressStep(const FbxObject* object) {
    // `outsideObjectsPass_` starts out true, so no step is counted until SetInObjectsPass(true),
    // even with a report set.
    if (progress_ == nullptr || outsideObjectsPass_) return;
    progress_->Update(1.0f, object != nullptr ? object->NameText() : "");
}

// ---------------------------------------------------------------------------
// Global settings and header options

bool FbxReaderV7State::ReadGlobalSettings(FbxObject* settings) {
    (void)codec_->ReadIntField("Version", 1000);
    return ReadPropertiesWithProgress(settings);
}

bool FbxReaderV7State::BeginSectionPass(bool* opened) {
    *opened = false;
    if (codec_ == nullptr) return false;
    // Index -1 means no section is open: the first is opened and `*opened` tells EndSectionPass to
    // close it. At index 0 the open section is reused and left open afterwards. Any other index,
    // say 2, is refused without moving the codec.
    if (codec_->CurrentSectionIndex() == -1) {
        *opened = codec_->OpenFirstSection();
        return *opened;
    }
    if (codec_->CurrentSectionIndex() != 0) return false;
    codec_->RewindFields();
    return true;
}

// Call only after BeginSectionPass returned true, as the codec is not checked here. The rewind
// lets the next reader of a section that stays open start at its first field.
void FbxReaderV7State::EndSectionPass(bool opened) {
    codec_->RewindFields();
    if (opened) codec_->CloseSection();
}

void FbxReaderV7State::ReadGlobalSettingsSection(FbxGlobalSettings* settings, bool standalone) {
    if (codec_ == nullptr || settings == nullptr) return;
    bool insideObjects = false;
    bool opened = false;
    // Without `standalone` the caller has already placed the codec in the block that holds
    // "GlobalSettings", and no section is opened, rewound or closed.
    if (standalone) {
        if (!BeginSectionPass(&opened)) return;
        // Files of version 7.0 keep their settings inside "Objects".
        if (codec_->SectionVersion(0) % 1000 / 100 == 0) {
            // The test takes the hundreds digit of the version: 7099 gives 99 / 100 = 0 and comes
            // here, while 7100 gives 1 and looks for "GlobalSettings" at the top level. Each early
            // return undoes what was opened so far.
            if (!codec_->BeginField("Objects")) {
                EndSectionPass(opened);
                return;
            }
            if (!codec_->EnterBlock()) {
                codec_->EndField();
                EndSectionPass(opened);
                return;
            }
            insideObjects = true;
        }
    }
    if (codec_->BeginField("GlobalSettings")) {
        if (codec_->EnterBlock()) {
            (void)ReadGlobalSettings(settings);
            codec_->EndBlock();
        }
        // The field was begun even when its block could not be entered, so it is ended in both
        // cases.
        codec_->EndField();
    }
    if (standalone) {
        // Closed in the reverse order of opening: block, field, then section.
        if (insideObjects) {
            codec_->EndBlock();
            codec_->EndField();
        }
        EndSectionPass(opened);
    }
}

// Needs a codec with its section already open, as neither is checked. The options are stored only
// when settings are attached, but the take list is read either way.
void FbxReaderV7State::ReadHeaderOptions() {
    codec_->RewindFields();
    if (settings_ != nullptr) {
        (void)settings_->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable",
                                       codec_->IsPasswordLocked());
        (void)settings_->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Model_Count",
                                      codec_->FieldInstanceCount("Model"));
        // Each turn takes the next "Model" field, and the field is ended before its name is
        // tested, so the `break` leaves none open. The option is only ever set to true here;
        // without a matching model it keeps its earlier value.
        while (codec_->BeginField("Model")) {
            const char* name = FbxObject::NameAfterLastColon(codec_->ReadNextString());
            codec_->EndField();
            if (FbxCharString(name).EqualsText("~fbxexport~")) {
                (void)settings_->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Template", true);
                break;
            }
        }
        (void)settings_->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Device_Count",
                                      codec_->FieldInstanceCount("Device"));
    }
    ReadTakeList();
    codec_->RewindFields();
}

}  // namespace rezida
