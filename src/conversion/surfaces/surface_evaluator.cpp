// The patch evaluator and what both evaluators share: counts, product
// tables, the vertex loop's output, edge analysis and repair, and the
// mapping of control points to vertices.
#include "conversion/surfaces/surface_evaluator.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/memory/memory_hooks.h"
#include "geometry/deformers/weighted_map.h"

namespace rezida {
namespace {

// An absolute limit in control point units: AnalyzeEdges compares it with the summed length of a
// control point line on each axis, so it does not scale with the size of the surface.
constexpr double kCollapseTolerance = 1e-8;
// Held in 64 bits so that sizes are multiplied and compared in 64 bits before they are narrowed to
// int.
constexpr std::int64_t kIntLimit = std::numeric_limits<std::int32_t>::max();

// Basis rows by patch type: coefficients of t^3, t^2, t, 1.
constexpr double kPatchBases[5][16] = {
    {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0},
    {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {-0.5, 1, -0.5, 0, 1.5, -2.5, 0, 1, -1.5, 2, 0.5, 0, 0.5, -0.5, 0, 0},
    {-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0, 0.5, -1, 0, 2.0 / 3.0, -0.5, 0.5, 0.5, 1.0 / 6.0, 1.0 / 6.0,
     0, 0, 0},
    {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// How many control points one span reads. Types 1 and 4 read three and two, which is why their
// remaining basis rows are zero.
constexpr int kPatchSpanOrders[5] = {4, 3, 4, 4, 2};
// How many control points lie between the starts of neighbouring spans. Type 0 reads four and
// moves on by three, so two spans need seven points and share the fourth.
constexpr int kPatchAdvances[5] = {3, 2, 1, 1, 1};

FbxVec4 Cross(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                   0.0);
}

// Leaves the fourth component of the sum alone and never reads that of the point.
void AddScaled(FbxVec4& sum, double factor, const FbxVec4& point) {
    sum[0] += factor * point[0];
    sum[1] += factor * point[1];
    sum[2] += factor * point[2];
}

}  // namespace

// An unknown type is not reported as a failure: SetPatchType ignores it and the direction keeps
// the settings it was constructed with. Null comes back only when the allocation fails.
FbxSurfaceEvaluator* FbxSurfaceEvaluator::CreatePatchEvaluator(int uType, int vType) {
    auto* evaluator = FbxNew<FbxSurfaceEvaluator>();
    if (evaluator == nullptr) return nullptr;
    evaluator->SetUPatchType(uType);
    evaluator->SetVPatchType(vType);
    return evaluator;
}

FbxSurfaceEvaluator* FbxSurfaceEvaluator::CreateNurbsEvaluator(int uOrder, int vOrder) {
    return FbxNew<FbxNurbsSurfaceEvaluator>(uOrder, vOrder);
}

// The counterpart of the FbxNew in both creators, so evaluators made by them are released here.
void FbxSurfaceEvaluator::Delete(FbxSurfaceEvaluator* evaluator) noexcept { FbxDelete(evaluator); }

FbxSurfaceEvaluator::FbxSurfaceEvaluator() noexcept = default;
FbxSurfaceEvaluator::~FbxSurfaceEvaluator() = default;

void FbxSurfaceEvaluator::SetUClosed(int closed) noexcept {
    SetStale(u_, &Direction::closed, closed);
}

void FbxSurfaceEvaluator::SetVClosed(int closed) noexcept {
    SetStale(v_, &Direction::closed, closed);
}

void FbxSurfaceEvaluator::SetUStep(int step) noexcept { SetStale(u_, &Direction::step, step); }

void FbxSurfaceEvaluator::SetVStep(int step) noexcept { SetStale(v_, &Direction::step, step); }

// The member pointer lets one body serve closed, step, spanOrder and advance. All four enter the
// vertex count, so the cached count is set to zero, which VertexCountOf takes as not yet computed.
// Values are not checked here; ComputeVertexCount rejects bad ones.
void FbxSurfaceEvaluator::SetStale(Direction& direction, int Direction::*field,
                                   int value) noexcept {
    direction.*field = value;
    direction.vertexCount = 0;
    MarkStale();
}

// A new basis, span order or advance changes every sample and window: the
// tables of an earlier evaluation must not be read again.
void FbxSurfaceEvaluator::SetUTension(double tension) noexcept {
    SetTension(u_, tension);
    MarkStale();
}
void FbxSurfaceEvaluator::SetVTension(double tension) noexcept {
    SetTension(v_, tension);
    MarkStale();
}

// The basis columns sum to 0, 0, 0 and 1 for any x, so the four weights add up to one at every t.
// With x = 1 the rows equal those of patch type 2. The step is left as it was, unlike in
// SetPatchType.
void FbxSurfaceEvaluator::SetTension(Direction& direction, double x) noexcept {
    direction.tension = x;
    const double basis[16] = {-x / 2,    x,     -x / 2, 0, 2 - x / 2, x / 2 - 3, 0, 1,
                              x / 2 - 2, 3 - x, x / 2,  0, x / 2,     -x / 2,    0, 0};
    SetBasis(direction, basis);
    direction.spanOrder = 4;
    direction.advance = 1;
    direction.vertexCount = 0;
}

// Keeps the pointer, not a copy, so the array must outlive the evaluations that read it. Points
// lie row by row, uCount to a row. With unchanged counts the sample tables stay valid and only the
// edges are analysed again; call this after moving points in place too, so that the collapse flags
// follow.
void FbxSurfaceEvaluator::SetControlPoints(const FbxVec4* points, int uCount, int vCount) noexcept {
    controlPoints_ = points;
    // Windows and samples depend on the counts: other counts need new tables.
    if (uCount != u_.controlCount || vCount != v_.controlCount) MarkStale();
    u_.controlCount = uCount;
    v_.controlCount = vCount;
    u_.vertexCount = 0;
    v_.vertexCount = 0;
    edgesStale_ = true;
}

void FbxSurfaceEvaluator::SetArray(int, double*) noexcept {}

void FbxSurfaceEvaluator::SetUPatchType(int type) noexcept {
    SetPatchType(u_, type);
    MarkStale();
}
void FbxSurfaceEvaluator::SetVPatchType(int type) noexcept {
    SetPatchType(v_, type);
    MarkStale();
}

// A type outside 0 to 4 changes nothing. A valid one also resets the step to 4, so a different
// step has to be set after the type, not before.
void FbxSurfaceEvaluator::SetPatchType(Direction& direction, int type) noexcept {
    if (type < 0 || type > 4) return;
    SetBasis(direction, kPatchBases[type]);
    direction.spanOrder = kPatchSpanOrders[type];
    direction.advance = kPatchAdvances[type];
    direction.step = 4;
    direction.vertexCount = 0;
}

// Replaces only the weights. Span order and advance stay as they are and must be set to match the
// new basis.
void FbxSurfaceEvaluator::SetUBasis(const double basis[16]) noexcept {
    SetBasis(u_, basis);
    MarkStale();
}

void FbxSurfaceEvaluator::SetVBasis(const double basis[16]) noexcept {
    SetBasis(v_, basis);
    MarkStale();
}

// Each row of four belongs to one control point of a span. Its derivative is stored beside it with
// three coefficients: the row -1, 3, -3, 1 gives -3, 6, -3. The vertex count does not depend on
// the basis, so it is not reset here.
void FbxSurfaceEvaluator::SetBasis(Direction& direction, const double basis[16]) noexcept {
    for (int i = 0; i < 16; ++i) direction.basis[i] = basis[i];
    for (int k = 0; k < 4; ++k) {
        direction.slopeBasis[3 * k] = 3 * basis[4 * k];
        direction.slopeBasis[3 * k + 1] = 2 * basis[4 * k + 1];
        direction.slopeBasis[3 * k + 2] = basis[4 * k + 2];
    }
}

void FbxSurfaceEvaluator::SetUSpanOrder(int order) noexcept {
    SetStale(u_, &Direction::spanOrder, order);
}

void FbxSurfaceEvaluator::SetVSpanOrder(int order) noexcept {
    SetStale(v_, &Direction::spanOrder, order);
}

void FbxSurfaceEvaluator::SetUAdvance(int advance) noexcept {
    SetStale(u_, &Direction::advance, advance);
}

void FbxSurfaceEvaluator::SetVAdvance(int advance) noexcept {
    SetStale(v_, &Direction::advance, advance);
}

int FbxSurfaceEvaluator::UVertexCount() { return VertexCountOf(u_, *this); }
int FbxSurfaceEvaluator::VVertexCount() { return VertexCountOf(v_, *this); }

// Computes on first use. Invalid settings also give zero, so they are simply evaluated again at
// the next call.
int FbxSurfaceEvaluator::VertexCountOf(Direction& direction, const FbxSurfaceEvaluator& evaluator) {
    if (direction.vertexCount == 0) direction.vertexCount = evaluator.ComputeVertexCount(direction);
    return direction.vertexCount;
}

// Returns 0 for settings that cannot be sampled, which Prepare turns into a failure. An open
// direction with 7 points, order 4, advance 3 and step 4 has 2 spans of 12 samples and 25
// vertices. A closed one with 8 points, order 4, advance 1 and step 4 has 8 spans and 32 vertices.
int FbxSurfaceEvaluator::ComputeVertexCount(Direction& direction) const {
    const std::int64_t n = direction.controlCount;
    const std::int64_t order = direction.spanOrder;
    const std::int64_t advance = direction.advance;
    const std::int64_t step = direction.step;
    // Keeps the divisors here and in BuildSamples above zero and the order within the four rows of
    // a basis. Requiring n to reach the order also means that a wrapped window never holds the
    // same control point twice.
    if (step < 1 || advance < 1 || order < 2 || order > 4 || n < order) return 0;
    const std::int64_t samples = advance * step;
    // The division drops control points that do not fill a span: with 8 open points, order 4 and
    // advance 3 there are 2 spans and the eighth point goes unused.
    const std::int64_t spans =
        direction.closed != 0 ? order + (n - order) / advance : (n - order) / advance + 1;
    // An open direction needs one more vertex for its far end; a closed one ends where its first
    // vertex already lies.
    const std::int64_t vertices = samples * spans + (direction.closed != 0 ? 0 : 1);
    return samples > kIntLimit || vertices > kIntLimit ? 0 : static_cast<int>(vertices);
}

// The number of samples in a span. BuildProducts divides the slopes by it, and takes a zero to
// mean that they need no scaling.
double FbxSurfaceEvaluator::SlopeScale(const Direction& direction) const noexcept {
    return static_cast<double>(direction.advance * direction.step);
}

// Tabulates the four weights and slopes for each sample of a span, then gives each vertex its
// first control point and its sample slot. The vertex count must already be computed, since it
// sizes the per-vertex arrays. The extra sample row at t = 1 serves the last vertex of an open
// direction.
bool FbxSurfaceEvaluator::BuildSamples(Direction& direction) {
    const int samples = direction.advance * direction.step;
    const int vertices = direction.vertexCount;
    if (!direction.values.Resize(4 * (samples + 1)) ||
        !direction.slopes.Resize(4 * (samples + 1)) || !direction.windowStart.Resize(vertices) ||
        !direction.slot.Resize(vertices)) {
        return false;
    }
    double t = 0.0;
    const double increment = 1.0 / samples;
    for (int m = 0; m <= samples; ++m) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        for (int k = 0; k < 4; ++k) {
            const double* row = direction.basis + 4 * k;
            const double* slopeRow = direction.slopeBasis + 3 * k;
            direction.values[4 * m + k] = row[0] * t3 + row[1] * t2 + row[2] * t + row[3];
            direction.slopes[4 * m + k] = slopeRow[0] * t2 + slopeRow[1] * t + slopeRow[2];
        }
        t += increment;
    }
    // With 25 open vertices and 12 samples this is 24 / 12 - 1 = 1. Vertex 24 would fall into span
    // 2, is held at span 1 and gets slot 24 - 12 = 12, the row for t = 1.
    const int lastSpan = (vertices - 1) / samples - (direction.closed != 0 ? 0 : 1);
    for (int c = 0; c < vertices; ++c) {
        int span = c / samples;
        // The last vertex of an open direction closes the last span.
        if (span > lastSpan) span = lastSpan;
        direction.windowStart[c] = span * direction.advance;
        direction.slot[c] = c - span * samples;
    }
    return true;
}

// Expands each start into four control point indices and must run after BuildSamples, whose starts
// it reads. The remainder wraps closed directions: with 8 points, start 6 gives 6, 7, 0, 1.
// Entries beyond the span order are marked -1.
bool FbxSurfaceEvaluator::FillWindows(Direction& direction) {
    const int vertices = direction.windowStart.Count();
    if (!direction.windows.Resize(4 * vertices)) return false;
    for (int c = 0; c < vertices; ++c) {
        for (int k = 0; k < 4; ++k) {
            const std::int64_t index = static_cast<std::int64_t>(direction.windowStart[c]) + k;
            direction.windows[4 * c + k] =
                k < direction.spanOrder ? static_cast<int>(index % direction.controlCount) : -1;
        }
    }
    return true;
}

// Gives the offset of a vertex's block of 16 products. With 5 product columns, U slot 2 and V slot
// 1 it is (1 * 5 + 2) * 16 = 112. The same offset holds in all three product tables.
int FbxSurfaceEvaluator::ProductEntry(int column, int row) const noexcept {
    return (v_.slot[row] * productColumns_ + u_.slot[column]) * 16;
}

// Multiplies U and V weights once per pair of sample slots instead of once per vertex, because
// vertices with the same slots in different spans share them. Two directions of 12 samples need 13
// * 13 blocks, however many spans there are. BuildSamples must have filled both directions.
bool FbxSurfaceEvaluator::BuildProducts() {
    const int columns = u_.values.Count() / 4;
    const int rows = v_.values.Count() / 4;
    productColumns_ = columns;
    const std::int64_t size = static_cast<std::int64_t>(columns) * rows * 16;
    if (size > kIntLimit) return false;
    const int n = static_cast<int>(size);
    if (!products_.Resize(n) || !uSlopeProducts_.Resize(n) || !vSlopeProducts_.Resize(n)) {
        return false;
    }
    const double uScale = SlopeScale(u_);
    const double vScale = SlopeScale(v_);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            double* product = products_.Data() + (j * columns + i) * 16;
            double* uSlope = uSlopeProducts_.Data() + (j * columns + i) * 16;
            double* vSlope = vSlopeProducts_.Data() + (j * columns + i) * 16;
            for (int l = 0; l < 4; ++l) {
                for (int k = 0; k < 4; ++k) {
                    const double bu = u_.values[4 * i + k];
                    const double bv = v_.values[4 * j + l];
                    // V picks the group of four and U the place within it.
                    product[4 * l + k] = bu * bv;
                    // A patch's slopes are per span; the factor turns them
                    // into half slopes per sample step (NURBS: no factor).
                    uSlope[4 * l + k] = uScale == 0.0 ? u_.slopes[4 * i + k] * bv
                                                      : u_.slopes[4 * i + k] * bv * 0.5 / uScale;
                    vSlope[4 * l + k] = vScale == 0.0 ? bu * v_.slopes[4 * j + l]
                                                      : bu * v_.slopes[4 * j + l] * 0.5 / vScale;
                }
            }
        }
    }
    return true;
}

