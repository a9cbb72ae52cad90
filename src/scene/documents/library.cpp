/*
 * Keeps assets and child libraries side by side as ordinary document members and tells them apart
 * by class whenever they are counted or fetched. The library's settings are properties of its
 * information object, reached through InfoProperty, so without that object there is nothing to
 * read or write. Translation is set up on first use: a text lookup makes the localization manager
 * and lends its table to the object manager, and tear-down has to undo this in reverse. Import
 * moves members over from another document, while instantiation leaves the asset in place and
 * makes reference copies.
 */
#include "scene/documents/library.h"

#include "foundation/strings/path_util.h"
#include "object/classes/class_table.h"
#include "object/messages/localization_manager.h"
#include "object/messages/localized_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "scene/copying/asset_processor.h"
#include "scene/copying/duplicator.h"
#include "scene/documents/document_info.h"
#include "scene/documents/property_declare.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr const char* kSystemLibrary = "SystemLibrary";
constexpr const char* kLocalizationPrefix = "LocalizationPrefix";
constexpr const char* kDefaultPrefix = "FBXASSET";

// Process-wide; installed once by the import pipeline.
FbxLibraryFileSearch fileSearch = nullptr;

FbxObjectCriterion LibraryCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxLibrary::StaticClassId());
}

}  // namespace

FbxClassInfo* FbxLibrary::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Library);
}

FbxClassInfo* FbxLibrary::ClassIdOf() const { return StaticClassId(); }

FbxLibrary* FbxLibrary::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLibrary>(manager, name);
}

FbxLibrary* FbxLibrary::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLibrary>(container, name);
}

bool FbxLibrary::InitStorage(FbxObject* cloneSource) {
    // The base class runs first because the information object is asked for right after it;
    // without one the library simply has no settings.
    const bool result = FbxDocument::InitStorage(cloneSource);
    if (FbxDocumentInfo* info = DocumentInfo()) {
        // Declared as a class declares its own: the names are found through
        // the creation index instead of a walk over the info's children,
        // which the first new property makes slow for the second.
        FbxPropertyStore* store = FbxPropertyRef::RootOf(info).Store();
        if (store != nullptr) store->BeginCreate();
        // Declaring reuses a property that already exists, but the write still replaces its value,
        // so set-up ends with false and a blank prefix either way.
        const bool no = false;
        (void)InfoProperty(kSystemLibrary, "Bool", true).WriteValue(&no, FbxValueKind::kBool, true);
        // Blank is a meaningful start value: LocalizationPrefix answers it with the default
        // prefix.
        const FbxCharString empty;
        (void)InfoProperty(kLocalizationPrefix, "KString", true)
            .WriteValue(&empty, FbxValueKind::kKString, true);
        // Pairs with BeginCreate above under the same null test; an early return between the two
        // would leave the store in its creating state.
        if (store != nullptr) store->EndCreate();
    }
    return result;
}

void FbxLibrary::InstallFileSearch(FbxLibraryFileSearch search) noexcept {
    fileSearch = search;
}

void FbxLibrary::TearDown(bool recursive) {
    if (localization_ != nullptr) {
        // The registered table came from this localization manager, so the object manager has to
        // let go of it before the manager is destroyed, or its lookups would reach a dead table.
        if (registeredTable_ != nullptr && OwningManager() != nullptr) {
            OwningManager()->RemoveLocalizationTable(registeredTable_);
        }
        registeredTable_ = nullptr;
        FbxLocalizationManager::Destroy(localization_);
        localization_ = nullptr;
    }
    FbxDocument::TearDown(recursive);
}

FbxLocalizationManager* FbxLibrary::Localization() const {
    if (localization_ == nullptr) {
        localization_ = FbxLocalizationManager::Create();
        if (localization_ == nullptr) return nullptr;
    }
    const FbxCharString prefix = LocalizationPrefix();
    // The prefix and folder are set only while the manager has no prefix, so a prefix changed
    // later does not reach a manager that is already set up. Without an information object the
    // prefix is blank, this step is passed over, and a later call tries again.
    if (!prefix.IsBlank() && localization_->Prefix().IsBlank()) {
        localization_->SetPrefix(FbxPathUtil::FileNamePart(prefix.Text(), true).Text());
        localization_->SetFolder(LocalizationFolder(prefix.Text()).Text());
    }
    // Loading happens once; its table then answers the manager's lookups
    // too.
    FbxLocalizedTable* table = localization_->CurrentTable();
    // The table is remembered only when the object manager accepted it. A refusal leaves the field
    // null, so the next call offers it again and tear-down has nothing to take back.
    if (table != nullptr && registeredTable_ == nullptr && OwningManager() != nullptr &&
        OwningManager()->AddLocalizationTable(table)) {
        registeredTable_ = table;
    }
    return localization_;
}

