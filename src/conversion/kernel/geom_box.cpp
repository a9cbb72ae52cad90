/*
 * Grows, intersects, measures and compares axis-aligned ranges, first for a single interval and
 * then for two- and three-dimensional boxes. The box templates read one axis at a time as an
 * interval, let the interval code or a min/max pair work on it, and write it back where the box
 * changes. Where emptiness matters it is settled for the whole box before the loop, since it
 * depends on the x range alone. Many tests treat an empty operand as unbounded rather than as
 * holding nothing, so the order of the empty checks decides the result.
 */
#include "conversion/kernel/geom_box.h"

#include <cmath>

namespace rezida {
namespace {

double Lower(double a, double b) { return a < b ? a : b; }
double Higher(double a, double b) { return a > b ? a : b; }

// The coordinates of points, axis by axis.
double Coordinate(const FbxGeomVec2& p, int i) { return i == 0 ? p.x : p.y; }
double Coordinate(const FbxGeomVec3& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }

// Derives the number of axes from the size of the type: with 8-byte doubles, 32 bytes give 2 for
// FbxGeomBox2 and 48 give 3 for FbxGeomBox3. A box type must therefore hold just one minimum and
// one maximum per axis, as further fields could change the count that the loops below run on.
template <typename Box>
constexpr int AxisCount() {
    return sizeof(Box) / (2 * sizeof(double));
}

}  // namespace

// An empty interval ignores v, so a range gathered from values has to be seeded with FromValue and
// not with Empty.
void FbxGeomInterval::Extend(FbxGeomInterval& interval, double v) {
    if (interval.IsEmpty()) return;
    if (v < interval.lo) interval.lo = v;
    if (v > interval.hi) interval.hi = v;
}

bool FbxGeomInterval::Overlaps(const FbxGeomInterval& a, const FbxGeomInterval& b,
                               double tolerance) {
    if (a.IsEmpty() || b.IsEmpty()) return true;
    // The tolerance widens a on both sides: for a = [0, 1], b = [1.05, 2] and 0.1, b starts below
    // 1.1, so the two overlap.
    if (b.hi <= a.lo - tolerance || b.lo >= a.hi + tolerance) return false;
    return true;
}

double FbxGeomInterval::Length(const FbxGeomInterval& a) {
    // The -1 keeps an empty interval apart from a single value, whose length is 0.
    return a.IsEmpty() ? -1.0 : a.hi - a.lo;
}

double FbxGeomInterval::Distance(const FbxGeomInterval& a, double v) {
    if (a.IsEmpty()) return 0.0;
    if (v < a.lo) return a.lo - v;
    if (v > a.hi) return v - a.hi;
    return 0.0;
}

double FbxGeomInterval::Gap(const FbxGeomInterval& a, const FbxGeomInterval& b) {
    if (a.IsEmpty() || b.IsEmpty()) return 0.0;
    // Neither interval is empty here, so at most one of these two tests can hold; [0, 1] and [3,
    // 4] give 2 in either order.
    if (b.lo > a.hi) return b.lo - a.hi;
    if (a.lo > b.hi) return a.lo - b.hi;
    return 0.0;
}

void FbxGeomInterval::ExtendBy(FbxGeomInterval& a, const FbxGeomInterval& b) {
    // Tested before a, so an empty b also resets an already empty a to the bounds of Empty().
    if (b.IsEmpty()) {
        a = Empty();
        return;
    }
    if (a.IsEmpty()) return;
    a = {Lower(a.lo, b.lo), Higher(a.hi, b.hi)};
}

void FbxGeomInterval::Intersect(FbxGeomInterval& a, const FbxGeomInterval& b) {
    if (b.IsEmpty()) return;
    if (a.IsEmpty()) {
        a = b;
        return;
    }
    // Intervals that do not meet end with lo above hi and so become empty: [0, 1] and [2, 3] give
    // {2, 1}.
    a = {Higher(a.lo, b.lo), Lower(a.hi, b.hi)};
}

FbxGeomInterval FbxGeomInterval::IntersectWithin(const FbxGeomInterval& a,
                                                 const FbxGeomInterval& b, double tolerance) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    const double lo = Higher(a.lo, b.lo);
    const double hi = Lower(a.hi, b.hi);
    if (lo <= hi) return {lo, hi};
    // Here hi < lo, so the bounds are swapped to keep the result non-empty: [0, 1] and [1.05, 2]
    // with tolerance 0.1 give [1, 1.05].
    if (lo - hi < tolerance) return {hi, lo};
    // This is a valid one-value interval, so IsEmpty does not reveal the miss to the caller.
    return {0.0, 0.0};
}

