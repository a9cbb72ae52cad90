/*
 * Gives an animated property one channel per component, links curves to those channels and
 * evaluates them at a time. Evaluation reads the first curve of each channel, or the channel's own
 * value when there is none. With a quaternion mode set, the values come first from a
 * KFCurveChannel tree that mirrors the channels. That mirror borrows the key curves of connected
 * animation curves, so it has to let go of them before they are disconnected or the mirror is
 * destroyed. It is rebuilt when an evaluation finds it missing or with the wrong number of
 * channels.
 */
#include "animation/eval/anim_curve_node.h"

#include <algorithm>
#include <cstring>

#include "animation/channels/channel_type.h"
#include "animation/channels/curve_channel.h"
#include "animation/channels/value_scratch.h"
#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/containers/ordered_map.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/properties/link_point.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "scene/evaluation/anim_evaluator.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr const char* kVectorChannels[] = {"X", "Y", "Z", "W"};
// Indexed by component, row by row: component 6 is row 1, column 2, and component 13 is channel D,
// row 3, column 1.
constexpr const char* kMatrixChannels[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                           "8", "9", "A", "B", "C", "D", "E", "F"};
constexpr int kMatrixComponents = 16;

// The channel's value read as a float; the default for a missing channel.
float ValueOrDefault(const FbxPropertyRef& channel, float defaultValue) {
    float value = defaultValue;
    if (channel.IsUsable() && !channel.ReadValue(&value, FbxValueKind::kFloat)) {
        // Puts the default back after a failed read, whatever the read left in value.
        value = defaultValue;
    }
    return value;
}

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

FbxObjectCriterion CurveCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxAnimCurve::StaticClassId());
}

FbxObjectCriterion CurveNodeCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxAnimCurveNode::StaticClassId());
}

// The node and the curve nodes below it, each once, a node before its
// sub-nodes and sub-nodes in connection order, until `stop` answers true for
// one: that node is the answer (null when none). Links between curve nodes
// come from files and may loop back or join, so the walk keeps its own stack
// and a set of the nodes seen; a node that cannot be noted is passed over,
// so that the walk ends even without memory.
template <typename Stop>
FbxAnimCurveNode* WalkSubNodes(FbxAnimCurveNode* root, Stop stop) {
    FbxDynArray<FbxAnimCurveNode*> pending;
    FbxOrderedMap<const FbxAnimCurveNode*, void> seen;
    if (root == nullptr || !pending.Append(root)) return nullptr;
    while (!pending.IsEmpty()) {
        FbxAnimCurveNode* node = pending.Last();
        pending.RemoveLast();
        // Nodes are marked when taken off the stack and not when pushed. A node reached over two
        // links can therefore wait there twice, but the second time the insertion reports it as
        // known and it is skipped.
        const auto mark = seen.FindOrInsert(node);
        if (mark.node == nullptr || !mark.inserted) continue;
        if (stop(static_cast<const FbxAnimCurveNode&>(*node))) return node;
        // Pushed from last to first, so that the first sub-node is on top of the stack and visited
        // next.
        for (int i = node->SubNodeCount() - 1; i >= 0; --i) {
            FbxAnimCurveNode* sub = node->SubNodeAt(i);
            if (sub != nullptr) (void)pending.Append(sub);
        }
    }
    return nullptr;
}

// The property's components as doubles: the number of channels of a node
// shaped for it, 1 for a value that is not a vector or matrix.
int Components(const FbxPropertyRef& property, double out[kMatrixComponents]) {
    // For a single value `out` is not written; the caller copies the property's value directly in
    // that case.
    switch (property.ValueKind()) {
        case FbxValueKind::kVector2: {
            const FbxVec2 value = property.GetVec2();
            for (int i = 0; i < 2; ++i) out[i] = value[i];
            return 2;
        }
        case FbxValueKind::kVector: {
            const FbxVec3 value = property.GetVec3();
            for (int i = 0; i < 3; ++i) out[i] = value[i];
            return 3;
        }
        case FbxValueKind::kVector4: {
            const FbxVec4 value = property.GetVec4();
            for (int i = 0; i < 4; ++i) out[i] = value[i];
            return 4;
        }
        case FbxValueKind::kMatrix: {
            const FbxAffine4 value = property.GetMatrix();
            for (int i = 0; i < kMatrixComponents; ++i) out[i] = value.RowAt(i / 4)[i % 4];
            return kMatrixComponents;
        }
        default:
            return 1;
    }
}

}  // namespace

FbxClassInfo* FbxAnimCurveNode::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimCurveNode);
}

