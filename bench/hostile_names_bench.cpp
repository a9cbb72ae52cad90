// File names of many folders through rezidaInitialize: a texture whose two
// names pass through 450,000 one-letter folders (a 1.8 MB file) and a video
// whose names pass through 225,000, and each at half that. Counters: the
// processor seconds of the load ("s") and the most memory the library held
// at once through its memory hooks ("peak_MiB"); the same for a file of the
// same length whose names hold one long folder name ("one_folder_s",
// "vs_one_folder": near 1 when the folders cost nothing beyond their bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "hostile_names.h"
#include "peak_memory.h"
#include "rezida.h"
#include "temporary_file.h"

namespace {

namespace hostile = rezida::testing::hostile;

struct NameMeasure {
    double seconds = 0.0;
    double peakMiB = 0.0;
    std::int32_t code = 0;
};

NameMeasure LoadOnce(const std::string& path) {
    rezida::bench::PeakHooks::Install();
    rezida::bench::PeakHooks::ResetPeak();
    const std::clock_t start = std::clock();
    RezidaModel* model = nullptr;
    NameMeasure measure;
    measure.code = rezidaInitialize(path.c_str(), &model);
    rezidaFinalize(model);
    measure.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    measure.peakMiB = rezida::bench::PeakHooks::PeakMiB();
    return measure;
}

// The text with every "a/a/...a/" run of folders made one folder of the
// same length: "aaa...a/".
std::string OneFolder(std::string text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == 'a' && text[i + 1] == '/' && text[i + 2] == 'a') text[i + 1] = 'a';
    }
    return text;
}

void RemoveWithMedia(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::path media(path);
    media.replace_extension(".fbm");
    std::filesystem::remove_all(media, ignored);
}

template <typename Make>
void BM_ManyFolders(benchmark::State& state, Make make) {
    const int folders = static_cast<int>(state.range(0));
    const std::string text = make(folders);
    const std::string many = rezida::bench::WriteTemporaryFile(text, "rezida_names_");
    const std::string one = rezida::bench::WriteTemporaryFile(OneFolder(text), "rezida_names_");
    // The first load of a process grows its heap.
    (void)LoadOnce(one);
    NameMeasure run;
    for (auto _ : state) run = LoadOnce(many);
    const NameMeasure floor = LoadOnce(one);
    state.counters["s"] = run.seconds;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["one_folder_s"] = floor.seconds;
    state.counters["one_folder_peak_MiB"] = floor.peakMiB;
    state.counters["vs_one_folder"] = floor.seconds > 0 ? run.seconds / floor.seconds : 0.0;
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["code"] = run.code;
    RemoveWithMedia(many);
    RemoveWithMedia(one);
}

void BM_TextureNameOfManyFolders(benchmark::State& state) {
    BM_ManyFolders(state, hostile::TextureOfManyFolders);
}
BENCHMARK(BM_TextureNameOfManyFolders)
    ->Arg(225000)
    ->Arg(450000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_VideoNameOfManyFolders(benchmark::State& state) {
    BM_ManyFolders(state, hostile::VideoOfManyFolders);
}
BENCHMARK(BM_VideoNameOfManyFolders)
    ->Arg(112500)
    ->Arg(225000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
