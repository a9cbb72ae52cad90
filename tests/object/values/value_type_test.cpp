/*
 * Checks the registry of value types: its built-in entries, lookup by name, alias, kind and
 * position, names written to files, derived types, growth and behaviour when memory runs out. The
 * registry is state shared by all tests, so each test starts by filling it with AddBuiltIns,
 * through the fixture or by itself, and must end with Forget. Tests that need an empty registry at
 * the start use TextPoolTest directly.
 */
#include "object/values/value_type.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "property_test_support.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

// Fills the registry after the base has set up and empties it before the base tears down. Without
// Forget, types added by one test, such as "MyType", would still be counted in the next.
class ValueTypeTest : public TextPoolTest {
protected:
    void SetUp() override {
        TextPoolTest::SetUp();
        FbxValueTypeRegistry::AddBuiltIns();
    }
    void TearDown() override {
        FbxValueTypeRegistry::Forget();
        TextPoolTest::TearDown();
    }
};

// The kind is written as a plain number, so the table checks the numeric values themselves and not
// just the names of constants.
struct Registered {
    const char* name;
    std::int32_t kind;
};

// Every built-in type in registration order, with its kind.
constexpr Registered kRegistered[] = {
    {"Byte", 1}, {"UByte", 2}, {"Short", 3}, {"UShort", 4}, {"UInteger", 5}, {"LongLong", 6},
    {"ULongLong", 7}, {"HalfFloat", 8}, {"Bool", 9}, {"Integer", 10}, {"Float", 11},
    {"Number", 12}, {"Vector2", 13}, {"Vector", 14}, {"Vector4", 15}, {"Matrix", 16},
    {"Enum", 17}, {"stringlist", 17}, {"Time", 19}, {"TimeCode", 14}, {"Reference", 20},
    {"KString", 18}, {"charptr", 18}, {"Action", 9}, {"event", 0}, {"Compound", 0},
    {"Blob", 21}, {"Distance", 22}, {"DateTime", 23}, {"Color", 14}, {"ColorAndAlpha", 15},
    {"object", 20}, {"ReferenceProperty", 20}, {"Real", 12}, {"Translation", 14},
    {"Rotation", 14}, {"Scaling", 14}, {"Quaternion", 15}, {"Lcl Translation", 14},
    {"Lcl Rotation", 14}, {"Lcl Scaling", 14}, {"Lcl Quaternion", 15},
    {"Matrix Transformation", 16}, {"Matrix Translation", 16}, {"Matrix Rotation", 16},
    {"Matrix Scaling", 16}, {"Emissive", 14}, {"EmissiveFactor", 12}, {"Ambient", 14},
    {"AmbientFactor", 12}, {"Diffuse", 14}, {"DiffuseFactor", 12}, {"NormalMap", 14},
    {"Bump", 12}, {"Transparent", 14}, {"TransparencyFactor", 12}, {"Specular", 14},
    {"SpecularFactor", 12}, {"Shininess", 12}, {"Reflection", 14}, {"ReflectionFactor", 12},
    {"Displacement", 14}, {"VectorDisplacement", 14}, {"Unknown Factor", 12},
    {"Unknown texture", 14}, {"Url", 18}, {"XRefUrl", 18}, {"LayerElementUndefined", 0},
    {"LayerElementNormal", 15}, {"LayerElementBinormal", 15}, {"LayerElementTangent", 15},
    {"LayerElementMaterial", 20}, {"LayerElementTexture", 20}, {"LayerElementPolygonGroup", 10},
    {"LayerElementUV", 13}, {"LayerElementVertexColor", 15}, {"LayerElementSmoothing", 10},
    {"LayerElementCrease", 12}, {"LayerElementHole", 9}, {"LayerElementUserData", 20},
    {"LayerElementVisibility", 9}, {"Intensity", 12}, {"Cone angle", 12}, {"Fog", 12},
    {"Shape", 12}, {"FieldOfView", 12}, {"FieldOfViewX", 12}, {"FieldOfViewY", 12},
    {"OpticalCenterX", 12}, {"OpticalCenterY", 12}, {"Roll", 12}, {"Camera Index", 10},
    {"TimeWarp", 12}, {"Visibility", 12}, {"Visibility Inheritance", 9}, {"Translation UV", 14},
    {"Scaling UV", 14}, {"TextureRotation", 14}, {"HSB", 14}, {"Orientation", 14},
    {"Look at", 14}, {"Occlusion", 12}, {"Weight", 12}, {"IK Reach Translation", 12},
    {"IK Reach Rotation", 12}, {"Presets", 17}, {"Statistics", 18}, {"Units", 18},
    {"Warning", 18}, {"Web", 18}, {"TextLine", 18}, {"Alias", 17},
};

