// Retargeting deformers onto a mesh: rays cast onto triangles, misses that
// borrow from their neighbours, UV-driven mapping of surfaces and the skin
// of a NURBS following its exchange of U and V.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "conversion_test_support.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/surfaces/nurbs.h"

namespace rezida {
namespace {

class RetargetingTest : public testing::ConversionTest {
protected:
    // A mesh whose corners carry the UVs (by polygon vertex, one per
    // corner).
    FbxMesh* MeshWithUVs(const std::vector<FbxVec4>& points, const testing::Polygons& polygons,
                         const std::vector<FbxVec2>& uvs) {
        FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
        EXPECT_TRUE(mesh->AllocateControlPoints(static_cast<int>(points.size())));
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            mesh->StoreControlPoint(points[i], i);
        mesh->PrepareUVChannel(FbxLayerChannel::kByPolygonVertex, FbxLayerChannel::kDiffuseTexture);
        for (const FbxVec2& uv : uvs) mesh->AppendUV(uv, FbxLayerChannel::kDiffuseTexture);
        int corner = 0;
        for (const auto& polygon : polygons) {
            mesh->OpenPolygon(-1, -1, -1, true);
            for (const int point : polygon) mesh->AppendPolygonVertex(point, corner++);
        }
        return mesh;
    }

    static std::vector<FbxWeightedLink> LinksOf(const FbxWeightedMappingTable& table, int d) {
        const auto* list = table.ListAt(FbxWeightedMappingTable::kDestinationSide, d);
        return list == nullptr ? std::vector<FbxWeightedLink>{}
                               : std::vector<FbxWeightedLink>(list->begin(), list->end());
    }
};

TEST_F(RetargetingTest, RayWeightsRebuildTheHit) {
    const FbxVec4 p0(0, 0, 0, 1), p1(2, 0, 0, 1), p2(0, 2, 0, 1);
    const FbxVec4 down(0, 0, -1, 0);
    double w0 = 0, wA = 0, wB = 0;
    ASSERT_TRUE(FbxGeometryConversion::RayTriangleWeights(FbxVec4(0, 0, 1, 1), down, p0, p1, p2, w0,
                                                          wA, wB));
    EXPECT_EQ(w0, 1.0);
    EXPECT_EQ(wA, 0.0);
    EXPECT_EQ(wB, 0.0);
    const FbxVec4 hit(0.5, 0.25, 3, 1);
    ASSERT_TRUE(FbxGeometryConversion::RayTriangleWeights(hit, down, p0, p1, p2, w0, wA, wB));
    for (int a = 0; a < 2; ++a) EXPECT_NEAR(w0 * p0[a] + wA * p1[a] + wB * p2[a], hit[a], 1e-12);
    // A ray behind the origin counts; one beside the triangle misses, and
    // one in its plane finds no determinant.
    EXPECT_TRUE(FbxGeometryConversion::RayTriangleWeights(FbxVec4(0.5, 0.5, -2, 1), down, p0, p1,
                                                          p2, w0, wA, wB));
    EXPECT_FALSE(FbxGeometryConversion::RayTriangleWeights(FbxVec4(3, 3, 1, 1), down, p0, p1, p2,
                                                           w0, wA, wB));
    EXPECT_FALSE(FbxGeometryConversion::RayTriangleWeights(
        FbxVec4(0.1, 0.1, 0, 1), FbxVec4(1, 0, 0, 0), p0, p1, p2, w0, wA, wB));
}

TEST_F(RetargetingTest, ProjectionMapsHitsAndLendsNeighboursLinksToMisses) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}, {2, 2, 0, 1}},
                               {{0, 1, 2}, {1, 3, 2}}, nullptr, "source");
    // Destination: a point over source vertex 0, an inner point, and one
    // off the source that borrows from both.
    FbxMesh* destination = MakeMesh({{0, 0, 1, 1}, {0.5, 0.25, 1, 1}, {5, 5, 1, 1}}, {{0, 1, 2}},
                                    nullptr, "destination");
    destination->PrepareNormals(0, FbxLayerChannel::kByControlPoint);
    FbxChannelArray* normals = nullptr;
    ASSERT_TRUE(destination->LayerZeroNormalArray(&normals));
    for (int i = 0; i < 3; ++i) normals->StoreVec4At(i, FbxVec4(0, 0, -1, 0));
    FbxWeightedMappingTable table(4, 3);
    ASSERT_TRUE(FbxGeometryConversion::MapMeshToMeshByProjection(source, destination, &table));
    const auto first = LinksOf(table, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].index, 0);
    EXPECT_EQ(first[0].weight, 1.0);
    double rebuilt[2] = {0, 0};
    for (const FbxWeightedLink& link : LinksOf(table, 1)) {
        for (int a = 0; a < 2; ++a)
            rebuilt[a] += link.weight * source->ControlPointAt(link.index)[a];
    }
    EXPECT_NEAR(rebuilt[0], 0.5, 1e-12);
    EXPECT_NEAR(rebuilt[1], 0.25, 1e-12);
    EXPECT_EQ(LinksOf(table, 2).size(), first.size() + LinksOf(table, 1).size());

    // A source polygon that is not a triangle refuses the mapping.
    FbxMesh* quad = MakeMesh({{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}},
                             {{0, 1, 2, 3}}, nullptr, "quad");
    FbxWeightedMappingTable other(4, 3);
    EXPECT_FALSE(FbxGeometryConversion::MapMeshToMeshByProjection(quad, destination, &other));
}

