// The triangulator's call, its checks and the Delaunay insertion of the
// points.
#include "conversion/triangulator/polygon_triangulator.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_line.h"

namespace rezida {

FbxPolygonTriangulator::FbxPolygonTriangulator() noexcept = default;

int FbxPolygonTriangulator::PointIndexOf(const FbxHalfEdgeVertex* v) const noexcept {
    return v != nullptr ? v->tag : -1;
}

int FbxPolygonTriangulator::NextInsertionIndex(int pointCount, int insertionStart,
                                               int previous) noexcept {
    const int n = pointCount;
    const int s = insertionStart;
    if (previous < 0) {
        if (s < n) return s;
        return s > 0 ? 0 : -1;
    }
    if (previous >= s) {
        // First run: s .. n-1; then the multiples of 5 below s, from 0.
        if (previous + 1 < n) return previous + 1;
        return s > 0 ? 0 : -1;
    }
    if (previous % 5 == 0) {
        if (previous + 5 < s) return previous + 5;
        return s > 1 ? 1 : -1;
    }
    int next = previous + 1;
    if (next % 5 == 0) ++next;
    return next < s ? next : -1;
}

void FbxPolygonTriangulator::ComputeSuperTriangle(const FbxGeomVec2* points, int count,
                                                  bool counterClockwise,
                                                  FbxGeomVec2 corners[3]) noexcept {
    FbxGeomBox2 box = FbxGeomBox2::FromPoint(points[0]);
    for (int i = 1; i < count; ++i) FbxGeomBox2::Extend(box, points[i]);
    const FbxGeomVec2 centre = FbxGeomBox2::Centre(box);
    const double r = FbxGeomVec2::Distance(centre, FbxGeomVec2{box.maxX, box.maxY});
    const double b = 2.0 * r;
    // The equilateral triangle around the circle of radius b about the
    // centre; the constant is sqrt(3) to twelve decimals.
    const FbxGeomVec2 top{centre.x, centre.y + 2.0 * b};
    const FbxGeomVec2 left{centre.x - 1.732050807568 * b, centre.y - b};
    const FbxGeomVec2 right{centre.x + 1.732050807568 * b, centre.y - b};
    corners[0] = top;
    corners[1] = counterClockwise ? left : right;
    corners[2] = counterClockwise ? right : left;
}

double FbxPolygonTriangulator::InCircle(const FbxGeomVec2& a, const FbxGeomVec2& b,
                                        const FbxGeomVec2& c, const FbxGeomVec2& d) noexcept {
    const double r1x = a.x - d.x;
    const double r1y = a.y - d.y;
    const double r1z = r1x * r1x + r1y * r1y;
    const double r2x = b.x - d.x;
    const double r2y = b.y - d.y;
    const double r2z = r2x * r2x + r2y * r2y;
    const double r3x = c.x - d.x;
    const double r3y = c.y - d.y;
    const double r3z = r3x * r3x + r3y * r3y;
    return r1x * (r2y * r3z - r2z * r3y) - r1y * (r2x * r3z - r2z * r3x) +
           r1z * (r2x * r3y - r2y * r3x);
}

bool FbxPolygonTriangulator::ArgumentsValid(const FbxElementArray& points, int insertionStart,
                                            const FbxElementArray& contourIndices,
                                            const FbxElementArray& contourLengths) const noexcept {
    const int n = points.Count();
    // A non-finite coordinate makes every predicate answer nonsense (NaN
    // turns every edge illegal and the flips endless).
    const auto* p = points.DataAs<FbxGeomVec2>();
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
    }
    if (insertionStart < 0 || insertionStart > n) return false;
    long long total = 0;
    for (int k = 0; k < contourLengths.Count(); ++k) {
        const int length = contourLengths.Get<std::int32_t>(k);
        if (length < 0) return false;
        total += length;
    }
    if (total > contourIndices.Count()) return false;
    for (long long i = 0; i < total; ++i) {
        const int index = contourIndices.Get<std::int32_t>(static_cast<int>(i));
        if (index < 0 || index >= n) return false;
    }
    return true;
}

