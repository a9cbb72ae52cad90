// Split by material with its layer layout and per-polygon copying: which
// meshes are made, and that each one, read back through its control-point
// map, holds exactly its material's polygons with their values.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "conversion_test_support.h"
#include "foundation/time/time_value.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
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

// Exercises the split of a mesh into one mesh per material, from the scene-wide call down to the
// static helpers that copy layer layouts and single values. MakeBox builds a strip of quads from a
// list of polygon materials and sets node, which NodeMeshes reads afterwards, so the fixture looks
// up the meshes of the latest box. New meshes are found by name, Box_Material and a number. Test
// values often encode the index they came from, which lets a check trace them back. The animation
// tests make their layers first, because a curve is created on a layer.
class SplitByMaterialTest : public testing::ConversionSceneTest {
protected:
    // A row of `quads` quads (control points 0 .. 2 quads + 1) on a node
    // named Box with `materialCount` materials, polygon materials as given.
    FbxMesh* MakeBox(const std::vector<int>& polygonMaterials, int materialCount) {
        const int n = static_cast<int>(polygonMaterials.size());
        std::vector<FbxVec4> points;
        for (int row = 0; row < 2; ++row) {
            // Two rows of n + 1 points, numbered row by row. Only the upper row rises in z, by 0.5
            // per column, so z tells the rows apart from column 1 on, where x and the column are
            // the same.
            for (int i = 0; i <= n; ++i) points.emplace_back(i, row, 0.5 * i * row, 0.0);
        }
        Polygons quads;
        // Runs along the lower row and back along the upper one. For n = 2, quad 1 is {1, 2, 5,
        // 4}; it shares points 1 and 4 with quad 0.
        for (int i = 0; i < n; ++i) quads.push_back({i, i + 1, n + 2 + i, n + 1 + i});
        FbxMesh* mesh = MakeMesh(points, quads, scene, "box");
        auto* materials =
            AddChannel<FbxMaterialChannel>(*mesh, C::kMaterial, C::kByPolygon, C::kIndexToDirect);
        // The channel holds indices alone; the materials themselves are on the node, and index m
        // means the node's material at position m.
        for (const int m : polygonMaterials) materials->IndexArray().AppendInt(m);
        // Each call puts a new node in this member, so a test that needs an earlier box must keep
        // its node first.
        node = FbxNode::CreateIn(scene, "Box");
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        EXPECT_TRUE(node->AddAttribute(mesh));
        for (int m = 0; m < materialCount; ++m) {
            // Built by appending: GCC 12 at -O3 takes `"m" + std::to_string(m)`
            // for an overlapping copy (-Wrestrict) that cannot happen.
            std::string name = "m";
            name += std::to_string(m);
            node->AddMaterial(FbxSurfaceLambert::Create(manager, name.c_str()));
        }
        return mesh;
    }

    // Gathers the meshes on the current node by name. The source appears as "box" as long as it is
    // attached, and meshes of equal name would fall together into one entry, so the size of the
    // map counts names.
    std::map<std::string, FbxMesh*> NodeMeshes() const {
        std::map<std::string, FbxMesh*> out;
        for (int i = 0; i < node->AttributeCount(); ++i) {
            if (FbxMesh* mesh = FbxCastToMesh(node->AttributeAt(i))) out[mesh->NameText()] = mesh;
        }
        return out;
    }

    // An animation stack of the scene holding the given number of layers.
    std::vector<FbxAnimLayer*> AddLayers(int count) {
        FbxAnimStack* stack = FbxAnimStack::CreateIn(scene, "Take 001");
        EXPECT_NE(stack, nullptr);
        std::vector<FbxAnimLayer*> layers;
        // Without a stack the loop makes nothing and the list comes back short, which is why
        // callers check its size before using it.
        for (int i = 0; i < count && stack != nullptr; ++i) {
            const std::string name = "Layer" + std::to_string(i);
            FbxAnimLayer* layer = FbxAnimLayer::CreateIn(scene, name.c_str());
            // The null test stands first, so a missing layer is reported and never linked.
            EXPECT_TRUE(layer != nullptr && stack->RootProperty().LinkSourceObject(layer));
            layers.push_back(layer);
        }
        return layers;
    }

