// Skins, clusters, target shapes and the older "Link" and "Shape" fields of
// geometry blocks, read from files the project's writer makes; and the
// passes after the connections: influences bounded by their geometry, and
// shapes expanded to the full point set of their base mesh.
#include <cstdint>
#include <string>
#include <vector>

#include "animation/eval/anim_curve_node.h"
#include "fbx7_test_support.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "geometry_scenes.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture
using Ints = std::vector<std::int32_t>;
using Doubles = std::vector<double>;

// Imports meshes carrying skins, clusters and blend shapes, and checks both the fields read and
// what the passes after the connections make of them. A test puts its deformer records around a
// mesh in a file description, imports it, and reaches the result through the node "Quad", whose
// first attribute is the mesh; the lookup here gives null when that node is absent. Skin tests go
// through ForSkin, which hands its check one skin and one cluster. Limits on influences and the
// expansion of shapes depend on the base mesh, so the expected values follow from its points.
FbxMesh* MeshOf(FbxScene& scene) {
    FbxNode* node = scene.NodeByName(FbxCharString("Quad"));
    return node != nullptr ? FbxCastToMesh(node->AttributeAt(0)) : nullptr;
}

// The base mesh has six points, so valid control point indices run from 0 to 5. Tests that add
// fields to the geometry block work on a copy.
const std::vector<Rec> kQuads = {R("Vertices", {QuadPoints()}),
                                 R("PolygonVertexIndex", {QuadPolygons()})};

// The quads with a skin (id 30) of one cluster (id 31) of the given fields.
FileDescription SkinFile(std::vector<Rec> skinFields, std::vector<Rec> clusterFields) {
    // The links go from cluster 31 to skin 30 to geometry 100. Skin and cluster share the object
    // type "Deformer", hence the count of 2.
    return MeshFile(
        kQuads,
        {Object("Deformer", 30, "Deformer::Skin", "Skin", std::move(skinFields)),
         Object("Deformer", 31, "SubDeformer::Bone", "Cluster", std::move(clusterFields))},
        {ObjectType("Deformer", 2)},
        {Connection("OO", {L(30), L(100)}), Connection("OO", {L(31), L(30)})});
}

// Adds a shortcut for tests that look at a single skin with a single cluster.
class Fbx7DeformerTest : public Fbx7Test {
protected:
    // Runs the check on both file forms. The ASSERT lines leave the lambda early, so the check is
    // not called when the skin or its cluster did not arrive.
    template <typename Check>
    void ForSkin(const char* name, std::vector<Rec> skin, std::vector<Rec> cluster, Check check) {
        ForBothForms(name, SkinFile(std::move(skin), std::move(cluster)), [&](FbxScene& scene) {
            FbxMesh* mesh = MeshOf(scene);
            ASSERT_NE(mesh, nullptr);
            // The lookup is filtered by kSkin, which is what the downcast relies on.
            auto* found = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(found->ClusterCount(), 1);
            check(*found, *found->Cluster(0));
        });
    }
};