TEST_F(ValueTypeTest, TheBuiltInTypesWithTheirKinds) {
    // Fatal on purpose: the loop below indexes the table by position and relies on both having 112
    // entries. A new built-in type changes this number here and in the other tests that count or
    // index from it.
    ASSERT_EQ(FbxValueTypeRegistry::Count(), 112);
    for (int i = 0; i < 112; ++i) {
        const FbxValueType type = FbxValueTypeRegistry::At(i);
        EXPECT_STREQ(type.NameText(), kRegistered[i].name) << i;
        EXPECT_EQ(type.KindOf(), kRegistered[i].kind) << kRegistered[i].name;
        // Looking the name up must lead back to the same type as its position, so no earlier entry
        // may hold the same name.
        EXPECT_EQ(FbxValueTypeRegistry::ByName(kRegistered[i].name), type);
    }
    // One past the last position yields an invalid type, not a failure.
    EXPECT_FALSE(FbxValueTypeRegistry::At(112).IsValid());
}

TEST_F(ValueTypeTest, LookupsByNameAndAlias) {
    struct Case {
        const char* asked;
        const char* found;  // null: the undefined type
    };
    // Two routes are covered. Registered names match in any case, so "float" finds "Float";
    // aliases such as "double" for "Number" match only as spelled, so "colorrgb" finds nothing.
    // Empty and null names give the undefined type.
    const Case cases[] = {
        {"lcl translation", "Lcl Translation"},
        {"bool", "Bool"},  // through the index, which ignores case
        {"double", "Number"},
        {"int", "Integer"},
        {"ColorRGB", "Color"},
        {"ColorRGBA", "ColorAndAlpha"},
        {"KTime", "Time"},
        {"KTimeCode", "TimeCode"},
        {"enum", "Enum"},
        {"Vector2D", "Vector2"},
        {"Vector3D", "Vector"},
        {"Vector4D", "Vector4"},
        {"float", "Float"},
        {"matrix4x4", "Matrix"},
        {"colorrgb", nullptr},  // aliases are exact
        {"Double ", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const FbxValueType type = FbxValueTypeRegistry::ByName(c.asked);
        if (c.found == nullptr) {
            // The asked name may be null here, and streaming a null char pointer is undefined,
            // hence the substitute text.
            EXPECT_FALSE(type.IsValid()) << (c.asked ? c.asked : "(null)");
        } else {
            EXPECT_STREQ(type.NameText(), c.found) << c.asked;
        }
    }
}

TEST_F(ValueTypeTest, AddingAKnownNameRegistersNothing) {
    // The name is taken, so the caller gets a valid type with the kind asked for, 15, while lookup
    // still finds the registered one with kind 14 and the count stays the same.
    const FbxValueType color = FbxValueTypeRegistry::Add("Color", 15);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(color.KindOf(), 15);
    EXPECT_EQ(FbxValueTypeRegistry::ByName("Color").KindOf(), 14);
    EXPECT_EQ(FbxValueTypeRegistry::Count(), 112);
    // A new name does register: the count goes from 112 to 113 and the name is found in any case.
    const FbxValueType fresh = FbxValueTypeRegistry::Add("MyType", 12);
    EXPECT_EQ(FbxValueTypeRegistry::ByName("mytype"), fresh);
    EXPECT_EQ(FbxValueTypeRegistry::Count(), 113);
}

TEST_F(ValueTypeTest, KindSlotsAndFileNames) {
    // Kinds run from 1 to 23, so 0 and 24 lie just outside. Where several names share a kind, the
    // one answering here is the first in the table: kind 14 gives "Vector", not "TimeCode" or
    // "Color".
    EXPECT_FALSE(FbxValueType::ForKind(0).IsValid());
    EXPECT_FALSE(FbxValueType::ForKind(24).IsValid());
    EXPECT_STREQ(FbxValueType::ForKind(14).NameText(), "Vector");
    EXPECT_STREQ(FbxValueType::ForKind(12).NameText(), "Number");
    EXPECT_STREQ(FbxValueType::ForKind(18).NameText(), "KString");
    EXPECT_STREQ(FbxValueType::ForKind(17).NameText(), "Enum");
    EXPECT_STREQ(FbxValueType::ForKind(20).NameText(), "Reference");
    struct Case {
        const char* type;
        const char* file;
    };
    // The name for files belongs to the type, not to its kind: "Bool" and "Action" are both kind
    // 9, yet one is written as "bool" and the other under its own name.
    const Case cases[] = {{"Bool", "bool"},          {"Real", "double"},
                          {"Lcl Translation", "ColorRGB"}, {"Matrix Rotation", "matrix4x4"},
                          {"Action", "Action"},      {"LayerElementUV", "Vector2D"},
                          {"Visibility Inheritance", "Visibility Inheritance"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxValueTypeRegistry::ByName(c.type).FileTypeName(), c.file) << c.type;
    }
    // The undefined type still has a name for files.
    EXPECT_STREQ(FbxValueType().FileTypeName(), "event");
}

// Uses the base fixture because ValueTypeTest would have added the built-in types before the early
// one; the test must therefore call Forget itself.
TEST_F(TextPoolTest, BuiltInNamesRegisteredBeforeStayFirst) {
    // A name registered before the built-in types keeps its type; the
    // built-in type of that name is made all the same, unregistered, and
    // answers for its kind.
    const FbxValueType early = FbxValueTypeRegistry::Add("vector", 15);
    FbxValueTypeRegistry::AddBuiltIns();
    // Still 112: the early type takes the name of one built-in type, so only the other 111 are
    // added.
    EXPECT_EQ(FbxValueTypeRegistry::Count(), 112);
    EXPECT_EQ(FbxValueTypeRegistry::ByName("Vector"), early);
    EXPECT_EQ(FbxValueTypeRegistry::At(0), early);
    const FbxValueType vector = FbxValueType::ForKind(14);
    ASSERT_TRUE(vector.IsValid());
    EXPECT_NE(vector, early);
    EXPECT_STREQ(vector.NameText(), "Vector");
    EXPECT_EQ(vector.KindOf(), 14);
    EXPECT_STREQ(vector.FileTypeName(), "Vector3D");
    // The early type holds position 0, which moves "Byte" to position 1.
    EXPECT_STREQ(FbxValueTypeRegistry::At(1).NameText(), "Byte");
    FbxValueTypeRegistry::Forget();
}

TEST_F(ValueTypeTest, DerivedTypesTakeTheirBaseKind) {
    FbxValueType derived = FbxValueType::FromBase("Spin", FbxValueTypeRegistry::ByName("Vector"));
    ASSERT_TRUE(derived.IsValid());
    EXPECT_EQ(derived.KindOf(), 14);
    EXPECT_STREQ(derived.NameText(), "Spin");
    // A property of the derived type has its kind too.
    FbxPropertyStore* store = FbxPropertyStore::MakeRoot("Holder", 0);
    const std::int32_t id = store->CreateProperty(0, "Axis", derived.Store());
    EXPECT_EQ(store->Kind(id), 14);
    // The store goes before the derived type, since its property was created from that type.
    FbxPropertyStore::Destroy(store);
    derived.Destroy();
    // Destroy also resets the handle it is called on, which is why the variable is not const.
    EXPECT_FALSE(derived.IsValid());
}

// Every registered type is found by its name in any case, however many are
// registered and wherever memory ran out on the way.
void ExpectEveryTypeFound() {
    // The ASSERT macros below leave only this function, so a caller carries on after a failure in
    // here.
    for (int i = 0; i < FbxValueTypeRegistry::Count(); ++i) {
        FbxValueType type = FbxValueTypeRegistry::At(i);
        if (!type.IsValid()) {
            // A built-in type's store is made when it is first asked for:
            // only a failed allocation leaves it unmade, until asked again.
            ASSERT_TRUE(CountingHooks::FailureDelivered()) << i;
            type = FbxValueTypeRegistry::At(i);
            ASSERT_TRUE(type.IsValid()) << i;
        }
        // The registered text itself, the same text elsewhere, and in capitals.
        const std::string copy = type.NameText();
        ASSERT_EQ(FbxValueTypeRegistry::ByName(type.NameText()), type) << copy;
        ASSERT_EQ(FbxValueTypeRegistry::ByName(copy.c_str()), type) << copy;
        std::string upper = copy;
        // toupper is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast to unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(FbxValueTypeRegistry::ByName(upper.c_str()), type) << upper;
    }
}

TEST_F(ValueTypeTest, EveryRegisteredNameIsFoundAsTheRegistryGrows) {
    // Brings the registry to 712 types, so names must stay findable after the index has grown. New
    // types take the positions after the built-in ones, and "Extra600" is the first name not
    // added.
    for (int i = 0; i < 600; ++i) {
        const std::string name = "Extra" + std::to_string(i);
        // Added before it is looked up: the two sides of an assertion may run in either order.
        const FbxValueType added = FbxValueTypeRegistry::Add(name.c_str(), 12);
        ASSERT_EQ(added, FbxValueTypeRegistry::At(112 + i));
    }
    ExpectEveryTypeFound();
    EXPECT_FALSE(FbxValueTypeRegistry::ByName("Extra600").IsValid());
}

TEST_F(TextPoolTest, RegistrationSurvivesEveryFailedAllocation) {
    ForEachFailedAllocation([] {
        FbxValueTypeRegistry::AddBuiltIns();
        // Enough to grow the hashed index once (past 128 types).
        for (int i = 0; i < 17; ++i) {
            // 112 + 17 = 129 types, the first count past 128. The result is not checked because an
            // allocation may fail here; the check below goes by Count() and so covers the types
            // that were registered.
            FbxValueTypeRegistry::Add(("Extra" + std::to_string(i)).c_str(), 12);
        }
        ExpectEveryTypeFound();
        // The body is run repeatedly, so each run must leave the registry empty for the next.
        FbxValueTypeRegistry::Forget();
    });
}

}  // namespace
}  // namespace rezida::testing
