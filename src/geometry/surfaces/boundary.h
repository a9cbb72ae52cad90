// One closed loop that cuts a trimmed NURBS surface, drawn in the surface's
// (u, v) parameter space as (x, y): its curves are its NURBS curve sources,
// in connection order, each two-dimensional. The trimmed surface groups its
// boundaries into regions, each an outer boundary ("OuterBoundary" true)
// followed by the holes inside it. The checks here decide whether a region is
// well formed; they look at the curves' control polygons, not the curves.
#pragma once

#include "foundation/math/vector.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxNurbsCurve;

class FbxBoundary : public FbxGeometry {
public:
    FbxBoundary(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBoundary* Create(FbxObjectManager* manager, const char* name);
    static FbxBoundary* CreateIn(FbxObject* container, const char* name);

    // Its own curves are destroyed, then what every geometry copies
    // ("OuterBoundary" among the properties); the other's curves are not
    // copied.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // "OuterBoundary", false.
    void BuildProperties(bool forceSet) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kBoundary; }

    const FbxPropertyRef& OuterBoundary() const noexcept { return outerBoundary_; }
    void ClearOuterFlag();

    // False for null or a refused connection.
    bool AttachCurve(FbxNurbsCurve* curve);
    int CurveCount() const;
    // Null outside 0 .. count - 1.
    FbxNurbsCurve* CurveAt(int index) const;
    const FbxNurbsCurve* CurveAtConst(int index) const { return CurveAt(index); }
    // Destroys every curve, last first.
    void DestroyCurves();
    // Connects a duplicate of each of the other's curves.
    void CopyCurvesFrom(const FbxBoundary& other);

    // Every curve two-dimensional; a single curve closed or periodic, or
    // several open ones. With `checkClosure`, each curve whose ends are
    // clamped must end where the next clamped one starts (the last
    // followed by the first).
    bool IsWellFormed(bool checkClosure) const;
    // The loop of all control points runs counter-clockwise in (x, y),
    // judged at its rightmost point. False without points or when the
    // points around it are degenerate.
    bool TurnsCounterClockwise() const;
    // An upward ray from the point crosses the control polygons an odd
    // number of times.
    bool ContainsPoint(const FbxVec4& point) const;
    // A point just inside the loop near its first control point, written
    // to `out` and returned; the zero vector when the first or last curve
    // has fewer than two control points.
    FbxVec4 PointInside(FbxVec4& out) const;
    // The segments a0-a1 and b0-b1 of the (x, y) plane meet (ends
    // included); parallel segments never do.
    static bool SegmentsCross(const FbxVec4& a0, const FbxVec4& a1, const FbxVec4& b0,
                              const FbxVec4& b1);

private:
    FbxPropertyRef outerBoundary_;
};

}  // namespace rezida
