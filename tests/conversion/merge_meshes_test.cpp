// Merging meshes into one node: points in world space, shifted polygons and
// edges, concatenated channels, gathered materials and one skin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion_test_support.h"
#include "foundation/math/affine_matrix.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/user_data_channel.h"
#include "shading/materials/surface_material.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
using testing::Polygons;

// Builds small scenes for the merge tests. The scene and the manager used here come from the base
// class.
class MergeMeshesTest : public testing::ConversionSceneTest {
protected:
    // Without a parent the node goes under the scene's root. Without a mesh it gets no attribute,
    // which is how bones, plain parents and the refused node below are made. The same mesh may be
    // given to more than one node.
    FbxNode* AddNode(const char* name, FbxMesh* mesh, FbxNode* parent = nullptr) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_TRUE((parent != nullptr ? parent : scene->RootNode())->AppendChild(node));
        if (mesh != nullptr) {
            EXPECT_TRUE(node->AddAttribute(mesh));
        }
        return node;
    }

    // A unit square in the plane z = 0, moved along x by the argument.
    FbxMesh* Quad(double x = 0.0) {
        return MakeMesh({{x, 0, 0, 0}, {x + 1, 0, 0, 0}, {x + 1, 1, 0, 0}, {x, 1, 0, 0}},
                        {{0, 1, 2, 3}}, scene, "quad");
    }
    // Lies at z = 5, so that its points can be told from the quad's after a merge.
    FbxMesh* Triangle() {
        return MakeMesh({{0, 0, 5, 0}, {1, 0, 5, 0}, {0, 1, 5, 0}}, {{0, 1, 2}}, scene, "tri");
    }

    // The list is taken by value, so the merge gets a pointer into a copy and the caller's list
    // stays as it is. An empty list is passed on with a count of 0.
    FbxNode* Merge(std::vector<FbxNode*> nodes) {
        FbxGeometryConversion conversion(manager);
        return conversion.MergeMeshes(nodes.data(), static_cast<int>(nodes.size()), "merged",
                                      scene);
    }
};

