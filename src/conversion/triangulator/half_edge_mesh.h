// The planar subdivision the polygon triangulator works in: vertices,
// directed half-edges and faces, each taken from its own chunk pool. Vertices
// and faces are kept in intrusive lists in creation order; half-edges are
// reached through the rings of the faces, each of them lying on one ring, so
// that the most numerous record carries no list links.
//
// The triangulator's output order rests on the orders kept here: list order
// (new records appended, removed ones unlinked), the first half-edge of each
// face (where its corners are listed from) and of each vertex (where the
// outgoing iterator starts), and the iterator's own order.
#pragma once

#include <cstdint>

#include "conversion/kernel/geom_vector.h"
#include "conversion/triangulator/chunk_pool.h"

namespace rezida {

struct FbxHalfEdge;
struct FbxHalfEdgeFace;

// The vertex list is linked forward only: a vertex is unlinked only by
// operations that already walk the whole mesh, so finding its predecessor
// from the head costs them nothing more, and every point of a triangulation
// saves the link.
struct FbxHalfEdgeVertex {
    FbxGeomVec3 point;
    FbxHalfEdge* firstHalfEdge;  // one half-edge leaving it, null when none
    FbxHalfEdgeVertex* next;
    int tag;  // the user's number for the vertex (the triangulator's point index); -1 when new
};

// A ring keeps only its forward links: the predecessor of a half-edge is
// found by walking its ring (two steps in a triangle), which the many
// triangles of a triangulation pay for in place of a link each.
struct FbxHalfEdge {
    FbxHalfEdgeVertex* origin;  // its end is the origin of `next`
    FbxHalfEdge* next;          // successor in the ring of its face
    FbxHalfEdge* twin;          // the opposite half-edge, null on the border
    FbxHalfEdgeFace* face;
};

// The predecessor of h in its ring. Only for a ring that closes: an
// operation that relinks rings reads the predecessors it needs first.
inline FbxHalfEdge* Prev(const FbxHalfEdge* h) noexcept {
    FbxHalfEdge* x = h->next;
    while (x->next != h) x = x->next;
    return x;
}

// The list's back link and the user's flag share a word: faces are as
// many as two per point of a triangulation, and a flag byte of its own
// would round the record up by a quarter.
struct FbxHalfEdgeFace {
    FbxHalfEdge* firstHalfEdge = nullptr;  // start of its ring; corners are listed from here
    FbxHalfEdgeFace* next = nullptr;

    FbxHalfEdgeFace* Prev() const noexcept {
        return reinterpret_cast<FbxHalfEdgeFace*>(prevAndMark_ & ~kMarkBit);
    }
    void SetPrev(FbxHalfEdgeFace* prev) noexcept {
        prevAndMark_ = reinterpret_cast<std::uintptr_t>(prev) | (prevAndMark_ & kMarkBit);
    }
    // Free for the mesh's user to flag faces it has met (the triangulator's
    // faces to remove); clear in a new face, never read by the mesh.
    bool IsMarked() const noexcept { return (prevAndMark_ & kMarkBit) != 0; }
    void Mark() noexcept { prevAndMark_ |= kMarkBit; }

private:
    // Records are aligned for pointers, so the lowest bit of a link is free.
    static constexpr std::uintptr_t kMarkBit = 1;
    std::uintptr_t prevAndMark_ = 0;
};

// Operations that need new records take them all before changing anything:
// when a record cannot be had they return null or false and leave the mesh
// as it was. Arguments are otherwise trusted (corners of the given face, an
// interior edge for a flip), except where an operation says it refuses.
class FbxHalfEdgeMesh {
public:
    // The half-edges leaving a vertex, starting at its first half-edge. It
    // turns forward (the twin of the current half-edge's predecessor) until
    // it is back at the first one; at a border it restarts from the first
    // one and turns backward (the successor of the current one's twin) until
    // the other border. Around an interior vertex of a counter-clockwise mesh
    // the order is counter-clockwise. Each half-edge is produced once.
    class OutgoingIterator {
    public:
        explicit OutgoingIterator(const FbxHalfEdgeVertex* vertex) noexcept
            : first_(vertex->firstHalfEdge), current_(vertex->firstHalfEdge) {}
        FbxHalfEdge* Current() const noexcept { return current_; }
        bool AtEnd() const noexcept { return current_ == nullptr; }
        void Next() noexcept;

    private:
        FbxHalfEdge* first_;
        FbxHalfEdge* current_;
        bool forward_ = true;
    };

