// The surface tessellators: a grid of control points becomes a regular grid
// of vertices with a normal at each, and optionally a table of which control
// points made each vertex with what weight. FbxSurfaceEvaluator evaluates
// patches through fixed cubic basis matrices; FbxNurbsSurfaceEvaluator
// evaluates rational B-spline surfaces from knot vectors and weights.
//
// Both build their tables once per configuration: per direction, each output
// vertex has a window of up to four control points (first index and basis
// values and slopes of a sample), and the products of the two directions'
// samples are kept, so that a vertex costs 16 multiply-adds per table. The
// outputs and the control grid belong to the caller.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"

namespace rezida {

class FbxWeightedMappingTable;

// The B-spline basis N(i, k) of order k at t over the knots, a term whose
// knot interval has no length taken as 0.
double FbxBSplineBasis(double t, int i, int k, const double* knots) noexcept;
// Its slope with the basis itself added, dN/dt + N: the quotient rule of the
// rational surface cancels the extra N.
double FbxBSplineBasisSlope(double t, int i, int k, const double* knots) noexcept;
// The knot intervals of some length from order - 1 up to knotCount - order;
// 0 without knots.
int FbxCountKnotSpans(int order, const double* knots, int knotCount) noexcept;

class FbxSurfaceEvaluator {
public:
    // Kinds of the arrays handed to the NURBS evaluator.
    enum ArrayKind : int { kWeights = 0, kUKnots = 1, kVKnots = 2, kHomogeneous = 5 };

    // Null when the memory hooks cannot supply the evaluator.
    static FbxSurfaceEvaluator* CreatePatchEvaluator(int uType, int vType);
    static FbxSurfaceEvaluator* CreateNurbsEvaluator(int uOrder, int vOrder);
    static void Delete(FbxSurfaceEvaluator* evaluator) noexcept;

    FbxSurfaceEvaluator() noexcept;
    virtual ~FbxSurfaceEvaluator();
    FbxSurfaceEvaluator(const FbxSurfaceEvaluator&) = delete;
    FbxSurfaceEvaluator& operator=(const FbxSurfaceEvaluator&) = delete;

    // Writes every vertex and normal (x, y, z only) to the outputs and, with
    // a table, adds each control point's weight in each vertex. False, with
    // nothing written, when the configuration gives no vertices (see
    // UVertexCount), an output is missing or memory runs out.
    [[nodiscard]] bool Evaluate(FbxWeightedMappingTable* table);

    void SetUClosed(int closed) noexcept;
    void SetVClosed(int closed) noexcept;
    int UClosed() const noexcept { return u_.closed; }
    int VClosed() const noexcept { return v_.closed; }
    void SetUStep(int step) noexcept;
    void SetVStep(int step) noexcept;

    bool IsUStartCollapsed();
    bool IsUEndCollapsed();
    bool IsVStartCollapsed();
    bool IsVEndCollapsed();

    void SetPointOutput(FbxVec4* points) noexcept { pointOutput_ = points; }
    void SetNormalOutput(FbxVec4* normals) noexcept { normalOutput_ = normals; }

    // Vertices along each direction; 0 when the configuration cannot be
    // evaluated: a step below 1, fewer control points than a span combines,
    // an order or basis the evaluator does not know, no knot span of some
    // length, or a grid of vertices whose tables do not fit 32-bit counts.
    virtual int UVertexCount();
    virtual int VVertexCount();

    // The cardinal basis of that tension (1 gives the plain cardinal one).
    void SetUTension(double tension) noexcept;
    void SetVTension(double tension) noexcept;

    // The grid of uCount x vCount points, U fastest; only x, y, z are read.
    void SetControlPoints(const FbxVec4* points, int uCount, int vCount) noexcept;
    // The NURBS evaluator's weights, knots and work array; the patch
    // evaluator has none.
    virtual void SetArray(int kind, double* array) noexcept;

    // By patch type (0 cubic Bezier, 1 quadratic Bezier, 2 cardinal, 3
    // B-spline, 4 linear): basis, span order, advance and step 4. Other
    // types change nothing.
    void SetUPatchType(int type) noexcept;
    void SetVPatchType(int type) noexcept;
    // Row k holds the coefficients of t^3, t^2, t, 1 of basis function k.
    void SetUBasis(const double basis[16]) noexcept;
    void SetVBasis(const double basis[16]) noexcept;
    void SetUSpanOrder(int order) noexcept;
    void SetVSpanOrder(int order) noexcept;
    void SetUAdvance(int advance) noexcept;
    void SetVAdvance(int advance) noexcept;

protected:
    // What each direction knows, and the samples built for it: for every
    // output vertex along the direction, the first control point of its
    // window and the sample slot whose basis values and slopes it uses.
    struct Direction {
        int closed = 0;
        int spanOrder = 4;
        int step = 4;
        int advance = 1;
        int vertexCount = 0;
        double tension = 0.0;
        int controlCount = 0;
        double basis[16] = {};
        double slopeBasis[12] = {};
        FbxDynArray<std::int32_t> windowStart;
        // Per vertex, the control index of each of the four window
        // positions (wrapped), -1 past the span order.
        FbxDynArray<std::int32_t> windows;
        FbxDynArray<std::int32_t> slot;
        FbxDynArray<double> values;
        FbxDynArray<double> slopes;
    };

