#include "object/classes/class_registry.h"

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"

namespace rezida {
namespace {

// Class names, byte-wise and case-sensitive.
struct NameOrder {
    int operator()(const FbxClassInfo* a, const char* name) const noexcept {
        return a->ClassName().CompareText(name);
    }
    int operator()(const FbxClassInfo* a, const FbxClassInfo* b) const noexcept {
        return (*this)(a, b->ClassName().Text());
    }
};

// The type name, then the subtype, both byte-wise and case-sensitive.
struct TypeOrder {
    int operator()(const FbxClassInfo* a, const FbxTextPairView& pair) const noexcept {
        const int order = a->OwnTypeName().CompareText(pair.first);
        return order != 0 ? order : a->OwnSubtype().CompareText(pair.second);
    }
    int operator()(const FbxClassInfo* a, const FbxClassInfo* b) const noexcept {
        return (*this)(a, FbxTextPairView{b->OwnTypeName().Text(), b->OwnSubtype().Text()});
    }
};

struct Registry {
    FbxOrderedSet<FbxClassInfo*, NameOrder> byName;
    FbxOrderedSet<FbxClassInfo*, TypeOrder> byType;
    // Every record the registry owns, in the order it received them: the
    // order decides which record answers for a shared (type, subtype) pair.
    FbxDynArray<FbxClassInfo*> owned;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

void IndexByType(FbxClassInfo* record) {
    if (record->OwnTypeName().IsBlank()) return;
    // A taken pair keeps its first record; a failed insertion leaves the
    // class reachable by name only.
    TheRegistry().byType.FindOrInsert(record);
}

}  // namespace

bool FbxClassRegistry::Adopt(FbxClassInfo* record) {
    if (record == nullptr) return false;
    Registry& registry = TheRegistry();
    if (!registry.owned.Append(record)) {
        FbxClassInfo::Delete(record);
        return false;
    }
    registry.byName.FindOrInsert(record);
    IndexByType(record);
    return true;
}

bool FbxClassRegistry::RegisterExisting(FbxClassInfo* record) {
    if (record == nullptr) return false;
    Registry& registry = TheRegistry();
    if (!registry.owned.Append(record)) return false;
    const auto result = registry.byName.FindOrInsert(record);
    if (!result.inserted) {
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
    if (auto* node = registry.byName.Find(record->ClassName().Text());
        node != nullptr && node->Key() == record) {
        registry.byName.Erase(node);
    }
    const FbxTextPairView pair{record->OwnTypeName().Text(), record->OwnSubtype().Text()};
    bool wasIndexed = false;
    if (auto* node = registry.byType.Find(pair); node != nullptr && node->Key() == record) {
        registry.byType.Erase(node);
        wasIndexed = true;
    }
    registry.owned.RemoveAt(position);
    if (wasIndexed) {
        // The next record of the pair, in registration order, answers now.
        for (FbxClassInfo* other : registry.owned) {
            if (TypeOrder{}(other, pair) == 0) {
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
    const auto* node = TheRegistry().byName.Find(className != nullptr ? className : "");
    return node != nullptr ? node->Key() : nullptr;
}

FbxClassInfo* FbxClassRegistry::FindByType(const char* typeName, const char* subtype) {
    const FbxTextPairView pair{typeName != nullptr ? typeName : "",
                               subtype != nullptr ? subtype : ""};
    const auto* node = TheRegistry().byType.Find(pair);
    return node != nullptr ? node->Key() : nullptr;
}

FbxClassInfo* FbxClassRegistry::Next(const FbxClassInfo* record) {
    const auto& byName = TheRegistry().byName;
    if (record == nullptr) {
        const auto* first = byName.First();
        return first != nullptr ? first->Key() : nullptr;
    }
    const auto* node = byName.Find(record->ClassName().Text());
    if (node == nullptr) return nullptr;
    const auto* next = byName.Next(node);
    return next != nullptr ? next->Key() : nullptr;
}

int FbxClassRegistry::Count() noexcept { return TheRegistry().byName.Count(); }

int FbxClassRegistry::TypeIndexCount() noexcept { return TheRegistry().byType.Count(); }

}  // namespace rezida