// Version 100 does not take the skinning type from the file, so "Blend" there reads as rigid. From
// 101 on the name is matched in any case, and an unknown name such as "Smooth" gives rigid.
TEST_F(Fbx7DeformerTest, SkinFieldsFollowTheVersion) {
    struct Case {
        const char* name;
        int version;
        const char* type;
        std::int32_t expected;
        int blendCount;
    };
    // The last column is the number of blend entries kept. The same two indices are written in
    // each case, but they survive just for the blend type.
    const Case cases[] = {
        {"version_100", 100, "Blend", FbxSkin::kRigid, 0},
        {"dual", 101, "dualQUATERNION", FbxSkin::kDualQuaternion, 0},
        {"linear", 101, "Linear", FbxSkin::kLinear, 0},
        {"blend", 101, "blend", FbxSkin::kBlend, 2},
        {"other", 101, "Smooth", FbxSkin::kRigid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForSkin(c.name,
                {R("Version", {I(c.version)}), R("SkinningType", {S(c.type)}),
                 R("Indexes", {Ints{1, 2}}), R("BlendWeights", {Doubles{0.25}})},
                {}, [&c](FbxSkin& skin, FbxCluster&) {
                    // The lambda holds c by reference, which works because ForSkin calls it before
                    // the loop moves on.
                    EXPECT_EQ(skin.SkinningType(), c.expected);
                    ASSERT_EQ(skin.ControlPointBlendCount(), c.blendCount);
                    // Without blend entries there are no arrays to look into.
                    if (c.blendCount == 0) return;
                    EXPECT_EQ(skin.ControlPointIndices()[1], 2);
                    EXPECT_EQ(skin.ControlPointBlendWeights()[0], 0.25);
                    // Two indices came with one weight, so the second weight is filled with zero.
                    EXPECT_EQ(skin.ControlPointBlendWeights()[1], 0.0);
                });
    }
}

TEST_F(Fbx7DeformerTest, ClusterFieldsAndMatrices) {
    // Mode in any case, weights short of the indices, a link matrix without
    // a transform, a parent matrix of twelve values.
    ForSkin(
        "cluster", {},
        {R("Mode", {S("TOTAL1")}), R("UserData", {S("Id"), S("Data")}),
         R("Indexes", {Ints{0, 2, 4}}), R("Weights", {Doubles{0.5, 0.25}}),
         Matrix("TransformLink", Translation(0, 2, 0)),
         Matrix("TransformParent", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}),
         R("AssociateModel", {S("Model::Other")}, {Matrix("Transform", Translation(3, 0, 0))})},
        [](FbxSkin&, FbxCluster& cluster) {
            // "TOTAL1" still selects the mode: cluster blocks match it in any case, unlike the
            // older "Link" fields tested below.
            EXPECT_EQ(cluster.LinkMode(), FbxCluster::kTotalOne);
            // The entry was written as "Id" and is found as "id".
            EXPECT_STREQ(cluster.UserDataFor("id").Text(), "Data");
            ASSERT_EQ(cluster.ControlPointIndexCount(), 3);
            // Three indices with two weights: the third is padded with 0. All three indices lie
            // within the six points, so none is dropped.
            EXPECT_EQ(Doubles(cluster.ControlPointWeights(), cluster.ControlPointWeights() + 3),
                      (Doubles{0.5, 0.25, 0}));
            FbxAffine4 matrix;
            // A stored transform is relative to the link matrix and is returned combined with it.
            // With no "Transform" in the file the link matrix alone remains, (0, 2, 0).
            EXPECT_EQ(Xyzw(cluster.TransformMatrix(matrix).Translation()), (Doubles{0, 2, 0, 0}));
            // The associate matrix is combined with the link in the same way: (3, 0, 0) and (0, 2,
            // 0) give (3, 2, 0).
            EXPECT_EQ(Xyzw(cluster.AssociateModelMatrix(matrix).Translation()),
                      (Doubles{3, 2, 0, 0}));
            // Twelve values are not a full 4x4 matrix, yet the field still marks the parent matrix
            // as present, with no translation.
            ASSERT_TRUE(cluster.HasParentMatrix());
            EXPECT_EQ(Xyzw(cluster.TransformParentMatrix(matrix).Translation()),
                      (Doubles{0, 0, 0, 0}));
        });
    // A cluster without fields shows the defaults: normalized weights, an identity transform and
    // no parent matrix.
    ForSkin("plain_cluster", {}, {}, [](FbxSkin&, FbxCluster& cluster) {
        EXPECT_EQ(cluster.LinkMode(), FbxCluster::kNormalize);
        FbxAffine4 matrix;
        EXPECT_TRUE(cluster.TransformMatrix(matrix).IsIdentity(1e-12));
        EXPECT_FALSE(cluster.HasParentMatrix());
    });
}

// Influences on control points the mesh lacks are dropped with their
// weights, once the connections tell each cluster its geometry.
TEST_F(Fbx7DeformerTest, InfluencesOutsideTheGeometryAreDropped) {
    // Against six points, the cluster's 6 and -1 fall outside and 0 and 5 stay. Of the skin's 9
    // and 1, just 1 stays.
    ForSkin("outside",
            {R("Version", {I(101)}), R("SkinningType", {S("Blend")}), R("Indexes", {Ints{9, 1}}),
             R("BlendWeights", {Doubles{0.1, 0.2}})},
            {R("Indexes", {Ints{0, 6, -1, 5}}), R("Weights", {Doubles{0.1, 0.2, 0.3, 0.4}})},
            [](FbxSkin& skin, FbxCluster& cluster) {
                ASSERT_EQ(cluster.ControlPointIndexCount(), 2);
                EXPECT_EQ(Ints(cluster.ControlPointIndices(), cluster.ControlPointIndices() + 2),
                          (Ints{0, 5}));
                // Weights leave together with their indices: removing positions 1 and 2 from 0.1,
                // 0.2, 0.3, 0.4 leaves 0.1 and 0.4. Trimming the end instead would pair index 5
                // with 0.2.
                EXPECT_EQ(Doubles(cluster.ControlPointWeights(), cluster.ControlPointWeights() + 2),
                          (Doubles{0.1, 0.4}));
                // The surviving entry is the second one, so its weight is 0.2 and not the 0.1 that
                // belonged to index 9.
                ASSERT_EQ(skin.ControlPointBlendCount(), 1);
                EXPECT_EQ(skin.ControlPointBlendWeights()[0], 0.2);
            });
}

