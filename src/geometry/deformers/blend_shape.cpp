/*
 * Implements blend shapes that own channels, and channels that own target shapes, with ownership
 * held as source links on the root property. A channel also keeps a list of full weights whose
 * entry i goes with target i. Copying goes down this tree in two ways: CopyFromPeer refills an
 * existing object and carries on after a failed part, while Duplicate with kCloneCopy makes new
 * objects, records the pairs in the copy set and gives up at the first failure.
 */
#include "geometry/deformers/blend_shape.h"

#include "geometry/clone_parts.h"
#include "geometry/deformers/shape.h"
#include "geometry/exact_copy.h"
#include "geometry/geometry.h"
#include "geometry/owner_link.h"
#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// The full weight a clone's targets are attached with before the clone
// takes over its source's list.
constexpr double kFullWeight = 100.0;

// A new object of the source's class and name in its manager and the
// container, with the source's names and property values; null when it
// cannot be made or is not a T.
template <typename T>
T* MakeBareCopy(const T& source, FbxObject* container) {
    FbxObjectManager* manager = source.OwningManager();
    if (manager == nullptr) return nullptr;
    FbxObject* object = manager->MakeObject(source.ClassIdOf(), source.NameText(), container, nullptr);
    // An object that is not a T is disposed of here rather than left behind in the container.
    auto* copy = dynamic_cast<T*>(object);
    if (copy == nullptr) {
        if (object != nullptr) object->Dispose(false);
        return nullptr;
    }
    return copy;
}

}  // namespace

// ---- Blend shape ----

FbxClassInfo* FbxBlendShape::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BlendShape);
}

FbxClassInfo* FbxBlendShape::ClassIdOf() const { return StaticClassId(); }

FbxBlendShape* FbxBlendShape::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBlendShape>(manager, name);
}

FbxBlendShape* FbxBlendShape::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBlendShape>(container, name);
}

FbxCharStringList FbxBlendShape::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Deformer");
    return list;
}

// The old channels are detached first, so the copies start from an empty list. A channel that
// cannot be made, copied whole or attached is disposed of and noted, and the loop goes on, so the
// result can have fewer channels than the peer.
FbxObject& FbxBlendShape::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxBlendShape*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    DetachAllChannels();
    FbxObject::CopyFromPeer(other);
    const int channels = peer->ChannelCount();
    for (int i = 0; i < channels; ++i) {
        FbxBlendShapeChannel* copy = FbxBlendShapeChannel::Create(OwningManager(), "");
        // The order of the tests matters: a null copy is not used, and a channel copied short is
        // not attached.
        if (copy == nullptr || !copy->CopyWholeFromPeer(*peer->Channel(i)) || !AttachChannel(copy)) {
            if (copy != nullptr) copy->Dispose();
            NoteShortCopy();
        }
    }
    return *this;
}

// Handles kCloneCopy and leaves other clone types to the base class. Each channel is cloned
// through its own Duplicate, which clones its targets in turn, with the same container and copy
// set. One failed channel ends the call with null.
FbxObject* FbxBlendShape::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxDeformer::Duplicate(cloneType, container, cloneMap);
    FbxBlendShape* copy = MakeBareCopy(*this, container);
    if (copy == nullptr) return nullptr;
    copy->DetachAllChannels();
    const int channels = ChannelCount();
    for (int i = 0; i < channels; ++i) {
        FbxBlendShapeChannel* channel = Channel(i);
        auto* clone = dynamic_cast<FbxBlendShapeChannel*>(
            channel->Duplicate(kCloneCopy, container, cloneMap));
        if (clone == nullptr || !copy->AttachChannel(clone)) {
            if (clone != nullptr) clone->Dispose(false);
            copy->Dispose(false);
            return nullptr;
        }
        // Reached after the attach has succeeded, so a clone disposed of above is not recorded
        // here.
        FbxClonedParts::RecordLinkedPair(cloneMap, channel, clone);
    }
    return copy;
}

// The link is the whole record of ownership: no separate channel list is kept, and ChannelCount
// and Channel work from the links.
bool FbxBlendShape::AttachChannel(FbxBlendShapeChannel* channel) {
    return channel != nullptr && RootProperty().LinkSourceObject(channel, 0);
}

