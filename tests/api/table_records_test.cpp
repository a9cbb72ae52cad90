// The mesh table as a load makes it, every mesh that needs cutting read once
// through the plan of its triangles, against the table read from the
// triangulated meshes the plans stand for: the same meshes in the same
// order, each with the same status and the same record, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/library_binding.h"
#include "api/model.h"
#include "conversion/geometry_conversion.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "geometry/mesh/mesh.h"
#include "model_files.h"
#include "object/objects/object_manager.h"
#include "scene/documents/scene.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

// A scene imported as a load imports it, in a manager of its own.
class ImportedScene {
public:
    explicit ImportedScene(const std::string& path) {
        FbxBindAllLibraries();
        manager_ = FbxObjectManager::MakeManager();
        manager_->AssignIOSettings(FbxIOSettings::Create(manager_, "IOSRoot"));
        FbxImporter* importer = FbxImporter::Create(manager_, "");
        scene_ = FbxScene::Create(manager_, "originalScene");
        if (importer->Initialize(path.c_str(), -1, manager_->IOSettingsPointer())) {
            (void)importer->Import(scene_, false);
        }
        importer->Dispose();
        // Most readers keep a normal's w of 0, which the records refuse
        // before they reach the vertices: every mesh's normals get the w of
        // 1.0 the records take, so that they are compared whole.
        const FbxPropertyRef root = scene_->RootProperty();
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            if (FbxMesh* mesh = FbxCastToMesh(root.SourceObjectAt(i))) {
                FbxGeometryConversion::ResetNormalW(*mesh);
            }
        }
    }
    ~ImportedScene() { manager_->Dispose(); }
    ImportedScene(const ImportedScene&) = delete;
    ImportedScene& operator=(const ImportedScene&) = delete;

    FbxObjectManager* Manager() const { return manager_; }
    FbxScene* Scene() const { return scene_; }

private:
    FbxObjectManager* manager_;
    FbxScene* scene_;
};

void AppendBytes(std::string& out, const void* data, std::size_t size) {
    if (size > 0) out.append(static_cast<const char*>(data), size);
}

void AppendArray(std::string& out, const RezidaArray& array) {
    const std::int32_t header[] = {array.elementSize, array.count, array.capacity, array.growStep};
    AppendBytes(out, header, sizeof header);
    AppendBytes(out, array.data,
                static_cast<std::size_t>(array.count) * static_cast<std::size_t>(array.elementSize));
}

// A record's status and bytes; its names as the text they point to.
std::string Describe(std::int32_t code, std::int32_t status, const RezidaMesh& record) {
    std::string out = "code " + std::to_string(code) + ", status " + std::to_string(status);
    for (const char* name : {record.nodeName, record.materialName}) {
        out += name != nullptr ? std::string(", '") + name + "'" : std::string(", none");
    }
    out += '\n';
    AppendArray(out, record.vertices);
    AppendArray(out, record.indices);
    AppendBytes(out, record.inverseGlobal, sizeof record.inverseGlobal);
    AppendArray(out, record.boneInverseGlobals);
    const auto* bones = static_cast<const char* const*>(record.boneNames.data);
    for (int i = 0; i < record.boneNames.count; ++i) out += std::string(bones[i]) + '\n';
    return out;
}

std::string BuildAndDescribe(FbxScene* scene, const RezidaTableMesh& mesh) {
    RezidaModel handle{};
    handle.scene = scene;
    RezidaMesh record{};
    const std::int32_t code = rezidaBuildTableRecord(&handle, mesh, &record);
    std::string description = Describe(code, handle.lastStatus, record);
    rezidaReleaseMeshRecord(record);
    return description;
}

// The records as they were made before the plans: the scene triangulated
// with its meshes replaced, then every mesh connected to it read as it is.
std::vector<std::string> ThroughTriangulatedMeshes(const std::string& path) {
    const ImportedScene imported(path);
    FbxGeometryConversion conversion(imported.Manager());
    (void)conversion.TriangulateScene(imported.Scene(), true, false);
    std::vector<std::string> records;
    const FbxPropertyRef root = imported.Scene()->RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        if (FbxMesh* mesh = FbxCastToMesh(root.SourceObjectAt(i))) {
            records.push_back(BuildAndDescribe(imported.Scene(), RezidaTableMesh{mesh, false}));
        }
    }
    return records;
}

