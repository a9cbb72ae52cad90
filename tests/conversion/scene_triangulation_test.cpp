// Scene and attribute triangulation: which attributes are replaced, and how
// the nodes move over to the new meshes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "conversion_test_support.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "object/objects/object_criterion.h"
#include "shading/node_attributes/camera.h"
#include "shading/node_attributes/light.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {
namespace {

// Exercises triangulation of whole scenes and of single attributes, then the static helpers that
// carry cluster weights and edges over to another mesh. Each test gets a fresh scene from SetUp;
// AddNode hangs attributes under its root, and SceneMeshes reads back the meshes the conversion
// left connected. The scene tests therefore compare pointers, attribute counts and connection
// order rather than geometry alone. The cluster and edge tests call static functions directly and
// leave the scene untouched.
class SceneTriangulationTest : public testing::ConversionTest {
protected:
    // The base SetUp runs first because manager, used on the next line, comes from the base
    // fixture. A failed ASSERT here keeps the test body from running with a null scene.
    void SetUp() override {
        ConversionTest::SetUp();
        scene = FbxScene::Create(manager, "originalScene");
        ASSERT_NE(scene, nullptr);
    }

    // Checks with EXPECT because gtest's ASSERT macros need a function returning void, and this
    // one hands back the node. A null attribute gives a bare node under the root.
    FbxNode* AddNode(const char* name, FbxNodeAttribute* attribute) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_NE(node, nullptr);
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        if (attribute != nullptr) {
            EXPECT_TRUE(node->AddAttribute(attribute));
        }
        return node;
    }

    // The meshes connected to the scene, in connection order.
    std::vector<FbxMesh*> SceneMeshes() const {
        std::vector<FbxMesh*> meshes;
        const FbxObjectCriterion isMesh = FbxObjectCriterion::ClassIsA(FbxMesh::StaticClassId());
        const FbxPropertyRef root = scene->RootProperty();
        // Count and lookup take the same criterion, so i numbers the meshes alone and cameras or
        // lights in between do not shift it.
        for (int i = 0; i < root.CountSourceObjectsMatching(isMesh); ++i) {
            meshes.push_back(FbxCastToMesh(root.SourceObjectMatchingAt(isMesh, i)));
        }
        return meshes;
    }

    FbxScene* scene = nullptr;
};

// Replacement is asked for, yet neither mesh gives a reason to convert: one is a single triangle,
// the other has no polygons. Keeping the same pointers is the point, since an equal copy would
// still break whoever holds the old mesh.
TEST_F(SceneTriangulationTest, AllTriangleMeshesAndOtherAttributesStayAsTheyAre) {
    FbxMesh* triangles =
        MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}}, scene, "triangles");
    FbxMesh* empty = MakeMesh({}, {}, scene, "empty");
    FbxNodeAttribute* others[] = {FbxCamera::CreateIn(scene, "camera"),
                                  FbxLight::CreateIn(scene, "light"),
                                  FbxSkeleton::CreateIn(scene, "bone")};
    FbxNode* a = AddNode("a", triangles);
    FbxNode* b = AddNode("b", empty);
    std::vector<FbxNode*> holders;
    for (FbxNodeAttribute* attribute : others) {
        ASSERT_NE(attribute, nullptr);
        holders.push_back(AddNode(attribute->NameText(), attribute));
    }
    FbxGeometryConversion conversion(manager);
    EXPECT_TRUE(conversion.TriangulateScene(scene, true, false));
    EXPECT_EQ(a->NodeAttribute(), triangles);
    EXPECT_EQ(b->NodeAttribute(), empty);
    // Holder i was made from attribute i, so the two lists pair up by index.
    for (size_t i = 0; i < holders.size(); ++i) EXPECT_EQ(holders[i]->NodeAttribute(), others[i]);
    // Comparing the whole list also shows that no converted copy was left connected to the scene.
    EXPECT_EQ(SceneMeshes(), (std::vector<FbxMesh*>{triangles, empty}));
}

