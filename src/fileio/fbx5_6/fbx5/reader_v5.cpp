/*
 * Reads FBX 5 files into a scene in two passes, both working through the codec in `codec_`. The
 * header pass fills the take list, the scene information and the counts in the import settings.
 * The document pass empties the scene, reads its objects, and then ties, merges and converts them.
 * It brings in animation only when the take list is not empty, so a header pass has to come first.
 * The codec's older-layout flag, set from the file version, decides at several points which
 * sections are read and how.
 */
#include "fileio/fbx5_6/fbx5/reader_v5.h"

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/definitions_walk.h"
#include "fileio/document_read/scene_fixups.h"
#include "fileio/fbx5_6/shared/material_converter.h"
#include "fileio/fbx5_6/shared/name_clash_rule.h"
#include "fileio/fbx5_6/shared/older_header.h"
#include "fileio/fbx5_6/shared/older_takes.h"
#include "fileio/fields/take_files.h"
#include "fileio/import/fbx_reader_factory.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "object/objects/object.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/scene.h"
#include "scene/documents/take_record.h"
#include "scene/nodes/node.h"

namespace rezida {

namespace {

constexpr const char kFileNotOpened[] = "File not opened";
constexpr const char kOptions[] = "Import|AdvOptGrp|FileFormat|Fbx|";
constexpr const char kTextureOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr const char kGlobalSettingsOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
// Unlike FBX 6 files, FBX 5 files follow the include group's option.
constexpr const char kAnimationOption[] = "Import|IncludeGrp|Animation";
constexpr const char kGoboOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Gobo";
constexpr const char kTakeFailed[] = "A take could not be read";

// Without settings the default decides. The callers here all pass true, so a read with no settings
// leaves none of these sections out.
bool OptionOn(const FbxIOSettings* settings, const char* path, bool defaultValue) {
    return settings != nullptr ? settings->GetBoolOption(path, defaultValue) : defaultValue;
}
constexpr const char kCharacterOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Character";

void SetIntOption(FbxIOSettings* settings, const char* name, int value) {
    if (settings == nullptr) return;
    // For "Device_Count" the path is "Import|AdvOptGrp|FileFormat|Fbx|Device_Count".
    const FbxCharString path = FbxCharString(kOptions).ConcatText(name);
    (void)settings->SetIntOption(path.Text(), value);
}

// The number of `name` fields summed over the blocks of the `group`
// fields of the current block.
int CountInGroups(FbxFileCodec& codec, const char* group, const char* name) {
    int count = 0;
    // Each turn begins the next `group` field, so the loop ends when none is left. Groups holding
    // 2 and 3 fields give 5, and a group without a block adds nothing. The position is then past
    // the last group, so the caller has to rewind before it looks for other fields.
    while (codec.BeginField(group)) {
        if (codec.EnterBlock()) {
            count += codec.FieldInstanceCount(name);
            codec.EndBlock();
        }
        codec.EndField();
    }
    return count;
}

}  // namespace

bool FbxIsOlderLayout(int major, int minor, int revision, bool hasDefinitions) {
    if (major < 5) return true;
    if (major == 5 && minor < 8) return true;
    if (major == 5 && minor == 8 && revision == 0) return !hasDefinitions;
    // What remains is the newer layout: 5.8.1 and up, 5.9, and any higher major version.
    return false;
}

FbxReaderV5::FbxReaderV5(FbxObjectManager* manager, FbxImporter* importer, int readerId,
                         FbxResult* status)
    : FbxCodecReader(manager, importer, readerId, status, false, "FBX 5") {
    // Names differing only in case, such as "Cube" and "cube", are different entries in these
    // tables.
    nodes_.SetCaseSensitive(true);
    lookAtTargets_.SetCaseSensitive(true);
    upVectorTargets_.SetCaseSensitive(true);
    cameraBackgroundTextures_.SetCaseSensitive(true);
}

FbxReaderV5::~FbxReaderV5() {
    (void)FileClose();
    // The scene information is an object of the manager: it goes through
    // its own destroy operation.
    if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
    // The reader owns the take records, so a list obtained from GetTakeList ends with the reader.
    takes_.DeleteAll();
}

void FbxReaderV5::Bind() noexcept {
    // Starts from the installed set and changes one entry, so the constructors of the other
    // readers stay in place.
    FbxFbxReaderConstructors constructors = InstalledFbxReaderConstructors();
    constructors.newReaderV5 = &FbxConstructReader<FbxReaderV5>;
    InstallFbxReaderConstructors(constructors);
}

int FbxReaderV5::FileKind() const {
    const FbxFileCodec* codec = Codec();
    if (codec == nullptr) return 0;
    // Tested before the binary flag, so an enciphered file gives 2 whether or not it is binary
    // too.
    if (codec->IsEncrypted()) return 2;
    return codec->IsBinary() ? 1 : 0;
}

void FbxReaderV5::RegisterObject(const char* fullName, FbxObject* object) {
    if (object == nullptr || fullName == nullptr) return;
    (void)objects_.FindOrInsert(FbxCharString(fullName), object);
}

void FbxReaderV5::Fail(int code, const char* message) const {
    // Passing the text as an argument of "%s" keeps a percent sign in it from being taken as a
    // format.
    if (Status() != nullptr) Status()->SetCodeFormatted(code, "%s", message);
}

FbxObject* FbxReaderV5::ObjectNamed(const char* fullName) const {
    const auto* entry = objects_.Find(FbxCharString(fullName));
    return entry != nullptr ? entry->Value() : nullptr;
}

// ---------------------------------------------------------------------------
// Layout

bool FbxReaderV5::SectionZeroHasDefinitions() {
    // True when no section was open on entry. Only then is section 0 opened here and closed again
    // at the end, so a section the caller had open stays open, though rewound to its first field.
    const bool opened = codec_->CurrentSectionIndex() == -1;
    if (opened && !codec_->OpenFirstSection()) return false;
    codec_->RewindFields();
    const bool found = codec_->BeginField("Definitions");
    if (found) codec_->EndField();
    codec_->RewindFields();
    if (opened) codec_->CloseSection();
    return found;
}

void FbxReaderV5::ApplyOlderLayoutRule() {
    // The version is one number with the major part in the thousands, the minor in the hundreds
    // and the revision in the last two digits: 5804 gives 5, 8 and 4, and 5800 gives 5, 8 and 0.
    const int version = codec_->SectionVersion(0);
    const int major = version / 1000;
    const int minor = version % 1000 / 100;
    const int revision = version % 100;
    // Only 5.8.0 needs to look inside the file.
    const bool definitions = major == 5 && minor == 8 && revision == 0 &&
                             SectionZeroHasDefinitions();
    codec_->SetOldLayout(FbxIsOlderLayout(major, minor, revision, definitions));
}

// ---------------------------------------------------------------------------
// Header pass

bool FbxReaderV5::ReadOptions(bool parseFile) { return ReadHeaderWith(nullptr, parseFile); }

bool FbxReaderV5::ReadHeader(FbxFileCodec& codec, bool parseFile) {
    return ReadHeaderWith(&codec, parseFile);
}

bool FbxReaderV5::ReadHeaderWith(FbxFileCodec* passed, bool parseFile) {
    int index = 0;
    return FbxRunOlderHeaderPass(
        passed != nullptr ? passed : Codec(), codec_, Status(), parseFile,
        [&] {
            return FbxReadOlderSummary(*codec_, AttachedSettings(), takes_, &index, [this] {
                // The reader holds one scene information object at a time. Disposing of the
                // earlier one first keeps a repeated header pass from leaving it behind in the
                // manager.
                if (sceneInfo_ != nullptr) sceneInfo_->Dispose();
                sceneInfo_ = ReadSceneInfoSection();
            });
        },
        [this] { ApplyOlderLayoutRule(); }, [this] { ReadHeaderOptions(); });
}

void FbxReaderV5::ReadHeaderOptions() {
    FbxIOSettings* settings = AttachedSettings();
    FbxReadOlderModelOptions(*codec_, settings);
    SetIntOption(settings, "Device_Count", codec_->FieldInstanceCount("Device"));
    SetIntOption(settings, "Character_Count", codec_->FieldInstanceCount("CHARACTER"));
    SetIntOption(settings, "Actor_Count", codec_->FieldInstanceCount("ACTOR"));
    // Stays 0 when "Constraints" is missing or has no block, and the 0 is still written, so a
    // count from an earlier file does not remain in the settings.
    int constraints = 0;
    if (codec_->BeginField("Constraints")) {
        if (codec_->EnterBlock()) {
            constraints = CountInGroups(*codec_, "Group", "Constraint");
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    // The search in "Constraints" moved the position. Without the rewind the media count would
    // start behind it.
    codec_->RewindFields();
    SetIntOption(settings, "Constraint_Count", constraints);
    // With a null visitor the clips are only counted, and nothing is read out of them.
    SetIntOption(settings, "Media_Count", VisitMediaClips(*codec_, nullptr, nullptr));
    codec_->RewindFields();
    // The document pass depends on this list: with no takes in it, animation is skipped.
    ReadTakeList();
    ReadScenePersistence();
    codec_->RewindFields();
}

// ---------------------------------------------------------------------------
// Document read

bool FbxReaderV5::Read(FbxDocument* document) {
    if (document == nullptr) {
        Fail(FbxResult::kUnknownError, "Invalid document handle");
        return false;
    }
    if (dynamic_cast<FbxScene*>(document) == nullptr) {
        Fail(FbxResult::kUnknownError, "Document not supported");
        return false;
    }
    // The codec parses the numbers of ASCII files with a '.', whatever the
    // process's locale says, so the read leaves the locale alone.
    return ReadDocumentWith(document, nullptr);
}

bool FbxReaderV5::ReadDocument(FbxDocument* document, FbxFileCodec& codec) {
    return ReadDocumentWith(document, &codec);
}

bool FbxReaderV5::ReadDocumentWith(FbxDocument* document, FbxFileCodec* passed) {
    auto* scene = dynamic_cast<FbxScene*>(document);
    if (scene == nullptr) {
        Fail(FbxResult::kUnknownError, document == nullptr ? "Invalid document handle"
                                                           : "Document not supported");
        return false;
    }
    objects_.Clear();
    // From here `codec_` is the codec of this read, and the reader's own comes back at the end. An
    // early return in between would leave the reader on a codec that belongs to the caller.
    FbxFileCodec* own = codec_;
    FbxFileCodec* codec = passed != nullptr ? passed : Codec();
    codec_ = codec;
    bool ok = codec != nullptr;
    bool checkPassword = false;
    if (!ok) {
        Fail(FbxResult::kUnknownError, kFileNotOpened);
    } else if (codec->CurrentSectionIndex() != -1) {
        // A given codec stands where its caller left it, in the layout the
        // caller named.
        checkPassword = passed == nullptr;
        // The reader's own codec may stand anywhere after the header pass, so it goes back to the
        // first field. Its layout flag is kept, as the version rule runs only where this method
        // opens the section itself.
        if (checkPassword) codec->RewindFields();
    } else {
        ok = codec->OpenFirstSection();
        if (ok) ApplyOlderLayoutRule();
        checkPassword = ok && passed == nullptr;
    }
    // Checked before any section of the document is read. The scene is emptied even after a
    // failure here, so a failed read does not leave the old contents.
    if (checkPassword && !FbxCheckOlderPassword(*codec, AttachedSettings())) {
        Fail(FbxResult::kInvalidPassword, "Wrong password");
        ok = false;
    }
    (void)scene->DropAllMembers();
    nodes_.Clear();
    lookAtTargets_.Clear();
    upVectorTargets_.Clear();
    cameraBackgroundTextures_.Clear();
    // The list does not own its textures, so its entries are let go without being deleted.
    textureList_.Release();
    if (ok) ReadDocumentSections(document, scene, &ok);
    codec_ = own;
    return ok;
}

void FbxReaderV5::ReadDocumentSections(FbxDocument* document, FbxScene* scene, bool* ok) {
    const bool older = codec_->IsOldLayout();
    FbxDynArray<FbxCharString*> typeNames;
    // The type names steer ReadObjects. The older layout has none and goes straight to its "Model"
    // fields.
    if (!older) *ok = ReadDefinitions(typeNames);
    if (*ok) {
        ReadSwitcherSection(scene);
        codec_->RewindFields();
        *ok = older ? ReadModelsOldLayout() : ReadObjects(document, typeNames);
        // The map keeps the first object of a name, so an entry the object pass made for
        // "Model::Scene" has to be erased before the root node can take that name.
        if (scene->RootNode() != nullptr) {
            (void)objects_.EraseKey(FbxCharString("Model::Scene"));
            RegisterObject("Model::Scene", scene->RootNode());
        }
    }
    // The array owns its strings. They are freed before the failure test, so both outcomes release
    // them.
    typeNames.DeleteAll();
    if (!*ok) return;
    // The result is held back until the producer camera nodes are taken out, so that step also
    // runs when resolving fails.
    const bool resolved = ResolveOldLayoutReferences(scene->RootNode());
    // The connections still to come look models up by name: none of the
    // nodes that go may stay in the map.
    if (!older) FbxTakeProducerCameraNodes(*scene, nodes_, false, FbxForgetInObjectMap(objects_));
    *ok = resolved;
    if (!*ok) return;
    *ok = LinkCameraBackgroundTextures(scene);
    if (!*ok) return;
    // Merging follows the linking of camera backgrounds, so a background tied to a later duplicate
    // is moved to the earlier texture that stays. It also comes before the connections, which then
    // find the kept objects by name.
    MergeDuplicateTextures(scene);
    MergeDuplicateMaterials(scene);
    if (OptionOn(AttachedSettings(), kTextureOption, true)) (void)RelinkMedia(scene);
    codec_->RewindFields();
    if (OptionOn(AttachedSettings(), kGoboOption, true) && codec_->BeginField("GoboManager")) {
        if (codec_->EnterBlock()) {
            ReadGoboManager(scene);
            codec_->EndBlock();
        }
        codec_->EndField();
    }
    if (OptionOn(AttachedSettings(), kCharacterOption, true)) {
        codec_->RewindFields();
        ReadCharacters(scene);
    }
    ReadSceneGenericPersistence(scene);
    if (OptionOn(AttachedSettings(), kGlobalSettingsOption, true)) ReadGlobalSettingsSections(scene, older);
    if (!older) (void)ReadConnections();
    if (OptionOn(AttachedSettings(), kAnimationOption, true) && takes_.Count() > 0) {
        *ok = ReadTakes(document);
        // A failed take ends the read here: what was read so far stays in the scene, but the
        // conversions and fixes below do not run.
        if (!*ok) {
            Fail(FbxResult::kUnknownError, kTakeFailed);
            return;
        }
    }
    if (!older) {
        scene->ConvertMaterialChannels();
        scene->ConvertTextureChannels();
        scene->FixSkeletonInheritTypes(scene->RootNode());
    }
    {
        FbxMaterialConverter converter(Manager());
        (void)converter.ConvertScene(scene);
    }
    // Needs the takes to be read, since the keys it renumbers come from them.
    FixCameraSwitcherAnimation(scene);
    // Comes after the steps that match names as the file wrote them, such as the camera background
    // textures.
    FbxNameClashRuleV5 rule;
    (void)rule.ResolveAfterRead(scene);
    FbxUpgradeOlderSceneSettings(*scene);
}

void FbxReaderV5::ReadGlobalSettingsSections(FbxScene* scene, bool older) {
    if (older) {
        // The reset has to come before the reads, or it would wipe out what they set.
        scene->Lighting().Reset();
        ReadAmbientRenderSettings(scene);
        ReadFogOptions(scene);
        ReadShadowPlanes(scene);
        ReadOldRenderAndTimeSettings(scene);
        return;
    }
    // The newer layout resets the lighting only inside this block, so a file without "Version5"
    // leaves the scene's lighting as it was.
    if (!codec_->BeginField("Version5")) return;
    if (codec_->EnterBlock()) {
        scene->Lighting().Reset();
        ReadAmbientRenderSettings(scene);
        ReadFogOptions(scene);
        ReadShadowPlanes(scene);
        ReadTimeSettings(scene);
        ReadRendererSettings(scene);
        codec_->EndBlock();
    }
    codec_->EndField();
}

// ---------------------------------------------------------------------------
// Definitions and the older layout's models

bool FbxReaderV5::ReadDefinitions(FbxDynArray<FbxCharString*>& typeNames) {
    // FBX 5 has no property templates, and its characters are objects of
    // their own type.
    return FbxReadDefinitionTypes(*codec_, typeNames, false, nullptr);
}

bool FbxReaderV5::ReadModelsOldLayout() {
    FbxObjectManager* manager = Manager();
    const int count = codec_->FieldInstanceCount("Model");
    for (int i = 0; i < count; ++i) {
        if (!codec_->BeginField("Model")) break;
        const FbxCharString name = FbxObject::DropTypePrefix(FbxCharString(codec_->ReadNextString()));
        // Without a manager no node is made, but the field is still ended below, so the loop goes
        // on to the next model.
        FbxNode* node = manager != nullptr ? FbxNode::Create(manager, name.Text()) : nullptr;
        if (node != nullptr) {
            (void)nodes_.Insert(name.Text(), node);
            // A model without a block keeps its node in the node table, with nothing read into it,
            // and is not entered among the objects found by name.
            if (codec_->EnterBlock()) {
                ReadModel(node);
                codec_->EndBlock();
                RegisterObject(name.Text(), node);
            }
        }
        codec_->EndField();
    }
    return true;
}

}  // namespace rezida
