// The triangulator's contour edges, the removal of the triangles outside the
// contours and the emission of the result.
#include "conversion/triangulator/polygon_triangulator.h"

#include <climits>
#include <cstdint>

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_intersect.h"

namespace rezida {
namespace {

// A walk along the faces reads each face's ring (and, to delete it, the
// twins and the corners' fans), which lie anywhere in memory, so it waits on
// memory at every step. The records are asked for ahead: the first half-edge
// of the face 2 x kLead live faces on, the rest of the ring kLead faces on.
// Reading nothing the walk does not, it changes no result.
class FaceWalkPrefetch {
public:
    explicit FaceWalkPrefetch(const FbxTriangulationMesh& table) noexcept : table_(table) {
        for (int i = 0; i < 2 * kLead; ++i) Advance(&far_, false);
        for (int i = 0; i < kLead; ++i) Advance(&near_, true);
    }
    // Once per live face, as the walk moves on from it.
    void Next() noexcept {
        Advance(&far_, false);
        Advance(&near_, true);
    }

private:
    static constexpr int kLead = 8;
    // Asks for the first live face at or after slot *from and moves past it.
    void Advance(int* from, bool ring) const noexcept {
        const int face = table_.LiveFaceFrom(*from);
        if (face == FbxTriangulationMesh::kNone) {
            *from = table_.FaceSlots();
            return;
        }
        *from = face + 1;
        const int first = table_.FirstHalfEdge(face);
        if (!ring) {
            __builtin_prefetch(table_.RecordOf(first));
            return;
        }
        const int second = table_.Next(first);
        __builtin_prefetch(table_.RecordOf(second));
        __builtin_prefetch(table_.RecordOf(table_.Next(second)));
    }

    const FbxTriangulationMesh& table_;
    int far_ = 0;
    int near_ = 0;
};

}  // namespace

bool FbxPolygonTriangulator::InsertConstraints(const FbxElementArray& contourIndices,
                                               const FbxElementArray& contourLengths) {
    const auto* indexes = contourIndices.DataAs<std::int32_t>();
    constraintWork_ = 0;
    contour_ = indexes;
    contourPlacesBuilt_ = false;
    repeatsAPlace_ = -1;
    int start = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        for (int j = 0; j + 1 < length; ++j) {
            const int from = indexes[start + j];
            const int to = indexes[start + j + 1];
            if (from == to) continue;
            if (table_.HasHalfEdge(from, to)) continue;
            // Forcing an edge in removes faces and appends as many; between
            // edges no face number is held, so the gaps can be closed.
            table_.CompactFaces();
            // A contour of two entries is a loose segment: it may fail to go
            // in without failing the call.
            if (!InsertConstraintEdge(from, to) && (length != 2 || outOfMemory_)) return false;
        }
        start += length;
    }
    return true;
}

bool FbxPolygonTriangulator::CollectVertexFan(int v) {
    ClearWorkEdges();
    const int first = table_.FirstOut(v);
    if (first == kNone) return true;
    int h = first;
    do {
        if (table_.EdgeCount(table_.Face(h)) != 3 || table_.Twin(table_.Prev(h)) == kNone ||
            workEdges_.Count() > table_.HalfEdgeCount()) {
            ClearWorkEdges();
            return true;
        }
        if (!PushWorkEdge(h)) return false;
        h = table_.Twin(table_.Prev(h));
    } while (h != first);
    return true;
}

bool FbxPolygonTriangulator::EdgeCrossesSegment(int edge, const FbxGeomVec2& v,
                                                const FbxGeomVec2& w) const noexcept {
    const FbxGeomVec2 p = PointOf(table_.Origin(edge));
    const FbxGeomVec2 q = PointOf(table_.End(edge));
    FbxGeomBox2 box = FbxGeomBox2::FromPoint(p);
    FbxGeomBox2::Extend(box, q);
    if (FbxGeomBox2::ClassifySegment(box, v, w) == 0) return false;
    // Collinear segments that overlap along a stretch or only touch at an
    // end report no point: they do not cross.
    FbxGeomSegmentHit hit;
    return FbxGeomSegmentsIntersect2(p, q, v, w, 1e-6, &hit) && hit.pointValid;
}