TEST_F(MergeMeshesTest, PointsPolygonsAndEdgesAreShifted) {
    FbxMesh* a = Quad();
    EXPECT_TRUE(a->BuildEdges());
    FbxMesh* b = Triangle();
    EXPECT_TRUE(b->BuildEdges());
    FbxNode* na = AddNode("a", a);
    FbxNode* nb = AddNode("b", b);
    FbxNode* merged = Merge({na, nb});
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->NameText(), "merged");
    FbxMesh* mesh = merged->Mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->ControlPointCount(), 7);
    // The quad has points 0 to 3, so point 4 is the triangle's first, known by its z of 5.
    EXPECT_EQ(mesh->ControlPointAt(4)[2], 5.0);
    EXPECT_EQ(CornersOf(*mesh), (Polygons{{0, 1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(mesh->EdgeCount(), 7);
    // The quad's four edges come first, so edges 4 to 6 are the triangle's, and both ends must be
    // shifted by the quad's four points. The ends start at -1, so an edge that was not filled in
    // fails the check.
    for (int e = 4; e < 7; ++e) {
        int s = -1, t = -1;
        mesh->EdgeEnds(e, s, t);
        EXPECT_GE(s, 4);
        EXPECT_GE(t, 4);
    }
    // Neither mesh has normals, materials or creases: no such channel.
    EXPECT_EQ(mesh->ChannelOfKind(C::kNormal, 0), nullptr);
    EXPECT_EQ(mesh->ChannelOfKind(C::kMaterial, 0), nullptr);
    EXPECT_EQ(merged->MaterialCount(), 0);
}

TEST_F(MergeMeshesTest, RefusalsLeaveTheContainerAsItWas) {
    // The valid node comes first in the lists below, so the refusal is for the second entry. One
    // null or one node without a mesh refuses the whole merge.
    FbxNode* good = AddNode("good", Quad());
    FbxNode* empty = AddNode("empty", nullptr);
    // Counted after the nodes are made and before the merges, so an object left behind by a
    // refused merge would show.
    const int before = manager->CountObjects();
    EXPECT_EQ(Merge({}), nullptr);
    EXPECT_EQ(Merge({good, nullptr}), nullptr);
    EXPECT_EQ(Merge({good, empty}), nullptr);
    EXPECT_EQ(manager->CountObjects(), before);
}

TEST_F(MergeMeshesTest, UVsAreAppendedWithShiftedIndices) {
    FbxMesh* a = Quad();
    FbxMesh* b = Quad(3);
    // The value counts are 4 and 6 although both meshes have four corners. This shows that indices
    // are shifted by the number of values before them.
    const int valueCounts[2] = {4, 6};
    FbxMesh* meshes[2] = {a, b};
    for (int m = 0; m < 2; ++m) {
        auto* uv = AddChannel<FbxUVChannel>(*meshes[m], C::kDiffuseTexture, C::kByPolygonVertex,
                                            C::kIndexToDirect, true);
        for (int v = 0; v < valueCounts[m]; ++v) {
            const FbxVec2 value(m, v);
            uv->DirectArray().Append(value.Data(), K::kVector2);
        }
        // The second mesh uses indices 5, 4, 3, 2. With the first mesh's four values before them
        // they become 9, 8, 7, 6. Running them backwards shows that indices are carried over and
        // not numbered afresh.
        for (int i = 0; i < 4; ++i) uv->IndexArray().AppendInt(m == 0 ? i : 5 - i);
    }
    FbxMesh* mesh = Merge({AddNode("a", a), AddNode("b", b)})->Mesh();
    FbxUVChannel* uv = mesh->Layer(0)->UVChannelForTexture(C::kDiffuseTexture);
    ASSERT_NE(uv, nullptr);
    // The merged set gets a name of its own.
    EXPECT_STREQ(uv->Name().Text(), "MergedUVSet0");
    EXPECT_EQ(uv->Reference(), C::kIndexToDirect);
    EXPECT_EQ(uv->DirectArray().Count(), 10);
    EXPECT_EQ(IntValues(uv->IndexArray()), (std::vector<int>{0, 1, 2, 3, 9, 8, 7, 6}));
}

TEST_F(MergeMeshesTest, SkinsToOneBoneShareOneCluster) {
    FbxNode* bone = AddNode("bone", nullptr);
    FbxNode* other = AddNode("other", nullptr);
    std::vector<FbxNode*> nodes;
    for (int m = 0; m < 2; ++m) {
        FbxMesh* mesh = m == 0 ? Quad() : Triangle();
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        ASSERT_GE(mesh->AttachDeformer(skin), 0);
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        cluster->AttachLinkNode(bone);
        // The same local index is used in both meshes, with weights 0.5 and 1.5. In the merged
        // mesh the second one becomes 4 + 1 = 5 and keeps its 1.5.
        EXPECT_TRUE(cluster->AppendControlPoint(1, 0.5 + m));
        ASSERT_TRUE(skin->AttachCluster(cluster));
        if (m == 1) {
            // A second cluster on another bone, in the triangle only. Its index 2 becomes 4 + 2 =
            // 6.
            FbxCluster* second = FbxCluster::Create(manager, "second");
            second->AttachLinkNode(other);
            EXPECT_TRUE(second->AppendControlPoint(2, 0.25));
            ASSERT_TRUE(skin->AttachCluster(second));
        }
        nodes.push_back(AddNode("n", mesh));
    }
    FbxMesh* mesh = Merge(nodes)->Mesh();
    ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
    auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    // Three source clusters become two: those linked to the same node are joined, and the one
    // linked to the other node stays separate.
    ASSERT_EQ(skin->ClusterCount(), 2);
    const FbxCluster* shared = skin->Cluster(0);
    EXPECT_EQ(shared->Link(), bone);
    ASSERT_EQ(shared->ControlPointIndexCount(), 2);
    EXPECT_EQ(shared->ControlPointIndices()[0], 1);
    EXPECT_EQ(shared->ControlPointIndices()[1], 5);
    EXPECT_EQ(shared->ControlPointWeights()[1], 1.5);
    EXPECT_EQ(skin->Cluster(1)->Link(), other);
    EXPECT_EQ(skin->Cluster(1)->ControlPointIndices()[0], 6);
}

// One index per polygon: through the node's own materials, the first one
// for a mesh without a per-polygon or all-same channel, -1 for an index
// outside its node's materials.
TEST_F(MergeMeshesTest, MaterialsAreGatheredPerPolygon) {
    FbxObject* m0 = FbxSurfaceLambert::Create(manager, "m0");
    FbxObject* m1 = FbxSurfaceLambert::Create(manager, "m1");
    FbxObject* m2 = FbxSurfaceLambert::Create(manager, "m2");
    FbxMesh* a = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}},
                          {{0, 1, 2}, {1, 3, 2}, {0, 1, 3}}, scene);
    auto* channel =
        AddChannel<FbxMaterialChannel>(*a, C::kMaterial, C::kByPolygon, C::kIndexToDirect);
    // The order 1, 0 differs from the polygon order, and -5 lies outside the node's two materials.
    for (const int i : {1, 0, -5}) channel->IndexArray().AppendInt(i);
    FbxNode* na = AddNode("a", a);
    na->AddMaterial(m0);
    na->AddMaterial(m1);
    FbxNode* nb = AddNode("b", Triangle());
    // m1 is on both nodes and must appear once in the merged list, so the list is m0, m1, m2 and
    // the count is 3.
    nb->AddMaterial(m1);
    nb->AddMaterial(m2);
    FbxNode* merged = Merge({na, nb});
    ASSERT_EQ(merged->MaterialCount(), 3);
    EXPECT_EQ(merged->MaterialObjectAt(2), m2);
    FbxMaterialChannel* out = merged->Mesh()->Layer(0)->MaterialChannel();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Mapping(), C::kByPolygon);
    // The first three entries are the first node's, with -5 turned into -1. The triangle has no
    // material channel and takes its node's first material, m1, which is number 1 in the merged
    // list and not 0.
    EXPECT_EQ(IntValues(out->IndexArray()), (std::vector<int>{1, 0, -1, 1}));

    // A node without materials: none are merged.
    FbxNode* bare = AddNode("bare", Triangle());
    FbxNode* none = Merge({na, bare});
    EXPECT_EQ(none->MaterialCount(), 0);
    // The merged mesh may have no layer at all, so the layer is tested before it is asked for the
    // channel.
    EXPECT_EQ(
        none->Mesh()->Layer(0) != nullptr ? none->Mesh()->Layer(0)->MaterialChannel() : nullptr,
        nullptr);
}

