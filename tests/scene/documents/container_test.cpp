/*
 * Covers containers, the template a container makes under its own name, and the reading of
 * template files. Container and template have separate lifetimes, so either can be disposed first.
 * ReadTemplateFile takes an allowed folder, a file name and the caller's list; the template keeps
 * the parsed document, and the names it extends are appended to the list. Files come from the test
 * data folder or a scratch folder, and names that lead out of the allowed folder must leave
 * neither document nor names.
 */
#include "scene/documents/container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scene_test_support.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

using testing::SceneTest;

// The static string owns the text, so the returned pointer stays valid after the call; the text of
// a local string would be gone by then.
const char* Templates() {
    static const std::string folder = testing::TestDataPath("templates");
    return folder.c_str();
}

// Owns the caller's list of names, as a reader does.
class NameList {
public:
    // The list holds pointers to strings that the caller must delete, and doing it here also
    // covers a test that leaves early through a failed ASSERT.
    ~NameList() { list.DeleteOwnedStrings(); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        // A null entry is turned into an empty text, so comparisons on the result do not tell the
        // two apart.
        for (const FbxCharString* text : list) texts.push_back(text != nullptr ? text->Text() : "");
        return texts;
    }
    FbxDynArray<FbxCharString*> list;
};

class ContainerTest : public SceneTest {
protected:
    FbxContainerTemplate* MakeTemplate() {
        FbxContainerTemplate* made = FbxContainerTemplate::Create(manager, "template");
        // ASSERT_NE returns without a value and does not compile in a function that returns a
        // pointer, so a failure is recorded here and the pointer is handed on.
        EXPECT_NE(made, nullptr);
        return made;
    }
};

TEST_F(ContainerTest, ContainerMakesATemplateOfItsNameThatOutlivesIt) {
    FbxContainer* bridge = FbxContainer::Create(manager, "Bridge");
    ASSERT_NE(bridge, nullptr);
    FbxContainerTemplate* made = bridge->Template();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->NameText(), "Bridge");
    EXPECT_EQ(made->OwningManager(), manager);
    using C = FbxContainer::Prop;
    for (C p : {C::kTemplateName, C::kTemplatePath, C::kTemplateVersion, C::kViewName}) {
        EXPECT_STREQ(bridge->Property(p).GetString().Text(), "");
    }
    EXPECT_STREQ(bridge->Property(C::kViewName).NameText(), "viewName");
    using T = FbxContainerTemplate::Prop;
    EXPECT_STREQ(made->Property(T::kContainerTemplatePackageName).NameText(),
                 "containerTemplatePackageName");
    EXPECT_EQ(made->Document(), nullptr);
    EXPECT_EQ(made->ExtendsPathCount(), 0);

    // Counted once the template exists, so a drop of exactly one shows that disposing the
    // container left the template in place.
    const int objects = manager->CountObjects();
    bridge->Dispose();
    EXPECT_EQ(manager->CountObjects(), objects - 1);
    EXPECT_STREQ(made->NameText(), "Bridge") << "the template lives on";

    // The other way round, the container forgets a destroyed template.
    FbxContainer* deck = FbxContainer::Create(manager, "Deck");
    ASSERT_NE(deck->Template(), nullptr);
    deck->Template()->Dispose();
    EXPECT_EQ(deck->Template(), nullptr);
    EXPECT_EQ(FbxContainer::CreateIn(nullptr, "none"), nullptr);
}

TEST_F(ContainerTest, TemplateFilesYieldTheNamesOfTheTemplatesTheyExtend) {
    // A parsed file leaves a document even when it yields no names, while one that is not XML or
    // is missing leaves none. An extends entry without its attribute still adds an entry, with
    // empty text.
    const struct {
        const char* file;
        std::vector<std::string> names;
        bool document;
    } cases[] = {
        {"handmade_two_templates.xml", {"A", "B"}, true},
        {"handmade_extends_without_attribute.xml", {"", "D"}, true},
        {"handmade_singular_root.xml", {}, true},
        {"handmade_not_xml.xml", {}, false},
        {"missing.xml", {}, false},
        // The external DTD would give the attribute a default if it were read.
        {"handmade_external_dtd.xml", {""}, true},
    };
    FbxContainerTemplate* made = MakeTemplate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Reading appends, so each case gets a fresh list. The template is shared, so the rows
        // that expect no document also show that the one from an earlier row has been dropped.
        NameList names;
        made->ReadTemplateFile(Templates(), c.file, names.list);
        EXPECT_EQ(names.Texts(), c.names);
        EXPECT_EQ(made->Document() != nullptr, c.document);
        EXPECT_EQ(made->ExtendsPathCount(), 0) << "the template's own list is not filled";
    }
}

