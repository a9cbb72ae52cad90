/*
 * Implements target shapes: their copying, their optional index list and their place under a blend
 * shape channel. The channel is a connection, and the base geometry is found by walking from the
 * channel to its blend shape and on to that one's geometry. BaseControlPointIndex joins the two
 * parts, turning a shape point into a base point through the index list and checking it against
 * the geometry found by that walk.
 */
#include "geometry/deformers/shape.h"

#include "geometry/clone_parts.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/exact_copy.h"
#include "geometry/geometry.h"
#include "geometry/owner_link.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

bool IsShape(const FbxObject* object) { return dynamic_cast<const FbxShape*>(object) != nullptr; }

}  // namespace

FbxClassInfo* FbxShape::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Shape); }

FbxClassInfo* FbxShape::ClassIdOf() const { return StaticClassId(); }

FbxShape* FbxShape::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxShape>(manager, name);
}

FbxShape* FbxShape::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxShape>(container, name);
}

FbxCharStringList FbxShape::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Shape");
    return list;
}

FbxObject& FbxShape::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxShape*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    // Runs before anything is copied, so the shape has left its old channel and dropped its old
    // indices by the time it may join the peer's channel.
    ResetData();
    FbxGeometryBase::CopyFromPeer(other);
    // A plain copy of a target becomes a further target of the same channel;
    // a copy made for a clone is attached by whoever clones.
    if (!TestObjectFlag(FbxClonedParts::kFlagCloneInProgress)) {
        // This makes the connection alone; unlike the channel's AttachTargetShape, it passes no
        // full weight. A refused connection does not stop the copy.
        if (FbxBlendShapeChannel* channel = peer->Channel()) (void)AttachToChannel(channel);
    }
    // A list that could not be copied in full is emptied rather than kept in part, and the
    // shortfall is noted.
    if (!FbxCopyExact(indices_, peer->indices_)) {
        indices_.Release();
        NoteShortCopy();
    }
    return *this;
}

FbxObject* FbxShape::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxGeometryBase::Duplicate(cloneType, container, cloneMap);
    FbxObject* copy = FbxClonedParts::MakeShell(*this, container, &IsShape);
    FbxClonedParts::RecordLinkedPair(cloneMap, this, copy);
    return copy;
}

// ---- Sparse shapes ----

std::int32_t* FbxShape::ControlPointIndices() noexcept {
    return indices_.IsEmpty() ? nullptr : indices_.Data();
}

const std::int32_t* FbxShape::ControlPointIndices() const noexcept {
    return indices_.IsEmpty() ? nullptr : indices_.Data();
}

bool FbxShape::ResizeControlPointIndices(int n) { return indices_.Resize(n); }

void FbxShape::AppendControlPointIndex(std::int32_t index) {
    if (index >= 0) (void)indices_.Append(index);
}

// With indices {4, 9} and a base of 8 points, shape point 0 gives 4, while point 1 gives -1
// because 9 lies outside the base.
int FbxShape::BaseControlPointIndex(int i) const {
    const FbxGeometry* base = BaseGeometry();
    if (base == nullptr || i < 0 || i >= ControlPointCount()) return -1;
    int index = i;
    if (!indices_.IsEmpty()) {
        // Points and indices are sized separately, so a valid point number can still lie past the
        // end of the list.
        if (i >= indices_.Count()) return -1;
        index = indices_[i];
    }
    // The upper bound has to be tested here, because entries can be appended or written through
    // ControlPointIndices without any check against a geometry.
    return index >= 0 && index < base->ControlPointCount() ? index : -1;
}

// ---- Channel ----

FbxBlendShapeChannel* FbxShape::Channel() const {
    return dynamic_cast<FbxBlendShapeChannel*>(
        FbxOwnerOf(*this, FbxBlendShapeChannel::StaticClassId()));
}

bool FbxShape::AttachToChannel(FbxBlendShapeChannel* channel) {
    return FbxMoveToOwner(*this, FbxBlendShapeChannel::StaticClassId(), channel);
}

// Nothing is cached: moving the channel or the blend shape elsewhere changes the answer at the
// next call.
FbxGeometry* FbxShape::BaseGeometry() const {
    const FbxBlendShapeChannel* channel = Channel();
    const FbxBlendShape* blendShape = channel != nullptr ? channel->BlendShape() : nullptr;
    return blendShape != nullptr ? blendShape->Geometry() : nullptr;
}

void FbxShape::ResetData() {
    // The indices and the channel are all this clears; the control points and layers held by the
    // geometry base are not touched here.
    indices_.Release();
    (void)AttachToChannel(nullptr);
}

}  // namespace rezida