TEST_F(SceneTriangulationTest, ASharedQuadMeshIsReplacedOnEveryNode) {
    FbxMesh* quads = MakeCube(scene);
    FbxNode* first = AddNode("first", quads);
    FbxNode* second = AddNode("second", quads);
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.TriangulateScene(scene, true, false));

    const std::vector<FbxMesh*> meshes = SceneMeshes();
    // One mesh for two nodes: the shared source is converted once, not once per node.
    ASSERT_EQ(meshes.size(), 1u);
    FbxMesh* triangles = meshes[0];
    EXPECT_TRUE(triangles->AllTriangles());
    // Six quads at two triangles each: 6 * 2 = 12.
    EXPECT_EQ(triangles->PolygonCount(), 12);
    for (FbxNode* node : {first, second}) {
        // A count of 1 shows that the quad mesh was taken off the node, not merely moved behind
        // the new one.
        EXPECT_EQ(node->AttributeCount(), 1);
        EXPECT_EQ(node->NodeAttribute(), triangles);
        EXPECT_EQ(node->Mesh(), triangles);
    }
    EXPECT_EQ(triangles->NodeCount(), 2);
    // The source's layout is kept with the new mesh.
    const FbxMeshTriangulationSource& source = triangles->TriangulationSource();
    ASSERT_NE(source.polygons, nullptr);
    ASSERT_NE(source.polygonVertices, nullptr);
    // The recorded layout is that of the quads: 6 polygons, 6 * 4 = 24 polygon vertices and 8
    // points, although the mesh itself now has 12 triangles.
    EXPECT_EQ(source.polygons->Count(), 6);
    EXPECT_EQ(source.polygonVertices->Count(), 24);
    EXPECT_EQ(source.controlPointCount, 8);
    // The two fours mean different things. Polygon 1 starts at position 4, after the four corners
    // of polygon 0; the polygon vertex stored at that position then names control point 4.
    EXPECT_EQ((*source.polygons)[1].first, 4);
    EXPECT_EQ((*source.polygonVertices)[4], 4);
}

TEST_F(SceneTriangulationTest, WithoutReplacingTheNewMeshJoinsTheOldOneAsDefault) {
    FbxMesh* quads = MakeCube(scene);
    FbxNode* first = AddNode("first", quads);
    FbxNode* second = AddNode("second", quads);
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.TriangulateScene(scene, false, false));
    const std::vector<FbxMesh*> meshes = SceneMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    // The source was connected first and keeps place 0, which is why meshes[1] below must be the
    // new mesh.
    EXPECT_EQ(meshes[0], quads);
    for (FbxNode* node : {first, second}) {
        ASSERT_EQ(node->AttributeCount(), 2);
        EXPECT_EQ(node->AttributeAt(0), quads);
        // The new mesh is appended at index 1 and made the default, so NodeAttribute gives the
        // triangles while the quads stay reachable at index 0.
        EXPECT_EQ(node->DefaultAttributeIndex(), 1);
        EXPECT_EQ(node->NodeAttribute(), meshes[1]);
    }
}

// A null scene is a failure, but a scene without meshes is a success with nothing to do. A null
// attribute gives null with either value of the last flag.
TEST_F(SceneTriangulationTest, NothingToConvert) {
    FbxGeometryConversion conversion(manager);
    EXPECT_FALSE(conversion.TriangulateScene(nullptr, true, false));
    EXPECT_TRUE(conversion.TriangulateScene(scene, true, false));
    EXPECT_EQ(conversion.TriangulateAttribute(nullptr, true, false), nullptr);
    EXPECT_EQ(conversion.TriangulateAttribute(nullptr, true, true), nullptr);
}

