/*
 * Keeps a geometry's control points beside the layers it inherits, and builds, copies, measures
 * and streams the two together. The points live in one array, controlPoints_, while normals sit in
 * layer 0's normal channel, so the two are sized separately. BuildProperties fills the property
 * members that ComputeBoundingBox later writes through, so it has to run first. None of the
 * methods here refreshes the box after changing points; BBoxMin and BBoxMax hold the result of the
 * last ComputeBoundingBox call. WriteContent and ReadContent share one layout and must change
 * together.
 */
#include "geometry/geometry_base.h"

#include <cfloat>
#include <climits>
#include <cstring>

#include "foundation/files/caller_stream.h"
#include "geometry/exact_copy.h"
#include "geometry/layers/channel_content.h"
#include "object/classes/class_table.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxClassInfo* FbxGeometryBase::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::GeometryBase);
}

FbxClassInfo* FbxGeometryBase::ClassIdOf() const { return StaticClassId(); }

FbxGeometryBase* FbxGeometryBase::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxGeometryBase>(manager, name);
}

FbxGeometryBase* FbxGeometryBase::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxGeometryBase>(container, name);
}

// The base class builds its properties first, so these five follow them. The returned references
// are kept in members, which spares later readers and ComputeBoundingBox a look-up by name. Both
// box corners start at the origin and the three display switches start as true.
void FbxGeometryBase::BuildProperties(bool forceSet) {
    FbxLayerContainer::BuildProperties(forceSet);
    const FbxVec3 origin(0.0, 0.0, 0.0);
    const bool on = true;
    bboxMin_ = FbxAddVectorProperty(*this, "BBoxMin", origin, forceSet, 0);
    bboxMax_ = FbxAddVectorProperty(*this, "BBoxMax", origin, forceSet, 0);
    primaryVisibility_ = FbxBuildProperty(*this, "Bool", "Primary Visibility", forceSet, 0, &on,
                                          FbxValueKind::kBool);
    castsShadows_ =
        FbxBuildProperty(*this, "Bool", "Casts Shadows", forceSet, 0, &on, FbxValueKind::kBool);
    receiveShadows_ =
        FbxBuildProperty(*this, "Bool", "Receive Shadows", forceSet, 0, &on, FbxValueKind::kBool);
}

FbxObject& FbxGeometryBase::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxGeometryBase*>(&other);
    // An object of another class leaves this one untouched, layers included; the check comes
    // before the base copy for that reason.
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxLayerContainer::CopyFromPeer(other);
    // Points that cannot be copied stay as they were, in the number the
    // rest of this object expects.
    if (!FbxCopyExact(controlPoints_, peer->controlPoints_)) NoteShortCopy();
    return *this;
}

void FbxGeometryBase::ClearContent() {
    controlPoints_.Release();
    DestroyLayers();
}

void FbxGeometryBase::CompactMemory() { (void)controlPoints_.Resize(controlPoints_.Count()); }

// ---- Control points ----

bool FbxGeometryBase::AllocateControlPoints(int n) {
    // Resize alone would keep the leading old points, so they are released first. The old points
    // are therefore gone even when the new allocation fails.
    controlPoints_.Release();
    return controlPoints_.Resize(n);
}

void FbxGeometryBase::StoreControlPoint(const FbxVec4& point, int index) {
    if (index < 0) return;
    if (index >= controlPoints_.Count()) {
        // INT_MAX is tested before the addition because index + 1 would overflow. With 3 points
        // and index 5 the array grows to 6, and points 3 and 4 stay zero.
        if (index == INT_MAX || !controlPoints_.Resize(index + 1)) return;
    }
    controlPoints_[index] = point;
}

void FbxGeometryBase::StoreControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal,
                                                 int index, bool reuse) {
    // Layer 0 is looked up before anything is stored, so without it the point is not written
    // either. A layer that merely lacks a normal channel still gets the point, and the normal is
    // dropped.
    FbxGeometryLayer* layer = Layer(0);
    if (layer == nullptr) return;
    StoreControlPoint(point, index);
    if (layer->NormalChannel() != nullptr) StoreControlPointNormal(normal, index, reuse);
}

FbxVec4 FbxGeometryBase::ControlPointAt(int index) const {
    if (index < 0 || index >= controlPoints_.Count()) return FbxVec4();
    return controlPoints_[index];
}

