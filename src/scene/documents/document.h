// Documents: the top-level collections of the scene model. A document owns
// its information object and its take records, names the animation stack a
// scene evaluates, and can hand an off-load peripheral to its members.
// Documents nest: each has at most one owning document, its first document
// destination.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"
#include "scene/documents/collection.h"

namespace rezida {

class FbxDocumentInfo;
class FbxOffloadPeripheral;
class FbxTakeRecord;

// What a document needs of the subsystems built above the scene (animation,
// shading). Each entry is installed by its subsystem before documents are
// used; an entry left null means that subsystem is not part of the program.
struct FbxDocumentHooks {
    // Sets the stack's "Description" from the record (empty without one),
    // its four time spans to zero, then the local and reference spans from
    // the record.
    void (*resetAnimStackFromTake)(FbxObject& stack, const FbxTakeRecord* record) = nullptr;
    // A file texture's file name, relative file name and media name; false
    // for an object that is not a file texture.
    bool (*fileTextureNames)(const FbxObject& texture, FbxCharString& fileName,
                             FbxCharString& relativeFileName, FbxCharString& mediaName) = nullptr;
    // Stores a video's file name and, when not empty, its relative file name.
    void (*storeVideoFileNames)(FbxObject& video, const char* fileName,
                                const char* relativeFileName) = nullptr;
};

class FbxDocument : public FbxCollection {
public:
    FbxDocument(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}
    // Frees what TearDown left: the take records are deleted there.
    ~FbxDocument() override;

    static void InstallHooks(const FbxDocumentHooks& hooks) noexcept;
    static const FbxDocumentHooks& Hooks() noexcept;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxDocument* Create(FbxObjectManager* manager, const char* name);
    static FbxDocument* CreateIn(FbxObject* container, const char* name);

    // ---- Slot overrides. ----

    // Names, property values, the content store, the active stack name,
    // copies of the other's take records appended to this one's, and the
    // information (only when this document has an information object).
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Compacts every member, then the take-record list.
    void CompactMemory() override;
    // Makes the document's own information object (the manager forgets it:
    // the document destroys it), copied from a document clone source's.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // Deletes the take records and the information object first.
    void TearDown(bool recursive) override;
    FbxOffloadPeripheral* ContentStore() const override;
    // A document has one owning document: it is detached from the current
    // one, then made a member of the new one (null: only detached; false
    // when there was nothing to detach from). The same owner again moves it
    // to the end of the owner's members.
    void AttachToDocument(FbxObject* document) override;
    // Refuses to take the same object as a member twice, and a document that
    // holds this one already (directly or through other documents).
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;
    // Destroys the information object, then disconnects every member.
    bool DropAllMembers() override;
    // Whether the object is a source of "SourceObject".
    virtual bool HoldsSourceObject(const FbxObject* object) const;

    // The result of AttachToDocument for callers that want it.
    bool MoveToDocument(FbxDocument* owner);

    // ---- Information, content and owners. ----

    FbxDocumentInfo* DocumentInfo() const noexcept { return info_; }
    // Destroys the current information object and takes ownership of the
    // given one (null: none).
    void AttachInfo(FbxDocumentInfo* info);
    void SetContentStore(FbxOffloadPeripheral* peripheral) noexcept { contentStore_ = peripheral; }
    // Unload (load) the content of every member through the content store;
    // the number of members done now. Without members the result is left
    // untouched.
    int UnloadMemberContent(FbxResult* result = nullptr);
    int LoadMemberContent(FbxResult* result = nullptr);
    // Owner's qualified name, "::", own name outside its name space: "A::B".
    FbxCharString QualifiedName() const;
    // The document and its owners, outermost first. With `clear` the list is
    // emptied first; without it the chain goes in front of what it holds.
    static void CollectOwnerChain(FbxDocument* document, FbxDynArray<FbxDocument*>& list,
                                  bool clear);
    int CountSourceObjects(const FbxObjectCriterion& criterion) const;

    // ---- Reference copies across documents. ----
    // An object derives from another when it was made as its reference copy
    // (its store takes its values from the other's). Each query empties the
    // list, adds every entry once and answers the count; nested documents
    // are searched too.

    // The documents holding objects derived from this document's members, or
    // from this document itself.
    int CollectInstanceDocuments(FbxDynArray<FbxDocument*>& documents) const;
    // The documents holding the objects this document's members, or this
    // document itself, derive from.
    int CollectSourceDocuments(FbxDynArray<FbxDocument*>& documents) const;
    // The members of the other document that derive from objects of this
    // one, and the objects of the other derived from this document.
    int CollectInstancesIn(const FbxDocument* other, FbxDynArray<FbxObject*>& objects) const;
    // The objects of the other document that this document's members, or
    // this document itself, derive from.
    int CollectSourcesIn(const FbxDocument* other, FbxDynArray<FbxObject*>& objects) const;
    FbxObject* SourceObjectAt(const FbxObjectCriterion& criterion, int index) const;