    // A box of two quads of materials 0 and 1 with a blend-shape channel
    // "smile" whose weight has a curve keyed 25 at time 0 on the layer.
    struct AnimatedBox {
        FbxMesh* mesh = nullptr;
        FbxBlendShapeChannel* channel = nullptr;
        FbxAnimCurve* curve = nullptr;
    };
    // Built from the outside in: mesh, blend shape, channel, target shape. The curve comes last
    // because it is reached through the mesh by the deformer's and the channel's position, both 0
    // here.
    AnimatedBox MakeAnimatedBox(FbxAnimLayer* layer) {
        AnimatedBox box;
        box.mesh = MakeBox({0, 1}, 2);
        FbxBlendShape* blend = FbxBlendShape::CreateIn(scene, "blend");
        EXPECT_GE(box.mesh->AttachDeformer(blend), 0);
        box.channel = FbxBlendShapeChannel::CreateIn(scene, "smile");
        EXPECT_TRUE(blend->AttachChannel(box.channel));
        FbxShape* target = FbxShape::CreateIn(scene, "target");
        // The target has as many points as the mesh, so a point has the same index in both.
        EXPECT_TRUE(target->AllocateControlPoints(box.mesh->ControlPointCount()));
        EXPECT_TRUE(box.channel->AttachTargetShape(target, 100.0));
        // The last argument asks for the curve to be created; the later tests pass false to find
        // out whether one exists.
        box.curve = box.mesh->ChannelPercentCurve(0, 0, layer, true);
        EXPECT_NE(box.curve, nullptr);
        if (box.curve != nullptr) {
            // InsertKey gives the position of the new key, which SetKeyValue then takes.
            box.curve->SetKeyValue(box.curve->InsertKey(FbxTimeValue(0)), 25.0f);
        }
        return box;
    }

    FbxNode* node = nullptr;
};

