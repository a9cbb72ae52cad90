// Intersection tests of the geometric kernel that combine several of its
// types.
#pragma once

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

}  // namespace rezida
