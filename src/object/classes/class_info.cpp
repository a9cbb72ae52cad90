#include "object/classes/class_info.h"

#include <new>

#include "foundation/memory/memory_hooks.h"

namespace rezida {

FbxClassInfo* FbxClassInfo::Create(const char* className, FbxClassInfo* parent,
                                   FbxObjectAllocator allocator, const char* typeName,
                                   const char* subtype) {
    auto* record = FbxNew<FbxClassInfo>();
    if (record == nullptr) return nullptr;
    // A name that cannot be stored would register the class under another
    // key than asked for; give up instead.
    if (!record->className_.AssignText(className) || !record->typeName_.AssignText(typeName) ||
        !record->subtype_.AssignText(subtype)) {
        FbxClassInfo* failed = record;
        Delete(failed);
        return nullptr;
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
    return classId != nullptr ? classId->className_.Text() : "";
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
    if (!inherit) return classId->typeName_.Text();
    const FbxClassInfo* c = classId;
    while (c->typeName_.IsBlank() && c->parent_ != nullptr) c = c->parent_;
    return c->typeName_.Text();
}

const char* FbxClassInfo::SubtypeName(const FbxClassInfo* classId) noexcept {
    return classId != nullptr ? classId->subtype_.Text() : "";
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
    return classId != nullptr && classId->typeName_.AssignText(text);
}

bool FbxClassInfo::SetSubtype(FbxClassInfo* classId, const char* text) {
    return classId != nullptr && classId->subtype_.AssignText(text);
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
    for (FbxClassInfo* record = classId; record != nullptr; record = record->parent_) {
        record->liveObjects_.fetch_add(step, std::memory_order_relaxed);
    }
}

bool FbxClassInfo::HasLiveObjects(const FbxClassInfo* classId) noexcept {
    return classId != nullptr && classId->liveObjects_.load(std::memory_order_relaxed) > 0;
}

}  // namespace rezida
