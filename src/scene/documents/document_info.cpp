/*
 * Builds and maintains the property tree and plain text fields of a document information object.
 * One constant table describes the properties, and BuildProperties walks it on each build to fill
 * the object's handles, either by declaring by name or from ids remembered in the property store.
 * The later methods go through those handles, so properties have to be built before values are
 * read, written or reset. The scene thumbnail is held as a source object linked to a property,
 * while title, author and the like are ordinary string members that copying and resetting treat
 * separately.
 */
#include "scene/documents/document_info.h"

#include <cstdint>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/properties/property_store.h"
#include "object/values/date_time_value.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/thumbnail.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Bits of the properties a writer keeps to itself.
constexpr std::uint32_t kNotSaved = FbxPropertyFlags::kNotSaved;

// The checkEqual argument goes straight to WriteValue: BuildProperties passes false when it puts
// in defaults, ResetValues passes true when it clears an existing object. The outcome of the write
// is dropped.
void WriteEmptyText(const FbxPropertyRef& property, bool checkEqual) {
    const FbxCharString empty;
    (void)property.WriteValue(&empty, FbxValueKind::kKString, checkEqual);
}

void WriteEmptyDateTime(const FbxPropertyRef& property, bool checkEqual) {
    const FbxDateTimeValue empty;
    (void)property.WriteValue(&empty, FbxValueKind::kDateTime, checkEqual);
}

// The declarations in property order. A group (`group` -1: the root) is
// declared before its children; texts and dates get their empty default
// when new or when the build is forced; `declared` and then `extra` are set
// on every build (groups carry neither value nor flag).
enum class InfoKind : std::uint8_t { kText, kDateTime, kGroup, kObject };

struct InfoDeclaration {
    // A pointer to member, so one constant table serves all objects: this->*handle picks the field
    // of the object being built.
    FbxPropertyRef FbxDocumentInfo::*handle;
    int group;
    const char* typeName;
    const char* name;
    InfoKind kind;
    std::uint32_t declared;
    std::uint32_t extra;
};

constexpr std::uint32_t kDeclared = FbxPropertyFlags::kDeclared;

// Group numbers are row indexes into this same table, counted from 0: "Original" is row 2 and
// parents rows 3 to 7, "LastSaved" is row 8 and parents rows 9 to 12. Inserting, removing or
// moving a row ahead of a group means renumbering its children. Row order also fixes which
// remembered id belongs to which handle.
constexpr InfoDeclaration kDeclarations[] = {
    {&FbxDocumentInfo::documentUrl, -1, "Url", "DocumentUrl", InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::srcDocumentUrl, -1, "Url", "SrcDocumentUrl", InfoKind::kText, kDeclared,
     0},
    {&FbxDocumentInfo::original, -1, "Compound", "Original", InfoKind::kGroup, 0, 0},
    {&FbxDocumentInfo::originalApplicationVendor, 2, "KString", "ApplicationVendor",
     InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::originalApplicationName, 2, "KString", "ApplicationName", InfoKind::kText,
     kDeclared, 0},
    {&FbxDocumentInfo::originalApplicationVersion, 2, "KString", "ApplicationVersion",
     InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::originalDateTimeGmt, 2, "DateTime", "DateTime_GMT", InfoKind::kDateTime,
     kDeclared, 0},
    {&FbxDocumentInfo::originalFileName, 2, "KString", "FileName", InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::lastSaved, -1, "Compound", "LastSaved", InfoKind::kGroup, 0, 0},
    {&FbxDocumentInfo::lastSavedApplicationVendor, 8, "KString", "ApplicationVendor",
     InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::lastSavedApplicationName, 8, "KString", "ApplicationName",
     InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::lastSavedApplicationVersion, 8, "KString", "ApplicationVersion",
     InfoKind::kText, kDeclared, 0},
    {&FbxDocumentInfo::lastSavedDateTimeGmt, 8, "DateTime", "DateTime_GMT", InfoKind::kDateTime,
     kDeclared, 0},
    {&FbxDocumentInfo::documentEmbeddedUrl, -1, "Url", "DocumentEmbeddedUrl", InfoKind::kText,
     kDeclared, kNotSaved},
    {&FbxDocumentInfo::sceneThumbnail, -1, "object", "SceneThumbnail", InfoKind::kObject,
     kDeclared | kNotSaved, 0},
};
constexpr int kDeclarationCount = static_cast<int>(std::size(kDeclarations));

}  // namespace

FbxClassInfo* FbxDocumentInfo::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::DocumentInfo);
}

FbxClassInfo* FbxDocumentInfo::ClassIdOf() const { return StaticClassId(); }

FbxDocumentInfo* FbxDocumentInfo::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxDocumentInfo>(manager, name);
}

FbxDocumentInfo* FbxDocumentInfo::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxDocumentInfo>(container, name);
}

