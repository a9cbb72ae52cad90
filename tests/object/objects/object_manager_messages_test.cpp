/*
 * Checks what a manager contributes to messages: the names of log kinds, which are known only
 * while a manager lives, and localized texts, which it looks up in the tables added to it. A
 * lookup goes through the tables in the order they were added, then falls back to the default text
 * and last to the id itself. The tables made here stay owned by the test, which takes each one off
 * the manager before it is destroyed.
 */
#include "object/objects/object_manager.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "object/messages/localized_table.h"
#include "object/messages/message.h"
#include "support/scratch_folder.h"
#include "test_classes.h"

namespace rezida {
namespace {

using testing::ManagerHolder;
using testing::ScratchFolder;

// Lets a unique_ptr own a table, which has to go through its own Destroy function instead of
// delete.
struct DestroyTable {
    void operator()(FbxLocalizedTable* table) const { FbxLocalizedTable::Destroy(table); }
};
using TableHolder = std::unique_ptr<FbxLocalizedTable, DestroyTable>;

// The record is made before there is a manager and outlives them all. Its kind name is looked up
// at each call: it is "LOG" without a manager, and the end of the second manager does not take
// "ERROR" away while the first still lives.
TEST(ManagerMessages, LogKindsLiveWithTheManagers) {
    testing::BindTestClasses();
    FbxLogMsg* record = FbxLogMsg::MakeError("text", nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->KindName(), "LOG");
    {
        ManagerHolder first;
        EXPECT_STREQ(record->KindName(), "ERROR");
        {
            ManagerHolder second;
            EXPECT_STREQ(record->KindName(), "ERROR");
        }
        EXPECT_STREQ(record->KindName(), "ERROR");
    }
    EXPECT_STREQ(record->KindName(), "LOG");
    record->Release();
}

TEST(ManagerMessages, TextsAreLookedUpInTheTablesInTheOrderAdded) {
    testing::TestClassBinder binder;
    ManagerHolder manager;
    ASSERT_NE(manager.get(), nullptr);
    EXPECT_STREQ(manager->LocalizedText("ID", "default"), "default");
    // With neither a table entry nor a default, the id itself is the text.
    EXPECT_STREQ(manager->LocalizedText("ID", nullptr), "ID");
    EXPECT_FALSE(manager->LoadLocalizationFile("whatever.xlf"));

    TableHolder french(FbxLocalizedTable::Create("fr"));
    TableHolder german(FbxLocalizedTable::Create("de"));
    ASSERT_NE(french, nullptr);
    ASSERT_NE(german, nullptr);
    ASSERT_TRUE(french->AddEntry("YES", "", "oui"));
    ASSERT_TRUE(german->AddEntry("YES", "", "ja"));
    ASSERT_TRUE(german->AddEntry("NO", "", "nein"));
    // Only the pointer is passed; the holders keep ownership, so both tables have to be removed
    // before the holders go.
    ASSERT_TRUE(manager->AddLocalizationTable(french.get()));
    ASSERT_TRUE(manager->AddLocalizationTable(german.get()));
    EXPECT_FALSE(manager->AddLocalizationTable(nullptr));
    // Both tables have "YES", and the French one was added first.
    EXPECT_STREQ(manager->LocalizedText("YES", nullptr), "oui");
    // The French table has no "NO", so the search goes on to the German one.
    EXPECT_STREQ(manager->LocalizedText("NO", "default"), "nein");
    EXPECT_STREQ(manager->LocalizedText("MAYBE", "default"), "default");

    manager->RemoveLocalizationTable(french.get());
    manager->RemoveLocalizationTable(french.get());  // not there any more: ignored
    // With the French table gone, the German entry comes through.
    EXPECT_STREQ(manager->LocalizedText("YES", nullptr), "ja");

    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile(
        "more.xlf",
        "<xliff version=\"1.2\"><file source-language=\"en\"><body>"
        "<trans-unit id=\"MAYBE\"><target>vielleicht</target></trans-unit>"
        "</body></file></xliff>");
    EXPECT_TRUE(manager->LoadLocalizationFile(path.c_str()));
    // The loaded file now supplies the id that fell back to its default above.
    EXPECT_STREQ(manager->LocalizedText("MAYBE", nullptr), "vielleicht");
    EXPECT_FALSE(manager->LoadLocalizationFile((folder / "absent.xlf").c_str()));
    // The holders are destroyed before the manager, as they were declared after it, so the table
    // comes off first.
    manager->RemoveLocalizationTable(german.get());
}

}  // namespace
}  // namespace rezida
