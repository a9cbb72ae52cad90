// Shapes of file whose reading cost once grew faster than the file, through
// rezidaInitialize: a block of distinct field names written in descending
// order (the floor: the same names ascending, "vs_ascending" stays near 1
// when the cost is linear); and takes of many distinct sibling channels,
// many takes, "Definitions" of many object types, embedded media of one
// file name, each against the same shape at an eighth of its size timed in
// the same run ("vs_linear": the time per item over the small file's, near
// 1 when the cost is linear); and empty shapes on a large base, with the
// process's peak resident memory. Last, BM_Acceptance: every hostile case
// at its full size beside ordinary content (see AcceptanceCase), in
// processor time and peak memory through the library's memory hooks; and
// BM_ManyObjects: many minimal records of each kind of object whose class
// gives it a large set of properties, against 1,000 of them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_floor.h"
#include "chain_file.h"
#include "fbx5_6/older_layout_records.h"
#include "fbx5_6/older_take_records.h"
#include "file_description.h"
#include "foundation/memory/memory_hooks.h"
#include "hostile_models.h"
#include "hostile_texts.h"
#include "peak_memory.h"
#include "pose_file.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

namespace hostile = rezida::testing::hostile;

std::string NamesFile(int count, bool descending) {
    return rezida::bench::WriteTemporaryFile(hostile::FieldNames(count, descending),
                                             "rezida_names_");
}

void Load(const std::string& path) {
    RezidaModel* model = nullptr;
    // A file of names alone holds no model: only the reading is timed.
    (void)rezidaInitialize(path.c_str(), &model);
    rezidaFinalize(model);
}

void BM_DescendingFieldNames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string ascending = NamesFile(count, false);
    const std::string descending = NamesFile(count, true);
    double best = 0.0;
    for (auto _ : state) {
        const auto start = rezida::bench::Clock::now();
        Load(descending);
        const double seconds =
            std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
        if (best == 0.0 || seconds < best) best = seconds;
    }
    const double floor = rezida::bench::FloorSeconds([&] { Load(ascending); });
    state.counters["descending_ms"] = best * 1000.0;
    state.counters["ascending_ms"] = floor * 1000.0;
    state.counters["vs_ascending"] = best / floor;
    std::filesystem::remove(ascending);
    std::filesystem::remove(descending);
}
BENCHMARK(BM_DescendingFieldNames)
    ->Arg(112500)
    ->Arg(225000)
    ->Arg(450000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

using namespace rezida::testing;
using namespace rezida::testing::older;

std::string WriteDescription(const FileDescription& file, const char* prefix) {
    const std::string path = rezida::bench::WriteTemporaryFile(std::string(), prefix);
    if (!WriteFbx(path, file)) std::abort();
    return path;
}

// A take of one model whose block holds `count` distinct sibling channels
// with names sharing a long prefix, in an FBX 6 file or an FBX 5 one.
std::string ChannelsFile(int count, int version) {
    std::vector<Rec> channels;
    for (int i = 0; i < count; ++i) {
        const std::string name = "A channel whose name shares a long prefix " + std::to_string(i);
        channels.push_back(Channel(name.c_str(), Keys(i, {{1, double(i)}})));
    }
    std::vector<Rec> takes = {R("Current", {S("Take")}),
                              R("Take", {S("Take")},
                                {R("LocalTime", {L(0), L(2 * kSecond)}),
                                 R("Model", {S("Model::Bone")}, std::move(channels))})};
    FileDescription file = OlderFile({Type("Model")}, {Obj("Model", "Model::Bone", "Limb")},
                                     {Section("Takes", std::move(takes))});
    file.version = version;
    file.binary = true;
    return WriteDescription(file, "rezida_channels_");
}

// `count` takes, each animating the one model.
std::string TakesFile(int count, int version) {
    std::vector<Rec> takes;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Take" + std::to_string(i);
        takes.push_back(R("Take", {S(name.c_str())},
                          {R("LocalTime", {L(0), L(2 * kSecond)}),
                           R("Model", {S("Model::Bone")},
                             {Channel("Visibility", Keys(1, {{1, 1.0}}))})}));
    }
    FileDescription file = OlderFile({Type("Model")}, {Obj("Model", "Model::Bone", "Limb")},
                                     {Section("Takes", std::move(takes))});
    file.version = version;
    file.binary = true;
    return WriteDescription(file, "rezida_takes_");
}

