// MC caches on disk through the cache object and the component the
// geometry library installs: writing and reading back, the conversions to
// and from PC2, and damaged files made from a good one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "geometry/cache/cache.h"
#include "geometry/cache/cache_components.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

// Converts MC times to the unit of FbxTimeValue::Ticks(), so 250 * kTick is the first frame at 24
// frames a second.
constexpr std::int64_t kTick = FbxCache::kTicksPerMcTick;

// Sample s of a cache of `points` points: point p is (s + p, 10 s - p, p / 4).
std::vector<double> SampleValues(int s, int points) {
    // Sample 1 of two points is 1, 10, 0, 2, 9, 0.25. Whole numbers and quarters this small are
    // exact as floats, so the tests can compare with EXPECT_EQ even after values have passed
    // through a float file.
    std::vector<double> values;
    for (int p = 0; p < points; ++p) {
        values.push_back(s + p);
        values.push_back(10.0 * s - p);
        values.push_back(p / 4.0);
    }
    return values;
}

class McCacheTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ready()); }

    // The one path serves as both relative and absolute name, and no model folder is stored, so
    // the cache opens exactly this file.
    FbxCache* NewCache(int format, const std::string& path) {
        FbxCache* cache = FbxCache::Create(registered_.Manager(), "cache");
        cache->StoreFileNames(path.c_str(), path.c_str());
        EXPECT_TRUE(cache->SetFormat(format));
        return cache;
    }

    // A PC2 file of `samples` samples written through the cache object.
    void WritePc2(const std::string& path, int samples, int points, double startFrame) {
        // ASSERT macros work only in functions that return void, which is why this helper returns
        // nothing. A failure ends the helper but not the test that called it.
        FbxCache* cache = NewCache(FbxCache::kPc2, path);
        FbxResult status;
        ASSERT_TRUE(cache->OpenPc2ForWriting(startFrame, 24.0, static_cast<std::uint32_t>(samples),
                                             static_cast<std::uint32_t>(points), &status))
            << status.Message();
        for (int s = 0; s < samples; ++s) {
            ASSERT_TRUE(cache->WritePc2Sample(s, SampleValues(s, points).data(), &status));
        }
        EXPECT_TRUE(cache->Close());
        cache->Dispose();
    }

    // An MC cache "pts" with one double vector channel "pts" of two points
    // at MC times 250, 500 and 750.
    std::string WriteSmallMc(int fileMode, int binaryFormat) {
        // Each call writes over the same description. The data goes to pts.mcc for binary format 0
        // and to pts.mcx for 1.
        const std::string path = folder_ / "pts.xml";
        FbxCache* cache = NewCache(FbxCache::kMc, path);
        FbxResult status;
        EXPECT_TRUE(cache->OpenMcForWriting(fileMode, 24.0, "pts", binaryFormat,
                                            FbxCache::kDoubleVectorArray, "Points", &status))
            << status.Message();
        for (int s = 1; s <= 3; ++s) {
            // Opening already made channel 0. Samples written without BeginWriteAt each get a
            // block of their own, so the one-file data has a header and three blocks. The first x
            // values are 1, 2 and 3.
            EXPECT_TRUE(cache->WriteDoubleSample(0, FbxCache::TimeOfMc(250 * s),
                                                 SampleValues(s, 2).data(), 2, &status));
        }
        EXPECT_TRUE(cache->Close());
        cache->Dispose();
        return path;
    }

    // A cache "frames" of one double vector channel of two points, one data
    // file per frame (250 ticks), sample s written at MC time times[s].
    std::string WriteFrames(const std::vector<int>& times, int firstValue) {
        // The name is fixed, so a second call rewrites the first cache. Whole multiples of 250
        // give frame files: 250 is framesFrame1.mcc and 750 is framesFrame3.mcc. The first x of
        // sample s is firstValue + s.
        const std::string path = folder_ / "frames.xml";
        FbxCache* cache = NewCache(FbxCache::kMc, path);
        FbxResult status;
        EXPECT_TRUE(cache->OpenMcForWriting(FbxCache::kFilePerFrame, 24.0, "frames", 0,
                                            FbxCache::kDoubleVectorArray, "Points", &status))
            << status.Message();
        for (std::size_t s = 0; s < times.size(); ++s) {
            EXPECT_TRUE(cache->WriteDoubleSample(
                0, FbxCache::TimeOfMc(times[s]),
                SampleValues(firstValue + static_cast<int>(s), 2).data(), 2, &status))
                << status.Message();
        }
        EXPECT_TRUE(cache->Close());
        cache->Dispose();
        return path;
    }

    // The first x of the sample the cache holds at an MC time; -1 when it
    // cannot be read.
    double FirstXAt(FbxCache* cache, int mcTime) {
        const float* values = nullptr;
        std::uint32_t count = 0;
        // -1 cannot be mistaken for data, since the first x values written by WriteSmallMc and
        // WriteFrames are positive in these tests. A time between two samples gives the earlier
        // one.
        if (!cache->FetchSample(&values, count, FbxCache::TimeOfMc(mcTime), 0)) return -1;
        return values[0];
    }

    // The names of the scratch folder's entries, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted before they can be
        // compared with an expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder_;
};

