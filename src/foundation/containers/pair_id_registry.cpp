/*
 * Numbers text pairs by searching an ordered map and storing the counter's next value under a pair
 * not found there.
 */
#include "foundation/containers/pair_id_registry.h"

namespace rezida {

namespace {

constinit FbxPairIdRegistry globalRegistry;

}  // namespace

std::int32_t FbxPairIdRegistry::IdFor(const char* text, const char* name) {
    const FbxTextPairView key{text, name};
    if (const auto* node = ids_.Find(key)) return node->Value();
    // INT32_MAX itself is never handed out, so the increment below cannot overflow; known pairs
    // have already returned.
    if (nextId_ == INT32_MAX) return 0;
    const auto inserted = ids_.FindOrInsert(key, nextId_);
    if (inserted.node == nullptr) return 0;
    return nextId_++;
}

FbxPairId FbxPairIdRegistry::GlobalIdFor(const char* text, const char* name) {
    return FbxPairId(globalRegistry.IdFor(text, name));
}

FbxPairIdRegistry& FbxPairIdRegistry::Global() noexcept { return globalRegistry; }

}  // namespace rezida
