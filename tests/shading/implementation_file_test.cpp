/*
 * Checks how an XML file becomes a shader implementation: its languages, constants, binding tables
 * and operators. LoadImplementationFile takes a path, reads the file, tests the result against a
 * filter and connects it to an object. FindShaderImplementation starts from the object instead: it
 * looks among the connected implementations first, then resolves the file name in the object's
 * property against the model's folder and the project folders, and loads it. The tests write their
 * files to a scratch folder and check both the results and the printed errors.
 */
#include "shading/implementations/implementation_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "media_test_support.h"
#include "object/classes/class_info.h"
#include "object/objects/object_filter.h"
#include "object/objects/path_resolver.h"
#include "scene/documents/document.h"
#include "scene/documents/document_info.h"
#include "scene/documents/property_declare.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"
#include "shading/implementations/implementation.h"
#include "shading/implementations/implementation_path.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

using Kind = FbxBindingEntryKind;

// Every element kind the format knows, with the cases each handles.
constexpr const char* kFullFile = R"(<?xml version="1.0"?>
<!DOCTYPE implementation SYSTEM "implementation.dtd">
<implementation render="Shiny">
  <language name="HLSL" version="1.0"/>
  <language name="CGFX" version="1.5"/>
  <api name="GL" version="2.0"/>
  <root_bindings name="root"/>
  <unknown name="skipped"/>
  <constants>
    <float name="f" val="0.5"/>
    <float name="g" val="2.25"/>
    <integer name="g" val="7"/>
    <integer name="i" val="-3"/>
    <boolean name="yes" val="YES"/>
    <boolean name="one" val="1"/>
    <boolean name="off" val="off"/>
    <color name="c" valR="2.5" valG="-1" valB="0.25"/>
    <string name="s" val="text"/>
    <string name="empty"/>
  </constants>
  <bindings name="root" target="shader">
    <map_interface destination="diffuseMap" source="Maya|DiffuseTexture"/>
    <map_bindings destination="inner" source="other"/>
    <map_operator destination="scaled" source="op"/>
    <map_constant destination="skipped" source="f"/>
    <map_interface/>
    <desc val="present.fx|missing.fx" tag="effect"/>
  </bindings>
  <bindings name="other"/>
  <operator name="op" function="MultiplyOp">
    <map_interface destination="X" source="Maya|Color"/>
    <map_operator destination="Y" source="inner"/>
    <map_constant destination="Z" source="f"/>
    <desc val="skipped.fx"/>
  </operator>
</implementation>
)";

class ImplementationFileTest : public testing::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // Fatal, so no test runs without a folder to write to.
        ASSERT_TRUE(folder.Ready());
    }

    // An object in a document read from `modelFolder`, naming `file` in its
    // "ImplementationCGFX".
    FbxObject* MakeShaded(const std::string& modelFolder, const char* file) {
        // The folder is known only through the document's source URL. The file model.fbx itself is
        // not written, so the lookup must work from the path alone.
        FbxDocument* document = FbxDocument::Create(manager, "doc");
        (void)document->DocumentInfo()->srcDocumentUrl.SetString(
            FbxCharString((modelFolder + "/model.fbx").c_str()));
        FbxObject* object = FbxObject::CreateIn(document, "material");
        // Filled in by the declare call; the tests have no use for it.
        bool created = false;
        (void)FbxDeclareProperty(object, "KString", "ImplementationCGFX", created).SetString(file);
        return object;
    }

    // Counts implementations wherever they are, including ones connected to nothing, which a look
    // at the object's sources would miss.
    int ImplementationCount() const {
        return FbxClassInfo::InstanceCount(FbxImplementation::StaticClassId());
    }

    // Accepts a file by its language: CGFX passes and HLSL is refused, while the other three
    // fields match anything.
    const FbxImplementationFilter cgfx{"*", "*", "CGFX", "*"};
    testing::ScratchFolder folder;
};

// An unknown name gives a reference that is not usable, which the tests rely on to show that a
// constant was not made.
FbxPropertyRef ConstantOf(FbxImplementation* implementation, const char* name) {
    return implementation->ConstantsProperty().ChildByName(name);
}

