// Patches as NURBS and NURBS surfaces, U and V exchanged between NURBS and
// NURBS surfaces, node-level conversions and tessellation beside a node's
// surface through a weighted map.
#include <gtest/gtest.h>

#include <vector>

#include "conversion_test_support.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Converts small surfaces between patch, NURBS, NURBS surface and mesh, and reads orders, forms,
// knots, points and skins back from the results. The fixture methods build the sources, and a
// converter on the shared manager makes new objects from them. Exchanging U and V renumbers the
// control points, so the cluster indices of an attached skin have to be renumbered with them;
// several tests follow point 5 for this. The node tests check instead how attributes are replaced
// on nodes that share a surface, or joined by a mesh.
class SurfaceKindsTest : public testing::ConversionTest {
protected:
    FbxPatch* MakePatch(int uKind, int uCount, bool uClosed, int vKind, int vCount, bool vClosed) {
        FbxPatch* patch = FbxPatch::Create(manager, "patch");
        patch->AllocateControlPoints(uCount, uKind, vCount, vKind);
        // Steps of 3 in U and 2 in V; the tessellation test multiplies them by 2 to get its
        // expected mesh size.
        patch->StoreSteps(3, 2);
        patch->StoreClosed(uClosed, vClosed);
        for (int v = 0; v < vCount; ++v) {
            for (int u = 0; u < uCount; ++u) {
                // The formula treats u and v differently, so mixed-up directions change the
                // points. The w of 0 is deliberate input: the converted NURBS is expected to carry
                // 1.
                patch->StoreControlPoint(FbxVec4(u + 0.3 * v * v, v - 0.2 * u * u, u * v, 0.0),
                                         u + uCount * v);
            }
        }
        return patch;
    }

    // A 4 x 3 grid of orders 4 and 3, point i at (i, 0, 0), with a skin
    // whose one cluster moves point 5; null when a part cannot be attached.
    FbxNurbs* MakeSkinnedNurbs() {
        // As both directions are open, this gives 4 + 4 = 8 knots in U and 3 + 3 = 6 in V, the
        // numbers the allocation test looks for. A negative result of AttachDeformer counts as
        // failure.
        FbxNurbs* nurbs = FbxNurbs::Create(manager, "nurbs");
        nurbs->StoreOrders(4, 3);
        nurbs->AllocateControlPoints(4, FbxNurbsGridGeometry::kOpen, 3, FbxNurbsGridGeometry::kOpen);
        // The x coordinate equals the source index, so a test can tell from any converted point
        // where it came from.
        for (int i = 0; i < 12; ++i) nurbs->StoreControlPoint(FbxVec4(i, 0, 0, 1), i);
        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        EXPECT_TRUE(cluster->AppendControlPoint(5, 1.0));
        if (!skin->AttachCluster(cluster) || nurbs->AttachDeformer(skin) < 0) return nullptr;
        return nurbs;
    }

    // Copies into a vector so that one comparison covers both the length and the values.
    static std::vector<double> Knots(const double* knots, int count) {
        return std::vector<double>(knots, knots + count);
    }
};

