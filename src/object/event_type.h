// Event types: every kind of event object gets a small integer id from its
// name, given out on first use, by which emitters route events to the
// handlers registered for that type.
#pragma once

#include <cstdint>

#include "foundation/ordered_map.h"
#include "object/event_emitter.h"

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
    // Forgets every name; the numbering goes on where it was, so that an id
    // cached by an event class is never given to another name.
    void Clear() noexcept { ids_.Clear(); }

    // The process-wide registry behind FbxEventRecord::TypeIdForName. It
    // lives until the process ends; object managers do not reset it. Not
    // guarded: it is used on the thread that drives the managers.
    static FbxEventTypeRegistry& Global() noexcept;

private:
    FbxTextMap<std::int32_t> ids_;
    std::int32_t nextId_ = 2;
};

// Base of the event classes with a type name of their own: Derived provides
// `static constexpr const char* kTypeName`. The id is asked once per process
// and kept by the class (0 until then, and again after a failed request).
template <typename Derived>
class FbxTypedEvent : public FbxEventRecord {
public:
    static int StaticTypeId() {
        static int id = 0;
        if (id == 0) id = FbxEventRecord::TypeIdForName(Derived::kTypeName);
        return id;
    }
    int TypeId() const override { return StaticTypeId(); }
    const char* TypeName() const override { return Derived::kTypeName; }
};

}  // namespace rezida
