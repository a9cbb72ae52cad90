// Split by material and merging on meshes whose polygon vertices, edges,
// cluster indices, channel indices and target shapes name control points
// the mesh does not have: both finish, read nothing outside an array (the
// sanitizer build checks) and leave every corner's value in range or zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "conversion_test_support.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/material_channel.h"
#include "shading/materials/surface_material.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;

class HostileMeshesTest : public testing::ConversionSceneTest {
protected:
    // Four points; a good quad of material 0, then polygons of material 1
    // and -5 naming points 99, -5 and 4, a 1-gon and a 2-gon. Normals and
    // colours by control point, UVs by polygon vertex through an index
    // array that reaches past its values, edges past the points, a cluster
    // and a sparse target shape naming missing points, and a dense target
    // shape shorter than the mesh.
    FbxNode* MakeHostile(const char* name) {
        FbxMesh* mesh = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}},
                                 {{0, 1, 2, 3}, {1, 99, -5, 2}, {4, 0, 3}, {99}, {2, -1}},
                                 scene, name);
        auto* materials =
            AddChannel<FbxMaterialChannel>(*mesh, C::kMaterial, C::kByPolygon, C::kIndexToDirect);
        for (const int m : {0, 1, -5, 1, 7}) materials->IndexArray().AppendInt(m);
        auto* normals =
            AddChannel<FbxNormalChannel>(*mesh, C::kNormal, C::kByControlPoint, C::kDirect);
        auto* colors =
            AddChannel<FbxVertexColorChannel>(*mesh, C::kVertexColor, C::kByControlPoint,
                                              C::kIndexToDirect);
        for (int i = 0; i < 4; ++i) {
            const FbxVec4 value(0, 0, 1, 0);
            normals->DirectArray().Append(value.Data(), K::kVector4);
            colors->DirectArray().Append(value.Data(), K::kVector4);
            colors->IndexArray().AppendInt(i == 3 ? 40 : i);
        }
        auto* uvs = AddChannel<FbxUVChannel>(*mesh, C::kDiffuseTexture, C::kByPolygonVertex,
                                             C::kIndexToDirect, true);
        const FbxVec2 uv(0.5, 0.5);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
        for (int i = 0; i < mesh->PolygonVertexCount(); ++i) {
            uvs->IndexArray().AppendInt(i % 3 == 0 ? 0 : 1000 * i - 7);
        }
        (void)mesh->AppendEdgeBetween(0, 1, false);
        (void)mesh->AppendEdgeBetween(99, -5, false);

        FbxSkin* skin = FbxSkin::CreateIn(scene, "skin");
        EXPECT_GE(mesh->AttachDeformer(skin), 0);
        FbxCluster* cluster = FbxCluster::CreateIn(scene, "cluster");
        EXPECT_TRUE(skin->AttachCluster(cluster));
        EXPECT_TRUE(cluster->AppendControlPoint(1, 0.5));
        EXPECT_TRUE(cluster->AppendControlPoint(99, 0.5));
        EXPECT_TRUE(cluster->AppendControlPoint(-3, 0.5));
        FbxBlendShape* blend = FbxBlendShape::CreateIn(scene, "blend");
        EXPECT_GE(mesh->AttachDeformer(blend), 0);
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateIn(scene, "channel");
        EXPECT_TRUE(blend->AttachChannel(channel));
        FbxShape* shorter = FbxShape::CreateIn(scene, "shorter");
        EXPECT_TRUE(shorter->AllocateControlPoints(2));
        EXPECT_TRUE(channel->AttachTargetShape(shorter, 50.0));
        FbxShape* sparse = FbxShape::CreateIn(scene, "sparse");
        EXPECT_TRUE(sparse->AllocateControlPoints(3));
        EXPECT_TRUE(sparse->ResizeControlPointIndices(3));
        const std::int32_t listed[] = {1, 99, -5};
        for (int i = 0; i < 3; ++i) sparse->ControlPointIndices()[i] = listed[i];
        EXPECT_TRUE(channel->AttachTargetShape(sparse, 100.0));

        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        EXPECT_TRUE(node->AddAttribute(mesh));
        node->AddMaterial(FbxSurfaceLambert::Create(manager, "m0"));
        node->AddMaterial(FbxSurfaceLambert::Create(manager, "m1"));
        return node;
    }

    // Every corner names a point of the mesh.
    static void ExpectInRange(FbxMesh& mesh) {
        for (int p = 0; p < mesh.PolygonCount(); ++p) {
            for (int k = 0; k < mesh.PolygonSize(p); ++k) {
                const int point = mesh.PolygonVertex(p, k);
                EXPECT_GE(point, 0);
                EXPECT_LT(point, mesh.ControlPointCount());
            }
        }
    }
};