    FbxHalfEdgeMesh() noexcept;
    // Records in chunks from `firstChunkBytes` growing to `chunkBytes`.
    FbxHalfEdgeMesh(std::size_t firstChunkBytes, std::size_t chunkBytes) noexcept;
    ~FbxHalfEdgeMesh() = default;  // the pools free every record at once
    FbxHalfEdgeMesh(const FbxHalfEdgeMesh&) = delete;
    FbxHalfEdgeMesh& operator=(const FbxHalfEdgeMesh&) = delete;

    FbxHalfEdgeVertex* FirstVertex() const noexcept { return firstVertex_; }
    FbxHalfEdgeVertex* LastVertex() const noexcept { return lastVertex_; }
    FbxHalfEdgeFace* FirstFace() const noexcept { return firstFace_; }
    FbxHalfEdgeFace* LastFace() const noexcept { return lastFace_; }
    // Calls visit(h) for every half-edge: the faces in list order, each ring
    // from the face's first half-edge. The visit may change origins and
    // twins, not rings.
    template <typename Visit>
    void ForEachHalfEdge(Visit&& visit) const {
        for (FbxHalfEdgeFace* f = firstFace_; f != nullptr; f = f->next) {
            FbxHalfEdge* h = f->firstHalfEdge;
            if (h == nullptr) continue;
            do {
                FbxHalfEdge* const next = h->next;
                visit(h);
                h = next;
            } while (h != f->firstHalfEdge);
        }
    }
    int VertexCount() const noexcept { return vertexCount_; }
    int FaceCount() const noexcept { return faceCount_; }
    int HalfEdgeCount() const noexcept { return halfEdgeCount_; }

    // Queries.
    static int EdgeCount(const FbxHalfEdgeFace* face) noexcept;
    // The first half-edge of a's iterator whose successor starts at b.
    static FbxHalfEdge* FindHalfEdge(const FbxHalfEdgeVertex* a,
                                     const FbxHalfEdgeVertex* b) noexcept;
    // Whether a and b are joined either way: FindHalfEdge(a, b) or
    // FindHalfEdge(b, a) is not null. The two fans are turned in step and
    // the answer comes with the smaller one, so a vertex of huge degree costs
    // no more than its partner. Exact only where the iterators of a and b
    // reach every half-edge leaving them (one fan per vertex, as in a
    // triangulated disc): the half-edges into a are then the predecessors of
    // those leaving it.
    static bool JoinedInSingleFans(const FbxHalfEdgeVertex* a,
                                   const FbxHalfEdgeVertex* b) noexcept;
    // The half-edge of the face's ring that starts at v, walking from the
    // face's first half-edge.
    static FbxHalfEdge* FindFaceHalfEdge(const FbxHalfEdgeFace* face,
                                         const FbxHalfEdgeVertex* v) noexcept;
    // The half-edge of the face's ring that ends at v.
    static FbxHalfEdge* FindFaceHalfEdgeEndingAt(const FbxHalfEdgeFace* face,
                                                 const FbxHalfEdgeVertex* v) noexcept;
    static int Degree(const FbxHalfEdgeVertex* v) noexcept;
    static bool IsOnBorder(const FbxHalfEdgeVertex* v) noexcept;
    // The face around v that also has w as a corner, or null.
    static FbxHalfEdgeFace* FaceAroundWithCorner(const FbxHalfEdgeVertex* v,
                                                 const FbxHalfEdgeVertex* w) noexcept;
    // The vertex two half-edges share as an end, or null.
    static FbxHalfEdgeVertex* CommonVertex(const FbxHalfEdge* a, const FbxHalfEdge* b) noexcept;
    static bool IsEndOf(const FbxHalfEdgeVertex* v, const FbxHalfEdge* h) noexcept;
    static FbxHalfEdgeVertex* End(const FbxHalfEdge* h) noexcept { return h->next->origin; }
    static FbxGeomVec3 FaceCentroid(const FbxHalfEdgeFace* face) noexcept;