TEST_F(MergeMeshesTest, ChannelsOnlySomeMeshesHave) {
    FbxMesh* a = Quad();
    FbxMesh* b = Triangle();
    // The first mesh alone has normals and creases, and the two kinds are treated differently:
    // normals are dropped when a mesh lacks them, while the crease channel is created with its
    // mapping and without values.
    AddChannel<FbxNormalChannel>(*a, C::kNormal, C::kByPolygon, C::kDirect);
    AddChannel<FbxCreaseChannel>(*a, C::kEdgeCrease, C::kByPolygon, C::kDirect);
    auto* holes = AddChannel<FbxHoleChannel>(*b, C::kHole, C::kByPolygon, C::kDirect);
    // The triangle's one polygon is a hole. The quad has no hole channel, so the merged values
    // must be false for polygon 0 and true for polygon 1.
    const bool hole = true;
    holes->DirectArray().Append(&hole, K::kBool);
    FbxMesh* mesh = Merge({AddNode("a", a), AddNode("b", b)})->Mesh();
    EXPECT_EQ(mesh->ChannelOfKind(C::kNormal, 0), nullptr);
    FbxLayerChannel* crease = mesh->ChannelOfKind(C::kEdgeCrease, 0);
    ASSERT_NE(crease, nullptr);
    EXPECT_EQ(crease->Mapping(), C::kByPolygon);
    EXPECT_EQ(crease->DirectChannelArray()->Count(), 0);
    FbxLayerChannel* merged = mesh->ChannelOfKind(C::kHole, 0);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->DirectChannelArray()->Count(), 2);
    // Both start at the opposite of the expected value, so a read that writes nothing fails the
    // check.
    bool first = true;
    bool second = false;
    EXPECT_TRUE(merged->DirectChannelArray()->ValueAt(0, &first, K::kBool));
    EXPECT_TRUE(merged->DirectChannelArray()->ValueAt(1, &second, K::kBool));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

