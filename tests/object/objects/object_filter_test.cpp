/*
 * Checks how implementations are filtered by four text patterns, and how shading elements are
 * recognised, both by a direct test and by a criterion used in a query on linked objects. The
 * fixture first registers the classes concerned with a live manager and stores their records by
 * slot, parents before children. The tests then make objects of these classes and compare the
 * answers with tables of expected results. The direct test and the criterion disagree on one
 * class, environments, and the second table keeps a column for each.
 */
#include "object/objects/object_filter.h"

#include <gtest/gtest.h>

#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "object/values/value_type.h"
#include "test_classes.h"

namespace rezida {
namespace {

using testing::ManagerHolder;
using testing::SlotObject;

using TestImplementation = SlotObject<FbxClassSlot::Implementation>;
using TestSurfaceMaterial = SlotObject<FbxClassSlot::SurfaceMaterial>;
using TestSurfacePhong = SlotObject<FbxClassSlot::SurfacePhong, TestSurfaceMaterial>;
using TestLight = SlotObject<FbxClassSlot::Light>;
using TestTexture = SlotObject<FbxClassSlot::Texture>;
using TestEnvironment = SlotObject<FbxClassSlot::Environment>;

// Registers the shading classes with a live manager for a test's scope. They
// are not bound in the class table, so that the other tests see only their
// own classes; the last manager's end forgets them.
class Filters : public ::testing::Test {
protected:
    // The order matters in one place: the Phong class reads its parent's record from the slot that
    // registering the surface material has just filled.
    void SetUp() override {
        ASSERT_NE(manager_.get(), nullptr);
        FbxClassInfo* base = FbxClassTable::Id(FbxClassSlot::Object);
        Register<TestImplementation>(FbxClassSlot::Implementation, base);
        Register<TestSurfaceMaterial>(FbxClassSlot::SurfaceMaterial, base);
        Register<TestSurfacePhong>(FbxClassSlot::SurfacePhong,
                                   FbxClassTable::Id(FbxClassSlot::SurfaceMaterial));
        Register<TestLight>(FbxClassSlot::Light, base);
        Register<TestTexture>(FbxClassSlot::Texture, base);
        Register<TestEnvironment>(FbxClassSlot::Environment, base);
    }

    // Adds the class to the manager under the slot's name, with an allocator for T, and stores the
    // record under the slot, where later lookups by slot find it. A failed check leaves only this
    // function, so the remaining classes are still registered.
    template <typename T>
    void Register(FbxClassSlot slot, FbxClassInfo* parent) {
        FbxClassInfo* record = manager_->AddClass(FbxClassTable::ClassName(slot), parent,
                                                  &FbxAllocateObject<T>, "Test", "");
        ASSERT_NE(record, nullptr);
        FbxClassTable::SetId(slot, record);
    }

    // An implementation with its four texts.
    FbxObject* Implementation(const char* api, const char* apiVersion, const char* language,
                              const char* languageVersion) {
        // A non-fatal check, because the fatal ones return without a value and cannot be used in a
        // function that returns a pointer.
        FbxObject* object = testing::Make<TestImplementation>(manager_.get(), "implementation");
        EXPECT_NE(object, nullptr);
        const FbxValueType text = manager_->ValueTypeByName("KString");
        const struct {
            const char* name;
            const char* value;
        } properties[] = {{"RenderAPI", api},
                          {"RenderAPIVersion", apiVersion},
                          {"ShaderLanguage", language},
                          {"ShaderLanguageVersion", languageVersion}};
        for (const auto& p : properties) {
            // The four texts are ordinary child properties under the root property, created here
            // for this object alone.
            const FbxPropertyRef property = object->RootProperty().CreateChild(p.name, text, "");
            EXPECT_TRUE(property.SetString(FbxCharString(p.value))) << p.name;
        }
        return object;
    }

