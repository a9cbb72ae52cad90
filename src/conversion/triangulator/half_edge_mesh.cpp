/*
 * Builds and edits a polygon mesh in which each half-edge belongs to the ring of one face and may
 * be paired with a twin running the other way in a neighbour. Queries walk either a face's ring
 * or, through OutgoingIterator, the fan of half-edges leaving a vertex. Operations that add
 * records take them all from the three pools first and link them in afterwards, so running out of
 * memory leaves the mesh as it was. Vertices and faces are also kept in lists, while half-edges
 * are only counted and are reached through their faces and vertices.
 */
#include "conversion/triangulator/half_edge_mesh.h"

#include <climits>
#include <new>
#include <utility>

namespace rezida {
namespace {

// Records come in chunks of up to a megabyte; the first chunk of each pool
// is small, because most polygons of a model are quads.
constexpr std::size_t kChunkBytes = 1048576;
constexpr std::size_t kFirstChunkBytes = 4096;

}  // namespace

// Turns around the vertex by going to the predecessor, which comes in to the vertex, and on to its
// twin, which leaves it again. A closed fan ends when this returns to the first half-edge. An open
// fan stops at a border, and the rest is then walked the other way until a half-edge without a
// twin ends it.
void FbxHalfEdgeMesh::OutgoingIterator::Next() noexcept {
    if (current_ == nullptr) return;
    if (forward_) {
        FbxHalfEdge* turned = Prev(current_)->twin;
        if (turned != nullptr) {
            current_ = turned == first_ ? nullptr : turned;
            return;
        }
        // A border: the other side of the fan is reached backward from the
        // first half-edge.
        forward_ = false;
        // The first half-edge was already visited, so the backward walk starts one step beyond it.
        current_ = first_->twin != nullptr ? first_->twin->next : nullptr;
        return;
    }
    current_ = current_->twin != nullptr ? current_->twin->next : nullptr;
}

FbxHalfEdgeMesh::FbxHalfEdgeMesh() noexcept : FbxHalfEdgeMesh(kFirstChunkBytes, kChunkBytes) {}

FbxHalfEdgeMesh::FbxHalfEdgeMesh(std::size_t firstChunkBytes, std::size_t chunkBytes) noexcept
    : vertexPool_(sizeof(FbxHalfEdgeVertex), chunkBytes, firstChunkBytes),
      halfEdgePool_(sizeof(FbxHalfEdge), chunkBytes, firstChunkBytes),
      facePool_(sizeof(FbxHalfEdgeFace), chunkBytes, firstChunkBytes) {}

// Counts by walking the ring once; a face without half-edges counts as 0.
int FbxHalfEdgeMesh::EdgeCount(const FbxHalfEdgeFace* face) noexcept {
    int count = 0;
    const FbxHalfEdge* h = face->firstHalfEdge;
    if (h == nullptr) return 0;
    do {
        ++count;
        h = h->next;
    } while (h != face->firstHalfEdge);
    return count;
}

// Finds only the half-edge that runs from a to b. On a border edge that runs from b to a the
// result is null, so a caller that asks for either direction has to search twice.
FbxHalfEdge* FbxHalfEdgeMesh::FindHalfEdge(const FbxHalfEdgeVertex* a,
                                           const FbxHalfEdgeVertex* b) noexcept {
    for (OutgoingIterator it(a); !it.AtEnd(); it.Next()) {
        if (it.Current()->next->origin == b) return it.Current();
    }
    return nullptr;
}

bool FbxHalfEdgeMesh::JoinedInSingleFans(const FbxHalfEdgeVertex* a,
                                          const FbxHalfEdgeVertex* b) noexcept {
    // Each fan holds every half-edge leaving its vertex, so the first one to
    // end has seen every half-edge between the two, either way: one that
    // leaves it directly, one that comes in as the predecessor of one leaving.
    OutgoingIterator fromA(a);
    OutgoingIterator fromB(b);
    // Both fans advance together, so the work follows the smaller one: with 3 and 40 half-edges
    // the loop ends after at most 3 rounds. The answer holds only if neither vertex has a second
    // fan.
    for (; !fromA.AtEnd() && !fromB.AtEnd(); fromA.Next(), fromB.Next()) {
        const FbxHalfEdge* h = fromA.Current();
        if (End(h) == b || Prev(h)->origin == b) return true;
        const FbxHalfEdge* g = fromB.Current();
        if (End(g) == a || Prev(g)->origin == a) return true;
    }
    return false;
}

// Where the ring passes v more than once, the first match counted from the face's first half-edge
// is returned.
FbxHalfEdge* FbxHalfEdgeMesh::FindFaceHalfEdge(const FbxHalfEdgeFace* face,
                                               const FbxHalfEdgeVertex* v) noexcept {
    FbxHalfEdge* h = face->firstHalfEdge;
    if (h == nullptr) return nullptr;
    do {
        if (h->origin == v) return h;
        h = h->next;
    } while (h != face->firstHalfEdge);
    return nullptr;
}

FbxHalfEdge* FbxHalfEdgeMesh::FindFaceHalfEdgeEndingAt(const FbxHalfEdgeFace* face,
                                                       const FbxHalfEdgeVertex* v) noexcept {
    FbxHalfEdge* h = face->firstHalfEdge;
    if (h == nullptr) return nullptr;
    do {
        if (h->next->origin == v) return h;
        h = h->next;
    } while (h != face->firstHalfEdge);
    return nullptr;
}

// Counts half-edges leaving the vertex, not edges. The corner of a lone triangle has two edges but
// a degree of 1, because the other edge only comes in.
int FbxHalfEdgeMesh::Degree(const FbxHalfEdgeVertex* v) noexcept {
    int degree = 0;
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) ++degree;
    return degree;
}

