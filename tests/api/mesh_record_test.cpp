// Mesh records built from scenes made in memory: unique vertices, indices,
// influences, and every failure a single defect of a mesh produces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "api_test_support.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

class MeshRecordTest : public testing::HandleTest {
protected:
    FbxSurfacePhong* Material(const char* name = "material") { return MakeMaterial(name); }

    // One triangle with a normal and a UV per control point.
    FbxMesh* MakeTriangle() {
        FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}});
        auto* normals =
            AddChannel<FbxNormalChannel>(*mesh, 0, C::kNormal, C::kByControlPoint, C::kDirect);
        auto* uvs = AddChannel<FbxUVChannel>(*mesh, 0, C::kDiffuseTexture, C::kByControlPoint,
                                            C::kDirect, true);
        for (int i = 0; i < 3; ++i) {
            AppendVec4(normals->DirectArray(), FbxVec4(0, 0, 1, 1));
            AppendVec2(uvs->DirectArray(), FbxVec2(i, 0));
        }
        return mesh;
    }
};

TEST_F(MeshRecordTest, ACubeByControlPointHasEightUniqueVertices) {
    FbxMesh* cube = MakeCube();
    AddNode("Box", cube, {Material("wood")});
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(handle->meshes.count, 1);
    const RezidaMesh& mesh = MeshRecord(0);
    EXPECT_STREQ(mesh.nodeName, "Box");
    EXPECT_STREQ(mesh.materialName, "wood");
    ASSERT_EQ(mesh.indices.count, 36);
    ASSERT_EQ(mesh.vertices.count, 8);
    EXPECT_EQ(mesh.vertices.elementSize, 96);
    EXPECT_EQ(mesh.indices.elementSize, 4);
    EXPECT_EQ(mesh.vertices.growStep, 0);
    // Every control point once, with its own normal and UV, carrying bone 0
    // with weight 1 and no further influence.
    std::set<int> seen;
    for (int v = 0; v < 8; ++v) {
        const RezidaVertex& vertex = Vertex(mesh, v);
        const int i = static_cast<int>(vertex.position[0]) + 2 * static_cast<int>(vertex.position[1]) +
                      4 * static_cast<int>(vertex.position[2]);
        seen.insert(i);
        EXPECT_FLOAT_EQ(vertex.normal[0], vertex.position[0] - 0.5f);
        EXPECT_FLOAT_EQ(vertex.uv[1], static_cast<float>(0.2 * i));
        EXPECT_EQ(vertex.boneIndex[0], 0);
        EXPECT_EQ(vertex.boneWeight[0], 1.0f);
        for (int s = 1; s < 8; ++s) {
            EXPECT_EQ(vertex.boneIndex[s], -1);
            EXPECT_EQ(vertex.boneWeight[s], 0.0f);
        }
    }
    EXPECT_EQ(seen.size(), 8u);
    // The indices name the corners of the triangles in order.
    const auto* indices = rezidaArrayData<std::int32_t>(mesh.indices);
    for (int i = 0; i < 36; ++i) {
        ASSERT_GE(indices[i], 0);
        ASSERT_LT(indices[i], 8);
    }
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(mesh.boneNames.count, 0);
    EXPECT_EQ(mesh.boneInverseGlobals.count, 0);
    // The static transform is the identity while nothing moves the node.
    EXPECT_EQ(mesh.inverseGlobal[0], 1.0f);
    EXPECT_EQ(mesh.inverseGlobal[12], 0.0f);
}

TEST_F(MeshRecordTest, OneNormalPerFaceGivesFourVerticesPerFace) {
    FbxMesh* cube = MakeCube();
    FbxNormalChannel* normals = cube->Layer(0)->NormalChannel();
    normals->SetMapping(C::kByPolygonVertex);
    normals->DirectArray().Clear();
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            AppendVec4(normals->DirectArray(), FbxVec4(face, 0, 0, 1));
        }
    }
    AddNode("Box", cube, {Material()});
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(MeshRecord(0).indices.count, 36);
    EXPECT_EQ(MeshRecord(0).vertices.count, 24);
}

