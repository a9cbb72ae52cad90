/*
 * Tests the links between the vertices, half-edges and faces of the mesh, first on small meshes
 * with known answers, then with random edits and forced allocation failures. HalfEdges, Corners
 * and Outgoing turn links into lists that can be compared, and Fingerprint turns a whole mesh into
 * numbers. After edits, CheckMeshInvariants tells whether the links still agree with one another.
 * For an edit that is refused or fails, the fingerprints from before and after it are compared as
 * well.
 */
#include "conversion/triangulator/half_edge_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <map>
#include <random>
#include <vector>

#include "mesh_invariants.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CheckMeshInvariants;
using testing::CountingHooks;
using Vertex = FbxHalfEdgeVertex;

// Every half-edge, in the order the mesh visits them.
std::vector<FbxHalfEdge*> HalfEdges(const FbxHalfEdgeMesh& mesh) {
    // The list holds its own copy of the pointers, so a caller can try edits while walking it, as
    // long as no edit removes a half-edge still to come.
    std::vector<FbxHalfEdge*> all;
    mesh.ForEachHalfEdge([&](FbxHalfEdge* h) { all.push_back(h); });
    return all;
}

// The whole link structure by list positions, so that two meshes (or one
// mesh before and after a refused operation) can be compared.
std::vector<long> Fingerprint(const FbxHalfEdgeMesh& mesh) {
    // One counter numbers the vertices, then the faces, then the half-edges, so a position names a
    // single record whatever its kind. With four vertices and two triangles, the vertices get 0 to
    // 3, the faces 4 and 5, and the half-edges 6 to 11.
    std::map<const void*, long> position;
    long i = 0;
    for (const Vertex* v = mesh.FirstVertex(); v != nullptr; v = v->next) position[v] = i++;
    for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
        position[f] = i++;
    }
    mesh.ForEachHalfEdge([&](const FbxHalfEdge* h) { position[h] = i++; });
    // A null link becomes -1, which no record has. A link to a record outside the mesh's own lists
    // makes position.at throw, so it cannot pass unseen.
    auto at = [&](const void* p) { return p == nullptr ? -1L : position.at(p); };
    std::vector<long> print;
    for (const Vertex* v = mesh.FirstVertex(); v != nullptr; v = v->next) {
        print.push_back(at(v->firstHalfEdge));
        // Of the point only x is taken, cut to whole thousandths: 1.5 gives 1500. The print covers
        // neither y and z nor the marks of the faces.
        print.push_back(static_cast<long>(v->point.x * 1000));
    }
    for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
        print.push_back(at(f->firstHalfEdge));
    }
    for (const FbxHalfEdge* h : HalfEdges(mesh)) {
        for (const void* link : {static_cast<const void*>(h->origin),
                                 static_cast<const void*>(h->next),
                                 static_cast<const void*>(h->twin),
                                 static_cast<const void*>(h->face)}) {
            print.push_back(at(link));
        }
    }
    return print;
}

// The corners (0, 0), (2, 0), (2, 2), (0, 2) of a square.
struct Square {
    Vertex* a;
    Vertex* b;
    Vertex* c;
    Vertex* d;
};
Square AddSquare(FbxHalfEdgeMesh& mesh) {
    return {mesh.AddVertex({0, 0, 0}), mesh.AddVertex({2, 0, 0}), mesh.AddVertex({2, 2, 0}),
            mesh.AddVertex({0, 2, 0})};
}

// Follows next from the face's first half-edge until it comes round again, so the list starts at
// that half-edge's origin and the tests also check which half-edge is first. The face must have a
// first half-edge and a closed ring, or the loop does not end.
std::vector<const Vertex*> Corners(const FbxHalfEdgeFace* face) {
    std::vector<const Vertex*> corners;
    const FbxHalfEdge* h = face->firstHalfEdge;
    do {
        corners.push_back(h->origin);
        h = h->next;
    } while (h != face->firstHalfEdge);
    return corners;
}

// Keeps the iterator's order, which the tests compare. The walk is over before the caller edits
// anything, so no iterator is in use while links change.
std::vector<FbxHalfEdge*> Outgoing(const Vertex* v) {
    std::vector<FbxHalfEdge*> out;
    for (FbxHalfEdgeMesh::OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
        out.push_back(it.Current());
    }
    return out;
}

