// Bone matrices of one mesh skinned to 2,500, 5,000, 10,000 and 20,000
// bones, asked through rezidaGetBoneMatrix for three frames of an animation
// that holds those bones after 20,000 other nodes (120,000 for the largest).
// Counters: the processor seconds of the three queries after the loads,
// the best of three rounds ("s") and the first round, which finds the bones'
// nodes ("first_s"); the same three queries against an animation of the bones alone,
// timed in the same run ("bones_only_s", "vs_bones_only": near 1 when the
// other nodes cost the queries nothing); and the query's status ("code").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "model_files.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

namespace t = rezida::testing;

constexpr std::int64_t kSecond = 46186158000;
constexpr std::int64_t kMeshNode = 10, kMesh = 100, kMaterial = 200, kStack = 500;
constexpr std::int64_t kSkin = 1000000, kFirstBone = 5000000, kFirstOther = 9000000;

std::string BoneName(int i) { return "Bone" + std::to_string(i); }

std::string WriteModel(const t::ModelSpec& model, const char* prefix) {
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), prefix);
    if (!t::WriteFbx(path, model.File())) std::abort();
    return path;
}

// A triangle on the node "Body", skinned to the bones, each of which moves
// one corner a little.
std::string SkinnedTriangle(int bones) {
    t::ModelSpec model;
    model.AddNode(kMeshNode, "Body", "Mesh", 0);
    model.AddMesh(kMesh, kMeshNode, {0, 0, 0, 1, 0, 0, 0, 1, 0}, t::PolygonIndices({{0, 1, 2}}),
                  {t::NormalElement("ByVertice", {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                   t::UVElement("ByVertice", {0, 0, 1, 0, 0, 1}), t::OneMaterialElement()});
    model.AddMaterial(kMaterial, "Plain", kMeshNode);
    std::vector<t::ModelSpec::Bone> clusters;
    for (int i = 0; i < bones; ++i) {
        model.AddNode(kFirstBone + i, BoneName(i), "LimbNode", 0, {t::LclTranslation(i, 0, 0)});
        clusters.push_back({kFirstBone + i, {i % 3}, {0.01}, t::Translation(i, 0, 0)});
    }
    model.AddSkin(kSkin, kMesh, clusters);
    return WriteModel(model, "rezida_bones_model_");
}

// One take of one second: the other nodes first, then the bones, the first
// of which moves along x.
std::string BoneAnimation(int bones, int others) {
    t::ModelSpec animation;
    for (int i = 0; i < others; ++i) {
        animation.AddNode(kFirstOther + i, "Other" + std::to_string(i), "Null", 0);
    }
    for (int i = 0; i < bones; ++i) {
        animation.AddNode(kFirstBone + i, BoneName(i), "LimbNode", 0, {t::LclTranslation(i, 0, 0)});
    }
    animation.AddTranslationCurves(kStack, kFirstBone, {0, kSecond},
                                   {{0.0f, 6.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    animation.AddTakes({"Take 001"}, kSecond);
    return WriteModel(animation, "rezida_bones_animation_");
}

struct Measure {
    double seconds = 0.0;
    double firstSeconds = 0.0;
    std::int32_t code = 0;
};

// A run of more than this many seconds (a search per bone through every
// node) is not repeated.
constexpr double kLongRun = 5.0;

// The best of `runs` rounds of three frames' bone matrices, in processor
// time.
Measure ThreeFrames(RezidaModel* model, int slot, std::vector<float>& matrices, int runs) {
    const int capacity = static_cast<int>(matrices.size() / 16);
    Measure best;
    for (int run = 0; run < runs && !(run > 0 && best.seconds > kLongRun); ++run) {
        const std::clock_t start = std::clock();
        std::int32_t code = 0;
        for (const float frame : {0.0f, 30.0f, 60.0f}) {
            const std::int32_t status =
                rezidaGetBoneMatrix(model, frame, 0, slot, matrices.data(), capacity);
            if (status != 0) code = status;
        }
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (run == 0) best.firstSeconds = seconds;
        if (run == 0 || seconds < best.seconds) best.seconds = seconds;
        best.code = code;
    }
    return best;
}

void BM_BoneMatrices(benchmark::State& state) {
    const int bones = static_cast<int>(state.range(0));
    const int others = static_cast<int>(state.range(1));
    const std::string modelPath = SkinnedTriangle(bones);
    const std::string crowded = BoneAnimation(bones, others);
    const std::string alone = BoneAnimation(bones, 0);
    RezidaModel* model = nullptr;
    if (rezidaInitialize(modelPath.c_str(), &model) != 0 ||
        rezidaLoadAnimation(model, 0, crowded.c_str()) != 0 ||
        rezidaLoadAnimation(model, 1, alone.c_str()) != 0) {
        state.SkipWithError("the model or an animation did not load");
        rezidaFinalize(model);
        return;
    }
    std::vector<float> matrices(static_cast<std::size_t>(bones) * 16);
    Measure measured;
    for (auto _ : state) measured = ThreeFrames(model, 0, matrices, 3);
    const Measure floor = ThreeFrames(model, 1, matrices, 3);
    rezidaFinalize(model);
    state.counters["s"] = measured.seconds;
    state.counters["first_s"] = measured.firstSeconds;
    state.counters["bones_only_s"] = floor.seconds;
    state.counters["vs_bones_only"] = floor.seconds > 0 ? measured.seconds / floor.seconds : 0.0;
    state.counters["code"] = measured.code;
    for (const std::string& path : {modelPath, crowded, alone}) std::filesystem::remove(path);
}

BENCHMARK(BM_BoneMatrices)
    ->ArgNames({"bones", "others"})
    ->Args({2500, 20000})
    ->Args({5000, 20000})
    ->Args({10000, 20000})
    ->Args({20000, 120000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
