/*
 * Holds the curves of one trimming loop as connected source objects and answers geometric
 * questions about the loop they form. Curves are looked up through the root property on each call,
 * so connection order is the order of the loop, and the checks rely on it. The tests for
 * orientation, containment and an inner point read control points directly and treat them as
 * polygons. PointInside builds on ContainsPoint, which in turn counts hits reported by
 * SegmentsCross.
 */
#include "geometry/surfaces/boundary.h"

#include <cmath>

#include "foundation/containers/dyn_array.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Below this, a difference of x is no difference: the segment is vertical.
constexpr double kVerticalTolerance = 2.220446049250313e-16;  // 2^-52

// The direction of a segment in the (x, y) plane, of length 1 (zero for a
// segment of no length).
FbxVec4 PlanarDirection(const FbxVec4& from, const FbxVec4& to) {
    // z and w stay zero, so comparing two directions looks at the plane alone.
    FbxVec4 direction(to.x() - from.x(), to.y() - from.y(), 0.0, 0.0);
    direction.Normalize3();
    return direction;
}

// The bounds may come in either order and both count as inside: Within(1, 2, 0) tests 0 to 2 and
// is true.
bool Within(double value, double a, double b) {
    const double low = a < b ? a : b;
    const double high = a < b ? b : a;
    return value >= low && value <= high;
}

// The y of the line through a and b at x.
double LineYAt(const FbxVec4& a, const FbxVec4& b, double x) {
    // Divides by the difference in x, so the line must not be vertical; SegmentsCross turns
    // parallel segments away before it calls this.
    const double slope = (b.y() - a.y()) / (b.x() - a.x());
    return a.y() + slope * (x - a.x());
}

// The cast is needed to call ControlPoints on a const curve; returning a pointer to const keeps
// callers from changing the points.
const FbxVec4* PointsOf(const FbxNurbsCurve* curve) {
    return curve != nullptr ? const_cast<FbxNurbsCurve*>(curve)->ControlPoints() : nullptr;
}

}  // namespace

FbxClassInfo* FbxBoundary::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Boundary);
}

FbxClassInfo* FbxBoundary::ClassIdOf() const { return StaticClassId(); }

FbxBoundary* FbxBoundary::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBoundary>(manager, name);
}

FbxBoundary* FbxBoundary::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBoundary>(container, name);
}

// The argument is tested before anything is destroyed, so a refused object leaves this boundary
// and its curves as they were.
FbxObject& FbxBoundary::CopyFromPeer(const FbxObject& other) {
    if (dynamic_cast<const FbxBoundary*>(&other) == nullptr || !IsOtherOfSameClass(other)) {
        return *this;
    }
    DestroyCurves();
    FbxGeometry::CopyFromPeer(other);
    return *this;
}

void FbxBoundary::BuildProperties(bool forceSet) {
    FbxGeometry::BuildProperties(forceSet);
    const bool off = false;
    outerBoundary_ =
        FbxBuildProperty(*this, "Bool", "OuterBoundary", forceSet, 0, &off, FbxValueKind::kBool);
}

void FbxBoundary::ClearOuterFlag() { (void)outerBoundary_.SetBool(false); }

bool FbxBoundary::AttachCurve(FbxNurbsCurve* curve) {
    return curve != nullptr && RootProperty().LinkSourceObject(curve, 0);
}

int FbxBoundary::CurveCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxNurbsCurve::StaticClassId());
}

FbxNurbsCurve* FbxBoundary::CurveAt(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxNurbsCurve*>(
        RootProperty().SourceObjectOfClassAt(FbxNurbsCurve::StaticClassId(), index));
}

void FbxBoundary::DestroyCurves() {
    // Going from last to first keeps the indexes still to be visited valid when disposing of a
    // curve takes it out of the sources.
    for (int i = CurveCount() - 1; i >= 0; --i) {
        if (FbxNurbsCurve* curve = CurveAt(i)) curve->Dispose(false);
    }
}