// Looking at outgoing half-edges is enough: an open fan ends, walked backward, at a half-edge that
// leaves the vertex and has no twin. A vertex with no half-edges is reported as not on the border.
bool FbxHalfEdgeMesh::IsOnBorder(const FbxHalfEdgeVertex* v) noexcept {
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
        if (it.Current()->twin == nullptr) return true;
    }
    return false;
}

// The corner w need not share an edge with v; it may lie across the face, as the opposite corner
// of a quad does.
FbxHalfEdgeFace* FbxHalfEdgeMesh::FaceAroundWithCorner(const FbxHalfEdgeVertex* v,
                                                       const FbxHalfEdgeVertex* w) noexcept {
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
        FbxHalfEdgeFace* face = it.Current()->face;
        if (FindFaceHalfEdge(face, w) != nullptr) return face;
    }
    return nullptr;
}

// If the two share both ends, as twins do, the origin of the first one is returned.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::CommonVertex(const FbxHalfEdge* a,
                                                 const FbxHalfEdge* b) noexcept {
    if (IsEndOf(a->origin, b)) return a->origin;
    if (IsEndOf(End(a), b)) return End(a);
    return nullptr;
}

bool FbxHalfEdgeMesh::IsEndOf(const FbxHalfEdgeVertex* v, const FbxHalfEdge* h) noexcept {
    return h->origin == v || End(h) == v;
}

// The plain mean of the corner points, not weighted by area. The face must have at least one
// half-edge, as the first one is read without a test.
FbxGeomVec3 FbxHalfEdgeMesh::FaceCentroid(const FbxHalfEdgeFace* face) noexcept {
    const FbxHalfEdge* h = face->firstHalfEdge;
    FbxGeomVec3 sum = h->origin->point;
    int n = 1;
    for (h = h->next; h != face->firstHalfEdge; h = h->next) {
        sum = FbxGeomVec3::Sum(sum, h->origin->point);
        ++n;
    }
    return FbxGeomVec3::Scaled(1.0 / n, sum);
}

// The record comes from the pool but is neither listed nor counted until AppendVertex, so a caller
// that fails later can simply release it.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::NewVertex(const FbxGeomVec3& point) noexcept {
    if (vertexCount_ == INT_MAX) return nullptr;
    void* item = vertexPool_.Allocate();
    if (item == nullptr) return nullptr;
    return ::new (item) FbxHalfEdgeVertex{point, nullptr, nullptr, -1};
}

FbxHalfEdge* FbxHalfEdgeMesh::NewHalfEdge() noexcept {
    void* item = halfEdgePool_.Allocate();
    if (item == nullptr) return nullptr;
    return ::new (item) FbxHalfEdge{};
}

