// Whole models through the twelve exported functions, from files the
// project's own writer makes: cubes, concave polygons, textures, a skinned
// mesh with an animation file, surfaces, and one file per failure the load
// reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api/model.h"
#include "conversion/geometry_conversion.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "geometry/mesh/mesh.h"
#include "model_files.h"
#include "object/objects/object_manager.h"
#include "platform/task_allocator.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/plane_polygons.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

constexpr std::int64_t kSecond = 46186158000;
constexpr std::int64_t kCube = 10, kCubeMesh = 100, kWood = 200, kSkin = 300;
constexpr std::int64_t kBone = 20, kTip = 21;

// Per control point of the cube: a normal pointing out of its corner and a UV
// of its own.
std::vector<double> CornerNormals() {
    std::vector<double> normals;
    for (int i = 0; i < 8; ++i) {
        normals.insert(normals.end(), {(i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5});
    }
    return normals;
}
std::vector<double> CornerUVs() {
    std::vector<double> uvs;
    for (int i = 0; i < 8; ++i) uvs.insert(uvs.end(), {0.1 * i, 0.2 * i});
    return uvs;
}

// The cube node "Cube" with the material "Wood" drawn by CGFX, whose diffuse
// and normal textures are bound; `elements` replace the normals and UVs by
// control point when given.
t::ModelSpec CubeModel(std::vector<t::Rec> elements = {}) {
    if (elements.empty()) {
        elements = {t::NormalElement("ByVertice", CornerNormals()),
                    t::UVElement("ByVertice", CornerUVs())};
    }
    elements.push_back(t::OneMaterialElement());
    t::ModelSpec model;
    model.AddNode(kCube, "Cube", "Mesh", 0);
    model.AddMesh(kCubeMesh, kCube, t::CubePoints(), t::PolygonIndices(t::CubeFaces()),
                  std::move(elements));
    model.AddMaterial(kWood, "Wood", kCube,
                      {{"Maya|DiffuseTexture", "C:/art/tex/wood_d.png"},
                       {"Maya|NormalTexture", "C:\\art\\tex\\wood_n.png"}});
    return model;
}

// The cube skinned to the bone "Bone" (control points 0-3) and its child
// "Tip" (4-7, half weight), both standing where the bind matrices put them:
// Bone at (0, 0, 2) turned a quarter about z, Tip one unit along Bone's x.
t::ModelSpec SkinnedCube() {
    t::ModelSpec model = CubeModel();
    model.AddNode(kBone, "Bone", "LimbNode", 0,
                  {t::LclTranslation(0, 0, 2), t::LclRotation(0, 0, 90)});
    model.AddNode(kTip, "Tip", "LimbNode", kBone, {t::LclTranslation(1, 0, 0)});
    model.AddSkin(kSkin, kCubeMesh,
                  {{kBone, {0, 1, 2, 3}, {1, 1, 1, 1}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1}},
                   {kTip, {4, 5, 6, 7}, {0.5, 0.5, 0.5, 0.5},
                    {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 2, 1}}});
    return model;
}

// The animation of the skinned cube's bones: one take of one second in which
// Bone moves from (0, 0, 2) to (6, 0, 2); Tip keeps its place on it.
t::ModelSpec BoneAnimation(const std::vector<std::string>& takes = {"Take 001"}) {
    t::ModelSpec animation;
    animation.AddNode(kBone, "Bone", "LimbNode", 0,
                      {t::LclTranslation(0, 0, 2), t::LclRotation(0, 0, 90)});
    animation.AddNode(kTip, "Tip", "LimbNode", kBone, {t::LclTranslation(1, 0, 0)});
    animation.AddTranslationCurves(500, kBone, {0, kSecond}, {{0.0f, 6.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}});
    animation.AddTakes(takes, kSecond);
    return animation;
}

class ModelFilesTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const t::ModelSpec& model) {
        const std::string path = folder / name;
        std::string message;
        EXPECT_TRUE(t::WriteFbx(path, model.File(), &message)) << message;
        return path;
    }
    // Loads the model; the handle is finalized when the test ends.
    RezidaModel* Load(const std::string& name, const t::ModelSpec& model) {
        RezidaModel* handle = nullptr;
        EXPECT_EQ(rezidaInitialize(Write(name, model).c_str(), &handle), 0) << name;
        handles.push_back(handle);
        return handle;
    }
    void TearDown() override {
        for (RezidaModel* handle : handles) rezidaFinalize(handle);
    }
    static RezidaMesh Mesh(RezidaModel* handle, int index) {
        RezidaMesh mesh{};
        EXPECT_EQ(rezidaGetMesh(handle, index, &mesh), 0);
        return mesh;
    }
    static const RezidaVertex* Vertices(const RezidaMesh& mesh) {
        return static_cast<const RezidaVertex*>(mesh.vertices.data);
    }
    static const std::int32_t* Indices(const RezidaMesh& mesh) {
        return static_cast<const std::int32_t*>(mesh.indices.data);
    }

    t::ScratchFolder folder;
    std::vector<RezidaModel*> handles;
};

TEST_F(ModelFilesTest, CubesGiveTheirUniqueVerticesAndTriangles) {
    std::vector<double> faceNormals;
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        for (int k = 0; k < 4; ++k) {
            double normal[3] = {0, 0, 0};
            normal[(axis + 2) % 3] = face % 2 == 0 ? -1.0 : 1.0;
            faceNormals.insert(faceNormals.end(), {normal[0], normal[1], normal[2]});
        }
    }
    const struct {
        const char* what;
        t::ModelSpec model;
        int vertices;
    } cases[] = {
        {"normals by control point", CubeModel(), 8},
        {"one normal per face", CubeModel({t::NormalElement("ByPolygonVertex", faceNormals),
                                           t::UVElement("ByVertice", CornerUVs())}),
         24},
    };
    for (const auto& c : cases) {
        RezidaModel* handle = Load("cube.fbx", c.model);
        ASSERT_NE(handle, nullptr) << c.what;
        ASSERT_EQ(rezidaGetMeshCount(handle), 1);
        const RezidaMesh mesh = Mesh(handle, 0);
        EXPECT_STREQ(mesh.nodeName, "Cube");
        EXPECT_STREQ(mesh.materialName, "Wood");
        EXPECT_EQ(mesh.vertices.count, c.vertices) << c.what;
        ASSERT_EQ(mesh.indices.count, 36) << c.what;
        // Every corner of the cube is some vertex's position, and the
        // triangles lie in the cube's faces.
        std::vector<bool> corners(8, false);
        for (int v = 0; v < mesh.vertices.count; ++v) {
            const float* p = Vertices(mesh)[v].position;
            corners[int(p[0]) | int(p[1]) << 1 | int(p[2]) << 2] = true;
        }
        EXPECT_EQ(corners, std::vector<bool>(8, true)) << c.what;
        for (int i = 0; i < 36; ++i) ASSERT_LT(Indices(mesh)[i], mesh.vertices.count);
        // No skin: bone 0 with weight 1.0 alone, and no bones.
        EXPECT_EQ(mesh.boneNames.count, 0);
        EXPECT_EQ(mesh.boneInverseGlobals.count, 0);
        for (int v = 0; v < mesh.vertices.count; ++v) {
            const RezidaVertex& vertex = Vertices(mesh)[v];
            EXPECT_EQ(vertex.boneIndex[0], 0);
            EXPECT_EQ(vertex.boneWeight[0], 1.0f);
            for (int b = 1; b < 8; ++b) {
                EXPECT_EQ(vertex.boneIndex[b], -1);
                EXPECT_EQ(vertex.boneWeight[b], 0.0f);
            }
        }
    }
}

TEST_F(ModelFilesTest, TextureNamesAreTheirBaseNamesAfterTheLastForwardSlash) {
    RezidaModel* handle = Load("cube.fbx", CubeModel());
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(rezidaGetMaterialCount(handle), 1);
    EXPECT_EQ(rezidaGetMaterialId(handle, "Wood"), 0);
    RezidaMaterial material{};
    ASSERT_EQ(rezidaGetMaterial(handle, 0, &material), 0);
    EXPECT_STREQ(material.name, "Wood");
    EXPECT_STREQ(material.diffuseTexture, "wood_d.png");
    EXPECT_STREQ(material.normalTexture, "C:\\art\\tex\\wood_n.png");
    EXPECT_EQ(material.specularTexture, nullptr);
    EXPECT_EQ(material.falloffTexture, nullptr);
    EXPECT_EQ(material.reflectionTexture, nullptr);
}

