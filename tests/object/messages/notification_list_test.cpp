/*
 * Exercises a manager's notification list: entries defined by id, occurrences recorded against
 * them with optional details, and the lines printed from both. Most tests take a list from the
 * fixture's manager, record occurrences, print a selection and compare the collected text. Two
 * tests follow a printed line further, through the manager's message emitter to a log file and a
 * callback, and through a replaced emitter. Another drives a subclass whose overridden hooks note
 * what they are handed. A list has to be active before it answers: one built by hand needs
 * Initialize first, while the manager's comes ready.
 */
#include "object/messages/notification_list.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/strings/path_util.h"
#include "object/messages/log_emitter.h"
#include "object/messages/message.h"
#include "object/messages/message_emitter.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"
#include "test_classes.h"

namespace rezida {
namespace {

using testing::ManagerHolder;
using testing::ScratchFolder;

// The line printed for entry 2 without its details: the kind in brackets, the description, " - "
// and the detail description. Details are appended after it, each with one space in front, so the
// tests below add " NodeA" to it.
constexpr const char* kParentsLine =
    "[WARNING] BindPose - Incomplete BindPose [nodes parents] - The following parent and/or "
    "ancestor node(s) is/are not part of the BindPose definition.";

// Log records as the manager's emitter hands them out: "KIND|text".
struct RecordLog {
    // In order of arrival, one element for each log message received.
    std::vector<std::string> lines;
    // Static, so that it can be registered as a plain callback; the user pointer brings back the
    // RecordLog it was registered with. A message that is not an FbxLogMsg fails the cast and is
    // skipped.
    static void Collect(const FbxMessage* message, void* user) {
        const auto* record = dynamic_cast<const FbxLogMsg*>(message);
        if (record == nullptr) return;
        char text[512];
        record->FormatText(text, sizeof text, nullptr);
        static_cast<RecordLog*>(user)->lines.push_back(std::string(record->KindName()) + "|" +
                                                      text);
    }
};

// Gives each test its own manager, so a list or listener made by one test is not seen by the next.
class Notifications : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the bodies may use
    // manager_ without a check.
    void SetUp() override { ASSERT_NE(manager_.get(), nullptr); }

