/*
 * Drives a pointer-linked half-edge mesh and an index-based compact mesh through the same random
 * edits and compares them after every step, then checks the mesh a triangulator leaves for
 * inspection against the triangles it wrote. The two meshes share no identifiers, so both Print
 * overloads turn a mesh into a list of integers in which half-edges are named by position.
 * Vertices are matched by number: the index itself in the compact mesh, the tag in the other,
 * which has to be set as soon as a vertex is made.
 */
#include "conversion/triangulator/triangulation_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "conversion/triangulator/half_edge_mesh.h"
#include "conversion/triangulator/polygon_triangulator.h"
#include "mesh_invariants.h"

namespace rezida {
namespace {

using testing::CheckMeshInvariants;
using Compact = FbxTriangulationMesh;
constexpr int kNone = Compact::kNone;

// A half-edge named by its face's place in the list and its place in the
// ring from the face's first half-edge, the same in both kinds of mesh.
int Name(int face, int offset) { return face * 4096 + offset; }

// The whole structure in those names: each face's ring (origin and twin of
// every half-edge), then each vertex's first half-edge and its outgoing
// iterator's order.
std::vector<int> Print(const FbxHalfEdgeMesh& mesh, const std::vector<FbxHalfEdgeVertex*>& byNumber) {
    // All names are given in a pass of their own, because a twin may lie in a face further down
    // the list.
    std::map<const FbxHalfEdge*, int> name;
    int f = 0;
    for (const FbxHalfEdgeFace* face = mesh.FirstFace(); face != nullptr; face = face->next, ++f) {
        int k = 0;
        const FbxHalfEdge* h = face->firstHalfEdge;
        do {
            // Offset 1 in face 2 becomes 2 * 4096 + 1 = 8193. Names stay distinct as long as no
            // ring has more than 4096 half-edges.
            name[h] = Name(f, k++);
            h = h->next;
        } while (h != face->firstHalfEdge);
    }
    // A missing half-edge prints as -1, and at() throws for one that no listed ring reaches.
    const auto of = [&](const FbxHalfEdge* h) { return h == nullptr ? -1 : name.at(h); };
    std::vector<int> print;
    for (const FbxHalfEdgeFace* face = mesh.FirstFace(); face != nullptr; face = face->next) {
        print.push_back(FbxHalfEdgeMesh::EdgeCount(face));
        const FbxHalfEdge* h = face->firstHalfEdge;
        do {
            print.push_back(h->origin->tag);
            print.push_back(of(h->twin));
            h = h->next;
        } while (h != face->firstHalfEdge);
    }
    for (const FbxHalfEdgeVertex* v : byNumber) {
        // A number not yet given to a vertex prints -1, -2, the same as a compact vertex without
        // outgoing half-edges, since the compact mesh holds all its vertices from the start.
        if (v == nullptr) {
            print.push_back(-1);
            print.push_back(-2);
            continue;
        }
        print.push_back(of(v->firstHalfEdge));
        for (FbxHalfEdgeMesh::OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
            print.push_back(of(it.Current()));
        }
        // Names are never negative, so -2 marks the end of a vertex's run without being taken for
        // a half-edge.
        print.push_back(-2);
    }
    return print;
}

// Has to write its values in exactly the order of the other overload. Face slots can have gaps, so
// the walk asks for the next live slot and f counts live faces only: live slots 0 and 3 are named
// as faces 0 and 1.
std::vector<int> Print(const Compact& mesh) {
    std::map<int, int> name;
    int f = 0;
    // Declared before the naming pass because that pass may already add -999. The other overload
    // never writes that value, so a single wrong face link makes the lists differ.
    std::vector<int> print;
    for (int face = mesh.LiveFaceFrom(0); face != kNone; face = mesh.LiveFaceFrom(face + 1), ++f) {
        int k = 0;
        const int first = mesh.FirstHalfEdge(face);
        int h = first;
        do {
            name[h] = Name(f, k++);
            // Every half-edge of the ring must name the ring's face.
            if (mesh.Face(h) != face) print.push_back(-999);
            h = mesh.Next(h);
        } while (h != first);
    }
    const auto of = [&](int h) { return h == kNone ? -1 : name.at(h); };
    for (int face = mesh.LiveFaceFrom(0); face != kNone; face = mesh.LiveFaceFrom(face + 1)) {
        print.push_back(mesh.EdgeCount(face));
        const int first = mesh.FirstHalfEdge(face);
        int h = first;
        do {
            print.push_back(mesh.Origin(h));
            print.push_back(of(mesh.Twin(h)));
            h = mesh.Next(h);
        } while (h != first);
    }
    for (int v = 0; v < mesh.VertexCount(); ++v) {
        print.push_back(of(mesh.FirstOut(v)));
        for (Compact::OutgoingIterator it(mesh, v); !it.AtEnd(); it.Next()) {
            print.push_back(of(it.Current()));
        }
        print.push_back(-2);
    }
    return print;
}

// The same random edits on a half-edge mesh and on the compact mesh leave
// the same structure after every step, refusals included: the triangulator's
// output order rests on every list, ring, first half-edge and iterator order
// being kept.
TEST(TriangulationMeshTest, EveryEditMatchesTheHalfEdgeMesh) {
    // The first triangle takes three numbers, which leaves 57 for face splits.
    constexpr int kVertices = 60;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        FbxHalfEdgeMesh reference;
        Compact compact;
        // Little room at first, so that the arrays grow under the edits.
        ASSERT_TRUE(compact.Start(kVertices, 4, 1));
        std::vector<FbxHalfEdgeVertex*> byNumber(kVertices, nullptr);
        for (int i = 0; i < 3; ++i) {
            byNumber[i] = reference.AddVertex(FbxGeomVec3{static_cast<double>(i), 0, 0});
            byNumber[i]->tag = i;
        }
        ASSERT_NE(reference.MakeTriangle(byNumber[0], byNumber[1], byNumber[2]), nullptr);
        ASSERT_NE(compact.MakeTriangle(0, 1, 2), kNone);
        int nextVertex = 3;
        // An empty mesh ends the run, as the picks below divide by the face count.
        for (int step = 0; step < 250 && reference.FaceCount() > 0; ++step) {
            // A face and a half-edge of it, by list and ring position.
            const int faceAt = static_cast<int>(random() % static_cast<unsigned>(reference.FaceCount()));
            FbxHalfEdgeFace* face = reference.FirstFace();
            for (int i = 0; i < faceAt; ++i) face = face->next;
            // The same list position is found by stepping over live slots. This gives the matching
            // face only because the previous step proved both face orders equal.
            int slot = compact.LiveFaceFrom(0);
            for (int i = 0; i < faceAt; ++i) slot = compact.LiveFaceFrom(slot + 1);
            const int edges = FbxHalfEdgeMesh::EdgeCount(face);
            ASSERT_EQ(compact.EdgeCount(slot), edges);
            const int offset = static_cast<int>(random() % static_cast<unsigned>(edges));
            FbxHalfEdge* h = face->firstHalfEdge;
            int g = compact.FirstHalfEdge(slot);
            for (int i = 0; i < offset; ++i) {
                h = h->next;
                g = compact.Next(g);
            }
            // Ops 0 to 2 split a face, so growth is the commonest edit. When a guard below fails,
            // as for op 7 on a triangle, the step edits nothing and the meshes are still compared.
            const int op = static_cast<int>(random() % 10);
            SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op);
            if (op <= 2 && nextVertex < kVertices) {
                FbxHalfEdgeVertex* v = reference.SplitFaceAtNewVertex(face, FbxGeomVec3{});
                ASSERT_NE(v, nullptr);
                // Print reads the tag as the vertex number, so it must be set before the
                // comparison at the end of the step.
                v->tag = nextVertex;
                byNumber[nextVertex] = v;
                ASSERT_TRUE(compact.SplitFaceAtNewVertex(slot, nextVertex));
                ++nextVertex;
            } else if (op == 3) {
                // The results are compared as well, so both meshes must refuse the same flips.
                EXPECT_EQ(compact.FlipEdge(g), reference.FlipEdge(h));
            } else if (op == 4) {
                EXPECT_EQ(compact.FlipEdgeInSingleFans(g), reference.FlipEdgeInSingleFans(h));
            } else if (op == 5 || op == 6) {
                EXPECT_EQ(compact.DeleteEdge(g), reference.DeleteEdge(h));
            } else if (op == 7 && edges > 3) {
                // Corners two apart, or anything else the ring offers.
                const int other = (offset + 2 + static_cast<int>(random() % static_cast<unsigned>(edges - 3))) % edges;
                // The second corner is never the first or one of its ring neighbours. With 5 edges
                // and offset 4, the draw adds 0 or 1 and gives (4 + 2) % 5 = 1 or 2, while the
                // neighbours are 3 and 0.
                FbxHalfEdge* w = face->firstHalfEdge;
                int x = compact.FirstHalfEdge(slot);
                for (int i = 0; i < other; ++i) {
                    w = w->next;
                    x = compact.Next(x);
                }
                const FbxHalfEdge* split = reference.SplitFace(face, h->origin, w->origin);
                const int made = compact.SplitFace(slot, compact.Origin(g), compact.Origin(x));
                // A pointer and an index can't be compared, so only success is matched here; the
                // printed lists show whether the cut fell in the same place.
                EXPECT_EQ(made == kNone, split == nullptr);
            } else if (op == 8 && random() % 4 == 0) {
                // Reached in about one step of forty (op 8, then one draw in four), since a run
                // ends once its last face is gone.
                reference.DeleteFace(face);
                compact.DeleteFace(slot);
            } else if (op == 9) {
                const int slots = compact.FaceSlots();
                // The half-edge mesh has no matching step: packing the slots must leave the
                // printed structure as it was. It may move faces to other slots, so the slot found
                // above is not used again.
                compact.CompactFaces();
                // Packing is demanded only when free slots outnumber live faces: with 10 slots and
                // 4 faces, 6 > 4, so 4 slots must remain. With 10 slots and 6 faces nothing is
                // asked.
                if (slots - compact.FaceCount() > compact.FaceCount()) {
                    EXPECT_EQ(compact.FaceSlots(), compact.FaceCount());
                }
            }
            // An empty string means that no invariant is broken. The reference is checked first,
            // so that the compact mesh is measured against a sound one.
            ASSERT_EQ(CheckMeshInvariants(reference), "");
            ASSERT_EQ(compact.FaceCount(), reference.FaceCount());
            ASSERT_EQ(compact.HalfEdgeCount(), reference.HalfEdgeCount());
            ASSERT_EQ(Print(compact), Print(reference, byNumber));
        }
    }
}