// User data of an int and a float member (and a text member, which has no
// values), on layer 0 of the mesh with the mapping and reference given.
FbxUserDataChannel* AddUserData(FbxMesh& mesh, std::int32_t mapping, std::int32_t reference,
                                const std::vector<int>& ids, const std::vector<float>& weights) {
    const FbxValueType types[] = {FbxValueType::ForKind(K::kInteger),
                                  FbxValueType::ForKind(K::kFloat),
                                  FbxValueType::ForKind(K::kKString)};
    const char* const names[] = {"id", "weight", "label"};
    // The 7 is the channel's id, which the merge has to carry over. The 3 is the number of types
    // and names and must match both arrays.
    FbxUserDataChannel* data = FbxLayerChannel::CreateUserData(&mesh, "data", 7, types, names, 3);
    EXPECT_NE(data, nullptr);
    // EXPECT_NE does not stop the function, and a fatal assertion cannot be used where a value is
    // returned, so null is handled here before the channel is used.
    if (data == nullptr) return nullptr;
    // A layer is added only when the mesh has none, so a second channel can share layer 0.
    if (mesh.LayerCount() == 0) {
        EXPECT_EQ(mesh.AppendLayer(), 0);
    }
    mesh.Layer(0)->SetUserDataChannel(data);
    data->SetMapping(mapping);
    data->SetReference(reference);
    // The data arrays follow the order of the types: 0 holds the ids and 1 the weights. Array 2
    // belongs to the text member and is not filled.
    for (const int id : ids) data->DataArrayAt(0)->AppendInt(id);
    for (const float weight : weights) data->DataArrayAt(1)->Append(&weight, K::kFloat);
    return data;
}