void FbxDocumentInfo::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    // Every information object after the first finds its properties in the
    // class template: the template remembers their ids for this table, so
    // that the later objects look no name up, and once declaring them again
    // is seen to change nothing, only the handles are set.
    FbxPropertyStore* store = RootStore();
    const std::int32_t* known =
        store != nullptr ? store->DeclaredIds(kDeclarations, kDeclarationCount) : nullptr;
    // A forced build can't take this shortcut, because it has to write the empty defaults again.
    // Otherwise settled ids need only be wrapped in handles, with no name lookup, flag change or
    // value write.
    if (known != nullptr && !forceSet &&
        store->DeclaredIdsSettled(kDeclarations, kDeclarationCount)) {
        for (int i = 0; i < kDeclarationCount; ++i) {
            this->*kDeclarations[i].handle = FbxPropertyRef(store, known[i]);
        }
        return;
    }
    // Taken before the loop so that the end of the run can tell whether declaring added anything
    // to the store.
    const std::uint32_t shapeBefore = store != nullptr ? store->ShapeCount() : 0;
    std::int32_t found[kDeclarationCount];
    // Starts false when ids are already known, so a run remembers ids only if it looked up all the
    // names itself.
    bool remember = known == nullptr && store != nullptr && store->CanRememberDeclaredIds();
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    for (int i = 0; i < kDeclarationCount; ++i) {
        const InfoDeclaration& declaration = kDeclarations[i];
        // A child's parent is read from a handle that an earlier pass of this loop has set, which
        // is why a group's row must precede its children.
        const FbxPropertyRef& parent =
            declaration.group < 0 ? root : this->*kDeclarations[declaration.group].handle;
        bool created = false;
        const FbxPropertyRef property =
            known != nullptr ? FbxPropertyRef(store, known[i])
                             : FbxDeclareChildProperty(parent, declaration.typeName,
                                                       declaration.name, created);
        this->*declaration.handle = property;
        // With known ids nothing is declared, so created stays false and existing values survive
        // unless the build is forced.
        if (created || forceSet) {
            if (declaration.kind == InfoKind::kText) WriteEmptyText(property, false);
            if (declaration.kind == InfoKind::kDateTime) WriteEmptyDateTime(property, false);
        }
        if (declaration.declared != 0) property.ChangeFlag(declaration.declared, true);
        if (declaration.extra != 0) property.ChangeFlag(declaration.extra, true);
        // Only names the template answered serve the next object.
        remember = remember && !created && property.IsUsable() && property.Store() == store;
        found[i] = property.Id();
    }
    // Declared again without defaults into a store that held none of the
    // ids and gained no record: the next object's run would change nothing.
    const bool unchanged = store != nullptr && !forceSet && store->ShapeCount() == shapeBefore;
    // A run that creates even one property ends with remember false and known null, so it stores
    // nothing. A run that finds all 15 by name in this store remembers them and may settle them at
    // once; if it can't, a later run with known ids tries again in the branch below.
    if (remember) {
        store->RememberDeclaredIds(kDeclarations, found, kDeclarationCount);
        if (unchanged && !store->HoldsAnyOf(found, kDeclarationCount)) {
            store->SettleDeclaredIds(kDeclarations, kDeclarationCount);
        }
    } else if (known != nullptr && unchanged && !store->HoldsAnyOf(known, kDeclarationCount)) {
        store->SettleDeclaredIds(kDeclarations, kDeclarationCount);
    }
}

// The reset writes through the property handles and unlinks the thumbnail, so it comes before the
// base class tears the object down.
void FbxDocumentInfo::TearDown(bool recursive) {
    ResetValues();
    FbxObject::TearDown(recursive);
}

FbxObject& FbxDocumentInfo::CopyFromPeer(const FbxObject& other) {
    // A peer that fails this test leaves the object untouched; passing it is what makes the
    // static_cast below valid.
    if (!IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    const auto& peer = static_cast<const FbxDocumentInfo&>(other);
    // These six are plain members with no row in kDeclarations, so a new text member of this sort
    // needs its own line here and an entry in the list in ResetValues.
    title = peer.title;
    subject = peer.subject;
    author = peer.author;
    keywords = peer.keywords;
    revision = peer.revision;
    comment = peer.comment;
    return *this;
}

void FbxDocumentInfo::AttachSceneThumbnail(FbxThumbnail* thumbnail) {
    // A refused set leaves the present thumbnail linked.
    if (!sceneThumbnail.IsUsable() || !sceneThumbnail.AskBeforeSet()) return;
    (void)sceneThumbnail.UnlinkAllSourceObjects();
    // Null means removal only: the old link is already gone, and no set is announced.
    if (thumbnail == nullptr) return;
    if (sceneThumbnail.LinkSourceObject(thumbnail, 0)) {
        (void)sceneThumbnail.ChooseValueSource(0);
        (void)sceneThumbnail.AnnounceSet();
    }
}

FbxThumbnail* FbxDocumentInfo::SceneThumbnail() const {
    if (!sceneThumbnail.IsUsable()) return nullptr;
    (void)sceneThumbnail.AskBeforeGet();
    // The cast gives null both when no object is linked and when the linked one isn't a thumbnail.
    return dynamic_cast<FbxThumbnail*>(sceneThumbnail.SourceObjectAt(0));
}

// Clears the text members, the thumbnail link and the values listed below; documentUrl and
// srcDocumentUrl are not among them and keep what they hold.
void FbxDocumentInfo::ResetValues() {
    for (FbxCharString* text : {&title, &subject, &author, &keywords, &revision, &comment}) {
        *text = FbxCharString();
    }
    // If the set is refused the thumbnail stays linked, but the writes below still go ahead.
    if (sceneThumbnail.IsUsable() && sceneThumbnail.AskBeforeSet()) {
        (void)sceneThumbnail.UnlinkAllSourceObjects();
    }
    WriteEmptyText(originalApplicationName, true);
    WriteEmptyText(originalApplicationVendor, true);
    WriteEmptyText(originalApplicationVersion, true);
    WriteEmptyText(originalFileName, true);
    WriteEmptyDateTime(originalDateTimeGmt, true);
    WriteEmptyText(lastSavedApplicationName, true);
    WriteEmptyText(lastSavedApplicationVendor, true);
    WriteEmptyText(lastSavedApplicationVersion, true);
    WriteEmptyDateTime(lastSavedDateTimeGmt, true);
    WriteEmptyText(documentEmbeddedUrl, true);
}

}  // namespace rezida