TEST_F(McCacheTest, DescriptionsReadWhateverTheirRootElementIsCalled) {
    const std::string xml = WriteSmallMc(FbxCache::kOneFile, 0);
    const std::string good = ScratchFolder::ReadFile(xml);
    // The root element: the first element after the XML declaration.
    const std::size_t open = good.find('<', good.find("?>"));
    // The name ends at a space or at ">", so the search works whether or not the root element has
    // attributes.
    const std::size_t nameEnd = good.find_first_of(" >", open);
    ASSERT_NE(nameEnd, std::string::npos);
    const std::string root = good.substr(open + 1, nameEnd - open - 1);
    const std::size_t close = good.rfind("</" + root + ">");
    ASSERT_NE(close, std::string::npos);
    FbxCache* cache = NewCache(FbxCache::kMc, xml);
    for (const char* name : {"Tool_Cache_File", "cache", "x"}) {
        SCOPED_TRACE(name);
        std::string text = good;
        // The end tag is replaced first: a new name of another length in the start tag would shift
        // the text and make the offset in close wrong. The 2 and the 1 skip "</" and "<".
        text.replace(close + 2, root.size(), name);
        text.replace(open + 1, root.size(), name);
        folder_.WriteFile("pts.xml", text);
        FbxResult status;
        ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
        // The sample at MC time 500 is number 2, and its first x is 2 + 0.
        EXPECT_EQ(FirstXAt(cache, 500), 2.0);
        // Closing lets the next round open the rewritten description afresh.
        EXPECT_TRUE(cache->Close());
    }
}

TEST_F(McCacheTest, RewritingAPerFrameCacheRemovesOnlyTheOldCachesFrames) {
    // Frames 1 to 4 with a sample between frames 1 and 2 (x = 10 to 14).
    (void)WriteFrames({250, 375, 500, 750, 1000}, 10);
    // Frame 2 once more under another spelling of its name.
    folder_.WriteFile("framesFrame02.mcc", ScratchFolder::ReadFile(folder_ / "framesFrame2.mcc"));
    // Not frame files of this cache: other extensions and names, a folder,
    // and the one data file of a cache named "framesFrame6" beside its
    // description.
    std::vector<std::string> kept = {"framesFrame3.mcx",  "framesFrame3.mcc.bak",
                                     "frames2Frame3.mcc", "framesFrame3Tick-5.mcc",
                                     "framesFrameX.mcc",  "notes.txt",
                                     "framesFrame6.mcc",  "framesFrame6.xml"};
    // These are written after the first cache and before the second, so they are present when the
    // rewrite looks for old frames to remove. Their content "keep" shows later that the file was
    // not written over.
    for (const std::string& name : kept) folder_.WriteFile(name, "keep");
    // Added to the list only after the loop, because this entry is made as a folder; the loop
    // would have made a plain file of it.
    kept.push_back("framesFrame5.mcc");
    ASSERT_TRUE(
        std::filesystem::create_directory(ScratchFolder::PathOf(folder_ / "framesFrame5.mcc")));
#ifndef _WIN32
    // A link is neither removed nor followed.
    const std::string target = folder_.WriteFile("target.bin", "target");
    ASSERT_EQ(symlink(target.c_str(), (folder_ / "framesFrame7.mcc").c_str()), 0);
    // Both the link and its target must still be listed afterwards, and the target's content is
    // compared as well.
    kept.insert(kept.end(), {"target.bin", "framesFrame7.mcc"});
#endif

    // Frames 1 and 2 only (x = 20, 21).
    const std::string path = WriteFrames({250, 500}, 20);
    // What must be gone is frames 3 and 4, the sample between frames 1 and 2, and the "02"
    // spelling of frame 2. The whole listing is compared, so a leftover fails the test just as a
    // missing file does.
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"frames.xml", "framesFrame1.mcc", "framesFrame2.mcc"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "framesFrame6.mcc"), "keep");
#ifndef _WIN32
    EXPECT_EQ(ScratchFolder::ReadFile(target), "target");