using t::Cross;
using t::InsidePolygon;
using t::Point;
using t::ShoelaceArea;

// Triangles, each given by its three corners, tile the polygon: each turns
// as the polygon turns, lies inside it, and their areas add up to its own.
void ExpectCovered(const std::vector<Point>& polygon, const std::vector<std::vector<Point>>& triangles,
                   const char* what) {
    ASSERT_EQ(triangles.size(), polygon.size() - 2) << what;
    double area = 0.0;
    for (const auto& p : triangles) {
        const double twice = Cross(p[0], p[1], p[2]);
        EXPECT_GT(twice, 0.0) << what;
        area += twice / 2.0;
        const Point centroid{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
        EXPECT_TRUE(InsidePolygon(polygon, centroid)) << what;
    }
    EXPECT_NEAR(area, ShoelaceArea(polygon), 1e-9) << what;
}

TEST_F(ModelFilesTest, ConcavePolygonsLoadAsTrianglesCoveringThem) {
    const struct {
        const char* what;
        std::vector<Point> shape;
    } shapes[] = {
        {"L-shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"wide L-shape", {{0, 0}, {8, 0}, {8, 0.5}, {0.5, 0.5}, {0.5, 6}, {0, 6}}},
        {"comb", {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                  {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
    };
    for (const auto& s : shapes) {
        std::vector<double> points, normals, uvs;
        std::vector<int> corners;
        for (const Point& p : s.shape) {
            corners.push_back(static_cast<int>(corners.size()));
            points.insert(points.end(), {p.x, p.y, 0.0});
            normals.insert(normals.end(), {0.0, 0.0, 1.0});
            uvs.insert(uvs.end(), {p.x, p.y});
        }
        t::ModelSpec model;
        model.AddNode(kCube, "Shape", "Mesh", 0);
        model.AddMesh(kCubeMesh, kCube, points, t::PolygonIndices({corners}),
                      {t::NormalElement("ByVertice", normals),
                       t::UVElement("ByVertice", uvs), t::OneMaterialElement()});
        model.AddMaterial(kWood, "Plain", kCube);
        RezidaModel* handle = Load("shape.fbx", model);
        ASSERT_NE(handle, nullptr) << s.what;
        const RezidaMesh mesh = Mesh(handle, 0);
        std::vector<std::vector<Point>> triangles;
        for (int i = 0; i + 2 < mesh.indices.count; i += 3) {
            std::vector<Point> triangle;
            for (int k = 0; k < 3; ++k) {
                const float* p = Vertices(mesh)[Indices(mesh)[i + k]].position;
                triangle.push_back({p[0], p[1]});
            }
            triangles.push_back(triangle);
        }
        ExpectCovered(s.shape, triangles, s.what);
    }
}

// The concave pentagon of a file a modelling program wrote: the scene
// triangulation of the load cuts it into three triangles inside it. (Its
// materials have no CGFX implementation, so the load itself stops at them.)
TEST_F(ModelFilesTest, TheConcavePentagonOfARealFileIsCoveredByItsTriangles) {
    const std::string file = testing::TestDataPath("ok/blender_textured_ngon_7400_binary.fbx");
    RezidaModel* handle = nullptr;
    EXPECT_EQ(rezidaInitialize(file.c_str(), &handle), REZIDA_NO_CGFX_IMPLEMENTATION);

    FbxObjectManager* manager = FbxObjectManager::MakeManager();
    manager->AssignIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
    FbxImporter* importer = FbxImporter::Create(manager, "");
    ASSERT_TRUE(importer->Initialize(file.c_str(), -1, manager->IOSettingsPointer()));
    FbxScene* scene = FbxScene::Create(manager, "originalScene");
    ASSERT_TRUE(importer->Import(scene, false));
    importer->Dispose();
    FbxMesh* source = nullptr;
    for (int i = 0; i < scene->NodeCount() && source == nullptr; ++i) source = scene->NodeAt(i)->Mesh();
    ASSERT_NE(source, nullptr);
    // The pentagon is the polygon of five corners whose shape is not convex;
    // it lies in a plane of constant z.
    std::vector<Point> pentagon;
    for (int p = 0; p < source->PolygonCount() && pentagon.empty(); ++p) {
        if (source->PolygonSize(p) != 5) continue;
        std::vector<Point> shape;
        for (int k = 0; k < 5; ++k) {
            const FbxVec4 point = source->ControlPointAt(source->PolygonVertex(p, k));
            shape.push_back({point[0], point[1]});
        }
        int turns = 0;
        for (int k = 0; k < 5; ++k) {
            const Point& a = shape[k];
            const Point& b = shape[(k + 1) % 5];
            const Point& c = shape[(k + 2) % 5];
            turns += (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1 : -1;
        }
        if (turns != 5 && turns != -5) pentagon = shape;
    }
    ASSERT_EQ(pentagon.size(), 5u);
    if (ShoelaceArea(pentagon) < 0) std::reverse(pentagon.begin(), pentagon.end());

    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.TriangulateScene(scene, true, false));
    FbxMesh* result = nullptr;
    for (int i = 0; i < scene->NodeCount() && result == nullptr; ++i) result = scene->NodeAt(i)->Mesh();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->AllTriangles());
    // The triangles whose corners are all corners of the pentagon.
    std::vector<std::vector<Point>> triangles;
    for (int p = 0; p < result->PolygonCount(); ++p) {
        std::vector<Point> triangle;
        for (int k = 0; k < 3; ++k) {
            const FbxVec4 point = result->ControlPointAt(result->PolygonVertex(p, k));
            for (const Point& q : pentagon) {
                if (q.x == point[0] && q.y == point[1]) triangle.push_back(q);
            }
        }
        if (triangle.size() == 3) triangles.push_back(triangle);
    }
    ExpectCovered(pentagon, triangles, "pentagon");
    manager->Dispose();
}

// FBX 5 files keep each normal's fourth component at 0: a mesh of one of
// them, with its one material and triangulated as a load does, makes no mesh
// record. (The load itself stops earlier, at the material table: no FBX 5
// material has a CGFX implementation.)
TEST_F(ModelFilesTest, AnFbx5MeshWithNormalsMakesNoMeshRecord) {
    const std::string file = folder / "cube.fbx";
    std::filesystem::copy_file(
        testing::TestDataPath("ok/legacy_textured_cube_embedded_5800_binary.fbx"), file);
    RezidaModel* loaded = nullptr;
    EXPECT_EQ(rezidaInitialize(file.c_str(), &loaded), REZIDA_NO_CGFX_IMPLEMENTATION);

    auto* handle = static_cast<RezidaModel*>(platform::TaskAllocate(sizeof(RezidaModel)));
    ASSERT_NE(handle, nullptr);
    std::memset(static_cast<void*>(handle), 0, sizeof(RezidaModel));
    handle->manager = FbxObjectManager::MakeManager();
    ASSERT_NE(handle->manager, nullptr);
    handle->manager->AssignIOSettings(FbxIOSettings::Create(handle->manager, "IOSRoot"));
    FbxImporter* importer = FbxImporter::Create(handle->manager, "");
    ASSERT_TRUE(importer->Initialize(file.c_str(), -1, handle->manager->IOSettingsPointer()));
    handle->scene = FbxScene::Create(handle->manager, "originalScene");
    ASSERT_TRUE(importer->Import(handle->scene, false));
    importer->Dispose();
    FbxGeometryConversion conversion(handle->manager);
    ASSERT_TRUE(conversion.TriangulateScene(handle->scene, true, false));
    FbxMesh* mesh = nullptr;
    for (int i = 0; i < handle->scene->NodeCount() && mesh == nullptr; ++i) {
        mesh = handle->scene->NodeAt(i)->Mesh();
    }
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->NodeAt(0)->MaterialCount(), 1);
    RezidaMesh record{};
    EXPECT_EQ(rezidaBuildMeshRecord(handle, mesh, &record), REZIDA_BAD_NORMAL_W);
    EXPECT_EQ(handle->lastStatus, REZIDA_BAD_NORMAL_W);
    rezidaReleaseMeshRecord(record);
    rezidaReleaseModel(handle);
}

// Row-major 4x4 matrices for row vectors, in double.
using M4 = std::vector<double>;
M4 Times(const M4& a, const M4& b) {
    M4 out(16, 0.0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
        }
    }
    return out;
}
// A quarter turn about z, then a move.
M4 TurnedAndMoved(double x, double y, double z) {
    return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
// The inverse of such a matrix: move back, then turn back.
M4 InverseOfTurnedAndMoved(double x, double y, double z) {
    const M4 back = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1};
    const M4 unturn = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return Times(back, unturn);
}

TEST_F(ModelFilesTest, ASkinnedMeshFollowsItsBonesThroughAnAnimationFile) {
    RezidaModel* handle = Load("skinned.fbx", SkinnedCube());
    ASSERT_NE(handle, nullptr);
    const RezidaMesh mesh = Mesh(handle, 0);
    ASSERT_EQ(mesh.boneNames.count, 2);
    const auto* bones = static_cast<const char* const*>(mesh.boneNames.data);
    EXPECT_STREQ(bones[0], "Bone");
    EXPECT_STREQ(bones[1], "Tip");
    // Each corner keeps its one influence.
    for (int v = 0; v < mesh.vertices.count; ++v) {
        const RezidaVertex& vertex = Vertices(mesh)[v];
        const bool top = vertex.position[2] == 1.0f;
        EXPECT_EQ(vertex.boneIndex[0], top ? 1 : 0);
        EXPECT_EQ(vertex.boneWeight[0], top ? 0.5f : 1.0f);
        EXPECT_EQ(vertex.boneIndex[1], -1);
    }
    // The record is all the handle keeps of the mesh: its content is gone,
    // while the nodes the matrices below read stay.
    int meshes = 0;
    for (int i = 0; i < handle->scene->NodeCount(); ++i) {
        const FbxMesh* kept = handle->scene->NodeAt(i)->Mesh();
        if (kept == nullptr) continue;
        ++meshes;
        EXPECT_EQ(kept->ControlPointCount(), 0);
        EXPECT_EQ(kept->PolygonVertexCount(), 0);
        EXPECT_EQ(kept->LayerCount(), 0);
    }
    EXPECT_EQ(meshes, 1);

    const std::string animation = Write("walk.fbx", BoneAnimation());
    ASSERT_EQ(rezidaLoadAnimation(handle, 3, animation.c_str()), 0);
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 3), 0.0f);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 3), 60.0f);
    EXPECT_EQ(rezidaFrameToTicks(0.5f), 384884640);

    // At frame 30 (23093078400 ticks, a hair before half a second) Bone
    // stands at x = 6 x 23093078400 / 46186158000: each bone's matrix is its
    // animated global transform after the inverse of its static one.
    const double x = 6.0 * 23093078400.0 / 46186158000.0;
    const M4 expected[2] = {
        Times(InverseOfTurnedAndMoved(0, 0, 2), TurnedAndMoved(x, 0, 2)),
        Times(InverseOfTurnedAndMoved(0, 1, 2), TurnedAndMoved(x, 1, 2)),
    };
    float matrices[32];
    ASSERT_EQ(rezidaGetBoneMatrix(handle, 30.0f, 0, 3, matrices, 2), 0);
    for (int b = 0; b < 2; ++b) {
        for (int e = 0; e < 16; ++e) {
            EXPECT_NEAR(matrices[16 * b + e], expected[b][e], 1e-5) << "bone " << b << " element " << e;
        }
    }
    // The bind pose holds at frame 0; the cube's node does not move.
    ASSERT_EQ(rezidaGetBoneMatrix(handle, 0.0f, 0, 3, matrices, 2), 0);
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(matrices[e], e % 5 == 0 ? 1.0 : 0.0, 1e-6) << e;
    ASSERT_EQ(rezidaGetMeshMatrix(handle, 30.0f, 0, 3, matrices), 0);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(matrices[e], e % 5 == 0 ? 1.0f : 0.0f) << e;
}