TEST_F(HostileMeshesTest, SplitByMaterialStaysInBounds) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        FbxNode* node = MakeHostile("Box");
        FbxMesh* source = node->Mesh();
        FbxGeometryConversion conversion(manager);
        ASSERT_TRUE(conversion.SplitByMaterial(source, replace));
        int meshes = 0;
        for (int i = 0; i < node->AttributeCount(); ++i) {
            FbxMesh* mesh = FbxCastToMesh(node->AttributeAt(i));
            if (mesh == nullptr || (!replace && mesh == source)) continue;
            ++meshes;
            ExpectInRange(*mesh);
            // A point the source does not have comes over as the zero point.
            for (int q = 0; q < mesh->ControlPointCount(); ++q) {
                const FbxVec4 point = mesh->ControlPointAt(q);
                EXPECT_TRUE(point[0] == 0.0 || point[0] == 1.0) << q;
            }
            auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
            ASSERT_NE(skin, nullptr);
            const FbxCluster* cluster = skin->Cluster(0);
            for (int e = 0; e < cluster->ControlPointIndexCount(); ++e) {
                EXPECT_GE(cluster->ControlPointIndices()[e], 0);
                EXPECT_LT(cluster->ControlPointIndices()[e], mesh->ControlPointCount());
            }
        }
        // Materials 0 and 1, and one more for the polygons without a valid one.
        EXPECT_EQ(meshes, 3);
    }
}

TEST_F(HostileMeshesTest, MergingStaysInBounds) {
    FbxNode* nodes[] = {MakeHostile("a"), MakeHostile("b")};
    FbxGeometryConversion conversion(manager);
    FbxNode* merged = conversion.MergeMeshes(nodes, 2, "merged", scene);
    ASSERT_NE(merged, nullptr);
    FbxMesh* mesh = merged->Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ControlPointCount(), 8);
    EXPECT_EQ(mesh->PolygonCount(), 10);
    // The corners keep naming what they named, shifted: the merge copies
    // indices without reading the points behind them.
    EXPECT_EQ(mesh->PolygonVertex(6, 1), 99 + 4);
    FbxLayerChannel* normals = mesh->ChannelOfKind(C::kNormal, 0);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->DirectChannelArray()->Count(), 8);
    // A colour whose index reaches nothing counts as zero and keeps the
    // later colours on their points.
    FbxLayerChannel* colors = mesh->ChannelOfKind(C::kVertexColor, 0);
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->DirectChannelArray()->Count(), 8);
    for (int q = 0; q < 8; ++q) {
        EXPECT_EQ(colors->DirectChannelArray()->ElementAsVec4(q)[2], q % 4 == 3 ? 0.0 : 1.0) << q;
    }
    // Cluster pairs outside their own mesh's points are dropped: shifted,
    // -3 would have named the first mesh's point 1.
    auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->ClusterCount(), 1);
    const FbxCluster* cluster = skin->Cluster(0);
    ASSERT_EQ(cluster->ControlPointIndexCount(), 2);
    EXPECT_EQ(cluster->ControlPointIndices()[0], 1);
    EXPECT_EQ(cluster->ControlPointIndices()[1], 5);
}

}  // namespace
}  // namespace rezida
