// NURBS surfaces. Two node attributes hold them: FbxNurbs, which the
// tessellator turns into meshes and which keeps a multiplicity per control
// point of each direction, and FbxNurbsSurface, which keeps a flip-normals
// flag and the nodes of curves drawn in its (u, v) space. Both keep a grid
// of U count × V count rational control points (x, y, z, weight) in the
// geometry base, the point of column u and row v at u + v × U count, and per
// direction an order, a form and a knot vector. Nothing here evaluates the
// surface.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxNode;

// What both surface classes share: orders, counts, steps and forms per
// direction, the knot vectors, the display mode and the swap flags.
class FbxNurbsGridGeometry : public FbxGeometry {
public:
    // Forms of a direction; files write them "Periodic", "Closed", "Open".
    // The curve forms of FbxNurbsCurve number the same words differently.
    enum Form : std::int32_t { kPeriodic = 0, kClosed = 1, kOpen = 2 };
    enum : int { kDisplayModeAfterReset = 4 };

    FbxNurbsGridGeometry(FbxObjectManager* manager, const char* name)
        : FbxGeometry(manager, name) {}

    // The geometry base's allocation of a plain point count stays in reach.
    using FbxGeometryBase::AllocateControlPoints;

    // The grid starts reset.
    bool InitStorage(FbxObject* cloneSource) override;
    // The grid is reset before the geometry goes.
    void TearDown(bool recursive) override;

    // Orders are set before the allocation: the knot vectors are sized from
    // them then, and never resized by a later change.
    void StoreOrders(int uOrder, int vOrder) noexcept;
    void StoreSteps(int uStep, int vStep) noexcept;
    void StoreDisplayMode(int mode) noexcept { displayMode_ = mode; }

    // U count × V count zero points in place of the old ones, the counts and
    // forms stored, and new knot vectors of zeros sized from the counts,
    // forms and current orders. An order below 2, a negative count or a grid
    // too large to count allocates nothing: no points, counts 0, no knots.
    // The counts are those of the points actually allocated.
    virtual void AllocateControlPoints(int uCount, int uForm, int vCount, int vForm);

    int UOrder() const noexcept { return uOrder_; }
    int VOrder() const noexcept { return vOrder_; }
    int UCount() const noexcept { return uCount_; }
    int VCount() const noexcept { return vCount_; }
    int UStep() const noexcept { return uStep_; }
    int VStep() const noexcept { return vStep_; }
    int UForm() const noexcept { return uForm_; }
    int VForm() const noexcept { return vForm_; }
    int DisplayMode() const noexcept { return displayMode_; }

    // Null before allocation.
    double* UKnots() noexcept { return uKnots_.IsEmpty() ? nullptr : uKnots_.Data(); }
    double* VKnots() noexcept { return vKnots_.IsEmpty() ? nullptr : vKnots_.Data(); }
    const double* UKnots() const noexcept { return uKnots_.IsEmpty() ? nullptr : uKnots_.Data(); }
    const double* VKnots() const noexcept { return vKnots_.IsEmpty() ? nullptr : vKnots_.Data(); }
    // The length of the knot vector as allocated (0 without one), which
    // equals KnotCountFor the values of the allocation.
    int UKnotCount() const noexcept { return uKnots_.Count(); }
    int VKnotCount() const noexcept { return vKnots_.Count(); }
    // From the current count, order and form; -1 without control points.
    int USpanCount() const;
    int VSpanCount() const;

    // The knots a direction of `count` points, `order` and `form` needs
    // (periodic n + 2k - 1, closed n + k + 1, open n + k; other forms count
    // as open), and its spans (n, n - k + 2, n - k + 1); -1 when the knots
    // do not fit an int.
    static int KnotCountFor(int count, int order, int form);
    static int SpanCountFor(int count, int order, int form);

    // Asks a converter or writer to exchange U and V first.
    void StoreSwapUVFlag(bool swap) noexcept { swapUV_ = swap; }
    bool SwapUVFlag() const noexcept { return swapUV_; }
    // Asks a converter to renumber skin cluster indices for the exchanged
    // grid as well.
    void StoreSwapLinksFlag(bool swap) noexcept { swapLinks_ = swap; }
    bool SwapLinksFlag() const noexcept { return swapLinks_; }

