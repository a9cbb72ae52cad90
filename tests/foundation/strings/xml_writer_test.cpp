/*
 * Builds documents through FbxXmlWriter and judges them by the saved bytes, by reading the file
 * back with FbxXmlUtil, or by the live libxml2 tree. Calls follow the nesting: BeginElement opens
 * an element, attributes, text and children go into the open one, and EndElement closes it. A
 * building step that fails is remembered in IsOk and makes later steps and the save fail too,
 * whereas a failed save leaves the writer usable.
 */
#include "foundation/strings/xml_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/xml_util.h"
#include "support/counting_hooks.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using testing::ScratchFolder;

using WriterHolder = std::unique_ptr<FbxXmlWriter, decltype(&FbxXmlWriter::Destroy)>;

// The holder calls Destroy at the end of a scope. Create may give null, in which case the holder
// is empty and Destroy is not called.
WriterHolder MakeWriter() { return WriterHolder(FbxXmlWriter::Create(), &FbxXmlWriter::Destroy); }

// Copies the text before the libxml2 buffer is freed; a node without content gives an empty
// string.
std::string ContentOf(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

TEST(XmlWriter, SavedDocumentReadsBackTheSame) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder / "saved.xml";
    {
        // The writer is gone before the file is read, so what follows rests on the saved file
        // alone.
        WriterHolder writer = MakeWriter();
        ASSERT_NE(writer, nullptr);
        EXPECT_TRUE(writer->BeginElement("xliff"));
        EXPECT_TRUE(writer->SetAttribute("version", "1.2"));
        EXPECT_TRUE(writer->BeginElement("file"));
        EXPECT_TRUE(writer->SetAttribute("quote", "say \"a\" & 'b' <c>"));
        EXPECT_TRUE(writer->TextElement("source", "Tom & Jerry <3> \xC3\xA9t\xC3\xA9"));
        EXPECT_TRUE(writer->TextElement("empty", nullptr));
        // Each TextElement has closed itself again, so this text lands in file, behind its two
        // children.
        EXPECT_TRUE(writer->AddText("tail & text"));
        EXPECT_TRUE(writer->EndElement());
        EXPECT_TRUE(writer->TextElement("note", "after"));
        EXPECT_TRUE(writer->EndElement());
        EXPECT_TRUE(writer->IsOk());
        EXPECT_TRUE(writer->SaveFile(path.c_str()));
    }
    const std::string saved = ScratchFolder::ReadFile(path);
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // file begins.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff", 0), 0u) << saved;
    EXPECT_NE(saved.find("\n  <file"), std::string::npos) << "indented: " << saved;
    EXPECT_NE(saved.find("Tom &amp; Jerry &lt;3&gt;"), std::string::npos) << saved;

    xmlNode* root = FbxXmlUtil::ReadFileRoot(path.c_str(), 0, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(FbxXmlUtil::NameIs(root, "xliff"));
    EXPECT_STREQ(FbxXmlUtil::AttributeText(root, "version", nullptr).Text(), "1.2");
    xmlNode* file = FbxXmlUtil::FirstChildNamed(root, "file");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(FbxXmlUtil::AttributeText(file, "quote", nullptr).Text(), "say \"a\" & 'b' <c>");
    EXPECT_EQ(ContentOf(FbxXmlUtil::FirstChildNamed(file, "source")),
              "Tom & Jerry <3> \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ContentOf(FbxXmlUtil::FirstChildNamed(file, "empty")), "");
    // The content of file also takes in that of its source child, hence a search instead of an
    // exact comparison.
    EXPECT_NE(ContentOf(file).find("tail & text"), std::string::npos);
    EXPECT_EQ(ContentOf(FbxXmlUtil::FirstChildNamed(root, "note")), "after");
    FbxXmlUtil::FreeDocumentOf(root);
}

TEST(XmlWriter, TheFirstElementBecomesTheRootAndLaterOnesGoUnderIt) {
    WriterHolder writer = MakeWriter();
    ASSERT_NE(writer, nullptr);
    // TextElement leaves nothing open, yet a and b still go under root, because a document that
    // has a root takes no second one.
    EXPECT_TRUE(writer->TextElement("root", "r"));
    EXPECT_TRUE(writer->TextElement("a", "1"));
    EXPECT_TRUE(writer->BeginElement("b"));
    EXPECT_TRUE(writer->TextElement("c", "2"));
    // b is still open here; the tree can be inspected without closing it.
    xmlNode* root = xmlDocGetRootElement(writer->Document());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(FbxXmlUtil::NameIs(root, "root"));
    EXPECT_NE(FbxXmlUtil::FirstChildNamed(root, "a"), nullptr);
    xmlNode* b = FbxXmlUtil::FirstChildNamed(root, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(FbxXmlUtil::FirstChildNamed(b, "c"), nullptr);
}

TEST(XmlWriter, SetRootTakesANodeOnlyWhileThereIsNoRoot) {
    WriterHolder writer = MakeWriter();
    ASSERT_NE(writer, nullptr);
    xmlNode* mine = xmlNewDocNode(writer->Document(), nullptr,
                                  reinterpret_cast<const xmlChar*>("mine"), nullptr);
    // From here the document owns the node, so the test does not free it.
    ASSERT_TRUE(writer->SetRoot(mine));
    EXPECT_EQ(xmlDocGetRootElement(writer->Document()), mine);
    EXPECT_TRUE(writer->BeginElement("inner"));
    EXPECT_NE(FbxXmlUtil::FirstChildNamed(mine, "inner"), nullptr);

    xmlNode* other = xmlNewDocNode(writer->Document(), nullptr,
                                   reinterpret_cast<const xmlChar*>("other"), nullptr);
    // The call reports true even though the node is not taken, so only the root itself shows what
    // happened.
    EXPECT_TRUE(writer->SetRoot(other));
    EXPECT_EQ(xmlDocGetRootElement(writer->Document()), mine);
    xmlFreeNode(other);  // refused, so still the caller's
}

TEST(XmlWriter, AFailedStepStopsEveryLaterStepAndTheSave) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    struct Case {
        const char* name;
        bool (*misstep)(FbxXmlWriter&);
    };
    const Case cases[] = {
        {"one EndElement too many",
         [](FbxXmlWriter& w) { return w.BeginElement("a") && w.EndElement() && w.EndElement(); }},
        {"attribute with nothing open", [](FbxXmlWriter& w) {
             // TextElement has already closed a, which leaves no open element to carry the
             // attribute.
             return w.TextElement("a", "x") && w.SetAttribute("k", "v");
         }},
        {"text with nothing open", [](FbxXmlWriter& w) { return w.AddText("x"); }},
        {"element without a name", [](FbxXmlWriter& w) { return w.BeginElement(nullptr); }},
    };
    for (const Case& c : cases) {
        // A failure is permanent for its writer, so each case needs a fresh one.
        WriterHolder writer = MakeWriter();
        ASSERT_NE(writer, nullptr);
        EXPECT_FALSE(c.misstep(*writer)) << c.name;
        EXPECT_FALSE(writer->IsOk()) << c.name;
        EXPECT_FALSE(writer->BeginElement("late")) << c.name;
        EXPECT_FALSE(writer->EndElement()) << c.name;
        const std::string path = folder / "never.xml";
        EXPECT_FALSE(writer->SaveFile(path.c_str())) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

TEST(XmlWriter, SavingWithoutAnElementOrToAnUnwritablePathFails) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    WriterHolder writer = MakeWriter();
    ASSERT_NE(writer, nullptr);
    const std::string path = folder / "empty.xml";
    EXPECT_FALSE(writer->SaveFile(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Saving too early is not a misstep: the same writer goes on to build an element and save it.
    EXPECT_TRUE(writer->IsOk());

    EXPECT_TRUE(writer->BeginElement("a"));
    EXPECT_FALSE(writer->SaveFile((folder / "missing/a.xml").c_str()));
    EXPECT_FALSE(writer->SaveFile(nullptr));
    // Succeeds although a was never ended and two saves have just failed.
    EXPECT_TRUE(writer->SaveFile(path.c_str()));
}

TEST(XmlWriter, FailedAllocationsEndCleanly) {
    ForEachFailedAllocation([] {
        WriterHolder writer = MakeWriter();
        if (writer == nullptr) return;
        bool ok = writer->BeginElement("a");
        // The call stands before ok so that it is made in every round, even after a failure. ok
        // turns false with the first refused step and stays false, which is what IsOk has to
        // report.
        for (int i = 0; i < 20; ++i) ok = writer->BeginElement("b") && ok;
        EXPECT_EQ(ok, writer->IsOk());
    });
}

}  // namespace
}  // namespace rezida
