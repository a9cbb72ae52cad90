// Every class of the materials, implementations and lesser attributes takes
// part through the shading library's binding: registered under its FBX type,
// with its class-built properties, their types, defaults and flags.
#include "shading/shading_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "object/classes/class_info.h"
#include "object/classes/class_registry.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {
namespace {

// Makes objects from a class name alone, through the class registry and then the manager inherited
// from the base fixture. The tests call no class's own Create, so a class that is not registered
// shows up as a null object.
class ShadingClassesTest : public testing::MediaTest {
protected:
    // Null has two causes: no class is registered under the name, or the manager makes no object
    // of the class it was given. Callers test the result before using it. The objects share the
    // name "fresh" and are reached through the returned pointer, not by name.
    FbxObject* MakeFresh(const char* className) {
        FbxClassInfo* classId = FbxClassRegistry::FindByName(className);
        if (classId == nullptr) return nullptr;
        return manager->MakeObject(classId, "fresh", nullptr, nullptr);
    }
};

// Each row is checked first as class information from the registry and then as a made object, so a
// class registered under the right names but making objects of another class fails too.
// FbxLODGroup, for example, must sit under FbxNodeAttribute, carry the type NodeAttribute with the
// subtype LodGroup, and make an attribute of kind 18.
TEST_F(ShadingClassesTest, RegistrationUnderFileTypes) {
    struct Case {
        const char* className;
        const char* parent;
        const char* typeName;
        const char* subtype;
        const char* prefix;
        // Compared as a plain integer, so a renumbered enumerator fails here even though code
        // using its name would still compile. Zero counts as a kind to check, since only negative
        // values skip the test.
        int attributeKind;  // -1: no node attribute
    };
    const Case cases[] = {
        {"FbxSurfaceMaterial", "FbxObject", "Material", "", "Material::", -1},
        {"FbxSurfaceLambert", "FbxSurfaceMaterial", "Material", "", "Material::", -1},
        {"FbxSurfacePhong", "FbxSurfaceLambert", "Material", "", "Material::", -1},
        {"FbxImplementation", "FbxObject", "Implementation", "", "Implementation::", -1},
        {"FbxBindingTable", "FbxBindingTableBase", "BindingTable", "", "BindingTable::", -1},
        {"FbxBindingOperator", "FbxBindingTableBase", "BindingOperator", "",
         "BindingOperator::", -1},
        {"FbxNull", "FbxNodeAttribute", "NodeAttribute", "Null", "NodeAttribute::", 1},
        {"FbxMarker", "FbxNodeAttribute", "", "", "NodeAttribute::", 2},
        {"FbxSkeleton", "FbxNodeAttribute", "", "", "NodeAttribute::", 3},
        {"FbxCameraSwitcher", "FbxNodeAttribute", "NodeAttribute", "CameraSwitcher",
         "NodeAttribute::", 9},
        {"FbxOpticalReference", "FbxNodeAttribute", "NodeAttribute", "Optical",
         "NodeAttribute::", 11},
        {"FbxLODGroup", "FbxNodeAttribute", "NodeAttribute", "LodGroup", "NodeAttribute::", 18},
        {"FbxCachedEffect", "FbxNodeAttribute", "", "", "NodeAttribute::", 20},
    };
    for (const Case& c : cases) {
        // Failures inside the loop share the same source lines, so the trace adds the class name
        // of the row to each message.
        SCOPED_TRACE(c.className);
        FbxClassInfo* classId = FbxClassRegistry::FindByName(c.className);
        // Ends the whole test, not just this row, because the lines below hand the pointer on;
        // rows after a missing class are not reached.
        ASSERT_NE(classId, nullptr);
        // The direct parent is compared, not just some ancestor: FbxSurfacePhong must name
        // FbxSurfaceLambert, although it also descends from FbxSurfaceMaterial and FbxObject.
        EXPECT_STREQ(FbxClassInfo::Name(FbxClassInfo::Parent(classId)), c.parent);
        EXPECT_STREQ(FbxClassInfo::TypeName(classId, false), c.typeName);
        EXPECT_STREQ(FbxClassInfo::SubtypeName(classId), c.subtype);
        EXPECT_STREQ(FbxClassInfo::NamePrefix(classId), c.prefix);
        FbxObject* object = MakeFresh(c.className);
        ASSERT_NE(object, nullptr);
        // Compares pointers, so the object must report the very class information the registry
        // holds, not an equal copy.
        EXPECT_EQ(object->ClassIdOf(), classId);
        if (c.attributeKind >= 0) {
            auto* attribute = dynamic_cast<FbxNodeAttribute*>(object);
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(static_cast<int>(attribute->AttributeKind()), c.attributeKind);
        }
    }
    // Readers find a material's class by its file type: the plain material.
    EXPECT_STREQ(FbxClassInfo::Name(FbxClassRegistry::FindByType("Material", "")),
                 "FbxSurfaceMaterial");
    // The type NodeAttribute is shared by several rows above, such as FbxNull and
    // FbxCameraSwitcher, so the subtype is what leads the lookup to FbxLODGroup.
    EXPECT_STREQ(FbxClassInfo::Name(FbxClassRegistry::FindByType("NodeAttribute", "LodGroup")),
                 "FbxLODGroup");
    // The table base is abstract.
    EXPECT_EQ(MakeFresh("FbxBindingTableBase"), nullptr);
}

// (class, property, type, default, flags) of a fresh object.
TEST_F(ShadingClassesTest, ClassBuiltPropertiesOfFreshObjects) {
    // The shape picks the getter in the switch below and with it the columns that count; it is
    // coarser than the type name. kColor also serves Vector properties such as Bump, kInt serves
    // both Enum and Integer, and kText serves XRefUrl as well as KString. A new row needs the
    // shape that fits how its value is read, with the exact type in typeName.
    enum Shape { kText, kBool, kNumber, kColor, kInt, kNone };
    struct Case {
        const char* className;
        const char* property;
        const char* typeName;
        Shape shape;
        // Numeric defaults travel as doubles whatever the shape. kColor uses all three, kBool,
        // kNumber and kInt use x alone, and kText and kNone use none, so the unused ones are
        // filled with 0.
        double x, y, z;
        const char* text;
        bool animatable;
    };
    // These two fill the animatable column of the table: A for properties that must carry the
    // flag, such as EmissiveColor, and _ for those that must not, such as Bump.
    constexpr bool A = true;
    constexpr bool _ = false;
    // clang-format off
    const Case cases[] = {
        {"FbxSurfaceMaterial", "ShadingModel", "KString", kText, 0, 0, 0, "Unknown", _},
        {"FbxSurfaceMaterial", "MultiLayer", "Bool", kBool, 0, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "ShadingModel", "KString", kText, 0, 0, 0, "Lambert", _},
        {"FbxSurfaceLambert", "EmissiveColor", "Color", kColor, 0, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "EmissiveFactor", "Number", kNumber, 1, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "AmbientColor", "Color", kColor, 0.2, 0.2, 0.2, nullptr, A},
        {"FbxSurfaceLambert", "AmbientFactor", "Number", kNumber, 1, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "DiffuseColor", "Color", kColor, 0.8, 0.8, 0.8, nullptr, A},
        {"FbxSurfaceLambert", "DiffuseFactor", "Number", kNumber, 1, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "Bump", "Vector", kColor, 0, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "NormalMap", "Vector", kColor, 0, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "BumpFactor", "Number", kNumber, 1, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "TransparentColor", "Color", kColor, 0, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "TransparencyFactor", "Number", kNumber, 0, 0, 0, nullptr, A},
        {"FbxSurfaceLambert", "DisplacementColor", "Color", kColor, 0, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "DisplacementFactor", "Number", kNumber, 1, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "VectorDisplacementColor", "Color", kColor, 0, 0, 0, nullptr, _},
        {"FbxSurfaceLambert", "VectorDisplacementFactor", "Number", kNumber, 1, 0, 0, nullptr, _},
        {"FbxSurfacePhong", "ShadingModel", "KString", kText, 0, 0, 0, "Phong", _},
        {"FbxSurfacePhong", "DiffuseColor", "Color", kColor, 0.8, 0.8, 0.8, nullptr, A},
        {"FbxSurfacePhong", "SpecularColor", "Color", kColor, 0.2, 0.2, 0.2, nullptr, A},
        {"FbxSurfacePhong", "SpecularFactor", "Number", kNumber, 1, 0, 0, nullptr, A},
        {"FbxSurfacePhong", "ShininessExponent", "Number", kNumber, 20, 0, 0, nullptr, A},
        {"FbxSurfacePhong", "ReflectionColor", "Color", kColor, 0, 0, 0, nullptr, A},
        {"FbxSurfacePhong", "ReflectionFactor", "Number", kNumber, 1, 0, 0, nullptr, A},
        {"FbxImplementation", "ShaderLanguage", "KString", kText, 0, 0, 0, "MentalRaySL", _},
        {"FbxImplementation", "ShaderLanguageVersion", "KString", kText, 0, 0, 0, "", _},
        {"FbxImplementation", "RenderAPI", "KString", kText, 0, 0, 0, "MentalRay", _},
        {"FbxImplementation", "RenderAPIVersion", "KString", kText, 0, 0, 0, "", _},
        {"FbxImplementation", "RootBindingName", "KString", kText, 0, 0, 0, "", _},
        {"FbxImplementation", "Constants", "Compound", kNone, 0, 0, 0, nullptr, _},
        {"FbxBindingTable", "TargetName", "KString", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "TargetType", "KString", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "CodeAbsoluteURL", "XRefUrl", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "CodeRelativeURL", "XRefUrl", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "CodeTAG", "KString", kText, 0, 0, 0, "shader", _},
        {"FbxBindingTable", "DescAbsoluteURL", "XRefUrl", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "DescRelativeURL", "XRefUrl", kText, 0, 0, 0, "", _},
        {"FbxBindingTable", "DescTAG", "KString", kText, 0, 0, 0, "shader", _},
        {"FbxBindingOperator", "FunctionName", "KString", kText, 0, 0, 0, "", _},
        {"FbxBindingOperator", "TargetName", "KString", kText, 0, 0, 0, "", _},
        {"FbxNull", "Color", "Color", kColor, 0.8, 0.8, 0.8, nullptr, _},
        {"FbxNull", "Size", "Number", kNumber, 100, 0, 0, nullptr, _},
        {"FbxNull", "Look", "Enum", kInt, 1, 0, 0, nullptr, _},
        {"FbxMarker", "Look", "Enum", kInt, 0, 0, 0, nullptr, _},
        {"FbxMarker", "DrawLink", "Bool", kBool, 1, 0, 0, nullptr, _},
        {"FbxMarker", "Size", "Number", kNumber, 100, 0, 0, nullptr, _},
        {"FbxMarker", "ShowLabel", "Bool", kBool, 0, 0, 0, nullptr, _},
        {"FbxMarker", "IKPivot", "Vector", kColor, 0, 0, 0, nullptr, _},
        {"FbxSkeleton", "Color", "Color", kColor, 0.8, 0.8, 0.8, nullptr, _},
        {"FbxSkeleton", "Size", "Number", kNumber, 100, 0, 0, nullptr, _},
        {"FbxSkeleton", "LimbLength", "Number", kNumber, 1, 0, 0, nullptr, _},
        {"FbxCameraSwitcher", "Camera Index", "Integer", kInt, 1, 0, 0, nullptr, A},
        {"FbxLODGroup", "MinMaxDistance", "Bool", kBool, 0, 0, 0, nullptr, _},
        {"FbxLODGroup", "MinDistance", "Number", kNumber, -100, 0, 0, nullptr, _},
        {"FbxLODGroup", "MaxDistance", "Number", kNumber, 100, 0, 0, nullptr, _},
        {"FbxLODGroup", "WorldSpace", "Bool", kBool, 0, 0, 0, nullptr, _},
        {"FbxLODGroup", "Thresholds", "Compound", kNone, 0, 0, 0, nullptr, _},
        {"FbxLODGroup", "DisplayLevels", "Compound", kNone, 0, 0, 0, nullptr, _},
        {"FbxOpticalReference", "Color", "Color", kColor, 0.8, 0.8, 0.8, nullptr, _},
        {"FbxCachedEffect", "Category", "Enum", kInt, 3, 0, 0, nullptr, _},
    };
    // clang-format on
    for (int round = 0; round < 2; ++round) {
        // The second object of a class reads the template the first built.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + " " + c.property);
            // A new object for each row and round keeps the checks independent. FbxSurfaceLambert
            // has many rows, so its later ones meet a template that is already built even in the
            // first round; the second round brings that case to classes with a single row, such as
            // FbxCachedEffect.
            FbxObject* object = MakeFresh(c.className);
            ASSERT_NE(object, nullptr);
            const FbxPropertyRef property = object->PropertyByName(c.property);
            // An unknown name gives an unusable reference instead of an error, so this has to hold
            // before type, flags and value are read.
            ASSERT_TRUE(property.IsUsable());
            EXPECT_STREQ(property.ValueTypeOf().NameText(), c.typeName);
            EXPECT_EQ(property.TestFlag(FbxPropertyFlags::kAnimatable), c.animatable);
            // Class-built, except the two level compounds.
            const bool levels = c.shape == kNone && std::string(c.className) == "FbxLODGroup";
            // The shape kNone alone does not mark the exception: Constants of FbxImplementation is
            // a compound too, yet must carry kDeclared. Only Thresholds and DisplayLevels of
            // FbxLODGroup are expected without it, which is why the class name is part of the
            // condition.
            EXPECT_EQ(property.TestFlag(FbxPropertyFlags::kDeclared), !levels);
            switch (c.shape) {
                case kText:
                    EXPECT_STREQ(property.GetString().Text(), c.text);
                    break;
                case kBool:
                    EXPECT_EQ(property.GetBool(), c.x != 0.0);
                    break;
                case kNumber:
                    EXPECT_EQ(property.GetDouble(), c.x);
                    break;
                case kInt:
                    EXPECT_EQ(property.GetInteger(), static_cast<int>(c.x));
                    break;
                case kColor: {
                    const FbxVec3 v = property.GetVec3();
                    // Compared without a tolerance, which works when the property holds the same
                    // double as the table. A default that passed through float on the way would
                    // come back as about 0.80000001 in place of 0.8 and fail.
                    EXPECT_EQ(v.x(), c.x);
                    EXPECT_EQ(v.y(), c.y);
                    EXPECT_EQ(v.z(), c.z);
                    break;
                }
                // No value is compared for compounds; their rows end with the type and flag checks
                // above.
                case kNone:
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace rezida