// Checks the settings and rebuilds whatever is stale. Counts come first because BuildSamples sizes
// its arrays from them; windows and products then read the samples. Nothing is built until control
// points and both output arrays are set.
bool FbxSurfaceEvaluator::Prepare() {
    const int columns = UVertexCount();
    const int rows = VVertexCount();
    if (columns <= 0 || rows <= 0) return false;
    const std::int64_t total = static_cast<std::int64_t>(columns) * rows;
    if (total * 16 > kIntLimit) return false;
    if (controlPoints_ == nullptr || pointOutput_ == nullptr || normalOutput_ == nullptr ||
        !HasArrays()) {
        return false;
    }
    if (tablesStale_ || builtUCount_ != u_.controlCount || builtVCount_ != v_.controlCount) {
        if (!BuildSamples(u_) || !BuildSamples(v_) || !FillWindows(u_) || !FillWindows(v_) ||
            !BuildProducts() || !BuildWeightTable() || !uSlopes_.Resize(static_cast<int>(total)) ||
            !vSlopes_.Resize(static_cast<int>(total))) {
            // A failed build may leave some tables new and others old, so the next call must start
            // over.
            tablesStale_ = true;
            return false;
        }
        tablesStale_ = false;
        builtUCount_ = u_.controlCount;
        builtVCount_ = v_.controlCount;
    }
    // Edges depend on the control point positions rather than on the tables, and so carry their
    // own flag.
    if (edgesStale_) AnalyzeEdges();
    return true;
}

