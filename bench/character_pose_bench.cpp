// Importing an FBX 7 character pose whose scene holds a skeleton of pose
// nodes, each naming an earlier one as its parent (node i under node
// (i - 1) / 2), at growing node counts, against the floor of the same run:
// the codec's walk of the same file, every field and value read and nothing
// built. The "vs_walk" counter is the import's time as a multiple of the
// walk's; it stays flat as the count grows when each parent is found
// without a search through the nodes made before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_floor.h"
#include "codec_walk.h"
#include "fbx7/bind_libraries.h"
#include "fileio/codec/file_codec.h"
#include "fileio/import/importer.h"
#include "foundation/containers/result.h"
#include "object/objects/object_manager.h"
#include "pose_file.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/rigging/character_pose.h"
#include "temporary_file.h"

namespace {

using rezida::bench::PoseFile;

std::int64_t Walk(const PoseFile& file) {
    const std::int64_t elements = rezida::bench::WalkWholeFile(file.path.c_str(), true);
    if (elements < 0) std::abort();
    return elements;
}

// The nodes of the pose's scene that found a parent other than its root.
int Import(const PoseFile& file) {
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
    if (!importer->Initialize(file.path.c_str(), -1, nullptr) || !importer->Import(scene)) {
        std::abort();
    }
    int parented = 0;
    auto* pose = scene->CharacterPoseCount() == 1
                     ? scene->CharacterPoseAt<rezida::FbxCharacterPose>(0)
                     : nullptr;
    rezida::FbxScene* poseScene = pose != nullptr ? pose->PoseScene() : nullptr;
    if (poseScene != nullptr) {
        const rezida::FbxPropertyRef root = poseScene->RootProperty();
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            auto* node = dynamic_cast<rezida::FbxNode*>(root.SourceObjectAt(i));
            if (node != nullptr && node->Parent() != nullptr &&
                node->Parent() != poseScene->RootNode()) {
                ++parented;
            }
        }
    }
    importer->Dispose();
    manager->Dispose();
    return parented;
}

void BM_CharacterPoseNodes(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int count = static_cast<int>(state.range(0));
    const PoseFile file(count);
    if (Import(file) != count - 1) {
        state.SkipWithError("pose nodes lost their parents");
        return;
    }
    const double walk = rezida::bench::FloorSeconds([&] { benchmark::DoNotOptimize(Walk(file)); });
    double best = 1e30;
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        benchmark::DoNotOptimize(Import(file));
        best = std::min(best,
                        std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    }
    state.counters["walk_ms"] = walk * 1000.0;
    state.counters["import_ms"] = best * 1000.0;
    state.counters["vs_walk"] = best / walk;
}
BENCHMARK(BM_CharacterPoseNodes)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