TEST(HalfEdgeMeshTest, TrianglesAreAppendedAndPairedWithTheirNeighbours) {
    FbxHalfEdgeMesh mesh;
    Vertex* a = mesh.AddVertex({0, 0, 0});
    Vertex* b = mesh.AddVertex({1, 0, 0});
    Vertex* c = mesh.AddVertex({0, 1, 0});
    Vertex* d = mesh.AddVertex({1, -1, 0});
    // The two triangles run along their common edge in opposite directions, the first from a to b
    // and the second from b to a, and so their half-edges there become twins.
    FbxHalfEdgeFace* first = mesh.MakeTriangle(a, b, c);
    FbxHalfEdgeFace* second = mesh.MakeTriangle(b, a, d);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(mesh.FirstFace(), first);
    EXPECT_EQ(mesh.LastFace(), second);
    EXPECT_EQ(Corners(first), (std::vector<const Vertex*>{a, b, c}));
    EXPECT_EQ(first->firstHalfEdge, HalfEdges(mesh).front());
    EXPECT_EQ(a->firstHalfEdge, first->firstHalfEdge);
    // The second triangle runs b, a, d, so the one half-edge that leaves d goes to b.
    EXPECT_EQ(d->firstHalfEdge->next->origin, b);
    EXPECT_EQ(first->firstHalfEdge->twin, second->firstHalfEdge);
    EXPECT_EQ(FbxHalfEdgeMesh::FindHalfEdge(a, b), first->firstHalfEdge);
    EXPECT_EQ(FbxHalfEdgeMesh::FindHalfEdge(c, d), nullptr);
    // The four outer edges have one half-edge each and the shared edge has two: 4 + 2 = 6.
    EXPECT_EQ(mesh.HalfEdgeCount(), 6);
}

