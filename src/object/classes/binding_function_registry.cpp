#include "object/classes/binding_function_registry.h"

#include <cstring>

#include "foundation/containers/ordered_map.h"

namespace rezida {
namespace {

// Names compare as unsigned bytes up to their terminating zero (strcmp's
// order), so case matters.
struct NameOrder {
    int operator()(const char* a, const char* b) const noexcept { return std::strcmp(a, b); }
};

// Keys are the makers' own name texts, borrowed for the life of the process.
using Registry = FbxOrderedMap<const char*, const FbxOperatorFunctionMaker*, NameOrder>;

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

bool FbxBindingFunctionRegistry::Insert(const FbxOperatorFunctionMaker* maker) {
    if (maker == nullptr || maker->Name() == nullptr) return false;
    const Registry::InsertResult result = TheRegistry().FindOrInsert(maker->Name(), maker);
    return result.inserted;
}

const FbxOperatorFunctionMaker* FbxBindingFunctionRegistry::Find(const char* name) {
    if (name == nullptr) return nullptr;
    const Registry::Node* node = TheRegistry().Find(name);
    return node != nullptr ? node->Value() : nullptr;
}

void FbxBindingFunctionRegistry::Remove(const FbxOperatorFunctionMaker* maker) {
    if (maker == nullptr || maker->Name() == nullptr) return;
    (void)TheRegistry().EraseKey(maker->Name());
}

int FbxBindingFunctionRegistry::Count() { return TheRegistry().Count(); }

}  // namespace rezida
