// The retriangulation of a large cavity left by a contour edge: the
// recursion that picks each base's third corner by a scan of the whole ring
// costs the square of the ring's length when the corners make a fan (every
// convex run whose Delaunay triangles share one corner). The same triangles
// are found by deleting the ring's corners in a random order and putting
// them back in the reverse one, each time digging out the triangles whose
// circles it lies in, in expected linear time; the faces are then made in
// the order the recursion makes them.
#include <climits>
#include <cstdint>

#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {
namespace {

// Positive when c lies left of the line from a to b.
double Orientation(const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c) noexcept {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

std::uint64_t EdgeKey(int from, int to) noexcept {
    return ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) |
            static_cast<std::uint32_t>(to)) +
           1;  // 0 marks an empty slot
}

}  // namespace

bool FbxPolygonTriangulator::CavityEdgesStart(int corners) {
    // A triangulation of the ring has 3 (corners - 2) directed edges; the
    // table stays at most three eighths full.
    std::uint64_t size = 16;
    while (size < 8ULL * static_cast<std::uint64_t>(corners)) size *= 2;
    if (size > static_cast<std::uint64_t>(INT_MAX)) return false;
    const int slots = static_cast<int>(size);
    if (!cavityKeys_.ReserveUninitialized(slots) || !cavityApexes_.ReserveUninitialized(slots)) {
        return false;
    }
    std::uint64_t* keys = cavityKeys_.Data();
    for (int i = 0; i < slots; ++i) keys[i] = 0;
    cavityMask_ = size - 1;
    cavityEntries_ = 0;
    return true;
}

int FbxPolygonTriangulator::CavityApex(int from, int to) const noexcept {
    const std::uint64_t key = EdgeKey(from, to);
    const std::uint64_t* keys = cavityKeys_.Data();
    for (std::uint64_t i = (key * 0x9E3779B97F4A7C15ULL) >> 20 & cavityMask_;;
         i = (i + 1) & cavityMask_) {
        if (keys[i] == key) return cavityApexes_.Data()[i];
        if (keys[i] == 0) return kNone;
    }
}

bool FbxPolygonTriangulator::CavityAdd(int from, int to, int apex) noexcept {
    // Rounding can make the digging disagree with itself; a table that
    // would pass half full or an edge made twice gives the work up.
    if (static_cast<std::uint64_t>(cavityEntries_) * 2 >= cavityMask_) return false;
    const std::uint64_t key = EdgeKey(from, to);
    std::uint64_t* keys = cavityKeys_.Data();
    for (std::uint64_t i = (key * 0x9E3779B97F4A7C15ULL) >> 20 & cavityMask_;;
         i = (i + 1) & cavityMask_) {
        if (keys[i] == key) return false;
        if (keys[i] == 0) {
            keys[i] = key;
            cavityApexes_.Data()[i] = apex;
            ++cavityEntries_;
            return true;
        }
    }
}

void FbxPolygonTriangulator::CavityErase(int from, int to) noexcept {
    const std::uint64_t key = EdgeKey(from, to);
    std::uint64_t* keys = cavityKeys_.Data();
    std::int32_t* apexes = cavityApexes_.Data();
    std::uint64_t i = (key * 0x9E3779B97F4A7C15ULL) >> 20 & cavityMask_;
    while (keys[i] != key) {
        if (keys[i] == 0) return;
        i = (i + 1) & cavityMask_;
    }
    // Linear probing without markers: the entries after the hole that
    // could sit in it move back.
    for (std::uint64_t j = (i + 1) & cavityMask_; keys[j] != 0; j = (j + 1) & cavityMask_) {
        const std::uint64_t home = (keys[j] * 0x9E3779B97F4A7C15ULL) >> 20 & cavityMask_;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        keys[i] = keys[j];
        apexes[i] = apexes[j];
        i = j;
    }
    keys[i] = 0;
    --cavityEntries_;
}

bool FbxPolygonTriangulator::TriangulateCavity(int face, int base) {
    if (plainSearches_ || !counterClockwise_) return false;
    const int corners = table_.EdgeCount(face);
    if (corners <= kCavityCorners) return false;
    // Ring positions: 0 is the base's end, corners - 1 its origin.
    if (!cavityVertices_.ReserveUninitialized(corners) ||
        !cavityEdges_.ReserveUninitialized(corners)) {
        return false;
    }
    std::int32_t* vertices = cavityVertices_.Data();
    std::int32_t* edges = cavityEdges_.Data();
    int h = table_.Next(base);
    for (int i = 0; i < corners - 1; ++i, h = table_.Next(h)) {
        vertices[i] = table_.Origin(h);
        edges[i] = h;
    }
    vertices[corners - 1] = table_.Origin(base);
    return FindCavityTriangles(corners) && CavityTrianglesAreDelaunay(corners) &&
           BuildCavityRings(face, base, corners);
}

