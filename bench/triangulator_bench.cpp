// The polygon triangulator as the mesh triangulation calls it: the points of
// one polygon, insertion from n, one closed contour, a fresh triangulator per
// polygon. Each benchmark reports its cost per vertex ("ns_per_vertex") and
// its time against a floor measured in the same run ("vs_floor"): sorting the
// polygon's points, the least any Delaunay triangulation has to do, and for
// the quads the strip pattern the triangulation falls back to. The big
// polygons also report "vs_linear", against one pass over the points that
// writes a fan of triangles: flat from size to size while the cost per
// point is. They also report the most memory one call held at once through
// the memory hooks ("peak_MiB") and that against the bytes of the points
// it was given ("peak_vs_points"): flat from size to size while the memory
// per point is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_floor.h"
#include "conversion/element_array.h"
#include "conversion/kernel/geom_vector.h"
#include "conversion/triangulator/polygon_triangulator.h"
#include "peak_memory.h"

namespace {

using rezida::FbxElementArray;
using rezida::FbxGeomVec2;
using rezida::FbxPolygonTriangulator;
using rezida::bench::Clock;
using rezida::bench::FloorSeconds;

// A star of n vertices whose radius alternates between 1 and 0.6: every
// other corner is reflex.
std::vector<FbxGeomVec2> ConcaveStar(int n) {
    std::vector<FbxGeomVec2> points;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        const double radius = i % 2 == 0 ? 1.0 : 0.6;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return points;
}

// Quads of a wavy grid, slightly non-planar in spirit: every one differs.
std::vector<FbxGeomVec2> Quad(int k) {
    const double x = k % 400;
    const double y = k / 400;
    const double s = 0.1 * std::sin(0.37 * k);
    return {{x, y}, {x + 1 + s, y + 0.05 * s}, {x + 1, y + 1 - s}, {x - 0.2 * s, y + 1}};
}

// Triangulates one polygon the way the mesh triangulation does; returns the
// triangle count.
int TriangulateOnce(const std::vector<FbxGeomVec2>& polygon) {
    const int n = static_cast<int>(polygon.size());
    FbxElementArray points(rezida::FbxPoint2ElementTraits);
    FbxElementArray contour(rezida::FbxInt32ElementTraits);
    FbxElementArray lengths(rezida::FbxInt32ElementTraits);
    FbxElementArray triangles(rezida::FbxInt32ElementTraits);
    if (!points.Reserve(n) || !contour.Reserve(n + 1)) return -1;
    for (int i = 0; i < n; ++i) {
        (void)points.Push(polygon[static_cast<std::size_t>(i)]);
        (void)contour.Push(static_cast<std::int32_t>(i));
    }
    (void)contour.Push(std::int32_t{0});
    (void)lengths.Push(static_cast<std::int32_t>(n + 1));
    FbxPolygonTriangulator triangulator;
    if (!triangulator.Triangulate(points, n, contour, lengths, true, triangles)) return -1;
    return triangles.Count() / 3;
}

template <typename Work>
void Measure(benchmark::State& state, std::int64_t vertices, double floorSeconds, Work work) {
    const Clock::time_point start = Clock::now();
    for (auto _ : state) work();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double seconds = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["ns_per_vertex"] = seconds * 1e9 / static_cast<double>(vertices);
    state.counters["vs_floor"] = seconds / floorSeconds;
    state.SetItemsProcessed(state.iterations() * vertices);
}

void ConcavePolygon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<FbxGeomVec2> polygon = ConcaveStar(n);
    rezida::bench::PeakHooks::Install();
    rezida::bench::PeakHooks::ResetPeak();
    if (TriangulateOnce(polygon) != n - 2) {
        state.SkipWithError("the star did not give n - 2 triangles");
        return;
    }
    const double peakMiB = rezida::bench::PeakHooks::PeakMiB();
    const double floor = FloorSeconds([&] {
        std::vector<FbxGeomVec2> sorted = polygon;
        std::sort(sorted.begin(), sorted.end(), [](const FbxGeomVec2& a, const FbxGeomVec2& b) {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        });
        benchmark::DoNotOptimize(sorted.data());
    });
    // Linear: the points' box and the fan of n - 2 triangles written out.
    const double linear = FloorSeconds([&] {
        FbxGeomVec2 low = polygon[0];
        FbxGeomVec2 high = polygon[0];
        for (const FbxGeomVec2& p : polygon) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        std::vector<std::int32_t> fan;
        fan.reserve(3 * static_cast<std::size_t>(n));
        for (std::int32_t i = 2; i < n; ++i) fan.insert(fan.end(), {0, i - 1, i});
        benchmark::DoNotOptimize(fan.data());
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    });
    Measure(state, n, floor, [&] { benchmark::DoNotOptimize(TriangulateOnce(polygon)); });
    state.counters["vs_linear"] = state.counters["vs_floor"] * floor / linear;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_vs_points"] =
        peakMiB * 1024.0 * 1024.0 / (static_cast<double>(n) * sizeof(FbxGeomVec2));
}
BENCHMARK(ConcavePolygon)
    ->Arg(8192)
    ->Arg(131072)
    ->Arg(1048576)
    ->Unit(benchmark::kMillisecond);

void Quads(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::vector<FbxGeomVec2>> quads;
    for (int k = 0; k < count; ++k) quads.push_back(Quad(k));
    for (int k = 0; k < count; ++k) {
        if (TriangulateOnce(quads[static_cast<std::size_t>(k)]) != 2) {
            state.SkipWithError("a quad did not give two triangles");
            return;
        }
    }
    const double floor = FloorSeconds([&] {
        std::vector<std::int32_t> strip;
        strip.reserve(static_cast<std::size_t>(count) * 6);
        for (int k = 0; k < count; ++k) {
            for (std::int32_t i : {0, 1, 2, 2, 3, 0}) strip.push_back(4 * k + i);
        }
        benchmark::DoNotOptimize(strip.data());
    });
    Measure(state, 4LL * count, floor, [&] {
        int triangles = 0;
        for (const std::vector<FbxGeomVec2>& quad : quads) triangles += TriangulateOnce(quad);
        benchmark::DoNotOptimize(triangles);
    });
}
BENCHMARK(Quads)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