TEST_F(MergeMeshesTest, UserDataKeepsTheFirstDeclarationAndEveryElement) {
    // The quad's four corners, direct; the triangle's through an index
    // array whose last entry reaches nothing; a second triangle without
    // user data.
    FbxMesh* a = Quad();
    FbxMesh* b = Triangle();
    FbxMesh* c = Triangle();
    AddUserData(*a, C::kByPolygonVertex, C::kDirect, {10, 11, 12, 13}, {0.5f, 1.5f, 2.5f, 3.5f});
    FbxUserDataChannel* indexed =
        AddUserData(*b, C::kByPolygonVertex, C::kIndexToDirect, {20, 21}, {4.5f, 5.5f});
    // The indices 1 and 0 pick 21 and then 20. Index 9 is past the two values and must give 0 in
    // the merged array.
    for (const int index : {1, 0, 9}) indexed->IndexArray().AppendInt(index);
    FbxMesh* mesh = Merge({AddNode("a", a), AddNode("b", b), AddNode("c", c)})->Mesh();
    auto* merged = static_cast<FbxUserDataChannel*>(mesh->ChannelOfKind(C::kUserData, 0));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Id(), 7);
    EXPECT_EQ(merged->Mapping(), C::kByPolygonVertex);
    // The merged channel is direct even though one source was indexed, so the values are looked up
    // through the index array during the merge.
    EXPECT_EQ(merged->Reference(), C::kDirect);
    ASSERT_EQ(merged->MemberTypeCount(), 3);
    EXPECT_STREQ(merged->MemberNameAt(1), "weight");
    // One value for each of the 4 + 3 + 3 corners: the quad's four, then 21 and 20, a 0 for the
    // index that reaches nothing, and three zeros for the triangle without user data. Keeping
    // those places filled holds later values on the right corners.
    EXPECT_EQ(IntValues(*merged->DataArrayAt(0)),
              (std::vector<int>{10, 11, 12, 13, 21, 20, 0, 0, 0, 0}));
    FbxChannelArray* weights = merged->DataArrayAt(1);
    ASSERT_EQ(weights->Count(), 10);
    const float expected[] = {0.5f, 1.5f, 2.5f, 3.5f, 5.5f, 4.5f, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        // Starts at -1, which is no expected value, so a failed read is not taken for one of the
        // zeros.
        float weight = -1;
        EXPECT_TRUE(weights->ValueAt(i, &weight, K::kFloat));
        EXPECT_EQ(weight, expected[i]) << i;
    }
    EXPECT_EQ(merged->DataArrayAt(2), nullptr);
    // The sources keep their own values.
    EXPECT_EQ(IntValues(*indexed->DataArrayAt(0)), (std::vector<int>{20, 21}));

    // Mappings that differ give no channel; a shared mapping by control
    // point gives the channel without values.
    FbxMesh* d = Quad();
    FbxMesh* e = Triangle();
    AddUserData(*d, C::kByPolygon, C::kDirect, {1}, {1});
    AddUserData(*e, C::kByPolygonVertex, C::kDirect, {1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(Merge({AddNode("d", d), AddNode("e", e)})->Mesh()->ChannelOfKind(C::kUserData, 0),
              nullptr);
    FbxMesh* f = Quad();
    AddUserData(*f, C::kByControlPoint, C::kDirect, {1, 2, 3, 4}, {1, 2, 3, 4});
    auto* empty = static_cast<FbxUserDataChannel*>(
        Merge({AddNode("f", f)})->Mesh()->ChannelOfKind(C::kUserData, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Mapping(), C::kByControlPoint);
    EXPECT_EQ(empty->DataArrayAt(0)->Count(), 0);
}

// Works on x, y and z and sets w to 0, so that a difference of two points is a plain vector. The
// helpers below leave w out in the same way.
FbxVec4 Sub(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
}
FbxVec4 Cross(const FbxVec4& u, const FbxVec4& v) {
    return FbxVec4(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0],
                   0.0);
}
double Dot(const FbxVec4& a, const FbxVec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const FbxVec4& a) { return std::sqrt(Dot(a, a)); }

// Random triangle meshes under random transforms (a non-uniformly scaled
// parent over rotated children shears them; one mesh on two nodes): each
// merged point is its source under global x geometric, the merged area is
// the sum of the moved triangles' areas, and each merged face normal stays
// perpendicular to its moved triangle's edges.
TEST_F(MergeMeshesTest, RandomMeshesUnderRandomTransforms) {
    // The seed is fixed, so the generator gives the same sequence on each run and a failure can be
    // repeated.
    std::mt19937 random(1216);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    // Scales stay between 0.5 and 2. None comes near zero, which would flatten a mesh and leave
    // its normals undefined.
    std::uniform_real_distribution<double> s(0.5, 2.0);
    std::uniform_real_distribution<double> angle(-90.0, 90.0);
    FbxNode* parent = AddNode("parent", nullptr);
    parent->Property(FbxNodeProperty::kLclScaling)
        .SetVec3(FbxVec3(s(random), s(random), s(random)));
    std::vector<FbxNode*> nodes;
    FbxMesh* shared = nullptr;
    for (int n = 0; n < 4; ++n) {
        FbxMesh* mesh = shared;
        if (mesh == nullptr) {
            std::vector<FbxVec4> points;
            Polygons triangles;
            for (int t = 0; t < 5; ++t) {
                // Each triangle has three points of its own, so corner k of triangle t is point 3
                // * t + k. The checks below count on this numbering.
                for (int k = 0; k < 3; ++k)
                    points.emplace_back(u(random), u(random), u(random), 0.0);
                triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
            }
            mesh = MakeMesh(points, triangles, scene);
            auto* normals =
                AddChannel<FbxNormalChannel>(*mesh, C::kNormal, C::kByPolygon, C::kDirect);
            for (int t = 0; t < 5; ++t) {
                // The cross product is stored without normalizing, so the normals have different
                // lengths. The check further down has to divide by the length for that reason.
                const FbxVec4 normal = Cross(Sub(points[3 * t + 1], points[3 * t]),
                                             Sub(points[3 * t + 2], points[3 * t]));
                normals->DirectArray().Append(normal.Data(), K::kVector4);
            }
        }
        // Set once node 2 has its mesh, so that node 3 takes the same one under another transform.
        // The merge has to move its points separately for each node.
        if (n == 2) shared = mesh;  // nodes 2 and 3 use one mesh
        FbxNode* node = FbxNode::CreateIn(scene, "child");
        ASSERT_TRUE(parent->AppendChild(node));
        ASSERT_TRUE(node->AddAttribute(mesh));
        node->Property(FbxNodeProperty::kLclTranslation)
            .SetVec3(FbxVec3(u(random), u(random), u(random)));
        node->Property(FbxNodeProperty::kLclRotation)
            .SetVec3(FbxVec3(angle(random), angle(random), angle(random)));
        // The geometric transform is set as well, so a merge that used the node's global transform
        // alone would put the points in the wrong place.
        node->Property(FbxNodeProperty::kGeometricTranslation).SetVec3(FbxVec3(u(random), 0, 0));
        node->Property(FbxNodeProperty::kGeometricRotation).SetVec3(FbxVec3(0, angle(random), 0));
        node->Property(FbxNodeProperty::kGeometricScaling).SetVec3(FbxVec3(1, s(random), 1));
        nodes.push_back(node);
    }
    FbxNode* merged = Merge(nodes);
    ASSERT_NE(merged, nullptr);
    FbxMesh* mesh = merged->Mesh();
    // Four nodes with 15 points and 5 triangles each give 60 points and 20 normals. The mesh used
    // twice is counted twice.
    ASSERT_EQ(mesh->ControlPointCount(), 60);
    FbxNormalChannel* normals = mesh->Layer(0)->NormalChannel();
    ASSERT_NE(normals, nullptr);
    ASSERT_EQ(normals->DirectArray().Count(), 20);
    double expectedArea = 0.0;
    double mergedArea = 0.0;
    for (int n = 0; n < 4; ++n) {
        FbxNode* node = nodes[n];
        FbxMesh* source = node->Mesh();
        // The properties give three components while FromTRS takes four, so w is filled with 0.
        const auto vec = [node](FbxNodeProperty p) {
            const FbxVec3 v = node->Property(p).GetVec3();
            return FbxVec4(v[0], v[1], v[2], 0.0);
        };
        const FbxAffine4 geometric = FbxAffine4::FromTRS(
            vec(FbxNodeProperty::kGeometricTranslation), vec(FbxNodeProperty::kGeometricRotation),
            vec(FbxNodeProperty::kGeometricScaling));
        // The geometric transform is on the right, so it acts on a point first and the node's
        // global transform follows.
        const FbxAffine4 world =
            node->GlobalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite)).Product(geometric);
        for (int k = 0; k < 15; ++k) {
            const FbxVec4 expected = world.TransformPoint(source->ControlPointAt(k));
            // Each node adds 15 points in list order, so point k of node n is at 15 * n + k.
            // Polygons and normals follow the same rule with 5 per node.
            const FbxVec4 got = mesh->ControlPointAt(15 * n + k);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-9);
        }
        for (int t = 0; t < 5; ++t) {
            const FbxVec4 p0 = world.TransformPoint(source->ControlPointAt(3 * t));
            const FbxVec4 p1 = world.TransformPoint(source->ControlPointAt(3 * t + 1));
            const FbxVec4 p2 = world.TransformPoint(source->ControlPointAt(3 * t + 2));
            expectedArea += Length(Cross(Sub(p1, p0), Sub(p2, p0))) / 2.0;
            // The corners are read through the merged polygons and not by position, so a polygon
            // with wrongly shifted indices would change the area.
            const FbxVec4 m0 = mesh->ControlPointAt(mesh->PolygonVertex(5 * n + t, 0));
            const FbxVec4 m1 = mesh->ControlPointAt(mesh->PolygonVertex(5 * n + t, 1));
            const FbxVec4 m2 = mesh->ControlPointAt(mesh->PolygonVertex(5 * n + t, 2));
            mergedArea += Length(Cross(Sub(m1, m0), Sub(m2, m0))) / 2.0;
            const FbxVec4 normal = normals->DirectArray().ElementAsVec4(5 * n + t);
            const double scale = Length(normal);
            // Checked with a fatal assertion because the next two lines divide by it.
            ASSERT_GT(scale, 0.0);
            // Under shear or uneven scaling, a normal moved like an ordinary vector tilts away
            // from its face. This holds only if normals are transformed by the inverse transpose
            // or an equivalent. Dividing by the length keeps the tolerance the same for long and
            // short normals.
            EXPECT_NEAR(Dot(normal, Sub(m1, m0)) / scale, 0.0, 1e-9);
            EXPECT_NEAR(Dot(normal, Sub(m2, m0)) / scale, 0.0, 1e-9);
        }
    }
    // The tolerance is relative, because rounding grows with the size of the areas summed.
    EXPECT_NEAR(mergedArea, expectedArea, 1e-9 * expectedArea);
}