TEST_F(ImplementationFileTest, EveryElementKind) {
    const std::string path = folder.WriteFile("shiny.xml", kFullFile);
    // Created empty because its existence is what counts; missing.fx is deliberately not written.
    const std::string present = folder.WriteFile("present.fx", "");
    FbxObject* object = FbxObject::Create(manager, "material");
    // The list of files in the "desc" element is looked up in the folder registered under this
    // name.
    ASSERT_TRUE(manager->PathResolver().AddFolder(FbxImplementationPath::kProjectName,
                                                  folder.Path().c_str(), ""));
    FbxImplementation* implementation = LoadImplementationFile(path.c_str(), cgfx, object);
    ASSERT_NE(implementation, nullptr);
    EXPECT_TRUE(object->RootProperty().HasSourceObject(implementation));

    // The "render" attribute gives both the object's name and the render name.
    EXPECT_STREQ(implementation->NameText(), "Shiny");
    EXPECT_STREQ(implementation->RenderName(), "Shiny");
    // The second "language" overwrites the first.
    EXPECT_STREQ(implementation->ShaderLanguageProperty().GetString().Text(), "CGFX");
    EXPECT_STREQ(implementation->ShaderLanguageVersionProperty().GetString().Text(), "1.5");
    EXPECT_STREQ(implementation->RenderApiProperty().GetString().Text(), "GL");
    EXPECT_STREQ(implementation->RenderApiVersionProperty().GetString().Text(), "2.0");

    // Constants, each of its type; a later one of an existing name writes
    // into the property that is there.
    EXPECT_FLOAT_EQ(ConstantOf(implementation, "f").GetFloat(), 0.5f);
    EXPECT_STREQ(ConstantOf(implementation, "f").ValueTypeOf().NameText(), "Float");
    // The float "g" came first, so the later integer element keeps the Float type and changes just
    // the value, from 2.25 to 7.
    EXPECT_STREQ(ConstantOf(implementation, "g").ValueTypeOf().NameText(), "Float");
    EXPECT_FLOAT_EQ(ConstantOf(implementation, "g").GetFloat(), 7.0f);
    EXPECT_EQ(ConstantOf(implementation, "i").GetInteger(), -3);
    EXPECT_TRUE(ConstantOf(implementation, "yes").GetBool());
    // Of the three spellings in the file, "YES" reads as true, while "1" and "off" read as false.
    EXPECT_FALSE(ConstantOf(implementation, "one").GetBool());
    EXPECT_FALSE(ConstantOf(implementation, "off").GetBool());
    const FbxVec3 color = ConstantOf(implementation, "c").GetVec3();
    // Colour channels are held within 0 and 1: 2.5 becomes 1, -1 becomes 0, and 0.25 stays.
    EXPECT_EQ(color.x(), 1.0);
    EXPECT_EQ(color.y(), 0.0);
    EXPECT_EQ(color.z(), 0.25);
    EXPECT_STREQ(ConstantOf(implementation, "s").GetString().Text(), "text");
    // A string without a value still makes its property.
    EXPECT_TRUE(ConstantOf(implementation, "empty").IsUsable());
    // The name appears on an unknown element and as a destination in the root table; neither may
    // create a constant.
    EXPECT_FALSE(ConstantOf(implementation, "skipped").IsUsable());

    FbxBindingTable* root = implementation->RootTable();
    // Found because the name in "root_bindings" matches the first "bindings" element.
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->TargetTypeProperty().GetString().Text(), "shader");
    struct Entry {
        const char* destination;
        const char* source;
        const char* sourceKind;
    };
    // Six child elements give four entries. The constant mapping is skipped in a table, and "desc"
    // fills the table's file list instead. The mapping without attributes still counts, as an
    // entry with empty names.
    const Entry expected[] = {
        {"diffuseMap", "Maya|DiffuseTexture", Kind::kProperty},
        {"inner", "other", Kind::kBindings},
        {"scaled", "op", Kind::kOperator},
        {"", "", Kind::kProperty},
    };
    // Fatal, because the loop below reads entries 0 to 3.
    ASSERT_EQ(root->EntryCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FbxBindingEntry* entry = root->EntryAt(i);
        EXPECT_STREQ(entry->Destination(), expected[i].destination);
        EXPECT_STREQ(entry->Source(), expected[i].source);
        // True asks for the kind of the source side, false for that of the destination, which is a
        // semantic in each of these rows.
        EXPECT_STREQ(entry->EntryKind(true), expected[i].sourceKind);
        EXPECT_STREQ(entry->EntryKind(false), Kind::kSemantic);
    }
    // The listed files resolved in the implementation's folder where they
    // exist, else kept as written; "code" untouched.
    const std::string files = testing::NormalPath(present) + "|missing.fx";
    // The list is resolved name by name: present.fx becomes a path and missing.fx stays as it was,
    // joined again by the bar.
    EXPECT_EQ(root->DescAbsoluteUrlProperty().GetString().Text(), files);
    EXPECT_EQ(root->DescRelativeUrlProperty().GetString().Text(), files);
    EXPECT_STREQ(root->DescTagProperty().GetString().Text(), "effect");
    EXPECT_TRUE(root->CodeAbsoluteUrlProperty().GetString().IsBlank());
    EXPECT_STREQ(root->CodeTagProperty().GetString().Text(), "shader");

    FbxBindingTable* other = implementation->FindBindingTable("other");
    ASSERT_NE(other, nullptr);
    // A table without a "target" attribute gets this type.
    EXPECT_STREQ(other->TargetTypeProperty().GetString().Text(), "default");
    EXPECT_EQ(other->EntryCount(), 0);

    FbxBindingOperator* op = implementation->FindBindingOperator("op");
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->FunctionNameProperty().GetString().Text(), "MultiplyOp");
    // An operator does accept a constant mapping, unlike a table, so its three mappings give three
    // entries and "desc" gives none.
    ASSERT_EQ(op->EntryCount(), 3);
    EXPECT_STREQ(op->FindEntryByDestination("X")->EntryKind(true), Kind::kProperty);
    EXPECT_STREQ(op->FindEntryByDestination("Y")->EntryKind(true), Kind::kOperator);
    EXPECT_STREQ(op->FindEntryByDestination("Z")->EntryKind(true), Kind::kConstant);
}

