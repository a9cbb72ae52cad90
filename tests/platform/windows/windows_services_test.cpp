// What the platform layer does over the Windows kernel and registry that a
// POSIX system cannot: UTF-16 paths, names that ignore case, threads stopped
// wherever they are, alertable waits and the registry look-ups.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/atomic.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"
#include "platform/user_folders.h"
#include "platform/waitable.h"
#include "support/scratch_folder.h"
#include "support/windows/scratch_registry.h"

namespace rezida::platform {
namespace {

using testing::ScratchFolder;

// A name with Latin, Cyrillic and CJK letters and one character outside the
// basic plane (a surrogate pair in UTF-16).
const std::string kWideName = "mod\xC3\xA8le_\xD0\xB6_\xE6\x97\xA5\xE6\x9C\xAC_\xF0\x9F\x98\x80";

// One name serves as both folder and file stem, so the conversion is exercised in the middle of a
// path and at its end. The file is then written, examined, listed, renamed and removed through the
// same UTF-8 text.
TEST(WindowsPlatform, NonAsciiPathsGoThroughUtf16) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string sub = folder / kWideName;
    ASSERT_TRUE(CreateFolder(sub.c_str()));
    const std::string path = sub + "/" + kWideName + ".fbx";
    {
        File file;
        ASSERT_TRUE(file.Open(path.c_str(), FileAccess::Write));
        EXPECT_EQ(file.Write("12345", 5), 5u);
        // The file is closed before its status is read, so the size of 5 below covers the finished
        // write.
        EXPECT_TRUE(file.Close());
    }
    PathStatus status;
    ASSERT_TRUE(StatPath(path.c_str(), status));
    EXPECT_EQ(status.size, 5);
    EXPECT_TRUE(status.isFile);
    EXPECT_TRUE(IsFileNotLink(path.c_str()));
    // A folder exists as a path but does not count as a file.
    EXPECT_FALSE(IsFileNotLink(sub.c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(path), "12345");

    FolderReader reader;
    ASSERT_TRUE(reader.Open(sub.c_str()));
    // The listing is searched to its end, so the test depends neither on the order of entries nor
    // on what else the reader reports. The name has to come back as the same UTF-8 bytes that made
    // the file.
    bool found = false;
    while (reader.Next()) found = found || kWideName + ".fbx" == reader.EntryName();
    EXPECT_TRUE(found);
    // Windows may refuse to remove a folder while a search handle on it is open, so the reader is
    // closed before the tree goes.
    reader.Close();

    const std::string renamed = sub + "/" + kWideName + ".bak";
    ASSERT_TRUE(RenameFile(path.c_str(), renamed.c_str()));
    EXPECT_FALSE(PathExists(path.c_str()));
    EXPECT_TRUE(IsSameFile(renamed.c_str(), renamed.c_str()));
    // The folder still holds the renamed file here, so removing it means emptying it first.
    ASSERT_TRUE(RemoveFolderTree(sub.c_str()));
    EXPECT_FALSE(PathExists(sub.c_str()));
}

// The accented pair differs only in bytes outside ASCII (C3 A9 against C3 89), so folding just A
// to Z would fail it. The .fbm case differs in its last letter alone, and two empty names match.
TEST(WindowsPlatform, EntryNamesIgnoreCase) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"Model.FBX", "model.fbx", true},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},  // été / ÉTÉ
        {"model.fbx", "model.fbm", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        // Lengths are counted in bytes, not letters: the three letters of the accented name make
        // five bytes.
        EXPECT_EQ(EntryNamesMatch(c.a, std::strlen(c.a), c.b, std::strlen(c.b)), c.match) << c.a;
    }
}

TEST(WindowsPlatform, SystemFoldersHaveNoTrailingSeparator) {
    const std::string temp = TempFolder();
    // Calling back() on an empty string is undefined, so an empty result has to stop the test
    // here.
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp.back(), '\\');
    EXPECT_TRUE(IsFolder(temp.c_str()));

    char module[4096];
    const std::size_t length = ModulePath(module, sizeof module);
    // kTextTooLong is a marker and not a length, so it must be ruled out before the value is used
    // to build a string from the buffer.
    ASSERT_NE(length, kTextTooLong);
    EXPECT_NE(std::string(module, length).find("platform_tests.exe"), std::string::npos);
}