TEST_F(RetargetingTest, ASkinnedNurbsRetargetsThroughItsExchangedSurface) {
    // 3 x 2 points of order 2; the cluster holds point 1 (u = 1, v = 0).
    FbxNurbs* nurbs = FbxNurbs::Create(manager, "nurbs");
    nurbs->StoreOrders(2, 2);
    nurbs->AllocateControlPoints(3, FbxNurbsGridGeometry::kOpen, 2, FbxNurbsGridGeometry::kOpen);
    const double uKnots[] = {0, 0, 1, 2, 2};
    const double vKnots[] = {0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) nurbs->UKnots()[i] = uKnots[i];
    for (int i = 0; i < 4; ++i) nurbs->VKnots()[i] = vKnots[i];
    for (int i = 0; i < 6; ++i) nurbs->StoreControlPoint(FbxVec4(i % 3, i / 3, 0, 1), i);
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
    cluster->StoreLinkMode(2);
    EXPECT_TRUE(cluster->AppendControlPoint(1, 1.0));
    ASSERT_TRUE(skin->AttachCluster(cluster));
    ASSERT_GE(nurbs->AttachDeformer(skin), 0);

    // The surface's U is the NURBS's V: UV (0, 1) is its point (u 0, v 1),
    // the NURBS's point 1.
    FbxMesh* mesh = MeshWithUVs({{1, 0, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}}, {{0, 1, 2}},
                                {FbxVec2(0, 1), FbxVec2(1, 0), FbxVec2(0, 2)});
    FbxWeightedMappingTable table(6, 3);
    FbxGeometryConversion converter(manager);
    ASSERT_TRUE(converter.RetargetDeformers(nurbs, mesh, &table, false));
    auto* converted = dynamic_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(converted, nullptr);
    ASSERT_EQ(converted->ClusterCount(), 1);
    const FbxCluster* result = converted->Cluster(0);
    ASSERT_EQ(result->ControlPointIndexCount(), 1);
    EXPECT_EQ(result->ControlPointIndices()[0], 0);
    EXPECT_EQ(result->ControlPointWeights()[0], 1.0);
    // The temporary surface is gone; the NURBS keeps its skin.
    EXPECT_EQ(cluster->ControlPointIndices()[0], 1);

    EXPECT_FALSE(converter.RetargetDeformers(nurbs, nurbs, &table, false));
    EXPECT_FALSE(converter.RetargetDeformers(nullptr, mesh, &table, false));
}

TEST_F(RetargetingTest, UVsOutsideTheirArrayOrTheKnotRangeStayInBounds) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(manager, "surface");
    surface->StoreOrders(4, 4);
    surface->AllocateControlPoints(4, FbxNurbsGridGeometry::kOpen, 4, FbxNurbsGridGeometry::kOpen);
    for (int i = 0; i < 8; ++i) surface->UKnots()[i] = surface->VKnots()[i] = i < 4 ? 0 : 1;
    // UV (1, 1) is knot N and takes the last span; NaN and far values clamp.
    FbxMesh* mesh = MeshWithUVs({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}},
                                {FbxVec2(1, 1), FbxVec2(NAN, 7), FbxVec2(-3, 0.5)});
    FbxWeightedMappingTable table(16, 3);
    FbxGeometryConversion converter(manager);
    ASSERT_TRUE(converter.MapSurfaceToMeshByUV(surface, mesh, &table, false, false));
    const auto last = LinksOf(table, 0);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].index, 15);
    EXPECT_EQ(last[0].weight, 1.0);
    for (int d = 1; d < 3; ++d) {
        double sum = 0;
        for (const FbxWeightedLink& link : LinksOf(table, d)) sum += link.weight;
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

}  // namespace
}  // namespace rezida