TEST(HalfEdgeMeshTest, FanSplitOfATriangle) {
    FbxHalfEdgeMesh mesh;
    Vertex* a = mesh.AddVertex({0, 0, 0});
    Vertex* b = mesh.AddVertex({4, 0, 0});
    Vertex* c = mesh.AddVertex({0, 4, 0});
    FbxHalfEdgeFace* face = mesh.MakeTriangle(a, b, c);
    // The three old half-edges are noted before the split, because the checks below expect these
    // same records to open the three new triangles.
    FbxHalfEdge* ab = face->firstHalfEdge;
    FbxHalfEdge* bc = ab->next;
    FbxHalfEdge* ca = bc->next;
    Vertex* v = mesh.SplitFaceAtNewVertex(face, {1, 1, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(mesh.FaceCount(), 3);
    // The three old half-edges stay, and each of the three edges to the new vertex adds two: 3 + 6
    // = 9.
    EXPECT_EQ(mesh.HalfEdgeCount(), 9);
    // The face keeps the first triangle; each triangle starts with its old
    // edge; the new faces follow in ring order.
    const FbxHalfEdgeFace* f1 = face->next;
    const FbxHalfEdgeFace* f2 = f1->next;
    EXPECT_EQ(face->firstHalfEdge, ab);
    EXPECT_EQ(f1->firstHalfEdge, bc);
    EXPECT_EQ(f2->firstHalfEdge, ca);
    EXPECT_EQ(Corners(face), (std::vector<const Vertex*>{a, b, v}));
    EXPECT_EQ(Corners(f2), (std::vector<const Vertex*>{c, a, v}));
    // v leaves first towards the origin of the face's first half-edge, and
    // its half-edges turn counter-clockwise.
    const std::vector<FbxHalfEdge*> out = Outgoing(v);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(FbxHalfEdgeMesh::End(out[0]), a);
    EXPECT_EQ(FbxHalfEdgeMesh::End(out[1]), b);
    EXPECT_EQ(FbxHalfEdgeMesh::End(out[2]), c);
    EXPECT_EQ(FbxHalfEdgeMesh::Degree(v), 3);
    EXPECT_FALSE(FbxHalfEdgeMesh::IsOnBorder(v));
    EXPECT_TRUE(FbxHalfEdgeMesh::IsOnBorder(a));
    // The face is now a, b, v, so the x of its centroid is (0 + 4 + 1) / 3.
    EXPECT_NEAR(FbxHalfEdgeMesh::FaceCentroid(face).x, 5.0 / 3.0, 1e-15);
}

TEST(HalfEdgeMeshTest, IteratorAroundABorderVertexGivesBothSidesOnce) {
    FbxHalfEdgeMesh mesh;
    Vertex* v = mesh.AddVertex({0, 0, 0});
    Vertex* a = mesh.AddVertex({1, 0, 0});
    Vertex* b = mesh.AddVertex({1, 1, 0});
    Vertex* c = mesh.AddVertex({0, 1, 0});
    Vertex* d = mesh.AddVertex({-1, 1, 0});
    Vertex* e = mesh.AddVertex({-1, 0, 0});
    mesh.MakeTriangle(v, b, c);  // v's first half-edge: v to b, in the middle
    mesh.MakeTriangle(v, a, b);
    mesh.MakeTriangle(v, c, d);
    mesh.MakeTriangle(v, d, e);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    // Forward from v to b until the border past d, then backward from the
    // first one to the other border.
    std::vector<const Vertex*> ends;
    for (FbxHalfEdge* h : Outgoing(v)) ends.push_back(FbxHalfEdgeMesh::End(h));
    // The neighbour e is not in the list: the last triangle runs v, d, e, so their edge has only
    // the half-edge from e to v. That is why the degree is 4 although v has five neighbours.
    EXPECT_EQ(ends, (std::vector<const Vertex*>{b, c, d, a}));
    EXPECT_EQ(FbxHalfEdgeMesh::Degree(v), 4);
    EXPECT_TRUE(FbxHalfEdgeMesh::IsOnBorder(v));
    // Looking by corner still finds e, since it goes by the faces around v and not by the ends of
    // the half-edges leaving it.
    EXPECT_EQ(FbxHalfEdgeMesh::FaceAroundWithCorner(v, e), mesh.LastFace());
    EXPECT_EQ(FbxHalfEdgeMesh::FindFaceHalfEdgeEndingAt(mesh.FirstFace(), v)->origin, c);
}

TEST(HalfEdgeMeshTest, FlippingTwiceGivesBackTheTrianglesInTheOtherRecords) {
    FbxHalfEdgeMesh mesh;
    const Square square = AddSquare(mesh);
    Vertex* a = square.a;
    Vertex* b = square.c;
    Vertex* c = square.d;
    Vertex* d = square.b;
    FbxHalfEdgeFace* f1 = mesh.MakeTriangle(a, b, c);
    FbxHalfEdgeFace* f2 = mesh.MakeTriangle(b, a, d);
    // p lies on the diagonal. Each flip turns it a quarter clockwise: it runs a to b, then c to d,
    // then b to a. f1 remains the face of p and f2 that of its twin, so after two flips the old
    // triangles are back but have changed places in the two records.
    FbxHalfEdge* p = f1->firstHalfEdge;
    ASSERT_TRUE(mesh.FlipEdge(p));
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(Corners(f1), (std::vector<const Vertex*>{c, d, b}));
    EXPECT_EQ(Corners(f2), (std::vector<const Vertex*>{d, c, a}));
    // After the flip p and its twin no longer leave a and b, so these two vertices need first
    // half-edges that still start at them: b to c and a to d.
    EXPECT_EQ(b->firstHalfEdge->next->origin, c);
    EXPECT_EQ(a->firstHalfEdge->next->origin, d);
    EXPECT_EQ(c->firstHalfEdge, p);
    EXPECT_EQ(d->firstHalfEdge, p->twin);
    ASSERT_TRUE(mesh.FlipEdge(p));
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(Corners(f1), (std::vector<const Vertex*>{b, a, d}));
    EXPECT_EQ(Corners(f2), (std::vector<const Vertex*>{a, b, c}));
    EXPECT_EQ(p->origin, b);
}

TEST(HalfEdgeMeshTest, RefusedEditsChangeNothing) {
    FbxHalfEdgeMesh mesh;
    const auto [a, b, c, d] = AddSquare(mesh);
    FbxHalfEdgeFace* abc = mesh.MakeTriangle(a, b, c);
    mesh.MakeTriangle(a, c, d);
    const std::vector<long> before = Fingerprint(mesh);
    FbxHalfEdge* border = abc->firstHalfEdge;  // a to b
    // The edge from a to b has no twin, so there is no second face to merge with or to turn the
    // edge into.
    EXPECT_FALSE(mesh.DeleteEdge(border));
    EXPECT_FALSE(mesh.FlipEdge(border));
    EXPECT_EQ(Fingerprint(mesh), before);

    // On a closed tetrahedron the far corners of every edge are joined.
    FbxHalfEdgeMesh closed;
    Vertex* p = closed.AddVertex({0, 0, 0});
    Vertex* q = closed.AddVertex({1, 0, 0});
    Vertex* r = closed.AddVertex({0, 1, 0});
    Vertex* s = closed.AddVertex({0, 0, 1});
    closed.MakeTriangle(p, q, r);
    closed.MakeTriangle(q, p, s);
    closed.MakeTriangle(r, q, s);
    closed.MakeTriangle(p, r, s);
    ASSERT_EQ(CheckMeshInvariants(closed), "");
    const std::vector<long> tetrahedron = Fingerprint(closed);
    // A flip here would join two corners by a second edge. Turning the edge between p and q, for
    // example, would join r and s, which already share one.
    for (FbxHalfEdge* h : HalfEdges(closed)) {
        ASSERT_NE(h->twin, nullptr);
        EXPECT_FALSE(closed.FlipEdge(h));
    }
    EXPECT_EQ(Fingerprint(closed), tetrahedron);
}

// In a mesh of one fan per vertex (a triangle split at new points and
// flipped at random, with its border kept), the test in step of two fans
// answers as the look-ups round each whole fan, for every pair of vertices,
// and a flip decides as the plain one.
TEST(HalfEdgeMeshTest, JoinedInSingleFansAnswersAsBothLookUps) {
    std::mt19937 random(7);
    FbxHalfEdgeMesh mesh;
    FbxHalfEdgeMesh twin;
    // Both meshes start alike and get the same edits in the same order, so one position names
    // matching half-edges in the two of them.
    for (FbxHalfEdgeMesh* m : {&mesh, &twin}) {
        Vertex* a = m->AddVertex({0, 0, 0});
        Vertex* b = m->AddVertex({9, 0, 0});
        Vertex* c = m->AddVertex({0, 9, 0});
        m->MakeTriangle(a, b, c);
    }
    // The half-edges are listed afresh on each call, because every split adds more of them.
    auto at = [](FbxHalfEdgeMesh& m, int i) { return HalfEdges(m)[static_cast<std::size_t>(i)]; };
    int refused = 0;
    for (int step = 0; step < 400; ++step) {
        const int i = static_cast<int>(random() % static_cast<unsigned>(mesh.HalfEdgeCount()));
        if (step % 3 == 0) {
            // The x changes with the step, so each new vertex has its own number in the
            // fingerprint: step 3 gives about 30 and step 6 about 60.
            const FbxGeomVec3 point{step * 0.01, 1, 0};
            ASSERT_NE(mesh.SplitFaceAtNewVertex(at(mesh, i)->face, point), nullptr);
            ASSERT_NE(twin.SplitFaceAtNewVertex(at(twin, i)->face, point), nullptr);
        } else {
            const bool plain = mesh.FlipEdge(at(mesh, i));
            EXPECT_EQ(twin.FlipEdgeInSingleFans(at(twin, i)), plain);
            // Only refusals at edges with a face on both sides are counted, as a border edge is
            // refused merely for want of a twin. At least one is needed for the comparison to have
            // covered corners that are already joined.
            if (!plain && at(mesh, i)->twin != nullptr) ++refused;
        }
    }
    ASSERT_EQ(CheckMeshInvariants(twin), "");
    EXPECT_EQ(Fingerprint(twin), Fingerprint(mesh));
    EXPECT_GT(refused, 0);
    int joined = 0;
    for (const Vertex* v = mesh.FirstVertex(); v != nullptr; v = v->next) {
        for (const Vertex* w = mesh.FirstVertex(); w != nullptr; w = w->next) {
            const bool expected = FbxHalfEdgeMesh::FindHalfEdge(v, w) != nullptr ||
                                  FbxHalfEdgeMesh::FindHalfEdge(w, v) != nullptr;
            ASSERT_EQ(FbxHalfEdgeMesh::JoinedInSingleFans(v, w), expected);
            joined += expected;
        }
    }
    // An inner edge has two half-edges and is counted for two ordered pairs. The three border
    // edges also count twice but have one half-edge each, hence the 3. The 134 splits add six
    // half-edges each to the first three, which makes 807 half-edges and 810 joined pairs.
    EXPECT_EQ(joined, mesh.HalfEdgeCount() + 3) << "each edge counted both ways";
}

TEST(HalfEdgeMeshTest, DeletingEdgesAndFacesAndSplittingFaces) {
    FbxHalfEdgeMesh mesh;
    const auto [a, b, c, d] = AddSquare(mesh);
    FbxHalfEdgeFace* abc = mesh.MakeTriangle(a, b, c);
    FbxHalfEdgeFace* acd = mesh.MakeTriangle(a, c, d);
    // The half-edge before a to b runs from c to a, along the diagonal. Deleting it merges the
    // other triangle into abc, the face of the half-edge passed in, so acd must not be used from
    // then on.
    FbxHalfEdge* ca = Prev(abc->firstHalfEdge);
    ASSERT_TRUE(mesh.DeleteEdge(ca));
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.FirstFace(), abc);
    EXPECT_EQ(Corners(abc), (std::vector<const Vertex*>{a, b, c, d}));
    (void)acd;

    // The new edge b to d: b to d stays with the part from d around to b,
    // its twin opens the part from b around to d.
    FbxHalfEdge* bd = mesh.SplitFace(abc, b, d);
    ASSERT_NE(bd, nullptr);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(abc->firstHalfEdge, bd);
    EXPECT_EQ(Corners(abc), (std::vector<const Vertex*>{b, d, a}));
    EXPECT_EQ(Corners(mesh.LastFace()), (std::vector<const Vertex*>{d, b, c}));

    // The twin is fetched first, because bd belongs to abc and goes away with that face.
    FbxHalfEdge* db = bd->twin;
    mesh.DeleteFace(abc);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    EXPECT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.HalfEdgeCount(), 3);
    EXPECT_EQ(db->twin, nullptr) << "the twin left behind is on the border now";
    // After the split a was a corner of abc alone, so it has no half-edge left. It still stays in
    // the mesh as a vertex, which the count of four confirms.
    EXPECT_EQ(a->firstHalfEdge, nullptr);
    EXPECT_EQ(mesh.VertexCount(), 4);
}

