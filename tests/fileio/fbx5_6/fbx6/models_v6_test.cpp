// The "Model" records of FBX 6 files: display fields, marker colours and IK
// reach, producer cameras, camera switchers; and the classes that objects
// of unknown subtypes get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fbx6_descriptions.h"
#include "fbx7_test_support.h"
#include "fileio/document_read/object_class_resolution.h"
#include "object/classes/class_info.h"
#include "object/classes/class_table.h"
#include "object/values/value_type.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/camera_switcher.h"
#include "shading/node_attributes/marker.h"

namespace rezida::testing {
namespace {

using Fbx6ModelTest = Fbx7Test;

// The cast gives null both for a missing object and for one that is not a node, so a caller that
// asserts the result checks presence and class in one step.
FbxNode* NodeNamed(const FbxScene& scene, const char* name) {
    return dynamic_cast<FbxNode*>(SourceNamed(scene, name));
}

// Each row of the table is used twice: first it is turned into one "Null" model, then it is looked
// up again in the imported scene and compared. Adding a row therefore needs no other change, as
// long as its name is unique, because the name is the only link between the record and its
// expectations.
TEST_F(Fbx6ModelTest, ShadingLettersCullingTextsAndVersionsSetTheNode) {
    // The fields are what the model record holds; the last three members are what the node must
    // answer after the import.
    struct Case {
        const char* name;
        std::vector<Rec> fields;
        int shading;
        int culling;
        bool legacy;
    };
    // The letters W, F, Y, T and U give the modes 1 to 5; another letter such as Z, or no
    // "Shading" field, gives 0. The culling text is compared with its case: "CullingOnCW" gives 2,
    // but "cullingoncw" falls back to 0 like any unknown text. The legacy flag is off at "Version"
    // 232 and on at 231, so these two rows hold both sides of the limit; a model without the field
    // counts as legacy.
    const Case cases[] = {
        {"W", {R("Shading", {'W'}), R("Version", {I(232)})}, 1, 0, false},
        {"F", {R("Shading", {'F'}), R("Culling", {S("CullingOff")})}, 2, 0, true},
        {"Y", {R("Shading", {'Y'}), R("Culling", {S("CullingOnCCW")})}, 3, 1, true},
        {"T", {R("Shading", {'T'}), R("Culling", {S("CullingOnCW")})}, 4, 2, true},
        {"U", {R("Shading", {'U'}), R("Culling", {S("cullingoncw")})}, 5, 0, true},
        {"Z", {R("Shading", {'Z'}), R("Version", {I(231)})}, 0, 0, true},
        {"None", {R("Hidden", {S("True")}), R("Culling", {S("Other")})}, 0, 0, true},
    };
    std::vector<Rec> objects;
    for (const Case& c : cases) {
        // The record carries the type prefix, while the lookup below uses the bare name:
        // "Model::W" is found again as "W".
        const std::string fullName = std::string("Model::") + c.name;
        objects.push_back(Obj("Model", fullName.c_str(), "Null", c.fields));
    }
    ForBothForms("display", Fbx6({Type("Model")}, objects), [&](FbxScene& scene) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FbxNode* node = NodeNamed(scene, c.name);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->ShadingMode(), c.shading);
            EXPECT_EQ(node->Culling(), c.culling);
            EXPECT_EQ(node->IsLegacySkeleton(), c.legacy);
        }
    });
}

