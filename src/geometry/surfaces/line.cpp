/*
 * Keeps the two index arrays that turn a geometry's control points into polylines. Control points
 * come first, because a stored index is checked against their count; the index array is then
 * filled by position or by appending, and end points are added in rising order. The storing
 * methods refuse bad input with false instead of clamping it. Set-up and tear-down both go through
 * ResetData, so a line starts and finishes without points, indices, end points or layers.
 */
#include "geometry/surfaces/line.h"

#include "geometry/exact_copy.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxLine::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Line); }

FbxClassInfo* FbxLine::ClassIdOf() const { return StaticClassId(); }

FbxLine* FbxLine::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLine>(manager, name);
}

FbxLine* FbxLine::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLine>(container, name);
}

FbxObject& FbxLine::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxLine*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxGeometry::CopyFromPeer(other);
    // End points are positions in the index array, so one array without the other has no meaning.
    // If either copy fails, both are emptied and the copy is noted as short.
    if (!FbxCopyExact(indices_, peer->indices_) || !FbxCopyExact(endPoints_, peer->endPoints_)) {
        indices_.Release();
        endPoints_.Release();
        NoteShortCopy();
    }
    return *this;
}

bool FbxLine::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxGeometry::InitStorage(cloneSource);
    ResetData();
    return made;
}

void FbxLine::BuildProperties(bool forceSet) {
    FbxGeometry::BuildProperties(forceSet);
    const bool off = false;
    renderable_ =
        FbxBuildProperty(*this, "Bool", "Renderable", forceSet, 0, &off, FbxValueKind::kBool);
}

void FbxLine::TearDown(bool recursive) {
    ResetData();
    FbxGeometry::TearDown(recursive);
}

int FbxLine::PointIndexAt(int position) const {
    return position >= 0 && position < indices_.Count() ? indices_[position] : -1;
}

bool FbxLine::ResizeIndices(int n) { return indices_.Resize(n); }

bool FbxLine::StorePointIndex(int controlPoint, int position, bool end) {
    if (position < 0 || position >= indices_.Count()) return false;
    // Control points must be allocated before indices are stored: with none, every index is
    // refused here.
    if (controlPoint < 0 || controlPoint >= ControlPointCount()) return false;
    indices_[position] = controlPoint;
    return !end || AppendEndPoint(position);
}

bool FbxLine::AppendPointIndex(int controlPoint, bool end) {
    if (controlPoint < 0 || controlPoint >= ControlPointCount()) return false;
    if (!indices_.Append(controlPoint)) return false;
    return !end || AppendEndPoint(indices_.Count() - 1);
}

bool FbxLine::AppendEndPoint(int position) {
    if (position < 0 || position >= indices_.Count()) return false;
    // Strict growth rules out empty and overlapping polylines. After end points 2 and 4, positions
    // 3 and 4 are refused and 5 is accepted, provided a sixth index exists.
    if (!endPoints_.IsEmpty() && position <= endPoints_.Last()) return false;
    return endPoints_.Append(position);
}

int FbxLine::EndPointAt(int index) const {
    return index >= 0 && index < endPoints_.Count() ? endPoints_[index] : -1;
}

void FbxLine::ResetData() {
    (void)FbxGeometryBase::AllocateControlPoints(0);
    indices_.Release();
    endPoints_.Release();
    DestroyLayers();
}

}  // namespace rezida