// The order matters: the repair reads the slopes stored by the tessellation and overwrites some of
// its normals. The mapping uses only the tables and is skipped without a table.
bool FbxSurfaceEvaluator::Evaluate(FbxWeightedMappingTable* table) {
    if (!Prepare()) return false;
    TessellatePoints();
    RepairEdgeNormals();
    if (table != nullptr) BuildMapping(*table);
    return true;
}

// Writes three components of the point and normal, and keeps both slopes for RepairEdgeNormals.
// The normal is not brought to unit length.
void FbxSurfaceEvaluator::StoreVertex(int vertex, const FbxVec4& point, const FbxVec4& dU,
                                      const FbxVec4& dV) {
    // The operand order sets the side the normal faces: dU along x and dV along y give -z.
    const FbxVec4 normal = Cross(dV, dU);
    for (int i = 0; i < 3; ++i) {
        pointOutput_[vertex][i] = point[i];
        normalOutput_[vertex][i] = normal[i];
    }
    uSlopes_[vertex] = dU;
    vSlopes_[vertex] = dV;
}

// Sums the weighted control points of each vertex. One product index serves the point and both
// slopes, since the three tables share a layout. Vertices are numbered row by row along U, as
// BuildMapping and RepairEdgeNormals expect.
void FbxSurfaceEvaluator::TessellatePoints() {
    const int columns = u_.vertexCount;
    const int rows = v_.vertexCount;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            FbxVec4 point(0, 0, 0, 0);
            FbxVec4 dU(0, 0, 0, 0);
            FbxVec4 dV(0, 0, 0, 0);
            ForEachInfluence(c, r, [&](int product, int control) {
                const FbxVec4& p = controlPoints_[control];
                AddScaled(point, products_[product], p);
                AddScaled(dU, uSlopeProducts_[product], p);
                AddScaled(dV, vSlopeProducts_[product], p);
            });
            StoreVertex(r * columns + c, point, dU, dV);
        }
    }
}

