// The scene object that stands for a vertex-cache file: a PC2 point cache,
// an MC cache (an ".xml" description with data files) or an Alembic archive.
// It keeps the file names and the format in properties; on demand it opens
// the file through the cache components (cache_components.h), answers what
// the file holds, reads and writes samples and converts PC2 to MC and back.
//
// Names that come from a model file are outside input: once a reader has
// recorded the model's folder on the cache (StoreModelFolder), both file
// names resolve inside that folder only, and a name that leaves it (an
// absolute path elsewhere, a share or device path, a ".." part) is treated
// as a missing file. Without a recorded folder the names are the program's
// own and are used as given.
#pragma once

#include <cstdint>

#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxCacheOpenState;
class McCacheFile;

class FbxCache : public FbxObject {
public:
    // What "CacheFileType" holds.
    enum Format : int { kUnknownFormat = 0, kPc2 = 1, kMc = 2, kAlembic = 3 };
    enum OpenMode : int { kRead = 0, kWrite = 1 };
    // MC file modes.
    enum FileMode : int { kOneFile = 0, kFilePerFrame = 1 };
    // Value types of MC channels.
    enum DataType : int {
        kUnknownData = 0,
        kDouble = 1,
        kDoubleArray = 2,
        kDoubleVectorArray = 3,
        kInt32Array = 4,
        kFloatArray = 5,
        kFloatVectorArray = 6,
    };
    enum SamplingType : int { kRegular = 0, kIrregular = 1 };

    // MC caches count 6000 ticks a second; one MC tick is 7697693 scene
    // ticks.
    static constexpr int kMcTicksPerSecond = 6000;
    static constexpr std::int64_t kTicksPerMcTick = 7697693;