bool FbxPolygonTriangulator::IsSingleClosedContourOverAll(const FbxElementArray& contourIndices,
                                                          const FbxElementArray& contourLengths) {
    const int n = pointCount_;
    if (contourLengths.Count() != 1 || contourLengths.Get<std::int32_t>(0) != n + 1) return false;
    const auto* indexes = contourIndices.DataAs<std::int32_t>();
    if (indexes[0] != indexes[n]) return false;
    FbxDynArray<unsigned char> seen;
    if (!seen.Resize(n)) {
        outOfMemory_ = true;
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (seen[indexes[i]] != 0) return false;
        seen[indexes[i]] = 1;
    }
    return true;
}

bool FbxPolygonTriangulator::Triangulate(const FbxElementArray& points, int insertionStart,
                                         const FbxElementArray& contourIndices,
                                         const FbxElementArray& contourLengths,
                                         bool counterClockwise, FbxElementArray& triangles) {
    pointCount_ = points.Count();
    counterClockwise_ = counterClockwise;
    outOfMemory_ = false;
    locatedNearby_ = false;
    triangles.Clear();
    if (!ArgumentsValid(points, insertionStart, contourIndices, contourLengths)) return false;
    const auto* p = points.DataAs<FbxGeomVec2>();
    if (pointCount_ == 3) {
        // Three points are their own triangle, untested for degeneracy.
        if (TriangulateTriangle(p, triangles)) return true;
        triangles.Clear();
        return false;
    }
    if (IsDegenerate(p, pointCount_)) return !outOfMemory_;
    if (outOfMemory_) return false;
    // One closed contour over all points bounds a simple polygon only when
    // it gives n - 2 triangles; anything else (a crossing, a repeated point)
    // is left to the caller's fallback. Asked before the steps, whose mesh
    // is at its largest when they end.
    const bool singleContour = IsSingleClosedContourOverAll(contourIndices, contourLengths);
    singleContour_ = singleContour;
    bool ok = !outOfMemory_ &&
              RunSteps(points, insertionStart, contourIndices, contourLengths, triangles);
    if (ok && singleContour && triangles.Count() != 3 * (pointCount_ - 2)) ok = false;
    if (!ok || outOfMemory_) {
        triangles.Clear();
        return false;
    }
    return true;
}

bool FbxPolygonTriangulator::RunSteps(const FbxElementArray& points, int insertionStart,
                                      const FbxElementArray& contourIndices,
                                      const FbxElementArray& contourLengths,
                                      FbxElementArray& triangles) {
    const auto* p = points.DataAs<FbxGeomVec2>();
    tableSpatialOrder_ = false;
    overFlipBudget_ = false;
    locatedNearby_ = false;
    scannedCorners_ = 0;
    cavityApart_ = false;
    if (!StartWithSuperTriangle(p)) return false;
    if (!InsertPoints(insertionStart)) {
        if (!overFlipBudget_ || outOfMemory_) return false;
        // Points that come in along a line or a curve can each flip
        // as many edges as went in before them. Past a budget linear in
        // the points gone in they all go in again in an order that keeps
        // the flips few and the walks short; where the Delaunay
        // triangulation is unique it is the same, only made in another
        // order.
        if (!MakeSpatialOrder(p) || !StartWithSuperTriangle(p)) {
            outOfMemory_ = true;
            return false;
        }
        tableSpatialOrder_ = true;
        if (!InsertPoints(insertionStart)) return false;
    }
    if (!InsertConstraints(contourIndices, contourLengths) ||
        !RemoveExteriorTriangles(contourIndices, contourLengths)) {
        return false;
    }
    return EmitTriangles(triangles);
}