// Vertices are equal only byte for byte: -0.0 is not 0.0.
TEST_F(MeshRecordTest, VerticesAreComparedByteForByte) {
    FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}, {0, 2, 1}});
    auto* normals =
        AddChannel<FbxNormalChannel>(*mesh, 0, C::kNormal, C::kByPolygonVertex, C::kDirect);
    for (const double z : {0.0, 0.0, 0.0, -0.0, 0.0, 0.0}) AppendVec4(normals->DirectArray(), FbxVec4(0, 0, z, 1));
    auto* uvs =
        AddChannel<FbxUVChannel>(*mesh, 0, C::kDiffuseTexture, C::kByControlPoint, C::kDirect, true);
    for (int i = 0; i < 3; ++i) AppendVec2(uvs->DirectArray(), FbxVec2(i, 0));
    AddNode("Tri", mesh, {Material()});
    ASSERT_EQ(Build(), 0);
    const RezidaMesh& record = MeshRecord(0);
    EXPECT_EQ(record.vertices.count, 4);
    const auto* indices = rezidaArrayData<std::int32_t>(record.indices);
    EXPECT_EQ((std::vector<int>(indices, indices + 6)), (std::vector<int>{0, 1, 2, 3, 2, 1}));
}

// Control points at one position share their vertices; many different
// vertices at one position (more than a short search keeps) are still found
// again when they repeat.
TEST_F(MeshRecordTest, ManyVerticesAtOnePositionAreFoundAgain) {
    constexpr int kPoints = 30;
    constexpr int kNormals = 25;
    constexpr int kTriangles = 40;
    const std::vector<FbxVec4> points(kPoints, FbxVec4(1, 2, 3, 0));
    testing::Polygons triangles;
    for (int t = 0; t < kTriangles; ++t) {
        triangles.push_back({(3 * t) % kPoints, (3 * t + 1) % kPoints, (3 * t + 2) % kPoints});
    }
    FbxMesh* mesh = MakeMesh(points, triangles);
    auto* normals =
        AddChannel<FbxNormalChannel>(*mesh, 0, C::kNormal, C::kByPolygonVertex, C::kDirect);
    for (int c = 0; c < 3 * kTriangles; ++c) {
        AppendVec4(normals->DirectArray(), FbxVec4(c % kNormals, 0, 0, 1));
    }
    auto* uvs =
        AddChannel<FbxUVChannel>(*mesh, 0, C::kDiffuseTexture, C::kByControlPoint, C::kDirect, true);
    for (int i = 0; i < kPoints; ++i) AppendVec2(uvs->DirectArray(), FbxVec2(0.5, 0.5));
    AddNode("Fan", mesh, {Material()});
    ASSERT_EQ(Build(), 0);
    const RezidaMesh& record = MeshRecord(0);
    ASSERT_EQ(record.vertices.count, kNormals);
    ASSERT_EQ(record.indices.count, 3 * kTriangles);
    const auto* indices = rezidaArrayData<std::int32_t>(record.indices);
    for (int c = 0; c < 3 * kTriangles; ++c) EXPECT_EQ(indices[c], c % kNormals) << c;
    for (int v = 0; v < kNormals; ++v) EXPECT_EQ(Vertex(record, v).normal[0], static_cast<float>(v));
}

