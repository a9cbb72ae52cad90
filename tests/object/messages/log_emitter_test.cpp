/*
 * Drives the console, callback and file log emitters with hand-made messages and checks the text
 * or the calls that come out. Messages mostly pass through an FbxMessageEmitter, which hands them
 * to its listeners and, in EmitAndRelease, gives up the message as well; a record handed straight
 * to Receive stays with the test, which releases it. The fixture registers the standard kinds
 * first, because names such as ERROR come from that registration, and holds a scratch folder for
 * logs and translations. Written lines are matched by regular expression since the time stamp
 * differs from run to run.
 */
#include "object/messages/log_emitter.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object/messages/localization_manager.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

// "<yyyy-mm-dd hh:mm:ss>: "
const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )";

class LogEmitters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FbxLogMsg::RegisterStandardKinds());
        ASSERT_TRUE(folder_.Ready());
    }
    void TearDown() override { FbxLogMsg::UnregisterStandardKinds(); }

    // Looks for translation files in the scratch folder only, so that the
    // current folder of the test run plays no part.
    void KeepLocalizationInScratch(FbxLogEmitter& emitter) {
        ASSERT_NE(emitter.Localization(), nullptr);
        emitter.Localization()->SetFolder(folder_.Path().c_str());
    }

    ScratchFolder folder_;
};

// Collects what a callback emitter hands over.
struct Received {
    std::vector<std::string> classTexts;
    // Static, so that it fits the emitter's plain function pointer; the user value carries the
    // Received to fill. A null message is noted as "<null>" so that its delivery can be checked
    // too.
    static void Collect(const FbxMessage* message, void* user) {
        static_cast<Received*>(user)->classTexts.push_back(
            message != nullptr ? message->ClassText().Text() : "<null>");
    }
};