bool FbxPolygonTriangulator::TriangulateTriangle(const FbxGeomVec2* points,
                                                 FbxElementArray& triangles) {
    if (!StartMesh(points, 3, false, 3, 1) || table_.MakeTriangle(0, 1, 2) == kNone) {
        outOfMemory_ = true;
        return false;
    }
    tableInserted_ = 3;
    EmitTriangles(triangles);
    return !outOfMemory_;
}

bool FbxPolygonTriangulator::IsDegenerate(const FbxGeomVec2* points, int count) {
    if (count < 3) return true;
    // Fewer than three distinct points, or every distinct point besides the
    // two smallest (in lexicographic order) within 1e-12 of the line through
    // them. The answer does not depend on the order the further points are
    // measured in, so passes over the points do, without a sorted set of them
    // (a node per point). Equal points count once: the first of them stands
    // for all, as in a set.
    const PointOrder less;
    int smallest = 0;
    for (int i = 1; i < count; ++i) {
        if (less(points[i], points[smallest])) smallest = i;
    }
    const FbxGeomVec2 p0 = points[smallest];
    int second = -1;
    for (int i = 0; i < count; ++i) {
        if (!less(p0, points[i])) continue;  // p0 itself: nothing is smaller
        if (second < 0 || less(points[i], points[second])) second = i;
    }
    if (second < 0) return true;
    const FbxGeomVec2 p1 = points[second];
    const FbxGeomAxis3 line =
        FbxGeomAxis3::FromPoints(FbxGeomVec3::FromVec2(p0), FbxGeomVec3::FromVec2(p1));
    for (int i = 0; i < count; ++i) {
        const FbxGeomVec2& p = points[i];
        const bool isP0 = !less(p0, p);
        const bool isP1 = !less(p, p1) && !less(p1, p);
        if (isP0 || isP1) continue;
        if (FbxGeomAxis3::Distance(FbxGeomVec3::FromVec2(p), line) > 1e-12) return false;
    }
    return true;
}

void FbxPolygonTriangulator::ReleaseMemory() noexcept {
    table_.Release();
    keptPoints_.Release();
    keptPointCount_ = 0;
    tablePoints_ = 0;
    tableHasSuper_ = false;
    tableInserted_ = 0;
    FbxHalfEdgeMesh fresh;
    mesh_.Swap(fresh);  // the old records go with `fresh`
    meshBuilt_ = true;
    workEdges_.Release();
    legalizeStack_.Release();
    pseudoPolygonTasks_.Release();
    tableSpatialOrder_ = false;
    spatialFrom_ = INT_MAX;
    spatialOrder_.Release();
    spatialKeys_.Release();
    placeSeen_.Release();
    cavityVertices_.Release();
    cavityEdges_.Release();
    cavityPoints_.Release();
    ring_.Release();
    cavityTasks_.Release();
    nearby_.Release();
    contourPlaces_.Release();
}

bool FbxPolygonTriangulator::StartMesh(const FbxGeomVec2* points, int count, bool super,
                                       int halfEdges, int faces) {
    points_ = points;
    pointCount_ = count;
    tablePoints_ = count;
    tableHasSuper_ = super;
    tableInserted_ = 0;
    tableSpatialOrder_ = false;
    spatialFrom_ = INT_MAX;
    meshBuilt_ = false;
    keptPointCount_ = 0;
    if (!table_.Start(super ? count + 3 : count, halfEdges, faces)) return false;
    if (!keepsPoints_) {
        keptPoints_.Release();
        return true;
    }
    // The room stays from call to call, as the polygons of a mesh come in
    // all sizes.
    if (!keptPoints_.ReserveUninitialized(count + 3)) return false;
    FbxGeomVec2* kept = keptPoints_.Data();
    for (int i = 0; i < count; ++i) kept[i] = points[i];
    for (int i = 0; i < 3; ++i) kept[count + i] = superCorners_[i];
    keptPointCount_ = count + 3;
    return true;
}