FbxClassInfo* FbxAnimCurveNode::ClassIdOf() const { return StaticClassId(); }

FbxAnimCurveNode* FbxAnimCurveNode::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimCurveNode>(manager, name);
}

FbxAnimCurveNode* FbxAnimCurveNode::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimCurveNode>(container, name);
}

// Shapes a new node in the scene after the property: its kind is taken from the value type or the
// shortened name, its channels from the number of components, and each channel starts with the
// property's current value.
FbxAnimCurveNode* FbxAnimCurveNode::CreateTypedNode(const FbxPropertyRef& property,
                                                    FbxObject* scene) {
    if (scene == nullptr || !property.IsUsable()) return nullptr;
    // The short name given here, such as T for Lcl Translation, is what the name tests below
    // compare, so a transform property is recognised even if its value type has another name.
    FbxAnimCurveNode* node = CreateIn(scene, ShortTransformName(property.NameText()));
    if (node == nullptr) return nullptr;

    const char* typeName = property.ValueTypeOf().NameText();
    const char* shortName = node->NameText();
    if (SameText(typeName, "Lcl Translation") || SameText(shortName, "T")) {
        node->channelKind_ = kTranslation;
    } else if (SameText(typeName, "Lcl Rotation") || SameText(shortName, "R")) {
        node->channelKind_ = kRotation;
    } else if (SameText(typeName, "Lcl Quaternion")) {
        node->channelKind_ = kQuaternionRotation;
    } else if (SameText(typeName, "Lcl Scaling") || SameText(shortName, "S")) {
        node->channelKind_ = kScaling;
    }

    double values[kMatrixComponents] = {};
    const int count = Components(property, values);
    node->componentCount_ = static_cast<std::uint8_t>(count);
    // A single value keeps the property's own name and type on its one channel, so its value can
    // be copied without conversion.
    if (count == 1) {
        const FbxPropertyRef channel =
            node->channels.CreateChild(property.NameText(), property.ValueTypeOf(), "");
        if (channel.IsUsable()) {
            (void)channel.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
            (void)channel.CopyValueFrom(property);
        }
        return node;
    }
    const FbxValueType number = FbxValueTypeRegistry::ByName("Number");
    // A three-component vector gets channels X, Y and Z, and a matrix gets 0 to F. A channel that
    // cannot be created is skipped, while componentCount_ keeps the full number.
    for (int i = 0; i < count; ++i) {
        const char* name = count == kMatrixComponents ? kMatrixChannels[i] : kVectorChannels[i];
        const FbxPropertyRef channel = node->channels.CreateChild(name, number, "");
        if (!channel.IsUsable()) continue;
        (void)channel.ChangeFlag(FbxPropertyFlags::kAnimatable, true);
        (void)channel.WriteValue(&values[i], FbxValueKind::kNumber, false);
    }
    return node;
}

FbxObject& FbxAnimCurveNode::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxAnimCurveNode*>(&other);
    // Another class of object, or a peer refused by the check, leaves this node unchanged.
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxObject::CopyFromPeer(other);
    componentCount_ = peer->componentCount_;
    quaternionMode_ = peer->quaternionMode_;
    return *this;
}

bool FbxAnimCurveNode::InitStorage(FbxObject* cloneSource) {
    componentCount_ = 0;
    channelKind_ = kGeneric;
    quaternionMode_ = 0;
    // Key hints and mirror belong to the node's earlier channels, so both go before the base class
    // sets up storage.
    ReleaseLastKeys();
    DropCurveChannel();
    return FbxObject::InitStorage(cloneSource);
}

void FbxAnimCurveNode::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    channels = FbxBuildProperty(*this, "Compound", "d", forceSet, 0, nullptr, 0);
}

void FbxAnimCurveNode::TearDown(bool recursive) {
    ReleaseLastKeys();
    // Done before the base teardown, because releasing the mirror still looks up the channels and
    // their curves to tell borrowed key curves from its own.
    DropCurveChannel();
    FbxObject::TearDown(recursive);
}

// An empty array makes the next Evaluate size the hints again for the channels of that moment.
void FbxAnimCurveNode::ReleaseLastKeys() { (void)lastKeys_.Resize(0); }

bool FbxAnimCurveNode::IsChannel(const FbxPropertyRef& property) const {
    // Only direct children of `channels` count; a property nested deeper is not a channel.
    return property.IsUsable() && property.OwnerObject() == this && property.ParentOf() == channels;
}

