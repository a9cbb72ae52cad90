/*
 * Exercises tables of translated texts read from and written to XLIFF files, and the manager that
 * finds such files by prefix and language. The table tests write small files into a scratch
 * folder, load them and compare keys, sources and targets. The manager tests fill a folder with
 * files for several languages and then switch between them; the folder is scanned when something
 * is first asked of the manager, and again after Clear. Files that cannot be read must give no
 * table and no output.
 */
#include "object/messages/localized_table.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object/messages/localization_manager.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ScratchFolder;

// Tables come from the library's own Load and Create and go back through Destroy, so the holder
// must not use plain delete. The holder does not call this for a null table.
struct DestroyTable {
    void operator()(FbxLocalizedTable* table) const { FbxLocalizedTable::Destroy(table); }
};
using TableHolder = std::unique_ptr<FbxLocalizedTable, DestroyTable>;

struct DestroyManager {
    void operator()(FbxLocalizationManager* manager) const {
        FbxLocalizationManager::Destroy(manager);
    }
};
using ManagerHolder = std::unique_ptr<FbxLocalizationManager, DestroyManager>;

// Both arguments go into the text as they are, so the units have to be valid XML with their own
// escapes, except where a test wants a broken file.
std::string Xliff(const std::string& fileAttributes, const std::string& units) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
           "<file " + fileAttributes + " datatype=\"FBX\"><body>\n" + units +
           "</body></file></xliff>\n";
}

std::string Translate(const FbxLocalizedTable& table, const char* id) {
    // The marker makes a missing text visible: with a null default the table would return the id
    // itself, which looks like a translation.
    return table.Translate(id, "<default>");
}

// The entries in key order as "key|source|target".
std::vector<std::string> Entries(const FbxLocalizedTable& table) {
    std::vector<std::string> entries;
    for (int i = 0; i < table.EntryCount(); ++i) {
        const char* key = nullptr;
        const char* source = nullptr;
        const char* target = nullptr;
        EXPECT_TRUE(table.EntryAt(i, &key, &source, &target));
        entries.push_back(std::string(key) + "|" + source + "|" + target);
    }
    return entries;
}

class LocalizedText : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder_.Ready()); }
    ScratchFolder folder_;
};

TEST_F(LocalizedText, UnitsAreKeyedByIdentifierElseBySource) {
    const std::string path = folder_.WriteFile(
        "FBXLOG-fr.xlf",
        Xliff("source-language=\"en\" target-language=\"fr\"",
              "<trans-unit id=\"OPEN\"><source>Open</source><target>Ouvrir</target></trans-unit>\n"
              "<trans-unit><source>Close</source><target>Fermer</target></trans-unit>\n"
              "<trans-unit id=\"TWICE\"><source>a</source><target>first</target></trans-unit>\n"
              "<trans-unit id=\"TWICE\"><source>b</source><target>later</target></trans-unit>\n"
              "<trans-unit id=\"AMP\"><source>x</source><target>R &amp; D</target></trans-unit>\n"
              "<trans-unit id=\"EMPTY\"><source>e</source><target></target></trans-unit>\n"
              "<trans-unit id=\"NESTED\"><source>n</source><target><g>bold</g></target>"
              "</trans-unit>\n"));
    // Of the seven units, two share an id and two have no direct target text, which leaves four
    // entries.
    TableHolder table(FbxLocalizedTable::Load("fr", path.c_str()));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->Language(), "fr");

    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"OPEN", "Ouvrir"},      {"Open", "<default>"},  // the source is not a key here
        {"Close", "Fermer"},     {"TWICE", "later"},    {"AMP", "R & D"},
        {"EMPTY", "<default>"},  {"NESTED", "<default>"},
        {"Unknown", "<default>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(*table, c.id), c.expected) << c.id;

    // Without a default the id comes back unchanged, and a null id with a null default gives null.
    EXPECT_STREQ(table->Translate("Unknown", nullptr), "Unknown");
    EXPECT_STREQ(table->Translate("", "dflt"), "dflt");
    EXPECT_EQ(table->Translate(nullptr, nullptr), nullptr);
    EXPECT_TRUE(table->HasText("OPEN"));
    EXPECT_FALSE(table->HasText("Open"));
    EXPECT_FALSE(table->HasText(""));
    EXPECT_FALSE(table->HasText(nullptr));
    EXPECT_EQ(Entries(*table), (std::vector<std::string>{"AMP|x|R & D", "Close|Close|Fermer",
                                                         "OPEN|Open|Ouvrir", "TWICE|b|later"}));
    // Four entries have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_FALSE(table->EntryAt(4, nullptr, nullptr, nullptr));
    EXPECT_FALSE(table->EntryAt(-1, nullptr, nullptr, nullptr));
}