TEST_F(SplitByMaterialTest, TwoMaterialsGiveTwoMeshesSharingTheBorderPoint) {
    FbxMesh* source = MakeBox({0, 1, 0, 1}, 2);
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.SplitByMaterial(source, false));
    auto meshes = NodeMeshes();
    // Without replacing, the source stays on the node beside the two new meshes: 1 + 2 = 3.
    ASSERT_EQ(meshes.size(), 3u);
    FbxMesh* m0 = meshes["Box_Material0"];
    FbxMesh* m1 = meshes["Box_Material1"];
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    // Points renumbered in order of first use.
    EXPECT_EQ(CornersOf(*m0), (Polygons{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    // With four quads the upper row starts at 5. Material 1 has quads 1 and 3, source points 1, 2,
    // 7, 6 and 3, 4, 9, 8. No point comes up twice, so they are simply numbered 0 to 7.
    EXPECT_EQ(CornersOf(*m1), (Polygons{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    // Source point 1 (the border of quads 0 and 1) is in both.
    EXPECT_EQ(m0->ControlPointAt(1)[0], 1.0);
    // Quad 1 starts at source point 1, so that point is number 0 here, while it is number 1 in the
    // other mesh.
    EXPECT_EQ(m1->ControlPointAt(0)[0], 1.0);
    for (int b = 0; b < 2; ++b) {
        FbxMaterialChannel* channel = (b == 0 ? m0 : m1)->Layer(0)->MaterialChannel();
        ASSERT_NE(channel, nullptr);
        // A new mesh has one material, so a single index for the whole mesh takes the place of one
        // per polygon.
        EXPECT_EQ(channel->Mapping(), C::kAllSame);
        ASSERT_EQ(channel->IndexArray().Count(), 1);
        std::int32_t index = -1;
        EXPECT_TRUE(channel->IndexArray().ValueAt(0, &index, K::kInteger));
        // The index still refers to the material list of the node, which the new mesh shares with
        // the source; it is not reset to 0.
        EXPECT_EQ(index, b);
    }

    // Replacing: the node holds the new meshes alone.
    FbxMesh* again = MakeBox({1, 0}, 2);
    // Kept under a name of its own, to mark the node whose attributes are checked after the
    // scene-wide split.
    FbxNode* second = node;
    ASSERT_TRUE(conversion.SplitSceneByMaterial(scene, true));
    EXPECT_EQ(second->AttributeCount(), 2);
    for (int i = 0; i < second->AttributeCount(); ++i) {
        // The old pointer is compared as an address and not followed, since the mesh may no longer
        // exist after being replaced.
        EXPECT_NE(second->AttributeAt(i), again);
    }
}

TEST_F(SplitByMaterialTest, WhatIsLeftAlone) {
    FbxGeometryConversion conversion(manager);
    EXPECT_FALSE(conversion.SplitByMaterial(nullptr, true));
    // This mesh is on no node, and the split is refused: the materials and the place for the new
    // meshes both belong to a node.
    FbxMesh* orphan = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}});
    EXPECT_FALSE(conversion.SplitByMaterial(orphan, true));

    FbxMesh* single = MakeBox({0, 0, 0}, 1);
    // One material for all polygons counts as success, but the mesh stays the same object even
    // with replacement asked for.
    EXPECT_TRUE(conversion.SplitByMaterial(single, true));
    EXPECT_EQ(node->AttributeCount(), 1);
    EXPECT_EQ(node->AttributeAt(0), single);

    // Material channels in two layers.
    FbxMesh* layered = MakeBox({0, 1}, 2);
    // AppendLayer gives the index of the new layer, so 1 means there are now exactly two.
    ASSERT_EQ(layered->AppendLayer(), 1);
    auto* more = static_cast<FbxMaterialChannel*>(
        layered->Layer(1)->CreateChannelOfKind(C::kMaterial, false));
    ASSERT_NE(more, nullptr);
    // Two material channels are a refusal, not a success with nothing to do, and the mesh stays on
    // its node.
    EXPECT_FALSE(conversion.SplitByMaterial(layered, true));
    EXPECT_EQ(node->AttributeAt(0), layered);

    // Without a material channel there is nothing to split.
    FbxMesh* plain = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}}, scene);
    FbxNode* holder = FbxNode::CreateIn(scene, "plain");
    ASSERT_TRUE(holder->AddAttribute(plain));
    // True here does not mean that anything was split. A caller that needs to know must look at
    // the attributes of the node.
    EXPECT_TRUE(conversion.SplitByMaterial(plain, true));
    EXPECT_EQ(holder->AttributeAt(0), plain);
}

// Every negative index, and an index past the node's materials, go to one
// more mesh; the scan sees every polygon, so a material used only after
// such a polygon still gets its mesh.
TEST_F(SplitByMaterialTest, InvalidMaterialIndicesGoToOneMoreMesh) {
    // Of five quads, one uses material 0 and one material 1. The other three, with -5, 7 and -1,
    // name no material of the node, which has two.
    FbxMesh* source = MakeBox({-5, 0, 7, -1, 1}, 2);
    FbxGeometryConversion conversion(manager);
    ASSERT_TRUE(conversion.SplitByMaterial(source, true));
    auto meshes = NodeMeshes();
    // The source is replaced, so the three are new meshes: one for each material and one for the
    // invalid indices.
    ASSERT_EQ(meshes.size(), 3u);
    ASSERT_NE(meshes["Box_Material0"], nullptr);
    ASSERT_NE(meshes["Box_Material1"], nullptr);
    ASSERT_NE(meshes["Box_Material2"], nullptr);
    EXPECT_EQ(meshes["Box_Material0"]->PolygonCount(), 1);
    // Material 1 is used by the last quad alone, after all the invalid ones, so a scan that
    // stopped early would miss it.
    EXPECT_EQ(meshes["Box_Material1"]->PolygonCount(), 1);
    // The extra mesh takes the number after the last material, 2 here, and gathers negative and
    // too large indices alike.
    EXPECT_EQ(meshes["Box_Material2"]->PolygonCount(), 3);
}