// Counts as fast as it can until told to stop.
struct Spinner {
    // Windows needs 64-bit interlocked operands on an 8-byte boundary, and a 32-bit stack does not
    // promise that by itself. The spinners here live on the stack of the test.
    alignas(8) std::int64_t count = 0;
    alignas(8) std::int64_t stop = 0;
    // The argument is the Spinner itself, which the thread uses until it returns, so a test must
    // see the thread end before its spinner leaves scope. The result 7 is what the exit code is
    // compared with.
    static std::uint32_t Run(void* argument) {
        auto* spinner = static_cast<Spinner*>(argument);
        while (AtomicLoad(&spinner->stop) == 0) AtomicIncrement(&spinner->count);
        return 7;
    }
};

TEST(WindowsPlatform, RunningThreadIsSuspendedWhereItIs) {
    Spinner spinner;
    Thread thread;
    // The last argument false starts the thread at once; true would hold it suspended. The loop
    // that follows waits for the first increment, so the suspension is sure to meet a thread
    // inside Run.
    ASSERT_TRUE(StartThread(&thread, &Spinner::Run, &spinner, false));
    while (AtomicLoad(&spinner.count) == 0) SleepMilliseconds(1);

    // The result is the suspend count before the call: 0 for a running thread, then 1 for one
    // already held. Two levels are now in place.
    EXPECT_EQ(SuspendThread(&thread), 0);
    EXPECT_EQ(SuspendThread(&thread), 1);
    // A suspension may take effect a little after the call returns, so the count is sampled only
    // after a pause. The longer sleep that follows would let a thread still running move past the
    // sample.
    SleepMilliseconds(20);
    const std::int64_t held = AtomicLoad(&spinner.count);
    SleepMilliseconds(50);
    EXPECT_EQ(AtomicLoad(&spinner.count), held);

    // Resuming also reports the earlier count, 2 and then 1. Only the second call sets the thread
    // going, which the loop after it confirms by waiting for the count to leave the held value.
    EXPECT_EQ(ResumeThread(&thread), 2);
    EXPECT_EQ(ResumeThread(&thread), 1);
    while (AtomicLoad(&spinner.count) == held) SleepMilliseconds(1);

    // A running thread takes the levels for real.
    EXPECT_TRUE(SetThreadPriority(&thread, kThreadPriorityLowest));
    EXPECT_EQ(GetThreadPriority(&thread), kThreadPriorityLowest);

    // The flag is set only now that the thread runs again. A suspended thread would never read it,
    // and the infinite wait would not end.
    AtomicStore(&spinner.stop, 1);
    EXPECT_EQ(WaitForThread(&thread, kWaitInfinite), WaitResult::Signalled);
    std::uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeThread(&thread, &code));
    EXPECT_EQ(code, 7u);
    // An ended thread can no longer be suspended, which is reported as -1 in place of a count.
    EXPECT_EQ(SuspendThread(&thread), -1);
    EXPECT_TRUE(CloseThread(&thread));
}

TEST(WindowsPlatform, ClosingASuspendedRunningThreadLetsItFinish) {
    Spinner spinner;
    Thread thread;
    ASSERT_TRUE(StartThread(&thread, &Spinner::Run, &spinner, false));
    while (AtomicLoad(&spinner.count) == 0) SleepMilliseconds(1);
    EXPECT_EQ(SuspendThread(&thread), 0);
    // The flag must be up before the close. Run leaves its loop only on this flag, so a close that
    // waits for the end would otherwise wait forever.
    AtomicStore(&spinner.stop, 1);
    EXPECT_TRUE(CloseThread(&thread));  // resumes it and waits for its end
}

// A call queued to a thread runs only in an alertable wait of that thread,
// which then ends.
struct QueuedCalls {
    // The event stays unset while the waiter thread lives, so neither of its waits can end as
    // signalled.
    Waitable event;
    std::atomic<int> ran{0};
    // Both results hold a WaitResult as an int once their wait has returned, and -1 until then.
    std::atomic<int> plainWait{-1};
    std::atomic<int> alertableWait{-1};
    std::atomic<bool> waitingPlainly{false};
};

// The system runs this on the thread the call was queued to, with the QueuedCalls address carried
// as an integer. The count shows whether and how often it ran.
void CALLBACK CountCall(ULONG_PTR argument) { ++reinterpret_cast<QueuedCalls*>(argument)->ran; }

// The order of the two waits is the point: the plain one has to last its full 300 ms although a
// call is pending, and the alertable one, with no time limit, can then be ended only by that call.
DWORD WINAPI WaitPlainlyThenAlertably(void* argument) {
    auto* calls = static_cast<QueuedCalls*>(argument);
    calls->waitingPlainly = true;
    calls->plainWait = static_cast<int>(WaitForWaitable(&calls->event, 300));
    calls->alertableWait = static_cast<int>(WaitForWaitableAlertably(&calls->event, kWaitInfinite));
    return 0;
}

