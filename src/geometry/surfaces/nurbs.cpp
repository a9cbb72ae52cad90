/*
 * Manages the storage behind NURBS control grids: points, knot vectors and, per class,
 * multiplicities or curve nodes. Orders have to be stored before AllocateControlPoints, which
 * sizes the knots from them. A copy follows a fixed sequence: reset, CopyGridFrom to allocate and
 * copy the knots, the class's own data, FbxGeometry::CopyFromPeer for the points, and
 * SettleCopiedGrid to empty a grid that came out short. AllocateControlPoints and ResetData are
 * virtual, so the shared code also keeps the multiplicities of FbxNurbs in step with the counts.
 */
#include "geometry/surfaces/nurbs.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr double kKnotTolerance = 1e-6;

// A knot vector of n zeros; none for n below 1 or when memory runs out.
void AllocateKnots(FbxDynArray<double>& knots, int n) {
    knots.Release();
    if (n > 0) (void)knots.Resize(n);
}

// The elements both arrays hold, copied from the other.
template <typename T>
void CopyShared(FbxDynArray<T>& target, const FbxDynArray<T>& source) {
    // Taking the smaller count keeps the byte copy inside both arrays. Target elements beyond it
    // keep the value they were allocated with.
    const int n = target.Count() < source.Count() ? target.Count() : source.Count();
    if (n > 0) std::memcpy(target.Data(), source.Data(), static_cast<std::size_t>(n) * sizeof(T));
}

void FillOnes(FbxDynArray<std::int32_t>& values, int n) {
    values.Release();
    // With n below 1, or when the resize fails, the function leaves without writing; CopyFromPeer
    // later detects a failure by comparing lengths.
    if (n < 1 || !values.Resize(n)) return;
    for (std::int32_t& value : values) value = 1;
}

}  // namespace

bool FbxHasWeights(const FbxVec4* points, int count) {
    // Null points or a count below 1 skip the loop and give false.
    for (int i = 0; i < count && points != nullptr; ++i) {
        if (std::fabs(points[i].w() - 1.0) > 1e-6) return true;
    }
    return false;
}

// ---- The shared grid ----

bool FbxNurbsGridGeometry::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    ResetData();
    return made;
}

void FbxNurbsGridGeometry::TearDown(bool recursive) {
    ResetData();
    FbxGeometry::TearDown(recursive);
}

void FbxNurbsGridGeometry::StoreOrders(int uOrder, int vOrder) noexcept {
    uOrder_ = uOrder;
    vOrder_ = vOrder;
}

void FbxNurbsGridGeometry::StoreSteps(int uStep, int vStep) noexcept {
    uStep_ = uStep;
    vStep_ = vStep;
}

// Computed in 64 bits, so that n + 2k - 1 cannot overflow before the range check. For 4 points of
// order 4, an open direction needs 8 knots, a closed one 9 and a periodic one 11.
int FbxNurbsGridGeometry::KnotCountFor(int count, int order, int form) {
    const std::int64_t n = count;
    const std::int64_t k = order;
    std::int64_t knots;
    switch (form) {
        case kPeriodic: knots = n + 2 * k - 1; break;
        case kClosed: knots = n + k + 1; break;
        default: knots = n + k; break;
    }
    return knots >= INT_MIN && knots <= INT_MAX ? static_cast<int>(knots) : -1;
}

// For 4 points of order 4 this gives 1 span when open, 2 when closed and 4 when periodic. Fewer
// points than the order can bring an open direction to zero or below: 3 points of order 4 give 0.
int FbxNurbsGridGeometry::SpanCountFor(int count, int order, int form) {
    const std::int64_t n = count;
    const std::int64_t k = order;
    std::int64_t spans;
    switch (form) {
        case kPeriodic: spans = n; break;
        case kClosed: spans = n - k + 2; break;
        default: spans = n - k + 1; break;
    }
    return spans >= INT_MIN && spans <= INT_MAX ? static_cast<int>(spans) : -1;
}

int FbxNurbsGridGeometry::USpanCount() const {
    if (ControlPointCount() == 0) return -1;
    return SpanCountFor(uCount_, uOrder_, uForm_);
}

int FbxNurbsGridGeometry::VSpanCount() const {
    if (ControlPointCount() == 0) return -1;
    return SpanCountFor(vCount_, vOrder_, vForm_);
}

