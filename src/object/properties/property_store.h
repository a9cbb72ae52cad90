// Property stores: the tree of properties of a class template, of an object
// or of a data type, addressed by integer ids (0 is the root property, which
// stands for the store's owner in connections). A derived store consults its
// parent store for everything it does not hold itself, so an object owns only
// what differs from its class template.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string_list.h"
#include "foundation/strings/text_pool.h"
#include "object/properties/property_name_table.h"
#include "object/properties/property_record_map.h"

namespace rezida {

class FbxObject;
struct FbxSharedBlock;
class FbxPropertyStore;
class FbxSlotArena;

// The declaration of a property: name, label, kind or data type, limits,
// enum texts and two words for the owner classes. Shared by reference between
// a class template and every store that has not replaced it, so an attribute
// written through one object is seen by every object of its class.
class FbxPropertyDefinition {
public:
    static constexpr int kLimitSlots = 4;

    // A new definition with no reference yet; null when memory runs out.
    static FbxPropertyDefinition* Create(FbxPooledText name, std::int32_t kind,
                                         FbxPropertyStore* dataType);
    // The same together with a new value slot of `valueKind` (its zero
    // value) in one block: a property is declared with both, and both
    // usually live as long as the property. Null, and no slot, when memory
    // runs out.
    // With an arena, the pair is carved from the arena's block.
    static FbxPropertyDefinition* CreateWithValue(FbxPooledText name, std::int32_t kind,
                                                  FbxPropertyStore* dataType,
                                                  std::int32_t valueKind, FbxValueSlot** value,
                                                  FbxSlotArena* arena = nullptr);
    void AddRef() noexcept { ++references_; }
    void Release() noexcept;

    FbxPooledText Name() const noexcept { return name_; }
    FbxPooledText Label() const noexcept { return label_; }
    void SetLabel(FbxPooledText label) noexcept { label_ = label; }
    // The kind given at creation, which counts only without a data type.
    std::int32_t OwnKind() const noexcept { return kind_; }
    FbxPropertyStore* DataType() const noexcept { return dataType_; }
    std::int32_t UserTag() const noexcept { return userTag_; }
    void SetUserTag(std::int32_t tag) noexcept { userTag_ = tag; }
    void* UserPointer() const noexcept { return userPointer_; }
    void SetUserPointer(void* pointer) noexcept { userPointer_ = pointer; }

    bool HasLimit(int slot) const noexcept;
    // Converts the limit (held in `kind`) into the buffer; false when the
    // slot is empty or the conversion refuses the pair.
    bool ReadLimit(int slot, void* buffer, std::int32_t wanted) const;
    // Stores the value as the limit, converted to `kind`, the property's
    // kind; the slot's storage is made on the first write.
    bool WriteLimit(int slot, std::int32_t kind, const void* value, std::int32_t given);

    int EnumCount() const noexcept;
    // The text at an index in 0..count-1.
    const char* EnumText(int index) const noexcept;
    // The list to edit: a constant table the definition refers to is copied
    // into a list first. Null when there is no text (or memory runs out).
    FbxCharStringList* EditableEnumTexts();
    // The same, made empty when there is none.
    FbxCharStringList* MakeEnumTexts();
    // The position of a text among the enum texts, or -1. A long list is
    // searched through a hash index of positions, so that adding texts one by
    // one, each refused when held already, is not quadratic.
    int FindEnumText(const char* text);
    // Appends the text to the list (made when there is none); its position,
    // or -1 when memory runs out.
    int AppendEnumText(const char* text);
    // Any edit but an append moves or changes texts: the index goes.
    void ForgetEnumIndex() noexcept { enumIndex_.Release(); }
    // Refers to a constant table of texts (the process's own data, never
    // freed) instead of copying it, while the definition has no text: a
    // class declares the same texts in every manager, and most lists are
    // never edited. False when it holds texts already.
    bool ReferEnumTexts(const char* const* texts, int count) noexcept;

    FbxPropertyDefinition(const FbxPropertyDefinition&) = delete;
    FbxPropertyDefinition& operator=(const FbxPropertyDefinition&) = delete;

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);

