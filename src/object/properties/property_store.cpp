/*
 * Keeps trees of typed properties in stores that can derive from one another, as an object's store
 * does from its class template's. A store maps ids to records holding a definition, a value, a
 * link entry and flags; what a record lacks is looked up along the chain of parent stores, and a
 * change to a value or flag first gives the store its own part. All stores of a chain draw ids
 * from one shared block, so an id means the same property everywhere and a child has a greater id
 * than its parent. Names and tree steps are answered from cached indexes, checked against
 * counters.
 */
#include "object/properties/property_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "object/properties/link_point.h"
#include "object/values/value_convert.h"
#include "object/values/value_kind.h"
#include "object/values/value_slot.h"

namespace rezida {

namespace {

// Counts the changes anywhere that could make declaring a class's
// properties again do something: a class template's flags, a limit or the
// enum texts of any definition. Objects of every manager share the class
// templates, hence one count for the process.
std::atomic<std::uint64_t> declarationEdits{0};

// Relaxed order is enough because the count is just compared for equality and publishes no other
// data. An extra call costs a repeated declaration; a missing one would let DeclaredIdsSettled go
// on trusting an outdated mark.
void NoteDeclarationEdit() noexcept { declarationEdits.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t DeclarationEdits() noexcept {
    return declarationEdits.load(std::memory_order_relaxed);
}

// Constant tables of enum texts already found free of repeats, one per slot
// by address: a class declares the same tables in every manager, and the
// texts of a constant table never change.
constexpr std::size_t kDistinctSlots = 64;
// The slots start out null, and a null slot matches no table because callers rule out a null table
// first.
std::atomic<const char* const*> distinctTables[kDistinctSlots];

std::atomic<const char* const*>& DistinctSlot(const char* const* texts) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(texts);
    // The shift drops the low three bits, which are equal for tables aligned to eight bytes. For
    // example address 0x1008 gives 513 and 0x1208 gives 577; both leave 1 modulo 64 and share slot
    // 1.
    return distinctTables[(address >> 3) % kDistinctSlots];
}

bool KnownDistinct(const char* const* texts) noexcept {
    // The full address is compared, so a slot taken over by another table is a miss and not a
    // wrong answer.
    return DistinctSlot(texts).load(std::memory_order_relaxed) == texts;
}

void NoteDistinct(const char* const* texts) noexcept {
    // The latest table replaces whichever one held the slot; the one pushed out is checked for
    // repeats again when it is next declared.
    DistinctSlot(texts).store(texts, std::memory_order_relaxed);
}

// Case-insensitive comparison of ASCII letters, as the C library's
// case-insensitive comparison does in the "C" locale.
bool EqualsNoCase(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        // Bytes outside A to Z must match exactly. A shorter text stops here as well, since its
        // terminator differs from the other text's letter; the end test below is reached with
        // equal bytes, so both texts end together.
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// Gives up the creator's hold on a slot that may have no reference yet.
void DiscardSlot(FbxValueSlot* slot) noexcept {
    if (slot == nullptr) return;
    // If a record took the slot, the pair leaves its count as it was. If none did, the count goes
    // from 0 to 1 and back to 0, which lets the slot go.
    slot->AddRef();
    slot->Release();
}

void DiscardDefinition(FbxPropertyDefinition* definition) noexcept {
    if (definition == nullptr) return;
    // The same pair works for definitions: one that AddProperty filed keeps the record's
    // reference, one that was not filed is freed by Release.
    definition->AddRef();
    definition->Release();
}

// The kind a definition stands for: through its data types down to the base
// type's kind; 0 when some step has no definition.
std::int32_t KindOfDefinition(const FbxPropertyDefinition* definition) {
    // A data type is itself a store whose root property, id 0, describes it, and that root may
    // again name a data type. The loop follows these roots until one has no data type; that one's
    // own kind is the answer.
    while (definition != nullptr && definition->DataType() != nullptr) {
        definition = definition->DataType()->NearestDefinition(0);
    }
    return definition != nullptr ? definition->OwnKind() : 0;
}

std::int32_t KindOfType(const FbxPropertyStore* dataType) {
    return dataType != nullptr ? dataType->Kind(0) : 0;
}

}  // namespace

// ---- FbxPropertyDefinition ----

FbxPropertyDefinition* FbxPropertyDefinition::Create(FbxPooledText name, std::int32_t kind,
                                                     FbxPropertyStore* dataType) {
    // The result carries no hold for the caller, who must take a reference or pass it to
    // DiscardDefinition.
    return FbxNew<FbxPropertyDefinition>(name, kind, dataType);
}

FbxPropertyDefinition::~FbxPropertyDefinition() {
    for (Limit& limit : limits_) {
        // A limit's storage was allocated for its kind, so it must be freed with the same kind.
        if (limit.storage != nullptr) FbxValueKind::FreeValue(limit.kind, limit.storage);
    }
    // A constant table of texts is merely referred to and stays; just a list made by this
    // definition is deleted.
    FbxDelete(enumTexts_);
}

FbxPropertyDefinition* FbxPropertyDefinition::CreateWithValue(FbxPooledText name,
                                                              std::int32_t kind,
                                                              FbxPropertyStore* dataType,
                                                              std::int32_t valueKind,
                                                              FbxValueSlot** value,
                                                              FbxSlotArena* arena) {
    // One block holds both the value slot and the definition, which saves an allocation per
    // property. When the block cannot be had, the value is null and so is the result, leaving
    // nothing to undo.
    void* room = nullptr;
    FbxSharedBlock* block = nullptr;
    *value = FbxValueSlot::CreateWithCompanion(valueKind, sizeof(FbxPropertyDefinition), &room,
                                               &block, arena);
    if (*value == nullptr) return nullptr;
    auto* definition = ::new (room) FbxPropertyDefinition(name, kind, dataType);
    // Remembering the block is what makes Release leave it instead of deleting the definition as
    // an allocation of its own.
    definition->sharedBlock_ = block;
    return definition;
}

void FbxPropertyDefinition::Release() noexcept {
    if (--references_ > 0) return;
    // The block is read before the destructor runs, because the member is gone with the object
    // afterwards. The block may still serve the value slot, so this side just gives up its share.
    FbxSharedBlock* block = sharedBlock_;
    if (block == nullptr) {
        FbxDelete(this);
        return;
    }
    this->~FbxPropertyDefinition();
    FbxValueSlot::LeaveSharedBlock(block);
}

bool FbxPropertyDefinition::HasLimit(int slot) const noexcept {
    // A slot number out of range counts as an absent limit, which also covers ReadLimit.
    return slot >= 0 && slot < kLimitSlots && limits_[slot].storage != nullptr;
}

bool FbxPropertyDefinition::ReadLimit(int slot, void* buffer, std::int32_t wanted) const {
    if (!HasLimit(slot)) return false;
    return FbxValueConvert::Convert(buffer, wanted, limits_[slot].storage, limits_[slot].kind);
}

bool FbxPropertyDefinition::WriteLimit(int slot, std::int32_t kind, const void* value,
                                       std::int32_t given) {
    if (slot < 0 || slot >= kLimitSlots) return false;
    Limit& limit = limits_[slot];
    // The first write decides the kind the limit is kept in, and later writes are converted to
    // that kind whatever they ask for. A kind without a size cannot have a limit.
    if (limit.storage == nullptr) {
        if (FbxValueKind::SizeOf(kind) == 0) return false;
        limit.storage = FbxValueKind::AllocateValue(kind);
        if (limit.storage == nullptr) return false;
        limit.kind = kind;
    }
    return FbxValueConvert::Convert(limit.storage, limit.kind, value, given);
}

int FbxPropertyDefinition::EnumCount() const noexcept {
    // The definition's own list comes before the constant table; EditableEnumTexts and
    // ReferEnumTexts make sure that at most one of them holds texts.
    return enumTexts_ != nullptr ? enumTexts_->Count() : constantCount_;
}

const char* FbxPropertyDefinition::EnumText(int index) const noexcept {
    // The index is not checked here, so callers keep it below EnumCount.
    if (enumTexts_ != nullptr) return enumTexts_->ItemAt(index)->text.Text();
    return constantTexts_[index];
}

FbxCharStringList* FbxPropertyDefinition::EditableEnumTexts() {
    // A constant table cannot be changed, so its texts are copied into a list at the first edit.
    // Null comes back both when there are no texts at all and when the copy failed; a set constant
    // table tells the two apart.
    if (enumTexts_ != nullptr || constantTexts_ == nullptr) return enumTexts_;
    FbxCharStringList* copy = FbxNew<FbxCharStringList>();
    if (copy == nullptr) return nullptr;
    for (int i = 0; i < constantCount_; ++i) {
        if (copy->Append(constantTexts_[i]) < 0) {
            FbxDelete(copy);
            return nullptr;
        }
    }
    // The switch is made after every text was copied, so running out of memory half way leaves the
    // constant table in force.
    enumTexts_ = copy;
    constantTexts_ = nullptr;
    constantCount_ = 0;
    return enumTexts_;
}

FbxCharStringList* FbxPropertyDefinition::MakeEnumTexts() {
    // An empty list is made just when there is nothing to copy. After a failed copy the constant
    // table is still set, and an empty list would hide its texts.
    if (EditableEnumTexts() == nullptr && constantTexts_ == nullptr) {
        enumTexts_ = FbxNew<FbxCharStringList>();
    }
    return enumTexts_;
}

namespace {

// Lists shorter than this are searched text by text.
constexpr int kIndexedEnumTexts = 64;

void PlaceEnumPosition(FbxDynArray<std::int32_t>& index, const char* text, int position) {
    // The mask works because the size is a power of two. The probing ends because the callers keep
    // at least half of the places free.
    const std::uint32_t mask = static_cast<std::uint32_t>(index.Count()) - 1;
    std::uint32_t at = FbxTextPool::HashOf(text) & mask;
    while (index[static_cast<int>(at)] != -1) at = (at + 1) & mask;
    index[static_cast<int>(at)] = position;
}

}  // namespace

int FbxPropertyDefinition::FindEnumText(const char* text) {
    const int count = EnumCount();
    // The index is built anew when more than half of its places would be used, or when there is
    // none yet. Before that the old one is released.
    if (count >= kIndexedEnumTexts && 2 * count > enumIndex_.Count()) {
        enumIndex_.Release();
        // The size is a power of two at least four times the count. For 100 texts it doubles from
        // 64 to 512, which serves until more than 256 texts are held.
        int size = 64;
        while (size < 4 * count) size *= 2;
        if (enumIndex_.Resize(size)) {
            // Four bytes of 0xFF read as the integer -1, the mark of a free place.
            std::memset(enumIndex_.Data(), 0xFF,
                        static_cast<std::size_t>(size) * sizeof(std::int32_t));
            // Filing in increasing position puts the first of two equal texts earlier on the probe
            // path, so the index gives the same position as the scan from the start.
            for (int i = 0; i < count; ++i) PlaceEnumPosition(enumIndex_, EnumText(i), i);
        }
    }
    // Without room for an index the search still works, just by comparing every text.
    if (count < kIndexedEnumTexts || enumIndex_.IsEmpty()) {
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(EnumText(i), text) == 0) return i;
        }
        return -1;
    }
    const std::uint32_t mask = static_cast<std::uint32_t>(enumIndex_.Count()) - 1;
    for (std::uint32_t at = FbxTextPool::HashOf(text) & mask;; at = (at + 1) & mask) {
        const std::int32_t position = enumIndex_[static_cast<int>(at)];
        // A free place on the path proves the text absent, since filing it would have used that
        // place or an earlier one.
        if (position == -1) return -1;
        if (std::strcmp(EnumText(position), text) == 0) return position;
    }
}

