// Axis-aligned boxes and closed intervals of the geometric kernel. A box is
// empty when minX > maxX and an interval when lo > hi; only those two values
// decide emptiness.
#pragma once

#include "conversion/kernel/geom_vector.h"

namespace rezida {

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

    static double Midpoint(const FbxGeomInterval& a) { return (a.lo + a.hi) / 2.0; }
    // -1 when empty.
    static double Length(const FbxGeomInterval& a);
    // How far v lies outside; 0 inside or for an empty interval.
    static double Distance(const FbxGeomInterval& a, double v);
    // The gap between two intervals; 0 when they meet or either is empty.
    static double Gap(const FbxGeomInterval& a, const FbxGeomInterval& b);
    // Grows to hold another interval; an empty one makes the receiver empty,
    // and an empty receiver stays empty.
    static void ExtendBy(FbxGeomInterval& a, const FbxGeomInterval& b);
    // Shrinks to the common part; an empty argument leaves the receiver, an
    // empty receiver becomes a copy of the argument.
    static void Intersect(FbxGeomInterval& a, const FbxGeomInterval& b);
    // The common part; an empty operand gives the other. Ranges that miss by
    // less than `tolerance` give the gap between them, others [0, 0].
    static FbxGeomInterval IntersectWithin(const FbxGeomInterval& a, const FbxGeomInterval& b,
                                           double tolerance);
    // An empty receiver holds everything; bounds widened by the tolerance.
    static bool Contains(const FbxGeomInterval& a, double v, double tolerance);
    // An empty argument is held by nothing (but by an empty receiver).
    static bool ContainsInterval(const FbxGeomInterval& a, const FbxGeomInterval& b,
                                 double tolerance);
    static bool Equals(const FbxGeomInterval& a, const FbxGeomInterval& b);
    static bool EqualsWithin(const FbxGeomInterval& a, const FbxGeomInterval& b,
                             double tolerance);
};

struct FbxGeomBox2 {
    double minX = 1.0;
    double minY = 1.0;
    double maxX = 0.0;
    double maxY = 0.0;

    static FbxGeomBox2 Empty() { return {1.0, 1.0, 0.0, 0.0}; }
    static FbxGeomBox2 FromPoint(const FbxGeomVec2& p) { return {p.x, p.y, p.x, p.y}; }
    static FbxGeomBox2 FromPoints(const FbxGeomVec2& a, const FbxGeomVec2& b);
    bool IsEmpty() const { return minX > maxX; }
    // The range of one axis (0 x, 1 y) and its replacement.
    FbxGeomInterval Axis(int i) const { return i == 0 ? FbxGeomInterval{minX, maxX}
                                                      : FbxGeomInterval{minY, maxY}; }
    void SetAxis(int i, const FbxGeomInterval& range);

    // An empty box stays empty; otherwise it grows to hold p.
    static void Extend(FbxGeomBox2& box, const FbxGeomVec2& p);
    static void ExtendFloat(FbxGeomBox2& box, const FbxGeomVec2f& p);
    static FbxGeomVec2 Centre(const FbxGeomBox2& box);
    // (-1, -1) and -1 for an empty box.
    static FbxGeomVec2 Size(const FbxGeomBox2& box);
    static double Area(const FbxGeomBox2& box);
    // Bit 1 left of the box, 2 right, 4 below, 8 above; a point on the
    // boundary is inside (0).
    static int Outcode(const FbxGeomBox2& box, const FbxGeomVec2& p);
    // 0: both ends beyond one side, the segment cannot meet the box; 1: both
    // ends inside; 2: one end inside; 3: crossing from one side to the
    // opposite one; 4: undecided. The box's emptiness is not checked.
    static int ClassifySegment(const FbxGeomBox2& box, const FbxGeomVec2& p,
                               const FbxGeomVec2& q);
};

struct FbxGeomBox3 {
    double minX = 1.0;
    double minY = 1.0;
    double minZ = 1.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;

    static FbxGeomBox3 Empty() { return {1.0, 1.0, 1.0, 0.0, 0.0, 0.0}; }
    static FbxGeomBox3 FromPoint(const FbxGeomVec3& p) { return {p.x, p.y, p.z, p.x, p.y, p.z}; }
    static FbxGeomBox3 FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b);
    bool IsEmpty() const { return minX > maxX; }
    FbxGeomInterval Axis(int i) const;
    void SetAxis(int i, const FbxGeomInterval& range);

    static void Extend(FbxGeomBox3& box, const FbxGeomVec3& p);
    static void ExtendFloat(FbxGeomBox3& box, const FbxGeomVec3f& p);
    static FbxGeomVec3 Centre(const FbxGeomBox3& box);
    // (-1, -1, -1) and -1 for an empty box.
    static FbxGeomVec3 Size(const FbxGeomBox3& box);
    static double Volume(const FbxGeomBox3& box);
};

// The operations every box shares, axis by axis (a box is empty when its x
// range is). Extending by or intersecting with another box follows the rules
// of the intervals; containment and overlap answer true for an empty
// receiver, and an empty argument box is contained in nothing and overlaps
// everything.
template <typename Box>
struct FbxGeomBoxOps {
    static void ExtendBy(Box& box, const Box& other);
    static void Intersect(Box& box, const Box& other);
    static Box IntersectWithin(const Box& a, const Box& b, double tolerance);
    template <typename Point>
    static bool Contains(const Box& box, const Point& p, double tolerance);
    static bool ContainsBox(const Box& box, const Box& other, double tolerance);
    static bool Overlaps(const Box& a, const Box& b, double tolerance);
    // Per axis the gap outside the range, then the Euclidean norm; 0 for an
    // empty box.
    template <typename Point>
    static double Distance(const Box& box, const Point& p);
    static double DistanceBetween(const Box& a, const Box& b);
    static bool Equals(const Box& a, const Box& b);
    static bool EqualsWithin(const Box& a, const Box& b, double tolerance);
};

using FbxGeomBox2Ops = FbxGeomBoxOps<FbxGeomBox2>;
using FbxGeomBox3Ops = FbxGeomBoxOps<FbxGeomBox3>;

}  // namespace rezida
