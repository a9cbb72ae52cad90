/*
 * Gives a geometry its deformers, kept as connected sources of the root property, and an optional
 * pivot matrix allocated on demand. Attaching, finding, detaching and copying deformers all work
 * on the connection order, so a deformer's index shifts when an earlier one is detached. Copying
 * from a peer and duplicating both clone the deformers instead of sharing them. A set of animation
 * hooks is held once for all geometries.
 */
#include "geometry/geometry.h"

#include "foundation/memory/memory_hooks.h"
#include "geometry/deformers/deformer.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/copying/duplicator.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

bool IsGeometry(const FbxObject* object) {
    return dynamic_cast<const FbxGeometry*>(object) != nullptr;
}

// Callers may pass no status, so the null test sits here and not at each call.
void ReportMissingIndex(FbxResult* status) {
    if (status != nullptr) status->SetCodeDefault(FbxResult::kIndexOutOfRange);
}

FbxGeometryAnimationHooks animationHooks;

}  // namespace

void FbxGeometry::InstallAnimationHooks(const FbxGeometryAnimationHooks& hooks) noexcept {
    // Replaces the whole set, so a hook left empty in the new set does not keep its earlier value.
    animationHooks = hooks;
}

const FbxGeometryAnimationHooks& FbxGeometry::AnimationHooks() noexcept { return animationHooks; }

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
    // Outside a clone in progress the deformers are copied here, and an incomplete copy is noted
    // on the object. Duplicate attaches its clones in its own loop.
    if (!TestObjectFlag(kFlagCloneInProgress) && !CopyDeformers(*peer)) NoteShortCopy();
    return *this;
}

FbxObject* FbxGeometry::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    // Only the full copy is handled here; other clone types go to the base class.
    if (cloneType != kCloneCopy) return FbxObject::Duplicate(cloneType, container, cloneMap);
    auto* copy =
        static_cast<FbxGeometry*>(FbxClonedParts::MakeShell(*this, container, &IsGeometry));
    if (copy == nullptr) return nullptr;
    const int deformers = DeformerCount(0);
    for (int i = 0; i < deformers; ++i) {
        FbxObject* clone = FbxClonedParts::ClonePart(DeformerAt(i), container, cloneMap);
        auto* deformer = dynamic_cast<FbxDeformer*>(clone);
        // A null clone and a clone of the wrong class both give null in the cast, so one test
        // covers them along with a refused connection.
        if (deformer == nullptr || copy->AttachDeformer(deformer) < 0) {
            // Deformers already cloned are the manager's, as every clone,
            // and may be recorded in the copy set.
            copy->Dispose(false);
            return nullptr;
        }
    }
    return copy;
}

// ---- Deformers ----

int FbxGeometry::DeformerCount(int kind) const {
    const FbxPropertyRef root = RootProperty();
    const int count = root.CountSourceObjectsOfClass(FbxDeformer::StaticClassId());
    // Kind 0 stands for every kind here and in Deformer.
    if (kind == 0) return count;
    int matching = 0;
    for (int i = 0; i < count; ++i) {
        const FbxDeformer* deformer = DeformerAt(i);
        if (deformer != nullptr && deformer->DeformerKind() == kind) ++matching;
    }
    return matching;
}

FbxDeformer* FbxGeometry::DeformerAt(int index, FbxResult* status) const {
    // Cleared first, so that an error left by an earlier call is not taken for a failure of this
    // one.
    if (status != nullptr) status->Reset();
    FbxDeformer* deformer = nullptr;
    if (index >= 0) {
        deformer = dynamic_cast<FbxDeformer*>(
            RootProperty().SourceObjectOfClassAt(FbxDeformer::StaticClassId(), index));
    }
    if (deformer == nullptr) ReportMissingIndex(status);
    return deformer;
}

// With a kind given, the index counts only deformers of that kind: among skin, blend shape, skin,
// index 1 of the skins is the third deformer. The error differs too: kind 0 reports an index out
// of range, any other kind an unknown error.
FbxDeformer* FbxGeometry::Deformer(int index, int kind, FbxResult* status) const {
    if (kind == 0) return DeformerAt(index, status);
    if (status != nullptr) status->Reset();
    const int count = DeformerCount(0);
    int seen = 0;
    // A negative index skips the scan and ends in the error below.
    for (int i = 0; i < count && index >= 0; ++i) {
        FbxDeformer* deformer = DeformerAt(i);
        if (deformer == nullptr || deformer->DeformerKind() != kind) continue;
        if (seen++ == index) return deformer;
    }
    if (status != nullptr) {
        status->SetCodeFormatted(FbxResult::kUnknownError, "%s", "Cannot retrieve deformer");
    }
    return nullptr;
}