    FbxCache(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCache* Create(FbxObjectManager* manager, const char* name);
    static FbxCache* CreateIn(FbxObject* container, const char* name);

    // Names, format and the model folder they resolve in; never the open
    // file.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    void TearDown(bool recursive) override;

    // ---- Names and format (cache.cpp) ----

    void StoreFileNames(const char* relative, const char* absolute, FbxResult* status = nullptr);
    void FileNames(FbxCharString& relative, FbxCharString& absolute) const;
    bool SetFormat(int format, FbxResult* status = nullptr);
    int Format() const;
    // The folder of the model file the names were read from; names then
    // resolve inside it only. Null or empty forgets it.
    void StoreModelFolder(const char* folder);
    const char* ModelFolder() const { return modelFolder_.Text(); }

    // ---- Opening and closing (cache.cpp) ----

    bool OpenForReading(FbxResult* status = nullptr);
    bool OpenMcForWriting(int fileMode, double samplingRate, const char* channelName,
                          int binaryFormat, int dataType, const char* interpretation,
                          FbxResult* status = nullptr);
    bool AppendMcChannel(const char* channelName, int dataType, const char* interpretation,
                         int& channelIndex, FbxResult* status = nullptr);
    bool OpenPc2ForWriting(double startFrame, double samplingRate, std::uint32_t sampleCount,
                           std::uint32_t pointCount, FbxResult* status = nullptr);
    bool HasOpenFile(FbxResult* status = nullptr) const;
    // Always true.
    bool Close(FbxResult* status = nullptr);

    // ---- Channel queries (cache_queries.cpp) ----

    static int DataTypeElementSize(int dataType);
    static int DataTypeComponentCount(int dataType);
    static bool IsFloatDataType(int dataType);
    // Scene time to MC ticks (truncated) and back.
    static int McTimeOf(FbxTimeValue time);
    static FbxTimeValue TimeOfMc(std::int64_t mcTicks);

    int ChannelCount(FbxResult* status = nullptr) const;
    bool ChannelName(int channel, FbxCharString& name, FbxResult* status = nullptr) const;
    bool ChannelDataType(int channel, int& type, FbxResult* status = nullptr) const;
    int ChannelIndexByName(const char* name, FbxResult* status = nullptr) const;
    bool ChannelInterpretation(int channel, FbxCharString& text, FbxResult* status = nullptr) const;
    bool ChannelSamplingType(int channel, int& type, FbxResult* status = nullptr) const;
    bool ChannelSamplingRate(int channel, FbxTimeValue& step, FbxResult* status = nullptr) const;
    bool ChannelSampleCount(int channel, int& count, FbxResult* status = nullptr) const;
    bool ChannelTimeRange(int channel, FbxTimeValue& start, FbxTimeValue& end,
                          FbxResult* status = nullptr) const;
    bool ChannelPointCount(int channel, FbxTimeValue time, std::uint32_t& count,
                           FbxResult* status = nullptr) const;
    std::uint32_t ChannelDataCount(int channel, FbxResult* status = nullptr) const;
    bool ChannelDataTime(int channel, int dataIndex, FbxTimeValue& time,
                         FbxResult* status = nullptr) const;
    bool NextDataTime(FbxTimeValue time, FbxTimeValue& next, int channel = -1,
                      FbxResult* status = nullptr) const;
    bool SetMultiChannelFetch(bool on, FbxResult* status = nullptr);
    bool McFileMode(int& mode, FbxResult* status = nullptr) const;
    int DataFileCount(FbxResult* status = nullptr) const;
    bool DataFileName(int index, FbxCharString& relative, FbxCharString& absolute,
                      FbxResult* status = nullptr) const;
    double SamplesPerSecond(FbxResult* status = nullptr) const;
    FbxTimeValue SampleDuration(FbxResult* status = nullptr) const;
    std::uint32_t Pc2SampleCount(FbxResult* status = nullptr) const;
    std::uint32_t Pc2ValueCount(FbxResult* status = nullptr) const;
    double Pc2StartFrame(FbxResult* status = nullptr) const;

    // ---- Sample data (cache_samples.cpp) ----

    // The values of a channel at a time as floats, in a buffer of the cache
    // valid until the next fetch; a null `values` asks for the count only.
    // On failure values is null and count 0.
    bool FetchSample(const float** values, std::uint32_t& count, FbxTimeValue time, int channel);
    bool ReadIntSample(int channel, FbxTimeValue time, std::int32_t* buffer, std::uint32_t& count,
                       FbxResult* status = nullptr);
    bool ReadDoubleSample(int channel, FbxTimeValue time, double* buffer, std::uint32_t& count,
                          FbxResult* status = nullptr);
    bool ReadFloatSample(int channel, FbxTimeValue time, float* buffer, std::uint32_t& count,
                         FbxResult* status = nullptr);
    bool BeginWriteAt(FbxTimeValue time, FbxResult* status = nullptr);
    bool EndWriteBlock(FbxResult* status = nullptr);
    bool WriteIntSample(int channel, FbxTimeValue time, const std::int32_t* buffer,
                        std::uint32_t count, FbxResult* status = nullptr);
    bool WriteDoubleSample(int channel, FbxTimeValue time, const double* buffer,
                           std::uint32_t count, FbxResult* status = nullptr);
    bool WriteFloatSample(int channel, FbxTimeValue time, const float* buffer, std::uint32_t count,
                          FbxResult* status = nullptr);
    // One PC2 sample of pointCount points into 3 × pointCount doubles.
    bool ReadPc2Sample(int sampleIndex, double* buffer, std::uint32_t pointCount,
                       FbxResult* status = nullptr);
    // 3 × the header's point count doubles as the next PC2 sample.
    bool WritePc2Sample(int sampleIndex, const double* buffer, FbxResult* status = nullptr);

    // ---- Format conversion (cache_conversion.cpp) ----

    bool MakeMcFromPc2(int fileMode, double samplingRate, int binaryFormat,
                       FbxResult* status = nullptr);
    bool MakePc2FromMc(double samplingRate, int channelIndex, FbxResult* status = nullptr);

private:
    // Where a file is looked for: folder (with its trailing '/'), base name
    // without extension, the folder and base with the format's extension,
    // and the path as named.
    struct FileLocation {
        FbxCharString folder;
        FbxCharString base;
        FbxCharString candidate;
        FbxCharString path;
    };

    // Sampling rates below the double's epsilon are refused (the epsilon
    // itself passes); not-a-number too, as it gives no step.
    static bool IsValidRate(double rate);
    // The MC step of a rate, truncated and kept within an int.
    static int McTicksPerSample(double rate);

    bool OpenWithMode(int mode, int fileMode, double rate, const char* channelName,
                      const char* interpretation, std::uint32_t sampleCount,
                      std::uint32_t pointCount, double startFrame, FbxResult* status, int dataType,
                      int binaryFormat);
    bool OpenPc2(int mode, const FileLocation& location, std::uint32_t sampleCount,
                 std::uint32_t pointCount, double startFrame, FbxResult* status);
    bool OpenMc(int mode, const FileLocation& location, int fileMode, double rate,
                const char* channelName, const char* interpretation, int dataType, int binaryFormat,
                FbxResult* status);
    bool OpenAlembic(int mode, const FileLocation& location, FbxResult* status);
    // The file of the current names for the extension; with mustExist the
    // relative name is tried when the absolute one finds nothing.
    bool ResolveForOpening(const char* extension, bool mustExist, FileLocation& location,
                           FbxResult* status) const;
    // The variant the conversions use: the source file itself must exist.
    bool ResolveForConversion(const char* extension, FileLocation& location,
                              FbxResult* status) const;
    // A file name as it may be opened, backslashes made '/'. With a model
    // folder: a relative name put behind it, and empty for a name that
    // leaves it. Without one: absolute names as they are, relative ones
    // (when relativeToCurrent) behind the current folder.
    FbxCharString OpenableName(const FbxCharString& name, bool relativeToCurrent) const;
    static FileLocation LocationOf(const FbxCharString& path, const char* extension);
    // The location's parts were all made (memory did not run out on the
    // way): a folder and base cut short would name a file elsewhere.
    static bool IsWhole(const FileLocation& location, const char* extension);

    // The handle of the current format, checked for the MC operations:
    // null with the status filled when the format is not MC or the cache is
    // not open.
    McCacheFile* OpenMcHandle(FbxResult* status) const;
    // The handle of the current format is present.
    bool HasHandle() const;
    bool IsOpenFor(int mode) const;

    bool ReserveFetchBuffer(std::uint32_t bytesPerValue, std::uint32_t valuesPerElement,
                            std::uint32_t elementCount, bool conversionNeeded);
    bool FetchPc2Sample(const float** values, std::uint32_t& count, FbxTimeValue time);
    bool FetchMcSample(const float** values, std::uint32_t& count, FbxTimeValue time, int channel);
    bool FetchAlembicSample(const float** values, std::uint32_t& count, FbxTimeValue time,
                            int channel);
    // Steps 1 to 4 of every MC write: the component and the channel's type,
    // or null with the status filled (or untouched for a type the component
    // cannot give).
    McCacheFile* PrepareMcWrite(const void* buffer, int channel, int& dataType, FbxResult* status);
    // The write itself, inside the open block or framed by one of its own.
    bool WriteMcValues(McCacheFile* mc, int channel, FbxTimeValue time, const void* values,
                       std::uint32_t count);
    // A write of T values to a channel of T's precision, or through a copy
    // in Other's.
    template <typename T, typename Other>
    bool WriteSampleAs(int channel, FbxTimeValue time, const T* buffer, std::uint32_t count,
                       FbxResult* status);
    // Grows the PC2 value buffer to hold `floats`.
    bool ReservePc2Values(std::int64_t floats);

    FbxCacheOpenState* state_ = nullptr;
    FbxPropertyRef fileName_;
    FbxPropertyRef absoluteFileName_;
    FbxPropertyRef fileType_;
    FbxCharString modelFolder_;

    unsigned char* fetchBuffer_ = nullptr;
    std::uint32_t fetchValueCount_ = 0;
    std::uint32_t fetchCapacity_ = 0;
    std::uint32_t fetchBytesPerValue_ = 0;
    std::uint32_t fetchValuesPerElement_ = 0;
    std::uint32_t fetchElementCount_ = 0;
    float* conversionBuffer_ = nullptr;
    std::uint32_t conversionCapacity_ = 0;
};

}  // namespace rezida