FbxHalfEdgeFace* FbxHalfEdgeMesh::NewFace() noexcept {
    if (faceCount_ == INT_MAX) return nullptr;
    void* item = facePool_.Allocate();
    if (item == nullptr) return nullptr;
    return ::new (item) FbxHalfEdgeFace{};
}

// Takes the half-edges as a chain through next, all or none. They are not yet counted. A count of
// 0 would also give null, so callers ask for at least one.
FbxHalfEdge* FbxHalfEdgeMesh::TakeHalfEdges(int count) noexcept {
    // Subtracting from the limit avoids the overflow that adding the two counts could cause.
    if (count > INT_MAX - halfEdgeCount_) return nullptr;
    FbxHalfEdge* chain = nullptr;
    for (int i = 0; i < count; ++i) {
        FbxHalfEdge* h = NewHalfEdge();
        if (h == nullptr) {
            GiveBackHalfEdges(chain);
            return nullptr;
        }
        h->next = chain;
        chain = h;
    }
    return chain;
}

void FbxHalfEdgeMesh::GiveBackHalfEdges(FbxHalfEdge* chain) noexcept {
    while (chain != nullptr) {
        // The successor is read first, because releasing a record writes the pool's own link over
        // its first bytes.
        FbxHalfEdge* next = chain->next;
        halfEdgePool_.Release(chain);
        chain = next;
    }
}

namespace {

// The two intrusive lists differ in how the predecessor of a record is found.
struct VertexLinks {
    using Record = FbxHalfEdgeVertex;
    // Vertices store no link backward, so the predecessor is found by walking from the head.
    // Unlinking a vertex thus takes time in proportion to its place in the list, and the record
    // must be in it.
    static Record* Prev(Record* first, const Record* r) noexcept {
        if (first == r) return nullptr;
        Record* walk = first;
        while (walk->next != r) walk = walk->next;
        return walk;
    }
    static void SetPrev(Record*, Record*) noexcept {}
};
struct FaceLinks {
    using Record = FbxHalfEdgeFace;
    // Faces store their predecessor, so unlinking one takes the same time wherever it stands.
    static Record* Prev(Record*, const Record* r) noexcept { return r->Prev(); }
    static void SetPrev(Record* r, Record* prev) noexcept { r->SetPrev(prev); }
};

// Adds at the end, so a walk through the list meets the records in the order they were appended.
template <typename Links, typename Record = typename Links::Record>
void Append(Record*& first, Record*& last, int& count, Record* r) {
    r->next = nullptr;
    Links::SetPrev(r, last);
    (last != nullptr ? last->next : first) = r;
    last = r;
    ++count;
}

// Taking B out of A, B, C joins A to C; taking C out instead makes B the last. When the only
// record goes, both ends become null.
template <typename Links, typename Record = typename Links::Record>
void Unlink(Record*& first, Record*& last, int& count, Record* r) {
    Record* const next = r->next;
    Record* const prev = Links::Prev(first, r);
    (prev != nullptr ? prev->next : first) = next;
    if (next != nullptr) {
        Links::SetPrev(next, prev);
    } else {
        last = prev;
    }
    --count;
}

}  // namespace

void FbxHalfEdgeMesh::AppendVertex(FbxHalfEdgeVertex* v) noexcept {
    Append<VertexLinks>(firstVertex_, lastVertex_, vertexCount_, v);
}

// Half-edges have no list of their own, so appending one only counts it.
void FbxHalfEdgeMesh::AppendHalfEdge(FbxHalfEdge*) noexcept { ++halfEdgeCount_; }

void FbxHalfEdgeMesh::AppendFace(FbxHalfEdgeFace* f) noexcept {
    Append<FaceLinks>(firstFace_, lastFace_, faceCount_, f);
}

// Half-edges that start at the vertex are not touched, so none may refer to it any more.
void FbxHalfEdgeMesh::UnlinkVertex(FbxHalfEdgeVertex* v) noexcept {
    Unlink<VertexLinks>(firstVertex_, lastVertex_, vertexCount_, v);
    vertexPool_.Release(v);
}

