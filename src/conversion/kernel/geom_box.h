// Axis-aligned boxes and closed intervals of the geometric kernel. A box is
// empty when minX > maxX and an interval when lo > hi; only those two values
// decide emptiness.
#pragma once

#include "conversion/kernel/geom_vector.h"

namespace rezida {

struct FbxGeomBox2 {
    double minX = 1.0;
    double minY = 1.0;
    double maxX = 0.0;
    double maxY = 0.0;

    static FbxGeomBox2 Empty() { return {1.0, 1.0, 0.0, 0.0}; }
    static FbxGeomBox2 FromPoint(const FbxGeomVec2& p) { return {p.x, p.y, p.x, p.y}; }
    bool IsEmpty() const { return minX > maxX; }
    // An empty box stays empty; otherwise it grows to hold p.
    static void Extend(FbxGeomBox2& box, const FbxGeomVec2& p);
    static FbxGeomVec2 Centre(const FbxGeomBox2& box);
    // Bit 1 left of the box, 2 right, 4 below, 8 above; a point on the
    // boundary is inside (0).
    static int Outcode(const FbxGeomBox2& box, const FbxGeomVec2& p);
    // 0: both ends beyond one side, the segment cannot meet the box; 1: both
    // ends inside; 2: one end inside; 3: crossing from one side to the
    // opposite one; 4: undecided. The box's emptiness is not checked.
    static int ClassifySegment(const FbxGeomBox2& box, const FbxGeomVec2& p,
                               const FbxGeomVec2& q);
};

struct FbxGeomInterval {
    double lo = 1.0;
    double hi = 0.0;

    static FbxGeomInterval Empty() { return {1.0, 0.0}; }
    static FbxGeomInterval FromValue(double v) { return {v, v}; }
    bool IsEmpty() const { return lo > hi; }
    static void Extend(FbxGeomInterval& interval, double v);
    // True when either is empty; otherwise false exactly when b ends at or
    // before a.lo - tolerance or starts at or after a.hi + tolerance, so with
    // a tolerance of 0 intervals that only touch do not overlap.
    static bool Overlaps(const FbxGeomInterval& a, const FbxGeomInterval& b, double tolerance);
};

}  // namespace rezida
