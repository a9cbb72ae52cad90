// The base of every scene element: an object of a registered class, owned by
// an object manager, with names, a process-unique id, flags, a property store
// whose root property stands for the object in connections, and the virtual
// operations every class extends.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/name_record.h"
#include "foundation/strings/char_string.h"
#include "foundation/strings/char_string_list.h"
#include "foundation/threads/offload_peripheral.h"
#include "object/classes/class_info.h"
#include "object/messages/event_emitter.h"

namespace rezida {

class FbxCallerStream;
class FbxConnectionEvent;
class FbxMessage;
class FbxObjectFilter;
class FbxObjectManager;
class FbxPropertyRef;
class FbxPropertyStore;
class FbxValueType;

// Objects can unload their bulk content into an off-load peripheral (see
// LoadContent), which knows them as content owners.
class FbxObject : public FbxContentOwner {
public:
    // Bits of the flag word.
    enum : std::uint32_t {
        // Set by every allocator once the properties exist; property value
        // events reach the object only from then on.
        kFlagCreated = 0x1,
        // The manager's libraries, its default evaluator and scene references.
        kFlagSystem = 0x2,
        // Set at construction; the readers of the older layouts use it.
        kFlagLegacyReader = 0x4,
        kFlagMark = 0x8,
        kFlagContentLoaded = 0x20,
        // Reserved to geometry and shapes.
        kFlagGeometry = 0x10000,
    };
    static constexpr std::uint32_t kInitialFlags = kFlagLegacyReader | kFlagContentLoaded;

    // Clone types of Duplicate.
    enum : int { kCloneCopy = 0, kCloneReference = 1 };

    // The event type of OnPropertyEvent that announces a value change.
    static constexpr int kPropertyValueSet = 1;

    // Objects are made by a class allocator (FbxAllocateObject) and ended by
    // Dispose only.
    FbxObject(FbxObjectManager* manager, const char* name);
    FbxObject(const FbxObject&) = delete;
    FbxObject& operator=(const FbxObject&) = delete;

    // ---- Virtual operations, in the order every class extends them. ----

    // Releases the names and the event handlers; the property store is
    // released by TearDown, which Dispose runs first.
    virtual ~FbxObject();
    // The class-identity variable of the object's own class (its declared
    // class).
    virtual FbxClassInfo* ClassIdOf() const;
    // Copies names and property values from another object of the same
    // declared class; nothing otherwise. Returns this object.
    virtual FbxObject& CopyFromPeer(const FbxObject& other);
    // A new object of the declared class with this object's name, in the
    // container: kCloneCopy copies the values, kCloneReference also makes the
    // copy's store derive from this object's. Null for other clone types.
    virtual FbxObject* Duplicate(int cloneType, FbxObject* container, void* reserved);
    virtual bool TestMarkBit() const;
    // Sets or clears flag 0x8; returns the new flag word.
    virtual std::uint32_t ChangeMarkBit(bool on);
    // Bulk content written to and read from an off-load store.
    bool WriteContent(FbxCallerStream& stream) const override;
    bool ReadContent(FbxCallerStream& stream) override;
    // The manager's translation of an id; without a manager the default
    // text, or the id when the default is null.
    virtual const char* TranslateText(const char* id, const char* defaultText) const;
    // The text of the property "Url"; "" when the object has none.
    virtual FbxCharString UrlText() const;
    // Writes the property "Url"; false when the object has none.
    virtual bool AssignUrl(const char* text);
    virtual void CompactMemory();
    // Makes the object's property store: derived from the clone source's
    // when given and of a class the object derives from, else from the class
    // template (built by the first object of the class); then declares the
    // properties through BuildProperties.
    virtual bool InitStorage(FbxObject* cloneSource);
    // Declares the class's properties, the parent class's first; forceSet is
    // true for the object that builds the class template.
    virtual void BuildProperties(bool forceSet);
    // Destroys owned sources, drops every connection, the user data and the
    // property store, and the class template with the last object of the
    // class. Overrides end by calling this.
    virtual void TearDown(bool recursive);
    virtual void ClearContent();
    // The off-load store of the object's document; null without one.
    virtual FbxOffloadPeripheral* ContentStore() const;
    virtual bool ReservedTest() const;
    // Makes the object (and its sources without a document) a member of the
    // document; a null document detaches it from its current one.
    virtual void AttachToDocument(FbxObject* document);
    // The subtype of the stored class, or of the declared class.
    virtual const char* SubTypeName() const;
    virtual FbxCharStringList TypeFlagList() const;
    // Told of connections made on the object's properties (connection
    // events); answers whether the object accepts.
    virtual bool OnConnectionEvent(const FbxConnectionEvent& event);
    // Told of changes to its properties; kPropertyValueSet is forwarded to the
    // event handlers as an FbxObjectPropertyChanged event.
    virtual bool OnPropertyEvent(int eventType, const FbxPropertyRef& property);