// A factor of one leaves the plain basis products as the mapping weights.
double FbxSurfaceEvaluator::InfluenceFactor(int) const noexcept { return 1.0; }

// Records the weights that TessellatePoints applies, with the control point as source and the
// vertex as destination. Zero weights are left out: at the first corner of a type 0 patch only one
// of the 16 products is nonzero, so one entry results. Nothing here clears the table beforehand.
void FbxSurfaceEvaluator::BuildMapping(FbxWeightedMappingTable& table) const {
    const int columns = u_.vertexCount;
    const int rows = v_.vertexCount;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int vertex = r * columns + c;
            ForEachInfluence(c, r, [&](int product, int control) {
                const double weight = products_[product] * InfluenceFactor(control);
                // NaN counts as a weight: it is recorded like any other.
                if (!(weight == 0.0)) (void)table.AddMapping(control, vertex, weight);
            });
        }
    }
}

// This query and the three after it need only control points, not an evaluation; the first one
// asked after a change analyses all four edges.
bool FbxSurfaceEvaluator::IsUStartCollapsed() {
    if (edgesStale_) AnalyzeEdges();
    return uStartCollapsed_;
}

bool FbxSurfaceEvaluator::IsUEndCollapsed() {
    if (edgesStale_) AnalyzeEdges();
    return uEndCollapsed_;
}

