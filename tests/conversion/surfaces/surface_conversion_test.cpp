// Patches, NURBS and NURBS surfaces become triangle meshes with UVs,
// normals, skins and blend shapes rebuilt for the new vertices; NURBS
// surfaces become NURBS with U and V exchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "conversion_test_support.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"

namespace rezida {
namespace {

// Runs the conversions end to end on small grids whose results can be worked out by hand. A test
// builds a patch, NURBS or NURBS surface in the fixture's manager, attaches a skin or blend shape
// where needed, converts it, and checks the counts, indices, UVs and weights of the result. The
// helpers share one numbering, point (u, v) at u + uCount * v, and the expected indices follow
// from it. Several tests also look back at the source, because a conversion must leave its points
// and deformers as they were.
class SurfaceConversionTest : public testing::ConversionTest {
protected:
    // U runs fastest: with uCount 4, point (1, 2) is stored at 1 + 4 * 2 = 9. The z term 0.1 * u *
    // v bends the grid, so the normals are not the same everywhere. Both directions take 4 steps,
    // which the vertex counts in the tests rely on; a test that needs another step count stores it
    // afterwards.
    FbxPatch* MakePatch(int uKind, int vKind, int uCount, int vCount, bool uClosed = false) {
        FbxPatch* patch = FbxPatch::Create(manager, "patch");
        patch->AllocateControlPoints(uCount, uKind, vCount, vKind);
        patch->StoreSteps(4, 4);
        patch->StoreClosed(uClosed, false);
        for (int v = 0; v < vCount; ++v) {
            for (int u = 0; u < uCount; ++u) {
                patch->StoreControlPoint(FbxVec4(u, v, 0.1 * u * v, 1.0), u + uCount * v);
            }
        }
        return patch;
    }

    // A skin of one cluster per control point column, link mode 0, raw
    // weights that do not sum to 1.
    void AddColumnSkin(FbxGeometry& geometry, int uCount, int vCount) {
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        for (int u = 0; u < uCount; ++u) {
            FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
            cluster->StoreLinkMode(0);
            // The weight depends on the column alone: 0.5 for column 0, 1.5 for column 1, up to
            // 6.5 for column 6 of a seven-column grid. A control point sits in exactly one
            // cluster, so normalizing turns its single weight into 1.
            for (int v = 0; v < vCount; ++v) EXPECT_TRUE(cluster->AppendControlPoint(u + uCount * v, 0.5 + u));
            // A failed ASSERT returns from this helper but not from the test that called it, so
            // the test would go on with a partly built skin. ASSERT also needs a function
            // returning void, which is why the helper hands nothing back.
            ASSERT_TRUE(skin->AttachCluster(cluster));
        }
        ASSERT_GE(geometry.AttachDeformer(skin), 0);
    }

    static FbxUVChannel* DiffuseUVs(FbxMesh& mesh) {
        return mesh.Layer(0)->UVChannelForTexture(FbxLayerChannel::kDiffuseTexture);
    }