// The same walk in an FBX 6 file: the bones as models, their hierarchy as
// connections, and the take's keys as channels.
TEST_F(ModelFilesTest, AnFbx6TakeMovesTheBonesLikeTheFbx7One) {
    RezidaModel* handle = Load("skinned.fbx", SkinnedCube());
    ASSERT_NE(handle, nullptr);
    const auto prop = [](const char* name, double x, double y, double z) {
        return t::R("Property", {t::S(name), t::S(name), t::S("A+"), t::D(x), t::D(y), t::D(z)});
    };
    const auto model = [&](const char* name, std::vector<t::Rec> properties) {
        return t::R("Model", {t::S(name), t::S("LimbNode")},
                    {t::R("Properties60", {}, std::move(properties))});
    };
    const auto keys = [](const char* axis, double first, double last) {
        return t::R("Channel", {t::S(axis)},
                    {t::R("Default", {t::D(first)}), t::R("KeyVer", {t::I(4005)}),
                     t::R("KeyCount", {t::I(2)}),
                     t::R("Key", {t::L(0), t::D(first), t::Value(char('L')), t::L(kSecond),
                                  t::D(last), t::Value(char('L'))})});
    };
    t::FileDescription file;
    file.version = 6100;
    file.records = {
        t::R("Definitions", {}, {t::R("Version", {t::I(100)}),
                                 t::R("ObjectType", {t::S("Model")}, {t::R("Count", {t::I(2)})})}),
        t::R("Objects", {},
             {model("Model::Bone", {prop("Lcl Translation", 0, 0, 2), prop("Lcl Rotation", 0, 0, 90)}),
              model("Model::Tip", {prop("Lcl Translation", 1, 0, 0)})}),
        t::R("Connections", {},
             {t::R("Connect", {t::S("OO"), t::S("Model::Bone"), t::S("Model::Scene")}),
              t::R("Connect", {t::S("OO"), t::S("Model::Tip"), t::S("Model::Bone")})}),
        t::R("Takes", {},
             {t::R("Current", {t::S("Take 001")}),
              t::R("Take", {t::S("Take 001")},
                   {t::R("LocalTime", {t::L(0), t::L(kSecond)}),
                    t::R("ReferenceTime", {t::L(0), t::L(kSecond)}),
                    t::R("Model", {t::S("Model::Bone")},
                         {t::R("Channel", {t::S("Transform")},
                               {t::R("Channel", {t::S("T")},
                                     {keys("X", 0, 6), keys("Y", 0, 0), keys("Z", 2, 2)})})})})}),
    };
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        file.binary = binary;
        const std::string path = folder / (binary ? "walk6_binary.fbx" : "walk6_ascii.fbx");
        std::string message;
        ASSERT_TRUE(t::WriteFbx(path, file, &message)) << message;
        ASSERT_EQ(rezidaLoadAnimation(handle, 4, path.c_str()), 0);
        EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 4), 0.0f);
        EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 4), 60.0f);
        for (const float frame : {0.0f, 30.0f, 60.0f}) {
            const double x = 6.0 * static_cast<double>(rezidaFrameToTicks(frame)) / kSecond;
            const M4 expected[2] = {
                Times(InverseOfTurnedAndMoved(0, 0, 2), TurnedAndMoved(x, 0, 2)),
                Times(InverseOfTurnedAndMoved(0, 1, 2), TurnedAndMoved(x, 1, 2)),
            };
            float matrices[32];
            ASSERT_EQ(rezidaGetBoneMatrix(handle, frame, 0, 4, matrices, 2), 0);
            for (int b = 0; b < 2; ++b) {
                for (int e = 0; e < 16; ++e) {
                    EXPECT_NEAR(matrices[16 * b + e], expected[b][e], 1e-5)
                        << "frame " << frame << " bone " << b << " element " << e;
                }
            }
        }
    }
}

