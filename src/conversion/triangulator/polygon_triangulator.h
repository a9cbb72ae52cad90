// The constrained Delaunay triangulator that cuts one planar polygon, given
// as 2D points and contours of point indexes, into triangles whose corners
// are input points.
#pragma once

#include <climits>
#include <cstdint>

#include "conversion/element_array.h"
#include "conversion/kernel/geom_vector.h"
#include "conversion/triangulator/half_edge_mesh.h"
#include "conversion/triangulator/nearby_points.h"
#include "conversion/triangulator/rb_tree.h"
#include "conversion/triangulator/ring_triangulation.h"
#include "conversion/triangulator/triangulation_mesh.h"
#include "foundation/containers/dyn_array.h"

namespace rezida {

// All points go one by one into a large enclosing triangle with Delaunay
// edge flips; every contour edge is then forced into the triangulation, the
// triangles outside the contours are deleted and the remaining ones that do
// not touch the enclosing triangle are written out.
//
// The output order rests on the mesh's list and iterator orders and on the
// exact order of every test below; the steps keep them.
class FbxPolygonTriangulator {
public:
    FbxPolygonTriangulator() noexcept;
    ~FbxPolygonTriangulator() = default;
    FbxPolygonTriangulator(const FbxPolygonTriangulator&) = delete;
    FbxPolygonTriangulator& operator=(const FbxPolygonTriangulator&) = delete;

    // `points`: n 2D points (FbxPoint2ElementTraits). `insertionStart` in
    // 0..n selects the insertion order. `contourIndices` (int32) holds the
    // contours one after another, contour k taking `contourLengths`[k]
    // entries; a closed contour repeats its first index last. `triangles`
    // (int32) receives three point indexes per triangle, in the winding of
    // the faces (counter-clockwise when the flag is set).
    //
    // True with the triangles on success; true with none for a degenerate
    // point set (fewer than 3 distinct points, or all within 1e-12 of one
    // line); false when a step failed, when a point is not finite, when an
    // argument is out of range, when memory ran out, or when one closed
    // contour over all n points did not give n - 2 triangles (a crossing or
    // repeated point): the caller then uses its fallback. After false the
    // triangles are empty.
    [[nodiscard]] bool Triangulate(const FbxElementArray& points, int insertionStart,
                                   const FbxElementArray& contourIndices,
                                   const FbxElementArray& contourLengths, bool counterClockwise,
                                   FbxElementArray& triangles);
    // The same for 3D points (FbxTripleElementTraits): they are projected to
    // the plane of the first contour's normal, oriented by the contour's
    // winding there, and inserted in their own order.
    [[nodiscard]] bool Triangulate3D(const FbxElementArray& points,
                                     const FbxElementArray& contourIndices,
                                     const FbxElementArray& contourLengths,
                                     FbxElementArray& triangles);

    // Gives back the mesh of the last call and every work list; the next
    // call starts afresh as always. For a caller that keeps one triangulator
    // for many polygons, once a large one is done.
    void ReleaseMemory() noexcept;

    // Off by default. On, the searches the shortcuts must answer exactly as
    // (tests compare the two): every point is found by walking from the last
    // point's first face alone, a flip looks for its far corners' edge round
    // both of their whole fans, a cavity is always retriangulated by the
    // recursion however long it has scanned, and the points always go in in
    // the order from the insertion start, however many flips they make.
    void UsePlainSearches(bool on) noexcept { plainSearches_ = on; }
    // Whether a cavity of the last call was retriangulated apart from the
    // recursion, once the recursion's scans had passed their budget (ties
    // between equally good triangles may then go the other way).
    bool RetriangulatedApart() const noexcept { return cavityApart_; }
    // Whether the points of the last call went in again in the spatial
    // order, after flips past the budget (the triangles are then made in
    // another order, and ties between equally good ones may go the other
    // way).
    bool InsertedInSpatialOrder() const noexcept { return tableSpatialOrder_; }
    // Whether points of the last call were found from nearby points, once
    // the plain searches had passed their budget (a point on an edge or at
    // another point may then go into another of the faces holding it).
    bool LocatedFromNearbyPoints() const noexcept { return locatedNearby_; }

