// The FBX 6 files of real programs load through the FBX 6 reader: every
// object of "Objects" that the reader keeps by its name, with the class its
// type and subtype give, models with the attribute of their subtype, and
// bind poses in the scene; the tables are the inspector's listing of each
// file's "Objects" section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/import/fbx_reader_options.h"
#include "fileio/import/format_registry.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/nodes/node_attribute.h"
#include "scene/rigging/pose.h"

namespace rezida::testing {
namespace {

// One row of a file's "Objects" listing. The type is kept apart from the name because the name's
// prefix can differ from it: "SubDeformer::Cluster joint3" is listed under the type "Deformer".
// The full name is used twice, whole as the key for the reader's lookup and without its prefix as
// the name expected on the object.
struct Listed {
    const char* type;
    const char* fullName;
    const char* subtype;
};

// The name is a bare stem; the test puts "ok/" before it and ".fbx" after it. The rows must name
// every model of the file, because the scene's nodes are counted against them, and the poses must
// stand in scene order, because the two lists are compared element by element.
struct RealFile {
    const char* name;
    std::vector<Listed> objects;
};

// Every FBX 6 file of the collection but the binary form of the skinned
// scene, whose ASCII form holds the same objects.
const std::vector<RealFile>& RealFiles() {
    // Built on the first call and kept until the program ends, so the returned reference and the C
    // strings in it stay valid for the whole loop of the test.
    static const std::vector<RealFile> files = {
    {"legacy_blendshape_cube_6100_binary",
     {{"Model", "Model::pCube1", "Mesh"},
      {"Material", "Material::lambert1", ""}}},
    {"legacy_blendshape_key_6100_ascii",
     {{"Model", "Model::Camera Switcher", "CameraSwitcher"},
      {"Model", "Model::Cube", "Mesh"},
      {"Model", "Model::Producer Perspective", "Camera"},
      {"Model", "Model::Producer Top", "Camera"},
      {"Model", "Model::Producer Bottom", "Camera"},
      {"Model", "Model::Producer Front", "Camera"},
      {"Model", "Model::Producer Back", "Camera"},
      {"Model", "Model::Producer Right", "Camera"},
      {"Model", "Model::Producer Left", "Camera"},
      {"Material", "Material::unnamed", ""},
      {"Pose", "Pose::BIND_POSES", "BindPose"}}},
    {"legacy_camera_light_6100_ascii",
     {{"Model", "Model::forwardCamera", "Camera"},
      {"Model", "Model::forwardLight", "Light"}}},
    {"legacy_camera_light_6100_binary",
     {{"Model", "Model::forwardCamera", "Camera"},
      {"Model", "Model::forwardLight", "Light"}}},
    {"legacy_cube_anim_6100_ascii",
     {{"Model", "Model::Box01", "Mesh"}}},
    {"legacy_cube_anim_6100_binary",
     {{"Model", "Model::Box01", "Mesh"}}},
    {"legacy_nurbs_curves_6100_ascii",
     {{"Model", "Model::circleOpen", "NurbsCurve"},
      {"Model", "Model::circleClosed", "NurbsCurve"},
      {"Model", "Model::circlePeriodic", "NurbsCurve"},
      {"Geometry", "Geometry::circleOpen_ncl1_1", "NurbsCurve"},
      {"Geometry", "Geometry::circleClosed_ncl1_1", "NurbsCurve"},
      {"Geometry", "Geometry::circlePeriodic_ncl1_1", "NurbsCurve"}}},
    {"legacy_nurbs_sphere_6100_binary",
     {{"Model", "Model::nurbsSphere1", "NurbsSurface"},
      {"Geometry", "Geometry::nurbsSphere1_ncl1_1", "NurbsSurface"},
      {"Material", "Material::lambert1", ""}}},
    {"legacy_skinned_anim_3takes_6100_ascii",
     {{"Model", "Model::pCube1", "Mesh"},
      {"Model", "Model::joint1", "LimbNode"},
      {"Model", "Model::joint2", "LimbNode"},
      {"Model", "Model::joint3", "LimbNode"},
      {"Model", "Model::joint4", "LimbNode"},
      {"Pose", "Pose::skinCluster1", "BindPose"},
      {"Material", "Material::lambert1", ""},
      {"Deformer", "Deformer::Skin pCube1", "Skin"},
      {"Deformer", "SubDeformer::Cluster joint3", "Cluster"},
      {"Deformer", "SubDeformer::Cluster joint2", "Cluster"},
      {"Deformer", "SubDeformer::Cluster joint1", "Cluster"}}},
    {"legacy_textured_cube_6100_ascii",
     {{"Model", "Model::Box01", "Mesh"},
      {"Material", "Material::Clouds", ""},
      {"Video", "Video::Clouds", "Clip"},
      {"Texture", "Texture::Clouds", ""}}},
    {"legacy_textured_cube_embedded_6100_binary",
     {{"Model", "Model::pCube1", "Mesh"},
      {"Material", "Material::phong1", ""},
      {"Video", "Video::file4", "Clip"},
      {"Video", "Video::file3", "Clip"},
      {"Video", "Video::file5", "Clip"},
      {"Video", "Video::file2", "Clip"},
      {"Video", "Video::file6", "Clip"},
      {"Video", "Video::file1", "Clip"},
      {"Texture", "Texture::file4", ""},
      {"Texture", "Texture::file3", ""},
      {"Texture", "Texture::file5", ""},
      {"Texture", "Texture::file2", ""},
      {"Texture", "Texture::file6", ""},
      {"Texture", "Texture::file1", ""}}},
    {"legacy_textured_d20_embedded_6100_binary",
     {{"Model", "Model::20 Sided", "Mesh"},
      {"Model", "Model::PolyMesh3D1", "Mesh"},
      {"Material", "Material::PolyMesh3D1_ncl1_2", ""},
      {"Material", "Material::20 Sided_ncl1_2", ""},
      {"Video", "Video::Diffuse Texture", "Clip"},
      {"Texture", "Texture::Diffuse Texture", ""}}},
    };
    return files;
}

// The class an object of the listed type and subtype is read as.
FbxClassSlot ObjectSlot(const Listed& listed) {
    // Copies into std::string make the comparisons below compare text; two const char pointers
    // would be compared by address.
    const std::string type = listed.type;
    const std::string subtype = listed.subtype;
    // A model is a node whatever its subtype. The subtype shows in the node's attribute, which
    // AttributeSlot maps separately.
    if (type == "Model") return FbxClassSlot::Node;
    if (type == "Material") return FbxClassSlot::SurfaceMaterial;
    if (type == "Texture") return FbxClassSlot::FileTexture;
    if (type == "Video") return FbxClassSlot::Video;
    // Geometry and deformers need type and subtype together, since the type alone covers several
    // classes: a "Deformer" row is a Skin or a Cluster.
    if (type == "Geometry" && subtype == "NurbsCurve") return FbxClassSlot::NurbsCurve;
    if (type == "Geometry" && subtype == "NurbsSurface") return FbxClassSlot::NurbsSurface;
    if (type == "Deformer" && subtype == "Skin") return FbxClassSlot::Skin;
    if (type == "Deformer" && subtype == "Cluster") return FbxClassSlot::Cluster;
    // No row of the present tables gets here: poses are taken out before the call, and the lines
    // above cover the other types. A row with a new type or subtype needs its own line above, or
    // it is only checked against the general Object class.
    return FbxClassSlot::Object;
}

// The attribute a model of the subtype carries; Object for none.
FbxClassSlot AttributeSlot(const std::string& subtype) {
    if (subtype == "Mesh") return FbxClassSlot::Mesh;
    if (subtype == "Camera") return FbxClassSlot::Camera;
    if (subtype == "CameraSwitcher") return FbxClassSlot::CameraSwitcher;
    if (subtype == "Light") return FbxClassSlot::Light;
    if (subtype == "LimbNode") return FbxClassSlot::Skeleton;
    // "NurbsCurve" and "NurbsSurface" models end here as well. Their rows are still checked as
    // nodes and counted, but nothing is expected of their attribute.
    return FbxClassSlot::Object;
}

using Fbx6RealFileTest = Fbx7Test;

// All files run in one test, so a failed ASSERT ends it for the files that follow too, while a
// failed EXPECT lets the remaining rows run. The traces put the file and the object into each
// failure message.
TEST_F(Fbx6RealFileTest, EveryListedObjectIsReadWithItsClass) {
    for (const RealFile& file : RealFiles()) {
        SCOPED_TRACE(file.name);
        // A copy, so that media the file embeds go beside the copy.
        const std::string path = folder / (std::string(file.name) + ".fbx");
        // Called without options, copy_file throws when the target exists, so each file name may
        // stand only once in the table. The ASCII and binary forms of a scene have different names
        // for that reason.
        std::filesystem::copy_file(DataPath(std::string("ok/") + file.name + ".fbx"), path);
        // Declared before the reader, which keeps its address; locals are destroyed in reverse
        // order, so the status outlives the reader.
        FbxResult status;
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        ASSERT_NE(settings, nullptr);
        FillFbxReaderOptions(*settings, FbxReaderEntry{});
        // The reader is driven directly, without an importer, because the rows are looked up with
        // its own ObjectNamed. The steps then have a fixed order: attach the filled settings, open
        // the file, read the options, read the scene.
        FbxReaderV6 reader(manager, nullptr, 0, &status);
        reader.AttachSettings(settings);
        ASSERT_TRUE(reader.OpenFile(path.c_str(), 2)) << status.Message();
        ASSERT_TRUE(reader.ReadOptions(true));
        // Each file gets a new scene, so the node and pose counts below start from nothing.
        FbxScene* scene = FbxScene::Create(manager, "scene");
        ASSERT_TRUE(reader.Read(scene)) << status.Message();

        // Counts only the rows that reach the node checks, so producer cameras, which leave the
        // loop earlier, are not in it.
        int models = 0;
        std::vector<std::string> poses;
        for (const Listed& listed : file.objects) {
            SCOPED_TRACE(listed.fullName);
            if (std::string(listed.type) == "Pose") {
                // Poses are not looked up in the reader; their short names are collected for the
                // comparison with the scene's poses. "Pose::skinCluster1" becomes "skinCluster1",
                // copied into the vector before the temporary string goes away.
                poses.emplace_back(FbxObject::DropTypePrefix(FbxCharString(listed.fullName)).Text());
                continue;
            }
            // The key keeps its prefix, which tells apart objects that share a short name, such as
            // "Material::Clouds", "Video::Clouds" and "Texture::Clouds".
            FbxObject* object = reader.ObjectNamed(listed.fullName);
            // Producer camera models give their cameras to the scene and go.
            if (std::string(listed.fullName).rfind("Model::Producer ", 0) == 0) {
                // Searching backwards from position 0 can match only at the start of the name, so
                // the condition is a prefix test. "Model::Producer Top" passes it and must no
                // longer be found in the reader.
                EXPECT_EQ(object, nullptr);
                continue;
            }
            // A material the material conversion replaced by copies is gone.
            if (object == nullptr && std::string(listed.type) == "Material") continue;
            // Only a missing material is excused above. One that is still there goes through the
            // same class and name checks as the other objects.
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(object->IsOfClass(FbxClassTable::Id(ObjectSlot(listed))))
                << object->StoredClassId()->ClassName();
            // The uniqueness suffix a writer added is decoded after the read.
            const std::string name =
                FbxObject::DropTypePrefix(FbxCharString(listed.fullName)).Text();
            // The lookup used the name as the file has it, while the object carries the decoded
            // one: "Material::20 Sided_ncl1_2" is found under that key and must be named "20
            // Sided". Without a suffix, find returns npos and substr keeps the whole name.
            EXPECT_EQ(object->NameText(), name.substr(0, name.find("_ncl1_")));
            if (std::string(listed.type) != "Model") continue;
            // Counted before the attribute is looked at, so models without an expected attribute
            // are included.
            ++models;
            auto* node = dynamic_cast<FbxNode*>(object);
            ASSERT_NE(node, nullptr);
            const FbxClassSlot attribute = AttributeSlot(listed.subtype);
            if (attribute == FbxClassSlot::Object) continue;
            ASSERT_NE(node->NodeAttribute(), nullptr);
            EXPECT_TRUE(node->NodeAttribute()->IsOfClass(FbxClassTable::Id(attribute)));
        }
        // Nothing the file does not list: its models and the scene's root.
        const FbxPropertyRef root = scene->RootProperty();
        // The extra one is the scene's root node. In legacy_blendshape_key_6100_ascii, nine models
        // are listed and seven are producer cameras, so two are counted and three nodes are
        // expected. A producer camera left behind as a node would raise the number.
        EXPECT_EQ(root.CountSourceObjectsOfClass(FbxClassTable::Id(FbxClassSlot::Node)),
                  models + 1);
        std::vector<std::string> scenePoses;
        for (int i = 0; i < scene->PoseCount(); ++i) scenePoses.emplace_back(scene->PoseAt(i)->NameText());
        // The order counts as well as the names. For a file without pose rows both lists must be
        // empty, so a pose made up by the reader fails here.
        EXPECT_EQ(scenePoses, poses);
        (void)reader.FileClose();
        // The settings are released only after the file is closed, since the reader has been using
        // them until then.
        settings->Dispose();
    }
}

// Values of the files' property blocks, on the object or on the attribute
// of a model.
TEST_F(Fbx6RealFileTest, PropertyValuesAreThoseOfTheFile) {
    // The name is the short one, without its type prefix. With onAttribute set it still names the
    // model, and the property is looked up on that model's attribute.
    const struct {
        const char* file;
        const char* name;
        const char* property;
        bool onAttribute;
        FbxVec3 value;  // a number in x for a number property
    } cases[] = {
        {"legacy_skinned_anim_3takes_6100_ascii", "joint2", "Lcl Translation", false,
         FbxVec3(1, 0, 0)},
        {"legacy_skinned_anim_3takes_6100_ascii", "joint3", "Lcl Translation", false,
         FbxVec3(1.15431302203923, 0, 0)},
        {"legacy_skinned_anim_3takes_6100_ascii", "lambert1", "DiffuseColor", false,
         FbxVec3(0.5, 0.5, 0.5)},
        {"legacy_camera_light_6100_ascii", "forwardCamera", "FieldOfView", true,
         FbxVec3(25.1149997711182, 0, 0)},
        {"legacy_camera_light_6100_binary", "forwardLight", "Intensity", true,
         FbxVec3(100, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name + " " + c.property);
        // This test goes through the fixture's Import and looks only at the finished scene, unlike
        // the test above, which asks the reader.
        FbxScene* scene = Import(DataPath(std::string("ok/") + c.file + ".fbx"));
        ASSERT_NE(scene, nullptr) << StatusText();
        FbxObject* object = SourceNamed(*scene, c.name);
        ASSERT_NE(object, nullptr);
        if (c.onAttribute) {
            auto* node = dynamic_cast<FbxNode*>(object);
            ASSERT_NE(node, nullptr);
            object = node->NodeAttribute();
            ASSERT_NE(object, nullptr);
        }
        const FbxPropertyRef property = object->PropertyByName(c.property);
        ASSERT_TRUE(property.IsUsable());
        // The property's own type decides how the value is compared. For a number only x counts:
        // "Intensity" is expected as (100, 0, 0) and compared as 100, within the few units in the
        // last place that EXPECT_DOUBLE_EQ allows.
        if (property.ValueTypeOf().KindOf() == FbxValueKind::kNumber) {
            EXPECT_DOUBLE_EQ(property.GetDouble(), c.value[0]);
        } else {
            EXPECT_EQ(property.GetVec3(), c.value);
        }
    }
}

}  // namespace
}  // namespace rezida::testing