bool FbxPolygonTriangulator::StartWithSuperTriangle(const FbxGeomVec2* points) {
    const int n = pointCount_;
    ComputeSuperTriangle(points, n, counterClockwise_, superCorners_);
    // Every point adds two faces and six half-edges to the first triangle's.
    const long long halfEdges = 6LL * n + 3;
    if (halfEdges > INT_MAX - 1 || !StartMesh(points, n, true, static_cast<int>(halfEdges),
                                              2 * n + 1)) {
        outOfMemory_ = true;
        return false;
    }
    if (table_.MakeTriangle(n, n + 1, n + 2) == kNone) {
        outOfMemory_ = true;
        return false;
    }
    return true;
}

int FbxPolygonTriangulator::InsertionIndexAt(int step, int previous) const noexcept {
    if (tableSpatialOrder_ || step >= spatialFrom_) {
        return step < tablePoints_ ? spatialOrder_.Data()[step] : -1;
    }
    return NextInsertionIndex(tablePoints_, tableInsertionStart_, previous);
}

namespace {

// The position of (x, y) along the Hilbert curve over a 2^16 x 2^16 grid.
std::uint32_t HilbertPosition(std::uint32_t x, std::uint32_t y) noexcept {
    std::uint32_t position = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) != 0 ? 1 : 0;
        const std::uint32_t ry = (y & s) != 0 ? 1 : 0;
        position += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = 65535u - x;
                y = 65535u - y;
            }
            const std::uint32_t swapped = x;
            x = y;
            y = swapped;
        }
    }
    return position;
}

}  // namespace

void FbxPolygonTriangulator::Shuffle(std::int32_t* values, int count,
                                     std::uint32_t seed) noexcept {
    std::uint32_t state = seed;
    for (int i = count - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        const int pick = static_cast<int>((static_cast<std::uint64_t>(state) * (i + 1)) >> 32);
        const std::int32_t swapped = values[i];
        values[i] = values[pick];
        values[pick] = swapped;
    }
}

bool FbxPolygonTriangulator::MakeSpatialOrder(const FbxGeomVec2* points) {
    const int n = pointCount_;
    if (!spatialOrder_.ReserveUninitialized(n) || !spatialKeys_.ReserveUninitialized(n)) {
        return false;
    }
    std::int32_t* order = spatialOrder_.Data();
    for (int i = 0; i < n; ++i) order[i] = i;
    SortSpatially(points, order, n, spatialKeys_.Data(),
                  0x9E3779B9u ^ static_cast<std::uint32_t>(n));
    return true;
}

bool FbxPolygonTriangulator::OrderRestSpatially(int index, int step) {
    const int n = tablePoints_;
    const int places = nearby_.PlaceCount();
    if (!spatialOrder_.ReserveUninitialized(n) || !spatialKeys_.ReserveUninitialized(n) ||
        !placeSeen_.ReserveUninitialized(places)) {
        return false;
    }
    unsigned char* seen = placeSeen_.Data();
    for (int place = 0; place < places; ++place) seen[place] = 0;
    // The first point of a place not yet in goes along the curve; a repeat
    // keeps its turn after those, its neighbours along the contour near it
    // in time and so in the mesh.
    std::int32_t* rest = spatialOrder_.Data() + step + 1;
    std::uint64_t* repeats = spatialKeys_.Data();
    int fresh = 0;
    int repeated = 0;
    for (int next = index; (next = NextInsertionIndex(n, tableInsertionStart_, next)) >= 0;) {
        const int place = nearby_.PlaceOf(next);
        if (seen[place] != 0 || nearby_.AtSamePlace(next) != kNone) {
            repeats[repeated++] = static_cast<std::uint64_t>(next);
        } else {
            seen[place] = 1;
            rest[fresh++] = next;
        }
    }
    for (int i = 0; i < repeated; ++i) rest[fresh + i] = static_cast<std::int32_t>(repeats[i]);
    SortSpatially(points_, rest, fresh, spatialKeys_.Data(),
                  0x2545F491u ^ static_cast<std::uint32_t>(n));
    spatialFrom_ = step + 1;
    return true;
}