bool FbxPolygonTriangulator::CrossesContourEdge(int h, int v, int w) {
    if (!singleContour_) return false;
    const int n = pointCount_;
    if (!contourPlacesBuilt_) {
        if (!contourPlaces_.ReserveUninitialized(n)) {
            outOfMemory_ = true;
            return false;
        }
        for (int i = 0; i < n; ++i) contourPlaces_.Data()[contour_[i]] = i;
        contourPlacesBuilt_ = true;
    }
    const int a = table_.Origin(h);
    const int b = table_.End(h);
    if (a >= n || b >= n || a == v || a == w || b == v || b == w) return false;
    const int apart = contourPlaces_.Data()[a] - contourPlaces_.Data()[b];
    if (apart != 1 && apart != -1 && apart != n - 1 && apart != 1 - n) return false;
    const FbxGeomVec2& pa = PointOf(a);
    const FbxGeomVec2& pb = PointOf(b);
    const FbxGeomVec2& pv = PointOf(v);
    const FbxGeomVec2& pw = PointOf(w);
    const int sa = SideOfLine(pa, pv, pw);
    const int sb = SideOfLine(pb, pv, pw);
    const int sv = SideOfLine(pv, pa, pb);
    const int sw = SideOfLine(pw, pa, pb);
    return sa != 0 && sb != 0 && sa != sb && sv != 0 && sw != 0 && sv != sw;
}

bool FbxPolygonTriangulator::ContourWorthForcing() {
    // A contour over points that repeat a place, forced in at great cost,
    // is not worth the rest of the cost: it touches itself.
    return !(singleContour_ && constraintWork_ > CrossingBudget(pointCount_) && RepeatsAPlace());
}

bool FbxPolygonTriangulator::RepeatsAPlace() {
    if (repeatsAPlace_ < 0) {
        if (!nearby_.IsBuilt() && !nearby_.Build(points_, pointCount_)) {
            outOfMemory_ = true;
            return false;
        }
        repeatsAPlace_ = nearby_.PlaceCount() < pointCount_ ? 1 : 0;
    }
    return repeatsAPlace_ == 1;
}

bool FbxPolygonTriangulator::InsertConstraintEdge(int v, int w) {
    if (!ContourWorthForcing()) return false;
    if (!CollectVertexFan(v)) return false;
    const int k = workEdges_.Count();
    const FbxGeomVec2 pv = PointOf(v);
    const FbxGeomVec2 pw = PointOf(w);
    // The wedge of the fan that w lies in, strictly, gives the first edge
    // the segment crosses.
    int crossed = kNone;
    for (int i = 1; i <= k; ++i) {
        const int before = workEdges_[i - 1];
        const int after = workEdges_[i % k];
        const int sideBefore = SideOfLine(pw, pv, PointOf(table_.End(before)));
        const int sideAfter = SideOfLine(pw, pv, PointOf(table_.End(after)));
        const bool inside = counterClockwise_ ? (sideBefore == 1 && sideAfter == 2)
                                              : (sideBefore == 2 && sideAfter == 1);
        if (inside) {
            crossed = table_.Next(before);
            break;
        }
    }
    // No wedge: w lies exactly on the line of a fan edge (an input point
    // between v and w is already joined to v), so there is nothing to force.
    if (crossed == kNone) return true;
    const int start = table_.Face(crossed);
    if (table_.FindFaceHalfEdge(start, v) == kNone ||
        table_.FindFaceHalfEdge(start, w) != kNone) {
        return false;
    }

    ClearWorkEdges();
    if (!PushWorkEdge(crossed)) return false;
    for (;;) {
        if (workEdges_.Count() > table_.HalfEdgeCount()) return false;
        if (++constraintWork_ > CrossingBudget(pointCount_) &&
            CrossesContourEdge(workEdges_.Last(), v, w)) {
            return false;
        }
        const int twin = table_.Twin(workEdges_.Last());
        if (twin == kNone) return false;
        if (table_.FindFaceHalfEdge(table_.Face(twin), w) != kNone) break;
        int next = kNone;
        if (EdgeCrossesSegment(table_.Next(twin), pv, pw)) {
            next = table_.Next(twin);
        } else if (EdgeCrossesSegment(table_.Prev(twin), pv, pw)) {
            next = table_.Prev(twin);
        } else {
            return false;
        }
        if (!PushWorkEdge(next)) return false;
    }

    if (workEdges_.Count() == 1) {
        // A refused flip is judged by the final test below.
        (void)Flip(workEdges_[0]);
    } else {
        const int merged = table_.Face(workEdges_[0]);
        // Each crossed edge's predecessor in the growing face is known from
        // the triangle it came with, so no deletion walks round that face.
        int before = table_.Prev(workEdges_[0]);
        for (int i = 0; i < workEdges_.Count(); ++i) {
            const int crossed = workEdges_[i];
            const int afterTwin = table_.Twin(crossed) != kNone
                                      ? table_.Next(table_.Twin(crossed))
                                      : kNone;
            if (!table_.DeleteEdgeAfter(crossed, before)) return false;
            // The next crossed edge follows the twin in its triangle, and
            // then takes this one's predecessor, or comes after that.
            if (i + 1 < workEdges_.Count() && workEdges_[i + 1] != afterTwin) before = afterTwin;
        }
        const int h = table_.SplitFace(merged, v, w);
        if (h == kNone) {
            outOfMemory_ = true;
            return false;
        }
        const int twin = table_.Twin(h);
        if (!TriangulatePseudoPolygon(merged, h) ||
            !TriangulatePseudoPolygon(table_.Face(twin), twin)) {
            return false;
        }
    }
    return table_.HasHalfEdge(v, w);
}

