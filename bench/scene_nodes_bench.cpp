// The cost of large and deep scenes: creating N nodes in a scene and
// disposing of it, and importing an FBX 5 file whose N models form one
// "Children" chain (then disposing of the scene). Both must grow in step
// with N: a step that walks a list per node (a member leaving the front of
// the scene's list, an object searched for in the manager, a store searched
// for in its class template) shows as a per-node time rising with N.
// Counters: "us_per_node" is the time of one run over N; "peak_rss_mib" the
// process's peak resident memory over the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fbx5_6/older_layout_records.h"
#include "fbx7/bind_libraries.h"
#include "fbx7/file_description.h"
#include "fileio/importer.h"
#include "object/object_manager.h"
#include "peak_memory.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "bench_floor.h"

namespace {

using rezida::testing::FileDescription;
using rezida::testing::R;
using rezida::testing::Rec;
using rezida::testing::S;

std::string ModelName(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "N%06d", i);
    return text;
}

void Report(benchmark::State& state, double best) {
    state.counters["us_per_node"] = best * 1e6 / static_cast<double>(state.range(0));
    state.counters["peak_rss_mib"] = rezida::bench::PeakResidentMiB();
}

// Nodes made in a scene (each a member of it), then the scene disposed of.
void BM_CreateAndDisposeNodes(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int count = static_cast<int>(state.range(0));
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    double best = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
        for (int i = 0; i < count; ++i) {
            if (rezida::FbxNode::CreateIn(scene, ModelName(i).c_str()) == nullptr) std::abort();
        }
        scene->Dispose();
        best = std::min(best,
                        std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    }
    manager->Dispose();
    Report(state, best);
}
BENCHMARK(BM_CreateAndDisposeNodes)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// An FBX 5 file of the older layout whose models form one chain.
struct ChainFile {
    std::string path;

    explicit ChainFile(int depth) {
        std::vector<Rec> models;
        models.reserve(static_cast<std::size_t>(depth));
        for (int i = 0; i < depth; ++i) {
            std::vector<Rec> fields = {R("Type", {S("Link")})};
            if (i + 1 < depth) {
                const std::string child = "Model::" + ModelName(i + 1);
                fields.push_back(R("Children", {child}));
            }
            models.push_back(rezida::testing::older::OldModel(ModelName(i), fields));
        }
        FileDescription file = rezida::testing::older::Fbx5Older(models);
        file.binary = true;
        path = (std::filesystem::temp_directory_path() /
                ("rezida-chain-bench-" + std::to_string(depth) + "-" +
                 std::to_string(std::rand()) + ".fbx"))
                   .string();
        if (!rezida::testing::WriteFbx(path, file)) std::abort();
    }
    ~ChainFile() { std::filesystem::remove(path); }
};

// The depth of the chain read back.
int ImportChain(const ChainFile& file) {
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
    if (!importer->Initialize(file.path.c_str(), -1, nullptr) || !importer->Import(scene)) {
        std::abort();
    }
    int depth = 0;
    for (const rezida::FbxNode* node = scene->RootNode(); node->DirectChildCount() == 1;
         node = node->ChildAt(0)) {
        ++depth;
    }
    scene->Dispose();
    importer->Dispose();
    manager->Dispose();
    return depth;
}

void BM_ImportDeepChain(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int depth = static_cast<int>(state.range(0));
    const ChainFile file(depth);
    double best = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        if (ImportChain(file) != depth) {
            state.SkipWithError("the chain came back broken");
            return;
        }
        best = std::min(best,
                        std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    }
    Report(state, best);
}
BENCHMARK(BM_ImportDeepChain)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
