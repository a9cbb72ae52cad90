// The triangulator's contour edges, the removal of the triangles outside the
// contours and the emission of the result.
#include "conversion/triangulator/polygon_triangulator.h"

#include <climits>
#include <cstdint>

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_intersect.h"

namespace rezida {
namespace {

FbxGeomVec2 PointOf(const FbxHalfEdgeVertex* v) { return {v->point.x, v->point.y}; }

// A walk along the face list reads each face's ring and corners (and, to
// delete it, the twins), which lie anywhere in memory, so it waits on memory
// at every step. Their records are asked for ahead, each level from what the
// level before brought in: the first half-edge of the face 3 x kLead places
// on, the rest of the ring 2 x kLead places on, the corners and twins kLead
// places on. Reading nothing, it changes no result.
class FaceListPrefetch {
public:
    FaceListPrefetch(const FbxHalfEdgeFace* first, bool twins) noexcept
        : twins_(twins), far_(first), middle_(first), near_(first) {
        for (int i = 0; i < kLead; ++i) {
            for (int k = 0; k < 3; ++k) Advance(&far_, 0);
            for (int k = 0; k < 2; ++k) Advance(&middle_, 1);
            Advance(&near_, 2);
        }
    }
    // Once per face, as the walk moves on from it.
    void Next() noexcept {
        Advance(&far_, 0);
        Advance(&middle_, 1);
        Advance(&near_, 2);
    }

private:
    static constexpr int kLead = 8;
    void Advance(const FbxHalfEdgeFace** at, int level) const noexcept {
        if (*at == nullptr) return;
        const FbxHalfEdge* h = (*at)->firstHalfEdge;
        *at = (*at)->next;
        if (h == nullptr) return;
        if (level == 0) {
            __builtin_prefetch(h);
        } else if (level == 1) {
            __builtin_prefetch(h->next);
            __builtin_prefetch(h->origin);
            if (twins_) __builtin_prefetch(h->twin);
        } else {
            const FbxHalfEdge* const second = h->next;
            __builtin_prefetch(second->next);
            __builtin_prefetch(second->origin);
            if (twins_) __builtin_prefetch(second->twin);
        }
    }

    const bool twins_;
    const FbxHalfEdgeFace* far_;
    const FbxHalfEdgeFace* middle_;
    const FbxHalfEdgeFace* near_;
};

}  // namespace

bool FbxPolygonTriangulator::InsertConstraints(const FbxElementArray& contourIndices,
                                               const FbxElementArray& contourLengths) {
    const auto* indexes = contourIndices.DataAs<std::int32_t>();
    int start = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        for (int j = 0; j + 1 < length; ++j) {
            const int from = indexes[start + j];
            const int to = indexes[start + j + 1];
            if (from == to) continue;
            FbxHalfEdgeVertex* v = VertexOf(from);
            FbxHalfEdgeVertex* w = VertexOf(to);
            if (FbxHalfEdgeMesh::FindHalfEdge(v, w) != nullptr) continue;
            // A contour of two entries is a loose segment: it may fail to go
            // in without failing the call.
            if (!InsertConstraintEdge(v, w) && (length != 2 || outOfMemory_)) return false;
        }
        start += length;
    }
    return true;
}

bool FbxPolygonTriangulator::CollectVertexFan(const FbxHalfEdgeVertex* v) {
    workEdges_.Clear();
    FbxHalfEdge* const first = v->firstHalfEdge;
    if (first == nullptr) return true;
    FbxHalfEdge* h = first;
    do {
        if (h->face == nullptr || FbxHalfEdgeMesh::EdgeCount(h->face) != 3 ||
            Prev(h)->twin == nullptr || workEdges_.Count() > mesh_.HalfEdgeCount()) {
            workEdges_.Clear();
            return true;
        }
        if (workEdges_.PushBackWord(reinterpret_cast<std::uintptr_t>(h)) == nullptr) {
            outOfMemory_ = true;
            return false;
        }
        h = Prev(h)->twin;
    } while (h != first);
    return true;
}

