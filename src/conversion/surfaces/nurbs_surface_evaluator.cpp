// The NURBS evaluator: samples inside each knot span of some length, the
// rational weight table and the quotient rule for points and slopes.
#include <cstdint>
#include <limits>

#include "conversion/surfaces/surface_evaluator.h"

namespace rezida {
namespace {

// Samples a rational B-spline surface on a grid of vertices. The weight and knot setters store the
// caller's arrays and mark the tables stale; ComputeVertexCount counts the usable spans of a
// direction, BuildSamples tabulates its basis values and slopes, and BuildWeightTable sums the
// weights under each grid vertex. TessellatePoints needs all of these ready, because it divides
// weighted sums by the stored weights. U and V share one code path and are told apart by the
// address of the Direction object.
constexpr double kEmptySpan = 1e-8;
constexpr std::int64_t kIntLimit = std::numeric_limits<std::int32_t>::max();

// A span of the knot vector is taken only when it has some length; NaN knots
// give none.
bool SpanHasLength(const double* knots, int i) noexcept {
    return knots[i + 1] - knots[i] > kEmptySpan;
}

}  // namespace

// The orders are stored unchecked; ComputeVertexCount later answers 0 for an order outside 1 to 4.
FbxNurbsSurfaceEvaluator::FbxNurbsSurfaceEvaluator(int uOrder, int vOrder) noexcept {
    u_.spanOrder = uOrder;
    v_.spanOrder = vOrder;
}

void FbxNurbsSurfaceEvaluator::SetArray(int kind, double* array) noexcept {
    switch (kind) {
        case kWeights:
            weights_ = array;
            // The weight table is built from them with the other tables.
            MarkStale();
            break;
        case kUKnots:
            uKnots_ = array;
            MarkStale();
            break;
        case kVKnots:
            vKnots_ = array;
            MarkStale();
            break;
        case kHomogeneous:
            // The work array needs no rebuild, since TessellatePoints fills it before reading it.
            // It must hold three doubles for each control point.
            homogeneous_ = array;
            break;
        default:
            break;
    }
    u_.vertexCount = 0;
    v_.vertexCount = 0;
}

void FbxNurbsSurfaceEvaluator::SetUKnotCount(int count) noexcept {
    uKnotCount_ = count;
    u_.vertexCount = 0;
    MarkStale();
}

void FbxNurbsSurfaceEvaluator::SetVKnotCount(int count) noexcept {
    vKnotCount_ = count;
    v_.vertexCount = 0;
    MarkStale();
}

// The argument must be u_ or v_ itself, as a copy would be taken for V. A count of 0 or more from
// a setter wins; otherwise 5 control points of order 4 make 9 knots when open and 5 + 8 - 1 = 12
// when closed. A sum too large for an int gives -1.
int FbxNurbsSurfaceEvaluator::KnotCountOf(const Direction& direction) const noexcept {
    const int given = &direction == &u_ ? uKnotCount_ : vKnotCount_;
    if (given >= 0) return given;
    const std::int64_t n = direction.controlCount;
    const std::int64_t order = direction.spanOrder;
    const std::int64_t count = direction.closed != 0 ? n + 2 * order - 1 : n + order;
    return count > kIntLimit ? -1 : static_cast<int>(count);
}

const double* FbxNurbsSurfaceEvaluator::KnotsOf(const Direction& direction) const noexcept {
    return &direction == &u_ ? uKnots_ : vKnots_;
}

// Cox-de Boor recursion over half-open intervals, where k is the order and an empty interval adds
// nothing. With knots 0, 0, 1, 1, k = 2 and t = 0.25, function 0 gives 0.75 and function 1 gives
// 0.25.
double FbxBSplineBasis(double t, int i, int k, const double* knots) noexcept {
    if (k < 2) return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
    double value = 0.0;
    const double left = knots[i + k - 1] - knots[i];
    if (left > kEmptySpan) value += (t - knots[i]) / left * FbxBSplineBasis(t, i, k - 1, knots);
    const double right = knots[i + k] - knots[i + 1];
    if (right > kEmptySpan) {
        value += (knots[i + k] - t) / right * FbxBSplineBasis(t, i + 1, k - 1, knots);
    }
    return value;
}

double FbxBSplineBasisSlope(double t, int i, int k, const double* knots) noexcept {
    // The slope carries the basis itself as well (dN/dt + N); the quotient
    // rule of the tessellation cancels it.
    if (k < 2) return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
    // With knots 0, 0, 1, 1, k = 2 and t = 0.25, function 0 gives 0.75 - 1 = -0.25, which is its
    // slope -1 plus its value 0.75.
    double value = 0.0;
    const double left = knots[i + k - 1] - knots[i];
    if (left > kEmptySpan) {
        value += ((t - knots[i]) * FbxBSplineBasisSlope(t, i, k - 1, knots) +
                  FbxBSplineBasis(t, i, k - 1, knots)) /
                 left;
    }
    const double right = knots[i + k] - knots[i + 1];
    if (right > kEmptySpan) {
        value += ((knots[i + k] - t) * FbxBSplineBasisSlope(t, i + 1, k - 1, knots) -
                  FbxBSplineBasis(t, i + 1, k - 1, knots)) /
                 right;
    }
    return value;
}

int FbxCountKnotSpans(int order, const double* knots, int knotCount) noexcept {
    if (knots == nullptr) return 0;
    int spans = 0;
    // The order - 1 intervals at either end are left out. Order 4 with knots 0, 0, 0, 0, 1, 2, 2,
    // 2, 2 visits i = 3 and 4 and finds 2 spans.
    for (int i = order - 1; i < knotCount - order; ++i) {
        if (SpanHasLength(knots, i)) ++spans;
    }
    return spans;
}

int FbxNurbsSurfaceEvaluator::ComputeVertexCount(Direction& direction) const {
    const int order = direction.spanOrder;
    const int n = direction.controlCount;
    if (order < 1 || order > 4 || direction.step < 1 || n < order) return 0;
    const int knotCount = KnotCountOf(direction);
    if (knotCount < 0) return 0;
    const int spans = FbxCountKnotSpans(order, KnotsOf(direction), knotCount);
    // The span count is kept because BuildSamples needs it to recognise the last span, so this has
    // to run first.
    if (&direction == &u_) {
        const_cast<FbxNurbsSurfaceEvaluator*>(this)->uSpanCount_ = spans;
    } else {
        const_cast<FbxNurbsSurfaceEvaluator*>(this)->vSpanCount_ = spans;
    }
    if (spans == 0) return 0;
    // Each span gives step vertices and an open direction one more for its far end: 2 spans with
    // step 3 give 7 vertices open, but 6 closed, where the end is the start again.
    const std::int64_t vertices =
        static_cast<std::int64_t>(direction.step) * spans + (direction.closed != 0 ? 0 : 1);
    return vertices > kIntLimit ? 0 : static_cast<int>(vertices);
}

bool FbxNurbsSurfaceEvaluator::BuildSamples(Direction& direction) {
    const int vertices = direction.vertexCount;
    if (!direction.values.Resize(4 * vertices) || !direction.slopes.Resize(4 * vertices) ||
        !direction.windowStart.Resize(vertices) || !direction.slot.Resize(vertices)) {
        return false;
    }
    const int order = direction.spanOrder;
    const int knotCount = KnotCountOf(direction);
    const double* knots = KnotsOf(direction);
    const int spans = &direction == &u_ ? uSpanCount_ : vSpanCount_;
    const bool open = direction.closed == 0;
    int vertex = 0;
    int span = 0;
    for (int i = order - 1; i < knotCount - order && vertex < vertices; ++i) {
        if (!SpanHasLength(knots, i)) continue;
        ++span;
        // The window starts at the first basis function that is not zero
        // on the span: each empty interval passed moves it on by one.
        const int first = i - (order - 1);
        const int samples = direction.step + (open && span == spans ? 1 : 0);
        // Stays just inside the half-open span, also at its last sample.
        const double increment = (knots[i + 1] - knots[i]) / (direction.step + 1e-8);
        double t = knots[i];
        for (int m = 0; m < samples && vertex < vertices; ++m) {
            // Each vertex has four slots whatever the order, which keeps the index at 4 * vertex +
            // k; slots past the order hold 0.
            for (int k = 0; k < 4; ++k) {
                const bool inside = k < order;
                direction.values[4 * vertex + k] =
                    inside ? FbxBSplineBasis(t, first + k, order, knots) : 0.0;
                direction.slopes[4 * vertex + k] =
                    inside ? FbxBSplineBasisSlope(t, first + k, order, knots) : 0.0;
            }
            direction.windowStart[vertex] = first;
            direction.slot[vertex] = vertex;
            ++vertex;
            t += increment;
        }
    }
    return true;
}

// Sums the weights under each vertex with the products and slope products, which must be filled by
// then. Each vertex takes three doubles, the sum and its U and V slope sums, at the place where
// TessellatePoints reads them.
bool FbxNurbsSurfaceEvaluator::BuildWeightTable() {
    const int columns = u_.vertexCount;
    const int rows = v_.vertexCount;
    if (weights_ == nullptr) return false;
    if (!weightTable_.Resize(3 * columns * rows)) return false;
    for (int i = 0; i < weightTable_.Count(); ++i) weightTable_[i] = -1e8;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double w = 0.0;
            double wu = 0.0;
            double wv = 0.0;
            ForEachInfluence(c, r, [&](int product, int control) {
                const double weight = weights_[control];
                w += products_[product] * weight;
                wu += uSlopeProducts_[product] * weight;
                wv += vSlopeProducts_[product] * weight;
            });
            double* out = weightTable_.Data() + 3 * (r * columns + c);
            out[0] = w;
            out[1] = wu;
            out[2] = wv;
        }
    }
    return true;
}