    // The insertion order for n points from s: s, s+1, ..., n-1, then the
    // indexes below s that are multiples of 5, then the other indexes below
    // s. Gives the index after `previous` (-1 to start), -1 after the last.
    static int NextInsertionIndex(int pointCount, int insertionStart, int previous) noexcept;

    // 1 when p lies strictly left of the directed line a to b, 2 strictly
    // right, 0 on it. The determinant is always taken from the
    // lexicographically greater end, so swapping a and b gives exactly the
    // opposite answer.
    static int SideOfLine(const FbxGeomVec2& p, const FbxGeomVec2& a,
                          const FbxGeomVec2& b) noexcept;
    // The enclosing triangle of the points' box: T0 on top, then the two
    // lower corners counter-clockwise (or clockwise without the flag).
    static void ComputeSuperTriangle(const FbxGeomVec2* points, int count, bool counterClockwise,
                                     FbxGeomVec2 corners[3]) noexcept;
    // Whether the edge a-b of the triangle with corner c, whose twin has the
    // far corner d, must be flipped: the two opposite angles sum to more
    // than 180 degrees.
    static bool EdgeMustFlip(const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c,
                             const FbxGeomVec2& d, bool counterClockwise) noexcept;
    // The in-circle determinant of the rows (a - d), (b - d), (c - d), each
    // (x, y, x^2 + y^2): positive when d lies inside the circle of a
    // counter-clockwise a, b, c.
    static double InCircle(const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c,
                           const FbxGeomVec2& d) noexcept;

    // Further operations over the same predicates and mesh.
    // 12 when |InCircle| < e, else 11 when it is below e, else 1.
    static int InCircleClass(const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c,
                             const FbxGeomVec2& d, double e) noexcept;
    // EdgeMustFlip with this triangulator's orientation.
    bool SwapTest(const FbxGeomVec2& p, const FbxGeomVec2& q, const FbxGeomVec2& r,
                  const FbxGeomVec2& s) const noexcept;
    // Whether the two triangles of an interior half-edge form a convex
    // quadrilateral.
    static bool IsConvexQuad(const FbxHalfEdge* h) noexcept;
    // The corners of a face into an array of vertex pointers and one of 2D
    // points, or of a triangle into three points.
    [[nodiscard]] static bool FaceCorners(const FbxHalfEdgeFace* face, FbxElementArray& vertices,
                                          FbxElementArray& points);
    static void TriangleCorners(const FbxHalfEdgeFace* face, FbxGeomVec2 corners[3]) noexcept;
    // Splits a mesh edge at a new vertex and joins it to the far corners of
    // both faces of the edge; returns the vertex, or null.
    FbxHalfEdgeVertex* SplitEdgeAtVertex(FbxHalfEdge* h, const FbxGeomVec2& point);
    bool AllFacesAreTriangles() const noexcept;
    bool HasVertex(const FbxHalfEdgeVertex* v) const noexcept;
    static long long ContourLengthSum(const FbxElementArray& lengths) noexcept;
    // The first position in [start, end) of an int32 array holding `value`.
    static bool FindInRange(const FbxElementArray& values, int start, int end, int value,
                            int* position) noexcept;
    static int VertexDegree(const FbxHalfEdgeVertex* v) noexcept;
    [[nodiscard]] static bool CollectOutgoingHalfEdges(const FbxHalfEdgeVertex* v,
                                                       FbxElementArray& halfEdges);
    // (first, i - 1, i) for i = 2 .. count - 1; false for fewer than 3.
    [[nodiscard]] static bool FanTriangulation(const FbxElementArray& indexes,
                                               FbxElementArray& triangles);
    // Whether the two ends of h are consecutive entries of one contour.
    bool IsContourEdge(const FbxHalfEdge* h, const FbxElementArray& contourIndices,
                       const FbxElementArray& contourLengths) const noexcept;
    using FaceFlags = FbxRbTreeOf<const FbxHalfEdgeFace*, unsigned char>;
    // Flags (1) the faces met turning from `start` (the twin of each
    // predecessor in turn) up to `stop` or a border; `stop`'s face is not
    // taken.
    [[nodiscard]] bool CollectFacesBetween(FbxHalfEdge* start, const FbxHalfEdge* stop,
                                           FaceFlags& flags) const;
    // Clears (0) the flags of every face around every corner of a face.
    static void ClearFaceFlags(const FbxHalfEdgeFace* face, FaceFlags& flags) noexcept;