    // Goes through the index array first and then into the direct array, since the UVs are stored
    // as index-to-direct. Position is the corner within the triangle, 0 to 2. The same vertex can
    // give different UVs in different polygons, which the closed-patch test depends on.
    static FbxVec2 CornerUV(FbxMesh& mesh, int polygon, int position) {
        const int index =
            mesh.PolygonVertexUVIndex(polygon, position, FbxLayerChannel::kDiffuseTexture);
        return DiffuseUVs(mesh)->DirectArray().ElementAsVec2(index);
    }
};

TEST_F(SurfaceConversionTest, AnOpenBicubicPatchGivesTheOracleGrid) {
    FbxPatch* patch = MakePatch(FbxPatch::kBSpline, FbxPatch::kBSpline, 4, 4);
    FbxGeometryConversion converter(manager);
    FbxMesh* mesh = converter.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    // Four cubic B-spline points make one open span; 4 steps across it give 5 samples, so the grid
    // is 5 x 5 = 25 vertices. Its 4 x 4 cells split into two triangles each, hence 32.
    EXPECT_EQ(mesh->ControlPointCount(), 25);
    EXPECT_EQ(mesh->PolygonCount(), 32);
    EXPECT_TRUE(mesh->AllTriangles());
    // Four UVs for each of the 16 cells, not one for each of the 96 triangle corners: the two
    // triangles of a cell share the UVs on their diagonal through the index array.
    EXPECT_EQ(DiffuseUVs(*mesh)->DirectArray().Count(), 64);
    EXPECT_EQ(DiffuseUVs(*mesh)->Mapping(), FbxLayerChannel::kByPolygonVertex);
    EXPECT_EQ(DiffuseUVs(*mesh)->Reference(), FbxLayerChannel::kIndexToDirect);
    // Vertex 0 opens the first triangle; the last vertex closes the last.
    EXPECT_EQ(mesh->PolygonVertex(0, 0), 0);
    EXPECT_EQ(CornerUV(*mesh, 0, 0)[0], 0.0);
    EXPECT_EQ(CornerUV(*mesh, 0, 0)[1], 0.0);
    EXPECT_EQ(mesh->PolygonVertex(31, 2), 24);
    EXPECT_EQ(CornerUV(*mesh, 31, 2)[0], 1.0);
    EXPECT_EQ(CornerUV(*mesh, 31, 2)[1], 1.0);
    EXPECT_EQ(mesh->ControlPoints()[7][3], 1.0);
    FbxChannelArray* normals = nullptr;
    ASSERT_TRUE(mesh->LayerZeroNormalArray(&normals));
    // One normal per vertex. Number 12 is the middle of the 5 x 5 grid (2 + 5 * 2), an interior
    // vertex with cells on all sides.
    EXPECT_EQ(normals->Count(), 25);
    EXPECT_EQ(normals->ElementAsVec4(12)[3], 1.0);
    EXPECT_EQ(mesh->DeformerCountAll(), 0);
    EXPECT_EQ(patch->ControlPointCount(), 16);  // the input is untouched
}

TEST_F(SurfaceConversionTest, AClosedDirectionJoinsItsLastColumnToTheFirstAtUOne) {
    FbxPatch* patch = MakePatch(FbxPatch::kBSpline, FbxPatch::kBSpline, 4, 4, true);
    FbxGeometryConversion converter(manager);
    FbxMesh* mesh = converter.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    // Closing U turns the one span into four, so 4 * 4 = 16 columns, with no extra end column
    // because the last cell returns to column 0. V stays open with 5 rows.
    EXPECT_EQ(mesh->ControlPointCount(), 16 * 5);
    EXPECT_EQ(mesh->PolygonCount(), 2 * 16 * 4);
    // Each row has 15 ordinary cells and then the wrapping one.
    const int wrap = 2 * 15;
    EXPECT_EQ(mesh->PolygonVertex(wrap, 0), 15);
    EXPECT_EQ(mesh->PolygonVertex(wrap, 2), 0);  // (c1, r0) of the wrapping cell
    EXPECT_EQ(CornerUV(*mesh, wrap, 0)[0], 15.0 / 16.0);
    // Vertex 0 has U 0 in the first cell but must have U 1 here. If the UV belonged to the vertex,
    // this cell would run from 15/16 back to 0 and squeeze the whole texture into one column. The
    // sixteenths are exact in binary, so plain equality is enough.
    EXPECT_EQ(CornerUV(*mesh, wrap, 2)[0], 1.0);
    EXPECT_EQ(CornerUV(*mesh, wrap, 2)[1], 0.0);
    EXPECT_EQ(CornerUV(*mesh, wrap + 1, 2)[0], 1.0);
    EXPECT_EQ(CornerUV(*mesh, wrap + 1, 2)[1], 0.25);
}

TEST_F(SurfaceConversionTest, NurbsFormsPeriodicAndClosedBothWrap) {
    FbxNurbs* nurbs = FbxNurbs::Create(manager, "nurbs");
    nurbs->StoreOrders(3, 3);
    // The two wrapping forms differ in how many knots they hold for the same 4 points and order 3,
    // so one grid covers both span counts.
    nurbs->AllocateControlPoints(4, FbxNurbsGridGeometry::kPeriodic, 4,
                                 FbxNurbsGridGeometry::kClosed);
    nurbs->StoreSteps(2, 2);
    for (int i = 0; i < 16; ++i) {
        nurbs->StoreControlPoint(FbxVec4(std::cos(i), std::sin(i), i / 4, 1.0), i);
    }
    // The loop bound comes from the object because the knot count depends on the form. Knots
    // rising by one leave no span empty, so each span contributes its 2 steps.
    for (int i = 0; i < nurbs->UKnotCount(); ++i) nurbs->UKnots()[i] = i;
    for (int i = 0; i < nurbs->VKnotCount(); ++i) nurbs->VKnots()[i] = i;
    FbxGeometryConversion converter(manager);
    FbxMesh* mesh = converter.NurbsToMesh(nurbs);
    ASSERT_NE(mesh, nullptr);
    // Periodic: 4 + 2*3 - 1 = 9 knots, 4 spans; closed: 4 + 3 + 1 = 8
    // knots, 3 spans; both wrap, so every vertex opens a cell.
    EXPECT_EQ(mesh->ControlPointCount(), 8 * 6);
    // 4 spans of 2 steps give 8 columns and 3 spans give 6 rows. With both directions wrapping
    // there are as many cells as vertices, 48, and two triangles in each.
    EXPECT_EQ(mesh->PolygonCount(), 2 * 8 * 6);
}

TEST_F(SurfaceConversionTest, ASkinInNormalizeModeBecomesTotalOneWithWeightsSummingToOne) {
    FbxPatch* patch = MakePatch(FbxPatch::kBezier, FbxPatch::kBSpline, 7, 4);
    AddColumnSkin(*patch, 7, 4);
    FbxGeometryConversion converter(manager);
    FbxMesh* mesh = converter.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    // The Bezier direction yields 6 * 4 + 1 = 25 columns from its 7 points, and the B-spline
    // direction 5 rows from its 4.
    ASSERT_EQ(mesh->ControlPointCount(), 25 * 5);
    ASSERT_EQ(mesh->DeformerCount(FbxDeformer::kSkin), 1);
    auto* skin = dynamic_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->ClusterCount(), 7);
    // Adds up each mesh vertex's weights across the clusters, since one vertex is influenced by
    // several columns. The sum is 1 because the normalized source weights are 1 and the basis
    // functions blending them also sum to 1; the raw weights would not give this.
    std::vector<double> sums(mesh->ControlPointCount(), 0.0);
    for (int c = 0; c < skin->ClusterCount(); ++c) {
        const FbxCluster* cluster = skin->Cluster(c);
        EXPECT_EQ(cluster->LinkMode(), 2);
        for (int k = 0; k < cluster->ControlPointIndexCount(); ++k) {
            sums[cluster->ControlPointIndices()[k]] += cluster->ControlPointWeights()[k];
        }
    }
    for (const double sum : sums) EXPECT_NEAR(sum, 1.0, 1e-12);
    // The source skin stays with the patch.
    EXPECT_EQ(patch->DeformerCount(FbxDeformer::kSkin), 1);
}

TEST_F(SurfaceConversionTest, EachTargetShapeIsTessellatedOnTheSameGrid) {
    FbxPatch* patch = MakePatch(FbxPatch::kBSpline, FbxPatch::kBSpline, 4, 4);
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "blend");
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "channel");
    ASSERT_GE(patch->AttachDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AttachChannel(channel));
    for (int t = 0; t < 3; ++t) {
        FbxShape* shape = FbxShape::Create(manager, "target");
        // The third target is short and is skipped.
        const int count = t == 2 ? 15 : 16;
        ASSERT_TRUE(shape->AllocateControlPoints(count));
        for (int i = 0; i < count; ++i) {
            // Targets hold whole positions, not offsets: the patch's own point raised in z by 1, 2
            // or 3.
            shape->StoreControlPoint(patch->ControlPointAt(i) + FbxVec4(0, 0, 1.0 + t, 0), i);
        }
        ASSERT_TRUE(channel->AttachTargetShape(shape, 50.0 * (t + 1)));
    }
    FbxGeometryConversion converter(manager);
    FbxMesh* mesh = converter.PatchToMesh(patch);
    ASSERT_NE(mesh, nullptr);
    FbxBlendShapeChannel* converted = mesh->BlendShapeChannelAt(0, 0);
    ASSERT_NE(converted, nullptr);
    EXPECT_STREQ(converted->NameText(), "channel");
    // The short target has 15 points against the patch's 16 and is dropped without failing the
    // conversion. The two kept targets must still line up with their full weights, 50 and 100.
    ASSERT_EQ(converted->TargetShapeCount(), 2);
    for (int t = 0; t < 2; ++t) {
        FbxShape* shape = converted->TargetShape(t);
        ASSERT_EQ(shape->ControlPointCount(), 25);
        EXPECT_EQ(converted->FullWeights()[t], 50.0 * (t + 1));
        // A B-spline reproduces the constant offset.
        for (int i = 0; i < 25; ++i) {
            EXPECT_NEAR(shape->ControlPointAt(i)[2] - mesh->ControlPointAt(i)[2], 1.0 + t, 1e-12);
        }
    }
}