// Each mesh below has exactly one defect, and it is what the load reports.
TEST_F(MeshRecordTest, EveryDefectOfAMeshHasItsCode) {
    enum Defect {
        kPointW, kTwoNormalLayers, kIndexNormals, kNormalW, kNormalsByPolygon, kNoUVs,
        kTwoSkins, kAdditiveCluster, kTwoMaterials, kNoNode,
    };
    const std::tuple<Defect, std::int32_t> cases[] = {
        {kPointW, REZIDA_BAD_CONTROL_POINT_W},
        {kTwoNormalLayers, REZIDA_NORMAL_LAYER_COUNT},
        {kIndexNormals, REZIDA_UNSUPPORTED_REFERENCE_MODE},
        {kNormalW, REZIDA_BAD_NORMAL_W},
        {kNormalsByPolygon, REZIDA_UNSUPPORTED_MAPPING_MODE},
        {kNoUVs, REZIDA_NO_UV_CHANNEL},
        {kTwoSkins, REZIDA_MULTIPLE_SKINS},
        {kAdditiveCluster, REZIDA_UNSUPPORTED_CLUSTER_MODE},
        {kTwoMaterials, REZIDA_MATERIAL_COUNT_NOT_ONE},
        {kNoNode, REZIDA_MATERIAL_COUNT_NOT_ONE},
    };

    for (const auto& [defect, expected] : cases) {
        SCOPED_TRACE(expected);
        TearDown();
        SetUp();
        if (defect == kNoNode) {
            // A quad mesh no node uses leaves the scene with the
            // triangulation: this one is made of triangles from the start.
            (void)MakeTriangle();
            EXPECT_EQ(Build(), expected);
            continue;
        }
        FbxMesh* cube = MakeCube();
        FbxNormalChannel* normals = cube->Layer(0)->NormalChannel();
        switch (defect) {
            case kPointW:
                cube->StoreControlPoint(FbxVec4(1, 1, 1, 1.0), 7);
                break;
            case kTwoNormalLayers: {
                auto* more =
                    AddChannel<FbxNormalChannel>(*cube, 1, C::kNormal, C::kByControlPoint, C::kDirect);
                for (int i = 0; i < 8; ++i) AppendVec4(more->DirectArray(), FbxVec4(0, 0, 1, 1));
                break;
            }
            case kIndexNormals:
                normals->SetReference(C::kIndex);
                break;
            case kNormalW:
                normals->DirectArray().StoreVec4At(3, FbxVec4(0, 0, 1, 0));
                break;
            case kNormalsByPolygon:
                normals->SetMapping(C::kByPolygon);
                break;
            case kNoUVs:
                ASSERT_TRUE(cube->RemoveUVChannel(cube->UVChannel(0, 0)));
                break;
            case kTwoSkins:
                AddSkin(*cube, {});
                AddSkin(*cube, {});
                break;
            case kAdditiveCluster: {
                std::vector<FbxCluster*> clusters;
                AddSkin(*cube, {AddNode("bone", nullptr)}, &clusters);
                clusters[0]->StoreLinkMode(FbxCluster::kAdditive);
                break;
            }
            default:
                break;
        }
        if (defect == kTwoMaterials) {
            AddNode("Box", cube, {Material("a"), Material("b")});
        } else {
            AddNode("Box", cube, {Material()});
        }
        EXPECT_EQ(Build(), expected);
        EXPECT_EQ(handle->lastStatus, expected);
    }
}