// The duplicates join whatever curves are already connected; call DestroyCurves first to replace
// them. A duplicate that cannot be attached has no owner here, so it is disposed of.
void FbxBoundary::CopyCurvesFrom(const FbxBoundary& other) {
    const int curves = other.CurveCount();
    for (int i = 0; i < curves; ++i) {
        FbxObject* copy = other.CurveAt(i)->Duplicate(kCloneCopy, nullptr, nullptr);
        if (copy == nullptr) continue;
        if (!AttachCurve(dynamic_cast<FbxNurbsCurve*>(copy))) copy->Dispose(false);
    }
}

// ---- Checks ----

bool FbxBoundary::IsWellFormed(bool checkClosure) const {
    const int curves = CurveCount();
    for (int i = 0; i < curves; ++i) {
        if (CurveAt(i)->Dimension() != 2) return false;
    }
    if (curves == 0) return false;
    if (curves == 1) {
        const int form = CurveAt(0)->Form();
        return form == FbxNurbsCurve::kClosed || form == FbxNurbsCurve::kPeriodic;
    }
    for (int i = 0; i < curves; ++i) {
        if (CurveAt(i)->Form() != FbxNurbsCurve::kOpen) return false;
    }
    if (!checkClosure) return true;
    for (int j = 0; j < curves; ++j) {
        const FbxNurbsCurve* curve = CurveAt(j);
        // The remainder closes the loop: with three curves, curve 2 is compared with curve 0.
        const FbxNurbsCurve* next = CurveAt((j + 1) % curves);
        // A curve without points (nor knots) cannot be shown to meet the
        // next one.
        const int count = curve->ControlPointCount();
        if (count == 0 || next->ControlPointCount() == 0) return false;
        // An unclamped NURBS curve need not pass through its end control points, so comparing them
        // would prove nothing and the pair is skipped.
        if (!curve->HasClampedEnds() || !next->HasClampedEnds()) continue;
        if (!PointsOf(curve)[count - 1].Equals3(PointsOf(next)[0])) return false;
    }
    return true;
}

bool FbxBoundary::TurnsCounterClockwise() const {
    FbxDynArray<FbxVec4> points;
    const int curves = CurveCount();
    for (int i = 0; i < curves; ++i) {
        const FbxNurbsCurve* curve = CurveAt(i);
        const FbxVec4* curvePoints = PointsOf(curve);
        for (int k = 0; k < curve->ControlPointCount(); ++k) {
            if (!points.Append(curvePoints[k])) return false;
        }
    }
    const int n = points.Count();
    if (n == 0) return false;
    // The first point with the largest x is on the outline's hull, where the direction of the turn
    // reveals the direction of the loop.
    int extreme = 0;
    for (int i = 1; i < n; ++i) {
        if (points[i].x() > points[extreme].x()) extreme = i;
    }
    const FbxVec4& e = points[extreme];
    int before = (extreme + n - 1) % n;
    int after = (extreme + 1) % n;
    // Neighbours at the same x, including points repeated where curves join, are stepped over. The
    // step limit ends the search when all points share one x, and the next test then returns
    // false.
    for (int step = 0; step < n && points[before].x() == e.x(); ++step) before = (before + n - 1) % n;
    for (int step = 0; step < n && points[after].x() == e.x(); ++step) after = (after + 1) % n;
    if (points[before].x() == e.x() && points[after].x() == e.x()) return false;
    // For the square (0,0), (1,0), (1,1), (0,1) the extreme is (1,0), the neighbours used are
    // (0,0) and (0,1), and z is -1: counter-clockwise.
    const FbxVec4 turn = (points[before] - e).Cross3(points[after] - e);
    return turn.z() <= 0.0;
}

