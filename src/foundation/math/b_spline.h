// Evaluation of B-spline curves of any degree from a knot vector and control
// points (x, y, z, w) whose x, y, z are already multiplied by the weight w.
// The knots and control points usually come from a file, so every routine
// takes them with their lengths and refuses arguments that would reach
// outside them.
#pragma once

#include <span>

#include "foundation/math/vector.h"

namespace rezida {

class FbxBSpline {
public:
    // How control-point indices past the last point wrap around.
    enum CurveType : int { kOpen = 0, kClosed = 1, kPeriodic = 2 };

    // The span index s with knots[s] ≤ u < knots[s + 1], within [p, n]; n is
    // the last span index, so knots[n + 1] ends the parameter range and gives
    // n itself. -1 when p < 0, n < p or the knots are fewer than n + p + 1.
    static int FindSpan(int n, int p, double u, std::span<const double> knots);

    // Writes the p + 1 non-zero basis functions at u into basis[0..p]. False,
    // with nothing written, when the arguments do not fit the arrays (as for
    // FindSpan, a span outside [p, n] or fewer than p + 1 outputs) or when
    // the scratch memory cannot be had.
    static bool BasisFunctions(int n, int type, int p, int span, double u,
                               std::span<const double> knots, std::span<double> basis);

    // The curve point at u: (X/W, Y/W, Z/W, 1.0) of the weighted sum, or the
    // undivided sums with w = -1.0 when W is 0.0. Anything that keeps the
    // point from being evaluated (bad arguments, a control-point index that
    // does not wrap into the array, no memory) gives (0, 0, 0, -1.0); callers
    // reject a point whose w is negative.
    static void CurvePoint(int n, int type, int p, double u, std::span<const double> knots,
                           std::span<const FbxVec4> controlPoints, FbxVec4& result);
};

}  // namespace rezida