    // Comes before the manager so that it outlives it.
    testing::TestClassBinder binder_;
    ManagerHolder manager_;
};

// Each of the four patterns has to equal its text, or be "*"; one mismatch is enough to reject the
// object.
TEST_F(Filters, ImplementationFilterComparesEachPatternExactly) {
    FbxObject* hlsl = Implementation("DirectX", "9.0", "HLSL", "3.0");
    FbxObject* lowercase = Implementation("DirectX", "9.0", "hlsl", "3.0");
    FbxObject* cgfx = Implementation("GL", "2.0", "CGFX", "1.5");
    FbxObject* node = testing::Make<testing::TestNode>(manager_.get(), "node");
    ASSERT_NE(node, nullptr);

    // Four wildcards still ask for an implementation: the node and the null object in the table
    // are refused.
    const FbxImplementationFilter any("*", "*", "*", "*");
    const FbxImplementationFilter directXHlsl("DirectX", "*", "HLSL", "*");
    const FbxImplementationFilter anyCgfx("*", "*", "CGFX", "*");
    // Differs from the hlsl object only in the API version, 9.1 against 9.0, which is enough for a
    // mismatch.
    const FbxImplementationFilter versioned("DirectX", "9.1", "HLSL", "*");
    const struct {
        // Refers to the filters above, which live until the end of the test and so outlast the
        // table.
        const FbxImplementationFilter& filter;
        const FbxObject* object;
        bool matches;
    } cases[] = {
        {any, hlsl, true},          {any, cgfx, true},         {any, node, false},
        {any, nullptr, false},      {directXHlsl, hlsl, true}, {directXHlsl, lowercase, false},
        {directXHlsl, cgfx, false}, {anyCgfx, cgfx, true},     {anyCgfx, hlsl, false},
        {versioned, hlsl, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filter.Match(c.object), c.matches);
        // The exact opposite of Match for each row, so it is true for a null object and for one
        // that is no implementation.
        EXPECT_EQ(c.filter.NotMatch(c.object), !c.matches);
    }
    // An implementation without the texts matches only "*".
    FbxObject* bare = testing::Make<TestImplementation>(manager_.get(), "bare");
    EXPECT_TRUE(any.Match(bare));
    // A missing text does not equal "DirectX" or "HLSL".
    EXPECT_FALSE(directXHlsl.Match(bare));
}

// Puts one object of each class through the direct test and then through the criterion.
TEST_F(Filters, ShadingElementsAreLightsMaterialsAndTextures) {
    // The order of the rows is used again below: the objects are linked in it, and the query must
    // return them in it. The Phong row reaches the materials only through its parent class.
    const struct {
        FbxObject* object;
        bool shading;
        bool selected;  // by the criterion, which takes environments too
    } cases[] = {
        {testing::Make<TestSurfacePhong>(manager_.get(), "phong"), true, true},
        {testing::Make<TestSurfaceMaterial>(manager_.get(), "material"), true, true},
        {testing::Make<TestLight>(manager_.get(), "light"), true, true},
        {testing::Make<TestTexture>(manager_.get(), "texture"), true, true},
        {testing::Make<TestEnvironment>(manager_.get(), "environment"), false, true},
        {testing::Make<testing::TestNode>(manager_.get(), "node"), false, false},
        {testing::Make<TestImplementation>(manager_.get(), "implementation"), false, false},
    };
    FbxObject* holder = testing::Make<testing::TestNode>(manager_.get(), "holder");
    ASSERT_NE(holder, nullptr);
    for (const auto& c : cases) {
        ASSERT_NE(c.object, nullptr);
        EXPECT_EQ(IsShadingElement(c.object), c.shading) << c.object->NameText();
        // Links the rows that should not be selected as well, so the query has something to leave
        // out.
        ASSERT_TRUE(holder->RootProperty().LinkSourceObject(c.object));
    }
    EXPECT_FALSE(IsShadingElement(nullptr));

    const FbxObjectCriterion criterion = ShadingElementCriterion();
    ASSERT_FALSE(criterion.IsNull());
    int selected = 0;
    for (const auto& c : cases) selected += c.selected ? 1 : 0;
    const FbxPropertyRef root = holder->RootProperty();
    // Five of the seven linked objects: Phong, material, light, texture and environment.
    ASSERT_EQ(root.CountSourceObjectsMatching(criterion), selected);
    // Position among the matches only, which is why it advances just for selected rows. The
    // environment is the fifth, at index 4, and the node and the implementation after it have
    // none.
    int next = 0;
    for (const auto& c : cases) {
        if (!c.selected) continue;
        EXPECT_EQ(root.SourceObjectMatchingAt(criterion, next++), c.object);
    }
}

}  // namespace
}  // namespace rezida