void FbxNurbsGridGeometry::AllocateControlPoints(int uCount, int uForm, int vCount, int vForm) {
    // The forms are stored even when the allocation is refused, while the counts stay 0 until the
    // points exist. That way the counts never promise points that are not there.
    uForm_ = uForm;
    vForm_ = vForm;
    uCount_ = 0;
    vCount_ = 0;
    uKnots_.Release();
    vKnots_.Release();
    // The product is taken in 64 bits: 65536 by 65536 points would overflow an int, but here it is
    // compared with INT_MAX and refused.
    const std::int64_t points = static_cast<std::int64_t>(uCount) * vCount;
    const bool fits = uOrder_ >= 2 && vOrder_ >= 2 && uCount >= 0 && vCount >= 0 &&
                      points <= INT_MAX && KnotCountFor(uCount, uOrder_, uForm) > 0 &&
                      KnotCountFor(vCount, vOrder_, vForm) > 0;
    if (!fits || !FbxGeometryBase::AllocateControlPoints(static_cast<int>(points))) {
        (void)FbxGeometryBase::AllocateControlPoints(0);
        return;
    }
    uCount_ = uCount;
    vCount_ = vCount;
    // A grid without points has no spans and needs no knots; sized by the
    // orders alone, they would let an order ask for any amount of memory
    // (an empty copy of a surface a reader refused keeps its orders).
    if (points == 0) return;
    // A failed knot allocation is not reported here and leaves the vector empty with the points in
    // place. CopyGridFrom looks for exactly that state.
    AllocateKnots(uKnots_, KnotCountFor(uCount, uOrder_, uForm));
    AllocateKnots(vKnots_, KnotCountFor(vCount, vOrder_, vForm));
}

void FbxNurbsGridGeometry::ResetData() {
    uKnots_.Release();
    vKnots_.Release();
    uOrder_ = vOrder_ = 0;
    uCount_ = vCount_ = 0;
    uStep_ = vStep_ = 0;
    uForm_ = vForm_ = kOpen;
    displayMode_ = kDisplayModeAfterReset;
    swapUV_ = false;
    swapLinks_ = false;
}

bool FbxNurbsGridGeometry::CopyGridFrom(const FbxNurbsGridGeometry& other) {
    swapUV_ = other.swapUV_;
    swapLinks_ = other.swapLinks_;
    displayMode_ = other.displayMode_;
    // Orders go in before the allocation, which reads them to size the knots. The allocation is a
    // virtual call, so in an FbxNurbs it also creates the multiplicities that its CopyFromPeer
    // then overwrites.
    StoreOrders(other.uOrder_, other.vOrder_);
    StoreSteps(other.uStep_, other.vStep_);
    AllocateControlPoints(other.uCount_, other.uForm_, other.vCount_, other.vForm_);
    // The other's orders may have changed since its knots were sized.
    CopyShared(uKnots_, other.uKnots_);
    CopyShared(vKnots_, other.vKnots_);
    // Counts fall back to 0 when the points were refused, so unequal counts reveal a failed
    // allocation. Knots count as missing only if the other grid has some, which lets an empty grid
    // copy successfully.
    return uCount_ == other.uCount_ && vCount_ == other.vCount_ &&
           (other.uKnots_.IsEmpty() || !uKnots_.IsEmpty()) &&
           (other.vKnots_.IsEmpty() || !vKnots_.IsEmpty());
}

bool FbxNurbsGridGeometry::SettleCopiedGrid(bool whole) {
    // The points were replaced by the geometry's own copy after the grid was sized, so their
    // number is checked again: a 4 by 3 grid must now have 12. The product is widened to avoid
    // overflow.
    if (whole && ControlPointCount() == static_cast<std::int64_t>(uCount_) * vCount_) return true;
    // A grid without its knots or over points it does not have is no grid:
    // a short copy is an empty one.
    AllocateControlPoints(0, uForm_, 0, vForm_);
    return false;
}

// Each knot is compared with the `order` knots after it, enough to find one repeat too many. For
// order 3, the knots 0, 0, 0, 0, 1, 1, 1 fail at the first knot, whose window holds three more
// zeros: 4 equal knots exceed 3. With three leading zeros the count stops at 3 and passes. An
// empty vector passes, as the loop never runs.
bool FbxNurbsGridGeometry::KnotVectorIsValid(const FbxDynArray<double>& knots, int order) {
    const std::int64_t last = static_cast<std::int64_t>(knots.Count()) - order;
    for (std::int64_t i = 0; i < last && i < knots.Count(); ++i) {
        const double knot = knots[static_cast<int>(i)];
        int equal = 1;
        for (std::int64_t j = i + 1; j <= i + order && j < knots.Count(); ++j) {
            const double next = knots[static_cast<int>(j)];
            if (next < knot) return false;
            // Knots this close count as the same value, so tiny rounding differences do not hide a
            // repeated knot.
            if (std::fabs(next - knot) <= kKnotTolerance) ++equal;
        }
        if (equal > order) return false;
    }
    return true;
}

// ---- FbxNurbs ----

FbxClassInfo* FbxNurbs::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Nurbs); }

FbxClassInfo* FbxNurbs::ClassIdOf() const { return StaticClassId(); }

FbxNurbs* FbxNurbs::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNurbs>(manager, name);
}

FbxNurbs* FbxNurbs::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNurbs>(container, name);
}