TEST(WindowsPlatform, AQueuedCallEndsOnlyAnAlertableWait) {
    QueuedCalls calls;
    ASSERT_TRUE(InitEvent(&calls.event, true, false));
    // QueueUserAPC needs a native thread handle, which CreateThread returns. A call queued before
    // a thread starts running would be run at its start, outside any wait, so the loop below first
    // waits for the thread to raise its flag.
    const HANDLE waiter = CreateThread(nullptr, 0, WaitPlainlyThenAlertably, &calls, 0, nullptr);
    ASSERT_NE(waiter, nullptr);
    while (!calls.waitingPlainly) Sleep(1);
    // Queued during the plain wait, the call waits for the alertable one.
    ASSERT_NE(QueueUserAPC(CountCall, waiter, reinterpret_cast<ULONG_PTR>(&calls)), 0u);
    // The ten-second limit turns an alert that never comes into a failed test instead of a hang.
    ASSERT_EQ(WaitForSingleObject(waiter, 10000), WAIT_OBJECT_0);
    CloseHandle(waiter);
    EXPECT_EQ(calls.plainWait, static_cast<int>(WaitResult::TimedOut));
    EXPECT_EQ(calls.alertableWait, static_cast<int>(WaitResult::Alerted));
    EXPECT_EQ(calls.ran, 1);
    // Nothing queued: the alertable wait is the plain one.
    EXPECT_EQ(WaitForWaitableAlertably(&calls.event, 0), WaitResult::TimedOut);
    // The waits from here on are made by the test's own thread, which has no call pending, so the
    // event alone decides how they end.
    ASSERT_TRUE(SetEvent(&calls.event));
    EXPECT_EQ(WaitForWaitableAlertably(&calls.event, kWaitInfinite), WaitResult::Signalled);
    CloseWaitable(&calls.event);
}

