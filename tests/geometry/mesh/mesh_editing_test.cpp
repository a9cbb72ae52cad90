/*
 * Checks that structural edits of a mesh keep what hangs on its points, corners and edges in step:
 * removing polygons, splitting shared control points and merging coincident ones. Small
 * hand-listed meshes allow exact index lists to be compared, while NewBox supplies six quads with
 * skin, shapes, normals and UVs for the split and merge tests. Stored values are mostly numbered
 * after the element they start on, so a later read shows where each one went. Merging takes the
 * map that FindCoincidentControlPoints fills, so that search has to come first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/mesh/mesh_fixture.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using testing::Near4;
using testing::P;

// Gives a different vector for each number, so a value found after an edit names its origin:
// Marker(3) is (3, -3, 6, 1).
FbxVec4 Marker(int i) { return FbxVec4(i, -i, 2 * i, 1.0); }

class MeshEditingTest : public testing::MeshTest {
protected:
    // Two triangles sharing the side between points 1 and 2. Their polygon vertices 0 to 5 hold
    // points 0, 1, 2, 2, 1, 3, so the shared side runs from vertex 1 in the first triangle and,
    // the other way, from vertex 3 in the second.
    FbxMesh* NewPair() {
        return NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)}, {{0, 1, 2}, {2, 1, 3}});
    }

    // Cluster pairs as (point, weight) lists.
    static std::vector<std::pair<int, double>> Pairs(const FbxCluster& cluster) {
        std::vector<std::pair<int, double>> pairs;
        for (int i = 0; i < cluster.ControlPointIndexCount(); ++i) {
            pairs.emplace_back(cluster.ControlPointIndices()[i], cluster.ControlPointWeights()[i]);
        }
        return pairs;
    }

    // The box with points at distinct places, a skin weighing points 0 and
    // 3, a full target shape and a sparse one, distinct normals per polygon
    // vertex and a UV channel by polygon vertex; edges built.
    struct Box {
        FbxMesh* mesh;
        FbxCluster* cluster;
        // Holds one value per mesh point and no index list, so it has to grow and shrink with the
        // mesh.
        FbxShape* full;
        // Holds values just for the mesh points named in its index list, so an edit has to change
        // the list and the values together.
        FbxShape* sparse;
    };
    Box NewBox() {
        FbxObjectManager* manager = registered_.Manager();
        Box box{};
        box.mesh = FbxMesh::MakeTestBox(manager);
        // The helper returns a value, and gtest's ASSERT macros need a void function, so its
        // checks are EXPECT and a failure doesn't stop the set-up.
        EXPECT_NE(box.mesh, nullptr);
        // No two points may share a position here: the merge test finds its groups by position and
        // has to get back exactly these eight. Point 3, for example, lies at (3, 1, 0).
        for (int i = 0; i < 8; ++i) box.mesh->StoreControlPoint(P(i, i % 2, 0), i);
        EXPECT_TRUE(box.mesh->BuildEdges());

        FbxSkin* skin = FbxSkin::Create(manager, "skin");
        box.cluster = FbxCluster::Create(manager, "cluster");
        EXPECT_TRUE(box.cluster->AppendControlPoint(0, 1.0));
        EXPECT_TRUE(box.cluster->AppendControlPoint(3, 0.5));
        EXPECT_TRUE(skin->AttachCluster(box.cluster));
        EXPECT_EQ(box.mesh->AttachDeformer(skin), 0);

        FbxBlendShape* blend = FbxBlendShape::Create(manager, "blend");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(manager, "channel");
        box.full = FbxShape::Create(manager, "full");
        box.sparse = FbxShape::Create(manager, "sparse");
        EXPECT_TRUE(box.full->AllocateControlPoints(8));
        for (int i = 0; i < 8; ++i) box.full->StoreControlPoint(Marker(i), i);
        // Value slot 0 belongs to mesh point 1, as the index appended next says. The marker 50 is
        // outside the full shape's 0 to 7, so the two shapes can't be confused.
        box.sparse->StoreControlPoint(Marker(50), 0);
        box.sparse->AppendControlPointIndex(1);
        EXPECT_TRUE(channel->AttachTargetShape(box.full, 100.0));
        EXPECT_TRUE(channel->AttachTargetShape(box.sparse, 100.0));
        EXPECT_TRUE(blend->AttachChannel(channel));
        EXPECT_EQ(box.mesh->AttachDeformer(blend), 1);

        // Six quads of four corners make 24 polygon vertices, each with a normal of its own.
        box.mesh->PrepareNormals(24, C::kByPolygonVertex);
        FbxNormalChannel* normals = box.mesh->Layer(0)->NormalChannel();
        for (int v = 0; v < 24; ++v) normals->DirectArray().StoreVec4At(v, Marker(v));
        box.mesh->PrepareUVChannel(C::kByPolygonVertex, C::kDiffuseTexture);
        for (int v = 0; v < 24; ++v) {
            // The first UV component repeats the polygon vertex number, and the index appended
            // below points corner v at value v.
            box.mesh->AppendUV(FbxVec2(v, 0.25), C::kDiffuseTexture);
            box.mesh->Layer(0)->UVChannelForTexture(C::kDiffuseTexture)->IndexArray().AppendInt(v);
        }
        return box;
    }
};

TEST_F(MeshEditingTest, RemovingAPolygonRehomesItsEdgesAndDropsItsValues) {
    FbxMesh* pair = NewPair();
    EXPECT_TRUE(pair->BuildEdges());
    // An edge is stored as the polygon vertex it opens at. Vertex 3 is absent because its side, 2
    // to 1, is already edge 1.
    ASSERT_EQ(Edges(*pair), (std::vector<int>{0, 1, 2, 4, 5}));
    FbxGeometryLayer* layer = pair->Layer(0);
    pair->PrepareMaterialIndices(C::kByPolygon);
    layer->MaterialChannel()->IndexArray().StoreIntAt(0, 4);
    layer->MaterialChannel()->IndexArray().StoreIntAt(1, 7);
    FbxSmoothingChannel* smoothing = C::CreateSmoothing(pair, "");
    layer->SetSmoothingChannel(smoothing);
    smoothing->SetMapping(C::kByEdge);
    // One value per edge, all different, so the survivors can be told apart after the removal.
    for (int value : {10, 11, 12, 13, 14}) smoothing->DirectArray().AppendInt(value);
    FbxHoleChannel* holes = C::CreateHole(pair, "");
    layer->SetHoleChannel(holes);
    holes->SetMapping(C::kByPolygon);
    EXPECT_TRUE(holes->DirectArray().Resize(2));
    // Only the polygon about to go is marked as a hole, so the false read at the end shows that
    // the entry left was polygon 1's.
    holes->DirectArray().StoreBoolAt(0, true);
    ASSERT_TRUE(pair->GenerateNormals(true, false, false));

    // Indexes outside the polygons give -1. A successful removal returns the index it was given.
    EXPECT_EQ(pair->RemovePolygon(2), -1);
    EXPECT_EQ(pair->RemovePolygon(-1), -1);
    EXPECT_EQ(pair->RemovePolygon(0), 0);
    EXPECT_EQ(pair->PolygonCount(), 1);
    EXPECT_EQ(Corners(*pair), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(pair->PolygonFirstVertex(0), 0);
    // The shared side's edge now opens at the remaining triangle's first
    // vertex; the removed triangle's other two edges are gone.
    EXPECT_EQ(Edges(*pair), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Ints(layer->MaterialChannel()->IndexArray()), (std::vector<int>{7}));
    // Edges 0 and 2 belonged to the removed triangle alone and take 10 and 12 with them. Edge 1
    // moves from vertex 1 to vertex 3, and with three vertices gone the edges 3, 4, 5 become 0, 1,
    // 2.
    EXPECT_EQ(Ints(smoothing->DirectArray()), (std::vector<int>{11, 13, 14}));
    EXPECT_EQ(Vec4s(layer->NormalChannel()).size(), 3u);
    ASSERT_EQ(holes->DirectArray().Count(), 1);
    bool hole = true;
    EXPECT_TRUE(holes->DirectArray().ValueAt(0, &hole, FbxValueKind::kBool));
    EXPECT_FALSE(hole);
}

// A single direct material for the whole mesh has no entry per polygon to delete. The removal
// therefore turns the channel into an indexed one, whose single index 0 still refers to the one
// direct value.
TEST_F(MeshEditingTest, DirectMaterialsBecomeIndexedBeforeAPolygonGoes) {
    FbxMesh* pair = NewPair();
    FbxGeometryLayer* layer = pair->Layer(0);
    FbxMaterialChannel* materials = C::CreateMaterial(pair, "");
    layer->SetMaterialChannel(materials);
    materials->SetMapping(C::kAllSame);
    materials->SetReference(C::kDirect);
    // The reference array takes the address of a pointer. The mesh's own address serves as the
    // value, since the test counts entries and doesn't read it back.
    const void* material = pair;
    materials->DirectArray().Append(&material, FbxValueKind::kReference);
    ASSERT_EQ(pair->RemovePolygon(1), 1);
    EXPECT_EQ(materials->Reference(), C::kIndexToDirect);
    EXPECT_EQ(Ints(materials->IndexArray()), (std::vector<int>{0}));
    EXPECT_EQ(materials->DirectArray().Count(), 1);
}

// The repeat need not be between neighbours: polygon 0 has point 1 twice in a row, while polygon 2
// comes back to point 3 after another point.
TEST_F(MeshEditingTest, BadPolygonsUseAPointTwice) {
    FbxMesh* mesh = NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)},
                            {{0, 1, 1, 2}, {0, 1, 2}, {3, 2, 3}});
    EXPECT_TRUE(mesh->HasBadPolygons());
    FbxDynArray<int> bad;
    EXPECT_TRUE(mesh->FindBadPolygons(bad, false));
    ASSERT_EQ(bad.Count(), 2);
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[1], 2);
    // Returns how many polygons went. Removing 0 and 2 leaves the middle triangle alone, and a
    // second call finds nothing to do.
    EXPECT_EQ(mesh->RemoveBadPolygons(), 2);
    EXPECT_EQ(Corners(*mesh), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(mesh->HasBadPolygons());
    EXPECT_EQ(mesh->RemoveBadPolygons(), 0);
}

TEST_F(MeshEditingTest, CoincidentPointsMapToTheFirstWithinReach) {
    struct Case {
        double second;
        std::vector<int> map;
        bool coincide;
    };
    // A distance of 0.00005 joins the second point to point 0, while 0.0001 is already too far.
    // Each map entry is the point to use instead, a point's own index if it stays, so {0, 0, 2}
    // moves only point 1. The result tells whether any point was joined.
    for (const Case& c : {Case{0.00005, {0, 0, 2}, true}, Case{0.0001, {0, 1, 2}, false}}) {
        FbxMesh* mesh = NewMesh({P(0, 0, 0), P(c.second, 0, 0), P(1, 0, 0)}, {});
        FbxDynArray<int> map;
        EXPECT_EQ(mesh->FindCoincidentControlPoints(map), c.coincide);
        EXPECT_EQ(std::vector<int>(map.begin(), map.end()), c.map);
    }
    FbxDynArray<int> map;
    EXPECT_FALSE(NewMesh({}, {})->FindCoincidentControlPoints(map));
}

TEST_F(MeshEditingTest, SplittingTheBoxGivesEveryCornerItsPointAndCarriesSkinAndShapes) {
    Box box = NewBox();
    FbxMesh* mesh = box.mesh;
    FbxSmoothingChannel* smoothing = C::CreateSmoothing(mesh, "");
    mesh->Layer(0)->SetSmoothingChannel(smoothing);
    // Taken before the split, as it is the only record of which point each corner used.
    const std::vector<int> before = Corners(*mesh);

    ASSERT_TRUE(mesh->SplitControlPoints(C::kDiffuseTexture));
    EXPECT_EQ(mesh->ControlPointCount(), 24);
    const std::vector<int> after = Corners(*mesh);
    // Marks points already used by a corner. With 24 corners, 24 points and no repeat, the corners
    // and points match one to one.
    std::vector<bool> seen(24, false);
    for (int v = 0; v < 24; ++v) {
        ASSERT_GE(after[v], 0);
        ASSERT_LT(after[v], 24);
        EXPECT_FALSE(seen[after[v]]);
        seen[after[v]] = true;
        EXPECT_TRUE(Near4(mesh->ControlPointAt(after[v]), mesh->ControlPointAt(before[v])));
        EXPECT_TRUE(Near4(box.full->ControlPointAt(after[v]), Marker(before[v])));
    }
    // Once no two quads share a point, no side is shared either, so the twelve edges become four
    // for each of six quads.
    EXPECT_EQ(mesh->EdgeCount(), 24);
    EXPECT_EQ(mesh->Layer(0)->SmoothingChannel(), nullptr);

    FbxNormalChannel* normals = mesh->Layer(0)->NormalChannel();
    EXPECT_EQ(normals->Mapping(), C::kByControlPoint);
    FbxUVChannel* uvs = mesh->Layer(0)->UVChannelForTexture(C::kDiffuseTexture);
    EXPECT_EQ(uvs->Mapping(), C::kByControlPoint);
    EXPECT_EQ(uvs->Reference(), C::kDirect);
    for (int v = 0; v < 24; ++v) {
        // The value of corner v has to sit at the point that corner now uses, which need not be
        // number v.
        EXPECT_TRUE(Near4(normals->DirectArray().ElementAsVec4(after[v]), Marker(v)));
        EXPECT_EQ(uvs->DirectArray().ElementAsVec2(after[v])[0], v);
    }

    // Points 0 and 3 each serve three quads: two new points apiece, each
    // with its origin's weight.
    const auto pairs = Pairs(*box.cluster);
    // The two original pairs stay in front. Two copies of point 0 follow at places 2 and 3, then
    // two of point 3 at places 4 and 5.
    ASSERT_EQ(pairs.size(), 6u);
    for (size_t i = 2; i < pairs.size(); ++i) {
        const int origin = i < 4 ? 0 : 3;
        // The origin can be read after the split because points 0 and 3 keep their index and
        // position.
        EXPECT_TRUE(Near4(mesh->ControlPointAt(pairs[i].first), mesh->ControlPointAt(origin)));
        EXPECT_EQ(pairs[i].second, origin == 0 ? 1.0 : 0.5);
    }
    // The sparse shape's point 1 serves three corners as well.
    ASSERT_EQ(box.sparse->ControlPointIndexCount(), 3);
    EXPECT_EQ(box.sparse->ControlPointCount(), 3);
    EXPECT_TRUE(Near4(box.sparse->ControlPointAt(2), Marker(50)));
    EXPECT_TRUE(Near4(mesh->ControlPointAt(box.sparse->ControlPointIndices()[2]), P(1, 1, 0)));
}

TEST_F(MeshEditingTest, MergingCoincidentPointsUndoesTheSplit) {
    Box box = NewBox();
    FbxMesh* mesh = box.mesh;
    const std::vector<int> before = Corners(*mesh);
    ASSERT_TRUE(mesh->SplitControlPoints(C::kDiffuseTexture));
    FbxDynArray<int> map;
    ASSERT_TRUE(mesh->FindCoincidentControlPoints(map));

    // Maps that don't fit are ignored as a whole: one with a single entry for 24 points, then one
    // whose entry 5 names point 30, past the last point.
    FbxDynArray<int> shortMap;
    ASSERT_TRUE(shortMap.Append(0));
    mesh->MergeControlPoints(shortMap);
    map[5] = 30;
    mesh->MergeControlPoints(map);
    EXPECT_EQ(mesh->ControlPointCount(), 24);
    // Entry 5 was overwritten above, so the map is built afresh before the merge that counts.
    ASSERT_TRUE(mesh->FindCoincidentControlPoints(map));

    mesh->MergeControlPoints(map);
    EXPECT_EQ(mesh->ControlPointCount(), 8);
    EXPECT_EQ(Corners(*mesh), before);
    EXPECT_EQ(mesh->EdgeCount(), 12);
    FbxNormalChannel* normals = mesh->Layer(0)->NormalChannel();
    // Corners meeting at a point have different normals, which one value per point couldn't hold,
    // so the channel goes back to one value per polygon vertex.
    EXPECT_EQ(normals->Mapping(), C::kByPolygonVertex);
    for (int v = 0; v < 24; ++v) {
        EXPECT_TRUE(Near4(normals->DirectArray().ElementAsVec4(v), Marker(v)));
    }
    // The copies fold back into their origin's pair without adding weights up: point 0 ends at
    // 1.0, not 3.0.
    EXPECT_EQ(Pairs(*box.cluster), (std::vector<std::pair<int, double>>{{0, 1.0}, {3, 0.5}}));
    EXPECT_EQ(box.full->ControlPointCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near4(box.full->ControlPointAt(i), Marker(i)));
    ASSERT_EQ(box.sparse->ControlPointIndexCount(), 1);
    EXPECT_EQ(box.sparse->ControlPointIndices()[0], 1);
    EXPECT_EQ(box.sparse->ControlPointCount(), 1);
}

TEST_F(MeshEditingTest, SelfChecksRunOnTheBox) {
    for (int routine = 0; routine < 5; ++routine) {
        EXPECT_TRUE(FbxMesh::ExerciseTestBox(registered_.Manager(), routine));
    }
    EXPECT_FALSE(FbxMesh::ExerciseTestBox(nullptr, 0));
}

// Every allocation of generating frames and of splitting, merging and
// removing may fail: the mesh stays whole and nothing leaks.
TEST_F(MeshEditingTest, EditsSurviveEveryFailedAllocation) {
    FbxObjectManager* manager = registered_.Manager();
    testing::ForEachFailedAllocation([manager] {
        FbxMesh* mesh = FbxMesh::MakeTestBox(manager);
        if (mesh == nullptr) return;
        // The bits of i place the points at the corners of a unit cube, such as point 5 at (1, 0,
        // 1).
        for (int i = 0; i < 8; ++i) mesh->StoreControlPoint(P(i % 2, i / 2 % 2, i / 4), i);
        // Built whole, or not at all.
        if (!mesh->BuildEdges()) {
            EXPECT_EQ(mesh->EdgeCount(), 0);
        }
        (void)mesh->GenerateNormals(true, false, false);
        mesh->PrepareUVChannel(C::kByPolygonVertex, C::kDiffuseTexture);
        for (int v = 0; v < 24; ++v) {
            mesh->AppendUV(FbxVec2(v % 3, v % 5), C::kDiffuseTexture);
            (void)mesh->StorePolygonVertexUVIndex(v / 4, v % 4, v, C::kDiffuseTexture);
        }
        (void)mesh->GenerateAllTangents(true);
        (void)mesh->SplitControlPoints(C::kDiffuseTexture);
        FbxDynArray<int> map;
        (void)mesh->FindCoincidentControlPoints(map);
        // Earlier steps may have failed and left the map empty or the mesh unsplit, so the merge
        // has to cope with whatever it gets.
        mesh->MergeControlPoints(map);
        (void)mesh->RemovePolygon(0);
        // Polygon sizes have to add up to the stored vertex count, whichever step failed.
        int corners = 0;
        for (int p = 0; p < mesh->PolygonCount(); ++p) corners += mesh->PolygonSize(p);
        EXPECT_EQ(corners, mesh->PolygonVertexCount());
        // Each run makes its own mesh, so it has to be given back before the run ends.
        mesh->Dispose(false);
    });
}

TEST_F(MeshEditingTest, CornersOutsideThePointsAreLeftAlone) {
    FbxMesh* mesh =
        NewMesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}, {2, 1, 8}, {0, -5, 1}});
    EXPECT_TRUE(mesh->BuildEdges());
    EXPECT_TRUE(mesh->ResizeEdges(mesh->EdgeCount() + 1));
    // Adds a second edge opening at polygon vertex 0, so the edits also meet a duplicate in the
    // edge list.
    ASSERT_TRUE(mesh->StoreEdgeVertex(mesh->EdgeCount() - 1, 0));
    ASSERT_TRUE(mesh->SplitControlPoints(C::kDiffuseTexture));
    const std::vector<int> corners = Corners(*mesh);
    // Polygon vertices 5 and 7 hold the indexes 8 and -5, which name no point. The split has to
    // pass over them without changing them.
    EXPECT_EQ(corners[5], 8);
    EXPECT_EQ(corners[7], -5);
    FbxDynArray<int> map;
    (void)mesh->FindCoincidentControlPoints(map);
    mesh->MergeControlPoints(map);
    EXPECT_EQ(mesh->ControlPointCount(), 3);
    EXPECT_EQ(mesh->RemovePolygon(1), 1);
    // Later polygons move down after a removal, so the second call with index 1 takes what began
    // as polygon 2.
    EXPECT_EQ(mesh->RemovePolygon(1), 1);
    EXPECT_EQ(Corners(*mesh), (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace rezida