// Three models cover three subtypes. The first has both a property list and a colour channel, the
// second has only channels, and the third has only its reach fields.
TEST_F(Fbx6ModelTest, MarkersTakeTheirColourFromPropertiesOrTheColourChannel) {
    // Builds one component of a channel, with its value in a nested "Default" field. Several of
    // these sit inside an outer channel that names what they belong to.
    const auto channel = [](const char* name, double value) {
        return R("Channel", {S(name)}, {R("Default", {D(value)})});
    };
    // In "Listed" the channel says 0.9 for X and the list says 0.1, so the red read back tells
    // which source won. In "Channelled" the "Visibility" channel comes first and must be passed
    // over. "Channel::Color" then matches despite its prefix and gives 0.2 from X and 0.6 from Z,
    // while W has no place in the colour. The last channel, with 0.33 for Y, comes too late to
    // count.
    const FileDescription fileDesc = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Listed", "Marker",
             {R("Properties", {},
                {R("Look", {I(2)}), R("Size", {D(7.0)}), R("Color", {D(0.1), D(0.2), D(0.3)}),
                 R("ShowLabel", {I(1)})}),
              R("Channel", {S("Color")}, {channel("X", 0.9)})}),
         Obj("Model", "Model::Channelled", "OpticalMarker",
             {R("Channel", {S("Visibility")}, {channel("X", 0.5)}),
              R("Channel", {S("Channel::Color")},
                {channel("X", 0.2), channel("W", 0.7), channel("Z", 0.6)}),
              R("Channel", {S("Color")}, {channel("Y", 0.33)})}),
         Obj("Model", "Model::Reach", "IKEffector",
             {R("IKReachTranslation", {D(40.0)}), R("IKReachRotation", {D(60.0)})})});
    ForBothForms("markers", fileDesc, [&](FbxScene& scene) {
        FbxNode* listed = NodeNamed(scene, "Listed");
        ASSERT_NE(listed, nullptr);
        auto* marker = dynamic_cast<FbxMarker*>(listed->NodeAttribute());
        ASSERT_NE(marker, nullptr);
        // The marker type follows from the subtype of the model: 0 for "Marker", 1 for
        // "OpticalMarker" and 3 for "IKEffector", as the checks further down show.
        EXPECT_EQ(marker->MarkerType(), 0);
        EXPECT_EQ(marker->PropertyByName("Color").GetVec3(), FbxVec3(0.1, 0.2, 0.3));
        EXPECT_EQ(marker->PropertyByName("Size").GetDouble(), 7.0);
        EXPECT_EQ(marker->PropertyByName("Look").GetInteger(), 2);

        FbxNode* channelled = NodeNamed(scene, "Channelled");
        ASSERT_NE(channelled, nullptr);
        auto* optical = dynamic_cast<FbxMarker*>(channelled->NodeAttribute());
        ASSERT_NE(optical, nullptr);
        EXPECT_EQ(optical->MarkerType(), 1);
        // The first colour channel only; its green keeps the class value.
        const FbxVec3 color = optical->PropertyByName("Color").GetVec3();
        EXPECT_EQ(color[0], 0.2);
        EXPECT_EQ(color[2], 0.6);
        // The green of the class is not spelled out here, so the check only rules out the 0.33 of
        // the second colour channel.
        EXPECT_NE(color[1], 0.33);

        FbxNode* reach = NodeNamed(scene, "Reach");
        ASSERT_NE(reach, nullptr);
        auto* effector = dynamic_cast<FbxMarker*>(reach->NodeAttribute());
        ASSERT_NE(effector, nullptr);
        EXPECT_EQ(effector->MarkerType(), 3);
        EXPECT_EQ(effector->DefaultIKReachTranslation(), 40.0);
        EXPECT_EQ(effector->DefaultIKReachRotation(), 60.0);
        // Typed by the data types of their own names, and animatable.
        for (const char* name : {"IK Reach Translation", "IK Reach Rotation"}) {
            // The properties are found under names with spaces, although the fields in the file
            // are written without them.
            SCOPED_TRACE(name);
            const FbxPropertyRef property = effector->PropertyByName(name);
            ASSERT_TRUE(property.IsUsable());
            EXPECT_STREQ(property.ValueTypeOf().NameText(), name);
            EXPECT_TRUE(property.TestFlag(FbxPropertyFlags::kAnimatable));
        }
    });
}

// The camera fields of the seven producer cameras win over their property
// blocks; any other camera keeps its block's values. A switcher lists its
// cameras by their names without type prefix.
TEST_F(Fbx6ModelTest, ProducerCamerasKeepTheirFieldsAndSwitchersTheirNames) {
    // Each camera states its position twice, as the field (0, height, 0) and as the property (5,
    // 5, 5), so the position read back shows which of the two was used.
    const auto camera = [](const char* fullName, double height) {
        return Obj("Model", fullName, "Camera",
                   {R("Position", {D(0), D(height), D(0)}), R("Up", {D(0), D(0), D(-1)}),
                    R("LookAt", {D(0), D(0), D(0)}),
                    Props60({Prop("Position", "Vector", "", {D(5), D(5), D(5)})})});
    };
    // "Producer Toppish" begins with the full name of a producer camera; it must still be handled
    // as an ordinary camera, which a comparison of the beginning alone would get wrong. The
    // switcher model has an empty subtype, so its class cannot come from there.
    const FileDescription fileDesc = Fbx6(
        {Type("Model")},
        {camera("Model::Producer Top", 10.0), camera("Model::Producer Toppish", 20.0),
         Obj("Model", "Model::Camera Switcher", "",
             {R("CameraId", {I(2)}),
              R("CameraIndexName", {S("Model::Producer Top"), S("Cam2"), S("A::B::C")})})});
    ForBothForms("cameras", fileDesc, [&](FbxScene& scene) {
        // The model of a producer camera hands its camera to the scene's.
        EXPECT_EQ(NodeNamed(scene, "Producer Top"), nullptr);
        FbxCamera* top = scene.ProducerCameras()->TopCamera();
        FbxNode* other = NodeNamed(scene, "Producer Toppish");
        ASSERT_NE(top, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other->Camera(), nullptr);
        // The field's height of 10 wins over the block's (5, 5, 5), and the "Up" field arrives in
        // the property "UpVector".
        EXPECT_EQ(top->PropertyByName("Position").GetVec3(), FbxVec3(0, 10, 0));
        EXPECT_EQ(top->PropertyByName("UpVector").GetVec3(), FbxVec3(0, 0, -1));
        // Here the block wins: the field's height of 20 leaves no trace.
        EXPECT_EQ(other->Camera()->PropertyByName("Position").GetVec3(), FbxVec3(5, 5, 5));

        FbxNode* switcherNode = NodeNamed(scene, "Camera Switcher");
        ASSERT_NE(switcherNode, nullptr);
        auto* switcher = dynamic_cast<FbxCameraSwitcher*>(switcherNode->NodeAttribute());
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(switcher->DefaultCameraIndex(), 2);
        ASSERT_EQ(switcher->CameraNameCount(), 3);
        EXPECT_STREQ(switcher->CameraNameAt(0), "Producer Top");
        EXPECT_STREQ(switcher->CameraNameAt(1), "Cam2");
        // Only the first prefix is cut, so "A::B::C" becomes "B::C" and not "C". A name without a
        // prefix, like "Cam2", stays whole.
        EXPECT_STREQ(switcher->CameraNameAt(2), "B::C");
    });
}

