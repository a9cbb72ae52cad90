// The file components a cache object reaches its files through: an MC cache
// (a description file with data files), a PC2 point cache and an Alembic
// archive. They are made through a factory: the geometry library installs
// its PC2-backed conversions and its MC component (mc_cache.h) when it binds
// its classes. No Alembic reader exists in this build, so with the factory's
// Alembic maker empty every Alembic open fails with "Cache format not
// supported", as MC opens, creations and conversions do under an empty
// factory.
#pragma once

#include <cstdint>

#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"

namespace rezida {

// An MC cache: channels of typed values at times counted in MC ticks (6000
// a second). Every answer is false (or 0) on failure; channels count from 0.
class McCacheFile {
public:
    virtual ~McCacheFile() = default;

    [[nodiscard]] virtual bool OpenForReading(const char* base, const char* folder) = 0;
    virtual void SetMultiChannelFetch(bool on) = 0;
    // A new cache named base in folder; data files end in extension.
    [[nodiscard]] virtual bool Create(const char* folder, const char* base, bool filePerFrame,
                                      const char* extension, int ticksPerSample) = 0;
    // index = the channels before it; a name already used fails.
    [[nodiscard]] virtual bool AddChannel(const char* name, const char* interpretation,
                                          int dataType, int& index) = 0;
    // Writes the description of a cache created for writing.
    virtual void Finish() = 0;

    virtual int ChannelCount() = 0;
    virtual int TicksPerSample() = 0;
    virtual int FileMode() = 0;
    // The description file is file 0.
    virtual int FileCount() = 0;
    virtual int SampleCount(int channel) = 0;

    virtual bool FileName(int file, FbxCharString& name) = 0;
    virtual bool ChannelIndex(const char* name, int& index) = 0;
    virtual bool ChannelName(int channel, FbxCharString& name) = 0;
    virtual bool ChannelDataType(int channel, int& type) = 0;
    virtual bool ChannelInterpretation(int channel, FbxCharString& text) = 0;
    virtual bool IsRegular(int channel) = 0;
    virtual bool SamplingStep(int channel, int& ticks) = 0;
    virtual bool StartTime(int channel, int& ticks) = 0;
    virtual bool EndTime(int channel, int& ticks) = 0;
    virtual bool DataTime(int channel, int datum, int& ticks) = 0;
    virtual bool PointCount(int channel, int ticks, std::uint32_t& count) = 0;
    virtual bool NextTime(int channel, int ticks, int& next) = 0;
    // The next data time of any channel.
    virtual bool NextTimeAnyChannel(int ticks, int& next) = 0;

    // Values in the channel's own type; count is in and out (elements).
    virtual bool Read(int channel, int ticks, void* buffer, std::uint32_t& count) = 0;
    virtual bool BeginWrite(int ticks) = 0;
    virtual bool Write(int channel, int ticks, const void* values, std::uint32_t count) = 0;
    virtual bool EndWrite() = 0;

    // Without a handle (mc_conversion.cpp): the PC2 file copied into a new
    // MC cache named base in folder, one channel named after the PC2 file;
    // and one vector channel of the MC cache named base in folder written
    // as a PC2 file.
    static bool ConvertFromPc2(const char* pc2Path, const char* folder, const char* base,
                               bool filePerFrame, const char* extension, int ticksPerSample);
    static bool ConvertToPc2(const char* pc2Path, const char* folder, const char* base,
                             int channel, int ticksPerSample);
};

// An Alembic archive, read only.
class AlembicCacheReader {
public:
    virtual ~AlembicCacheReader() = default;

    [[nodiscard]] virtual bool Open(const char* path, int mode) = 0;
    // Let go of the archive before the reader is freed.
    virtual void Release() = 0;

    virtual int ChannelCount() = 0;
    virtual bool ChannelName(int channel, FbxCharString& name) = 0;
    virtual bool ChannelIndex(const char* name, int& index) = 0;
    virtual int SampleCount(int channel) = 0;
    // Bytes of one group of values.
    virtual int ValueGroupSize(int channel) = 0;
    virtual int ValuesPerElement(int channel) = 0;
    virtual int ElementCount(int channel) = 0;
    virtual bool HoldsFloats(int channel) = 0;
    virtual bool TimeRange(int channel, FbxTimeValue& start, FbxTimeValue& end) = 0;
    virtual bool Read(int channel, void* buffer, int elementCount, FbxTimeValue time) = 0;
};

// Where MC and Alembic components come from. Each maker hands out an object
// made with FbxNew (the cache destroys it with FbxDelete); a null maker, or a
// null object, means the format is not available.
struct FbxCacheComponents {
    McCacheFile* (*makeMcCache)() = nullptr;
    AlembicCacheReader* (*makeAlembicReader)() = nullptr;
    // Copies a PC2 file into a new MC cache named base in folder.
    bool (*convertFromPc2)(const char* pc2Path, const char* folder, const char* base,
                           bool filePerFrame, const char* extension, int ticksPerSample) = nullptr;
    // Writes one vector channel of the MC cache named base in folder as a
    // PC2 file.
    bool (*convertToPc2)(const char* pc2Path, const char* folder, const char* base, int channel,
                         int ticksPerSample) = nullptr;

    // The process-wide factory, empty until a program installs one. Install
    // it before caches are opened; it is not guarded.
    static const FbxCacheComponents& Current() noexcept;
    static void Install(const FbxCacheComponents& components) noexcept;
};

// The message of a format the factory cannot serve.
inline constexpr const char* kCacheFormatNotSupported = "Cache format not supported";

}  // namespace rezida