bool FbxPolygonTriangulator::EdgeCrossesSegment(const FbxHalfEdge* edge, const FbxGeomVec2& v,
                                                const FbxGeomVec2& w) noexcept {
    const FbxGeomVec2 p = PointOf(edge->origin);
    const FbxGeomVec2 q = PointOf(FbxHalfEdgeMesh::End(edge));
    FbxGeomBox2 box = FbxGeomBox2::FromPoint(p);
    FbxGeomBox2::Extend(box, q);
    if (FbxGeomBox2::ClassifySegment(box, v, w) == 0) return false;
    // Collinear segments that overlap along a stretch or only touch at an
    // end report no point: they do not cross.
    FbxGeomSegmentHit hit;
    return FbxGeomSegmentsIntersect2(p, q, v, w, 1e-6, &hit) && hit.pointValid;
}

bool FbxPolygonTriangulator::InsertConstraintEdge(FbxHalfEdgeVertex* v, FbxHalfEdgeVertex* w) {
    if (!CollectVertexFan(v)) return false;
    const int k = workEdges_.Count();
    const FbxGeomVec2 pv = PointOf(v);
    const FbxGeomVec2 pw = PointOf(w);
    // The wedge of the fan that w lies in, strictly, gives the first edge
    // the segment crosses.
    FbxHalfEdge* crossed = nullptr;
    for (int i = 1; i <= k; ++i) {
        FbxHalfEdge* const before = WorkEdge(i - 1);
        FbxHalfEdge* const after = WorkEdge(i % k);
        const int sideBefore = SideOfLine(pw, pv, PointOf(FbxHalfEdgeMesh::End(before)));
        const int sideAfter = SideOfLine(pw, pv, PointOf(FbxHalfEdgeMesh::End(after)));
        const bool inside = counterClockwise_ ? (sideBefore == 1 && sideAfter == 2)
                                              : (sideBefore == 2 && sideAfter == 1);
        if (inside) {
            crossed = before->next;
            break;
        }
    }
    // No wedge: w lies exactly on the line of a fan edge (an input point
    // between v and w is already joined to v), so there is nothing to force.
    if (crossed == nullptr) return true;
    FbxHalfEdgeFace* const start = crossed->face;
    if (FbxHalfEdgeMesh::FindFaceHalfEdge(start, v) == nullptr ||
        FbxHalfEdgeMesh::FindFaceHalfEdge(start, w) != nullptr) {
        return false;
    }

    workEdges_.Clear();
    if (workEdges_.PushBackWord(reinterpret_cast<std::uintptr_t>(crossed)) == nullptr) {
        outOfMemory_ = true;
        return false;
    }
    for (;;) {
        if (workEdges_.Count() > mesh_.HalfEdgeCount()) return false;
        const FbxHalfEdge* twin = WorkEdge(workEdges_.Count() - 1)->twin;
        if (twin == nullptr) return false;
        if (FbxHalfEdgeMesh::FindFaceHalfEdge(twin->face, w) != nullptr) break;
        FbxHalfEdge* next = nullptr;
        if (EdgeCrossesSegment(twin->next, pv, pw)) {
            next = twin->next;
        } else if (EdgeCrossesSegment(Prev(twin), pv, pw)) {
            next = Prev(twin);
        } else {
            return false;
        }
        if (workEdges_.PushBackWord(reinterpret_cast<std::uintptr_t>(next)) == nullptr) {
            outOfMemory_ = true;
            return false;
        }
    }

    if (workEdges_.Count() == 1) {
        // A refused flip is judged by the final test below.
        (void)Flip(WorkEdge(0));
    } else {
        FbxHalfEdgeFace* const merged = WorkEdge(0)->face;
        for (int i = 0; i < workEdges_.Count(); ++i) {
            if (!mesh_.DeleteEdge(WorkEdge(i))) return false;
        }
        FbxHalfEdge* const h = mesh_.SplitFace(merged, v, w);
        if (h == nullptr) {
            outOfMemory_ = true;
            return false;
        }
        FbxHalfEdge* const twin = h->twin;
        if (!TriangulatePseudoPolygon(merged, h) || !TriangulatePseudoPolygon(twin->face, twin)) {
            return false;
        }
    }
    return FbxHalfEdgeMesh::FindHalfEdge(v, w) != nullptr;
}

