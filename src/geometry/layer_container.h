// The node attribute that owns a geometry's layers and the channels they are
// built from. The container owns every layer, and every channel whose owner
// it is, whether or not a layer refers to it; layers are only appended, and
// go all at once.
#pragma once

#include "foundation/dyn_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

class FbxLayerContainer : public FbxNodeAttribute {
public:
    FbxLayerContainer(FbxObjectManager* manager, const char* name)
        : FbxNodeAttribute(manager, name) {}
    // Frees what teardown left, which is normally nothing.
    ~FbxLayerContainer() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxLayerContainer* Create(FbxObjectManager* manager, const char* name);
    static FbxLayerContainer* CreateIn(FbxObject* container, const char* name);

    // Names and values, then copies of the other's layers; only from another
    // object of the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // The layers and the owned channels go before the connections do.
    void TearDown(bool recursive) override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kUnknown; }

    int LayerCount() const noexcept { return layers_.Count(); }
    // Null outside 0..count-1.
    FbxGeometryLayer* Layer(int index) noexcept;
    const FbxGeometryLayer* Layer(int index) const noexcept;
    // A new empty layer at the end; its index, or -1 when it cannot be made.
    int AppendLayer();

    // Layers holding the channel: with the UV flag the UV channel of texture
    // kind `kind` (none for kinds 1-13), without it the channel of kind
    // `kind` (the texture channel for 14-30).
    int CountLayersWithChannel(int kind, bool uv) const;
    // The index of the n-th layer (from 0) whose channel of the kind is
    // present, as FbxGeometryLayer::ChannelOfKind reads it; -1 when fewer
    // layers hold one.
    int LayerIndexWithChannel(int n, int kind, bool uv) const;
    FbxGeometryLayer* LayerWithChannel(int n, int kind, bool uv) {
        return Layer(LayerIndexWithChannel(n, kind, uv));
    }
    const FbxGeometryLayer* LayerWithChannelConst(int n, int kind, bool uv) const {
        return Layer(LayerIndexWithChannel(n, kind, uv));
    }
    // How many layers before `layer` hold the channel, when `layer` holds it
    // too; -1 otherwise.
    int ChannelOrdinal(int layer, int kind, bool uv) const;

    // The owned-channel list, driven by FbxLayerChannel::SetOwner.
    int RegisterChannel(FbxLayerChannel* channel);
    void UnregisterChannel(FbxLayerChannel* channel);
    int OwnedChannelCount() const noexcept { return channels_.Count(); }

    // Destroys every layer, then every owned channel (each cleared first).
    void DestroyLayers();
    // Replaces the layers by copies of the other container's, with channels
    // of this container's own.
    void CloneLayersFrom(const FbxLayerContainer& other);

private:
    FbxDynArray<FbxGeometryLayer*> layers_;
    FbxDynArray<FbxLayerChannel*> channels_;
};

}  // namespace rezida