// Clusters become links from the cluster's position in the list to each of
// its control points; the last destination list's absolute weights add up.
TEST_F(SceneTriangulationTest, ClusterMappingHelpers) {
    FbxCluster* first = FbxCluster::Create(manager, "first");
    FbxCluster* second = FbxCluster::Create(manager, "second");
    EXPECT_TRUE(first->AppendControlPoint(0, 0.5));
    EXPECT_TRUE(first->AppendControlPoint(3, -0.25));
    EXPECT_TRUE(second->AppendControlPoint(3, 0.5));
    EXPECT_TRUE(second->AppendControlPoint(9, 1.0));  // outside the table: left out
    FbxDynArray<FbxCluster*> clusters;
    ASSERT_TRUE(clusters.Append(first));
    // The null entry keeps its place in the list, so the second cluster has source index 2, not 1,
    // and source 1 ends up without links.
    ASSERT_TRUE(clusters.Append(nullptr));
    ASSERT_TRUE(clusters.Append(second));

    // Three sources for the three list entries and four destinations, 0 to 3, which puts control
    // point 9 outside.
    FbxWeightedMappingTable table(3, 4);
    FbxGeometryConversion::MappingFromClusters(clusters, table);
    using Side = FbxWeightedMappingTable;
    // Copies one list of links into plain pairs for comparison. A null list reads as empty, so the
    // checks do not depend on which of the two the table gives.
    const auto links = [&](int side, int index) {
        std::vector<std::pair<int, double>> out;
        const Side::LinkList* list = table.ListAt(side, index);
        for (int k = 0; list != nullptr && k < list->Count(); ++k) {
            out.emplace_back((*list)[k].index, (*list)[k].weight);
        }
        return out;
    };
    using Links = std::vector<std::pair<int, double>>;
    EXPECT_EQ(links(Side::kSourceSide, 0), (Links{{0, 0.5}, {3, -0.25}}));
    EXPECT_EQ(links(Side::kSourceSide, 1), Links{});
    EXPECT_EQ(links(Side::kSourceSide, 2), (Links{{3, 0.5}}));
    // Both clusters name point 3, so its list holds a link from source 0 and one from source 2, in
    // cluster order and with the sign kept.
    EXPECT_EQ(links(Side::kDestinationSide, 3), (Links{{0, -0.25}, {2, 0.5}}));
    // The last destination is 3: |-0.25| + |0.5| = 0.75, and the 7.0 passed in plays no part.
    // These values are exact in binary, so plain equality holds.
    EXPECT_EQ(FbxGeometryConversion::LastDestinationWeightSum(7.0, table), 0.75);

    // A last list without links sums to 0; a table without destinations
    // gives the value passed in.
    FbxWeightedMappingTable wider(3, 5);
    // With five destinations the last one is 4, a point no cluster names.
    FbxGeometryConversion::MappingFromClusters(clusters, wider);
    EXPECT_EQ(FbxGeometryConversion::LastDestinationWeightSum(7.0, wider), 0.0);
    FbxWeightedMappingTable empty(3, 0);
    EXPECT_EQ(FbxGeometryConversion::LastDestinationWeightSum(7.0, empty), 7.0);
}

TEST_F(SceneTriangulationTest, EdgeHelpers) {
    const int values[] = {4, 7, 7, 2};
    // The result is a position in the array, not an offset from the start: searching for 7 from 2
    // gives 2. The last argument is an exclusive bound, so the 2 stored at position 3 is not found
    // with a bound of 3.
    EXPECT_EQ(FbxGeometryConversion::FindIntInRange(7, 0, values, 4), 1);
    EXPECT_EQ(FbxGeometryConversion::FindIntInRange(7, 2, values, 4), 2);
    EXPECT_EQ(FbxGeometryConversion::FindIntInRange(4, 1, values, 4), -1);
    EXPECT_EQ(FbxGeometryConversion::FindIntInRange(2, 0, values, 3), -1);

    FbxMesh* cube = MakeCube();
    FbxMesh* doubled = MakeMesh({}, {});
    // Room for two cubes of 8 points. The polygons use just the upper half, 8 to 15, so edges
    // copied without the offset would name the wrong points.
    ASSERT_TRUE(doubled->AllocateControlPoints(16));
    for (const auto& polygon : CornersOf(*cube)) {
        doubled->OpenPolygon(-1, -1, -1, false);
        for (const int corner : polygon) doubled->AppendPolygonVertex(corner + 8);
    }
    EXPECT_EQ(FbxGeometryConversion::CopyEdges(*cube, *doubled, 8), 12);
    ASSERT_EQ(doubled->EdgeCount(), 12);
    for (int e = 0; e < 12; ++e) {
        // Starting at -1 makes ends that were never filled in fail the check: -1 is not -1 + 8 =
        // 7.
        int a = -1, b = -1, c = -1, d = -1;
        cube->EdgeEnds(e, a, b);
        doubled->EdgeEnds(e, c, d);
        // Edge e of the copy matches edge e of the cube in the same direction: both the order of
        // the edges and that of their ends are kept.
        EXPECT_EQ(c, a + 8);
        EXPECT_EQ(d, b + 8);
    }
}

}  // namespace
}  // namespace rezida
