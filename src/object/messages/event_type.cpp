/*
 * Gives event names their ids from one shared registry, looking a name up before numbering it.
 */
#include "object/messages/event_type.h"

#include <climits>

namespace rezida {

std::int32_t FbxEventTypeRegistry::IdFor(const char* name) {
    if (name == nullptr) name = "";
    if (const auto* node = ids_.Find(name)) return node->Value();
    // Stopping here keeps the increment below from overflowing; INT32_MAX itself is never given
    // out.
    if (nextId_ == INT32_MAX) return 0;
    if (ids_.FindOrInsert(name, nextId_).node == nullptr) return 0;
    return nextId_++;
}

FbxEventTypeRegistry& FbxEventTypeRegistry::Global() noexcept {
    static FbxEventTypeRegistry registry;
    return registry;
}

int FbxEventRecord::TypeIdForName(const char* name) {
    return FbxEventTypeRegistry::Global().IdFor(name);
}

}  // namespace rezida