    FbxPropertyDefinition(FbxPooledText name, std::int32_t kind, FbxPropertyStore* dataType)
        : name_(name), kind_(kind), dataType_(dataType) {}
    ~FbxPropertyDefinition();

    struct Limit {
        void* storage = nullptr;
        std::int32_t kind = 0;  // the kind the storage was made for
    };

    std::int32_t references_ = 0;
    FbxPooledText name_;
    FbxPooledText label_;
    std::int32_t kind_;
    FbxPropertyStore* dataType_;
    std::int32_t userTag_ = 0;
    Limit limits_[kLimitSlots];
    void* userPointer_ = nullptr;
    FbxCharStringList* enumTexts_ = nullptr;
    // A constant table referred to instead of a list (ReferEnumTexts).
    const char* const* constantTexts_ = nullptr;
    int constantCount_ = 0;
    // The block shared with the value slot made with the definition, or
    // null when the definition has a block of its own.
    FbxSharedBlock* sharedBlock_ = nullptr;
    // Positions of the texts by hash (-1 for a free slot), a power of two of
    // slots at most half used; empty while the list is short or after an edit.
    FbxDynArray<std::int32_t> enumIndex_;
};

class FbxPropertyStore {
public:
    // Override modes: take an own copy; give it back when an ancestor holds
    // one; give it back unconditionally.
    enum OverrideMode : int { kOverrideTake = 0, kOverrideGiveBack = 1, kOverrideDrop = 2 };

    // ---- Construction and destruction. ----

    // A store without parent whose root property (id 0) has the name and
    // kind and a value of that kind (class templates, base data types).
    static FbxPropertyStore* MakeRoot(const char* rootName, std::int32_t kind);
    // A store without parent whose root is typed by a data type store.
    static FbxPropertyStore* MakeTyped(const char* rootName, FbxPropertyStore* dataType);
    // A store with no records of its own deriving from the parent and sharing
    // its ids; without a parent, a parentless store whose root has the empty
    // name and kind 0.
    static FbxPropertyStore* MakeDerived(FbxPropertyStore* parent);
    // Flattens the stores deriving from this one (they keep their values and
    // flags), releases every record and frees the store. Null does nothing.
    static void Destroy(FbxPropertyStore* store) noexcept;

    FbxPropertyStore* Parent() const noexcept { return parent_; }
    // Whether this store derives from a store without parent and holds no
    // id of its own: its ids, their parents and their names are the
    // parent's.
    bool SharesParentShape() const { return parent_ != nullptr && ShapeSource() == parent_; }
    // Whether, in this store without parent, every property has a definition
    // and is the first of its siblings to bear its name, so that a look-up of
    // each name finds the property itself. False when unknown (no index).
    bool NamesAreDistinct() const;
    FbxObject* Owner() const noexcept { return owner_; }
    void SetOwner(FbxObject* owner) noexcept { owner_ = owner; }
    int DerivedStoreCount() const noexcept { return derived_.Count(); }
    // Null for an index outside 0..count-1.
    FbxPropertyStore* DerivedStoreAt(int index) const noexcept;
    // The owner of the parent store: the object this one was cloned from.
    FbxObject* ReferencedOwner() const noexcept;

    // ---- Records. ----

