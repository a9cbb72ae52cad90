// The cache's MC logic through an in-memory MC component plugged into the
// component factory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/memory/memory_hooks.h"
#include "geometry/cache/cache.h"
#include "geometry/cache/cache_components.h"
#include "geometry/registered_types.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

// One channel as the double reports it. By default samples lie 250 MC ticks apart from 0 to 6000,
// both ends included, which makes 25 samples. Tests fill it by position, so the field order
// matters.
struct McChannel {
    std::string name;
    std::string interpretation;
    int type = FbxCache::kDoubleVectorArray;
    bool regular = true;
    int step = 250;
    int start = 0;
    int end = 6000;
    std::uint32_t points = 100;
};

// What the double saw and holds; shared by every double made while a test
// runs.
struct McWorld {
    std::vector<McChannel> channels;
    // There are 6000 MC ticks in a second, so 250 ticks for each sample means 24 samples a second.
    int ticksPerSample = 250;
    int fileMode = 0;
    // Counts file 0 as well, which FileName refuses to name, so the data files number one less
    // than this.
    int fileCount = 1;
    // Calls in the order the component received them. Tests compare the whole list, so a missing,
    // extra or reordered call shows up.
    std::vector<std::string> calls;
    std::string created;
    // The answer the double gives to OpenForReading. It starts false, so a test that reads must
    // set it before opening.
    bool opened = false;
    // Written by both converters, so it describes the latest conversion in either direction.
    std::string convertedFrom;
    int convertedTicks = 0;
};

// Points at the running fixture's world and owns nothing. It is null outside SetUp and TearDown,
// and the double uses it without a check, so no double may be called then.
McWorld* gWorld = nullptr;

