// Event types: every kind of event object gets a small integer id from its
// name, given out on first use, by which emitters route events to the
// handlers registered for that type.
#pragma once

#include <cstdint>

#include "foundation/containers/ordered_map.h"
#include "object/messages/event_emitter.h"

namespace rezida {

// Numbers names from 2 on, in the order they are first asked for; a name
// keeps its id for the life of the registry.
class FbxEventTypeRegistry {
public:
    FbxEventTypeRegistry() noexcept = default;
    FbxEventTypeRegistry(const FbxEventTypeRegistry&) = delete;
    FbxEventTypeRegistry& operator=(const FbxEventTypeRegistry&) = delete;

    // The id of the name (null reads as ""), the next one for a new name; 0
    // when a new name cannot be stored (the id is not used up then).
    std::int32_t IdFor(const char* name);
    int Count() const noexcept { return ids_.Count(); }
    // Forgets every name; the numbering goes on where it was, so that an old
    // id is never given to another name, and the event classes ask for their
    // ids again.
    void Clear() noexcept {
        ids_.Clear();
        ++generation_;
    }
    // Changes with every Clear.
    std::uint32_t Generation() const noexcept { return generation_; }

    // The process-wide registry behind FbxEventRecord::TypeIdForName. It
    // lives until the process ends; object managers do not reset it. Not
    // guarded: it is used on the thread that drives the managers.
    static FbxEventTypeRegistry& Global() noexcept;

private:
    FbxTextMap<std::int32_t> ids_;
    std::int32_t nextId_ = 2;
    std::uint32_t generation_ = 0;
};

// Base of the event classes with a type name of their own: Derived provides
// `static constexpr const char* kTypeName`. The id is asked once and kept by
// the class (0 until then, and again after a failed request) for as long as
// the process-wide registry keeps its names.
template <typename Derived>
class FbxTypedEvent : public FbxEventRecord {
public:
    static int StaticTypeId() {
        static int id = 0;
        static std::uint32_t generation = 0;
        const std::uint32_t current = FbxEventTypeRegistry::Global().Generation();
        if (id == 0 || generation != current) {
            id = FbxEventRecord::TypeIdForName(Derived::kTypeName);
            generation = current;
        }
        return id;
    }
    int TypeId() const override { return StaticTypeId(); }
    const char* TypeName() const override { return Derived::kTypeName; }
};

}  // namespace rezida