// A face's flag shares a word with its list back link: flagging must not
// bend the list, and relinking the list around a face must keep its flag.
TEST(HalfEdgeMeshTest, FaceFlagsSurviveListRelinking) {
    FbxHalfEdgeMesh mesh;
    std::vector<Vertex*> row;
    // The points alternate between a lower and an upper row: (0, 0), (0, 1), (1, 0), (1, 1) and so
    // on. Three in succession form a triangle whose turning changes with i, so for even i the last
    // two corners are swapped.
    for (int i = 0; i < 8; ++i) {
        row.push_back(mesh.AddVertex({static_cast<double>(i / 2), static_cast<double>(i % 2), 0}));
    }
    std::vector<FbxHalfEdgeFace*> faces;
    for (int i = 0; i + 2 < 8; ++i) {
        // A strip of triangles, each counter-clockwise.
        faces.push_back(i % 2 == 0 ? mesh.MakeTriangle(row[i], row[i + 2], row[i + 1])
                                   : mesh.MakeTriangle(row[i], row[i + 1], row[i + 2]));
    }
    for (FbxHalfEdgeFace* f : faces) EXPECT_FALSE(f->IsMarked()) << "a new face is clear";
    // The marked faces are just the list neighbours of faces 1 and 4, which are deleted next, so
    // each face that is relinked there has a mark to lose.
    for (int i : {0, 2, 3, 5}) faces[i]->Mark();
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    // The neighbours of each deleted face get new links; the first and last
    // faces of the list go too.
    for (int i : {1, 4}) mesh.DeleteFace(faces[i]);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    // This triangle has the corners of faces[0] in the opposite turning. Its side from row[1] to
    // row[2] was held by faces[1] and is free now that this face is gone.
    FbxHalfEdgeFace* added = mesh.MakeTriangle(row[1], row[2], row[0]);
    ASSERT_NE(added, nullptr);
    for (int i : {0, 5}) mesh.DeleteFace(faces[i]);
    ASSERT_EQ(CheckMeshInvariants(mesh), "");
    // Before the last deletions the list runs 0, 2, 3, 5, added. Taking out its head and a face
    // near its end leaves 2 and 3 with their marks, then the added face without one.
    std::vector<bool> marks;
    for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
        marks.push_back(f->IsMarked());
    }
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(mesh.FirstFace(), faces[2]);
    EXPECT_EQ(mesh.LastFace(), added);
}