    // Construction.
    FbxHalfEdgeVertex* AddVertex(const FbxGeomVec3& point);
    // A new face A to B to C (half-edges appended in ring order, the first
    // one first in the face); vertices without a half-edge take the new one
    // leaving them; each new half-edge is paired with the half-edge running
    // the other way found first by the iterator of its end vertex, when that
    // one is not paired yet.
    FbxHalfEdgeFace* MakeTriangle(FbxHalfEdgeVertex* a, FbxHalfEdgeVertex* b,
                                  FbxHalfEdgeVertex* c);
    FbxHalfEdgeFace* MakeQuad(FbxHalfEdgeVertex* a, FbxHalfEdgeVertex* b, FbxHalfEdgeVertex* c,
                              FbxHalfEdgeVertex* d);
    FbxHalfEdgeFace* MakePolygon(FbxHalfEdgeVertex* const* vertices, int count);

    // Local changes used by the triangulator.
    // Fan split: a new vertex for the point and one triangle per edge of the
    // face, the face keeping the first; returns the vertex.
    FbxHalfEdgeVertex* SplitFaceAtNewVertex(FbxHalfEdgeFace* face, const FbxGeomVec3& point);
    // A new edge between corners v and w of the face: h = v to w stays in the
    // face (closing the part from w around to v), its twin w to v closes the
    // part from v around to w, which becomes a new face. Returns h.
    FbxHalfEdge* SplitFace(FbxHalfEdgeFace* face, FbxHalfEdgeVertex* v, FbxHalfEdgeVertex* w);
    // The same with the corners given as the origins of two half-edges of a
    // face; the new face holds the part from p.
    FbxHalfEdge* SplitFaceAtHalfEdges(FbxHalfEdge* p, FbxHalfEdge* q);
    // Turns the edge of two triangles to their other diagonal. Refused (false,
    // nothing changed) when p has no twin, a side is not a triangle or the
    // far corners are already joined.
    [[nodiscard]] bool FlipEdge(FbxHalfEdge* p) noexcept;
    // The same flip with the far corners' test through JoinedInSingleFans:
    // for meshes whose every vertex keeps one fan, where the answer is
    // FlipEdge's.
    [[nodiscard]] bool FlipEdgeInSingleFans(FbxHalfEdge* p) noexcept;
    // Merges the face on the far side of p into p's face. Refused for a
    // border half-edge, or one with its own face on both sides.
    [[nodiscard]] bool DeleteEdge(FbxHalfEdge* p) noexcept;
    // Removes a face and its half-edges; the vertices stay.
    void DeleteFace(FbxHalfEdgeFace* face) noexcept;

    // Further editing.
    // A new vertex on the edge of p; p's ring and its twin's each get one
    // more half-edge starting at it. Returns the vertex.
    FbxHalfEdgeVertex* SplitEdge(FbxHalfEdge* p, const FbxGeomVec3& point);
    // A new vertex beside the edge p of the face, inside it: p and two new
    // half-edges become a new triangle, and the face's boundary runs from p's
    // origin through the new vertex to p's end. Returns the vertex.
    FbxHalfEdgeVertex* AddEar(FbxHalfEdgeFace* face, FbxHalfEdge* p, const FbxGeomVec3& point);
    // New vertices for the points between corners v and w of the face, by
    // ears on the edge v to w (split off first when it is not an edge of the
    // face). Returns the face whose boundary runs along the chain, or null
    // when a record could not be had (the vertices inserted until then stay).
    FbxHalfEdgeFace* InsertChain(FbxHalfEdgeFace* face, FbxHalfEdgeVertex* v,
                                 FbxHalfEdgeVertex* w, const FbxGeomVec3* points, int count);
    // Deletes the triangles on both sides of p, joins p's origin into its end
    // and pairs the outer neighbours of each deleted triangle; returns the
    // end vertex, or null (nothing changed) when a side is not a triangle.
    FbxHalfEdgeVertex* CollapseEdge(FbxHalfEdge* p) noexcept;
    // Removes a vertex of degree two (or one on the border) by joining its
    // two edges; refused when a face would be left with two edges.
    [[nodiscard]] bool DissolveVertex(FbxHalfEdgeVertex* v) noexcept;
    // Removes a vertex of degree one with its face, or an interior vertex of
    // degree three with its three triangles, which become one.
    [[nodiscard]] bool RemoveVertex(FbxHalfEdgeVertex* v);
    // Opening the mesh: twins are unpaired, and where a vertex's half-edges
    // then fall into separate fans, every fan but the one of its first
    // half-edge gets a copy of the vertex.
    [[nodiscard]] bool SplitVertex(FbxHalfEdgeVertex* v);
    [[nodiscard]] bool CutAlongEdge(FbxHalfEdge* p);
    [[nodiscard]] bool CutAtVertex(FbxHalfEdge* p, FbxHalfEdge* q);
    // Pairs two border half-edges as twins, merging the end vertices that
    // differ; refused when that would collapse either edge.
    [[nodiscard]] bool StitchEdges(FbxHalfEdge* p, FbxHalfEdge* q) noexcept;
    // Gives every half-edge of v's iterator v as origin.
    static void SetOrigins(FbxHalfEdgeVertex* v) noexcept;