    // This store's record for the id, else the nearest one up the parent
    // chain; `holder` receives the store where it was found.
    FbxPropertyRecord* NearestRecord(std::int32_t id,
                                     const FbxPropertyStore** holder = nullptr) const;
    FbxPropertyDefinition* NearestDefinition(std::int32_t id,
                                             const FbxPropertyStore** holder = nullptr) const;
    FbxValueSlot* NearestValue(std::int32_t id, const FbxPropertyStore** holder = nullptr) const;
    FbxLinkEntry* NearestLinkEntry(std::int32_t id,
                                   const FbxPropertyStore** holder = nullptr) const;
    // This store's own record, or null when it has none.
    FbxPropertyRecord* FindOwnRecord(std::int32_t id) const;
    // Calls `visit` (id, record) for each record this store holds itself, in
    // increasing id order; `visit` must not add or erase records.
    template <typename Visit>
    void ForEachOwnRecord(Visit visit) const {
        for (const auto* node = records_.First(); node != nullptr; node = RecordMap::Next(node)) {
            visit(node->Key(), *node->Value());
        }
    }
    // Without `drop`: this store's own record, made (empty, with the nearest
    // record's parent id) when the id is held only above; null when no store
    // of the chain holds the id or memory runs out. With `drop`: erases the
    // own record and releases its parts; null.
    FbxPropertyRecord* OwnRecord(std::int32_t id, bool drop);
    // The own link entry of a property: the one counting and fetching use.
    FbxLinkEntry* OwnLinkEntry(std::int32_t id) const;
    // The smallest id above the given one whose own record holds a link
    // entry; -1 when none. Only such properties can have connections, so a
    // walk for connected ends need not visit the others.
    std::int32_t NextLinkedId(std::int32_t id) const;

    // ---- Creation. ----

    // A new property under the parent id, taking a reference on each given
    // part; with `withChildren` the subtree of the definition's data type is
    // instantiated below it. The new id, or -1 when memory runs out.
    std::int32_t AddProperty(std::int32_t parentId, FbxPropertyDefinition* definition,
                             FbxValueSlot* value, FbxLinkEntry* link, bool withChildren);
    // A property of a data type (its kind's zero value) or of a plain kind.
    std::int32_t CreateProperty(std::int32_t parentId, const char* name,
                                FbxPropertyStore* dataType);
    std::int32_t CreatePropertyOfKind(std::int32_t parentId, const char* name, std::int32_t kind);
    // Bracket the declaration of a class's properties: meanwhile names are
    // found through an index instead of a walk over the children. The calls
    // do not nest. `forTemplate` tells that what is declared becomes a class
    // template's (PromoteToTemplate follows), to live and die with it: the
    // definitions and values are then carved from a few larger blocks.
    void BeginCreate(bool forTemplate = false);
    void EndCreate() noexcept;
    bool IsCreating() const noexcept { return creationDepth_ != 0; }
    // While a store that still holds only its parent's ids declares its
    // class's properties, each name it looks up under the root gives what it
    // gives in the parent, so the ids one declaration of a table of names
    // found serve every later store of the class until the parent's shape
    // changes. `table` identifies the table and `count` is its length.
    // DeclaredIds gives the ids remembered for the parent's current shape, or
    // null; RememberDeclaredIds keeps ids when the store is in that state
    // (CanRememberDeclaredIds), and does nothing otherwise.
    const std::int32_t* DeclaredIds(const void* table, int count) const;
    bool CanRememberDeclaredIds() const;
    void RememberDeclaredIds(const void* table, const std::int32_t* ids, int count);
    // Declaring a remembered table again without setting defaults sets the
    // declared flag, adds enum texts and stores limits that are already
    // there once it has run through a store that held none of its ids and
    // gained no record: SettleDeclaredIds marks the table so, and
    // DeclaredIdsSettled tells whether that still holds for this store
    // (it holds none of the ids, and no class template's flags, no limit
    // and no enum text changed anywhere since).
    bool DeclaredIdsSettled(const void* table, int count) const;
    void SettleDeclaredIds(const void* table, int count);
    bool HoldsAnyOf(const std::int32_t* ids, int count) const;
    // Counts the insertions and erasures of this store's records.
    std::uint32_t ShapeCount() const noexcept { return shape_; }

    // ---- Tree navigation, over the nearest records. ----

    std::int32_t ParentId(std::int32_t id) const;
    // The smallest id above the given one held anywhere in the chain.
    std::int32_t NextId(std::int32_t id) const;
    // One more than the largest id held in the chain; 0 when empty.
    std::int32_t IdLimit() const;
    std::int32_t FirstChild(std::int32_t id) const;
    std::int32_t NextSibling(std::int32_t id) const;
    bool IsDescendant(std::int32_t id, std::int32_t ancestor) const;
    bool IsChildOf(std::int32_t id, std::int32_t parentId) const;
    std::int32_t FirstDescendant(std::int32_t id) const;
    std::int32_t NextDescendant(std::int32_t id, std::int32_t current) const;