// An MC component that touches no file. It keeps no state of its own: answers come from gWorld, so
// a test can change a channel while the cache is open and see the change at the next call.
class McDouble : public McCacheFile {
public:
    bool OpenForReading(const char* base, const char* folder) override {
        // Folder and base are joined without a separator, so the folder has to arrive with its
        // trailing slash for the expected path to match.
        gWorld->calls.push_back(std::string("open ") + folder + base);
        return gWorld->opened;
    }
    void SetMultiChannelFetch(bool on) override {
        gWorld->calls.push_back(on ? "multi" : "single");
    }
    bool Create(const char* folder, const char* base, bool filePerFrame, const char* extension,
                int ticksPerSample) override {
        // Packs the arguments into one string, for example the folder, then "mc per frame mcc
        // 250", so that a test checks them in a single comparison.
        gWorld->created = std::string(folder) + base + (filePerFrame ? " per frame " : " one ") +
                          extension + " " + std::to_string(ticksPerSample);
        gWorld->ticksPerSample = ticksPerSample;
        return true;
    }
    bool AddChannel(const char* name, const char* interpretation, int dataType,
                    int& index) override {
        // Names are unique. A duplicate is refused before index is written, so the caller's value
        // stays as it was.
        for (const McChannel& c : gWorld->channels) {
            if (c.name == name) return false;
        }
        McChannel channel;
        channel.name = name;
        channel.interpretation = interpretation;
        channel.type = dataType;
        gWorld->channels.push_back(channel);
        // The new channel sits at the end, so its index is the size after the insertion minus one.
        index = static_cast<int>(gWorld->channels.size()) - 1;
        return true;
    }
    void Finish() override { gWorld->calls.push_back("finish"); }
    int ChannelCount() override { return static_cast<int>(gWorld->channels.size()); }
    int TicksPerSample() override { return gWorld->ticksPerSample; }
    int FileMode() override { return gWorld->fileMode; }
    int FileCount() override { return gWorld->fileCount; }
    // A fixed answer that matches the default channel; it does not follow a changed start, end or
    // step.
    int SampleCount(int channel) override { return Has(channel) ? 25 : 0; }
    bool FileName(int file, FbxCharString& name) override {
        // Valid numbers run from 1 to fileCount - 1. With 11 files, 1 to 10 have names, while 0
        // and 11 are refused.
        if (file <= 0 || file >= gWorld->fileCount) return false;
        // Backslashes are used on purpose in the result, because the cache is expected to hand the
        // path out with forward slashes.
        name = ("C:\\caches\\data" + std::to_string(file) + ".mcx").c_str();
        return true;
    }
    bool ChannelIndex(const char* name, int& index) override {
        for (std::size_t i = 0; i < gWorld->channels.size(); ++i) {
            if (gWorld->channels[i].name == name) {
                index = static_cast<int>(i);
                return true;
            }
        }
        return false;
    }
    bool ChannelName(int channel, FbxCharString& name) override {
        if (!Has(channel)) return false;
        name = gWorld->channels[channel].name.c_str();
        return true;
    }
    bool ChannelDataType(int channel, int& type) override {
        if (!Has(channel)) return false;
        type = gWorld->channels[channel].type;
        return true;
    }
    bool ChannelInterpretation(int channel, FbxCharString& text) override {
        if (!Has(channel)) return false;
        text = gWorld->channels[channel].interpretation.c_str();
        return true;
    }
    bool IsRegular(int channel) override {
        // An unknown channel also answers false, so false alone does not prove that the channel is
        // irregular.
        return Has(channel) && gWorld->channels[channel].regular;
    }
    bool SamplingStep(int channel, int& ticks) override {
        if (!Has(channel)) return false;
        ticks = gWorld->channels[channel].step;
        return true;
    }
    bool StartTime(int channel, int& ticks) override {
        if (!Has(channel)) return false;
        ticks = gWorld->channels[channel].start;
        return true;
    }
    bool EndTime(int channel, int& ticks) override {
        if (!Has(channel)) return false;
        ticks = gWorld->channels[channel].end;
        return true;
    }
    bool DataTime(int channel, int datum, int& ticks) override {
        if (!Has(channel)) return false;
        // Only the channel is checked, not the datum. With start 250 and step 250, datum 2 lies at
        // 250 + 2 * 250 = 750.
        ticks = gWorld->channels[channel].start + datum * gWorld->channels[channel].step;
        return true;
    }
    bool PointCount(int channel, int, std::uint32_t& count) override {
        if (!Has(channel)) return false;
        count = gWorld->channels[channel].points;
        return true;
    }
    bool NextTime(int channel, int ticks, int& next) override {
        if (!Has(channel)) return false;
        // Adds one whole step and ignores the end time, so from 1000 the next time is 1250 with
        // the default step.
        next = ticks + gWorld->channels[channel].step;
        return true;
    }
    bool NextTimeAnyChannel(int ticks, int& next) override {
        // Moves on by one tick rather than one step, so a test can tell this search from the one
        // over a single channel: 1000 gives 1001 here and 1250 there.
        next = ticks + 1;
        return !gWorld->channels.empty();
    }
    // Value v of element e at MC time t is t + e (as the channel's type).
    bool Read(int channel, int ticks, void* buffer, std::uint32_t& count) override {
        if (!Has(channel)) return false;
        const McChannel& c = gWorld->channels[channel];
        // count comes in as the room in the buffer and goes out as the number of points delivered,
        // never more than the channel has.
        if (count > c.points) count = c.points;
        // A point of a vector channel has three components, so 100 points fill 300 values. The
        // buffer must have room for that many.
        const std::uint32_t values =
            count * (FbxCache::DataTypeComponentCount(c.type) == 3 ? 3 : 1);
        for (std::uint32_t i = 0; i < values; ++i) {
            // i runs over the single components, not the points. The last of 100 vectors read at
            // time 500 therefore ends in 500 + 299 = 799.
            const double v = ticks + i;
            switch (c.type) {
                case FbxCache::kInt32Array:
                    static_cast<std::int32_t*>(buffer)[i] = static_cast<std::int32_t>(v);
                    break;
                case FbxCache::kFloatArray:
                case FbxCache::kFloatVectorArray:
                    static_cast<float*>(buffer)[i] = static_cast<float>(v);
                    break;
                default:
                    static_cast<double*>(buffer)[i] = v;
            }
        }
        return true;
    }
    bool BeginWrite(int ticks) override {
        gWorld->calls.push_back("begin " + std::to_string(ticks));
        return true;
    }
    bool Write(int channel, int ticks, const void* values, std::uint32_t count) override {
        if (!Has(channel)) return false;
        const McChannel& c = gWorld->channels[channel];
        // Reads the first value in the channel's own type, so a caller that passed doubles to a
        // float channel unconverted would be caught by a wrong number in the log. There must be at
        // least one value.
        const double first =
            FbxCache::IsFloatDataType(c.type) ? static_cast<const float*>(values)[0]
            : c.type == FbxCache::kInt32Array ? static_cast<const std::int32_t*>(values)[0]
                                              : static_cast<const double*>(values)[0];
        // std::to_string prints a double with six decimals, which is why the expected entries end
        // in text such as 4.000000.
        gWorld->calls.push_back("write " + std::to_string(channel) + " at " +
                                std::to_string(ticks) + " x" + std::to_string(count) + " " +
                                std::to_string(first));
        return true;
    }
    bool EndWrite() override {
        gWorld->calls.push_back("end");
        return true;
    }

private:
    // Guards the indexing in the methods above. The size is read afresh on each call, so channels
    // added during a test count at once.
    static bool Has(int channel) {
        return channel >= 0 && channel < static_cast<int>(gWorld->channels.size());
    }
};