bool FbxAnimCurveNode::OnConnectionEvent(const FbxConnectionEvent& event) {
    const bool made = event.code == FbxConnectionEvent::kConnected;
    const bool removed = event.code == FbxConnectionEvent::kDisconnected;
    // The mirror binds the key curves of the channels' first curves: it must
    // let go of them while the curve still stands connected (before it
    // goes), and pick up a new first curve.
    const bool leaving = event.code == FbxConnectionEvent::kBeforeDisconnect;
    // A new curve can become the first of its channel, so the mirror is dropped on a made
    // connection as well. The next evaluation that needs it builds another.
    if ((made || leaving) && curveChannel_ != nullptr && event.destination != nullptr &&
        IsChannel(*event.destination)) {
        DropCurveChannel();
    }
    // When this node itself is linked to or from something, the evaluators holding it may have
    // cached results for the property at the other end. Links to the channels do not take this
    // path, since neither end is then the root property.
    if ((made || removed) && event.source != nullptr && event.destination != nullptr) {
        const FbxPropertyRef root = RootProperty();
        const FbxPropertyRef* other = nullptr;
        if (*event.source == root) other = event.destination;
        if (*event.destination == root) other = event.source;
        // Two places, which is the most HoldersOf is given room to fill.
        FbxAnimEvaluator* holders[2] = {};
        const int count = other != nullptr ? FbxAnimEvaluator::HoldersOf(*this, holders) : 0;
        for (int i = 0; i < count; ++i) holders[i]->ResetCache(*other);
    }
    return FbxObject::OnConnectionEvent(event);
}

// ---- Channels ----

int FbxAnimCurveNode::ChannelCount() const {
    // The count comes from walking the children each time, so the loops in this class take it once
    // before they start.
    int count = 0;
    for (FbxPropertyRef child = channels.FirstChild(); child.IsUsable();
         child = child.NextSibling()) {
        ++count;
    }
    return count;
}

int FbxAnimCurveNode::ChannelIndex(const char* name) const {
    // No name means the first channel. That differs from an unknown name, which gives -1.
    if (IsEmpty(name)) return 0;
    int index = 0;
    for (FbxPropertyRef child = channels.FirstChild(); child.IsUsable();
         child = child.NextSibling(), ++index) {
        if (SameText(child.NameText(), name)) return index;
    }
    return -1;
}

const char* FbxAnimCurveNode::ChannelName(int index) const {
    const FbxPropertyRef channel = ChannelProperty(index);
    return channel.IsUsable() ? channel.NameText() : "";
}

FbxPropertyRef FbxAnimCurveNode::ChannelProperty(int index) const {
    if (index < 0) return FbxPropertyRef::InitInvalid();
    FbxPropertyRef child = channels.FirstChild();
    // Stops at the last child, so an index past the end gives an invalid reference instead of
    // running on.
    for (int i = 0; i < index && child.IsUsable(); ++i) child = child.NextSibling();
    return child.IsUsable() ? child : FbxPropertyRef::InitInvalid();
}

FbxPropertyRef FbxAnimCurveNode::ChannelPropertyByName(const char* name) const {
    // Null selects the first channel, but an empty string selects none. ChannelIndex treats both
    // as the first.
    if (name == nullptr) return ChannelProperty(0);
    if (name[0] == '\0') return FbxPropertyRef::InitInvalid();
    return channels.ChildByName(name, true);
}

float FbxAnimCurveNode::ChannelValue(const char* name, float defaultValue) const {
    return ValueOrDefault(ChannelPropertyByName(name), defaultValue);
}

float FbxAnimCurveNode::ChannelValueAt(int index, float defaultValue) const {
    return ValueOrDefault(ChannelProperty(index), defaultValue);
}

bool FbxAnimCurveNode::SetChannelValueAt(int index, double value) {
    const FbxPropertyRef channel = ChannelProperty(index);
    return channel.IsUsable() && channel.WriteValue(&value, FbxValueKind::kNumber, true);
}

bool FbxAnimCurveNode::TruncateChannels() {
    // Starts at the first channel beyond the component count: with componentCount_ 3 and five
    // channels, those at index 3 and 4 are removed.
    FbxPropertyRef channel = ChannelProperty(componentCount_);
    while (channel.IsUsable()) {
        // Taken before the removal, after which the channel can no longer lead to its sibling.
        const FbxPropertyRef next = channel.NextSibling();
        channel.RemoveTree();
        channel = next;
    }
    return false;
}

// The answer is either a literal or the pointer passed in, so it is valid only as long as the
// caller's text. Null becomes an empty string, which lets callers compare without a test.
const char* FbxAnimCurveNode::ShortTransformName(const char* name) {
    if (name == nullptr) return "";
    if (SameText(name, "Lcl Translation")) return "T";
    if (SameText(name, "Lcl Rotation")) return "R";
    if (SameText(name, "Lcl Scaling")) return "S";
    return name;
}