FbxCharString FbxLibrary::LocalizationFolder(const char* prefix) const {
    FbxCharString nameStart(prefix);
    // "FBXASSET" is searched as "FBXASSET-", and a prefix already ending in "-" stays as it is.
    // The dash keeps a longer name such as "FBXASSET2-en" from matching. The blank test must come
    // first, since an empty text has no last character.
    if (nameStart.IsBlank() || nameStart.CharAt(nameStart.Length() - 1) != '-') nameStart += '-';
    FbxCharString path;
    if (fileSearch == nullptr || !fileSearch(nameStart.Text(), "xlf", this, path)) {
        return FbxCharString();
    }
    return FbxPathUtil::FolderPart(path.Text());
}

const char* FbxLibrary::TranslateText(const char* id, const char* defaultText) const {
    FbxLocalizationManager* localization = Localization();
    FbxLocalizedTable* table = localization != nullptr ? localization->CurrentTable() : nullptr;
    // HasText is asked before Translate so that an id this table lacks goes on to the document's
    // lookup instead of ending here with the default text. A null id takes that route too.
    if (table != nullptr && id != nullptr && table->HasText(id)) {
        return table->Translate(id, defaultText);
    }
    return FbxDocument::TranslateText(id, defaultText);
}

// The type name matters only when a property has to be made; a plain lookup ignores it. Without an
// information object the result is an unusable reference, which callers test for.
FbxPropertyRef FbxLibrary::InfoProperty(const char* name, const char* typeName, bool add) const {
    FbxDocumentInfo* info = DocumentInfo();
    if (info == nullptr) return FbxPropertyRef();
    if (!add) return FbxPropertyRef::RootOf(info).ChildByName(name, true);
    bool created = false;
    return FbxDeclareProperty(info, typeName, name, created);
}

FbxLibrary* FbxLibrary::ParentLibrary() const {
    return dynamic_cast<FbxLibrary*>(
        FbxPropertyRef::RootOf(this).DestinationObjectMatchingAt(LibraryCriterion(), 0));
}

int FbxLibrary::CountChildLibraries() const { return MemberCount(LibraryCriterion()); }

FbxLibrary* FbxLibrary::ChildLibraryAt(int index) const {
    return dynamic_cast<FbxLibrary*>(MemberAt(LibraryCriterion(), index));
}

bool FbxLibrary::AttachChild(FbxObject* object) { return AddMember(object); }

bool FbxLibrary::DetachChild(FbxObject* object) { return RemoveMember(object); }

bool FbxLibrary::IsAsset(const FbxObject* object) {
    if (object == nullptr) return false;
    for (const FbxClassSlot slot :
         {FbxClassSlot::Light, FbxClassSlot::SurfaceMaterial, FbxClassSlot::Texture}) {
        // A class that is not registered has a null id and is passed over, so the remaining
        // classes still count.
        const FbxClassInfo* classId = FbxClassTable::Id(slot);
        if (classId != nullptr && object->IsOfClass(classId)) return true;
    }
    return false;
}

bool FbxLibrary::AttachAsset(FbxObject* object) {
    return IsAsset(object) && AddMember(object);
}

bool FbxLibrary::DetachAsset(FbxObject* object) { return RemoveMember(object); }

int FbxLibrary::CountAssets() const {
    const int members = MemberCount();
    int assets = 0;
    for (int i = 0; i < members; ++i) {
        if (IsAsset(MemberAt(i))) ++assets;
    }
    return assets;
}

FbxObject* FbxLibrary::AssetAt(int index) const {
    if (index < 0) return nullptr;
    const int members = MemberCount();
    for (int i = 0; i < members; ++i) {
        FbxObject* member = MemberAt(i);
        // The index drops only on assets, because the class test comes first. With the members
        // light, child library, texture and index 1, the light lowers it to 0, the library leaves
        // it alone and the texture is returned.
        if (IsAsset(member) && index-- == 0) return member;
    }
    return nullptr;
}

bool FbxLibrary::SetSystemLibrary(bool system) {
    const FbxPropertyRef property = InfoProperty(kSystemLibrary, "Bool", true);
    // The result tells whether the property exists or could be made; the outcome of the write is
    // not part of it.
    if (!property.IsUsable()) return false;
    (void)property.WriteValue(&system, FbxValueKind::kBool, true);
    return true;
}

bool FbxLibrary::IsSystemLibrary() const {
    // Looks without adding, so a mere question never changes the information object.
    const FbxPropertyRef property = InfoProperty(kSystemLibrary, "Bool", false);
    bool system = false;
    return property.IsUsable() && property.ReadValue(&system, FbxValueKind::kBool) && system;
}

void FbxLibrary::SetLocalizationPrefix(const char* prefix) {
    const FbxPropertyRef property = InfoProperty(kLocalizationPrefix, "KString", true);
    const FbxCharString text(prefix);
    (void)property.WriteValue(&text, FbxValueKind::kKString, true);
}

FbxCharString FbxLibrary::LocalizationPrefix() const {
    // Blank here, not the default: Localization takes a blank prefix as a sign to leave its
    // manager unnamed.
    if (DocumentInfo() == nullptr) return FbxCharString();
    const FbxPropertyRef property = InfoProperty(kLocalizationPrefix, "KString", false);
    FbxCharString prefix;
    if (!property.IsUsable() || !property.ReadValue(&prefix, FbxValueKind::kKString) ||
        prefix.IsBlank()) {
        return FbxCharString(kDefaultPrefix);
    }
    return prefix;
}