TEST_F(LocalizedText, FilesAndUnitsOfOtherLanguagesAreSkipped) {
    const std::string units =
        "<trans-unit id=\"A\"><source>a</source><target>A-target</target></trans-unit>\n";
    const struct {
        const char* fileAttributes;
        bool read;
    } files[] = {
        {"source-language=\"en\" target-language=\"fr\"", true},
        {"source-language=\"en\" target-language=\"\"", true},
        {"source-language=\"en\"", true},
        {"source-language=\"en\" target-language=\"de\"", false},
        {"source-language=\"en\" target-language=\"FR\"", false},  // compared exactly
        {"source-language=\"de\" target-language=\"fr\"", false},
        {"target-language=\"fr\"", false},
    };
    for (const auto& f : files) {
        const std::string path = folder_.WriteFile("t.xlf", Xliff(f.fileAttributes, units));
        TableHolder table(FbxLocalizedTable::Load("fr", path.c_str()));
        // A file whose language does not fit is still a readable file: the result is an empty
        // table, not null.
        ASSERT_NE(table, nullptr) << f.fileAttributes;
        EXPECT_EQ(table->HasText("A"), f.read) << f.fileAttributes;
    }

    const std::string path = folder_.WriteFile(
        "lang.xlf",
        Xliff("source-language=\"en\"",
              // A target of another language is skipped.
              "<trans-unit id=\"T\"><source>t</source><target xml:lang=\"de\">de</target>"
              "<target xml:lang=\"fr\">fr</target></trans-unit>\n"
              // A source of another language empties the current source, which
              // no unit resets; without an identifier nothing can be keyed.
              "<trans-unit id=\"S\"><source>s</source><target>s-fr</target></trans-unit>\n"
              "<trans-unit><source xml:lang=\"de\">quelle</source><target>lost</target>"
              "</trans-unit>\n"
              "<trans-unit><target>lost too</target></trans-unit>\n"));
    TableHolder table(FbxLocalizedTable::Load("fr", path.c_str()));
    ASSERT_NE(table, nullptr);
    // Of the four units only the two with an id give entries. The last two find the current source
    // empty and have no key.
    EXPECT_EQ(Entries(*table), (std::vector<std::string>{"S|s|s-fr", "T|t|fr"}));
}

