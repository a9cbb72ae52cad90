/*
 * Follows one control point from (1, 0, 0) while a node's geometric translation, rotation and
 * scaling are baked into the mesh it carries. Each conversion goes from a source pivot set to a
 * destination set, moves the mesh's points and is gathered in the mesh's pivot. The visited set
 * passed along keeps a mesh that several nodes share from being converted twice, so how long that
 * set lives decides what counts as one pass.
 */
#include "geometry/geometry_pivot_conversion.h"

#include <gtest/gtest.h>

#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/vector_near.h"

namespace rezida {
namespace {

class GeometryPivotConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = registered.Manager();
        scene = FbxScene::Create(manager, "scene");
        mesh = FbxMesh::CreateIn(scene, "mesh");
        ASSERT_TRUE(mesh->AllocateControlPoints(1));
        mesh->ControlPoints()[0] = FbxVec4(1, 0, 0, 1);
        for (FbxNode*& node : nodes) {
            node = FbxNode::CreateIn(scene, "node");
            ASSERT_TRUE(scene->RootNode()->AppendChild(node));
            // Set 0 in use: translation (0, 0, 5), a quarter turn about Z,
            // scaling 2; set 1 untouched and not in use.
            node->SetGeometricTranslation(0, FbxVec4(0, 0, 5, 1));
            node->SetGeometricRotation(0, FbxVec4(0, 0, 90, 1));
            node->SetGeometricScaling(0, FbxVec4(2, 2, 2, 1));
            node->SetPivotSetState(0, FbxPivotSets::kActive);
        }
        // Only the first node gets the mesh here. Sharing it changes how often a conversion runs,
        // so a test that needs that attaches it to the second node itself.
        ASSERT_TRUE(nodes[0]->AddAttribute(mesh));
    }

    testing::RegisteredTypes registered;
    FbxObjectManager* manager = nullptr;
    FbxScene* scene = nullptr;
    FbxMesh* mesh = nullptr;
    FbxNode* nodes[2] = {};
};

TEST_F(GeometryPivotConversionTest, TheGeometricTransformIsBakedIntoThePoints) {
    FbxGeometryVisitedSet visited;
    FbxGeometryPivotConversion::TransferGeometricTransform(*nodes[0], 0, 1, visited);
    // Scaled, turned, then moved.
    EXPECT_TRUE(testing::NearXYZ(mesh->ControlPoints()[0], FbxVec4(0, 2, 5, 1)));
    FbxAffine4 pivot;
    mesh->Pivot(pivot);
    EXPECT_TRUE(testing::NearXYZ(pivot.TransformPoint(FbxVec4(1, 0, 0, 1)), FbxVec4(0, 2, 5, 1)));
    // A geometry only one node uses converts each time it is asked: the
    // pivot gathers both conversions.
    FbxGeometryPivotConversion::TransferGeometricTransform(*nodes[0], 0, 1, visited);
    mesh->Pivot(pivot);
    // The first result (0, 2, 5) goes through the same transform again: scaling gives (0, 4, 10),
    // the quarter turn (-4, 0, 10) and the translation (-4, 0, 15).
    EXPECT_TRUE(testing::NearXYZ(pivot.TransformPoint(FbxVec4(1, 0, 0, 1)), FbxVec4(-4, 0, 15, 1)));

    FbxGeometryPivotConversion::ResetGeometryPivot(*nodes[0]);
    mesh->Pivot(pivot);
    EXPECT_FALSE(pivot.DiffersFrom(FbxAffine4()));
}

TEST_F(GeometryPivotConversionTest, ASharedGeometryConvertsOnceAndUnusedSetsCountAsIdentity) {
    ASSERT_TRUE(nodes[1]->AddAttribute(mesh));
    FbxGeometryVisitedSet visited;
    for (FbxNode* node : nodes) {
        FbxGeometryPivotConversion::TransferGeometricTransform(*node, 0, 1, visited);
    }
    EXPECT_TRUE(testing::NearXYZ(mesh->ControlPoints()[0], FbxVec4(0, 2, 5, 1)));
    // Both nodes carry the same transform, so a second conversion would have shown as (-4, 0, 15)
    // in the point above.
    EXPECT_EQ(visited.Count(), 1);

    // From set 1, not in use, into set 0: the identity times the inverse of
    // set 0's transform takes the points back.
    FbxGeometryVisitedSet again;
    // The pivot starts over from the identity. The new visited set matters too: the old one
    // already holds this shared mesh, so the call would skip it.
    mesh->StorePivot(FbxAffine4());
    FbxGeometryPivotConversion::TransferGeometricTransform(*nodes[0], 1, 0, again);
    EXPECT_TRUE(testing::NearXYZ(mesh->ControlPoints()[0], FbxVec4(1, 0, 0, 1)));
}

TEST_F(GeometryPivotConversionTest, ClustersOfANodeWithoutSkinStay) {
    FbxAffine4 shift;
    shift.PlaceTranslation(FbxVec4(1, 0, 0, 0));
    // Both ways of having nothing to offset give false: a node whose mesh has no skin, and a node
    // with no attribute at all.
    EXPECT_FALSE(FbxGeometryPivotConversion::OffsetSkinClusters(*nodes[0], shift));
    EXPECT_FALSE(FbxGeometryPivotConversion::OffsetSkinClusters(*nodes[1], shift));
}

}  // namespace
}  // namespace rezida