    // ---- Creation and end. ----

    // The class-identity variable of FbxObject.
    static FbxClassInfo* StaticClassId() noexcept;
    static FbxObject* Create(FbxObjectManager* manager, const char* name);
    static FbxObject* CreateIn(FbxObject* container, const char* name);

    // The allocator's last steps: InitStorage with the clone source, then
    // flag 0x1. An object whose store could not be made is destroyed and
    // null returned.
    static FbxObject* FinishAllocation(FbxObject* object, FbxObject* cloneSource);

    // Forgets the object in its manager, tears it down (destroying the
    // sources it owns), destructs it and frees its block.
    void Dispose(bool recursive = false);

    // While set, tear downs neither destroy nor disconnect sources; the
    // manager sets it around character poses and a scene around its members.
    static void SetSkipSourceDestruction(bool skip) noexcept;
    static bool SkipSourceDestruction() noexcept;

    // ---- Class and identity. ----

    void StoreClassId(FbxClassInfo* classId) noexcept;
    // The class the manager made the object as, or the declared class.
    FbxClassInfo* StoredClassId() const;
    bool IsOfClass(const FbxClassInfo* classId) const;
    // True when the stored class differs from the declared one (a run-time
    // class, or another record than the object's own).
    bool HasRuntimeClass() const;
    bool IsOtherOfSameClass(const FbxObject& other) const;
    FbxObjectManager* OwningManager() const noexcept { return manager_; }
    const std::uint64_t& UniqueIdRef() const noexcept { return uniqueId_; }
    std::uint64_t UniqueId() const noexcept { return uniqueId_; }
    void ModifyObjectFlag(std::uint32_t bits, bool on) noexcept;
    bool TestObjectFlag(std::uint32_t bits) const noexcept { return (flags_ & bits) != 0; }
    std::uint32_t FlagsWord() const noexcept { return flags_; }
    void SetFlagsWord(std::uint32_t word) noexcept { flags_ = word; }
    bool HasContentLoaded() const noexcept override { return TestObjectFlag(kFlagContentLoaded); }

    // ---- Names. ----

    const char* NameText() const noexcept { return names_.CurrentName().Text(); }
    FbxCharString NameCopy() const { return names_.CurrentName(); }
    void Rename(const char* text) { names_.SetCurrentName(text); }
    void ResetNames(const char* text) { names_.SetBothNames(text); }
    const char* InitialNameText() const noexcept { return names_.InitialName().Text(); }
    const char* NameSpaceText() const noexcept { return names_.NameSpace().Text(); }
    void SetNameSpace(const FbxCharString& nameSpace) { names_.SetNameSpace(nameSpace.Text()); }
    // The name space split at the separator, last level first; the strings
    // belong to the caller.
    FbxDynArray<FbxCharString*> NameSpaceParts(char separator) const {
        return names_.NameSpaceParts(separator);
    }
    // The current name without a leading name space and the separator after
    // it ("ns:Cube" in name space "ns" gives "Cube"); the whole name when it
    // does not start so.
    FbxCharString NameOutsideNameSpace() const;
    const char* ClassNamePrefix() const;
    // The class prefix followed by the current name: "Model::Cube".
    FbxCharString PrefixedName() const;
    // The text after the first "::", or the whole text without one.
    static FbxCharString DropTypePrefix(const FbxCharString& text);
    static const char* DropTypePrefixText(const char* text) noexcept;
    // The text after the last ':', or the whole text without one.
    static const char* NameAfterLastColon(const char* text) noexcept;
    const FbxNameRecord& Names() const noexcept { return names_; }

