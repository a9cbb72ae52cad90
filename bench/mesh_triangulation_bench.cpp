// The mesh triangulation of a grid of a million quads, with a normal per
// polygon vertex and a UV per control point, against a floor measured in the
// same run: the copy of the mesh that every triangulation makes first. Also
// the cost per quad of the quad path beside the general triangulator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "animation/animation_classes.h"
#include "bench_floor.h"
#include "conversion/geometry_conversion.h"
#include "conversion/quad_triangulator.h"
#include "conversion/triangulator/polygon_triangulator.h"
#include "geometry/geometry_classes.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"

namespace {

using namespace rezida;
using rezida::bench::Clock;
using rezida::bench::FloorSeconds;

// Times TriangulateMesh on a large grid and on a single many-cornered star, and the quad
// triangulator on loose 2D quads. Each benchmark first measures a reference cost with
// FloorSeconds, then reads Clock around its own loop, so that the two can be compared as a ratio.
// The mesh benchmarks bind the classes before making a manager, and dispose that manager on every
// way out. The quad benchmark needs neither mesh nor manager.
constexpr int kSide = 1000;

// A gently curved grid of kSide x kSide quads.
FbxMesh* MakeGrid(FbxObjectManager* manager) {
    FbxMesh* mesh = FbxMesh::Create(manager, "grid");
    // A row has one point more than it has quads, so the grid holds 1001 x 1001 = 1,002,001
    // control points, stored row by row.
    const int row = kSide + 1;
    if (mesh == nullptr || !mesh->AllocateControlPoints(row * row)) return nullptr;
    FbxVec4* points = mesh->ControlPoints();
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < row; ++x) {
            // The height stays within 0.2 either way while points are 1 apart. It varies along
            // both axes, so the four corners of a quad do not in general lie in one plane.
            points[y * row + x] = FbxVec4(x, y, 0.2 * std::sin(0.05 * x) * std::cos(0.07 * y), 0);
        }
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (const int corner : {y * row + x, y * row + x + 1, (y + 1) * row + x + 1,
                                     (y + 1) * row + x}) {
                mesh->AppendPolygonVertex(corner);
            }
        }
    }
    (void)mesh->AppendLayer();
    FbxGeometryLayer* layer = mesh->Layer(0);
    auto* normals =
        static_cast<FbxNormalChannel*>(layer->CreateChannelOfKind(FbxLayerChannel::kNormal, false));
    normals->SetMapping(FbxLayerChannel::kByPolygonVertex);
    // Four normals per quad, 4,000,000 in all, counted from the polygons built above.
    if (!normals->DirectArray().Resize(mesh->PolygonVertexCount())) std::abort();
    auto* uvs = static_cast<FbxUVChannel*>(
        layer->CreateChannelOfKind(FbxLayerChannel::kDiffuseTexture, true));
    uvs->SetMapping(FbxLayerChannel::kByControlPoint);
    // Quads that share a control point share its UV, so this array is about a quarter the size of
    // the normals. The mesh thus carries both kinds of mapping through the conversion.
    if (!uvs->DirectArray().Resize(row * row)) std::abort();
    return mesh;
}

