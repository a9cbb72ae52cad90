// The Delaunay triangles of one simple polygon whose corners all lie on its
// ring, found in expected linear time, with the neighbours of each triangle.
#pragma once

#include <cstdint>

#include "conversion/kernel/geom_vector.h"
#include "foundation/containers/dyn_array.h"

namespace rezida {

// The corners are ring positions 0 .. m - 1, counter-clockwise, the edge
// from m - 1 back to 0 closing the ring. They are deleted from the ring in
// one order and put back in the reverse one, each time digging out the
// triangles whose circles hold the corner put back (the triangles of a
// convex polygon that way cost expected linear time). The order put back is
// one of rounds of doubling size, each a random sample, so that the work
// stays linear, taken in ring order within the round, so that one corner's
// work lies near the last one's in memory: a polygon of a million corners
// is as fast per corner as one of a thousand.
//
// The triangles found are checked: counter-clockwise, the ring's edges on
// the border once each, every other edge shared by two triangles, and no
// corner inside the circle of the triangle across an edge. The triangles
// are then the constrained Delaunay triangles of the ring, which are unique
// unless four corners lie on one circle.
//
// An edge of a triangle is named by a number: three times the triangle's
// slot plus the edge's place in it (0, 1, 2), the edge running from that
// corner to the next one counter-clockwise.
class FbxRingTriangulation {
public:
    static constexpr int kNone = -1;

    FbxRingTriangulation() noexcept = default;
    FbxRingTriangulation(const FbxRingTriangulation&) = delete;
    FbxRingTriangulation& operator=(const FbxRingTriangulation&) = delete;

    // `points` holds the corners by ring position, read during the call.
    // False when the triangles do not pass the check (rounding that makes
    // the predicates disagree, or a ring that is not a simple polygon turning
    // counter-clockwise) or when memory ran out (OutOfMemory()).
    [[nodiscard]] bool Triangulate(const FbxGeomVec2* points, int corners);
    bool OutOfMemory() const noexcept { return outOfMemory_; }
    void Release() noexcept;

    // After a successful Triangulate: the edge from m - 1 to 0.
    int ClosingEdge() const noexcept { return boundary_.Data()[corners_ - 1]; }
    // The ring position an edge starts at.
    int Corner(int edge) const noexcept { return triangles_.Data()[edge / 3].corner[edge % 3]; }
    // The next edge counter-clockwise in the same triangle.
    static int Next(int edge) noexcept { return edge % 3 == 2 ? edge - 2 : edge + 1; }
    // The same edge in the triangle across it, running the other way; kNone
    // on the ring.
    int Across(int edge) const noexcept { return triangles_.Data()[edge / 3].across[edge % 3]; }

private:
    struct Triangle {
        std::int32_t corner[3];
        std::int32_t across[3];  // a free slot: across[0] chains the free ones
    };
    // A corner put back between the two it was deleted from.
    struct Step {
        std::int32_t corner;
        std::int32_t before;
        std::int32_t after;
    };
    // An edge from a to b whose triangle on the far side (edge `across`,
    // running from a to b, or kNone) may have to be dug out.
    struct Dig {
        std::int32_t a;
        std::int32_t b;
        std::int32_t across;
    };

    bool MakeOrder();
    bool PutBack();
    bool IsDelaunay() const noexcept;
    int NewTriangle(int a, int b, int c) noexcept;
    void FreeTriangle(int t) noexcept;
    void Link(int edge, int other) noexcept {
        if (edge != kNone) triangles_.Data()[edge / 3].across[edge % 3] = other;
        if (other != kNone) triangles_.Data()[other / 3].across[other % 3] = edge;
    }
    const FbxGeomVec2& Point(int position) const noexcept { return points_[position]; }

    const FbxGeomVec2* points_ = nullptr;
    int corners_ = 0;
    bool outOfMemory_ = false;
    // Per position: its neighbours while corners are deleted, then the edge
    // of the ring that starts there.
    FbxDynArray<std::int32_t> before_;
    FbxDynArray<std::int32_t> after_;
    FbxDynArray<std::int32_t> boundary_;
    FbxDynArray<Step> steps_;
    FbxDynArray<Triangle> triangles_;
    int triangleSlots_ = 0;
    int freeTriangles_ = kNone;
    int liveTriangles_ = 0;
    FbxDynArray<Dig> dig_;
};

}  // namespace rezida
