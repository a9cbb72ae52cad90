#include "foundation/math/b_spline.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

using ScratchBlock = std::unique_ptr<double, FbxBlockDeleter>;

ScratchBlock AllocateDoubles(std::size_t count) {
    return ScratchBlock(static_cast<double*>(FbxMemoryHooks::Allocate(count * sizeof(double))));
}

// The span search reads knots[n + 1] and the basis functions reach from
// knots[span + 1 - p] to knots[span + p], span being at most n. Checking this
// once keeps every later index inside the array, and bounds the scratch
// memory (p + 1 doubles) by the size of the knot vector.
// Keeping n + p + 1 within int also keeps the index arithmetic from overflowing.
bool ArgumentsFit(int n, int p, std::span<const double> knots) {
    if (p < 0 || n < p) return false;
    const std::int64_t reach = static_cast<std::int64_t>(n) + (p > 1 ? p : 1);
    if (reach >= std::numeric_limits<int>::max()) return false;
    return reach < static_cast<std::int64_t>(knots.size());
}

}  // namespace

int FbxBSpline::FindSpan(int n, int p, double u, std::span<const double> knots) {
    if (!ArgumentsFit(n, p, knots)) return -1;
    if (u == knots[n + 1]) return n;
    int low = p;
    int high = n + 1;
    int mid = (low + high) / 2;
    while (!(knots[mid] <= u && u < knots[mid + 1])) {
        if (u < knots[mid]) {
            high = mid;
        } else {
            low = mid;
        }
        mid = (low + high) / 2;
        // Also ends a search for a parameter outside the knots (or not a number).
        if (high - low <= 1) break;
    }
    return mid;
}

bool FbxBSpline::BasisFunctions(int n, int type, int p, int span, double u,
                                std::span<const double> knots, std::span<double> basis) {
    if (!ArgumentsFit(n, p, knots) || span < p || span > n) return false;
    const std::size_t count = static_cast<std::size_t>(p) + 1;
    if (basis.size() < count) return false;
    ScratchBlock scratch = AllocateDoubles(2 * count);
    if (scratch == nullptr) return false;
    double* left = scratch.get();
    double* right = scratch.get() + count;

    double* basisOut = basis.data();
    basisOut[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            // A knot interval of zero length contributes nothing.
            const double t = denominator == 0.0 ? 0.0 : basisOut[r] / denominator;
            basisOut[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        basisOut[j] = saved;
    }
    // The end of the parameter range gives the last control point in full.
    // Only the end itself: the rest of the last span keeps its basis values,
    // or that whole span would be pulled towards the last point.
    if ((type == kOpen || type == kClosed) && span == n && u == knots[n + 1]) basisOut[p] = 1.0;
    return true;
}

void FbxBSpline::CurvePoint(int n, int type, int p, double u, std::span<const double> knots,
                            std::span<const FbxVec4> controlPoints, FbxVec4& result) {
    result = FbxVec4(0.0, 0.0, 0.0, -1.0);
    const int span = FindSpan(n, p, u, knots);
    if (span < 0) return;
    const std::size_t order = static_cast<std::size_t>(p) + 1;
    ScratchBlock basis = AllocateDoubles(order);
    if (basis == nullptr) return;
    if (!BasisFunctions(n, type, p, span, u, knots, std::span<double>(basis.get(), order))) return;

    const std::int64_t count = static_cast<std::int64_t>(controlPoints.size());
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    for (int j = 0; j <= p; ++j) {
        std::int64_t k = static_cast<std::int64_t>(span) - p + j;
        if (k >= count) {
            if (type == kPeriodic) {
                k -= count;
            } else if (type == kClosed) {
                k = 0;
            } else if (type == kOpen) {
                k = count - 1;
            }
        }
        // A knot vector longer than the control points can hold would reach
        // past them even after wrapping.
        if (k < 0 || k >= count) return;
        const double factor = basis.get()[j];
        const FbxVec4& point = controlPoints[static_cast<std::size_t>(k)];
        x += factor * point.x();
        y += factor * point.y();
        z += factor * point.z();
        w += factor * point.w();
    }
    if (w != 0.0) {
        result = FbxVec4(x / w, y / w, z / w, 1.0);
    } else {
        result = FbxVec4(x, y, z, -1.0);
    }
}

}  // namespace rezida
