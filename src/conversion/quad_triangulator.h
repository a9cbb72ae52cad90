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
//
// Every step of the replay is decided by the answers of two predicates
// (which side of a line a point lies on, whether an edge must flip) about
// numbered points: the same answers lead to the same outcome. So the
// object remembers the questions and answers of the last few replays, and a
// quad that answers one of those sets of questions alike gets its outcome
// without a replay. The quads of a model mostly share one or two.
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
    Outcome Triangulate(const FbxGeomVec2 points[4], std::int32_t triangles[6]) noexcept;

    // The predicates a replay asks.
    static constexpr std::uint8_t kSideOfLine = 0;
    static constexpr std::uint8_t kEdgeMustFlip = 1;

    struct Step {
        std::uint8_t kind;
        // Points 0-3 are the quad's, 4-6 the enclosing triangle's.
        std::uint8_t v[4];
        std::uint8_t answer;
    };
    static constexpr int kMaxSteps = 96;
    struct Path {
        int stepCount = 0;
        Step steps[kMaxSteps];
        Outcome outcome = Outcome::kUndecided;
        std::int32_t triangles[6] = {};
    };
    // Writes down the questions of one replay.
    struct PathRecorder {
        Path path;
        void Note(std::uint8_t kind, int a, int b, int c, int d, int answer) noexcept;
    };

private:
    static constexpr int kMaxPaths = 8;

    // The index of the first of the path's steps from `from` on that the
    // points answer differently, or -1 when they answer every one alike.
    static int FirstDifference(const Path& path, const FbxGeomVec2 (&points)[7],
                               int from) noexcept;
    // Drops the questions a path asks again: their answers follow from the
    // first asking.
    static void DropRepeatedQuestions(Path& path) noexcept;
    static Outcome Answer(const Path& path, std::int32_t triangles[6]) noexcept;

    Path paths_[kMaxPaths];
    // The paths in the order they are tried: the slots of paths_, so that a
    // path moves forward without its steps being copied.
    int order_[kMaxPaths] = {};
    int pathCount_ = 0;
};

}  // namespace rezida
