/*
 * Checks how FbxXmlUtil parses, searches, reads and walks XML held in strings and scratch files. A
 * successful parse returns the root element, which a Document usually takes over, so nodes found
 * below it are usable only until that Document leaves scope. RecordElement and WalkLog turn a walk
 * into a list of names that can be compared. The XmlUntrustedInput fixture builds documents that
 * refer to a marker text and to a local listener, and its tests look for traces of either after a
 * parse. loaderDuringParse carries the process's entity loader out of a SAX callback into the last
 * test.
 */
#include "foundation/strings/xml_util.h"

#include <gtest/gtest.h>
#include <libxml/SAX2.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/system.h"

namespace rezida {
namespace {

using testing::LoopbackListener;
using testing::ScratchFolder;

// Frees the document of a root element at the end of a scope.
class Document {
public:
    // Takes ownership of the whole tree, not just the root element. A failed parse may put null
    // here, because the tests check Root() only after construction; the destructor then hands that
    // null to FreeDocumentOf.
    explicit Document(xmlNode* root) : root_(root) {}
    ~Document() { FbxXmlUtil::FreeDocumentOf(root_); }
    // A copy would free the same tree a second time.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    xmlNode* Root() const { return root_; }

    // The whole document as libxml2 writes it, entities expanded where their
    // content is known: whatever the parser took in shows up here.
    std::string Dump() const {
        // Without a tree the dump is empty, so a search for a marker in it finds nothing.
        if (root_ == nullptr) return {};
        xmlChar* bytes = nullptr;
        int size = 0;
        // libxml2 allocates the buffer and reports its length in bytes; the string copies that
        // many bytes before xmlFree gives the buffer back.
        xmlDocDumpMemory(root_->doc, &bytes, &size);
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        xmlFree(bytes);
        // The dump writes an entity reference that is still in the tree as a reference, while
        // xmlNodeGetContent follows it to its content. Appending both lets one search cover either
        // form.
        xmlChar* content = xmlNodeGetContent(root_);
        if (content != nullptr) {
            text += reinterpret_cast<const char*>(content);
            xmlFree(content);
        }
        return text;
    }

private:
    xmlNode* root_;
};

// The text ahead of shader makes the root's first child a text node, so a lookup has to step over
// it. Int to Comma feed the number readers and B1 to B8 the bool reader. Each value holds one
// edge, such as the leading blank in Neg, the letters behind the digits in Tail, or the eleven
// digits of Big and Small, which do not fit an int.
constexpr const char* kAttributes = R"(<root>
  text before
  <shader name="lambert" Int="42" Neg=" -7" Tail="12abc" Big="99999999999" Small="-99999999999"
          NotInt="x1" Float="0.5" NotFloat="abc" Comma="2,5"
          B1="Yes" B2="DISABLED" B3="1" B4="on" B5="False" B6="ENABLED" B7="no" B8="off"/>
  <child/>
</root>)";

// Names match by exact case, and a null node matches no name and has no children, so lookups can
// be chained without a check in between.
TEST(XmlUtil, FindsChildElementsByName) {
    const Document doc(FbxXmlUtil::ReadTextRoot(kAttributes, 0, nullptr));
    xmlNode* root = doc.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(FbxXmlUtil::NameIs(root, "root"));
    EXPECT_FALSE(FbxXmlUtil::NameIs(root, "Root"));
    EXPECT_FALSE(FbxXmlUtil::NameIs(nullptr, "root"));

    xmlNode* shader = FbxXmlUtil::FirstChildNamed(root, "shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(FbxXmlUtil::NameIs(shader, "shader"));
    EXPECT_TRUE(FbxXmlUtil::NameIs(FbxXmlUtil::FirstChildNamed(root, "child"), "child"));
    // The text node before the first element has a name ("text") but is no element.
    EXPECT_EQ(FbxXmlUtil::FirstChildNamed(root, "text"), nullptr);
    EXPECT_EQ(FbxXmlUtil::FirstChildNamed(root, "missing"), nullptr);
    // The node itself is tried before its children: root answers to its own name, and shader is
    // found one level down.
    EXPECT_EQ(FbxXmlUtil::SelfOrChildNamed(root, "root"), root);
    EXPECT_EQ(FbxXmlUtil::SelfOrChildNamed(root, "shader"), shader);
    // The element called child is a sibling of shader, not below it, so the search must not reach
    // it.
    EXPECT_EQ(FbxXmlUtil::SelfOrChildNamed(shader, "child"), nullptr);
    EXPECT_EQ(FbxXmlUtil::SelfOrChildNamed(nullptr, "root"), nullptr);
}

// The caller's default comes back when the node is null, the attribute is absent or its value does
// not start with a number. A value that only ends badly still counts as far as it can be read.
TEST(XmlUtil, ReadsAttributesWithDefaults) {
    const Document doc(FbxXmlUtil::ReadTextRoot(kAttributes, 0, nullptr));
    ASSERT_NE(doc.Root(), nullptr);
    xmlNode* shader = FbxXmlUtil::FirstChildNamed(doc.Root(), "shader");
    ASSERT_NE(shader, nullptr);

    EXPECT_TRUE(FbxXmlUtil::HasAttribute(shader, "name"));
    EXPECT_FALSE(FbxXmlUtil::HasAttribute(shader, "Name"));
    EXPECT_STREQ(FbxXmlUtil::AttributeText(shader, "name", "x").Text(), "lambert");
    EXPECT_STREQ(FbxXmlUtil::AttributeText(shader, "absent", "fallback").Text(), "fallback");
    // A null default still gives a readable empty text, so callers can use Text() without a null
    // check.
    EXPECT_STREQ(FbxXmlUtil::AttributeText(shader, "absent", nullptr).Text(), "");
    EXPECT_STREQ(FbxXmlUtil::AttributeText(nullptr, "name", "none").Text(), "none");
    EXPECT_STREQ(FbxXmlUtil::NodeText(nullptr).Text(), "");
    EXPECT_STREQ(FbxXmlUtil::NodeText(shader).Text(), "");
    // The text of nested elements is joined in document order with its blanks kept: "one " + "two"
    // + " three".
    const Document text(FbxXmlUtil::ReadTextRoot("<a>one <b>two</b> three</a>", 0, nullptr));
    EXPECT_STREQ(FbxXmlUtil::NodeText(text.Root()).Text(), "one two three");

    struct IntCase {
        const char* name;
        int expected;
    };
    // Reading stops at the first character that cannot belong to the number, so "12abc" gives 12,
    // while "x1" has no digits in front and gives the default 5. 99999999999 lies above INT_MAX
    // and is held at that limit instead of wrapping; the negative one is held at INT_MIN.
    for (const IntCase& c : {IntCase{"Int", 42}, IntCase{"Neg", -7}, IntCase{"Tail", 12},
                             IntCase{"Big", INT_MAX}, IntCase{"Small", INT_MIN},
                             IntCase{"NotInt", 5}, IntCase{"absent", 5}})
        EXPECT_EQ(FbxXmlUtil::AttributeInt(shader, c.name, 5), c.expected) << c.name;

    EXPECT_EQ(FbxXmlUtil::AttributeFloat(shader, "Float", 9.0f), 0.5f);
    EXPECT_EQ(FbxXmlUtil::AttributeFloat(shader, "NotFloat", 9.0f), 9.0f);
    // The comma ends the number, so "2,5" gives 2, neither 2.5 nor the default 9.
    EXPECT_EQ(FbxXmlUtil::AttributeFloat(shader, "Comma", 9.0f), 2.0f);
    EXPECT_EQ(FbxXmlUtil::AttributeFloat(shader, "absent", 9.0f), 9.0f);

    // Each attribute is read with both defaults, because a single default cannot tell a recognised
    // word from a value that merely fell back to it.
    struct BoolCase {
        const char* name;
        bool withFalse;  // the result when the default is false
        bool withTrue;   // the result when the default is true
    };
    // Yes, on and ENABLED read as true, and no, off, False and DISABLED as false, whatever the
    // default. B3 holds "1", which is not a recognised word, so its result follows the default
    // just as the absent attribute does.
    for (const BoolCase& c :
         {BoolCase{"B1", true, true}, BoolCase{"B2", false, false}, BoolCase{"B3", false, true},
          BoolCase{"B4", true, true}, BoolCase{"B5", false, false}, BoolCase{"B6", true, true},
          BoolCase{"B7", false, false}, BoolCase{"B8", false, false},
          BoolCase{"absent", false, true}}) {
        EXPECT_EQ(FbxXmlUtil::AttributeBool(shader, c.name, false), c.withFalse) << c.name;
        EXPECT_EQ(FbxXmlUtil::AttributeBool(shader, c.name, true), c.withTrue) << c.name;
    }

    // Setting replaces an attribute that exists and adds one that does not. The value is plain
    // text: "a<b" goes in unescaped and reads back unchanged.
    EXPECT_TRUE(FbxXmlUtil::SetAttribute(shader, "name", "phong"));
    EXPECT_TRUE(FbxXmlUtil::SetAttribute(shader, "added", "a<b"));
    EXPECT_STREQ(FbxXmlUtil::AttributeText(shader, "name", nullptr).Text(), "phong");
    EXPECT_STREQ(FbxXmlUtil::AttributeText(shader, "added", nullptr).Text(), "a<b");
    EXPECT_FALSE(FbxXmlUtil::SetAttribute(nullptr, "name", "x"));
    EXPECT_FALSE(FbxXmlUtil::SetAttribute(shader, nullptr, "x"));
}

// Shared between a test and RecordElement through the walk's userData pointer. elements lists
// names in visiting order, and skip names the element whose children are to be refused.
struct WalkLog {
    std::vector<std::string> elements;
    std::string skip;
};

// The result tells Walk whether to go into the node's children. Entity references are logged along
// with elements, so that a test can see where a walk met one; other nodes, such as text, pass
// without a trace.
bool RecordElement(xmlNode* node, void* userData) {
    auto* log = static_cast<WalkLog*>(userData);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ENTITY_REF_NODE) return true;
    log->elements.emplace_back(reinterpret_cast<const char*>(node->name));
    // The name is already logged at this point, so a refused element still appears in the list and
    // only what lies below it is left out.
    return log->skip != log->elements.back();
}

TEST(XmlUtil, WalksDepthFirstAndSkipsOnlyTheRefusedChildren) {
    const Document doc(
        FbxXmlUtil::ReadTextRoot("<a><b><c/><d><g/></d></b><e><f/></e></a>", 0, nullptr));
    ASSERT_NE(doc.Root(), nullptr);
    struct Case {
        const char* skip;
        std::vector<std::string> expected;
    };
    // Refusing b drops c, d and g, but the walk carries on with b's sibling e and gives a, b, e,
    // f. Refusing the start node a leaves a alone.
    for (const Case& c : {Case{"", {"a", "b", "c", "d", "g", "e", "f"}},
                          Case{"b", {"a", "b", "e", "f"}}, Case{"d", {"a", "b", "c", "d", "e", "f"}},
                          Case{"a", {"a"}}}) {
        WalkLog log{{}, c.skip};
        FbxXmlUtil::Walk(doc.Root(), RecordElement, &log);
        EXPECT_EQ(log.elements, c.expected) << "skipping " << c.skip;
    }
    // A walk from an inner node stays inside it.
    WalkLog log;
    // b has a following sibling e, which a walk that climbed past its start node would log too.
    FbxXmlUtil::Walk(FbxXmlUtil::FirstChildNamed(doc.Root(), "b"), RecordElement, &log);
    EXPECT_EQ(log.elements, (std::vector<std::string>{"b", "c", "d", "g"}));
    // A null node or a null callback only has to return quietly; the log is not compared again.
    FbxXmlUtil::Walk(nullptr, RecordElement, &log);
    FbxXmlUtil::Walk(doc.Root(), nullptr, &log);
}

TEST(XmlUtil, WalkDoesNotEnterEntityContent) {
    // The content hangs off the declaration, shared by every reference.
    const Document doc(FbxXmlUtil::ReadTextRoot(
        "<!DOCTYPE r [<!ENTITY e \"<x/><x/>\">]><r><y/>&e;&e;</r>", 0, nullptr));
    ASSERT_NE(doc.Root(), nullptr);
    WalkLog log;
    FbxXmlUtil::Walk(doc.Root(), RecordElement, &log);
    // Each of the two references is logged once as e, and the x elements they share are never
    // visited.
    EXPECT_EQ(log.elements, (std::vector<std::string>{"r", "y", "e", "e"}));
}

TEST(XmlUtil, ReadsAFileAndReportsOneThatCannotBeRead) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string good = folder.WriteFile("good.xml", "<?xml version=\"1.0\"?>\n<a><b/></a>");
    // The b element is never closed, so this file exists but is not well-formed.
    const std::string broken = folder.WriteFile("broken.xml", "<a><b></a>");
    const std::string missing = folder / "missing.xml";
    {
        ::testing::internal::CaptureStdout();
        const Document doc(FbxXmlUtil::ReadFileRoot(good.c_str(), 0, nullptr));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(doc.Root(), nullptr);
        EXPECT_TRUE(FbxXmlUtil::NameIs(doc.Root(), "a"));
        EXPECT_NE(FbxXmlUtil::FirstChildNamed(doc.Root(), "b"), nullptr);
    }
    // Three ways to fail: content that does not parse, a path with no file, and a path that is a
    // folder.
    for (const std::string& path : {broken, missing, folder.Path()}) {
        ::testing::internal::CaptureStdout();
        // The option silences libxml2's own messages, while the helper's single line still has to
        // appear on stdout.
        EXPECT_EQ(FbxXmlUtil::ReadFileRoot(path.c_str(), XML_PARSE_NOERROR, nullptr), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Cannot read file " + path + "\n");
        // The quiet read says nothing, and keeps the parser quiet too.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // No quiet option is passed here, so the silence has to come from the function itself.
        EXPECT_EQ(FbxXmlUtil::ReadFileRootQuietly(path.c_str(), 0, nullptr), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
    {
        const Document doc(FbxXmlUtil::ReadFileRootQuietly(good.c_str(), 0, nullptr));
        ASSERT_NE(doc.Root(), nullptr);
        EXPECT_TRUE(FbxXmlUtil::NameIs(doc.Root(), "a"));
    }
    EXPECT_EQ(FbxXmlUtil::ReadTextRoot("<a>", XML_PARSE_NOERROR, nullptr), nullptr);
    EXPECT_EQ(FbxXmlUtil::ReadTextRoot(nullptr, 0, nullptr), nullptr);
}

TEST(XmlUtil, ReportErrorWritesOneLineWithClassicNumbers) {
    // A later setlocale call may overwrite the string this pointer refers to, so the name is
    // copied before the locale changes.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved != nullptr ? saved : "C";
    // The locale may not be installed, or may not use a comma. Only when both hold does the 2.5
    // below prove that the output ignores the process's locale.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                       std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    // Long enough to show that a message of 5,000 characters is not cut.
    const std::string longWord(5000, 'w');
    ::testing::internal::CaptureStdout();
    FbxXmlUtil::ReportError("line %d of %s: %.1f", 3, "a.xml", 2.5);
    FbxXmlUtil::ReportError("%s", longWord.c_str());
    FbxXmlUtil::ReportError(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error: line 3 of a.xml: 2.5\nError: " + longWord + "\nError: \n");
    // The locale belongs to the whole process, and GTEST_SKIP returns from the test, so it has to
    // be put back first.
    std::setlocale(LC_NUMERIC, restore.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a comma decimal separator installed";
}

TEST(XmlUtil, ParsesThroughTheCallersContext) {
    xmlParserCtxt* context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    {
        const Document doc(FbxXmlUtil::ReadTextRoot("<a/>", 0, context));
        ASSERT_NE(doc.Root(), nullptr);
        EXPECT_TRUE(FbxXmlUtil::NameIs(doc.Root(), "a"));
    }
    ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const std::string path = folder.WriteFile("b.xml", "<b/>");
    {
        const Document doc(FbxXmlUtil::ReadFileRoot(path.c_str(), 0, context));
        ASSERT_NE(doc.Root(), nullptr);
        EXPECT_TRUE(FbxXmlUtil::NameIs(doc.Root(), "b"));
    }
    // The helpers leave a context they are given to its owner. It therefore serves both the text
    // and the file parse, and is freed once, here.
    xmlFreeParserCtxt(context);
}

// Releasing the globals must not be final: the next parse has to work without any set-up by the
// caller.
TEST(XmlUtil, ParsingWorksAgainAfterTheGlobalsAreReleased) {
    FbxXmlUtil::ReleaseParserGlobals();
    const Document doc(FbxXmlUtil::ReadTextRoot("<a x=\"1\"/>", 0, nullptr));
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(FbxXmlUtil::AttributeInt(doc.Root(), "x", 0), 1);
}

// Documents that pull in other files or network resources, each with the
// options that would make a careless parser fetch them.
class XmlUntrustedInput : public ::testing::Test {
protected:
    // Asks for entity substitution, external DTDs, default attributes, validation and XInclude all
    // at once. XML_PARSE_RECOVER matters to the check as well, since it lets a tree survive errors
    // and so leaves something to inspect.
    static constexpr int kEveryLoadingOption =
        XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID |
        XML_PARSE_XINCLUDE | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
        XML_PARSE_RECOVER;

    // The two files are written first because the documents embed their paths. A failed assertion
    // here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(folder_.Ready());
        ASSERT_TRUE(listener_.Ready());
        secret_ = folder_.WriteFile("secret.txt", "TOPSECRET");
        // Gives two separate signs of having been read: the text behind the leak entity, and a
        // default attribute named leaked on r.
        definitions_ = folder_.WriteFile(
            "definitions.dtd",
            "<!ENTITY leak \"TOPSECRET\">\n<!ATTLIST r leaked CDATA \"TOPSECRET\">\n");
        // The first five documents refer to files on disk and the last two to the listener. They
        // hold only paths and URLs, never the marker text, so a marker in the dump must have come
        // from one of the files.
        documents_ = {
            // An external general entity, as a file URL and as a plain path.
            "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret_ + "\">]><r>&e;</r>",
            "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret_ + "\">]><r>&e;</r>",
            // An external parameter entity that declares an entity and a default attribute.
            "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + definitions_ + "\"> %p;]><r>&leak;</r>",
            // An external DTD subset.
            "<!DOCTYPE r SYSTEM \"" + definitions_ + "\"><r>&leak;</r>",
            // An XInclude of the secret file.
            "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secret_ +
                "\" parse=\"text\"/></r>",
            // A DTD and an entity on the network.
            "<!DOCTYPE r SYSTEM \"" + listener_.Url("r.dtd") + "\"><r/>",
            "<!DOCTYPE r [<!ENTITY n SYSTEM \"" + listener_.Url("n.xml") + "\">]><r>&n;</r>",
        };
    }

    // Takes ownership of root, which may be null if the parse gave no tree. The three checks cover
    // content, defaulted attributes and network contact; source is printed to tell which document
    // failed.
    void ExpectNothingFetched(xmlNode* root, const std::string& source) {
        const Document doc(root);
        EXPECT_EQ(doc.Dump().find("TOPSECRET"), std::string::npos) << source;
        EXPECT_FALSE(FbxXmlUtil::HasAttribute(root, "leaked")) << source;
        EXPECT_FALSE(listener_.WasContacted()) << source;
    }

    ScratchFolder folder_;
    LoopbackListener listener_;
    std::string secret_;
    std::string definitions_;
    std::vector<std::string> documents_;
};

TEST_F(XmlUntrustedInput, TextsReadNoOtherFileAndNoNetwork) {
    // The loader is one setting for the whole process, so it is compared before and after to show
    // that the parses left it as it was.
    const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    for (const std::string& text : documents_) {
        ExpectNothingFetched(FbxXmlUtil::ReadTextRoot(text.c_str(), kEveryLoadingOption, nullptr),
                             text);
    }
    EXPECT_EQ(xmlGetExternalEntityLoader(), loader);
}

TEST_F(XmlUntrustedInput, FilesReadNoOtherFileAndNoNetwork) {
    const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        // The text goes to disk first, so the parser must open this one file and still none of
        // those it refers to.
        const std::string path =
            folder_.WriteFile("document" + std::to_string(i) + ".xml", documents_[i]);
        ExpectNothingFetched(FbxXmlUtil::ReadFileRoot(path.c_str(), kEveryLoadingOption, nullptr),
                             documents_[i]);
    }
    EXPECT_EQ(xmlGetExternalEntityLoader(), loader);
}

TEST_F(XmlUntrustedInput, ACallersContextSetUpToLoadEverythingLoadsNothing) {
    xmlParserCtxt* context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    // The loading options are set on the context and passed to the call too, so neither way of
    // asking may take effect.
    xmlCtxtUseOptions(context, kEveryLoadingOption);
    for (const std::string& text : documents_) {
        ExpectNothingFetched(
            FbxXmlUtil::ReadTextRoot(text.c_str(), kEveryLoadingOption, context), text);
    }
    xmlFreeParserCtxt(context);
}

// The process's entity loader, as the program's other threads see it while
// our parser runs.
xmlExternalEntityLoader loaderDuringParse = nullptr;

// Takes the place of libxml2's own start-element handler and must pass every argument on to it,
// since that handler builds the tree; without the call the parse would yield no root.
void ObserveLoader(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                   int namespaceCount, const xmlChar** namespaces, int attributeCount,
                   int defaultedCount, const xmlChar** attributes) {
    loaderDuringParse = xmlGetExternalEntityLoader();
    xmlSAX2StartElementNs(context, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

// libxml2 keeps one entity loader for the whole process: a parse of ours
// never replaces it, not even for its own length (another thread's parse
// would lose its loader meanwhile).
TEST(XmlUtil, TheProcessWideEntityLoaderIsNeverSwapped) {
    const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    xmlParserCtxt* context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    context->sax->startElementNs = ObserveLoader;
    // Cleared so that a handler that never ran cannot pass on a value left from before.
    loaderDuringParse = nullptr;
    xmlNode* root = FbxXmlUtil::ReadTextRoot("<r><c/></r>", 0, context);
    ASSERT_NE(root, nullptr);
    FbxXmlUtil::FreeDocumentOf(root);
    xmlFreeParserCtxt(context);
    EXPECT_EQ(loaderDuringParse, loader);
}

}  // namespace
}  // namespace rezida