bool FbxPolygonTriangulator::FindCavityTriangles(int corners) {
    const int last = corners - 1;
    const int inner = corners - 2;
    if (!cavityWork_.ReserveUninitialized(5 * corners) || !CavityEdgesStart(corners)) return false;
    std::int32_t* before = cavityWork_.Data();
    std::int32_t* after = before + corners;
    std::int32_t* order = after + corners;
    std::int32_t* deletedBefore = order + corners;
    std::int32_t* deletedAfter = deletedBefore + corners;
    for (int i = 0; i < corners; ++i) {
        before[i] = i - 1;
        after[i] = i + 1;
    }
    for (int k = 0; k < inner; ++k) order[k] = k + 1;
    Shuffle(order, inner, 0x2545F491u ^ static_cast<std::uint32_t>(corners));
    for (int k = 0; k < inner - 1; ++k) {
        const int v = order[k];
        deletedBefore[v] = before[v];
        deletedAfter[v] = after[v];
        after[before[v]] = after[v];
        before[after[v]] = before[v];
    }
    const std::int32_t* vertices = cavityVertices_.Data();
    auto point = [&](int position) -> const FbxGeomVec2& { return PointOf(vertices[position]); };
    if (!CavityAddTriangle(0, order[inner - 1], last)) return false;
    // Each corner goes back between the neighbours it was deleted from; a
    // triangle whose circle holds it, or across which it does not see its
    // neighbours' edge, is dug out and the corner joined to its far corner.
    // Digging only deletes, so a corner's work ends; the bound is for
    // rounding that makes the predicates disagree.
    long long budget = 64LL * corners + 1024;
    FbxDynArray<std::int32_t>& dig = cavityDig_;
    for (int k = inner - 2; k >= 0; --k) {
        const int v = order[k];
        while (!dig.IsEmpty()) dig.RemoveLast();
        if (!dig.Append(deletedBefore[v]) || !dig.Append(deletedAfter[v])) return false;
        while (!dig.IsEmpty()) {
            if (--budget < 0) return false;
            const int w = dig.Last();
            dig.RemoveLast();
            const int u = dig.Last();
            dig.RemoveLast();
            const int x = CavityApex(u, w);
            if (x == kNone || (Orientation(point(u), point(v), point(w)) > 0.0 &&
                               InCircle(point(u), point(v), point(w), point(x)) <= 0.0)) {
                if (!CavityAddTriangle(u, v, w)) return false;
                continue;
            }
            CavityErase(u, w);
            CavityErase(w, x);
            CavityErase(x, u);
            if (!dig.Append(x) || !dig.Append(w) || !dig.Append(u) || !dig.Append(x)) {
                return false;
            }
        }
    }
    return true;
}

bool FbxPolygonTriangulator::CavityTrianglesAreDelaunay(int corners) const {
    const int last = corners - 1;
    if (cavityEntries_ != 3 * (corners - 2)) return false;
    const std::int32_t* vertices = cavityVertices_.Data();
    auto point = [&](int position) -> const FbxGeomVec2& { return PointOf(vertices[position]); };
    const std::uint64_t* keys = cavityKeys_.Data();
    const std::int32_t* apexes = cavityApexes_.Data();
    int border = 0;
    for (std::uint64_t i = 0; i <= cavityMask_; ++i) {
        if (keys[i] == 0) continue;
        const std::uint64_t key = keys[i] - 1;
        const int u = static_cast<int>(key >> 32);
        const int w = static_cast<int>(key & 0xFFFFFFFFu);
        const int x = apexes[i];
        // Every triangle turns counter-clockwise...
        if (!(Orientation(point(u), point(w), point(x)) > 0.0)) return false;
        const int y = CavityApex(w, u);
        if (y == kNone) {
            // ...the ring's edges have one triangle each...
            if (w != u + 1 && !(u == last && w == 0)) return false;
            ++border;
        } else if (InCircle(point(u), point(w), point(x), point(y)) > 0.0) {
            // ...and no inner edge has its far corner inside the circle of
            // a triangle. The recursion then picks these triangles: an
            // exact tie is the one place where it may pick another.
            return false;
        }
    }
    return border == corners;
}

bool FbxPolygonTriangulator::BuildCavityRings(int face, int base, int corners) {
    const int diagonals = corners - 3;
    if (!table_.Reserve(2 * diagonals, diagonals)) return false;
    FbxDynArray<CavityTask>& tasks = cavityTasks_;
    while (!tasks.IsEmpty()) tasks.RemoveLast();
    if (!tasks.Reserve(corners)) return false;
    const std::int32_t* vertices = cavityVertices_.Data();
    const std::int32_t* edges = cavityEdges_.Data();
    // As the recursion: the base's triangle stays in its face; the part
    // from the base's end to the third corner, then the part from there to
    // the base's origin, each split off as a new face when not an edge of
    // the ring already, the first part finished before the second.
    // A face's first half-edge is its base whenever the recursion takes it
    // up, and stays so unless the face is split.
    (void)tasks.Append(CavityTask{face, base, 0, corners - 1});
    while (!tasks.IsEmpty()) {
        const CavityTask task = tasks.Last();
        tasks.RemoveLast();
        const int apex = CavityApex(task.high, task.low);
        int towardEnd = edges[task.low];
        int towardOrigin = edges[apex];
        int first = task.base;
        int endFace = kNone;
        int originFace = kNone;
        if (apex > task.low + 1) {
            towardEnd = table_.NewTwinPair(vertices[task.low], vertices[apex]);
            endFace = table_.NewFace();
            first = towardEnd;
        }
        if (task.high > apex + 1) {
            towardOrigin = table_.NewTwinPair(vertices[apex], vertices[task.high]);
            originFace = table_.NewFace();
            first = towardOrigin;
        }
        table_.SetTriangle(task.face, task.base, towardEnd, towardOrigin, first);
        if (originFace != kNone) {
            (void)tasks.Append(
                CavityTask{originFace, table_.Twin(towardOrigin), apex, task.high});
        }
        if (endFace != kNone) {
            (void)tasks.Append(CavityTask{endFace, table_.Twin(towardEnd), task.low, apex});
        }
    }
    return true;
}

}  // namespace rezida
