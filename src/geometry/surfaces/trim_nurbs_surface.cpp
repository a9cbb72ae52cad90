/*
 * Finds its surface and boundaries through the root property's source connections instead of
 * holding pointers, and lays a table of last positions over the boundary sequence to split it into
 * regions. AttachBoundary extends connections and table together, with newRegion_ deciding whether
 * the next boundary opens a region. Region queries turn a region and an index into one flat
 * position. Connecting or unlinking boundaries by another route therefore makes the table stale
 * until it is rebuilt.
 */
#include "geometry/surfaces/trim_nurbs_surface.h"

#include <climits>

#include "geometry/exact_copy.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/nurbs.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxTrimNurbsSurface::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::TrimNurbsSurface);
}

FbxClassInfo* FbxTrimNurbsSurface::ClassIdOf() const { return StaticClassId(); }

FbxTrimNurbsSurface* FbxTrimNurbsSurface::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxTrimNurbsSurface>(manager, name);
}

FbxTrimNurbsSurface* FbxTrimNurbsSurface::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxTrimNurbsSurface>(container, name);
}

FbxObject& FbxTrimNurbsSurface::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxTrimNurbsSurface*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    // This must come before the table is replaced, because it finds the boundaries to destroy
    // through the old one.
    DestroyBoundaries();
    FbxGeometry::CopyFromPeer(other);
    flipNormals_ = peer->flipNormals_;
    if (!FbxCopyExact(regions_, peer->regions_)) {
        regions_.Release();
        NoteShortCopy();
    }
    // A boundary attached after the copy opens its own region instead of extending the last copied
    // one.
    newRegion_ = true;
    return *this;
}

bool FbxTrimNurbsSurface::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    flipNormals_ = false;
    regions_.Release();
    newRegion_ = true;
    return made;
}

// ---- Control points ----

void FbxTrimNurbsSurface::StoreControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal,
                                                     int index, bool /*reuse*/) {
    if (FbxNurbsSurface* surface = Surface()) {
        // The caller's `reuse` is not handed on; the surface receives false in each case.
        surface->StoreControlPointAndNormal(point, normal, index, false);
    }
}

int FbxTrimNurbsSurface::ControlPointCount() const {
    const FbxNurbsSurface* surface = Surface();
    return surface != nullptr ? surface->ControlPointCount() : 0;
}

FbxVec4* FbxTrimNurbsSurface::ControlPoints(FbxResult* status) {
    FbxNurbsSurface* surface = Surface();
    if (surface == nullptr) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kUnknownError);
        return nullptr;
    }
    // Clears an earlier error, so the status reflects this call alone.
    if (status != nullptr) status->Reset();
    return surface->ControlPoints();
}

// ---- Surface ----

void FbxTrimNurbsSurface::AttachSurface(FbxNurbsSurface* surface) {
    (void)RootProperty().UnlinkSourceObjectsOfClass(FbxNurbsSurface::StaticClassId());
    // The old surfaces are unlinked first because Surface() takes the source at index 0.
    if (surface != nullptr) (void)RootProperty().LinkSourceObject(surface, 0);
}

FbxNurbsSurface* FbxTrimNurbsSurface::Surface() const {
    return dynamic_cast<FbxNurbsSurface*>(
        RootProperty().SourceObjectOfClassAt(FbxNurbsSurface::StaticClassId(), 0));
}

// ---- Regions ----

bool FbxTrimNurbsSurface::AttachBoundary(FbxBoundary* boundary) {
    // Checked before connecting, so a refused boundary leaves no link behind. The property is
    // required because the region table can be rebuilt from it.
    if (boundary == nullptr || !boundary->OuterBoundary().IsUsable()) return false;
    if (!RootProperty().LinkSourceObject(boundary, 0)) return false;
    (void)boundary->OuterBoundary().SetBool(newRegion_);
    if (newRegion_ || regions_.IsEmpty()) {
        // A new region starts as a copy of the previous last position, or -1 for the first, and
        // the shared increment below then counts the boundary. Attaching two boundaries, beginning
        // a region and attaching a third gives the tables 0, then 1, then 1, 2.
        const std::int32_t last = regions_.IsEmpty() ? -1 : regions_.Last();
        if (!regions_.Append(last)) {
            // Outside the table, the boundary would shift every later
            // region's positions.
            (void)RootProperty().UnlinkSourceObject(boundary);
            return false;
        }
        // Cleared only once the entry exists, so after a failed append the next boundary still
        // opens the region.
        newRegion_ = false;
    }
    ++regions_.Last();
    return true;
}

int FbxTrimNurbsSurface::FirstPositionOf(int region) const {
    if (region < 0 || region >= regions_.Count()) return -1;
    // With the table 1, 2, 4, region 2 starts at 2 + 1 = 3.
    return region == 0 ? 0 : regions_[region - 1] + 1;
}