// Looks at the value type alone; unlike CreateTypedNode it does not consider the short names T, R
// and S.
int FbxAnimCurveNode::ChannelKindFromType(const FbxPropertyRef& property) {
    const char* typeName = property.ValueTypeOf().NameText();
    if (typeName == nullptr) return kGeneric;
    if (SameText(typeName, "Lcl Translation")) return kTranslation;
    if (SameText(typeName, "Lcl Rotation")) return kRotation;
    if (SameText(typeName, "Lcl Quaternion")) return kQuaternionRotation;
    if (SameText(typeName, "Lcl Scaling")) return kScaling;
    return kGeneric;
}

bool FbxAnimCurveNode::QuaternionMode(int mode) {
    // A mode out of range is refused and the current one stays.
    if (mode < 0 || mode > kMaxQuaternionMode) return false;
    quaternionMode_ = static_cast<std::uint16_t>(mode);
    // An existing mirror is told at once, because Evaluate does not rebuild it for a changed mode.
    if (curveChannel_ != nullptr) curveChannel_->SetQuaternionMode(mode);
    return true;
}

void FbxAnimCurveNode::ClearInternalCurveFlag(int index) {
    // Without the mark the mirror treats the curve as borrowed: ReleaseCurveChannel unbinds it
    // instead of letting it go with the mirror. An index out of range is ignored.
    if (index >= 0 && index < internalCurves_.Count()) internalCurves_[index] = 0;
}

// ---- Curves ----

bool FbxAnimCurveNode::ConnectCurve(const FbxPropertyRef& channel, FbxAnimCurve* curve,
                                    bool front) {
    if (!channel.IsUsable() || curve == nullptr) return false;
    if (!front) return channel.LinkSourceObject(curve);
    FbxDynArray<FbxObject*> previous;
    const int count = channel.CountSourceObjects();
    for (int i = 0; i < count; ++i) {
        // Without room to remember them the others stay linked and the new
        // curve only joins behind them.
        if (!previous.Append(channel.SourceObjectAt(i))) return channel.LinkSourceObject(curve);
    }
    // Starts only once all earlier sources are remembered, so none is lost from the channel for
    // lack of memory.
    for (int i = 0; i < previous.Count(); ++i) (void)channel.UnlinkSourceObject(previous[i]);
    const bool linked = channel.LinkSourceObject(curve);
    for (int i = 0; i < previous.Count(); ++i) (void)channel.LinkSourceObject(previous[i]);
    return linked;
}

bool FbxAnimCurveNode::ConnectCurveByName(FbxAnimCurve* curve, const char* channelName,
                                          bool front) {
    return ConnectCurve(ChannelPropertyByName(channelName), curve, front);
}

bool FbxAnimCurveNode::ConnectCurveAt(FbxAnimCurve* curve, int channelIndex, bool front) {
    return ConnectCurve(ChannelProperty(channelIndex), curve, front);
}

void FbxAnimCurveNode::MoveChannelCurvesTo(FbxAnimCurveNode& target, int channelIndex) {
    // Takes index 0 each time, since every unlinked curve moves the next one up. Connecting at the
    // back of the target keeps their order.
    while (FbxAnimCurve* curve = CurveAt(channelIndex, 0)) {
        // A curve that cannot be unlinked would be found at index 0 again, so the loop has to end
        // here.
        if (!DisconnectFromChannel(curve, channelIndex)) break;
        (void)target.ConnectCurveAt(curve, channelIndex, false);
    }
}

bool FbxAnimCurveNode::DisconnectFromChannel(FbxAnimCurve* curve, int channelIndex) {
    // The upper bound is tested here; a negative index is caught by ChannelProperty, which gives
    // an invalid reference.
    if (curve == nullptr || channelIndex >= ChannelCount()) return false;
    const FbxPropertyRef channel = ChannelProperty(channelIndex);
    return channel.IsUsable() && channel.UnlinkSourceObject(curve);
}

int FbxAnimCurveNode::CurveCount(int channelIndex, const char* subNodeName) const {
    const FbxAnimCurveNode* node = this;
    // A sub-node name that is not found leaves the count to this node, whereas CurveAt answers
    // null for such a name.
    if (!IsEmpty(subNodeName)) {
        if (FbxAnimCurveNode* sub =
                const_cast<FbxAnimCurveNode*>(this)->SubNodeByName(subNodeName)) {
            node = sub;
        }
    }
    const FbxPropertyRef channel = node->ChannelProperty(channelIndex);
    return channel.IsUsable() ? channel.CountSourceObjectsMatching(CurveCriterion()) : 0;
}