#endif

    FbxCache* cache = NewCache(FbxCache::kMc, path);
    FbxResult status;
    ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
    EXPECT_EQ(cache->ChannelDataCount(0), 2u);
    EXPECT_EQ(cache->DataFileCount(), 2);
    // Between and after the new frames, only the new cache's samples hold.
    EXPECT_EQ(FirstXAt(cache, 400), 20.0);
    // Leftover old frames would show in the values: the old sample at 375 would give 11 for time
    // 400, and the old frame at 1000 would give 14 here.
    EXPECT_EQ(FirstXAt(cache, 1000), 21.0);
    EXPECT_TRUE(cache->Close());
}

TEST_F(McCacheTest, ReadingTakesOnlyTheFramesWithinTheDescriptionsRange) {
    (void)WriteFrames({250, 500, 750}, 10);
    // Kept in memory because the second WriteFrames removes the file from the folder.
    const std::string frame3 = ScratchFolder::ReadFile(folder_ / "framesFrame3.mcc");
    const std::string path = WriteFrames({250, 500}, 20);
    // A frame the new cache did not write, put back after it was written.
    folder_.WriteFile("framesFrame3.mcc", frame3);
    FbxCache* cache = NewCache(FbxCache::kMc, path);
    FbxResult status;
    ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
    EXPECT_EQ(cache->ChannelDataCount(0), 2u);
    // The sample at 500 still holds at 750. Had the stray frame been taken in, this would read 12,
    // the first x of the old third sample.
    EXPECT_EQ(FirstXAt(cache, 750), 21.0);
    EXPECT_TRUE(cache->Close());
}

// A frame file whose name differs from the written one only in case is this
// cache's where the system's names ignore case (Windows), another file's
// where they do not.
TEST_F(McCacheTest, FrameFilesNamedInAnotherCaseAreTheCachesWhereNamesIgnoreCase) {
    const std::string path = WriteFrames({250, 500, 750}, 10);
    std::filesystem::rename(ScratchFolder::PathOf(folder_ / "framesFrame3.mcc"),
                            ScratchFolder::PathOf(folder_ / "FRAMESFRAME3.MCC"));
    FbxCache* cache = NewCache(FbxCache::kMc, path);
    FbxResult status;
    ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
#ifdef _WIN32
    EXPECT_EQ(cache->ChannelDataCount(0), 3u);
    // The third sample of a cache starting at 10 has first x 10 + 2.
    EXPECT_EQ(FirstXAt(cache, 750), 12.0);
#else
    // The third frame goes unrecognised, yet the cache opens: a frame file that is not found costs
    // only its own sample.
    EXPECT_EQ(cache->ChannelDataCount(0), 2u);
#endif
    EXPECT_TRUE(cache->Close());
}

