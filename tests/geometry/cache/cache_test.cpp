/*
 * Drives FbxCache through PC2 files in a scratch folder and pins down what each call returns and
 * which message it leaves in FbxResult. The usual path is to store the names, set the format, open
 * for reading or writing, move samples, then close; WritePc2 does the writing half, and a second
 * cache object then reads the file back from disk. Other tests check how stored names are turned
 * into a path, with and without a model's folder. The message texts are compared word for word, so
 * rewording one in the cache breaks tests here.
 */
#include "geometry/cache/cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/time/time_mode_table.h"
#include "geometry/cache/cache_components.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

class CacheTest : public testing::RegisteredTypesTest {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on paths below an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(folder_.Ready()); }

    // The result of SetFormat is dropped because the failure table also passes format 0, and the
    // error is expected later, when the file is opened.
    FbxCache* NewCache(int format, const std::string& relative, const std::string& absolute) {
        FbxCache* cache = FbxCache::Create(registered_.Manager(), "cache");
        EXPECT_NE(cache, nullptr);
        cache->StoreFileNames(relative.c_str(), absolute.c_str());
        (void)cache->SetFormat(format);
        return cache;
    }

    // A PC2 file of `samples` samples of two points; point p of sample i is
    // (i, p, -i).
    FbxCache* WritePc2(const std::string& name, int samples, double startFrame = 0.0) {
        FbxCache* cache = NewCache(FbxCache::kPc2, name, folder_ / name);
        FbxResult status;
        // The rate of 24 given here does not come back: the reading test gets 1 sample a second
        // from the same file.
        EXPECT_TRUE(cache->OpenPc2ForWriting(startFrame, 24.0, samples, 2, &status))
            << status.Message();
        for (int i = 0; i < samples; ++i) {
            const double values[6] = {double(i), 0, double(-i), double(i), 1, double(-i)};
            EXPECT_TRUE(cache->WritePc2Sample(i, values, &status)) << status.Message();
        }
        EXPECT_TRUE(cache->Close());
        // The cache comes back closed but not destroyed. Callers that need only the file on disk
        // dispose of it at once.
        return cache;
    }

    testing::ScratchFolder folder_;
};

