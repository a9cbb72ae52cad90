// One numbered layer of a geometry: at most one channel of each kind 1-13
// and, for each texture kind 14-30, one texture channel and one UV channel.
// The slots only refer to channels; the layer container that owns the
// channels destroys them. The UV slot of kind 6 and the diffuse UV slot
// (texture kind 14) name the same channel whenever either is set through
// SetUVChannelForTexture or CreateChannelOfKind.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "geometry/layers/layer_channel.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/user_data_channel.h"

namespace rezida {

class FbxCallerStream;
class FbxLayerContainer;

// The channel class a layer holds for each of the kinds 1-13 but 6 (UV
// channels are reached by texture kind).
template <int Kind>
struct FbxChannelClassOf;
template <>
struct FbxChannelClassOf<FbxLayerChannel::kNormal> {
    using Type = FbxNormalChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kBinormal> {
    using Type = FbxBinormalChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kTangent> {
    using Type = FbxTangentChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kMaterial> {
    using Type = FbxMaterialChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kPolygonGroup> {
    using Type = FbxPolygonGroupChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kVertexColor> {
    using Type = FbxVertexColorChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kSmoothing> {
    using Type = FbxSmoothingChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kVertexCrease> {
    using Type = FbxCreaseChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kEdgeCrease> {
    using Type = FbxCreaseChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kHole> {
    using Type = FbxHoleChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kUserData> {
    using Type = FbxUserDataChannel;
};
template <>
struct FbxChannelClassOf<FbxLayerChannel::kVisibility> {
    using Type = FbxVisibilityChannel;
};
template <int Kind>
using FbxChannelClass = typename FbxChannelClassOf<Kind>::Type;

class FbxGeometryLayer {
public:
    explicit FbxGeometryLayer(FbxLayerContainer* owner) noexcept : owner_(owner) {}
    // Destroys no channel: they belong to the owner.
    virtual ~FbxGeometryLayer() = default;

    FbxGeometryLayer(const FbxGeometryLayer&) = delete;
    FbxGeometryLayer& operator=(const FbxGeometryLayer&) = delete;

    FbxLayerContainer* Owner() const noexcept { return owner_; }

    FbxNormalChannel* NormalChannel() const {
        return Slot<FbxNormalChannel>(FbxLayerChannel::kNormal);
    }
    FbxBinormalChannel* BinormalChannel() const {
        return Slot<FbxBinormalChannel>(FbxLayerChannel::kBinormal);
    }
    FbxTangentChannel* TangentChannel() const {
        return Slot<FbxTangentChannel>(FbxLayerChannel::kTangent);
    }
    FbxMaterialChannel* MaterialChannel() const {
        return Slot<FbxMaterialChannel>(FbxLayerChannel::kMaterial);
    }
    FbxPolygonGroupChannel* PolygonGroupChannel() const {
        return Slot<FbxPolygonGroupChannel>(FbxLayerChannel::kPolygonGroup);
    }
    FbxVertexColorChannel* VertexColorChannel() const {
        return Slot<FbxVertexColorChannel>(FbxLayerChannel::kVertexColor);
    }
    FbxSmoothingChannel* SmoothingChannel() const {
        return Slot<FbxSmoothingChannel>(FbxLayerChannel::kSmoothing);
    }
    FbxCreaseChannel* VertexCreaseChannel() const {
        return Slot<FbxCreaseChannel>(FbxLayerChannel::kVertexCrease);
    }
    FbxCreaseChannel* EdgeCreaseChannel() const {
        return Slot<FbxCreaseChannel>(FbxLayerChannel::kEdgeCrease);
    }
    FbxHoleChannel* HoleChannel() const { return Slot<FbxHoleChannel>(FbxLayerChannel::kHole); }
    FbxUserDataChannel* UserDataChannel() const {
        return Slot<FbxUserDataChannel>(FbxLayerChannel::kUserData);
    }
    FbxVisibilityChannel* VisibilityChannel() const {
        return Slot<FbxVisibilityChannel>(FbxLayerChannel::kVisibility);
    }

    // The previous channel of the slot is neither destroyed nor
    // unregistered.
    void SetNormalChannel(FbxNormalChannel* channel) {
        slots_[FbxLayerChannel::kNormal - 1] = channel;
    }
    void SetBinormalChannel(FbxBinormalChannel* channel) {
        slots_[FbxLayerChannel::kBinormal - 1] = channel;
    }
    void SetTangentChannel(FbxTangentChannel* channel) {
        slots_[FbxLayerChannel::kTangent - 1] = channel;
    }
    void SetMaterialChannel(FbxMaterialChannel* channel) {
        slots_[FbxLayerChannel::kMaterial - 1] = channel;
    }
    void SetPolygonGroupChannel(FbxPolygonGroupChannel* channel) {
        slots_[FbxLayerChannel::kPolygonGroup - 1] = channel;
    }
    void SetVertexColorChannel(FbxVertexColorChannel* channel) {
        slots_[FbxLayerChannel::kVertexColor - 1] = channel;
    }
    void SetSmoothingChannel(FbxSmoothingChannel* channel) {
        slots_[FbxLayerChannel::kSmoothing - 1] = channel;
    }
    void SetVertexCreaseChannel(FbxCreaseChannel* channel) {
        slots_[FbxLayerChannel::kVertexCrease - 1] = channel;
    }
    void SetEdgeCreaseChannel(FbxCreaseChannel* channel) {
        slots_[FbxLayerChannel::kEdgeCrease - 1] = channel;
    }
    void SetHoleChannel(FbxHoleChannel* channel) { slots_[FbxLayerChannel::kHole - 1] = channel; }
    void SetUserDataChannel(FbxUserDataChannel* channel) {
        slots_[FbxLayerChannel::kUserData - 1] = channel;
    }
    void SetVisibilityChannel(FbxVisibilityChannel* channel) {
        slots_[FbxLayerChannel::kVisibility - 1] = channel;
    }

    // The UV and texture slots of texture kinds 14-30; null for other kinds.
    FbxUVChannel* UVChannelForTexture(int textureKind) const;
    FbxTextureChannel* TextureChannel(int textureKind) const;
    // Kinds 1-13: that slot (kind 6 gives the UV channel); kinds 14-30: the
    // UV slot with the flag, else the texture slot; null for other kinds.
    FbxLayerChannel* ChannelOfKind(int kind, bool uv) const;
    // Stores into the slot ChannelOfKind reads, without coupling kind 6 to
    // the diffuse UV slot and without giving a texture its kind's value type.
    // Nothing for other kinds, and nothing for a channel of a class the slot
    // cannot hold.
    void SetChannelOfKind(FbxLayerChannel* channel, int kind, bool uv);
    // Stores the UV channel of a texture kind; for the diffuse kind the
    // kind-6 slot then names the same channel. Nothing outside 14-30.
    void SetUVChannelForTexture(FbxUVChannel* channel, int textureKind);
    // Stores the texture channel of a texture kind and gives a non-null
    // channel the kind's value type ("Diffuse" ... "VectorDisplacement").
    // Nothing outside 14-30.
    void SetTextureChannel(int textureKind, FbxTextureChannel* channel);

    // Texture kinds whose UV slot holds a channel.
    int UVChannelCount() const;
    // Those texture kinds, ascending, and their UV channels in the same
    // order; false when the list cannot be made (it is then empty).
    [[nodiscard]] bool TextureKindsWithUV(FbxDynArray<int>& kinds) const;
    [[nodiscard]] bool UVChannels(FbxDynArray<FbxUVChannel*>& channels) const;

    // A new unnamed channel of the kind for the owner, stored in its slot (a
    // channel already there stays registered with the owner). Kind 12 makes
    // nothing and gives the current user data channel; null for other kinds
    // or when the channel cannot be made.
    FbxLayerChannel* CreateChannelOfKind(int kind, bool uv);
    // Clears, unregisters and destroys every channel in the slots; every
    // slot becomes null.
    void DestroyChannels();
    // Replaces this layer's channels by copies of the other layer's, made
    // for this layer's owner. False when a channel or one of its arrays
    // could not be made whole; that channel is left out of the layer.
    [[nodiscard]] bool CopyFrom(const FbxGeometryLayer& other);

    virtual int MemorySize() const;
    // 47 records: kinds 1 to 13, then the texture and the UV channel of each
    // texture kind; each one int32 kind, a presence byte and, when present,
    // the channel's content.
    [[nodiscard]] bool WriteContent(FbxCallerStream& stream) const;
    [[nodiscard]] bool ReadContent(FbxCallerStream& stream);

private:
    template <typename Channel>
    Channel* Slot(int kind) const {
        return static_cast<Channel*>(slots_[kind - 1]);
    }
    FbxLayerChannel* MakeChannel(int kind, bool uv, const char* name) const;
    void DestroySlotChannel(FbxLayerChannel* channel);

    FbxLayerContainer* owner_;
    FbxLayerChannel* slots_[FbxLayerChannel::kSlotKindCount] = {};
    FbxUVChannel* uvSlots_[FbxLayerChannel::kTextureKindCount] = {};
    FbxTextureChannel* textureSlots_[FbxLayerChannel::kTextureKindCount] = {};
};

}  // namespace rezida