TEST_F(McCacheTest, ChannelsWrittenInBlocksReadBackWithTheirTypesAndTimes) {
    // Both file modes are combined with both data formats, and every combination must give the
    // same channels, times and values back.
    for (int fileMode : {FbxCache::kOneFile, FbxCache::kFilePerFrame}) {
        for (int binary : {0, 1}) {
            SCOPED_TRACE(std::to_string(fileMode) + "/" + std::to_string(binary));
            // A name for each combination keeps the files of one round apart from those of the
            // next. The channel is called "skin", so its name does not come from the file.
            const std::string name = "blocks" + std::to_string(fileMode) + std::to_string(binary);
            const std::string path = folder_ / (name + ".xml");
            FbxCache* cache = NewCache(FbxCache::kMc, path);
            FbxResult status;
            // No interpretation is given for the first channel; it reads back as "Points" below,
            // which is therefore the default.
            ASSERT_TRUE(cache->OpenMcForWriting(fileMode, 24.0, "skin", binary,
                                                FbxCache::kFloatVectorArray, nullptr, &status))
                << status.Message();
            int ids = -1;
            int weights = -1;
            // The index of the new channel comes back in the last argument. Channel 0 was made by
            // opening, so ids becomes 1 and weights 2.
            ASSERT_TRUE(cache->AppendMcChannel("ids", FbxCache::kInt32Array, "Ids", ids));
            ASSERT_TRUE(cache->AppendMcChannel("w", FbxCache::kDoubleArray, "Weights", weights));
            // Channel names must be unique within a cache. The variable ids is passed again here,
            // and the writes below need it to keep its value after the refusal.
            EXPECT_FALSE(cache->AppendMcChannel("ids", FbxCache::kInt32Array, "Ids", ids));
            // Times 250, 500, 1000: the skin and the weights are irregular,
            // the ids (written at 250 and 500 only) regular.
            for (int t : {250, 500, 1000}) {
                // Samples of several channels at one time go into one block, opened here and
                // closed by EndWriteBlock. A channel may sit out a block, as the ids do at 1000.
                ASSERT_TRUE(cache->BeginWriteAt(FbxCache::TimeOfMc(t), &status));
                // The first and last values carry the time with opposite signs, so a read shows
                // both which sample it came from and whether it is complete.
                const float skin[6] = {1.0f * t, 2, 3, 4, 5, -1.0f * t};
                EXPECT_TRUE(cache->WriteFloatSample(0, FbxCache::TimeOfMc(t), skin, 2, &status));
                if (t < 1000) {
                    const std::int32_t id[3] = {t, -t, 7};
                    EXPECT_TRUE(
                        cache->WriteIntSample(ids, FbxCache::TimeOfMc(t), id, 3, &status));
                }
                // 0.25, 0.5 and 1 are exact as floats, so reading this double channel as float
                // below can be compared exactly.
                const double w[1] = {t / 1000.0};
                EXPECT_TRUE(cache->WriteDoubleSample(weights, FbxCache::TimeOfMc(t), w, 1, &status));
                ASSERT_TRUE(cache->EndWriteBlock(&status));
            }
            // A block may not go back in time.
            EXPECT_TRUE(cache->BeginWriteAt(FbxCache::TimeOfMc(500), &status));
            const double w[1] = {0};
            // The refusal comes from the write, not from BeginWriteAt, which accepted the earlier
            // time. The block is open all the same and has to be ended before closing.
            EXPECT_FALSE(cache->WriteDoubleSample(weights, FbxCache::TimeOfMc(500), w, 1));
            EXPECT_TRUE(cache->EndWriteBlock());
            EXPECT_TRUE(cache->Close());

            ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
            ASSERT_EQ(cache->ChannelCount(), 3);
            // Channels keep the order in which they were made, from writing through to reading.
            EXPECT_EQ(cache->ChannelIndexByName("w"), 2);
            FbxCharString text;
            ASSERT_TRUE(cache->ChannelName(0, text));
            EXPECT_STREQ(text.Text(), "skin");
            ASSERT_TRUE(cache->ChannelInterpretation(0, text));
            EXPECT_STREQ(text.Text(), "Points");
            int type = 0;
            ASSERT_TRUE(cache->ChannelDataType(1, type));
            EXPECT_EQ(type, FbxCache::kInt32Array);
            int mode = -1;
            ASSERT_TRUE(cache->McFileMode(mode));
            EXPECT_EQ(mode, fileMode);
            EXPECT_EQ(cache->SamplesPerSecond(), 24.0);
            // One file for each of the times 250, 500 and 1000 in the per-frame mode, though the
            // ids have nothing in the last of them.
            EXPECT_EQ(cache->DataFileCount(), fileMode == FbxCache::kOneFile ? 1 : 3);

            int sampling = -1;
            ASSERT_TRUE(cache->ChannelSamplingType(0, sampling));
            EXPECT_EQ(sampling, FbxCache::kIrregular);
            ASSERT_TRUE(cache->ChannelSamplingType(1, sampling));
            // The ids at 250 and 500 are one step of 250 apart. The other channels have gaps of
            // 250 and 500, hence irregular.
            EXPECT_EQ(sampling, FbxCache::kRegular);
            FbxTimeValue step;
            ASSERT_TRUE(cache->ChannelSamplingRate(1, step));
            EXPECT_EQ(step.Ticks(), 250 * kTick);
            FbxTimeValue start;
            FbxTimeValue end;
            ASSERT_TRUE(cache->ChannelTimeRange(0, start, end));
            EXPECT_EQ(start.Ticks(), 250 * kTick);
            EXPECT_EQ(end.Ticks(), 1000 * kTick);
            EXPECT_EQ(cache->ChannelDataCount(1), 2u);
            FbxTimeValue time;
            // Data indexes start at 0, so 2 is the third sample, at 1000.
            ASSERT_TRUE(cache->ChannelDataTime(0, 2, time));
            EXPECT_EQ(time.Ticks(), 1000 * kTick);
            // -1 searches every channel, and after 500 comes 1000. Limited to channel 1, the
            // search finds nothing, because its last sample is at 500 and only later times count.
            ASSERT_TRUE(cache->NextDataTime(FbxCache::TimeOfMc(500), time, -1));
            EXPECT_EQ(time.Ticks(), 1000 * kTick);
            EXPECT_FALSE(cache->NextDataTime(FbxCache::TimeOfMc(500), time, 1));

            const float* values = nullptr;
            std::uint32_t count = 0;
            // Between two samples the one before holds.
            ASSERT_TRUE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(700), 0));
            // FetchSample counts single values, 2 points of 3. The typed reads below count
            // elements instead, so the same sample there has a count of 2.
            ASSERT_EQ(count, 6u);
            EXPECT_EQ(values[0], 500.0f);
            EXPECT_EQ(values[5], -500.0f);
            std::int32_t id[3] = {};
            // The count tells the read how many elements the buffer can take, so it is set anew
            // before each call.
            count = 3;
            ASSERT_TRUE(cache->ReadIntSample(ids, FbxCache::TimeOfMc(500), id, count));
            EXPECT_EQ(id[1], -500);
            double skin[6] = {};
            count = 2;
            // The typed reads convert: this channel was stored as float and is read as double, and
            // the weights below go the other way.
            ASSERT_TRUE(cache->ReadDoubleSample(0, FbxCache::TimeOfMc(1000), skin, count));
            EXPECT_EQ(skin[0], 1000.0);
            float weight = 0;
            count = 1;
            ASSERT_TRUE(cache->ReadFloatSample(weights, FbxCache::TimeOfMc(1000), &weight, count));
            EXPECT_EQ(weight, 1.0f);
            // Before the first sample there is nothing to read.
            EXPECT_FALSE(cache->FetchSample(&values, count, FbxCache::TimeOfMc(249), 0));
            EXPECT_TRUE(cache->Close());
        }
    }
}