    // ---- Properties. ----

    // The object's own store; null before InitStorage and after TearDown.
    FbxPropertyStore* RootStore() const noexcept { return rootStore_; }
    // Property 0 of the object's store, which stands for the object in
    // connections; invalid without a store.
    FbxPropertyRef RootProperty() const;
    // The root of the declared class's template; invalid while the class has
    // none.
    FbxPropertyRef ClassTemplate() const;
    // Every property of the object, nested ones included.
    int PropertyCount() const;

    // The property operations of the root property, for the object's own
    // properties (property_ref.h has the rest).
    //
    // A property of the data type under the root; with the duplicate check an
    // existing one of that name is returned (whatever its type) and `found`
    // set.
    FbxPropertyRef AddProperty(const FbxValueType& dataType, const char* name, const char* label,
                               bool duplicateCheck, bool* found = nullptr) const;
    // A property declared like the model (its value is not copied).
    FbxPropertyRef AddPropertyLike(const FbxPropertyRef& model, bool duplicateCheck) const;
    // Every property of the object, nested ones included, in id order; an
    // invalid handle ends the walk.
    FbxPropertyRef FirstProperty() const;
    FbxPropertyRef NextProperty(const FbxPropertyRef& current) const;
    FbxPropertyRef PropertyByName(const char* name, bool caseSensitive = true) const;
    FbxPropertyRef FindTypedProperty(const char* name, const FbxValueType& dataType,
                                     bool caseSensitive = true) const;
    // Names joined by "|", each below the one before.
    FbxPropertyRef PropertyByPath(const char* path, bool caseSensitive = true) const;
    // The property at an index among those the object is connected to as a
    // source (a curve node's first is the property it animates); invalid past
    // the end.
    FbxPropertyRef ConnectedPropertyAt(int index) const;
    // The number and the i-th of the animation curve nodes linked to the
    // root property as sources (of the class bound to the curve-node slot;
    // none while no class is bound); null outside 0..count-1.
    int AnimCurveNodeCount() const;
    FbxObject* AnimCurveNodeAt(int index) const;
    // The i-th source of the class bound to the animation-stack slot; null
    // outside 0..count-1 and while no class is bound.
    FbxObject* AnimStackAt(int index) const;
    // Copies the values of the source's children into the destination's
    // children of the same names (made like the source's when missing), all
    // the way down; references are not copied.
    static void CopyPropertySubtree(const FbxPropertyRef& destination,
                                    const FbxPropertyRef& source);
    void CopyPropertyValues(const FbxObject& other);
    void ResetPropertiesToClassDefaults();
    // Same declared class, same number of properties, and every property
    // but references equal to the other's of that name and data type.
    bool EqualsByProperties(const FbxObject& other) const;
    bool DiffersByProperties(const FbxObject& other) const { return !EqualsByProperties(other); }
    // Whether the object's store derives from another object's (it was
    // cloned as a reference), and that object.
    bool HasReferencedObject() const;
    FbxObject* ReferencedObject() const;
    // The objects whose stores derive from this one's.
    int ReferencingObjectCount() const;
    FbxObject* ReferencingObjectAt(int index) const;
    bool IsReferenced() const { return ReferencingObjectCount() > 0; }
    // Frees the root property's connection lists without telling the other
    // ends, for when every end is destroyed at once.
    void DropRootConnections();

    // ---- Documents and connections. ----

    // The object itself when its class is FbxDocument or derives from it.
    FbxObject* AsDocument();
    // The first destination object of the class (or a class derived from
    // it); null when there is none.
    FbxObject* FirstDestinationOfClass(const FbxClassInfo* classId) const;
    FbxObject* OwningDocument() const;
    FbxObject* OwningScene() const;
    FbxObject* DestinationSceneAt(int index) const;
    FbxObject* OwningLibrary() const;
    // The document of the document of ... the object's document; the object
    // itself when it is a document without one.
    FbxObject* OutermostDocument();
    FbxObject* DestinationObjectAt(int index) const;
    int CountDestinationObjects() const;
    // The sources of class FbxTexture (or a class derived from it), in
    // connection order: a node's textures, a layered texture's layers. Null
    // outside 0..count-1.
    int SourceTextureCount() const;
    FbxObject* SourceTextureAt(int index) const;
    // The destination objects the filter accepts (all of them for null), and
    // the one at an index among those; null past the end.
    int CountDestinationsPassing(const FbxObjectFilter* filter) const;
    FbxObject* DestinationPassingAt(int index, const FbxObjectFilter* filter) const;
    // Connects this object as a source of the object's root property.
    bool ConnectToDestination(FbxObject* object);
    // Remembers a destination this object is already a source of.
    bool RememberDestination(FbxObject* object);
    bool DisconnectFromDestination(FbxObject* object);
    bool HasRememberedDestination() const noexcept { return rememberedDestination_ != nullptr; }
    FbxObject* RememberedDestination() const noexcept { return rememberedDestination_; }