// The records as a load makes them; `planned` counts the meshes read
// through plans.
std::vector<std::string> ThroughPlans(const std::string& path, int& planned) {
    const ImportedScene imported(path);
    FbxGeometryConversion conversion(imported.Manager());
    FbxDynArray<FbxSceneTriangulationMesh> made;
    (void)conversion.TriangulateSceneDeferred(imported.Scene(), made);
    FbxDynArray<RezidaTableMesh> meshes;
    EXPECT_TRUE(rezidaCollectTableMeshes(imported.Scene(), made, meshes));
    std::vector<std::string> records;
    for (const RezidaTableMesh& mesh : meshes) {
        planned += mesh.planned ? 1 : 0;
        records.push_back(BuildAndDescribe(imported.Scene(), mesh));
    }
    return records;
}

// Both roads over the file; the number of meshes read through plans.
int ExpectSameRecords(const std::string& path) {
    int planned = 0;
    const std::vector<std::string> expected = ThroughTriangulatedMeshes(path);
    const std::vector<std::string> actual = ThroughPlans(path, planned);
    EXPECT_EQ(actual.size(), expected.size()) << path;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        std::size_t at = 0;
        while (at < actual[i].size() && at < expected[i].size() && actual[i][at] == expected[i][at]) {
            ++at;
        }
        ADD_FAILURE() << path << ": record " << i << " differs from byte " << at << "; expected "
                      << expected[i].substr(0, expected[i].find('\n')) << ", got "
                      << actual[i].substr(0, actual[i].find('\n'));
    }
    return planned;
}

// The files of one content are read once: a re-encoding, the ASCII twin of a
// binary file and a truncated copy hold the meshes of their original, and of
// the two exporters' scenes of 256 objects one serves.
bool ReadsNewMeshes(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    std::string twin = name;
    const std::size_t ascii = twin.find("_ascii");
    if (ascii != std::string::npos) twin.replace(ascii, 6, "_binary");
    return path.extension() == ".fbx" && path.parent_path().filename() != "errors" &&
           name.rfind("reencoded_", 0) != 0 && name.rfind("converter_scene_256", 0) != 0 &&
           (twin == name || !std::filesystem::exists(path.parent_path() / twin));
}

TEST(TableRecordsTest, EveryFileOfTheTestDataGivesTheRecordsOfItsTriangulatedMeshes) {
    // Each file is read from a copy: a file with embedded media has them
    // written out beside it.
    const t::ScratchFolder folder;
    int planned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t::TestDataPath(""))) {
        if (!entry.is_regular_file() || !ReadsNewMeshes(entry.path())) continue;
        const std::string copy = folder / entry.path().filename().string();
        std::filesystem::copy_file(entry.path(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        planned += ExpectSameRecords(copy);
    }
    // The real files hold polygon meshes that need cutting.
    EXPECT_GT(planned, 10);
}

// The shortcuts that keep the polygon triangulator near-linear on polygons
// shaped against it engage only once its own steps have done more work than
// a budget linear in the polygon: every mesh of the test data, cylinder caps
// and n-gons of real files among them, is cut exactly as the plain steps
// cut it, triangle for triangle and in the same order.
TEST(TableRecordsTest, EveryMeshOfTheTestDataIsCutAsThePlainStepsCutIt) {
    const t::ScratchFolder folder;
    int cutPolygons = 0;
    int largest = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t::TestDataPath(""))) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".fbx" ||
            path.parent_path().filename() == "errors") {
            continue;
        }
        const std::string copy = folder / path.filename().string();
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        const ImportedScene imported(copy);
        const FbxPropertyRef root = imported.Scene()->RootProperty();
        for (int i = 0; i < root.CountSourceObjects(); ++i) {
            FbxMesh* mesh = FbxCastToMesh(root.SourceObjectAt(i));
            if (mesh == nullptr) continue;
            for (int p = 0; p < mesh->PolygonCount(); ++p) {
                const int size = mesh->PolygonSize(p);
                if (size >= 5) ++cutPolygons;
                largest = std::max(largest, size);
            }
            FbxTrianglePlan shortcuts;
            FbxTrianglePlan plain;
            ASSERT_TRUE(FbxGeometryConversion::PlanTriangles(*mesh, shortcuts));
            ASSERT_TRUE(FbxGeometryConversion::PlanTriangles(*mesh, plain, true));
            const auto same = [](const FbxDynArray<std::int32_t>& a,
                                 const FbxDynArray<std::int32_t>& b) {
                return a.Count() == b.Count() &&
                       std::equal(a.Data(), a.Data() + a.Count(), b.Data());
            };
            EXPECT_TRUE(same(shortcuts.corners, plain.corners)) << path << ", mesh " << i;
            EXPECT_TRUE(same(shortcuts.sources, plain.sources)) << path << ", mesh " << i;
        }
    }
    // The real files hold polygons of five to sixteen corners, cylinder caps
    // among them.
    EXPECT_GT(cutPolygons, 10);
    EXPECT_GE(largest, 16);
}

