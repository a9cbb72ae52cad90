// The retriangulation of a large cavity left by a contour edge: the
// recursion that picks each base's third corner by a scan of the whole ring
// costs the square of the ring's length when the corners make a fan (every
// convex run whose Delaunay triangles share one corner). The same triangles
// are found apart from the mesh in expected linear time; the faces are then
// made in the order the recursion makes them.
#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {

bool FbxPolygonTriangulator::TriangulateCavity(int face, int base, int corners) {
    // The ring triangulation turns counter-clockwise.
    if (!counterClockwise_ || corners <= kCavityCorners) return false;
    // Ring positions: 0 is the base's end, corners - 1 its origin.
    if (!cavityVertices_.ReserveUninitialized(corners) ||
        !cavityEdges_.ReserveUninitialized(corners) ||
        !cavityPoints_.ReserveUninitialized(corners)) {
        return false;
    }
    std::int32_t* vertices = cavityVertices_.Data();
    std::int32_t* edges = cavityEdges_.Data();
    FbxGeomVec2* points = cavityPoints_.Data();
    int h = table_.Next(base);
    for (int i = 0; i < corners - 1; ++i, h = table_.Next(h)) {
        vertices[i] = table_.Origin(h);
        edges[i] = h;
        points[i] = PointOf(vertices[i]);
    }
    vertices[corners - 1] = table_.Origin(base);
    points[corners - 1] = PointOf(vertices[corners - 1]);
    // A failure leaves the mesh untouched; the recursion then does the work,
    // or runs out of memory itself.
    return ring_.Triangulate(points, corners) && BuildCavityRings(face, base, corners);
}

bool FbxPolygonTriangulator::BuildCavityRings(int face, int base, int corners) {
    const int diagonals = corners - 3;
    if (!table_.Reserve(2 * diagonals, diagonals)) return false;
    FbxDynArray<CavityTask>& tasks = cavityTasks_;
    tasks.Clear();
    if (!tasks.Reserve(corners)) return false;
    const std::int32_t* vertices = cavityVertices_.Data();
    const std::int32_t* edges = cavityEdges_.Data();
    // As the recursion: the base's triangle stays in its face; the part
    // from the base's end to the third corner, then the part from there to
    // the base's origin, each split off as a new face when not an edge of
    // the ring already, the first part finished before the second.
    // A face's first half-edge is its base whenever the recursion takes it
    // up, and stays so unless the face is split.
    (void)tasks.Append(CavityTask{face, base, ring_.ClosingEdge()});
    while (!tasks.IsEmpty()) {
        const CavityTask task = tasks.Last();
        tasks.RemoveLast();
        // The task's triangle: its base from `high` to `low`, then the edges
        // from `low` to the apex and from the apex back to `high`.
        const int toApex = FbxRingTriangulation::Next(task.edge);
        const int fromApex = FbxRingTriangulation::Next(toApex);
        const int low = ring_.Corner(toApex);
        const int high = ring_.Corner(task.edge);
        const int apex = ring_.Corner(fromApex);
        int towardEnd = edges[low];
        int towardOrigin = edges[apex];
        int first = task.base;
        int endFace = kNone;
        int originFace = kNone;
        if (apex > low + 1) {
            towardEnd = table_.NewTwinPair(vertices[low], vertices[apex]);
            endFace = table_.NewFace();
            first = towardEnd;
        }
        if (high > apex + 1) {
            towardOrigin = table_.NewTwinPair(vertices[apex], vertices[high]);
            originFace = table_.NewFace();
            first = towardOrigin;
        }
        table_.SetTriangle(task.face, task.base, towardEnd, towardOrigin, first);
        if (originFace != kNone) {
            (void)tasks.Append(
                CavityTask{originFace, table_.Twin(towardOrigin), ring_.Across(fromApex)});
        }
        if (endFace != kNone) {
            (void)tasks.Append(CavityTask{endFace, table_.Twin(towardEnd), ring_.Across(toApex)});
        }
    }
    return true;
}

}  // namespace rezida