FbxObject& FbxNurbs::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxNurbs*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    ResetData();
    const bool grid = CopyGridFrom(*peer);
    // CopyGridFrom has already filled these arrays with ones at the new counts, so they must be
    // copied after it; done earlier, the values would be lost.
    CopyShared(uMultiplicity_, peer->uMultiplicity_);
    CopyShared(vMultiplicity_, peer->vMultiplicity_);
    FbxGeometry::CopyFromPeer(other);
    // Catches multiplicity arrays whose allocation failed: they are empty while the counts are
    // not. The grid is then emptied as a whole, and the virtual allocation in SettleCopiedGrid
    // releases both arrays too.
    const bool multiplicities = uMultiplicity_.Count() == (UCount() > 0 ? UCount() : 0) &&
                                vMultiplicity_.Count() == (VCount() > 0 ? VCount() : 0);
    if (!SettleCopiedGrid(grid && multiplicities)) NoteShortCopy();
    return *this;
}

void FbxNurbs::AllocateControlPoints(int uCount, int uForm, int vCount, int vForm) {
    FbxNurbsGridGeometry::AllocateControlPoints(uCount, uForm, vCount, vForm);
    // Uses the counts the base really stored, not the requested ones, so a refused grid ends up
    // without multiplicities.
    FillOnes(uMultiplicity_, UCount());
    FillOnes(vMultiplicity_, VCount());
}

void FbxNurbs::ResetData() {
    FbxNurbsGridGeometry::ResetData();
    uMultiplicity_.Release();
    vMultiplicity_.Release();
}

std::int32_t* FbxNurbs::UMultiplicity() noexcept {
    return uMultiplicity_.IsEmpty() ? nullptr : uMultiplicity_.Data();
}

std::int32_t* FbxNurbs::VMultiplicity() noexcept {
    return vMultiplicity_.IsEmpty() ? nullptr : vMultiplicity_.Data();
}

const std::int32_t* FbxNurbs::UMultiplicity() const noexcept {
    return uMultiplicity_.IsEmpty() ? nullptr : uMultiplicity_.Data();
}

const std::int32_t* FbxNurbs::VMultiplicity() const noexcept {
    return vMultiplicity_.IsEmpty() ? nullptr : vMultiplicity_.Data();
}

// ---- FbxNurbsSurface ----

FbxClassInfo* FbxNurbsSurface::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::NurbsSurface);
}

FbxClassInfo* FbxNurbsSurface::ClassIdOf() const { return StaticClassId(); }

FbxNurbsSurface* FbxNurbsSurface::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNurbsSurface>(manager, name);
}

FbxNurbsSurface* FbxNurbsSurface::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNurbsSurface>(container, name);
}

FbxObject& FbxNurbsSurface::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxNurbsSurface*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    ResetData();
    const bool grid = CopyGridFrom(*peer);
    flipNormals_ = peer->flipNormals_;
    (void)RootProperty().UnlinkSourceObjectsOfClass(FbxNode::StaticClassId());
    const int nodes = peer->CurveNodeCount();
    for (int i = 0; i < nodes; ++i) {
        // The curve nodes are duplicated rather than shared, so each surface has its own. A
        // duplicate that is missing or not a node is noted as a short copy, and the loop goes on
        // with the next one.
        FbxObject* copy = peer->CurveNodeAt(i)->Duplicate(kCloneCopy, nullptr, nullptr);
        auto* node = dynamic_cast<FbxNode*>(copy);
        if (node == nullptr) {
            if (copy != nullptr) copy->Dispose();
            // A duplicate may already be connected to this surface, so it is linked only if it is
            // not. One that cannot be linked is disposed of, as nothing here would refer to it any
            // more.
            NoteShortCopy();
        } else if (!RootProperty().HasSourceObject(node) &&
                   !RootProperty().LinkSourceObject(node, 0)) {
            node->Dispose();
            NoteShortCopy();
        }
    }
    FbxGeometry::CopyFromPeer(other);
    // Only the grid decides whether the surface is emptied. Missing curve nodes were noted above
    // and leave the points and knots intact.
    if (!SettleCopiedGrid(grid)) NoteShortCopy();
    return *this;
}

// Curve nodes stay connected through a reset, which is why CopyFromPeer unlinks them itself.
void FbxNurbsSurface::ResetData() {
    FbxNurbsGridGeometry::ResetData();
    flipNormals_ = false;
}

int FbxNurbsSurface::CurveNodeCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxNode::StaticClassId());
}

FbxNode* FbxNurbsSurface::CurveNodeAt(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxNode*>(
        RootProperty().SourceObjectOfClassAt(FbxNode::StaticClassId(), index));
}

bool FbxNurbsSurface::AttachCurveNode(FbxNode* node) {
    if (node == nullptr) return false;
    if (RootProperty().HasSourceObject(node)) return true;
    return RootProperty().LinkSourceObject(node, 0);
}

bool FbxNurbsSurface::DetachCurveNode(FbxNode* node) {
    return node != nullptr && RootProperty().UnlinkSourceObject(node);
}

bool FbxNurbsSurface::KnotsAreValid() const {
    return KnotVectorIsValid(UKnotVector(), UOrder()) && KnotVectorIsValid(VKnotVector(), VOrder());
}

bool FbxNurbsSurface::HasWeights() const {
    // The cast only reaches the point accessor; FbxHasWeights reads through a const pointer.
    return FbxHasWeights(const_cast<FbxNurbsSurface*>(this)->ControlPoints(), ControlPointCount());
}

}  // namespace rezida
