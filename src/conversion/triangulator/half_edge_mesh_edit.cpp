// The editing operations of the half-edge mesh that the polygon triangulator
// does not use, and the mesh copy.
#include "conversion/triangulator/half_edge_mesh.h"

#include <climits>

#include "conversion/triangulator/rb_tree.h"

namespace rezida {

// Changes the topology of a mesh that already has faces: splits and collapses edges, adds ears,
// dissolves and removes vertices, opens and stitches seams, and copies a whole mesh. A vertex
// records one outgoing half-edge, so its iterator covers a single fan, while a walk of the whole
// mesh finds the half-edges in other fans too. Several operations compare these two views to
// refuse a vertex or to give it copies. Checks and record allocation come before relinking, except
// in the cuts and the chain insertion; the cuts unpair twins first and restore them on failure.
void FbxHalfEdgeMesh::SetOrigins(FbxHalfEdgeVertex* v) noexcept {
    // Rewriting origins during the walk is harmless, because the iterator turns by ring links and
    // twins.
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) it.Current()->origin = v;
}

void FbxHalfEdgeMesh::MergeVertexInto(FbxHalfEdgeVertex* from, FbxHalfEdgeVertex* into) noexcept {
    // The whole mesh is searched because the vertex may have half-edges in fans its own iterator
    // does not reach, and one left behind would point at an unlinked vertex.
    ForEachHalfEdge([&](FbxHalfEdge* h) {
        if (h->origin == from) h->origin = into;
    });
    // The surviving vertex keeps its own first half-edge if it has one, so its outgoing order
    // still starts where it did.
    if (into->firstHalfEdge == nullptr) into->firstHalfEdge = from->firstHalfEdge;
    UnlinkVertex(from);
}

// Both directions are tested because a border edge has only one half-edge, which may run either
// way. The walk has no early exit, so a call costs a pass over the whole mesh.
bool FbxHalfEdgeMesh::JoinedElsewhere(const FbxHalfEdgeVertex* a, const FbxHalfEdgeVertex* b,
                                      const FbxHalfEdge* except) const noexcept {
    bool joined = false;
    ForEachHalfEdge([&](const FbxHalfEdge* h) {
        // With a null `except` nothing is skipped and every edge counts.
        if (h == except || (except != nullptr && h == except->twin)) return;
        const FbxHalfEdgeVertex* end = End(h);
        if ((h->origin == a && end == b) || (h->origin == b && end == a)) joined = true;
    });
    return joined;
}

bool FbxHalfEdgeMesh::InFirstFan(const FbxHalfEdgeVertex* v, const FbxHalfEdge* h) noexcept {
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
        if (it.Current() == h) return true;
    }
    return false;
}

// For an edge A to B and a new vertex V, p becomes A to V and is followed by V to B; the twin
// becomes B to V and is followed by V to A. Two triangles sharing the edge thus become two rings
// of four. On failure the vertex goes back to its pool, having never entered the list.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::SplitEdge(FbxHalfEdge* p, const FbxGeomVec3& point) {
    FbxHalfEdge* const t = p->twin;
    FbxHalfEdgeVertex* v = NewVertex(point);
    if (v == nullptr) return nullptr;
    FbxHalfEdge* chain = TakeHalfEdges(t != nullptr ? 2 : 1);
    if (chain == nullptr) {
        vertexPool_.Release(v);
        return nullptr;
    }
    AppendVertex(v);
    // p becomes its origin to v, and the new half-edge v to p's end follows
    // it; the same on the twin's side.
    FbxHalfEdge* const after = chain;
    // Read before InsertAfter overwrites the link that holds the chain together.
    FbxHalfEdge* const twinAfter = chain->next;  // null without a twin
    AppendHalfEdge(after);
    after->origin = v;
    InsertAfter(p, after);
    v->firstHalfEdge = after;
    if (t != nullptr) {
        AppendHalfEdge(twinAfter);
        twinAfter->origin = v;
        InsertAfter(t, twinAfter);
        // The old twins no longer run between the same vertices: p now ends at the new vertex, so
        // its opposite is the new half-edge leaving that vertex on the other side, and likewise
        // for t.
        Pair(p, twinAfter);
        Pair(t, after);
    }
    return v;
}