int FbxPropertyDefinition::AppendEnumText(const char* text) {
    FbxCharStringList* texts = MakeEnumTexts();
    if (texts == nullptr) return -1;
    const int position = texts->Append(text);
    if (position < 0 || enumIndex_.IsEmpty()) return position;
    // An index of 256 places takes new texts up to the 128th; the 129th makes 258 exceed 256, and
    // the index goes. A list without an index gets none here, as the search makes it on demand.
    if (2 * (position + 1) > enumIndex_.Count()) {
        enumIndex_.Release();  // rebuilt larger by the next search
    } else {
        PlaceEnumPosition(enumIndex_, texts->ItemAt(position)->text.Text(), position);
    }
    return position;
}

bool FbxPropertyDefinition::ReferEnumTexts(const char* const* texts, int count) noexcept {
    // The table is taken over by address, so it must outlive the definition, and the count must
    // leave out its closing null. A definition that already has texts refuses, because the table
    // would replace them.
    if (EnumCount() != 0 || texts == nullptr || count <= 0) return false;
    ForgetEnumIndex();
    // An empty list made earlier holds nothing to keep.
    FbxDelete(enumTexts_);
    enumTexts_ = nullptr;
    constantTexts_ = texts;
    constantCount_ = count;
    return true;
}

// ---- Construction and destruction ----

FbxPropertyStore::~FbxPropertyStore() {
    // The map holds plain records whose pointers are counted by hand, so their references are
    // released before the nodes go. Parent and derived stores are not told; Destroy detaches them
    // first.
    for (auto* node = records_.First(); node != nullptr; node = RecordMap::Next(node)) {
        ReleaseRecord(node->Value());
    }
    records_.Clear();
    // The id block is shared along the chain, and the last store to leave frees it. The null test
    // is for a store whose construction stopped before it had one.
    if (ids_ != nullptr && --ids_->references <= 0) FbxDelete(ids_);
    FbxDelete(shapeIndex_);
    FbxDelete(arena_);
}

FbxPropertyStore* FbxPropertyStore::MakeParentless(const char* rootName, std::int32_t kind,
                                                   FbxPropertyStore* dataType) {
    FbxPropertyStore* store = FbxNew<FbxPropertyStore>();
    if (store == nullptr) return nullptr;
    store->ids_ = FbxNew<IdBlock>(IdBlock{1, 0, 0});
    const FbxPooledText name = FbxTextPool::Intern(rootName);
    if (store->ids_ == nullptr || name.IsNull()) {
        FbxDelete(store);
        return nullptr;
    }
    // A data type decides the kind, and the kind passed by the caller is then ignored.
    if (dataType != nullptr) kind = KindOfType(dataType);
    FbxValueSlot* value = nullptr;
    FbxPropertyDefinition* definition =
        FbxPropertyDefinition::CreateWithValue(name, kind, dataType, kind, &value);
    // The root has no parent, written -1, and does not get the children of its data type.
    const std::int32_t id =
        definition != nullptr ? store->AddProperty(-1, definition, value, nullptr, false) : -1;
    // The record now holds its own references, so giving up the creator's hold frees the two parts
    // just when they were not filed.
    DiscardDefinition(definition);
    DiscardSlot(value);
    // The first id of a new block is 0, and code such as KindOfType and EraseProperty takes 0 to
    // be the root. Any other result means that no root was made.
    if (id != 0) {
        FbxDelete(store);
        return nullptr;
    }
    return store;
}

FbxPropertyStore* FbxPropertyStore::MakeRoot(const char* rootName, std::int32_t kind) {
    return MakeParentless(rootName, kind, nullptr);
}

FbxPropertyStore* FbxPropertyStore::MakeTyped(const char* rootName, FbxPropertyStore* dataType) {
    return MakeParentless(rootName, 0, dataType);
}

FbxPropertyStore* FbxPropertyStore::MakeDerived(FbxPropertyStore* parent) {
    // Without a parent the result is an independent store with an unnamed root of kind 0.
    if (parent == nullptr) return MakeParentless("", 0, nullptr);
    FbxPropertyStore* store = FbxNew<FbxPropertyStore>();
    if (store == nullptr) return nullptr;
    // The parent lists the new store before anything else is linked, so a failure needs no more
    // than deleting it. The store starts without records and inherits everything.
    if (!parent->derived_.Append(store)) {
        FbxDelete(store);
        return nullptr;
    }
    store->derivedIndex_ = parent->derived_.Count() - 1;
    store->parent_ = parent;
    // Sharing the id block keeps a property added in one store from getting an id already used in
    // another store of the chain.
    store->ids_ = parent->ids_;
    ++store->ids_->references;
    return store;
}

void FbxPropertyStore::Destroy(FbxPropertyStore* store) noexcept {
    if (store == nullptr) return;
    NoteDeclarationEdit();
    // The stores deriving from this one change hands: their indexes go.
    if (store->ids_ != nullptr) ++store->ids_->changes;
    // The limit covers the whole chain above, not just this store's records, because the derived
    // stores lose all of it at once.
    const std::int32_t limit = store->IdLimit();
    for (FbxPropertyStore* derived : store->derived_) {
        // The derived store copies what it inherits while its parent link and the records of this
        // store still exist. Afterwards it stands without a parent and is not attached to the
        // grandparent.
        derived->Flatten(limit);
        derived->parent_ = nullptr;
        derived->ChangeShape();
        derived->derivedIndex_ = -1;
    }
    store->derived_.Release();
    for (auto* node = store->records_.First(); node != nullptr; node = RecordMap::Next(node)) {
        ReleaseRecord(node->Value());
    }
    store->records_.Clear();
    if (FbxPropertyStore* parent = store->parent_) {
        // A class template has a derived store per instance: the store knows
        // its place, and the last one fills it.
        FbxDynArray<FbxPropertyStore*>& siblings = parent->derived_;
        const int index = store->derivedIndex_;
        if (index >= 0 && index < siblings.Count() && siblings[index] == store) {
            // With siblings A, B and C, removing A moves C to place 0 and tells it so, and then
            // the last place is dropped. When the store is itself the last one it is written over
            // itself, and the removal still takes the right entry. Order among siblings is not
            // kept.
            siblings[index] = siblings.Last();
            siblings[index]->derivedIndex_ = index;
            siblings.RemoveLast();
        }
        store->parent_ = nullptr;
    }
    store->names_.Release();
    FbxDelete(store);
}

void FbxPropertyStore::Flatten(std::int32_t limit) {
    NoteDeclarationEdit();
    for (std::int32_t id = 0; id < limit; ++id) {
        const FbxPropertyStore* holder = nullptr;
        // Ids that nobody in the chain holds are gaps left by erased or failed properties, or
        // belong to other stores sharing the id block.
        if (NearestRecord(id, &holder) == nullptr) continue;
        const std::uint32_t effective = EffectiveFlags(id);
        FbxPropertyRecord* own = OwnRecord(id, false);
        if (own == nullptr) continue;  // out of memory: this property is lost
        const FbxPropertyStore* definitionHolder = nullptr;
        const FbxPropertyDefinition* definition = NearestDefinition(id, &definitionHolder);
        // A part the store holds itself stays as it is; just parts found in an ancestor are
        // copied.
        if (definition != nullptr && definitionHolder != this) {
            own->definition = BareCopy(*definition);
            if (own->definition != nullptr) own->definition->AddRef();
        }
        const FbxPropertyStore* valueHolder = nullptr;
        const FbxValueSlot* value = NearestValue(id, &valueHolder);
        if (value != nullptr && valueHolder != this) {
            own->value = value->Clone();
            if (own->value != nullptr) own->value->AddRef();
        }
        // The combined flags of the chain are stored with every bit decided here, so losing the
        // parent does not change any of them.
        own->flags = {effective, FbxPropertyFlagSet::kAllBits};
    }
}

FbxPropertyStore* FbxPropertyStore::DerivedStoreAt(int index) const noexcept {
    return index >= 0 && index < derived_.Count() ? derived_[index] : nullptr;
}

FbxObject* FbxPropertyStore::ReferencedOwner() const noexcept {
    return parent_ != nullptr ? parent_->owner_ : nullptr;
}

// ---- Records ----

void FbxPropertyStore::ReleaseRecord(FbxPropertyRecord* record) noexcept {
    if (record == nullptr) return;
    // The record stays in its node: it is left holding nothing.
    const FbxPropertyRecord parts = *record;
    *record = FbxPropertyRecord{};
    // The parts are copied out and the record is cleared before the first release, so a second
    // call on the same record finds nothing to give up.
    if (parts.definition != nullptr) parts.definition->Release();
    if (parts.value != nullptr) parts.value->Release();
    if (parts.link != nullptr) parts.link->Release();
}

FbxPropertyRecord* FbxPropertyStore::FindOwnRecord(std::int32_t id) const {
    // The array of the shape index answers without a search, but it holds addresses of records as
    // they were at one shape. Once the shape has moved on, the map is asked.
    if (shapeIndex_ != nullptr && shapeIndex_->shape == shape_) {
        const FbxDynArray<FbxPropertyRecord*>& byId = shapeIndex_->records;
        return id >= 0 && id < byId.Count() ? byId[id] : nullptr;
    }
    const RecordMap::Node* node = records_.Find(id);
    return node != nullptr ? node->Value() : nullptr;
}