// Mends no neighbour: rings, twins and the vertex's first half-edge must already lead past h.
void FbxHalfEdgeMesh::RemoveHalfEdge(FbxHalfEdge* h) noexcept {
    --halfEdgeCount_;
    halfEdgePool_.Release(h);
}

void FbxHalfEdgeMesh::RemoveFace(FbxHalfEdgeFace* f) noexcept {
    // Unlinking has to come before the release, which overwrites part of the record.
    Unlink<FaceLinks>(firstFace_, lastFace_, faceCount_, f);
    facePool_.Release(f);
}

FbxHalfEdgeVertex* FbxHalfEdgeMesh::AddVertex(const FbxGeomVec3& point) {
    FbxHalfEdgeVertex* v = NewVertex(point);
    if (v != nullptr) AppendVertex(v);
    return v;
}

FbxHalfEdgeFace* FbxHalfEdgeMesh::MakeTriangle(FbxHalfEdgeVertex* a, FbxHalfEdgeVertex* b,
                                               FbxHalfEdgeVertex* c) {
    FbxHalfEdgeVertex* const corners[3] = {a, b, c};
    return MakePolygon(corners, 3);
}

FbxHalfEdgeFace* FbxHalfEdgeMesh::MakeQuad(FbxHalfEdgeVertex* a, FbxHalfEdgeVertex* b,
                                           FbxHalfEdgeVertex* c, FbxHalfEdgeVertex* d) {
    FbxHalfEdgeVertex* const corners[4] = {a, b, c, d};
    return MakePolygon(corners, 4);
}

// The vertices are given in ring order. Edges shared with existing faces are joined only if the
// new face runs along them the other way: after A, B, C, the triangle C, B, D pairs its C to B
// with the B to C already there. Null means too few vertices or no memory, and the mesh is then
// unchanged.
FbxHalfEdgeFace* FbxHalfEdgeMesh::MakePolygon(FbxHalfEdgeVertex* const* vertices, int count) {
    if (count < 1) return nullptr;
    FbxHalfEdgeFace* face = NewFace();
    if (face == nullptr) return nullptr;
    FbxHalfEdge* chain = TakeHalfEdges(count);
    if (chain == nullptr) {
        facePool_.Release(face);
        return nullptr;
    }
    AppendFace(face);
    FbxHalfEdge* first = nullptr;
    FbxHalfEdge* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        FbxHalfEdge* h = chain;
        // The chain is advanced before linking, since both use the next field.
        chain = chain->next;
        AppendHalfEdge(h);
        h->origin = vertices[i];
        h->face = face;
        if (previous != nullptr) {
            Link(previous, h);
        } else {
            first = h;
        }
        previous = h;
        // A vertex already in use keeps its first half-edge, the one from which its fan is walked.
        if (vertices[i]->firstHalfEdge == nullptr) vertices[i]->firstHalfEdge = h;
    }
    Link(previous, first);
    face->firstHalfEdge = first;
    // Pairing waits for a second pass because the end of a half-edge and the walk around a vertex
    // both need the closed ring.
    FbxHalfEdge* h = first;
    do {
        if (h->twin == nullptr) {
            // In a ring of one half-edge, which starts and ends at the same vertex, this search
            // can find h itself; the test below keeps it from becoming its own twin.
            FbxHalfEdge* opposite = FindHalfEdge(End(h), h->origin);
            // A half-edge that already has its twin keeps it: pairing it
            // again would leave its old twin pointing at a stranger.
            if (opposite != nullptr && opposite->twin == nullptr && opposite != h) {
                Pair(h, opposite);
            }
        }
        h = h->next;
    } while (h != first);
    return face;
}