// Each double starts out blank, but because the state lives in gWorld, a second one made in the
// same test sees the same channels and log.
McCacheFile* MakeDouble() { return FbxNew<McDouble>(); }

// Records the names and the tick count instead of converting anything, and always reports success.
// The dot before the extension is added here, so the extension must come without one.
bool ConvertFromPc2(const char* pc2Path, const char* folder, const char* base, bool,
                    const char* extension, int ticksPerSample) {
    gWorld->convertedFrom = std::string(pc2Path) + " -> " + folder + base + "." + extension;
    gWorld->convertedTicks = ticksPerSample;
    return true;
}

bool ConvertToPc2(const char* pc2Path, const char*, const char*, int channel, int) {
    // Recorded before the channel is checked, so a refused conversion leaves its trace too.
    gWorld->convertedFrom = std::string(pc2Path) + " channel " + std::to_string(channel);
    // Only vector channels become PC2 files.
    return channel >= 0 && channel < static_cast<int>(gWorld->channels.size()) &&
           FbxCache::DataTypeComponentCount(gWorld->channels[channel].type) == 3;
}

// Runs each test against its own world and scratch folder, with the double and the two converters
// installed in place of the components that were bound before.
class CacheMcTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        gWorld = &world_;
        // Has to come before Install, or TearDown would put the doubles back instead of the
        // earlier components.
        saved_ = FbxCacheComponents::Current();
        FbxCacheComponents components;
        components.makeMcCache = &MakeDouble;
        components.convertFromPc2 = &ConvertFromPc2;
        components.convertToPc2 = &ConvertToPc2;
        FbxCacheComponents::Install(components);
    }
    void TearDown() override {
        FbxCacheComponents::Install(saved_);
        // world_ is destroyed with the fixture, so the pointer must not outlive this call.
        gWorld = nullptr;
    }

    // An MC cache whose description file exists, opened for reading over
    // the given channels.
    FbxCache* OpenedForReading(std::vector<McChannel> channels) {
        // The world has to be filled before the cache opens, because the component is asked during
        // OpenForReading.
        world_.channels = std::move(channels);
        world_.opened = true;
        folder_.WriteFile("mc.xml", "<description/>");
        FbxCache* cache = NewCache(FbxCache::kMc, "caches\\mc.xml");
        FbxResult status;
        EXPECT_TRUE(cache->OpenForReading(&status)) << status.Message();
        return cache;
    }

    // Only the relative name varies. The absolute name is always mc.xml in the scratch folder,
    // which is where the expected folder and base name come from.
    FbxCache* NewCache(int format, const char* relative) {
        FbxCache* cache = FbxCache::Create(registered_.Manager(), "cache");
        const std::string name = folder_ / "mc.xml";
        cache->StoreFileNames(relative, name.c_str());
        EXPECT_TRUE(cache->SetFormat(format));
        return cache;
    }

    McWorld world_;
    FbxCacheComponents saved_;
    testing::ScratchFolder folder_;
};