TEST_F(SurfaceConversionTest, RefusedSurfacesGiveNullAndLeaveNothingBehind) {
    FbxGeometryConversion converter(manager);
    EXPECT_EQ(converter.PatchToMesh(nullptr), nullptr);
    EXPECT_EQ(converter.NurbsToMesh(nullptr), nullptr);
    EXPECT_EQ(converter.NurbsSurfaceToNurbs(nullptr), nullptr);
    struct Case {
        int uCount, uStep;
    } cases[] = {{3, 4}, {4, 0}, {4, -1}};
    for (const Case& c : cases) {
        FbxPatch* patch = MakePatch(FbxPatch::kBSpline, FbxPatch::kBSpline, c.uCount, 4);
        patch->StoreSteps(c.uStep, 4);
        // Counted after the patch is made, so a difference could only come from the conversion
        // leaving a half-built object in the manager.
        const int before = manager->SystemObjectCount();
        EXPECT_EQ(converter.PatchToMesh(patch), nullptr);
        EXPECT_EQ(manager->SystemObjectCount(), before);
    }
    // Points fewer than the grid.
    FbxPatch* shortPatch = MakePatch(FbxPatch::kBSpline, FbxPatch::kBSpline, 4, 4);
    // The call names the base class so that the point array shrinks to 15 while the patch still
    // describes a 4 x 4 grid.
    ASSERT_TRUE(shortPatch->FbxGeometryBase::ResizeControlPoints(15));
    EXPECT_EQ(converter.PatchToMesh(shortPatch), nullptr);
}