FbxPropertyRecord* FbxPropertyStore::NearestRecord(std::int32_t id,
                                                   const FbxPropertyStore** holder) const {
    // The search starts at this store and goes up, so an own record hides the ancestors' records
    // even when it lacks some parts. On a miss the holder is set to null as well.
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        if (FbxPropertyRecord* record = store->FindOwnRecord(id)) {
            if (holder != nullptr) *holder = store;
            return record;
        }
    }
    if (holder != nullptr) *holder = nullptr;
    return nullptr;
}

template <typename Part>
Part* FbxPropertyStore::NearestPart(std::int32_t id, Part* FbxPropertyRecord::*part,
                                    const FbxPropertyStore** holder) const {
    // Unlike NearestRecord, this passes over records that lack the wanted part. One property can
    // so take its value from this store and its definition from a template two levels up.
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        const FbxPropertyRecord* record = store->FindOwnRecord(id);
        if (record != nullptr && record->*part != nullptr) {
            if (holder != nullptr) *holder = store;
            return record->*part;
        }
    }
    if (holder != nullptr) *holder = nullptr;
    return nullptr;
}

FbxPropertyDefinition* FbxPropertyStore::NearestDefinition(
    std::int32_t id, const FbxPropertyStore** holder) const {
    return NearestPart(id, &FbxPropertyRecord::definition, holder);
}

FbxValueSlot* FbxPropertyStore::NearestValue(std::int32_t id,
                                             const FbxPropertyStore** holder) const {
    return NearestPart(id, &FbxPropertyRecord::value, holder);
}

FbxLinkEntry* FbxPropertyStore::NearestLinkEntry(std::int32_t id,
                                                 const FbxPropertyStore** holder) const {
    return NearestPart(id, &FbxPropertyRecord::link, holder);
}

FbxLinkEntry* FbxPropertyStore::OwnLinkEntry(std::int32_t id) const {
    const FbxPropertyRecord* record = FindOwnRecord(id);
    return record != nullptr ? record->link : nullptr;
}

std::int32_t FbxPropertyStore::NextLinkedId(std::int32_t id) const {
    // Just this store's own records are visited, not inherited ones. The given id itself is left
    // out, so a caller starts with -1 to include the root.
    for (std::int32_t next = OwnNextId(id); next != -1; next = OwnNextId(next)) {
        if (OwnLinkEntry(next) != nullptr) return next;
    }
    return -1;
}

FbxPropertyRecord* FbxPropertyStore::InsertRecord(std::int32_t id, std::int32_t parentId) {
    // An existing record is returned unchanged, and the parent id given is then not used.
    if (FbxPropertyRecord* own = FindOwnRecord(id)) return own;
    FbxPropertyRecord record;
    record.parentId = parentId;
    // The new record names its parent property but has no definition, value or link, so those
    // parts are still inherited.
    RecordMap::Node* node = records_.FindOrInsert(id, record);
    if (node == nullptr) return nullptr;
    ChangeShape();
    return node->Value();
}

FbxPropertyRecord* FbxPropertyStore::OwnRecord(std::int32_t id, bool drop) {
    // Asking for a drop erases the own record, after which the id shows the inherited one again if
    // there is one.
    if (drop) {
        EraseOwnRecord(id);
        return nullptr;
    }
    const FbxPropertyStore* holder = nullptr;
    FbxPropertyRecord* nearest = NearestRecord(id, &holder);
    // An id unknown to the whole chain gives null; an own record is returned as it is. Otherwise
    // an own record is added that copies nothing from the nearest one but the parent id.
    if (nearest == nullptr || holder == this) return nearest;
    return InsertRecord(id, nearest->parentId);
}

void FbxPropertyStore::EraseOwnRecord(std::int32_t id) {
    RecordMap::Node* node = records_.Find(id);
    if (node == nullptr) return;
    // The counter is shared along the chain, so a name index in any store of it becomes outdated,
    // while ChangeShape concerns this store's own shape index.
    if (ids_ != nullptr) ++ids_->changes;
    ChangeShape();
    FbxPropertyRecord* record = node->Value();
    records_.Erase(node);
    ReleaseRecord(record);
}

void FbxPropertyStore::DropIfEmpty(std::int32_t id) {
    // A record without content would add nothing to what the chain says, yet would still make this
    // store look like the holder of the id.
    const FbxPropertyRecord* record = FindOwnRecord(id);
    if (record != nullptr && record->IsEmpty()) EraseOwnRecord(id);
}

// ---- Creation ----

void FbxPropertyStore::IndexName(std::int32_t parentId, FbxPooledText name, std::int32_t id) {
    // The earlier property keeps a name; a key that cannot be stored leaves
    // the index incomplete, so lookups fall back to walking the children.
    if (!names_.Add(parentId, name, id)) namesComplete_ = false;
}

std::int32_t FbxPropertyStore::AddProperty(std::int32_t parentId,
                                           FbxPropertyDefinition* definition,
                                           FbxValueSlot* value, FbxLinkEntry* link,
                                           bool withChildren) {
    // Ids are handed out in rising order and are not reused, so a store can run out of them.
    if (ids_ == nullptr || ids_->nextId == INT32_MAX) return -1;
    // The id is spent even when the insertion below fails, which leaves a gap in the numbering.
    const std::int32_t id = ids_->nextId++;
    FbxPropertyRecord record;
    record.definition = definition;
    record.value = value;
    record.link = link;
    record.parentId = parentId;
    // A new property decides all its flags itself, all clear.
    record.flags = {0, FbxPropertyFlagSet::kAllBits};
    if (records_.FindOrInsert(id, record) == nullptr) return -1;
    ChangeShape();
    // The references are taken after the record is in the map, so a failed insertion leaves the
    // counts as the caller had them.
    if (definition != nullptr) definition->AddRef();
    if (value != nullptr) value->AddRef();
    if (link != nullptr) link->AddRef();
    // An index outside creation that was current stays so with the new name.
    const bool indexCurrent = creationDepth_ == 0 && indexedChanges_ == ids_->changes;
    ++ids_->changes;
    // If the index was built at change count 7, this addition raises the count to 8 and the mark
    // follows it, because the new name is filed just below. Without that step each added property
    // would force a full rebuild.
    if (indexCurrent) indexedChanges_ = ids_->changes;
    if ((creationDepth_ == 1 || indexCurrent) && definition != nullptr) {
        IndexName(parentId, definition->Name(), id);
    }
    // The members of the data type are copied below the new property, which leads back here for
    // each of them. The property stands even if some member could not be added.
    if (withChildren && definition != nullptr && definition->DataType() != nullptr) {
        AddTypeChildren(id, definition->DataType(), 0);
    }
    return id;
}

FbxPropertyDefinition* FbxPropertyStore::BareCopy(const FbxPropertyDefinition& model) {
    return FbxPropertyDefinition::Create(model.Name(), model.OwnKind(), model.DataType());
}

bool FbxPropertyStore::AddTypeChildren(std::int32_t id, const FbxPropertyStore* type,
                                       std::int32_t typeId) {
    // Most data types are a root property alone: nothing below it to walk.
    if (type->parent_ == nullptr && type->records_.Count() <= 1) return true;
    bool complete = true;
    // The type's store serves as the model: each child of the given type property gets a new id in
    // this store, while the type itself is left as it was.
    for (std::int32_t child = type->FirstChild(typeId); child != -1;
         child = type->NextSibling(child)) {
        const FbxPropertyDefinition* model = type->NearestDefinition(child);
        FbxPropertyDefinition* definition = model != nullptr ? BareCopy(*model) : nullptr;
        const FbxValueSlot* modelValue = type->NearestValue(child);
        FbxValueSlot* value = modelValue != nullptr ? modelValue->Clone() : nullptr;
        std::int32_t added = -1;
        // A member whose model has a value must get one too, so a failed copy of the value leaves
        // the member out instead of adding it without a value.
        if (definition != nullptr && (modelValue == nullptr || value != nullptr)) {
            added = AddProperty(id, definition, value, nullptr, true);
        }
        // After a successful addition the record holds both parts and these calls change nothing;
        // after a failure they free them.
        DiscardDefinition(definition);
        DiscardSlot(value);
        if (added == -1) {
            complete = false;
            continue;
        }
        // A link entry belongs to one store and one id, so the member gets an entry of its own and
        // none of the model's connections.
        if (type->NearestLinkEntry(child) != nullptr) {
            FbxPropertyRecord* record = FindOwnRecord(added);
            record->link = FbxLinkEntry::Create(this, added);
            if (record->link != nullptr) {
                record->link->AddRef();
            } else {
                complete = false;
            }
        }
    }
    return complete;
}

std::int32_t FbxPropertyStore::CreateProperty(std::int32_t parentId, const char* name,
                                              FbxPropertyStore* dataType) {
    // The property keeps both the type and the kind the type resolves to; a null type gives kind
    // 0.
    return CreateNamed(parentId, name, KindOfType(dataType), dataType);
}

std::int32_t FbxPropertyStore::CreatePropertyOfKind(std::int32_t parentId, const char* name,
                                                    std::int32_t kind) {
    return CreateNamed(parentId, name, kind, nullptr);
}

std::int32_t FbxPropertyStore::CreateNamed(std::int32_t parentId, const char* name,
                                           std::int32_t kind, FbxPropertyStore* dataType) {
    const FbxPooledText pooled = FbxTextPool::Intern(name);
    if (pooled.IsNull()) return -1;
    // The arena is made with the first property of a template's declaration and serves until
    // EndCreate. Properties made outside such a declaration do without it.
    if (declaresTemplate_ && creationDepth_ == 1 && arena_ == nullptr) {
        // Without an arena each property takes a block of its own.
        arena_ = FbxNew<FbxSlotArena>();
    }
    FbxValueSlot* value = nullptr;
    FbxPropertyDefinition* definition =
        FbxPropertyDefinition::CreateWithValue(pooled, kind, dataType, kind, &value, arena_);
    const std::int32_t id =
        definition != nullptr ? AddProperty(parentId, definition, value, nullptr, true) : -1;
    if (id == -1) {
        // A property that was added holds the only references.
        DiscardDefinition(definition);
        DiscardSlot(value);
    }
    return id;
}

