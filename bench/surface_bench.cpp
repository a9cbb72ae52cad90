// Tessellation cost per vertex of a patch and a NURBS surface at steps 4 and
// 16: the evaluator alone, its tables built once and reused as the
// conversions reuse them for every blend-shape target.
#include <benchmark/benchmark.h>

#include <vector>

#include "conversion/surfaces/surface_evaluator.h"

namespace rezida {
namespace {

// Buffers handed to an evaluator as raw pointers, so a grid must stay alive and its vectors
// unresized until the evaluator's last Evaluate.
struct Grid {
    std::vector<FbxVec4> points;
    std::vector<double> uKnots;
    std::vector<double> vKnots;
    std::vector<double> weights;
    std::vector<double> work;
};

Grid MakeGrid(int n) {
    Grid grid;
    for (int v = 0; v < n; ++v) {
        // u varies fastest, so point (u, v) is at index v * n + u; the third coordinate cycles
        // through 0 to 4, which keeps the surface from being flat.
        for (int u = 0; u < n; ++u) grid.points.emplace_back(u, v, (u * 7 + v * 3) % 5, 1.0);
    }
    for (int i = 0; i < n + 4; ++i) {
        // Four equal knots at each end with unit steps between: n = 16 gives 20 knots, 0 0 0 0 1 2
        // ... 12 13 13 13 13.
        const double knot = i < 4 ? 0 : i >= n ? n - 3 : i - 3;
        grid.uKnots.push_back(knot);
        grid.vKnots.push_back(knot);
    }
    grid.weights.assign(grid.points.size(), 1.0);
    grid.work.assign(3 * grid.points.size(), 0.0);
    return grid;
}

void Run(benchmark::State& state, FbxSurfaceEvaluator& evaluator, Grid& grid, int n) {
    const int step = static_cast<int>(state.range(0));
    evaluator.SetUStep(step);
    evaluator.SetVStep(step);
    evaluator.SetControlPoints(grid.points.data(), n, n);
    // Read after the steps and control points are set, because the output buffers are sized from
    // these counts.
    const int total = evaluator.UVertexCount() * evaluator.VVertexCount();
    std::vector<FbxVec4> points(total);
    std::vector<FbxVec4> normals(total);
    evaluator.SetPointOutput(points.data());
    evaluator.SetNormalOutput(normals.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluator.Evaluate(nullptr));
        // Makes the compiler treat the output buffers as read, so the writes to them are not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["vertices"] = total;
}

void BM_PatchTessellation(benchmark::State& state) {
    constexpr int kCount = 16;
    // The patch takes only the points; the grid's knots, weights and work array go unused here.
    Grid grid = MakeGrid(kCount);
    FbxSurfaceEvaluator* evaluator = FbxSurfaceEvaluator::CreatePatchEvaluator(3, 3);
    Run(state, *evaluator, grid, kCount);
    FbxSurfaceEvaluator::Delete(evaluator);
}

void BM_NurbsTessellation(benchmark::State& state) {
    constexpr int kCount = 16;
    Grid grid = MakeGrid(kCount);
    auto* evaluator =
        static_cast<FbxNurbsSurfaceEvaluator*>(FbxSurfaceEvaluator::CreateNurbsEvaluator(4, 4));
    // The arrays are set before Run, which starts evaluating; the 4s passed above match the n + 4
    // knots of MakeGrid.
    evaluator->SetArray(FbxSurfaceEvaluator::kUKnots, grid.uKnots.data());
    evaluator->SetArray(FbxSurfaceEvaluator::kVKnots, grid.vKnots.data());
    evaluator->SetArray(FbxSurfaceEvaluator::kWeights, grid.weights.data());
    evaluator->SetArray(FbxSurfaceEvaluator::kHomogeneous, grid.work.data());
    Run(state, *evaluator, grid, kCount);
    FbxSurfaceEvaluator::Delete(evaluator);
}

BENCHMARK(BM_PatchTessellation)->Arg(4)->Arg(16);
BENCHMARK(BM_NurbsTessellation)->Arg(4)->Arg(16);

}  // namespace
}  // namespace rezida
