// The triangulator's working subdivision: the rings, twins, first
// half-edges, face order and iterator order of FbxHalfEdgeMesh, held in
// arrays with 32-bit links, a quarter of the pointer records' size.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

// Vertices are numbers 0 .. count - 1 made at the start, without a
// half-edge until a face takes them; their points stay with the caller.
// Half-edges are slots of one array, a free slot going to the next record
// asked for (nothing rests on their order). Faces are slots in creation
// order, never reused, so slot order is the list order of FbxHalfEdgeMesh
// (new faces appended, removed ones skipped); CompactFaces closes the gaps
// keeping that order.
//
// Operations take every record they need before changing anything: when one
// cannot be had they return kNone or false and leave the mesh as it was.
class FbxTriangulationMesh {
    struct HalfEdge {
        std::int32_t origin;
        std::int32_t next;
        std::int32_t twin;
        std::int32_t face;
    };

public:
    static constexpr int kNone = -1;

    // The half-edges leaving a vertex, in FbxHalfEdgeMesh::OutgoingIterator's
    // order: forward from the first half-edge (the twin of the predecessor),
    // and at a border backward from the first one (the successor of the
    // twin). It reads the records in place: no half-edge may be added while
    // it turns.
    class OutgoingIterator {
    public:
        OutgoingIterator(const FbxTriangulationMesh& mesh, int vertex) noexcept
            : records_(mesh.halfEdges_.Data()), first_(mesh.FirstOut(vertex)), current_(first_) {}
        int Current() const noexcept { return current_; }
        bool AtEnd() const noexcept { return current_ == kNone; }
        void Next() noexcept {
            if (current_ == kNone) return;
            if (forward_) {
                const int turned = records_[Before(current_)].twin;
                if (turned != kNone) {
                    current_ = turned == first_ ? kNone : turned;
                    return;
                }
                // A border: the other side of the fan is reached backward
                // from the first half-edge.
                forward_ = false;
                current_ = first_;
            }
            const int twin = records_[current_].twin;
            current_ = twin != kNone ? records_[twin].next : kNone;
        }

    private:
        int Before(int h) const noexcept {
            int x = records_[h].next;
            while (records_[x].next != h) x = records_[x].next;
            return x;
        }

        const HalfEdge* records_;
        int first_;
        int current_;
        bool forward_ = true;
    };

    FbxTriangulationMesh() noexcept = default;
    FbxTriangulationMesh(const FbxTriangulationMesh&) = delete;
    FbxTriangulationMesh& operator=(const FbxTriangulationMesh&) = delete;

    // Empties the mesh and makes `vertices` vertices without half-edges, with
    // room reserved (untouched) for the given numbers of half-edges and
    // faces; more are had as needed.
    [[nodiscard]] bool Start(int vertices, int halfEdges, int faces);
    void Release() noexcept;

    int VertexCount() const noexcept { return vertexCount_; }
    int FaceCount() const noexcept { return faceCount_; }
    int HalfEdgeCount() const noexcept { return halfEdgeCount_; }
    // Live and removed faces: the slots a walk over the faces passes.
    int FaceSlots() const noexcept { return faceSlots_; }

    int Origin(int h) const noexcept { return halfEdges_.Data()[h].origin; }
    int Next(int h) const noexcept { return halfEdges_.Data()[h].next; }
    int Twin(int h) const noexcept { return halfEdges_.Data()[h].twin; }
    int Face(int h) const noexcept { return halfEdges_.Data()[h].face; }
    // The record of h, for a walk that asks for it ahead of use.
    const void* RecordOf(int h) const noexcept { return halfEdges_.Data() + h; }
    int End(int h) const noexcept { return Origin(Next(h)); }
    // The predecessor, walking the ring (two steps in a triangle).
    int Prev(int h) const noexcept {
        int x = Next(h);
        while (Next(x) != h) x = Next(x);
        return x;
    }
    // The vertex's first half-edge (where its iterator starts), or kNone.
    int FirstOut(int v) const noexcept { return firstOut_.Data()[v]; }

    bool IsLive(int face) const noexcept { return faces_.Data()[face] != kRemoved; }
    // The start of a live face's ring: its corners are listed from here.
    int FirstHalfEdge(int face) const noexcept {
        return static_cast<int>(faces_.Data()[face] & ~kMarkBit);
    }
    // The first live face at or after slot `from`, or kNone.
    int LiveFaceFrom(int from) const noexcept {
        const std::uint32_t* faces = faces_.Data();
        for (int f = from; f < faceSlots_; ++f) {
            if (faces[f] != kRemoved) return f;
        }
        return kNone;
    }
    // A flag for the user (the faces to remove), clear in a new face.
    bool IsMarked(int face) const noexcept { return (faces_.Data()[face] & kMarkBit) != 0; }
    void Mark(int face) noexcept { faces_.Data()[face] |= kMarkBit; }

