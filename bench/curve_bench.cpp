// Key-curve evaluation at successive times, as the evaluator asks for a
// channel frame after frame. The floor is the least the same answers can
// cost: a binary search of the key times and the cubic segment's Bezier from
// control values prepared in advance. "vs_floor" is our time as a ratio of it;
// the curve's key cache should keep it small and flat as the key count grows.
//
// A curve read from a file whose every other key is out of order: the read
// drops half the keys. Timed against the same number of keys in order (the
// floor, "vs_in_order" stays flat when dropping is linear) and against the
// keys dropped one at a time from the last down, as the read once did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"

#include "animation/curves/kf_curve.h"
#include "animation/curves/kf_curve_math.h"

namespace {

using rezida::FbxTimeValue;
using rezida::KFCurve;
using rezida::KFCurveKeyRecord;
using Clock = std::chrono::steady_clock;

constexpr int kSamplesPerKey = 8;

struct Prepared {
    std::vector<std::int64_t> times;
    std::vector<float> controls;  // four per segment
};

// Keys one second apart with values that rise and fall, all automatic.
KFCurve* MakeCurve(int keys) {
    KFCurve* curve = KFCurve::Create();
    for (int i = 0; i < keys; ++i) {
        FbxTimeValue time;
        time.SetSeconds(i);
        curve->AddKey(time, KFCurveKeyRecord::DefaultCubic(time, static_cast<float>((i * 7919) % 13)));
    }
    return curve;
}

Prepared Prepare(const KFCurve& curve) {
    Prepared prepared;
    for (int i = 0; i < curve.KeyCount(); ++i) prepared.times.push_back(curve.KeyTime(i).Ticks());
    for (int i = 0; i + 1 < curve.KeyCount(); ++i) {
        const double dt = (curve.KeyTime(i + 1) - curve.KeyTime(i)).Seconds();
        prepared.controls.push_back(curve.KeyValue(i));
        prepared.controls.push_back(static_cast<float>(curve.KeyValue(i) + curve.RightDerivative(i) * dt / 3.0));
        prepared.controls.push_back(static_cast<float>(curve.KeyValue(i + 1) - curve.LeftDerivative(i + 1) * dt / 3.0));
        prepared.controls.push_back(curve.KeyValue(i + 1));
    }
    return prepared;
}

std::vector<std::int64_t> SampleTimes(const KFCurve& curve) {
    std::vector<std::int64_t> samples;
    const std::int64_t step = FbxTimeValue::kTicksPerSecond / kSamplesPerKey;
    const std::int64_t last = curve.KeyTime(curve.KeyCount() - 1).Ticks();
    for (std::int64_t t = 0; t < last; t += step) samples.push_back(t);
    return samples;
}

float FloorPass(const Prepared& prepared, const std::vector<std::int64_t>& samples) {
    float sum = 0.0f;
    for (const std::int64_t t : samples) {
        const auto next = std::upper_bound(prepared.times.begin(), prepared.times.end(), t);
        const std::size_t i = static_cast<std::size_t>(next - prepared.times.begin()) - 1;
        const double u = static_cast<double>(t - prepared.times[i]) /
                         static_cast<double>(prepared.times[i + 1] - prepared.times[i]);
        const float* p = &prepared.controls[i * 4];
        sum += rezida::kfcurve_math::Bezier3(p[0], p[1], p[2], p[3], u);
    }
    return sum;
}

float CurvePass(const KFCurve& curve, const std::vector<std::int64_t>& samples) {
    float sum = 0.0f;
    int cache = 0;
    for (const std::int64_t t : samples) sum += curve.Evaluate(FbxTimeValue(t), &cache);
    return sum;
}

void BM_EvaluateSuccessiveTimes(benchmark::State& state) {
    KFCurve::CreateStores();
    KFCurve* curve = MakeCurve(static_cast<int>(state.range(0)));
    const Prepared prepared = Prepare(*curve);
    const std::vector<std::int64_t> samples = SampleTimes(*curve);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(CurvePass(*curve, samples));
    const std::chrono::duration<double> ours = Clock::now() - start;
    // The floor, as many passes as the measured loop made.
    const Clock::time_point floorStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
        benchmark::DoNotOptimize(FloorPass(prepared, samples));
    }
    const std::chrono::duration<double> floor = Clock::now() - floorStart;
    state.counters["vs_floor"] = ours.count() / floor.count();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    KFCurve::Delete(curve);
    KFCurve::ReleaseStores();
}
BENCHMARK(BM_EvaluateSuccessiveTimes)->Arg(16)->Arg(1024)->Arg(65536);

// An ASCII curve block of `keys` automatic keys; with `shuffled`, key 2k
// comes one tick after key 2k + 1, so every other key is out of order.
std::string CurveText(int keys, bool shuffled) {
    std::string times;
    std::string values;
    for (int i = 0; i < keys; ++i) {
        const int slot = shuffled && i > 0 ? (i % 2 == 0 ? i - 1 : i + 1) : i;
        FbxTimeValue time;
        time.SetSeconds(slot / 30.0);
        if (i > 0) {
            times += ',';
            values += ',';
        }
        times += std::to_string(time.Ticks());
        values += std::to_string((i * 7919) % 13);
    }
    const std::string count = std::to_string(keys);
    return "; FBX 7.4.0 project file\nCurve: {\nDefault: 0\nKeyVer: 4009\nKeyTime: *" + count +
           " {\na: " + times + "\n}\nKeyValueFloat: *" + count + " {\na: " + values +
           "\n}\nKeyAttrFlags: *1 {\na: 8456\n}\nKeyAttrDataFloat: *4 {\na: 0,0,218434821,0\n}"
           "\nKeyAttrRefCount: *1 {\na: " + count + "\n}\n}\n";
}

// The keys the curve kept.
int ReadCurve(const std::string& text) {
    rezida::FbxResult status;
    rezida::FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    int kept = -1;
    if (codec.OpenMemoryForRead(text.data(), text.size()) && codec.BeginField("Curve") &&
        codec.BeginBlock()) {
        KFCurve* curve = KFCurve::Create();
        if (curve->ReadFromBlock(codec, false, false)) kept = curve->KeyCount();
        KFCurve::Delete(curve);
    }
    return kept;
}

void BM_ReadDroppingEveryOtherKey(benchmark::State& state) {
    KFCurve::CreateStores();
    const int keys = static_cast<int>(state.range(0));
    const std::string shuffled = CurveText(keys, true);
    const std::string inOrder = CurveText(keys, false);
    double best = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(ReadCurve(shuffled));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (best == 0.0 || seconds < best) best = seconds;
    }
    const double floor = rezida::bench::FloorSeconds([&] { benchmark::DoNotOptimize(ReadCurve(inOrder)); });
    // The same keys removed one at a time, on a curve read in order.
    std::vector<int> odd;
    for (int i = 1; i < keys; i += 2) odd.push_back(i);
    const double oneByOne = rezida::bench::FloorSeconds([&] {
        KFCurve* curve = MakeCurve(keys);
        for (int n = static_cast<int>(odd.size()) - 1; n >= 0; --n) curve->RemoveKey(odd[static_cast<std::size_t>(n)]);
        KFCurve::Delete(curve);
    });
    state.counters["read_ms"] = best * 1000.0;
    state.counters["in_order_ms"] = floor * 1000.0;
    state.counters["vs_in_order"] = best / floor;
    state.counters["one_by_one_ms"] = oneByOne * 1000.0;
    KFCurve::ReleaseStores();
}
BENCHMARK(BM_ReadDroppingEveryOtherKey)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