// Random runs of every operation keep every invariant.
TEST(HalfEdgeMeshTest, RandomEditingKeepsEveryInvariant) {
    // Counts how often each operation succeeded, over all seeds together.
    int applied[20] = {};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Small chunks on odd seeds, so that records come back to many chunks.
        FbxHalfEdgeMesh mesh(seed % 2 == 1 ? 64 : 4096, seed % 2 == 1 ? 512 : 1048576);
        Vertex* corners[4];
        // The corners lie at (0, 0), (1, 0), (0, 1) and (1, 1), and the two triangles share the
        // diagonal from corner 0 to corner 3.
        for (int i = 0; i < 4; ++i) {
            corners[i] = mesh.AddVertex({static_cast<double>(i & 1), static_cast<double>(i / 2), 0});
        }
        mesh.MakeTriangle(corners[0], corners[1], corners[3]);
        mesh.MakeTriangle(corners[0], corners[3], corners[2]);
        // The count must be above zero, since it is the divisor of the remainder.
        auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
        auto halfEdgeAt = [&](int i) { return HalfEdges(mesh)[static_cast<std::size_t>(i)]; };
        auto faceAt = [&](int i) {
            FbxHalfEdgeFace* f = mesh.FirstFace();
            while (i-- > 0) f = f->next;
            return f;
        };
        auto vertexAt = [&](int i) {
            Vertex* v = mesh.FirstVertex();
            while (i-- > 0) v = v->next;
            return v;
        };
        auto randomPoint = [&] {
            return FbxGeomVec3{pick(1000) / 1000.0, pick(1000) / 1000.0, 0};
        };
        for (int step = 0; step < 800; ++step) {
            // With no face left there would be no face or half-edge to pick below, and pick would
            // divide by zero.
            if (mesh.FaceCount() == 0) break;
            // Past a few hundred half-edges only the removals run.
            int op = pick(20);
            // This gives 4 or 10, so an edge is either deleted or collapsed until the mesh is
            // small enough again. Without the limit the run would slow down, as each step walks
            // whole lists.
            if (mesh.HalfEdgeCount() > 200) op = 4 + 6 * pick(2);
            FbxHalfEdge* h = halfEdgeAt(pick(mesh.HalfEdgeCount()));
            FbxHalfEdgeFace* f = faceAt(pick(mesh.FaceCount()));
            Vertex* v = vertexAt(pick(mesh.VertexCount()));
            bool done = false;
            switch (op) {
                case 0:
                case 1:
                    done = mesh.SplitFaceAtNewVertex(f, randomPoint()) != nullptr;
                    break;
                case 2:
                case 3:
                    done = mesh.FlipEdge(h);
                    break;
                case 4:
                case 10:
                    // Cases 4, 6 and 10 leave a mesh of three faces or fewer alone, so they cannot
                    // wear it down to nothing and end the run early.
                    done = mesh.FaceCount() > 3 &&
                           (op == 4 ? mesh.DeleteEdge(h) : mesh.CollapseEdge(h) != nullptr);
                    break;
                case 5: {
                    // The two corners are drawn separately and may coincide, and such a pair is
                    // dropped here. Neighbouring corners are still passed on, and a null result
                    // then simply counts as not done.
                    const std::vector<const Vertex*> ring = Corners(f);
                    Vertex* from = const_cast<Vertex*>(ring[static_cast<std::size_t>(pick(static_cast<int>(ring.size())))]);
                    Vertex* to = const_cast<Vertex*>(ring[static_cast<std::size_t>(pick(static_cast<int>(ring.size())))]);
                    done = from != to && mesh.SplitFace(f, from, to) != nullptr;
                    break;
                }
                case 6:
                    if (mesh.FaceCount() > 3) {
                        mesh.DeleteFace(f);
                        done = true;
                    }
                    break;
                case 7:
                    done = mesh.SplitEdge(h, randomPoint()) != nullptr;
                    break;
                case 8:
                    done = mesh.AddEar(h->face, h, randomPoint()) != nullptr;
                    break;
                case 9: {
                    const FbxGeomVec3 points[2] = {randomPoint(), randomPoint()};
                    // w is the corner two places after the origin of h. In a face with only two
                    // sides it would be that origin again, and the chain needs two different ends.
                    Vertex* w = FbxHalfEdgeMesh::End(h->next);
                    done = w != h->origin &&
                           mesh.InsertChain(h->face, h->origin, w, points, 2) != nullptr;
                    break;
                }
                case 11:
                    done = mesh.DissolveVertex(v);
                    break;
                case 12:
                    done = mesh.RemoveVertex(v);
                    break;
                case 13:
                    done = mesh.SplitVertex(v);
                    break;
                case 14:
                    done = mesh.CutAlongEdge(h);
                    break;
                case 15: {
                    // The cut goes through the first half-edge and the one about halfway along the
                    // list: out[0] and out[2] when there are five. With two or fewer it is not
                    // tried.
                    const std::vector<FbxHalfEdge*> out = Outgoing(h->origin);
                    done = out.size() > 2 && mesh.CutAtVertex(out[0], out[out.size() / 2]);
                    break;
                }
                case 16: {
                    // The partner comes from the whole mesh and may even be h itself. Such pairs
                    // test refusal, after which the invariants are checked just as after a
                    // success.
                    FbxHalfEdge* other = halfEdgeAt(pick(mesh.HalfEdgeCount()));
                    done = mesh.StitchEdges(h, other);
                    break;
                }
                case 17: {
                    Vertex* w = vertexAt(pick(mesh.VertexCount()));
                    Vertex* x = vertexAt(pick(mesh.VertexCount()));
                    done = v != w && w != x && v != x && mesh.MakeTriangle(v, w, x) != nullptr;
                    break;
                }
                case 18: {
                    Vertex* ring[4] = {v, vertexAt(pick(mesh.VertexCount())),
                                       vertexAt(pick(mesh.VertexCount())),
                                       vertexAt(pick(mesh.VertexCount()))};
                    // The sorted copy serves only to find repeats: std::unique returns the end
                    // when there are none. The ring keeps the order in which its corners were
                    // drawn, and MakeQuad gets them in that order.
                    std::vector<Vertex*> distinct(ring, ring + 4);
                    std::sort(distinct.begin(), distinct.end());
                    done = std::unique(distinct.begin(), distinct.end()) == distinct.end() &&
                           mesh.MakeQuad(ring[0], ring[1], ring[2], ring[3]) != nullptr;
                    break;
                }
                default: {
                    // Operation 19 leaves the mesh itself alone. Equal fingerprints show that the
                    // copy has its records in the same list order and linked in the same way.
                    FbxHalfEdgeMesh copy;
                    ASSERT_TRUE(copy.CopyFrom(mesh));
                    ASSERT_EQ(Fingerprint(copy), Fingerprint(mesh));
                    ASSERT_EQ(CheckMeshInvariants(copy), "");
                    done = true;
                    break;
                }
            }
            if (done) ++applied[op];
            const std::string problem = CheckMeshInvariants(mesh);
            ASSERT_EQ(problem, "") << "after operation " << op << " at step " << step;
        }
    }
    // An operation that was refused in all six runs would have shown nothing about the invariants,
    // so each one must have succeeded at least once.
    for (int op = 0; op < 20; ++op) EXPECT_GT(applied[op], 0) << "operation " << op;
}