// Joins a new vertex to every corner, which gives one triangle for each edge. A quad needs 8
// half-edges and 3 new faces, because the old face stays on as the first of the 4 triangles. The
// outer half-edges keep their twins.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::SplitFaceAtNewVertex(FbxHalfEdgeFace* face,
                                                         const FbxGeomVec3& point) {
    const int edges = EdgeCount(face);
    // The bounds keep twice the edge count and the later face count within int. NewFace cannot see
    // the excess itself, as faces are not counted until they are appended.
    if (edges < 1 || edges > INT_MAX / 2 || faceCount_ > INT_MAX - edges) return nullptr;
    // Every record first, so that a failure changes nothing.
    FbxHalfEdgeVertex* v = NewVertex(point);
    if (v == nullptr) return nullptr;
    FbxHalfEdge* chain = TakeHalfEdges(2 * edges);
    if (chain == nullptr) {
        vertexPool_.Release(v);
        return nullptr;
    }
    FbxHalfEdgeFace* newFaces = nullptr;  // chained through `next`
    for (int i = 1; i < edges; ++i) {
        FbxHalfEdgeFace* f = NewFace();
        if (f == nullptr) {
            while (newFaces != nullptr) {
                FbxHalfEdgeFace* next = newFaces->next;
                facePool_.Release(newFaces);
                newFaces = next;
            }
            GiveBackHalfEdges(chain);
            vertexPool_.Release(v);
            return nullptr;
        }
        f->next = newFaces;
        newFaces = f;
    }

    AppendVertex(v);
    FbxHalfEdge* const first = face->firstHalfEdge;
    FbxHalfEdge* q = first;
    FbxHalfEdge* firstSpokeOut = nullptr;
    FbxHalfEdge* previousSpokeIn = nullptr;
    int index = 0;
    do {
        // Saved because LinkRing gives q a new successor.
        FbxHalfEdge* const following = q->next;
        FbxHalfEdgeFace* triangle = face;
        if (index > 0) {
            triangle = newFaces;
            // Advanced before AppendFace, which resets the next field that holds the chain.
            newFaces = newFaces->next;
            AppendFace(triangle);
        }
        FbxHalfEdge* in = chain;  // q's end to v
        chain = chain->next;
        FbxHalfEdge* out = chain;  // v to q's origin
        chain = chain->next;
        AppendHalfEdge(in);
        AppendHalfEdge(out);
        in->origin = following->origin;
        out->origin = v;
        LinkRing(q, in, out);
        q->face = triangle;
        in->face = triangle;
        out->face = triangle;
        triangle->firstHalfEdge = q;
        if (previousSpokeIn != nullptr) {
            // The spoke coming in from the end of one edge meets the spoke going out to the origin
            // of the next edge, which is the same corner.
            Pair(previousSpokeIn, out);
        } else {
            firstSpokeOut = out;
        }
        previousSpokeIn = in;
        q = following;
        ++index;
    } while (q != first);
    // The last spoke in and the first spoke out close the fan around the new vertex.
    Pair(previousSpokeIn, firstSpokeOut);
    v->firstHalfEdge = firstSpokeOut;
    return v;
}

// In the ring A, B, C, D, with vh leaving A and wh leaving C, h runs from A to C. The old face
// keeps A, C, D and the new one gets C, A, B. Nothing here can fail, as the caller brings the new
// records.
FbxHalfEdge* FbxHalfEdgeMesh::SplitAt(FbxHalfEdge* vh, FbxHalfEdge* wh, FbxHalfEdge* h,
                                      FbxHalfEdge* twin, FbxHalfEdgeFace* newFace) noexcept {
    FbxHalfEdgeFace* face = vh->face;
    // Both predecessors are read while the ring is still whole.
    FbxHalfEdge* const beforeV = Prev(vh);
    FbxHalfEdge* const beforeW = Prev(wh);
    AppendHalfEdge(h);
    AppendHalfEdge(twin);
    AppendFace(newFace);
    h->origin = vh->origin;
    twin->origin = wh->origin;
    Pair(h, twin);
    // h closes the part from w around to v, which stays in the face.
    Link(beforeV, h);
    Link(h, wh);
    h->face = face;
    // The old first half-edge may now lie in the new face, so it is replaced by one that surely
    // stays.
    face->firstHalfEdge = h;
    // Its twin closes the part from v around to w: the new face.
    Link(beforeW, twin);
    Link(twin, vh);
    newFace->firstHalfEdge = twin;
    FbxHalfEdge* walk = twin;
    do {
        walk->face = newFace;
        walk = walk->next;
    } while (walk != twin);
    return h;
}