TEST_F(CacheMcTest, OpeningAsksTheComponentWithFolderAndBase) {
    FbxCache* cache = OpenedForReading({{"skin", "Points"}});
    // The extension is cut off before the component is asked, and multi channel fetching is
    // switched on only after a successful open is requested, in that order.
    EXPECT_EQ(world_.calls, (std::vector<std::string>{"open " + folder_.Path() + "/mc", "multi"}));
    EXPECT_TRUE(cache->HasOpenFile());
    EXPECT_EQ(cache->ChannelCount(), 1);
    EXPECT_EQ(cache->ChannelIndexByName("skin"), 0);
    EXPECT_EQ(cache->ChannelIndexByName("none"), -1);
    EXPECT_EQ(cache->ChannelIndexByName(""), 0);
    FbxCharString text;
    FbxResult status;
    EXPECT_TRUE(cache->ChannelInterpretation(0, text, &status));
    EXPECT_STREQ(text.Text(), "Points");
    // With one channel, index 1 is past the end and reports kIndexOutOfRange, while the negative
    // index below reports kInvalidParameter. Callers can tell the two apart.
    EXPECT_FALSE(cache->ChannelInterpretation(1, text, &status));
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    EXPECT_FALSE(cache->ChannelName(-1, text, &status));
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);
    EXPECT_TRUE(cache->Close());
    FbxResult closed;
    // The lookup by name and the calls by index word the closed state differently, so both
    // messages are compared exactly.
    EXPECT_EQ(cache->ChannelIndexByName("skin", &closed), -1);
    EXPECT_STREQ(closed.Message(), "Cache file not open!");
    EXPECT_FALSE(cache->ChannelInterpretation(0, text, &closed));
    EXPECT_STREQ(closed.Message(), "Cache file not opened");

    // A component that refuses the file: no message, no handle.
    world_.opened = false;
    // status still holds the error from ChannelName, so finding it successful afterwards shows
    // that the call resets it. The return value is the only sign of the refusal.
    EXPECT_FALSE(cache->OpenForReading(&status));
    EXPECT_TRUE(status.Succeeded());
    EXPECT_FALSE(cache->HasOpenFile());
}

TEST_F(CacheMcTest, TimesAreMcTicksTimes7697693) {
    McChannel channel{"c", "Points"};
    channel.start = 250;
    channel.end = 6000;
    FbxCache* cache = OpenedForReading({channel});
    FbxTimeValue start;
    FbxTimeValue end;
    ASSERT_TRUE(cache->ChannelTimeRange(0, start, end));
    EXPECT_EQ(start.Ticks(), 250 * 7697693LL);
    // 6000 MC ticks make exactly one second: 6000 * 7697693 = 46186158000.
    EXPECT_EQ(end.Ticks(), FbxTimeValue::kTicksPerSecond);
    FbxTimeValue step;
    ASSERT_TRUE(cache->ChannelSamplingRate(0, step));
    EXPECT_EQ(step.Ticks(), 250 * 7697693LL);
    FbxTimeValue time;
    ASSERT_TRUE(cache->ChannelDataTime(0, 2, time));
    EXPECT_EQ(time.Ticks(), 750 * 7697693LL);
    FbxTimeValue next;
    // The 5 extra ticks are dropped in the conversion to MC time 1000, and the search over all
    // channels then answers 1001. Naming channel 0 below gives 1000 + 250.
    ASSERT_TRUE(cache->NextDataTime(FbxTimeValue(1000 * 7697693LL + 5), next));
    EXPECT_EQ(next.Ticks(), 1001 * 7697693LL);
    ASSERT_TRUE(cache->NextDataTime(FbxTimeValue(1000 * 7697693LL), next, 0));
    EXPECT_EQ(next.Ticks(), 1250 * 7697693LL);
    // The division cuts toward zero: -7697694 / 7697693 gives -1, where rounding down would give
    // -2.
    EXPECT_EQ(FbxCache::McTimeOf(FbxTimeValue(-7697693 - 1)), -1);

    // Point counts within the range, both ends included.
    std::uint32_t count = 0;
    FbxResult status;
    EXPECT_TRUE(cache->ChannelPointCount(0, FbxTimeValue(250 * 7697693LL), count));
    EXPECT_TRUE(cache->ChannelPointCount(0, end, count, &status));
    EXPECT_EQ(count, 100u);
    // One tick past the end still converts to MC time 6000, so the range has to be checked in the
    // finer ticks for this to fail.
    EXPECT_FALSE(cache->ChannelPointCount(0, FbxTimeValue(end.Ticks() + 1), count, &status));
    EXPECT_STREQ(status.Message(), "Specified time is out of range");

    // Changed while the cache is open. The sampling type follows at once, and a rate is refused
    // because an irregular channel has no single step.
    gWorld->channels[0].regular = false;
    int type = -1;
    EXPECT_TRUE(cache->ChannelSamplingType(0, type));
    EXPECT_EQ(type, FbxCache::kIrregular);
    EXPECT_FALSE(cache->ChannelSamplingRate(0, step, &status));
    EXPECT_STREQ(status.Message(), "Sampling type for this channel is irregular");
}

