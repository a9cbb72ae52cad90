// The MC cache component: an ".xml" description beside data files in the
// layout of mc_chunks.h, one file for every time ("<base>.<ext>") or one
// per time ("<base>Frame<n>.<ext>", "<base>Frame<n>Tick<t>.<ext>" between
// frames).
//
// The description:
//
//   <McCacheDescription>
//     <cacheType Type="OneFile" Format="mcc"/>  (or "OneFilePerFrame", "mcx")
//     <time Range="<start>-<end>"/>
//     <cacheTimePerFrame TimePerFrame="<ticks per sample>"/>
//     <cacheVersion Version="2.0"/>
//     <Channels>
//       <channel0 ChannelName=".." ChannelType="DoubleVectorArray"
//                 ChannelInterpretation="Points" SamplingType="Regular"
//                 SamplingRate="250" StartTime="250" EndTime="5000"/>
//     </Channels>
//   </McCacheDescription>
//
// Every tool names the root element its own way, so a description is read
// whatever its root is called; only its children are looked at.
//
// Opening for reading reads the description and indexes every value chunk
// of the data files (time, file, offset, element count); values are read
// from disk on demand. A time between two samples of a channel reads the
// sample before it. What the description says of a channel's range and
// step is reported as it stands; what the data hold (counts, times) comes
// from the data files only, so no number of the description sizes any work.
//
// A cache written one file per frame owns the frame files of its base name
// in its folder: finishing it removes those it did not write (left by an
// earlier cache of that name), and reading takes only the frames within the
// description's range.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/containers/dyn_array.h"
#include "foundation/strings/char_string.h"
#include "geometry/cache/cache_components.h"
#include "geometry/cache/mc_chunks.h"

namespace rezida {

class FbxMcCache final : public McCacheFile {
public:
    FbxMcCache() = default;
    ~FbxMcCache() override;
    FbxMcCache(const FbxMcCache&) = delete;
    FbxMcCache& operator=(const FbxMcCache&) = delete;

    static McCacheFile* Make();

    [[nodiscard]] bool OpenForReading(const char* base, const char* folder) override;
    void SetMultiChannelFetch(bool on) override { multiChannelFetch_ = on; }
    [[nodiscard]] bool Create(const char* folder, const char* base, bool filePerFrame,
                              const char* extension, int ticksPerSample) override;
    [[nodiscard]] bool AddChannel(const char* name, const char* interpretation, int dataType,
                                  int& index) override;
    void Finish() override { (void)Save(); }
    // Finish with its result: false when a data file or the description
    // could not be written whole.
    [[nodiscard]] bool Save();

    int ChannelCount() override { return channels_.Count(); }
    int TicksPerSample() override { return ticksPerSample_; }
    int FileMode() override { return filePerFrame_ ? 1 : 0; }
    int FileCount() override { return files_.Count(); }
    int SampleCount(int channel) override;

    bool FileName(int file, FbxCharString& name) override;
    bool ChannelIndex(const char* name, int& index) override;
    bool ChannelName(int channel, FbxCharString& name) override;
    bool ChannelDataType(int channel, int& type) override;
    bool ChannelInterpretation(int channel, FbxCharString& text) override;
    bool IsRegular(int channel) override;
    bool SamplingStep(int channel, int& ticks) override;
    bool StartTime(int channel, int& ticks) override;
    bool EndTime(int channel, int& ticks) override;
    bool DataTime(int channel, int datum, int& ticks) override;
    bool PointCount(int channel, int ticks, std::uint32_t& count) override;
    bool NextTime(int channel, int ticks, int& next) override;
    bool NextTimeAnyChannel(int ticks, int& next) override;

    bool Read(int channel, int ticks, void* buffer, std::uint32_t& count) override;
    bool BeginWrite(int ticks) override;
    bool Write(int channel, int ticks, const void* values, std::uint32_t count) override;
    bool EndWrite() override;

    bool MultiChannelFetch() const { return multiChannelFetch_; }

    // The texts joined into `out`; false when memory ran out on the way, so
    // that a name cut short is never opened or created.
    static bool JoinName(FbxCharString& out, std::initializer_list<const char*> parts);

    // One channel's values at one time, where they lie.
    struct Sample {
        std::int32_t time;
        std::int32_t file;
        std::int64_t offset;
        std::uint32_t count;
        std::uint32_t block;
    };

    struct Channel {
        FbxCharString name;
        FbxCharString interpretation;
        int type = 0;
        bool regular = true;
        int step = 0;
        int start = 0;
        int end = 0;
        FbxDynArray<Sample> samples;
    };

private:
    // ---- Reading (mc_cache.cpp) ----
    bool ReadDescription(const char* path);
    bool IndexDataFiles();
    bool IndexFile(int file, bool timeFromHeader);
    // The time a name of the folder stands for as one of this cache's frame
    // files: "<base>Frame<n>[Tick<t>].<ext>", n x ticks per sample + t.
    // False for any other name.
    bool FrameTimeOf(const char* entry, std::int64_t& time) const;
    // The paths of the frame files in the folder (files or links, never
    // folders) and their times, in time order.
    bool ListFrameFiles(FbxDynArray<FbxCharString*>& paths, FbxDynArray<std::int64_t>& times);
    // The sample of the channel at ticks, or the one before it.
    const Sample* SampleAt(int channel, int ticks) const;
    bool SortSamples();
    Channel* ChannelAt(int channel) const;
    // Channel indices in name order, for lookups.
    int FindByName(const char* name) const;
    bool IndexNames();

    // ---- Writing (mc_cache_writer.cpp) ----
    bool WriteCacheHeader(McChunkWriter& writer, int start, int end);
    bool WriteDescription();
    bool FrameFileName(int ticks, FbxCharString& name) const;
    // The frame file of this name and time was written by this cache.
    bool WroteFrameFile(const char* entry, std::int64_t time) const;
    // Removes the frame files this cache did not write; false when one that
    // should go could not be removed.
    bool RemoveStaleFrameFiles();
    void Reset();

    FbxDynArray<Channel*> channels_;
    FbxDynArray<int> byName_;
    // File 0 is the description; the data files follow in time order.
    FbxDynArray<FbxCharString*> files_;
    // Writing one file per frame: the time of each data file, files_[i + 1]
    // written at frameTimes_[i], ascending.
    FbxDynArray<int> frameTimes_;
    FbxCharString folder_;
    FbxCharString base_;
    FbxCharString extension_;
    bool filePerFrame_ = false;
    int ticksPerSample_ = 0;
    int rangeStart_ = 0;
    int rangeEnd_ = 0;
    int longestName_ = 0;
    bool multiChannelFetch_ = false;

    // Writing: the one data file of a one-file cache (or the file of the
    // open block), where its start and end words lie, the open block and
    // the last time written.
    bool writing_ = false;
    McChunkWriter writer_;
    bool writerOk_ = true;
    std::int64_t startWordAt_ = -1;
    std::int64_t endWordAt_ = -1;
    bool inBlock_ = false;
    int blockTime_ = 0;
    std::uint32_t blockSerial_ = 0;
    bool anyBlock_ = false;
    int firstTime_ = 0;
    int lastTime_ = 0;
};

}  // namespace rezida
