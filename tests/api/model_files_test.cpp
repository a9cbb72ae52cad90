// Whole models through the twelve exported functions of the shared library,
// from files the project's own writer makes: cubes, concave polygons,
// textures, a skinned mesh with an animation file, surfaces, one file per
// failure the load reports, files of no model and paths outside ASCII.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "covered_polygons.h"
#include "model_files.h"
#include "rezida.h"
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
    std::string Write(const std::string& name, const t::FileDescription& file) {
        const std::string path = folder / name;
        std::string message;
        EXPECT_TRUE(t::WriteFbx(path, file, &message)) << message;
        return path;
    }
    std::string Write(const std::string& name, const t::ModelSpec& model) {
        return Write(name, model.File());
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

TEST_F(ModelFilesTest, ConcavePolygonsLoadAsTrianglesCoveringThem) {
    const struct {
        const char* what;
        std::vector<t::Point> shape;
    } shapes[] = {
        {"L-shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"wide L-shape", {{0, 0}, {8, 0}, {8, 0.5}, {0.5, 0.5}, {0.5, 6}, {0, 6}}},
        {"comb", {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                  {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
    };
    for (const auto& s : shapes) {
        std::vector<double> points, normals, uvs;
        std::vector<int> corners;
        for (const t::Point& p : s.shape) {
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
        std::vector<std::vector<t::Point>> triangles;
        for (int i = 0; i + 2 < mesh.indices.count; i += 3) {
            std::vector<t::Point> triangle;
            for (int k = 0; k < 3; ++k) {
                const float* p = Vertices(mesh)[Indices(mesh)[i + k]].position;
                triangle.push_back({p[0], p[1]});
            }
            triangles.push_back(triangle);
        }
        t::ExpectCovered(s.shape, triangles, s.what);
    }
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
    const std::string animation = Write("walk.fbx", BoneAnimation());
    ASSERT_EQ(rezidaLoadAnimation(handle, 3, animation.c_str()), 0);
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 3), 0.0f);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 3), 60.0f);

    // At frame 30 (23093078016 ticks, a hair before half a second) Bone
    // stands at x = 6 x 23093078016 / 46186158000: each bone's matrix is its
    // animated global transform after the inverse of its static one.
    const double x = 6.0 * 23093078016.0 / 46186158000.0;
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
        // Each frame's time in ticks, as a frame's length times the frame
        // comes out in single precision.
        const struct {
            float frame;
            std::int64_t ticks;
        } frames[] = {{0.0f, 0}, {30.0f, 23093078016}, {60.0f, 46186156032}};
        for (const auto [frame, ticks] : frames) {
            const double x = 6.0 * static_cast<double>(ticks) / kSecond;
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

// ---- Files without a model, paths ----

// A file of nothing but takes, each of its name and its span.
t::FileDescription TakesFile(const std::vector<std::pair<const char*, std::int64_t>>& spans) {
    std::vector<t::Rec> takes = {t::R("Current", {t::S("")})};
    for (const auto& [name, stop] : spans) {
        takes.push_back(t::R("Take", {t::S(name)},
                             {t::R("LocalTime", {t::L(0), t::L(stop)}),
                              t::R("ReferenceTime", {t::L(0), t::L(stop)})}));
    }
    t::FileDescription file;
    file.records = {t::R("Takes", {}, std::move(takes))};
    return file;
}

TEST_F(ModelFilesTest, AFileWithoutMeshesOrMaterialsLoads) {
    const std::string path = Write("empty_scene_7400_binary.fbx", TakesFile({}));
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(rezidaGetMeshCount(handle), 0);
    EXPECT_EQ(rezidaGetMaterialCount(handle), 0);

    const std::string one = Write("one_take_7400_binary.fbx", TakesFile({{"run", kSecond}}));
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, one.c_str()), 0);
    EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 0), 0.0f);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 0), 60.0f);
    const std::string two =
        Write("two_takes_7400_binary.fbx", TakesFile({{"a", kSecond}, {"b", 2 * kSecond}}));
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, two.c_str()), REZIDA_TAKE_COUNT_NOT_ONE);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 0), 0.0f);
    EXPECT_EQ(rezidaLoadAnimation(handle, 1, path.c_str()), REZIDA_TAKE_COUNT_NOT_ONE);
    rezidaFinalize(handle);
}