// The half-edge mesh a small polygon's call can be inspected in holds the
// triangles written, in order; a large polygon's call keeps none.
TEST(TriangulationMeshTest, TheInspectedMeshHoldsTheTrianglesWritten) {
    // Returns nothing and hands the triangles out through a pointer, because ASSERT macros need a
    // void function. A failed one leaves only this lambda.
    const auto run = [](FbxPolygonTriangulator& triangulator, const std::vector<FbxGeomVec2>& points,
                        std::vector<int>* written) {
        FbxElementArray array(FbxPoint2ElementTraits);
        for (const FbxGeomVec2& p : points) ASSERT_TRUE(array.Push(p));
        FbxElementArray contour(FbxInt32ElementTraits);
        FbxElementArray lengths(FbxInt32ElementTraits);
        const int n = static_cast<int>(points.size());
        // The contour is closed by repeating its first index: 12 points give 0 to 11 and then 0, a
        // length of 13.
        for (int i = 0; i <= n; ++i) ASSERT_TRUE(contour.Push<std::int32_t>(i % n));
        ASSERT_TRUE(lengths.Push<std::int32_t>(n + 1));
        FbxElementArray triangles(FbxInt32ElementTraits);
        ASSERT_TRUE(triangulator.Triangulate(array, n / 3, contour, lengths, true, triangles));
        for (int i = 0; i < triangles.Count(); ++i) written->push_back(triangles.Get<std::int32_t>(i));
    };
    const auto star = [](int corners) {
        std::vector<FbxGeomVec2> points;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2 * 3.141592653589793 * i / corners;
            const double radius = i % 2 == 0 ? 10.0 : 6.0;
            points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        return points;
    };
    FbxPolygonTriangulator triangulator;
    // One triangulator serves all sizes, so each call must replace the mesh of the call before.
    for (const int corners : {12, 400, 5000}) {
        std::vector<int> written;
        run(triangulator, star(corners), &written);
        const FbxHalfEdgeMesh& mesh = triangulator.Mesh();
        EXPECT_EQ(CheckMeshInvariants(mesh), "");
        std::vector<int> held;
        for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
            const FbxHalfEdge* h = f->firstHalfEdge;
            do {
                // Corners are read from each face's first half-edge, so a ring that starts at
                // another corner fails even if the triangle is the same.
                held.push_back(triangulator.PointIndexOf(h->origin));
                h = h->next;
            } while (h != f->firstHalfEdge);
        }
        EXPECT_EQ(held, written);
        // The mesh keeps three vertices beyond the polygon's own points: 15 for 12 corners.
        EXPECT_EQ(mesh.VertexCount(), corners + 3);
    }
    // An owner that never inspects keeps no copy, and so no mesh to see.
    triangulator.SetKeepsPointsForInspection(false);
    std::vector<int> written;
    run(triangulator, star(400), &written);
    // A simple polygon of n corners gives n - 2 triangles of three indexes: 3 * 398 = 1194 here.
    EXPECT_EQ(written.size(), 3u * (400 - 2));
    // The mesh from the 5000-corner call must be gone too, not just left unfilled by this call.
    EXPECT_EQ(triangulator.Mesh().FaceCount(), 0);
    EXPECT_EQ(triangulator.Mesh().VertexCount(), 0);
}

}  // namespace
}  // namespace rezida
