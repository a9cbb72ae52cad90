// Key-curve evaluation at successive times, as the evaluator asks for a
// channel frame after frame. The floor is the least the same answers can
// cost: a binary search of the key times and the cubic segment's Bezier from
// control values prepared in advance. "vs_floor" is our time as a ratio of it;
// the curve's key cache should keep it small and flat as the key count grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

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

}  // namespace