bool FbxPolygonTriangulator::TriangulatePseudoPolygon(FbxHalfEdgeFace* face, FbxHalfEdge* base) {
    // The recursion of the textbook form on a work list: the part split off
    // on the b-to-c side is finished before the part on the c-to-a side, and
    // the first failure ends everything.
    FbxDynArray<PseudoPolygonTask>& tasks = pseudoPolygonTasks_;
    while (!tasks.IsEmpty()) tasks.RemoveLast();  // left over by an aborted call
    if (!tasks.Append(PseudoPolygonTask{face, base})) {
        outOfMemory_ = true;
        return false;
    }
    while (!tasks.IsEmpty()) {
        const PseudoPolygonTask task = tasks[tasks.Count() - 1];
        tasks.RemoveLast();
        const int edges = FbxHalfEdgeMesh::EdgeCount(task.face);
        if (edges == 3) continue;
        if (edges < 3) return false;
        FbxHalfEdgeVertex* const a = task.base->origin;
        FbxHalfEdgeVertex* const b = FbxHalfEdgeMesh::End(task.base);
        const FbxGeomVec2 pa = PointOf(a);
        const FbxGeomVec2 pb = PointOf(b);
        // The third corner: the ring vertex whose circle with a and b holds
        // no later one; the later candidate wins a tie.
        FbxHalfEdgeVertex* c = FbxHalfEdgeMesh::End(task.base->next);
        for (FbxHalfEdge* h = task.base->next->next->next; h != task.base; h = h->next) {
            FbxHalfEdgeVertex* const l = h->origin;
            if (InCircle(PointOf(c), pa, pb, PointOf(l)) >= 0.0) c = l;
        }
        FbxHalfEdge* towardB = nullptr;  // base of the part from b to c
        FbxHalfEdge* towardA = nullptr;  // base of the part from c to a
        if (FbxHalfEdgeMesh::FindHalfEdge(b, c) == nullptr) {
            FbxHalfEdge* split = mesh_.SplitFace(task.face, b, c);
            if (split == nullptr) {
                // Distinct corners of the ring split unless memory ran out.
                if (b != c) outOfMemory_ = true;
                return false;
            }
            towardB = split->twin;
        }
        if (FbxHalfEdgeMesh::FindHalfEdge(c, a) == nullptr) {
            FbxHalfEdge* split = mesh_.SplitFace(task.face, c, a);
            if (split == nullptr) {
                if (c != a) outOfMemory_ = true;
                return false;
            }
            towardA = split->twin;
        }
        if (FbxHalfEdgeMesh::EdgeCount(task.face) != 3 ||
            FbxHalfEdgeMesh::FindFaceHalfEdge(task.face, c) == nullptr) {
            return false;
        }
        if (towardA != nullptr && !tasks.Append(PseudoPolygonTask{towardA->face, towardA})) {
            outOfMemory_ = true;
            return false;
        }
        if (towardB != nullptr && !tasks.Append(PseudoPolygonTask{towardB->face, towardB})) {
            outOfMemory_ = true;
            return false;
        }
    }
    return true;
}

bool FbxPolygonTriangulator::CollectFacesBetween(FbxHalfEdge* start, const FbxHalfEdge* stop,
                                                 FaceFlags& flags) const {
    FbxHalfEdge* h = start;
    // Around a vertex of a sound mesh the turn comes back within its degree;
    // the bound keeps a broken one from turning forever.
    for (int turns = 0; h != nullptr && turns <= mesh_.HalfEdgeCount(); ++turns) {
        unsigned char* flag = flags.FindOrInsert(h->face);
        if (flag == nullptr) return false;
        *flag = 1;
        h = Prev(h)->twin;
        if (h == stop) break;
    }
    return true;
}