TEST_F(MergeMeshesTest, FailedAllocationsLeaveNoLeak) {
    FbxMesh* a = Quad();
    // Edges, a normal, user data and two different materials are all set up, so that the
    // allocations for each of these come under the failures as well.
    EXPECT_TRUE(a->BuildEdges());
    auto* normals = AddChannel<FbxNormalChannel>(*a, C::kNormal, C::kByPolygon, C::kDirect);
    const FbxVec4 up(0, 0, 1, 0);
    normals->DirectArray().Append(up.Data(), K::kVector4);
    AddUserData(*a, C::kByPolygon, C::kDirect, {1}, {0.5f});
    FbxNode* na = AddNode("a", a);
    // The same mesh sits on both nodes, so its channels are merged twice in one call.
    FbxNode* nb = AddNode("b", a);
    na->AddMaterial(FbxSurfaceLambert::Create(manager, "m"));
    nb->AddMaterial(FbxSurfaceLambert::Create(manager, "n"));
    // The merged node is not looked at here, since under a failed allocation the call may well
    // give null.
    testing::ForEachFailedAllocation([&] { (void)Merge({na, nb}); });
}

// Skinned meshes merged with each allocation failing in turn: the merge
// gives null with the scene keeping no part of it, or a skin whose clusters
// pair every index with its weight; without a failure, one cluster holds
// every weight of both.
TEST_F(MergeMeshesTest, SkinsThatCannotBeMergedGiveNoMerge) {
    FbxNode* bone = AddNode("bone", nullptr);
    std::vector<FbxNode*> nodes;
    for (int m = 0; m < 2; ++m) {
        FbxMesh* mesh = Quad(2.0 * m);
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        ASSERT_GE(mesh->AttachDeformer(skin), 0);
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        cluster->AttachLinkNode(bone);
        // Weights 0.25, 0.5, 0.75 and 1.0 for points 0 to 3. They are exact in binary, so the last
        // one can be compared with plain equality.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(cluster->AppendControlPoint(i, 0.25 * (i + 1)));
        ASSERT_TRUE(skin->AttachCluster(cluster));
        nodes.push_back(AddNode("n", mesh));
    }
    int pass = 0;
    int failures = 0;
    // The first function takes the scene's member count, the second does the merge, and the third
    // receives that count with the merged node to judge the outcome.
    testing::ForEachFailedAllocationOf(
        [&] { return scene->MemberCount(); },
        [&](int) { return Merge(nodes); },
        [&](int members, FbxNode* merged) {
            // The first pass is taken as the one without a failure: there the merge has to succeed
            // and give the full skin.
            const bool unfailed = pass++ == 0;
            if (merged == nullptr) {
                ++failures;
                EXPECT_FALSE(unfailed);
                // A merge that gave up must have taken back what it added to the scene, so the
                // count equals the one from before.
                EXPECT_EQ(scene->MemberCount(), members);
                return;
            }
            FbxMesh* mesh = merged->Mesh();
            ASSERT_NE(mesh, nullptr);
            for (int d = 0; d < mesh->DeformerCount(FbxDeformer::kSkin); ++d) {
                auto* skin = static_cast<FbxSkin*>(mesh->Deformer(d, FbxDeformer::kSkin));
                for (int c = 0; c < skin->ClusterCount(); ++c) {
                    // An index without its weight, or the reverse, would shift the pairs after it.
                    // The two counts must therefore agree even when an allocation failed part way.
                    EXPECT_EQ(skin->Cluster(c)->ControlPointIndexCount(),
                              skin->Cluster(c)->ControlPointWeightCount());
                }
            }
            // The full result is required only of the pass without a failure; after one, a merge
            // may come back with less of the skin. The return ends this pass and not the test.
            if (!unfailed) return;
            auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
            ASSERT_NE(skin, nullptr);
            ASSERT_EQ(skin->ClusterCount(), 1);
            const FbxCluster* cluster = skin->Cluster(0);
            // Both quads bring four points, joined in one cluster. The last entry is the second
            // quad's point 3, shifted to 4 + 3 = 7, with its weight 0.25 * 4 = 1.
            ASSERT_EQ(cluster->ControlPointIndexCount(), 8);
            EXPECT_EQ(cluster->ControlPointIndices()[7], 7);
            EXPECT_EQ(cluster->ControlPointWeights()[7], 1.0);
        });
    // Shows that at least one failed allocation did stop a merge; otherwise the checks for a null
    // result would have run on nothing.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace rezida
