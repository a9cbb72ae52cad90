// The channel tree itself: construction, children, the bound curve, names,
// links to the next layer, the time warp and other trees, modes and flags,
// searches and change notifications.
#include "animation/channels/curve_channel.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "animation/channels/channel_type.h"
#include "foundation/memory/memory_hooks.h"

namespace rezida {
namespace {

using Type = KFCurveChannelType;

// Value types are compared by address throughout this file: two channels have the same type only
// when both point at the same KFCurveChannelType object.
const Type* Fixed(Type::Fixed index) { return Type::FixedType(index); }

bool IsOneOf(const Type* type, std::initializer_list<Type::Fixed> indices) {
    for (const Type::Fixed index : indices) {
        if (type == Fixed(index)) return true;
    }
    return false;
}

// "T", "R" and "S" stand for the children of the local transform types.
bool MatchesName(const KFCurveChannel& child, const char* text) {
    // An exact name wins before the letters are looked at, so a child really named "T" matches "T"
    // whatever its type. Otherwise a letter matches by type alone, and the child's own name plays
    // no part.
    if (std::strcmp(child.Name(), text) == 0) return true;
    const Type* type = child.Type();
    if (std::strcmp(text, "T") == 0) return type == Fixed(Type::kLclTranslationType);
    if (std::strcmp(text, "R") == 0) return type == Fixed(Type::kLclRotationType);
    if (std::strcmp(text, "S") == 0) return type == Fixed(Type::kLclScalingType);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

KFCurveChannel::KFCurveChannel(const char* name, const char* userName,
                               const KFCurveChannelType* type, int layerType, int layerId)
    : baseLayer_(this), layerId_(layerId) {
    // When this allocation fails the channel still exists: Name and UserName then give "" and Type
    // gives null, so code reading names_ directly has to test it for null.
    names_ = FbxNew<KFCurveChannelName>();
    if (names_ != nullptr) {
        (void)names_->name.AssignText(name);
        (void)names_->userName.AssignText(userName);
        names_->type = type;
        names_->holders = 1;
    }
    // No child exists yet, so SetLayerType only stores the type here. A channel constructed as a
    // quaternion gets no W child; its children come from whoever builds the tree.
    SetLayerType(layerType);
}

// The layer ID, flags and lock count are not taken over but start at their defaults, and the copy
// is its own base layer. source_ is a plain pointer without a hold; ShareNames compares it to see
// that the name record is already shared.
KFCurveChannel::KFCurveChannel(const KFCurveChannel& source)
    : quaternionMode_(source.quaternionMode_),
      names_(source.names_),
      baseLayer_(this),
      source_(&source),
      layerType_(source.layerType_),
      rotationOrder_(source.rotationOrder_),
      pendingState_(source.pendingState_),
      cacheState_(source.cacheState_),
      cachedCount_(source.cachedCount_),
      cachedTime_(source.cachedTime_) {
    // The record is now held by one more channel. Without this count the first of the two to be
    // destroyed would free the names under the other, in ReleaseNames.
    if (names_ != nullptr) ++names_->holders;
    std::memcpy(cachedValues_, source.cachedValues_, sizeof cachedValues_);
}

KFCurveChannel::~KFCurveChannel() {
    // Warps that warp each other release each other while they go: one
    // being destroyed must not be destroyed again through its holders.
    holders_ = kDestroying;
    // Sent first, while the curve, children and links are still in place for an immediate listener
    // to look at. Once listeners_ is null, any further NotifyChange on this node during the
    // teardown returns at once.
    NotifyChange(kChangeDestroyed);
    FbxDelete(listeners_);
    listeners_ = nullptr;
    // Shared children outlive this node: they must not point back at it.
    if (ChildrenShared()) {
        for (KFCurveChannel* child : children_) {
            if (child != nullptr && child->parent_ == this) child->parent_ = nullptr;
        }
    }
    Clear();
    // A node destroyed directly may still stand in its parent's list and takes itself out, so that
    // the parent keeps no dangling pointer. When RemoveChild or DeleteChild destroys an unshared
    // child, parent_ is already null and this step is skipped.
    if (parent_ != nullptr) {
        const int index = parent_->ChildIndex(this);
        if (index >= 0) parent_->children_.RemoveAt(index);
    }
    ReleaseNames();
    children_.Release();
}

KFCurveChannel* KFCurveChannel::Create(const char* name, const KFCurveChannelType* type,
                                       int layerType, int layerId) {
    // A time warp's user name stays empty: files write it only when it
    // differs from the name.
    const char* userName = type == Fixed(Type::kTimeWarpType) ? "" : name;
    return FbxNew<KFCurveChannel>(name, userName, type, layerType, layerId);
}

KFCurveChannel* KFCurveChannel::CreateByTypeName(const char* name, const char* userName,
                                                 const char* typeName, int layerType, int layerId) {
    return FbxNew<KFCurveChannel>(name, userName, Type::Find(typeName), layerType, layerId);
}

KFCurveChannel* KFCurveChannel::CreateForType(const KFCurveChannelType* type, const char* name) {
    // Translation is the fallback for every type not listed below, a null type included.
    int layerType = kTranslation;
    if (IsOneOf(type, {Type::kRotationType, Type::kLclRotationType, Type::kMatrixRotationType})) {
        layerType = kRotation;
    } else if (IsOneOf(type, {Type::kScalingType, Type::kLclScalingType, Type::kMatrixScalingType,
                              Type::kScalingUVType})) {
        layerType = kScaling;
    }
    KFCurveChannel* node = Create(name, type, layerType, 0);
    if (node == nullptr || type == nullptr || type->ComponentCount() <= 1) return node;
    for (int i = 0; i < type->ComponentCount(); ++i) {
        // Builds a one-letter string from the component's position: a type with four components
        // gets children "X", "Y", "Z" and " ".
        const char letter[2] = {i < 3 ? "XYZ"[i] : ' ', '\0'};
        KFCurveChannel* child = FbxNew<KFCurveChannel>(letter, letter, nullptr, kGeneric, 0);
        // AddChild takes ownership only when it succeeds. On -1 the child still belongs to this
        // function and has to be freed here.
        if (child != nullptr && node->AddChild(child) < 0) Destroy(child);
    }
    return node;
}

KFCurveChannel* KFCurveChannel::Duplicate(const KFCurveChannel& node) {
    return FbxNew<KFCurveChannel>(node);
}

// Destroys the node whatever its holder count says. Where other channels may hold the node, as
// with time warps, Release is the way to let go of it.
void KFCurveChannel::Destroy(KFCurveChannel* node) { FbxDelete(node); }

void KFCurveChannel::Release(KFCurveChannel* node) {
    // A new node starts with 0 holders, so releasing one that nobody held gives -1 and destroys
    // it; that is how Clear disposes of a next layer, which SetNextLayer links without a hold. A
    // node being destroyed stands at 0x40000000, so when two warps hold each other the release
    // coming back leaves 0x3FFFFFFF and does not destroy it twice.
    if (node != nullptr && --node->holders_ <= 0) Destroy(node);
}

KFCurveChannel* KFCurveChannel::Clone(const KFCurveChannel& node, bool copyConstruct,
                                      bool copyCurves, bool newCurves, int layerId) {
    KFCurveChannel* copy = nullptr;
    if (copyConstruct) {
        copy = Duplicate(node);
        if (copy == nullptr) return nullptr;
    } else {
        const int id = layerId == -1 ? node.layerId_ : layerId;
        copy =
            FbxNew<KFCurveChannel>(node.Name(), node.UserName(), node.Type(), node.layerType_, id);
        if (copy == nullptr) return nullptr;
        // Copied straight into the field instead of through Lock, which would also lock children.
        // Each cloned child brings over its own count.
        copy->lockCount_ = node.lockCount_;
        copy->SetQuaternionMode(node.quaternionMode_);
        copy->SetRotationOrder(node.rotationOrder_);
        copy->ChangeFlag(kTagged, node.Tagged());
        // Has to come after the two setters above. SetQuaternionMode resets and notifies
        // baseLayer_, and SetRotationOrder walks the chain from it, so with the source's head
        // already in place they would change the source's chain instead of the lone copy. A copy
        // with ID 0 stays its own head.
        if (id != 0) copy->baseLayer_ = node.baseLayer_;
    }
    if (node.curve_ != nullptr && (copyCurves || newCurves)) {
        KFCurve* curve = KFCurve::Create();
        // When both curve flags are set, copying wins; newCurves alone leaves the fresh curve
        // empty.
        if (curve != nullptr && copyCurves) curve->CopyFrom(*node.curve_, true);
        if (curve != nullptr) copy->ReplaceCurve(curve);
    }
    for (const KFCurveChannel* child : node.children_) {
        KFCurveChannel* childCopy = Clone(*child, copyConstruct, copyCurves, newCurves, layerId);
        // A child that cannot be cloned or added is left out and the rest of the tree is still
        // built, so the result may have fewer children than the source.
        if (childCopy != nullptr && copy->AddChild(childCopy) < 0) Destroy(childCopy);
    }
    return copy;
}

KFCurveChannel* KFCurveChannel::CloneWithCurves(const KFCurveChannel& node, bool copyConstruct) {
    return Clone(node, copyConstruct, true, false, -1);
}

// ---------------------------------------------------------------------------
// Children

void KFCurveChannel::Clear() {
    // Goes from the last child to the first, so that removing one does not shift those still to be
    // visited.
    for (int i = children_.Count() - 1; i >= 0; --i) {
        if (ChildrenShared()) {
            DetachChild(i);
        } else {
            RemoveChild(i);
        }
    }
    children_.Release();
    if (curve_ != nullptr) {
        KFCurve::Delete(curve_);
        curve_ = nullptr;
    }
    if (nextLayer_ != nullptr) {
        // The link is cleared before the release, so nothing that runs during the destruction can
        // reach the dying node through this one. The next layer's own Clear releases the layer
        // after it, which takes down the rest of the chain.
        KFCurveChannel* next = nextLayer_;
        nextLayer_ = nullptr;
        Release(next);
    }
    // The former head may not outlive this node's place in its chain, so the node becomes its own
    // base layer. baseLayer_ is used without a null test elsewhere and must point at a node.
    baseLayer_ = this;
    if (timeWarp_ != nullptr) {
        KFCurveChannel* warp = timeWarp_;
        timeWarp_ = nullptr;
        Release(warp);
    }
}

// Returns the new child's index, or -1 with the child still owned by the caller. The list is not
// checked for duplicates: the child must not already belong to a list whose owner will destroy it.
int KFCurveChannel::AddChild(KFCurveChannel* child) {
    if (child == nullptr || !children_.Append(child)) return -1;
    if (!ChildrenShared()) child->SetParent(this);
    return children_.Count() - 1;
}

int KFCurveChannel::InsertChildSorted(KFCurveChannel* child) {
    if (child == nullptr) return -1;
    // Relies on the list already being in strcmp order. Among equal names the new child goes
    // first: a "B" inserted into A, B, C lands at position 1, before the old "B". With no such
    // name the position stays at the end.
    int position = children_.Count();
    for (int i = 0; i < children_.Count(); ++i) {
        if (std::strcmp(children_[i]->Name(), child->Name()) >= 0) {
            position = i;
            break;
        }
    }
    return children_.InsertAt(position, child);
}

// Only unlinks: the child lives on and the caller becomes responsible for it. The parent pointer
// is cleared first because the index no longer names this child once the entry is gone. Shared
// children keep the parent they have.
void KFCurveChannel::DetachChild(int index) {
    if (index < 0 || index >= children_.Count()) return;
    if (!ChildrenShared()) children_[index]->SetParent(nullptr);
    children_.RemoveAt(index);
}

void KFCurveChannel::RemoveChild(int index) {
    KFCurveChannel* child = Child(index);
    if (child == nullptr) return;
    // Detaching before destroying matters: the list no longer holds the child when its destructor
    // runs.
    DetachChild(index);
    Destroy(child);
}

// Works by pointer and destroys the node even when it is not found in the list, so pass only a
// child of this node.
void KFCurveChannel::DeleteChild(KFCurveChannel* child) {
    if (child == nullptr) return;
    if (!ChildrenShared()) child->SetParent(nullptr);
    const int index = ChildIndex(child);
    if (index >= 0) children_.RemoveAt(index);
    Destroy(child);
}

KFCurveChannel* KFCurveChannel::Child(int index) const {
    return index >= 0 && index < children_.Count() ? children_[index] : nullptr;
}

// The node itself does not count as its own descendant. Nodes are compared by address, and next
// layers are not searched.
bool KFCurveChannel::IsDescendant(const KFCurveChannel* node, bool recursive) const {
    for (const KFCurveChannel* child : children_) {
        if (child == node) return true;
        if (recursive && child->IsDescendant(node, true)) return true;
    }
    return false;
}

// Looks at direct children only, unlike FindByType. A null type finds the first child without a
// type.
KFCurveChannel* KFCurveChannel::ChildByType(const KFCurveChannelType* type) const {
    for (KFCurveChannel* child : children_) {
        if (child->Type() == type) return child;
    }
    return nullptr;
}

int KFCurveChannel::ChildIndex(const KFCurveChannel* child) const {
    for (int i = 0; i < children_.Count(); ++i) {
        if (children_[i] == child) return i;
    }
    return -1;
}

int KFCurveChannel::ChildIndexByName(const char* name) const {
    if (name == nullptr) return -1;
    for (int i = 0; i < children_.Count(); ++i) {
        if (std::strcmp(children_[i]->Name(), name) == 0) return i;
    }
    return -1;
}

KFCurveChannel* KFCurveChannel::ChildOrCreate(const char* name, bool withCurve) {
    // A missing name gives index -1, which Child turns into null, so no separate test is needed.
    KFCurveChannel* child = Child(ChildIndexByName(name));
    if (child == nullptr) {
        child = FbxNew<KFCurveChannel>(name, name, nullptr, kGeneric, 0);
        if (child == nullptr) return nullptr;
        if (AddChild(child) < 0) {
            Destroy(child);
            return nullptr;
        }
    }
    // Also applies to a child that was already there without a curve. If the curve cannot be made,
    // the child is returned without one.
    if (withCurve && child->curve_ == nullptr) {
        KFCurve* curve = KFCurve::Create();
        if (curve != nullptr) (void)child->SetCurve(curve, false);
    }
    return child;
}

// ---------------------------------------------------------------------------
// Curve

KFCurve* KFCurveChannel::SetCurve(KFCurve* curve, bool destroyOld) {
    // Must come before the deletion below: rebinding the same curve with destroyOld set would
    // otherwise free it and then keep the dangling pointer.
    if (curve == curve_) return nullptr;
    KFCurve* previous = curve_;
    if (destroyOld && previous != nullptr) {
        KFCurve::Delete(previous);
        previous = nullptr;
    }
    curve_ = curve;
    // Sent once the new curve is in place, so an immediate listener reading Curve() sees the new
    // one.
    NotifyChange(kChangeCurve);
    return previous;
}

void KFCurveChannel::ReplaceCurve(KFCurve* curve) { (void)SetCurve(curve, true); }

void KFCurveChannel::EnsureCurves() {
    // Only leaves receive curves. A node with children passes the request down and its own curve
    // stays as it is, even when null; AllLeavesHaveCurves judges by the same rule.
    if (children_.Count() == 0) {
        if (curve_ == nullptr) {
            KFCurve* curve = KFCurve::Create();
            if (curve != nullptr) (void)SetCurve(curve, false);
        }
        return;
    }
    for (KFCurveChannel* child : children_) child->EnsureCurves();
}

bool KFCurveChannel::AllLeavesHaveCurves() const {
    if (children_.Count() == 0) return curve_ != nullptr;
    for (const KFCurveChannel* child : children_) {
        if (!child->AllLeavesHaveCurves()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Names and types

const char* KFCurveChannel::Name() const { return names_ != nullptr ? names_->name.Text() : ""; }

const char* KFCurveChannel::UserName() const {
    return names_ != nullptr ? names_->userName.Text() : "";
}

void KFCurveChannel::SetUserName(const char* text) {
    if (names_ != nullptr) (void)names_->userName.AssignText(text);
}

const KFCurveChannelType* KFCurveChannel::Type() const {
    return names_ != nullptr ? names_->type : nullptr;
}

const char* KFCurveChannel::TypeName() const {
    const KFCurveChannelType* type = Type();
    return type != nullptr ? type->Name() : "";
}

void KFCurveChannel::ReleaseNames() {
    // The last holder frees the record; the others just drop their pointer.
    if (names_ != nullptr && --names_->holders <= 0) FbxDelete(names_);
    names_ = nullptr;
}

void KFCurveChannel::SetNameRecord(KFCurveChannelName* record) {
    // Without this test a sole holder given its own record would free it in ReleaseNames and then
    // take it back.
    if (record == names_) return;
    ReleaseNames();
    names_ = record;
    if (names_ != nullptr) ++names_->holders;
}

void KFCurveChannel::ShareNames(KFCurveChannel& other) {
    // A node copied from the other, or joined to it by an earlier call, is taken to share its
    // record already and is skipped. Its children are still visited.
    if (source_ != &other) {
        SetNameRecord(other.names_);
        source_ = &other;
    }
    // Children are paired by position, not by name: with 3 children here and 4 there, the first
    // three pairs are joined and the fourth is left alone.
    const int count = std::min(children_.Count(), other.children_.Count());
    for (int i = 0; i < count; ++i) children_[i]->ShareNames(*other.children_[i]);
}

// ---------------------------------------------------------------------------
// Links

void KFCurveChannel::SetTimeWarp(KFCurveChannel* channel) {
    if (channel == timeWarp_) return;
    KFCurveChannel* previous = timeWarp_;
    timeWarp_ = channel;
    // The new warp is held before the old one is let go. If the old warp is itself warped by the
    // new one, destroying it releases the new one too, and this hold keeps the new one alive.
    if (channel != nullptr) ++channel->holders_;
    if (previous != nullptr && --previous->holders_ < 1) Destroy(previous);
    NotifyChange(kChangeTimeWarp);
}

void KFCurveChannel::SetNextLayer(KFCurveChannel* channel, bool destroyOld) {
    // A node that is its own next layer would never end a walk.
    if (channel == nextLayer_ || channel == this) return;
    KFCurveChannel* previous = nextLayer_;
    nextLayer_ = channel;
    // Destroying the old next layer also releases everything chained behind it. To cut one node
    // out of a chain, first unlink it from its successor, or the channel just linked here goes
    // with it. Without destroyOld the old node is merely unlinked, so the caller needs its own
    // pointer to it.
    if (destroyOld) Destroy(previous);
    // Changes to the chain are reported on its head, not on the node whose link changed.
    baseLayer_->NotifyChange(kChangeLayers);
}

void KFCurveChannel::SetReference(KFCurveChannel* other, bool recursive) {
    reference_ = other == this ? nullptr : other;
    if (!recursive || other == nullptr) return;
    // Children are paired by position up to the shorter list, as in ShareNames.
    const int count = std::min(children_.Count(), other->children_.Count());
    for (int i = 0; i < count; ++i) children_[i]->SetReference(other->children_[i], true);
}

KFCurveChannel* KFCurveChannel::ReferenceRoot() {
    // References may form a loop: the walk stops where it would come round.
    KFCurveChannel* slow = this;
    // One pointer takes two steps for each step of the other, so in a loop they must meet. For A
    // to B to C the result is C, the node without a reference. In a loop the result is some node
    // on it and depends on the start: with A and B referring to each other, each gives itself.
    KFCurveChannel* fast = this;
    while (fast->reference_ != nullptr) {
        fast = fast->reference_;
        if (fast->reference_ == nullptr) break;
        fast = fast->reference_;
        slow = slow->reference_;
        if (slow == fast) return fast;
    }
    return fast;
}

// ---------------------------------------------------------------------------
// Layer type, modes and flags

void KFCurveChannel::SetLayerType(int type, KFCurveChannel* baseForW) {
    if (type == layerType_) return;
    const int count = children_.Count();
    // Children are adjusted in just two cases: a W is added when three children become a
    // quaternion, and the fourth is dropped when a quaternion becomes a rotation. Any other count,
    // such as 0 while a tree is being built, is left as it is and only the type is stored.
    int expected = count;
    if (type == kRotation) expected = 3;
    if (type == kQuaternion) expected = 4;
    if (expected != count) {
        if (count == 3 && type == kQuaternion) {
            KFCurveChannel* w = Create("W", Fixed(Type::kNumberType), kGeneric, layerId_);
            if (w != nullptr) {
                KFCurve* curve = KFCurve::Create();
                if (curve != nullptr) (void)w->SetCurve(curve, false);
                if (baseForW != nullptr) w->baseLayer_ = baseForW;
                if (AddChild(w) < 0) Destroy(w);
            }
        } else if (count == 4 && layerType_ == kQuaternion && type == kRotation) {
            // Destroys the W child together with its curve; its keys are not folded into X, Y and
            // Z.
            RemoveChild(3);
        }
    }
    layerType_ = type;
}

void KFCurveChannel::SetQuaternionMode(int mode) {
    // Starts at this node, so layers before it keep their mode; call it on the head to change the
    // whole chain.
    for (KFCurveChannel* node = this; node != nullptr; node = node->nextLayer_) {
        node->quaternionMode_ = static_cast<std::uint16_t>(mode);
    }
    // Values cached under the old mode would otherwise still be handed out for the same time.
    baseLayer_->ResetCache(0, true);
    baseLayer_->NotifyChange(kChangeLayers);
}

void KFCurveChannel::SetRotationOrder(int order) {
    // Set separately because the walk from the base layer may miss this node, for instance one
    // whose base layer is set before it is linked into the chain.
    rotationOrder_ = order;
    for (KFCurveChannel* node = baseLayer_; node != nullptr; node = node->nextLayer_) {
        node->rotationOrder_ = order;
    }
}

void KFCurveChannel::SetTagged(bool on, bool recursive, bool withLayers, int childIndex) {
    // The child index is passed on unchanged, so index 1 with layers tags child 1 of this node and
    // child 1 of each later layer.
    if (withLayers && nextLayer_ != nullptr) {
        nextLayer_->SetTagged(on, recursive, withLayers, childIndex);
    }
    if (childIndex == -1) {
        ChangeFlag(kTagged, on);
        if (recursive) {
            for (KFCurveChannel* child : children_) child->SetTagged(on, recursive, withLayers, -1);
        }
    } else if (KFCurveChannel* child = Child(childIndex)) {
        // -1 makes the call apply to the child itself. An index out of range changes nothing on
        // this node.
        child->SetTagged(on, recursive, withLayers, -1);
    }
    NotifyChange(kChangeTagged);
}

void KFCurveChannel::SetLayersEnabled(bool on) {
    ChangeFlag(kLayersEnabled, on);
    for (KFCurveChannel* child : children_) child->SetLayersEnabled(on);
}

void KFCurveChannel::Lock() { LockBy(1); }

void KFCurveChannel::Unlock() { LockBy(-1); }

// Locks are counted, so two Lock calls need two Unlock calls. Keep the tree and chain the same
// between a pair: a node added in between would go from 0 to -1, and IsLocked treats any count but
// 0 as locked.
void KFCurveChannel::LockBy(int delta) {
    lockCount_ += delta;
    for (KFCurveChannel* child : children_) child->LockBy(delta);
    if (nextLayer_ != nullptr) nextLayer_->LockBy(delta);
}

// ---------------------------------------------------------------------------
// Searches

KFCurveChannel* KFCurveChannel::FindByName(const char* text) const {
    if (text == nullptr) return nullptr;
    // Each child is tested before its own descendants, and those before the next sibling. With
    // children A and X, where A also has a child X, the X under A is found first. The starting
    // node is never tested.
    for (KFCurveChannel* child : children_) {
        if (MatchesName(*child, text)) return child;
        if (KFCurveChannel* found = child->FindByName(text)) return found;
    }
    return nullptr;
}

KFCurveChannel* KFCurveChannel::FindByType(const KFCurveChannelType* type) const {
    for (KFCurveChannel* child : children_) {
        if (child->Type() == type) return child;
        if (KFCurveChannel* found = child->FindByType(type)) return found;
    }
    return nullptr;
}

bool KFCurveChannel::TransformCurves(KFCurve* translation[3], KFCurve* rotation[3],
                                     KFCurve* scaling[3]) const {
    struct Part {
        const char* shortName;
        Type::Fixed type;
        KFCurve** curves;
    };
    const Part parts[3] = {{"T", Type::kLclTranslationType, translation},
                           {"R", Type::kLclRotationType, rotation},
                           {"S", Type::kLclScalingType, scaling}};
    bool complete = true;
    for (const Part& part : parts) {
        const KFCurveChannel* sub = FindByName(part.shortName);
        if (sub == nullptr) sub = FindByType(Fixed(part.type));
        for (int axis = 0; axis < 3; ++axis) {
            const char name[2] = {"XYZ"[axis], '\0'};
            const KFCurveChannel* component = sub != nullptr ? sub->FindByName(name) : nullptr;
            // Every slot is written, with null where the channel or its curve is missing, so the
            // caller need not clear the arrays. Without a scaling channel the three scaling slots
            // are null and the result is false, while the other six are still filled. The curves
            // stay owned by their channels.
            part.curves[axis] = component != nullptr ? component->curve_ : nullptr;
            if (part.curves[axis] == nullptr) complete = false;
        }
    }
    return complete;
}

// ---------------------------------------------------------------------------
// Notifications

bool KFCurveChannel::AddListener(KFCurveChannelListener function, void* user) {
    if (listeners_ == nullptr) {
        listeners_ = FbxNew<KFCurveChannelListeners>();
        if (listeners_ == nullptr) return false;
    }
    if (!listeners_->functions.Append(function)) return false;
    if (!listeners_->users.Append(user)) {
        // functions[i] and users[i] belong together, so a half-made entry is taken back to keep
        // both lists the same length.
        listeners_->functions.RemoveLast();
        return false;
    }
    return true;
}

void KFCurveChannel::RemoveListener(KFCurveChannelListener function, void* user) {
    if (listeners_ == nullptr) return;
    for (int i = listeners_->functions.Count() - 1; i >= 0; --i) {
        if (listeners_->functions[i] == function && listeners_->users[i] == user) {
            // Takes out one registration, the latest match; a pair added twice has to be removed
            // twice. The record itself stays even if this was its last listener, because
            // CallListeners may be walking it at this moment.
            listeners_->functions.RemoveAt(i);
            listeners_->users.RemoveAt(i);
            return;
        }
    }
    if (listeners_->functions.Count() == 0) {
        FbxDelete(listeners_);
        listeners_ = nullptr;
    }
}

void KFCurveChannel::CallListeners(bool fromLast) {
    KFCurveChannelListeners* record = listeners_;
    // Fixed before the first call, so listeners that add others cannot prolong the pass.
    const int count = record->functions.Count();
    for (int n = 0; n < count; ++n) {
        // A listener may remove listeners: re-read the live count each time.
        const int i = fromLast ? count - 1 - n : n;
        // Skips instead of stopping, because on a walk from the last entry the lower indices can
        // still be valid after a removal.
        if (i >= record->functions.Count() || i >= record->users.Count()) continue;
        record->functions[i](this, record, record->users[i]);
    }
    // Cleared after the pass, since listeners read the pending bits from the record handed to
    // them.
    record->ClearPending();
}

void KFCurveChannel::NotifyChange(std::uint32_t bits) {
    // Without a listener record nothing is kept, not even in notifyCount_.
    if (listeners_ == nullptr) return;
    // While notification is deferred, changes merge: two curve changes (0x4) and one layer change
    // (0x10) leave bits 0x14 with a count of 3.
    listeners_->pendingBits |= bits;
    ++listeners_->pendingCount;
    ++notifyCount_;
    if (listeners_->immediate) CallListeners(true);
}

bool KFCurveChannel::ImmediateNotify() const {
    // With no record the answer is true, which matches how a new record starts.
    return listeners_ == nullptr || listeners_->immediate;
}

void KFCurveChannel::SetImmediateNotify(bool on) {
    // Has no effect before the first AddListener, since there is no record to hold the setting.
    if (listeners_ == nullptr || listeners_->immediate == on) return;
    // Waiting changes go out as one merged call per listener, in the order of registration. The
    // flag is switched only afterwards, so a change made by a listener during this pass does not
    // start a nested one.
    if (on && listeners_->pendingCount > 0) CallListeners(false);
    listeners_->immediate = on;
}

void KFCurveChannel::DiscardPendingChanges() {
    if (listeners_ != nullptr) listeners_->ClearPending();
}

}  // namespace rezida