// The whole carry-over: each new mesh, mapped back through the points it
// took, gives exactly its material's polygons with their points, corner
// values (per polygon vertex, per control point, per polygon), skin
// weights and shape points.
TEST_F(SplitByMaterialTest, EachMeshMapsBackToItsMaterialsPolygons) {
    // Unordered on purpose of the mapping: material 0 has polygons 1, 4 and 7, material 1 has 2
    // and 3, and material 2 has 0, 5 and 6. Eight quads have 18 points and 32 corners.
    const std::vector<int> polygonMaterials = {2, 0, 1, 1, 0, 2, 2, 0};
    FbxMesh* source = MakeBox(polygonMaterials, 3);
    const int points = source->ControlPointCount();
    const int corners = source->PolygonVertexCount();
    auto* uvs = AddChannel<FbxUVChannel>(*source, C::kDiffuseTexture, C::kByPolygonVertex,
                                         C::kIndexToDirect, true);
    auto* colors =
        AddChannel<FbxVertexColorChannel>(*source, C::kVertexColor, C::kByControlPoint, C::kDirect);
    auto* normals = AddChannel<FbxNormalChannel>(*source, C::kNormal, C::kByPolygon, C::kDirect);
    for (int i = 0; i < corners; ++i) {
        const FbxVec2 uv(i, -i);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
        // The indices run backwards, so corner c reads UV 31 - c. A copy that took the direct
        // value by corner number, without going through the index, would show.
        uvs->IndexArray().AppendInt(corners - 1 - i);
    }
    for (int i = 0; i < points; ++i) {
        const FbxVec4 color(i, 0, 0, 1);
        colors->DirectArray().Append(color.Data(), K::kVector4);
    }
    for (int p = 0; p < source->PolygonCount(); ++p) {
        // The z component carries the polygon number, as the x of a colour carries the point and
        // the y of a shape point 100 plus the point.
        const FbxVec4 normal(0, 0, p, 0);
        normals->DirectArray().Append(normal.Data(), K::kVector4);
    }
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    ASSERT_GE(source->AttachDeformer(skin), 0);
    FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
    ASSERT_TRUE(skin->AttachCluster(cluster));
    // Just the even points have a weight, so the checks can tell a lost link from one that was
    // never there. Point 0 has weight 0 and its link must be carried over as well.
    for (int i = 0; i < points; i += 2) EXPECT_TRUE(cluster->AppendControlPoint(i, 0.01 * i));
    FbxBlendShape* blend = FbxBlendShape::Create(manager, "blend");
    ASSERT_GE(source->AttachDeformer(blend), 0);
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "channel");
    ASSERT_TRUE(blend->AttachChannel(channel));
    FbxShape* target = FbxShape::Create(manager, "target");
    ASSERT_TRUE(target->AllocateControlPoints(points));
    for (int i = 0; i < points; ++i) target->StoreControlPoint(FbxVec4(i, 100 + i, 0, 0), i);
    ASSERT_TRUE(channel->AttachTargetShape(target, 100.0));

    FbxGeometryConversion conversion(manager);
    // The source is kept, because the checks below read its polygons and points.
    ASSERT_TRUE(conversion.SplitByMaterial(source, false));
    auto meshes = NodeMeshes();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        FbxMesh* mesh = meshes["Box_Material" + std::to_string(m)];
        ASSERT_NE(mesh, nullptr);
        // The source polygons of this material in rising order: polygon i of the new mesh must
        // come from expected[i].
        std::vector<int> expected;
        for (int p = 0; p < static_cast<int>(polygonMaterials.size()); ++p) {
            if (polygonMaterials[p] == m) expected.push_back(p);
        }
        ASSERT_EQ(mesh->PolygonCount(), static_cast<int>(expected.size()));
        // The control-point map, read from the points themselves.
        std::vector<int> toSource(mesh->ControlPointCount(), -1);
        FbxGeometryLayer* layer = mesh->Layer(0);
        FbxUVChannel* u = layer->UVChannelForTexture(C::kDiffuseTexture);
        ASSERT_NE(u, nullptr);
        // The UV indices are by corner, four to a quad, and the normals by polygon. For material
        // 1, with two quads, that is 8 and 2.
        ASSERT_EQ(u->IndexArray().Count(), 4 * static_cast<int>(expected.size()));
        ASSERT_EQ(layer->NormalChannel()->DirectArray().Count(), static_cast<int>(expected.size()));
        // Counts corners through the whole mesh, not per polygon, to match the order of the UV
        // indices.
        int corner = 0;
        for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
            const int p = expected[i];
            ASSERT_EQ(mesh->PolygonSize(i), 4);
            EXPECT_EQ(layer->NormalChannel()->DirectArray().ElementAsVec4(i)[2], p);
            for (int k = 0; k < 4; ++k, ++corner) {
                const int to = mesh->PolygonVertex(i, k);
                const int from = source->PolygonVertex(p, k);
                ASSERT_GE(to, 0);
                // The first corner that uses a new point fixes its source point, and each later
                // one must agree. One new point can then not stand for two source points.
                if (toSource[to] == -1) toSource[to] = from;
                EXPECT_EQ(toSource[to], from);
                // The x component is the column, the same in both rows; z is compared as well to
                // tell upper points from lower ones.
                EXPECT_EQ(mesh->ControlPointAt(to)[0], source->ControlPointAt(from)[0]);
                EXPECT_EQ(mesh->ControlPointAt(to)[2], source->ControlPointAt(from)[2]);
                std::int32_t uvIndex = -1;
                ASSERT_TRUE(u->IndexArray().ValueAt(corner, &uvIndex, K::kInteger));
                const int sourceCorner = source->PolygonFirstVertex(p) + k;
                // The values are compared, not the indices, because the new mesh has a direct
                // array of its own. The first corner of source polygon 1 is corner 4, so its UV
                // must be 31 - 4 = 27.
                EXPECT_EQ(u->DirectArray().ElementAsVec2(uvIndex)[0], corners - 1 - sourceCorner);
            }
        }
        FbxVertexColorChannel* c = layer->VertexColorChannel();
        ASSERT_EQ(c->DirectArray().Count(), mesh->ControlPointCount());
        for (int q = 0; q < mesh->ControlPointCount(); ++q) {
            // The map is complete by now. A point no corner uses would still be at -1 and fail
            // here, so this also shows that no spare points were made.
            EXPECT_EQ(c->DirectArray().ElementAsVec4(q)[0], toSource[q]);
        }
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
        // The lookup asked for a skin, which is what makes the cast valid.
        auto* newSkin = static_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
        ASSERT_EQ(newSkin->ClusterCount(), 1);
        const FbxCluster* newCluster = newSkin->Cluster(0);
        int evenPoints = 0;
        // Adds 1 for each even source point. An unmapped -1 would not count, as -1 % 2 is -1 in
        // C++.
        for (int q = 0; q < mesh->ControlPointCount(); ++q) evenPoints += toSource[q] % 2 == 0;
        ASSERT_EQ(newCluster->ControlPointIndexCount(), evenPoints);
        for (int e = 0; e < evenPoints; ++e) {
            const int q = newCluster->ControlPointIndices()[e];
            EXPECT_EQ(toSource[q] % 2, 0);
            // The weight is looked up by way of the source point, so the links may come in any
            // order: a new point made from source 10 must have 0.10.
            EXPECT_DOUBLE_EQ(newCluster->ControlPointWeights()[e], 0.01 * toSource[q]);
        }
        ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kBlendShape), 1);
        auto* newBlend = static_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
        ASSERT_EQ(newBlend->ChannelCount(), 1);
        FbxShape* shape = newBlend->Channel(0)->TargetShape(0);
        ASSERT_NE(shape, nullptr);
        // The shape shrinks with the mesh. One left at the 18 points of the source would no longer
        // line up with it by index.
        ASSERT_EQ(shape->ControlPointCount(), mesh->ControlPointCount());
        for (int q = 0; q < mesh->ControlPointCount(); ++q) {
            EXPECT_EQ(shape->ControlPointAt(q)[1], 100 + toSource[q]);
        }
    }
}