void FbxPropertyStore::BeginCreate(bool forTemplate) {
    // A call inside an open creation changes nothing, neither the names collected so far nor the
    // template mark.
    if (creationDepth_ != 0) return;
    declaresTemplate_ = forTemplate;
    names_.Release();
    // This value stands for no known change count, so FindIndexed will not take the names
    // collected during creation for an index of its own.
    indexedChanges_ = UINT64_MAX;
    // A store that holds only its parent's ids (an object just made from its
    // class template) looks names up in the parent's shape index, and keeps
    // in names_ only the properties added meanwhile.
    creationShared_ =
        parent_ != nullptr && ShapeSource() == parent_ && parent_->CurrentShape() != nullptr;
    if (creationShared_) {
        namesComplete_ = true;
        creationDepth_ = 1;
        return;
    }
    // The names are collected before the depth is raised. If that fails, creation goes on and
    // lookups walk the children instead.
    namesComplete_ = BuildNameIndex();
    if (!namesComplete_) names_.Release();
    creationDepth_ = 1;
}

bool FbxPropertyStore::BuildNameIndex() {
    // The root-most record of the chain speaks for an id: a record is
    // passed over when a store nearer the root holds its id too. The ids of
    // a chain are spread over the whole id block its class template shares
    // with every instance, so nothing here is sized by the largest id.
    FbxDynArray<const FbxPropertyStore*> chain;
    // The sum counts an id once for each store holding it, so it is at least the number of names
    // to file and a single reservation is enough.
    int records = 0;
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        if (!chain.Append(store)) return false;
        records += store->records_.Count();
    }
    if (records > 0 && !names_.Reserve(records)) return false;
    // Place 0 of the chain is this store and the last place is the root-most one. Starting at the
    // far end files a template's names first.
    for (int level = chain.Count() - 1; level >= 0; --level) {
        const RecordMap& map = chain[level]->records_;
        for (const auto* node = map.First(); node != nullptr; node = RecordMap::Next(node)) {
            const std::int32_t id = node->Key();
            if (id < 0) continue;
            bool shadowed = false;
            for (int upper = level + 1; !shadowed && upper < chain.Count(); ++upper) {
                // If this store and its parent both hold id 5, it was already filed from the
                // parent's record, and this store's record is passed over.
                shadowed = chain[upper]->FindOwnRecord(id) != nullptr;
            }
            const FbxPropertyRecord* record = node->Value();
            if (shadowed || record->definition == nullptr) continue;
            if (!names_.Add(record->parentId, record->definition->Name(), id)) return false;
        }
    }
    return true;
}

void FbxPropertyStore::EndCreate() noexcept {
    if (creationDepth_ == 0) return;
    // Cleaning up waits for the outermost level; a call without an open creation does nothing.
    if (--creationDepth_ == 0) {
        // A class template's declaration keeps its names for the promotion
        // that follows; FindIndexed never takes them for its own index.
        if (!declaresTemplate_ || !namesComplete_) names_.Release();
        creationShared_ = false;
        declaresTemplate_ = false;
        FbxDelete(arena_);
        arena_ = nullptr;
    }
}

const FbxPropertyStore::ShapeIndex* FbxPropertyStore::DeclaringFromParent() const {
    // FindChild answers from the parent's index alone: nothing was added
    // since the declaration began and the index holds names.
    if (creationDepth_ != 1 || !creationShared_ || !namesComplete_ || !names_.IsEmpty()) {
        return nullptr;
    }
    // The index is asked for anew each time, because it must match the parent's present shape.
    const ShapeIndex* shape = parent_->CurrentShape();
    return shape != nullptr && !shape->names.IsEmpty() ? shape : nullptr;
}

const std::int32_t* FbxPropertyStore::DeclaredIds(const void* table, int count) const {
    const ShapeIndex* shape = DeclaringFromParent();
    if (shape == nullptr) return nullptr;
    for (const ShapeIndex::DeclaredTable& entry : shape->tables) {
        // A table is recognized by its address and its count together, so its contents must stay
        // the same while the parent's index remembers it.
        if (entry.table == table && entry.count == count) return shape->tableIds.Data() + entry.start;
    }
    return nullptr;
}

bool FbxPropertyStore::CanRememberDeclaredIds() const { return DeclaringFromParent() != nullptr; }

void FbxPropertyStore::RememberDeclaredIds(const void* table, const std::int32_t* ids, int count) {
    // A table already known is not stored twice. What is remembered here lasts until the parent's
    // shape index is next rebuilt, which clears both lists.
    if (count <= 0 || DeclaredIds(table, count) != nullptr) return;
    if (DeclaringFromParent() == nullptr) return;
    // The index is the parent's cache, current for its shape.
    ShapeIndex& shape = *parent_->shapeIndex_;
    // The ids of all tables share one array, and an entry notes where its own begin. With 10 ids
    // held, a table of 3 takes places 10 to 12; if memory runs out on the way, the array is cut
    // back to 10.
    const int start = shape.tableIds.Count();
    for (int i = 0; i < count; ++i) {
        if (!shape.tableIds.Append(ids[i])) {
            while (shape.tableIds.Count() > start) shape.tableIds.RemoveLast();
            return;
        }
    }
    // The last field starts as a mark that no real change count equals, so the table is known but
    // not yet settled.
    if (!shape.tables.Append(ShapeIndex::DeclaredTable{table, count, start, UINT64_MAX})) {
        while (shape.tableIds.Count() > start) shape.tableIds.RemoveLast();
    }
}

bool FbxPropertyStore::HoldsAnyOf(const std::int32_t* ids, int count) const {
    for (const auto* node = records_.First(); node != nullptr; node = RecordMap::Next(node)) {
        // An own record for one of the ids may decide flags or parts differently from the
        // template.
        if (std::find(ids, ids + count, node->Key()) != ids + count) return true;
    }
    return false;
}

bool FbxPropertyStore::DeclaredIdsSettled(const void* table, int count) const {
    const ShapeIndex* shape = DeclaringFromParent();
    if (shape == nullptr) return false;
    for (const ShapeIndex::DeclaredTable& entry : shape->tables) {
        if (entry.table != table || entry.count != count) continue;
        // Two things must hold: no declaration edit anywhere since the table was marked, and no
        // own record here for its ids. A table settled at count 41 stops being settled as soon as
        // the count reads 42.
        return entry.settledAt == DeclarationEdits() &&
               !HoldsAnyOf(shape->tableIds.Data() + entry.start, count);
    }
    return false;
}

void FbxPropertyStore::SettleDeclaredIds(const void* table, int count) {
    // The mark takes the edit count of this moment, so it belongs after the table's declaration is
    // complete; an edit made later undoes it.
    if (DeclaringFromParent() == nullptr) return;
    for (ShapeIndex::DeclaredTable& entry : parent_->shapeIndex_->tables) {
        if (entry.table == table && entry.count == count) entry.settledAt = DeclarationEdits();
    }
}

// ---- Shape index ----

const FbxPropertyStore* FbxPropertyStore::ShapeSource() const {
    // A store without a parent describes its own tree. One directly below such a store can use the
    // parent's index as long as it adds no id of its own. Longer chains get null, and their
    // callers walk the records.
    if (parent_ == nullptr) return this;
    if (parent_->parent_ != nullptr) return nullptr;
    // The answer is kept with the shapes of both stores and worked out again when either has
    // changed, so repeated lookups do not go through the records each time.
    if (sharedAt_ != shape_ || sharedParentAt_ != parent_->shape_) {
        sharesShape_ = true;
        // One id missing from the parent is enough to refuse, since the parent's index could not
        // show that property.
        for (const auto* node = records_.First(); node != nullptr; node = RecordMap::Next(node)) {
            if (parent_->FindOwnRecord(node->Key()) == nullptr) {
                sharesShape_ = false;
                break;
            }
        }
        sharedAt_ = shape_;
        sharedParentAt_ = parent_->shape_;
    }
    return sharesShape_ ? parent_ : nullptr;
}

const FbxPropertyStore::ShapeIndex* FbxPropertyStore::CurrentShape() const {
    if (shapeIndex_ != nullptr && shapeIndex_->shape == shape_) return shapeIndex_;
    if (shapeIndex_ == nullptr) {
        shapeIndex_ = FbxNew<ShapeIndex>();
        if (shapeIndex_ == nullptr) return nullptr;
    }
    ShapeIndex& index = *shapeIndex_;
    // The offered names are set aside first because they were left for this very build. They are
    // used once or dropped.
    FbxPropertyNameTable offered;
    offered.Swap(index.offered);
    index.links.Release();
    index.records.Release();
    index.names.Release();
    index.tables.Release();
    index.tableIds.Release();
    // Stale until complete: a failure below leaves it so.
    index.shape = shape_ - 1;
    const std::int32_t limit = IdLimit();
    // The arrays have one place per id up to the largest in use, so a step in the tree is a plain
    // array access.
    if (limit > 0 && (!index.links.Resize(limit) || !index.records.Resize(limit))) {
        return nullptr;
    }
    for (ShapeLinks& links : index.links) links = {kNoRecord, -1, -1, -1};
    for (FbxPropertyRecord*& record : index.records) record = nullptr;
    int named = 0;
    // Ids in increasing order, so each list of children is in id order.
    for (const auto* node = records_.First(); node != nullptr; node = RecordMap::Next(node)) {
        const std::int32_t id = node->Key();
        if (id < 0) return nullptr;
        FbxPropertyRecord* record = node->Value();
        const std::int32_t parentId = record->parentId;
        // The walks look for children after their parent only.
        if (parentId >= id || parentId < -1) return nullptr;
        // These are addresses inside the map's nodes, which is why adding or erasing a node must
        // be followed by a change of shape.
        index.records[id] = record;
        index.links[id].parentId = parentId;
        // With ids 1 and 2 below 0, and 3 below 1, id 0 gets first child 1 and last child 2, id 1
        // gets next sibling 2 and first child 3. The last child is kept so that appending needs no
        // search.
        if (parentId >= 0) {
            ShapeLinks& parent = index.links[parentId];
            if (parent.firstChild == -1) {
                parent.firstChild = id;
            } else {
                index.links[parent.lastChild].nextSibling = id;
            }
            parent.lastChild = id;
        }
        if (record->definition != nullptr) ++named;
    }
    // Offered keys, each naming a record of its own id, as many as there are
    // named records, are all the records' keys, each borne once: the table
    // the walk below would file.
    const auto ownsKey = [&index, limit](std::int32_t parentId, const char* name,
                                         std::int32_t id) {
        if (id < 0 || id >= limit) return false;
        const FbxPropertyRecord* record = index.records[id];
        return record != nullptr && record->definition != nullptr &&
               record->parentId == parentId && record->definition->Name().Text() == name;
    };
    // The check compares names by their pooled address, which is cheaper than filing them all
    // again. An offer that misses a key or names a wrong id is dropped in favor of the full build.
    if (!offered.IsEmpty() && offered.Count() == named && offered.EveryKey(ownsKey)) {
        index.names.Swap(offered);
    } else {
        if (named > 0 && !index.names.Reserve(named)) return nullptr;
        // By increasing id, so the first bearer of a name keeps it.
        for (std::int32_t id = 0; id < limit; ++id) {
            const FbxPropertyRecord* record = index.records[id];
            if (record == nullptr || record->definition == nullptr) continue;
            if (!index.names.Add(record->parentId, record->definition->Name(), id)) {
                return nullptr;
            }
        }
    }
    // A repeated name is filed once, so the counts show repeats: five named records with two
    // siblings of the same name leave four keys. A record without a definition also makes this
    // false.
    index.distinctNames = named == records_.Count() && index.names.Count() == named;
    // The shape is set last, which is what declares the index usable.
    index.shape = shape_;
    return &index;
}