// With a face A B C, p from A to B and a new vertex V, the ear is A B V and the face becomes A V B
// C, one edge longer. p moves into the ear and keeps its twin, so the neighbour across p now
// borders the ear instead of the face.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::AddEar(FbxHalfEdgeFace* face, FbxHalfEdge* p,
                                           const FbxGeomVec3& point) {
    if (p->face != face) return nullptr;
    FbxHalfEdgeVertex* v = NewVertex(point);
    if (v == nullptr) return nullptr;
    FbxHalfEdgeFace* ear = NewFace();
    FbxHalfEdge* chain = ear != nullptr ? TakeHalfEdges(4) : nullptr;
    if (chain == nullptr) {
        if (ear != nullptr) facePool_.Release(ear);
        vertexPool_.Release(v);
        return nullptr;
    }
    FbxHalfEdge* const toV = chain;                  // p's end to v (ear)
    FbxHalfEdge* const fromV = chain->next;             // v to p's origin (ear)
    FbxHalfEdge* const boundaryIn = fromV->next;        // p's origin to v (face)
    FbxHalfEdge* const boundaryOut = boundaryIn->next;  // v to p's end (face)
    AppendVertex(v);
    AppendFace(ear);
    AppendHalfEdge(toV);
    AppendHalfEdge(fromV);
    AppendHalfEdge(boundaryIn);
    AppendHalfEdge(boundaryOut);
    // Both neighbours of p are read while the ring still closes; Prev would not end on a
    // half-relinked ring.
    FbxHalfEdge* const before = Prev(p);
    FbxHalfEdge* const after = p->next;
    toV->origin = after->origin;
    fromV->origin = v;
    boundaryIn->origin = p->origin;
    boundaryOut->origin = v;
    Link(before, boundaryIn);
    Link(boundaryIn, boundaryOut);
    Link(boundaryOut, after);
    boundaryIn->face = face;
    boundaryOut->face = face;
    // The replacement has the same origin as p, so the face's corners are still listed from the
    // same vertex.
    if (face->firstHalfEdge == p) face->firstHalfEdge = boundaryIn;
    LinkRing(p, toV, fromV);
    p->face = ear;
    toV->face = ear;
    fromV->face = ear;
    ear->firstHalfEdge = p;
    Pair(boundaryIn, fromV);
    Pair(boundaryOut, toV);
    v->firstHalfEdge = fromV;
    return v;
}

// Each ear replaces the edge ending at w by two, and the next ear goes on the second of them. Two
// points P and Q turn v w into v P w and then v P Q w, so the points must be given in order from v
// to w.
FbxHalfEdgeFace* FbxHalfEdgeMesh::InsertChain(FbxHalfEdgeFace* face, FbxHalfEdgeVertex* v,
                                              FbxHalfEdgeVertex* w, const FbxGeomVec3* points,
                                              int count) {
    FbxHalfEdge* h = FindFaceHalfEdge(face, v);
    if (h == nullptr || End(h) != w) h = SplitFace(face, v, w);
    if (h == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        FbxHalfEdgeVertex* x = AddEar(face, h, points[i]);
        if (x == nullptr) return nullptr;
        // The new vertex's first half-edge lies in the ear, so the one that continues along the
        // face has to be looked up in the face's own ring.
        h = FindFaceHalfEdge(face, x);
    }
    return face;
}

// For p from A to B with triangles A B C and B A D, A disappears: the outer half-edges C to B and
// A to C become twins along B C, and D to A and B to D along B D. A border edge has only the first
// triangle. Everything needed from the two rings is read before they are deleted.
FbxHalfEdgeVertex* FbxHalfEdgeMesh::CollapseEdge(FbxHalfEdge* p) noexcept {
    FbxHalfEdge* const t = p->twin;
    if (p->next->next->next != p || (t != nullptr && t->next->next->next != t)) return nullptr;
    if (t != nullptr && t->face == p->face) return nullptr;
    FbxHalfEdgeVertex* const from = p->origin;
    FbxHalfEdgeVertex* const into = End(p);
    // The outer neighbours of each triangle, paired once it is gone.
    FbxHalfEdge* const outerIn = p->next->twin;   // C to B
    FbxHalfEdge* const outerOut = Prev(p)->twin;  // A to C, then B to C
    FbxHalfEdge* const twinOuterIn = t != nullptr ? t->next->twin : nullptr;   // D to A
    FbxHalfEdge* const twinOuterOut = t != nullptr ? Prev(t)->twin : nullptr;  // B to D
    // Neighbours inside the two triangles themselves, or a second edge
    // between the two ends, would leave links to removed records or an edge
    // from a vertex to itself.
    for (const FbxHalfEdge* outer : {outerIn, outerOut, twinOuterIn, twinOuterOut}) {
        if (outer != nullptr && (outer->face == p->face || (t != nullptr && outer->face == t->face))) {
            return nullptr;
        }
    }
    // The last refusal; from here on the mesh changes and nothing can fail.
    if (from == into || JoinedElsewhere(from, into, p)) return nullptr;
    DeleteFace(p->face);
    if (t != nullptr) DeleteFace(t->face);
    ForEachHalfEdge([&](FbxHalfEdge* h) {
        if (h->origin == from) h->origin = into;
    });
    if (outerIn != nullptr && outerOut != nullptr) Pair(outerIn, outerOut);
    if (twinOuterIn != nullptr && twinOuterOut != nullptr) Pair(twinOuterIn, twinOuterOut);
    // Deleting the triangles can leave the end vertex without a half-edge; it then takes over the
    // one the removed vertex still has.
    if (into->firstHalfEdge == nullptr) into->firstHalfEdge = from->firstHalfEdge;
    UnlinkVertex(from);
    return into;
}

