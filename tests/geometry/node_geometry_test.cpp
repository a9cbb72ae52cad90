/*
 * Checks ray picking, bounding boxes and point deformation on small meshes whose results can be
 * worked out by hand. A table of rays tries the single-triangle test first. The fixture then makes
 * a scene with one node under its root and hangs meshes on that node, so an expected value is the
 * mesh's point plus the node's translation unless a skin or blend shape steps in. The last test
 * adds to one mesh in stages, and each stage starts from the state the one before left.
 */
#include "geometry/node_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>

#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/vector_near.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;

// A hit on the front or on a corner counts, a ray lying in the plane does not, and a hit on the
// back counts only with culling off. (0.6, 0.6) misses because its sum, 1.2, is over the 1 reached
// on the hypotenuse.
TEST(RayTriangleHit, Cases) {
    // The triangle (0,0,0) (1,0,0) (0,1,0) faces +Z (counter-clockwise seen
    // from above).
    const FbxVec4 c0(0, 0, 0, 1), c1(1, 0, 0, 1), c2(0, 1, 0, 1);
    const struct {
        const char* what;
        FbxVec4 origin, direction;
        bool cull;
        bool hit;
        double distance;
    } cases[] = {
        {"its front, culled", {0.25, 0.25, 2, 1}, {0, 0, -1, 1}, true, true, 2},
        {"its back, culled", {0.25, 0.25, -3, 1}, {0, 0, 1, 1}, true, false, 0},
        {"its back, not culled", {0.25, 0.25, -3, 1}, {0, 0, 1, 1}, false, true, 3},
        {"in its plane", {-1, 0.25, 0, 1}, {1, 0, 0, 1}, false, false, 0},
        {"in its plane, culled", {-1, 0.25, 0, 1}, {1, 0, 0, 1}, true, false, 0},
        {"beside it", {2, 2, -1, 1}, {0, 0, 1, 1}, false, false, 0},
        {"past the hypotenuse", {0.6, 0.6, -1, 1}, {0, 0, 1, 1}, false, false, 0},
        {"behind the origin", {0.25, 0.25, 1, 1}, {0, 0, 1, 1}, false, false, 0},
        {"on a corner", {0, 0, -1, 1}, {0, 0, 1, 1}, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no hit in the table gives: it must still be there after a miss, so a miss may
        // not write to the output.
        double distance = -7.0;
        EXPECT_EQ(RayTriangleHit(distance, c.origin, c.direction, c0, c1, c2, c.cull), c.hit);
        EXPECT_EQ(distance, c.hit ? c.distance : -7.0);
    }
}

class NodeGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = registered.Manager();
        scene = FbxScene::Create(manager, "scene");
        node = FbxNode::CreateIn(scene, "node");
        ASSERT_TRUE(scene->RootNode()->AppendChild(node));
    }

    // A mesh of the given points and triangles, attached to the node.
    FbxMesh* Mesh(std::initializer_list<FbxVec4> points,
                  std::initializer_list<std::array<int, 3>> triangles, FbxNode* owner = nullptr) {
        FbxMesh* mesh = FbxMesh::CreateIn(scene, "mesh");
        EXPECT_TRUE(mesh->AllocateControlPoints(static_cast<int>(points.size())));
        int i = 0;
        for (const FbxVec4& point : points) mesh->ControlPoints()[i++] = point;
        // The corner indices are passed on unchecked, which lets a test name points that do not
        // exist.
        for (const auto& triangle : triangles) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int corner : triangle) mesh->AppendPolygonVertex(corner);
            mesh->ClosePolygon();
        }
        (owner != nullptr ? owner : node)->AddAttribute(mesh);
        return mesh;
    }

    testing::RegisteredTypes registered;
    FbxObjectManager* manager = nullptr;
    FbxScene* scene = nullptr;
    FbxNode* node = nullptr;
};

