#include "scene/documents/document_info.h"

#include "object/classes/class_table.h"
#include "object/values/date_time_value.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/documents/thumbnail.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Bits of the properties a writer keeps to itself.
constexpr std::uint32_t kNotSaved = FbxPropertyFlags::kNotSaved;

void WriteEmptyText(const FbxPropertyRef& property, bool checkEqual) {
    const FbxCharString empty;
    (void)property.WriteValue(&empty, FbxValueKind::kKString, checkEqual);
}

void WriteEmptyDateTime(const FbxPropertyRef& property, bool checkEqual) {
    const FbxDateTimeValue empty;
    (void)property.WriteValue(&empty, FbxValueKind::kDateTime, checkEqual);
}

// A text property with the empty text as its default, class-declared.
FbxPropertyRef DeclareText(const FbxPropertyRef& parent, const char* typeName, const char* name,
                           bool forceSet) {
    bool created = false;
    const FbxPropertyRef property = FbxDeclareChildProperty(parent, typeName, name, created);
    if (created || forceSet) WriteEmptyText(property, false);
    property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    return property;
}

// Groups carry neither value nor flag.
FbxPropertyRef DeclareGroup(const FbxPropertyRef& parent, const char* name) {
    bool created = false;
    return FbxDeclareChildProperty(parent, "Compound", name, created);
}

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

FbxPropertyRef FbxDocumentInfo::DeclareDateTime(const FbxPropertyRef& group, bool forceSet) {
    bool created = false;
    const FbxPropertyRef property =
        FbxDeclareChildProperty(group, "DateTime", "DateTime_GMT", created);
    if (created || forceSet) WriteEmptyDateTime(property, false);
    property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    return property;
}

void FbxDocumentInfo::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    const FbxPropertyRef root = FbxPropertyRef::RootOf(this);
    documentUrl = DeclareText(root, "Url", "DocumentUrl", forceSet);
    srcDocumentUrl = DeclareText(root, "Url", "SrcDocumentUrl", forceSet);

    original = DeclareGroup(root, "Original");
    originalApplicationVendor = DeclareText(original, "KString", "ApplicationVendor", forceSet);
    originalApplicationName = DeclareText(original, "KString", "ApplicationName", forceSet);
    originalApplicationVersion = DeclareText(original, "KString", "ApplicationVersion", forceSet);
    originalDateTimeGmt = DeclareDateTime(original, forceSet);
    originalFileName = DeclareText(original, "KString", "FileName", forceSet);

    lastSaved = DeclareGroup(root, "LastSaved");
    lastSavedApplicationVendor = DeclareText(lastSaved, "KString", "ApplicationVendor", forceSet);
    lastSavedApplicationName = DeclareText(lastSaved, "KString", "ApplicationName", forceSet);
    lastSavedApplicationVersion =
        DeclareText(lastSaved, "KString", "ApplicationVersion", forceSet);
    lastSavedDateTimeGmt = DeclareDateTime(lastSaved, forceSet);

    documentEmbeddedUrl = DeclareText(root, "Url", "DocumentEmbeddedUrl", forceSet);
    documentEmbeddedUrl.ChangeFlag(kNotSaved, true);

    bool created = false;
    sceneThumbnail = FbxDeclareChildProperty(root, "object", "SceneThumbnail", created);
    sceneThumbnail.ChangeFlag(FbxPropertyFlags::kDeclared | kNotSaved, true);
}

void FbxDocumentInfo::TearDown(bool recursive) {
    ResetValues();
    FbxObject::TearDown(recursive);
}

FbxObject& FbxDocumentInfo::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    const auto& peer = static_cast<const FbxDocumentInfo&>(other);
    title = peer.title;
    subject = peer.subject;
    author = peer.author;
    keywords = peer.keywords;
    revision = peer.revision;
    comment = peer.comment;
    return *this;
}

void FbxDocumentInfo::AttachSceneThumbnail(FbxThumbnail* thumbnail) {
    if (!sceneThumbnail.IsUsable() || !sceneThumbnail.AskBeforeSet()) return;
    (void)sceneThumbnail.UnlinkAllSourceObjects();
    if (thumbnail == nullptr) return;
    if (sceneThumbnail.LinkSourceObject(thumbnail, 0)) {
        (void)sceneThumbnail.ChooseValueSource(0);
        (void)sceneThumbnail.AnnounceSet();
    }
}

FbxThumbnail* FbxDocumentInfo::SceneThumbnail() const {
    if (!sceneThumbnail.IsUsable()) return nullptr;
    (void)sceneThumbnail.AskBeforeGet();
    return dynamic_cast<FbxThumbnail*>(sceneThumbnail.SourceObjectAt(0));
}

void FbxDocumentInfo::ResetValues() {
    for (FbxCharString* text : {&title, &subject, &author, &keywords, &revision, &comment}) {
        *text = FbxCharString();
    }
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