    // Declared before the manager, so the binder is constructed first and destroyed after the
    // manager is gone.
    testing::TestClassBinder binder_;
    ManagerHolder manager_;
};

// The list does not exist until it is asked for, and from then on there is one per manager until
// it is destroyed.
TEST_F(Notifications, ListIsMadeOnRequestWithTheStandardEntries) {
    EXPECT_EQ(manager_->NotificationList(), nullptr);
    FbxNotificationList* list = manager_->CreateNotificationList(nullptr, "header");
    ASSERT_NE(list, nullptr);
    // The second request has other arguments, yet gets the existing list; "other.log" is not
    // opened, as the null LogEmitter below shows.
    EXPECT_EQ(manager_->CreateNotificationList("other.log", "again"), list);
    EXPECT_EQ(manager_->NotificationList(), list);
    ASSERT_TRUE(list->IsActive());
    // Without a path the list has neither a file emitter nor a message emitter, and printed lines
    // go only to its output text.
    EXPECT_EQ(list->LogEmitter(), nullptr);
    EXPECT_EQ(list->MessageEmitter(), nullptr);

    // Fatal on a mismatch, since the checks by id and by position below rest on these eight
    // entries, ids 0 to 7.
    ASSERT_EQ(list->EntryCount(), 8);
    EXPECT_EQ(list->OccurrenceCount(), 0);
    const struct {
        int id;
        const char* description;
        int kind;
    } standard[] = {
        {0, "BindPose - Invalid BindPose", FbxNotificationEntry::kError},
        {1, "BindPose - Invalid Argument", FbxNotificationEntry::kError},
        {2, "BindPose - Incomplete BindPose [nodes parents]", FbxNotificationEntry::kWarning},
        {3, "BindPose - Incomplete BindPose [link nodes]", FbxNotificationEntry::kWarning},
        {4, "BindPose - Incomplete BindPose [link nodes parents]", FbxNotificationEntry::kWarning},
        {5, "BindPose - Mismatched Matrices", FbxNotificationEntry::kWarning},
        {6, "Embed Media:", FbxNotificationEntry::kWarning},
        {7, "Reading or writing file.", FbxNotificationEntry::kWarning},
    };
    for (const auto& s : standard) {
        const FbxNotificationEntry* entry = list->EntryOf(s.id);
        ASSERT_NE(entry, nullptr) << s.id;
        EXPECT_STREQ(entry->Description(), s.description);
        EXPECT_EQ(entry->Kind(), s.kind);
        // An entry is pending until its first occurrence is recorded.
        EXPECT_TRUE(entry->IsPending());
    }
    EXPECT_STREQ(list->EntryOf(1)->DetailDescription(), "The pRoot pointer is NULL.");
    // Entries are kept in the order of definition: 7 before 6.
    EXPECT_EQ(list->EntryAt(6), list->EntryOf(7));
    // Positions run from 0 to 7, so 8 is one past the end and yields null, just as the undefined
    // id 8 does in the next check.
    EXPECT_EQ(list->EntryAt(8), nullptr);
    EXPECT_EQ(list->EntryOf(8), nullptr);

    // Defining an id again keeps the first entry.
    EXPECT_EQ(list->DefineEntry(7, "Missing FBX Plug-in Extension", "...", 2), 7);
    EXPECT_STREQ(list->EntryOf(7)->Description(), "Reading or writing file.");
    // A negative id is refused with -1; on success the id itself is returned.
    EXPECT_EQ(list->DefineEntry(-3, "negative", "", 1), -1);

    manager_->DestroyNotificationList();
    EXPECT_EQ(manager_->NotificationList(), nullptr);
}

// Follows five occurrences of one entry, from recording through the stored detail indexes to the
// printed text.
TEST_F(Notifications, DetailsAreKeptOnceAndPrintedWithTheirEntry) {
    FbxNotificationList* list = manager_->CreateNotificationList("", "header");
    ASSERT_NE(list, nullptr);
    // Neither a negative id nor the undefined id 42 is recorded; both give -1 and use up no
    // occurrence index, so the next call still returns 0.
    EXPECT_EQ(list->RecordOccurrence(-1, "x"), -1);
    EXPECT_EQ(list->RecordOccurrence(42, "x"), -1);

    // The result is the index of the new occurrence, not of its detail: the repeated "NodeA" below
    // still gets a new index, 2.
    EXPECT_EQ(list->RecordOccurrence(2, "NodeA"), 0);
    EXPECT_EQ(list->RecordOccurrence(2, "NodeB"), 1);
    EXPECT_EQ(list->RecordOccurrence(2, "NodeA"), 2);
    EXPECT_EQ(list->RecordOccurrence(2), 3);
    FbxObject* node = testing::Make<testing::TestNode>(manager_.get(), "NodeC");
    ASSERT_NE(node, nullptr);
    // The overload for an object uses the object's name as the detail, here "NodeC".
    EXPECT_EQ(list->RecordOccurrence(2, node), 4);

    const FbxNotificationEntry* entry = list->EntryOf(2);
    EXPECT_FALSE(entry->IsPending());
    // Five occurrences leave three details: NodeA is kept once, and the occurrence without a
    // detail adds none.
    ASSERT_EQ(entry->DetailCount(), 3);
    EXPECT_STREQ(entry->DetailAt(2), "NodeC");
    EXPECT_EQ(entry->DetailAt(3), nullptr);
    EXPECT_EQ(entry->DetailAt(-1), nullptr);
    // Fatal, because the loop below dereferences the result of OccurrenceAt for 0 to 4.
    ASSERT_EQ(list->OccurrenceCount(), 5);
    // A detail recorded again names the one kept.
    const int detailIndexes[] = {0, 1, 0, -1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->OccurrenceAt(i)->entry, entry);
        EXPECT_EQ(list->OccurrenceAt(i)->detailIndex, detailIndexes[i]) << i;
    }
    EXPECT_EQ(list->OccurrenceAt(5), nullptr);

    // Only entries that happened are printed; lines follow each other with
    // nothing between them.
    list->PrintRange(FbxNotificationList::kEntries, -1);
    const std::string all = std::string(kParentsLine) + " NodeA NodeB NodeC";
    EXPECT_EQ(list->OutputText()->Text(), all);

    // Occurrence 2 is the second "NodeA", so only that detail is printed. The output text is not
    // reset between calls: each line is added to what is there.
    list->PrintRange(FbxNotificationList::kOccurrences, 2);
    EXPECT_EQ(list->OutputText()->Text(), all + kParentsLine + " NodeA");
    list->PrintRange(FbxNotificationList::kOccurrences, 3);  // no detail: every detail
    EXPECT_EQ(list->OutputText()->Text(), all + kParentsLine + " NodeA" + all);