    // ---- Lookup by name. ----

    // The first child of the parent with the name (and, given one, the data
    // type); -1 when none.
    std::int32_t FindChild(std::int32_t parentId, const char* name,
                           const FbxPropertyStore* dataType, bool caseSensitive) const;
    // Names joined by any character of `separators`, each below the one
    // before; the data type applies to the last name only.
    std::int32_t FindPath(std::int32_t startId, const char* path, const FbxPropertyStore* dataType,
                          bool caseSensitive, const char* separators) const;

    // ---- Definition attributes (on the nearest definition). ----

    const char* Name(std::int32_t id) const;
    const char* Label(std::int32_t id) const;
    bool SetLabel(std::int32_t id, const char* text);
    std::int32_t Kind(std::int32_t id) const;
    FbxPropertyStore* DataType(std::int32_t id) const;
    std::int32_t UserTag(std::int32_t id) const;
    bool SetUserTag(std::int32_t id, std::int32_t tag);
    void* UserPointer(std::int32_t id) const;
    bool SetUserPointer(std::int32_t id, void* pointer);
    bool HasLimit(std::int32_t id, int slot) const;
    bool ReadLimit(std::int32_t id, int slot, void* buffer, std::int32_t kind) const;
    bool WriteLimit(std::int32_t id, int slot, const void* value, std::int32_t kind);
    // Enum texts, for properties of kind 17 only.
    int AddEnumValue(std::int32_t id, const char* text);
    // AddEnumValue for each text of a null-terminated list, in order.
    void AddEnumValues(std::int32_t id, const char* const* texts);
    // The same for a constant table, which the property may refer to instead
    // of copying it: the table and its texts must live as long as the
    // process (a class's static data).
    void AddConstantEnumValues(std::int32_t id, const char* const* texts);
    bool InsertEnumValue(std::int32_t id, int index, const char* text);
    bool SetEnumValue(std::int32_t id, int index, const char* text);
    bool RemoveEnumValue(std::int32_t id, int index);
    int EnumCount(std::int32_t id) const;
    // Null for an index outside the list or another kind; "" without a
    // definition.
    const char* EnumValue(std::int32_t id, int index) const;

    // ---- Values. ----

    bool ReadValue(std::int32_t id, void* buffer, std::int32_t kind) const;
    // With `checkEqual`, a value equal to the inherited one stores nothing
    // and gives false, and one equal to the parent chain's, written over an
    // own value, drops the own value and gives true.
    bool WriteValue(std::int32_t id, const void* value, std::int32_t kind, bool checkEqual);
    // The value of the root-most store of the chain holding one.
    bool ReadDefaultValue(std::int32_t id, void* buffer, std::int32_t kind) const;
    // 1 when the value is inherited (with `throughReferences`: inherited from
    // the root-most holder), else 0.
    int ValueInheritance(std::int32_t id, bool throughReferences) const;
    // Source 0 takes an own copy, 1 inherits again, 2 gives false.
    bool ChooseValueSource(std::int32_t id, int source);

    // ---- Overrides of one part of a record. ----

    FbxValueSlot* OverrideValue(std::int32_t id, OverrideMode mode);
    FbxPropertyDefinition* OverrideDefinition(std::int32_t id, OverrideMode mode);
    FbxPropertyFlagSet* OverrideFlags(std::int32_t id, OverrideMode mode);

    // ---- Flags. ----

    std::uint32_t EffectiveFlags(std::int32_t id) const;
    bool ChangeFlag(std::int32_t id, std::uint32_t bits, bool on, bool check = true);
    // 0 when the bits are decided here, 1 when inherited.
    int FlagInheritance(std::uint32_t bits, bool throughReferences, std::int32_t id) const;
    // Of `bits`, those that FlagInheritance through references answers 0
    // for, each asked alone, in one walk of the chain.
    std::uint32_t OwnFlagBits(std::uint32_t bits, std::int32_t id) const;
    bool SetFlagInheritance(int mode, std::uint32_t bits, std::int32_t id);