    // Replaces this mesh by a copy of another, records in list order (the
    // half-edges in the order ForEachHalfEdge visits them); on
    // failure this mesh is unchanged.
    [[nodiscard]] bool CopyFrom(const FbxHalfEdgeMesh& other);
    void Swap(FbxHalfEdgeMesh& other) noexcept;

private:
    // b follows a in a ring; a and b are twins; a ring of three.
    static void Link(FbxHalfEdge* a, FbxHalfEdge* b) noexcept { a->next = b; }
    static void Pair(FbxHalfEdge* a, FbxHalfEdge* b) noexcept {
        a->twin = b;
        b->twin = a;
    }
    static void LinkRing(FbxHalfEdge* a, FbxHalfEdge* b, FbxHalfEdge* c) noexcept {
        Link(a, b);
        Link(b, c);
        Link(c, a);
    }
    // Puts `added` after h in h's ring and face.
    static void InsertAfter(FbxHalfEdge* h, FbxHalfEdge* added) noexcept {
        added->face = h->face;
        Link(added, h->next);
        Link(h, added);
    }

    FbxHalfEdgeVertex* NewVertex(const FbxGeomVec3& point) noexcept;
    FbxHalfEdge* NewHalfEdge() noexcept;
    FbxHalfEdgeFace* NewFace() noexcept;
    void AppendVertex(FbxHalfEdgeVertex* v) noexcept;
    void AppendHalfEdge(FbxHalfEdge* h) noexcept;
    void AppendFace(FbxHalfEdgeFace* f) noexcept;
    void UnlinkVertex(FbxHalfEdgeVertex* v) noexcept;
    void RemoveHalfEdge(FbxHalfEdge* h) noexcept;
    void RemoveFace(FbxHalfEdgeFace* f) noexcept;
    // Takes `count` half-edges chained through `next`; null (and nothing
    // kept) when any cannot be had.
    FbxHalfEdge* TakeHalfEdges(int count) noexcept;
    void GiveBackHalfEdges(FbxHalfEdge* chain) noexcept;
    FbxHalfEdge* SplitAt(FbxHalfEdge* vh, FbxHalfEdge* wh, FbxHalfEdge* h, FbxHalfEdge* twin,
                         FbxHalfEdgeFace* newFace) noexcept;
    // The half-edge after h in its origin's iterator that is not h.
    static FbxHalfEdge* NextOutgoing(FbxHalfEdge* h) noexcept;
    // FlipEdge once its far corners are known not to be joined.
    static void FlipUnjoined(FbxHalfEdge* p) noexcept;
    // p and its twin, when both sides are triangles.
    static bool IsFlippable(const FbxHalfEdge* p) noexcept;
    // Moves v's first half-edge on when it is h, before h goes away.
    static void MoveFirstOff(FbxHalfEdge* h) noexcept;
    void MergeVertexInto(FbxHalfEdgeVertex* from, FbxHalfEdgeVertex* into) noexcept;
    // Half-edges of the whole mesh that start at v.
    int HalfEdgesLeaving(const FbxHalfEdgeVertex* v) const noexcept;
    // Whether a half-edge other than `except` and its twin joins a and b.
    bool JoinedElsewhere(const FbxHalfEdgeVertex* a, const FbxHalfEdgeVertex* b,
                         const FbxHalfEdge* except) const noexcept;
    // Whether h is among the half-edges of v's iterator.
    static bool InFirstFan(const FbxHalfEdgeVertex* v, const FbxHalfEdge* h) noexcept;

    FbxChunkPool vertexPool_;
    FbxChunkPool halfEdgePool_;
    FbxChunkPool facePool_;
    FbxHalfEdgeVertex* firstVertex_ = nullptr;
    FbxHalfEdgeVertex* lastVertex_ = nullptr;
    FbxHalfEdgeFace* firstFace_ = nullptr;
    FbxHalfEdgeFace* lastFace_ = nullptr;
    int vertexCount_ = 0;
    int faceCount_ = 0;
    int halfEdgeCount_ = 0;
};

}  // namespace rezida