void FbxPolygonTriangulator::SortSpatially(const FbxGeomVec2* points, std::int32_t* order,
                                           int count, std::uint64_t* keys,
                                           std::uint32_t seed) noexcept {
    if (count < 1) return;
    Shuffle(order, count, seed);
    FbxGeomBox2 box = FbxGeomBox2::FromPoint(points[order[0]]);
    for (int i = 1; i < count; ++i) FbxGeomBox2::Extend(box, points[order[i]]);
    const double width = box.maxX - box.minX;
    const double height = box.maxY - box.minY;
    const auto cell = [](double offset, double extent) {
        if (!(extent > 0.0)) return 0u;
        const double scaled = offset / extent * 65535.0;
        return scaled <= 0.0 ? 0u : scaled >= 65535.0 ? 65535u : static_cast<std::uint32_t>(scaled);
    };
    // The key: the curve position, then the place in the random order, so
    // that points of one cell keep a random order among themselves.
    for (int i = 0; i < count; ++i) {
        const FbxGeomVec2& p = points[order[i]];
        const std::uint64_t curve =
            HilbertPosition(cell(p.x - box.minX, width), cell(p.y - box.minY, height));
        keys[i] = curve << 32 | static_cast<std::uint32_t>(i);
    }
    // Rounds [0, n / 2^k), ..., [n / 4, n / 2), [n / 2, n), the first one
    // of at most 64 points.
    int end = count;
    while (end > 0) {
        const int begin = end / 2 >= 64 ? end / 2 : 0;
        std::sort(keys + begin, keys + end);
        end = begin;
    }
    for (int i = 0; i < count; ++i) {
        keys[i] = static_cast<std::uint64_t>(order[keys[i] & 0xFFFFFFFFu]);
    }
    for (int i = 0; i < count; ++i) order[i] = static_cast<std::int32_t>(keys[i]);
}

bool FbxPolygonTriangulator::InsertPoints(int insertionStart) {
    if (table_.FaceCount() != 1) return false;
    tableInsertionStart_ = insertionStart;
    plainSearchWork_ = 0;
    fromNearby_ = false;
    nearbyWalkSteps_ = 0;
    walkRandom_ = 0x2545F491u;
    nearby_.Clear();
    int step = 0;
    int index = InsertionIndexAt(step, -1);
    long long totalFlips = 0;
    // The first point needs no location: it splits the enclosing triangle,
    // whose edges are all on the border and so legal.
    if (!table_.SplitFaceAtNewVertex(table_.LiveFaceFrom(0), index)) {
        outOfMemory_ = true;
        return false;
    }
    ++tableInserted_;
    int v = index;
    int current = table_.Face(table_.FirstOut(v));
    while ((index = InsertionIndexAt(++step, index)) >= 0) {
        const FbxGeomVec2& p = points_[index];
        // Once points are found from nearby ones, the last point is no
        // better a start than those.
        int face = kNone;
        if (!fromNearby_) {
            face = LocateNear(p, v, &plainSearchWork_);
            // Short walks that keep finding the point but cost many faces
            // each pass the budget too.
            if (face != kNone && !plainSearches_ &&
                plainSearchWork_ > PlainSearchBudget(tableInserted_) && !StartNearbyPoints()) {
                outOfMemory_ = true;
                return false;
            }
        }
        if (face == kNone) face = Locate(p, index, current);
        if (face == kNone) return false;
        if (!table_.SplitFaceAtNewVertex(face, index)) {
            outOfMemory_ = true;
            return false;
        }
        ++tableInserted_;
        if (fromNearby_) nearby_.Enter(index);
        if (fromNearby_ && !tableSpatialOrder_ && spatialFrom_ > step &&
            !OrderRestSpatially(index, step)) {
            outOfMemory_ = true;
            return false;
        }
        v = index;
        current = table_.Face(table_.FirstOut(v));
        ClearWorkEdges();
        for (FbxTriangulationMesh::OutgoingIterator it(table_, v); !it.AtEnd(); it.Next()) {
            if (!PushWorkEdge(it.Current())) return false;
        }
        // Only the last legalization decides; the flips of one point are
        // bounded, because non-finite or overflowing arithmetic can make
        // every edge look illegal.
        int flips = 0;
        Legality last = Legality::kLegal;
        for (int i = 0; i < workEdges_.Count(); ++i) {
            last = Legalize(table_.Next(workEdges_[i]), v, &flips);
            if (last == Legality::kTooManyFlips || outOfMemory_) return false;
        }
        if (last != Legality::kLegal) return false;
        totalFlips += flips;
        if (!plainSearches_ && !tableSpatialOrder_ && totalFlips > FlipBudget(step + 1)) {
            overFlipBudget_ = true;
            return false;
        }
    }
    return true;
}