// Taking half-edges instead of vertices tells the corners apart where a ring passes one vertex
// twice. The new edge joins the origins of p and q, and the half-edge returned starts at the
// origin of p and lies in the old face.
FbxHalfEdge* FbxHalfEdgeMesh::SplitFaceAtHalfEdges(FbxHalfEdge* p, FbxHalfEdge* q) {
    if (p == q || p->face != q->face) return nullptr;
    FbxHalfEdge* chain = TakeHalfEdges(2);
    if (chain == nullptr) return nullptr;
    FbxHalfEdgeFace* newFace = NewFace();
    if (newFace == nullptr) {
        GiveBackHalfEdges(chain);
        return nullptr;
    }
    FbxHalfEdge* h = chain;
    FbxHalfEdge* twin = chain->next;
    return SplitAt(p, q, h, twin, newFace);
}

// Naming the same vertex twice finds the same half-edge twice, which is refused.
FbxHalfEdge* FbxHalfEdgeMesh::SplitFace(FbxHalfEdgeFace* face, FbxHalfEdgeVertex* v,
                                        FbxHalfEdgeVertex* w) {
    FbxHalfEdge* vh = FindFaceHalfEdge(face, v);
    FbxHalfEdge* wh = FindFaceHalfEdge(face, w);
    if (vh == nullptr || wh == nullptr) return nullptr;
    return SplitFaceAtHalfEdges(vh, wh);
}

// Three steps lead back to the start in a triangle but not in a quad. A border edge has no second
// triangle to flip into.
bool FbxHalfEdgeMesh::IsFlippable(const FbxHalfEdge* p) noexcept {
    const FbxHalfEdge* t = p->twin;
    return t != nullptr && p->next->next->next == p && t->next->next->next == t;
}

// Replaces the shared edge of two triangles by the one between their opposite corners c and d. If
// these are already joined the flip is refused, as it would make a second edge between them. Both
// directions are tried because a border edge has only one half-edge.
bool FbxHalfEdgeMesh::FlipEdge(FbxHalfEdge* p) noexcept {
    if (!IsFlippable(p)) return false;
    FbxHalfEdgeVertex* const c = Prev(p)->origin;
    FbxHalfEdgeVertex* const d = Prev(p->twin)->origin;
    if (FindHalfEdge(c, d) != nullptr || FindHalfEdge(d, c) != nullptr) return false;
    FlipUnjoined(p);
    return true;
}

// Makes the same test with one shared walk that stops at the smaller fan, where FlipEdge walks
// both fans to the end before it flips. With fans of 3 and 40 that is 3 rounds instead of 43
// steps. Use it only where both opposite corners have a single fan.
bool FbxHalfEdgeMesh::FlipEdgeInSingleFans(FbxHalfEdge* p) noexcept {
    if (!IsFlippable(p) || JoinedInSingleFans(Prev(p)->origin, Prev(p->twin)->origin)) {
        return false;
    }
    FlipUnjoined(p);
    return true;
}

// Turns the edge A to B into C to D with the same records, so it needs no memory and pointers to p
// stay good. The caller must have made the checks. A second flip brings the edge back reversed, as
// B to A.
void FbxHalfEdgeMesh::FlipUnjoined(FbxHalfEdge* p) noexcept {
    FbxHalfEdge* const t = p->twin;
    FbxHalfEdge* const p1 = p->next;  // B to C
    FbxHalfEdge* const p2 = p1->next;  // C to A
    FbxHalfEdge* const t1 = t->next;  // A to D
    FbxHalfEdge* const t2 = t1->next;  // D to B
    FbxHalfEdgeVertex* const a = p->origin;
    FbxHalfEdgeVertex* const b = t->origin;
    FbxHalfEdgeVertex* const c = p2->origin;
    FbxHalfEdgeVertex* const d = t2->origin;
    FbxHalfEdgeFace* const f1 = p->face;
    FbxHalfEdgeFace* const f2 = t->face;
    p->origin = c;
    t->origin = d;
    // First face: C to D, D to B, B to C.
    LinkRing(p, t2, p1);
    // Only t2 and p2 change sides; p1 and t1 stay in their faces.
    t2->face = f1;
    f1->firstHalfEdge = p;
    // Second face: D to C, C to A, A to D.
    LinkRing(t, p2, t1);
    p2->face = f2;
    f2->firstHalfEdge = t;
    // A and B may have had p or t as their first half-edge, and these no longer leave them.
    b->firstHalfEdge = p1;
    a->firstHalfEdge = t1;
    c->firstHalfEdge = p;
    d->firstHalfEdge = t;
}