bool FbxGeomInterval::Contains(const FbxGeomInterval& a, double v, double tolerance) {
    if (a.IsEmpty()) return true;
    return v >= a.lo - tolerance && v <= a.hi + tolerance;
}

bool FbxGeomInterval::ContainsInterval(const FbxGeomInterval& a, const FbxGeomInterval& b,
                                       double tolerance) {
    // Tested before b, so an empty a holds even an empty b.
    if (a.IsEmpty()) return true;
    if (b.IsEmpty()) return false;
    return b.lo >= a.lo - tolerance && b.hi <= a.hi + tolerance;
}

// Compares bounds, not emptiness: {1, 0} and {2, 0} are both empty but not equal.
bool FbxGeomInterval::Equals(const FbxGeomInterval& a, const FbxGeomInterval& b) {
    return a.lo == b.lo && a.hi == b.hi;
}

bool FbxGeomInterval::EqualsWithin(const FbxGeomInterval& a, const FbxGeomInterval& b,
                                   double tolerance) {
    // The comparison is strict, so with a tolerance of 0 even identical intervals fail; use Equals
    // for an exact match.
    return std::fabs(a.lo - b.lo) < tolerance && std::fabs(a.hi - b.hi) < tolerance;
}

FbxGeomBox2 FbxGeomBox2::FromPoints(const FbxGeomVec2& a, const FbxGeomVec2& b) {
    // The box starts as the point a because Extend leaves an empty box alone. The two points may
    // be opposite corners in any order.
    FbxGeomBox2 box = FromPoint(a);
    Extend(box, b);
    return box;
}

void FbxGeomBox2::SetAxis(int i, const FbxGeomInterval& range) {
    (i == 0 ? minX : minY) = range.lo;
    (i == 0 ? maxX : maxY) = range.hi;
}

void FbxGeomBox2::Extend(FbxGeomBox2& box, const FbxGeomVec2& p) {
    if (box.IsEmpty()) return;
    if (p.x < box.minX) box.minX = p.x;
    if (p.y < box.minY) box.minY = p.y;
    if (p.x > box.maxX) box.maxX = p.x;
    if (p.y > box.maxY) box.maxY = p.y;
}

void FbxGeomBox2::ExtendFloat(FbxGeomBox2& box, const FbxGeomVec2f& p) {
    Extend(box, FbxGeomVec2{p.x, p.y});
}