FbxAnimCurve* FbxAnimCurveNode::CurveAt(int channelIndex, int curveIndex,
                                        const char* subNodeName) const {
    const FbxAnimCurveNode* node = this;
    if (!IsEmpty(subNodeName)) {
        node = const_cast<FbxAnimCurveNode*>(this)->SubNodeByName(subNodeName);
    }
    return CurveOf(channelIndex, curveIndex, node);
}

FbxAnimCurve* FbxAnimCurveNode::CurveOf(int channelIndex, int curveIndex,
                                        const FbxAnimCurveNode* node) {
    // Accepts a null node, so CurveAt can pass on a failed name search without testing it.
    if (node == nullptr || curveIndex < 0) return nullptr;
    const FbxPropertyRef channel = node->ChannelProperty(channelIndex);
    if (!channel.IsUsable()) return nullptr;
    return dynamic_cast<FbxAnimCurve*>(
        channel.SourceObjectMatchingAt(CurveCriterion(), curveIndex));
}

FbxAnimCurve* FbxAnimCurveNode::CreateCurveByName(const char* subNodeName,
                                                  const char* channelName) {
    // A sub-node name is required even for this node's own channels; SubNodeByName answers with
    // this node when given its name.
    if (IsEmpty(subNodeName)) return nullptr;
    FbxAnimCurveNode* node = SubNodeByName(subNodeName);
    if (node == nullptr) return nullptr;
    return CreateCurveOn(node->ChannelPropertyByName(channelName), ChannelValue(channelName, 0.0f));
}

FbxAnimCurve* FbxAnimCurveNode::CreateCurveAt(const char* subNodeName, int channelIndex) {
    if (IsEmpty(subNodeName)) return nullptr;
    FbxAnimCurveNode* node = SubNodeByName(subNodeName);
    if (node == nullptr) return nullptr;
    return CreateCurveOn(node->ChannelProperty(channelIndex), ChannelValueAt(channelIndex, 0.0f));
}

FbxAnimCurve* FbxAnimCurveNode::CreateCurveOn(const FbxPropertyRef& channel, float defaultValue) {
    // The curve is created in the scene this node belongs to, so a node outside a scene gets none.
    FbxObject* scene = OwningScene();
    if (!channel.IsUsable() || scene == nullptr) return nullptr;
    FbxAnimCurve* curve = FbxAnimCurve::CreateIn(scene, "");
    if (curve == nullptr) return nullptr;
    (void)channel.LinkSourceObject(curve);
    // The channel's value becomes the curve's default, the value SyncChannelValuesFromCurves would
    // later read back.
    SetCurveDefault(curve, defaultValue);
    return curve;
}

void FbxAnimCurveNode::SetCurveDefault(FbxAnimCurve* curve, float value) {
    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    // Curves that are not built on a KFCurve have no default to set here and are left alone.
    if (keyed != nullptr && keyed->KeyCurve() != nullptr) keyed->KeyCurve()->SetDefaultValue(value);
}

// ---- Sub-nodes ----

int FbxAnimCurveNode::SubNodeCount() const {
    return RootProperty().CountSourceObjectsMatching(CurveNodeCriterion());
}

FbxAnimCurveNode* FbxAnimCurveNode::SubNodeAt(int index) const {
    return dynamic_cast<FbxAnimCurveNode*>(
        RootProperty().SourceObjectMatchingAt(CurveNodeCriterion(), index));
}

FbxAnimCurveNode* FbxAnimCurveNode::FindSubNode(FbxAnimCurveNode* node, const char* name) {
    // Both sides are shortened before the comparison, so Lcl Rotation finds a node named R and the
    // other way round.
    const char* wanted = ShortTransformName(name);
    return WalkSubNodes(node, [wanted](const FbxAnimCurveNode& candidate) {
        return SameText(ShortTransformName(candidate.NameText()), wanted);
    });
}

FbxAnimCurveNode* FbxAnimCurveNode::SubNodeByName(const char* name) {
    const char* shortName = ShortTransformName(name);
    if (shortName[0] == '\0') return nullptr;
    const char* own = NameText();
    // Compares over the length of this node's own name, so a node named R answers to any name that
    // starts with R. Only otherwise are the nodes below searched.
    if (std::strncmp(shortName, own, std::strlen(own)) == 0) return this;
    return FindSubNode(this, shortName);
}