// A bad normal is reported before the defects checked after the normals:
// the UVs, and corners that disagree with the normals in number.
TEST_F(MeshRecordTest, ABadNormalIsReportedBeforeLaterDefects) {
    enum Defect { kNoUVs, kUVsByPolygon, kCornersDisagree };
    for (const Defect defect : {kNoUVs, kUVsByPolygon, kCornersDisagree}) {
        SCOPED_TRACE(defect);
        TearDown();
        SetUp();
        if (defect == kCornersDisagree) {
            FbxMesh* quad =
                MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2, 3}});
            auto* normals =
                AddChannel<FbxNormalChannel>(*quad, 0, C::kNormal, C::kByPolygonVertex, C::kDirect);
            auto* uvs = AddChannel<FbxUVChannel>(*quad, 0, C::kDiffuseTexture, C::kByControlPoint,
                                                 C::kDirect, true);
            for (int i = 0; i < 4; ++i) {
                // The last polygon vertex, past the corners, has the bad w.
                AppendVec4(normals->DirectArray(), FbxVec4(0, 0, 1, i == 3 ? 0 : 1));
                AppendVec2(uvs->DirectArray(), FbxVec2(i, 0));
            }
            AddNode("Quad", quad, {Material("m")});
            RezidaMesh record{};
            EXPECT_EQ(rezidaBuildMeshRecord(handle, quad, &record), REZIDA_BAD_NORMAL_W);
            EXPECT_EQ(handle->lastStatus, REZIDA_BAD_NORMAL_W);
            EXPECT_EQ(record.vertices.data, nullptr);
            rezidaReleaseMeshRecord(record);
            continue;
        }
        FbxMesh* cube = MakeCube();
        cube->Layer(0)->NormalChannel()->DirectArray().StoreVec4At(3, FbxVec4(0, 0, 1, 0));
        if (defect == kNoUVs) {
            ASSERT_TRUE(cube->RemoveUVChannel(cube->UVChannel(0, 0)));
        } else {
            cube->UVChannel(0, 0)->SetMapping(C::kByPolygon);
        }
        AddNode("Box", cube, {Material()});
        EXPECT_EQ(Build(), REZIDA_BAD_NORMAL_W);
        EXPECT_EQ(handle->lastStatus, REZIDA_BAD_NORMAL_W);
    }
}

// A mesh whose polygons are not all triangles has more normals by polygon
// vertex than corners: the record stays, without vertices, and the load
// goes on.
TEST_F(MeshRecordTest, CornersThatDisagreeLeaveARecordWithoutVertices) {
    FbxMesh* quad = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2, 3}});
    auto* normals =
        AddChannel<FbxNormalChannel>(*quad, 0, C::kNormal, C::kByPolygonVertex, C::kDirect);
    auto* uvs =
        AddChannel<FbxUVChannel>(*quad, 0, C::kDiffuseTexture, C::kByControlPoint, C::kDirect, true);
    for (int i = 0; i < 4; ++i) {
        AppendVec4(normals->DirectArray(), FbxVec4(0, 0, 1, 1));
        AppendVec2(uvs->DirectArray(), FbxVec2(i, 0));
    }
    AddNode("Quad", quad, {Material("m")});
    RezidaMesh record{};
    EXPECT_EQ(rezidaBuildMeshRecord(handle, quad, &record), 0);
    EXPECT_EQ(handle->lastStatus, REZIDA_CORNER_COUNT_MISMATCH);
    EXPECT_STREQ(record.nodeName, "Quad");
    EXPECT_STREQ(record.materialName, "m");
    EXPECT_EQ(record.vertices.count, 0);
    EXPECT_EQ(record.vertices.data, nullptr);
    EXPECT_EQ(record.indices.count, 0);
    rezidaReleaseMeshRecord(record);

    EXPECT_EQ(rezidaBuildMeshRecord(handle, quad, nullptr), REZIDA_NULL_MESH_RECORD);
    EXPECT_EQ(handle->lastStatus, REZIDA_NULL_MESH_RECORD);

    // On the load's road the mesh's content then goes at once, as after a
    // record with vertices: nothing reads it again.
    EXPECT_EQ(rezidaBuildMeshRecord(handle, quad, &record, nullptr, true), 0);
    EXPECT_EQ(record.vertices.count, 0);
    EXPECT_EQ(quad->ControlPointCount(), 0);
    EXPECT_EQ(quad->PolygonCount(), 0);
    EXPECT_EQ(quad->LayerCount(), 0);
    rezidaReleaseMeshRecord(record);
}

