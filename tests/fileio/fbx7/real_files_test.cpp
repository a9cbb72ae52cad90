// Files written by other programs: every one loads into a scene whose node
// hierarchy and object counts are those of the file, and animation curves
// give the keys the file holds. The expectations are counted from the file
// with the codec alone, apart from the hierarchies, which are written out.
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "fbx7_test_support.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using S = FbxClassSlot;
using namespace testing;  // the file builders and the fixture

// The objects of the file by "type/subtype", counted through the codec;
// only the types "Definitions" lists are read.
std::map<std::string, int> CountRecords(const std::string& path) {
    std::map<std::string, int> counts;
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    // A file that does not open gives an empty map, which the calling test turns into a failure by
    // asserting that the counts are not empty.
    if (!codec.OpenFileForRead(path.c_str())) return counts;
    // "Definitions" is read first because the loop over "Objects" needs the full set of listed
    // types to decide which records count.
    std::set<std::string> defined;
    if (codec.BeginField("Definitions") && codec.BeginBlock()) {
        while (codec.BeginField("ObjectType")) {
            defined.insert(codec.ReadNextString());
            codec.EndField();
        }
        codec.EndBlock();
        codec.EndField();
    }
    if (codec.BeginField("Objects") && codec.BeginBlock()) {
        for (int i = 0; i < codec.FieldCount(); ++i) {
            const std::string type = codec.FieldNameAt(i);
            // A record whose type is not listed adds nothing to the expectation, so the scene must
            // not hold an object for it either.
            if (defined.count(type) == 0) continue;
            // i picks a field name and j walks the records of that name until there is no further
            // one. The values of a record come off in order, so the id and the name are read only
            // to get to the subtype.
            for (int j = 0; codec.BeginFieldAt(i, j); ++j) {
                (void)codec.ReadNextInt64();
                (void)codec.ReadNextString();
                const std::string subtype = codec.ReadNextString();
                // A record with an empty subtype is counted under a key that ends in the slash,
                // such as "AnimationCurve/", which the "*" kinds of kKinds take in.
                ++counts[type + "/" + subtype];
                codec.EndField();
            }
        }
        codec.EndBlock();
        codec.EndField();
    }
    (void)codec.Close();
    return counts;
}

// What the geometry and deformer records of a file hold, read with the codec
// alone: per object its type, subtype, name and id, the element counts of
// its arrays, and the negative entries of "PolygonVertexIndex" (one per
// closed polygon); and the "OP" connections.
struct FileObject {
    std::string type;
    std::string subtype;
    std::string name;
    // The id is what the connections refer to; names may repeat within a file.
    std::int64_t id = 0;
    // Only arrays the record has get an entry, so a reader of this map must take a missing key as
    // zero elements.
    std::map<std::string, int> arrays;
    int closedPolygons = 0;
};
struct FileContent {
    std::vector<FileObject> objects;
    // (source, destination, property)
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> propertyLinks;
};