bool FbxAnimCurveNode::HasSubNodes() const {
    // True only for a pure group: it has sub-nodes, but no channels and no curves linked to the
    // node itself.
    return SubNodeCount() > 0 && RootProperty().CountSourceObjectsMatching(CurveCriterion()) == 0 &&
           ChannelCount() == 0;
}

bool FbxAnimCurveNode::HasOwnKeyedCurve() const {
    const int channelCount = ChannelCount();
    for (int i = 0; i < channelCount; ++i) {
        // Only the first curve of each channel is looked at, the one that evaluation uses. A curve
        // without keys does not count.
        const FbxAnimCurve* curve = CurveOf(i, 0, this);
        if (curve != nullptr && curve->KeyCount() > 0) return true;
    }
    return false;
}

bool FbxAnimCurveNode::HasCurves(bool recursive) const {
    // Without recursion a pure group has no curves of its own to report. With it, the walk ends at
    // the first node that has a keyed curve.
    if (!recursive) return !HasSubNodes() && HasOwnKeyedCurve();
    return WalkSubNodes(const_cast<FbxAnimCurveNode*>(this), [](const FbxAnimCurveNode& node) {
               return node.HasOwnKeyedCurve();
           }) != nullptr;
}

// Widens the caller's range and does not reset it, so what the range holds on entry is part of the
// result. The answer tells whether any curve contributed.
bool FbxAnimCurveNode::AnimationInterval(FbxTimeRange& range) const {
    bool contributed = false;
    WalkSubNodes(const_cast<FbxAnimCurveNode*>(this), [&](const FbxAnimCurveNode& node) {
        const int channelCount = node.ChannelCount();
        for (int i = 0; i < channelCount; ++i) {
            const FbxAnimCurve* curve = CurveOf(i, 0, &node);
            FbxTimeRange interval;
            if (curve != nullptr && curve->TimeInterval(interval)) {
                range.Unite(interval, true);
                contributed = true;
            }
        }
        // Answering false keeps the walk going, so every reachable node adds its interval.
        return false;
    });
    return contributed;
}

// Writes one double per channel, so `out` needs room for ChannelCount() values. The mirror fills
// the leading ones when a quaternion mode is set, and the remaining channels are read one by one.
void FbxAnimCurveNode::Evaluate(double* out, FbxTimeValue time) {
    if (out == nullptr) return;
    const int channelCount = ChannelCount();
    // The hints are sized once, for the channels of the first evaluation;
    // without room the curves are searched from the start.
    if (lastKeys_.Count() == 0 && channelCount > 0) (void)lastKeys_.Resize(channelCount);
    int first = 0;
    if (quaternionMode_ != 0) {
        if (curveChannel_ == nullptr || !MirrorMatchesChannels()) (void)BuildCurveChannel(false);
        if (curveChannel_ != nullptr) {
            // Curves edited behind the mirror's back void what it cached.
            const std::uint32_t changes = curveChannel_->ChangeCount(false);
            // The count stored at the last build or evaluation tells whether a curve has changed
            // since; only then is the cache cleared.
            if (changes != mirrorChanges_) {
                curveChannel_->ResetCache(0, true);
                mirrorChanges_ = changes;
            }
            KFCurveChannelScratch values(curveChannel_->ValueCapacity());
            // Without scratch memory `first` stays 0 and each channel is evaluated from its own
            // curve.
            if (values.Data() != nullptr) {
                // Evaluate returns the position after the last value written, so the difference is
                // the number of values.
                const int written = static_cast<int>(
                    curveChannel_->Evaluate(values.Data(), time, nullptr, true) - values.Data());
                // Limited to the channels, since `out` has no room for more. With 3 values for 4
                // channels, out[0] to out[2] come from the mirror and out[3] from its own curve.
                first = std::min(written, channelCount);
                for (int i = 0; i < first; ++i) out[i] = values[i];
            }
        }
    }
    // Channels the mirror gave no value (a quaternion rotation gives three
    // angles for its four channels) take their own.
    for (int i = first; i < channelCount; ++i) {
        const FbxAnimCurve* curve = CurveOf(i, 0, this);
        if (curve != nullptr) {
            // Each channel keeps its own key hint. Channels added after the hints were sized have
            // none and pass null.
            int* hint = i < lastKeys_.Count() ? &lastKeys_[i] : nullptr;
            out[i] = static_cast<double>(curve->Evaluate(time, hint));
        } else {
            (void)ChannelProperty(i).ReadValue(&out[i], FbxValueKind::kNumber);
        }
    }
}

// ---- The channel-tree mirror ----