// Gives the first other half-edge the walk meets, or null if h is the only one.
FbxHalfEdge* FbxHalfEdgeMesh::NextOutgoing(FbxHalfEdge* h) noexcept {
    for (OutgoingIterator it(h->origin); !it.AtEnd(); it.Next()) {
        if (it.Current() != h) return it.Current();
    }
    return nullptr;
}

// Must run while h is still linked in, because the walk around the vertex may pass through it.
void FbxHalfEdgeMesh::MoveFirstOff(FbxHalfEdge* h) noexcept {
    if (h->origin->firstHalfEdge == h) h->origin->firstHalfEdge = NextOutgoing(h);
}

// Merges the twin's face into the face of p: two triangles become a ring of 3 + 3 - 2 = 4 edges.
// An edge on the border, or with the same face on both sides, is refused.
bool FbxHalfEdgeMesh::DeleteEdge(FbxHalfEdge* p) noexcept {
    FbxHalfEdge* t = p->twin;
    if (t == nullptr || t->face == p->face) return false;
    FbxHalfEdgeFace* const kept = p->face;
    FbxHalfEdgeFace* const merged = t->face;
    MoveFirstOff(p);
    MoveFirstOff(t);
    // The walk leaves out t itself, which is about to go.
    for (FbxHalfEdge* h = t->next; h != t; h = h->next) h->face = kept;
    if (kept->firstHalfEdge == p) kept->firstHalfEdge = p->next;
    // Both predecessors are read before either ring is cut.
    FbxHalfEdge* const beforeT = Prev(t);
    FbxHalfEdge* const beforeP = Prev(p);
    Link(beforeT, p->next);
    Link(beforeP, t->next);
    RemoveHalfEdge(p);
    RemoveHalfEdge(t);
    RemoveFace(merged);
    return true;
}

// Works in two passes: the first moves vertices off the face while its half-edges can still be
// walked through, the second releases them. The vertices stay in the mesh, and one left without
// another face has a null first half-edge.
void FbxHalfEdgeMesh::DeleteFace(FbxHalfEdgeFace* face) noexcept {
    FbxHalfEdge* const first = face->firstHalfEdge;
    FbxHalfEdge* h = first;
    do {
        FbxHalfEdgeVertex* const origin = h->origin;
        if (origin->firstHalfEdge == h) {
            // The next half-edge around the origin; in a sound mesh it lies in
            // another face, but where a ring passes a vertex twice it may not.
            FbxHalfEdge* next = nullptr;
            for (OutgoingIterator it(origin); !it.AtEnd(); it.Next()) {
                if (it.Current() != h && it.Current()->face != face) {
                    next = it.Current();
                    break;
                }
            }
            origin->firstHalfEdge = next;
        }
        h = h->next;
    } while (h != first);
    h = first;
    do {
        FbxHalfEdge* const next = h->next;
        // The neighbour's half-edge becomes a border.
        if (h->twin != nullptr) h->twin->twin = nullptr;
        RemoveHalfEdge(h);
        h = next;
    } while (h != first);
    RemoveFace(face);
}

// Pools, lists and counts must change hands together, because a record has to go back to the pool
// it came from. The records stay where they are.
void FbxHalfEdgeMesh::Swap(FbxHalfEdgeMesh& other) noexcept {
    vertexPool_.Swap(other.vertexPool_);
    halfEdgePool_.Swap(other.halfEdgePool_);
    facePool_.Swap(other.facePool_);
    std::swap(firstVertex_, other.firstVertex_);
    std::swap(lastVertex_, other.lastVertex_);
    std::swap(firstFace_, other.firstFace_);
    std::swap(lastFace_, other.lastFace_);
    std::swap(vertexCount_, other.vertexCount_);
    std::swap(faceCount_, other.faceCount_);
    std::swap(halfEdgeCount_, other.halfEdgeCount_);
}

}  // namespace rezida
