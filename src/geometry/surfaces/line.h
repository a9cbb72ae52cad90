// Polylines: control points, an array of control point indices and the
// positions in that array at which a polyline ends. Indices 0, 1, 2, 3, 4
// with end points 2 and 4 hold the polylines (0, 1, 2) and (3, 4).
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxLine : public FbxGeometry {
public:
    FbxLine(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLine* Create(FbxObjectManager* manager, const char* name);
    static FbxLine* CreateIn(FbxObject* container, const char* name);

    // What every geometry copies, then both index arrays.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // "Renderable", false.
    void BuildProperties(bool forceSet) override;
    void TearDown(bool recursive) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kLine; }

    const FbxPropertyRef& Renderable() const noexcept { return renderable_; }

    int IndexCount() const noexcept { return indices_.Count(); }
    // -1 outside the array.
    int PointIndexAt(int position) const;
    // Exactly n entries (new ones 0, 0 frees); false for a negative n.
    bool ResizeIndices(int n);
    // Stores a control point index at a position of the array; with `end`
    // the position also ends a polyline (false when AppendEndPoint refuses
    // it, the index staying stored). False for a position outside the array
    // or an index outside the control points.
    bool StorePointIndex(int controlPoint, int position, bool end);
    // The same, appended.
    bool AppendPointIndex(int controlPoint, bool end);
    // End points grow strictly: false for a position outside the index
    // array or not past the last end point.
    bool AppendEndPoint(int position);
    int EndPointCount() const noexcept { return endPoints_.Count(); }
    // -1 outside the array.
    int EndPointAt(int index) const;

    // No control points, no indices, no end points, no layers.
    void ResetData();

private:
    FbxPropertyRef renderable_;
    FbxDynArray<std::int32_t> indices_;
    FbxDynArray<std::int32_t> endPoints_;
};

}  // namespace rezida
