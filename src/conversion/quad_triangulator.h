// The polygon triangulator's answer for a quadrilateral, computed without
// building its general machinery. Most polygons of a model are quads, and a
// million of them cannot each pay for the full triangulator's pools, trees
// and lists.
#pragma once

#include <cstdint>

#include "conversion/kernel/geom_vector.h"

namespace rezida {

// Replays, on fixed arrays, exactly the steps FbxPolygonTriangulator takes for
// four points in contour 0, 1, 2, 3, 0 with insertion start 4 and
// counter-clockwise output: the enclosing triangle, the insertion of the
// points with the same location walk, the same legalization order and the
// same face and half-edge bookkeeping, the same exterior removal and the
// same emission order. Only the rare case the replay does not cover, a
// contour edge that the Delaunay insertion did not produce, is handed back
// to the general triangulator.
class FbxQuadTriangulator {
public:
    enum class Outcome {
        // Two triangles, as the triangulator emits them.
        kTriangles,
        // The triangulator's success without triangles: the points are fewer
        // than three distinct ones or lie on one line.
        kDegenerate,
        // The triangulator's failure: the caller uses its fallback.
        kFailed,
        // Not decided here: ask the general triangulator.
        kUndecided,
    };

    // `triangles` receives six point indexes for kTriangles.
    static Outcome Triangulate(const FbxGeomVec2 points[4], std::int32_t triangles[6]) noexcept;
};

}  // namespace rezida