constexpr std::int64_t kMeshNode = 10, kMesh = 100, kMaterial = 200;

// Control points for the polygons below: a unit square, an L-shaped
// hexagon, four points on a line, a 20-point star, a square facing x and two
// points where the square's first two lie.
std::vector<double> Points() {
    std::vector<double> points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const double hexagon[][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (const auto& p : hexagon) points.insert(points.end(), {p[0], p[1], 1.0});
    for (int i = 0; i < 4; ++i) points.insert(points.end(), {double(i), 0.0, 2.0});
    for (int i = 0; i < 20; ++i) {
        const double radius = i % 2 == 0 ? 2.0 : 0.7;
        points.insert(points.end(), {radius * std::cos(i * 0.314159), radius * std::sin(i * 0.314159), 3.0});
    }
    points.insert(points.end(), {5, 0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1});
    points.insert(points.end(), {0, 0, 0, 1, 0, 0});
    return points;
}

// Polygons of every kind the cut treats apart: a triangle, convex and
// concave ones, a line (no triangle), repeated control points (searched
// directly, and sorted in a long polygon), a crossed quad, two corners, one
// seen from below, one facing x, and points that coincide.
std::vector<std::vector<int>> Polygons() {
    std::vector<int> star;
    for (int i = 14; i < 34; ++i) star.push_back(i);
    star.insert(star.begin() + 7, 14);
    star.push_back(20);
    return {{0, 1, 2},          {0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}, {10, 11, 12, 13},
            {0, 1, 2, 3, 0},    {0, 1, 2, 2}, {0, 2, 1, 3},       star,
            {0, 1},             {3, 2, 1, 0}, {34, 35, 36, 37},   {4, 5, 6, 4, 7, 8, 9},
            {0, 1, 2, 0},       {0, 1, 2, 1}, {0, 1, 2, 38, 39}};
}

int PolygonVertexCount() {
    int count = 0;
    for (const auto& polygon : Polygons()) count += static_cast<int>(polygon.size());
    return count;
}

// n values of `width` doubles, all different.
std::vector<double> Values(int n, int width, double scale) {
    std::vector<double> values;
    for (int i = 0; i < n * width; ++i) values.push_back(scale * std::sin(0.37 * i + 0.1));
    return values;
}

t::Rec Element(const char* type, const char* mapping, const char* reference,
               std::vector<t::Rec> data) {
    const bool normals = std::strcmp(type, "LayerElementNormal") == 0;
    return t::LayerElement(type, normals ? 102 : 101, mapping, reference, std::move(data),
                           std::strcmp(type, "LayerElementUV") == 0 ? "UVMap" : "");
}

t::Rec Normals(const char* mapping, int n, std::vector<std::int32_t> index = {},
               std::vector<double> w = {}) {
    if (w.empty()) w.assign(static_cast<std::size_t>(n), 1.0);
    std::vector<t::Rec> data = {t::R("Normals", {Values(n, 3, 1.0)}), t::R("NormalsW", {w})};
    if (!index.empty()) data.push_back(t::R("NormalsIndex", {std::move(index)}));
    return Element("LayerElementNormal", mapping, index.empty() ? "Direct" : "IndexToDirect",
                   std::move(data));
}

t::Rec UVs(const char* mapping, int n, std::vector<std::int32_t> index = {}) {
    std::vector<t::Rec> data = {t::R("UV", {Values(n, 2, 0.5)})};
    if (!index.empty()) data.push_back(t::R("UVIndex", {std::move(index)}));
    return Element("LayerElementUV", mapping, index.empty() ? "Direct" : "IndexToDirect",
                   std::move(data));
}

// Polygon-vertex indices cycling through `n` values, with some outside them.
std::vector<std::int32_t> CyclingIndex(int count, int n) {
    std::vector<std::int32_t> index;
    for (int i = 0; i < count; ++i) index.push_back(i % 11 == 5 ? n + 3 : i % 13 == 7 ? -2 : i % n);
    return index;
}

t::ModelSpec PolygonModel(std::vector<t::Rec> elements) {
    elements.push_back(t::OneMaterialElement());
    t::ModelSpec model;
    model.AddNode(kMeshNode, "Shapes", "Mesh", 0);
    model.AddMesh(kMesh, kMeshNode, Points(), t::PolygonIndices(Polygons()), std::move(elements));
    model.AddMaterial(kMaterial, "Paint", kMeshNode);
    return model;
}

TEST(TableRecordsTest, EveryPolygonKindAndChannelLayoutGivesTheRecordOfItsTriangulatedMesh) {
    const int corners = PolygonVertexCount();
    const int points = static_cast<int>(Points().size() / 3);
    std::vector<double> someZeroW(static_cast<std::size_t>(corners), 1.0);
    someZeroW[9] = 0.0;
    const struct {
        const char* name;
        std::vector<t::Rec> elements;
    } cases[] = {
        {"by polygon vertex", {Normals("ByPolygonVertex", corners), UVs("ByPolygonVertex", corners)}},
        {"through indices",
         {Normals("ByPolygonVertex", 7, CyclingIndex(corners, 7)),
          UVs("ByPolygonVertex", 5, CyclingIndex(corners, 5))}},
        {"short arrays",
         {Normals("ByPolygonVertex", corners / 2), UVs("ByPolygonVertex", 4, CyclingIndex(9, 4))}},
        {"by control point", {Normals("ByVertice", points), UVs("ByVertice", points)}},
        {"mixed", {Normals("ByVertice", points), UVs("ByPolygonVertex", corners)}},
        {"a normal's w of 0",
         {Normals("ByPolygonVertex", corners, {}, someZeroW), UVs("ByVertice", points)}},
        {"normals by polygon",
         {Normals("ByPolygon", static_cast<int>(Polygons().size())), UVs("ByVertice", points)}},
        {"no UVs", {Normals("ByPolygonVertex", corners)}},
    };
    const t::ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".fbx");
        ASSERT_TRUE(t::WriteFbx(path, PolygonModel(c.elements).File(), nullptr));
        EXPECT_EQ(ExpectSameRecords(path), 1);
    }
}

