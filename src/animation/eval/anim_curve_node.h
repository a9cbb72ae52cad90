// Animation curve nodes: the animation of one property in one layer. A node
// holds one channel per component of the animated value under its compound
// property "d" (a double property per channel, whose own value is used when
// no curve drives it) and the animation curves connected to each channel;
// the first curve of a channel drives it. A composite node has no channels
// and child curve nodes ("T", "R", "S") as its sources.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxAnimCurve;
class FbxAnimStack;
class KFCurveChannel;

class FbxAnimCurveNode : public FbxObject {
public:
    // Channel kinds of transform properties.
    enum ChannelKind : int {
        kGeneric = 0,
        kTranslation = 1,
        kRotation = 2,
        kScaling = 3,
        kQuaternionRotation = 4,
    };
    static constexpr int kMaxQuaternionMode = 4;

    FbxAnimCurveNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxAnimCurveNode* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxAnimCurveNode* CreateIn(FbxObject* container, const char* name);
    // A node in the scene shaped for the property: one channel per
    // component of its value, holding the property's current value; null
    // without scene or for an invalid property.
    static FbxAnimCurveNode* CreateTypedNode(const FbxPropertyRef& property, FbxObject* scene);

    // Same class only: names and property values, the component count and
    // the quaternion mode.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // Adds the compound "d" that holds the channels.
    void BuildProperties(bool forceSet) override;
    void TearDown(bool recursive) override;
    // A connection made or removed on the root property makes the scene's
    // evaluator forget what it cached of the property at the other end; a
    // curve connected to or leaving a channel drops the channel-tree mirror,
    // which is built again from the curves on the next evaluation.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;

    // ---- Channels ----
    int ChannelCount() const;
    // A null or empty name gives 0, an absent one -1.
    int ChannelIndex(const char* name) const;
    // "" outside 0 .. count - 1.
    const char* ChannelName(int index) const;
    // Invalid outside 0 .. count - 1.
    FbxPropertyRef ChannelProperty(int index) const;
    // Null gives the first channel, "" an invalid handle, otherwise the
    // channel of that name (case-sensitive).
    FbxPropertyRef ChannelPropertyByName(const char* name) const;
    // The channel's value as a float, or the default without the channel.
    float ChannelValue(const char* name, float defaultValue) const;
    float ChannelValueAt(int index, float defaultValue) const;
    bool SetChannelValueAt(int index, double value);
    // The same two under the names the scene's operations use.
    float ChannelFloat(int index, float defaultValue) const {
        return ChannelValueAt(index, defaultValue);
    }
    bool SetChannelValue(int index, double value) { return SetChannelValueAt(index, value); }
    // The channel's value as a bool; the default without the channel or when
    // the read is refused.
    bool ChannelBoolOf(int index, bool defaultValue) const;
    // Nothing without the channel.
    void StoreChannelBool(int index, bool value);
    // What a character's setting upgrade does to the curve nodes of an
    // inverted property: in every layer of every stack of the scene, channel
    // 0 and every key of its curves become 100 minus their value (numbers) or
    // their negation (bools). No curve node is made.
    static void InvertAnimatedValues(FbxObject& scene, const FbxPropertyRef& property,
                                     bool boolean);
    // Removes the channels beyond the component count; returns false.
    bool TruncateChannels();
    // "Lcl Translation", "Lcl Rotation", "Lcl Scaling" → "T", "R", "S";
    // other names unchanged; null → "".
    static const char* ShortTransformName(const char* name);
    static int ChannelKindFromType(const FbxPropertyRef& property);
    int ChannelKindOf() const noexcept { return channelKind_; }
    void SetChannelKind(int kind) noexcept { channelKind_ = kind; }
    int ComponentCount() const noexcept { return componentCount_; }
    // The node's "QuaternionInterpolate": 0 plain curves, 1 to 4 the
    // quaternion modes of the channel-tree mirror. Modes outside 0-4 are
    // refused; an existing mirror takes the new mode.
    bool QuaternionMode(int mode);
    int QuaternionModeOf() const noexcept { return quaternionMode_; }
    // Channel i's curve in the mirror is the tree's own, not an animation
    // curve's.
    void ClearInternalCurveFlag(int index);