// ---- Assets in and out. ----

FbxObjectCriterion FbxLibrary::ImportCriterion() {
    // The exact match matters: an object of a class derived from the collection class is still
    // moved, while a plain collection stays behind.
    return FbxObjectCriterion::Negation(FbxObjectCriterion::EitherOf(
        FbxObjectCriterion::ClassExact(FbxClassTable::Id(FbxClassSlot::GlobalSettings)),
        FbxObjectCriterion::ClassExact(FbxClassTable::Id(FbxClassSlot::Collection))));
}

FbxObjectCriterion FbxLibrary::AssetGatherCriterion() {
    return FbxObjectCriterion::Negation(FbxObjectCriterion::EitherOf(
        FbxObjectCriterion::ClassIsA(FbxClassTable::Id(FbxClassSlot::Implementation)),
        FbxObjectCriterion::ClassIsA(FbxClassTable::Id(FbxClassSlot::BindingTable))));
}

bool FbxLibrary::ImportAssets(FbxDocument* document) {
    if (document == nullptr) return false;
    const FbxObjectCriterion moved = ImportCriterion();
    const int count = document->MemberCount(moved);
    if (count == 0) return true;

    // Everything is gathered before anything moves, because unlinking members during the walk
    // would shift the indexes. The set also holds each object once, so a texture used by two
    // materials is handled a single time.
    FbxObjectSet assets;
    const FbxObjectCriterion dependents = AssetGatherCriterion();
    for (int i = 0; i < count; ++i) {
        FbxObject* member = document->MemberAt(moved, i);
        if (member == nullptr) continue;
        (void)assets.FindOrInsert(member);
        (void)FbxGatherSourceObjects(assets, member, dependents, 255);
    }

    FbxObject* processor = nullptr;
    const FbxCharString source =
        DocumentInfo() != nullptr ? DocumentInfo()->srcDocumentUrl.GetString() : FbxCharString();
    // The source is read from this library's information object, not from the imported document's.
    // With "lib/wood.fbx" the media folder becomes "lib/wood.fbm"; a blank source means the assets
    // move without file copying.
    if (!source.IsBlank()) {
        const FbxCharString folder = FbxPathUtil::ReplaceExtension(source.Text(), ".fbm");
        if (OwningManager() != nullptr) {
            processor = OwningManager()->MakeObject(
                FbxProcessorXRefCopyUserLibrary::StaticClassId(), "", nullptr, nullptr);
        }
        if (processor != nullptr) {
            const bool no = false;
            const FbxPropertyRef root = FbxPropertyRef::RootOf(processor);
            (void)root.ChildByName("OutputDirectory")
                .WriteValue(&folder, FbxValueKind::kKString, true);
            (void)root.ChildByName("CopyExternalAssets").WriteValue(&no, FbxValueKind::kBool, true);
        }
        // A folder that cannot be made leaves the copies with nowhere to go;
        // the move itself does not need it.
        (void)FbxPathUtil::CreateFolderTree(folder.Text());
    }

    // The cast of a null processor is null too, so one test in the loop covers both a missing
    // processor and an object of another type.
    auto* copier = dynamic_cast<FbxProcessor*>(processor);
    const FbxPropertyRef documentRoot = FbxPropertyRef::RootOf(document);
    for (const auto& node : assets) {
        FbxObject* asset = node.Key();
        if (copier != nullptr) (void)copier->ProcessObject(asset);
        (void)AddMember(asset);
        (void)documentRoot.UnlinkSourceObject(asset);
    }
    // Counted with the same criterion as at the start, so settings and plain collections that stay
    // behind do not turn the result false.
    const int left = document->MemberCount(moved);
    // Accepts null, so no test is needed. The copier points to the same object and must not be
    // used after this.
    FbxHeldObject::Dispose(processor);
    return left == 0;
}

FbxObject* FbxLibrary::InstantiateAsset(FbxObject* object, FbxObject* container) {
    if (object == nullptr) return nullptr;
    const FbxDuplicateEntry entry(FbxDuplicateEntry::kLinkCopiedSources, 0,
                                  FbxObject::kCloneReference);
    FbxDuplicateSet set;
    // The asset goes into the set first, as the starting point from which its dependents are
    // gathered and as the key under which its copy is found at the end.
    if (set.Insert(object, entry) == nullptr) return nullptr;
    FbxDuplicator duplicator;
    duplicator.GatherDependents(set, object, entry, AssetGatherCriterion(), 255);
    (void)duplicator.DuplicateAll(set, container);
    // Null when the duplication left no copy of the asset itself, whatever became of its
    // dependents.
    return set.CopyOf(object);
}

// Takes the slot by reference so the caller's pointer is cleared as well, which makes a second
// call on it do nothing.
void FbxHeldObject::Dispose(FbxObject*& slot) {
    if (slot == nullptr) return;
    slot->Dispose(false);
    slot = nullptr;
}

}  // namespace rezida