int FbxGeometry::AttachDeformer(FbxDeformer* deformer) {
    if (deformer == nullptr) return -1;
    // The count before connecting becomes the new deformer's index: with two attached, the next
    // one gets 2.
    const int before = DeformerCount(0);
    return RootProperty().LinkSourceObject(deformer, 0) ? before : -1;
}

FbxDeformer* FbxGeometry::DetachDeformer(int index, FbxResult* status) {
    FbxDeformer* deformer = DeformerAt(index, status);
    // The deformer is disconnected but not disposed; the caller gets it back and decides what
    // becomes of it.
    if (deformer != nullptr) (void)RootProperty().UnlinkSourceObject(deformer);
    return deformer;
}

void FbxGeometry::DetachBlendShapes() {
    // Collected first and unlinked afterwards. Unlinking inside the index loop would move the next
    // deformer into the freed position, and of two neighbouring blend shapes the second would be
    // skipped.
    FbxDynArray<FbxDeformer*> blendShapes;
    for (int i = 0; i < DeformerCount(0); ++i) {
        FbxDeformer* deformer = DeformerAt(i);
        if (deformer != nullptr && deformer->DeformerKind() == FbxDeformer::kBlendShape) {
            (void)blendShapes.Append(deformer);
        }
    }
    for (FbxDeformer* blendShape : blendShapes) {
        (void)RootProperty().UnlinkSourceObject(blendShape);
    }
}

bool FbxGeometry::CopyDeformers(const FbxGeometry& other) {
    // Without this test a geometry copied onto itself would lose its deformers before they could
    // be cloned.
    if (&other == this) return true;
    const FbxPropertyRef root = RootProperty();
    // Index 0 is asked for each time, since unlinking moves the next deformer to the front. A
    // refused unlink must end the loop, or the same deformer would come back forever.
    while (FbxDeformer* deformer = DeformerAt(0)) {
        // A deformer shared with another geometry stays alive for it.
        if (!root.UnlinkSourceObject(deformer)) break;
        // Counted after the unlink, so this geometry is no longer among the destinations and zero
        // means no other geometry uses the deformer.
        if (FbxCountGeometryDestinations(deformer) == 0) deformer->Dispose(false);
    }
    const int count = other.DeformerCount(0);
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        FbxObject* clone = FbxClonedParts::ClonePart(other.DeformerAt(i), nullptr, nullptr);
        auto* deformer = dynamic_cast<FbxDeformer*>(clone);
        if (deformer == nullptr || AttachDeformer(deformer) < 0) {
            // A clone that could not be attached would have no geometry using it, so it is
            // disposed of. The loop goes on with the remaining deformers, and the result tells
            // that some are absent.
            if (clone != nullptr) clone->Dispose();
            whole = false;
        }
    }
    return whole;
}

bool FbxGeometry::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometryBase::InitStorage(cloneSource);
    // A pivot from before does not survive initialisation; without one, Pivot answers the
    // identity.
    FreePivot();
    return made;
}

void FbxGeometry::TearDown(bool recursive) {
    FreePivot();
    FbxGeometryBase::TearDown(recursive);
}

// ---- Pivot ----

void FbxGeometry::StorePivot(const FbxAffine4& pivot) {
    // The matrix is allocated on the first store and reused later. If the allocation fails, the
    // pivot stays unset.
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
    // A default pivot is written only over an existing one, which it must replace. When this
    // geometry has none, nothing is allocated, as reading gives the identity anyway.
    if (pivot_ != nullptr || pivot.DiffersFrom(FbxAffine4())) StorePivot(pivot);
}

void FbxGeometry::FreePivot() noexcept {
    FbxDelete(pivot_);
    // The null pointer marks the pivot as unset and lets the destructor run this again after
    // TearDown.
    pivot_ = nullptr;
}

// ---- Procedural geometry ----

FbxClassInfo* FbxProceduralGeometry::StaticClassId() noexcept {
    // The procedural geometry has its own slot in the class table, so lookups by class can tell it
    // from a plain geometry.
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