// FBX 7 "Definitions" listing `count` object types, each once.
std::string DefinitionsFile(int count) {
    return rezida::bench::WriteTemporaryFile(hostile::DefinitionTypes(count),
                                             "rezida_definitions_");
}

// `count` FBX 6 videos embedding content under one file name.
std::string MediaFile(int count) {
    std::vector<Rec> videos;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Video::V" + std::to_string(i);
        videos.push_back(Obj("Video", name.c_str(), "Clip",
                             {Props60({Prop("Path", "KString", "", {S("C:/art/tex.png")})}),
                              R("RelativeFilename", {S("tex.png")}), R("Content", {Raw{"PIXELS"}})}));
    }
    FileDescription file = OlderFile({Type("Video")}, std::move(videos));
    file.binary = true;
    return WriteDescription(file, "rezida_media_");
}

// Loads the file, then removes what the load extracted beside it.
void LoadAndClean(const std::string& path) {
    Load(path);
    std::filesystem::path media(path);
    media.replace_extension(".fbm");
    std::error_code ignored;
    std::filesystem::remove_all(media, ignored);
}

// The best of the iterations at `count` items against the floor of an
// eighth of them, both made by `make`.
template <typename Make>
void PerItemAgainstAnEighth(benchmark::State& state, Make make) {
    const int count = static_cast<int>(state.range(0));
    const std::string large = make(count);
    const std::string small = make(count / 8);
    double best = 0.0;
    for (auto _ : state) {
        const auto start = rezida::bench::Clock::now();
        LoadAndClean(large);
        const double seconds =
            std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
        if (best == 0.0 || seconds < best) best = seconds;
    }
    const double floor = rezida::bench::FloorSeconds([&] { LoadAndClean(small); });
    state.counters["load_ms"] = best * 1000.0;
    state.counters["eighth_ms"] = floor * 1000.0;
    state.counters["vs_linear"] = best / (8.0 * floor);
    std::filesystem::remove(large);
    std::filesystem::remove(small);
}

