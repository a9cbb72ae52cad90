/*
 * Stores a NURBS curve's order, form and knots beside the control points of the geometry base,
 * answers questions about the knot vector, and samples the curve into a polyline. The order must
 * be set before AllocateControlPoints, which sizes the knots from it and does not run again when
 * the order changes. Code reading the knots therefore goes by the vector's actual length. ToLine
 * builds on SamplePoints, which walks the distinct knots and evaluates points between them.
 */
#include "geometry/surfaces/nurbs_curve.h"

#include <climits>
#include <cstring>
#include <span>

#include "foundation/math/b_spline.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxNurbsCurve::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::NurbsCurve);
}

FbxClassInfo* FbxNurbsCurve::ClassIdOf() const { return StaticClassId(); }

FbxNurbsCurve* FbxNurbsCurve::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNurbsCurve>(manager, name);
}

FbxNurbsCurve* FbxNurbsCurve::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNurbsCurve>(container, name);
}

bool FbxNurbsCurve::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    ResetData();
    return made;
}

void FbxNurbsCurve::TearDown(bool recursive) {
    ResetData();
    FbxGeometry::TearDown(recursive);
}

void FbxNurbsCurve::ResetData() {
    knots_.Release();
    rational_ = true;
    form_ = kOpen;
    order_ = kOrderUnset;
    dimension_ = kDefaultDimension;
    step_ = kDefaultStep;
}

FbxObject& FbxNurbsCurve::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxNurbsCurve*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    ResetData();
    order_ = peer->order_;
    step_ = peer->step_;
    dimension_ = peer->dimension_;
    rational_ = peer->rational_;
    // Needs the order copied above to size the knots, and has to precede the geometry's copy
    // below, which brings in the actual points.
    AllocateControlPoints(peer->ControlPointCount(), peer->form_);
    // The other's order may have changed since its knots were sized: only
    // the knots both vectors hold are copied.
    const int shared = knots_.Count() < peer->knots_.Count() ? knots_.Count() : peer->knots_.Count();
    if (shared > 0) {
        std::memcpy(knots_.Data(), peer->knots_.Data(), static_cast<std::size_t>(shared) * sizeof(double));
    }
    FbxGeometry::CopyFromPeer(other);
    return *this;
}

// The formulas match those of the surface grid, but the form values are numbered differently, so a
// surface form must not be passed here.
int FbxNurbsCurve::KnotCountFor(int count, int order, int form) {
    const std::int64_t n = count;
    const std::int64_t k = order;
    std::int64_t knots;
    switch (form) {
        case kClosed: knots = n + k + 1; break;
        case kPeriodic: knots = n + 2 * k - 1; break;
        default: knots = n + k; break;
    }
    return knots >= INT_MIN && knots <= INT_MAX ? static_cast<int>(knots) : -1;
}

void FbxNurbsCurve::AllocateControlPoints(int count, int form) {
    form_ = form;
    knots_.Release();
    const int knots = KnotCountFor(count, order_, form);
    // The knot count is checked before any points are allocated. On refusal the points are cleared
    // too, while the form just stored remains.
    if (order_ < 2 || count < 0 || knots < 1 || !FbxGeometryBase::AllocateControlPoints(count)) {
        (void)FbxGeometryBase::AllocateControlPoints(0);
        return;
    }
    // A curve without points has no spans and needs no knots: sized by the
    // order alone, they would let an order ask for any amount of memory.
    if (count == 0) return;
    (void)knots_.Resize(knots);
}

int FbxNurbsCurve::SpanCount() const {
    const std::int64_t n = ControlPointCount();
    if (n == 0) return -1;
    const std::int64_t k = order_;
    std::int64_t spans;
    switch (form_) {
        case kClosed: spans = n - k + 2; break;
        case kPeriodic: spans = n; break;
        default: spans = n - k + 1; break;
    }
    return spans >= INT_MIN && spans <= INT_MAX ? static_cast<int>(spans) : -1;
}

bool FbxNurbsCurve::HasClampedEnds() const {
    const int count = knots_.Count();
    if (count <= 0 || order_ <= 0 || order_ > count) return false;
    // Compares the first `order` knots with the first one and the last `order` knots with the last
    // one, exactly and without tolerance. For order 4, the knots 0, 0, 0, 0, 1, 1, 1, 1 are
    // clamped.
    for (int i = 1; i < order_; ++i) {
        if (knots_[i] != knots_[0]) return false;
        if (knots_[count - 1 - i] != knots_[count - 1]) return false;
    }
    return true;
}