TEST_F(LocalizedText, AUnitWithoutIdentifierUsesTheLastSourceSeen) {
    const std::string path = folder_.WriteFile(
        "carry.xlf",
        Xliff("source-language=\"en\"",
              "<trans-unit id=\"X\"><source>carried</source><target>one</target></trans-unit>\n"
              "<trans-unit><target>two</target></trans-unit>\n"));
    TableHolder table(FbxLocalizedTable::Load("fr", path.c_str()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Translate(*table, "X"), "one");
    // The identifier of the second unit is empty, the source is still the
    // first unit's.
    EXPECT_EQ(Translate(*table, "carried"), "two");
}

TEST_F(LocalizedText, MissingOrBrokenFilesGiveNoTable) {
    // A missing file and a null path give the same result as a file that cannot be parsed.
    EXPECT_EQ(FbxLocalizedTable::Load("fr", (folder_ / "absent.xlf").c_str()), nullptr);
    EXPECT_EQ(FbxLocalizedTable::Load("fr", nullptr), nullptr);
    const std::string broken = folder_.WriteFile("broken.xlf", "<xliff><file source-language=");
    const std::string unclosed =
        folder_.WriteFile("unclosed.xlf", Xliff("source-language=\"en\"", "<trans-unit>"));
    // Nothing is written about them, by the library or by the parser.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Three kinds of bad input: a file cut off inside a tag, one with an element left open, and a
    // path that names a folder.
    EXPECT_EQ(FbxLocalizedTable::Load("fr", broken.c_str()), nullptr);
    EXPECT_EQ(FbxLocalizedTable::Load("fr", unclosed.c_str()), nullptr);
    EXPECT_EQ(FbxLocalizedTable::Load("fr", folder_.Path().c_str()), nullptr);  // a folder
    // Reading the captured text also ends the capture, so it has to come after the last load.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(LocalizedText, NothingOutsideTheFileIsRead) {
    // WriteFile returns the path of the file, so this variable holds where the marker text is, not
    // the text itself.
    const std::string secret = folder_.WriteFile("secret.txt", "SECRET");
    const std::string path = folder_.WriteFile(
        "entities.xlf",
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE xliff [\n"
        "  <!ENTITY outside SYSTEM \"file://" + secret + "\">\n"
        "  <!ENTITY inside \"internal\">\n"
        "]>\n"
        "<xliff version=\"1.2\"><file source-language=\"en\"><body>\n"
        "<trans-unit id=\"OUT\"><source>o</source><target>&outside;</target></trans-unit>\n"
        "<trans-unit id=\"OUT2\"><source>o</source><target>x&outside;</target></trans-unit>\n"
        "<trans-unit id=\"IN\"><source>i</source><target>&inside;</target></trans-unit>\n"
        "</body></file></xliff>\n");
    TableHolder table(FbxLocalizedTable::Load("fr", path.c_str()));
    // Such a document still has to load; the check is that the marker text does not turn up in any
    // entry.
    ASSERT_NE(table, nullptr);
    for (const std::string& entry : Entries(*table)) {
        EXPECT_EQ(entry.find("SECRET"), std::string::npos) << entry;
    }
}

TEST_F(LocalizedText, WrittenTablesReadBackTheSame) {
    TableHolder table(FbxLocalizedTable::Create("fr"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->AddEntry("GREETING", "Hello", "Bonjour"));
    // Without an id the source becomes the key. The characters & and < have to be escaped on
    // writing and restored on reading for this key to be found again.
    ASSERT_TRUE(table->AddEntry("", "Fish & chips <b>", "Poisson & frites <b>"));
    ASSERT_TRUE(table->AddEntry("ONLY_ID", "", "Seulement"));
    EXPECT_TRUE(table->AddEntry("", "", "nothing"));  // no key: nothing added
    // A null target is refused, unlike an entry without a key, which is ignored and still reported
    // as success.
    EXPECT_FALSE(table->AddEntry("ID", "s", nullptr));
    ASSERT_EQ(table->EntryCount(), 3);

    const std::string path = folder_ / "written.xlf";
    ASSERT_TRUE(table->WriteXliff(path.c_str()));
    const std::string text = ScratchFolder::ReadFile(path);
    EXPECT_NE(text.find("target-language=\"fr\""), std::string::npos) << text;
    EXPECT_NE(text.find("urn:oasis:names:tc:xliff:document:1.2"), std::string::npos) << text;

    TableHolder back(FbxLocalizedTable::Load("fr", path.c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->EntryCount(), 3);
    // An entry keyed by its source and one with an empty source must both survive the round trip
    // under the same key.
    for (const char* key : {"GREETING", "Fish & chips <b>", "ONLY_ID"}) {
        EXPECT_STREQ(back->Translate(key, nullptr), table->Translate(key, nullptr)) << key;
    }
    // The folder of the target path does not exist, so the write has to report failure.
    EXPECT_FALSE(table->WriteXliff((folder_ / "missing/written.xlf").c_str()));
}

TEST_F(LocalizedText, EveryFailedAllocationLeavesTheTableWhole) {
    testing::ForEachFailedAllocation([] {
        TableHolder table(FbxLocalizedTable::Create("fr"));
        // Create itself may be the call that fails; there is then no table to check.
        if (table == nullptr) return;
        if (table->AddEntry("ID", "source", "target")) {
            EXPECT_STREQ(table->Translate("ID", nullptr), "target");
        } else {
            // A failed add may leave at most the one entry, so the count is checked with an upper
            // bound.
            EXPECT_LE(table->EntryCount(), 1);
        }
        // The result is not looked at: the call brings its own allocations under test, and the
        // table must still be destroyed properly afterwards.
        table->AddEntry("", "source", "other");
    });
}

class LocalizationFolder : public LocalizedText {
protected:
    void SetUp() override {
        LocalizedText::SetUp();
        const std::string unit =
            "<trans-unit id=\"HELLO\"><source>Hello</source><target>%s</target></trans-unit>";
        for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                 {"FBXLOG-en.xlf", "Hello!"},
                 {"FBXLOG-fr.xlf", "Bonjour"},
                 {"fbxlog-DE.xlf", "Hallo"},
                 {"FBXLOG-es.XLF", "Hola"},  // the extension is compared exactly
                 {"OTHER-it.xlf", "Ciao"},
             }) {
            // The placeholder is replaced by hand, two characters long, and the result becomes the
            // whole body of one file.
            std::string units = unit;
            units.replace(units.find("%s"), 2, text);
            folder_.WriteFile(name, Xliff("source-language=\"en\"", units));
        }
        manager_.reset(FbxLocalizationManager::Create());
        ASSERT_NE(manager_, nullptr);
        // Prefix and folder have to be set before the first question to the manager, because that
        // is when the folder is scanned.
        manager_->SetPrefix("FBXLOG");
        manager_->SetFolder(folder_.Path().c_str());
    }

    std::string CurrentHello() {
        FbxLocalizedTable* table = manager_->CurrentTable();
        // Separates two failures: no current table gives the marker, while a table without this id
        // would give "HELLO".
        return table != nullptr ? table->Translate("HELLO", nullptr) : "<none>";
    }

    ManagerHolder manager_;
};

TEST_F(LocalizationFolder, ScanFindsTheLanguagesAndMakesEnglishCurrent) {
    // Three of the five files count: the prefix is matched without regard to capitals, the .XLF
    // file fails on its extension, and the last file has another prefix.
    ASSERT_EQ(manager_->LanguageCount(), 3);
    EXPECT_STREQ(manager_->LanguageAt(0), "DE");
    EXPECT_STREQ(manager_->LanguageAt(1), "en");
    EXPECT_STREQ(manager_->LanguageAt(2), "fr");
    // An index past the last language gives an empty string, not null.
    EXPECT_STREQ(manager_->LanguageAt(3), "");
    EXPECT_EQ(CurrentHello(), "Hello!");
    EXPECT_EQ(manager_->Prefix(), "FBXLOG");
    EXPECT_EQ(manager_->Folder(), folder_.Path().c_str());
    EXPECT_EQ(manager_->FilePath("fr"), testing::NormalPath(folder_ / "FBXLOG-fr.xlf").c_str());
}

TEST_F(LocalizationFolder, LanguagesSwitchAndAMissingOneKeepsTheCurrentTable) {
    EXPECT_TRUE(manager_->SetCurrentLanguage("FR"));
    EXPECT_EQ(CurrentHello(), "Bonjour");
    // An Italian file does exist in the folder, but under another prefix, so it cannot be chosen.
    // The failed switch must leave the French table current.
    EXPECT_FALSE(manager_->SetCurrentLanguage("it"));
    EXPECT_FALSE(manager_->SetCurrentLanguage(""));
    EXPECT_EQ(CurrentHello(), "Bonjour");

    // A language the scan found opens the file found, whatever the
    // capitals asked for, and keeps the spelling of the file.
    FbxLocalizedTable* german = manager_->Table("de");
    ASSERT_NE(german, nullptr);
    EXPECT_STREQ(german->Language(), "DE");
    EXPECT_STREQ(german->Translate("HELLO", nullptr), "Hallo");
    EXPECT_EQ(manager_->Table(nullptr), nullptr);
    // Two spellings of one language must give the same table object, not a second copy loaded from
    // the same file.
    EXPECT_EQ(manager_->Table("fr"), manager_->Table("Fr"));

    // A file that appears after the scan is found when asked for by name.
    folder_.WriteFile("FBXLOG-pt.xlf",
                      Xliff("source-language=\"en\"",
                            "<trans-unit id=\"HELLO\"><target>Ola</target></trans-unit>"));
    EXPECT_TRUE(manager_->SetCurrentLanguage("pt"));
    EXPECT_EQ(CurrentHello(), "Ola");
    // A language found only when asked for joins the list, so the count rises from 3 to 4 without
    // a new scan.
    EXPECT_EQ(manager_->LanguageCount(), 4);
}

TEST_F(LocalizationFolder, ClearForgetsTheScanAndAnotherPrefixFindsOtherFiles) {
    // This first question makes the scan, and its result then hides the change of prefix until
    // Clear.
    EXPECT_EQ(manager_->LanguageCount(), 3);
    manager_->SetPrefix("OTHER");
    EXPECT_EQ(manager_->LanguageCount(), 3);  // until cleared
    manager_->Clear();
    ASSERT_EQ(manager_->LanguageCount(), 1);
    EXPECT_STREQ(manager_->LanguageAt(0), "it");
    EXPECT_EQ(CurrentHello(), "<none>");  // no "en" file of that prefix
    EXPECT_TRUE(manager_->SetCurrentLanguage("it"));
    EXPECT_EQ(CurrentHello(), "Ciao");
}

TEST_F(LocalizationFolder, ABrokenEnglishFileLeavesNoTableAndSaysNothing) {
    // The elements are never closed, so the name fits the prefix but the content cannot be parsed.
    folder_.WriteFile("BROKEN-en.xlf", "<xliff><file source-language=\"en\"><body>");
    folder_.WriteFile("BROKEN-fr.xlf",
                      Xliff("source-language=\"en\"",
                            "<trans-unit id=\"HELLO\"><target>Salut</target></trans-unit>"));
    manager_->SetPrefix("BROKEN");
    // Has to come after the new prefix, and drops anything known under the old one.
    manager_->Clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both files are counted, the unreadable one too: the list comes from file names, not from
    // their contents. The question stands inside the capture because the scan and the choice of
    // English run from here on.
    EXPECT_EQ(manager_->LanguageCount(), 2);
    EXPECT_EQ(CurrentHello(), "<none>");
    EXPECT_FALSE(manager_->SetCurrentLanguage("en"));
    EXPECT_EQ(manager_->Table("en"), nullptr);
    // The broken English file must not stop another language of the same prefix from being opened.
    EXPECT_TRUE(manager_->SetCurrentLanguage("fr"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CurrentHello(), "Salut");
}

TEST(LocalizationManager, WithoutAPrefixNothingIsScanned) {
    ManagerHolder manager(FbxLocalizationManager::Create());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->LanguageCount(), 0);
    EXPECT_EQ(manager->CurrentTable(), nullptr);
    // With neither folder nor prefix, only the separator, the language and the extension remain.
    EXPECT_EQ(manager->FilePath("en"), "-en.xlf");
    // A null folder is taken as an empty one, as the read below shows.
    manager->SetFolder(nullptr);
    manager->SetPrefix("");
    EXPECT_EQ(manager->Folder(), "");
    EXPECT_EQ(manager->Prefix(), "");
}

}  // namespace
}  // namespace rezida