    // Fills the direction's window starts, slots, values and slopes; false
    // when memory runs out.
    virtual bool BuildSamples(Direction& direction);
    // The samples per span by which patch slope products are scaled; 0 for
    // none.
    virtual double SlopeScale(const Direction& direction) const noexcept;
    virtual bool BuildWeightTable() { return true; }
    // The arrays the evaluation reads beside the control grid are there.
    virtual bool HasArrays() const noexcept { return true; }
    virtual void TessellatePoints();
    // The weight a vertex gives the control point of a window position.
    virtual double InfluenceFactor(int controlIndex) const noexcept;
    virtual int ComputeVertexCount(Direction& direction) const;

    static void SetBasis(Direction& direction, const double basis[16]) noexcept;
    static void SetPatchType(Direction& direction, int type) noexcept;
    static void SetTension(Direction& direction, double tension) noexcept;
    static int VertexCountOf(Direction& direction, const FbxSurfaceEvaluator& evaluator);

    // The control index of window position `k` of a direction's vertex, -1
    // for a position past the span order.
    static int WindowIndex(const Direction& direction, int vertex, int k) noexcept {
        return direction.windows[4 * vertex + k];
    }
    static bool FillWindows(Direction& direction);
    // The product entry of a vertex (16 doubles, element 4l + k).
    int ProductEntry(int column, int row) const noexcept;
    // Calls visit(product position, control index) for each window position
    // of the vertex within both span orders, l (V) outer, k (U) inner.
    template <typename Visit>
    void ForEachInfluence(int column, int row, Visit&& visit) const {
        const int entry = ProductEntry(column, row);
        for (int l = 0; l < 4; ++l) {
            const int controlRow = WindowIndex(v_, row, l);
            if (controlRow < 0) continue;
            for (int k = 0; k < 4; ++k) {
                const int controlColumn = WindowIndex(u_, column, k);
                if (controlColumn < 0) continue;
                visit(entry + 4 * l + k, controlColumn + u_.controlCount * controlRow);
            }
        }
    }
    // Setters of one direction: the value stored, the cached count reset
    // and the tables marked for a rebuild.
    void SetStale(Direction& direction, int Direction::*field, int value) noexcept;
    void StoreVertex(int vertex, const FbxVec4& point, const FbxVec4& dU, const FbxVec4& dV);
    void MarkStale() noexcept { tablesStale_ = true; }

    Direction u_;
    Direction v_;
    const FbxVec4* controlPoints_ = nullptr;
    FbxVec4* pointOutput_ = nullptr;
    FbxVec4* normalOutput_ = nullptr;
    FbxDynArray<FbxVec4> uSlopes_;
    FbxDynArray<FbxVec4> vSlopes_;
    FbxDynArray<double> products_;
    FbxDynArray<double> uSlopeProducts_;
    FbxDynArray<double> vSlopeProducts_;
    // Columns of the product table: sample slots along U.
    int productColumns_ = 0;

private:
    bool Prepare();
    bool BuildProducts();
    void AnalyzeEdges();
    void RepairEdgeNormals();
    void BuildMapping(FbxWeightedMappingTable& table) const;

    bool tablesStale_ = true;
    bool edgesStale_ = true;
    // The grid the tables were built for: other counts rebuild them.
    int builtUCount_ = -1;
    int builtVCount_ = -1;
    bool uStartCollapsed_ = false;
    bool uEndCollapsed_ = false;
    bool vStartCollapsed_ = false;
    bool vEndCollapsed_ = false;
};

class FbxNurbsSurfaceEvaluator final : public FbxSurfaceEvaluator {
public:
    FbxNurbsSurfaceEvaluator(int uOrder, int vOrder) noexcept;

    void SetArray(int kind, double* array) noexcept override;
    // The knots each vector holds. Without it an open direction is taken to
    // hold N + order knots and a wrapping one N + 2 order - 1.
    void SetUKnotCount(int count) noexcept;
    void SetVKnotCount(int count) noexcept;

    int USpanCount() const noexcept { return uSpanCount_; }
    int VSpanCount() const noexcept { return vSpanCount_; }

protected:
    bool BuildSamples(Direction& direction) override;
    double SlopeScale(const Direction&) const noexcept override { return 0.0; }
    bool BuildWeightTable() override;
    bool HasArrays() const noexcept override;
    void TessellatePoints() override;
    double InfluenceFactor(int controlIndex) const noexcept override;
    int ComputeVertexCount(Direction& direction) const override;

private:
    int KnotCountOf(const Direction& direction) const noexcept;
    const double* KnotsOf(const Direction& direction) const noexcept;

    double* weights_ = nullptr;
    double* homogeneous_ = nullptr;
    double* uKnots_ = nullptr;
    double* vKnots_ = nullptr;
    int uKnotCount_ = -1;
    int vKnotCount_ = -1;
    int uSpanCount_ = 0;
    int vSpanCount_ = 0;
    // W, dW/du, dW/dv per vertex.
    FbxDynArray<double> weightTable_;
};

}  // namespace rezida
