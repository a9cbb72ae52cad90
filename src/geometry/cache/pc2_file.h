// A PC2 point cache: a 32-byte header ("POINTCACHE2\0", version, point
// count, start frame, sample rate, sample count) followed by the samples,
// each point count × (x, y, z) float32. Every number is little-endian,
// whatever the host.
#pragma once

#include <cstdint>

#include "foundation/files/disk_file.h"

namespace rezida {

class Pc2File {
public:
    static constexpr std::int64_t kHeaderSize = 32;

    Pc2File() = default;
    ~Pc2File();
    Pc2File(const Pc2File&) = delete;
    Pc2File& operator=(const Pc2File&) = delete;

    // Reading accepts a file whose magic matches, whose point count, sample
    // rate and sample count are above 0 and which holds at least one whole
    // sample; the version is handed on for the caller to judge. Writing
    // creates or empties the file. False when the file is already open.
    [[nodiscard]] bool Open(const char* path, bool writing);
    // Writes the header of a file opened for writing; samples then go in
    // order from 0.
    [[nodiscard]] bool WriteHeader(std::uint32_t pointCount, std::uint32_t sampleCount,
                                   float startFrame, float sampleRate);
    // Sample `index` into pointCount × 3 floats. False for a point count
    // other than the header's, an index outside the samples, or a sample
    // that does not lie wholly inside the file.
    [[nodiscard]] bool ReadSample(int index, float* buffer, std::uint32_t& pointCount);
    // False for any index but the next one, and past the header's count.
    [[nodiscard]] bool WriteSample(int index, const float* buffer);
    // False when bytes written did not reach the file.
    [[nodiscard]] bool Close();

    bool IsOpen() const { return file_.IsOpened(); }
    std::int32_t Version() const { return version_; }
    std::int32_t PointCount() const { return pointCount_; }
    float StartFrame() const { return startFrame_; }
    float SampleRate() const { return sampleRate_; }
    std::int32_t SampleCount() const { return sampleCount_; }

private:
    // Bytes of one sample, or -1 when the point count gives none.
    std::int64_t SampleBytes() const;

    FbxDiskFile file_;
    bool writing_ = false;
    std::int64_t fileSize_ = 0;
    std::int32_t version_ = 0;
    std::int32_t pointCount_ = 0;
    float startFrame_ = 0.0f;
    float sampleRate_ = 0.0f;
    std::int32_t sampleCount_ = 0;
    // The sample WriteSample takes next.
    std::int32_t nextSample_ = 0;
};

}  // namespace rezida
