// The surface tessellators against oracle counts and against surfaces
// evaluated here independently (closed-form patch bases, de Boor's
// triangular scheme for NURBS) on seeded random grids.
#include "conversion/surfaces/surface_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/deformers/weighted_map.h"

namespace rezida {
namespace {

// Each test fills a Surface with a control grid, hands raw pointers into its vectors to an
// evaluator, and lets Tessellate write points and normals back into the same Surface. The pointers
// mean that the Surface must stay in place, its vectors unresized, until the last evaluation that
// reads them. Steps, closure, counts and knots go in before Tessellate, because the vertex counts
// that size the outputs depend on them. The sample helpers list parameters in the evaluator's own
// vertex order, U running fastest, so vertex r * us.size() + c can be compared directly with
// PatchPoint or NurbsPoint. Evaluators are released through the library's Delete, not through
// operator delete.
struct EvaluatorDeleter {
    void operator()(FbxSurfaceEvaluator* e) const { FbxSurfaceEvaluator::Delete(e); }
};
using EvaluatorPtr = std::unique_ptr<FbxSurfaceEvaluator, EvaluatorDeleter>;

// Everything one evaluation needs kept alive.
struct Surface {
    // Stored with U running fastest: point (u, v) is at u + uCount * v. PatchPoint and NurbsPoint
    // index it the same way.
    std::vector<FbxVec4> control;
    int uCount = 0;
    int vCount = 0;
    std::vector<double> uKnots;
    std::vector<double> vKnots;
    // One weight for each control point, used by NURBS alone. When left empty, MakeNurbs fills it
    // with 1.0, which makes the surface non-rational.
    std::vector<double> weights;
    // Scratch space lent to the NURBS evaluator as its kHomogeneous array; MakeNurbs sizes it at
    // three doubles for each control point.
    std::vector<double> work;
    std::vector<FbxVec4> points;
    std::vector<FbxVec4> normals;
};

// Configures the outputs once the counts are known; false when the
// evaluator gives no vertices.
bool Tessellate(FbxSurfaceEvaluator& e, Surface& s, FbxWeightedMappingTable* table = nullptr) {
    // The product is zero as soon as one direction has no vertices, so a bad step, order or knot
    // vector in either direction ends here.
    const int total = e.UVertexCount() * e.VVertexCount();
    if (total == 0) return false;
    // Refilling on each call keeps a second evaluation from passing on values left by the first.
    // It may also reallocate, so the output pointers are set after it. The w of 1 matters for the
    // normals: the pole test checks that it survives the evaluation.
    s.points.assign(total, FbxVec4(0, 0, 0, 1));
    s.normals.assign(total, FbxVec4(0, 0, 0, 1));
    e.SetPointOutput(s.points.data());
    e.SetNormalOutput(s.normals.data());
    return e.Evaluate(table);
}

// Takes counts and points from s as they stand, so s.control must already hold uCount * vCount
// entries. The evaluator keeps working on the caller's buffer when its steps, types or tension are
// changed later.
EvaluatorPtr MakePatch(int uType, int vType, Surface& s, int uStep, int vStep, bool uClosed,
                       bool vClosed) {
    EvaluatorPtr e(FbxSurfaceEvaluator::CreatePatchEvaluator(uType, vType));
    e->SetUClosed(uClosed ? 1 : 0);
    e->SetVClosed(vClosed ? 1 : 0);
    e->SetUStep(uStep);
    e->SetVStep(vStep);
    e->SetControlPoints(s.control.data(), s.uCount, s.vCount);
    return e;
}

// Expects the knot vectors to be filled in already, and completes the weights and the work array
// itself. Orders and knot lengths are passed on unchecked, which lets tests hand over an order of
// 5 or a vector of 3 knots on purpose.
EvaluatorPtr MakeNurbs(int uOrder, int vOrder, Surface& s, int uStep, int vStep, bool uClosed,
                       bool vClosed) {
    EvaluatorPtr e(FbxSurfaceEvaluator::CreateNurbsEvaluator(uOrder, vOrder));
    auto* nurbs = static_cast<FbxNurbsSurfaceEvaluator*>(e.get());
    e->SetUClosed(uClosed ? 1 : 0);
    e->SetVClosed(vClosed ? 1 : 0);
    e->SetUStep(uStep);
    e->SetVStep(vStep);
    e->SetControlPoints(s.control.data(), s.uCount, s.vCount);
    // Both vectors get their final size before data() is taken further down; resizing them
    // afterwards would leave the evaluator with dangling pointers.
    if (s.weights.empty()) s.weights.assign(s.control.size(), 1.0);
    s.work.assign(3 * s.control.size(), 0.0);
    // SetArray receives a bare pointer, so the length of each knot vector has to be told
    // separately. A count larger than the vector would allow reads past its end.
    nurbs->SetUKnotCount(static_cast<int>(s.uKnots.size()));
    nurbs->SetVKnotCount(static_cast<int>(s.vKnots.size()));
    e->SetArray(FbxSurfaceEvaluator::kUKnots, s.uKnots.data());
    e->SetArray(FbxSurfaceEvaluator::kVKnots, s.vKnots.data());
    e->SetArray(FbxSurfaceEvaluator::kWeights, s.weights.data());
    e->SetArray(FbxSurfaceEvaluator::kHomogeneous, s.work.data());
    return e;
}

// Consumes three draws for each point from the caller's generator. Adding or removing a call
// therefore changes the grids, steps and weights drawn after it from the same generator.
Surface Grid(int uCount, int vCount, std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    Surface s;
    s.uCount = uCount;
    s.vCount = vCount;
    for (int i = 0; i < uCount * vCount; ++i) {
        s.control.emplace_back(coordinate(random), coordinate(random), coordinate(random), 1.0);
    }
    return s;
}

// Point (u, v) lies at exactly (u, v, 0), for tests where the counts matter more than the shape.
Surface PlaneGrid(int uCount, int vCount) {
    Surface s;
    s.uCount = uCount;
    s.vCount = vCount;
    for (int v = 0; v < vCount; ++v) {
        for (int u = 0; u < uCount; ++u) s.control.emplace_back(u, v, 0.0, 1.0);
    }
    return s;
}

// ---- Independent evaluation ----

// Closed forms of the five patch bases.
void PatchBasis(int type, double t, double out[4]) {
    // The values of each basis sum to one for a given t, so no division is needed afterwards. For
    // type 0 at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double s = 1.0 - t;
    switch (type) {
        case 0:
            out[0] = s * s * s, out[1] = 3 * t * s * s, out[2] = 3 * t * t * s, out[3] = t * t * t;
            break;
        case 1:
            // Three control points shape a span here. The fourth value is cleared but not read,
            // because the loops in PatchPoint stop at kOrder.
            out[0] = s * s, out[1] = 2 * t * s, out[2] = t * t, out[3] = 0;
            break;
        case 2:
            // At t = 0 the four values are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, so the
            // curve runs from the second to the third point of its window. No tension enters this
            // form, so it applies to evaluators whose tension was left alone.
            out[0] = (-t * t * t + 2 * t * t - t) / 2;
            out[1] = (3 * t * t * t - 5 * t * t + 2) / 2;
            out[2] = (-3 * t * t * t + 4 * t * t + t) / 2;
            out[3] = (t * t * t - t * t) / 2;
            break;
        case 3:
            // At t = 0 the values are 1/6, 4/6, 1/6 and 0: the curve does not pass through its
            // control points, and one of the four has no influence at a span's end.
            out[0] = s * s * s / 6;
            out[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
            out[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
            out[3] = t * t * t / 6;
            break;
        default:
            out[0] = s, out[1] = t, out[2] = 0, out[3] = 0;
    }
}

// Indexed by patch type: the number of control points that shape one span.
constexpr int kOrder[5] = {4, 3, 4, 4, 2};
// Indexed by patch type: how many control points the window moves from one span to the next. Cubic
// Bezier spans take 4 points and move by 3, so neighbours share an end point.
constexpr int kAdvance[5] = {3, 2, 1, 1, 1};

// A direction's vertex as (first control point, local parameter).
struct Sample {
    // May run past the last control point on closed directions; PatchPoint wraps it when it reads
    // the grid.
    int first;
    double t;
};

// Lists one direction's vertices span by span. For type 0 with 7 points, step 4 and open ends
// there are 12 samples a span and (7 - 4) / 3 + 1 = 2 spans, giving 12 + 13 = 25 vertices.
std::vector<Sample> PatchSamples(int type, int n, int step, bool closed) {
    const int samples = kAdvance[type] * step;
    // With an advance of 1 the closed form reduces to n, one span for each control point: type 3
    // with 4 points and step 4 gives 4 x 4 = 16 vertices. For open directions n must be at least
    // kOrder[type].
    const int spans = closed ? kOrder[type] + (n - kOrder[type]) / kAdvance[type]
                             : (n - kOrder[type]) / kAdvance[type] + 1;
    std::vector<Sample> out;
    for (int span = 0; span < spans; ++span) {
        // A span leaves out t = 1 because the next one starts there at t = 0. The last span of an
        // open direction has no successor and keeps its end; a closed one ends where the first
        // began.
        const int last = !closed && span == spans - 1 ? samples : samples - 1;
        for (int i = 0; i <= last; ++i) {
            out.push_back({span * kAdvance[type], static_cast<double>(i) / samples});
        }
    }
    return out;
}

// The window comes from u.first and v.first, the parameters from ut and vt; the t inside the
// samples is ignored. This lets the difference quotients step slightly below 0 or above 1 and
// still evaluate the same polynomial piece.
FbxVec4 PatchPoint(const Surface& s, int uType, int vType, Sample u, double ut, Sample v,
                   double vt) {
    double bu[4];
    double bv[4];
    PatchBasis(uType, ut, bu);
    PatchBasis(vType, vt, bv);
    FbxVec4 p(0, 0, 0, 0);
    for (int l = 0; l < kOrder[vType]; ++l) {
        for (int k = 0; k < kOrder[uType]; ++k) {
            // The modulo wraps windows that run over the seam: with 5 points and first = 4, the
            // indices are 4, 0, 1, 2. Open directions stay below the count, so it changes nothing
            // there.
            const FbxVec4& c =
                s.control[(u.first + k) % s.uCount + s.uCount * ((v.first + l) % s.vCount)];
            for (int a = 0; a < 3; ++a) p[a] += bu[k] * bv[l] * c[a];
        }
    }
    return p;
}

// De Boor's triangular scheme: the `order` basis values that are not zero
// on the span [knots[i], knots[i+1]), first index i - order + 1.
void DeBoorBasis(const std::vector<double>& knots, int i, int order, double t, double out[4]) {
    // left[j] is the distance from t back to the j-th knot at or before the span's start, right[j]
    // the distance ahead to the j-th knot after it. Index 0 is unused in both.
    double left[5] = {};
    double right[5] = {};
    out[0] = 1.0;
    // Each pass raises the order by one in place. With uniform knots and t in the middle of the
    // span, out goes from 1 to 1/2, 1/2 and then to 1/8, 3/4, 1/8.
    for (int j = 1; j < order; ++j) {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // In the divisor t cancels out, leaving a knot difference that includes the span
            // [knots[i], knots[i+1]). It is not zero as long as that span has a length, so callers
            // must pass a non-empty span.
            const double temp = out[r] / (right[r + 1] + left[j - r]);
            out[r] = saved + right[r + 1] * temp;
            // The share of this term that belongs to the next basis function, added in when r
            // moves on.
            saved = left[j - r] * temp;
        }
        out[j] = saved;
    }
}

struct KnotSample {
    int span;  // knot index i of the span
    double t;
};

// The NURBS counterpart of PatchSamples: first collects the spans that have a length, then walks
// each in steps from its start knot.
std::vector<KnotSample> KnotSamples(const std::vector<double>& knots, int order, int step,
                                    bool closed) {
    std::vector<int> spans;
    // Interval order - 1 is the first with a full set of basis functions, and the last order - 1
    // intervals lack one. A vector shorter than 2 * order knots gives no pass at all, hence no
    // samples.
    for (int i = order - 1; i < static_cast<int>(knots.size()) - order; ++i) {
        if (knots[i + 1] - knots[i] > 1e-8) spans.push_back(i);
    }
    std::vector<KnotSample> out;
    for (size_t s = 0; s < spans.size(); ++s) {
        const int i = spans[s];
        // The extra end vertex goes to the last span that has a length, not to the last knot
        // interval, so repeated knots near the end cannot drop it.
        const int count = step + (!closed && s + 1 == spans.size() ? 1 : 0);
        // The small addend keeps the end vertex just short of the end knot: on [0, 1] with step 4
        // it lands about 2.5e-9 before 1. That is more than the 1e-9 the points are compared with,
        // so the stepping has to follow the evaluator's and not use the exact knot.
        const double increment = (knots[i + 1] - knots[i]) / (step + 1e-8);
        double t = knots[i];
        for (int m = 0; m < count; ++m, t += increment) out.push_back({i, t});
    }
    return out;
}

// Sums weighted points and weights side by side and divides once at the end. Span and parameter
// are separate arguments, so a small offset across a knot still uses the polynomial of the given
// span.
FbxVec4 NurbsPoint(const Surface& s, int uOrder, int vOrder, int uSpan, double u, int vSpan,
                   double v) {
    double bu[4];
    double bv[4];
    DeBoorBasis(s.uKnots, uSpan, uOrder, u, bu);
    DeBoorBasis(s.vKnots, vSpan, vOrder, v, bv);
    double sum[3] = {0, 0, 0};
    double w = 0;
    for (int l = 0; l < vOrder; ++l) {
        for (int k = 0; k < uOrder; ++k) {
            // The window starts at span - order + 1, for example at point 2 for span 5 and order
            // 4. The modulo makes windows of closed and periodic directions wrap to the first
            // points.
            const int cu = (uSpan - uOrder + 1 + k) % s.uCount;
            const int cv = (vSpan - vOrder + 1 + l) % s.vCount;
            const int index = cu + s.uCount * cv;
            const double f = bu[k] * bv[l] * s.weights[index];
            for (int a = 0; a < 3; ++a) sum[a] += f * s.control[index][a];
            w += f;
        }
    }
    return FbxVec4(sum[0] / w, sum[1] / w, sum[2] / w, 0);
}

// Leaves w out, because the normals carry a w of 1 that would otherwise count towards their
// length.
double Length(const FbxVec4& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

FbxVec4 Minus(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0);
}

FbxVec4 CrossOf(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                   0);
}

void ExpectNear(const FbxVec4& actual, const FbxVec4& expected, double relative) {
    // The tolerance is relative for vectors longer than 1 and absolute below that, so points near
    // the origin do not demand impossible precision. A relative of 0 asks for exactly equal
    // coordinates.
    const double scale = std::max(1.0, Length(expected));
    EXPECT_LE(Length(Minus(actual, expected)), relative * scale)
        << actual[0] << " " << actual[1] << " " << actual[2] << " vs " << expected[0] << " "
        << expected[1] << " " << expected[2];
}

// The normal points along dV x dU of the independent surface.
void ExpectAlong(const FbxVec4& normal, const FbxVec4& dU, const FbxVec4& dV) {
    // The order of the factors sets the sign: on a PlaneGrid, dV = (0, 1, 0) and dU = (1, 0, 0)
    // give (0, 0, -1), so normals there point towards negative z.
    const FbxVec4 expected = CrossOf(dV, dU);
    const double scale = Length(normal) * Length(expected);
    // A product this small has no reliable direction to compare. Callers pass undivided
    // differences over 2e-6, so the cross product is about 4e-12 times that of the true
    // derivatives.
    if (scale < 1e-12) return;
    // This bounds the sine of the angle between the two, which is also zero for opposite vectors;
    // the dot product below tells these apart.
    EXPECT_LT(Length(CrossOf(normal, expected)) / scale, 1e-4);
    EXPECT_GT((normal[0] * expected[0] + normal[1] * expected[1] + normal[2] * expected[2]), 0.0);
}

// Every vertex is the weighted mean of the control points the table links
// to it.
void ExpectMappingRebuilds(const FbxWeightedMappingTable& table, const Surface& s,
                           double relative) {
    for (int d = 0; d < static_cast<int>(s.points.size()); ++d) {
        // Destinations are vertices, numbered as in s.points, and link.index names a control
        // point. The points must come from the same evaluation that filled the table.
        const auto* list = table.ListAt(FbxWeightedMappingTable::kDestinationSide, d);
        ASSERT_NE(list, nullptr);
        FbxVec4 sum(0, 0, 0, 0);
        double total = 0;
        for (const FbxWeightedLink& link : *list) {
            for (int a = 0; a < 3; ++a) sum[a] += link.weight * s.control[link.index][a];
            total += link.weight;
        }
        // Dividing by the total makes the check independent of how the links are scaled; they need
        // not sum to one.
        ASSERT_NE(total, 0.0);
        ExpectNear(FbxVec4(sum[0] / total, sum[1] / total, sum[2] / total, 0), s.points[d],
                   relative);
    }
}

// ---- Oracle counts ----

TEST(SurfaceEvaluator, PatchCountsFollowTheSpansOfEachBasis) {
    // The cases vary U alone. V stays at 4 B-spline points with step 4, one span of 4 + 1 = 5
    // vertices, so a wrong U setting must not disturb it.
    struct Case {
        int uType, uCount, uStep;
        bool uClosed;
        int expected;
    } cases[] = {
        {3, 4, 4, false, 5},   // bicubic B-spline, one span
        {3, 4, 4, true, 16},   // closed: one span per control point
        {0, 7, 4, false, 25},  // cubic Bezier, 2 spans of 12 samples
        {4, 3, 2, false, 5},   // linear, 2 spans
        {1, 5, 1, false, 5},   // quadratic Bezier, 2 spans of 2 samples
        {2, 6, 3, true, 18},   // cardinal, closed
        {3, 3, 4, false, 0},   // too few points for the span
        {3, 4, 0, false, 0},   // step 0
        {3, 4, -1, false, 0},  // step -1
    };
    for (const Case& c : cases) {
        Surface s = PlaneGrid(c.uCount, 4);
        auto e = MakePatch(c.uType, 3, s, c.uStep, 4, c.uClosed, false);
        EXPECT_EQ(e->UVertexCount(), c.expected) << c.uType << " " << c.uCount;
        EXPECT_EQ(e->VVertexCount(), 5);
        // Evaluation has to succeed exactly when U has vertices, since the V count is never zero
        // here.
        EXPECT_EQ(Tessellate(*e, s), c.expected != 0);
    }
}

// The B-spline basis and its slope by name, against the closed form of the
// uniform cubic basis at the middle of a span, and the spans counted.
TEST(SurfaceEvaluator, TheBasisItsSlopeAndTheSpanCountFollowTheKnots) {
    const double uniform[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // At u = 0.5 of the span [3, 4): (1 - u)^3 / 6, (3u^3 - 6u^2 + 4) / 6,
    // (-3u^3 + 3u^2 + 3u + 1) / 6, u^3 / 6, and their derivatives.
    const double values[] = {1.0 / 48, 23.0 / 48, 23.0 / 48, 1.0 / 48};
    // These sum to zero, as the slopes of a basis with constant sum must.
    const double derivatives[] = {-0.125, -0.625, 0.625, 0.125};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(FbxBSplineBasis(3.5, i, 4, uniform), values[i], 1e-14) << i;
        // The slope carries the basis itself: dN/dt + N.
        EXPECT_NEAR(FbxBSplineBasisSlope(3.5, i, 4, uniform), derivatives[i] + values[i], 1e-14)
            << i;
        sum += FbxBSplineBasis(3.5, i, 4, uniform);
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
    // Order 1 is the span's indicator, half-open, for both.
    EXPECT_EQ(FbxBSplineBasis(3.0, 3, 1, uniform), 1.0);
    // The end knot belongs to the next span, so neighbouring spans do not both claim it.
    EXPECT_EQ(FbxBSplineBasis(4.0, 3, 1, uniform), 0.0);
    EXPECT_EQ(FbxBSplineBasisSlope(3.0, 3, 1, uniform), 1.0);

    // Order 4 over 11 knots looks at intervals 3 to 6; the repeated knot 2
    // closes one of them.
    const double repeated[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};
    // The four intervals are [0, 1], [1, 2], [2, 2] and [2, 3]; the third has no length, which
    // leaves 3.
    EXPECT_EQ(FbxCountKnotSpans(4, repeated, 11), 3);
    EXPECT_EQ(FbxCountKnotSpans(4, uniform, 8), 1);
    // A null knot pointer counts as no spans, whatever length is passed with it.
    EXPECT_EQ(FbxCountKnotSpans(4, nullptr, 8), 0);
}

TEST(SurfaceEvaluator, AnUnknownPatchTypeKeepsTheBasisAndAnOrderOutsideOneToFourGivesNothing) {
    Surface s = PlaneGrid(4, 4);
    auto e = MakePatch(7, 3, s, 4, 4, false, false);  // 7 leaves the default cubic order
    EXPECT_EQ(e->UVertexCount(), 5);
    for (const int order : {0, 5}) {
        // Twelve knots exceed the 4 + 5 = 9 that an open direction of order 5 needs, so the zero
        // count must come from the order and not from a short vector.
        s.uKnots.assign(12, 0.0);
        s.vKnots = {0, 0, 0, 0, 1, 1, 1, 1};
        for (int i = 0; i < 12; ++i) s.uKnots[i] = i;
        auto n = MakeNurbs(order, 4, s, 4, 4, false, false);
        EXPECT_EQ(n->UVertexCount(), 0);
        EXPECT_FALSE(Tessellate(*n, s));
    }
}

TEST(SurfaceEvaluator, ARepeatedInnerKnotAddsNoVerticesAndMovesTheWindowOn) {
    // 6 points of order 4: knots 0 0 0 0 1 1 2 2 2 2 hold two spans.
    Surface s = PlaneGrid(6, 4);
    s.uKnots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
    s.vKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    std::mt19937 random(7);
    for (FbxVec4& p : s.control) p[2] = std::uniform_real_distribution<double>(-1, 1)(random);
    auto e = MakeNurbs(4, 4, s, 4, 4, false, false);
    auto* nurbs = static_cast<FbxNurbsSurfaceEvaluator*>(e.get());
    // Two spans of 4 steps and the end vertex. Counting the empty interval between the two equal
    // knots would give 13.
    EXPECT_EQ(e->UVertexCount(), 9);
    EXPECT_EQ(nurbs->USpanCount(), 2);
    ASSERT_TRUE(Tessellate(*e, s));
    // The second span's window starts at control point 2 (0 + one empty
    // interval + one span): its first vertex is the curve at t = 1.
    const auto samples = KnotSamples(s.uKnots, 4, 4, false);
    ASSERT_EQ(samples.size(), 9u);
    // Samples 0 to 3 lie in span 3, from 0 to 1. Interval 4 is empty, so sample 4 opens span 5,
    // whose window begins at point 5 - 4 + 1 = 2.
    EXPECT_EQ(samples[4].span, 5);
    ExpectNear(s.points[4], NurbsPoint(s, 4, 4, 5, samples[4].t, 3, 0.0), 1e-9);
}

TEST(SurfaceEvaluator, APoleRowGetsOneRepairedNormalOnItsVertexRow) {
    Surface s = PlaneGrid(4, 4);
    // With the whole first row in one place, the U derivative vanishes along it and the cross
    // product gives no normal there, which is why one has to be repaired.
    for (int u = 0; u < 4; ++u) s.control[u] = FbxVec4(1.5, -1.0, 2.0, 1.0);
    auto e = MakePatch(0, 0, s, 4, 4, false, false);
    ASSERT_TRUE(Tessellate(*e, s));
    EXPECT_TRUE(e->IsVStartCollapsed());
    EXPECT_FALSE(e->IsVEndCollapsed());
    EXPECT_FALSE(e->IsUStartCollapsed());
    const FbxVec4 first = s.normals[0];
    EXPECT_GT(Length(first), 0.0);
    // A Bezier span with step 4 has 3 x 4 + 1 = 13 vertices in U, and the pole must hold the
    // identical normal at each of them.
    for (int c = 0; c < 13; ++c) ExpectNear(s.normals[c], first, 0.0);
    EXPECT_EQ(s.normals[0][3], 1.0);  // w is the caller's
}

TEST(SurfaceEvaluator, WithoutATableNothingIsMappedAndNewCountsRebuildTheTables) {
    std::mt19937 random(3);
    Surface small = Grid(4, 4, random);
    auto e = MakePatch(3, 3, small, 2, 2, false, false);
    // One B-spline span with step 2 gives 3 vertices each way, hence 9 destinations for 16 control
    // points.
    FbxWeightedMappingTable table(16, 9);
    auto links = [&table] {
        int count = 0;
        for (int d = 0; d < 9; ++d) count += table.ListAt(1, d)->Count();
        return count;
    };
    ASSERT_TRUE(Tessellate(*e, small, &table));
    // By the closed form, the three parameters of a direction have 3, 4 and 3 non-zero values, so
    // 10 x 10 = 100 of the 144 possible links are needed.
    const int once = links();
    // Zero basis values (B-spline ends) add no links.
    EXPECT_LT(once, 9 * 16);
    ASSERT_TRUE(Tessellate(*e, small, nullptr));
    EXPECT_EQ(links(), once);

    Surface large = Grid(7, 5, random);
    // The same evaluator moves to a larger grid with its steps unchanged: 4 spans of 2 plus 1 is
    // 9, and 2 spans of 2 plus 1 is 5.
    e->SetControlPoints(large.control.data(), 7, 5);
    ASSERT_TRUE(Tessellate(*e, large));
    EXPECT_EQ(large.points.size(), 9u * 5u);
}

// A tension or patch type set after an evaluation gives what an evaluator
// made with it gives: the tables are rebuilt, not read for the old basis.
TEST(SurfaceEvaluator, TensionAndPatchTypeSetAfterAnEvaluationRebuildTheTables) {
    struct Case {
        const char* what;
        int firstType;
        int secondType;  // -1: the same type with a new tension
    };
    const Case cases[] = {
        {"new tension", 2, -1},
        {"cubic Bezier to linear", 0, 4},
        {"linear to cubic Bezier", 4, 0},
        {"B-spline to quadratic Bezier", 3, 1},
    };
    for (const Case& c : cases) {
        std::mt19937 random(11);
        Surface used = Grid(4, 4, random);
        // A copy with its own buffers, so the two evaluators share the input values but not their
        // outputs.
        Surface fresh = used;
        auto e = MakePatch(c.firstType, c.firstType, used, 4, 4, false, false);
        // This first run builds tables for the old basis; without it there would be nothing stale
        // to detect.
        ASSERT_TRUE(Tessellate(*e, used)) << c.what;
        const int second = c.secondType < 0 ? c.firstType : c.secondType;
        auto expected = MakePatch(second, second, fresh, 4, 4, false, false);
        if (c.secondType < 0) {
            for (FbxSurfaceEvaluator* each : {e.get(), expected.get()}) {
                each->SetUTension(0.25);
                each->SetVTension(0.25);
            }
        } else {
            e->SetUPatchType(second);
            e->SetVPatchType(second);
        }
        ASSERT_TRUE(Tessellate(*expected, fresh)) << c.what;
        ASSERT_TRUE(Tessellate(*e, used)) << c.what;
        // Equal sizes alone prove little: for 4 points and step 4, cubic Bezier and linear both
        // give 13 vertices a direction. The coordinates below must reveal tables of the wrong
        // basis.
        ASSERT_EQ(used.points.size(), fresh.points.size()) << c.what;
        for (size_t i = 0; i < used.points.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(used.points[i][k], fresh.points[i][k]) << c.what << " vertex " << i;
            }
        }
    }
}

// ---- Random surfaces against the independent evaluation ----

TEST(SurfaceEvaluator, RandomPatchesMatchTheIndependentSurface) {
    std::mt19937 random(20261216);
    for (int trial = 0; trial < 60; ++trial) {
        const int uType = static_cast<int>(random() % 5);
        const int vType = static_cast<int>(random() % 5);
        // Closed Bezier directions have no defined span layout.
        const bool uClosed = uType > 1 && random() % 2 == 0;
        const bool vClosed = vType > 1 && random() % 2 == 0;
        // Adds whole advances to the order, so no control points are left over: a cubic Bezier
        // direction gets 4, 7 or 10.
        const int uCount = kOrder[uType] + kAdvance[uType] * static_cast<int>(random() % 3);
        const int vCount = kOrder[vType] + kAdvance[vType] * static_cast<int>(random() % 3);
        const int uStep = 1 + static_cast<int>(random() % 4);
        const int vStep = 1 + static_cast<int>(random() % 4);
        Surface s = Grid(uCount, vCount, random);
        auto e = MakePatch(uType, vType, s, uStep, vStep, uClosed, vClosed);
        FbxWeightedMappingTable table(uCount * vCount, e->UVertexCount() * e->VVertexCount());
        ASSERT_TRUE(Tessellate(*e, s, &table));
        const auto us = PatchSamples(uType, uCount, uStep, uClosed);
        const auto vs = PatchSamples(vType, vCount, vStep, vClosed);
        ASSERT_EQ(static_cast<int>(us.size()), e->UVertexCount());
        ASSERT_EQ(static_cast<int>(vs.size()), e->VVertexCount());
        // A collapsed edge carries repaired normals that the difference quotient cannot confirm,
        // so for such a surface just the points and the mapping are checked.
        const bool collapsed = e->IsUStartCollapsed() || e->IsUEndCollapsed() ||
                               e->IsVStartCollapsed() || e->IsVEndCollapsed();
        for (size_t r = 0; r < vs.size(); ++r) {
            for (size_t c = 0; c < us.size(); ++c) {
                const int vertex = static_cast<int>(r * us.size() + c);
                ExpectNear(s.points[vertex],
                           PatchPoint(s, uType, vType, us[c], us[c].t, vs[r], vs[r].t), 1e-9);
                if (collapsed) continue;
                const double h = 1e-6;
                // Central differences, left undivided because ExpectAlong looks at direction
                // alone. At t = 0 and t = 1 they reach outside the span, where the fixed window
                // still gives the same polynomial.
                const FbxVec4 dU =
                    Minus(PatchPoint(s, uType, vType, us[c], us[c].t + h, vs[r], vs[r].t),
                          PatchPoint(s, uType, vType, us[c], us[c].t - h, vs[r], vs[r].t));
                const FbxVec4 dV =
                    Minus(PatchPoint(s, uType, vType, us[c], us[c].t, vs[r], vs[r].t + h),
                          PatchPoint(s, uType, vType, us[c], us[c].t, vs[r], vs[r].t - h));
                ExpectAlong(s.normals[vertex], dU, dV);
            }
        }
        ExpectMappingRebuilds(table, s, 1e-9);
        // Stops at the first bad trial and names it, as the helpers' own messages do not say which
        // surface failed.
        if (HasFailure()) FAIL() << "trial " << trial;
    }
}

// Makes a non-decreasing vector. With clampEnds the first and the last `order` knots are equal, so
// count must be at least 2 * order.
std::vector<double> RandomKnots(int count, std::mt19937& random, bool clampEnds, int order) {
    std::vector<double> knots(count);
    double t = 0;
    std::uniform_real_distribution<double> gap(0.2, 1.5);
    for (int i = 0; i < count; ++i) {
        const bool clamped = clampEnds && (i < order || i >= count - order);
        // Now and then an inner knot repeats.
        if (i > 0 && !clamped && random() % 6 != 0) t += gap(random);
        // The step into the closing run is not left to chance, so a clamped vector has at least
        // one span with a length.
        if (i > 0 && clampEnds && i == count - order) t += gap(random);
        knots[i] = t;
    }
    return knots;
}

TEST(SurfaceEvaluator, RandomNurbsMatchTheIndependentSurface) {
    std::mt19937 random(1216);
    for (int trial = 0; trial < 60; ++trial) {
        const int uOrder = 2 + static_cast<int>(random() % 3);
        const int vOrder = 2 + static_cast<int>(random() % 3);
        const int uForm = static_cast<int>(random() % 3);  // periodic, closed, open
        const int vForm = static_cast<int>(random() % 3);
        const int uCount = uOrder + static_cast<int>(random() % 4);
        const int vCount = vOrder + static_cast<int>(random() % 4);
        Surface s = Grid(uCount, vCount, random);
        std::uniform_real_distribution<double> weight(0.5, 2.0);
        for (int i = 0; i < uCount * vCount; ++i) s.weights.push_back(weight(random));
        auto knotCount = [](int n, int o, int form) {
            // For 5 points of order 4 this gives 12 knots periodic, 10 closed and 9 open, which
            // leaves 5, 3 and 2 intervals for KnotSamples to look at.
            return form == 0 ? n + 2 * o - 1 : form == 1 ? n + o + 1 : n + o;
        };
        s.uKnots = RandomKnots(knotCount(uCount, uOrder, uForm), random, uForm == 2, uOrder);
        s.vKnots = RandomKnots(knotCount(vCount, vOrder, vForm), random, vForm == 2, vOrder);
        const int uStep = 1 + static_cast<int>(random() % 4);
        const int vStep = 1 + static_cast<int>(random() % 4);
        auto e = MakeNurbs(uOrder, vOrder, s, uStep, vStep, uForm != 2, vForm != 2);
        const auto us = KnotSamples(s.uKnots, uOrder, uStep, uForm != 2);
        const auto vs = KnotSamples(s.vKnots, vOrder, vStep, vForm != 2);
        ASSERT_EQ(static_cast<int>(us.size()), e->UVertexCount());
        ASSERT_EQ(static_cast<int>(vs.size()), e->VVertexCount());
        // Repeated knots can leave an unclamped direction without a span. The counts have been
        // compared by then, and Tessellate would report false.
        if (us.empty() || vs.empty()) continue;
        FbxWeightedMappingTable table(uCount * vCount, e->UVertexCount() * e->VVertexCount());
        ASSERT_TRUE(Tessellate(*e, s, &table));
        for (size_t r = 0; r < vs.size(); ++r) {
            for (size_t c = 0; c < us.size(); ++c) {
                const int vertex = static_cast<int>(r * us.size() + c);
                auto at = [&](double du, double dv) {
                    return NurbsPoint(s, uOrder, vOrder, us[c].span, us[c].t + du, vs[r].span,
                                      vs[r].t + dv);
                };
                ExpectNear(s.points[vertex], at(0, 0), 1e-9);
                const double h = 1e-6;
                ExpectAlong(s.normals[vertex], Minus(at(h, 0), at(-h, 0)),
                            Minus(at(0, h), at(0, -h)));
            }
        }
        ExpectMappingRebuilds(table, s, 1e-9);
        if (HasFailure()) FAIL() << "trial " << trial;
    }
}

// ---- Hostile configurations stay in bounds ----

TEST(SurfaceEvaluator, HostileConfigurationsGiveNothingOrStayInBounds) {
    std::mt19937 random(5);
    // Closed Bezier directions of 4 to 8 points wrap inside the grid.
    for (int n = 4; n <= 8; ++n) {
        // Only the success of the evaluation is checked here, with a table attached so that the
        // links are written too; the wrapped layout has no independent values to compare with.
        for (const int type : {0, 1}) {
            Surface s = Grid(n, 4, random);
            auto e = MakePatch(type, 3, s, 3, 2, true, false);
            FbxWeightedMappingTable table(n * 4, e->UVertexCount() * e->VVertexCount());
            EXPECT_TRUE(Tessellate(*e, s, &table));
        }
    }
    // NaN and short knot vectors.
    Surface s = Grid(4, 4, random);
    // For order 4 and 8 knots the single interval looked at runs from knot 3 to knot 4, so the NaN
    // is its end.
    s.uKnots = {0, 0, 0, 0, NAN, 1, 1, 1};
    s.vKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    auto e = MakeNurbs(4, 4, s, 4, 4, false, false);
    EXPECT_EQ(e->UVertexCount(), 0);
    s.uKnots = {0, 1, 2};
    auto shortKnots = MakeNurbs(4, 4, s, 4, 4, false, false);
    EXPECT_FALSE(Tessellate(*shortKnots, s));
    // Missing arrays refuse the evaluation.
    s.uKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    auto noWork = MakeNurbs(4, 4, s, 4, 4, false, false);
    // Cleared after MakeNurbs has set it. The knots are valid again, so the vertex counts are fine
    // and the refusal has to come from Evaluate itself.
    noWork->SetArray(FbxSurfaceEvaluator::kHomogeneous, nullptr);
    EXPECT_FALSE(Tessellate(*noWork, s));
}

}  // namespace
}  // namespace rezida