TEST_F(CacheMcTest, RatesAndDurationsFromTicksPerSample) {
    FbxCache* cache = OpenedForReading({{"c", "Points"}});
    world_.ticksPerSample = 250;
    EXPECT_EQ(cache->SamplesPerSecond(), 24.0);
    EXPECT_EQ(cache->SampleDuration().Ticks(), FbxTimeValue::kTicksPerSecond / 24);
    // 6000 / 7000 is below one sample a second, and the duration then comes out as zero rather
    // than as a long step.
    world_.ticksPerSample = 7000;
    EXPECT_LT(cache->SamplesPerSecond(), 1.0);
    EXPECT_EQ(cache->SampleDuration().Ticks(), 0);
    // Zero ticks must give a rate of zero instead of a division by zero.
    world_.ticksPerSample = 0;
    EXPECT_EQ(cache->SamplesPerSecond(), 0.0);
}

TEST_F(CacheMcTest, DataFilesAreNamedBesideTheStoredName) {
    FbxCache* cache = OpenedForReading({{"c", "Points"}});
    world_.fileCount = 11;
    EXPECT_EQ(cache->DataFileCount(), 10);
    FbxCharString relative;
    FbxCharString absolute;
    FbxResult status;
    // Index 2 names data3 because data files count from 0 here while the component's file 0 is
    // skipped. Index 10 would be file 11, which does not exist.
    ASSERT_TRUE(cache->DataFileName(2, relative, absolute, &status));
    EXPECT_STREQ(absolute.Text(), "C:/caches/data3.mcx");
    EXPECT_STREQ(relative.Text(), "caches/data3.mcx");
    EXPECT_FALSE(cache->DataFileName(10, relative, absolute, &status));
    EXPECT_STREQ(status.Message(), "The file index is invalid");
}

TEST_F(CacheMcTest, FetchesHandOutFloatsAndReuseTheirBuffers) {
    McChannel vectors{"v", "Points", FbxCache::kDoubleVectorArray};
    McChannel doubles{"d", "Weights", FbxCache::kDoubleArray};
    // 200 int32 values take 800 bytes, the same as the 100 doubles of the channel above, so a
    // buffer check by bytes alone would miss the difference.
    McChannel ints{"i", "Ids", FbxCache::kInt32Array, true, 250, 0, 6000, 200};
    McChannel floats{"f", "Weights", FbxCache::kFloatArray, true, 250, 0, 6000, 200};
    FbxCache* cache = OpenedForReading({vectors, doubles, ints, floats});
    const float* values = nullptr;
    std::uint32_t count = 0;
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(500), 0));
    // The count is in single floats, not points: 100 vectors of three make 300.
    EXPECT_EQ(count, 300u);
    EXPECT_EQ(values[0], 500.0f);
    EXPECT_EQ(values[299], 799.0f);
    const float* first = values;
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(750), 0));
    // The same buffer serves the next fetch, so a pointer from an earlier fetch now shows the new
    // values. Callers who need the old ones must copy them first.
    EXPECT_EQ(values, first);
    EXPECT_EQ(values[0], 750.0f);

    // 100 doubles, then 200 int32 values of the same byte size: the
    // conversion buffer grows with the value count.
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(0), 1));
    EXPECT_EQ(count, 100u);
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(0), 2));
    EXPECT_EQ(count, 200u);
    EXPECT_EQ(values[199], 199.0f);
    // Floats, then int32 of the same length: converted all the same.
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(1), 3));
    EXPECT_EQ(values[199], 200.0f);
    ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(2), 2));
    EXPECT_EQ(values[199], 201.0f);

    // Without a place for the values, the fetch still succeeds and reports the count.
    EXPECT_TRUE(cache->FetchSample(nullptr, count, FbxCache::TimeOfMc(0), 0));
    EXPECT_EQ(count, 300u);
    // A failed fetch clears both outputs, so no stale pointer from the last success is left
    // behind.
    EXPECT_FALSE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(0), 9));
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 0u);

    // Typed reads convert between the precisions.
    double wide[600];
    // For typed reads the count is in points. 100 floats end at 10 + 99 = 109, and 100 vectors
    // fill 300 floats, ending at 10 + 299 = 309.
    count = 100;
    ASSERT_TRUE(cache->ReadDoubleSample(3, FbxCache::TimeOfMc(10), wide, count));
    EXPECT_EQ(wide[99], 109.0);
    float narrow[300];
    count = 100;
    ASSERT_TRUE(cache->ReadFloatSample(0, FbxCache::TimeOfMc(10), narrow, count));
    EXPECT_EQ(narrow[299], 309.0f);
    std::int32_t ids[200];
    FbxResult status;
    count = 200;
    // Conversion covers float and double only: integers cannot be read from a double channel, but
    // can from the int32 one.
    EXPECT_FALSE(cache->ReadIntSample(0, FbxCache::TimeOfMc(0), ids, count, &status));
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_TRUE(cache->ReadIntSample(2, FbxCache::TimeOfMc(0), ids, count, &status));
}