// Goes through every object record, whether or not "Definitions" lists its type, and leaves it to
// the callers to pick by type and subtype. If the file does not open, the content stays empty.
FileContent ReadContent(const std::string& path) {
    FileContent content;
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    if (!codec.OpenFileForRead(path.c_str())) return content;
    if (codec.BeginField("Objects") && codec.BeginBlock()) {
        for (int i = 0; i < codec.FieldCount(); ++i) {
            const std::string type = codec.FieldNameAt(i);
            for (int j = 0; codec.BeginFieldAt(i, j); ++j) {
                FileObject object;
                object.type = type;
                object.id = codec.ReadNextInt64();
                // The stored name carries a type prefix. Without it the name compares equal to the
                // NameText() of the loaded object and to the property names in the connections.
                object.name = FbxObject::DropTypePrefixText(codec.ReadNextString());
                object.subtype = codec.ReadNextString();
                // An object without a block still gets its entry below, with no arrays and no
                // polygons.
                if (codec.BeginBlock()) {
                    int n = 0;
                    for (const char* field : {"Vertices", "Weights"}) {
                        if (!codec.BeginField(field)) continue;
                        (void)codec.ReadNextDoubleArray(&n);
                        // The count is of single doubles, so "Vertices" has three for each control
                        // point; the mesh test divides by 3.
                        object.arrays[field] = n;
                        codec.EndField();
                    }
                    if (codec.BeginField("Indexes")) {
                        (void)codec.ReadNextIntArray(&n);
                        object.arrays["Indexes"] = n;
                        codec.EndField();
                    }
                    if (codec.BeginField("PolygonVertexIndex")) {
                        const std::int32_t* entries = codec.ReadNextIntArray(&n);
                        object.arrays["PolygonVertexIndex"] = n;
                        // FBX ends a polygon by storing its last index as the bitwise complement,
                        // which is negative. The entries 0, 1, 2, -4 are one quad over the
                        // vertices 0 to 3, and their single negative entry counts one closed
                        // polygon.
                        object.closedPolygons =
                            static_cast<int>(std::count_if(entries, entries + n,
                                                           [](std::int32_t v) { return v < 0; }));
                        codec.EndField();
                    }
                    codec.EndBlock();
                }
                content.objects.push_back(object);
                codec.EndField();
            }
        }
        codec.EndBlock();
        codec.EndField();
    }
    if (codec.BeginField("Connections") && codec.BeginBlock()) {
        while (codec.BeginField("C")) {
            // "OP" connects an object to a property and is the kind that has a property name as
            // its fourth value. Other kinds are passed over, but their field still has to be
            // closed.
            if (std::string(codec.ReadNextString()) == "OP") {
                // Source and destination are read in statements of their own because C++ does not
                // fix the order in which the arguments of one call are evaluated, and the values
                // must be taken in file order.
                const std::int64_t source = codec.ReadNextInt64();
                const std::int64_t destination = codec.ReadNextInt64();
                content.propertyLinks.emplace_back(source, destination, codec.ReadNextString());
            }
            codec.EndField();
        }
        codec.EndBlock();
        codec.EndField();
    }
    (void)codec.Close();
    return content;
}

// Curve nodes of older deform percentages: a property of the mesh named
// like one of its shapes. The reader moves their curves onto the shape
// channel's "DeformPercent" and destroys them.
int MovedDeformCurveNodes(const FileContent& content) {
    // Both sets are complete before a link is looked at, so the result does not depend on whether
    // a shape comes before or after its mesh in the file.
    std::set<std::string> shapes;
    std::set<std::int64_t> meshes;
    for (const FileObject& object : content.objects) {
        if (object.type != "Geometry") continue;
        if (object.subtype == "Shape") shapes.insert(object.name);
        if (object.subtype == "Mesh") meshes.insert(object.id);
    }
    int moved = 0;
    for (const auto& [source, destination, property] : content.propertyLinks) {
        // Both halves must match: a link into a mesh on a property "Smile" counts only if some
        // shape is called "Smile". Links to the mesh's other properties leave their curve nodes in
        // the scene.
        if (meshes.count(destination) != 0 && shapes.count(property) != 0) ++moved;
    }
    return moved;
}

// The record kinds whose objects a scene holds, and the class they make.
struct Kind {
    // The part before the slash is compared in full, even with "*", so the pattern must always
    // contain a slash.
    const char* record;  // "type/subtype"; a subtype of "*" stands for any
    // The slot is turned into a class at run time through FbxClassTable::Id(), since the table
    // itself is constexpr.
    S slot;
};
// Only the kinds listed here are compared. A record of another kind may be in a file without any
// check on what becomes of it.
constexpr Kind kKinds[] = {
    {"Model/*", S::Node},
    {"NodeAttribute/Null", S::Null},
    {"NodeAttribute/LimbNode", S::Skeleton},
    {"NodeAttribute/Camera", S::Camera},
    {"NodeAttribute/Light", S::Light},
    {"Geometry/Mesh", S::Mesh},
    {"Geometry/Shape", S::Shape},
    {"Material/*", S::SurfaceMaterial},
    {"Texture/*", S::FileTexture},
    {"Video/*", S::Video},
    {"Deformer/Skin", S::Skin},
    {"Deformer/Cluster", S::Cluster},
    {"Deformer/BlendShape", S::BlendShape},
    {"Deformer/BlendShapeChannel", S::BlendShapeChannel},
    {"Pose/BindPose", S::Pose},
    {"AnimationStack/*", S::AnimStack},
    {"AnimationLayer/*", S::AnimLayer},
    {"AnimationCurveNode/*", S::AnimCurveNode},
    {"AnimationCurve/*", S::AnimCurve},
};

