// A NURBS surface cut by boundaries drawn in its (u, v) space. The surface is
// the first NURBS surface source; the boundaries are the boundary sources, in
// connection order, grouped into regions: the region table holds, for each
// region, the position of its last boundary, and a region's first boundary is
// its outer one. The table is kept by AttachBoundary, or rebuilt from the
// boundaries' "OuterBoundary" values once a file is read. The control points
// it reports are the surface's.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxBoundary;
class FbxNurbsSurface;

class FbxTrimNurbsSurface : public FbxGeometry {
public:
    FbxTrimNurbsSurface(FbxObjectManager* manager, const char* name)
        : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxTrimNurbsSurface* Create(FbxObjectManager* manager, const char* name);
    static FbxTrimNurbsSurface* CreateIn(FbxObject* container, const char* name);

    // Its own boundaries are destroyed; then what every geometry copies, the
    // other's flip flag and an exact copy of its region table. Neither the
    // other's boundaries nor its surface are connected to the copy, so the
    // table may name positions that hold no boundary.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    FbxAttributeKind AttributeKind() const override {
        return FbxAttributeKind::kTrimNurbsSurface;
    }

    // ---- Control points: the surface's. ----

    // Handed on to the surface; nothing without one.
    void StoreControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int index,
                                    bool reuse) override;
    // The surface's; 0 without one.
    int ControlPointCount() const override;
    FbxVec4* ControlPoints() override { return ControlPoints(nullptr); }
    // The surface's points; null, with code 1, without a surface.
    FbxVec4* ControlPoints(FbxResult* status);

    void StoreFlipNormals(bool flip) noexcept { flipNormals_ = flip; }
    bool FlipNormals() const noexcept { return flipNormals_; }

    // The given surface replaces every surface source (none for null).
    void AttachSurface(FbxNurbsSurface* surface);
    FbxNurbsSurface* Surface() const;
    const FbxNurbsSurface* SurfaceConst() const { return Surface(); }

    // ---- Regions ----

    // Both make the next attached boundary start a region.
    void BeginRegion() noexcept { newRegion_ = true; }
    void EndRegion() noexcept { newRegion_ = true; }
    // Connects the boundary as the last of the current region, or as the
    // outer boundary of a new one (when a region was begun, or there is
    // none yet), and writes its "OuterBoundary". False for null, a
    // boundary without the property, or a refused connection.
    bool AttachBoundary(FbxBoundary* boundary);
    int RegionCount() const noexcept { return regions_.Count(); }
    // -1 outside 0 .. count - 1.
    int BoundaryCountInRegion(int region) const;
    // The boundary at the region's first position plus `index`: past the
    // region it reaches the next regions' boundaries. Null for a region out
    // of range or a position that holds no boundary.
    FbxBoundary* BoundaryInRegion(int index, int region) const;
    const FbxBoundary* BoundaryInRegionConst(int index, int region) const {
        return BoundaryInRegion(index, region);
    }
    // Null outside the boundaries.
    FbxBoundary* BoundaryAt(int position) const;
    int BoundaryCount() const;
    // A new table from the boundaries' "OuterBoundary" values: each true
    // value starts a region, the first boundary always (its value becomes
    // true).
    void RebuildRegionTable();
    // Destroys the boundaries of every region, last first, and frees the
    // table.
    void DestroyBoundaries();
    // Attaches duplicates of the other's boundaries region by region.
    void CopyBoundariesFrom(const FbxTrimNurbsSurface& other);
    // The region has boundaries, all present and well formed, the first
    // turning counter-clockwise, and there is a surface.
    bool RegionIsWellFormed(int region, bool checkClosure) const;
    // Every region is; true without regions.
    bool IsWellFormed(bool checkClosure) const;

private:
    // The region's first position; -1 out of range.
    int FirstPositionOf(int region) const;

    bool flipNormals_ = false;
    FbxDynArray<std::int32_t> regions_;
    bool newRegion_ = true;
};

}  // namespace rezida