KFCurveChannel* FbxAnimCurveNode::MirrorNodeOf(int channel) const {
    if (curveChannel_ == nullptr) return nullptr;
    // A node with one channel is mirrored by the root alone, which then holds the curve itself;
    // only index 0 is valid there.
    if (curveChannel_->ChildCount() == 0) return channel == 0 ? curveChannel_ : nullptr;
    return curveChannel_->Child(channel);
}

// Requires an existing mirror. One channel matches a root without children, and four channels
// match four children.
bool FbxAnimCurveNode::MirrorMatchesChannels() const {
    const int channels = ChannelCount();
    const int children = curveChannel_->ChildCount();
    return channels == 1 ? children == 0 : children == channels;
}

// Builds or refills the mirror. An existing root is kept and only its contents are renewed; with
// `keep` set, a missing root is not created and the answer is null.
KFCurveChannel* FbxAnimCurveNode::BuildCurveChannel(bool keep) {
    using Type = KFCurveChannelType;
    if (curveChannel_ == nullptr && !keep) {
        Type::Fixed type = Type::kNumberType;
        switch (channelKind_) {
            case kTranslation:
                type = Type::kTranslationType;
                break;
            case kRotation:
            case kQuaternionRotation:
                type = Type::kLclRotationType;
                break;
            case kScaling:
                type = Type::kScalingType;
                break;
            default:
                break;
        }
        curveChannel_ = KFCurveChannel::Create(NameText(), Type::FixedType(type), channelKind_, 0);
        // Only rotations are given the quaternion mode when the root is made; the other kinds
        // start without it.
        if (curveChannel_ != nullptr && type == Type::kLclRotationType) {
            curveChannel_->SetQuaternionMode(quaternionMode_);
        }
    }
    // Lets go of the earlier bindings while internalCurves_ still tells which curves the mirror
    // made; the array is resized for the new ones afterwards.
    ReleaseCurveChannel();
    if (curveChannel_ == nullptr) return nullptr;

    const int channelCount = ChannelCount();
    // Without room for the marks no curve is bound, since a borrowed one could not be told from an
    // internal one later.
    if (!internalCurves_.Resize(channelCount)) return curveChannel_;
    // Each channel node is bound to the key curve of the channel's first
    // curve, or to a curve of its own when the channel has none.
    auto bind = [&](KFCurveChannel& node, int channel) {
        auto* first = dynamic_cast<FbxAnimCurveKFCurve*>(CurveOf(channel, 0, this));
        KFCurve* curve = first != nullptr ? first->KeyCurve() : nullptr;
        if (curve == nullptr) {
            curve = KFCurve::Create();
            if (curve == nullptr) return;
            // Marks the curve as the mirror's own, so that ReleaseCurveChannel leaves it bound and
            // it goes with the mirror.
            internalCurves_[channel] = 1;
        }
        (void)node.SetCurve(curve, false);
        // Applies to a borrowed curve too, so building the mirror writes the channel's value into
        // the animation curve's default.
        curve->SetDefaultValue(ChannelValueAt(channel, 0.0f));
    };
    if (channelCount == 1) {
        bind(*curveChannel_, 0);
    } else {
        const Type* number = Type::FixedType(Type::kNumberType);
        for (int i = 0; i < channelCount; ++i) {
            KFCurveChannel* child = KFCurveChannel::Create(ChannelName(i), number, 0, 0);
            if (child == nullptr) continue;
            if (curveChannel_->AddChild(child) < 0) {
                // A child that was not accepted has no parent to destroy it later.
                KFCurveChannel::Destroy(child);
                continue;
            }
            bind(*child, i);
        }
    }
    // Taken after all curves are bound, so that Evaluate does not mistake the building itself for
    // an edit.
    mirrorChanges_ = curveChannel_->ChangeCount(false);
    return curveChannel_;
}

void FbxAnimCurveNode::ReleaseCurveChannel() {
    if (curveChannel_ == nullptr) return;
    // Only the curves the mirror made itself go with it; the key curves of
    // animation curves are unbound (compared, never read: their curve may be
    // on its way out).
    const int nodes = std::max(curveChannel_->ChildCount(), 1);
    for (int i = 0; i < nodes; ++i) {
        KFCurveChannel* node = MirrorNodeOf(i);
        if (node == nullptr || node->Curve() == nullptr) continue;
        const auto* first = dynamic_cast<const FbxAnimCurveKFCurve*>(CurveOf(i, 0, this));
        const bool shared = first != nullptr && first->KeyCurve() == node->Curve();
        const bool internal = i < internalCurves_.Count() && internalCurves_[i] != 0;
        // Borrowed curves have to be unbound before the Clear below, which would otherwise act on
        // curves this node does not own. If in doubt, a curve without a mark counts as borrowed.
        if (shared || !internal) (void)node->SetCurve(nullptr, false);
    }
    // Released only now, as the loop above needs the marks.
    internalCurves_.Release();
    // A time warp belongs to whoever installed it: keep it alive while it
    // is detached.
    if (KFCurveChannel* warp = curveChannel_->TimeWarp()) {
        // The extra hold keeps the warp alive when SetTimeWarp gives up the mirror's own.
        warp->Hold();
        curveChannel_->SetTimeWarp(nullptr);
        warp->Unhold();
    }
    curveChannel_->Clear();
}