bool FbxNurbsCurve::IsBezierForm() const {
    const int count = knots_.Count();
    // Leaving out the first and last knot, the rest must split into groups of order - 1 equal
    // knots. For order 4, the knots 0, 0, 0, 0, 1, 1, 1, 1 leave six, in the groups 0, 0, 0 and 1,
    // 1, 1, and pass. A single 0.5 in the middle leaves seven, which three does not divide, and
    // fails. The division test also keeps the inner loop within the vector.
    if (order_ < 2 || count < 2 || (count - 2) % (order_ - 1) != 0) return false;
    const int group = order_ - 1;
    for (int start = 1; start < count - 1; start += group) {
        for (int j = 1; j < group; ++j) {
            if (knots_[start + j] != knots_[start]) return false;
        }
    }
    return true;
}

bool FbxNurbsCurve::HasWeights() const {
    return FbxHasWeights(const_cast<FbxNurbsCurve*>(this)->ControlPoints(), ControlPointCount());
}

// Points are added after whatever `out` already holds, and the result counts just the new ones. If
// an append fails, those added so far stay and are counted.
int FbxNurbsCurve::SamplePoints(FbxDynArray<FbxVec4>& out, int samplesPerInterval) const {
    const int n = ControlPointCount();
    const int knotCount = knots_.Count();
    if (order_ < 2 || n < 1 || knotCount < 1) return 0;
    const int degree = order_ - 1;
    // Index of the knot at which sampling ends. For 4 points of order 4 it is 4 when open, 5 when
    // closed and 7 when periodic.
    std::int64_t lastSpan = n;
    if (form_ == kClosed) lastSpan = static_cast<std::int64_t>(n) + 1;
    if (form_ == kPeriodic) lastSpan = static_cast<std::int64_t>(n) + degree;
    // Keeps lastSpan + 1 and the casts below within an int.
    if (lastSpan >= INT_MAX) return 0;
    // With the knot vector of the order's allocation this stays inside it;
    // after a later change of the order the vector's own length bounds it.
    const int last = lastSpan + 1 < knotCount ? static_cast<int>(lastSpan + 1) : knotCount;
    const std::span<const double> knots(knots_.Data(), static_cast<std::size_t>(knotCount));
    const std::span<const FbxVec4> points(const_cast<FbxNurbsCurve*>(this)->ControlPoints(),
                                          static_cast<std::size_t>(n));

    int appended = 0;
    int o = 0;
    while (o < last) {
        const double u0 = knots[o];
        const int start = o;
        // A run holds at least its first knot, even one that equals nothing.
        do {
            ++o;
        } while (o < last && knots[o] == u0);
        const double u1 = o < knotCount ? knots[o] : u0;
        // The knot that closes the range gets one sample, so the end of the curve is included
        // once. For the open knots 0, 0, 0, 0, 1, 1, 1, 1 with 4 points and 4 samples per
        // interval, the run of zeros yields 0, 0.25, 0.5 and 0.75 and the final knot yields 1:
        // five points. A sample count below 1 skips the loop, so nothing is divided by zero.
        const int samples = start == last - 1 ? 1 : samplesPerInterval;
        for (int j = 0; j < samples; ++j) {
            const double u = u0 + j * (u1 - u0) / samples;
            // Parameters below zero add nothing: an interval from -1 to 0 is skipped entirely, and
            // 0 itself belongs to the next run.
            if (u < 0.0) continue;
            FbxVec4 point;
            FbxBSpline::CurvePoint(static_cast<int>(lastSpan), form_, degree, u, knots, points,
                                   point);
            if (point.w() < 0.0) continue;
            point.w() = 1.0;
            if (!out.Append(point)) return appended;
            ++appended;
        }
    }
    return appended;
}

FbxLine* FbxNurbsCurve::ToLine(int samplesPerInterval) const {
    FbxDynArray<FbxVec4> points;
    const int count = SamplePoints(points, samplesPerInterval);
    if (count < 1) return nullptr;
    FbxLine* line = FbxLine::Create(OwningManager(), NameText());
    if (line == nullptr) return nullptr;
    // Both sizes must be set before the loop, because StorePointIndex checks the index against the
    // control points and the position against the index array.
    bool made = line->AllocateControlPoints(count) && line->ResizeIndices(count);
    for (int i = 0; made && i < count; ++i) {
        line->StoreControlPoint(points[i], i);
        // Index and position are the same, and only the last one ends a polyline, so all samples
        // form a single polyline.
        made = line->StorePointIndex(i, i, i == count - 1);
    }
    // A half-built line is disposed of here, so the caller gets either a complete line or null.
    if (!made) {
        line->Dispose(false);
        return nullptr;
    }
    return line;
}

}  // namespace rezida