void BM_Fbx6SiblingChannels(benchmark::State& state) {
    PerItemAgainstAnEighth(state, [](int n) { return ChannelsFile(n, 6100); });
}
BENCHMARK(BM_Fbx6SiblingChannels)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Fbx5SiblingChannels(benchmark::State& state) {
    PerItemAgainstAnEighth(state, [](int n) { return ChannelsFile(n, 5800); });
}
BENCHMARK(BM_Fbx5SiblingChannels)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Fbx6ManyTakes(benchmark::State& state) {
    PerItemAgainstAnEighth(state, [](int n) { return TakesFile(n, 6100); });
}
BENCHMARK(BM_Fbx6ManyTakes)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Fbx5ManyTakes(benchmark::State& state) {
    PerItemAgainstAnEighth(state, [](int n) { return TakesFile(n, 5800); });
}
BENCHMARK(BM_Fbx5ManyTakes)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Fbx7ManyTakes(benchmark::State& state) {
    PerItemAgainstAnEighth(state, [](int n) {
        return rezida::bench::WriteTemporaryFile(hostile::Fbx7Takes(n), "rezida_takes_");
    });
}
BENCHMARK(BM_Fbx7ManyTakes)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Fbx7DefinitionTypes(benchmark::State& state) {
    PerItemAgainstAnEighth(state, DefinitionsFile);
}
BENCHMARK(BM_Fbx7DefinitionTypes)->Arg(70000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EmbeddedMediaOfOneName(benchmark::State& state) {
    PerItemAgainstAnEighth(state, MediaFile);
}
BENCHMARK(BM_EmbeddedMediaOfOneName)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Empty shapes on a base of `points` points written as text (the issue's
// 1.2 MB file at 200,000 points): the time and the peak resident memory of
// the load, against the same file without its shapes.
std::string ShapesFile(int points, int shapes) {
    return rezida::bench::WriteTemporaryFile(hostile::EmptyShapes(points, shapes),
                                             "rezida_shapes_");
}

void BM_EmptyShapesOnALargeBase(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string shapes = ShapesFile(points, 200);
    const std::string plain = ShapesFile(points, 0);
    double best = 0.0;
    rezida::bench::ResetPeakResident();
    const double before = rezida::bench::PeakResidentMiB();
    for (auto _ : state) {
        const auto start = rezida::bench::Clock::now();
        Load(shapes);
        const double seconds =
            std::chrono::duration<double>(rezida::bench::Clock::now() - start).count();
        if (best == 0.0 || seconds < best) best = seconds;
    }
    const double peak = rezida::bench::PeakResidentMiB();
    const double floor = rezida::bench::FloorSeconds([&] { Load(plain); });
    state.counters["load_ms"] = best * 1000.0;
    state.counters["no_shapes_ms"] = floor * 1000.0;
    state.counters["vs_no_shapes"] = best / floor;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_before_MiB"] = before;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(shapes)) / 1e6;
    std::filesystem::remove(shapes);
    std::filesystem::remove(plain);
}
BENCHMARK(BM_EmptyShapesOnALargeBase)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---------------------------------------------------------------------------
// Acceptance: every hostile case at its full size, through rezidaInitialize
// and rezidaFinalize, beside ordinary content (see AcceptanceCase).
// Counters: the processor seconds of the load ("s") and the most memory the
// library held at once through its memory hooks ("peak_MiB"), the same for
// the ordinary file, the files' sizes and the loads' status codes.

struct Measure {
    double seconds = 0.0;
    double peakMiB = 0.0;
    std::int32_t code = 0;
};

// One load and release of the file, timed in processor time.
Measure LoadMeasured(const std::string& path) {
    rezida::bench::PeakHooks::Install();
    rezida::bench::PeakHooks::ResetPeak();
    const std::clock_t start = std::clock();
    RezidaModel* model = nullptr;
    Measure measure;
    measure.code = rezidaInitialize(path.c_str(), &model);
    rezidaFinalize(model);
    measure.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    measure.peakMiB = rezida::bench::PeakHooks::PeakMiB();
    return measure;
}

// A file made for one case, with what keeps it (a file that removes itself).
struct MadeFile {
    std::string path;
    std::shared_ptr<void> keeper;
};

MadeFile TextFile(const std::string& text) {
    return {rezida::bench::WriteTemporaryFile(text, "rezida_case_"), nullptr};
}

MadeFile ModelFile(const rezida::testing::ModelSpec& model) {
    return {WriteDescription(model.File(), "rezida_case_"), nullptr};
}

// Models in one deep chain, or side by side under the root.
MadeFile Models(int version, int count, bool deep) {
    auto models = std::make_shared<rezida::bench::ChainFile>(version, count, deep);
    return {models->path, models};
}

// The ordinary content of a case: a grid model of about as many bytes as
// the hostile file, unless the case names its own (the same models side by
// side, the same models unlinked).
struct AcceptanceCase {
    const char* name;
    std::function<MadeFile()> make;
    std::function<MadeFile()> ordinary = nullptr;
};

std::vector<AcceptanceCase> AcceptanceCases() {
    return {
        {"01_NurbsOrder200Million", [] { return TextFile(hostile::Nurbs(200000000)); }},
        {"01_NurbsOrderNear32Bits", [] { return TextFile(hostile::Nurbs(2147483000)); }},
        {"02_Thumbnails8192", [] { return TextFile(hostile::Thumbnails(8192)); }},
        {"03_200EmptyShapesOn200kPoints",
         [] { return TextFile(hostile::EmptyShapes(200000, 200)); }},
        {"04_Fbx7Chain100k", [] { return Models(7, 100000, true); },
         [] { return Models(7, 100000, false); }},
        {"04_Fbx6Chain100k", [] { return Models(6, 100000, true); },
         [] { return Models(6, 100000, false); }},
        {"04_Fbx5Chain100k", [] { return Models(5, 100000, true); },
         [] { return Models(5, 100000, false); }},
        {"05_PolygonOf1MCorners", [] { return ModelFile(rezida::testing::StarModel(1000000)); }},
        {"06_80kKeysEveryOtherOutOfOrder",
         [] { return TextFile(hostile::CurveKeys(80000, true)); }},
        {"07_Fbx6Take40kSiblingChannels",
         [] {
             return MadeFile{ChannelsFile(40000, 6100), nullptr};
         }},
        {"07_Fbx5Take40kSiblingChannels",
         [] {
             return MadeFile{ChannelsFile(40000, 5800), nullptr};
         }},
        {"08_CharacterPose20kNodes",
         [] {
             auto pose = std::make_shared<rezida::bench::PoseFile>(20000);
             return MadeFile{pose->path, pose};
         }},
        {"09_2000MediaOfOneName",
         [] {
             return MadeFile{MediaFile(2000), nullptr};
         }},
        {"10_4000Implementations",
         [] { return ModelFile(rezida::testing::ManyImplementations(4000)); }},
        {"12_200Characters", [] { return TextFile(hostile::Characters(200)); }},
        {"13_Fbx6Takes10k",
         [] {
             return MadeFile{TakesFile(10000, 6100), nullptr};
         }},
        {"13_Fbx5Takes10k",
         [] {
             return MadeFile{TakesFile(10000, 5800), nullptr};
         }},
        {"13_Fbx7Takes10k", [] { return TextFile(hostile::Fbx7Takes(10000)); }},
        {"13_Fbx7Definitions70k", [] { return TextFile(hostile::DefinitionTypes(70000)); }},
        {"13_450kNamesDescending", [] { return TextFile(hostile::FieldNames(450000, true)); }},
        {"13_EnumOf500kTexts", [] { return TextFile(hostile::EnumTexts(500000)); }},
        {"13_MaterialOn100kModels", [] { return TextFile(hostile::MaterialOnManyModels(100000)); },
         [] { return TextFile(hostile::MaterialOnManyModels(100000, false)); }},
        {"14_Fbx7Chain400k", [] { return Models(7, 400000, true); },
         [] { return Models(7, 400000, false); }},
        {"15_CurveNodeCycle", [] { return TextFile(hostile::CurveNodeCycle()); }},
        {"16_CornerOutsideThePoints", [] { return TextFile(hostile::GridMesh(250000, true)); }},
    };
}

void RemoveMade(const MadeFile& file) {
    std::error_code ignored;
    std::filesystem::remove(file.path, ignored);
    std::filesystem::path media(file.path);
    media.replace_extension(".fbm");
    std::filesystem::remove_all(media, ignored);
}

// The grid model of about `bytes` bytes (at least a quad).
MadeFile OrdinaryOfSize(std::uintmax_t bytes) {
    // About 90 bytes of points, normals, UVs and corners per quad.
    const auto quads = static_cast<int>(std::max<std::uintmax_t>(1, bytes / 90));
    return ModelFile(rezida::testing::GridModel(quads));
}

// The file's load measured in the benchmark's loop, and the reference
// file's after it. The first load of a process grows its heap: a load of the
// reference first, so that both measured loads find the heap grown.
std::pair<Measure, Measure> MeasureBeside(benchmark::State& state, const std::string& path,
                                          const std::string& reference) {
    (void)LoadMeasured(reference);
    Measure run;
    for (auto _ : state) run = LoadMeasured(path);
    return {run, LoadMeasured(reference)};
}

void BM_AcceptanceCase(benchmark::State& state, const AcceptanceCase& c) {
    const MadeFile hostileFile = c.make();
    const std::uintmax_t bytes = std::filesystem::file_size(hostileFile.path);
    const MadeFile ordinaryFile = c.ordinary ? c.ordinary() : OrdinaryOfSize(bytes);
    const auto [hostileRun, ordinaryRun] =
        MeasureBeside(state, hostileFile.path, ordinaryFile.path);
    state.counters["s"] = hostileRun.seconds;
    state.counters["peak_MiB"] = hostileRun.peakMiB;
    state.counters["ordinary_s"] = ordinaryRun.seconds;
    state.counters["ordinary_peak_MiB"] = ordinaryRun.peakMiB;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["ordinary_file_MB"] =
        static_cast<double>(std::filesystem::file_size(ordinaryFile.path)) / 1e6;
    state.counters["code"] = hostileRun.code;
    state.counters["ordinary_code"] = ordinaryRun.code;
    RemoveMade(hostileFile);
    RemoveMade(ordinaryFile);
}

const bool kAcceptanceRegistered = [] {
    for (const AcceptanceCase& c : AcceptanceCases()) {
        benchmark::RegisterBenchmark((std::string("BM_Acceptance/") + c.name).c_str(),
                                     [c](benchmark::State& state) { BM_AcceptanceCase(state, c); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

// ---------------------------------------------------------------------------
// Objects whose class gives each a large set of properties (characters,
// control set plugs, character poses, cameras, lights, poses, constraints of
// every kind), as minimal records, through rezidaInitialize and
// rezidaFinalize: the processor seconds ("s"), the most memory the library
// held at once through its memory hooks ("peak_MiB"), the status code, and
// the time per object over that of 1,000 of them loaded in the same run
// ("vs_1000", near 1 or below when the cost is linear or the load is cut
// short by its budget).

struct ObjectKind {
    const char* name;
    const char* type;
    const char* prefix;
    const char* subtype;
};

constexpr ObjectKind kObjectKinds[] = {
    {"Character", "Constraint", "Character::", "Character"},
    {"ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", "ControlSetPlug"},
    {"CharacterPose", "Pose", "Pose::", "CharacterPose"},
    {"BindPose", "Pose", "Pose::", "BindPose"},
    {"RestPose", "Pose", "Pose::", "RestPose"},
    {"Camera", "NodeAttribute", "NodeAttribute::", "Camera"},
    {"CameraStereo", "NodeAttribute", "NodeAttribute::", "CameraStereo"},
    {"Light", "NodeAttribute", "NodeAttribute::", "Light"},
    {"AimConstraint", "Constraint", "Constraint::", "Aim"},
    {"ParentConstraint", "Constraint", "Constraint::", "Parent-Child"},
    {"PositionConstraint", "Constraint", "Constraint::", "Position From Positions"},
    {"RotationConstraint", "Constraint", "Constraint::", "Rotation From Rotations"},
    {"ScaleConstraint", "Constraint", "Constraint::", "Scale From Scales"},
    {"SingleChainIKConstraint", "Constraint", "Constraint::", "Single Chain IK"},
    {"CustomConstraint", "Constraint", "Constraint::", "Custom"},
};

void BM_ManyObjects(benchmark::State& state, const ObjectKind& kind) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kFloorCount = 1000;
    const MadeFile file =
        TextFile(hostile::MinimalObjects(kind.type, kind.prefix, kind.subtype, count));
    const MadeFile floorFile =
        TextFile(hostile::MinimalObjects(kind.type, kind.prefix, kind.subtype, kFloorCount));
    const auto [run, floorRun] = MeasureBeside(state, file.path, floorFile.path);
    state.counters["s"] = run.seconds;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["code"] = run.code;
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(file.path)) / 1e6;
    state.counters["floor_s"] = floorRun.seconds;
    state.counters["vs_1000"] =
        floorRun.seconds > 0.0 ? (run.seconds / count) / (floorRun.seconds / kFloorCount) : 0.0;
    RemoveMade(file);
    RemoveMade(floorFile);
}

const bool kManyObjectsRegistered = [] {
    for (const ObjectKind& kind : kObjectKinds) {
        auto* bench = benchmark::RegisterBenchmark(
            (std::string("BM_ManyObjects/") + kind.name).c_str(),
            [&kind](benchmark::State& state) { BM_ManyObjects(state, kind); });
        bench->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(20000);
        if (&kind == &kObjectKinds[0]) bench->Arg(8000);
    }
    return true;
}();

}  // namespace


