/*
 * Builds and serves the records by which object classes are known. Create lays a record and its
 * three texts into one memory block, and the accessors then take the record pointer and answer
 * null with an empty text, a null pointer, false or zero. Queries about ancestry, type name and
 * name prefix walk the parent pointers, so a parent must outlive its children's use of it. Two
 * counts are kept apart: one for the class alone, one that also takes in derived classes.
 */
#include "object/classes/class_info.h"

#include <cstring>
#include <new>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

// Measures the texts first, so that a single allocation holds everything. For "FbxNull",
// "NodeAttribute" and "Null" the texts add 8 + 14 + 5 = 27 bytes, terminators included, to the
// size of the record.
FbxClassInfo* FbxClassInfo::Create(const char* className, FbxClassInfo* parent,
                                   FbxObjectAllocator allocator, const char* typeName,
                                   const char* subtype) {
    const char* const texts[] = {className != nullptr ? className : "",
                                 typeName != nullptr ? typeName : "",
                                 subtype != nullptr ? subtype : ""};
    std::size_t lengths[3];
    std::size_t bytes = sizeof(FbxClassInfo);
    for (int i = 0; i < 3; ++i) {
        lengths[i] = std::strlen(texts[i]);
        bytes += lengths[i] + 1;
    }
    // Released by FbxDelete, which returns the whole block to the hooks.
    void* block = FbxMemoryHooks::Allocate(bytes);
    if (block == nullptr) return nullptr;
    auto* record = ::new (block) FbxClassInfo();
    // The texts start right behind the record; characters need no alignment, so no padding is
    // counted.
    char* at = reinterpret_cast<char*>(record + 1);
    const char** const fields[] = {&record->className_, &record->typeName_, &record->subtype_};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(at, texts[i], lengths[i] + 1);
        *fields[i] = at;
        at += lengths[i] + 1;
    }
    record->parent_ = parent;
    record->allocator_ = allocator;
    return record;
}

void FbxClassInfo::Delete(FbxClassInfo*& classId) noexcept {
    FbxDelete(classId);
    classId = nullptr;
}

const char* FbxClassInfo::Name(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->className_ : "";
}

FbxClassInfo* FbxClassInfo::Parent(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->parent_ : nullptr;
}

bool FbxClassInfo::DerivesFrom(const FbxClassInfo* classId, const FbxClassInfo* other) noexcept {
    if (other == nullptr) return false;
    for (const FbxClassInfo* c = classId; c != nullptr; c = c->parent_) {
        if (c == other) return true;
    }
    return false;
}

const char* FbxClassInfo::TypeName(const FbxClassInfo* classId, bool inherit) noexcept {
    if (classId == nullptr) return "";
    if (!inherit) return classId->typeName_;
    // The walk ends at the root at the latest, so the result may still be empty. FbxMarker,
    // registered without a type name, answers "NodeAttribute" from its parent.
    const FbxClassInfo* c = classId;
    while (c->typeName_[0] == '\0' && c->parent_ != nullptr) c = c->parent_;
    return c->typeName_;
}

const char* FbxClassInfo::SubtypeName(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->subtype_ : "";
}

const char* FbxClassInfo::NamePrefix(const FbxClassInfo* classId) noexcept {
    for (const FbxClassInfo* c = classId; c != nullptr; c = c->parent_) {
        if (!c->namePrefix_.IsBlank()) return c->namePrefix_.Text();
    }
    return "";
}

void FbxClassInfo::SetNamePrefix(FbxClassInfo* classId, const char* text) {
    if (classId != nullptr) classId->namePrefix_.AssignText(text);
}

bool FbxClassInfo::SetTypeName(FbxClassInfo* classId, const char* text) {
    if (classId == nullptr || !classId->typeNameSet_.AssignText(text)) return false;
    // The field points into the string object, so it is taken afresh after each assignment. The
    // text from Create stays unused in the block until the record is deleted.
    classId->typeName_ = classId->typeNameSet_.IsBlank() ? "" : classId->typeNameSet_.Text();
    return true;
}

bool FbxClassInfo::SetSubtype(FbxClassInfo* classId, const char* text) {
    if (classId == nullptr || !classId->subtypeSet_.AssignText(text)) return false;
    classId->subtype_ = classId->subtypeSet_.IsBlank() ? "" : classId->subtypeSet_.Text();
    return true;
}

bool FbxClassInfo::SetAllocator(FbxClassInfo* classId, FbxObjectAllocator allocator) noexcept {
    if (classId == nullptr) return false;
    classId->allocator_ = allocator;
    return true;
}

FbxObjectAllocator FbxClassInfo::Allocator(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->allocator_ : nullptr;
}

FbxPropertyStore* FbxClassInfo::TemplateHandle(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->templateStore_ : nullptr;
}

void FbxClassInfo::SetTemplateHandle(FbxClassInfo* classId, FbxPropertyStore* store) noexcept {
    if (classId != nullptr) classId->templateStore_ = store;
}

// Touches this record only; the parents' instance counts stay as they are, unlike in
// CountLiveObject.
int FbxClassInfo::CountInstance(FbxClassInfo* classId) noexcept {
    return classId != nullptr ? ++classId->instanceCount_ : 0;
}

int FbxClassInfo::UncountInstance(FbxClassInfo* classId) noexcept {
    return classId != nullptr ? --classId->instanceCount_ : 0;
}

int FbxClassInfo::InstanceCount(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->instanceCount_ : 0;
}

void FbxClassInfo::CountLiveObject(FbxClassInfo* classId, int step) noexcept {
    // One FbxMesh steps six records: its own and those of FbxGeometry, FbxGeometryBase,
    // FbxLayerContainer, FbxNodeAttribute and FbxObject. Callers must pair each +1 with a -1 on
    // the same class.
    for (FbxClassInfo* record = classId; record != nullptr; record = record->parent_) {
        // Relaxed order keeps the number exact across threads but publishes no other data with it.
        record->liveObjects_.fetch_add(step, std::memory_order_relaxed);
    }
}

bool FbxClassInfo::HasLiveObjects(const FbxClassInfo* classId) noexcept {
    return classId != nullptr && classId->liveObjects_.load(std::memory_order_relaxed) > 0;
}

}  // namespace rezida