bool FbxPolygonTriangulator::IsEdgeIllegal(int h) const noexcept {
    const int twin = table_.Twin(h);
    if (twin == kNone) return false;
    return EdgeMustFlip(PointOf(table_.Origin(h)), PointOf(table_.End(h)),
                        PointOf(table_.Origin(table_.Prev(h))),
                        PointOf(table_.Origin(table_.Prev(twin))), counterClockwise_);
}

FbxPolygonTriangulator::Legality FbxPolygonTriangulator::Legalize(int edge, int v, int* flips) {
    // The recursion of the textbook form, unrolled onto a work list: after a
    // flip, the edge beyond v in the edge's own face is legalized first (its
    // outcome dropped), then the one in its twin's face, whose outcome
    // becomes the flipped edge's.
    FbxDynArray<LegalizeFrame>& stack = legalizeStack_;
    while (!stack.IsEmpty()) stack.RemoveLast();  // left over by an aborted call
    if (!stack.Append(LegalizeFrame{edge, 0})) {
        outOfMemory_ = true;
        return Legality::kFailed;
    }
    bool result = true;
    while (!stack.IsEmpty()) {
        const int top = stack.Count() - 1;
        const int g = stack[top].edge;
        int next = kNone;
        switch (stack[top].stage) {
            case 0:
                if (!IsEdgeIllegal(g)) {
                    result = true;
                    stack.RemoveLast();
                    continue;
                }
                if (++*flips > table_.HalfEdgeCount()) return Legality::kTooManyFlips;
                if (!Flip(g)) {
                    result = false;
                    stack.RemoveLast();
                    continue;
                }
                stack[top].stage = 1;
                next = table_.FindFaceHalfEdge(table_.Face(g), v);
                break;
            case 1:
                stack[top].stage = 2;
                next = table_.FindFaceHalfEdge(table_.Face(table_.Twin(g)), v);
                break;
            default:
                stack.RemoveLast();
                continue;
        }
        if (next == kNone) {
            result = false;
            continue;
        }
        if (!stack.Append(LegalizeFrame{table_.Next(next), 0})) {
            outOfMemory_ = true;
            return Legality::kFailed;
        }
    }
    return result ? Legality::kLegal : Legality::kFailed;
}

void FbxPolygonTriangulator::CornersOf(int face, FbxGeomVec2* t0, FbxGeomVec2* t1,
                                       FbxGeomVec2* t2) const noexcept {
    const int e0 = table_.FirstHalfEdge(face);
    const int e1 = table_.Next(e0);
    *t0 = PointOf(table_.Origin(e0));
    *t1 = PointOf(table_.Origin(e1));
    *t2 = PointOf(table_.Origin(table_.Next(e1)));
}

int FbxPolygonTriangulator::PointInTriangle(const FbxGeomVec2& p, int face) const noexcept {
    FbxGeomVec2 t0, t1, t2;
    CornersOf(face, &t0, &t1, &t2);
    const int s0 = SideOfLine(p, t0, t1);
    if (IsOutside(s0)) return 2;
    const int s1 = SideOfLine(p, t1, t2);
    if (IsOutside(s1)) return 3;
    const int s2 = SideOfLine(p, t2, t0);
    if (IsOutside(s2)) return 4;
    return (s0 == 0 && s1 == 0 && s2 == 0) ? -1 : 1;
}