bool FbxSurfaceEvaluator::IsVStartCollapsed() {
    if (edgesStale_) AnalyzeEdges();
    return vStartCollapsed_;
}

bool FbxSurfaceEvaluator::IsVEndCollapsed() {
    if (edgesStale_) AnalyzeEdges();
    return vEndCollapsed_;
}

// The stale flag is cleared even when there are no points to look at; the flags then stay false
// until SetControlPoints marks the edges stale again.
void FbxSurfaceEvaluator::AnalyzeEdges() {
    const int uCount = u_.controlCount;
    const int vCount = v_.controlCount;
    uStartCollapsed_ = uEndCollapsed_ = vStartCollapsed_ = vEndCollapsed_ = false;
    edgesStale_ = false;
    if (controlPoints_ == nullptr || uCount < 1 || vCount < 1) return;
    // A line of control points that sum to no length in any axis: the
    // surface degenerates to a point there.
    auto flat = [&](int first, int stride, int count) {
        double sums[3] = {0, 0, 0};
        for (int i = 0; i + 1 < count; ++i) {
            const FbxVec4& a = controlPoints_[first + stride * i];
            const FbxVec4& b = controlPoints_[first + stride * (i + 1)];
            for (int axis = 0; axis < 3; ++axis) sums[axis] += std::fabs(b[axis] - a[axis]);
        }
        return sums[0] < kCollapseTolerance && sums[1] < kCollapseTolerance &&
               sums[2] < kCollapseTolerance;
    };
    // The range test lets the lines below ask for a second row or column that a very small grid
    // does not have.
    auto row = [&](int r) { return r >= 0 && r < vCount && flat(r * uCount, 1, uCount); };
    auto column = [&](int c) { return c >= 0 && c < uCount && flat(c, uCount, vCount); };
    // The line next to the border counts as well as the border itself, so either one being flat
    // marks the edge as collapsed.
    vStartCollapsed_ = row(0) || row(1);
    vEndCollapsed_ = row(vCount - 1) || row(vCount - 2);
    uStartCollapsed_ = column(0) || column(1);
    uEndCollapsed_ = column(uCount - 1) || column(uCount - 2);
}