TEST_F(SurfaceConversionTest, ANurbsSurfaceExchangesUAndVUnlessItFlipsItsNormals) {
    for (const bool flip : {false, true}) {
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(manager, "surface");
        surface->StoreOrders(4, 3);
        surface->AllocateControlPoints(4, FbxNurbsGridGeometry::kOpen, 3,
                                       FbxNurbsGridGeometry::kOpen);
        surface->StoreSteps(5, 6);
        surface->StoreFlipNormals(flip);
        // x holds the point's old index, so reading x from the result tells where each point came
        // from.
        for (int i = 0; i < 12; ++i) surface->StoreControlPoint(FbxVec4(i, 0, 0, 2.0), i);
        // Clamped knots, as many as count plus order: 4 + 4 = 8 in U and 3 + 3 = 6 in V. The two
        // lengths differ, so the result's knot count shows whether the directions were exchanged.
        for (int i = 0; i < surface->UKnotCount(); ++i) surface->UKnots()[i] = i < 4 ? 0 : 1;
        for (int i = 0; i < surface->VKnotCount(); ++i) surface->VKnots()[i] = i < 3 ? 0 : 1;
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        EXPECT_TRUE(cluster->AppendControlPoint(5, 1.0));   // u = 1, v = 1
        EXPECT_TRUE(cluster->AppendControlPoint(40, 1.0));  // outside the grid: kept as it is
        ASSERT_TRUE(skin->AttachCluster(cluster));
        ASSERT_GE(surface->AttachDeformer(skin), 0);

        FbxGeometryConversion converter(manager);
        FbxNurbs* nurbs = converter.NurbsSurfaceToNurbs(surface);
        ASSERT_NE(nurbs, nullptr);
        EXPECT_STREQ(nurbs->NameText(), "surface");
        EXPECT_EQ(nurbs->UCount(), flip ? 4 : 3);
        EXPECT_EQ(nurbs->UOrder(), flip ? 4 : 3);
        EXPECT_EQ(nurbs->UStep(), flip ? 5 : 6);
        EXPECT_EQ(nurbs->UKnotCount(), flip ? 8 : 6);
        // Point (u, v) moves to (v, u): old index 5 (1, 1) stays at 1 + 3.
        EXPECT_EQ(nurbs->ControlPointAt(flip ? 1 : 3)[0], 1.0);
        // After the exchange the new U has 3 points, so index 1 is new (1, 0), which was old (0,
        // 1) at 0 + 4 * 1 = 4. A flipping surface keeps its layout and index 1 stays 1.
        EXPECT_EQ(nurbs->ControlPointAt(1)[0], flip ? 1.0 : 4.0);
        // The fourth component comes out as 1 although 2 was stored, while x is carried over
        // undivided.
        EXPECT_EQ(nurbs->ControlPointAt(0)[3], 1.0);
        auto* converted = dynamic_cast<FbxSkin*>(nurbs->Deformer(0, FbxDeformer::kSkin));
        ASSERT_NE(converted, nullptr);
        ASSERT_EQ(converted->ClusterCount(), 1);
        // The skin's indices must follow the points: old 5 is (1, 1), which lands at 1 + 3 * 1 = 4
        // once a row is 3 wide. Left at 5, the weight would pull on another point.
        EXPECT_EQ(converted->Cluster(0)->ControlPointIndices()[0], flip ? 5 : 4);
        EXPECT_EQ(converted->Cluster(0)->ControlPointIndices()[1], 40);
        // The surface keeps its own skin.
        EXPECT_EQ(cluster->ControlPointIndices()[0], 5);
    }
}