// Each file differs from a good skinned model in exactly one thing, and that
// one thing is the code the load (or the animation, or the matrices) gives.
TEST_F(ModelFilesTest, EveryFailureHasAFileWithThatOneDefect) {
    using Edit = std::function<void(t::ModelSpec&)>;
    const auto geometry = [](t::ModelSpec& model) -> t::Rec& {
        for (t::Rec& object : model.objects) {
            if (object.name == "Geometry") return object;
        }
        return model.objects.front();
    };
    const auto element = [&geometry](t::ModelSpec& model, const char* name) -> t::Rec& {
        for (t::Rec& field : geometry(model).children) {
            if (field.name == name) return field;
        }
        return geometry(model).children.front();
    };
    const auto child = [](t::Rec& record, const char* name) -> t::Rec& {
        for (t::Rec& field : record.children) {
            if (field.name == name) return field;
        }
        return record.children.front();
    };
    const auto removeElement = [&geometry](t::ModelSpec& model, const char* name) {
        auto& fields = geometry(model).children;
        std::erase_if(fields, [name](const t::Rec& field) { return field.name == name; });
        for (t::Rec& layer : fields) {
            if (layer.name != "Layer") continue;
            std::erase_if(layer.children, [name](const t::Rec& member) {
                return member.name == "LayerElement" &&
                       std::get<std::string>(member.children[0].values[0]) == name;
            });
        }
    };
    const struct {
        std::int32_t code;
        const char* defect;
        Edit edit;
    } cases[] = {
        {REZIDA_NORMAL_LAYER_COUNT, "no normals",
         [&](t::ModelSpec& m) { removeElement(m, "LayerElementNormal"); }},
        {REZIDA_UNSUPPORTED_REFERENCE_MODE, "normals through an index only",
         [&](t::ModelSpec& m) {
             child(element(m, "LayerElementNormal"), "ReferenceInformationType").values = {t::S("Index")};
             element(m, "LayerElementNormal").children.push_back(
                 t::R("NormalsIndex", {std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}}));
         }},
        {REZIDA_BAD_NORMAL_W, "normals without their w",
         [&](t::ModelSpec& m) {
             std::erase_if(element(m, "LayerElementNormal").children,
                           [](const t::Rec& field) { return field.name == "NormalsW"; });
         }},
        {REZIDA_UNSUPPORTED_MAPPING_MODE, "normals by polygon",
         [&](t::ModelSpec& m) {
             t::Rec& normals = element(m, "LayerElementNormal");
             child(normals, "MappingInformationType").values = {t::S("ByPolygon")};
             child(normals, "Normals").values = {std::vector<double>(18, 0.5)};
             child(normals, "NormalsW").values = {std::vector<double>(6, 1.0)};
         }},
        {REZIDA_NO_UV_CHANNEL, "no UVs", [&](t::ModelSpec& m) { removeElement(m, "LayerElementUV"); }},
        {REZIDA_MULTIPLE_SKINS, "a second skin",
         [&](t::ModelSpec& m) { m.AddSkin(kSkin + 10, kCubeMesh, {{kBone, {0}, {1}, t::Translation(0, 0, 0)}}); }},
        {REZIDA_UNSUPPORTED_CLUSTER_MODE, "an additive cluster",
         [&](t::ModelSpec& m) {
             for (t::Rec& object : m.objects) {
                 if (object.name == "Deformer" && std::get<std::string>(object.values[2]) == "Cluster") {
                     object.children.insert(object.children.begin() + 1, t::R("Mode", {t::S("Additive")}));
                     break;
                 }
             }
         }},
        {REZIDA_IMPORT_INIT_FAILED, "not a model file", nullptr},
        {REZIDA_MATERIAL_COUNT_NOT_ONE, "a second material on the node",
         [&](t::ModelSpec& m) { m.AddMaterial(kWood + 50, "Paint", kCube); }},
        {REZIDA_NO_CGFX_IMPLEMENTATION, "a material drawn by another language",
         [&](t::ModelSpec& m) { m.AddMaterial(kWood + 50, "Paint", kBone, {}, "HLSL"); }},
        {REZIDA_NO_ROOT_BINDING_TABLE, "an implementation without its root table",
         [&](t::ModelSpec& m) { m.AddMaterial(kWood + 50, "Paint", kBone, {}, "CGFX", false); }},
    };
    for (const auto& c : cases) {
        t::ModelSpec model = SkinnedCube();
        std::string path = folder / "missing.fbx";
        if (c.edit) {
            c.edit(model);
            path = Write("defect.fbx", model);
        }
        RezidaModel* handle = reinterpret_cast<RezidaModel*>(0x1);
        EXPECT_EQ(rezidaInitialize(path.c_str(), &handle), c.code) << c.defect;
        EXPECT_EQ(handle, reinterpret_cast<RezidaModel*>(0x1)) << c.defect;
    }

    // The animation's defects: two takes; a bone the animation lacks; a
    // buffer of fewer matrices than bones.
    RezidaModel* handle = Load("skinned.fbx", SkinnedCube());
    ASSERT_NE(handle, nullptr);
    const std::string twoTakes = Write("two_takes.fbx", BoneAnimation({"Walk", "Run"}));
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, twoTakes.c_str()), REZIDA_TAKE_COUNT_NOT_ONE);
    t::ModelSpec noTip = BoneAnimation();
    std::erase_if(noTip.objects, [](const t::Rec& object) {
        return object.name == "Model" && std::get<std::string>(object.values[1]) == "Model::Tip";
    });
    std::erase_if(noTip.connections, [](const t::Rec& c) { return std::get<std::int64_t>(c.values[1]) == kTip; });
    ASSERT_EQ(rezidaLoadAnimation(handle, 1, Write("no_tip.fbx", noTip).c_str()), 0);
    float matrices[32];
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 10.0f, 0, 1, matrices, 2), REZIDA_BONE_NOT_FOUND);
    std::memset(matrices, 0x7f, sizeof matrices);
    EXPECT_EQ(rezidaGetBoneMatrix(handle, 10.0f, 0, 1, matrices, 1), REZIDA_BUFFER_TOO_SMALL);
    EXPECT_EQ(matrices[0], matrices[31]);
}