void MillionQuadMesh(benchmark::State& state) {
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxAnimationClasses::Bind();
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    FbxMesh* grid = MakeGrid(manager);
    if (grid == nullptr) {
        state.SkipWithError("the grid could not be made");
        manager->Dispose();
        return;
    }
    // The floor creates, fills and disposes a copy in each run. The timed loop disposes its result
    // too, so both sides include the cost of freeing a mesh.
    const double floor = FloorSeconds([&] {
        FbxMesh* copy = FbxMesh::Create(manager, "");
        copy->CopyFromPeer(*grid);
        copy->Dispose();
    });
    FbxGeometryConversion conversion(manager);
    // Started after the grid and the floor are done, so neither counts towards the time per quad.
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        FbxMesh* triangles = conversion.TriangulateMesh(*grid);
        // Two triangles for each of the 1,000,000 quads, so 2,000,000 are expected. Any other
        // count, or no mesh, ends the run with an error.
        if (triangles == nullptr || triangles->PolygonCount() != 2 * kSide * kSide) {
            state.SkipWithError("the grid did not give two triangles per quad");
            break;
        }
        triangles->Dispose();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double seconds = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["ns_per_quad"] = seconds * 1e9 / (double(kSide) * kSide);
    // A value of 1 would mean that triangulating costs no more than copying the mesh.
    state.counters["vs_floor"] = seconds / floor;
    manager->Dispose();
}
BENCHMARK(MillionQuadMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

// The quad path and a fresh general triangulator on the same quads.
void QuadPathAgainstTriangulator(benchmark::State& state) {
    constexpr int kQuads = 100000;
    std::vector<FbxGeomVec2> quads;
    for (int k = 0; k < kQuads; ++k) {
        // The quads lie in rows of 400, and k / 400 is an integer division: quad 1234 starts at x
        // = 34, y = 3.
        const double x = k % 400;
        const double y = k / 400;
        // Moves the corners by at most about 0.1, so the quads differ in shape but all stay
        // convex. For k = 0 the shift is 0 and the quad is an exact unit square.
        const double s = 0.1 * std::sin(0.37 * k);
        for (const FbxGeomVec2& p : {FbxGeomVec2{x, y}, FbxGeomVec2{x + 1 + s, y + 0.05 * s},
                                     FbxGeomVec2{x + 1, y + 1 - s}, FbxGeomVec2{x - 0.2 * s, y + 1}}) {
            quads.push_back(p);
        }
    }
    const double general = FloorSeconds([&] {
        FbxElementArray points(FbxPoint2ElementTraits);
        FbxElementArray contour(FbxInt32ElementTraits);
        FbxElementArray lengths(FbxInt32ElementTraits);
        FbxElementArray triangles(FbxInt32ElementTraits);
        // The contour repeats its first corner to close itself, so four corners take five entries
        // and the length below is 5. It serves every quad, as only the points change.
        for (const std::int32_t i : {0, 1, 2, 3, 0}) (void)contour.Push(i);
        (void)lengths.Push(std::int32_t{5});
        int made = 0;
        for (int k = 0; k < kQuads; ++k) {
            // Emptied for each quad, so that contour indices 0 to 3 refer to the corners of the
            // current one.
            points.Clear();
            for (int i = 0; i < 4; ++i) (void)points.Push(quads[4 * k + i]);
            FbxPolygonTriangulator triangulator;
            if (triangulator.Triangulate(points, 4, contour, lengths, true, triangles)) ++made;
        }
        benchmark::DoNotOptimize(made);
    });
    // One instance serves all the quads, whereas the general side above also pays for constructing
    // a triangulator per quad.
    FbxQuadTriangulator quadPath;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        int made = 0;
        for (int k = 0; k < kQuads; ++k) {
            // Room for two triangles of three corner indices. Any outcome other than kTriangles is
            // simply not counted; the loop does not turn to the general triangulator for it.
            std::int32_t triangles[6];
            if (quadPath.Triangulate(&quads[4 * k], triangles) ==
                FbxQuadTriangulator::Outcome::kTriangles) {
                ++made;
            }
        }
        benchmark::DoNotOptimize(made);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double seconds = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["ns_per_quad"] = seconds * 1e9 / kQuads;
    state.counters["general_ns_per_quad"] = general * 1e9 / kQuads;
    // Above 1 the quad path is faster: 20 ms for the general side against 2 ms here gives 10.
    state.counters["speedup"] = general / seconds;
}
BENCHMARK(QuadPathAgainstTriangulator)->Unit(benchmark::kMillisecond);

}  // namespace