void FbxNurbsSurfaceEvaluator::TessellatePoints() {
    const int columns = u_.vertexCount;
    const int rows = v_.vertexCount;
    const int uCount = u_.controlCount;
    const int controls = uCount * v_.controlCount;
    // Done on each call, so other control points can be set while the weights stay. Only x, y and
    // z are read from the points.
    for (int i = 0; i < controls; ++i) {
        const double w = weights_[i];
        homogeneous_[3 * i] = w * controlPoints_[i][0];
        homogeneous_[3 * i + 1] = w * controlPoints_[i][1];
        homogeneous_[3 * i + 2] = w * controlPoints_[i][2];
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double a[3] = {0, 0, 0};
            double au[3] = {0, 0, 0};
            double av[3] = {0, 0, 0};
            ForEachInfluence(c, r, [&](int product, int control) {
                const double* h = homogeneous_ + 3 * control;
                for (int axis = 0; axis < 3; ++axis) {
                    a[axis] += products_[product] * h[axis];
                    au[axis] += uSlopeProducts_[product] * h[axis];
                    av[axis] += vSlopeProducts_[product] * h[axis];
                }
            });
            const double* weight = weightTable_.Data() + 3 * (r * columns + c);
            FbxVec4 point(0, 0, 0, 0);
            FbxVec4 dU(0, 0, 0, 0);
            FbxVec4 dV(0, 0, 0, 0);
            for (int axis = 0; axis < 3; ++axis) {
                point[axis] = a[axis] / weight[0];
                // With au = a' + a and weight[1] = w' + w, the extra part a - point * w is 0,
                // which leaves the usual (a' - point * w') / w.
                dU[axis] = (au[axis] - point[axis] * weight[1]) / weight[0];
                dV[axis] = (av[axis] - point[axis] * weight[2]) / weight[0];
            }
            StoreVertex(r * columns + c, point, dU, dV);
        }
    }
}

// Tests the pointers only; the length of each array is up to whoever set it.
bool FbxNurbsSurfaceEvaluator::HasArrays() const noexcept {
    return weights_ != nullptr && homogeneous_ != nullptr && uKnots_ != nullptr &&
           vKnots_ != nullptr;
}

double FbxNurbsSurfaceEvaluator::InfluenceFactor(int controlIndex) const noexcept {
    return weights_[controlIndex];
}

}  // namespace rezida