TEST_F(CacheMcTest, WritesNeedABlockOnceThereAreTwoChannels) {
    FbxCache* cache = NewCache(FbxCache::kMc, "mc.xml");
    FbxResult status;
    ASSERT_TRUE(cache->OpenMcForWriting(1, 24.0, nullptr, 0, FbxCache::kDoubleVectorArray, nullptr,
                                        &status))
        << status.Message();
    // The rate of 24 samples a second becomes 6000 / 24 = 250 ticks for each sample.
    EXPECT_EQ(world_.created, folder_.Path() + "/mc per frame mcc 250");
    ASSERT_EQ(world_.channels.size(), 1u);
    // No texts were passed for the first channel, so it takes the base name of the file and the
    // interpretation Points.
    EXPECT_EQ(world_.channels[0].name, "mc");
    EXPECT_EQ(world_.channels[0].interpretation, "Points");

    // One channel: the write is framed by a block of its own.
    const double points[3] = {4, 5, 6};
    EXPECT_TRUE(cache->WriteDoubleSample(0, FbxCache::TimeOfMc(250), points, 1, &status));
    EXPECT_EQ(world_.calls,
              (std::vector<std::string>{"begin 250", "write 0 at 250 x1 4.000000", "end"}));

    int index = -1;
    EXPECT_TRUE(cache->AppendMcChannel("weights", FbxCache::kFloatArray, "Weights", index));
    EXPECT_EQ(index, 1);
    // The component refuses the repeated name; the null name below is reported as an invalid
    // parameter.
    EXPECT_FALSE(cache->AppendMcChannel("weights", FbxCache::kFloatArray, "Weights", index));
    EXPECT_FALSE(cache->AppendMcChannel(nullptr, FbxCache::kFloatArray, "Weights", index, &status));
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);

    world_.calls.clear();
    // Channel 1 makes two channels, so the cache no longer opens a block by itself and the caller
    // has to frame the writes.
    EXPECT_FALSE(cache->WriteDoubleSample(1, FbxCache::TimeOfMc(500), points, 3, &status));
    EXPECT_STREQ(status.Message(), "BeginWriteAt not called");
    ASSERT_TRUE(cache->BeginWriteAt(FbxCache::TimeOfMc(500), &status));
    // Doubles go into a float channel here. The log shows 4.000000 only if they were converted
    // before reaching the component.
    EXPECT_TRUE(cache->WriteDoubleSample(1, FbxCache::TimeOfMc(500), points, 3, &status));
    EXPECT_TRUE(cache->WriteFloatSample(0, FbxCache::TimeOfMc(500), nullptr, 1, &status) == false);
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);
    const std::int32_t ids[1] = {7};
    EXPECT_FALSE(cache->WriteIntSample(1, FbxCache::TimeOfMc(500), ids, 1, &status));
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    ASSERT_TRUE(cache->EndWriteBlock(&status));
    // The null and the integer write were refused before reaching the component, so the block
    // holds just the one good write.
    EXPECT_EQ(world_.calls,
              (std::vector<std::string>{"begin 500", "write 1 at 500 x3 4.000000", "end"}));

    double read[3];
    std::uint32_t count = 1;
    EXPECT_FALSE(cache->ReadPc2Sample(0, read, count, &status));
    EXPECT_STREQ(status.Message(), "Invalid/unspecified cache format");
    world_.calls.clear();
    EXPECT_TRUE(cache->Close());
    // Closing a cache opened for writing must finish the component, and does so exactly once.
    EXPECT_EQ(world_.calls, (std::vector<std::string>{"finish"}));

    // Reading caches take no write blocks.
    FbxCache* reading = OpenedForReading({{"c", "Points"}});
    EXPECT_FALSE(reading->BeginWriteAt(FbxTimeValue(0), &status));
    EXPECT_STREQ(status.Message(), "Invalid open flag");
}