// Emptiness is not checked; the box from Empty() gives (0.5, 0.5).
FbxGeomVec2 FbxGeomBox2::Centre(const FbxGeomBox2& box) {
    return {(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0};
}

FbxGeomVec2 FbxGeomBox2::Size(const FbxGeomBox2& box) {
    if (box.IsEmpty()) return {-1.0, -1.0};
    return {box.maxX - box.minX, box.maxY - box.minY};
}

double FbxGeomBox2::Area(const FbxGeomBox2& box) {
    // Needed in two dimensions, because multiplying the (-1, -1) from Size would give an area of
    // +1.
    if (box.IsEmpty()) return -1.0;
    const FbxGeomVec2 size = Size(box);
    return size.x * size.y;
}

int FbxGeomBox2::Outcode(const FbxGeomBox2& box, const FbxGeomVec2& p) {
    // Each axis adds at most one bit, so the sum below acts as a bitwise or: a point left of and
    // above the box gets 1 + 8 = 9.
    const int horizontal = p.x < box.minX ? 1 : (p.x > box.maxX ? 2 : 0);
    const int vertical = p.y < box.minY ? 4 : (p.y > box.maxY ? 8 : 0);
    return horizontal + vertical;
}

int FbxGeomBox2::ClassifySegment(const FbxGeomBox2& box, const FbxGeomVec2& p,
                                 const FbxGeomVec2& q) {
    const int cp = Outcode(box, p);
    const int cq = Outcode(box, q);
    // Codes 5 (left, below) and 9 (left, above) share bit 1, so the whole segment stays left of
    // the box.
    if ((cp & cq) != 0) return 0;
    if (cp == 0 && cq == 0) return 1;
    if (cp == 0 || cq == 0) return 2;
    // Both ends outside on different sides: {left, right} or {below, above}.
    const int sides = cp | cq;
    // Left with right gives 1 | 2 = 3 and below with above gives 4 | 8 = 12. An end off a corner
    // adds a bit, as 5 | 2 = 7, and the caller has to test further.
    return (sides == 3 || sides == 12) ? 3 : 4;
}

FbxGeomBox3 FbxGeomBox3::FromPoints(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    FbxGeomBox3 box = FromPoint(a);
    Extend(box, b);
    return box;
}

FbxGeomInterval FbxGeomBox3::Axis(int i) const {
    if (i == 0) return {minX, maxX};
    if (i == 1) return {minY, maxY};
    return {minZ, maxZ};
}

// Index 0 is x, 1 is y and any other value z. Writing axis 0 can change whether the whole box
// counts as empty.
void FbxGeomBox3::SetAxis(int i, const FbxGeomInterval& range) {
    (i == 0 ? minX : (i == 1 ? minY : minZ)) = range.lo;
    (i == 0 ? maxX : (i == 1 ? maxY : maxZ)) = range.hi;
}

void FbxGeomBox3::Extend(FbxGeomBox3& box, const FbxGeomVec3& p) {
    if (box.IsEmpty()) return;
    for (int i = 0; i < 3; ++i) {
        FbxGeomInterval range = box.Axis(i);
        const double v = Coordinate(p, i);
        // Compared here rather than through FbxGeomInterval::Extend, which would skip a y or z
        // range whose lo exceeds its hi, although only x decides the box's emptiness.
        if (v < range.lo) range.lo = v;
        if (v > range.hi) range.hi = v;
        box.SetAxis(i, range);
    }
}

void FbxGeomBox3::ExtendFloat(FbxGeomBox3& box, const FbxGeomVec3f& p) {
    Extend(box, FbxGeomVec3FromFloat(p));
}

FbxGeomVec3 FbxGeomBox3::Centre(const FbxGeomBox3& box) {
    return {(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0,
            (box.minZ + box.maxZ) / 2.0};
}

FbxGeomVec3 FbxGeomBox3::Size(const FbxGeomBox3& box) {
    if (box.IsEmpty()) return {-1.0, -1.0, -1.0};
    return {box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
}

double FbxGeomBox3::Volume(const FbxGeomBox3& box) {
    if (box.IsEmpty()) return -1.0;
    const FbxGeomVec3 size = Size(box);
    return size.x * size.y * size.z;
}

template <typename Box>
void FbxGeomBoxOps<Box>::ExtendBy(Box& box, const Box& other) {
    // An empty box stands for no limit, so it swallows the receiver; it is tested first and wins
    // whatever the receiver holds.
    if (other.IsEmpty()) {
        box = Box::Empty();
        return;
    }
    if (box.IsEmpty()) return;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        FbxGeomInterval range = box.Axis(i);
        FbxGeomInterval::ExtendBy(range, other.Axis(i));
        box.SetAxis(i, range);
    }
}

template <typename Box>
void FbxGeomBoxOps<Box>::Intersect(Box& box, const Box& other) {
    if (other.IsEmpty()) return;
    if (box.IsEmpty()) {
        box = other;
        return;
    }
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        const FbxGeomInterval a = box.Axis(i);
        const FbxGeomInterval b = other.Axis(i);
        // The bounds are combined directly, since FbxGeomInterval::Intersect would read a range
        // with lo above hi as unlimited and replace it.
        box.SetAxis(i, {Higher(a.lo, b.lo), Lower(a.hi, b.hi)});
    }
}

template <typename Box>
Box FbxGeomBoxOps<Box>::IntersectWithin(const Box& a, const Box& b, double tolerance) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    Box result = a;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        // Each axis is settled on its own, so one axis may become [0, 0] for a miss while the
        // others keep their common part.
        result.SetAxis(i, FbxGeomInterval::IntersectWithin(a.Axis(i), b.Axis(i), tolerance));
    }
    return result;
}

