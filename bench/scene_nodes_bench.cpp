// The cost of large and deep scenes: creating N nodes in a scene and
// disposing of it, and importing an FBX 5, 6 or 7 file whose N models form
// one chain against the same models side by side (then disposing of the
// scene). Both must grow in step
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

#include "bench_floor.h"
#include "codec_walk.h"
#include "fbx5_6/older_layout_records.h"
#include "fbx7/bind_libraries.h"
#include "fbx7/file_description.h"
#include "fileio/import/importer.h"
#include "object/objects/object_manager.h"
#include "peak_memory.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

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

void Report(benchmark::State& state, double best, int count) {
    state.counters["us_per_node"] = best * 1e6 / static_cast<double>(count);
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
    Report(state, best, count);
}
BENCHMARK(BM_CreateAndDisposeNodes)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A file of N models, either one chain (each the child of the one before)
// or side by side under the root: FBX 5 of the older layout ("Children"
// fields), FBX 6 ("Connect" records by name) or FBX 7 ("C" records by id),
// the links written top-down.
struct ChainFile {
    std::string path;

    ChainFile(int version, int count, bool deep) {
        FileDescription file;
        if (version == 5) {
            std::vector<Rec> models;
            models.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                std::vector<Rec> fields = {R("Type", {S("Link")})};
                if (deep && i + 1 < count) {
                    fields.push_back(R("Children", {"Model::" + ModelName(i + 1)}));
                }
                models.push_back(rezida::testing::older::OldModel(ModelName(i), fields));
            }
            file = rezida::testing::older::Fbx5Older(models);
        } else if (version == 6) {
            std::vector<std::string> names;
            std::vector<Rec> objects;
            std::vector<Rec> links;
            for (int i = 0; i < count; ++i) names.push_back("Model::" + ModelName(i));
            for (int i = 0; i < count; ++i) {
                objects.push_back(rezida::testing::older::Obj("Model", names[i].c_str(), "Null"));
                const std::string parent = deep && i > 0 ? names[i - 1] : "Model::Scene";
                links.push_back(rezida::testing::older::Connect({S("OO"), names[i], parent}));
            }
            file = rezida::testing::older::OlderFile(
                {rezida::testing::older::Type("Model")}, std::move(objects),
                {rezida::testing::older::Section("Connections", std::move(links))});
        } else {
            std::vector<Rec> objects;
            std::vector<Rec> links;
            for (int i = 0; i < count; ++i) {
                objects.push_back(
                    rezida::testing::Object("Model", 100 + i, "Model::" + ModelName(i), "Null"));
                const std::int64_t parent = deep && i > 0 ? 100 + i - 1 : 0;
                links.push_back(rezida::testing::Connection(
                    "OO", {rezida::testing::L(100 + i), rezida::testing::L(parent)}));
            }
            file.records = rezida::testing::SceneRecords(
                {rezida::testing::ObjectType("Model", count)}, std::move(objects),
                std::move(links));
        }
        file.binary = true;
        path = (std::filesystem::temp_directory_path() /
                ("rezida-chain-bench-" + std::to_string(version) + "-" + std::to_string(count) +
                 (deep ? "-deep-" : "-flat-") + std::to_string(std::rand()) + ".fbx"))
                   .string();
        if (!rezida::testing::WriteFbx(path, file)) std::abort();
    }
    ~ChainFile() { std::filesystem::remove(path); }
};

// The time of one import of the file (then the scene's disposal), best
// of the runs; -1 when the scene came back with other parenting than the
// file's.
double ImportOnce(const ChainFile& file, int count, bool deep) {
    const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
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
    const bool right = deep ? depth == count
                            : scene->RootNode()->DirectChildCount() == count;
    scene->Dispose();
    importer->Dispose();
    manager->Dispose();
    if (!right) return -1;
    return std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
}

// A chain N models deep against the same N models side by side under the
// root, both imported in the same run: "deep_over_flat" stays near 1 when
// a link's cycle check costs no walk of the chain. Arguments: the FBX
// version (5, 6, 7) and N.
void BM_ImportDeepChain(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int version = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const ChainFile deepFile(version, count, true);
    const ChainFile flatFile(version, count, false);
    double deep = 1e30;
    double flat = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const double deepTime = ImportOnce(deepFile, count, true);
        const double flatTime = ImportOnce(flatFile, count, false);
        if (deepTime < 0 || flatTime < 0) {
            state.SkipWithError("the scene came back with other parenting");
            return;
        }
        deep = std::min(deep, deepTime);
        flat = std::min(flat, flatTime);
    }
    Report(state, deep, count);
    state.counters["flat_ms"] = flat * 1e3;
    state.counters["deep_ms"] = deep * 1e3;
    state.counters["deep_over_flat"] = deep / flat;
}
// A flat FBX 7 scene of N plain models under the root, imported with a
// manager of its own and disposed of, against the floor of the same run:
// the codec's walk of the same file. "us_per_node" is the import's time
// over N, "kib_per_node" the peak resident memory it added over N.
void BM_ImportFlatScene(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const int count = static_cast<int>(state.range(0));
    const ChainFile file(7, count, false);
    double best = 1e30;
    double added = 0;
    for (auto _ : state) {
        rezida::bench::ResetPeakResident();
        const double before = rezida::bench::ResidentMiB();
        const double seconds = ImportOnce(file, count, false);
        if (seconds < 0) {
            state.SkipWithError("the scene came back with other parenting");
            return;
        }
        best = std::min(best, seconds);
        added = std::max(added, rezida::bench::PeakResidentMiB() - before);
    }
    const double walk = rezida::bench::FloorSeconds([&] {
        if (rezida::bench::WalkWholeFile(file.path.c_str(), true) < 0) std::abort();
    });
    Report(state, best, count);
    state.counters["import_ms"] = best * 1e3;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["vs_walk"] = best / walk;
    state.counters["added_mib"] = added;
    state.counters["kib_per_node"] = added * 1024.0 / count;
}
BENCHMARK(BM_ImportFlatScene)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(BM_ImportDeepChain)
    ->ArgsProduct({{5, 6, 7}, {5000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