TEST_F(CacheMcTest, ConversionsNameTheirFilesBesideTheSource) {
    folder_.WriteFile("anim.pc2", "PC2 bytes the double never reads");
    FbxCache* pc2 = FbxCache::Create(registered_.Manager(), "pc2");
    pc2->StoreFileNames("anim.pc2", (folder_ / "anim.pc2").c_str());
    ASSERT_TRUE(pc2->SetFormat(FbxCache::kPc2));
    FbxResult status;
    // A rate of zero is refused, since the ticks for each sample are 6000 divided by the rate.
    EXPECT_FALSE(pc2->MakeMcFromPc2(0, 0.0, 0, &status));
    EXPECT_STREQ(status.Message(), "Invalid sampling rate");
    ASSERT_TRUE(pc2->MakeMcFromPc2(0, 24.0, 1, &status)) << status.Message();
    EXPECT_EQ(world_.convertedFrom, (folder_ / "anim.pc2") + " -> " + folder_.Path() + "/anim.mcx");
    EXPECT_EQ(world_.convertedTicks, 250);
    EXPECT_FALSE(pc2->MakePc2FromMc(24.0, 0, &status));

    FbxCache* mc = OpenedForReading(
        {{"v", "Points", FbxCache::kDoubleVectorArray}, {"f", "Weights", FbxCache::kFloatArray}});
    // Sets an error beforehand to show that a cache of the wrong format fails without touching
    // status; only the return value tells.
    status.SetCodeDefault(FbxResult::kIndexOutOfRange);
    EXPECT_FALSE(mc->MakeMcFromPc2(0, 24.0, 0, &status));
    EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    EXPECT_TRUE(mc->MakePc2FromMc(24.0, 0, &status));
    EXPECT_EQ(world_.convertedFrom, (folder_ / "mc.pc2") + " channel 0");
    // Channel 1 holds single floats, which the converter turns down, and the cache turns that into
    // its own message.
    EXPECT_FALSE(mc->MakePc2FromMc(24.0, 1, &status));
    EXPECT_STREQ(status.Message(), "Conversion from MC to PC2 failed");
}

TEST(CacheComponentsTest, WithoutComponentsMcAndAlembicAreNotSupported) {
    testing::RegisteredTypes registered;
    // This test has no fixture to restore the components, so it keeps the bound ones here and must
    // reinstall them at its end for the tests that follow.
    const FbxCacheComponents bound = FbxCacheComponents::Current();
    FbxCacheComponents::Install(FbxCacheComponents{});
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // The files exist, so the failures below come from the absent components and not from a
    // missing file.
    folder.WriteFile("a.xml", "x");
    folder.WriteFile("a.abc", "x");
    folder.WriteFile("a.pc2", "x");
    for (int format : {FbxCache::kMc, FbxCache::kAlembic}) {
        FbxCache* cache = FbxCache::Create(registered.Manager(), "cache");
        cache->StoreFileNames("a",
                              (folder / (format == FbxCache::kMc ? "a.xml" : "a.abc")).c_str());
        ASSERT_TRUE(cache->SetFormat(format));
        FbxResult status;
        EXPECT_FALSE(cache->OpenForReading(&status));
        EXPECT_STREQ(status.Message(), "Cache format not supported");
        EXPECT_FALSE(cache->HasOpenFile());
        // Only the MC cache tries the conversion to PC2; the Alembic one is checked for opening
        // alone.
        if (format == FbxCache::kMc) {
            EXPECT_FALSE(cache->MakePc2FromMc(24.0, 0, &status));
            EXPECT_STREQ(status.Message(), "Cache format not supported");
        }
    }
    FbxCache* pc2 = FbxCache::Create(registered.Manager(), "pc2");
    pc2->StoreFileNames("a", (folder / "a.pc2").c_str());
    ASSERT_TRUE(pc2->SetFormat(FbxCache::kPc2));
    FbxResult status;
    // The PC2 source is in order here, but making an MC file from it needs a converter, so this
    // direction fails with the same message.
    EXPECT_FALSE(pc2->MakeMcFromPc2(0, 24.0, 0, &status));
    EXPECT_STREQ(status.Message(), "Cache format not supported");
    FbxCacheComponents::Install(bound);
}

}  // namespace
}  // namespace rezida
