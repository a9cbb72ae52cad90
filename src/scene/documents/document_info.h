// The file-level description of a document: where it was read from, which
// application first wrote it and which saved it last, six free metadata
// texts and an optional preview image.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxThumbnail;

class FbxDocumentInfo : public FbxObject {
public:
    FbxDocumentInfo(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxDocumentInfo* Create(FbxObjectManager* manager, const char* name);
    static FbxDocumentInfo* CreateIn(FbxObject* container, const char* name);

    // Names, every property value and the six texts of another information
    // object; the thumbnail connection is not copied.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    void BuildProperties(bool forceSet) override;
    // Empties the values first (ResetValues), so the thumbnail is only
    // disconnected: it belongs to the manager.
    void TearDown(bool recursive) override;

    // When the owner allows it: every source of "SceneThumbnail" is
    // disconnected and the thumbnail (null: none) connected.
    void AttachSceneThumbnail(FbxThumbnail* thumbnail);
    // The first source of "SceneThumbnail" when it is a thumbnail, else null.
    FbxThumbnail* SceneThumbnail() const;
    // Empties the six texts, disconnects the thumbnail and writes empty
    // values into the "Original" and "LastSaved" groups and
    // "DocumentEmbeddedUrl". "DocumentUrl" and "SrcDocumentUrl" stay.
    void ResetValues();

    // The fields of a file's "MetaData" block, written directly by the
    // readers.
    FbxCharString title;
    FbxCharString subject;
    FbxCharString author;
    FbxCharString keywords;
    FbxCharString revision;
    FbxCharString comment;

    FbxPropertyRef documentUrl;
    FbxPropertyRef srcDocumentUrl;
    FbxPropertyRef original;
    FbxPropertyRef originalApplicationVendor;
    FbxPropertyRef originalApplicationName;
    FbxPropertyRef originalApplicationVersion;
    FbxPropertyRef originalFileName;
    FbxPropertyRef originalDateTimeGmt;
    FbxPropertyRef lastSaved;
    FbxPropertyRef lastSavedApplicationVendor;
    FbxPropertyRef lastSavedApplicationName;
    FbxPropertyRef lastSavedApplicationVersion;
    FbxPropertyRef lastSavedDateTimeGmt;
    FbxPropertyRef documentEmbeddedUrl;
    FbxPropertyRef sceneThumbnail;
};

}  // namespace rezida