TEST_F(SurfaceKindsTest, PatchTypesBecomeOrdersFormsAndKnots) {
    FbxGeometryConversion converter(manager);
    // Cubic Bezier, open: order 4, 0 0 0 0 1 1 1 1.
    FbxNurbs* bezier =
        converter.PatchToNurbs(MakePatch(FbxPatch::kBezier, 4, false, FbxPatch::kBezier, 7, true));
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->UOrder(), 4);
    EXPECT_EQ(bezier->UForm(), FbxNurbsGridGeometry::kOpen);
    EXPECT_EQ(Knots(bezier->UKnots(), bezier->UKnotCount()),
              (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // 7 = 3 x 2 + 1 points, closed: still open, 0 000 111 222 2.
    EXPECT_EQ(bezier->VForm(), FbxNurbsGridGeometry::kOpen);
    EXPECT_EQ(Knots(bezier->VKnots(), bezier->VKnotCount()),
              (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(bezier->ControlPointAt(5)[3], 1.0);
    // The patch was named, but its name is not carried over to the NURBS.
    EXPECT_STREQ(bezier->NameText(), "");

    // B-spline closed in U: periodic, N + 7 uniform knots; linear, open.
    FbxNurbsSurface* surface = converter.PatchToNurbsSurface(
        MakePatch(FbxPatch::kBSpline, 5, true, FbxPatch::kLinear, 3, false));
    ASSERT_NE(surface, nullptr);
    // A periodic direction of 5 points and order 4 takes 5 + 2 x 4 - 1 = 12 knots, while the open
    // linear one below takes 3 + 2 = 5.
    EXPECT_EQ(surface->UForm(), FbxNurbsGridGeometry::kPeriodic);
    EXPECT_EQ(Knots(surface->UKnots(), surface->UKnotCount()),
              (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(surface->VOrder(), 2);
    EXPECT_EQ(Knots(surface->VKnots(), surface->VKnotCount()),
              (std::vector<double>{0, 0, 1, 2, 2}));
}

TEST_F(SurfaceKindsTest, PatchesWithoutANurbsFormGiveNullAndLeaveNoObject) {
    FbxGeometryConversion converter(manager);
    struct Case {
        // The first two kinds are refused as such. The others fail on their counts: cubic Bezier
        // needs 3k + 1 points, which 5 is not, and a cubic B-spline needs at least 4. V is a valid
        // linear direction throughout.
        int kind, count;
    } cases[] = {{FbxPatch::kBezierQuadric, 5},
                 {FbxPatch::kCardinal, 4},
                 {FbxPatch::kBezier, 5},
                 {FbxPatch::kBSpline, 3}};
    for (const Case& c : cases) {
        FbxPatch* patch = MakePatch(c.kind, c.count, false, FbxPatch::kLinear, 2, false);
        // Taken after the patch exists, so an equal count afterwards shows that the refused
        // conversions left nothing behind in the manager.
        const int before = manager->SystemObjectCount();
        EXPECT_EQ(converter.PatchToNurbs(patch), nullptr) << c.kind << " " << c.count;
        EXPECT_EQ(converter.ConvertPatchToNurbsSurface(patch), nullptr);
        EXPECT_EQ(manager->SystemObjectCount(), before);
    }
}

TEST_F(SurfaceKindsTest, BSplineAndLinearPatchesAsNurbsTessellateToTheirOwnPoints) {
    FbxGeometryConversion converter(manager);
    for (const bool closed : {false, true}) {
        FbxPatch* patch = MakePatch(FbxPatch::kBSpline, 6, closed, FbxPatch::kLinear, 4, closed);
        FbxMesh* direct = converter.PatchToMesh(patch);
        FbxMesh* viaNurbs = converter.NurbsToMesh(converter.PatchToNurbs(patch));
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(viaNurbs, nullptr);
        // Equal counts require the steps and the closure to have come across with the surface, and
        // the loop below relies on them for its indices.
        ASSERT_EQ(direct->ControlPointCount(), viaNurbs->ControlPointCount());
        for (int i = 0; i < direct->ControlPointCount(); ++i) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(direct->ControlPointAt(i)[a], viaNurbs->ControlPointAt(i)[a], 1e-6)
                    << closed << " " << i;
            }
        }
    }
}

TEST_F(SurfaceKindsTest, NurbsToNurbsSurfaceExchangesUAndVWithTheSkin) {
    FbxNurbs* nurbs = MakeSkinnedNurbs();
    ASSERT_NE(nurbs, nullptr);
    auto* skin = dynamic_cast<FbxSkin*>(nurbs->Deformer(0, FbxDeformer::kSkin));
    FbxCluster* cluster = skin->Cluster(0);
    FbxGeometryConversion converter(manager);
    FbxNurbsSurface* surface = converter.NurbsToNurbsSurface(nurbs);
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(surface->NameText(), "nurbs");
    EXPECT_EQ(surface->UCount(), 3);
    EXPECT_EQ(surface->UOrder(), 3);
    // Source point 5 sits at u = 1, v = 1 of a grid 4 wide. In the exchanged grid, 3 wide, the
    // same place is 1 + 3 x 1 = 4.
    EXPECT_EQ(surface->ControlPointAt(4)[0], 5.0);
    auto* converted = dynamic_cast<FbxSkin*>(surface->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Cluster(0)->ControlPointIndices()[0], 4);  // 5 / 4 + 3 x (5 mod 4)
    // The source's cluster still names point 5, so the conversion renumbered a copy of the skin
    // and left the original alone.
    EXPECT_EQ(cluster->ControlPointIndices()[0], 5);

    FbxNurbs* same = converter.FlipNurbs(nurbs, false, false);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->UCount(), 4);
    // The two flags act separately: the grid keeps its 4 points in U, yet the cluster index is
    // rewritten from 5 to 4 as for an exchange. Callers who want a plain copy pass false for both.
    FbxNurbs* remapped = converter.FlipNurbs(nurbs, false, true);
    auto* remappedSkin = dynamic_cast<FbxSkin*>(remapped->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(remappedSkin, nullptr);
    EXPECT_EQ(remapped->UCount(), 4);
    EXPECT_EQ(remappedSkin->Cluster(0)->ControlPointIndices()[0], 4);
}

// Out of memory at any step, a conversion between the NURBS kinds gives
// null or the whole grid, never a surface short of points, knots or skin.
TEST_F(SurfaceKindsTest, AFailedAllocationGivesNoSurfaceShortOfItsGrid) {
    using Convert = FbxNurbsGridGeometry* (*)(FbxGeometryConversion&, FbxNurbs&);
    const struct {
        const char* what;
        // A plain function pointer, which the lambdas below can become because they capture
        // nothing. Their spelled-out return type is needed to turn each result into the common
        // base pointer.
        Convert convert;
        // Tells whether the result has U and V swapped against the source, and so which counts,
        // knots and point index to expect.
        bool exchanged;
    } cases[] = {
        {"flip", [](FbxGeometryConversion& c, FbxNurbs& n) -> FbxNurbsGridGeometry* {
             return c.FlipNurbs(&n, true, true);
         }, true},
        {"copy", [](FbxGeometryConversion& c, FbxNurbs& n) -> FbxNurbsGridGeometry* {
             return c.FlipNurbs(&n, false, false);
         }, false},
        {"to surface", [](FbxGeometryConversion& c, FbxNurbs& n) -> FbxNurbsGridGeometry* {
             return c.NurbsToNurbsSurface(&n);
         }, true},
        {"surface flip", [](FbxGeometryConversion& c, FbxNurbs& n) -> FbxNurbsGridGeometry* {
             // Two exchanges in a row cancel out, so the result has the source's own layout. The
             // first one may already give null and is then passed on as the outcome.
             FbxNurbsSurface* surface = c.NurbsToNurbsSurface(&n);
             return surface != nullptr ? c.FlipNurbsSurface(surface, true, true) : nullptr;
         }, false},
    };
    for (const auto& c : cases) {
        int failed = 0;
        testing::ForEachFailedAllocationOf(
            [&] {
                FbxNurbs* nurbs = MakeSkinnedNurbs();
                EXPECT_NE(nurbs, nullptr);
                return nurbs;
            },
            [&](FbxNurbs* nurbs) {
                FbxGeometryConversion converter(manager);
                return c.convert(converter, *nurbs);
            },
            [&](FbxNurbs*, FbxNurbsGridGeometry* made) {
                // Null is an accepted outcome and is just counted; anything else must pass the
                // full set of checks below.
                if (made == nullptr) {
                    ++failed;
                    return;
                }
                EXPECT_EQ(made->UCount(), c.exchanged ? 3 : 4) << c.what;
                EXPECT_EQ(made->VCount(), c.exchanged ? 4 : 3) << c.what;
                ASSERT_EQ(made->ControlPointCount(), 12) << c.what;
                EXPECT_EQ(made->UKnotCount(), c.exchanged ? 6 : 8) << c.what;
                EXPECT_EQ(made->VKnotCount(), c.exchanged ? 8 : 6) << c.what;
                // Point (u 1, v 1) is the fifth of the source either way.
                EXPECT_EQ(made->ControlPointAt(c.exchanged ? 4 : 5)[0], 5.0) << c.what;
                EXPECT_EQ(made->DeformerCount(0), 1) << c.what;
            });
        // Keeps the test from passing emptily: at least one failed allocation must have made the
        // conversion give null.
        EXPECT_GT(failed, 0) << c.what;
    }
}

TEST_F(SurfaceKindsTest, ASharedSurfaceBecomesANurbsOnEveryNode) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNurbsSurface* surface = FbxNurbsSurface::CreateIn(scene, "surface");
    surface->StoreOrders(2, 2);
    surface->AllocateControlPoints(2, FbxNurbsGridGeometry::kOpen, 2, FbxNurbsGridGeometry::kOpen);
    FbxNode* nodes[2];
    for (FbxNode*& node : nodes) {
        node = FbxNode::CreateIn(scene, "node");
        ASSERT_TRUE(scene->RootNode()->AppendChild(node));
        // The same surface object goes to both nodes, which sets up the shared case.
        ASSERT_TRUE(node->AddAttribute(surface));
    }
    ASSERT_TRUE(FbxGeometryConversion::ConvertNodeNurbsSurfaceToNurbs(*manager, *nodes[0]));
    auto* first = dynamic_cast<FbxNurbs*>(nodes[0]->NodeAttribute());
    ASSERT_NE(first, nullptr);
    // Converting through the first node also replaced the attribute of the second, with the same
    // new object and not a second copy.
    EXPECT_EQ(nodes[1]->NodeAttribute(), first);
    // The NURBS took the surface's place; it was not added beside it.
    EXPECT_EQ(nodes[0]->AttributeCount(), 1);
    // Neither node has a surface left to convert.
    EXPECT_FALSE(FbxGeometryConversion::ConvertNodeNurbsSurfaceToNurbs(*manager, *nodes[1]));
    FbxGeometryConversion converter(manager);
    // The attribute is a NURBS by now, so there is no patch to convert and the node stays as it is
    // for the next call.
    EXPECT_FALSE(converter.ConvertNodePatchToNurbs(nodes[0]));
    EXPECT_TRUE(converter.ConvertNodeNurbsToNurbsSurface(nodes[0]));
    EXPECT_NE(dynamic_cast<FbxNurbsSurface*>(nodes[1]->NodeAttribute()), nullptr);
}

TEST_F(SurfaceKindsTest, TessellatingANodeAddsAMeshLinkedThroughAWeightedMap) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxPatch* patch = MakePatch(FbxPatch::kBSpline, 4, false, FbxPatch::kBSpline, 4, false);
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
    // Set so that the check on the mesh's cluster further down can see the mode carried over.
    cluster->StoreLinkMode(1);
    // With each of the 16 control points in the cluster, no mesh vertex can end up without
    // influence.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(cluster->AppendControlPoint(i, 1.0));
    ASSERT_TRUE(skin->AttachCluster(cluster));
    ASSERT_GE(patch->AttachDeformer(skin), 0);
    FbxNode* node = FbxNode::CreateIn(scene, "node");
    ASSERT_TRUE(scene->RootNode()->AppendChild(node));
    ASSERT_TRUE(node->AddAttribute(patch));

    FbxGeometryConversion converter(manager);
    // A multiplier of 0 is refused and must add nothing: the node is expected to hold exactly the
    // patch and one mesh after the next call.
    EXPECT_FALSE(converter.TessellateNodeGeometry(node, 0));
    ASSERT_TRUE(converter.TessellateNodeGeometry(node, 2));
    ASSERT_EQ(node->AttributeCount(), 2);
    FbxMesh* mesh = FbxCastToMesh(node->AttributeAt(1));
    ASSERT_NE(mesh, nullptr);
    // Four B-spline points make one span each way, so the multiplied steps of 6 and 4 give 6 + 1
    // and 4 + 1 vertices.
    EXPECT_EQ(mesh->ControlPointCount(), 7 * 5);  // steps 3 x 2 and 2 x 2
    FbxGeometryWeightedMap* map = mesh->SourceWeightedMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->SourceGeometry(), patch);
    ASSERT_NE(map->MappingTable(), nullptr);
    auto* meshSkin = dynamic_cast<FbxSkin*>(mesh->Deformer(0, FbxDeformer::kSkin));
    ASSERT_NE(meshSkin, nullptr);
    EXPECT_EQ(meshSkin->Cluster(0)->LinkMode(), 1);
    // All 35 mesh vertices are listed, because each is a blend of control points that belong to
    // the cluster.
    EXPECT_EQ(meshSkin->Cluster(0)->ControlPointIndexCount(), 35);
    // The mesh is attached already: a second attach is refused.
    EXPECT_FALSE(converter.AttachWithWeightedMap(node, patch, mesh, nullptr, false));
}

}  // namespace
}  // namespace rezida
