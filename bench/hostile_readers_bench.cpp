// Shapes of file whose reading cost once grew faster than the file, through
// rezidaInitialize: a block of distinct field names written in descending
// order (the floor: the same names ascending, "vs_ascending" stays near 1
// when the cost is linear); and takes of many distinct sibling channels,
// many takes, "Definitions" of many object types, embedded media of one
// file name, each against the same shape at an eighth of its size timed in
// the same run ("vs_linear": the time per item over the small file's, near
// 1 when the cost is linear); and empty shapes on a large base, with the
// process's peak resident memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_floor.h"
#include "fbx5_6/older_layout_records.h"
#include "fbx5_6/older_take_records.h"
#include "file_description.h"
#include "peak_memory.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

std::string NamesFile(int count, bool descending) {
    std::string text =
        "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
        "\tFBXVersion: 7400\n}\n";
    for (int k = 0; k < count; ++k) {
        const int i = descending ? count - 1 - k : k;
        char line[32];
        const int length = std::snprintf(line, sizeof line, "N%d: 1\n", 10000000 + i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return rezida::bench::WriteTemporaryFile(text, "rezida_names_");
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
    std::vector<Rec> types = {R("Version", {I(100)}), R("Count", {I(count)})};
    for (int i = 0; i < count; ++i) {
        types.push_back(R("ObjectType", {S(("Type" + std::to_string(i)).c_str())}, {R("Count", {I(1)})}));
    }
    FileDescription file;
    file.version = 7400;
    file.binary = true;
    file.records.push_back(R("Definitions", {}, std::move(types)));
    return WriteDescription(file, "rezida_definitions_");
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
    std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
                       "\tFBXVersion: 7400\n}\nDefinitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n"
                       "\t\tCount: 1\n\t}\n\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n"
                       "\tObjectType: \"Deformer\" {\n\t\tCount: 1\n\t}\n}\n"
                       "Objects:  {\n\tGeometry: 100, \"Geometry::Base\", \"Mesh\" {\n"
                       "\t\tVertices: *" + std::to_string(3 * points) + " {\n\t\t\ta: ";
    for (int i = 0; i < 3 * points; ++i) text += i > 0 ? ",0" : "0";
    text += "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n"
            "\tModel: 1, \"Model::Base\", \"Mesh\" {\n\t}\n"
            "\tDeformer: 30, \"Deformer::Face\", \"BlendShape\" {\n\t}\n";
    std::string connections = "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",100,1\n\tC: \"OO\",30,100\n";
    for (int i = 0; i < shapes; ++i) {
        const std::string shape = std::to_string(1000 + i);
        const std::string channel = std::to_string(100000 + i);
        text += "\tGeometry: " + shape + ", \"Geometry::S" + std::to_string(i) + "\", \"Shape\" {\n\t}\n";
        text += "\tDeformer: " + channel + ", \"SubDeformer::S" + std::to_string(i) +
                "\", \"BlendShapeChannel\" {\n\t}\n";
        connections += "\tC: \"OO\"," + channel + ",30\n\tC: \"OO\"," + shape + "," + channel + "\n";
    }
    text += "}\n" + connections + "}\n";
    return rezida::bench::WriteTemporaryFile(text, "rezida_shapes_");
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

}  // namespace