TEST_F(NodeGeometryTest, RayHitTakesTheNearestTriangleInWorldSpaceAndSkipsBadCorners) {
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, 5));
    // Two triangles, one at z 0 and one at z 2 (world 5 and 7), and two
    // naming points the mesh does not have.
    Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 2, 1}, {1, 0, 2, 1}, {0, 1, 2, 1}},
         {{3, 4, 5}, {0, 1, 2}, {0, 1, 99}, {-1, 1, 2}});
    FbxVec4 point;
    // The ray starts at z 10 and meets one triangle after 3 units, at z 7, and the other after 5,
    // at z 5. The nearer one is listed first, so keeping the last hit found would fail here.
    EXPECT_TRUE(node->RayHit(point, FbxVec4(0.25, 0.25, 10, 1), FbxVec4(0, 0, -1, 0), false,
                             FbxTimeValue()));
    EXPECT_TRUE(testing::NearXYZ(point, FbxVec4(0.25, 0.25, 7, 1)));
    EXPECT_EQ(point.w(), 1.0);
    // Culled: both face +Z, the ray from below sees their backs.
    EXPECT_FALSE(
        node->RayHit(point, FbxVec4(0.25, 0.25, 0, 1), FbxVec4(0, 0, 1, 0), true, FbxTimeValue()));
    EXPECT_FALSE(
        node->RayHit(point, FbxVec4(3, 3, 10, 1), FbxVec4(0, 0, -1, 0), false, FbxTimeValue()));
}

TEST_F(NodeGeometryTest, RayHitIgnoresMeshesThatAreNotTriangles) {
    // The helper takes three-cornered polygons only, so the quad is added by hand. The ray is
    // aimed to cross it at (0.2, 0.2): the miss comes from the corner count, not from the aim.
    FbxMesh* quad = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {});
    quad->OpenPolygon(-1, -1, -1, false);
    for (int corner : {0, 1, 2, 3}) quad->AppendPolygonVertex(corner);
    FbxVec4 point;
    EXPECT_FALSE(
        node->RayHit(point, FbxVec4(0.2, 0.2, 1, 1), FbxVec4(0, 0, -1, 0), false, FbxTimeValue()));
}

TEST_F(NodeGeometryTest, BoundingBoxOfTheNodeMeshes) {
    FbxVec4 minimum, maximum, centre(9, 9, 9, 9);
    // With no mesh the call fails but still writes its outputs. The centre is zeroed over the 9s,
    // and the box is left inside out, from the largest double to its negative, so that the first
    // point added would replace both ends.
    EXPECT_FALSE(node->BoundingBox(minimum, maximum, centre, FbxTimeValue()));
    EXPECT_TRUE(centre.x() == 0 && centre.y() == 0 && centre.z() == 0);
    EXPECT_EQ(minimum.x(), DBL_MAX);
    EXPECT_EQ(maximum.x(), -DBL_MAX);

    node->Property(P::kLclTranslation).SetVec3(FbxVec3(5, 0, 0));
    // Neither mesh has a polygon, so the box comes from the control points alone. Over both meshes
    // x runs from -1 to 1, which the offset of 5 turns into 4 to 6.
    Mesh({{0, 0, 0, 1}, {1, 2, 3, 1}}, {});
    Mesh({{-1, 0, 0, 1}}, {});
    ASSERT_TRUE(node->BoundingBox(minimum, maximum, centre, FbxTimeValue()));
    EXPECT_TRUE(testing::NearXYZ(minimum, FbxVec4(4, 0, 0, 0)));
    EXPECT_TRUE(testing::NearXYZ(maximum, FbxVec4(6, 2, 3, 0)));
    EXPECT_TRUE(testing::NearXYZ(centre, FbxVec4(5, 1, 1.5, 0)));
    // The scene's box asks the node.
    FbxVec4 sceneMin, sceneMax, sceneCentre;
    ASSERT_TRUE(scene->BoundingBox(sceneMin, sceneMax, sceneCentre, false, FbxTimeValue()));
    EXPECT_TRUE(testing::NearXYZ(sceneMax, FbxVec4(6, 2, 3, 0)));
}