// Older geometry blocks hold their bones inside the mesh as "Link" fields, without Deformer
// objects or connections. The reader gathers them into one skin, a cluster for each link, in file
// order.
TEST_F(Fbx7DeformerTest, OlderLinksBecomeClustersOfOneSkin) {
    std::vector<Rec> fields = kQuads;
    fields.push_back(R("Link", {S("Model::Bone0")},
                       {R("Mode", {S("Total1")}), R("Indexes", {Ints{0, 1, 2}}),
                        R("Weights", {Doubles{0.5}}), Matrix("Transform", Translation(1, 0, 0)),
                        Matrix("TransformLink", Translation(0, 1, 0))}));
    // A link with no indices or matrices still becomes a cluster, and its lower-case mode tests
    // the exact match.
    fields.push_back(R("Link", {S("Model::Bone1")}, {R("Mode", {S("total1")})}));
    ForBothForms("links", MeshFile(fields), [](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
        ASSERT_EQ(skin->ClusterCount(), 2);
        const FbxCluster* first = skin->Cluster(0);
        // The link's name is kept as written, with its "Model::" prefix.
        EXPECT_STREQ(first->LinkName().Text(), "Model::Bone0");
        EXPECT_EQ(first->LinkMode(), FbxCluster::kTotalOne);
        // One weight for three indices is padded with zeros.
        EXPECT_EQ(Doubles(first->ControlPointWeights(), first->ControlPointWeights() + 3),
                  (Doubles{0.5, 0, 0}));
        FbxAffine4 matrix;
        // Transform (1, 0, 0) combined with link (0, 1, 0) gives (1, 1, 0), as for the newer
        // clusters.
        EXPECT_EQ(Xyzw(first->TransformMatrix(matrix).Translation()), (Doubles{1, 1, 0, 0}));
        // Older links name the mode exactly.
        EXPECT_EQ(skin->Cluster(1)->LinkMode(), FbxCluster::kNormalize);
    });
}

// An older shape's name carries two parts: in "Head.Smile" the text before the dot names the blend
// shape and the text after it the channel. Shapes sharing the first part share one blend shape.
TEST_F(Fbx7DeformerTest, OlderShapesBecomeChannelsOfABlendShape) {
    std::vector<Rec> fields = kQuads;
    // The vertices are offsets for the listed points: point 1 moves by (0, 1, 0) and point 2 by
    // (0, 2, 0).
    fields.push_back(R("Shape", {S("Shape::Head.Smile")},
                       {R("Indexes", {Ints{1, 2}}), R("Vertices", {Doubles{0, 1, 0, 0, 2, 0}})}));
    // This name has no "Shape::" prefix and the block has no vertices, yet a channel "Blink" is
    // still made.
    fields.push_back(R("Shape", {S("Head.Blink")}, {R("Indexes", {Ints{3}})}));
    ForBothForms("shapes", MeshFile(fields), [](FbxScene& scene) {
        FbxMesh* mesh = MeshOf(scene);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kBlendShape), 1);
        FbxBlendShape* blendShape = mesh->BlendShapeAt(0);
        EXPECT_STREQ(blendShape->NameText(), "Head");
        ASSERT_EQ(blendShape->ChannelCount(), 2);
        FbxBlendShapeChannel* smile = blendShape->Channel(0);
        EXPECT_STREQ(smile->NameText(), "Smile");
        FbxShape* shape = smile->TargetShape(0);
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->NameText(), "Head.Smile");
        // The file gives no full weight for older shapes; the channel gets 100.
        EXPECT_EQ(smile->FullWeights()[0], 100.0);
        // Expanded on the mesh's six points.
        ASSERT_EQ(shape->ControlPointCount(), 6);
        // Base point 1 at (1, 0, 0) plus its offset (0, 1, 0).
        EXPECT_EQ(Xyzw(shape->ControlPointAt(1)), (Doubles{1, 1, 0, 0}));
        EXPECT_EQ(Xyzw(shape->ControlPointAt(2)), (Doubles{1, 3, 0, 0}));
        EXPECT_STREQ(blendShape->Channel(1)->NameText(), "Blink");
    });
}

