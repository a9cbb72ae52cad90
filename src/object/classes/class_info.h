// The record that describes one registered object class. A class is referred
// to everywhere by a pointer to its record (its class id); null stands for no
// class, and every operation below accepts it.
#pragma once

#include <atomic>

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxObject;
class FbxObjectManager;
class FbxPropertyStore;

// Makes an object of a class: allocates it through the memory hooks, runs its
// constructor with the manager and the name, initialises its properties with
// FbxObject::InitStorage (from the clone source when given) and sets object
// flag 0x1. It neither stores the class id in the object nor connects nor
// registers it; FbxObjectManager::MakeObject does that. Null on failure.
using FbxObjectAllocator = FbxObject* (*)(FbxObjectManager* manager, const char* name,
                                          FbxObject* cloneSource);

class FbxClassInfo {
public:
    // A new record through the memory hooks; null type name and subtype
    // become "". Null when memory runs out.
    static FbxClassInfo* Create(const char* className, FbxClassInfo* parent,
                                FbxObjectAllocator allocator, const char* typeName,
                                const char* subtype);
    // Deletes the record a class id variable holds and nulls the variable.
    // The class template must have been released by the last object's tear
    // down; a record is only deleted once no object of the class lives.
    static void Delete(FbxClassInfo*& classId) noexcept;
    static void ResetHandle(FbxClassInfo*& classId) noexcept { classId = nullptr; }

    static const char* Name(const FbxClassInfo* classId) noexcept;
    static FbxClassInfo* Parent(const FbxClassInfo* classId) noexcept;
    // True when the class is `other` or `other` is one of its ancestors.
    static bool DerivesFrom(const FbxClassInfo* classId, const FbxClassInfo* other) noexcept;
    // The own FBX type name; with `inherit`, an empty own name is replaced by
    // the first non-empty one up the parent chain.
    static const char* TypeName(const FbxClassInfo* classId, bool inherit) noexcept;
    static const char* SubtypeName(const FbxClassInfo* classId) noexcept;
    // The own prefix of written object names, or the nearest ancestor's when
    // the own one is empty.
    static const char* NamePrefix(const FbxClassInfo* classId) noexcept;
    static void SetNamePrefix(FbxClassInfo* classId, const char* text);
    static bool SetTypeName(FbxClassInfo* classId, const char* text);
    static bool SetSubtype(FbxClassInfo* classId, const char* text);
    static bool SetAllocator(FbxClassInfo* classId, FbxObjectAllocator allocator) noexcept;
    static FbxObjectAllocator Allocator(const FbxClassInfo* classId) noexcept;

    // The class template: the property store holding the class's declared
    // properties and defaults (its root property is id 0). Null until the
    // first object of the class builds it and again after the last is torn
    // down.
    static FbxPropertyStore* TemplateHandle(const FbxClassInfo* classId) noexcept;
    static void SetTemplateHandle(FbxClassInfo* classId, FbxPropertyStore* store) noexcept;

    // Objects of the class that have initialised their properties and are
    // not yet torn down; the first two return the new value.
    static int CountInstance(FbxClassInfo* classId) noexcept;
    static int UncountInstance(FbxClassInfo* classId) noexcept;
    static int InstanceCount(const FbxClassInfo* classId) noexcept;
    // Live objects whose class is this one or derives from it, kept up by
    // the objects along their class's parent chain (step +1 or -1). While
    // it is 0, no list anywhere holds an object of the class, so a search
    // for one can end before it starts.
    static void CountLiveObject(FbxClassInfo* classId, int step) noexcept;
    static bool HasLiveObjects(const FbxClassInfo* classId) noexcept;

    static bool Equals(const FbxClassInfo* a, const FbxClassInfo* b) noexcept { return a == b; }
    static bool Differs(const FbxClassInfo* a, const FbxClassInfo* b) noexcept { return a != b; }

    // The keys of the two process-wide indexes.
    const char* ClassName() const noexcept { return className_; }
    const char* OwnTypeName() const noexcept { return typeName_; }
    const char* OwnSubtype() const noexcept { return subtype_; }

    FbxClassInfo(const FbxClassInfo&) = delete;
    FbxClassInfo& operator=(const FbxClassInfo&) = delete;

private:
    template <typename T, typename... Args>
    friend T* FbxNew(Args&&... args);
    template <typename T>
    friend void FbxDelete(T* object);
    FbxClassInfo() = default;
    ~FbxClassInfo() = default;

    // The three texts given to Create sit in the record's own block, after
    // the record: the first manager makes about a hundred records, each with
    // one allocation. A type name or subtype set later lives in the strings
    // below.
    const char* className_ = "";
    FbxClassInfo* parent_ = nullptr;
    FbxObjectAllocator allocator_ = nullptr;
    const char* typeName_ = "";
    const char* subtype_ = "";
    FbxCharString typeNameSet_;
    FbxCharString subtypeSet_;
    FbxCharString namePrefix_;
    FbxPropertyStore* templateStore_ = nullptr;
    int instanceCount_ = 0;
    // Objects of the process may be made on several threads, each with
    // its own manager.
    std::atomic<int> liveObjects_{0};
};

}  // namespace rezida
