// Data types: a named type of a value kind ("Lcl Translation" is a type of
// kind 14, three doubles). Each type is a property store whose root property
// carries the type's name and either a kind (a base type) or the type it
// derives from. The first object manager registers the 112 built-in types;
// readers find types by name and register the names they meet.
#pragma once

#include <cstdint>

#include "object/properties/property_ref.h"

namespace rezida {

class FbxPropertyStore;

// A handle {type store, 0}; the undefined type is the invalid handle.
// Handles are plain values: copying or releasing one touches no store.
class FbxValueType {
public:
    constexpr FbxValueType() noexcept = default;
    // A new, unregistered type of the kind; the undefined type when memory
    // runs out.
    FbxValueType(const char* name, std::int32_t kind);
    // A new, unregistered type deriving from a base type.
    static FbxValueType FromBase(const char* name, const FbxValueType& base);
    static constexpr FbxValueType InitInvalid() noexcept { return {}; }
    // The handle of a type store (its root property).
    static FbxValueType OfStore(FbxPropertyStore* store) noexcept;

    void CopyFrom(const FbxValueType& other) noexcept { *this = other; }
    void Release() noexcept {}
    bool IsValid() const noexcept { return store_ != nullptr && id_ != -1; }
    FbxPropertyStore* Store() const noexcept { return store_; }
    std::int32_t Id() const noexcept { return id_; }
    // The type's root property.
    FbxPropertyRef AsProperty() const noexcept { return {store_, id_}; }
    friend bool operator==(const FbxValueType& a, const FbxValueType& b) noexcept {
        return a.store_ == b.store_ && a.id_ == b.id_;
    }

    // 0 for the undefined type.
    std::int32_t KindOf() const;
    const char* NameText() const;
    // Destroys the type's store; the handle becomes the undefined type.
    void Destroy();

    // The registered type of kinds 1 to 23; the undefined type otherwise.
    static FbxValueType ForKind(std::int32_t kind);
    // The type name file writers put for the type.
    const char* FileTypeName() const;

private:
    FbxPropertyStore* store_ = nullptr;
    std::int32_t id_ = -1;
};

// The process-wide registered types, in registration order, with an index by
// name that ignores letter case. The object manager offers these as its
// AddValueType, AddBuiltInValueTypes, ValueTypeByName, ValueTypeCount,
// ValueTypeAt and ForgetValueTypes.
class FbxValueTypeRegistry {
public:
    // A new type; registered only when no registered type (or alias) has the
    // name. A known name gives a fresh unregistered type of that name.
    static FbxValueType Add(const char* name, std::int32_t kind);
    // The 112 built-in types; run by the first object manager.
    static void AddBuiltIns();
    // The registered type of that name (case-insensitive), else the type of
    // a legacy alias ("double", "Vector3D", ...), else the undefined type.
    static FbxValueType ByName(const char* name);
    static int Count() noexcept;
    // The caller keeps the index below the count.
    static FbxValueType At(int index) noexcept;
    // Destroys every registered type's store, in registration order, and
    // forgets them all; run by the last object manager.
    static void Forget() noexcept;
};

}  // namespace rezida