bool FbxGeometryBase::StoreControlPointNormal(const FbxVec4& normal, int index, bool reuse) {
    FbxGeometryLayer* layer = Layer(0);
    FbxNormalChannel* channel = layer != nullptr ? layer->NormalChannel() : nullptr;
    if (channel == nullptr) return false;
    FbxChannelArray& direct = channel->DirectArray();
    // Position index + 1 must stay countable.
    const bool growable = index >= 0 && index < INT_MAX;
    if (channel->Reference() == FbxLayerChannel::kDirect) {
        // Growing first makes the position exist before StoreAt writes to it; a negative index
        // skips the growth.
        if (growable && index >= direct.Count()) direct.SetCount(index + 1);
        direct.StoreAt(index, normal.Data(), FbxValueKind::kVector4);
        return direct.Status() == FbxChannelArray::kSuccess;
    }
    // The index array stores where the normal sits among the direct values. If direct holds 4
    // normals and an equal one is at 2, reuse stores 2; without reuse the normal is appended and 4
    // is stored. An overwritten index leaves its former normal in the direct array.
    std::int32_t position = reuse ? direct.Find(normal.Data(), FbxValueKind::kVector4) : -1;
    if (position < 0) position = direct.Append(normal.Data(), FbxValueKind::kVector4);
    FbxChannelArray& indices = channel->IndexArray();
    if (growable && index >= indices.Count()) indices.SetCount(index + 1);
    indices.StoreAt(index, &position, FbxValueKind::kInteger);
    return indices.Status() == FbxChannelArray::kSuccess;
}

int FbxGeometryBase::ControlPointCount() const { return controlPoints_.Count(); }

// The pointer leads into the array's own storage, so fetch it again after any call that resizes or
// releases the points.
FbxVec4* FbxGeometryBase::ControlPoints() {
    return controlPoints_.IsEmpty() ? nullptr : controlPoints_.Data();
}

bool FbxGeometryBase::ResizeControlPoints(int n) { return controlPoints_.Resize(n); }

int FbxGeometryBase::MemoryUsage() const {
    // Each point counts as 32 bytes, four doubles, so 100 points without layers give 264 + 3200 =
    // 3464. The sum runs in 64 bits and is capped at INT_MAX, since the product could overflow an
    // int.
    std::int64_t bytes = 264 + 32 * static_cast<std::int64_t>(controlPoints_.Count());
    for (int i = 0; i < LayerCount(); ++i) bytes += Layer(i)->MemorySize();
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

void FbxGeometryBase::ComputeBoundingBox() {
    if (!HasContentLoaded()) return;
    FbxVec3 minimum(0.0, 0.0, 0.0);
    FbxVec3 maximum(0.0, 0.0, 0.0);
    if (!controlPoints_.IsEmpty()) {
        // The bounds start inverted so that the first point replaces both. For x values 2 and -1
        // the minimum goes to 2, then -1, while the maximum stays 2. The fourth coordinate takes
        // no part.
        minimum = FbxVec3(DBL_MAX, DBL_MAX, DBL_MAX);
        maximum = FbxVec3(-DBL_MAX, -DBL_MAX, -DBL_MAX);
        for (const FbxVec4& point : controlPoints_) {
            for (int axis = 0; axis < 3; ++axis) {
                // Written so that a NaN coordinate replaces both bounds.
                if (!(point[axis] > minimum[axis])) minimum[axis] = point[axis];
                if (!(maximum[axis] > point[axis])) maximum[axis] = point[axis];
            }
        }
    }
    // An unchanged box raises no change notice.
    bboxMin_.WriteValue(minimum.Data(), FbxValueKind::kVector, true);
    bboxMax_.WriteValue(maximum.Data(), FbxValueKind::kVector, true);
}

// ---- Content ----

bool FbxGeometryBase::WriteContent(FbxCallerStream& stream) const {
    const std::int32_t count = controlPoints_.Count();
    if (!FbxChannelContent::WriteInt(stream, count)) return false;
    if (count > 0 &&
        !FbxChannelContent::WriteBytes(stream, controlPoints_.Data(),
                                       static_cast<std::size_t>(count) * sizeof(FbxVec4))) {
        return false;
    }
    if (!FbxChannelContent::WriteInt(stream, LayerCount())) return false;
    for (int i = 0; i < LayerCount(); ++i) {
        if (!Layer(i)->WriteContent(stream)) return false;
    }
    return true;
}

bool FbxGeometryBase::ReadContent(FbxCallerStream& stream) {
    std::int32_t count = 0;
    // The array gets its size before the bytes arrive because they are read straight into its
    // storage. A later failure does not bring the former points back.
    if (!FbxChannelContent::ReadInt(stream, count) || !controlPoints_.Resize(count)) return false;
    if (count > 0 &&
        !FbxChannelContent::ReadBytes(stream, controlPoints_.Data(),
                                      static_cast<std::size_t>(count) * sizeof(FbxVec4))) {
        return false;
    }
    std::int32_t layers = 0;
    if (!FbxChannelContent::ReadInt(stream, layers)) return false;
    for (int i = 0; i < layers; ++i) {
        FbxGeometryLayer* layer = Layer(i);
        // Existing layers are reused by index, and AppendLayer supplies the rest. The second null
        // test catches an append that yielded no layer. Layers past the stored number are not
        // touched.
        if (layer == nullptr) layer = Layer(AppendLayer());
        if (layer == nullptr || !layer->ReadContent(stream)) return false;
    }
    return true;
}

}  // namespace rezida