bool FbxPropertyStore::NamesAreDistinct() const {
    // Just a store without a parent can answer from its own index alone; any other gets false,
    // which here means "not known to be distinct".
    if (parent_ != nullptr) return false;
    const ShapeIndex* shape = CurrentShape();
    return shape != nullptr && shape->distinctNames;
}

const FbxPropertyStore::ShapeIndex* FbxPropertyStore::SharedShape() const {
    const FbxPropertyStore* source = ShapeSource();
    return source != nullptr ? source->CurrentShape() : nullptr;
}

// ---- Tree navigation ----

std::int32_t FbxPropertyStore::OwnNextId(std::int32_t id) const {
    std::int32_t best = -1;
    for (const RecordMap::Node* node = records_.Root(); node != nullptr;) {
        // The descent keeps the smallest key seen so far above the id. With keys 2, 5 and 9 and 5
        // at the top, asking for 4 notes 5, turns left to 2, then right into nothing, and gives 5.
        if (node->Key() > id) {
            best = node->Key();
            node = node->Left();
        } else {
            node = node->Right();
        }
    }
    return best;
}

std::int32_t FbxPropertyStore::NextId(std::int32_t id) const {
    // A negative start is treated as 0, so the root is not returned by this walk.
    if (id < 0) id = 0;
    std::int32_t best = -1;
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        // Each store offers its own next id and the smallest wins. If this store holds 3 and 8 and
        // its parent 1 and 4, the id after 3 is 4.
        const std::int32_t next = store->OwnNextId(id);
        if (next != -1 && (best == -1 || next < best)) best = next;
    }
    return best;
}

std::int32_t FbxPropertyStore::IdLimit() const {
    std::int32_t limit = 0;
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        const RecordMap::Node* node = store->records_.Last();
        // The map is ordered, so its last key is its largest. The limit is one past it: a largest
        // id of 12 gives 13, and a chain without records gives 0.
        if (node != nullptr && node->Key() + 1 > limit) limit = node->Key() + 1;
    }
    return limit;
}

std::int32_t FbxPropertyStore::ParentId(std::int32_t id) const {
    const FbxPropertyRecord* record = NearestRecord(id);
    // The result -1 stands both for a root and for an id the chain does not know.
    return record != nullptr ? record->parentId : -1;
}

std::int32_t FbxPropertyStore::FirstChild(std::int32_t id) const {
    if (id == -1) return -1;
    // With a shared index this is one array access. Otherwise the walk can start right after the
    // id, since children have greater ids than their parent.
    if (const ShapeIndex* shape = SharedShape()) {
        return id >= 0 && id < shape->links.Count() ? shape->links[id].firstChild : -1;
    }
    for (std::int32_t next = NextId(id); next != -1; next = NextId(next)) {
        if (ParentId(next) == id) return next;
    }
    return -1;
}

std::int32_t FbxPropertyStore::NextSibling(std::int32_t id) const {
    if (id == -1) return -1;
    if (const ShapeIndex* shape = SharedShape()) {
        if (id < 0 || id >= shape->links.Count()) return -1;
        const ShapeLinks& links = shape->links[id];
        // An id without a parent, or without a record, has no siblings; other roots are not
        // offered as such.
        return links.parentId >= 0 ? links.nextSibling : -1;
    }
    const std::int32_t parentId = ParentId(id);
    if (parentId == -1) return -1;
    for (std::int32_t next = NextId(id); next != -1; next = NextId(next)) {
        if (ParentId(next) == parentId) return next;
    }
    return -1;
}

bool FbxPropertyStore::IsDescendant(std::int32_t id, std::int32_t ancestor) const {
    // Anything counts as lying below the root, and so does any id when no ancestor is given; the
    // id is not even looked up.
    if (ancestor < 1) return true;
    // A parent is always created before its children, so the ids fall on
    // the way up.
    for (std::int32_t current = id, up = ParentId(id); up != -1 && up < current;
         current = up, up = ParentId(up)) {
        if (up == ancestor) return true;
    }
    return false;
}

bool FbxPropertyStore::IsChildOf(std::int32_t id, std::int32_t parentId) const {
    return ParentId(id) == parentId;
}

std::int32_t FbxPropertyStore::FirstDescendant(std::int32_t id) const {
    for (std::int32_t next = NextId(id); next != -1; next = NextId(next)) {
        // For the root, where the ancestor test accepts every id, the first test leaves out
        // properties that have no parent.
        if (ParentId(next) != -1 && IsDescendant(next, id)) return next;
    }
    return -1;
}

std::int32_t FbxPropertyStore::NextDescendant(std::int32_t id, std::int32_t current) const {
    // The whole subtree is visited in the order of ids, not depth first: a child of the first
    // branch can follow the second branch.
    for (std::int32_t next = NextId(current); next != -1; next = NextId(next)) {
        if (IsDescendant(next, id)) return next;
    }
    return -1;
}

// ---- Lookup by name ----

std::int32_t FbxPropertyStore::FindChild(std::int32_t parentId, const char* name,
                                         const FbxPropertyStore* dataType,
                                         bool caseSensitive) const {
    // The lookup tries the cheapest source first: the parent's index with the names added since,
    // then the names collected during creation, then the shared shape index, then the store's own
    // index. The walk over the children is left for what none of these can settle.
    if (name == nullptr) name = "";
    const ShapeIndex* parentShape =
        creationDepth_ == 1 && creationShared_ ? parent_->CurrentShape() : nullptr;
    if (parentShape != nullptr && namesComplete_ &&
        !(parentShape->names.IsEmpty() && names_.IsEmpty())) {
        // The parent's ids come before those added since the creation began.
        const std::uint32_t textHash = FbxTextPool::HashOf(name);
        std::int32_t id = parentShape->names.Find(parentId, name, textHash);
        if (id == -1) id = names_.Find(parentId, name, textHash);
        if (id == -1) return -1;
        if (dataType == nullptr) return id;
        const FbxPropertyDefinition* definition = NearestDefinition(id);
        // A name borne by a property of another data type does not end the search; control goes on
        // to the walk, which may find a later sibling of the wanted type.
        if (definition != nullptr && definition->DataType() == dataType) return id;
    } else if (creationDepth_ == 1 && namesComplete_ && !names_.IsEmpty()) {
        // While a class declares its properties only exact names are found.
        const std::int32_t id = names_.Find(parentId, name);
        if (id == -1 || dataType == nullptr) return id;
        const FbxPropertyDefinition* definition = NearestDefinition(id);
        if (definition != nullptr && definition->DataType() == dataType) return id;
    }
    if (creationDepth_ == 0 && caseSensitive) {
        if (const ShapeIndex* shape = SharedShape()) {
            const std::int32_t id = shape->names.Find(parentId, name);
            if (id == -1 || dataType == nullptr) return id;
            // Only the first bearer of the name is indexed: the walk looks
            // further for one of the data type.
            const FbxPropertyDefinition* definition = NearestDefinition(id);
            if (definition != nullptr && definition->DataType() == dataType) return id;
        }
    }
    if (creationDepth_ == 0 && caseSensitive) {
        bool answered = false;
        const std::int32_t id = FindIndexed(parentId, name, dataType, &answered);
        // A -1 with the answer mark set is final and spares the walk.
        if (answered) return id;
    }
    // Pooled texts with the same content share one address, so the walk can compare addresses.
    // Ignoring case needs the letters, and then nothing is interned.
    const FbxPooledText pooled = caseSensitive ? FbxTextPool::Intern(name) : FbxPooledText();
    for (std::int32_t child = FirstChild(parentId); child != -1; child = NextSibling(child)) {
        const FbxPropertyDefinition* definition = NearestDefinition(child);
        // Data types are compared by identity, so another type of the same kind does not match.
        if (dataType != nullptr && (definition == nullptr || definition->DataType() != dataType)) {
            continue;
        }
        const FbxPooledText childName =
            definition != nullptr ? definition->Name() : FbxPooledText();
        bool same;
        if (!caseSensitive) {
            same = EqualsNoCase(childName.Text(), name);
        } else if (!pooled.IsNull() && !childName.IsNull()) {
            same = pooled == childName;
        } else {
            // Out of memory for the interned name: compare the texts.
            same = std::strcmp(childName.Text(), name) == 0;
        }
        if (same) return child;
    }
    return -1;
}

std::int32_t FbxPropertyStore::FindIndexed(std::int32_t parentId, const char* name,
                                           const FbxPropertyStore* dataType,
                                           bool* answered) const {
    *answered = false;
    if (ids_ == nullptr) return -1;
    // Any addition or removal along the chain outdates the index unless AddProperty carried its
    // mark forward.
    if (indexedChanges_ != ids_->changes || !namesComplete_) {
        names_.Release();
        indexedChanges_ = UINT64_MAX;
        // For a small tree the walk is good enough. The answer mark stays false, which sends the
        // caller there.
        if (IdLimit() < kIndexedSize) return -1;
        auto* self = const_cast<FbxPropertyStore*>(this);
        namesComplete_ = self->BuildNameIndex();
        if (!namesComplete_) {
            names_.Release();
            return -1;
        }
        indexedChanges_ = ids_->changes;
    }
    // This index is complete and current, so a name not found in it does not exist below that
    // parent.
    const std::int32_t id = names_.Find(parentId, name);
    if (id != -1 && dataType != nullptr) {
        // Only the first bearer of the name is indexed: the walk looks
        // further for one of the data type.
        const FbxPropertyDefinition* definition = NearestDefinition(id);
        // Here -1 comes with the answer mark still false, so it means "look further" and not
        // "absent".
        if (definition == nullptr || definition->DataType() != dataType) return -1;
    }
    *answered = true;
    return id;
}