class SkinnedRecordTest : public MeshRecordTest {
protected:
    // A triangle whose control point `point` each listed cluster names with
    // the weight 0.1 x (its position + 1).
    const RezidaMesh& Skinned(int clusterCount, const std::vector<int>& point,
                              const std::vector<bool>& linked) {
        FbxMesh* mesh = MakeTriangle();
        std::vector<FbxNode*> bones;
        for (int c = 0; c < clusterCount; ++c) {
            const std::string name = "bone" + std::to_string(c);
            bones.push_back(linked[c] ? AddNode(name.c_str(), nullptr) : nullptr);
        }
        std::vector<FbxCluster*> clusters;
        AddSkin(*mesh, bones, &clusters);
        for (int c = 0; c < clusterCount; ++c) {
            EXPECT_TRUE(clusters[c]->AppendControlPoint(point[c], 0.1 * (c + 1)));
        }
        AddNode("Body", mesh, {Material()});
        EXPECT_EQ(Build(), 0);
        return MeshRecord(0);
    }

    // The vertex whose position is control point `point`'s.
    const RezidaVertex& VertexAt(const RezidaMesh& mesh, int point) {
        static const float kPositions[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int v = 0; v < mesh.vertices.count; ++v) {
            const RezidaVertex& vertex = Vertex(mesh, v);
            if (vertex.position[0] == kPositions[point][0] &&
                vertex.position[1] == kPositions[point][1]) {
                return vertex;
            }
        }
        ADD_FAILURE() << "no vertex at control point " << point;
        return Vertex(mesh, 0);
    }
};

TEST_F(SkinnedRecordTest, AControlPointKeepsTheFirstEightInfluences) {
    const RezidaMesh& mesh = Skinned(10, std::vector<int>(10, 1), std::vector<bool>(10, true));
    ASSERT_EQ(mesh.boneNames.count, 10);
    EXPECT_STREQ(rezidaArrayData<const char*>(mesh.boneNames)[9], "bone9");
    EXPECT_EQ(mesh.boneInverseGlobals.count, 10);
    EXPECT_EQ(mesh.boneInverseGlobals.elementSize, 64);
    const RezidaVertex& held = VertexAt(mesh, 1);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(held.boneIndex[s], s);
        EXPECT_FLOAT_EQ(held.boneWeight[s], static_cast<float>(0.1 * (s + 1)));
    }
    // The other corners have no influence at all.
    const RezidaVertex& free = VertexAt(mesh, 0);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(free.boneIndex[s], -1);
        EXPECT_EQ(free.boneWeight[s], 0.0f);
    }
}

// Pairs naming no control point of the mesh are skipped, and a cluster
// without a bone gives an empty name and the identity.
TEST_F(SkinnedRecordTest, ClustersOutsideTheMeshOrWithoutABone) {
    const RezidaMesh& mesh = Skinned(4, {-1, 3, 2, 2}, {true, true, false, true});
    ASSERT_EQ(mesh.boneNames.count, 4);
    EXPECT_STREQ(rezidaArrayData<const char*>(mesh.boneNames)[2], "");
    const float* inverse = rezidaArrayData<float>(mesh.boneInverseGlobals) + 16 * 2;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inverse[i], i % 5 == 0 ? 1.0f : 0.0f);
    const RezidaVertex& vertex = VertexAt(mesh, 2);
    EXPECT_EQ(vertex.boneIndex[0], 2);
    EXPECT_EQ(vertex.boneIndex[1], 3);
    EXPECT_EQ(vertex.boneIndex[2], -1);
}

TEST_F(SkinnedRecordTest, ASkinWithoutClustersGivesNoInfluence) {
    const RezidaMesh& mesh = Skinned(0, {}, {});
    EXPECT_EQ(mesh.boneNames.count, 0);
    ASSERT_EQ(mesh.vertices.count, 3);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(Vertex(mesh, v).boneIndex[0], -1);
        EXPECT_EQ(Vertex(mesh, v).boneWeight[0], 0.0f);
    }
}