// Each new mesh's blend-shape channel gets curve nodes of its own on the
// layers where the source channel has one: the same values, and on a layer
// with keys the very same curve. With replace the source's curve nodes go
// and the curve stays with the new ones.
TEST_F(SplitByMaterialTest, BlendShapeChannelsKeepTheirAnimation) {
    const std::vector<FbxAnimLayer*> layers = AddLayers(2);
    ASSERT_EQ(layers.size(), 2u);
    FbxAnimLayer* keyed = layers[0];
    FbxAnimLayer* still = layers[1];
    // Each round makes a box on a node of its own, but both rounds use the same scene and the same
    // two layers.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        const AnimatedBox box = MakeAnimatedBox(keyed);
        ASSERT_NE(box.curve, nullptr);
        FbxMesh* source = box.mesh;
        FbxBlendShapeChannel* channel = box.channel;
        FbxAnimCurve* curve = box.curve;
        // Creating the curve already put a curve node on this layer, so it is looked up without
        // asking for a new one.
        FbxAnimCurveNode* keyedNode = channel->DeformPercent().AnimCurveNodeIn(keyed, false);
        ASSERT_NE(keyedNode, nullptr);
        // The value 10 differs from the key's 25, which shows that the stored value is carried
        // over as well as the curve.
        ASSERT_TRUE(keyedNode->SetChannelValueAt(0, 10.0));
        // This layer has no curve node yet, so one is created. It gets a value but no curve, the
        // second case the split has to carry over.
        FbxAnimCurveNode* stillNode = channel->DeformPercent().AnimCurveNodeIn(still, true);
        ASSERT_NE(stillNode, nullptr);
        ASSERT_TRUE(stillNode->SetChannelValueAt(0, 40.0));

        FbxGeometryConversion conversion(manager);
        ASSERT_TRUE(conversion.SplitByMaterial(source, replace));
        const auto meshes = NodeMeshes();
        // The two new meshes, and the source as a third when it is kept.
        ASSERT_EQ(meshes.size(), replace ? 2u : 3u);
        for (const char* name : {"Box_Material0", "Box_Material1"}) {
            SCOPED_TRACE(name);
            FbxMesh* mesh = meshes.at(name);
            auto* split = static_cast<FbxBlendShape*>(mesh->Deformer(0, FbxDeformer::kBlendShape));
            ASSERT_NE(split, nullptr);
            const FbxPropertyRef& percent = split->Channel(0)->DeformPercent();
            FbxAnimCurveNode* mirror = percent.AnimCurveNodeIn(keyed, false);
            ASSERT_NE(mirror, nullptr);
            // Checked while the source stays. With replace its curve node may be gone, and a new
            // one could have the same address.
            if (!replace) {
                EXPECT_NE(mirror, keyedNode);
            }
            EXPECT_EQ(mirror->ChannelProperty(0).GetDouble(), 10.0);
            ASSERT_EQ(mirror->CurveCount(0), 1);
            // The curve is shared, not copied: an edit to its keys reaches both new meshes.
            EXPECT_EQ(mirror->CurveAt(0, 0), curve);
            FbxAnimCurveNode* unkeyed = percent.AnimCurveNodeIn(still, false);
            ASSERT_NE(unkeyed, nullptr);
            EXPECT_EQ(unkeyed->ChannelProperty(0).GetDouble(), 40.0);
            // A layer with a value but no keys stays that way; no empty curve is added.
            EXPECT_EQ(unkeyed->CurveCount(0), 0);
        }
        // The curve drives the two new curve nodes, and the source's too
        // while the source stays.
        EXPECT_EQ(curve->RootProperty().CountDestinationProperties(), replace ? 2 : 3);
        // Being connected several times over has not added keys.
        EXPECT_EQ(curve->KeyCount(), 1);
    }
}