std::int32_t FbxPropertyStore::FindPath(std::int32_t startId, const char* path,
                                        const FbxPropertyStore* dataType, bool caseSensitive,
                                        const char* separators) const {
    if (path == nullptr) path = "";
    if (separators == nullptr) separators = "";
    std::int32_t current = startId;
    for (;;) {
        const std::size_t length = std::strcspn(path, separators);
        // With separator "|" the path "A|B" first yields "A", looked up without a data type, and
        // then "B", which is the last part and must have the wanted type. Without separators the
        // whole path is one name.
        if (path[length] == '\0') return FindChild(current, path, dataType, caseSensitive);
        // Option and property names are short: their copies stay on the stack.
        char shortSegment[64];
        FbxCharString longSegment;
        const char* segment = shortSegment;
        // The stack buffer takes up to 63 characters and the terminator; a longer part goes into a
        // string, whose failure ends the search with -1.
        if (length < sizeof shortSegment) {
            std::memcpy(shortSegment, path, length);
            shortSegment[length] = '\0';
        } else {
            if (!longSegment.AssignBytes(static_cast<int>(length), path)) return -1;
            segment = longSegment.Text();
        }
        current = FindChild(current, segment, nullptr, caseSensitive);
        if (current == -1) return -1;
        // The step passes one separator, so two in a row, or one at the end, make an empty name
        // that is looked up like any other.
        path += length + 1;
    }
}

// ---- Definition attributes ----

const char* FbxPropertyStore::Name(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    // An unknown id gives an empty text and not null, so the result can be used directly.
    return definition != nullptr ? definition->Name().Text() : "";
}

const char* FbxPropertyStore::Label(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr ? definition->Label().Text() : "";
}

bool FbxPropertyStore::SetLabel(std::int32_t id, const char* text) {
    // The definition nearest in the chain is changed in place and no own copy is made. If it lies
    // in a template, every store that inherits it sees the new label; the user tag and user
    // pointer below behave the same way.
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr) return false;
    const FbxPooledText label = FbxTextPool::Intern(text);
    if (label.IsNull()) return false;
    definition->SetLabel(label);
    return true;
}

std::int32_t FbxPropertyStore::Kind(std::int32_t id) const {
    // The kind is not read from the record but followed through the data types, so it is that of
    // the base type.
    return KindOfDefinition(NearestDefinition(id));
}

FbxPropertyStore* FbxPropertyStore::DataType(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr ? definition->DataType() : nullptr;
}

std::int32_t FbxPropertyStore::UserTag(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr ? definition->UserTag() : 0;
}

bool FbxPropertyStore::SetUserTag(std::int32_t id, std::int32_t tag) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr) return false;
    definition->SetUserTag(tag);
    return true;
}

void* FbxPropertyStore::UserPointer(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr ? definition->UserPointer() : nullptr;
}

bool FbxPropertyStore::SetUserPointer(std::int32_t id, void* pointer) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr) return false;
    definition->SetUserPointer(pointer);
    return true;
}

bool FbxPropertyStore::HasLimit(std::int32_t id, int slot) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr && definition->HasLimit(slot);
}

bool FbxPropertyStore::ReadLimit(std::int32_t id, int slot, void* buffer,
                                 std::int32_t kind) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr && definition->ReadLimit(slot, buffer, kind);
}

bool FbxPropertyStore::WriteLimit(std::int32_t id, int slot, const void* value,
                                  std::int32_t kind) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr) return false;
    NoteDeclarationEdit();
    // The limit is kept in the property's resolved kind, while the last argument tells how the
    // given value is laid out. As with labels, the write reaches the definition shared by the
    // inheriting stores.
    return definition->WriteLimit(slot, KindOfDefinition(definition), value, kind);
}

int FbxPropertyStore::AddEnumValue(std::int32_t id, const char* text) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return -1;
    if (text == nullptr) text = "";
    // A text the definition already has is refused with -1, the same result as for an unknown
    // property or one that is not an enum.
    if (definition->FindEnumText(text) != -1) return -1;
    NoteDeclarationEdit();
    return definition->AppendEnumText(text);
}

void FbxPropertyStore::AddEnumValues(std::int32_t id, const char* const* texts) {
    if (texts == nullptr || *texts == nullptr) return;
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return;
    // A class declares the same texts for every object: when the list begins
    // with exactly these, in order, each would be refused as a repeat.
    const int held = definition->EnumCount();
    // With A, B and C held, the list A, B runs to its end here and nothing is done. The list A, X
    // stops at X, and the whole list is then added text by text: A is refused as a repeat and X is
    // appended.
    int at = 0;
    while (texts[at] != nullptr && at < held &&
           std::strcmp(definition->EnumText(at), texts[at]) == 0) {
        ++at;
    }
    if (texts[at] == nullptr) return;
    for (; *texts != nullptr; ++texts) (void)AddEnumValue(id, *texts);
}

void FbxPropertyStore::AddConstantEnumValues(std::int32_t id, const char* const* texts) {
    if (texts == nullptr || *texts == nullptr) return;
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return;
    if (definition->EnumCount() == 0) {
        // Referring to the table is adding its texts one by one when none
        // repeats (a repeat would be refused).
        int count = 0;
        bool distinct = true;
        // The check for repeats compares every pair of texts, so it is done the first time and
        // skipped while the table keeps its slot. The count is needed in both cases.
        if (KnownDistinct(texts)) {
            while (texts[count] != nullptr) ++count;
        } else {
            for (; texts[count] != nullptr && distinct; ++count) {
                for (int i = 0; i < count; ++i) {
                    if (std::strcmp(texts[i], texts[count]) == 0) distinct = false;
                }
            }
            if (distinct) NoteDistinct(texts);
        }
        // The table is referred to, not copied, so it must end with a null and last as long as the
        // definition.
        if (distinct && definition->ReferEnumTexts(texts, count)) {
            NoteDeclarationEdit();
            return;
        }
    }
    // Texts with a repeat, and definitions that already hold texts, take the ordinary way, where
    // each text is checked by itself.
    AddEnumValues(id, texts);
}

bool FbxPropertyStore::InsertEnumValue(std::int32_t id, int index, const char* text) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return false;
    // A constant table is turned into a list of the definition's own before the insertion.
    FbxCharStringList* texts = definition->MakeEnumTexts();
    if (texts == nullptr) return false;
    if (index < 0) index = 0;
    NoteDeclarationEdit();
    // The positions from the insertion on shift by one, so the search index would point at the
    // wrong texts.
    definition->ForgetEnumIndex();
    return texts->InsertAt(index, text, 0) != -1;
}

bool FbxPropertyStore::SetEnumValue(std::int32_t id, int index, const char* text) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return false;
    // Unlike insertion, which raises a negative index to 0, replacing and removing refuse an index
    // outside the list.
    if (index < 0 || index >= definition->EnumCount()) return false;
    // This is null when the copy of a constant table failed; the result below is then false and
    // the texts are unchanged.
    FbxCharStringList* texts = definition->EditableEnumTexts();
    NoteDeclarationEdit();
    definition->ForgetEnumIndex();
    return texts != nullptr && texts->SetTextAt(index, text);
}

bool FbxPropertyStore::RemoveEnumValue(std::int32_t id, int index) {
    FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr || KindOfDefinition(definition) != FbxValueKind::kEnum) return false;
    if (index < 0 || index >= definition->EnumCount()) return false;
    FbxCharStringList* texts = definition->EditableEnumTexts();
    NoteDeclarationEdit();
    // Later texts move down by one place, so the positions in the index no longer fit.
    definition->ForgetEnumIndex();
    return texts != nullptr && texts->RemoveAt(index);
}

int FbxPropertyStore::EnumCount(std::int32_t id) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    return definition != nullptr ? definition->EnumCount() : 0;
}

const char* FbxPropertyStore::EnumValue(std::int32_t id, int index) const {
    const FbxPropertyDefinition* definition = NearestDefinition(id);
    if (definition == nullptr) return "";
    // The results differ by cause: an empty text for an unknown property, null for one that is not
    // an enum or for an index out of range. Callers must be ready for null.
    if (KindOfDefinition(definition) != FbxValueKind::kEnum) return nullptr;
    return index >= 0 && index < definition->EnumCount() ? definition->EnumText(index) : nullptr;
}

// ---- Values ----

bool FbxPropertyStore::ReadValue(std::int32_t id, void* buffer, std::int32_t kind) const {
    const FbxValueSlot* value = NearestValue(id);
    return value != nullptr && value->ReadAs(buffer, kind);
}

bool FbxPropertyStore::WriteValue(std::int32_t id, const void* value, std::int32_t kind,
                                  bool checkEqual) {
    // Say a template holds 5 and an object inherits it. Writing 5 stores nothing and returns
    // false; writing 7 gives the object its own value and returns true; writing 5 after that drops
    // the own value, so the template decides again, and returns true. The result thus tells
    // whether something was written or given back.
    if (checkEqual && FbxValueKind::SizeOf(kind) != 0) {
        // The value compared with: the inherited one, or, over an own value,
        // the parent chain's. A store without parent writing over its own
        // value compares nothing and needs no room to convert into.
        const FbxPropertyStore* holder = nullptr;
        const FbxValueSlot* nearest = NearestValue(id, &holder);
        const FbxValueSlot* compared = nullptr;
        bool inherited = false;
        if (nearest != nullptr && holder != this) {
            compared = nearest;
            inherited = true;
        } else if (parent_ != nullptr) {
            // Over an own value the comparison is with what would show if the own value were
            // dropped.
            compared = parent_->NearestValue(id);
        }
        if (compared != nullptr) {
            bool equal;
            if (compared->Kind() == kind && kind != FbxValueKind::kReference) {
                // A value read as its own kind is an exact copy: compare the
                // held value itself.
                equal = FbxValueKind::ValuesEqual(compared->Storage(), value, kind);
            } else {
                const FbxScratchValue temporary(kind);
                if (temporary.Get() == nullptr) return false;
                // A value that cannot be read as the given kind counts as different, so the write
                // goes ahead.
                equal = compared->ReadAs(temporary.Get(), kind) &&
                        FbxValueKind::ValuesEqual(temporary.Get(), value, kind);
            }
            // Equal to the inherited value: nothing to store. Equal to the
            // parent chain's over an own value: inherit it again.
            if (equal && inherited) return false;
            if (equal) {
                OverrideValue(id, kOverrideGiveBack);
                return true;
            }
        }
    }
    // Taking gives the store a copy of the inherited slot when it has none of its own, so the
    // write does not reach the ancestor. A property without any value in the chain cannot be
    // written.
    FbxValueSlot* own = OverrideValue(id, kOverrideTake);
    return own != nullptr && own->WriteFrom(value, kind);
}

