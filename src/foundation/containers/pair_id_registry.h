// A numbering of (text, name) pairs: each distinct pair gets the next id, for
// good. The shading bindings give every UV channel name a stable id through
// the process-wide instance.
#pragma once

#include <cstdint>

#include "foundation/containers/ordered_map.h"

namespace rezida {

// An id handed out by FbxPairIdRegistry; 0 is no id.
class FbxPairId {
public:
    constexpr FbxPairId() noexcept = default;
    constexpr explicit FbxPairId(std::int32_t value) noexcept : value_(value) {}

    constexpr std::int32_t Value() const noexcept { return value_; }
    friend constexpr bool operator==(FbxPairId a, FbxPairId b) noexcept = default;

private:
    std::int32_t value_ = 0;
};

class FbxPairIdRegistry {
public:
    constexpr FbxPairIdRegistry() noexcept = default;
    FbxPairIdRegistry(const FbxPairIdRegistry&) = delete;
    FbxPairIdRegistry& operator=(const FbxPairIdRegistry&) = delete;

    // The id of the pair; a pair met for the first time takes the next id,
    // starting from 1. Null texts read as empty. 0 when a new pair cannot be
    // stored (out of memory, or every id used up); the id is not consumed.
    std::int32_t IdFor(const char* text, const char* name);
    // IdFor on the process-wide instance.
    static FbxPairId GlobalIdFor(const char* text, const char* name);

    // Forgets every pair; the numbering goes on where it was, so an id is
    // never given to two pairs.
    void Clear() noexcept { ids_.Clear(); }
    int Count() const noexcept { return ids_.Count(); }

    // The process-wide instance: it exists before any code runs and is
    // cleared when the process ends. Not guarded.
    static FbxPairIdRegistry& Global() noexcept;

private:
    // Ordered by the name, then by the text.
    FbxTextPairMap<std::int32_t> ids_;
    std::int32_t nextId_ = 1;
};

}  // namespace rezida