    // The mesh of the last call, and the point index of one of its vertices
    // (-1 when unknown); for inspection. The steps work in a compact mesh of
    // their own; this one is built from it when first asked for after a
    // call, from a copy of the call's points, and stays empty when the owner
    // said it never inspects. The further operations above work on it.
    const FbxHalfEdgeMesh& Mesh() const {
        BuildInspectionMesh();
        return mesh_;
    }
    int PointIndexOf(const FbxHalfEdgeVertex* v) const noexcept;
    // An owner that only wants the triangles (a mesh's triangulation, one
    // polygon after another) spares every call the copy of its points that
    // Mesh() would be built from.
    void SetKeepsPointsForInspection(bool keep) noexcept { keepsPoints_ = keep; }

private:
    struct PointOrder {
        bool operator()(const FbxGeomVec2& a, const FbxGeomVec2& b) const noexcept {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        }
    };
    static constexpr int kNone = FbxTriangulationMesh::kNone;

    bool ArgumentsValid(const FbxElementArray& points, int insertionStart,
                        const FbxElementArray& contourIndices,
                        const FbxElementArray& contourLengths) const noexcept;
    bool IsSingleClosedContourOverAll(const FbxElementArray& contourIndices,
                                      const FbxElementArray& contourLengths);
    bool RunSteps(const FbxElementArray& points, int insertionStart,
                  const FbxElementArray& contourIndices, const FbxElementArray& contourLengths,
                  FbxElementArray& triangles);
    bool TriangulateTriangle(const FbxGeomVec2* points, FbxElementArray& triangles);