bool FbxPropertyStore::ReadDefaultValue(std::int32_t id, void* buffer,
                                        std::int32_t kind) const {
    const FbxValueSlot* rootMost = nullptr;
    for (const FbxPropertyStore* store = this; store != nullptr; store = store->parent_) {
        const FbxPropertyRecord* record = store->FindOwnRecord(id);
        // Each value found further up replaces the one before, so the last one left is that of the
        // store nearest the root. An own value counts as the default just when no ancestor has
        // one.
        if (record != nullptr && record->value != nullptr) rootMost = record->value;
    }
    return rootMost != nullptr && rootMost->ReadAs(buffer, kind);
}

int FbxPropertyStore::ValueInheritance(std::int32_t id, bool throughReferences) const {
    const FbxPropertyStore* holder = nullptr;
    // The result is 0 for an own value and 1 for an inherited or absent one.
    if (NearestValue(id, &holder) == nullptr) return 1;
    if (holder == this) return 0;
    if (!throughReferences) return 1;
    // Through references an inherited value counts as own when its holder overrides another. Where
    // C derives from B and B from A, C gets 0 if both B and A hold a value, and 1 if A alone does.
    return holder->parent_ != nullptr && holder->parent_->NearestValue(id) != nullptr ? 0 : 1;
}

bool FbxPropertyStore::ChooseValueSource(std::int32_t id, int source) {
    if (source != 0 && source != 1) return false;
    OverrideValue(id, source == 0 ? kOverrideTake : kOverrideGiveBack);
    const FbxPropertyStore* holder = nullptr;
    const bool inherited = NearestValue(id, &holder) != nullptr && holder != this;
    // The result is checked afterwards, because the change may not take place: without a value in
    // an ancestor the own one is kept, and asking to inherit then returns false.
    return inherited == (source == 1);
}

// ---- Overrides ----

// Mode 0 gives the store its own copy of the part (made by `copy`) when the
// nearest one lies in an ancestor; modes 1 and 2 release the own part (mode 1
// only when an ancestor holds one) and drop the record once it is empty.
template <typename Part, typename Copy>
Part* FbxPropertyStore::OverridePart(std::int32_t id, OverrideMode mode,
                                     Part* FbxPropertyRecord::*part, Copy copy) {
    if (mode == kOverrideTake) {
        const FbxPropertyStore* holder = nullptr;
        Part* nearest = NearestPart(id, part, &holder);
        // An own part is returned as it is, so taking twice does not copy twice.
        if (nearest == nullptr || holder == this) return nearest;
        FbxPropertyRecord* own = OwnRecord(id, false);
        if (own == nullptr) return nullptr;
        Part* made = copy(*nearest);
        if (made == nullptr) {
            // The record may have been added just for this part, so it must not stay behind empty
            // and hide nothing but itself.
            DropIfEmpty(id);
            return nullptr;
        }
        made->AddRef();
        own->*part = made;
        return made;
    }
    if (mode == kOverrideGiveBack &&
        (parent_ == nullptr || parent_->NearestPart(id, part, nullptr) == nullptr)) {
        return nullptr;
    }
    FbxPropertyRecord* own = FindOwnRecord(id);
    if (own != nullptr && own->*part != nullptr) {
        (own->*part)->Release();
        own->*part = nullptr;
        DropIfEmpty(id);
    }
    return nullptr;
}

FbxValueSlot* FbxPropertyStore::OverrideValue(std::int32_t id, OverrideMode mode) {
    // The copy starts with the inherited content and kind, so a later write is converted to the
    // kind the property already has.
    return OverridePart(id, mode, &FbxPropertyRecord::value,
                        [](const FbxValueSlot& value) { return value.Clone(); });
}

FbxPropertyDefinition* FbxPropertyStore::OverrideDefinition(std::int32_t id, OverrideMode mode) {
    // The own copy carries the name and the type only.
    return OverridePart(id, mode, &FbxPropertyRecord::definition,
                        [](const FbxPropertyDefinition& model) { return BareCopy(model); });
}

FbxPropertyFlagSet* FbxPropertyStore::OverrideFlags(std::int32_t id, OverrideMode mode) {
    if (parent_ == nullptr) NoteDeclarationEdit();
    if (mode == kOverrideTake) {
        const FbxPropertyStore* holder = nullptr;
        FbxPropertyRecord* nearest = NearestRecord(id, &holder);
        if (nearest == nullptr) return nullptr;
        if (holder == this) return &nearest->flags;
        FbxPropertyRecord* own = OwnRecord(id, false);
        if (own == nullptr) return nullptr;
        // A record made just now decides no flags; the caller sets the bits it wants in the mask
        // and the rest go on coming from the parent.
        own->flags = {};
        return &own->flags;
    }
    if (mode == kOverrideGiveBack && (parent_ == nullptr || parent_->NearestRecord(id) == nullptr)) {
        return nullptr;
    }
    if (FbxPropertyRecord* own = FindOwnRecord(id)) {
        // Clearing the flags alone keeps the record while it still holds another part.
        own->flags = {};
        DropIfEmpty(id);
    }
    return nullptr;
}

// ---- Flags ----

std::uint32_t FbxPropertyStore::EffectiveFlags(std::int32_t id) const {
    const FbxPropertyRecord* record = NearestRecord(id);
    if (record == nullptr) return 0;
    const FbxPropertyFlagSet flags = record->flags;
    if (parent_ == nullptr) return flags.values;
    // The mask marks the bits this record decides; the others come from above. If the parent gives
    // 0110 and the record has mask 0011 and values 0001, the parent keeps 0100 and the result is
    // 0101. A store without a parent has nobody to ask and returns its values as they are.
    return (parent_->EffectiveFlags(id) & ~flags.mask) | flags.values;
}

namespace {

void ApplyFlagChange(FbxPropertyFlagSet& flags, std::uint32_t bits, bool on) noexcept {
    // The bit is marked as decided for switching off as well; otherwise a set bit of the parent
    // would show through.
    flags.mask |= bits;
    if (on) {
        flags.values |= bits;
    } else {
        flags.values &= ~bits;
    }
}

}  // namespace

bool FbxPropertyStore::ChangeFlag(std::int32_t id, std::uint32_t bits, bool on, bool check) {
    // Flags of a store without a parent are what others inherit, so the change counts as a
    // declaration edit; an object's own flags do not.
    if (parent_ == nullptr) NoteDeclarationEdit();
    if (check) {
        const FbxPropertyStore* holder = nullptr;
        FbxPropertyRecord* nearest = NearestRecord(id, &holder);
        if (nearest != nullptr && holder == this) {
            ApplyFlagChange(nearest->flags, bits, on);
            const FbxPropertyRecord* above =
                parent_ != nullptr ? parent_->NearestRecord(id) : nullptr;
            // The two values need to agree just in the changed bits. With bits 100, values 110
            // above and 101 here, the difference 011 misses the bit, so the parent can decide it.
            if (above != nullptr && ((above->flags.values ^ nearest->flags.values) & bits) == 0) {
                // The parent chain says the same: let it decide these bits.
                nearest->flags.mask &= ~bits;
                // Once no bit is decided here the flags are given back, which may erase the
                // record, so it is not touched after this.
                if (nearest->flags.mask == 0) OverrideFlags(id, kOverrideGiveBack);
            }
            return true;
        }
        if (nearest != nullptr) {
            const std::uint32_t state = nearest->flags.values & bits;
            // All the bits must already be in the wanted state. Switching on 11 where 01 is
            // inherited does not match, and the store gets a record of its own.
            if (state == (on ? bits : 0)) return true;
        }
    }
    FbxPropertyFlagSet* own = OverrideFlags(id, kOverrideTake);
    if (own == nullptr) return false;
    ApplyFlagChange(*own, bits, on);
    return true;
}

int FbxPropertyStore::FlagInheritance(std::uint32_t bits, bool throughReferences,
                                      std::int32_t id) const {
    const FbxPropertyStore* holder = nullptr;
    const FbxPropertyRecord* nearest = NearestRecord(id, &holder);
    if (nearest == nullptr) return 1;
    // Without following references, the flag is own when this store's record decides at least one
    // of the bits.
    if (!throughReferences) return holder == this && (bits & nearest->flags.mask) != 0 ? 0 : 1;
    bool seen = false;
    for (const FbxPropertyStore* store = holder; store != nullptr; store = store->parent_) {
        const FbxPropertyRecord* record = store->NearestRecord(id);
        if (record == nullptr) break;
        if ((bits & record->flags.mask) != 0) {
            // Through references it is enough that the walk met a deciding record before this one:
            // the nearer one then overrides what lies further up.
            if (store == this || seen) return 0;
            seen = true;
        }
    }
    return 1;
}

// The walk of FlagInheritance for every bit at once: a bit is own from the
// first store on that decides it when that store is this one or one above
// decided it before.
std::uint32_t FbxPropertyStore::OwnFlagBits(std::uint32_t bits, std::int32_t id) const {
    const FbxPropertyStore* holder = nullptr;
    if (NearestRecord(id, &holder) == nullptr) return 0;
    std::uint32_t own = 0;
    std::uint32_t seen = 0;
    for (const FbxPropertyStore* store = holder; store != nullptr; store = store->parent_) {
        const FbxPropertyRecord* record = store->NearestRecord(id);
        if (record == nullptr) break;
        const std::uint32_t decided = bits & record->flags.mask;
        // For bits 11, suppose the first store, an ancestor, decides 01 and the next one decides
        // 11. The first step adds nothing and notes 01 as seen; the second adds 11 limited to the
        // seen 01. The result is 01.
        own |= decided & (store == this ? ~0u : seen);
        seen |= decided;
    }
    return own;
}