// Hands a freshly filled mirror to the caller and forgets it together with its marks. The mirror
// still borrows key curves, so it has to come back through DisposeTakenCurveChannel and not be
// destroyed directly.
KFCurveChannel* FbxAnimCurveNode::TakeCurveChannel() {
    KFCurveChannel* mirror = BuildCurveChannel(false);
    curveChannel_ = nullptr;
    internalCurves_.Release();
    return mirror;
}

void FbxAnimCurveNode::DisposeTakenCurveChannel(KFCurveChannel* mirror) const {
    if (mirror == nullptr) return;
    const int channelCount = ChannelCount();
    for (int i = 0; i < channelCount; ++i) {
        KFCurveChannel* node = channelCount == 1 ? mirror : mirror->Child(i);
        if (node == nullptr || node->Curve() == nullptr) continue;
        const auto* first = dynamic_cast<const FbxAnimCurveKFCurve*>(CurveOf(i, 0, this));
        // With the marks gone, a borrowed curve is known only by being the key curve of the
        // channel's first curve. The channels therefore need the same first curves as when the
        // mirror was taken.
        if (first != nullptr && first->KeyCurve() == node->Curve()) (void)node->SetCurve(nullptr, false);
    }
    KFCurveChannel::Destroy(mirror);
}

void FbxAnimCurveNode::DropCurveChannel() {
    // Has to precede Destroy, so that borrowed key curves are no longer bound when the tree goes.
    ReleaseCurveChannel();
    KFCurveChannel::Destroy(curveChannel_);
    curveChannel_ = nullptr;
}

// The reverse of what building the mirror does: defaults of the curves are written back into the
// channel values. A channel without a curve falls back to the mirror's internal one, and with
// neither it keeps its value.
void FbxAnimCurveNode::SyncChannelValuesFromCurves() {
    const int channelCount = ChannelCount();
    for (int i = 0; i < channelCount; ++i) {
        const auto* first = dynamic_cast<const FbxAnimCurveKFCurve*>(CurveOf(i, 0, this));
        const KFCurve* curve = first != nullptr ? first->KeyCurve() : nullptr;
        if (curve == nullptr) {
            const KFCurveChannel* node = MirrorNodeOf(i);
            curve = node != nullptr ? node->Curve() : nullptr;
        }
        if (curve != nullptr) (void)SetChannelValueAt(i, curve->DefaultValue());
    }
}

void FbxAnimCurveNode::CollectObjectCurves(FbxObject* object, FbxAnimStack* stack,
                                           FbxDynArray<FbxAnimCurve*>& out) {
    if (object == nullptr || stack == nullptr) return;
    // Emptied only after the null checks, so a call without an object or stack leaves the caller's
    // list as it was.
    out.Release();
    const int layers = stack->LayerCount();
    for (int l = 0; l < layers; ++l) {
        FbxAnimLayer* layer = stack->AnimLayerAt(l);
        for (FbxPropertyRef property = object->FirstProperty(); property.IsUsable();
             property = object->NextProperty(property)) {
            FbxAnimCurveNode* node = property.AnimCurveNodeIn(layer, false);
            // Curves are listed by layer, then by property, channel and link order. Nothing
            // filters duplicates, so a curve linked in two places appears twice.
            if (node != nullptr) node->AppendCurves(out);
        }
    }
}

void FbxAnimCurveNode::AppendCurves(FbxDynArray<FbxAnimCurve*>& out) const {
    const int channelCount = ChannelCount();
    for (int c = 0; c < channelCount; ++c) {
        // Takes all curves of a channel and not just the first, but only from this node's own
        // channels; sub-nodes are not entered.
        const int curves = CurveCount(c);
        for (int k = 0; k < curves; ++k) {
            if (FbxAnimCurve* curve = CurveAt(c, k)) (void)out.Append(curve);
        }
    }
}

}  // namespace rezida