void FbxPolygonTriangulator::ClearFaceFlags(const FbxHalfEdgeFace* face,
                                            FaceFlags& flags) noexcept {
    const FbxHalfEdge* corner = face->firstHalfEdge;
    do {
        for (FbxHalfEdgeMesh::OutgoingIterator it(corner->origin); !it.AtEnd(); it.Next()) {
            FbxRbTreeNode* node = flags.Find(it.Current()->face);
            if (node != nullptr) flags.Value(node) = 0;
        }
        corner = corner->next;
    } while (corner != face->firstHalfEdge);
}

bool FbxPolygonTriangulator::RemoveExteriorTriangles(const FbxElementArray& contourIndices,
                                                     const FbxElementArray& contourLengths) {
    const auto* indexes = contourIndices.DataAs<std::int32_t>();
    // The faces to remove are flagged in place, where a set of them would
    // cost a node per face; none is deleted before all are found, because a
    // deletion unpairs twins that the later turns walk across. The order of
    // the deletions changes nothing the emission reads.
    int start = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        const int* contour = indexes + start;
        start += length;
        if (length < 4 || contour[0] != contour[length - 1]) continue;
        const int m = length - 1;  // without the closing repetition
        for (int j = 0; j < m; ++j) {
            FbxHalfEdgeVertex* const previous = VertexOf(contour[(j + m - 1) % m]);
            FbxHalfEdgeVertex* const vertex = VertexOf(contour[j]);
            FbxHalfEdgeVertex* const following = VertexOf(contour[(j + 1) % m]);
            FbxHalfEdge* const incoming = FbxHalfEdgeMesh::FindHalfEdge(previous, vertex);
            FbxHalfEdge* const outgoing = FbxHalfEdgeMesh::FindHalfEdge(vertex, following);
            if (incoming == nullptr || outgoing == nullptr || incoming->twin == nullptr) continue;
            // The faces in the angle outside the contour at this vertex: for
            // a hole of opposite winding, the faces inside the hole. Around
            // a vertex of a sound mesh the turn comes back within its degree;
            // the bound keeps a broken one from turning forever.
            FbxHalfEdge* h = incoming->twin;
            for (int turns = 0; h != nullptr && turns <= mesh_.HalfEdgeCount(); ++turns) {
                h->face->Mark();
                h = Prev(h)->twin;
                if (h == outgoing) break;
            }
        }
    }
    // Only faces behind the walk are deleted, so the faces it fetches ahead
    // stay in the list.
    FaceListPrefetch prefetch(mesh_.FirstFace(), true);
    for (FbxHalfEdgeFace* face = mesh_.FirstFace(); face != nullptr; prefetch.Next()) {
        FbxHalfEdgeFace* const next = face->next;
        if (face->IsMarked()) mesh_.DeleteFace(face);
        face = next;
    }
    return true;
}

bool FbxPolygonTriangulator::EmitTriangles(FbxElementArray& triangles) {
    const int faces = mesh_.FaceCount();
    if (faces > (INT_MAX - triangles.Count()) / 3 ||
        !triangles.Reserve(triangles.Count() + 3 * faces)) {
        outOfMemory_ = true;
        return false;
    }
    const int n = pointCount_;
    const int before = triangles.Count();
    FaceListPrefetch prefetch(mesh_.FirstFace(), false);
    for (const FbxHalfEdgeFace* face = mesh_.FirstFace(); face != nullptr;
         face = face->next, prefetch.Next()) {
        if (FbxHalfEdgeMesh::EdgeCount(face) != 3) continue;
        const FbxHalfEdge* h = face->firstHalfEdge;
        std::int32_t corners[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i, h = h->next) {
            corners[i] = PointIndexOf(h->origin);
            if (corners[i] < 0 || corners[i] >= n) inside = false;
        }
        if (!inside) continue;
        for (const std::int32_t corner : corners) (void)triangles.Push(corner);
    }
    return triangles.Count() > before;
}

}  // namespace rezida
