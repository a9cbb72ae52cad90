/*
 * Checks which entries a view over a notification list shows for a kind mask, a mode and a detail
 * flag. Each test starts with a new list made through the manager, records occurrences under
 * definition ids and then builds views over it. One recording can be seen in two ways: merged into
 * the entry of its id, or as an occurrence of its own. The last test closes and reopens the list
 * to fix what is lost on the way.
 */
#include "scene/views/notification_view.h"

#include <gtest/gtest.h>

#include <string>

#include "object/messages/notification_list.h"
#include "scene_test_support.h"

namespace rezida {
namespace {

using testing::SceneTest;
using E = FbxNotificationEntry;
using L = FbxNotificationList;
using V = FbxNotificationView;

class NotificationViewTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        list = manager->CreateNotificationList("", "title");
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // unchecked.
        ASSERT_NE(list, nullptr);
    }
    // Puts a slash before each detail, so "Hips" and "Spine" give "/Hips/Spine", an entry without
    // details gives an empty text and a single empty detail would give "/".
    static std::string Details(const E& entry) {
        std::string text;
        for (int i = 0; i < entry.DetailCount(); ++i) text += std::string("/") + entry.DetailAt(i);
        return text;
    }
    FbxNotificationList* list = nullptr;
};

TEST_F(NotificationViewTest, ViewsListWhatWasRaisedByKindAndMode) {
    const V fresh(*list, E::kError | E::kWarning | E::kInfo, V::kEntries, false);
    EXPECT_EQ(fresh.Count(), 0) << "nothing raised yet";

    // "Hips" is recorded twice on purpose: the merged entry lists it once, while the occurrence
    // views count both recordings.
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseIncompleteLinks, "Hips"), 0);
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseInvalid, "pose"), 0);
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseIncompleteLinks, "Spine"), 0);
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseIncompleteLinks, "Hips"), 0);

    // The rows pin three less obvious rules: entries come in definition order although the error
    // was recorded second, the detail flag leaves occurrences untouched, and a mode that is
    // neither of the two lists nothing.
    const struct {
        const char* name;
        int mask;
        int mode;
        bool withoutDetails;
        int count;
        const char* firstDescription;
        const char* firstDetails;
    } cases[] = {
        {"warnings", E::kWarning, V::kEntries, false, 1,
         "BindPose - Incomplete BindPose [link nodes]", "/Hips/Spine"},
        {"errors", E::kError, V::kEntries, false, 1, "BindPose - Invalid BindPose", "/pose"},
        {"information", E::kInfo, V::kEntries, false, 0, nullptr, nullptr},
        {"without details", E::kWarning, V::kEntries, true, 1,
         "BindPose - Incomplete BindPose [link nodes]", ""},
        {"every kind, definition order", ~0, V::kEntries, false, 2, "BindPose - Invalid BindPose",
         "/pose"},
        {"occurrences", E::kWarning, V::kOccurrences, false, 3,
         "BindPose - Incomplete BindPose [link nodes]", "/Hips"},
        {"all occurrences", ~0, V::kOccurrences, true, 4,
         "BindPose - Incomplete BindPose [link nodes]", "/Hips"},
        {"another mode", ~0, 2, false, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const V view(*list, c.mask, c.mode, c.withoutDetails);
        // Has to be fatal, because At(0) gives null on an empty view and is dereferenced below.
        ASSERT_EQ(view.Count(), c.count);
        if (c.count == 0) continue;
        EXPECT_STREQ(view.At(0)->Description(), c.firstDescription);
        EXPECT_EQ(Details(*view.At(0)), c.firstDetails);
        EXPECT_FALSE(view.At(0)->IsPending());
    }
    // Occurrences keep their own detail, in recording order.
    const V occurrences(*list, E::kWarning, V::kOccurrences, false);
    EXPECT_EQ(Details(*occurrences.At(1)), "/Spine");
    EXPECT_EQ(Details(*occurrences.At(2)), "/Hips");
    // An index one past the end gives null.
    EXPECT_EQ(occurrences.At(3), nullptr);

    // A view is a snapshot.
    ASSERT_GE(list->RecordOccurrence(L::kEmbedMedia, "wood.png"), 0);
    EXPECT_EQ(occurrences.Count(), 3);
}

// An empty text is recorded as an occurrence but not stored as a detail.
TEST_F(NotificationViewTest, AnOccurrenceWithoutDetailListsNone) {
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseInvalidArgument, ""), 0);
    const V view(*list, E::kError, V::kOccurrences, false);
    ASSERT_EQ(view.Count(), 1);
    EXPECT_EQ(view.At(0)->DetailCount(), 0);
}

TEST_F(NotificationViewTest, ReadingNoticesGoUnderTheCataloguesEntry) {
    // What the reader base defines for a missing plug-in does not replace
    // the catalogue's entry 7.
    EXPECT_EQ(list->DefineEntry(L::kFileNotifications, "Missing FBX Plug-in Extension",
                                "An FBX extension plug-in used during the import process is "
                                "missing.",
                                E::kWarning),
              L::kFileNotifications);
    ASSERT_GE(list->RecordOccurrence(L::kFileNotifications, "plug-in X"), 0);
    const V view(*list, E::kWarning, V::kOccurrences, false);
    ASSERT_EQ(view.Count(), 1);
    // The description tells which definition won: DefineEntry returned the id, yet the text
    // already there stayed.
    EXPECT_STREQ(view.At(0)->Description(), "Reading or writing file.");
    EXPECT_EQ(Details(*view.At(0)), "/plug-in X");
}

TEST_F(NotificationViewTest, ClosedListListsNothingAndReopensWithAFreshCatalogue) {
    ASSERT_GE(list->RecordOccurrence(L::kBindPoseIncompleteLinks, "Hips"), 0);
    list->Close();
    EXPECT_FALSE(list->IsActive());
    EXPECT_EQ(list->OutputText(), nullptr);
    EXPECT_EQ(V(*list, ~0, V::kEntries, false).Count(), 0);
    EXPECT_EQ(V(*list, ~0, V::kOccurrences, false).Count(), 0);
    list->Close();  // closing twice does nothing

    // Initialize makes a closed list usable again with its eight entries, all without the earlier
    // "Hips".
    ASSERT_TRUE(list->Initialize());
    EXPECT_EQ(list->EntryCount(), 8);
    EXPECT_EQ(list->OccurrenceCount(), 0);
    EXPECT_TRUE(list->EntryOf(L::kBindPoseIncompleteLinks)->IsPending());
    EXPECT_EQ(list->EntryOf(L::kBindPoseIncompleteLinks)->DetailCount(), 0);
    EXPECT_EQ(V(*list, ~0, V::kEntries, false).Count(), 0);
    // The manager closes the list it discards.
    manager->DestroyNotificationList();
    EXPECT_EQ(manager->NotificationList(), nullptr);
}

}  // namespace
}  // namespace rezida