// A failed load hands nothing out and keeps nothing (the sanitized build's
// leak checker sees every block of it).
TEST_F(ModelFilesTest, FilesThatCannotBeReadFailTheLoad) {
    const std::string text = folder / "not_a_model.fbx";
    std::ofstream(t::ScratchFolder::PathOf(text)) << "this is no model\n";
    RezidaModel* handle = reinterpret_cast<RezidaModel*>(0x1);
    for (const std::string& path : {std::string("/nonexistent/model.fbx"), text}) {
        EXPECT_EQ(rezidaInitialize(path.c_str(), &handle), REZIDA_IMPORT_INIT_FAILED) << path;
        EXPECT_EQ(handle, reinterpret_cast<RezidaModel*>(0x1));
    }
    EXPECT_EQ(rezidaInitialize(nullptr, &handle), REZIDA_IMPORT_INIT_FAILED);
    EXPECT_EQ(rezidaInitialize(text.c_str(), nullptr), REZIDA_IMPORT_INIT_FAILED);
    rezidaFinalize(nullptr);
}

// Every path the functions take is UTF-8, on Windows too, where the system
// names files in UTF-16: names of Latin, CJK and astral letters open as
// written, the model's and the animation's.
TEST_F(ModelFilesTest, PathsAreUtf8) {
    const std::string model = "caisse \xc3\xa9t\xc3\xa9 \xe6\x9c\xa8 \xf0\x9f\x93\xa6.fbx";
    const std::string walk = "marche \xd1\x88\xd0\xb0\xd0\xb3.fbx";
    RezidaModel* handle = Load(model, SkinnedCube());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(rezidaGetMeshCount(handle), 1);
    EXPECT_EQ(rezidaLoadAnimation(handle, 0, Write(walk, BoneAnimation()).c_str()), 0);
    EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 0), 60.0f);
    // The files carry those names on the disk, not a reading of their bytes
    // in some other code page.
    EXPECT_EQ(t::ScratchFolder::FilesBelow(folder.Path()), (std::vector<std::string>{model, walk}));
}

// On POSIX a '\\' in a caller's path is a character of a file name, in a
// relative path as in an absolute one; the folder "a" beside the file holds
// another model that a path read with '\\' for a separator would open.
TEST_F(ModelFilesTest, ABackslashInACallersPathIsPartOfAName) {
#ifdef _WIN32
    GTEST_SKIP() << "a backslash separates the parts of a path on Windows";
#else
    ASSERT_TRUE(std::filesystem::create_directory(folder / "a"));
    ASSERT_TRUE(std::filesystem::create_directory(folder / "sub"));
    ASSERT_TRUE(std::filesystem::create_directory(folder / "sub/a"));
    t::ModelSpec empty;
    empty.AddNode(kBone, "Bone", "LimbNode", 0);
    for (const char* name : {"a/b.fbx", "sub/a/b.fbx", "a/walk.fbx"}) Write(name, empty);
    Write("a\\b.fbx", CubeModel());
    Write("sub/a\\b.fbx", CubeModel());
    Write("a\\walk.fbx", BoneAnimation());
    struct RestoredFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~RestoredFolder() { std::filesystem::current_path(saved); }
    } restored;
    std::filesystem::current_path(folder.Path());
    for (const std::string& path : {std::string("a\\b.fbx"), std::string("./a\\b.fbx"),
                                    std::string("sub/a\\b.fbx"), folder / "a\\b.fbx"}) {
        RezidaModel* handle = nullptr;
        ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), 0) << path;
        EXPECT_EQ(rezidaGetMeshCount(handle), 1) << path;
        EXPECT_EQ(rezidaLoadAnimation(handle, 0, "./a\\walk.fbx"), 0) << path;
        EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 0), 60.0f) << path;
        rezidaFinalize(handle);
    }
#endif
}

}  // namespace
}  // namespace rezida