// The split meshes share their keyed curve; triangulating the scene then
// replaces them one after the other, and the first replacement must not take
// the curve from the second.
TEST_F(SplitByMaterialTest, SharedCurvesSurviveTheTriangulationOfEachMesh) {
    const std::vector<FbxAnimLayer*> layers = AddLayers(1);
    ASSERT_EQ(layers.size(), 1u);
    FbxAnimLayer* layer = layers[0];
    FbxMesh* source = MakeAnimatedBox(layer).mesh;

    FbxGeometryConversion conversion(manager);
    // With replace, two meshes are left on the node, their curve nodes both driven by the one
    // curve.
    ASSERT_TRUE(conversion.SplitByMaterial(source, true));
    ASSERT_TRUE(conversion.TriangulateScene(scene, true, false));
    // Each split mesh has been replaced by a triangulated one, so the count stays at 2.
    ASSERT_EQ(node->AttributeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        FbxMesh* mesh = FbxCastToMesh(node->AttributeAt(i));
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->AllTriangles());
        // Asked for without creation: a lost curve comes back as null instead of being covered up
        // by a new, empty one.
        FbxAnimCurve* carried = mesh->ChannelPercentCurve(0, 0, layer, false);
        ASSERT_NE(carried, nullptr);
        ASSERT_EQ(carried->KeyCount(), 1);
        // The key must come through both conversions with its value, for the second mesh as for
        // the first.
        EXPECT_EQ(carried->KeyValue(0), 25.0f);
    }
    // Each new mesh holds a copy; the shared curve went with its last user.
    EXPECT_EQ(scene->MemberCountOfSlot(FbxClassSlot::AnimCurve), 2);
}