int FbxTrimNurbsSurface::BoundaryCountInRegion(int region) const {
    if (region < 0 || region >= regions_.Count()) return -1;
    // The first entry is a zero-based position, hence the + 1. With the table 1, 2, 4, the regions
    // hold 2, 1 and 2 boundaries.
    return region == 0 ? regions_[0] + 1 : regions_[region] - regions_[region - 1];
}

FbxBoundary* FbxTrimNurbsSurface::BoundaryInRegion(int index, int region) const {
    const int first = FirstPositionOf(region);
    if (first < 0) return nullptr;
    // The sum is formed in 64 bits so that a large index cannot overflow. A negative index can
    // reach back into earlier regions, as long as the position is not below zero.
    const std::int64_t position = static_cast<std::int64_t>(first) + index;
    if (position < 0 || position > INT_MAX) return nullptr;
    return BoundaryAt(static_cast<int>(position));
}

FbxBoundary* FbxTrimNurbsSurface::BoundaryAt(int position) const {
    if (position < 0) return nullptr;
    return dynamic_cast<FbxBoundary*>(
        RootProperty().SourceObjectOfClassAt(FbxBoundary::StaticClassId(), position));
}

int FbxTrimNurbsSurface::BoundaryCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxBoundary::StaticClassId());
}

void FbxTrimNurbsSurface::RebuildRegionTable() {
    regions_.Release();
    const int boundaries = BoundaryCount();
    // Walks the boundaries in connection order: the values true, false, true give the table 0,
    // then 1, then 1, 2.
    for (int position = 0; position < boundaries; ++position) {
        const FbxBoundary* boundary = BoundaryAt(position);
        const FbxPropertyRef& outer = boundary->OuterBoundary();
        if (!outer.IsUsable()) continue;
        if (regions_.IsEmpty()) {
            // The first boundary always starts region 0.
            if (!outer.GetBool()) (void)outer.SetBool(true);
            if (!regions_.Append(0)) return;
        } else if (outer.GetBool()) {
            if (!regions_.Append(regions_.Last() + 1)) return;
        } else {
            ++regions_.Last();
        }
    }
}

void FbxTrimNurbsSurface::DestroyBoundaries() {
    // Going from last to first means that a boundary leaving the connections does not shift the
    // positions still to be visited. The table must stay intact until the loops end, since each
    // lookup reads it.
    for (int region = RegionCount() - 1; region >= 0; --region) {
        for (int i = BoundaryCountInRegion(region) - 1; i >= 0; --i) {
            // A copied table may name boundaries this surface never had.
            if (FbxBoundary* boundary = BoundaryInRegion(i, region)) boundary->Dispose(false);
        }
    }
    regions_.Release();
}

void FbxTrimNurbsSurface::CopyBoundariesFrom(const FbxTrimNurbsSurface& other) {
    for (int region = 0; region < other.RegionCount(); ++region) {
        // Forces a new region for each source region, so the grouping survives. The duplicates go
        // after the regions already here; nothing is removed first.
        newRegion_ = true;
        const int count = other.BoundaryCountInRegion(region);
        for (int i = 0; i < count; ++i) {
            const FbxBoundary* boundary = other.BoundaryInRegion(i, region);
            if (boundary == nullptr) continue;
            FbxObject* copy =
                const_cast<FbxBoundary*>(boundary)->Duplicate(kCloneCopy, nullptr, nullptr);
            if (copy == nullptr) continue;
            // AttachBoundary also refuses the null of a failed cast. A refused duplicate is
            // disposed here because nothing else would hold it.
            if (!AttachBoundary(dynamic_cast<FbxBoundary*>(copy))) copy->Dispose(false);
        }
        newRegion_ = true;
    }
}

bool FbxTrimNurbsSurface::RegionIsWellFormed(int region, bool checkClosure) const {
    const int count = BoundaryCountInRegion(region);
    // Covers both an empty region and the -1 of a region out of range.
    if (count <= 0) return false;
    const FbxBoundary* outer = BoundaryInRegion(0, region);
    // Only the outer boundary's direction is tested here; the loop below checks each boundary, the
    // outer one included, for its own form.
    if (outer == nullptr || !outer->TurnsCounterClockwise()) return false;
    for (int i = 0; i < count; ++i) {
        const FbxBoundary* boundary = BoundaryInRegion(i, region);
        if (boundary == nullptr || !boundary->IsWellFormed(checkClosure)) return false;
    }
    return Surface() != nullptr;
}

bool FbxTrimNurbsSurface::IsWellFormed(bool checkClosure) const {
    for (int region = 0; region < RegionCount(); ++region) {
        if (!RegionIsWellFormed(region, checkClosure)) return false;
    }
    return true;
}

}  // namespace rezida