TEST_F(CacheTest, ANewCacheIsUnknownAndClosed) {
    FbxCache* cache = FbxCache::Create(registered_.Manager(), "cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Format(), FbxCache::kUnknownFormat);
    // Both strings start out filled, so the empty results below prove that FileNames overwrote
    // them.
    FbxCharString relative = "x";
    FbxCharString absolute = "y";
    cache->FileNames(relative, absolute);
    EXPECT_STREQ(relative.Text(), "");
    EXPECT_STREQ(absolute.Text(), "");
    FbxResult status;
    EXPECT_FALSE(cache->OpenForReading(&status));
    EXPECT_STREQ(status.Message(), "Invalid/unspecified cache format");
    // Closing a cache that was never opened counts as success, so callers may close without asking
    // first.
    EXPECT_TRUE(cache->Close(&status));
    EXPECT_TRUE(status.Succeeded());
    // With no format set, -1 comes without an error. Once the format is PC2, the same call also
    // returns -1 but reports that the file is not open.
    EXPECT_EQ(cache->ChannelIndexByName("x", &status), -1);
    EXPECT_TRUE(status.Succeeded());

    ASSERT_TRUE(cache->SetFormat(FbxCache::kPc2));
    EXPECT_FALSE(cache->HasOpenFile(&status));
    EXPECT_STREQ(status.Message(), "Invalid/unspecified cache format");
    EXPECT_EQ(cache->ChannelIndexByName("x", &status), -1);
    EXPECT_STREQ(status.Message(), "Cache file not open!");
}

TEST_F(CacheTest, Pc2SamplesRoundTripAndFetchByFrameOfTheTimeMode) {
    // 80 samples make indexes 0 to 79 valid, so the fetch of frame 75 below has data and index 80
    // is the first one out of range.
    WritePc2("anim.pc2", 80, 5.0)->Dispose();
    FbxCache* cache = NewCache(FbxCache::kPc2, "anim.pc2", folder_ / "anim.pc2");
    FbxResult status;
    ASSERT_TRUE(cache->OpenForReading(&status)) << status.Message();
    EXPECT_TRUE(cache->HasOpenFile(&status));
    EXPECT_EQ(cache->Pc2SampleCount(&status), 80u);
    EXPECT_EQ(cache->Pc2ValueCount(&status), 6u);
    EXPECT_EQ(cache->Pc2StartFrame(&status), 5.0);
    // The header's rate is always written as 1.
    EXPECT_EQ(cache->SamplesPerSecond(&status), 1.0);
    // The duration is the inverse of the rate: 1 sample a second gives one second of ticks.
    EXPECT_EQ(cache->SampleDuration(&status).Ticks(), FbxTimeValue::kTicksPerSecond);
    EXPECT_EQ(cache->ChannelCount(&status), 1);
    // A PC2 file has a single channel without a name. The name starts as "x" to show that it gets
    // cleared, and a lookup by any text gives channel 0.
    FbxCharString name = "x";
    EXPECT_TRUE(cache->ChannelName(0, name, &status));
    EXPECT_STREQ(name.Text(), "");
    EXPECT_EQ(cache->ChannelIndexByName("anything", &status), 0);
    int type = 0;
    EXPECT_FALSE(cache->ChannelDataType(0, type, &status));
    EXPECT_STREQ(status.Message(), "Invalid/unspecified cache format");
    FbxCharString text;
    EXPECT_FALSE(cache->ChannelInterpretation(0, text, &status));
    EXPECT_STREQ(status.Message(), "Invalid/unspecified cache format");

    double values[6] = {};
    // The third argument counts points, not values: 2 points fill all six doubles. Asking for 3
    // has to be refused, since nine values would overrun the array.
    EXPECT_TRUE(cache->ReadPc2Sample(7, values, 2, &status));
    EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{7, 0, -7, 7, 1, -7}));
    EXPECT_FALSE(cache->ReadPc2Sample(7, values, 3, &status));
    EXPECT_STREQ(status.Message(), "Error reading sample data");
    EXPECT_FALSE(cache->ReadPc2Sample(80, values, 2, &status));

    // 2.5 s at 30 frames a second is frame 75, whatever the start frame.
    const int mode = FbxTimeModeTable::CurrentMode();
    // FetchSample turns a time into a frame through the table's current mode, which does not
    // belong to the cache. It is therefore saved before and put back after the fetches; otherwise
    // later tests would run in the default mode.
    FbxTimeModeTable::SetCurrent(FbxTimeModeTable::kDefaultMode, 0.0);
    FbxTimeValue time;
    time.SetSeconds(2.5);
    std::uint32_t count = 0;
    // Without a place for the values, the call only reports how many there are.
    EXPECT_TRUE(cache->FetchSample(nullptr, count, time, 0));
    EXPECT_EQ(count, 6u);
    const float* fetched = nullptr;
    ASSERT_TRUE(cache->FetchSample(&fetched, count, time, 0));
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched[0], 75.0f);
    EXPECT_EQ(fetched[5], -75.0f);
    // 10 s is frame 300, past the last sample. A failed fetch also resets both outputs, so the
    // pointer from the previous fetch is not left behind.
    time.SetSeconds(10.0);
    EXPECT_FALSE(cache->FetchSample(&fetched, count, time, 0));
    EXPECT_EQ(fetched, nullptr);
    EXPECT_EQ(count, 0u);
    FbxTimeModeTable::SetCurrent(mode, 0.0);

    // Open again for reading: kept; for writing: refused.
    EXPECT_TRUE(cache->OpenForReading(&status));
    EXPECT_FALSE(cache->OpenPc2ForWriting(0, 1, 1, 1, &status));
    EXPECT_TRUE(cache->Close());
    EXPECT_FALSE(cache->HasOpenFile());
}

TEST_F(CacheTest, Pc2WritesGoInOrderAndOnlyWhileWriting) {
    FbxCache* cache = NewCache(FbxCache::kPc2, "w.pc2", folder_ / "w.pc2");
    FbxResult status;
    ASSERT_TRUE(cache->OpenPc2ForWriting(0.0, 30.0, 2, 1, &status));
    const double values[3] = {1, 2, 3};
    EXPECT_TRUE(cache->WritePc2Sample(0, values, &status));
    // Index 2 would skip sample 1. The refusal does not move the position, since index 1 is still
    // accepted next.
    EXPECT_FALSE(cache->WritePc2Sample(2, values, &status));
    EXPECT_STREQ(status.Message(), "Error writing sample data");
    EXPECT_TRUE(cache->WritePc2Sample(1, values, &status));
    // Both samples announced at opening are written, so one more is refused although it is next in
    // order.
    EXPECT_FALSE(cache->WritePc2Sample(2, values, &status));
    EXPECT_STREQ(status.Message(), "Error writing sample data");
    EXPECT_FALSE(cache->WritePc2Sample(0, nullptr, &status));
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);

    double read[3];
    // A file open for writing answers no reading calls. Those that return a number give 0, so only
    // the status tells this from a real zero.
    EXPECT_FALSE(cache->ReadPc2Sample(0, read, 1, &status));
    EXPECT_STREQ(status.Message(), "Invalid open flag");
    EXPECT_EQ(cache->Pc2SampleCount(&status), 0u);
    EXPECT_STREQ(status.Message(), "Invalid open flag");
    EXPECT_EQ(cache->SamplesPerSecond(&status), 0.0);
    EXPECT_STREQ(status.Message(), "Invalid open flag");
    EXPECT_TRUE(cache->Close());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "w.pc2"));
}