bool FbxPolygonTriangulator::TriangulatePseudoPolygon(int face, int base) {
    // The recursion of the textbook form on a work list: the part split off
    // on the b-to-c side is finished before the part on the c-to-a side, and
    // the first failure ends everything.
    FbxDynArray<PseudoPolygonTask>& tasks = pseudoPolygonTasks_;
    while (!tasks.IsEmpty()) tasks.RemoveLast();  // left over by an aborted call
    if (!tasks.Append(PseudoPolygonTask{face, base, INT_MAX})) {
        outOfMemory_ = true;
        return false;
    }
    while (!tasks.IsEmpty()) {
        PseudoPolygonTask task = tasks[tasks.Count() - 1];
        tasks.RemoveLast();
        const int edges = table_.EdgeCount(task.face);
        if (edges == 3) continue;
        if (edges < 3) return false;
        constraintWork_ += edges;
        if (!ContourWorthForcing()) return false;
        // Once the scans have passed their budget, a large part is
        // retriangulated apart, in the same order; where that fails (a tie
        // or rounding), the scans go on, and only parts of at most half its
        // size are handed over again.
        if (!plainSearches_ && edges > kCavityCorners && edges < task.cavityBelow &&
            scannedCorners_ + edges > ScanBudget(pointCount_)) {
            if (TriangulateCavity(task.face, task.base, edges)) {
                cavityApart_ = true;
                continue;
            }
            task.cavityBelow = edges / 2;
        }
        scannedCorners_ += edges;
        const int a = table_.Origin(task.base);
        const int b = table_.End(task.base);
        const FbxGeomVec2 pa = PointOf(a);
        const FbxGeomVec2 pb = PointOf(b);
        // The third corner: the ring vertex whose circle with a and b holds
        // no later one; the later candidate wins a tie.
        const int afterBase = table_.Next(task.base);
        int c = table_.End(afterBase);
        for (int h = table_.Next(table_.Next(afterBase)); h != task.base; h = table_.Next(h)) {
            const int l = table_.Origin(h);
            if (InCircle(PointOf(c), pa, pb, PointOf(l)) >= 0.0) c = l;
        }
        int towardB = kNone;  // base of the part from b to c
        int towardA = kNone;  // base of the part from c to a
        if (!table_.HasHalfEdge(b, c, &constraintWork_)) {
            const int split = table_.SplitFace(task.face, b, c);
            if (split == kNone) {
                // Distinct corners of the ring split unless memory ran out.
                if (b != c) outOfMemory_ = true;
                return false;
            }
            towardB = table_.Twin(split);
        }
        if (!table_.HasHalfEdge(c, a, &constraintWork_)) {
            const int split = table_.SplitFace(task.face, c, a);
            if (split == kNone) {
                if (c != a) outOfMemory_ = true;
                return false;
            }
            towardA = table_.Twin(split);
        }
        if (table_.EdgeCount(task.face) != 3 ||
            table_.FindFaceHalfEdge(task.face, c) == kNone) {
            return false;
        }
        if (towardA != kNone &&
            !tasks.Append(PseudoPolygonTask{table_.Face(towardA), towardA, task.cavityBelow})) {
            outOfMemory_ = true;
            return false;
        }
        if (towardB != kNone &&
            !tasks.Append(PseudoPolygonTask{table_.Face(towardB), towardB, task.cavityBelow})) {
            outOfMemory_ = true;
            return false;
        }
    }
    return true;
}