    // ---- User data and content. ----

    // Replaces the value of an existing key, else appends the pair; nothing
    // is added when memory runs out or the table is full.
    void SetUserData(const void* key, void* value);
    // Keys compare as pointers; null when absent.
    void* UserData(const void* key) const noexcept;
    int UserDataCount() const noexcept { return userData_.Count(); }

    // Loads the content back through the document's peripheral: 0 without a
    // peripheral or when the load fails, 1 when loaded, 2 when it was loaded
    // already (one more user then).
    int LoadContent();
    // Drops one user of the content and unloads it into the peripheral when
    // none is left: 1 when unloaded, 0 without a peripheral, while users
    // remain or when the unload fails, 2 when it was not loaded.
    int UnloadContent();
    void AddContentUser() noexcept { ++contentLoadCount_; }
    // Lowers the count when it is above 0; returns the new value.
    int DropContentUser() noexcept;
    bool HasContentUsers() const noexcept { return contentLoadCount_ > 0; }
    // Hands the message to the manager's emitter, which sends it to every
    // listener; the message is released either way (at once without a
    // manager or an emitter).
    void EmitMessage(FbxMessage* message);
    int ContentLoadCount() const noexcept { return contentLoadCount_; }

    // The event handlers registered on the object.
    FbxEventEmitter& Emitter() noexcept { return emitter_; }

    // CopyFromPeer, and whether the copy is whole: false when some part of
    // the other object could not be allocated here. Such a copy holds the
    // names and values it could take and, for each part it could not, the
    // defined empty state that part's class gives it.
    [[nodiscard]] bool CopyWholeFromPeer(const FbxObject& other);

protected:
    // Called by CopyFromPeer overrides when a part could not be allocated.
    void NoteShortCopy() noexcept { copyShort_ = true; }

    // Store handling for InitStorage overrides and the property layer.
    void SetRootStore(FbxPropertyStore* store) noexcept { rootStore_ = store; }

private:
    struct UserDataPair {
        const void* key;
        void* value;
    };

    FbxEventEmitter emitter_;
    // The root property is id 0 of this store.
    FbxPropertyStore* rootStore_ = nullptr;
    FbxNameRecord names_;
    FbxClassInfo* storedClassId_ = nullptr;
    FbxDynArray<UserDataPair> userData_;
    FbxObjectManager* manager_;
    // The object's slot in its manager's list, which the manager keeps.
    friend class FbxObjectManager;
    int managerSlot_ = -1;
    FbxObject* rememberedDestination_ = nullptr;
    std::uint64_t uniqueId_;
    std::uint32_t flags_ = kInitialFlags;
    int contentLoadCount_ = 1;
    // Set while Dispose runs: a cycle of owned sources (a cluster bound to a
    // node above its own mesh) must not come back to an object on its way
    // out.
    bool disposing_ = false;
    // Counted among the live objects of its class's chain (from InitStorage
    // to the tear down).
    bool countedLive_ = false;
    // Set by NoteShortCopy during a CopyWholeFromPeer.
    bool copyShort_ = false;
};

// The allocator of a class T derived from FbxObject whose constructor takes
// (manager, name).
template <typename T>
FbxObject* FbxAllocateObject(FbxObjectManager* manager, const char* name, FbxObject* cloneSource) {
    FbxObject* object = FbxNew<T>(manager, name);
    if (object == nullptr) return nullptr;
    return FbxObject::FinishAllocation(object, cloneSource);
}

}  // namespace rezida