TEST_F(ImplementationFileTest, RefusedOrUnreadableFilesGiveNull) {
    FbxObject* object = FbxObject::Create(manager, "material");
    const std::string hlsl = folder.WriteFile(
        "hlsl.xml", "<i><language name=\"HLSL\"/><bindings name=\"b\"/><operator/></i>");
    const int before = ImplementationCount();
    // The filter refuses: what the file made stays, connected to nothing.
    EXPECT_EQ(LoadImplementationFile(hlsl.c_str(), cgfx, object), nullptr);
    // The language is known only after reading, so the implementation already exists when the
    // filter turns it down.
    EXPECT_EQ(ImplementationCount(), before + 1);
    EXPECT_EQ(object->RootProperty().CountSourceObjects(), 0);

    // The "language" element is not closed, so the XML cannot be parsed.
    const std::string broken = folder.WriteFile("broken.xml", "<i><language></i>");
    const std::string noRender = folder.WriteFile("plain.xml", "<i><language name=\"CGFX\"/></i>");
    ::testing::internal::CaptureStdout();
    // The message goes to standard output, hence the capture around these two calls.
    EXPECT_EQ(LoadImplementationFile(broken.c_str(), cgfx, object), nullptr);
    EXPECT_EQ(LoadImplementationFile((folder / "absent.xml").c_str(), cgfx, object), nullptr);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error: Cannot read file " + broken + "\n"), std::string::npos);
    // Neither the broken nor the absent file left an implementation behind; the one extra is still
    // from the HLSL file.
    EXPECT_EQ(ImplementationCount(), before + 1);
    // Without an object there is nothing to connect to, so even a file that passes the filter
    // gives null. The same file loads on the next call, which has an object.
    EXPECT_EQ(LoadImplementationFile(noRender.c_str(), cgfx, nullptr), nullptr);

    FbxImplementation* plain = LoadImplementationFile(noRender.c_str(), cgfx, object);
    ASSERT_NE(plain, nullptr);
    // Without a "render" attribute the name is empty, and the load still succeeds.
    EXPECT_STREQ(plain->NameText(), "");
}

