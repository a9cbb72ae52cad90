#include "conversion/kernel/geom_box.h"

namespace rezida {

void FbxGeomBox2::Extend(FbxGeomBox2& box, const FbxGeomVec2& p) {
    if (box.IsEmpty()) return;
    if (p.x < box.minX) box.minX = p.x;
    if (p.y < box.minY) box.minY = p.y;
    if (p.x > box.maxX) box.maxX = p.x;
    if (p.y > box.maxY) box.maxY = p.y;
}

FbxGeomVec2 FbxGeomBox2::Centre(const FbxGeomBox2& box) {
    return {(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0};
}

int FbxGeomBox2::Outcode(const FbxGeomBox2& box, const FbxGeomVec2& p) {
    const int horizontal = p.x < box.minX ? 1 : (p.x > box.maxX ? 2 : 0);
    const int vertical = p.y < box.minY ? 4 : (p.y > box.maxY ? 8 : 0);
    return horizontal + vertical;
}

int FbxGeomBox2::ClassifySegment(const FbxGeomBox2& box, const FbxGeomVec2& p,
                                 const FbxGeomVec2& q) {
    const int cp = Outcode(box, p);
    const int cq = Outcode(box, q);
    if ((cp & cq) != 0) return 0;
    if (cp == 0 && cq == 0) return 1;
    if (cp == 0 || cq == 0) return 2;
    // Both ends outside on different sides: {left, right} or {below, above}.
    const int sides = cp | cq;
    return (sides == 3 || sides == 12) ? 3 : 4;
}

void FbxGeomInterval::Extend(FbxGeomInterval& interval, double v) {
    if (interval.IsEmpty()) return;
    if (v < interval.lo) interval.lo = v;
    if (v > interval.hi) interval.hi = v;
}

bool FbxGeomInterval::Overlaps(const FbxGeomInterval& a, const FbxGeomInterval& b,
                               double tolerance) {
    if (a.IsEmpty() || b.IsEmpty()) return true;
    if (b.hi <= a.lo - tolerance || b.lo >= a.hi + tolerance) return false;
    return true;
}

}  // namespace rezida
