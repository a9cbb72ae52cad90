/*
 * Exercises a progress report that turns accumulated deltas into a percentage of a total, with a
 * status text. The first three tests drive it from one thread and check clamping, callback
 * thresholds and cancelling. The last two add a second thread, one to advance the report while it
 * is polled, the other to find out whether its lock is free.
 */
#include "fileio/import/progress_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace rezida {
namespace {

struct Calls {
    std::vector<float> percents;
    std::vector<std::string> texts;
    bool answer = true;
};

// The return value is the verdict handed back to the report: true continues, false cancels. The
// status must not be null, since a std::string is built from it.
bool Record(void* data, float percent, const char* status) {
    auto* calls = static_cast<Calls*>(data);
    calls->percents.push_back(percent);
    calls->texts.emplace_back(status);
    return calls->answer;
}

TEST(ProgressReportTest, PercentAndTextFollowTheUpdatesWithinTheTotal) {
    FbxProgressReport report;
    // Starts non-empty so the check below proves that GetProgress overwrites the string even when
    // there is no status yet.
    FbxCharString text("stale");
    EXPECT_EQ(report.GetProgress(&text), 0.0f);
    EXPECT_STREQ(text.Text(), "");

    report.SetTotal(10.0f);
    struct Step {
        float delta;
        const char* text;
        float percent;
    } steps[] = {{4.0f, "Model::A", 40.0f}, {100.0f, "Model::B", 100.0f},
                 {-50.0f, "Model::C", 0.0f}, {2.5f, nullptr, 25.0f}};
    // The clamped sum carries over between steps: 4 of 10 is 40%, 104 is held at 10, 10 - 50 is
    // held at 0, and 0 + 2.5 gives 25%. A null status clears the text.
    for (const Step& step : steps) {
        report.Update(step.delta, step.text);
        EXPECT_EQ(report.GetProgress(&text), step.percent);
        EXPECT_STREQ(text.Text(), step.text != nullptr ? step.text : "");
    }
    EXPECT_EQ(report.GetProgress(nullptr), 25.0f);

    // Nothing to do is all done.
    report.SetTotal(-5.0f);
    // A negative total becomes 0, and the percentage is then 100 instead of a division by zero.
    EXPECT_EQ(report.Total(), 0.0f);
    report.Update(3.0f, "x");
    EXPECT_EQ(report.Percent(), 100.0f);
}

TEST(ProgressReportTest, TheCallbackRunsWhenTheThresholdIsCrossed) {
    FbxProgressReport report;
    Calls calls;
    report.SetCallback(&Record, &calls);
    report.Update(1.0f, "first");
    EXPECT_TRUE(calls.percents.empty());  // 1 is not above 1
    report.Update(1.0f, "second");
    ASSERT_EQ(calls.percents.size(), 1u);
    EXPECT_EQ(calls.percents[0], 2.0f);
    EXPECT_EQ(calls.texts[0], "second");

    // Complete reports once more, whatever the threshold.
    EXPECT_TRUE(report.Complete("done"));
    ASSERT_EQ(calls.percents.size(), 2u);
    EXPECT_EQ(calls.percents[1], 100.0f);

    // Step is a fraction held between 0 and 1, so 150 percent gives 1 and -3 gives 0.
    report.SetThreshold(150.0f);
    EXPECT_EQ(report.Step(), 1.0f);
    report.SetThreshold(-3.0f);
    EXPECT_EQ(report.Step(), 0.0f);
    // Complete left the progress at 100%, so it must go back before it can grow again. The
    // callback and the threshold survive the reset.
    report.Reset();
    report.Update(0.001f, "tiny");
    EXPECT_EQ(calls.percents.size(), 3u);  // every growth now reports
}

TEST(ProgressReportTest, ACallbackThatAnswersFalseCancelsUntilReset) {
    FbxProgressReport report;
    Calls calls;
    calls.answer = false;
    report.SetCallback(&Record, &calls);
    report.SetThreshold(0.0f);
    report.Update(5.0f, "five");
    EXPECT_TRUE(report.IsCancelled());
    report.Update(5.0f, "ignored");
    // Still 5, not 10: updates after a cancel change nothing and do not reach the callback.
    EXPECT_EQ(report.Percent(), 5.0f);
    EXPECT_EQ(calls.percents.size(), 1u);
    // Complete calls the callback even when cancelled, and returns its false answer.
    EXPECT_FALSE(report.Complete("end"));
    EXPECT_EQ(calls.percents.size(), 2u);
    EXPECT_EQ(calls.texts.back(), "end");

    report.Reset();
    EXPECT_FALSE(report.IsCancelled());
    calls.answer = true;
    report.Update(1.0f, "again");
    EXPECT_EQ(calls.texts.back(), "again");

    FbxProgressReport plain;
    plain.Cancel();
    plain.Update(5.0f, "nothing");
    FbxCharString text;
    EXPECT_EQ(plain.GetProgress(&text), 0.0f);
    EXPECT_STREQ(text.Text(), "");
    // Without a callback to refuse, Report answers true even though the report is cancelled.
    EXPECT_TRUE(plain.Report());
}

TEST(ProgressReportTest, APollerSeesConsistentProgressWhileAnotherThreadAdvances) {
    FbxProgressReport report;
    // Each update adds 0.01%, and whole numbers up to 10000 are exact in a float, so the final sum
    // gives exactly 100%.
    report.SetTotal(10000.0f);
    std::thread worker([&report] {
        for (int i = 0; i < 10000; ++i) report.Update(1.0f, "step");
    });
    float last = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        FbxCharString text;
        const float percent = report.GetProgress(&text);
        EXPECT_GE(percent, last);
        // The text is blank only if the poll comes before the first update.
        EXPECT_TRUE(text.IsBlank() || text.EqualsText("step"));
        last = percent;
    }
    worker.join();
    EXPECT_EQ(report.Percent(), 100.0f);
}

// Unlock releases what Lock took, whatever callback was installed between
// them: a lock taken without a callback is released with one installed.
TEST(ProgressReportTest, UnlockReleasesTheLockThatLockTook) {
    FbxProgressReport report;
    Calls calls;
    report.Lock();
    report.SetCallback(Record, &calls);
    report.Unlock();
    report.SetCallback(nullptr, nullptr);
    std::atomic<bool> polled{false};
    std::thread poller([&] {
        (void)report.GetProgress(nullptr);
        polled = true;
    });
    // The time limit turns a lock that is still held into a failed check instead of an endless
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!polled && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(polled) << "the lock was still held";
    // Frees the poller when the lock was left held.
    if (!polled) report.Unlock();
    poller.join();
    // A lock not taken (a callback was installed) is not released either.
    report.SetCallback(Record, &calls);
    // With a callback installed this takes nothing, so the Unlock after its removal must release
    // nothing. The last pair then takes and releases the lock normally.
    report.Lock();
    report.SetCallback(nullptr, nullptr);
    report.Unlock();
    report.Lock();
    report.Unlock();
}

}  // namespace
}  // namespace rezida