int FbxPolygonTriangulator::LocateByWalk(const FbxGeomVec2& p, int start) const noexcept {
    long long work = 0;
    return LocateByWalkWithin(p, start, &work, LLONG_MAX);
}

int FbxPolygonTriangulator::LocateByWalkWithin(const FbxGeomVec2& p, int start, long long* work,
                                               long long budget) const noexcept {
    const int limit = table_.FaceCount();
    int steps = 0;
    int face = start;
    const auto scan = [&] {
        if (table_.FaceSlots() > budget - *work) return kOverBudget;
        *work += table_.FaceSlots();
        return LocateByScan(p);
    };
    for (;;) {
        if (++*work > budget) return kOverBudget;
        const int where = PointInTriangle(p, face);
        if (where == 1) return face;
        // A zero-area triangle tells nothing about where to go.
        if (where == -1) return scan();
        int crossed = table_.FirstHalfEdge(face);
        for (int i = 2; i < where; ++i) crossed = table_.Next(crossed);
        // Past a border (only numerical error leads there) or after as many
        // steps as there are faces, the scan decides.
        const int twin = table_.Twin(crossed);
        if (twin == kNone || ++steps > limit) return scan();
        face = table_.Face(twin);
    }
}

int FbxPolygonTriangulator::Locate(const FbxGeomVec2& p, int point, int start) {
    if (plainSearches_) return LocateByWalk(p, start);
    if (!fromNearby_) {
        // The short walks before may have spent the budget already.
        const int face = LocateByWalkWithin(p, start, &plainSearchWork_,
                                            PlainSearchBudget(tableInserted_));
        if (face != kOverBudget) return face;
        if (!StartNearbyPoints()) {
            outOfMemory_ = true;
            return kNone;
        }
    }
    return LocateFromNearby(p, point);
}

bool FbxPolygonTriangulator::StartNearbyPoints() {
    fromNearby_ = true;
    locatedNearby_ = true;
    if (!nearby_.Build(points_, pointCount_)) return false;
    for (int v = 0; v < pointCount_; ++v) {
        if (table_.FirstOut(v) != kNone) nearby_.Enter(v);
    }
    return true;
}

int FbxPolygonTriangulator::LocateFromNearby(const FbxGeomVec2& p, int point) {
    int start = nearby_.AtSamePlace(point);
    if (start != kNone) {
        // p is a corner already: every face round that corner that is not
        // flat holds it.
        int turns = 0;
        for (FbxTriangulationMesh::OutgoingIterator it(table_, start);
             !it.AtEnd() && turns < kWedgeTurns; it.Next(), ++turns) {
            const int face = table_.Face(it.Current());
            if (PointInTriangle(p, face) == 1) return face;
        }
        return WalkFrom(p, table_.Face(table_.FirstOut(start)));
    }
    int before = kNone;
    int after = kNone;
    nearby_.Around(point, &before, &after);
    const auto distance = [&p](const FbxGeomVec2& q) {
        return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    };
    start = before;
    if (start == kNone || (after != kNone && distance(PointOf(after)) < distance(PointOf(start)))) {
        start = after;
    }
    if (start == kNone) return kNone;
    const int face = WedgeFacing(p, start);
    return WalkFrom(p, face != kNone ? face : table_.Face(table_.FirstOut(start)));
}

