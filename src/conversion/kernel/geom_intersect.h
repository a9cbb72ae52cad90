// Intersection tests of the geometric kernel that combine several of its
// types.
#pragma once

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_line.h"
#include "conversion/kernel/geom_vector.h"

namespace rezida {

// What FbxGeomSegmentsIntersect2 found besides its answer.
struct FbxGeomSegmentHit {
    // Parameter on segment a of the meeting (-1 when none); for collinear
    // segments the start of their overlap. It may lie slightly outside
    // [0, 1] when an end of a only comes within the tolerance.
    double t = -1.0;
    // The meeting point, valid for crossing segments and for collinear ones
    // whose overlap shrinks to one point.
    FbxGeomVec2 point;
    bool pointValid = false;
};

// Whether the segments a0-a1 and b0-b1 meet, end points counting within
// `tolerance`. A segment of (nearly) zero length meets nothing; collinear
// segments meet when their parameter ranges overlap by more than a touch;
// parallel ones that are not collinear never meet.
bool FbxGeomSegmentsIntersect2(const FbxGeomVec2& a0, const FbxGeomVec2& a1,
                               const FbxGeomVec2& b0, const FbxGeomVec2& b1, double tolerance,
                               FbxGeomSegmentHit* hit);

// The real roots of a t^2 + b t + c in ascending order; returns their count
// (0, 1 or 2). Coefficients below 1e-12 count as zero, and the roots of a
// proper quadratic are taken in the form that loses no precision.
int FbxGeomQuadraticRoots(double a, double b, double c, double roots[2]);

// Where a line meets the circle of `radius` about `centre` in the plane of
// the unit `normal`: the count (0, 1 when the two meetings lie within 1e-12,
// or 2) and the line parameters.
int FbxGeomLineMeetsCircle(const FbxGeomLine3& line, const FbxGeomVec3& centre,
                           const FbxGeomDir3& normal, double radius, double parameters[2]);

// The parameter range of a line inside a 3D box, from its meetings with the
// six face planes that lie in the box within 1e-12; empty with fewer than two.
FbxGeomInterval FbxGeomClipLineToBox(const FbxGeomLine3& line, const FbxGeomBox3& box);

// Slab test of a 2D line against a box over the parameter range: true for an
// empty box, else when the line is inside both slabs somewhere in the range
// (a slab the line runs along, within 1e-12, is not tested).
bool FbxGeomLineHitsBox2(const FbxGeomLine2& line, const FbxGeomBox2& box,
                         const FbxGeomInterval& range);

// Where two 2D lines cross: false for (nearly) parallel deltas, else both
// parameters and whether both lie in [0, 1].
struct FbxGeomLineCrossing {
    double ta = 0.0;
    double tb = 0.0;
    bool withinBoth = false;
};
bool FbxGeomLinesCross2(const FbxGeomLine2& a, const FbxGeomLine2& b,
                        FbxGeomLineCrossing* crossing);

// A ray from `start` along `direction` against the segment p-q: true with
// the ray and segment parameters of the first meeting. A direction shorter
// than 1e-12 or a segment whose ends coincide within 1e-12 meets nothing;
// a segment along the ray is met at its nearest end ahead.
bool FbxGeomRayHitsSegment2(const FbxGeomVec2& start, const FbxGeomVec2& direction,
                            const FbxGeomVec2& p, const FbxGeomVec2& q, double* rayParameter,
                            double* segmentParameter);

// Separating-axis test of a triangle against a box: the box axes and the
// three edge normals; touching counts as overlapping.
bool FbxGeomTriangleOverlapsBox2(const FbxGeomVec2f (&triangle)[3], const FbxGeomBox2& box);

// Two corners equal within the tolerance, or the corner opposite the
// longest side within tolerance x that side's length of its line.
bool FbxGeomIsDegenerateTriangle(const FbxGeomVec3& a, const FbxGeomVec3& b,
                                 const FbxGeomVec3& c, double tolerance);

}  // namespace rezida