TEST_F(SurfaceConversionTest,
       SceneTriangulationTessellatesSurfacesAndTheSceneConvertsNurbsSurfaces) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    // Uses EXPECT because the lambda returns the node, and ASSERT works only where nothing is
    // returned.
    auto addNode = [&](const char* name, FbxNodeAttribute* attribute) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_TRUE(scene->RootNode()->AppendChild(node));
        EXPECT_TRUE(node->AddAttribute(attribute));
        return node;
    };
    FbxPatch* patch = FbxPatch::CreateIn(scene, "patch");
    patch->AllocateControlPoints(4, FbxPatch::kBSpline, 4, FbxPatch::kBSpline);
    patch->StoreSteps(4, 4);
    FbxNode* patchNode = addNode("patchNode", patch);

    FbxNurbsSurface* surface = FbxNurbsSurface::CreateIn(scene, "surface");
    surface->StoreOrders(2, 2);
    surface->AllocateControlPoints(2, FbxNurbsGridGeometry::kOpen, 3, FbxNurbsGridGeometry::kOpen);
    surface->StoreSteps(1, 1);
    for (int i = 0; i < surface->UKnotCount(); ++i) surface->UKnots()[i] = i;
    for (int i = 0; i < surface->VKnotCount(); ++i) surface->VKnots()[i] = i;
    for (int i = 0; i < 6; ++i) surface->StoreControlPoint(FbxVec4(i, i, 0, 1), i);
    FbxNode* surfaceNode = addNode("surfaceNode", surface);

    // The scene's own conversion reaches the conversion library's hook.
    scene->ConvertNurbsSurfaces();
    // Read again from the node, because the conversion replaces the node's attribute. The new U
    // count of 3 is the surface's V count, which shows the exchange happened.
    auto* nurbs = dynamic_cast<FbxNurbs*>(surfaceNode->NodeAttribute());
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(nurbs->UCount(), 3);

    FbxGeometryConversion converter(manager);
    EXPECT_TRUE(converter.TriangulateScene(scene, true, false));
    for (FbxNode* node : {patchNode, surfaceNode}) {
        FbxMesh* mesh = FbxCastToMesh(node->NodeAttribute());
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->AllTriangles());
        EXPECT_GT(mesh->PolygonCount(), 0);
    }
    // With order 2 and 1 step per span, the vertices match the control grid: 3 points make 2 spans
    // and 3 samples, 2 points make 1 span and 2 samples. This node has gone through both
    // conversions, surface to NURBS to mesh.
    EXPECT_EQ(FbxCastToMesh(surfaceNode->NodeAttribute())->ControlPointCount(), 2 * 3);
}

}  // namespace
}  // namespace rezida