bool FbxPolygonTriangulator::RemoveExteriorTriangles(const FbxElementArray& contourIndices,
                                                     const FbxElementArray& contourLengths) {
    const auto* indexes = contourIndices.DataAs<std::int32_t>();
    // The faces to remove are flagged in place; none is deleted before all
    // are found, because a deletion unpairs twins that the later turns walk
    // across. The order of the deletions changes nothing the emission reads.
    int start = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        const int* contour = indexes + start;
        start += length;
        if (length < 4 || contour[0] != contour[length - 1]) continue;
        const int m = length - 1;  // without the closing repetition
        for (int j = 0; j < m; ++j) {
            const int previous = contour[(j + m - 1) % m];
            const int vertex = contour[j];
            const int following = contour[(j + 1) % m];
            const int incoming = table_.FindHalfEdge(previous, vertex);
            const int outgoing = table_.FindHalfEdge(vertex, following);
            if (incoming == kNone || outgoing == kNone || table_.Twin(incoming) == kNone) continue;
            // The faces in the angle outside the contour at this vertex: for
            // a hole of opposite winding, the faces inside the hole. Around
            // a vertex of a sound mesh the turn comes back within its degree;
            // the bound keeps a broken one from turning forever.
            int h = table_.Twin(incoming);
            for (int turns = 0; h != kNone && turns <= table_.HalfEdgeCount(); ++turns) {
                table_.Mark(table_.Face(h));
                h = table_.Twin(table_.Prev(h));
                if (h == outgoing) break;
            }
        }
    }
    FaceWalkPrefetch prefetch(table_);
    for (int face = table_.LiveFaceFrom(0); face != kNone;
         face = table_.LiveFaceFrom(face + 1), prefetch.Next()) {
        if (table_.IsMarked(face)) table_.DeleteFace(face);
    }
    return true;
}

bool FbxPolygonTriangulator::EmitTriangles(FbxElementArray& triangles) {
    const int faces = table_.FaceCount();
    if (faces > (INT_MAX - triangles.Count()) / 3 ||
        !triangles.Reserve(triangles.Count() + 3 * faces)) {
        outOfMemory_ = true;
        return false;
    }
    const int n = pointCount_;
    const int before = triangles.Count();
    FaceWalkPrefetch prefetch(table_);
    for (int face = table_.LiveFaceFrom(0); face != kNone;
         face = table_.LiveFaceFrom(face + 1), prefetch.Next()) {
        if (table_.EdgeCount(face) != 3) continue;
        int h = table_.FirstHalfEdge(face);
        std::int32_t corners[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i, h = table_.Next(h)) {
            corners[i] = table_.Origin(h);
            if (corners[i] < 0 || corners[i] >= n) inside = false;
        }
        if (!inside) continue;
        for (const std::int32_t corner : corners) (void)triangles.Push(corner);
    }
    return triangles.Count() > before;
}

bool FbxPolygonTriangulator::CollectFacesBetween(FbxHalfEdge* start, const FbxHalfEdge* stop,
                                                 FaceFlags& flags) const {
    FbxHalfEdge* h = start;
    // Around a vertex of a sound mesh the turn comes back within its degree;
    // the bound keeps a broken one from turning forever.
    for (int turns = 0; h != nullptr && turns <= Mesh().HalfEdgeCount(); ++turns) {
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

}  // namespace rezida