// Objects whose type and subtype fix no class: the class registered for the
// pair, else the class named like the subtype, then like the type, else a
// new class "<type>_<subtype>" under the family's class.
TEST_F(Fbx6ModelTest, UnknownSubtypesGetClassesOfTheirFamily) {
    using Resolver = FbxClassInfo* (*)(const char*, const char*, FbxObjectManager&);
    // One call of a resolver: the pair it is given, the class name it must answer with, and the
    // family class that the answer must derive from.
    struct Case {
        Resolver resolve;
        const char* typeName;
        const char* subtype;
        const char* className;
        FbxClassSlot parent;
    };
    // The rows cover each step of the search. "Aim" gives "FbxConstraintAim", which is named like
    // neither part, so it comes from the pair. "Gadget" with "FbxNode" is settled by the subtype,
    // "FbxCamera" with "Kind" by the type, and "Gadget" with "Kind" ends in the new class
    // "Gadget_Kind".
    const Case cases[] = {
        {&FbxResolveConstraintClass, "Constraint", "Mystery", "Constraint_Mystery",
         FbxClassSlot::Constraint},
        {&FbxResolveConstraintClass, "Constraint", "Aim", "FbxConstraintAim",
         FbxClassSlot::Constraint},
        {&FbxResolveGeometryClass, "Geometry", "Foo", "Geometry_Foo", FbxClassSlot::Geometry},
        {&FbxResolveGeometryClass, "Geometry", "Mesh", "FbxMesh", FbxClassSlot::Geometry},
        {&FbxResolveDeformerClass, "Deformer", "Wobble", "Deformer_Wobble",
         FbxClassSlot::Deformer},
        {&FbxResolveObjectClass, "Gadget", "Kind", "Gadget_Kind", FbxClassSlot::Object},
        {&FbxResolveObjectClass, "Gadget", "FbxNode", "FbxNode", FbxClassSlot::Object},
        {&FbxResolveObjectClass, "FbxCamera", "Kind", "FbxCamera", FbxClassSlot::Object},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeName) + "/" + c.subtype);
        FbxClassInfo* found = c.resolve(c.typeName, c.subtype, *manager);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->ClassName(), c.className);
        EXPECT_TRUE(FbxClassInfo::DerivesFrom(found, FbxClassTable::Id(c.parent)));
        // Found again, not made again.
        EXPECT_EQ(c.resolve(c.typeName, c.subtype, *manager), found);
    }

    // The same two unknown pairs now go through a whole import. The geometry has a property so
    // that an object of a made-up class is also shown to take values; the constraint has no fields
    // at all.
    const FileDescription fileDesc = Fbx6(
        {Type("Geometry"), Type("Constraint")},
        {Obj("Geometry", "Geometry::Odd", "Foo",
             {Props60({Prop("Weight", "double", "U", {D(2.5)})})}),
         Obj("Constraint", "Constraint::Odd2", "Mystery", {})});
    ForBothForms("unknown", fileDesc, [&](FbxScene& scene) {
        FbxObject* geometry = SourceNamed(scene, "Odd");
        ASSERT_NE(geometry, nullptr);
        // The class is asked of the object itself, which shows that the import used the resolved
        // class and not just the plain family class.
        EXPECT_STREQ(geometry->StoredClassId()->ClassName(), "Geometry_Foo");
        EXPECT_EQ(geometry->PropertyByName("Weight").GetDouble(), 2.5);
        FbxObject* constraint = SourceNamed(scene, "Odd2");
        ASSERT_NE(constraint, nullptr);
        EXPECT_STREQ(constraint->StoredClassId()->ClassName(), "Constraint_Mystery");
    });
}

}  // namespace
}  // namespace rezida::testing
