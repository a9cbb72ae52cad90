/*
 * Reads and writes PC2 point caches one sample at a time, building each number from its bytes so
 * that the host's byte order does not matter. Opening for reading takes the header into the fields
 * and checks it; after opening for writing, WriteHeader must come before the first WriteSample.
 * Samples can be read in any order, since the offset is computed from the index, while writing
 * relies on the file position left by the step before.
 */
#include "geometry/cache/pc2_file.h"

#include <cstring>
#include <limits>

namespace rezida {
namespace {

// The closing zero byte is part of the magic and is compared with it.
constexpr char kMagic[12] = {'P', 'O', 'I', 'N', 'T', 'C', 'A', 'C', 'H', 'E', '2', '\0'};
constexpr std::int32_t kVersion = 1;
// Samples move through a stack buffer in pieces of whole floats.
constexpr std::size_t kChunkBytes = 4096;

// The casts come before the shifts because a byte would otherwise be promoted to int, where 0x80
// or more shifted by 24 does not fit. Bytes 01 02 00 00 give 1 + 2 × 256 = 513.
std::uint32_t LoadLE32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void StoreLE32(unsigned char* bytes, std::uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// memcpy takes over the bits without the undefined behaviour of reading one type through a pointer
// to another.
float FloatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t BitsOfFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

Pc2File::~Pc2File() { (void)Close(); }

std::int64_t Pc2File::SampleBytes() const {
    // The negative result fails the size tests of ReadSample and WriteSample; in the latter -1 / 4
    // gives 0 floats.
    if (pointCount_ <= 0) return -1;
    // At most 12 × (2^31 - 1): no overflow in 64 bits.
    return std::int64_t{12} * pointCount_;
}

bool Pc2File::Open(const char* path, bool writing) {
    if (file_.IsOpened() || path == nullptr) return false;
    if (!file_.Open(path, writing ? FbxDiskFile::kModeWrite : FbxDiskFile::kModeRead, true)) {
        return false;
    }
    // Close leaves the header fields in place, so they are cleared here for an object that is
    // opened again.
    writing_ = writing;
    version_ = 0;
    pointCount_ = 0;
    startFrame_ = 0.0f;
    sampleRate_ = 0.0f;
    sampleCount_ = 0;
    nextSample_ = 0;
    fileSize_ = 0;
    if (writing) return true;

    unsigned char header[kHeaderSize];
    fileSize_ = file_.Size();
    bool valid = fileSize_ >= kHeaderSize && file_.Read(header, sizeof header) == sizeof header &&
                 std::memcmp(header, kMagic, sizeof kMagic) == 0;
    // A stored count of 2^31 or more turns negative in the cast and fails the test for above 0; a
    // NaN rate fails its comparison. The sample count may still exceed what the file holds, which
    // ReadSample checks for each index.
    if (valid) {
        version_ = static_cast<std::int32_t>(LoadLE32(header + 12));
        pointCount_ = static_cast<std::int32_t>(LoadLE32(header + 16));
        startFrame_ = FloatFromBits(LoadLE32(header + 20));
        sampleRate_ = FloatFromBits(LoadLE32(header + 24));
        sampleCount_ = static_cast<std::int32_t>(LoadLE32(header + 28));
        // A header is believed only as far as the file backs it: one whole
        // sample must follow it.
        valid = pointCount_ > 0 && sampleRate_ > 0.0f && sampleCount_ > 0 &&
                SampleBytes() <= fileSize_ - kHeaderSize;
    }
    if (!valid) {
        (void)Close();
        return false;
    }
    return true;
}

// Counts above 2^31 - 1 are refused because the fields are signed. The fields are set after the
// header is written whole; before a first header the sample count is 0, so WriteSample refuses
// index 0. The write leaves the position at byte 32, where sample 0 begins.
bool Pc2File::WriteHeader(std::uint32_t pointCount, std::uint32_t sampleCount, float startFrame,
                          float sampleRate) {
    constexpr auto kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (!file_.IsOpened() || !writing_ || pointCount > kMax || sampleCount > kMax) return false;
    unsigned char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    StoreLE32(header + 12, static_cast<std::uint32_t>(kVersion));
    StoreLE32(header + 16, pointCount);
    StoreLE32(header + 20, BitsOfFloat(startFrame));
    StoreLE32(header + 24, BitsOfFloat(sampleRate));
    StoreLE32(header + 28, sampleCount);
    if (!file_.Seek(0, FbxDiskFile::kFromStart) ||
        file_.Write(header, sizeof header) != sizeof header) {
        return false;
    }
    version_ = kVersion;
    pointCount_ = static_cast<std::int32_t>(pointCount);
    startFrame_ = startFrame;
    sampleRate_ = sampleRate;
    sampleCount_ = static_cast<std::int32_t>(sampleCount);
    nextSample_ = 0;
    return true;
}

bool Pc2File::ReadSample(int index, float* buffer, std::uint32_t& pointCount) {
    if (!file_.IsOpened() || writing_ || buffer == nullptr) return false;
    if (pointCount != static_cast<std::uint32_t>(pointCount_) || index < 0 ||
        index >= sampleCount_) {
        return false;
    }
    const std::int64_t bytes = SampleBytes();
    // The sample must end inside the file; compared through a division so
    // that no unchecked product is formed.
    if (bytes <= 0 || index > (fileSize_ - kHeaderSize) / bytes - 1) return false;
    // With 2 points a sample has 24 bytes, so 60 bytes after the header hold 60 / 24 = 2 whole
    // samples. Index 1 passes the check above and starts at 32 + 24 = 56; index 2 does not pass.
    const std::int64_t offset = kHeaderSize + bytes * index;
    if (!file_.Seek(offset, FbxDiskFile::kFromStart)) return false;
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    if (file_.Read(out, static_cast<std::size_t>(bytes)) != static_cast<std::size_t>(bytes)) {
        return false;
    }
    const std::int64_t floats = bytes / 4;
    // Converts in place: each float is built from its own four bytes before they are overwritten.
    for (std::int64_t i = 0; i < floats; ++i) buffer[i] = FloatFromBits(LoadLE32(out + 4 * i));
    return true;
}

bool Pc2File::WriteSample(int index, const float* buffer) {
    if (!file_.IsOpened() || !writing_ || buffer == nullptr) return false;
    // Samples are appended without a seek, so one out of turn would land in another sample's
    // place.
    if (index != nextSample_ || index >= sampleCount_) return false;
    const std::int64_t floats = SampleBytes() / 4;
    if (floats <= 0) return false;
    unsigned char chunk[kChunkBytes];
    std::int64_t done = 0;
    // 1000 points are 3000 floats, written in pieces of 1024, 1024 and 952.
    while (done < floats) {
        const std::int64_t take = floats - done < static_cast<std::int64_t>(kChunkBytes / 4)
                                      ? floats - done
                                      : kChunkBytes / 4;
        for (std::int64_t i = 0; i < take; ++i)
            StoreLE32(chunk + 4 * i, BitsOfFloat(buffer[done + i]));
        const auto size = static_cast<std::size_t>(take * 4);
        if (file_.Write(chunk, size) != size) return false;
        done += take;
    }
    ++nextSample_;
    return true;
}

// Closing a file that is not open succeeds, so the destructor may run after an explicit Close. A
// writer calls this itself to learn the result, which the destructor discards.
bool Pc2File::Close() {
    if (!file_.IsOpened()) return true;
    const bool closed = file_.Close();
    writing_ = false;
    return closed;
}

}  // namespace rezida