    // ---- Connections (the link points are in link_point.h). ----

    // Connects (sourceStore, sourceId) as a source of (this, id), making own
    // records and link entries for both when needed.
    bool Link(std::int32_t id, FbxPropertyStore* sourceStore, std::int32_t sourceId,
              std::int32_t type);
    bool Unlink(std::int32_t id, FbxPropertyStore* sourceStore, std::int32_t sourceId);
    bool HasLink(std::int32_t id, const FbxPropertyStore* sourceStore,
                 std::int32_t sourceId) const;

    // ---- Templates and removal. ----

    // Moves what a class's first object declared into its template parent.
    bool PromoteToTemplate();
    // Erases the property's own record. The root erases the whole store
    // (the store is destroyed). A property this store only inherits is left
    // alone: erasing it from an ancestor would take it from every other
    // store of the family. True when something was erased.
    static bool EraseProperty(FbxPropertyStore* store, std::int32_t id);

    FbxPropertyStore(const FbxPropertyStore&) = delete;
    FbxPropertyStore& operator=(const FbxPropertyStore&) = delete;

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);

    struct IdBlock {
        std::int32_t references;
        std::int32_t nextId;
        // Counts the additions and erasures in every store of the family:
        // a name index built at one count is current while it stays.
        std::uint64_t changes = 0;
    };

    // Its nodes come from blocks the map owns (see property_record_map.h).
    using RecordMap = FbxPropertyRecordMap;

    FbxPropertyStore() = default;
    ~FbxPropertyStore();

    template <typename Part>
    Part* NearestPart(std::int32_t id, Part* FbxPropertyRecord::*part,
                      const FbxPropertyStore** holder) const;
    template <typename Part, typename Copy>
    Part* OverridePart(std::int32_t id, OverrideMode mode, Part* FbxPropertyRecord::*part,
                       Copy copy);
    // A property with a new definition and a zero value of the kind.
    std::int32_t CreateNamed(std::int32_t parentId, const char* name, std::int32_t kind,
                             FbxPropertyStore* dataType);
    static FbxPropertyStore* MakeParentless(const char* rootName, std::int32_t kind,
                                            FbxPropertyStore* dataType);
    // The own record or a new one; null when memory runs out.
    FbxPropertyRecord* InsertRecord(std::int32_t id, std::int32_t parentId);
    // Erases the own record when it has become empty.
    void DropIfEmpty(std::int32_t id);
    void EraseOwnRecord(std::int32_t id);
    static void ReleaseRecord(FbxPropertyRecord* record) noexcept;
    // Smallest id above `id` held by this store alone; -1 when none.
    std::int32_t OwnNextId(std::int32_t id) const;
    void IndexName(std::int32_t parentId, FbxPooledText name, std::int32_t id);
    // Outside creation, a store of at least kIndexedSize ids answers exact
    // names through a name index kept current across additions, so that
    // adding many properties with a duplicate check is not quadratic;
    // smaller stores walk their children and keep no index. `answered` is
    // false when the walk must decide (a data type the first bearer of the
    // name lacks, or no memory for the index).
    static constexpr std::int32_t kIndexedSize = 256;
    std::int32_t FindIndexed(std::int32_t parentId, const char* name,
                             const FbxPropertyStore* dataType, bool* answered) const;
    // Fills the empty index from the whole chain; false when memory runs out.
    bool BuildNameIndex();
    // The tree and the names of a store without parent, by id: what its
    // child and sibling walks and its lookups by exact name read instead of
    // searching its records, and what a store deriving from it reads too
    // while every id that store holds is the parent's (its ids, parents and
    // names are then the parent's: a definition's name never changes, and an
    // own definition of an inherited id is a copy of the inherited one).
    // Built on first use; current while the store's shape count stays.
    struct ShapeLinks {
        std::int32_t parentId;  // kNoRecord for an id the store does not hold
        std::int32_t firstChild;
        std::int32_t lastChild;
        std::int32_t nextSibling;
    };
    static constexpr std::int32_t kNoRecord = -2;
    // `names` holds the first bearer of each name under each parent.
    struct ShapeIndex {
        FbxDynArray<ShapeLinks> links;
        // The store's records by id (null for an id it does not hold): a
        // class template is asked for its records by every object of the
        // class, many times each.
        FbxDynArray<FbxPropertyRecord*> records;
        FbxPropertyNameTable names;
        // Names a promotion handed over, taken for `names` at the next
        // rebuild when every key in it is found to be a record's own.
        FbxPropertyNameTable offered;
        std::uint32_t shape = 0;
        // Every record has a definition and no name repeats among siblings.
        bool distinctNames = false;
        // The ids remembered for tables of names under the root: a table's
        // `count` ids start at `start` in `tableIds`.
        struct DeclaredTable {
            const void* table;
            int count;
            int start;
            // The count of declaration edits at which declaring the table
            // again was found to change nothing; UINT64_MAX before.
            std::uint64_t settledAt;
        };
        FbxDynArray<DeclaredTable> tables;
        FbxDynArray<std::int32_t> tableIds;
    };
    // The store without parent whose shape index speaks for this one: this
    // store without parent, its parent while every id it holds is the
    // parent's; null otherwise.
    const FbxPropertyStore* ShapeSource() const;
    // The current shape index of a store without parent; null when memory
    // runs out or a record's parent comes after it.
    const ShapeIndex* CurrentShape() const;
    const ShapeIndex* SharedShape() const;
    // The parent's shape index while this store's lookups under the root are
    // the parent's (see DeclaredIds); null otherwise.
    const ShapeIndex* DeclaringFromParent() const;
    void ChangeShape() noexcept { ++shape_; }

    // Whether every record of this store can move whole into the template
    // (no link entry, an id the template does not hold, a parentless
    // template).
    bool MovesWhole(const FbxPropertyStore& target) const;
    // PromoteToTemplate record by record.
    bool PromoteRest(FbxPropertyStore* target);
    // Offers the template the names its first instance declared, together
    // with its own, for its next shape index.
    void OfferNames(FbxPropertyStore* target);
    // Gives this store everything it inherits, for ids below `limit`, before
    // its parent goes away.
    void Flatten(std::int32_t limit);
    bool AddTypeChildren(std::int32_t id, const FbxPropertyStore* type, std::int32_t typeId);
    // A new definition with the name and the data type (or kind) of another.
    static FbxPropertyDefinition* BareCopy(const FbxPropertyDefinition& model);

    // Members are ordered so that the small ones share words: every object
    // has a store, and a scene may hold hundreds of thousands.
    RecordMap records_;
    FbxPropertyStore* parent_ = nullptr;
    FbxDynArray<FbxPropertyStore*> derived_;
    // This store's place in its parent's derived_; -1 without a parent.
    std::int32_t derivedIndex_ = -1;
    std::int32_t creationDepth_ = 0;
    FbxObject* owner_ = nullptr;
    // A cache outside creation, hence mutable: lookups build it.
    mutable FbxPropertyNameTable names_;
    // The family's change count the index outside creation stands for;
    // no index while it differs.
    mutable std::uint64_t indexedChanges_ = UINT64_MAX;
    IdBlock* ids_ = nullptr;
    mutable ShapeIndex* shapeIndex_ = nullptr;
    // Counts the insertions and erasures of this store's records.
    std::uint32_t shape_ = 0;
    // False when a name could not enter the index: lookups then walk the
    // children instead.
    mutable bool namesComplete_ = true;
    // Whether this store's ids were all the parent's at the shape counts
    // below (its own and its parent's).
    mutable bool sharesShape_ = false;
    mutable std::uint32_t sharedAt_ = UINT32_MAX;
    mutable std::uint32_t sharedParentAt_ = UINT32_MAX;
    // While a class declares its properties into a store whose ids are all
    // its parent's: the lookup is the parent's names, then names_ for the
    // properties added meanwhile.
    bool creationShared_ = false;
    // Set by BeginCreate for a class template's declaration; the arena is
    // made on the first property declared and closed by EndCreate.
    bool declaresTemplate_ = false;
    FbxSlotArena* arena_ = nullptr;
};

}  // namespace rezida