// Meshes that keep their place and meshes that are cut, a cut mesh on two
// nodes, one on a node of two materials, one on no node, and a skinned one:
// the table lists them as the triangulation leaves them in the scene.
TEST(TableRecordsTest, ATableOfManyMeshesKeepsTheOrderOfTheTriangulatedScene) {
    const int corners = PolygonVertexCount();
    const std::vector<std::vector<int>> triangles = {{0, 1, 2}, {0, 2, 3}};
    const std::vector<std::vector<int>> cube = t::CubeFaces();
    t::ModelSpec model;
    const auto addNode = [&model](std::int64_t id, std::int64_t geometry, int materials) {
        model.AddNode(id, "Node" + std::to_string(id), "Mesh", 0);
        if (geometry != 0) model.Connect(geometry, id);
        for (int m = 0; m < materials; ++m) {
            model.AddMaterial(id * 100 + m * 10, "Material" + std::to_string(id * 100 + m * 10), id);
        }
    };
    const auto addGeometry = [&model](std::int64_t id, const std::vector<double>& points,
                                      const std::vector<std::vector<int>>& polygons,
                                      std::vector<t::Rec> elements) {
        model.AddMesh(id, 0, points, t::PolygonIndices(polygons), std::move(elements));
        model.connections.pop_back();
    };
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    addGeometry(1000, Points(), Polygons(), {Normals("ByPolygonVertex", corners), UVs("ByVertice", 38)});
    addGeometry(1001, square, triangles, {Normals("ByPolygonVertex", 6), UVs("ByVertice", 4)});
    addGeometry(1002, t::CubePoints(), cube, {Normals("ByPolygonVertex", 24), UVs("ByVertice", 8)});
    addGeometry(1003, square, {{0, 1, 2, 3}}, {Normals("ByVertice", 4), UVs("ByVertice", 4)});
    addGeometry(1004, t::CubePoints(), cube, {Normals("ByVertice", 8), UVs("ByPolygonVertex", 24)});
    addGeometry(1005, square, triangles, {Normals("ByVertice", 4), UVs("ByVertice", 4)});
    addNode(11, 1000, 1);
    addNode(12, 1001, 1);
    addNode(13, 1002, 1);
    addNode(14, 1002, 1);
    addNode(15, 1004, 2);
    addNode(16, 1005, 1);
    model.AddNode(20, "Bone", "LimbNode", 0, {t::LclTranslation(0, 0, 2)});
    model.AddNode(21, "Tip", "LimbNode", 20, {t::LclTranslation(1, 0, 0)});
    model.AddSkin(3000, 1002,
                  {{20, {0, 1, 2, 3, 4}, {1, 1, 0.5, 1, 0.25}, t::Translation(0, 0, 2)},
                   {21, {4, 5, 6, 7, 9}, {0.5, 0.5, 0.5, 0.5, 1}, t::Translation(1, 0, 2)}});
    const t::ScratchFolder folder;
    const std::string path = folder / "many.fbx";
    ASSERT_TRUE(t::WriteFbx(path, model.File(), nullptr));
    EXPECT_EQ(ExpectSameRecords(path), 3);
}

}  // namespace
}  // namespace rezida