TEST_F(McCacheTest, Pc2ToMcAndBackGivesTheSameSamples) {
    struct Case {
        int fileMode;
        int binary;
    };
    for (const Case c : {Case{FbxCache::kOneFile, 0}, Case{FbxCache::kFilePerFrame, 1},
                         Case{FbxCache::kOneFile, 1}, Case{FbxCache::kFilePerFrame, 0}}) {
        SCOPED_TRACE(std::to_string(c.fileMode) + "/" + std::to_string(c.binary));
        // A folder of its own for each round, so the anim files of one combination cannot be read
        // in the next.
        ScratchFolder folder;
        ASSERT_TRUE(folder.Ready());
        constexpr int kSamples = 5;
        constexpr int kPoints = 7;
        const std::string pc2Path = folder / "anim.pc2";
        WritePc2(pc2Path, kSamples, kPoints, 1.0);
        // Taken before any conversion, because the way back writes over this same file.
        const std::string original = ScratchFolder::ReadFile(pc2Path);

        FbxCache* pc2 = NewCache(FbxCache::kPc2, pc2Path);
        FbxResult status;
        // The conversion starts from a cache that is not open: the stored names and the format are
        // enough.
        ASSERT_TRUE(pc2->MakeMcFromPc2(c.fileMode, 24.0, c.binary, &status)) << status.Message();
        EXPECT_TRUE(status.Succeeded());

        // The MC cache beside it: start frame 1 at 250 ticks a frame puts
        // sample 0 at 250 and sample 1 at 500.
        FbxCache* mc = NewCache(FbxCache::kMc, folder / "anim.xml");
        ASSERT_TRUE(mc->OpenForReading(&status)) << status.Message();
        ASSERT_EQ(mc->ChannelCount(), 1);
        FbxCharString text;
        ASSERT_TRUE(mc->ChannelName(0, text));
        // The conversion names the channel after the file, without its extension.
        EXPECT_STREQ(text.Text(), "anim");
        EXPECT_EQ(mc->ChannelDataCount(0), static_cast<std::uint32_t>(kSamples));
        FbxTimeValue time;
        ASSERT_TRUE(mc->ChannelDataTime(0, 1, time));
        EXPECT_EQ(time.Ticks(), 500 * kTick);
        for (int s = 0; s < kSamples; ++s) {
            std::vector<double> values(3 * kPoints);
            // Counted in points: 7 of them fill the 21 doubles.
            std::uint32_t count = kPoints;
            ASSERT_TRUE(mc->ReadDoubleSample(0, FbxCache::TimeOfMc(250 * (s + 1)), values.data(),
                                             count));
            EXPECT_EQ(values, SampleValues(s, kPoints));
        }
        EXPECT_TRUE(mc->Close());

        // Back to PC2 over the source's name: the very same bytes.
        ASSERT_TRUE(mc->MakePc2FromMc(24.0, 0, &status)) << status.Message();
        // Equal bytes cover the header too, so start frame, sample count and point count have all
        // survived the trip through MC.
        EXPECT_EQ(ScratchFolder::ReadFile(pc2Path), original);
        // The second argument picks the channel. This cache has only channel 0, so 1 fails.
        EXPECT_FALSE(mc->MakePc2FromMc(24.0, 1, &status));
        EXPECT_STREQ(status.Message(), "Conversion from MC to PC2 failed");
    }
}