TEST_F(SplitByMaterialTest, LayoutAndCopyingRules) {
    FbxMesh* source = MakeMesh({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 2}});
    AddChannel<FbxMaterialChannel>(*source, C::kMaterial, C::kByPolygon, C::kIndexToDirect);
    auto* uvs = AddChannel<FbxUVChannel>(*source, C::kDiffuseTexture, C::kByPolygonVertex,
                                         C::kIndexToDirect, true);
    for (int i = 0; i < 3; ++i) {
        const FbxVec2 uv(i, 0);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
        // The indices run backwards, so corners 0, 1 and 2 read UVs 2, 1 and 0.
        uvs->IndexArray().AppendInt(2 - i);
    }
    ASSERT_TRUE(uvs->SetName("map1"));
    FbxMesh* target = FbxMesh::Create(manager, "target");
    // A null target is refused without being touched.
    EXPECT_FALSE(FbxGeometryConversion::CopyLayerLayout(nullptr, source));
    ASSERT_TRUE(FbxGeometryConversion::CopyLayerLayout(target, source));
    FbxMaterialChannel* materials = target->Layer(0)->MaterialChannel();
    ASSERT_NE(materials, nullptr);
    // The material channel changes on the way: from by polygon to one index for the whole mesh,
    // which is there although the source has no material index at all.
    EXPECT_EQ(materials->Mapping(), C::kAllSame);
    EXPECT_EQ(materials->Reference(), C::kIndexToDirect);
    EXPECT_EQ(materials->IndexArray().Count(), 1);
    FbxUVChannel* copied = target->Layer(0)->UVChannelForTexture(C::kDiffuseTexture);
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->Name().Text(), "map1");
    // A layout copy brings the channel, its mapping and its name, but no values; those are
    // appended later, corner by corner.
    EXPECT_EQ(copied->DirectArray().Count(), 0);

    // Copying polygon vertex 1 twice appends twice: one UV and one index
    // each time.
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(
            FbxGeometryConversion::CopyPolygonVertexLayers(target, source, 0, 1, 1, false, false));
    }
    // Equal values are not merged. A caller that goes over a corner twice gets two entries and
    // puts the array out of step with the corners.
    ASSERT_EQ(copied->DirectArray().Count(), 2);
    ASSERT_EQ(copied->IndexArray().Count(), 2);
    // Corner 1 has index 2 - 1 = 1, and UV 1 has x = 1.
    EXPECT_EQ(copied->DirectArray().ElementAsVec2(1)[0], 1.0);
    // A polygon pass copies nothing mapped by polygon vertex.
    ASSERT_TRUE(
        FbxGeometryConversion::CopyPolygonVertexLayers(target, source, 0, 0, 0, false, true));
    EXPECT_EQ(copied->DirectArray().Count(), 2);
    EXPECT_FALSE(
        FbxGeometryConversion::CopyPolygonVertexLayers(nullptr, source, 0, 0, 0, false, false));
}