TEST_F(CacheTest, OpeningReportsEachFailureInItsMessage) {
    // The lengths are passed explicitly because the literals hold NUL bytes, at which the plain
    // constructor would stop. The header takes 12 + 8 + 12 = 32 bytes, with 12 bytes of data after
    // it.
    folder_.WriteFile("v2.pc2",
                      std::string("POINTCACHE2\0", 12) + std::string("\2\0\0\0\1\0\0\0", 8) +
                          std::string("\0\0\0\0\0\0\x80\x3f\1\0\0\0", 12) + std::string(12, '\0'));
    const std::string missingFolder = folder_ / "no/such/folder/c.pc2";
    struct Case {
        int format;
        std::string relative;
        std::string absolute;
        bool writing;
        double rate;
        std::string message;
    };
    // The rate matters only in rows that write. 1e-17 lies below the smallest accepted rate, which
    // is tried after the loop. The messages about files that could not be created end in "c", the
    // path without its extension.
    const std::vector<Case> cases = {
        {0, "a.pc2", folder_ / "a.pc2", false, 1.0, "Invalid/unspecified cache format"},
        {1, "a.pc2", folder_ / "a.pc2", true, 0.0, "Invalid sampling rate"},
        {1, "a.pc2", folder_ / "a.pc2", true, 1e-17, "Invalid sampling rate"},
        {1, "v2.pc2", folder_ / "v2.pc2", false, 1.0, "Unsupported file version"},
        {1, "c.pc2", missingFolder, true, 24.0,
         "Cache file could not be created: " + (folder_ / "no/such/folder/") + "c"},
        {3, "a.abc", folder_ / "a.abc", true, 1.0, "Alembic Cache file write is not supported"},
        {2, "c.xml", folder_ / "no/such/folder/c.xml", true, 24.0,
         "Cache file could not be created: " + (folder_ / "no/such/folder/") + "c"},
    };
    for (const Case& c : cases) {
        FbxCache* cache = NewCache(c.format, c.relative, c.absolute);
        FbxResult status;
        // OpenPc2ForWriting is called whatever the row's format, so it must answer by the format
        // set on the cache.
        const bool opened = c.writing ? cache->OpenPc2ForWriting(0, c.rate, 1, 1, &status)
                                      : cache->OpenForReading(&status);
        EXPECT_FALSE(opened) << c.message;
        // The code is the same for each row, so only the message tells the failures apart.
        EXPECT_EQ(status.Code(), 1) << c.message;
        EXPECT_EQ(std::string(status.Message()), c.message);
        EXPECT_FALSE(cache->HasOpenFile());
        cache->Dispose();
    }
    // The epsilon itself is a rate.
    FbxCache* cache = NewCache(FbxCache::kPc2, "e.pc2", folder_ / "e.pc2");
    EXPECT_TRUE(cache->OpenPc2ForWriting(0, 2.220446049250313e-16, 1, 1));
    EXPECT_TRUE(cache->Close());
}

TEST_F(CacheTest, ReadingFallsBackToTheRelativeNameAndNamesBothCandidates) {
    WritePc2("here.pc2", 1)->Dispose();
    // Backslashes read as separators.
    std::string windows = folder_ / "here.pc2";
    for (char& c : windows) c = c == '/' ? '\\' : c;
    // The relative name "x" matches no file, so the cache can open only through the absolute name
    // with its backslashes converted.
    FbxCache* cache = NewCache(FbxCache::kPc2, "x", windows);
    FbxResult status;
    EXPECT_TRUE(cache->OpenForReading(&status)) << status.Message();
    EXPECT_TRUE(cache->Close());

    // The model's folder: the relative name is found there.
    FbxCache* moved = NewCache(FbxCache::kPc2, "here.pc2", "/elsewhere/here.pc2");
    moved->StoreModelFolder(folder_.Path().c_str());
    EXPECT_TRUE(moved->OpenForReading(&status)) << status.Message();
    EXPECT_TRUE(moved->Close());

    // The absolute name and the relative one joined to the model's folder come to the same path
    // here, so the message lists it twice.
    FbxCache* missing = NewCache(FbxCache::kPc2, "gone.pc2", folder_ / "gone.pc2");
    missing->StoreModelFolder(folder_.Path().c_str());
    EXPECT_FALSE(missing->OpenForReading(&status));
    EXPECT_EQ(std::string(status.Message()),
              "Cache file not found: " + (folder_ / "gone.pc2") + ", " + (folder_ / "gone.pc2"));
}