int Expected(const std::map<std::string, int>& counts, const Kind& kind) {
    const std::string pattern = kind.record;
    const std::string type = pattern.substr(0, pattern.find('/'));
    int total = 0;
    for (const auto& [record, count] : counts) {
        const bool any = pattern.back() == '*';
        if (any ? record.compare(0, type.size() + 1, type + "/") == 0 : record == pattern) {
            total += count;
        }
    }
    return total;
}

// A copy of the file in the test's scratch folder: the embedded media an
// import extracts land in the copy's media folder, never beside the test
// data.
std::string CopyOf(const ScratchFolder& folder, const std::string& path) {
    const std::string copy = folder / std::filesystem::path(path).filename().string();
    // Overwriting lets the same file be copied into the folder more than once; copy_file would
    // otherwise throw when the target exists.
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// One row of the table that drives both the hierarchy test and the array test.
struct RealFile {
    // The name under "ok/" in the test data. A name containing "_embedded_" also makes the
    // hierarchy test look for the extracted images.
    const char* file;
    // Node names under the scene's root node; empty to check counts only.
    const char* tree;
};

// The notation is that of Tree(): a node's name, then its children in parentheses, separated by
// commas and in child order. Here the root has two children, and the bones form a chain below
// "Armature".
constexpr const char kSkinned[] = "RootNode(Armature(Bone0(Bone1(Bone2))),Cylinder)";
// The same armature without the mesh node, for the files that hold only the animated bones.
constexpr const char kArmature[] = "RootNode(Armature(Bone0(Bone1(Bone2))))";
constexpr const char kHierarchy[] = "RootNode(Root(Child(GrandChild)))";

// A new row is enough to put a file through both table-driven tests. Rows that hold the same scene
// in another version or encoding share one expected tree, so a difference between the text and
// binary readers shows up as a failing row.
constexpr RealFile kRealFiles[] = {
    {"converter_blendshape_7500_ascii.fbx", "RootNode(ShapePlane)"},
    {"converter_blendshape_7500_binary.fbx", "RootNode(ShapePlane)"},
    {"converter_cube_7500_ascii.fbx", "RootNode(Cube)"},
    {"converter_cube_7500_binary.fbx", "RootNode(Cube)"},
    {"converter_hierarchy_7500_ascii.fbx", kHierarchy},
    {"converter_hierarchy_7500_binary.fbx", kHierarchy},
    {"converter_obj_ngon_7500_ascii.fbx", "RootNode(ObjNgon(ObjNgon,Orange))"},
    {"converter_obj_ngon_7500_binary.fbx", "RootNode(ObjNgon(ObjNgon,Orange))"},
    {"converter_scene_256_objects_7500_ascii.fbx", ""},
    {"converter_scene_256_objects_7500_binary.fbx", ""},
    {"converter_skinned_cylinder_7500_ascii.fbx", kSkinned},
    {"converter_skinned_cylinder_7500_binary.fbx", kSkinned},
    {"converter_textured_ngon_embedded_7500_ascii.fbx", "RootNode(NgonObject(NgonMesh,NgonMesh))"},
    {"converter_textured_ngon_embedded_7500_binary.fbx", "RootNode(NgonObject(NgonMesh,NgonMesh))"},
    {"modeller_blendshape_7400_binary.fbx", "RootNode(ShapePlane)"},
    {"modeller_cube_7400_binary.fbx", "RootNode(Cube)"},
    {"modeller_default_scene_7400_binary.fbx", "RootNode(Cube,Light,Camera)"},
    {"modeller_hierarchy_7400_binary.fbx", kHierarchy},
    {"modeller_scene_256_objects_7400_binary.fbx", ""},
    {"modeller_skinned_cylinder_7400_binary.fbx", kSkinned},
    {"modeller_skinned_cylinder_anim2_7400_binary.fbx", kArmature},
    {"modeller_textured_ngon_7400_binary.fbx", "RootNode(NgonObject)"},
    {"modeller_textured_ngon_embedded_7400_binary.fbx", "RootNode(NgonObject)"},
    {"reencoded_blendshape_7400_ascii.fbx", "RootNode(ShapePlane)"},
    {"reencoded_blendshape_7500_binary.fbx", "RootNode(ShapePlane)"},
    {"reencoded_cube_7400_ascii.fbx", "RootNode(Cube)"},
    {"reencoded_cube_7500_binary.fbx", "RootNode(Cube)"},
    {"reencoded_cube_bigendian_7400_binary.fbx", "RootNode(Cube)"},
    {"reencoded_cube_zlib_all_7400_binary.fbx", "RootNode(Cube)"},
    {"reencoded_default_scene_7400_ascii.fbx", "RootNode(Cube,Light,Camera)"},
    {"reencoded_hierarchy_7400_ascii.fbx", kHierarchy},
    {"reencoded_hierarchy_7500_binary.fbx", kHierarchy},
    {"reencoded_scene_256_objects_7400_ascii.fbx", ""},
    {"reencoded_skinned_cylinder_7400_ascii.fbx", kSkinned},
    {"reencoded_skinned_cylinder_7500_binary.fbx", kSkinned},
    {"reencoded_skinned_cylinder_bigendian_7400_binary.fbx", kSkinned},
    {"reencoded_skinned_cylinder_raw_7400_binary.fbx", kSkinned},
    {"reencoded_skinned_cylinder_anim2_7400_ascii.fbx", kArmature},
    {"reencoded_skinned_cylinder_anim2_7500_binary.fbx", kArmature},
    {"reencoded_textured_ngon_7400_ascii.fbx", "RootNode(NgonObject)"},
    {"reencoded_textured_ngon_embedded_7400_ascii.fbx", "RootNode(NgonObject)"},
    {"reencoded_textured_ngon_embedded_7500_binary.fbx", "RootNode(NgonObject)"},
};

// Compares each scene with two independent sources: the tree written in the table, and the object
// counts taken from the file by the codec without the importer. An error in how the importer
// builds objects therefore cannot hide in the expectation.
TEST_F(Fbx7Test, RealFilesLoadWithTheirHierarchyAndObjects) {
    for (const RealFile& entry : kRealFiles) {
        SCOPED_TRACE(entry.file);
        const std::string path = testing::DataPath(std::string("ok/") + entry.file);
        const std::string copy = CopyOf(folder, path);
        FbxScene* scene = Import(copy);
        ASSERT_NE(scene, nullptr) << StatusText();
        // The scenes of 256 objects have an empty tree here; a test of their own looks at the
        // groups of one of them.
        if (entry.tree[0] != '\0') {
            EXPECT_EQ(Tree(scene->RootNode()), entry.tree);
        }
        if (std::strstr(entry.file, "_embedded_") != nullptr) {
            // The media folder has the name of the imported copy with the extension ".fbm". The
            // images must be there and hold data, so an extraction that leaves empty files fails
            // as well.
            const std::filesystem::path media =
                ScratchFolder::PathOf(copy).replace_extension(".fbm");
            for (const char* image : {"checker_blue.png", "checker_red.png"}) {
                EXPECT_FALSE(ScratchFolder::ReadFile(media / image).empty()) << image;
            }
        }
        // The counts come from the original file, while the scene came from the copy; the two have
        // the same content.
        const std::map<std::string, int> counts = CountRecords(path);
        // An empty map would set every expectation to zero, so a file the codec cannot read has to
        // stop the test here.
        ASSERT_FALSE(counts.empty());
        // The scene's objects are connected as sources to its root property, so counting its
        // members means counting those sources.
        const FbxPropertyRef members = scene->RootProperty();
        for (const Kind& kind : kKinds) {
            FbxClassInfo* classId = FbxClassTable::Id(kind.slot);
            // Classes a later part of the program brings are not made yet.
            const int expected = classId != nullptr ? Expected(counts, kind) : 0;
            int found = classId != nullptr ? members.CountSourceObjectsOfClass(classId) : 0;
            // The root node is made by the scene and has no "Model" record. With four "Model"
            // records the scene holds five nodes, and the count goes back to 4.
            if (kind.slot == S::Node) --found;  // the scene's own root node
            // For these two kinds the count just taken is thrown away and the members are tested
            // one at a time with IsOfClass().
            if (kind.slot == S::SurfaceMaterial || kind.slot == S::Pose) {
                // Counted by the class the record makes, not its parents.
                found = 0;
                for (int i = 0; i < members.CountSourceObjects(); ++i) {
                    if (members.SourceObjectAt(i)->IsOfClass(classId)) ++found;
                }
            }
            // Nodes the reader destroyed are added back, because the file still has their records.
            // Five "AnimationCurveNode" records with two of them moved leave three in the scene,
            // and 3 + 2 meets the expected 5.
            if (kind.slot == S::AnimCurveNode) found += MovedDeformCurveNodes(ReadContent(path));
            EXPECT_EQ(found, expected) << kind.record;
        }
        // Each scene is given up before the next file is imported, so the loop does not pile up
        // the scenes of the whole table.
        scene->Dispose();
    }
}

// Every mesh holds the control points, polygons and polygon vertices of its
// record's arrays, and every cluster the indices and weights of its own.
TEST_F(Fbx7Test, RealFilesKeepTheirMeshAndClusterArrays) {
    using Counts = std::tuple<std::string, int, int, int>;
    for (const RealFile& entry : kRealFiles) {
        SCOPED_TRACE(entry.file);
        const std::string path = testing::DataPath(std::string("ok/") + entry.file);
        // The tuples hold a name and three counts: control points, polygons and polygon vertices
        // for a mesh; indices, weights and a constant 0 for a cluster. One type for both lets a
        // single loop sort all four lists.
        std::vector<Counts> fileMeshes;
        std::vector<Counts> fileClusters;
        for (const FileObject& object : ReadContent(path).objects) {
            // Gives 0 for an array the record does not have, so a mesh without vertices or a
            // cluster without weights is still compared.
            const auto count = [&object](const char* field) {
                const auto found = object.arrays.find(field);
                return found != object.arrays.end() ? found->second : 0;
            };
            if (object.type == "Geometry" && object.subtype == "Mesh") {
                // Three doubles make a control point: 24 values in "Vertices" stand for 8 points.
                fileMeshes.emplace_back(object.name, count("Vertices") / 3, object.closedPolygons,
                                        count("PolygonVertexIndex"));
            } else if (object.type == "Deformer" && object.subtype == "Cluster") {
                // A cluster is expected to hold no more weights than it has indices. With 5
                // indices and 3 weights the expectation is 5 and 3; with 3 indices and 5 weights
                // it is 3 and 3.
                fileClusters.emplace_back(object.name, count("Indexes"),
                                          std::min(count("Indexes"), count("Weights")), 0);
            }
        }
        FbxScene* scene = Import(CopyOf(folder, path));
        ASSERT_NE(scene, nullptr) << StatusText();
        std::vector<Counts> meshes;
        std::vector<Counts> clusters;
        const FbxPropertyRef members = scene->RootProperty();
        for (int i = 0; i < members.CountSourceObjects(); ++i) {
            FbxObject* object = members.SourceObjectAt(i);
            // The cast gives null for an object that is not a mesh, which is then tried as a
            // cluster. All other members of the scene are ignored.
            if (FbxMesh* mesh = FbxCastToMesh(object)) {
                meshes.emplace_back(mesh->NameText(), mesh->ControlPointCount(),
                                    mesh->PolygonCount(), mesh->PolygonVertexCount());
            } else if (auto* cluster = dynamic_cast<FbxCluster*>(object)) {
                clusters.emplace_back(cluster->NameText(), cluster->ControlPointIndexCount(),
                                      cluster->ControlPointWeightCount(), 0);
            }
        }
        // The scene need not list its objects in the order of the file, so the lists are compared
        // sorted. Sorting by the whole tuple also settles the order of objects that share a name.
        for (auto* list : {&fileMeshes, &fileClusters, &meshes, &clusters}) {
            std::sort(list->begin(), list->end());
        }
        // Comparing whole vectors also catches a missing or surplus mesh, not only one with wrong
        // counts.
        EXPECT_EQ(meshes, fileMeshes);
        EXPECT_EQ(clusters, fileClusters);
        scene->Dispose();
    }
}

TEST_F(Fbx7Test, SceneOf256ObjectsKeepsItsGroups) {
    FbxScene* scene = Import(testing::DataPath("ok/modeller_scene_256_objects_7400_binary.fbx"));
    ASSERT_NE(scene, nullptr) << StatusText();
    FbxNode* root = scene->RootNode();
    // Asserted rather than expected, because the loop below asks for the children 0 to 15 without
    // checking again.
    ASSERT_EQ(root->ChildCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const FbxNode* group = root->ChildAt(i);
        char name[16];
        // Two digits with a leading zero: the groups run from "Group00" to "Group15", and their
        // order among the children is checked along with the names.
        std::snprintf(name, sizeof name, "Group%02d", i);
        EXPECT_STREQ(group->NameText(), name);
        ASSERT_EQ(group->ChildCount(), 16);
        // The objects are numbered through all groups, 16 to a group, so the last child of group 1
        // is 1 * 16 + 15, "Obj031", and that of group 15 is "Obj255". Checking the last one shows
        // that no group has taken objects of its neighbour.
        std::snprintf(name, sizeof name, "Obj%03d", i * 16 + 15);
        EXPECT_STREQ(group->ChildAt(15)->NameText(), name);
    }
}

// A failed import has to show in two ways: no scene comes back, and the importer's status holds an
// error code. A null scene with a status of success would fail the test.
TEST_F(Fbx7Test, DamagedFilesFailCleanly) {
    for (const char* file : {"converter_unterminated_blendshape_7500_binary.fbx",
                             "converter_unterminated_cube_7500_binary.fbx",
                             "converter_unterminated_hierarchy_7500_binary.fbx",
                             "converter_unterminated_obj_ngon_7500_binary.fbx",
                             "converter_unterminated_scene_256_objects_7500_binary.fbx",
                             "converter_unterminated_skinned_cylinder_7500_binary.fbx",
                             "converter_unterminated_textured_ngon_embedded_7500_binary.fbx"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Import(testing::DataPath(std::string("errors/") + file)), nullptr);
        EXPECT_NE(importer->Status().Code(), FbxResult::kSuccess);
    }
}

// ---------------------------------------------------------------------------
// Curves

struct FileCurve {
    // Key times in ticks. Entry k belongs to entry k of the values, but the two arrays are read
    // separately, so their lengths have to be compared before both are indexed.
    std::vector<std::int64_t> times;
    std::vector<float> values;
};

// What the file says the curves of a node's transform properties are:
// (node name, property, channel) to the keys.
using CurveKey = std::tuple<std::string, std::string, std::string>;

// Joins three things by id: the curves, the models, and the "OP" connections that lead from a
// curve to its curve node and from there to a model's property. A curve for which one of the two
// steps is missing is left out.
std::map<CurveKey, FileCurve> ReadCurves(const std::string& path) {
    std::map<CurveKey, FileCurve> result;
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    if (!codec.OpenFileForRead(path.c_str())) return result;
    std::map<std::int64_t, FileCurve> curves;
    std::map<std::int64_t, std::string> models;
    if (codec.BeginField("Objects") && codec.BeginBlock()) {
        while (codec.BeginField("AnimationCurve")) {
            const std::int64_t id = codec.ReadNextInt64();
            if (codec.BeginBlock()) {
                // This makes an entry even if the block has no key arrays. A curve record without
                // a block gets none, and its connection is then not taken for that of a curve.
                FileCurve& curve = curves[id];
                int count = 0;
                if (codec.BeginField("KeyTime")) {
                    const std::int64_t* times = codec.ReadNextInt64Array(&count);
                    // The keys are copied while the field is still open, so nothing later depends
                    // on the array the codec handed out.
                    curve.times.assign(times, times + count);
                    codec.EndField();
                }
                if (codec.BeginField("KeyValueFloat")) {
                    const float* values = codec.ReadNextFloatArray(&count);
                    curve.values.assign(values, values + count);
                    codec.EndField();
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
        while (codec.BeginField("Model")) {
            const std::int64_t id = codec.ReadNextInt64();
            // Stored without the type prefix, since the test looks the node up in the scene by
            // this name.
            models[id] = FbxObject::DropTypePrefixText(codec.ReadNextString());
            codec.EndField();
        }
        codec.EndBlock();
        codec.EndField();
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> curveToNode;  // curve -> node, channel
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> nodeToModel;  // node -> model, property
    // Has to come after "Objects": whether a link starts at a curve or ends at a model is decided
    // by looking its ids up in the two maps filled there.
    if (codec.BeginField("Connections") && codec.BeginBlock()) {
        while (codec.BeginField("C")) {
            const std::string kind = codec.ReadNextString();
            if (kind == "OP") {
                const std::int64_t source = codec.ReadNextInt64();
                const std::int64_t destination = codec.ReadNextInt64();
                const std::string property = codec.ReadNextString();
                if (curves.count(source) != 0) {
                    // Keeps what follows the last bar: "d|X" becomes "X". Without a bar rfind()
                    // returns npos, npos + 1 wraps to 0, and the whole name is kept.
                    curveToNode[source] = {destination, property.substr(property.rfind('|') + 1)};
                } else if (models.count(destination) != 0) {
                    // The source is not checked to be a curve node. Another object linked to a
                    // model's property does no harm, as entries are only looked up by the
                    // destination of a curve.
                    nodeToModel[source] = {destination, property};
                }
            }
            codec.EndField();
        }
        codec.EndBlock();
        codec.EndField();
    }
    (void)codec.Close();
    for (const auto& [curve, target] : curveToNode) {
        const auto found = nodeToModel.find(target.first);
        // The curve's node drives something other than a model's property, such as the value of a
        // deformer, and is no part of this comparison.
        if (found == nodeToModel.end()) continue;
        result[{models[found->second.first], found->second.second, target.second}] = curves[curve];
    }
    return result;
}

TEST_F(Fbx7Test, AnimatedBonesGiveTheKeysOfTheFile) {
    for (const char* file : {"modeller_skinned_cylinder_7400_binary.fbx",
                             "reencoded_skinned_cylinder_7400_ascii.fbx",
                             "converter_skinned_cylinder_7500_binary.fbx",
                             "reencoded_skinned_cylinder_anim2_7500_binary.fbx"}) {
        SCOPED_TRACE(file);
        const std::string path = testing::DataPath(std::string("ok/") + file);
        const std::map<CurveKey, FileCurve> expected = ReadCurves(path);
        // A lower bound on what ReadCurves() found, because the loop below would pass without
        // checking anything if the map were empty.
        ASSERT_GE(expected.size(), 27u);
        FbxScene* scene = Import(path);
        ASSERT_NE(scene, nullptr) << StatusText();
        int checked = 0;
        for (const auto& [key, curve] : expected) {
            const auto& [nodeName, propertyName, channel] = key;
            SCOPED_TRACE(nodeName + " " + propertyName + " " + channel);
            FbxNode* node = scene->NodeByName(FbxCharString(nodeName.c_str()));
            ASSERT_NE(node, nullptr);
            const FbxPropertyRef property = node->PropertyByName(propertyName.c_str());
            // A link to a property the node does not have ("Lcl Scale" from
            // one writer) links nothing.
            if (!property.IsUsable()) continue;
            FbxAnimCurveNode* curveNode = property.AnimCurveNodeInCurrentLayer(false);
            ASSERT_NE(curveNode, nullptr);
            int channelIndex = -1;
            // Channels are matched by name rather than by position, so their order in the loaded
            // curve node does not matter. The index stays -1 if no name fits, which the assertion
            // after the loop reports.
            for (int i = 0; i < curveNode->ChannelCount(); ++i) {
                if (channel == curveNode->ChannelName(i)) channelIndex = i;
            }
            ASSERT_GE(channelIndex, 0);
            const FbxAnimCurve* read = curveNode->CurveAt(channelIndex, 0);
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->KeyCount(), static_cast<int>(curve.times.size()));
            // The loop indexes both arrays of the file and the keys of the loaded curve with one
            // k, so all three lengths must agree before it starts.
            ASSERT_EQ(curve.values.size(), curve.times.size());
            for (std::size_t k = 0; k < curve.times.size(); ++k) {
                // Ticks are integers and have to match exactly. The value is taken by evaluating
                // the curve at the key's own time, which must give the key's value whatever the
                // interpolation to its neighbours; it is compared with the small tolerance of
                // EXPECT_FLOAT_EQ.
                EXPECT_EQ(read->KeyTime(static_cast<int>(k)).Ticks(), curve.times[k]);
                EXPECT_FLOAT_EQ(read->Evaluate(FbxTimeValue(curve.times[k])), curve.values[k]);
            }
            // Reached only by curves whose keys were compared, not by those skipped for an
            // unusable property.
            ++checked;
        }
        // Lower than the 27 asked for above, as skipped curves are allowed: of exactly 27 curves,
        // up to 9 may be passed over. Without this bound a scene whose nodes had lost all these
        // properties would pass.
        EXPECT_GE(checked, 18);
        scene->Dispose();
    }
}

}  // namespace
}  // namespace rezida