TEST_F(SplitByMaterialTest, UserDataValuesOfNumberKindsOnly) {
    FbxMesh* mesh = FbxMesh::Create(manager, "mesh");
    const FbxValueType types[] = {FbxValueType::ForKind(K::kInteger),
                                  FbxValueType::ForKind(K::kKString)};
    const char* const names[] = {"count", "label"};
    FbxUserDataChannel* source = FbxLayerChannel::CreateUserData(mesh, "data", 7, types, names, 2);
    ASSERT_NE(source, nullptr);
    // The copy is made before the values are appended below, so it has the same two fields and
    // starts empty.
    FbxUserDataChannel* target = FbxUserDataChannel::CreateCopy(mesh, *source);
    ASSERT_NE(target, nullptr);
    FbxChannelArray* counts = source->DataArrayAt(0);
    ASSERT_NE(counts, nullptr);
    counts->AppendInt(41);
    counts->AppendInt(42);
    // The result is the position in the target, not in the source: value 1, which is 42, lands at
    // 0, and the next one at 1.
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(source, target, 0, 1), 0);
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(source, target, 0, 0), 1);
    std::int32_t value = 0;
    ASSERT_TRUE(target->DataArrayAt(0)->ValueAt(0, &value, K::kInteger));
    EXPECT_EQ(value, 42);
    // Field 1 holds strings and is refused with -1. The calls below give -1 for a field that does
    // not exist, a null source, and a value position past the two there are.
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(source, target, 1, 0), -1);
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(source, target, 2, 0), -1);
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(nullptr, target, 0, 0), -1);
    EXPECT_EQ(FbxGeometryConversion::CopyUserDataValue(source, target, 0, 9), -1);
    // Both channels were created by hand and put into no layer here, so the test destroys them.
    FbxLayerChannel::Destroy(source);
    FbxLayerChannel::Destroy(target);
}

TEST_F(SplitByMaterialTest, FailedAllocationsLeaveNoLeak) {
    // The index -1 brings in the extra mesh for invalid materials, so its path is tried under
    // failure as well.
    FbxMesh* source = MakeBox({0, 1, -1, 1}, 2);
    auto* uvs = AddChannel<FbxUVChannel>(*source, C::kDiffuseTexture, C::kByPolygonVertex,
                                         C::kIndexToDirect, true);
    for (int i = 0; i < source->PolygonVertexCount(); ++i) {
        const FbxVec2 uv(i, 0);
        uvs->DirectArray().Append(uv.Data(), K::kVector2);
        uvs->IndexArray().AppendInt(i);
    }
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    ASSERT_GE(source->AttachDeformer(skin), 0);
    FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
    ASSERT_TRUE(skin->AttachCluster(cluster));
    // Point 1 lies between quads 0 and 1, so the split has to carry this weight into two meshes.
    EXPECT_TRUE(cluster->AppendControlPoint(1, 1.0));
    // The source is kept, so it serves as input for each round. Whether the split succeeds varies
    // from round to round, and its result is therefore not checked.
    testing::ForEachFailedAllocation([&] {
        FbxGeometryConversion conversion(manager);
        (void)conversion.SplitByMaterial(source, false);
    });
}

}  // namespace
}  // namespace rezida