    // Degeneracy: fewer than 3 distinct points or all within 1e-12 of the
    // line through the two smallest.
    bool IsDegenerate(const FbxGeomVec2* points, int count);
    // A new working mesh over `points` (the caller's, read during the call)
    // and, when `super` is set, the three corners of the enclosing triangle
    // as vertices n, n + 1 and n + 2.
    bool StartMesh(const FbxGeomVec2* points, int count, bool super, int halfEdges, int faces);
    bool StartWithSuperTriangle(const FbxGeomVec2* points);
    bool InsertPoints(int insertionStart);
    // The point inserted at `step` (0 first), `previous` being the one
    // before it: the order from the insertion start, or the spatial one
    // (from step 0, or from the step after the nearby points took over).
    int InsertionIndexAt(int step, int previous) const noexcept;
    // The flips the first `points` points of the first order may make
    // before all go in again in the spatial order; in the first order a
    // point makes one to three on average, while points along a line or a
    // curve can make as many as there are points before them.
    static long long FlipBudget(int points) noexcept { return 8LL * points + 4096; }
    // Every point in rounds of doubling size drawn at random, each round
    // sorted along a space-filling curve over the points' box.
    bool MakeSpatialOrder(const FbxGeomVec2* points);
    // Once the nearby points locate, the points after `index` (inserted at
    // `step`) go in along the curve from the next step on (the first point
    // of each place; repeats follow in their first order): in their first
    // order each would land in a far part of a large mesh, a miss of every
    // cache, where along the curve the next point's faces are the last
    // one's neighbours, in memory too. Where the triangulation is unique it
    // is the same.
    bool OrderRestSpatially(int index, int step);
    // `order` (of `count` points) in rounds as MakeSpatialOrder, `keys`
    // room for `count`.
    static void SortSpatially(const FbxGeomVec2* points, std::int32_t* order, int count,
                              std::uint64_t* keys, std::uint32_t seed) noexcept;
    // A random order from a fixed seed, so that a polygon always comes out
    // the same.
    static void Shuffle(std::int32_t* values, int count, std::uint32_t seed) noexcept;
    enum class Legality { kLegal, kFailed, kTooManyFlips };
    struct LegalizeFrame {
        int edge;
        int stage;  // 0 test and flip, 1 own face done, 2 twin's face done
    };
    struct PseudoPolygonTask {
        int face;
        int base;
        // The largest face the task's part may hand to TriangulateCavity:
        // half of one that failed there, so that the tries stay few.
        int cavityBelow;
    };
    // The point of a vertex of the working mesh.
    const FbxGeomVec2& PointOf(int v) const noexcept {
        return v < pointCount_ ? points_[v] : superCorners_[v - pointCount_];
    }
    Legality Legalize(int edge, int v, int* flips);
    bool IsEdgeIllegal(int h) const noexcept;
    // The mesh keeps one fan per vertex while edges are flipped.
    [[nodiscard]] bool Flip(int h) noexcept {
        return plainSearches_ ? table_.FlipEdge(h) : table_.FlipEdgeInSingleFans(h);
    }
    // The face a point goes into, once LocateNear has found none: the
    // plain walk from `start` while the plain searches of the call stay
    // within their budget, then the walk from a nearby point.
    int Locate(const FbxGeomVec2& p, int point, int start);
    int LocateByWalk(const FbxGeomVec2& p, int start) const noexcept;
    // The plain walk and scan, giving up with kOverBudget once the faces
    // they have tested in this call would pass `budget`.
    static constexpr int kOverBudget = -2;
    int LocateByWalkWithin(const FbxGeomVec2& p, int start, long long* work,
                           long long budget) const noexcept;
    // The faces the plain walks and scans of a call (and the short walks
    // from the last point's wedge before them) may test before the points
    // are found from nearby ones: a walk from the last point is a few steps
    // for the points of a polygon's outline, while points at random,
    // repeated or on shared lines can walk across, or scan, the whole mesh.
    static long long PlainSearchBudget(int points) noexcept { return 32LL * points + 65536; }
    // The face holding p found from an entered point at p's place or near
    // it, testing only faces about the start and those a walk from there
    // crosses; kNone when none was found within the walks' budget.
    int LocateFromNearby(const FbxGeomVec2& p, int point);
    bool StartNearbyPoints();
    // A walk that, in a face with p on all three lines (a flat face whose
    // line passes through p), goes on across an edge picked at random
    // instead of scanning; the steps are charged to the call's budget.
    int WalkFrom(const FbxGeomVec2& p, int face);
    // The steps walks from nearby points may take in a call: on average a
    // few per point. Past it the points are not where a walk can find them
    // (coordinates whose products overflow), and the call fails.
    static long long NearbyWalkBudget(int points) noexcept { return 64LL * points + 65536; }
    // The face holding p strictly inside, found by a short walk from the
    // wedge of the last inserted vertex v; kNone leaves it to LocateByWalk.
    // Its faces tested and wedge edges turned are added to *work.
    int LocateNear(const FbxGeomVec2& p, int v, long long* work) const noexcept;
    bool IsStrictlyInside(const FbxGeomVec2& p, int face) const noexcept;
    // The face of v's wedge that faces p (its first kWedgeTurns faces
    // tried), or kNone.
    int WedgeFacing(const FbxGeomVec2& p, int v, long long* work = nullptr) const noexcept;
    static constexpr int kWedgeTurns = 64;
    static constexpr int kNearSteps = 64;
    int LocateByScan(const FbxGeomVec2& p) const noexcept;
    int PointInTriangle(const FbxGeomVec2& p, int face) const noexcept;
    void CornersOf(int face, FbxGeomVec2* t0, FbxGeomVec2* t1, FbxGeomVec2* t2) const noexcept;
    bool IsOutside(int side) const noexcept { return side == (counterClockwise_ ? 2 : 1); }
    bool InsertConstraints(const FbxElementArray& contourIndices,
                           const FbxElementArray& contourLengths);
    bool InsertConstraintEdge(int v, int w);
    // The work the contour edges of a call may cost (edges crossed, and
    // half-edges looked at round the corners of the faces they leave)
    // before a crossing of one contour edge by another ends it: a simple
    // polygon's edges cost a few each, one that crosses itself everywhere
    // can cost the square of its corners.
    static long long CrossingBudget(int points) noexcept { return 4LL * points + 65536; }
    // Whether the mesh edge h joins two corners next to one another on the
    // one closed contour over all points, and the segment v-w crosses it
    // strictly inside both: the polygon crosses itself and can give no
    // n - 2 triangles.
    bool CrossesContourEdge(int h, int v, int w);
    // Whether two of the points lie at one place (the one closed contour
    // over all points then touches itself); false when memory ran out.
    bool RepeatsAPlace();
    // False once the contour work has passed its budget for the one closed
    // contour over all points, when they repeat a place.
    bool ContourWorthForcing();
    bool CollectVertexFan(int v);
    bool EdgeCrossesSegment(int edge, const FbxGeomVec2& v, const FbxGeomVec2& w) const noexcept;
    bool TriangulatePseudoPolygon(int face, int base);
    // The ring corners the recursion above may scan, over all cavities of a
    // call, before a large one goes to TriangulateCavity: a polygon's
    // cavities are few and small unless it is shaped against the steps,
    // when their scans can cost the square of its corners.
    static long long ScanBudget(int points) noexcept { return points + 4096LL; }
    // The same for a face of more than kCavityCorners corners: the face's
    // constrained Delaunay triangles are found on their own in expected
    // linear time, checked, and the rings then built in the very order and
    // with the very first half-edges the retriangulation above gives them.
    // False when the triangles found do not pass the check (a tie or
    // rounding at work) or memory ran out: the mesh is then untouched.
    bool TriangulateCavity(int face, int base, int corners);
    static constexpr int kCavityCorners = 32;
    struct CavityTask {
        int face;
        int base;
        int edge;  // the base's edge in the ring's triangles
    };
    bool BuildCavityRings(int face, int base, int corners);
    bool RemoveExteriorTriangles(const FbxElementArray& contourIndices,
                                 const FbxElementArray& contourLengths);
    bool EmitTriangles(FbxElementArray& triangles);
    bool PushWorkEdge(int h) {
        if (workEdges_.Append(h)) return true;
        outOfMemory_ = true;
        return false;
    }
    void ClearWorkEdges() noexcept {
        while (!workEdges_.IsEmpty()) workEdges_.RemoveLast();
    }

