// Merging the equal textures and materials of an FBX 5 scene after its
// objects are read: a mesh per object, its texture one of ten files and its
// material one of four, at growing counts. What the merge itself costs per
// object stays flat as the count grows; disposing of each merged object
// still searches the scene's member list.
#include <benchmark/benchmark.h>

#include <string>

#include "animation/animation_classes.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "foundation/containers/result.h"
#include "geometry/geometry_classes.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/scene_classes.h"
#include "shading/materials/surface_material.h"
#include "shading/shading_classes.h"
#include "shading/textures/file_texture.h"

namespace {

using namespace rezida;

// `count` meshes, each with a texture and a material of its own, most of
// them equal to an earlier one; false when the scene could not be made.
bool FillScene(FbxScene* scene, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        FbxMesh* mesh = FbxMesh::CreateIn(scene, ("mesh" + n).c_str());
        FbxFileTexture* texture = FbxFileTexture::CreateIn(scene, ("T" + n).c_str());
        auto* material = FbxSurfacePhong::CreateIn(scene, ("M" + n).c_str());
        if (mesh == nullptr || texture == nullptr || material == nullptr) return false;
        if (!texture->StoreFileName(("/x/stone" + std::to_string(i % 10) + ".png").c_str())) {
            return false;
        }
        (void)material->PropertyByName("BumpFactor").SetDouble(0.5 + i % 4);
        if (mesh->AppendTexture(texture, 0, FbxLayerChannel::kDiffuseTexture) < 0 ||
            mesh->AppendMaterial(material, 0, nullptr, true) < 0) {
            return false;
        }
    }
    return true;
}

void MergeDuplicates(benchmark::State& state) {
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxAnimationClasses::Bind();
    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    const int count = static_cast<int>(state.range(0));
    FbxResult status;
    FbxReaderV5 reader(manager, nullptr, 0, &status);
    for (auto _ : state) {
        state.PauseTiming();
        FbxScene* scene = FbxScene::Create(manager, "scene");
        if (scene == nullptr || !FillScene(scene, count)) state.SkipWithError("no scene");
        state.ResumeTiming();
        reader.MergeDuplicateTextures(scene);
        reader.MergeDuplicateMaterials(scene);
        state.PauseTiming();
        if (scene != nullptr && (scene->TextureCount() != 10 || scene->MaterialCount() != 4)) {
            state.SkipWithError("the duplicates were not merged");
        }
        if (scene != nullptr) scene->Dispose();
        state.ResumeTiming();
    }
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    manager->Dispose();
}
BENCHMARK(MergeDuplicates)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