bool FbxBoundary::SegmentsCross(const FbxVec4& a0, const FbxVec4& a1, const FbxVec4& b0,
                                const FbxVec4& b1) {
    const FbxVec4 directionA = PlanarDirection(a0, a1);
    FbxVec4 directionB = PlanarDirection(b0, b1);
    // Opposite directions are parallel too, so a differing direction is flipped and compared
    // again. Past this point the slopes differ and the divisions below have a meaning.
    if (directionB.Differs3(directionA)) directionB = -directionB;
    if (directionB.Equals3(directionA)) return false;

    double x;
    double y;
    if (std::fabs(a1.x() - a0.x()) <= kVerticalTolerance) {
        x = a1.x();
        y = LineYAt(b0, b1, x);
    } else if (std::fabs(b1.x() - b0.x()) <= kVerticalTolerance) {
        x = b1.x();
        y = LineYAt(a0, a1, x);
    } else {
        const double slopeA = (a1.y() - a0.y()) / (a1.x() - a0.x());
        const double slopeB = (b1.y() - b0.y()) / (b1.x() - b0.x());
        const double interceptA = a0.y() - slopeA * a0.x();
        const double interceptB = b0.y() - slopeB * b0.x();
        // Segments (0,0)-(2,2) and (0,2)-(2,0) have slopes 1 and -1 and intercepts 0 and 2, so the
        // lines meet at x = 2 / 2 = 1, y = 1. The range tests below then confine the hit to both
        // segments.
        x = (interceptB - interceptA) / (slopeA - slopeB);
        y = slopeA * x + interceptA;
    }
    return Within(x, a0.x(), a1.x()) && Within(x, b0.x(), b1.x()) && Within(y, a0.y(), a1.y()) &&
           Within(y, b0.y(), b1.y());
}

bool FbxBoundary::ContainsPoint(const FbxVec4& point) const {
    int crossings = 0;
    const int curves = CurveCount();
    for (int i = 0; i < curves; ++i) {
        const FbxNurbsCurve* curve = CurveAt(i);
        const FbxVec4* c = PointsOf(curve);
        const int count = curve->ControlPointCount();
        for (int k = 1; k < count; ++k) {
            // The ray must end above both the segment and the point. For the point (0.5, 0.5) and
            // a segment at y = 1 it ends at y = 2 and crosses at y = 1.
            double top = c[k - 1].y() > c[k].y() ? c[k - 1].y() : c[k].y();
            if (point.y() > top) top = point.y();
            const FbxVec4 rayEnd(point.x(), top + 1.0, point.z(), point.w());
            const bool vertical = std::fabs(c[k].x() - c[k - 1].x()) <= kVerticalTolerance &&
                                  std::fabs(c[k].x() - point.x()) <= kVerticalTolerance &&
                                  Within(point.y(), c[k - 1].y(), c[k].y());
            // SegmentsCross reports nothing for parallel segments, so a point lying on a vertical
            // segment is counted by the separate test.
            if (vertical || SegmentsCross(point, rayEnd, c[k], c[k - 1])) ++crossings;
        }
    }
    return crossings % 2 == 1;
}

FbxVec4 FbxBoundary::PointInside(FbxVec4& out) const {
    out = FbxVec4();
    const int curves = CurveCount();
    if (curves == 0) return out;
    const FbxNurbsCurve* first = CurveAt(0);
    const FbxNurbsCurve* last = CurveAt(curves - 1);
    const int lastCount = last->ControlPointCount();
    if (first->ControlPointCount() < 2 || lastCount < 2) return out;
    const FbxVec4 c0 = PointsOf(first)[0];
    const FbxVec4 c1 = PointsOf(first)[1];
    const FbxVec4 l = PointsOf(last)[lastCount - 1];
    const FbxVec4 lPrevious = PointsOf(last)[lastCount - 2];

    // When the loop's ends meet, v and w both point away from the shared corner, and their average
    // points between the two edges.
    FbxVec4 v = c1 - c0;
    v.Normalize3();
    FbxVec4 w = lPrevious - l;
    w.Normalize3();
    FbxVec4 direction;
    if (w.Equals3(v) || w.Equals3(-v)) {
        // Both ends run along one line: step off it sideways.
        direction = std::fabs(v.x()) <= kVerticalTolerance ? FbxVec4(1.0, 0.0, 0.0, 0.0)
                                                            : FbxVec4(-v.y(), v.x(), 0.0, 0.0);
    } else {
        direction = (v + w) * 0.5;
        direction.w() = 0.0;
        direction.Normalize3();
    }
    // With edges leaving (0,0) along +x and +y this lands near (0.007, 0.007). At a corner that
    // bends inwards the step falls outside, and the opposite one is taken without a further test.
    out = c0 + direction * 0.01;
    if (!ContainsPoint(out)) out = c0 - direction * 0.01;
    return out;
}

}  // namespace rezida