TEST_F(LogEmitters, EmitterCallsListenersInOrderAndReleasesWhatItIsGiven) {
    FbxCallbackLogEmitter first;
    FbxCallbackLogEmitter second;
    std::vector<std::string> order;
    // Both tags write to the same vector, so it shows the order of calls across the two emitters
    // and not just their number.
    struct Tagged {
        std::vector<std::string>* order;
        const char* tag;
        static void Note(const FbxMessage*, void* user) {
            auto* self = static_cast<Tagged*>(user);
            self->order->push_back(self->tag);
        }
    } tagA{&order, "A"}, tagB{&order, "B"};
    first.SetCallback(&Tagged::Note, &tagA);
    second.SetCallback(&Tagged::Note, &tagB);

    FbxMessageEmitter emitter;
    ASSERT_TRUE(emitter.AddListener(&first));
    ASSERT_TRUE(emitter.AddListener(&second));
    // The same listener may be added twice and is then called twice; the list becomes first,
    // second, first.
    ASSERT_TRUE(emitter.AddListener(&first));
    EXPECT_FALSE(emitter.AddListener(nullptr));
    ASSERT_EQ(emitter.ListenerCount(), 3);
    EXPECT_EQ(emitter.ListenerAt(1), &second);
    EXPECT_EQ(emitter.ListenerAt(3), nullptr);
    EXPECT_EQ(emitter.ListenerAt(-1), nullptr);

    emitter.EmitAndRelease(FbxLogMsg::MakeInfo("one", nullptr));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A"}));

    // Only the first occurrence goes.
    ASSERT_TRUE(emitter.RemoveListener(&first));
    // Removing null takes nothing away: the count stays at the 2 left by the removal before it.
    EXPECT_FALSE(emitter.RemoveListener(nullptr));
    ASSERT_EQ(emitter.ListenerCount(), 2);
    EXPECT_EQ(emitter.ListenerAt(0), &second);
    EXPECT_EQ(emitter.ListenerAt(1), &first);
    order.clear();
    // A null message still reaches the listeners, and there is nothing to release.
    emitter.EmitAndRelease(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
}

TEST_F(LogEmitters, ConsoleWritesTimeStampKindAndTextToStandardError) {
    FbxConsoleLogEmitter console;
    KeepLocalizationInScratch(console);
    FbxMessageEmitter emitter;
    ASSERT_TRUE(emitter.AddListener(&console));

    ::testing::internal::CaptureStderr();
    emitter.EmitAndRelease(FbxLogMsg::MakeError("Cannot open {File}", nullptr));
    emitter.EmitAndRelease(FbxLogMsg::MakePluginError("plug-in said no", 3, nullptr));
    // Still gets its line, with an empty text after "WARNING: ", unlike the three calls after it,
    // which write nothing.
    emitter.EmitAndRelease(FbxLogMsg::Create("FbxLogMsg:Warning"));  // no raw text
    emitter.EmitAndRelease(FbxMessage::Create("Other:Kind"));        // not a log record
    emitter.EmitAndRelease(FbxMessage::Create("FbxLogMsg"));         // not a record at all
    emitter.Emit(nullptr);
    const std::string out = ::testing::internal::GetCapturedStderr();

    // The pattern has to match the whole output, so an extra line from one of the ignored messages
    // would fail it. {File} has no attribute behind it and stays as written; a plug-in error has
    // no display name and shows as LOG.
    const std::regex expected("^" + kStamp + "ERROR: Cannot open \\{File\\}\n" + kStamp +
                              "LOG: plug-in said no\n" + kStamp + "WARNING: \n$");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST_F(LogEmitters, ConsoleUsesTheEnglishTranslationsOfItsFolder) {
    folder_.WriteFile("FBXLOG-en.xlf", R"(<?xml version="1.0"?>
<xliff version="1.2"><file source-language="en" datatype="FBX"><body>
<trans-unit id="OPEN_FAILED"><source>Cannot open</source><target>Could not open {File}</target></trans-unit>
</body></file></xliff>)");
    FbxConsoleLogEmitter console;
    KeepLocalizationInScratch(console);

    FbxLogMsg* record = FbxLogMsg::MakeError("Cannot open", "OPEN_FAILED");
    ASSERT_NE(record, nullptr);
    // The placeholder occurs only in the translation, so the output proves that values are filled
    // in after translating: "Cannot open" becomes "Could not open {File}", then "Could not open
    // a.fbx".
    ASSERT_TRUE(record->SetAttributeText("File", "a.fbx"));
    ::testing::internal::CaptureStderr();
    console.Receive(record);
    const std::string out = ::testing::internal::GetCapturedStderr();
    record->Release();
    EXPECT_TRUE(std::regex_match(out, std::regex("^" + kStamp + "ERROR: Could not open a.fbx\n$")))
        << out;
}

TEST_F(LogEmitters, CallbackReceivesEveryMessageWithTheUserValue) {
    FbxCallbackLogEmitter callback;
    FbxMessageEmitter emitter;
    ASSERT_TRUE(emitter.AddListener(&callback));
    // Must pass without a call; the list checked at the end holds only the three messages sent
    // after SetCallback.
    emitter.EmitAndRelease(FbxLogMsg::MakeInfo("before", nullptr));  // no function yet

    Received received;
    callback.SetCallback(&Received::Collect, &received);
    emitter.EmitAndRelease(FbxLogMsg::MakeWarning("text", nullptr));
    emitter.EmitAndRelease(FbxMessage::Create("Other"));
    emitter.Emit(nullptr);
    EXPECT_EQ(received.classTexts,
              (std::vector<std::string>{"FbxLogMsg:Warning", "Other", "<null>"}));
}

TEST_F(LogEmitters, FileGetsCrLfLinesAndAppendsUnlessToldToOverwrite) {
    const std::string path = folder_ / "run.log";
    {
        // The emitter lives in its own block so that its destructor closes the file before the
        // contents are read back.
        FbxFileLogEmitter file;
        // Nothing open: nothing written, nothing fails.
        FbxLogMsg* lost = FbxLogMsg::MakeInfo("lost", nullptr);
        file.Receive(lost);
        lost->Release();
        ASSERT_TRUE(file.OpenFile(path.c_str(), true));
        EXPECT_STREQ(file.Path(), path.c_str());
        FbxMessageEmitter emitter;
        ASSERT_TRUE(emitter.AddListener(&file));
        // The text holds a backslash and an n, not a line break; the file shows CR LF in their
        // place. The next record already has CR LF, which must not be doubled.
        emitter.EmitAndRelease(FbxLogMsg::MakeWarning("first\\nsecond", nullptr));
        emitter.EmitAndRelease(FbxLogMsg::MakeInfo("already\r\nended", nullptr));
        emitter.EmitAndRelease(FbxMessage::Create("Other"));
    }
    const std::string lines = ScratchFolder::ReadFile(path);
    // Left without a closing $ so that the same pattern can also start the check of the appended
    // file.
    const std::string first = "^" + kStamp + "WARNING: first\r\nsecond\r\n" + kStamp +
                              "INFO: already\r\nended\r\n";
    EXPECT_TRUE(std::regex_match(lines, std::regex(first + "$"))) << lines;

    {
        FbxFileLogEmitter file;
        ASSERT_TRUE(file.OpenFile(path.c_str(), false));
        FbxLogMsg* record = FbxLogMsg::MakeError("appended", nullptr);
        file.Receive(record);
        record->Release();
        file.CloseFile();
        EXPECT_FALSE(file.IsOpen());
    }
    const std::string appended = ScratchFolder::ReadFile(path);
    EXPECT_TRUE(std::regex_match(appended, std::regex(first + kStamp + "ERROR: appended\r\n$")))
        << appended;

    FbxFileLogEmitter file;
    // Opening with overwrite and closing without a write is enough to leave the file empty.
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    file.CloseFile();
    EXPECT_EQ(ScratchFolder::ReadFile(path), "");
    // OpenFile does not create the folder on the way to the file; it returns false.
    EXPECT_FALSE(file.OpenFile((folder_ / "missing/run.log").c_str(), true));
}

}  // namespace
}  // namespace rezida
