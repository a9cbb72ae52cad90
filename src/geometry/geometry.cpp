#include "geometry/geometry.h"

#include "foundation/memory_hooks.h"
#include "object/class_table.h"
#include "object/object_manager.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxGeometry::~FbxGeometry() {
    shapeNames_.DeleteOwnedStrings();
    shortShapeNames_.DeleteOwnedStrings();
    curveNames_.DeleteOwnedStrings();
    FreePivot();
}

FbxClassInfo* FbxGeometry::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Geometry);
}

FbxClassInfo* FbxGeometry::ClassIdOf() const { return StaticClassId(); }

FbxGeometry* FbxGeometry::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxGeometry>(manager, name);
}

FbxGeometry* FbxGeometry::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxGeometry>(container, name);
}

FbxObject& FbxGeometry::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxGeometry*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxGeometryBase::CopyFromPeer(other);
    CopyPivot(*peer);
    return *this;
}

FbxObject* FbxGeometry::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxObject::Duplicate(cloneType, container, cloneMap);
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    FbxObject* object = manager->MakeObject(ClassIdOf(), NameText(), container, nullptr);
    auto* copy = dynamic_cast<FbxGeometry*>(object);
    if (copy == nullptr) {
        if (object != nullptr) object->Dispose(false);
        return nullptr;
    }
    copy->ModifyObjectFlag(kFlagCloneInProgress, true);
    copy->CopyFromPeer(*this);
    copy->ModifyObjectFlag(kFlagCloneInProgress, false);
    return copy;
}

bool FbxGeometry::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometryBase::InitStorage(cloneSource);
    FreePivot();
    return made;
}

void FbxGeometry::TearDown(bool recursive) {
    FreePivot();
    FbxGeometryBase::TearDown(recursive);
}

void FbxGeometry::AttachToDocument(FbxObject* document) {
    FbxObject* current = OwningDocument();
    if (document == current || (current != nullptr && document != nullptr)) return;
    FbxGeometryBase::AttachToDocument(document);
}

// ---- Pivot ----

void FbxGeometry::StorePivot(const FbxAffine4& pivot) {
    if (pivot_ == nullptr) pivot_ = FbxNew<FbxAffine4>();
    if (pivot_ != nullptr) *pivot_ = pivot;
}

void FbxGeometry::Pivot(FbxAffine4& out) const {
    if (pivot_ != nullptr) {
        out = *pivot_;
    } else {
        out.ResetToIdentity();
    }
}

void FbxGeometry::CopyPivot(const FbxGeometry& other) {
    FbxAffine4 pivot;
    other.Pivot(pivot);
    if (pivot_ != nullptr || pivot.DiffersFrom(FbxAffine4())) StorePivot(pivot);
}

void FbxGeometry::FreePivot() noexcept {
    FbxDelete(pivot_);
    pivot_ = nullptr;
}

// ---- Procedural geometry ----

FbxClassInfo* FbxProceduralGeometry::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::ProceduralGeometry);
}

FbxClassInfo* FbxProceduralGeometry::ClassIdOf() const { return StaticClassId(); }

FbxProceduralGeometry* FbxProceduralGeometry::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxProceduralGeometry>(manager, name);
}

FbxProceduralGeometry* FbxProceduralGeometry::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxProceduralGeometry>(container, name);
}

}  // namespace rezida