    // None of the four calls below may add text: the entry is pending, occurrence 9 does not
    // exist, -2 is not an index, and 5 is neither entries nor occurrences.
    const std::string before = list->OutputText()->Text();
    list->PrintRange(FbxNotificationList::kEntries, 0);  // pending entry
    list->PrintRange(FbxNotificationList::kOccurrences, 9);
    list->PrintRange(FbxNotificationList::kEntries, -2);
    list->PrintRange(5, -1);
    EXPECT_EQ(list->OutputText()->Text(), before);

    list->ClearOccurrences();
    EXPECT_EQ(list->OccurrenceCount(), 0);
    // Clearing forgets what happened but not the details the entry has gathered.
    EXPECT_EQ(entry->DetailCount(), 3);
}

// Checks the kind names alone first, then inside printed lines.
TEST_F(Notifications, KindNamesArePaddedToSevenCharacters) {
    // Kinds behave as bits, and the most serious one present gives the name: 3 is error and
    // warning, hence "ERROR"; 6 is warning and info, hence "WARNING". With none of the three, as
    // for 0 and 8, the name is "ERROR". The shorter names are filled with blanks to the seven
    // letters of "WARNING".
    const struct {
        int kind;
        const char* name;
    } cases[] = {
        {1, "ERROR  "}, {2, "WARNING"}, {4, "INFO   "}, {3, "ERROR  "},
        {6, "WARNING"}, {0, "ERROR  "}, {8, "ERROR  "},
    };
    for (const auto& c : cases) EXPECT_STREQ(FbxNotificationEntry::KindName(c.kind), c.name);

    FbxNotificationList* list = manager_->CreateNotificationList("", "header");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->DefineEntry(20, "Info entry", "about", FbxNotificationEntry::kInfo), 20);
    list->RecordOccurrence(20);
    list->RecordOccurrence(0);
    // Occurrences print in the order they were recorded, so entry 20 comes before entry 0 although
    // it was defined last.
    list->PrintRange(FbxNotificationList::kOccurrences, -1);
    // Wrapped in a string so that the characters are compared; two char pointers would be compared
    // by address.
    EXPECT_EQ(std::string(list->OutputText()->Text()),
              "[INFO   ] Info entry - about"
              "[ERROR  ] BindPose - Invalid BindPose - This object is not a BindPose.");
}

// A list made with a path writes to a file, and its lines also reach the other listeners of the
// manager's emitter.
TEST_F(Notifications, LogFileGetsTheHeaderAndEveryPrintedLine) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    // The relative log path is resolved under the temp folder, which the override points at the
    // scratch folder. It is needed only while the list is made and is taken back at once, so that
    // nothing later resolves its paths there.
    FbxPathUtil::SetTempOverride(folder.Path().c_str());
    FbxNotificationList* list = manager_->CreateNotificationList("logs/run.log", "Import of a.fbx");
    FbxPathUtil::SetTempOverride(nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->LogEmitter(), nullptr);
    EXPECT_TRUE(list->LogEmitter()->IsOpen());
    // With a log file the list sends its lines through the manager's emitter, where its file
    // emitter is one listener among others.
    EXPECT_EQ(list->MessageEmitter(), manager_->MessageEmitter());

    RecordLog records;
    FbxCallbackLogEmitter callback;
    callback.SetCallback(&RecordLog::Collect, &records);
    // Added after the list was made, so the header line, already sent by then, is not among the
    // records.
    ASSERT_TRUE(manager_->MessageEmitter()->AddListener(&callback));
    // Recorded as 2 then 0, but entries print in the order of definition, so the error line comes
    // first in both records and file.
    list->RecordOccurrence(2, "NodeA");
    list->RecordOccurrence(0);
    list->PrintRange(FbxNotificationList::kEntries, -1);
    EXPECT_EQ(records.lines,
              (std::vector<std::string>{
                  "ERROR|[ERROR  ] BindPose - Invalid BindPose - This object is not a BindPose.",
                  std::string("WARNING|") + kParentsLine + " NodeA"}));
    // The callback and its records are locals while the manager outlives the test body, so the
    // listener has to come off before they go.
    ASSERT_TRUE(manager_->MessageEmitter()->RemoveListener(&callback));

    // Date, time and a colon, as in "2000-01-31 12:00:00: ". Only the shape is checked, as the
    // time differs from run to run.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )";
    const std::string text = ScratchFolder::ReadFile(folder / "logs/run.log");
    // regex_match has to cover the whole text, so the file holds exactly three lines, each ended
    // by CR LF. The dot does not match a line end, which keeps each ".*" within its own line.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("^" + stamp + "INFO: Import of a\\.fbx\r\n" + stamp + "ERROR: .*\r\n" +
                         stamp + "WARNING: .* NodeA\r\n$")))
        << text;

    // Destroying the list takes its file emitter off the manager's emitter.
    manager_->DestroyNotificationList();
    // The callback was removed above, so zero listeners means that the file emitter is gone too.
    EXPECT_EQ(manager_->MessageEmitter()->ListenerCount(), 0);
}

