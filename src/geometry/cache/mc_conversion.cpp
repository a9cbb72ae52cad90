// PC2 point caches copied into MC caches and MC vector channels written as
// PC2 files, sample by sample through the two components.
#include <climits>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/mc_cache.h"
#include "geometry/cache/pc2_file.h"

namespace rezida {
namespace {

// An irregular channel is resampled at a fixed step; its file decides the
// range, so the steps are bounded by the samples it holds.
constexpr std::int64_t kStepsPerStoredSample = 4096;

// Room for the 3 × points values of one sample; false when that many do not
// fit an array.
template <typename T>
bool ReserveSample(FbxDynArray<T>& values, std::int64_t points) {
    // Dividing the limit avoids forming 3 × points before it is known to fit an int: INT_MAX / 3
    // is 715827882, and a larger count is refused. A sample without points is refused too.
    if (points <= 0 || points > INT_MAX / 3) return false;
    return values.Resize(static_cast<int>(3 * points));
}

}  // namespace

// Makes a new cache with one double vector channel named after the PC2 file and copies the samples
// into it in file order. A failed step returns false at once, so samples written before it may
// remain in the target files.
bool McCacheFile::ConvertFromPc2(const char* pc2Path, const char* folder, const char* base,
                                 bool filePerFrame, const char* extension, int ticksPerSample) {
    Pc2File pc2;
    // Open hands on any version, so version 1 is demanded here, before the target cache is
    // created.
    if (!pc2.Open(pc2Path, false) || pc2.Version() != 1) return false;
    FbxMcCache mc;
    int channel = 0;
    const FbxCharString name = FbxPathUtil::FileNamePart(pc2Path, false);
    if (!mc.Create(folder, base, filePerFrame, extension, ticksPerSample) ||
        !mc.AddChannel(name.Text(), "Points", FbxCache::kDoubleVectorArray, channel)) {
        return false;
    }
    const std::int32_t points = pc2.PointCount();
    FbxDynArray<float> floats;
    FbxDynArray<double> doubles;
    if (!ReserveSample(floats, points) || !ReserveSample(doubles, points)) return false;
    for (std::int32_t i = 0; i < pc2.SampleCount(); ++i) {
        // In single precision, as the time of a PC2 sample in frames is.
        const float time = (static_cast<float>(i) * pc2.SampleRate() + pc2.StartFrame()) *
                           static_cast<float>(ticksPerSample);
        // Written so that a NaN fails too; a value outside int would make the cast below
        // undefined. The cast drops the fraction. With start frame 10, rate 0.5 and 250 ticks per
        // sample, sample 3 falls at (1.5 + 10) × 250 = 2875 ticks.
        if (!(time > -2147483648.0f && time < 2147483648.0f)) return false;
        const auto ticks = static_cast<int>(time);
        auto read = static_cast<std::uint32_t>(points);
        if (!pc2.ReadSample(i, floats.Data(), read)) return false;
        for (int v = 0; v < floats.Count(); ++v) doubles[v] = floats[v];
        const bool written = mc.BeginWrite(ticks) &&
                             mc.Write(channel, ticks, doubles.Data(),
                                      static_cast<std::uint32_t>(points)) &&
                             mc.EndWrite();
        if (!written) return false;
    }
    return mc.Save();
}

// Reads one vector channel at evenly spaced times. The PC2 header comes before the samples and
// holds their count, so range, step and counts are settled before any values are read.
bool McCacheFile::ConvertToPc2(const char* pc2Path, const char* folder, const char* base,
                               int channel, int ticksPerSample) {
    Pc2File pc2;
    FbxMcCache mc;
    if (!pc2.Open(pc2Path, true) || !mc.OpenForReading(base, folder)) return false;
    int type = FbxCache::kUnknownData;
    if (channel < 0 || channel >= mc.ChannelCount() || !mc.ChannelDataType(channel, type) ||
        (type != FbxCache::kDoubleVectorArray && type != FbxCache::kFloatVectorArray)) {
        return false;
    }
    // The caller's step serves irregular channels; a regular one replaces it with its own. It must
    // be above 0 because it divides the range below.
    int step = ticksPerSample;
    int start = 0;
    int end = 0;
    if ((mc.IsRegular(channel) && !mc.SamplingStep(channel, step)) || step <= 0 ||
        !mc.StartTime(channel, start) || !mc.EndTime(channel, end)) {
        return false;
    }
    const std::int64_t stored = mc.SampleCount(channel);
    // An irregular range from 0 to 1000 at step 250 gives 1000 / 250 + 1 = 5 samples, both ends
    // included. An end of 1100 also gives 5, the last one at 1000.
    const std::int64_t count = mc.IsRegular(channel)
                                   ? stored
                                   : (std::int64_t{end} - start) / step + 1;
    std::uint32_t points = 0;
    if (count < 1 || count > INT_MAX || count > stored * kStepsPerStoredSample ||
        !mc.PointCount(channel, start, points) || points > INT_MAX) {
        return false;
    }
    const double cacheTicks = mc.TicksPerSample();
    // PC2 times are in frames, so ticks are divided by the cache's own ticks per sample: at 250, a
    // start of 500 and a step of 125 give start frame 2 and rate 0.5.
    if (!(cacheTicks > 0.0) ||
        !pc2.WriteHeader(points, static_cast<std::uint32_t>(count),
                         static_cast<float>(start / cacheTicks),
                         static_cast<float>(step / cacheTicks))) {
        return false;
    }
    FbxDynArray<float> floats;
    FbxDynArray<double> doubles;
    if (!ReserveSample(floats, points) ||
        (type == FbxCache::kDoubleVectorArray && !ReserveSample(doubles, points))) {
        return false;
    }
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t ticks = start + k * step;
        // A regular channel's last time follows from its stored count and step, not from its end
        // time, so it is checked before it is narrowed to int.
        if (ticks > INT_MAX) return false;
        std::uint32_t read = points;
        if (type == FbxCache::kDoubleVectorArray) {
            if (!mc.Read(channel, static_cast<int>(ticks), doubles.Data(), read)) return false;
            for (int v = 0; v < floats.Count(); ++v) floats[v] = static_cast<float>(doubles[v]);
        } else if (!mc.Read(channel, static_cast<int>(ticks), floats.Data(), read)) {
            return false;
        }
        // The PC2 header has one point count for the whole file, so a cache sample reporting
        // another count ends the conversion.
        if (read != points || !pc2.WriteSample(static_cast<int>(k), floats.Data())) return false;
    }
    // Closed here because the destructor would drop the result.
    return pc2.Close();
}

}  // namespace rezida