    // Queries, answered as FbxHalfEdgeMesh's of the same names.
    int EdgeCount(int face) const noexcept;
    int FindHalfEdge(int a, int b) const noexcept;
    // FindHalfEdge(a, b) != kNone, turning round both fans at once so that
    // the smaller one decides: a vertex of the enclosing triangle can have
    // a fan of a third of the points.
    // `turns` (when given) is increased by the half-edges looked at.
    bool HasHalfEdge(int a, int b, long long* turns = nullptr) const noexcept;
    bool JoinedInSingleFans(int a, int b) const noexcept;
    int FindFaceHalfEdge(int face, int v) const noexcept;

    // Changes, each as FbxHalfEdgeMesh's of the same name does it.
    int MakeTriangle(int a, int b, int c);
    // Vertex v, which has no half-edge yet, joined to every corner of the face.
    [[nodiscard]] bool SplitFaceAtNewVertex(int face, int v);
    int SplitFace(int face, int v, int w);
    [[nodiscard]] bool FlipEdge(int p) noexcept;
    [[nodiscard]] bool FlipEdgeInSingleFans(int p) noexcept;
    [[nodiscard]] bool DeleteEdge(int p) noexcept;
    // DeleteEdge for a caller that knows p's predecessor in its ring, which
    // spares the walk round a face that grows as edges are deleted into it.
    [[nodiscard]] bool DeleteEdgeAfter(int p, int beforeP) noexcept;
    void DeleteFace(int face) noexcept;

    // A face's rings built by hand, for a caller that knows the triangles
    // it will end with: room for the records first (false when it cannot
    // be had), then new twin pairs, new faces and the rings of three.
    [[nodiscard]] bool Reserve(int halfEdges, int faces) noexcept {
        return MakeRoom(halfEdges, faces);
    }
    // A pair of twins from a to b and back, in no face yet; the one from a.
    int NewTwinPair(int a, int b) noexcept {
        const int h = TakeHalfEdge();
        const int twin = TakeHalfEdge();
        At(h).origin = a;
        At(twin).origin = b;
        Pair(h, twin);
        return h;
    }
    int NewFace() noexcept { return AppendFace(); }
    void SetTriangle(int face, int a, int b, int c, int first) noexcept {
        LinkRing(a, b, c);
        At(a).face = face;
        At(b).face = face;
        At(c).face = face;
        SetFirstHalfEdge(face, first);
    }

    // Moves the live faces down over the removed ones, in order, when those
    // are the more; face numbers held outside change.
    void CompactFaces() noexcept;

private:
    // A face's word: its first half-edge, with the user's flag in the top bit
    // (half-edge numbers stay below 2^31 - 1); all ones once removed.
    static constexpr std::uint32_t kMarkBit = 0x80000000u;
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFFu;

    HalfEdge& At(int h) noexcept { return halfEdges_.Data()[h]; }
    void SetFirstHalfEdge(int face, int h) noexcept {
        std::uint32_t& word = faces_.Data()[face];
        word = static_cast<std::uint32_t>(h) | (word & kMarkBit);
    }
    void SetFirstOut(int v, int h) noexcept { firstOut_.Data()[v] = h; }
    void Link(int a, int b) noexcept { At(a).next = b; }
    void Pair(int a, int b) noexcept {
        At(a).twin = b;
        At(b).twin = a;
    }
    void LinkRing(int a, int b, int c) noexcept {
        Link(a, b);
        Link(b, c);
        Link(c, a);
    }
    // The arrays serve as buffers whose used parts are counted here, so that
    // a new start keeps their room. Room for `halfEdges` more half-edges and
    // `faces` more faces.
    bool MakeRoom(int halfEdges, int faces) noexcept;
    int TakeHalfEdge() noexcept;
    void GiveBackHalfEdge(int h) noexcept;
    int AppendFace() noexcept;
    void RemoveFace(int face) noexcept;
    bool IsFlippable(int p) const noexcept;
    void FlipUnjoined(int p) noexcept;
    int NextOutgoing(int h) const noexcept;
    void MoveFirstOff(int h) noexcept;

    FbxDynArray<HalfEdge> halfEdges_;
    FbxDynArray<std::uint32_t> faces_;
    FbxDynArray<std::int32_t> firstOut_;
    int vertexCount_ = 0;
    int halfEdgeSlots_ = 0;
    int faceSlots_ = 0;
    int freeHalfEdges_ = kNone;  // chained through `next`
    int freeCount_ = 0;
    int halfEdgeCount_ = 0;
    int faceCount_ = 0;
};

}  // namespace rezida
