// What a load makes of a scene, read through the library's own classes: a
// real file's concave pentagon as the scene triangulation cuts it, the mesh
// of an FBX 5 file as the mesh records take it, and the handle's scene after
// a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/model.h"
#include "conversion/geometry_conversion.h"
#include "covered_polygons.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "geometry/mesh/mesh.h"
#include "model_files.h"
#include "object/objects/object_manager.h"
#include "platform/task_allocator.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

class LoadedSceneTest : public ::testing::Test {
protected:
    testing::ScratchFolder folder;
};

// The concave pentagon of a file a modelling program wrote: the scene
// triangulation of the load cuts it into three triangles inside it. (Its
// materials have no CGFX implementation, so the load itself stops at them.)
TEST_F(LoadedSceneTest, TheConcavePentagonOfARealFileIsCoveredByItsTriangles) {
    const std::string file = testing::TestDataPath("ok/modeller_textured_ngon_7400_binary.fbx");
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
    std::vector<testing::Point> pentagon;
    for (int p = 0; p < source->PolygonCount() && pentagon.empty(); ++p) {
        if (source->PolygonSize(p) != 5) continue;
        std::vector<testing::Point> shape;
        for (int k = 0; k < 5; ++k) {
            const FbxVec4 point = source->ControlPointAt(source->PolygonVertex(p, k));
            shape.push_back({point[0], point[1]});
        }
        int turns = 0;
        for (int k = 0; k < 5; ++k) {
            const testing::Point& a = shape[k];
            const testing::Point& b = shape[(k + 1) % 5];
            const testing::Point& c = shape[(k + 2) % 5];
            turns += (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1 : -1;
        }
        if (turns != 5 && turns != -5) pentagon = shape;
    }
    ASSERT_EQ(pentagon.size(), 5u);
    if (testing::ShoelaceArea(pentagon) < 0) std::reverse(pentagon.begin(), pentagon.end());

    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.TriangulateScene(scene, true, false));
    FbxMesh* result = nullptr;
    for (int i = 0; i < scene->NodeCount() && result == nullptr; ++i) result = scene->NodeAt(i)->Mesh();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->AllTriangles());
    // The triangles whose corners are all corners of the pentagon.
    std::vector<std::vector<testing::Point>> triangles;
    for (int p = 0; p < result->PolygonCount(); ++p) {
        std::vector<testing::Point> triangle;
        for (int k = 0; k < 3; ++k) {
            const FbxVec4 point = result->ControlPointAt(result->PolygonVertex(p, k));
            for (const testing::Point& q : pentagon) {
                if (q.x == point[0] && q.y == point[1]) triangle.push_back(q);
            }
        }
        if (triangle.size() == 3) triangles.push_back(triangle);
    }
    testing::ExpectCovered(pentagon, triangles, "pentagon");
    manager->Dispose();
}

// FBX 5 files keep each normal's fourth component at 0: a mesh of one of
// them, with its one material and triangulated as a load does, makes no mesh
// record. (The load itself stops earlier, at the material table: no FBX 5
// material has a CGFX implementation.)
TEST_F(LoadedSceneTest, AnFbx5MeshWithNormalsMakesNoMeshRecord) {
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

// The mesh records are all the handle keeps of a model's meshes: after the
// load their content is gone.
TEST_F(LoadedSceneTest, ALoadKeepsTheRecordsOfItsMeshesAndNotTheirContent) {
    testing::ModelSpec model;
    model.AddNode(10, "Cube", "Mesh", 0);
    model.AddMesh(100, 10, testing::CubePoints(), testing::PolygonIndices(testing::CubeFaces()),
                  {testing::NormalElement("ByVertice", std::vector<double>(24, 0.5)),
                   testing::UVElement("ByVertice", std::vector<double>(16, 0.25)),
                   testing::OneMaterialElement()});
    model.AddMaterial(200, "Wood", 10);
    const std::string path = folder / "cube.fbx";
    std::string message;
    ASSERT_TRUE(testing::WriteFbx(path, model.File(), &message)) << message;
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), 0);
    ASSERT_EQ(rezidaGetMeshCount(handle), 1);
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
    rezidaFinalize(handle);
}

}  // namespace
}  // namespace rezida