TEST_F(McCacheTest, OnlyVectorChannelsBecomePc2Files) {
    const std::string path = folder_ / "flat.xml";
    FbxCache* cache = NewCache(FbxCache::kMc, path);
    // A plain float array has no points of x, y and z, which is what a PC2 sample is made of, so
    // the conversion must fail even though the cache itself is valid.
    ASSERT_TRUE(cache->OpenMcForWriting(0, 24.0, "flat", 0, FbxCache::kFloatArray, nullptr));
    const float values[2] = {1, 2};
    ASSERT_TRUE(cache->WriteFloatSample(0, FbxCache::TimeOfMc(0), values, 2));
    EXPECT_TRUE(cache->Close());
    FbxResult status;
    EXPECT_FALSE(cache->MakePc2FromMc(24.0, 0, &status));
    EXPECT_STREQ(status.Message(), "Conversion from MC to PC2 failed");
}

// Writes the highest byte first, the order of the numbers in MC data files: 250 becomes 00 00 00
// fa. It writes over four bytes in place, so the file keeps its length.
void PutBE32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// Opens the cache, and when it opens reads every channel at every data
// time; nothing may crash, leak or read out of bounds.
bool OpensAndReadsCleanly(FbxCache* cache) {
    // The result says only whether the cache opened. Reads may fail without changing it, since
    // callers use it to tell which damaged files are accepted.
    if (!cache->OpenForReading()) return false;
    const int channels = cache->ChannelCount();
    for (int c = 0; c < channels; ++c) {
        const std::uint32_t data = cache->ChannelDataCount(c);
        for (std::uint32_t d = 0; d < data; ++d) {
            FbxTimeValue time;
            if (!cache->ChannelDataTime(c, static_cast<int>(d), time)) continue;
            const float* values = nullptr;
            std::uint32_t count = 0;
            (void)cache->FetchSample(&values, count, time, c);
        }
    }
    // Closing here lets callers damage the file again and call once more with the same cache
    // object.
    EXPECT_TRUE(cache->Close());
    return true;
}

