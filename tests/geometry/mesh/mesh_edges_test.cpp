/*
 * Checks the edges of a mesh, each kept as one polygon-vertex index: the corner where its side
 * starts, with the side running to the next corner and from the last back to the first. Edges are
 * built from the polygons, decoded from outside or stored one by one, and then found by points or
 * by corner, with or without a lookup. The tests pin down the numbering, what a refused call
 * returns and leaves behind, and how by-edge channel values follow when edges are removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;
using K = FbxValueKind;
using Corners = std::vector<std::vector<int>>;

// These are polygon-vertex indices in edge order, not control points. Ends gives the points of an
// edge.
std::vector<int> Edges(const FbxMesh& mesh) {
    std::vector<int> edges;
    for (int e = 0; e < mesh.EdgeCount(); ++e) edges.push_back(mesh.EdgeVertex(e));
    return edges;
}

// Row r runs from offsets[r] up to but not including offsets[r + 1], so there is one more offset
// than there are rows, and two equal offsets make an empty row.
std::vector<int> Row(const FbxMesh::Adjacency& rows, int r) {
    std::vector<int> items;
    for (int i = rows.offsets[r]; i < rows.offsets[r + 1]; ++i) items.push_back(rows.items[i]);
    return items;
}

std::pair<int, int> Ends(const FbxMesh& mesh, int edge) {
    std::pair<int, int> ends;
    mesh.EdgeEnds(edge, ends.first, ends.second);
    return ends;
}

class MeshEdgesTest : public testing::RegisteredTypesTest {
protected:
    // Point numbers are passed on unchecked and an empty list gives a polygon without corners,
    // which a later test relies on.
    FbxMesh* NewMesh(int points, const Corners& polygons) {
        FbxMesh* mesh = FbxMesh::Create(registered_.Manager(), "mesh");
        EXPECT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->AllocateControlPoints(points));
        for (const std::vector<int>& corners : polygons) {
            mesh->OpenPolygon(-1, -1, -1, false);
            for (int c : corners) mesh->AppendPolygonVertex(c);
        }
        return mesh;
    }

    // Two triangles sharing the side 1-2: (0, 1, 2) and (2, 1, 3).
    FbxMesh* NewPair() { return NewMesh(4, {{0, 1, 2}, {2, 1, 3}}); }
};

TEST_F(MeshEdgesTest, TheCanonicalWalkNumbersEachPairOnce) {
    FbxMesh* box = FbxMesh::MakeTestBox(registered_.Manager());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->BuildEdges());
    ASSERT_EQ(box->EdgeCount(), 12);
    const std::vector<int> edges = Edges(*box);
    EXPECT_EQ(std::vector<int>(edges.begin(), edges.begin() + 4), (std::vector<int>{0, 1, 2, 3}));

    FbxMesh* pair = NewPair();
    EXPECT_TRUE(pair->BuildEdges());
    // The corners name the points 0, 1, 2, 2, 1, 3. Corner 3 starts the side 2-1, the same pair as
    // the side 1-2 from corner 1, so it gets no edge and entry 3 is missing.
    EXPECT_EQ(Edges(*pair), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(Ends(*pair, 1), std::make_pair(1, 2));
    // Edge 2 starts at the last corner of its triangle, so its end wraps round to the first, point
    // 0.
    EXPECT_EQ(Ends(*pair, 2), std::make_pair(2, 0));
    EXPECT_EQ(Ends(*pair, 4), std::make_pair(3, 2));
    EXPECT_EQ(Ends(*pair, 5), std::make_pair(-1, -1));
    EXPECT_EQ(Ends(*pair, -1), std::make_pair(-1, -1));
    // Edge 3 has the entry 4, which lies in polygon 1.
    EXPECT_EQ(pair->EdgePolygon(3), 1);
    EXPECT_EQ(pair->EdgePolygon(5), -1);

    // A side from a point to itself is an edge like any other.
    FbxMesh* folded = NewMesh(2, {{0, 0, 1}});
    EXPECT_TRUE(folded->BuildEdges());
    // The sides are 0-0, 0-1 and 1-0. The last repeats a pair, so two edges remain.
    EXPECT_EQ(Edges(*folded), (std::vector<int>{0, 1}));
}

TEST_F(MeshEdgesTest, EdgesAreFoundByPairAndByCornerWithOrWithoutTheLookup) {
    FbxMesh* pair = NewPair();
    EXPECT_TRUE(pair->BuildEdges());
    // Starts as true so that the first search has to write false.
    bool reversed = true;
    EXPECT_EQ(pair->EdgeBetween(1, 2, reversed), 1);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(pair->EdgeBetween(2, 1, reversed), 1);
    EXPECT_TRUE(reversed);
    // Points 0 and 3 both exist, but no side joins them.
    EXPECT_EQ(pair->EdgeBetween(0, 3, reversed), -1);
    EXPECT_EQ(pair->EdgeBetween(1, 2, reversed, 1), -1);
    EXPECT_EQ(pair->EdgeBetween(1, 2, reversed, 6), -1);
    EXPECT_EQ(pair->EdgeBetween(4, 2, reversed), -1);
    EXPECT_EQ(pair->EdgeBetween(-1, 2, reversed), -1);

    // The second triangle's side 2-1 is the first triangle's edge.
    const int expected[2][3] = {{0, 1, 2}, {1, 3, 4}};
    // The first pass searches without the lookup and the second with it. Both must give the same
    // edges, because the lookup may be dropped at any time.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) pair->BuildPolygonVertexEdgeTable();
        EXPECT_EQ(pair->HasEdgeLookup(), pass == 1);
        for (int p = 0; p < 2; ++p) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(pair->EdgeAtPolygonVertex(p, k), expected[p][k])
                    << "pass " << pass << " corner " << p << "," << k;
            }
        }
        EXPECT_EQ(pair->EdgeAtPolygonVertex(1, 3), -1);
        EXPECT_EQ(pair->EdgeAtPolygonVertex(2, 0), -1);
    }
    pair->DropEdgeLookupAndTable();
    EXPECT_FALSE(pair->HasEdgeLookup());
}

// Entries decoded straight into the edge array give the edges that storing
// each one in new edges gives: an entry naming no polygon vertex is 0.
TEST_F(MeshEdgesTest, DecodedEdgeEntriesAreTheEdgesStoringEachGives) {
    // The mesh has the corners 0 to 5, so 0, 5 and 2 are kept and the other four become 0. The
    // last entry is the smallest int32, written as a difference because its digits alone do not
    // fit an int.
    const std::vector<std::int32_t> entries = {-1, 0, 5, 6, 2, 2147483647, -2147483647 - 1};
    FbxMesh* stored = NewPair();
    // Storing needs the slots to exist first. A refused entry leaves its slot as resizing made it,
    // at 0.
    EXPECT_TRUE(stored->ResizeEdges(static_cast<int>(entries.size())));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        (void)stored->StoreEdgeVertex(i, entries[i]);
    }
    FbxMesh* decoded = NewPair();
    EXPECT_TRUE(decoded->ResizeEdges(2));  // replaced whole
    // The callback gets room for as many entries as the first argument says and returns whether it
    // filled them. The entries are checked after it returns.
    ASSERT_TRUE(decoded->ReplaceEdgeEntries(static_cast<int>(entries.size()),
                                            [&entries](std::int32_t* out) {
                                                std::copy(entries.begin(), entries.end(), out);
                                                return true;
                                            }));
    EXPECT_EQ(Edges(*decoded), (std::vector<int>{0, 0, 5, 0, 2, 0, 0}));
    EXPECT_EQ(Edges(*decoded), Edges(*stored));

    // A decoder that fails, or no entries, leave no edges.
    EXPECT_FALSE(decoded->ReplaceEdgeEntries(3, [](std::int32_t*) { return false; }));
    EXPECT_EQ(decoded->EdgeCount(), 0);
    // Gives the mesh edges again, so the call with no entries has something to drop. Its callback
    // returns true, so the failure comes from the count.
    EXPECT_TRUE(decoded->ResizeEdges(2));
    EXPECT_FALSE(decoded->ReplaceEdgeEntries(0, [](std::int32_t*) { return true; }));
    EXPECT_EQ(decoded->EdgeCount(), 0);
}

TEST_F(MeshEdgesTest, EdgesAreStoredAppendedAndReopenedAtFreeSides) {
    for (bool lookup : {false, true}) {
        FbxMesh* pair = NewPair();
        EXPECT_TRUE(pair->ResizeEdges(3));
        // These are the sides of the first triangle. The sides 1-3 and 3-2 of the second, at
        // corners 4 and 5, stay free for the calls below.
        for (int e = 0; e < 3; ++e) EXPECT_TRUE(pair->StoreEdgeVertex(e, e));
        EXPECT_FALSE(pair->StoreEdgeVertex(0, 6));
        EXPECT_FALSE(pair->StoreEdgeVertex(3, 0));
        if (lookup) pair->BuildEdgeLookup();

        // The result -2 means that another edge already has this pair, here edge 1. The -1 below
        // stands for an edge number out of range, a pair that is no polygon side, and a point that
        // does not exist.
        EXPECT_EQ(pair->StoreEdge(2, 1, 2, true, -1), -2) << lookup;
        EXPECT_EQ(pair->StoreEdge(3, 1, 3, false, -1), -1) << lookup;
        EXPECT_EQ(pair->StoreEdge(0, 0, 3, false, -1), -1) << lookup;
        EXPECT_EQ(pair->StoreEdge(0, 9, 3, false, -1), -1) << lookup;
        // Appending answers -1 for a pair already taken, where StoreEdge answers -2.
        EXPECT_EQ(pair->AppendEdgeBetween(1, 2, true), -1) << lookup;
        EXPECT_EQ(pair->AppendEdgeBetween(0, 3, false), -1) << lookup;
        EXPECT_EQ(pair->EdgeCount(), 3);
        // The side 1-3 opens at the second triangle's corner 1.
        EXPECT_EQ(pair->AppendEdgeBetween(3, 1, true), 3) << lookup;
        EXPECT_EQ(pair->EdgeVertex(3), 4) << lookup;
        // Polygon 1, corner 1 is the side that has just been opened from its points, so it is no
        // longer free.
        EXPECT_EQ(pair->AppendEdgeAtPolygonVertex(1, 1), -1) << lookup;
        EXPECT_EQ(pair->AppendEdgeAtPolygonVertex(1, 2), 4) << lookup;
        EXPECT_EQ(pair->EdgeVertex(4), 5) << lookup;
        EXPECT_EQ(pair->AppendEdgeAtPolygonVertex(1, 3), -1) << lookup;
        if (lookup) {
            // The lookup was built with three edges. It must also know the side 3-2, appended
            // since as edge 4.
            EXPECT_EQ(pair->StoreEdge(0, 3, 2, true, -1), -2);
        }

        EXPECT_FALSE(pair->ReopenEdgeAt(4, 1, 2));
        EXPECT_FALSE(pair->ReopenEdgeAt(5, 1, 2));
        // Drops edge 4 and so frees the side at corner 5, which edge 3 can then move to from
        // corner 4.
        EXPECT_TRUE(pair->ResizeEdges(4));
        EXPECT_TRUE(pair->ReopenEdgeAt(3, 1, 2));
        EXPECT_EQ(pair->EdgeVertex(3), 5);
    }
}

TEST_F(MeshEdgesTest, RemovedEdgesTakeTheirByEdgeValuesAlong) {
    FbxDynArray<int> list;
    list.Append(1);
    FbxMesh* bare = NewMesh(0, {});
    EXPECT_TRUE(bare->ResizeEdges(2));
    EXPECT_EQ(bare->RemoveEdges(list), -1);  // no layer 0

    FbxMesh* pair = NewPair();
    EXPECT_TRUE(pair->BuildEdges());
    EXPECT_EQ(pair->RemoveEdges(FbxDynArray<int>()), 0);
    FbxGeometryLayer* layer = pair->Layer(0);
    layer->CreateChannelOfKind(C::kSmoothing, false);
    layer->CreateChannelOfKind(C::kVisibility, false);
    FbxSmoothingChannel* smoothing = layer->SmoothingChannel();
    // Smoothing is direct, so its values go by edge. Visibility is indexed, so its index entries
    // do. Removing an edge has to shorten the right array of each.
    smoothing->SetMapping(C::kByEdge);
    for (int v : {10, 11, 12, 13, 14}) smoothing->DirectArray().AppendInt(v);
    FbxVisibilityChannel* visibility = layer->VisibilityChannel();
    visibility->SetMapping(C::kByEdge);
    visibility->SetReference(C::kIndexToDirect);
    for (int v : {0, 1, 2, 3, 4}) visibility->IndexArray().AppendInt(v);

    // The list must rise strictly and stay within edges 0 to 4. These break that by falling,
    // repeating, running past the end and starting below zero.
    for (const std::vector<int>& bad :
         {std::vector<int>{3, 1}, std::vector<int>{1, 1}, std::vector<int>{1, 5},
          std::vector<int>{-1, 2}}) {
        FbxDynArray<int> refused;
        for (int e : bad) refused.Append(e);
        EXPECT_EQ(pair->RemoveEdges(refused), -1);
    }
    // A refused list removes nothing, not even the valid edges in it.
    EXPECT_EQ(pair->EdgeCount(), 5);
    // The list already holds 1 from above, so edges 1 and 3 go. The entries 0, 1, 2, 4, 5 become
    // 0, 2, 5, and the smoothing values 10, 12 and 14 stay.
    list.Append(3);
    EXPECT_EQ(pair->RemoveEdges(list), 2);
    EXPECT_EQ(Edges(*pair), (std::vector<int>{0, 2, 5}));
    std::vector<int> left;
    for (int i = 0; i < smoothing->DirectArray().Count(); ++i) {
        std::int32_t v = 0;
        smoothing->DirectArray().ValueAt(i, &v, K::kInteger);
        left.push_back(v);
    }
    EXPECT_EQ(left, (std::vector<int>{10, 12, 14}));
    EXPECT_EQ(visibility->IndexArray().Count(), 3);
}

TEST_F(MeshEdgesTest, EdgesAndPolygonsListEachOther) {
    FbxMesh* pair = NewPair();
    EXPECT_TRUE(pair->BuildEdges());
    FbxMesh::Adjacency edgePolygons;
    FbxMesh::Adjacency polygonEdges;
    ASSERT_TRUE(pair->EdgePolygonAdjacency(edgePolygons, polygonEdges));
    // Making the lists leaves no lookup on a mesh that had none.
    EXPECT_FALSE(pair->HasEdgeLookup());
    ASSERT_EQ(edgePolygons.offsets.Count(), 6);
    EXPECT_EQ(Row(edgePolygons, 0), std::vector<int>{0});
    EXPECT_EQ(Row(edgePolygons, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(Row(edgePolygons, 4), std::vector<int>{1});
    ASSERT_EQ(polygonEdges.offsets.Count(), 3);
    EXPECT_EQ(Row(polygonEdges, 0), (std::vector<int>{0, 1, 2}));
    // The edges of a polygon come in corner order. The shared edge 1 is named by both triangles.
    EXPECT_EQ(Row(polygonEdges, 1), (std::vector<int>{1, 3, 4}));

    // An edge repeating the pair of an earlier one has no polygons.
    EXPECT_TRUE(pair->ResizeEdges(7));
    ASSERT_TRUE(pair->StoreEdgeVertex(5, 1));
    // Entry 5 is the side of edge 4, and entry 1 above is that of edge 1, so edges 5 and 6 both
    // repeat a pair.
    ASSERT_TRUE(pair->StoreEdgeVertex(6, 5));
    ASSERT_TRUE(pair->EdgePolygonAdjacency(edgePolygons, polygonEdges));
    EXPECT_TRUE(Row(edgePolygons, 5).empty());
    EXPECT_TRUE(Row(edgePolygons, 6).empty());
    EXPECT_EQ(Row(polygonEdges, 1), (std::vector<int>{1, 3, 4}));
}

TEST_F(MeshEdgesTest, EntriesFromOutsideNeverReachMemoryTheyDoNotName) {
    // Corners naming no control point, and a polygon without corners.
    FbxMesh* mesh = NewMesh(3, {{0, 1, 7}, {-3, 2, 1}, {}});
    EXPECT_TRUE(mesh->BuildEdges());
    // The six sides join six different pairs, and each becomes an edge even where a corner names
    // no point. The polygon without corners adds none.
    EXPECT_EQ(mesh->EdgeCount(), 6);
    mesh->BuildPolygonVertexEdgeTable();
    EXPECT_TRUE(mesh->HasEdgeLookup());
    // Calls with polygons, corners, points and edges from below zero to past the end. Most results
    // are dropped, since what counts is that no call reads outside its arrays. It also changes the
    // mesh, as appending and storing may succeed for some arguments.
    const auto probe = [&] {
        for (int p = -1; p < 5; ++p) {
            for (int k = -1; k < 4; ++k) {
                (void)mesh->EdgeAtPolygonVertex(p, k);
                (void)mesh->AppendEdgeAtPolygonVertex(p, k);
            }
        }
        bool reversed = false;
        for (int a = -4; a < 9; ++a) {
            for (int b = -4; b < 9; ++b) {
                (void)mesh->EdgeBetween(a, b, reversed);
                (void)mesh->StoreEdge(0, a, b, true, -1);
            }
        }
        // The count is read again each time round and reaches one past the last edge on purpose.
        for (int e = -1; e <= mesh->EdgeCount(); ++e) {
            int start = 0;
            int end = 0;
            mesh->EdgeEnds(e, start, end);
            (void)mesh->EdgePolygon(e);
        }
    };
    probe();
    FbxMesh::Adjacency edgePolygons;
    FbxMesh::Adjacency polygonEdges;
    EXPECT_TRUE(mesh->EdgePolygonAdjacency(edgePolygons, polygonEdges));
    // The end of the third and last row is the total: six entries for six corners.
    EXPECT_EQ(polygonEdges.offsets[3], 6);

    // The lookup describes the mesh as it was: later polygons and fewer
    // control points are not read through it.
    mesh->BuildPolygonVertexEdgeTable();
    mesh->OpenPolygon(-1, -1, -1, false);
    for (int c : {2, 0, 1}) mesh->AppendPolygonVertex(c);
    ASSERT_TRUE(mesh->ResizeControlPoints(1));
    probe();
    mesh->ResetContent();
    // Resetting the mesh must drop the lookup along with the polygons it describes.
    EXPECT_FALSE(mesh->HasEdgeLookup());
    EXPECT_EQ(mesh->EdgeAtPolygonVertex(0, 0), -1);
}

// With each allocation failing in turn, building the edges of the box and
// growing its edge array either succeed whole or say they did not, leaving
// no edges and the old edges respectively.
TEST_F(MeshEdgesTest, EdgeArraysThatCannotBeHadAreReported) {
    FbxObjectManager* manager = registered_.Manager();
    struct Case {
        const char* name;
        bool (*act)(FbxMesh&);
        int whole;
        int failed;
    };
    // The numbers are the edge counts after success and after failure. A failed build loses the 12
    // edges the box already had, while a failed resize keeps them.
    const Case cases[] = {
        {"build", [](FbxMesh& box) { return box.BuildEdges(); }, 12, 0},
        {"resize", [](FbxMesh& box) { return box.ResizeEdges(4096); }, 4096, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        testing::ForEachFailedAllocationOf(
            [&] {
                FbxMesh* box = FbxMesh::MakeTestBox(manager);
                EXPECT_TRUE(box->BuildEdges());
                return box;
            },
            [&](FbxMesh* box) { return c.act(*box); },
            [&](FbxMesh* box, bool made) {
                failures += made ? 0 : 1;
                EXPECT_EQ(box->EdgeCount(), made ? c.whole : c.failed);
                box->Dispose();
            });
        // Without this the test would also pass if no allocation had been made to fail.
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
}  // namespace rezida