// A result different from Degree means that v has half-edges outside the fan of its first one.
int FbxHalfEdgeMesh::HalfEdgesLeaving(const FbxHalfEdgeVertex* v) const noexcept {
    int count = 0;
    ForEachHalfEdge([&](const FbxHalfEdge* h) {
        if (h->origin == v) ++count;
    });
    return count;
}

// For an interior vertex v between U and W, the half-edges U to v and W to v are stretched to U to
// W and W to U and become twins, while the two leaving v are removed. On the border the same
// happens on one side only.
bool FbxHalfEdgeMesh::DissolveVertex(FbxHalfEdgeVertex* v) noexcept {
    FbxHalfEdge* const a = v->firstHalfEdge;
    if (a == nullptr) return false;
    const int degree = Degree(v);
    // Half-edges of v outside its first fan would be left without an origin.
    if (HalfEdgesLeaving(v) != degree) return false;
    if (degree == 2 && a->twin != nullptr && Prev(a)->twin != nullptr) {
        FbxHalfEdge* const b = Prev(a)->twin;
        // The two edges must separate the same two faces, and their far ends must differ, or the
        // joined edge would run from a vertex to itself.
        if (a->twin != Prev(b) || b->twin != Prev(a) || End(a) == End(b)) return false;
        if (EdgeCount(a->face) <= 3 || EdgeCount(b->face) <= 3) return false;
        FbxHalfEdge* const intoA = Prev(a);  // becomes the edge past v in a's face
        FbxHalfEdge* const intoB = Prev(b);
        Link(intoA, a->next);
        Link(intoB, b->next);
        Pair(intoA, intoB);
        // The face's start moves back to the stretched half-edge, so its corners are then listed
        // from the vertex before v.
        if (a->face->firstHalfEdge == a) a->face->firstHalfEdge = intoA;
        if (b->face->firstHalfEdge == b) b->face->firstHalfEdge = intoB;
        RemoveHalfEdge(a);
        RemoveHalfEdge(b);
        UnlinkVertex(v);
        return true;
    }
    if (degree == 1 && a->twin == nullptr && Prev(a)->twin == nullptr) {
        if (EdgeCount(a->face) <= 3) return false;
        FbxHalfEdge* const into = Prev(a);
        Link(into, a->next);
        if (a->face->firstHalfEdge == a) a->face->firstHalfEdge = into;
        RemoveHalfEdge(a);
        UnlinkVertex(v);
        return true;
    }
    return false;
}