// A target of ten points' mesh: offsets at 4 and 9 (and at 12, which the
// mesh lacks) applied to the base points and normals; the older deform
// percentage on the mesh moves onto the channel with its curve.
TEST_F(Fbx7DeformerTest, ShapesExpandOnTheirBaseMesh) {
    // Point i lies at (i, 0, 0), so an expanded point shows at once which base point it came from.
    Doubles points;
    for (int i = 0; i < 10; ++i) points.insert(points.end(), {double(i), 0, 0});
    // Ten normals of three zeros each: the shape's normals then equal the offsets added to them.
    const Doubles normals(30, 0.0);
    // A negative index closes a polygon and stands for -i - 1: -5 is point 4 and -10 is point 9,
    // which makes two five-sided polygons. The Smile property holds the older deform percentage.
    const std::vector<Rec> mesh = {
        R("Vertices", {points}), R("PolygonVertexIndex", {Ints{0, 1, 2, 3, -5, 5, 6, 7, 8, -10}}),
        LayerElement("LayerElementNormal", 101, "ByVertice", "Direct", {R("Normals", {normals})}),
        Layer(0, {{"LayerElementNormal", 0}}),
        Properties70({P("Smile", "Number", "", "AU", {D(40)})})};
    // Shape 200 feeds channel 31 of blend shape 30 on mesh 100. Curve node 60 drives the mesh's
    // Smile property, so the move to the channel has to carry that connection along.
    const FileDescription fileDesc =
        MeshFile(mesh,
                 {Object("Geometry", 200, "Geometry::Smile", "Shape",
                         {R("Version", {I(100)}), R("Indexes", {Ints{4, 9, 12}}),
                          // Four points for three indices: the fourth has no place.
                          R("Vertices", {Doubles{0, 1, 0, 0, 0, 2, 7, 7, 7, 8, 8, 8}}),
                          R("Normals", {Doubles{0, 0, 1, 0, 1, 0}})}),
                  Object("Deformer", 30, "Deformer::Face", "BlendShape", {R("Version", {I(100)})}),
                  Object("Deformer", 31, "SubDeformer::Smile", "BlendShapeChannel",
                         {R("Version", {I(100)}), R("FullWeights", {Doubles{100}})}),
                  Object("AnimationStack", 50, "AnimStack::Take", ""),
                  Block("AnimationLayer", {L(51), S("AnimLayer::Base"), S("")}),
                  Object("AnimationCurveNode", 60, "AnimCurveNode::Smile", "",
                         {Properties70({P("d|Smile", "Number", "", "A", {D(40)})})})},
                 {ObjectType("Deformer", 2), ObjectType("AnimationStack", 1),
                  ObjectType("AnimationLayer", 1), ObjectType("AnimationCurveNode", 1)},
                 {Connection("OO", {L(30), L(100)}), Connection("OO", {L(31), L(30)}),
                  Connection("OO", {L(200), L(31)}), Connection("OO", {L(51), L(50)}),
                  Connection("OO", {L(60), L(51)}), Connection("OP", {L(60), L(100), S("Smile")})});
    ForBothForms("expand", fileDesc, [](FbxScene& scene) {
        FbxMesh* base = MeshOf(scene);
        ASSERT_NE(base, nullptr);
        FbxBlendShapeChannel* channel = base->BlendShapeChannelAt(0, 0);
        ASSERT_NE(channel, nullptr);
        FbxShape* shape = channel->TargetShape(0);
        ASSERT_NE(shape, nullptr);
        // The count is the base mesh's; neither the offset for index 12 nor the fourth offset adds
        // a point.
        ASSERT_EQ(shape->ControlPointCount(), 10);
        // Point 3 is not listed by the shape, so it keeps its base position.
        EXPECT_EQ(Xyzw(shape->ControlPointAt(3)), (Doubles{3, 0, 0, 0}));
        EXPECT_EQ(Xyzw(shape->ControlPointAt(4)), (Doubles{4, 1, 0, 0}));
        EXPECT_EQ(Xyzw(shape->ControlPointAt(9)), (Doubles{9, 0, 2, 0}));
        FbxNormalChannel* normals = shape->Layer(0)->NormalChannel();
        // Normals are expanded as well, from the two given to one for each base point.
        ASSERT_EQ(normals->DirectArray().Count(), 10);
        EXPECT_EQ(Xyzw(normals->DirectArray().ElementAsVec4(4)), (Doubles{0, 0, 1, 0}));
        EXPECT_EQ(Xyzw(normals->DirectArray().ElementAsVec4(9)), (Doubles{0, 1, 0, 0}));

        EXPECT_EQ(channel->DeformPercent().GetDouble(), 40.0);
        // The property has left the mesh, so the percentage lives in one place.
        EXPECT_FALSE(base->PropertyByName("Smile").IsUsable());
        // The curve node followed the value; a channel left at 40 without it would no longer
        // animate.
        EXPECT_EQ(
            channel->DeformPercent().CountSourceObjectsOfClass(FbxAnimCurveNode::StaticClassId()),
            1);
    });
}