// One concave star polygon of state.range(0) corners with a normal per
// polygon vertex and a UV per control point, the shape of files that close
// a whole outline in a few faces. The floor is the polygon triangulator
// alone on the same points, measured in the same run: the part of the cost
// the mesh triangulation cannot avoid, so "vs_triangulator" stays flat while
// carrying the channels over is linear.
void OneBigPolygon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxAnimationClasses::Bind();
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    FbxMesh* star = FbxMesh::Create(manager, "star");
    if (star == nullptr || !star->AllocateControlPoints(n)) {
        state.SkipWithError("the polygon could not be made");
        manager->Dispose();
        return;
    }
    FbxElementArray points(FbxPoint2ElementTraits);
    FbxElementArray contour(FbxInt32ElementTraits);
    FbxElementArray lengths(FbxInt32ElementTraits);
    star->OpenPolygon(-1, -1, -1, false);
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        // Even corners lie on radius 1 and odd ones on 0.6, which makes each odd corner a concave
        // one. The sizes registered below are even, so the alternation also holds where the last
        // corner meets the first.
        const double radius = i % 2 == 0 ? 1.0 : 0.6;
        const double x = radius * std::cos(angle);
        const double y = radius * std::sin(angle);
        // The same x and y go into the mesh and into the point array, so the floor and the mesh
        // triangulation work on the same outline.
        star->ControlPoints()[i] = FbxVec4(x, y, 0, 0);
        star->AppendPolygonVertex(i);
        (void)points.Push(FbxGeomVec2{x, y});
        (void)contour.Push(static_cast<std::int32_t>(i));
    }
    // The mesh polygon lists each corner once, while the contour for the bare triangulator needs
    // corner 0 again at its end: 8,192 corners give 8,193 entries.
    star->ClosePolygon();
    (void)contour.Push(std::int32_t{0});
    (void)lengths.Push(static_cast<std::int32_t>(n + 1));
    (void)star->AppendLayer();
    FbxGeometryLayer* layer = star->Layer(0);
    auto* normals =
        static_cast<FbxNormalChannel*>(layer->CreateChannelOfKind(FbxLayerChannel::kNormal, false));
    normals->SetMapping(FbxLayerChannel::kByPolygonVertex);
    // Each control point is used by exactly one polygon vertex, so normals and UVs both need n
    // entries despite their different mappings.
    if (!normals->DirectArray().Resize(n)) std::abort();
    auto* uvs = static_cast<FbxUVChannel*>(
        layer->CreateChannelOfKind(FbxLayerChannel::kDiffuseTexture, true));
    uvs->SetMapping(FbxLayerChannel::kByControlPoint);
    if (!uvs->DirectArray().Resize(n)) std::abort();

    // The input arrays are shared between runs, but each run makes its own triangulator and output
    // array.
    const double floor = FloorSeconds([&] {
        FbxElementArray triangles(FbxInt32ElementTraits);
        FbxPolygonTriangulator triangulator;
        benchmark::DoNotOptimize(
            triangulator.Triangulate(points, n, contour, lengths, true, triangles));
    });
    FbxGeometryConversion conversion(manager);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        FbxMesh* triangles = conversion.TriangulateMesh(*star);
        // A simple polygon of n corners splits into n - 2 triangles, so 8,192 corners must give
        // 8,190.
        if (triangles == nullptr || triangles->PolygonCount() != n - 2) {
            state.SkipWithError("the star did not give n - 2 triangles");
            break;
        }
        triangles->Dispose();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double seconds = elapsed.count() / static_cast<double>(state.iterations());
    // Dividing by n makes the sizes comparable: a cost that is linear in the corners keeps this
    // figure level from one size to the next.
    state.counters["ns_per_corner"] = seconds * 1e9 / n;
    state.counters["vs_triangulator"] = seconds / floor;
    manager->Dispose();
}
// The sizes grow 16-fold and then 8-fold, far enough apart for growth faster than linear to stand
// out even with one iteration each.
BENCHMARK(OneBigPolygon)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(8192)
    ->Arg(131072)
    ->Arg(1048576);