    // Builds mesh_ from the working mesh of the last call, once per call.
    void BuildInspectionMesh() const;
    // Builds it into `mesh`; false when a record could not be had.
    bool CopyWorkingMesh(FbxHalfEdgeMesh& mesh) const;

    int pointCount_ = 0;
    bool counterClockwise_ = true;
    bool plainSearches_ = false;
    bool keepsPoints_ = true;
    // Set when an allocation failed during the call: the call then fails
    // whatever the step would have decided.
    bool outOfMemory_ = false;
    FbxTriangulationMesh table_;
    const FbxGeomVec2* points_ = nullptr;
    FbxGeomVec2 superCorners_[3] = {};
    // What the working mesh was made from, for Mesh(): its point count, its
    // points (with the enclosing corners last) unless the owner never
    // inspects, whether it has the enclosing triangle, its
    // insertion start and how many points went in (the vertex list's order).
    int tablePoints_ = 0;
    FbxDynArray<FbxGeomVec2> keptPoints_;  // room; keptPointCount_ of them in use
    int keptPointCount_ = 0;
    bool tableHasSuper_ = false;
    int tableInsertionStart_ = 0;
    bool tableSpatialOrder_ = false;
    // The first step taken from spatialOrder_ past the nearby points'
    // start (INT_MAX: none; tableSpatialOrder_ takes every step from it).
    int spatialFrom_ = INT_MAX;
    bool overFlipBudget_ = false;
    FbxDynArray<std::int32_t> spatialOrder_;
    FbxDynArray<std::uint64_t> spatialKeys_;
    FbxDynArray<unsigned char> placeSeen_;  // per place of nearby_
    int tableInserted_ = 0;
    mutable FbxHalfEdgeMesh mesh_;
    mutable bool meshBuilt_ = true;
    FbxDynArray<std::int32_t> workEdges_;
    // The location of the current InsertPoints: faces tested by plain
    // searches, whether points are found from nearby ones, their index and
    // the steps of their walks.
    long long plainSearchWork_ = 0;
    bool fromNearby_ = false;
    FbxNearbyPoints nearby_;
    long long nearbyWalkSteps_ = 0;
    std::uint32_t walkRandom_ = 0;
    bool locatedNearby_ = false;
    // The work lists of the legalization and of the pseudo-polygon
    // retriangulation, kept between calls.
    FbxDynArray<LegalizeFrame> legalizeStack_;
    FbxDynArray<PseudoPolygonTask> pseudoPolygonTasks_;
    // Whether the call's contours are one closed contour over all points;
    // the work of its contour edges; each point's place on it.
    bool singleContour_ = false;
    long long constraintWork_ = 0;
    const std::int32_t* contour_ = nullptr;
    FbxDynArray<std::int32_t> contourPlaces_;
    bool contourPlacesBuilt_ = false;
    int repeatsAPlace_ = -1;  // unknown, 0 or 1
    // The ring corners the recursion has scanned in this call.
    long long scannedCorners_ = 0;
    bool cavityApart_ = false;
    // A cavity's ring (its vertices, their points and the half-edges
    // leaving them, from the base's end round to its origin) and its
    // triangles, kept between calls.
    FbxDynArray<std::int32_t> cavityVertices_;
    FbxDynArray<std::int32_t> cavityEdges_;
    FbxDynArray<FbxGeomVec2> cavityPoints_;
    FbxRingTriangulation ring_;
    FbxDynArray<CavityTask> cavityTasks_;
};

// The two predicates every insertion step asks many times, defined here so
// that callers inline them.

inline int FbxPolygonTriangulator::SideOfLine(const FbxGeomVec2& p, const FbxGeomVec2& a,
                                              const FbxGeomVec2& b) noexcept {
    // A point is greater than another when its x is, or its x is equal and
    // its y greater.
    const bool fromA = a.x > b.x || (a.x == b.x && a.y > b.y);
    const FbxGeomVec2& g = fromA ? a : b;
    const FbxGeomVec2& h = fromA ? b : a;
    // d > 0: p lies right of the line from g to h.
    const double d = (h.y - g.y) * (p.x - g.x) - (p.y - g.y) * (h.x - g.x);
    if (d > 0.0) return fromA ? 2 : 1;
    if (d < 0.0) return fromA ? 1 : 2;
    return 0;
}

inline bool FbxPolygonTriangulator::EdgeMustFlip(const FbxGeomVec2& a, const FbxGeomVec2& b,
                                                 const FbxGeomVec2& c, const FbxGeomVec2& d,
                                                 bool counterClockwise) noexcept {
    const FbxGeomVec2& g = counterClockwise ? c : d;
    const FbxGeomVec2& h = counterClockwise ? d : c;
    // Proportional to the cosines of the angles at g and h...
    const double cg = (b.x - g.x) * (a.x - g.x) + (b.y - g.y) * (a.y - g.y);
    const double ch = (b.x - h.x) * (a.x - h.x) + (b.y - h.y) * (a.y - h.y);
    if (cg >= 0.0 && ch >= 0.0) return false;
    if (cg < 0.0 && ch < 0.0) return true;
    // ...and to the sine of their sum: legal while the sum is at most 180
    // degrees.
    const double s = ((b.x - h.x) * (a.y - h.y) - (b.y - h.y) * (a.x - h.x)) * cg +
                     ((a.x - g.x) * (b.y - g.y) - (a.y - g.y) * (b.x - g.x)) * ch;
    return !(s >= 0.0);
}

}  // namespace rezida