    // ---- Curves ----
    // With `front` the curve becomes the channel's first (driving) curve,
    // the others keeping their order behind it.
    bool ConnectCurve(const FbxPropertyRef& channel, FbxAnimCurve* curve, bool front);
    bool ConnectCurveByName(FbxAnimCurve* curve, const char* channelName, bool front);
    bool ConnectCurveAt(FbxAnimCurve* curve, int channelIndex, bool front);
    bool DisconnectFromChannel(FbxAnimCurve* curve, int channelIndex);
    // Moves every curve of this node's channel onto the same channel of
    // `target`, in order, behind the curves it has.
    void MoveChannelCurvesTo(FbxAnimCurveNode& target, int channelIndex);
    // Of this node when the sub-node name is null, empty or not found.
    int CurveCount(int channelIndex, const char* subNodeName = nullptr) const;
    FbxAnimCurve* CurveAt(int channelIndex, int curveIndex,
                          const char* subNodeName = nullptr) const;
    static FbxAnimCurve* CurveOf(int channelIndex, int curveIndex, const FbxAnimCurveNode* node);
    // A curve made in the node's scene, linked to the channel and given the
    // channel's value as its default; null for a null or empty sub-node
    // name, a missing sub-node or channel, or a node in no scene.
    FbxAnimCurve* CreateCurveByName(const char* subNodeName, const char* channelName);
    FbxAnimCurve* CreateCurveAt(const char* subNodeName, int channelIndex);
    static void SetCurveDefault(FbxAnimCurve* curve, float value);

    // ---- Sub-nodes ----
    static FbxAnimCurveNode* FindSubNode(FbxAnimCurveNode* node, const char* name);
    FbxAnimCurveNode* SubNodeByName(const char* name);
    int SubNodeCount() const;
    FbxAnimCurveNode* SubNodeAt(int index) const;
    bool HasSubNodes() const;

    // Whether some channel's first curve has a key; with `recursive` the
    // child nodes are asked first. A non-recursive call on a composite node
    // is false.
    bool HasCurves(bool recursive) const;
    // Whether some channel's first curve of this node itself has a key.
    bool HasOwnKeyedCurve() const;
    // Widens the range by the key interval of every channel's first curve,
    // child nodes first; true when any curve contributed.
    bool AnimationInterval(FbxTimeRange& range) const;
    // One value per channel: the first curve's value at the time, or the
    // channel's own value without a curve. With a quaternion mode the values
    // come from the channel-tree mirror (a rotation interpolated through
    // quaternions), built on first use and cached per time.
    void Evaluate(double* out, FbxTimeValue time);

    // ---- The channel-tree mirror ----

    // Builds the mirror afresh (unless `keep` and there is none): one channel
    // node for this node, of the value type of the channel kind, with one
    // child per channel bound to the key curve of the channel's first curve
    // (or to a curve of its own when the channel has none). Null when there
    // is no mirror.
    KFCurveChannel* BuildCurveChannel(bool keep);
    // Unbinds the curves the mirror shares with animation curves and empties
    // it.
    void ReleaseCurveChannel();
    void DropCurveChannel();
    KFCurveChannel* CurveChannel() const noexcept { return curveChannel_; }
    // A mirror built afresh and handed to the caller, who owns it with the
    // key curves made for it; the node keeps none (connecting curves to the
    // node while the caller fills the tree cannot drop it). Null without one.
    KFCurveChannel* TakeCurveChannel();
    // Unbinds from a taken mirror the key curves that belong to the
    // channels' first curves, then destroys the mirror with what it still
    // owns. Its time warps are released, not destroyed, when held elsewhere.
    void DisposeTakenCurveChannel(KFCurveChannel* mirror) const;
    // Every channel takes the default value of its first curve (or of the
    // mirror's own curve for it).
    void SyncChannelValuesFromCurves();

    // Every curve of the channels of the curve nodes that animate the
    // object's properties in the stack's layers: layer by layer, properties
    // in order. Nothing for a null object or stack.
    static void CollectObjectCurves(FbxObject* object, FbxAnimStack* stack,
                                    FbxDynArray<FbxAnimCurve*>& out);
    // Appends every curve of every channel, channels and curves in order.
    void AppendCurves(FbxDynArray<FbxAnimCurve*>& out) const;

    FbxPropertyRef channels;

private:
    void ReleaseLastKeys();
    // The mirror's curve standing for channel i; null without one.
    KFCurveChannel* MirrorNodeOf(int channel) const;
    bool MirrorMatchesChannels() const;
    bool IsChannel(const FbxPropertyRef& property) const;
    // A curve in the node's scene on the channel, with the default value.
    FbxAnimCurve* CreateCurveOn(const FbxPropertyRef& channel, float defaultValue);

    std::uint8_t componentCount_ = 0;
    int channelKind_ = kGeneric;
    std::uint16_t quaternionMode_ = 0;
    // One last-key hint per channel, made on the first evaluation.
    FbxDynArray<int> lastKeys_;
    // The channel-tree mirror (owned) and, per channel, whether its curve is
    // the mirror's own (1) rather than an animation curve's key curve.
    KFCurveChannel* curveChannel_ = nullptr;
    FbxDynArray<std::uint8_t> internalCurves_;
    // The curves' change count when the mirror last evaluated: curves edited
    // since then make it evaluate afresh.
    std::uint32_t mirrorChanges_ = 0;
};

}  // namespace rezida