// Two control points at one position, with the same normal and UV, make one
// vertex when their influences are the same bytes and two when they are not;
// each corner keeps its own influences.
TEST_F(SkinnedRecordTest, PointsAtOnePositionShareAVertexOnlyWithTheSameInfluences) {
    // Second point's weight, and the vertices the mesh has; a mesh each.
    const struct {
        double secondWeight;
        int vertices;
    } cases[] = {{0.5, 3}, {0.25, 4}};
    for (const auto& c : cases) {
        FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
                                 {{0, 1, 2}, {3, 2, 1}});
        auto* normals =
            AddChannel<FbxNormalChannel>(*mesh, 0, C::kNormal, C::kByControlPoint, C::kDirect);
        auto* uvs = AddChannel<FbxUVChannel>(*mesh, 0, C::kDiffuseTexture, C::kByControlPoint,
                                            C::kDirect, true);
        for (int i = 0; i < 4; ++i) {
            AppendVec4(normals->DirectArray(), FbxVec4(0, 0, 1, 1));
            AppendVec2(uvs->DirectArray(), FbxVec2(i % 3, 0));
        }
        std::vector<FbxCluster*> clusters;
        AddSkin(*mesh, {AddNode("bone", nullptr)}, &clusters);
        EXPECT_TRUE(clusters[0]->AppendControlPoint(0, 0.5));
        EXPECT_TRUE(clusters[0]->AppendControlPoint(3, c.secondWeight));
        AddNode("Body", mesh, {Material()});
    }
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(handle->meshes.count, 2);
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(cases[m].secondWeight);
        const RezidaMesh& record = MeshRecord(m);
        EXPECT_EQ(record.vertices.count, cases[m].vertices);
        ASSERT_EQ(record.indices.count, 6);
        const auto* indices = rezidaArrayData<std::int32_t>(record.indices);
        EXPECT_EQ(Vertex(record, indices[0]).boneWeight[0], 0.5f);
        EXPECT_EQ(Vertex(record, indices[3]).boneWeight[0],
                  static_cast<float>(cases[m].secondWeight));
        EXPECT_EQ(Vertex(record, indices[3]).boneIndex[0], 0);
        EXPECT_EQ(Vertex(record, indices[3]).boneIndex[1], -1);
    }
}

// A polygon of two corners leaves a corner of -1; it takes the empty
// influence set rather than a control point's.
TEST_F(SkinnedRecordTest, AMissingCornerHasNoInfluence) {
    FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 1}});
    // Through an index, the missing corner's normal is the first one.
    auto* normals =
        AddChannel<FbxNormalChannel>(*mesh, 0, C::kNormal, C::kByControlPoint, C::kIndexToDirect);
    normals->IndexArray().AppendInt(0);
    normals->IndexArray().AppendInt(0);
    auto* uvs =
        AddChannel<FbxUVChannel>(*mesh, 0, C::kDiffuseTexture, C::kByControlPoint, C::kDirect, true);
    for (int i = 0; i < 2; ++i) {
        AppendVec4(normals->DirectArray(), FbxVec4(0, 0, 1, 1));
        AppendVec2(uvs->DirectArray(), FbxVec2(i, 0));
    }
    std::vector<FbxCluster*> clusters;
    AddSkin(*mesh, {AddNode("bone", nullptr)}, &clusters);
    EXPECT_TRUE(clusters[0]->AppendControlPoint(0, 1.0));
    AddNode("Body", mesh, {Material()});
    RezidaMesh record{};
    ASSERT_EQ(rezidaBuildMeshRecord(handle, mesh, &record), 0);
    ASSERT_EQ(record.indices.count, 3);
    const auto* vertices = rezidaArrayData<RezidaVertex>(record.vertices);
    const int last = rezidaArrayData<std::int32_t>(record.indices)[2];
    EXPECT_EQ(vertices[last].boneIndex[0], -1);
    EXPECT_EQ(vertices[last].position[0], 0.0f);
    EXPECT_EQ(vertices[0].boneIndex[0], 0);
    rezidaReleaseMeshRecord(record);
}

}  // namespace
}  // namespace rezida