// A vertex without half-edges passes the first test but matches neither case and is refused.
bool FbxHalfEdgeMesh::RemoveVertex(FbxHalfEdgeVertex* v) {
    const int degree = Degree(v);
    if (HalfEdgesLeaving(v) != degree) return false;
    if (degree == 1) {
        DeleteFace(v->firstHalfEdge->face);
        v->firstHalfEdge = nullptr;
        UnlinkVertex(v);
        return true;
    }
    if (degree != 3 || IsOnBorder(v)) return false;
    FbxHalfEdge* spokes[3];
    int i = 0;
    // The array has room because the degree was just checked. In iterator order the edge opposite
    // spoke i runs from corner i to corner i + 1, which is what lets the new ring be built by
    // index.
    for (OutgoingIterator it(v); !it.AtEnd(); it.Next()) spokes[i++] = it.Current();
    FbxHalfEdgeVertex* corners[3];
    FbxHalfEdge* outerTwins[3];
    for (i = 0; i < 3; ++i) {
        if (spokes[i]->next->next->next != spokes[i]) return false;
        corners[i] = End(spokes[i]);
        outerTwins[i] = spokes[i]->next->twin;
    }
    FbxHalfEdgeFace* const around[3] = {spokes[0]->face, spokes[1]->face, spokes[2]->face};
    if (around[0] == around[1] || around[1] == around[2] || around[0] == around[2] ||
        corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) {
        return false;
    }
    // An outer neighbour inside one of the three triangles would be deleted with them and leave a
    // dangling pointer to pair with.
    for (const FbxHalfEdge* outer : outerTwins) {
        if (outer != nullptr &&
            (outer->face == around[0] || outer->face == around[1] || outer->face == around[2])) {
            return false;
        }
    }
    // Taken before the old faces are deleted, so that a shortage leaves the mesh untouched.
    FbxHalfEdgeFace* face = NewFace();
    FbxHalfEdge* chain = face != nullptr ? TakeHalfEdges(3) : nullptr;
    if (chain == nullptr) {
        if (face != nullptr) facePool_.Release(face);
        return false;
    }
    for (FbxHalfEdgeFace* f : around) DeleteFace(f);
    // The merged triangle is a new record at the end of the face list, not one of the old three,
    // so it comes last in face order.
    AppendFace(face);
    FbxHalfEdge* ring[3];
    for (i = 0; i < 3; ++i) {
        ring[i] = chain;
        chain = chain->next;
        AppendHalfEdge(ring[i]);
        ring[i]->origin = corners[i];
        ring[i]->face = face;
        // A corner whose only half-edges lay in the deleted triangles has none left and takes the
        // new one.
        if (corners[i]->firstHalfEdge == nullptr) corners[i]->firstHalfEdge = ring[i];
        if (outerTwins[i] != nullptr) Pair(ring[i], outerTwins[i]);
    }
    LinkRing(ring[0], ring[1], ring[2]);
    face->firstHalfEdge = ring[0];
    v->firstHalfEdge = nullptr;
    UnlinkVertex(v);
    return true;
}

// Each half-edge outside v's fan starts a copy that takes over its whole fan at once. Later
// half-edges of that fan no longer have v as origin and are skipped, so three fans give two
// copies.
bool FbxHalfEdgeMesh::SplitVertex(FbxHalfEdgeVertex* v) {
    FbxHalfEdgeVertex* const lastBefore = lastVertex_;
    bool failed = false;
    ForEachHalfEdge([&](FbxHalfEdge* h) {
        if (failed || h->origin != v || InFirstFan(v, h)) return;
        FbxHalfEdgeVertex* copy = NewVertex(v->point);
        if (copy == nullptr) {
            failed = true;
            return;
        }
        AppendVertex(copy);
        copy->firstHalfEdge = h;
        SetOrigins(copy);
    });
    if (failed) {
        // Back to one vertex: every copy made so far merges into v.
        while (lastVertex_ != lastBefore) MergeVertexInto(lastVertex_, v);
        return false;
    }
    return true;
}

// The twins must be cleared first, as only then do the iterators stop at the cut. An interior end
// stays one fan after a single cut and gets no copy, while an end on the border falls into two
// fans and gets one.
bool FbxHalfEdgeMesh::CutAlongEdge(FbxHalfEdge* p) {
    FbxHalfEdge* const t = p->twin;
    if (t == nullptr) return false;
    FbxHalfEdgeVertex* const a = p->origin;
    FbxHalfEdgeVertex* const b = t->origin;
    p->twin = nullptr;
    t->twin = nullptr;
    FbxHalfEdgeVertex* const lastBefore = lastVertex_;
    if (SplitVertex(a)) {
        // A failed split of b has already undone its own copies, so the vertices past the
        // remembered last one are the copies of a.
        if (SplitVertex(b)) return true;
        while (lastVertex_ != lastBefore) MergeVertexInto(lastVertex_, a);
    }
    Pair(p, t);
    return false;
}

// One cut leaves an interior vertex in one fan, so two are needed to part it. With spokes 0 to 3
// in iterator order and cuts at 0 and 2, the fans are 0, 1 and 2, 3, and one of them moves to a
// copy.
bool FbxHalfEdgeMesh::CutAtVertex(FbxHalfEdge* p, FbxHalfEdge* q) {
    FbxHalfEdge* const pt = p->twin;
    FbxHalfEdge* const qt = q->twin;
    if (p == q || p->origin != q->origin || pt == nullptr || qt == nullptr) return false;
    p->twin = nullptr;
    pt->twin = nullptr;
    q->twin = nullptr;
    qt->twin = nullptr;
    if (SplitVertex(p->origin)) return true;
    Pair(p, pt);
    Pair(q, qt);
    return false;
}