// Swapping the manager's emitter must not cut off those who listen to it or a list that sends
// through it.
TEST_F(Notifications, ReplacedEmitterKeepsTheListenersAndFeedsTheList) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    FbxPathUtil::SetTempOverride(folder.Path().c_str());
    FbxNotificationList* list = manager_->CreateNotificationList("run.log", "header");
    FbxPathUtil::SetTempOverride(nullptr);
    ASSERT_NE(list, nullptr);
    FbxMessageEmitter* old = manager_->MessageEmitter();
    // The one listener is the list's file emitter, which the replacement is expected to take over.
    ASSERT_EQ(old->ListenerCount(), 1);

    // Not released by the test after it is handed over, and the old emitter is not touched again
    // once it has been replaced.
    auto* replacement = FbxNew<FbxMessageEmitter>();
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(manager_->ReplaceMessageEmitter(replacement));
    EXPECT_EQ(manager_->MessageEmitter(), replacement);
    EXPECT_EQ(list->MessageEmitter(), replacement);
    ASSERT_EQ(replacement->ListenerCount(), 1);
    EXPECT_EQ(replacement->ListenerAt(0), list->LogEmitter());
    EXPECT_TRUE(manager_->ReplaceMessageEmitter(replacement));  // the same: nothing to do

    // Null does not leave the manager without an emitter: it gets another one, and the listener
    // moves along once more.
    EXPECT_TRUE(manager_->ReplaceMessageEmitter(nullptr));
    EXPECT_NE(manager_->MessageEmitter(), nullptr);
    EXPECT_EQ(manager_->MessageEmitter()->ListenerCount(), 1);
}

// Counts what reaches the output hooks and answers as told.
class CountingList : public FbxNotificationList {
public:
    using FbxNotificationList::FbxNotificationList;
    std::vector<std::string> seen;
    // Returned by each OutputOne call, to show how the hook's answer shapes the result of Output
    // and OutputArray.
    bool answer = true;
    // Counts both set-up hooks together, so one complete Initialize brings it to 2.
    int setUps = 0;

protected:
    // Notes a call as description, "#" and detail index, with "!" in front when the flag is false.
    // Detail 0 of entry 3 becomes "BindPose - Incomplete BindPose [link nodes]#0", and a missing
    // entry without a detail "<null>#-1".
    bool OutputOne(bool flag, const FbxNotificationEntry* entry, int detailIndex) override {
        std::string line(flag ? "" : "!");
        line.append(entry != nullptr ? entry->Description() : "<null>");
        line.append("#").append(std::to_string(detailIndex));
        seen.push_back(line);
        return answer;
    }
    void BeginSetUp() override { ++setUps; }
    void EndSetUp() override { ++setUps; }
};

