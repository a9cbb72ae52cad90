/*
 * Edits a polygon mesh held as integer slots in arrays, with one stored outgoing half-edge per
 * vertex as the way into its fan. Start clears the counts and comes before any edit. Edits that
 * add records call MakeRoom first, so the slots they then take are already there. Queries walk a
 * face's ring through next or a vertex's fan through twins, so an edit reads what it needs from
 * the old links before changing them, then closes the rings again.
 */
#include "conversion/triangulator/triangulation_mesh.h"

#include <climits>

namespace rezida {
namespace {

// Half-edge numbers stay below the removed face's word.
constexpr long long kMaxHalfEdges = INT_MAX - 1;

// The capacity an array grows to for `needed` slots: at least double.
int GrownCapacity(int capacity, long long needed, long long limit) {
    // Twice an int capacity can pass INT_MAX, hence the 64 bits. From 100, a need of 120 gives 200
    // and a need of 500 gives 500. The limit cuts last, so callers check the need against it
    // beforehand.
    long long grown = 2LL * capacity;
    if (grown < needed) grown = needed;
    if (grown > limit) grown = limit;
    return static_cast<int>(grown);
}

}  // namespace

bool FbxTriangulationMesh::Start(int vertices, int halfEdges, int faces) {
    vertexCount_ = 0;
    halfEdgeSlots_ = 0;
    faceSlots_ = 0;
    freeHalfEdges_ = kNone;
    freeCount_ = 0;
    halfEdgeCount_ = 0;
    faceCount_ = 0;
    if (vertices < 0 || halfEdges < 1 || faces < 1 || halfEdges > kMaxHalfEdges) return false;
    if (vertices > 0 && !firstOut_.ReserveUninitialized(vertices)) return false;
    if (!halfEdges_.ReserveUninitialized(halfEdges) || !faces_.ReserveUninitialized(faces)) {
        return false;
    }
    std::int32_t* firstOut = firstOut_.Data();
    for (int v = 0; v < vertices; ++v) firstOut[v] = kNone;
    vertexCount_ = vertices;
    return true;
}

void FbxTriangulationMesh::Release() noexcept {
    (void)Start(0, 0, 0);  // only resets the counts
    halfEdges_.Release();
    faces_.Release();
    firstOut_.Release();
}

bool FbxTriangulationMesh::MakeRoom(int halfEdges, int faces) noexcept {
    // Room is the freed slots plus the tail never handed out. With capacity 12, 10 slots used and
    // 3 of them freed, 5 are left; a request for 7 needs 10 + 7 - 3 = 14 slots and grows the array
    // to 24.
    const long long freeSlots =
        freeCount_ + static_cast<long long>(halfEdges_.Capacity()) - halfEdgeSlots_;
    if (freeSlots < halfEdges) {
        const long long needed = static_cast<long long>(halfEdgeSlots_) + halfEdges - freeCount_;
        if (needed > kMaxHalfEdges) return false;
        if (!halfEdges_.ReserveUninitialized(
                GrownCapacity(halfEdges_.Capacity(), needed, kMaxHalfEdges))) {
            return false;
        }
    }
    // Removed faces give no room back, as their slots are not reused. If this growth fails, the
    // half-edge array may already be larger, but no count has changed.
    if (static_cast<long long>(faceSlots_) + faces > faces_.Capacity()) {
        const long long needed = static_cast<long long>(faceSlots_) + faces;
        if (needed > INT_MAX) return false;
        if (!faces_.ReserveUninitialized(GrownCapacity(faces_.Capacity(), needed, INT_MAX))) {
            return false;
        }
    }
    return true;
}

int FbxTriangulationMesh::TakeHalfEdge() noexcept {
    int h = freeHalfEdges_;
    if (h != kNone) {
        // The chain link is read before the record is reset below, or the rest of the free list
        // would be lost.
        freeHalfEdges_ = Next(h);
        --freeCount_;
    } else {
        h = halfEdgeSlots_++;
    }
    At(h) = HalfEdge{kNone, kNone, kNone, kNone};
    ++halfEdgeCount_;
    return h;
}

void FbxTriangulationMesh::GiveBackHalfEdge(int h) noexcept {
    At(h) = HalfEdge{kNone, freeHalfEdges_, kNone, kNone};
    freeHalfEdges_ = h;
    ++freeCount_;
    --halfEdgeCount_;
}

int FbxTriangulationMesh::AppendFace() noexcept {
    const int face = faceSlots_++;
    // SetFirstHalfEdge carries over the mark bit it finds, so the word is zeroed to keep a stale
    // flag out of a new face.
    faces_.Data()[face] = 0;
    ++faceCount_;
    return face;
}

void FbxTriangulationMesh::RemoveFace(int face) noexcept {
    faces_.Data()[face] = kRemoved;
    --faceCount_;
}

int FbxTriangulationMesh::EdgeCount(int face) const noexcept {
    const int first = FirstHalfEdge(face);
    int count = 0;
    int h = first;
    do {
        ++count;
        h = Next(h);
    } while (h != first);
    return count;
}

int FbxTriangulationMesh::FindHalfEdge(int a, int b) const noexcept {
    for (OutgoingIterator it(*this, a); !it.AtEnd(); it.Next()) {
        if (End(it.Current()) == b) return it.Current();
    }
    return kNone;
}

bool FbxTriangulationMesh::HasHalfEdge(int a, int b, long long* turns) const noexcept {
    // Round b, the half-edge from a is either the twin of one leaving b for
    // a or, where it has none, the predecessor of one leaving b.
    OutgoingIterator fromA(*this, a);
    OutgoingIterator fromB(*this, b);
    long long steps = 0;
    bool found = false;
    for (; !fromA.AtEnd() && !fromB.AtEnd(); fromA.Next(), fromB.Next(), ++steps) {
        if (End(fromA.Current()) == b) {
            found = true;
            break;
        }
        const int g = fromB.Current();
        if (End(g) == a) {
            // g runs from b to a, so the half-edge asked for would be its twin; at a border there
            // is none.
            found = Twin(g) != kNone;
            break;
        }
        if (Origin(Prev(g)) == a) {
            found = true;
            break;
        }
    }
    if (turns != nullptr) *turns += steps;
    return found;
}

bool FbxTriangulationMesh::JoinedInSingleFans(int a, int b) const noexcept {
    // Each fan holds every half-edge leaving its vertex, so the first one to
    // end has seen every half-edge between the two, either way: one that
    // leaves it directly, one that comes in as the predecessor of one leaving.
    OutgoingIterator fromA(*this, a);
    OutgoingIterator fromB(*this, b);
    for (; !fromA.AtEnd() && !fromB.AtEnd(); fromA.Next(), fromB.Next()) {
        const int h = fromA.Current();
        if (End(h) == b || Origin(Prev(h)) == b) return true;
        const int g = fromB.Current();
        if (End(g) == a || Origin(Prev(g)) == a) return true;
    }
    return false;
}

int FbxTriangulationMesh::FindFaceHalfEdge(int face, int v) const noexcept {
    const int first = FirstHalfEdge(face);
    int h = first;
    do {
        if (Origin(h) == v) return h;
        h = Next(h);
    } while (h != first);
    return kNone;
}

int FbxTriangulationMesh::MakeTriangle(int a, int b, int c) {
    if (!MakeRoom(3, 1)) return kNone;
    const int face = AppendFace();
    const int corners[3] = {a, b, c};
    int ring[3];
    for (int i = 0; i < 3; ++i) {
        ring[i] = TakeHalfEdge();
        At(ring[i]).origin = corners[i];
        At(ring[i]).face = face;
        if (FirstOut(corners[i]) == kNone) SetFirstOut(corners[i], ring[i]);
    }
    LinkRing(ring[0], ring[1], ring[2]);
    SetFirstHalfEdge(face, ring[0]);
    for (const int h : ring) {
        if (Twin(h) != kNone) continue;
        // The ring is linked by now, which End and the iterator need. After triangle 0, 1, 2,
        // triangle 2, 1, 3 has a half-edge from 2 to 1; the search from 1 to 2 finds the first
        // triangle's and the two are paired. With a repeated corner the search can find h itself.
        const int opposite = FindHalfEdge(End(h), Origin(h));
        // A half-edge that already has its twin keeps it.
        if (opposite != kNone && Twin(opposite) == kNone && opposite != h) Pair(h, opposite);
    }
    return face;
}

bool FbxTriangulationMesh::SplitFaceAtNewVertex(int face, int v) {
    const int edges = EdgeCount(face);
    // A ring of n edges becomes n triangles: two new half-edges for each, and n - 1 new faces
    // since the first triangle keeps the old slot. Splitting a triangle takes 6 half-edges and 2
    // faces. The first test keeps the doubling within int.
    if (edges > INT_MAX / 2 || !MakeRoom(2 * edges, edges - 1)) return false;
    const int first = FirstHalfEdge(face);
    int q = first;
    int firstSpokeOut = kNone;
    int previousSpokeIn = kNone;
    int index = 0;
    do {
        const int following = Next(q);
        const int triangle = index > 0 ? AppendFace() : face;
        const int in = TakeHalfEdge();   // q's end to v
        const int out = TakeHalfEdge();  // v to q's origin
        At(in).origin = Origin(following);
        At(out).origin = v;
        LinkRing(q, in, out);
        At(q).face = triangle;
        At(in).face = triangle;
        At(out).face = triangle;
        SetFirstHalfEdge(triangle, q);
        // The previous triangle's spoke runs from this q's origin to v and out runs back, so they
        // are twins. The first out has to wait for the last in, after the loop.
        if (previousSpokeIn != kNone) {
            Pair(previousSpokeIn, out);
        } else {
            firstSpokeOut = out;
        }
        previousSpokeIn = in;
        q = following;
        ++index;
    } while (q != first);
    Pair(previousSpokeIn, firstSpokeOut);
    SetFirstOut(v, firstSpokeOut);
    return true;
}

int FbxTriangulationMesh::SplitFace(int face, int v, int w) {
    const int vh = FindFaceHalfEdge(face, v);
    const int wh = FindFaceHalfEdge(face, w);
    if (vh == kNone || wh == kNone || vh == wh || !MakeRoom(2, 1)) return kNone;
    // Both predecessors are found while the ring is still whole, since Prev relies on coming back
    // round. With a ring v, x, w, y the old face ends as v, w, y and the new one as w, v, x.
    const int beforeV = Prev(vh);
    const int beforeW = Prev(wh);
    const int h = TakeHalfEdge();
    const int twin = TakeHalfEdge();
    const int newFace = AppendFace();
    At(h).origin = v;
    At(twin).origin = w;
    Pair(h, twin);
    // h closes the part from w around to v, which stays in the face.
    Link(beforeV, h);
    Link(h, wh);
    At(h).face = face;
    SetFirstHalfEdge(face, h);
    // Its twin closes the part from v around to w: the new face.
    Link(beforeW, twin);
    Link(twin, vh);
    SetFirstHalfEdge(newFace, twin);
    int walk = twin;
    do {
        At(walk).face = newFace;
        walk = Next(walk);
    } while (walk != twin);
    return h;
}

bool FbxTriangulationMesh::IsFlippable(int p) const noexcept {
    const int t = Twin(p);
    return t != kNone && Next(Next(Next(p))) == p && Next(Next(Next(t))) == t;
}

bool FbxTriangulationMesh::FlipEdge(int p) noexcept {
    if (!IsFlippable(p)) return false;
    const int c = Origin(Prev(p));
    const int d = Origin(Prev(Twin(p)));
    // FindHalfEdge sees only half-edges leaving its first vertex, so a border one from d to c
    // takes the second search. Flipping regardless would join c and d twice.
    if (FindHalfEdge(c, d) != kNone || FindHalfEdge(d, c) != kNone) return false;
    FlipUnjoined(p);
    return true;
}

bool FbxTriangulationMesh::FlipEdgeInSingleFans(int p) noexcept {
    // IsFlippable has to come first: it rules out a missing twin before Twin(p) is used as an
    // index. The caller must know that one iterator turn reaches the whole fan of each opposite
    // corner.
    if (!IsFlippable(p) || JoinedInSingleFans(Origin(Prev(p)), Origin(Prev(Twin(p))))) {
        return false;
    }
    FlipUnjoined(p);
    return true;
}

// Turns the pair between A and B into one between C and D in the same slots, so no room is needed
// and p and t stay twins. The four outer half-edges keep their origins and twins; only t2 and p2
// change face.
void FbxTriangulationMesh::FlipUnjoined(int p) noexcept {
    const int t = Twin(p);
    const int p1 = Next(p);   // B to C
    const int p2 = Next(p1);  // C to A
    const int t1 = Next(t);   // A to D
    const int t2 = Next(t1);  // D to B
    const int a = Origin(p);
    const int b = Origin(t);
    const int c = Origin(p2);
    const int d = Origin(t2);
    const int f1 = Face(p);
    const int f2 = Face(t);
    At(p).origin = c;
    At(t).origin = d;
    // First face: C to D, D to B, B to C.
    LinkRing(p, t2, p1);
    At(t2).face = f1;
    SetFirstHalfEdge(f1, p);
    // Second face: D to C, C to A, A to D.
    LinkRing(t, p2, t1);
    At(p2).face = f2;
    SetFirstHalfEdge(f2, t);
    // p and t no longer leave A and B, whose iterators may have started at them; p1 and t1 still
    // do.
    SetFirstOut(b, p1);
    SetFirstOut(a, t1);
    SetFirstOut(c, p);
    SetFirstOut(d, t);
}

int FbxTriangulationMesh::NextOutgoing(int h) const noexcept {
    for (OutgoingIterator it(*this, Origin(h)); !it.AtEnd(); it.Next()) {
        if (it.Current() != h) return it.Current();
    }
    return kNone;
}

void FbxTriangulationMesh::MoveFirstOff(int h) noexcept {
    if (FirstOut(Origin(h)) == h) SetFirstOut(Origin(h), NextOutgoing(h));
}

bool FbxTriangulationMesh::DeleteEdge(int p) noexcept { return DeleteEdgeAfter(p, Prev(p)); }

// Merges the twin's face into p's. beforeP must be the half-edge whose next is p, which is not
// checked here. A border edge is refused, having no second face, and so is one with the same face
// on both sides.
bool FbxTriangulationMesh::DeleteEdgeAfter(int p, int beforeP) noexcept {
    const int t = Twin(p);
    if (t == kNone || Face(t) == Face(p)) return false;
    const int kept = Face(p);
    const int merged = Face(t);
    if (FirstOut(Origin(p)) == p) {
        // The iterator's step after p: the twin of its predecessor, or at a
        // border the successor of its own twin.
        const int turned = Twin(beforeP);
        SetFirstOut(Origin(p), turned != kNone ? turned : Next(t));
    }
    MoveFirstOff(t);
    for (int h = Next(t); h != t; h = Next(h)) At(h).face = kept;
    if (FirstHalfEdge(kept) == p) SetFirstHalfEdge(kept, Next(p));
    const int beforeT = Prev(t);
    // For p from A to B between triangles A, B, C and B, A, D, the half-edge D to B now leads to B
    // to C, and C to A leads to A to D: a ring of four. p and t are given back only afterwards, as
    // that overwrites their next.
    Link(beforeT, Next(p));
    Link(beforeP, Next(t));
    GiveBackHalfEdge(p);
    GiveBackHalfEdge(t);
    RemoveFace(merged);
    return true;
}

void FbxTriangulationMesh::DeleteFace(int face) noexcept {
    const int first = FirstHalfEdge(face);
    int h = first;
    // This first pass moves the vertices' starts while the ring and twins are intact; the second
    // one frees the records.
    do {
        const int origin = Origin(h);
        if (FirstOut(origin) == h) {
            // The next half-edge around the origin; in a sound mesh it lies in
            // another face, but where a ring passes a vertex twice it may not.
            int next = kNone;
            for (OutgoingIterator it(*this, origin); !it.AtEnd(); it.Next()) {
                if (it.Current() != h && Face(it.Current()) != face) {
                    next = it.Current();
                    break;
                }
            }
            SetFirstOut(origin, next);
        }
        h = Next(h);
    } while (h != first);
    h = first;
    do {
        const int next = Next(h);
        if (Twin(h) != kNone) At(Twin(h)).twin = kNone;
        GiveBackHalfEdge(h);
        h = next;
    } while (h != first);
    RemoveFace(face);
}

void FbxTriangulationMesh::CompactFaces() noexcept {
    // Packing waits until removed faces outnumber live ones: 10 slots with 5 live stay as they
    // are, with 4 live they are packed.
    if (faceSlots_ - faceCount_ <= faceCount_) return;
    std::uint32_t* faces = faces_.Data();
    int kept = 0;
    for (int f = 0; f < faceSlots_; ++f) {
        if (faces[f] == kRemoved) continue;
        // kept never passes f, so no unread word is overwritten, and the copied word brings its
        // mark along.
        faces[kept] = faces[f];
        const int first = FirstHalfEdge(kept);
        int h = first;
        do {
            At(h).face = kept;
            h = Next(h);
        } while (h != first);
        ++kept;
    }
    faceSlots_ = kept;
}

}  // namespace rezida