FbxBlendShapeChannel* FbxBlendShape::DetachChannel(FbxBlendShapeChannel* channel) {
    return channel != nullptr && RootProperty().UnlinkSourceObject(channel) ? channel : nullptr;
}

int FbxBlendShape::ChannelCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxBlendShapeChannel::StaticClassId());
}

FbxBlendShapeChannel* FbxBlendShape::Channel(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxBlendShapeChannel*>(
        RootProperty().SourceObjectOfClassAt(FbxBlendShapeChannel::StaticClassId(), index));
}

void FbxBlendShape::DetachAllChannels() {
    // The source list closes up behind each removal: always take the last.
    for (int i = ChannelCount() - 1; i >= 0; --i) (void)DetachChannel(Channel(i));
}

FbxGeometry* FbxBlendShape::Geometry() const {
    return dynamic_cast<FbxGeometry*>(FbxOwnerOf(*this, FbxGeometry::StaticClassId()));
}

bool FbxBlendShape::AttachToGeometry(FbxGeometry* geometry) {
    return FbxMoveToOwner(*this, FbxGeometry::StaticClassId(), geometry);
}

// ---- Blend shape channel ----

FbxClassInfo* FbxBlendShapeChannel::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::BlendShapeChannel);
}

FbxClassInfo* FbxBlendShapeChannel::ClassIdOf() const { return StaticClassId(); }

FbxBlendShapeChannel* FbxBlendShapeChannel::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxBlendShapeChannel>(manager, name);
}

FbxBlendShapeChannel* FbxBlendShapeChannel::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxBlendShapeChannel>(container, name);
}

// ResetData runs after the base has set up its storage, and also when the base reports failure;
// the base's result is what the caller gets.
bool FbxBlendShapeChannel::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxSubDeformer::InitStorage(cloneSource);
    ResetData();
    return made;
}

void FbxBlendShapeChannel::BuildProperties(bool forceSet) {
    FbxSubDeformer::BuildProperties(forceSet);
    deformPercent_ =
        FbxAddNumberProperty(*this, "DeformPercent", 0.0, forceSet, FbxPropertyFlags::kAnimatable);
}

FbxCharStringList FbxBlendShapeChannel::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("SubDeformer");
    return list;
}

// Old targets and weights go first, then the object's values, the percent and the targets in index
// order are copied. The peer's weight list comes last and goes with the targets by index.
FbxObject& FbxBlendShapeChannel::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxBlendShapeChannel*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    ResetData();
    FbxObject::CopyFromPeer(other);
    (void)deformPercent_.SetDouble(peer->deformPercent_.GetDouble());
    const int targets = peer->TargetShapeCount();
    for (int i = 0; i < targets; ++i) {
        FbxShape* copy = FbxShape::Create(OwningManager(), "");
        if (copy == nullptr) {
            NoteShortCopy();
            continue;
        }
        // Copied as part of a clone, the shape joins this channel alone.
        copy->ModifyObjectFlag(FbxClonedParts::kFlagCloneInProgress, true);
        const bool whole = copy->CopyWholeFromPeer(*peer->TargetShape(i));
        // Cleared whether or not the copy succeeded, so an attached shape does not keep the flag
        // and have a later copy taken for part of a clone.
        copy->ModifyObjectFlag(FbxClonedParts::kFlagCloneInProgress, false);
        if (!whole || !AttachTargetShape(copy, kFullWeight)) {
            copy->Dispose();
            NoteShortCopy();
        }
    }
    // Each attach above appended 100, so the list is replaced as a whole: for a peer with weights
    // 50 and 100 it goes from 100, 100 to 50, 100. Copied before the loop, it would gain an extra
    // entry per target.
    if (!FbxCopyExact(fullWeights_, peer->fullWeights_)) NoteShortCopy();
    return *this;
}