TEST_F(NodeGeometryTest, SkinsAndBlendShapesDeformThePoints) {
    FbxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
    // A bone moved 10 along X since the bind pose holds points 0 and 1.
    FbxNode* bone = FbxNode::CreateIn(scene, "bone");
    ASSERT_TRUE(scene->RootNode()->AppendChild(bone));
    bone->Property(P::kLclTranslation).SetVec3(FbxVec3(10, 0, 0));
    auto* skin = FbxSkin::CreateIn(scene, "skin");
    auto* cluster = FbxCluster::CreateIn(scene, "cluster");
    ASSERT_GE(mesh->AttachDeformer(skin), 0);
    ASSERT_TRUE(skin->AttachCluster(cluster));
    cluster->AttachLinkNode(bone);
    // Normalizing divides by the sum of the weights on a point, so the lone 0.5 on point 1 counts
    // as 1 and the point moves the full 10, from x 1 to 11. Neither skinned point picks up the
    // node's 100 along Z.
    cluster->StoreLinkMode(FbxCluster::kNormalize);
    EXPECT_TRUE(cluster->AppendControlPoint(0, 1.0));
    EXPECT_TRUE(cluster->AppendControlPoint(1, 0.5));
    // The node itself stands 100 along Z: point 2, held by no cluster,
    // follows it.
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, 100));

    FbxDynArray<FbxVec4> points;
    ASSERT_TRUE(points.Resize(3));
    // The call below works in place, so the array has to be filled from the mesh again before each
    // call.
    for (int i = 0; i < 3; ++i) points[i] = mesh->ControlPoints()[i];
    EXPECT_TRUE(FbxNodeGeometry::WorldControlPoints(points, *node, *mesh, FbxTimeValue(0)));
    EXPECT_TRUE(testing::NearXYZ(points[0], FbxVec4(10, 0, 0, 1)));
    EXPECT_TRUE(testing::NearXYZ(points[1], FbxVec4(11, 0, 0, 1)));
    EXPECT_TRUE(testing::NearXYZ(points[2], FbxVec4(0, 1, 100, 1)));

    FbxVec4 minimum, maximum;
    // The result is 1 with the skin alone and 3 once the blend shape is added. The box spans (10,
    // 0, 0), (11, 0, 0) and (0, 1, 100).
    EXPECT_EQ(FbxNodeGeometry::DeformedBounds(minimum, maximum, FbxTimeValue(0), *node, *mesh), 1);
    EXPECT_TRUE(testing::NearXYZ(minimum, FbxVec4(0, 0, 0, 0)));
    EXPECT_TRUE(testing::NearXYZ(maximum, FbxVec4(11, 1, 100, 0)));

    // A blend shape at 50% of a target that lifts every point by 2.
    auto* blendShape = FbxBlendShape::CreateIn(scene, "blend");
    auto* channel = FbxBlendShapeChannel::CreateIn(scene, "channel");
    auto* target = FbxShape::CreateIn(scene, "target");
    ASSERT_TRUE(target->AllocateControlPoints(3));
    // A target holds whole positions, not offsets, so each starts as a copy of the mesh's point.
    // At 50 of a full weight of 100, half the lift of 2 is applied and each y rises by 1.
    for (int i = 0; i < 3; ++i) {
        target->ControlPoints()[i] = mesh->ControlPoints()[i];
        target->ControlPoints()[i][1] += 2.0;
    }
    ASSERT_GE(mesh->AttachDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AttachChannel(channel));
    ASSERT_TRUE(channel->AttachTargetShape(target, 100.0));
    channel->DeformPercent().SetDouble(50.0);
    EXPECT_EQ(FbxNodeGeometry::DeformedBounds(minimum, maximum, FbxTimeValue(0), *node, *mesh), 3);
    EXPECT_TRUE(testing::NearXYZ(minimum, FbxVec4(0, 1, 0, 0)));
    EXPECT_TRUE(testing::NearXYZ(maximum, FbxVec4(11, 2, 100, 0)));

    // Completed to one, point 1 stays half with the node; added, half of
    // the motion alone.
    channel->DeformPercent().SetDouble(0.0);
    const struct {
        std::int32_t mode;
        FbxVec4 point1;
    } modes[] = {{FbxCluster::kTotalOne, {6, 0, 50, 1}}, {FbxCluster::kAdditive, {5.5, 0, 0, 1}}};
    // Under kTotalOne, half of the bone's (11, 0, 0) and half of the node's (1, 0, 100) make (6,
    // 0, 50). Under kAdditive the node adds nothing, which leaves half of 11.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        cluster->StoreLinkMode(m.mode);
        for (int i = 0; i < 3; ++i) points[i] = mesh->ControlPoints()[i];
        // The same time: the evaluator drops what it found before the set.
        EXPECT_TRUE(FbxNodeGeometry::WorldControlPoints(points, *node, *mesh, FbxTimeValue(0)));
        EXPECT_TRUE(testing::NearXYZ(points[1], m.point1));
    }

    // At the largest time nothing deforms: the node's transform alone.
    for (int i = 0; i < 3; ++i) points[i] = mesh->ControlPoints()[i];
    // False says that no deformation was applied, not that the points were left alone: point 1
    // still moves from z 0 to 100.
    EXPECT_FALSE(FbxNodeGeometry::WorldControlPoints(points, *node, *mesh,
                                                     FbxTimeValue(FbxTimeValue::kInfinite)));
    EXPECT_TRUE(testing::NearXYZ(points[1], FbxVec4(1, 0, 100, 1)));
}

}  // namespace
}  // namespace rezida
