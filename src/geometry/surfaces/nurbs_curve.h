// A NURBS curve: rational control points (x, y, z, weight) in the geometry
// base, in curve order, with an order, a form, a dimension (3 for curves in
// space, 2 for curves in a surface's (u, v) space, as trim boundaries need)
// and a knot vector. It samples itself into points and can turn them into a
// polyline.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "geometry/geometry.h"

namespace rezida {

class FbxLine;

class FbxNurbsCurve : public FbxGeometry {
public:
    // Files write "Open", "Closed", "Periodic"; surfaces number the same
    // words differently.
    enum Form : std::int32_t { kOpen = 0, kClosed = 1, kPeriodic = 2 };
    enum : std::int32_t { kOrderUnset = -1, kDefaultDimension = 3, kDefaultStep = 16 };

    FbxNurbsCurve(FbxObjectManager* manager, const char* name) : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxNurbsCurve* Create(FbxObjectManager* manager, const char* name);
    static FbxNurbsCurve* CreateIn(FbxObject* container, const char* name);

    // Reset, then the other's order, step, dimension, rational flag, an
    // allocation of its count and form, its knots, then what every geometry
    // copies.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void TearDown(bool recursive) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kNurbsCurve; }

    using FbxGeometryBase::AllocateControlPoints;
    // Stores the form, then `count` zero points and a new knot vector of
    // zeros sized from the count, the form and the current order. An order
    // below 2 or a negative count allocates nothing: no points, no knots.
    void AllocateControlPoints(int count, int form);

    // The members the readers write and the boundary checks read.
    void StoreOrder(int order) noexcept { order_ = order; }
    int Order() const noexcept { return order_; }
    void StoreForm(int form) noexcept { form_ = form; }
    int Form() const noexcept { return form_; }
    void StoreDimension(int dimension) noexcept { dimension_ = dimension; }
    int Dimension() const noexcept { return dimension_; }
    void StoreRational(bool rational) noexcept { rational_ = rational; }
    bool IsRational() const noexcept { return rational_; }
    void StoreStep(int step) noexcept { step_ = step; }
    int Step() const noexcept { return step_; }

    // Null before allocation.
    double* Knots() noexcept { return knots_.IsEmpty() ? nullptr : knots_.Data(); }
    const double* Knots() const noexcept { return knots_.IsEmpty() ? nullptr : knots_.Data(); }
    // The length of the knot vector as allocated (0 without one): open
    // n + k, closed n + k + 1, periodic n + 2k - 1 for the values of the
    // allocation.
    int KnotCount() const noexcept { return knots_.Count(); }
    // Open n - k + 1, closed n - k + 2, periodic n, from the current values;
    // -1 without control points.
    int SpanCount() const;
    static int KnotCountFor(int count, int order, int form);

    // The first k knots are equal, and so are the last k.
    bool HasClampedEnds() const;
    // Every run of k - 1 knots between the first and the last is constant.
    bool IsBezierForm() const;
    // Some control point's weight differs from 1 by more than 1e-6.
    bool HasWeights() const;

    // Frees the knots; order unset, open, dimension 3, rational, step 16.
    void ResetData();

    // Appends `samplesPerInterval` points of each knot interval, and the end
    // point, to `out` (w = 1); returns how many. An order below 2 samples
    // nothing.
    int SamplePoints(FbxDynArray<FbxVec4>& out, int samplesPerInterval) const;
    // A new polyline with the curve's name holding the sampled points; null
    // when no point was sampled or the line cannot be made.
    FbxLine* ToLine(int samplesPerInterval) const;

private:
    bool rational_ = true;
    FbxDynArray<double> knots_;
    std::int32_t form_ = kOpen;
    std::int32_t order_ = kOrderUnset;
    std::int32_t dimension_ = kDefaultDimension;
    std::int32_t step_ = kDefaultStep;
};

}  // namespace rezida