bool FbxPropertyStore::SetFlagInheritance(int mode, std::uint32_t bits, std::int32_t id) {
    if (parent_ == nullptr) NoteDeclarationEdit();
    if (mode == 0) {
        if (OverrideFlags(id, kOverrideTake) == nullptr) return false;
        const FbxPropertyRecord* above = parent_ != nullptr ? parent_->NearestRecord(id) : nullptr;
        // Mode 0 makes the bits own and starts them from the values above, so it fails when no
        // ancestor has the property.
        if (above == nullptr) return false;
        FbxPropertyRecord* own = FindOwnRecord(id);
        own->flags.values = above->flags.values | (own->flags.values & ~bits);
        // From here on, changes to these bits in the parent no longer reach this store.
        own->flags.mask |= bits;
        return true;
    }
    if (mode == 1) {
        const FbxPropertyStore* holder = nullptr;
        FbxPropertyRecord* nearest = NearestRecord(id, &holder);
        if (nearest == nullptr) return false;
        if (holder == this) {
            // Mode 1 leaves the decision to the parent. If the nearest record is an ancestor's,
            // the bits are inherited already and that record is left alone.
            nearest->flags.mask &= ~bits;
            if (nearest->flags.mask == 0) OverrideFlags(id, kOverrideGiveBack);
        }
        return true;
    }
    return false;
}

// ---- Connections ----

bool FbxPropertyStore::Link(std::int32_t id, FbxPropertyStore* sourceStore,
                            std::int32_t sourceId, std::int32_t type) {
    if (sourceStore == nullptr) return false;
    // Both ends need a record in their own store, because a link entry is made for one store and
    // one id. An inherited record cannot carry the connection of a single object.
    FbxPropertyRecord* destination = OwnRecord(id, false);
    if (destination == nullptr) return false;
    FbxPropertyRecord* source = sourceStore->OwnRecord(sourceId, false);
    bool ready = source != nullptr;
    // An entry already there is used again, so one property can take part in several connections.
    if (ready && destination->link == nullptr) {
        destination->link = FbxLinkEntry::Create(this, id);
        if (destination->link != nullptr) destination->link->AddRef();
        ready = destination->link != nullptr;
    }
    if (ready && source->link == nullptr) {
        source->link = FbxLinkEntry::Create(sourceStore, sourceId);
        if (source->link != nullptr) source->link->AddRef();
        ready = source->link != nullptr;
    }
    if (!ready) {
        // Records that were added just for this connection are removed again, while those holding
        // any part stay.
        DropIfEmpty(id);
        if (source != nullptr) sourceStore->DropIfEmpty(sourceId);
        return false;
    }
    return FbxLinkPoint::Connect(&source->link->Point(), nullptr, &destination->link->Point(),
                                 nullptr, type);
}

bool FbxPropertyStore::Unlink(std::int32_t id, FbxPropertyStore* sourceStore,
                              std::int32_t sourceId) {
    if (sourceStore == nullptr) return false;
    // Just entries of the two stores themselves are looked at; a connection held by an ancestor is
    // neither found nor undone here.
    FbxLinkEntry* destination = OwnLinkEntry(id);
    FbxLinkEntry* source = sourceStore->OwnLinkEntry(sourceId);
    if (destination == nullptr || source == nullptr) return false;
    return FbxLinkPoint::Disconnect(&source->Point(), &destination->Point());
}

bool FbxPropertyStore::HasLink(std::int32_t id, const FbxPropertyStore* sourceStore,
                               std::int32_t sourceId) const {
    if (sourceStore == nullptr) return false;
    FbxLinkEntry* destination = OwnLinkEntry(id);
    FbxLinkEntry* source = sourceStore->OwnLinkEntry(sourceId);
    if (destination == nullptr || source == nullptr) return false;
    // Both ends list the link; the shorter list answers sooner (a document
    // lists every member, a member few destinations).
    const FbxLinkPoint& to = destination->Point();
    const FbxLinkPoint& from = source->Point();
    // Equal counts ask the destination's end; since both ends know the link, the choice affects
    // the time and not the answer.
    return from.DestinationCount() < to.SourceCount() ? from.HasDestination(&to)
                                                       : to.HasSource(&from);
}

// ---- Templates and removal ----

bool FbxPropertyStore::PromoteToTemplate() {
    FbxPropertyStore* target = parent_;
    // A store without a parent has no template to fill. Otherwise its definitions, values and
    // flags move to the parent, and this store inherits them from then on.
    if (target == nullptr) return false;
    NoteDeclarationEdit();
    // The template's definitions change: its shape index goes.
    target->ChangeShape();
    // The template takes about as many records as this store holds.
    const bool reserved = target->records_.Reserve(records_.Count());
    if (reserved && MovesWhole(*target)) {
        // The names are offered before the move, while the template's records and the names
        // collected in this store can still be put together.
        OfferNames(target);
        // Every record moves over whole into room already taken: the map
        // empties at once instead of one rebalanced erasure per record.
        for (RecordMap::Node* node = records_.First(); node != nullptr;
             node = RecordMap::Next(node)) {
            FbxPropertyRecord* own = node->Value();
            RecordMap::Node* moved = target->records_.FindOrInsert(node->Key(), *own);
            // If an insertion fails in the middle, the other way takes over. Records already moved
            // are empty here by then and are just dropped.
            if (moved == nullptr) return PromoteRest(target);
            // A store without a parent returns its flag values without looking at the mask, so
            // values that were never decided must not come along.
            if (own->flags.mask == 0) moved->Value()->flags = {};
            *own = FbxPropertyRecord{};
        }
        // The references went over with the copied records, so the nodes go without releasing
        // anything.
        records_.Clear();
        if (ids_ != nullptr) ++ids_->changes;
        ChangeShape();
        return true;
    }
    names_.Release();
    return PromoteRest(target);
}

void FbxPropertyStore::OfferNames(FbxPropertyStore* target) {
    // The names need an index object in the template to wait in; without one they are dropped and
    // the next build files them itself.
    bool complete = !names_.IsEmpty() && namesComplete_ && target->shapeIndex_ != nullptr;
    for (const auto* node = target->records_.First(); complete && node != nullptr;
         node = RecordMap::Next(node)) {
        const FbxPropertyRecord* record = node->Value();
        if (record->definition == nullptr) continue;
        // Names the template already had are added, so the offer can cover all of its records and
        // not just the new ones. CurrentShape checks the offer before using it.
        complete = names_.Add(record->parentId, record->definition->Name(), node->Key());
    }
    if (complete) target->shapeIndex_->offered.Swap(names_);
    names_.Release();
}

bool FbxPropertyStore::MovesWhole(const FbxPropertyStore& target) const {
    if (target.parent_ != nullptr) return false;
    for (const RecordMap::Node* node = records_.First(); node != nullptr;
         node = RecordMap::Next(node)) {
        // A link entry is tied to the store it was made for, so one linked record rules out the
        // whole move; so does an id the template already has, where the parts must be merged.
        if (node->Value()->link != nullptr || target.FindOwnRecord(node->Key()) != nullptr) {
            return false;
        }
    }
    return true;
}

bool FbxPropertyStore::PromoteRest(FbxPropertyStore* target) {
    bool complete = true;
    // Only ids this store holds have anything to move: for the others the
    // nearest record already is the template's. Each step erases at most the
    // record it moves, and erasing a node leaves the others where they are.
    RecordMap::Node* next = nullptr;
    for (RecordMap::Node* node = records_.First(); node != nullptr; node = next) {
        // The following node is fetched first, because the current one may be erased in this step.
        next = RecordMap::Next(node);
        const std::int32_t id = node->Key();
        FbxPropertyRecord* own = node->Value();
        if (own->link == nullptr && target->parent_ == nullptr &&
            target->FindOwnRecord(id) == nullptr) {
            // A property the builder declared: its whole record moves over,
            // which is what taking each part into a new template record and
            // giving it back here would leave.
            RecordMap::Node* moved = target->records_.FindOrInsert(id, *own);
            if (moved == nullptr) {
                complete = false;
                continue;
            }
            // Flags this record does not decide were never taken over.
            if (own->flags.mask == 0) moved->Value()->flags = {};
            // The parts changed hands with the copy: the node left behind
            // holds nothing.
            *own = FbxPropertyRecord{};
            records_.Erase(node);
            if (ids_ != nullptr) ++ids_->changes;
            ChangeShape();
            continue;
        }
        // If the template's chain knows the id, the template gets its own record for it; if not,
        // one is inserted with the same parent property.
        FbxPropertyRecord* record = target->OwnRecord(id, false);
        if (record == nullptr) record = target->InsertRecord(id, own->parentId);
        if (record == nullptr) {
            complete = false;
            continue;
        }
        // A part this store does not hold stays the template's: a record kept
        // here only for a connection must not wipe the template's parts.
        if (own->definition != nullptr) {
            // The new reference is taken before the old one is released, so the definition
            // survives even if both records hold the same one. The value below is treated alike.
            own->definition->AddRef();
            if (record->definition != nullptr) record->definition->Release();
            record->definition = own->definition;
        }
        if (own->value != nullptr) {
            own->value->AddRef();
            if (record->value != nullptr) record->value->Release();
            record->value = own->value;
        }
        // Flags this store does not decide leave the template's flags as they are.
        if (own->flags.mask != 0) record->flags = own->flags;
        // Giving back works now because the template holds each part that was moved, so these
        // calls release this store's references. They must come after the template took its own. A
        // record with a link stays for that link; others are dropped once empty.
        OverrideDefinition(id, kOverrideGiveBack);
        OverrideValue(id, kOverrideGiveBack);
        OverrideFlags(id, kOverrideGiveBack);
    }
    return complete;
}

bool FbxPropertyStore::EraseProperty(FbxPropertyStore* store, std::int32_t id) {
    if (store == nullptr || id == -1) return false;
    // Erasing the root takes the whole store with it, so the caller's pointer is no longer valid
    // after a true result.
    if (id == 0) {
        Destroy(store);
        return true;
    }
    // An id held just by an ancestor is refused. Erasing an own record removes that record alone,
    // not those of its children, and an inherited one with the same id shows again.
    if (store->FindOwnRecord(id) == nullptr) return false;
    store->EraseOwnRecord(id);
    return true;
}

}  // namespace rezida