// The vertices of p survive: q's origin merges into p's end and q's end into p's origin, unless
// they are already the same.
bool FbxHalfEdgeMesh::StitchEdges(FbxHalfEdge* p, FbxHalfEdge* q) noexcept {
    if (p == q || p->twin != nullptr || q->twin != nullptr) return false;
    FbxHalfEdgeVertex* const a = p->origin;
    FbxHalfEdgeVertex* const b = End(p);
    FbxHalfEdgeVertex* const c = q->origin;
    FbxHalfEdgeVertex* const d = End(q);
    // q must come to run from p's end to p's origin; merging q's origin into
    // p's origin (or its end into p's end) would shrink an edge to a point.
    if (c == a || d == b || a == b || c == d) return false;
    // Ends already joined by another edge would make an edge from a vertex
    // to itself.
    if ((c != b && JoinedElsewhere(c, b, nullptr)) || (d != a && JoinedElsewhere(d, a, nullptr))) {
        return false;
    }
    if (c != b) MergeVertexInto(c, b);
    if (d != a) MergeVertexInto(d, a);
    // This also joins the fans at the merged vertices: from the half-edge after p, the iterator
    // now crosses p and reaches q.
    Pair(p, q);
    return true;
}

namespace {

// Keyed by the address of the old record, with its counterpart in the new mesh as value.
template <typename Record>
using CopyMap = FbxRbTreeOf<const Record*, Record*>;

// The copy of an old record, null for null.
template <typename Record>
Record* Mapped(const CopyMap<Record>& map, const Record* old) {
    if (old == nullptr) return nullptr;
    FbxRbTreeNode* node = map.Find(old);
    return node != nullptr ? map.Value(node) : nullptr;
}

}  // namespace

// Works in two passes, since links may point forward to records not yet made: first every record
// is created and mapped, then the links are translated. All of it happens in a local mesh, so an
// early return discards only that.
bool FbxHalfEdgeMesh::CopyFrom(const FbxHalfEdgeMesh& other) {
    if (&other == this) return true;
    FbxHalfEdgeMesh copy;
    CopyMap<FbxHalfEdgeVertex> vertices;
    CopyMap<FbxHalfEdge> halfEdges;
    CopyMap<FbxHalfEdgeFace> faces;
    for (const FbxHalfEdgeVertex* v = other.firstVertex_; v != nullptr; v = v->next) {
        FbxHalfEdgeVertex* made = copy.AddVertex(v->point);
        if (made == nullptr || !vertices.Insert(v, made).inserted) return false;
        made->tag = v->tag;
    }
    for (const FbxHalfEdgeFace* f = other.firstFace_; f != nullptr; f = f->next) {
        FbxHalfEdgeFace* made = copy.NewFace();
        if (made == nullptr) return false;
        copy.AppendFace(made);
        if (!faces.Insert(f, made).inserted) return false;
    }
    bool failed = false;
    other.ForEachHalfEdge([&](const FbxHalfEdge* h) {
        if (failed) return;
        FbxHalfEdge* made = copy.TakeHalfEdges(1);
        if (made == nullptr) {
            failed = true;
            return;
        }
        copy.AppendHalfEdge(made);
        if (!halfEdges.Insert(h, made).inserted) failed = true;
    });
    if (failed) return false;
    // The lists of the copy run in the same order as the originals.
    FbxHalfEdgeVertex* v = copy.firstVertex_;
    for (const FbxHalfEdgeVertex* old = other.firstVertex_; old != nullptr; old = old->next) {
        v->firstHalfEdge = Mapped(halfEdges, old->firstHalfEdge);
        v = v->next;
    }
    FbxHalfEdgeFace* f = copy.firstFace_;
    for (const FbxHalfEdgeFace* old = other.firstFace_; old != nullptr; old = old->next) {
        f->firstHalfEdge = Mapped(halfEdges, old->firstHalfEdge);
        f = f->next;
    }
    // The walk follows the old mesh's rings, because those of the copy do not close until this
    // pass is done.
    other.ForEachHalfEdge([&](const FbxHalfEdge* old) {
        FbxHalfEdge* h = Mapped(halfEdges, old);
        h->origin = Mapped(vertices, old->origin);
        h->next = Mapped(halfEdges, old->next);
        h->twin = Mapped(halfEdges, old->twin);
        h->face = Mapped(faces, old->face);
    });
    // The former records leave with the local mesh and are freed on return, so pointers into this
    // mesh's old contents must not be used after a successful copy.
    Swap(copy);
    return true;
}

}  // namespace rezida
