/*
 * Stores the entries of binding tables and operators and finds them by the text of either side.
 * The base class owns its entries through an array of pointers: AddNewEntry makes them,
 * ClearEntries destroys them, and CopyFromPeer swaps in a fully built set of copies. Searches run
 * in entry order, so among duplicates the earliest entry wins. The derived table adds its
 * descriptive properties in fixed slots, which its accessors read by index.
 */
#include "shading/implementations/binding_table.h"

#include <cstring>
#include <iterator>

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using K = FbxValueKind;

// The leading number is the slot in properties_ that the header's accessors index, so a row cannot
// be moved or renumbered without changing them too.
constexpr FbxPropertyRow kTableRows[] = {
    {0, "TargetName", "KString", K::kKString},
    {1, "TargetType", "KString", K::kKString},
    {2, "CodeAbsoluteURL", "XRefUrl", K::kKString},
    {3, "CodeRelativeURL", "XRefUrl", K::kKString},
    {4, "CodeTAG", "KString", K::kKString, {0, 0, 0, "shader"}},
    {5, "DescAbsoluteURL", "XRefUrl", K::kKString},
    {6, "DescRelativeURL", "XRefUrl", K::kKString},
    {7, "DescTAG", "KString", K::kKString, {0, 0, 0, "shader"}},
};
// Adding a row without raising kPropertyCount, or the reverse, stops the build here.
static_assert(std::size(kTableRows) == FbxBindingTable::kPropertyCount);
static_assert(FbxRowsFollowSlots(kTableRows));

}  // namespace

// An operator entry left with this source kind gives no value, because EvaluateEntry accepts only
// the property, operator and constant kinds.
FbxBindingEntry::FbxBindingEntry()
    : sourceKind_(FbxBindingEntryKind::kUnknown), destinationKind_(FbxBindingEntryKind::kUnknown) {}

// Any name is accepted, without a check against FbxBindingEntryKind; the texts are not touched.
void FbxBindingEntry::SetEntryKind(const char* kind, bool sourceSide) {
    (sourceSide ? sourceKind_ : destinationKind_) = FbxCharString(kind);
}

const char* FbxBindingEntry::EntryKind(bool sourceSide) const noexcept {
    return sourceSide ? sourceKind_.Text() : destinationKind_.Text();
}

void FbxBindingEntry::SetSideText(bool sourceSide, const char* text) {
    if (sourceSide) {
        SetSource(text);
    } else {
        SetDestination(text);
    }
}

// ---- FbxBindingTableBase ----

FbxBindingTableBase::~FbxBindingTableBase() { ClearEntries(); }

FbxClassInfo* FbxBindingTableBase::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BindingTableBase);
}

FbxClassInfo* FbxBindingTableBase::ClassIdOf() const { return StaticClassId(); }

FbxBindingTableBase* FbxBindingTableBase::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBindingTableBase>(manager, name);
}

// Pointers obtained earlier from EntryAt, AddNewEntry or the searches dangle after this.
void FbxBindingTableBase::ClearEntries() noexcept { entries_.DeleteAll(); }

FbxObject& FbxBindingTableBase::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* table = dynamic_cast<const FbxBindingTableBase*>(&other);
    if (table == nullptr) return *this;
    // The object's own part is copied before the entries are tried, so it has been taken over even
    // when the entries later run out of memory.
    FbxObject::CopyFromPeer(other);
    // The copies are made whole before the old entries go, so running out of
    // memory halfway leaves the table as it was.
    FbxDynArray<FbxBindingEntry*> copies;
    // Room for all copies is reserved up front, which is why the result of Append below can be
    // ignored.
    if (!copies.Reserve(table->EntryCount())) return *this;
    for (const FbxBindingEntry* entry : table->entries_) {
        FbxBindingEntry* copy = FbxNew<FbxBindingEntry>(*entry);
        if (copy == nullptr) {
            // The array holds plain pointers, so the copies made so far must be deleted
            // explicitly.
            copies.DeleteAll();
            return *this;
        }
        // The entry's copy constructor takes the user pointer along; it belongs to whoever set it
        // on the other table, so the copy drops it.
        copy->SetUserData(nullptr);
        (void)copies.Append(copy);
    }
    // The old entries are destroyed before the swap, because the local array would not delete them
    // when it goes out of scope.
    ClearEntries();
    entries_.Swap(copies);
    return *this;
}

FbxBindingEntry* FbxBindingTableBase::EntryAt(int index) const noexcept {
    // With 3 entries, indices 0 to 2 are valid, and -1 and 3 both give null.
    if (index < 0 || index >= entries_.Count()) return nullptr;
    return entries_[index];
}

FbxBindingEntry* FbxBindingTableBase::AddNewEntry() {
    FbxBindingEntry* entry = FbxNew<FbxBindingEntry>();
    if (entry == nullptr) return nullptr;
    if (!entries_.Append(entry)) {
        // The array did not take the entry, so nothing else would free it.
        FbxDelete(entry);
        return nullptr;
    }
    return entry;
}

FbxBindingEntry* FbxBindingTableBase::FindEntryBySource(const char* text) const {
    if (text == nullptr) return nullptr;
    for (FbxBindingEntry* entry : entries_) {
        if (std::strcmp(entry->Source(), text) == 0) return entry;
    }
    return nullptr;
}

FbxBindingEntry* FbxBindingTableBase::FindEntryByDestination(const char* text) const {
    // Null is turned away first because strcmp needs a real string. Operators look up their
    // operands through this search, so a second entry with the same destination is never used by
    // them.
    if (text == nullptr) return nullptr;
    for (FbxBindingEntry* entry : entries_) {
        if (std::strcmp(entry->Destination(), text) == 0) return entry;
    }
    return nullptr;
}

// ---- FbxBindingTable ----

FbxClassInfo* FbxBindingTable::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BindingTable);
}

FbxClassInfo* FbxBindingTable::ClassIdOf() const { return StaticClassId(); }

FbxBindingTable* FbxBindingTable::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBindingTable>(manager, name);
}

FbxBindingTable* FbxBindingTable::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBindingTable>(container, name);
}

void FbxBindingTable::BuildProperties(bool forceSet) {
    FbxBindingTableBase::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kTableRows, properties_, forceSet);
}

}  // namespace rezida
