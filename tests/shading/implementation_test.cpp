/*
 * Exercises shader implementations: the properties a new one starts with, the binding tables and
 * operators it holds, and FindShaderImplementation, which picks an implementation for an object by
 * the name of a kind. The fixture's helpers build the two ends of a lookup: an implementation with
 * a chosen language and API, and an object that may carry a property named after a kind. The
 * lookup cases differ in how the two are joined: as a destination, as a source of the root
 * property, or through a reference instance. Each case makes its own objects, so connections from
 * one block do not leak into the next.
 */
#include "shading/implementations/implementation.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "object/objects/object_filter.h"
#include "scene/documents/document.h"
#include "scene/documents/property_declare.h"
#include "shading/implementations/binding_operator.h"
#include "shading/implementations/binding_table.h"

namespace rezida {
namespace {

class ImplementationTest : public testing::MediaTest {
protected:
    // Both properties are set because a new implementation starts as MentalRaySL on MentalRay and
    // would otherwise match the mental ray kind. The default "GL" suits the CGFX and SFX cases,
    // but an HLSL implementation is matched in these tests with "DirectX", so such a test has to
    // pass the API itself.
    FbxImplementation* MakeImplementation(const char* name, const char* language,
                                          const char* api = "GL") {
        FbxImplementation* implementation = FbxImplementation::Create(manager, name);
        (void)implementation->ShaderLanguageProperty().SetString(language);
        (void)implementation->RenderApiProperty().SetString(api);
        return implementation;
    }
    // An object that names implementations through a property of the kind.
    FbxObject* MakeShaded(const char* name, const char* property = nullptr) {
        FbxObject* object = FbxObject::Create(manager, name);
        // Without a property name the object has no kind property, and the lookup then ignores
        // implementations linked to it as sources. Tests that rely on sources must pass the name.
        if (property != nullptr) {
            bool created = false;
            (void)FbxDeclareProperty(object, "KString", property, created);
        }
        return object;
    }
};

TEST_F(ImplementationTest, ANewImplementation) {
    FbxImplementation* implementation = FbxImplementation::Create(manager, "impl");
    ASSERT_NE(implementation, nullptr);
    EXPECT_STREQ(implementation->ShaderLanguageProperty().GetString().Text(), "MentalRaySL");
    EXPECT_STREQ(implementation->RenderApiProperty().GetString().Text(), "MentalRay");
    EXPECT_TRUE(implementation->ShaderLanguageVersionProperty().GetString().IsBlank());
    EXPECT_TRUE(implementation->RenderApiVersionProperty().GetString().IsBlank());
    EXPECT_TRUE(implementation->RootBindingNameProperty().GetString().IsBlank());
    const FbxPropertyRef constants = implementation->ConstantsProperty();
    ASSERT_TRUE(constants.IsUsable());
    EXPECT_STREQ(constants.ValueTypeOf().NameText(), "Compound");
    EXPECT_STREQ(implementation->RenderName(), "");
    // Null because there is no table yet, not because the root name is blank: the next test shows
    // a blank root name matching a table added with an empty name.
    EXPECT_EQ(implementation->RootTable(), nullptr);
    EXPECT_EQ(AsImplementation(implementation), implementation);
    EXPECT_EQ(AsImplementation(nullptr), nullptr);
    // The object is not null here, so the null result comes from its class. The casts can be used
    // to test what an object is.
    EXPECT_EQ(AsBindingTable(implementation), nullptr);
    EXPECT_EQ(FbxImplementation::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(ImplementationTest, TablesAndOperatorsAreFoundByName) {
    FbxImplementation* implementation = FbxImplementation::Create(manager, "impl");
    // An empty root name finds a table whose name is empty too.
    FbxBindingTable* unnamed = implementation->AddBindingTable("", "");
    EXPECT_EQ(implementation->RootTable(), unnamed);

    // The two tables share a name and differ in type, which tells the lookups apart: by name the
    // table added first wins, while the type "other" reaches the second one.
    FbxBindingTable* first = implementation->AddBindingTable("root", "shader");
    FbxBindingTable* second = implementation->AddBindingTable("root", "other");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AsBindingTable(first), first);
    // The unnamed table counts too, so the valid indices are 0 to 2 and index 3 gives null.
    EXPECT_EQ(implementation->BindingTableCount(), 3);
    EXPECT_EQ(implementation->BindingTableAt(2), second);
    EXPECT_EQ(implementation->BindingTableAt(3), nullptr);
    EXPECT_EQ(implementation->FindBindingTable("root"), first);
    EXPECT_EQ(implementation->FindBindingTable("Root"), nullptr);
    EXPECT_EQ(implementation->FindBindingTableByType("other"), second);
    (void)implementation->RootBindingNameProperty().SetString("root");
    EXPECT_EQ(implementation->RootTable(), first);
    (void)implementation->RootBindingNameProperty().SetString("missing");
    // A root name that matches no table gives null; there is no falling back to the first table or
    // to the unnamed one.
    EXPECT_EQ(implementation->RootTable(), nullptr);

    FbxBindingOperator* op = implementation->AddBindingOperator("op", "AssignOp");
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->FunctionNameProperty().GetString().Text(), "AssignOp");
    EXPECT_EQ(implementation->BindingOperatorCount(), 1);
    EXPECT_EQ(implementation->FindBindingOperator("op"), op);
    // Two tables are called "root", but the operator lookup does not see them, so a table and an
    // operator may share a name without being confused.
    EXPECT_EQ(implementation->FindBindingOperator("root"), nullptr);
    // Operators are no tables.
    EXPECT_EQ(implementation->BindingTableCount(), 3);
}

TEST_F(ImplementationTest, NewTablesAndOperatorsAreNumberedApart) {
    FbxDocument* document = FbxDocument::Create(manager, "doc");
    FbxImplementation* implementation = FbxImplementation::CreateIn(document, "impl");
    FbxBindingTable* a = implementation->AddBindingTable("Main", "t");
    FbxBindingTable* b = implementation->AddBindingTable("Main", "t");
    FbxBindingOperator* op = implementation->AddBindingOperator("Main", "f");
    FbxBindingOperator* op2 = implementation->AddBindingOperator("Main", "f");
    const std::string aName = a->NameText();
    const std::string bName = b->NameText();
    // std::stoi throws when the text does not begin with a number, so the prefix is asserted
    // before the digits are parsed. "Main " is five characters long, which is why substr(5) below
    // leaves just the number.
    ASSERT_EQ(aName.rfind("Main ", 0), 0u);
    // The step between the numbers is checked, not the numbers themselves. If the first table is
    // "Main 7", the second has to be "Main 8".
    EXPECT_EQ(std::stoi(bName.substr(5)), std::stoi(aName.substr(5)) + 1);
    // Operators are compared with each other and not with the tables, so the test does not fix
    // whether tables and operators draw from one sequence.
    EXPECT_EQ(std::stoi(std::string(op2->NameText()).substr(5)),
              std::stoi(std::string(op->NameText()).substr(5)) + 1);
    // Tables are made in the implementation's document.
    EXPECT_EQ(a->OwningDocument(), document);
    // The number goes into the object name alone. The target name keeps the text as passed, so
    // both tables made here from "Main" can be looked for under that text.
    EXPECT_STREQ(a->TargetNameProperty().GetString().Text(), "Main");
    EXPECT_STREQ(op->TargetNameProperty().GetString().Text(), "Main");
}

// The lookup over in-memory connections, one graph per case.
TEST_F(ImplementationTest, FindShaderImplementationChoosesByKindAndConnection) {
    {
        SCOPED_TRACE("unknown kinds find nothing");
        // The object has both the CGFX property and a matching destination, so the null results
        // below come from the arguments alone. "ImplementationCgfx" differs from the real kind
        // just in its case.
        FbxObject* object = MakeShaded("o", "ImplementationCGFX");
        (void)object->ConnectToDestination(MakeImplementation("i", "CGFX"));
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCgfx"), nullptr);
        EXPECT_EQ(FindShaderImplementation(object, "Other"), nullptr);
        EXPECT_EQ(FindShaderImplementation(object, nullptr), nullptr);
        EXPECT_EQ(FindShaderImplementation(nullptr, "ImplementationCGFX"), nullptr);
    }
    {
        SCOPED_TRACE("of two destinations the one connected last wins");
        FbxObject* object = MakeShaded("o");
        // Both first and last qualify as CGFX, one on GL and the other on DirectX, so the order of
        // connection has to decide between them. The HLSL implementation connected in between must
        // not count for this kind.
        FbxImplementation* first = MakeImplementation("first", "CGFX");
        FbxImplementation* last = MakeImplementation("last", "CGFX", "DirectX");
        (void)object->ConnectToDestination(first);
        (void)object->ConnectToDestination(MakeImplementation("hlsl", "HLSL", "DirectX"));
        (void)object->ConnectToDestination(last);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), last);
        // Destinations of other kinds after it are passed over.
        (void)object->ConnectToDestination(MakeImplementation("late", "HLSL", "DirectX"));
        (void)object->ConnectToDestination(MakeShaded("plain"));
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), last);
    }
    {
        SCOPED_TRACE("the language is compared with its case; HLSL also needs DirectX");
        FbxObject* object = MakeShaded("o");
        (void)object->ConnectToDestination(MakeImplementation("lower", "cgfx"));
        (void)object->ConnectToDestination(MakeImplementation("hlslgl", "HLSL", "GL"));
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), nullptr);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationHLSL"), nullptr);
        // The object keeps its two unsuitable destinations and gains one that has both the
        // language and the API. The lookup now succeeds, so the earlier null was due to "GL" and
        // is not remembered.
        FbxImplementation* hlsl = MakeImplementation("hlsl", "HLSL", "DirectX");
        (void)object->ConnectToDestination(hlsl);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationHLSL"), hlsl);
    }
    {
        SCOPED_TRACE("the other kinds");
        FbxObject* object = MakeShaded("o");
        FbxImplementation* preview = MakeImplementation("p", "Any", "PreviewColorAPI");
        FbxImplementation* mentalRay = MakeImplementation("m", "MentalRaySL", "MentalRay");
        FbxImplementation* sfx = MakeImplementation("s", "SFX");
        // One object carries the three implementations, so each lookup has to choose by kind and
        // not by position: the preview one is found although two others were connected after it.
        for (FbxImplementation* i : {preview, mentalRay, sfx})
            (void)object->ConnectToDestination(i);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationPreview"), preview);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationMentalRay"), mentalRay);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationSFX"), sfx);
    }
    {
        SCOPED_TRACE("sources count only while the object has the kind's property");
        FbxObject* bare = MakeShaded("bare");
        FbxObject* named = MakeShaded("named", "ImplementationCGFX");
        FbxImplementation* other = MakeImplementation("other", "HLSL");
        FbxImplementation* source = MakeImplementation("source", "CGFX");
        // Both objects get the same sources in the same order, which leaves the property as their
        // one difference. The HLSL source is linked first, so on the named object the lookup has
        // to pass over it to reach the CGFX one.
        for (FbxObject* object : {bare, named}) {
            (void)object->RootProperty().LinkSourceObject(other);
            (void)object->RootProperty().LinkSourceObject(source);
        }
        EXPECT_EQ(FindShaderImplementation(bare, "ImplementationCGFX"), nullptr);
        EXPECT_EQ(FindShaderImplementation(named, "ImplementationCGFX"), source);
    }
    {
        SCOPED_TRACE("a destination wins over the property, which is not read");
        FbxObject* object = MakeShaded("o", "ImplementationCGFX");
        (void)object->PropertyByName("ImplementationCGFX").SetString("/nowhere/missing.xml");
        // The property already holds a path when this is connected. A matching destination settles
        // the lookup, so neither the presence of the property nor its text changes the result.
        FbxImplementation* destination = MakeImplementation("d", "CGFX");
        (void)object->ConnectToDestination(destination);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), destination);
    }
    {
        SCOPED_TRACE("a reference instance uses the implementation of what it refers to");
        FbxObject* original = MakeShaded("original");
        FbxImplementation* implementation = MakeImplementation("i", "CGFX");
        (void)original->ConnectToDestination(implementation);
        // The connection is made on the original alone, before it is duplicated. Asserting that
        // the instance refers to another object makes sure the lookup is tested through that
        // reference and not on an ordinary copy.
        FbxObject* instance = original->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(instance->HasReferencedObject());
        EXPECT_EQ(FindShaderImplementation(instance, "ImplementationCGFX"), implementation);
    }
    {
        SCOPED_TRACE("an implementation made as a reference stands for its original");
        FbxImplementation* original = MakeImplementation("original", "CGFX");
        // Here the implementation is the reference and the shaded object is ordinary, the reverse
        // of the case above. The result is the original and not the pointer that was connected, so
        // callers must not expect to find it among the object's direct destinations.
        auto* reference =
            AsImplementation(original->Duplicate(FbxObject::kCloneReference, nullptr, nullptr));
        ASSERT_NE(reference, nullptr);
        FbxObject* object = MakeShaded("o");
        (void)object->ConnectToDestination(reference);
        EXPECT_EQ(FindShaderImplementation(object, "ImplementationCGFX"), original);
    }
}

}  // namespace
}  // namespace rezida