int FbxPolygonTriangulator::WalkFrom(const FbxGeomVec2& p, int face) {
    const long long budget = NearbyWalkBudget(tableInserted_);
    while (++nearbyWalkSteps_ <= budget) {
        const int e0 = table_.FirstHalfEdge(face);
        const int edges[3] = {e0, table_.Next(e0), table_.Next(table_.Next(e0))};
        FbxGeomVec2 corners[3];
        CornersOf(face, &corners[0], &corners[1], &corners[2]);
        // The edges in turn from one picked at random, so that no cycle of
        // faces around p can hold the walk.
        walkRandom_ = walkRandom_ * 1664525u + 1013904223u;
        const int first = static_cast<int>((static_cast<std::uint64_t>(walkRandom_) * 3) >> 32);
        int crossed = kNone;
        bool onAllLines = true;
        for (int k = 0; k < 3 && crossed == kNone; ++k) {
            const int i = (first + k) % 3;
            const int side = SideOfLine(p, corners[i], corners[(i + 1) % 3]);
            if (side != 0) onAllLines = false;
            if (IsOutside(side) && table_.Twin(edges[i]) != kNone) crossed = edges[i];
        }
        if (crossed == kNone) {
            if (!onAllLines) return face;
            // A flat face along a line through p: any way on.
            for (int k = 0; k < 3 && crossed == kNone; ++k) {
                const int h = edges[(first + k) % 3];
                if (table_.Twin(h) != kNone) crossed = h;
            }
            if (crossed == kNone) return kNone;
        }
        face = table_.Face(table_.Twin(crossed));
    }
    return kNone;
}

int FbxPolygonTriangulator::LocateNear(const FbxGeomVec2& p, int v,
                                       long long* work) const noexcept {
    // In the spatial order the points come in near one another among fans
    // of a few faces: the plain walk is as short.
    if (plainSearches_ || tableSpatialOrder_) return kNone;
    // Walking from the last point's first face can cross the whole fan of
    // slivers a run of points along a curve leaves; starting in the wedge of
    // the last point that faces p keeps the walk short. Only a face holding p
    // strictly inside is taken: there the answer is the one face every walk
    // ends in, while a point on an edge is left to the plain walk, whose path
    // decides which side it goes to.
    int face = WedgeFacing(p, v, work);
    for (int steps = 0; face != kNone && steps < kNearSteps; ++steps) {
        ++*work;
        const int where = PointInTriangle(p, face);
        if (where == 1) return IsStrictlyInside(p, face) ? face : kNone;
        if (where == -1) return kNone;
        int crossed = table_.FirstHalfEdge(face);
        for (int i = 2; i < where; ++i) crossed = table_.Next(crossed);
        const int twin = table_.Twin(crossed);
        face = twin == kNone ? kNone : table_.Face(twin);
    }
    return kNone;
}

int FbxPolygonTriangulator::WedgeFacing(const FbxGeomVec2& p, int v,
                                        long long* work) const noexcept {
    const FbxGeomVec2 pv = PointOf(v);
    int turns = 0;
    int face = kNone;
    for (FbxTriangulationMesh::OutgoingIterator it(table_, v); !it.AtEnd() && turns < kWedgeTurns;
         it.Next(), ++turns) {
        const int h = it.Current();
        if (!IsOutside(SideOfLine(p, pv, PointOf(table_.End(h)))) &&
            !IsOutside(SideOfLine(p, PointOf(table_.Origin(table_.Prev(h))), pv))) {
            face = table_.Face(h);
            break;
        }
    }
    if (work != nullptr) *work += turns;
    return face;
}

bool FbxPolygonTriangulator::IsStrictlyInside(const FbxGeomVec2& p, int face) const noexcept {
    FbxGeomVec2 t0, t1, t2;
    CornersOf(face, &t0, &t1, &t2);
    const int inside = counterClockwise_ ? 1 : 2;
    return SideOfLine(p, t0, t1) == inside && SideOfLine(p, t1, t2) == inside &&
           SideOfLine(p, t2, t0) == inside;
}

int FbxPolygonTriangulator::LocateByScan(const FbxGeomVec2& p) const noexcept {
    for (int face = table_.LiveFaceFrom(0); face != kNone; face = table_.LiveFaceFrom(face + 1)) {
        if (PointInTriangle(p, face) == 1) return face;
    }
    return kNone;
}

}  // namespace rezida
