// Split by material and merging meshes on a grid of 100,000 quads with a
// normal per polygon vertex and a UV per polygon vertex: the cost per
// polygon of each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "animation/animation_classes.h"
#include "conversion/geometry_conversion.h"
#include "geometry/geometry_classes.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"
#include "shading/materials/surface_material.h"
#include "shading/shading_classes.h"

namespace {

using namespace rezida;
using C = FbxLayerChannel;

// Builds flat quad grids and times two conversions on them: splitting one grid that uses four
// materials, and merging two grids of one material each. Each benchmark makes its own World and
// builds its grids through MakeGridNode before the timed loop starts. What a round produces is
// detached and disposed while the timer is paused, so results do not pile up in the scene from
// round to round. Both report their cost against the number of source polygons.
constexpr int kSide = 316;  // 316 x 316 = 99,856 quads

// A flat grid of quads on a node of the scene, with four materials used in
// turn when `materials` holds.
FbxNode* MakeGridNode(FbxObjectManager* manager, FbxScene* scene, const char* name,
                      bool materials) {
    FbxMesh* mesh = FbxMesh::CreateIn(scene, name);
    // One more point than quads along each side, so neighbouring quads share corners. Point (x, y)
    // sits at index y * row + x: with row = 317, point (2, 1) is number 319.
    const int row = kSide + 1;
    if (mesh == nullptr || !mesh->AllocateControlPoints(row * row)) return nullptr;
    for (int y = 0; y < row; ++y) {
        for (int x = 0; x < row; ++x) mesh->StoreControlPoint(FbxVec4(x, y, 0, 0), y * row + x);
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            mesh->OpenPolygon(-1, -1, -1, false);
            // The corners run counter-clockwise seen from +z: the first quad is 0, 1, 318, 317.
            for (const int corner :
                 {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x}) {
                mesh->AppendPolygonVertex(corner);
            }
        }
    }
    (void)mesh->AppendLayer();
    FbxGeometryLayer* layer = mesh->Layer(0);
    auto* normals = static_cast<FbxNormalChannel*>(layer->CreateChannelOfKind(C::kNormal, false));
    normals->SetMapping(C::kByPolygonVertex);
    // Sized from the polygon vertex count, 4 x 99,856 = 399,424, so it has to come after the last
    // polygon is built.
    if (!normals->DirectArray().Resize(mesh->PolygonVertexCount())) std::abort();
    auto* uvs = static_cast<FbxUVChannel*>(layer->CreateChannelOfKind(C::kDiffuseTexture, true));
    uvs->SetMapping(C::kByPolygonVertex);
    uvs->SetReference(C::kIndexToDirect);
    if (!uvs->DirectArray().Resize(mesh->PolygonVertexCount())) std::abort();
    // An identity index: every polygon vertex points at a UV entry of its own, even where quads
    // share a control point.
    for (int i = 0; i < mesh->PolygonVertexCount(); ++i) uvs->IndexArray().AppendInt(i);
    FbxNode* node = FbxNode::CreateIn(scene, name);
    if (node == nullptr || !scene->RootNode()->AppendChild(node) || !node->AddAttribute(mesh)) {
        return nullptr;
    }
    auto* channel =
        static_cast<FbxMaterialChannel*>(layer->CreateChannelOfKind(C::kMaterial, false));
    // By polygon the channel needs one index per polygon; all-same needs a single index for the
    // whole mesh.
    channel->SetMapping(materials ? C::kByPolygon : C::kAllSame);
    channel->SetReference(C::kIndexToDirect);
    const int count = materials ? mesh->PolygonCount() : 1;
    // Since 316 is a multiple of 4, p % 4 equals the column x % 4. The materials therefore form
    // stripes one quad wide, with 24,964 quads for each material.
    for (int p = 0; p < count; ++p) channel->IndexArray().AppendInt(p % 4);
    for (int m = 0; m < (materials ? 4 : 1); ++m) {
        node->AddMaterial(FbxSurfaceLambert::Create(manager, "material"));
    }
    return node;
}

struct World {
    FbxObjectManager* manager = nullptr;
    FbxScene* scene = nullptr;

    // The classes are bound first, so they are in place before the manager creates the scene and
    // the objects that follow.
    World() {
        FbxSceneClasses::Bind();
        FbxShadingClasses::Bind();
        FbxGeometryClasses::Bind();
        FbxAnimationClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        scene = FbxScene::Create(manager, "scene");
    }
    // Disposing the manager is the only teardown of the scene and grids. The benchmarks declare
    // their World before the conversion that uses the manager, so it is destroyed after it.
    ~World() { manager->Dispose(); }
};

void SplitByMaterial(benchmark::State& state) {
    World world;
    FbxNode* node = MakeGridNode(world.manager, world.scene, "grid", true);
    if (node == nullptr) {
        state.SkipWithError("the grid could not be made");
        return;
    }
    FbxMesh* mesh = node->Mesh();
    const int polygons = mesh->PolygonCount();
    FbxGeometryConversion conversion(world.manager);
    for (auto _ : state) {
        if (!conversion.SplitByMaterial(mesh, false)) state.SkipWithError("the split failed");
        state.PauseTiming();
        // Only the source stays on the node for the next round.
        while (node->AttributeCount() > 1) {
            // Taken from the end, so attribute 0, the source mesh, is never touched and the
            // remaining indices stay valid.
            FbxNodeAttribute* made = node->AttributeAt(node->AttributeCount() - 1);
            (void)node->DetachAttribute(made);
            made->Dispose();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * polygons);
    // The rate flag divides the polygons by the elapsed time and the invert flag turns that over,
    // giving seconds per polygon: 5 ms for 99,856 polygons is about 50e-9.
    state.counters["ns_per_polygon"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * polygons,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SplitByMaterial)->Unit(benchmark::kMillisecond);

void MergeMeshes(benchmark::State& state) {
    World world;
    FbxNode* nodes[2] = {MakeGridNode(world.manager, world.scene, "a", false),
                         MakeGridNode(world.manager, world.scene, "b", false)};
    if (nodes[0] == nullptr || nodes[1] == nullptr) {
        state.SkipWithError("the grids could not be made");
        return;
    }
    // Both sources count: 2 x 99,856 = 199,712 polygons per merge.
    const int polygons = 2 * nodes[0]->Mesh()->PolygonCount();
    FbxGeometryConversion conversion(world.manager);
    for (auto _ : state) {
        FbxNode* merged = conversion.MergeMeshes(nodes, 2, "merged", world.scene);
        if (merged == nullptr) state.SkipWithError("the merge failed");
        state.PauseTiming();
        if (merged != nullptr) {
            // The mesh pointer is fetched before detaching, as the node no longer leads to it
            // afterwards. The source grids stay for the next round.
            FbxNodeAttribute* mesh = merged->AttributeAt(0);
            (void)merged->DetachAttribute(mesh);
            mesh->Dispose();
            merged->Dispose();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * polygons);
    state.counters["ns_per_polygon"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * polygons,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MergeMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
