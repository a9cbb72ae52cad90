// The triangulator's entry for 3D points and its further operations over the
// same predicates and mesh.
#include "conversion/triangulator/polygon_triangulator.h"

#include <cmath>
#include <cstdint>

#include "conversion/kernel/geom_line.h"

namespace rezida {
namespace {

// The side and circle tests work in the plane, so z is dropped; the mesh vertices made in this
// file come from 2D points in any case.
FbxGeomVec2 VertexPoint(const FbxHalfEdgeVertex* v) { return {v->point.x, v->point.y}; }

// Two points are on opposite sides of a line, a point on the line counting
// for either side but not both points of the pair: their sides differ.
bool OppositeSides(int first, int second) { return first != second; }

}  // namespace

// Reduces the 3D case to the 2D one: takes a normal from the first contour alone, projects every
// point onto a plane with that normal and hands the flat copies to Triangulate. The projection
// keeps each point's index, so the contours can be passed on unchanged.
bool FbxPolygonTriangulator::Triangulate3D(const FbxElementArray& points,
                                           const FbxElementArray& contourIndices,
                                           const FbxElementArray& contourLengths,
                                           FbxElementArray& triangles) {
    // Cleared before any check, so a call refused by the checks below leaves no triangles from an
    // earlier one.
    triangles.Clear();
    const int n = points.Count();
    if (n < 3 || contourLengths.Count() == 0) return false;
    const int length = contourLengths.Get<std::int32_t>(0);
    if (length <= 0 || length > contourIndices.Count()) return false;
    const auto* p = points.DataAs<FbxGeomVec3>();
    const auto* contour = contourIndices.DataAs<std::int32_t>();
    // These entries index the point array directly in the sums below, so each must be checked
    // first.
    for (int k = 0; k < length; ++k) {
        if (contour[k] < 0 || contour[k] >= n) return false;
    }
    // The normal of the first contour, from each entry and the one after it.
    double nx = 0.0;
    double ny = 0.0;
    double nz = 0.0;
    // The sums grow with the enclosed area, so a few collinear corners do no harm. A closing entry
    // that repeats the first adds zero, as each term has a coordinate difference as a factor. For
    // the square (0,0), (1,0), (1,1), (0,1) at z = 0, nz comes to -2: twice the area, pointing
    // against the right-hand rule.
    for (int k = 0; k < length; ++k) {
        const FbxGeomVec3& a = p[contour[k]];
        const FbxGeomVec3& b = p[contour[(k + 1) % length]];
        nx += (a.z + b.z) * (b.y - a.y);
        ny += (b.z - a.z) * (b.x + a.x);
        nz += (b.y + a.y) * (b.x - a.x);
    }
    const FbxGeomDir3 normal = FbxGeomDir3::FromXyz(nx, ny, nz);
    // Without a usable direction, as when the sums cancel out, there is no plane to project onto.
    if (!normal.valid) return false;
    const FbxGeomVec3 u = FbxGeomVec3::Perpendicular(normal.AsVec3());
    const FbxGeomVec3 v = FbxGeomVec3::Cross(normal, u);
    const FbxGeomPlaneFrame3 frame{FbxGeomVec3{}, normal, u, v};
    FbxElementArray projected(FbxPoint2ElementTraits);
    if (!projected.MakeWithCount(n)) return false;
    auto* q = projected.DataAs<FbxGeomVec2>();
    // All n points are projected, not just the first contour's, because the other contours index
    // the same array.
    for (int i = 0; i < n; ++i) q[i] = FbxGeomPlaneFrame3::Coordinates(frame, p[i]);
    // Twice the signed area of the first contour in the projected frame. The winding is measured
    // here rather than assumed from the normal, and its sign decides the orientation passed to
    // Triangulate.
    double doubledArea = 0.0;
    for (int k = 0; k < length; ++k) {
        const FbxGeomVec2& a = q[contour[k]];
        const FbxGeomVec2& b = q[contour[(k + 1) % length]];
        doubledArea += a.x * b.y - b.x * a.y;
    }
    return Triangulate(projected, 0, contourIndices, contourLengths, doubledArea > 0.0,
                       triangles);
}

// Fills the pointer-based mesh on first need from the index-based working mesh. It is const
// because it only refreshes a cached copy; later calls return at once while meshBuilt_ stays set.
void FbxPolygonTriangulator::BuildInspectionMesh() const {
    if (meshBuilt_) return;
    // Set before the work, so a copy that fails is not tried again on each call; the mesh then
    // stays empty.
    meshBuilt_ = true;
    FbxHalfEdgeMesh fresh;
    mesh_.Swap(fresh);  // the old records go with `fresh`
    if (keptPointCount_ == 0) return;
    // Built aside and swapped in only when complete, so a failure halfway never shows a partial
    // mesh.
    FbxHalfEdgeMesh built;
    if (CopyWorkingMesh(built)) mesh_.Swap(built);
}

// Copies in passes: vertices, then faces with a map from working half-edge numbers to the new
// records, then the links between faces. The links come last because a twin may lie in a face that
// is made later.
bool FbxPolygonTriangulator::CopyWorkingMesh(FbxHalfEdgeMesh& mesh) const {
    const int n = tablePoints_;
    // The vertices in the order the steps made them: the enclosing corners,
    // then the points as they went in.
    FbxDynArray<FbxHalfEdgeVertex*> vertices;
    // Indexed by working vertex number, not by order of creation; an entry still null marks a
    // vertex that was never added.
    if (!vertices.Resize(table_.VertexCount())) return false;
    const auto add = [&](int index) {
        const FbxGeomVec2& point = keptPoints_.Data()[index];
        FbxHalfEdgeVertex* v = mesh.AddVertex(FbxGeomVec3::FromVec2(point));
        if (v == nullptr) return false;
        // The tag leads from the copied vertex back to its point index.
        v->tag = index;
        vertices[index] = v;
        return true;
    };
    if (tableHasSuper_) {
        for (int i = n; i < n + 3; ++i) {
            if (!add(i)) return false;
        }
    }
    // With enclosing corners, the points follow the insertion order, each index found from the one
    // before it, and a negative index ends the walk. Without them, the order is simply 0, 1, 2 and
    // so on.
    int index = tableHasSuper_ ? InsertionIndexAt(0, -1) : 0;
    for (int i = 0; i < tableInserted_ && index >= 0; ++i) {
        if (!add(index)) return false;
        index = tableHasSuper_ ? InsertionIndexAt(i + 1, index) : i + 1;
    }
    // The faces in order, each ring from its first half-edge; then the twins
    // and first half-edges the working mesh has.
    FbxDynArray<FbxHalfEdge*> halfEdges;
    FbxDynArray<FbxHalfEdgeVertex*> ring;
    // One more than the highest half-edge number on a live face. Numbers can have gaps, so this
    // sizes the map, not the count of half-edges: one live triangle using 6, 7 and 8 needs 9
    // slots.
    int slots = 0;
    for (int f = table_.LiveFaceFrom(0); f != kNone; f = table_.LiveFaceFrom(f + 1)) {
        const int first = table_.FirstHalfEdge(f);
        for (int h = first;;) {
            if (h >= slots) slots = h + 1;
            h = table_.Next(h);
            if (h == first) break;
        }
    }
    if (slots > 0 && !halfEdges.Resize(slots)) return false;
    for (int f = table_.LiveFaceFrom(0); f != kNone; f = table_.LiveFaceFrom(f + 1)) {
        while (!ring.IsEmpty()) ring.RemoveLast();
        const int first = table_.FirstHalfEdge(f);
        int h = first;
        do {
            FbxHalfEdgeVertex* const corner = vertices[table_.Origin(h)];
            if (corner == nullptr || !ring.Append(corner)) return false;
            h = table_.Next(h);
        } while (h != first);
        FbxHalfEdgeFace* face = mesh.MakePolygon(ring.Data(), ring.Count());
        if (face == nullptr) return false;
        FbxHalfEdge* copy = face->firstHalfEdge;
        // h is back at the face's first half-edge here, so the old and new rings are walked in
        // step. This relies on the new face's first half-edge starting at the first corner given.
        do {
            halfEdges[h] = copy;
            copy = copy->next;
            h = table_.Next(h);
        } while (h != first);
    }
    for (int f = table_.LiveFaceFrom(0); f != kNone; f = table_.LiveFaceFrom(f + 1)) {
        const int first = table_.FirstHalfEdge(f);
        int h = first;
        do {
            const int twin = table_.Twin(h);
            // Written for every half-edge, so the copy has exactly the working mesh's pairing,
            // with null along a border.
            halfEdges[h]->twin = twin != kNone ? halfEdges[twin] : nullptr;
            h = table_.Next(h);
        } while (h != first);
    }
    // The first outgoing half-edge decides where a turn round the vertex begins, so it is taken
    // over from the working mesh too.
    for (int v = 0; v < table_.VertexCount(); ++v) {
        if (vertices[v] == nullptr) continue;
        const int out = table_.FirstOut(v);
        vertices[v]->firstHalfEdge = out != kNone ? halfEdges[out] : nullptr;
    }
    return true;
}

// Sorts the circle test's value by the tolerance e: 12 strictly within e of zero, 11 below that
// band, 1 otherwise. With e = 0.5, a value of 0.2 gives 12, -0.5 gives 11 and 0.5 gives 1.
int FbxPolygonTriangulator::InCircleClass(const FbxGeomVec2& a, const FbxGeomVec2& b,
                                          const FbxGeomVec2& c, const FbxGeomVec2& d,
                                          double e) noexcept {
    const double t = InCircle(a, b, c, d);
    if (std::fabs(t) < e) return 12;
    return t < e ? 11 : 1;
}

bool FbxPolygonTriangulator::SwapTest(const FbxGeomVec2& p, const FbxGeomVec2& q,
                                      const FbxGeomVec2& r, const FbxGeomVec2& s) const noexcept {
    return EdgeMustFlip(p, q, r, s, counterClockwise_);
}

// The two triangles on h form a convex quadrilateral when each diagonal separates the ends of the
// other. With a (0,0), b (2,0) and c (1,1), d at (1,-1) passes, but d at (5,-1) fails because a
// and b then lie on the same side of c-d. A border edge has no second triangle and fails.
bool FbxPolygonTriangulator::IsConvexQuad(const FbxHalfEdge* h) noexcept {
    if (h->twin == nullptr) return false;
    const FbxGeomVec2 a = VertexPoint(h->origin);
    const FbxGeomVec2 b = VertexPoint(FbxHalfEdgeMesh::End(h));
    const FbxGeomVec2 c = VertexPoint(Prev(h)->origin);
    const FbxGeomVec2 d = VertexPoint(Prev(h->twin)->origin);
    return OppositeSides(SideOfLine(c, a, b), SideOfLine(d, a, b)) &&
           OppositeSides(SideOfLine(a, c, d), SideOfLine(b, c, d));
}

// Fills two parallel arrays, the vertex addresses stored as words and their points, in ring order.
// If either append fails, both are emptied, so their lengths never differ.
bool FbxPolygonTriangulator::FaceCorners(const FbxHalfEdgeFace* face, FbxElementArray& vertices,
                                         FbxElementArray& points) {
    vertices.Clear();
    points.Clear();
    const FbxHalfEdge* h = face->firstHalfEdge;
    do {
        const FbxGeomVec2 point = VertexPoint(h->origin);
        if (vertices.PushBackWord(reinterpret_cast<std::uintptr_t>(h->origin)) == nullptr ||
            !points.Push(point)) {
            vertices.Clear();
            points.Clear();
            return false;
        }
        h = h->next;
    } while (h != face->firstHalfEdge);
    return true;
}

// Takes the first three corners of the ring without checking its length, so the face should be a
// triangle.
void FbxPolygonTriangulator::TriangleCorners(const FbxHalfEdgeFace* face,
                                             FbxGeomVec2 corners[3]) noexcept {
    const FbxHalfEdge* h = face->firstHalfEdge;
    for (int i = 0; i < 3; ++i, h = h->next) corners[i] = VertexPoint(h->origin);
}

// Splits an edge of the inspection mesh and joins the new vertex to the opposite corner on each
// side, so two triangles become four. Only the inspection mesh changes, not the working one.
FbxHalfEdgeVertex* FbxPolygonTriangulator::SplitEdgeAtVertex(FbxHalfEdge* h,
                                                             const FbxGeomVec2& point) {
    BuildInspectionMesh();
    FbxHalfEdge* const twin = h->twin;
    FbxHalfEdgeVertex* v = mesh_.SplitEdge(h, FbxGeomVec3::FromVec2(point));
    if (v == nullptr) return nullptr;
    // Each side now runs ... to v, v to ...; v meets the corner two steps on.
    FbxHalfEdge* const out = h->next;
    // For a triangle a, b, c split on a-b, the ring is now a, v, b, c: out runs from v to b, and
    // two steps on starts at c.
    if (mesh_.SplitFace(out->face, v, out->next->next->origin) == nullptr) return nullptr;
    if (twin != nullptr) {
        FbxHalfEdge* const twinOut = twin->next;
        if (mesh_.SplitFace(twinOut->face, v, twinOut->next->next->origin) == nullptr) {
            return nullptr;
        }
    }
    return v;
}

// Stops at the first face with another edge count; a mesh without faces passes.
bool FbxPolygonTriangulator::AllFacesAreTriangles() const noexcept {
    for (const FbxHalfEdgeFace* f = Mesh().FirstFace(); f != nullptr; f = f->next) {
        if (FbxHalfEdgeMesh::EdgeCount(f) != 3) return false;
    }
    return true;
}

// Compares addresses only and never reads through v, so a null pointer is simply not found.
bool FbxPolygonTriangulator::HasVertex(const FbxHalfEdgeVertex* v) const noexcept {
    for (const FbxHalfEdgeVertex* w = Mesh().FirstVertex(); w != nullptr; w = w->next) {
        if (w == v) return true;
    }
    return false;
}

// Summed in a wider type, since lengths that each fit in 32 bits may not do so together: two of
// 2,000,000,000 make 4,000,000,000.
long long FbxPolygonTriangulator::ContourLengthSum(const FbxElementArray& lengths) noexcept {
    long long sum = 0;
    for (int i = 0; i < lengths.Count(); ++i) sum += lengths.Get<std::int32_t>(i);
    return sum;
}

// Finds the first match in the half-open range from start to end, after clamping both to the
// array. In 7, 3, 7, a search for 7 from 1 to 9 stops at position 2.
bool FbxPolygonTriangulator::FindInRange(const FbxElementArray& values, int start, int end,
                                         int value, int* position) noexcept {
    if (start < 0) start = 0;
    if (end > values.Count()) end = values.Count();
    for (int i = start; i < end; ++i) {
        if (values.Get<std::int32_t>(i) == value) {
            *position = i;
            return true;
        }
    }
    *position = -1;
    // The position is -1 on failure, including for an empty or reversed range.
    return false;
}

int FbxPolygonTriangulator::VertexDegree(const FbxHalfEdgeVertex* v) noexcept {
    return FbxHalfEdgeMesh::Degree(v);
}

// Stores the half-edge addresses as words, in the iterator's order; a failed append empties the
// list rather than leaving part of it.
bool FbxPolygonTriangulator::CollectOutgoingHalfEdges(const FbxHalfEdgeVertex* v,
                                                      FbxElementArray& halfEdges) {
    halfEdges.Clear();
    for (FbxHalfEdgeMesh::OutgoingIterator it(v); !it.AtEnd(); it.Next()) {
        if (halfEdges.PushBackWord(reinterpret_cast<std::uintptr_t>(it.Current())) == nullptr) {
            halfEdges.Clear();
            return false;
        }
    }
    return true;
}

// Joins the first entry to each later pair of neighbours: 0, 1, 2, 3, 4 gives (0,1,2), (0,2,3) and
// (0,3,4). No positions are looked at, so the fan suits convex rings. The output is cleared before
// the input is read, so they must be different arrays.
bool FbxPolygonTriangulator::FanTriangulation(const FbxElementArray& indexes,
                                              FbxElementArray& triangles) {
    triangles.Clear();
    const int count = indexes.Count();
    if (count < 3) return false;
    // Room for all count - 2 triangles is taken first, which is why the results of the pushes can
    // be ignored.
    if (!triangles.Reserve(3 * (count - 2))) return false;
    const auto* index = indexes.DataAs<std::int32_t>();
    for (int i = 2; i < count; ++i) {
        (void)triangles.Push(index[0]);
        (void)triangles.Push(index[i - 1]);
        (void)triangles.Push(index[i]);
    }
    return true;
}

// Matches the edge in either direction against neighbouring contour entries. The last entry is not
// joined to the first, so a closed contour must repeat its first entry for its closing edge to be
// found.
bool FbxPolygonTriangulator::IsContourEdge(const FbxHalfEdge* h,
                                           const FbxElementArray& contourIndices,
                                           const FbxElementArray& contourLengths) const noexcept {
    const int from = PointIndexOf(h->origin);
    const int to = PointIndexOf(FbxHalfEdgeMesh::End(h));
    // The three indexes past the points belong to the enclosing corners, so they are accepted as
    // well.
    if (from < 0 || to < 0 || from >= pointCount_ + 3 || to >= pointCount_ + 3) return false;
    int start = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        // The second bound keeps the pair inside the index array even when the lengths add up to
        // more than it holds.
        for (int j = 0; j + 1 < length && start + j + 1 < contourIndices.Count(); ++j) {
            const int a = contourIndices.Get<std::int32_t>(start + j);
            const int b = contourIndices.Get<std::int32_t>(start + j + 1);
            if ((a == from && b == to) || (a == to && b == from)) return true;
        }
        start += length;
    }
    return false;
}

}  // namespace rezida
