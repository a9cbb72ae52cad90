#include "conversion/triangulator/ring_triangulation.h"

#include <bit>

#include "conversion/triangulator/polygon_triangulator.h"

namespace rezida {
namespace {

// Positive when c lies left of the line from a to b.
double Orientation(const FbxGeomVec2& a, const FbxGeomVec2& b, const FbxGeomVec2& c) noexcept {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A fixed sequence, so that a ring always comes out the same.
std::uint32_t NextRandom(std::uint32_t& state) noexcept {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The round a corner goes back in: 0 for half of them, 1 for a quarter, ...
int RoundOf(std::uint32_t random) noexcept {
    return std::countr_zero(random | 0x80000000u);
}

constexpr int kRounds = 32;

}  // namespace

void FbxRingTriangulation::Release() noexcept {
    before_.Release();
    after_.Release();
    boundary_.Release();
    steps_.Release();
    triangles_.Release();
    dig_.Release();
    triangleSlots_ = 0;
    freeTriangles_ = kNone;
    liveTriangles_ = 0;
}

bool FbxRingTriangulation::Triangulate(const FbxGeomVec2* points, int corners) {
    points_ = points;
    corners_ = corners;
    outOfMemory_ = false;
    triangleSlots_ = 0;
    freeTriangles_ = kNone;
    liveTriangles_ = 0;
    if (corners < 3) return false;
    // Every slot is written before it is read, so the room is taken as it
    // comes.
    if (!before_.ReserveUninitialized(corners) || !after_.ReserveUninitialized(corners) ||
        !boundary_.ReserveUninitialized(corners) || !steps_.ReserveUninitialized(corners) ||
        !triangles_.ReserveUninitialized(corners)) {
        outOfMemory_ = true;
        return false;
    }
    if (!MakeOrder() || !PutBack()) return false;
    return IsDelaunay();
}

bool FbxRingTriangulation::MakeOrder() {
    // The corners between the two ends of the closing edge go back round by
    // round, the rarest round first; a round's corners in ring order. A
    // corner's round comes from a fixed random sequence, drawn twice: once
    // to count the rounds, once to place the corners.
    const int last = corners_ - 1;
    int start[kRounds + 1] = {};
    const std::uint32_t seed = 0x2545F491u ^ static_cast<std::uint32_t>(corners_);
    std::uint32_t state = seed;
    for (int p = 1; p < last; ++p) ++start[kRounds - 1 - RoundOf(NextRandom(state))];
    for (int r = 0, sum = 0; r <= kRounds; ++r) {
        const int count = start[r];
        start[r] = sum;
        sum += count;
    }
    Step* steps = steps_.Data();
    state = seed;
    for (int p = 1; p < last; ++p) {
        steps[start[kRounds - 1 - RoundOf(NextRandom(state))]++].corner = p;
    }
    // Deleted in the reverse order, each between the neighbours it has
    // then, until one is left between the ends.
    std::int32_t* before = before_.Data();
    std::int32_t* after = after_.Data();
    for (int p = 0; p < corners_; ++p) {
        before[p] = p - 1;
        after[p] = p + 1;
    }
    for (int k = last - 2; k >= 1; --k) {
        const int v = steps[k].corner;
        const int u = before[v];
        const int w = after[v];
        steps[k].before = u;
        steps[k].after = w;
        after[u] = w;
        before[w] = u;
    }
    return true;
}

int FbxRingTriangulation::NewTriangle(int a, int b, int c) noexcept {
    int t = freeTriangles_;
    Triangle* triangles = triangles_.Data();
    if (t != kNone) {
        freeTriangles_ = triangles[t].across[0];
    } else {
        // A polygon's triangulation has corners - 2 triangles, and one
        // corner's digging never holds more than the triangles it ends with.
        if (triangleSlots_ >= corners_) return kNone;
        t = triangleSlots_++;
    }
    Triangle& triangle = triangles[t];
    triangle.corner[0] = a;
    triangle.corner[1] = b;
    triangle.corner[2] = c;
    triangle.across[0] = kNone;
    triangle.across[1] = kNone;
    triangle.across[2] = kNone;
    ++liveTriangles_;
    return t;
}

void FbxRingTriangulation::FreeTriangle(int t) noexcept {
    Triangle& triangle = triangles_.Data()[t];
    triangle.corner[0] = kNone;
    triangle.across[0] = freeTriangles_;
    freeTriangles_ = t;
    --liveTriangles_;
}

bool FbxRingTriangulation::PutBack() {
    const int last = corners_ - 1;
    const Step* steps = steps_.Data();
    std::int32_t* boundary = boundary_.Data();
    const int first = NewTriangle(0, steps[0].corner, last);
    boundary[0] = 3 * first;
    boundary[steps[0].corner] = 3 * first + 1;
    boundary[last] = 3 * first + 2;
    // Digging only deletes, so a corner's work ends; the bound is for
    // rounding that makes the predicates disagree.
    long long budget = 64LL * corners_ + 1024;
    for (int k = 1; k < last - 1; ++k) {
        const int v = steps[k].corner;
        const FbxGeomVec2& pv = Point(v);
        dig_.Clear();
        if (!dig_.Append(Dig{steps[k].before, steps[k].after, boundary[steps[k].before]})) {
            outOfMemory_ = true;
            return false;
        }
        // The new triangles go round v from the corner before it to the one
        // after, each sharing an edge with the one made before it.
        int previous = kNone;  // the edge from v of the last new triangle
        while (!dig_.IsEmpty()) {
            if (--budget < 0) return false;
            const Dig edge = dig_.Last();
            dig_.RemoveLast();
            const int x = edge.across;
            if (x == kNone || (Orientation(Point(edge.a), pv, Point(edge.b)) > 0.0 &&
                               FbxPolygonTriangulator::InCircle(Point(edge.a), pv, Point(edge.b),
                                                                Point(Corner(Next(Next(x))))) <=
                                   0.0)) {
                const int t = NewTriangle(edge.a, v, edge.b);
                if (t == kNone) return false;
                Link(3 * t + 2, x);
                // Across no triangle the edge lies on the ring.
                if (x == kNone) boundary[edge.b] = 3 * t + 2;
                if (previous == kNone) {
                    boundary[edge.a] = 3 * t;
                } else {
                    Link(3 * t, previous);
                }
                previous = 3 * t + 1;
                continue;
            }
            // v lies in the circle of the triangle across, or does not see
            // the edge: that triangle goes, and its two far edges are looked
            // at in turn, the one from a first.
            const int toApex = Next(x);
            const int fromApex = Next(toApex);
            const int apex = Corner(fromApex);
            if (!dig_.Append(Dig{apex, edge.b, Across(toApex)}) ||
                !dig_.Append(Dig{edge.a, apex, Across(fromApex)})) {
                outOfMemory_ = true;
                return false;
            }
            FreeTriangle(x / 3);
        }
        boundary[v] = previous;
    }
    return true;
}

bool FbxRingTriangulation::IsDelaunay() const noexcept {
    const int last = corners_ - 1;
    if (liveTriangles_ != corners_ - 2) return false;
    const Triangle* triangles = triangles_.Data();
    int border = 0;
    for (int t = 0; t < triangleSlots_; ++t) {
        const Triangle& triangle = triangles[t];
        if (triangle.corner[0] == kNone) continue;  // a free slot
        // Every triangle turns counter-clockwise...
        if (!(Orientation(Point(triangle.corner[0]), Point(triangle.corner[1]),
                          Point(triangle.corner[2])) > 0.0)) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            const int u = triangle.corner[i];
            const int w = triangle.corner[i == 2 ? 0 : i + 1];
            const int x = triangle.corner[i == 0 ? 2 : i - 1];
            const int across = triangle.across[i];
            if (across == kNone) {
                // ...the ring's edges have one triangle each...
                if (w != u + 1 && !(u == last && w == 0)) return false;
                ++border;
                continue;
            }
            if (Across(across) != 3 * t + i || Corner(across) != w || Corner(Next(across)) != u) {
                return false;
            }
            // ...and no inner edge has its far corner inside the circle of a
            // triangle. The recursion that picks each base's third corner
            // then picks these triangles: an exact tie is the one place
            // where it may pick another.
            if (FbxPolygonTriangulator::InCircle(Point(u), Point(w), Point(x),
                                                 Point(Corner(Next(Next(across))))) > 0.0) {
                return false;
            }
        }
    }
    return border == corners_;
}

}  // namespace rezida
