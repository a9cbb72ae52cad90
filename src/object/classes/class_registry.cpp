#include "object/classes/class_registry.h"

#include <cstring>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"  // FbxTextPairView

namespace rezida {
namespace {

// Byte-wise and case-sensitive, a null text as the empty one: -1, 0 or 1.
int CompareBytes(const char* text, const char* other) noexcept {
    const int order = std::strcmp(text, other != nullptr ? other : "");
    return (order > 0) - (order < 0);
}

// Class names.
int CompareName(const FbxClassInfo* a, const char* const& name) noexcept {
    return CompareBytes(a->ClassName(), name);
}

// The type name, then the subtype.
int ComparePair(const FbxClassInfo* a, const FbxTextPairView& pair) noexcept {
    const int order = CompareBytes(a->OwnTypeName(), pair.first);
    return order != 0 ? order : CompareBytes(a->OwnSubtype(), pair.second);
}

FbxTextPairView PairOf(const FbxClassInfo* record) noexcept {
    return {record->OwnTypeName(), record->OwnSubtype()};
}

// An index of records sorted by a key that no two of them share: a sorted
// array searched by halves. The first manager registers about a hundred
// classes at once; an array takes them in a handful of allocations where a
// tree would take one per class.
template <typename Key, int (*Compare)(const FbxClassInfo*, const Key&)>
class SortedIndex {
public:
    // The first position whose record is not below the key.
    int LowerBound(const Key& key) const noexcept {
        int low = 0, high = records_.Count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (Compare(records_[middle], key) < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }
    // The position of the record of that key; -1 when none has it.
    int Find(const Key& key) const noexcept {
        const int at = LowerBound(key);
        return at < records_.Count() && Compare(records_[at], key) == 0 ? at : -1;
    }
    // False when the key is taken (the record stays out) or memory runs out.
    // A `guess` at the position is checked against its neighbours: when they
    // enclose the key it is the place, and the search is spared.
    bool Insert(FbxClassInfo* record, const Key& key, int guess = -1) {
        int at = guess;
        if (!Encloses(guess, key)) {
            at = LowerBound(key);
            if (at < records_.Count() && Compare(records_[at], key) == 0) return false;
        }
        if (records_.Capacity() == 0 && !records_.Reserve(kFirstCapacity)) return false;
        return records_.InsertAt(at, record) >= 0;
    }
    // Whether the key lies strictly between the records around the position.
    bool Encloses(int position, const Key& key) const noexcept {
        if (position < 0 || position > records_.Count()) return false;
        return (position == 0 || Compare(records_[position - 1], key) < 0) &&
               (position == records_.Count() || Compare(records_[position], key) > 0);
    }
    void EraseAt(int position) noexcept { (void)records_.RemoveAt(position); }
    FbxClassInfo* At(int position) const noexcept { return records_[position]; }
    int Count() const noexcept { return records_.Count(); }
    void Clear() noexcept { records_.Release(); }

private:
    // Room for the built-in classes and a few run-time ones.
    static constexpr int kFirstCapacity = 128;
    FbxDynArray<FbxClassInfo*> records_;
};

struct Registry {
    SortedIndex<const char*, &CompareName> byName;
    SortedIndex<FbxTextPairView, &ComparePair> byType;
    // Every record the registry owns, in the order it received them: the
    // order decides which record answers for a shared (type, subtype) pair.
    FbxDynArray<FbxClassInfo*> owned;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// True when the record entered the index.
bool IndexByType(FbxClassInfo* record, int guess = -1) {
    if (record->OwnTypeName()[0] == '\0') return false;
    // A taken pair keeps its first record; a failed insertion leaves the
    // class reachable by name only.
    return TheRegistry().byType.Insert(record, PairOf(record), guess);
}

bool Own(Registry& registry, FbxClassInfo* record) {
    if (registry.owned.Capacity() == 0 && !registry.owned.Reserve(128)) return false;
    return registry.owned.Append(record);
}

}  // namespace

bool FbxClassRegistry::Adopt(FbxClassInfo* record) {
    Placement unguessed;
    return Adopt(record, unguessed);
}

bool FbxClassRegistry::Adopt(FbxClassInfo* record, Placement& placement) {
    placement.named = false;
    placement.typed = false;
    if (record == nullptr) return false;
    Registry& registry = TheRegistry();
    if (!Own(registry, record)) {
        FbxClassInfo::Delete(record);
        return false;
    }
    placement.named = registry.byName.Insert(record, record->ClassName(), placement.byName);
    placement.typed = IndexByType(record, placement.byType);
    return true;
}

bool FbxClassRegistry::RegisterExisting(FbxClassInfo* record) {
    if (record == nullptr) return false;
    Registry& registry = TheRegistry();
    if (!Own(registry, record)) return false;
    if (!registry.byName.Insert(record, record->ClassName())) {
        registry.owned.RemoveLast();
        return false;
    }
    IndexByType(record);
    return true;
}

void FbxClassRegistry::Remove(FbxClassInfo* record) {
    if (record == nullptr) return;
    Registry& registry = TheRegistry();
    int position = -1;
    for (int i = 0; i < registry.owned.Count(); ++i) {
        if (registry.owned[i] == record) {
            position = i;
            break;
        }
    }
    if (position < 0) return;
    if (const int at = registry.byName.Find(record->ClassName());
        at >= 0 && registry.byName.At(at) == record) {
        registry.byName.EraseAt(at);
    }
    const FbxTextPairView pair = PairOf(record);
    bool wasIndexed = false;
    if (const int at = registry.byType.Find(pair); at >= 0 && registry.byType.At(at) == record) {
        registry.byType.EraseAt(at);
        wasIndexed = true;
    }
    registry.owned.RemoveAt(position);
    if (wasIndexed) {
        // The next record of the pair, in registration order, answers now.
        for (FbxClassInfo* other : registry.owned) {
            if (ComparePair(other, pair) == 0) {
                IndexByType(other);
                break;
            }
        }
    }
    FbxClassInfo::Delete(record);
}

void FbxClassRegistry::Clear() noexcept {
    Registry& registry = TheRegistry();
    registry.byType.Clear();
    registry.byName.Clear();
    for (FbxClassInfo* record : registry.owned) FbxClassInfo::Delete(record);
    registry.owned.Release();
}

FbxClassInfo* FbxClassRegistry::FindByName(const char* className) {
    const auto& byName = TheRegistry().byName;
    const int at = byName.Find(className != nullptr ? className : "");
    return at >= 0 ? byName.At(at) : nullptr;
}

FbxClassInfo* FbxClassRegistry::FindByType(const char* typeName, const char* subtype) {
    const FbxTextPairView pair{typeName != nullptr ? typeName : "",
                               subtype != nullptr ? subtype : ""};
    const auto& byType = TheRegistry().byType;
    const int at = byType.Find(pair);
    return at >= 0 ? byType.At(at) : nullptr;
}

FbxClassInfo* FbxClassRegistry::Next(const FbxClassInfo* record) {
    const auto& byName = TheRegistry().byName;
    int next = 0;
    if (record != nullptr) {
        const int at = byName.Find(record->ClassName());
        if (at < 0) return nullptr;
        next = at + 1;
    }
    return next < byName.Count() ? byName.At(next) : nullptr;
}

int FbxClassRegistry::Count() noexcept { return TheRegistry().byName.Count(); }

int FbxClassRegistry::TypeIndexCount() noexcept { return TheRegistry().byType.Count(); }

}  // namespace rezida