// A failed record allocation in any operation leaves the mesh as it was.
TEST(HalfEdgeMeshTest, FailedAllocationsChangeNothing) {
    // The quad is a single face with opposite corners to split or to run a chain between. The two
    // triangles instead share the diagonal, which gives the other cases an edge with a face on
    // both sides.
    auto build = [](FbxHalfEdgeMesh& mesh, bool quad) {
        const auto [a, b, c, d] = AddSquare(mesh);
        if (quad) {
            mesh.MakeQuad(a, b, c, d);
        } else {
            mesh.MakeTriangle(a, b, c);
            mesh.MakeTriangle(a, c, d);
        }
    };
    // The source for the copy case has one triangle with x values of 7 and 8, so whatever a failed
    // copy left behind in the target would show in its fingerprint.
    FbxHalfEdgeMesh other;
    Vertex* x = other.AddVertex({7, 7, 0});
    other.MakeTriangle(x, other.AddVertex({8, 7, 0}), other.AddVertex({7, 8, 0}));
    struct Case {
        const char* name;
        bool quad;
        std::function<bool(FbxHalfEdgeMesh&)> run;
    };
    const Case cases[] = {
        {"add vertex", false, [](FbxHalfEdgeMesh& m) { return m.AddVertex({5, 5, 0}) != nullptr; }},
        {"make triangle", false, [](FbxHalfEdgeMesh& m) {
             Vertex* v = m.FirstVertex();
             return m.MakeTriangle(v, v->next, v->next->next->next) != nullptr;
         }},
        {"fan split", false, [](FbxHalfEdgeMesh& m) {
             return m.SplitFaceAtNewVertex(m.FirstFace(), {1.5, 0.5, 0}) != nullptr;
         }},
        {"split face", true, [](FbxHalfEdgeMesh& m) {
             return m.SplitFace(m.FirstFace(), m.FirstVertex()->next, m.LastVertex()) != nullptr;
         }},
        {"split edge", false, [](FbxHalfEdgeMesh& m) {
             // The half-edge before the first one lies on the diagonal, so the split has to change
             // both triangles, and {1, 1, 0} is the middle of that edge.
             return m.SplitEdge(Prev(m.FirstFace()->firstHalfEdge), {1, 1, 0}) != nullptr;
         }},
        {"add ear", false, [](FbxHalfEdgeMesh& m) {
             return m.AddEar(m.FirstFace(), m.FirstFace()->firstHalfEdge, {1, 0.2, 0}) != nullptr;
         }},
        {"insert chain", true, [](FbxHalfEdgeMesh& m) {
             const FbxGeomVec3 points[1] = {{1, 1, 0}};
             return m.InsertChain(m.FirstFace(), m.FirstVertex(), m.FirstVertex()->next->next,
                                  points, 1) != nullptr;
         }},
        {"cut along an edge", false, [](FbxHalfEdgeMesh& m) {
             return m.CutAlongEdge(Prev(m.FirstFace()->firstHalfEdge));
         }},
        {"copy", false, [&other](FbxHalfEdgeMesh& m) { return m.CopyFrom(other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The allocations the operation makes on a fresh mesh, then each of
        // them failed in turn.
        std::uint64_t total = 0;
        {
            FbxHalfEdgeMesh mesh(1, 1);  // every record needs a chunk
            build(mesh, c.quad);
            // Read after the mesh is built, so that the difference holds only what the operation
            // itself allocates.
            const auto before = CountingHooks::Allocations();
            EXPECT_TRUE(c.run(mesh));
            total = CountingHooks::Allocations() - before;
        }
        EXPECT_GT(total, 0u);
        for (std::uint64_t i = 0; i < total; ++i) {
            FbxHalfEdgeMesh mesh(1, 1);  // every record needs a chunk
            build(mesh, c.quad);
            const std::vector<long> before = Fingerprint(mesh);
            // Set only once the mesh is built, so i counts from the operation's own first
            // allocation. If it makes three, i takes the values 0, 1 and 2, and each of them fails
            // once on a new mesh.
            CountingHooks::FailAllocationAfter(static_cast<std::int64_t>(i));
            const bool done = c.run(mesh);
            // Shows that the chosen allocation was really reached, so a false result cannot come
            // from an operation that was refused before it got there. It is read before the hook
            // is set back.
            const bool failed = CountingHooks::FailureDelivered();
            CountingHooks::FailAllocationAfter(-1);
            EXPECT_TRUE(failed);
            if (std::string(c.name) == "insert chain") {
                // The vertices inserted before the failure stay.
                EXPECT_FALSE(done);
            } else {
                EXPECT_FALSE(done) << "allocation " << i;
                EXPECT_EQ(Fingerprint(mesh), before) << "allocation " << i;
            }
            // This holds for the chain as well: it may stop partway, but what it has inserted by
            // then must be properly linked.
            EXPECT_EQ(CheckMeshInvariants(mesh), "");
        }
    }
}

}  // namespace
}  // namespace rezida