    // ---- Media. ----

    // Gives a video to what names a media file but has none, before the
    // document is written: file textures (named after their media, else
    // after themselves), nodes whose light has a gobo file (named after the
    // file) and binding tables with a description URL (named after the
    // table, and made members of the document). Derived objects are left to
    // the objects they derive from.
    void CreateMissingVideos();

    // ---- Animation stacks and takes. ----

    // Makes a stack of that name with a layer "Layer0" (a member of the
    // document, attached to the stack). False, with a message in the result,
    // when a stack of that name exists or either object cannot be made.
    bool MakeAnimStack(const char* name, FbxResult* result = nullptr);
    // Destroys the first stack of that name; false when there is none.
    bool DropAnimStack(const char* name);
    // Replaces the list's strings (owned) with the names of the stacks, in
    // member order.
    void ListAnimStackNames(FbxDynArray<FbxCharString*>& names) const;
    bool HasAnimStackNamed(const FbxCharString& name) const;
    FbxTakeRecord* TakeRecordByName(const FbxCharString& name) const;
    // Stores a copy of the record (over the record of that name when there
    // is one) and resets the stack of that name from it. False, storing
    // nothing, when no stack bears the name, or when memory runs out.
    bool SetTakeRecord(const FbxTakeRecord& record);
    int TakeRecordCount() const noexcept { return takeRecords_.Count(); }
    FbxTakeRecord* TakeRecordAt(int index) const noexcept;
    // Deletes every take record (the scene's clear does too).
    void ClearTakeRecords() noexcept;
    // Many records stored in a row: while a batch is open (batches nest),
    // stacks and records are found by name through an index instead of a
    // search of them all. Stacks added or removed meanwhile are noticed; the
    // holder of the batch neither renames nor reorders stacks or records.
    void OpenTakeBatch() noexcept { ++takeBatches_; }
    void CloseTakeBatch() noexcept;

    FbxPropertyRef sourceObject;
    FbxPropertyRef activeAnimStackName;

private:
    // Whether this document is the given one or one of its members, at any
    // depth of documents.
    bool LiesWithin(const FbxDocument& document) const;
    int ForEachMemberContent(FbxResult* result, bool unload);
    FbxDocument* OwnerDocument() const;
    // This document and every document nested in it, each once, outermost
    // first.
    void CollectNested(FbxDynArray<const FbxDocument*>& documents) const;
    // Calls visit(member) for every member of this document and of the
    // documents nested in it.
    template <typename Visit>
    void ForEachNestedMember(Visit&& visit) const;
    FbxObjectCriterion AnimStackCriterion() const;
    // The first stack of the name, through the batch index when one is open.
    FbxObject* StackNamed(const char* name) const;
    // Brings the batch index up to the stacks and records; false when it
    // cannot be had (a search is made instead).
    bool RefreshTakeIndex() const;
    void DropTakeIndex() const noexcept;
    // A video named `name` with the file names, connected as a source of the
    // property unless the property has a video source already; null when
    // none was made.
    FbxObject* EnsureVideo(const FbxPropertyRef& property, const FbxCharString& fileName,
                           const FbxCharString& relativeFileName, const char* name);

    // Owned records, in order of storing.
    FbxDynArray<FbxTakeRecord*> takeRecords_;
    FbxOffloadPeripheral* contentStore_ = nullptr;
    int takeBatches_ = 0;
    // The batch index: the stacks met so far, in member order, the position
    // of the first stack of each name among them, and the first record of
    // each name. Kept only while a batch is open.
    mutable FbxDynArray<FbxObject*> indexedStacks_;
    mutable FbxTextMap<int> stackPositions_;
    mutable FbxTextMap<FbxTakeRecord*> recordsByName_;
    mutable bool takeIndexBuilt_ = false;
    // Owned; null after DropAllMembers until AttachInfo.
    FbxDocumentInfo* info_ = nullptr;
};

// Holds a take batch open on a document for its own lifetime.
class FbxTakeBatch {
public:
    explicit FbxTakeBatch(FbxDocument& document) noexcept : document_(document) {
        document_.OpenTakeBatch();
    }
    ~FbxTakeBatch() { document_.CloseTakeBatch(); }
    FbxTakeBatch(const FbxTakeBatch&) = delete;
    FbxTakeBatch& operator=(const FbxTakeBatch&) = delete;

private:
    FbxDocument& document_;
};

}  // namespace rezida