template <typename Box>
template <typename Point>
bool FbxGeomBoxOps<Box>::Contains(const Box& box, const Point& p, double tolerance) {
    if (box.IsEmpty()) return true;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        // Coordinate is chosen by the point type, which must have as many axes as the box.
        if (!FbxGeomInterval::Contains(box.Axis(i), Coordinate(p, i), tolerance)) return false;
    }
    return true;
}

template <typename Box>
bool FbxGeomBoxOps<Box>::ContainsBox(const Box& box, const Box& other, double tolerance) {
    if (box.IsEmpty()) return true;
    if (other.IsEmpty()) return false;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        if (!FbxGeomInterval::ContainsInterval(box.Axis(i), other.Axis(i), tolerance)) {
            return false;
        }
    }
    return true;
}

template <typename Box>
bool FbxGeomBoxOps<Box>::Overlaps(const Box& a, const Box& b, double tolerance) {
    if (a.IsEmpty() || b.IsEmpty()) return true;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        if (!FbxGeomInterval::Overlaps(a.Axis(i), b.Axis(i), tolerance)) return false;
    }
    return true;
}

template <typename Box>
template <typename Point>
double FbxGeomBoxOps<Box>::Distance(const Box& box, const Point& p) {
    if (box.IsEmpty()) return 0.0;
    double squared = 0.0;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        const double gap = FbxGeomInterval::Distance(box.Axis(i), Coordinate(p, i));
        // Axes on which p lies within the range add 0. For the square [0, 1] by [0, 1] and the
        // point (4, 5) the gaps are 3 and 4, so the distance is 5.
        squared += gap * gap;
    }
    return std::sqrt(squared);
}

template <typename Box>
double FbxGeomBoxOps<Box>::DistanceBetween(const Box& a, const Box& b) {
    if (a.IsEmpty() || b.IsEmpty()) return 0.0;
    double squared = 0.0;
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        const double gap = FbxGeomInterval::Gap(a.Axis(i), b.Axis(i));
        squared += gap * gap;
    }
    return std::sqrt(squared);
}

template <typename Box>
bool FbxGeomBoxOps<Box>::Equals(const Box& a, const Box& b) {
    // No emptiness check: two empty boxes with different bounds are unequal.
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        if (!FbxGeomInterval::Equals(a.Axis(i), b.Axis(i))) return false;
    }
    return true;
}

template <typename Box>
bool FbxGeomBoxOps<Box>::EqualsWithin(const Box& a, const Box& b, double tolerance) {
    for (int i = 0; i < AxisCount<Box>(); ++i) {
        if (!FbxGeomInterval::EqualsWithin(a.Axis(i), b.Axis(i), tolerance)) return false;
    }
    return true;
}

// The template bodies live in this source file, so other files can link only against the box types
// instantiated here.
template struct FbxGeomBoxOps<FbxGeomBox2>;
template struct FbxGeomBoxOps<FbxGeomBox3>;
// Instantiating the struct does not instantiate its member templates, so Contains and Distance
// need a line for each point type.
template bool FbxGeomBoxOps<FbxGeomBox2>::Contains(const FbxGeomBox2&, const FbxGeomVec2&,
                                                   double);
template bool FbxGeomBoxOps<FbxGeomBox3>::Contains(const FbxGeomBox3&, const FbxGeomVec3&,
                                                   double);
template double FbxGeomBoxOps<FbxGeomBox2>::Distance(const FbxGeomBox2&, const FbxGeomVec2&);
template double FbxGeomBoxOps<FbxGeomBox3>::Distance(const FbxGeomBox3&, const FbxGeomVec3&);

}  // namespace rezida