// Builds the list directly rather than through the manager, which shows it before Initialize as
// well as after.
TEST_F(Notifications, OutputHandsEntriesAndOccurrencesToTheHooks) {
    CountingList list(manager_.get(), "", "header");
    // An inactive list reports -1 for its counts, which sets it apart from an active list with
    // nothing recorded, whose OccurrenceCount is 0.
    EXPECT_EQ(list.EntryCount(), -1);
    EXPECT_EQ(list.OccurrenceCount(), -1);
    EXPECT_FALSE(list.Output(FbxNotificationList::kEntries, -1, true));
    EXPECT_FALSE(list.NotifyOnce("once", "detail", 1, true));
    EXPECT_EQ(list.EntryOf(0), nullptr);
    EXPECT_EQ(list.OutputText(), nullptr);
    list.Print(list.EntryAt(0), -1);  // inactive: nothing

    ASSERT_TRUE(list.Initialize());
    EXPECT_EQ(list.setUps, 2);
    list.RecordOccurrence(3, "LinkA");
    list.RecordOccurrence(3);
    list.seen.clear();

    // Each occurrence is handed over with its own detail index: 0 for "LinkA" and -1 for the one
    // without a detail.
    EXPECT_TRUE(list.Output(FbxNotificationList::kOccurrences, -1, true));
    EXPECT_EQ(list.seen, (std::vector<std::string>{
                             "BindPose - Incomplete BindPose [link nodes]#0",
                             "BindPose - Incomplete BindPose [link nodes]#-1"}));
    EXPECT_STREQ(list.OutputText()->Text(), "");  // quiet

    list.seen.clear();
    list.answer = false;
    // The hook's refusal becomes the result, yet the line is still printed, because the last
    // argument no longer asks for quiet.
    EXPECT_FALSE(list.Output(FbxNotificationList::kOccurrences, 1, false));
    EXPECT_EQ(list.seen.size(), 1u);
    EXPECT_NE(std::string(list.OutputText()->Text()).find("[link nodes]"), std::string::npos);
    EXPECT_FALSE(list.Output(FbxNotificationList::kOccurrences, 2, true));  // out of range
    EXPECT_FALSE(list.Output(FbxNotificationList::kEntries, -2, true));
    EXPECT_FALSE(list.Output(2, -1, true));

    list.seen.clear();
    EXPECT_FALSE(list.Output(FbxNotificationList::kEntries, -1, true));
    // All eight entries reach the hook, pending ones included, unlike in PrintRange. A false
    // answer does not end the walk.
    EXPECT_EQ(list.seen.size(), 8u);
    list.answer = true;
    EXPECT_TRUE(list.Output(FbxNotificationList::kEntries, 0, true));
    // An entry index past the end is not rejected: the hook gets a null entry with detail -1, and
    // its answer is the result.
    EXPECT_TRUE(list.Output(FbxNotificationList::kEntries, 99, true));
    EXPECT_EQ(list.seen.back(), "<null>#-1");

    list.seen.clear();
    // Selects by entry id: with occurrences, the hook is called once for each of the two recorded
    // for id 3.
    EXPECT_TRUE(list.OutputEntry(3, FbxNotificationList::kOccurrences, true));
    EXPECT_EQ(list.seen.size(), 2u);
    EXPECT_TRUE(list.OutputEntry(3, FbxNotificationList::kEntries, true));
    EXPECT_FALSE(list.OutputEntry(3, 7, true));

    const std::string before = list.OutputText()->Text();
    // Prints a line from the given texts without keeping an entry for it, so the count stays at
    // eight below.
    EXPECT_TRUE(list.NotifyOnce("Once only", "as it happened", FbxNotificationEntry::kInfo, false));
    EXPECT_EQ(list.OutputText()->Text(), before + "[INFO   ] Once only - as it happened");
    EXPECT_EQ(list.EntryCount(), 8);

    FbxNotificationEntryArray array;
    list.seen.clear();
    // An empty array gives false although the hook would still answer true here.
    EXPECT_FALSE(list.OutputArray(array, true));
    ASSERT_TRUE(array.Append(list.EntryOf(0)));
    ASSERT_TRUE(array.Append(list.EntryOf(1)));
    ASSERT_TRUE(array.Append(nullptr));
    ASSERT_TRUE(array.Append(list.EntryOf(2)));
    list.answer = false;
    EXPECT_FALSE(list.OutputArray(array, true));
    EXPECT_EQ(list.seen.size(), 2u);  // stops at the null entry
    // Output leaves the cursor before the first element. First moves it to 0 and Next to 1;
    // Previous goes back to 0 and then off the front, which gives null and -1 again.
    EXPECT_EQ(array.Cursor(), -1);
    EXPECT_EQ(array.First(), list.EntryOf(0));
    EXPECT_EQ(array.Next(), list.EntryOf(1));
    EXPECT_EQ(array.Previous(), list.EntryOf(0));
    EXPECT_EQ(array.Previous(), nullptr);
    EXPECT_EQ(array.Cursor(), -1);
}

// Runs the whole life of a list again and again with failing allocations. The results depend on
// which allocation fails, so they are not compared.
TEST_F(Notifications, EveryFailedAllocationLeavesTheListUsable) {
    testing::ForEachFailedAllocation([this] {
        FbxNotificationList* list = manager_->CreateNotificationList("", "header");
        if (list != nullptr) {
            list->RecordOccurrence(2, "NodeA");
            // The same detail once more, so the lookup of a detail already kept is run under
            // failure too.
            list->RecordOccurrence(2, "NodeA");
            list->PrintRange(FbxNotificationList::kOccurrences, -1);
        }
        // Called even when no list was made, and needed in each round so that the next one creates
        // a list afresh.
        manager_->DestroyNotificationList();
    });
}

}  // namespace
}  // namespace rezida