TEST_F(CacheTest, NamesFromAModelStayInsideItsFolder) {
    // A cache beside the model's folder, reachable only by leaving it.
    testing::ScratchFolder model;
    ASSERT_TRUE(model.Ready());
    WritePc2("outside.pc2", 1)->Dispose();
    const std::string outside = folder_ / "outside.pc2";
    // Climbs out of the model's folder and into folder_ by the last part of its path, so the
    // refusal concerns a file that exists.
    const std::string climb =
        "../" + std::filesystem::path(folder_.Path()).filename().string() + "/outside.pc2";
    const std::vector<std::pair<std::string, std::string>> names = {
        {"outside.pc2", outside},               // absolute elsewhere
        {climb, ""},                            // ".." out of the folder
        {"sub/../" + climb, ""},                // ".." anywhere
        {"//server/share/outside.pc2", ""},     // a share
        {"C:/outside.pc2", "C:\\outside.pc2"},  // a device
        {outside, outside},                     // an absolute relative name
    };
    for (const auto& [relative, absolute] : names) {
        FbxCache* cache = NewCache(FbxCache::kPc2, relative, absolute);
        // Storing a model folder is what turns the restriction on: without one, earlier tests open
        // absolute names freely.
        cache->StoreModelFolder(model.Path().c_str());
        FbxResult status;
        EXPECT_FALSE(cache->OpenForReading(&status)) << relative;
        // Searching backwards from position 0 tests whether the message starts with this text; the
        // paths after it differ by row.
        EXPECT_EQ(std::string(status.Message()).rfind("Cache file not found: ", 0), 0u)
            << status.Message();
        EXPECT_FALSE(cache->HasOpenFile());
        // Nor does a conversion read it, nor a write go there.
        EXPECT_FALSE(cache->MakeMcFromPc2(0, 24.0, 0, &status));
        EXPECT_FALSE(cache->OpenPc2ForWriting(0, 1, 1, 1, &status));
        cache->Dispose();
    }
    // A 32-byte header and one sample of 2 points, 3 floats of 4 bytes each: the refused writes
    // did not touch the file.
    EXPECT_EQ(testing::ScratchFolder::ReadFile(outside).size(), 32u + 24u);
}

TEST_F(CacheTest, CopiesTakeNamesAndFormatButNotTheOpenFile) {
    WritePc2("c.pc2", 1)->Dispose();
    FbxCache* cache = NewCache(FbxCache::kPc2, "c.pc2", folder_ / "c.pc2");
    ASSERT_TRUE(cache->OpenForReading());
    cache->StoreModelFolder(folder_.Path().c_str());
    FbxCache* copy = FbxCache::Create(registered_.Manager(), "copy");
    copy->CopyFromPeer(*cache);
    EXPECT_STREQ(copy->ModelFolder(), folder_.Path().c_str());
    EXPECT_EQ(copy->Format(), FbxCache::kPc2);
    FbxCharString relative;
    FbxCharString absolute;
    copy->FileNames(relative, absolute);
    EXPECT_STREQ(relative.Text(), "c.pc2");
    // The open file stays with the source alone, so disposing of the source leaves the copy with
    // nothing to close.
    EXPECT_FALSE(copy->HasOpenFile());
    // Destroying an open cache closes its file.
    cache->Dispose();
}

TEST_F(CacheTest, Pc2CachesSurviveEveryFailedAllocation) {
    WritePc2("f.pc2", 3)->Dispose();
    // The file is written beforehand, so only creating, opening and reading meet failed
    // allocations. Any step may fail, so its result only decides whether to go on.
    testing::ForEachFailedAllocation([&] {
        FbxCache* cache = FbxCache::Create(registered_.Manager(), "cache");
        if (cache == nullptr) return;
        cache->StoreFileNames("f.pc2", (folder_ / "f.pc2").c_str());
        (void)cache->SetFormat(FbxCache::kPc2);
        if (cache->OpenForReading()) {
            double values[6];
            (void)cache->ReadPc2Sample(2, values, 2);
            const float* fetched = nullptr;
            std::uint32_t count = 0;
            (void)cache->FetchSample(&fetched, count, FbxTimeValue(0), 0);
            // Pointer and count must agree after success and failure alike: both set or both
            // cleared.
            EXPECT_EQ(fetched == nullptr, count == 0);
        }
        cache->Dispose();
    });
}

}  // namespace
}  // namespace rezida