TEST_F(ImplementationFileTest, TheLookupLoadsTheNamedFileOnce) {
    std::filesystem::create_directory(folder / "shaders");
    const std::string path =
        folder.WriteFile("shaders/shiny.xml",
                         "<i render=\"Shiny\"><language name=\"CGFX\"/><root_bindings name=\"r\"/>"
                         "<bindings name=\"r\"><desc val=\"shiny.fx\"/></bindings></i>");
    // Must exist before the lookup, since the list is resolved while the file loads.
    const std::string effect = folder.WriteFile("shaders/shiny.fx", "");
    FbxObject* object = MakeShaded(folder.Path(), "shaders/shiny.xml");
    FbxImplementation* found = FindShaderImplementation(object, "ImplementationCGFX");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->RenderName(), "Shiny");
    // The file's own folder served its list while it loaded, and only then.
    EXPECT_EQ(found->RootTable()->DescAbsoluteUrlProperty().GetString().Text(),
              testing::NormalPath(effect));
    // The folder is registered just for the duration of the load; leaving it would let it serve
    // later lookups of other objects.
    EXPECT_EQ(manager->PathResolver().FolderOf(FbxImplementationPath::kProjectName), nullptr);

    // Found among the sources from now on, without the file.
    std::remove(path.c_str());
    // With the file deleted, the same pointer can only come from the object's connected sources.
    EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), found);
}

TEST_F(ImplementationFileTest, NamesAreResolvedOnlyInsideTrustedFolders) {
    // The model's folder, a project folder beside it, and a file outside both.
    const std::string model = folder / "model";
    const std::string project = folder / "project";
    std::filesystem::create_directory(model);
    std::filesystem::create_directory(project);
    const char* kFile = "<i><language name=\"CGFX\"/></i>";
    folder.WriteFile("model/inside.xml", kFile);
    folder.WriteFile("project/shared.xml", kFile);
    folder.WriteFile("outside.xml", kFile);
    // Windows reserves these as device names. Where the platform lets them exist as ordinary
    // files, the refusal is then due to the name and not to a missing file.
    folder.WriteFile("model/CON", kFile);
    folder.WriteFile("model/nul.xml", kFile);
    // Makes shared.xml reachable by its bare name although it is not in the model's folder.
    ASSERT_TRUE(manager->PathResolver().AddFolder("shaders", project.c_str(), ""));
    // The full path of a file that does exist, so its refusal shows that absolute names are turned
    // down.
    const std::string outside = folder / "outside.xml";

    struct Case {
        std::string name;
        bool found;
    };
    // Names of existing files are mixed with forms that lead elsewhere. "../model/inside.xml"
    // would end at an allowed file and is refused all the same, because it climbs out on the way.
    // Drive letters are refused with and without a slash, as are network and device paths with
    // either kind of slash. Reserved names are recognised in different case, behind a folder and
    // with an extension.
    const Case cases[] = {
        {"inside.xml", true},
        {"./inside.xml", true},
        {"sub\\inside.xml", true},  // the bare file name, in the model folder
        {"shared.xml", true},
        {"../outside.xml", false},
        {"../model/inside.xml", false},
        {"sub/../../outside.xml", false},
        {outside, false},
        {"C:/outside.xml", false},
        {"C:outside.xml", false},
        {"\\\\server\\share\\outside.xml", false},
        {"//server/share/outside.xml", false},
        {"\\\\.\\COM1", false},
        {"\\\\?\\C:\\outside.xml", false},
        {"CON", false},
        {"nul.xml", false},
        {"sub/Aux", false},
        {"lpt1.txt", false},
        {"", false},
        {"missing.xml", false},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document and object for each name, so an implementation connected in an earlier
        // case cannot be found again.
        FbxObject* object = MakeShaded(model, c.name.c_str());
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX") != nullptr, c.found);
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The message repeats the name as the property holds it, not a resolved path.
    EXPECT_NE(printed.find("Error: Cannot read file ../outside.xml\n"), std::string::npos);

    // Without a known model folder only the project folders serve.
    FbxObject* loose = FbxObject::Create(manager, "loose");
    bool created = false;
    (void)FbxDeclareProperty(loose, "KString", "ImplementationCGFX", created)
        .SetString("shared.xml");
    // Created directly in the manager, this object has no document and so no model folder; the
    // project folder alone supplies the file.
    EXPECT_NE(FindShaderImplementation(loose, "ImplementationCGFX"), nullptr);
}

}  // namespace
}  // namespace rezida