// Patches, NURBS and NURBS surfaces load as triangle meshes whose control
// points keep their w of 1.0, which the mesh records refuse: the load fails
// with that code and hands out no handle.
TEST_F(ModelFilesTest, SurfacesBecomeMeshesThatTheRecordsRefuse) {
    // A 2 x 2 grid in the z = 0 plane, x y z w for each point, drawn with
    // four steps a span as real files give them.
    const std::vector<double> grid = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
    const std::vector<double> knots = {0, 0, 1, 1};
    const t::Rec display = t::R("SurfaceDisplay", {t::I(4), t::I(4), t::I(4)});
    const t::Rec dimensions = t::R("Dimensions", {t::I(2), t::I(2)});
    const t::Rec open = t::R("Form", {t::S("Open"), t::S("Open")});
    const std::vector<std::int32_t> once = {1, 1};
    const struct {
        const char* subtype;
        std::vector<t::Rec> fields;
    } cases[] = {
        {"Patch",
         {t::R("PatchType", {t::S("Linear"), t::S("Linear")}), dimensions, display,
          t::R("Closed", {t::I(0), t::I(0)}),
          t::R("Points", {std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}})}},
        {"NurbsSurface",
         {t::R("NurbsSurfaceOrder", {t::I(2), t::I(2)}), open, display, dimensions,
          t::R("Points", {grid}), t::R("KnotVectorU", {knots}), t::R("KnotVectorV", {knots})}},
        {"Nurb",
         {t::R("NurbVersion", {t::I(200)}), t::R("NurbOrder", {t::I(2), t::I(2)}), open, display,
          dimensions, t::R("Points", {grid}), t::R("MultiplicityU", {once}),
          t::R("MultiplicityV", {once}), t::R("KnotVectorU", {knots}), t::R("KnotVectorV", {knots})}},
    };
    for (const auto& c : cases) {
        t::ModelSpec model;
        model.AddNode(kCube, "Surface", c.subtype, 0);
        model.objects.push_back(
            t::Object("Geometry", kCubeMesh, "Geometry::Surface", c.subtype, c.fields));
        model.Connect(kCubeMesh, kCube);
        model.AddMaterial(kWood, "Wood", kCube);
        const std::string path = Write(std::string(c.subtype) + ".fbx", model);
        RezidaModel* handle = reinterpret_cast<RezidaModel*>(0x1);
        EXPECT_EQ(rezidaInitialize(path.c_str(), &handle), REZIDA_BAD_CONTROL_POINT_W) << c.subtype;
        EXPECT_EQ(handle, reinterpret_cast<RezidaModel*>(0x1)) << c.subtype;
    }
}

}  // namespace
}  // namespace rezida