    // Frees the knots; orders, counts and steps 0, forms open, display mode
    // 4, flags off. The control points stay.
    virtual void ResetData();

protected:
    // Swap flags, display mode, orders, steps, the allocation of the other's
    // counts and forms and its knots.
    // False when the points or knots could not be allocated.
    [[nodiscard]] bool CopyGridFrom(const FbxNurbsGridGeometry& other);
    // Ends a copy: when `whole` is false or the points copied after the grid
    // no longer fit its counts, the grid becomes empty, and the result is
    // false.
    [[nodiscard]] bool SettleCopiedGrid(bool whole);
    // Within the order: no knot smaller than an earlier one, and no value
    // held by more than `order` knots.
    static bool KnotVectorIsValid(const FbxDynArray<double>& knots, int order);
    const FbxDynArray<double>& UKnotVector() const noexcept { return uKnots_; }
    const FbxDynArray<double>& VKnotVector() const noexcept { return vKnots_; }

private:
    std::int32_t uOrder_ = 0;
    std::int32_t vOrder_ = 0;
    std::int32_t uCount_ = 0;
    std::int32_t vCount_ = 0;
    std::int32_t uStep_ = 0;
    std::int32_t vStep_ = 0;
    std::int32_t uForm_ = kOpen;
    std::int32_t vForm_ = kOpen;
    FbxDynArray<double> uKnots_;
    FbxDynArray<double> vKnots_;
    std::int32_t displayMode_ = kDisplayModeAfterReset;
    bool swapUV_ = false;
    bool swapLinks_ = false;
};

class FbxNurbs : public FbxNurbsGridGeometry {
public:
    FbxNurbs(FbxObjectManager* manager, const char* name) : FbxNurbsGridGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNurbs* Create(FbxObjectManager* manager, const char* name);
    static FbxNurbs* CreateIn(FbxObject* container, const char* name);

    // Reset, then the other's grid, knots and multiplicities, then what
    // every geometry copies (points, layers, pivot, deformers).
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kNurbs; }

    using FbxNurbsGridGeometry::AllocateControlPoints;
    // Also one multiplicity 1 per control point of each direction.
    void AllocateControlPoints(int uCount, int uForm, int vCount, int vForm) override;
    void ResetData() override;

    // U count and V count entries; null before allocation.
    std::int32_t* UMultiplicity() noexcept;
    std::int32_t* VMultiplicity() noexcept;
    const std::int32_t* UMultiplicity() const noexcept;
    const std::int32_t* VMultiplicity() const noexcept;
    int UMultiplicityCount() const noexcept { return uMultiplicity_.Count(); }
    int VMultiplicityCount() const noexcept { return vMultiplicity_.Count(); }

private:
    FbxDynArray<std::int32_t> uMultiplicity_;
    FbxDynArray<std::int32_t> vMultiplicity_;
};

class FbxNurbsSurface : public FbxNurbsGridGeometry {
public:
    FbxNurbsSurface(FbxObjectManager* manager, const char* name)
        : FbxNurbsGridGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNurbsSurface* Create(FbxObjectManager* manager, const char* name);
    static FbxNurbsSurface* CreateIn(FbxObject* container, const char* name);

    // Reset, then the other's grid and knots and flip flag; its curve nodes
    // are duplicated and connected in place of this surface's; then what
    // every geometry copies.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kNurbsSurface; }
    void ResetData() override;

    void StoreFlipNormals(bool flip) noexcept { flipNormals_ = flip; }
    bool FlipNormals() const noexcept { return flipNormals_; }

    // ---- The nodes of curves lying on the surface: its node sources. ----

    int CurveNodeCount() const;
    // Null outside 0 .. count - 1.
    FbxNode* CurveNodeAt(int index) const;
    const FbxNode* CurveNodeAtConst(int index) const { return CurveNodeAt(index); }
    // True when the node already is one; false for null.
    bool AttachCurveNode(FbxNode* node);
    bool DetachCurveNode(FbxNode* node);

    // Both knot vectors valid for their orders.
    bool KnotsAreValid() const;
    // Some control point's weight differs from 1 by more than 1e-6.
    bool HasWeights() const;

private:
    bool flipNormals_ = false;
};

// Some point's weight (w) differs from 1 by more than 1e-6.
bool FbxHasWeights(const FbxVec4* points, int count);

}  // namespace rezida