TEST_F(McCacheTest, DamagedDataFilesFailToOpen) {
    const std::string xml = WriteSmallMc(FbxCache::kOneFile, 0);
    const std::string dataPath = folder_ / "pts.mcc";
    const std::string good = ScratchFolder::ReadFile(dataPath);
    // The layout of the good file: the header group (48 bytes), then the
    // first block (104 bytes): its size at 52, "CHNM" size at 76, the
    // element count at 92, the value chunk's tag at 96 and size at 100.
    ASSERT_EQ(good.size(), 48u + 3u * 104u);
    // The offsets in the table below fit this layout only. Should the writer change, this check
    // fails first, instead of the damage landing on some other field. A block's 104 bytes are 56
    // bytes of chunk heads, time, name and count, and 48 bytes of values (2 points of 3 doubles).
    ASSERT_EQ(good.substr(96, 4), "DVCA");
    FbxCache* cache = NewCache(FbxCache::kMc, xml);
    // The undamaged cache must open first; otherwise the failures below would prove nothing.
    ASSERT_TRUE(OpensAndReadsCleanly(cache));

    // Each case writes over one 32-bit word, at byte offset "at", in a copy of the good file.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // The overflow row claims 0x40000000 elements: at 24 bytes each, the size is a multiple of
    // 2^32 and wraps to 0 in 32 bits, so a check done in that width would work with a false size.
    // In the last row 48 + 104 is the start of the second block and 20 the place of its time,
    // where 500 becomes 250.
    const Case cases[] = {
        {"form word", 0, 0x464f524d},
        {"header group shorter than its type", 4, 3},
        {"header group past the end", 4, 0xfffffff0},
        {"block past the end", 52, 0xfffffff0},
        {"name past its block", 76, 0x7fffffff},
        {"more elements than values", 92, 3},
        {"fewer elements than values", 92, 1},
        {"element count whose bytes overflow", 92, 0x40000000},
        {"values past their block", 100, 0xffffffff},
        {"values of another type", 96, 0x46564341},
        {"block type", 56, 0x58585858},
        {"second block at the first block's time", 48 + 104 + 20, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        PutBE32(bytes, c.at, c.value);
        folder_.WriteFile("pts.mcc", bytes);
        FbxResult status;
        EXPECT_FALSE(cache->OpenForReading(&status));
        // A failure partway through the file must not leave the cache half open.
        EXPECT_FALSE(cache->HasOpenFile());
    }

    // Truncations of either data layout (at every word: each size and
    // boundary is a whole number of words) open only as far as whole blocks
    // go, and reads stay inside the file.
    for (int binary : {0, 1}) {
        // The same cache object serves both layouts, because the description rewritten below says
        // which data file to read.
        const std::string name = binary == 0 ? "pts.mcc" : "pts.mcx";
        (void)WriteSmallMc(FbxCache::kOneFile, binary);
        const std::string whole = ScratchFolder::ReadFile(folder_ / name);
        int opened = 0;
        // The full length is left out, so each round reads a file that is really cut. For pts.mcc,
        // with 360 bytes, the cuts that open are at 48, 152 and 256.
        for (std::size_t length = 0; length < whole.size(); length += 4) {
            folder_.WriteFile(name, whole.substr(0, length));
            if (OpensAndReadsCleanly(cache)) ++opened;
        }
        // Only the cut after a whole block (the header, one, two blocks).
        EXPECT_EQ(opened, 3) << name;
        // The whole data is put back, so the last check starts from a good cache and then removes
        // its file.
        folder_.WriteFile(name, whole);
    }
    // A missing data file.
    ASSERT_EQ(std::remove((folder_ / "pts.mcx").c_str()), 0);
    // The description now names pts.mcx, and no other data file may stand in for it.
    EXPECT_FALSE(cache->OpenForReading());
}

TEST_F(McCacheTest, DamagedDescriptionsFailToOpen) {
    const std::string xml = WriteSmallMc(FbxCache::kOneFile, 0);
    const std::string good = ScratchFolder::ReadFile(xml);
    FbxCache* cache = NewCache(FbxCache::kMc, xml);
    ASSERT_TRUE(OpensAndReadsCleanly(cache));

    // Each case replaces the first occurrence of one text in the good description.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // The texts to find follow from what WriteSmallMc writes: 250 ticks a frame, and evenly spaced
    // samples from 250 to 750, which give a regular channel with a rate of 250 and an end time of
    // 750. Changing that helper means changing these rows.
    const Case cases[] = {
        {"file mode", "\"OneFile\"", "\"TwoFiles\""},
        {"data format", "\"mcc\"", "\"mcz\""},
        {"time per frame zero", "TimePerFrame=\"250\"", "TimePerFrame=\"0\""},
        {"time per frame not a number", "TimePerFrame=\"250\"", "TimePerFrame=\"25x\""},
        {"reversed range", "Range=\"250-750\"", "Range=\"750-250\""},
        {"range past int", "Range=\"250-750\"", "Range=\"250-99999999999\""},
        {"channel type", "DoubleVectorArray", "QuadVectorArray"},
        {"sampling type", "\"Regular\"", "\"Sometimes\""},
        {"sampling rate negative", "SamplingRate=\"250\"", "SamplingRate=\"-250\""},
        {"channel ends before it starts", "EndTime=\"750\"", "EndTime=\"0\""},
        {"nameless channel", "ChannelName=\"pts\"", "ChannelName=\"\""},
        {"no channel list", "<Channels>", "<Channel>"},
        {"not XML", "<?xml", "<<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const std::size_t at = text.find(c.from);
        // Were the text not found, the description would stay good and the case would test
        // nothing, so this stops the test.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        folder_.WriteFile("pts.xml", text);
        EXPECT_FALSE(cache->OpenForReading());
        EXPECT_FALSE(cache->HasOpenFile());
    }

    // Two channels of one name.
    std::string twice = good;
    const std::size_t channel = twice.find("<channel0");
    const std::size_t close = twice.find("/>", channel);
    ASSERT_NE(close, std::string::npos);
    // The copy goes in right after the original; the 2 takes in the closing "/>". The XML stays
    // well formed, so the repeated channel name is what must make opening fail.
    twice.insert(close + 2, twice.substr(channel, close + 2 - channel));
    folder_.WriteFile("pts.xml", twice);
    EXPECT_FALSE(cache->OpenForReading());

    // Any cut before the root's end tag is complete.
    const std::size_t rootEnd = good.rfind('>');
    // Even the longest cut lacks the final ">". The data file is untouched throughout, so it is
    // the description that must be refused.
    for (std::size_t length = 0; length < rootEnd; length += 7) {
        folder_.WriteFile("pts.xml", good.substr(0, length));
        EXPECT_FALSE(OpensAndReadsCleanly(cache));
    }
}

TEST_F(McCacheTest, McCachesSurviveEveryFailedAllocation) {
    // Written once, before allocations start to fail, so each round converts from a good file.
    WritePc2(folder_ / "anim.pc2", 2, 3, 0.0);
    // The file mode also serves as the data format in the conversion, so two of the four
    // combinations are covered here.
    for (int fileMode : {FbxCache::kOneFile, FbxCache::kFilePerFrame}) {
        testing::ForEachFailedAllocation([&] {
            FbxCache* pc2 = FbxCache::Create(registered_.Manager(), "pc2");
            // Creation itself may be what fails; then there is nothing to dispose of.
            if (pc2 == nullptr) return;
            pc2->StoreFileNames("anim.pc2", (folder_ / "anim.pc2").c_str());
            (void)pc2->SetFormat(FbxCache::kPc2);
            (void)pc2->MakeMcFromPc2(fileMode, 24.0, fileMode);
            // The source is gone before the MC cache is made, so the reading below depends only on
            // what is on disk.
            pc2->Dispose();
            FbxCache* mc = FbxCache::Create(registered_.Manager(), "mc");
            if (mc == nullptr) return;
            mc->StoreFileNames("anim.xml", (folder_ / "anim.xml").c_str());
            (void)mc->SetFormat(FbxCache::kMc);
            // Opening is a condition and not an expectation, since the conversion before it may
            // have failed and left no complete cache.
            if (mc->OpenForReading()) {
                const float* values = nullptr;
                std::uint32_t count = 0;
                (void)mc->FetchSample(&values, count, FbxCache::TimeOfMc(250), 0);
                // Start frame 0 puts the two samples at 0 and 250, so a fetch at 250 has data when
                // all goes well. On failure, pointer and count must both be cleared.
                EXPECT_EQ(values == nullptr, count == 0);
                (void)mc->Close();
            }
            mc->Dispose();
        });
    }
}

TEST(CacheComponentsBindingTest, BindingInstallsMcButNoAlembicReader) {
    // This test has no fixture, so it registers the types itself, and does so before it looks at
    // the installed components.
    testing::RegisteredTypes registered;
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const FbxCacheComponents& components = FbxCacheComponents::Current();
    EXPECT_NE(components.makeMcCache, nullptr);
    EXPECT_NE(components.convertFromPc2, nullptr);
    EXPECT_NE(components.convertToPc2, nullptr);
    // A null entry is how a format goes without support. Setting the Alembic format still succeeds
    // below, and the failure comes only on opening.
    EXPECT_EQ(components.makeAlembicReader, nullptr);

    // The file exists, so the failure below cannot come from a missing file, and the message must
    // name the format instead.
    folder.WriteFile("a.abc", "x");
    FbxCache* cache = FbxCache::Create(registered.Manager(), "cache");
    cache->StoreFileNames("a", (folder / "a.abc").c_str());
    ASSERT_TRUE(cache->SetFormat(FbxCache::kAlembic));
    FbxResult status;
    EXPECT_FALSE(cache->OpenForReading(&status));
    EXPECT_STREQ(status.Message(), "Cache format not supported");
}

}  // namespace
}  // namespace rezida