// Where an edge shrinks to a point, the slope along it vanishes and the cross product has no
// direction. Each collapsed edge therefore gets one common normal, built with a slope borrowed one
// vertex further in. Only normals are written, never slopes, so one repair does not disturb the
// input of the next.
void FbxSurfaceEvaluator::RepairEdgeNormals() {
    const int columns = u_.vertexCount;
    const int rows = v_.vertexCount;
    // The repair reads the slopes of a neighbouring vertex.
    if (columns < 2 || rows < 2) return;
    auto at = [columns](int r, int c) { return r * columns + c; };
    auto store = [&](int vertex, const FbxVec4& n) {
        for (int i = 0; i < 3; ++i) normalOutput_[vertex][i] = n[i];
    };
    const int lastColumn = columns - 1;
    const int lastRow = rows - 1;
    if (uStartCollapsed_) {
        // Along the first column the V slope is the vanishing one, so it comes from column 1,
        // while the U slope is still taken at the edge.
        const FbxVec4 n = Cross(vSlopes_[at(0, 1)], uSlopes_[at(0, 0)]);
        for (int r = 0; r < rows; ++r) store(at(r, 0), n);
    }
    if (uEndCollapsed_) {
        const FbxVec4 n = Cross(vSlopes_[at(0, lastColumn - 1)], uSlopes_[at(0, lastColumn)]);
        for (int r = 0; r < rows; ++r) store(at(r, lastColumn), n);
    }
    // The V edges are stored after the U edges, so a corner where both are collapsed ends with the
    // V edge's normal.
    if (vStartCollapsed_) {
        // Here the roles are swapped: the U slope vanishes along the row and is read from row 1.
        const FbxVec4 n = Cross(vSlopes_[at(0, 0)], uSlopes_[at(1, 0)]);
        for (int c = 0; c < columns; ++c) store(at(0, c), n);
    }
    if (vEndCollapsed_) {
        const FbxVec4 n = Cross(vSlopes_[at(lastRow, 0)], uSlopes_[at(lastRow - 1, 0)]);
        for (int c = 0; c < columns; ++c) store(at(lastRow, c), n);
    }
}

}  // namespace rezida