TEST(WindowsPlatform, AnAlertableWaitForAThreadRunsTheCallsQueuedToTheWaiter) {
    Thread thread;
    // The last argument true creates the thread suspended, so it cannot end before ResumeThread is
    // called below.
    ASSERT_TRUE(StartThread(&thread, [](void*) -> std::uint32_t { return 7; }, nullptr, true));
    QueuedCalls calls;
    // The call is queued to the test's own thread and stays pending until that thread waits
    // alertably. Only the counter of calls is used here; its event is never initialised.
    ASSERT_NE(QueueUserAPC(CountCall, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(&calls)), 0u);
    // The thread is held suspended: only the queued call ends the wait.
    EXPECT_EQ(WaitForThread(&thread, 0), WaitResult::TimedOut);
    // The plain wait has left the call in the queue.
    EXPECT_EQ(calls.ran, 0);
    EXPECT_EQ(WaitForThreadAlertably(&thread, kWaitInfinite), WaitResult::Alerted);
    EXPECT_EQ(calls.ran, 1);
    // The thread was held at one level, so this single resume lets it run. With the queue now
    // empty, the next alertable wait ends because the thread does.
    EXPECT_EQ(ResumeThread(&thread), 1);
    EXPECT_EQ(WaitForThreadAlertably(&thread, kWaitInfinite), WaitResult::Signalled);
    std::uint32_t code = 0;
    EXPECT_TRUE(GetExitCodeThread(&thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseThread(&thread));
}

// The two readings are taken one after the other and in different zones, so they are checked
// against plain ranges and not against each other. A structure left at zero would fail the year
// and month checks.
TEST(WindowsPlatform, LocalAndUniversalTimesAreReadings) {
    const CalendarTime local = LocalCalendarTime();
    const CalendarTime universal = UniversalCalendarTime();
    EXPECT_GE(local.year, 2020);
    EXPECT_GE(universal.year, 2020);
    EXPECT_GE(universal.month, 1);
    EXPECT_LE(universal.month, 12);
    EXPECT_LE(universal.millisecond, 999);
}

TEST(WindowsPlatform, MachineKeysAreLookedUpInTheRegistry) {
    // Everything written to the machine's registry lands in a scratch key.
    const testing::ScratchMachineRegistry registry;
    ASSERT_TRUE(registry.Ready());
    HKEY key = nullptr;
    // The key is created under a UTF-16 name ending in the unit E9, while the look-up below passes
    // the same letter as the UTF-8 bytes C3 A9, so it succeeds only if the text is converted.
    // Creating the key also creates Software\Vendor above it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vendor\\Lang\xE9", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(MachineSettingsKeyExists("Software\\Vendor\\Lang\xC3\xA9"));
    EXPECT_TRUE(MachineSettingsKeyExists("Software\\Vendor"));
    // This is the beginning of an existing name and not a key itself; names must match in full.
    EXPECT_FALSE(MachineSettingsKeyExists("Software\\Vendor\\Lang"));
    EXPECT_FALSE(MachineSettingsKeyExists("Software\\Vendor\\Missing"));
    EXPECT_FALSE(MachineSettingsKeyExists(nullptr));
}

TEST(WindowsPlatform, DocumentsFolderIsTheExpandedShellFolder) {
    // Everything written to the user's registry lands in a scratch key.
    const testing::ScratchUserRegistry registry;
    ASSERT_TRUE(registry.Ready());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                              L"User Shell Folders",
                              0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value is stored unexpanded, with the variable's name in it. Its size is given in bytes
    // and includes the terminating null, as the registry expects for strings.
    const wchar_t value[] = L"%REZIDA_TEST_HOME%\\Dokumente\x00E4";
    ASSERT_EQ(RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The variable exists only in this process. With it the stored value expands to the path
    // compared below, where the final letter E4 has become the UTF-8 bytes C3 A4.
    SetEnvironmentVariableW(L"REZIDA_TEST_HOME", L"C:\\Users\\tester");
    char folder[512];
    EXPECT_TRUE(UserDocumentsFolder(folder, sizeof folder));
    EXPECT_STREQ(folder, "C:\\Users\\tester\\Dokumente\xC3\xA4");
    // The path takes 27 bytes and a terminator, so it cannot fit in 8. The buffer must then hold
    // an empty string, not the beginning of the path.
    char small[8];
    EXPECT_FALSE(UserDocumentsFolder(small, sizeof small));
    EXPECT_STREQ(small, "");
    // Passing null deletes the variable, so later tests in the process do not see it.
    SetEnvironmentVariableW(L"REZIDA_TEST_HOME", nullptr);
}

// The scratch key takes every write to its root, nested scopes included,
// and goes with its scope; the root's own keys never see a value.
template <class Scratch>
void ExpectWritesOnlyInAScratchKey() {
    const HKEY root = Scratch::Root();
    // Opening never creates a key, so this probe leaves the registry as it was.
    const auto exists = [root](const wchar_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    const auto make = [root](const wchar_t* path) {
        HKEY key = nullptr;
        const bool made = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                          nullptr) == ERROR_SUCCESS;
        if (made) RegCloseKey(key);
        return made;
    };
    const wchar_t* probe = L"Software\\RezidaTest\\Probe";
    // The probe must be absent from the real root to begin with, or finding it absent at the end
    // would prove nothing.
    ASSERT_FALSE(exists(probe));
    {
        const Scratch outer;
        ASSERT_TRUE(outer.Ready());
        ASSERT_TRUE(make(probe));
        {
            const Scratch inner;
            ASSERT_TRUE(inner.Ready());
            // A nested scope starts empty and does not show what the outer one holds.
            EXPECT_FALSE(exists(probe));
            ASSERT_TRUE(make(L"Software\\RezidaTest\\Inner"));
        }
        // Ending the inner scope brings the outer key back with its contents, and what was written
        // inside is gone.
        EXPECT_TRUE(exists(probe));
        EXPECT_FALSE(exists(L"Software\\RezidaTest\\Inner"));
    }
    // With both scopes over, these look-ups reach the real root again, where neither write may
    // have left a key.
    EXPECT_FALSE(exists(probe));
    EXPECT_FALSE(exists(L"Software\\RezidaTest\\Inner"));
}

TEST(WindowsPlatform, TestsWriteTheUsersRegistryOnlyInAScratchKey) {
    ExpectWritesOnlyInAScratchKey<testing::ScratchUserRegistry>();
}

TEST(WindowsPlatform, TestsWriteTheMachinesRegistryOnlyInAScratchKey) {
    ExpectWritesOnlyInAScratchKey<testing::ScratchMachineRegistry>();
}

// The meaning of the byte C0 depends on the machine's code page, so the expected letter is asked
// of the system instead of being written down.
TEST(WindowsPlatform, AnsiConversionsUseTheSystemsCodePage) {
    EXPECT_EQ(AnsiCodePage(), GetACP());
    char16_t wide[2] = {};
    // The 2 counts the one converted unit and its terminator, as MultiByteToWideChar also does
    // when given a length of -1.
    ASSERT_EQ(AnsiToUtf16("\xC0", wide, 2), 2u);
    wchar_t system[2] = {};
    ASSERT_EQ(MultiByteToWideChar(GetACP(), 0, "\xC0", -1, system, 2), 2);
    EXPECT_EQ(static_cast<wchar_t>(wide[0]), system[0]);
}

}  // namespace
}  // namespace rezida::platform