TEST_F(ContainerTest, ReadingAgainReplacesTheDocumentAndAppendsToTheList) {
    FbxContainerTemplate* made = MakeTemplate();
    NameList names;
    made->ReadTemplateFile(Templates(), "handmade_two_templates.xml", names.list);
    xmlDoc* first = made->Document();
    ASSERT_NE(first, nullptr);
    made->ReadTemplateFile(Templates(), "handmade_extends_without_attribute.xml", names.list);
    // The new document is checked for presence alone, since the allocator may hand out the old
    // address again.
    EXPECT_NE(made->Document(), nullptr);
    EXPECT_EQ(names.Texts(), (std::vector<std::string>{"A", "B", "", "D"}));
    // A failed read leaves no document behind.
    made->ReadTemplateFile(Templates(), "missing.xml", names.list);
    EXPECT_EQ(made->Document(), nullptr);
    EXPECT_EQ(names.list.Count(), 4);
}

TEST_F(ContainerTest, NamesThatLeaveTheAllowedFolderOpenNothing) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string inside = std::string(Templates()) + "/handmade_two_templates.xml";
    // A good template file sits beside the allowed folder, so that a name
    // that reached it would show.
    (void)folder.WriteFile("allowed.txt", "");
    const std::string allowed = folder / "sub";
    ASSERT_TRUE(std::filesystem::create_directory(allowed));
    (void)folder.WriteFile("outside.xml", testing::ScratchFolder::ReadFile(inside));
    // The names cover parent steps with both kinds of slash, absolute paths, network shares, drive
    // prefixes, Windows device names with and without an extension, and empty and null names.
    // There is no platform switch, so they must be refused on every system.
    const char* hostile[] = {
        "../outside.xml",
        "sub/../../outside.xml",
        "..\\outside.xml",
        inside.c_str(),
        "/etc/passwd",
        "\\\\server\\share\\t.xml",
        "//server/share/t.xml",
        "C:\\t.xml",
        "C:t.xml",
        "CON",
        "nul.xml",
        "com1.xml",
        "",
        nullptr,
    };
    // One template and one list serve all the names, so anything a refused name left in the list
    // would still show in the final comparison.
    FbxContainerTemplate* made = MakeTemplate();
    NameList names;
    for (const char* name : hostile) {
        SCOPED_TRACE(name != nullptr ? name : "null");
        made->ReadTemplateFile(allowed.c_str(), name, names.list);
        EXPECT_EQ(made->Document(), nullptr);
        EXPECT_EQ(names.list.Count(), 0);
    }
    // Without an allowed folder nothing is opened either.
    made->ReadTemplateFile(nullptr, "handmade_two_templates.xml", names.list);
    made->ReadTemplateFile("", "handmade_two_templates.xml", names.list);
    EXPECT_EQ(names.list.Count(), 0);
    // The same file under the allowed folder is read.
    (void)folder.WriteFile("sub/inside.xml", testing::ScratchFolder::ReadFile(inside));
    // This read succeeds with the same folder and content, which shows that the refusals above
    // came from the names and not from a bad setup.
    made->ReadTemplateFile(allowed.c_str(), "inside.xml", names.list);
    EXPECT_EQ(names.Texts(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ContainerTest, OwnExtendsList) {
    FbxContainerTemplate* made = MakeTemplate();
    made->AppendExtendsPath("base/frame");
    // A null path is not skipped but stored as an empty text, so the count becomes 2.
    made->AppendExtendsPath(nullptr);
    ASSERT_EQ(made->ExtendsPathCount(), 2);
    EXPECT_STREQ(made->ExtendsPathAt(0), "base/frame");
    EXPECT_STREQ(made->ExtendsPathAt(1), "");
    made->ClearExtendsPaths();
    EXPECT_EQ(made->ExtendsPathCount(), 0);
    made->AppendExtendsPath("kept until teardown");
}

}  // namespace
}  // namespace rezida