FbxObject* FbxBlendShapeChannel::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxSubDeformer::Duplicate(cloneType, container, cloneMap);
    FbxBlendShapeChannel* copy = MakeBareCopy(*this, container);
    if (copy == nullptr) return nullptr;
    copy->ResetData();
    // Names FbxObject's version because the channel's own override would also copy the targets,
    // which are cloned through Duplicate below.
    copy->FbxObject::CopyFromPeer(*this);
    const int targets = TargetShapeCount();
    for (int i = 0; i < targets; ++i) {
        FbxShape* target = TargetShape(i);
        FbxObject* made = target->Duplicate(kCloneCopy, container, cloneMap);
        // The uncast pointer is kept so that an object of another class can still be disposed of.
        auto* clone = dynamic_cast<FbxShape*>(made);
        if (clone == nullptr || !copy->AttachTargetShape(clone, kFullWeight)) {
            if (made != nullptr) made->Dispose(false);
            copy->Dispose(false);
            return nullptr;
        }
        FbxClonedParts::RecordLinkedPair(cloneMap, target, clone);
    }
    (void)copy->deformPercent_.SetDouble(deformPercent_.GetDouble());
    // Replaces the 100 appended for each target by the source's weights. If that fails the clone
    // is given up rather than returned with wrong weights.
    if (!FbxCopyExact(copy->fullWeights_, fullWeights_)) {
        copy->Dispose();
        return nullptr;
    }
    return copy;
}

// A successful call adds one weight and one link. The weight comes first: when the list cannot
// grow, no shape is linked without one.
bool FbxBlendShapeChannel::AttachTargetShape(FbxShape* shape, double fullWeight) {
    if (!fullWeights_.Append(fullWeight)) return false;
    return shape != nullptr && RootProperty().LinkSourceObject(shape, 0);
}

// The position is looked up while the shape is still linked, because the weight at that index must
// go with it. With weights 30, 60 and 100, detaching target 1 leaves 30 and 100 for the two that
// remain. A shape that is not a target changes nothing.
FbxShape* FbxBlendShapeChannel::DetachTargetShape(FbxShape* shape) {
    const int position = TargetShapeIndex(shape);
    if (position < 0) return nullptr;
    (void)fullWeights_.RemoveAt(position);
    return RootProperty().UnlinkSourceObject(shape) ? shape : nullptr;
}

int FbxBlendShapeChannel::TargetShapeCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxShape::StaticClassId());
}

FbxShape* FbxBlendShapeChannel::TargetShape(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxShape*>(
        RootProperty().SourceObjectOfClassAt(FbxShape::StaticClassId(), index));
}

// The result also indexes the full weights. It is -1 for null and for a shape that is not a
// target.
int FbxBlendShapeChannel::TargetShapeIndex(const FbxShape* shape) const {
    if (shape == nullptr) return -1;
    for (int i = TargetShapeCount() - 1; i >= 0; --i) {
        if (TargetShape(i) == shape) return i;
    }
    return -1;
}

// Points into the channel's own array, so attaching, detaching, resizing or resetting can make the
// pointer stale.
double* FbxBlendShapeChannel::FullWeights() noexcept {
    return fullWeights_.IsEmpty() ? nullptr : fullWeights_.Data();
}

const double* FbxBlendShapeChannel::FullWeights() const noexcept {
    return fullWeights_.IsEmpty() ? nullptr : fullWeights_.Data();
}

// Changes the weights alone; a size other than TargetShapeCount breaks the match between weights
// and targets.
bool FbxBlendShapeChannel::ResizeFullWeights(int n) { return fullWeights_.Resize(n); }

FbxBlendShape* FbxBlendShapeChannel::BlendShape() const {
    return dynamic_cast<FbxBlendShape*>(FbxOwnerOf(*this, FbxBlendShape::StaticClassId()));
}

bool FbxBlendShapeChannel::AttachToBlendShape(FbxBlendShape* blendShape) {
    return FbxMoveToOwner(*this, FbxBlendShape::StaticClassId(), blendShape);
}

// CopyFromPeer and Duplicate call this before filling a channel, since AttachTargetShape appends
// and leftover weights would shift against the targets. The shapes are unlinked directly because
// DetachTargetShape would also remove weights, which are already released here.
void FbxBlendShapeChannel::ResetData() {
    (void)deformPercent_.SetDouble(0.0);
    fullWeights_.Release();
    // The source list closes up behind each removal: always take the last.
    for (int i = TargetShapeCount() - 1; i >= 0; --i) {
        (void)RootProperty().UnlinkSourceObject(TargetShape(i));
    }
}

}  // namespace rezida