// Two hundred empty shapes on a 20,000-point base (whose points compress
// to little in the binary form): the shapes fit what the file may make as
// copies are expanded, the rest refused with the status saying so, and the
// memory asked for follows the allowance rather than shapes x points.
TEST_F(Fbx7DeformerTest, ShapesPastTheFilesExpansionAllowanceAreRefused) {
    constexpr int kPoints = 20000;
    constexpr int kShapes = 200;
    // Bytes taken by the points of one expanded shape, computed in 64 bits.
    constexpr std::uint64_t kCopy = std::uint64_t{kPoints} * sizeof(FbxVec4);
    Doubles points(3 * kPoints, 0.0);
    std::vector<Rec> objects = {
        Object("Deformer", 30, "Deformer::Face", "BlendShape", {R("Version", {I(100)})})};
    std::vector<Rec> connections = {Connection("OO", {L(30), L(100)})};
    // Shapes take ids 1000 to 1199 and channels 2000 to 2199, clear of each other and of 30 and
    // 100. Each shape is linked to its own channel, and that channel to blend shape 30.
    for (int i = 0; i < kShapes; ++i) {
        const std::string name = "S" + std::to_string(i);
        objects.push_back(Object("Geometry", 1000 + i, ("Geometry::" + name).c_str(), "Shape",
                                 {R("Version", {I(100)})}));
        objects.push_back(Object("Deformer", 2000 + i, ("SubDeformer::" + name).c_str(),
                                 "BlendShapeChannel", {R("Version", {I(100)})}));
        connections.push_back(Connection("OO", {L(2000 + i), L(30)}));
        connections.push_back(Connection("OO", {L(1000 + i), L(2000 + i)}));
    }
    // The extra geometry is the base mesh and the extra deformer the blend shape, giving 201 of
    // each type.
    FileDescription fileDesc = MeshFile(
        {R("Vertices", {points}), R("PolygonVertexIndex", {Ints{0, 1, -3}})}, objects,
        {ObjectType("Geometry", kShapes + 1), ObjectType("Deformer", kShapes + 1)}, connections);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        fileDesc.binary = binary;
        const std::string path = Write(binary ? "limit_binary.fbx" : "limit_ascii.fbx", fileDesc);
        // The number that fits is worked out from the written file, since the allowance depends on
        // the file and the two forms differ.
        const int fitting = ShapesWithinAllowance(path, kShapes, kCopy);
        // If all shapes fitted, nothing would be refused and the checks below would prove nothing.
        ASSERT_LT(fitting, kShapes);
        // The counter keeps growing, so the starting value is taken after the file is written and
        // just before the import.
        const std::uint64_t before = CountingHooks::BytesRequested();
        FbxScene* scene = Import(path);
        // Passing the allowance does not fail the import: a scene comes back, and the importer's
        // status reports the refusal.
        ASSERT_NE(scene, nullptr) << StatusText();
        EXPECT_EQ(importer->Status().Code(), FbxResult::kUnknownError);
        EXPECT_NE(StatusText().find("Shape expansion limit"), std::string::npos) << StatusText();
        FbxMesh* base = MeshOf(*scene);
        ASSERT_NE(base, nullptr);
        ASSERT_EQ(base->DeformerCount(FbxDeformer::kBlendShape), 1);
        FbxBlendShape* blendShape = base->BlendShapeAt(0);
        int expanded = 0;
        for (int c = 0; c < blendShape->ChannelCount(); ++c) {
            FbxShape* shape = blendShape->Channel(c)->TargetShape(0);
            // A refused shape leaves its channel in place without a target.
            if (shape == nullptr) continue;
            EXPECT_EQ(shape->ControlPointCount(), kPoints);
            ++expanded;
        }
        // Exactly the shapes that fit are there, each with the full 20,000 points checked above,
        // so none is left half expanded.
        EXPECT_EQ(expanded, fitting);
        // The expanded copies, with room for the file's own arrays but not
        // for the refused shapes' copies.
        EXPECT_LT(CountingHooks::BytesRequested() - before,
                  std::uint64_t(fitting) * kCopy + 20 * kCopy);
    }
}

}  // namespace
}  // namespace rezida
