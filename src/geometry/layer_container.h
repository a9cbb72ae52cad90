// The node attribute that owns a geometry's layers and the channels they are
// built from. The container owns every layer, and every channel whose owner
// it is, whether or not a layer refers to it; layers are only appended, and
// go all at once.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/layer_channel.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

class FbxNode;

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
    // Moves the container only from no document to one, or out of its
    // document. Joining a document brings along every texture its texture
    // channels refer to.
    void AttachToDocument(FbxObject* document) override;
    // Once the container is connected to a node, its material channels
    // mirror the materials of its first node.
    bool OnConnectionEvent(const FbxConnectionEvent& event) override;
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
    // of this container's own. False, with no layers left, when a layer
    // could not be copied whole.
    [[nodiscard]] bool CloneLayersFrom(const FbxLayerContainer& other);

    // ---- Materials and textures. A material channel either lists its
    // materials (direct) or indexes those of the node using the geometry;
    // materials and textures are objects of the shading library. ----

    // The materials of the node, or of the first node using the container
    // when it is null; 0 and null without a node.
    int NodeMaterialCount(const FbxNode* node = nullptr) const;
    // The first of those whose current name equals the text exactly; -1
    // when none does.
    int NodeMaterialIndex(const char* name, const FbxNode* node = nullptr) const;
    FbxObject* NodeMaterialAt(int index, const FbxNode* node = nullptr) const;
    // With `inLayer` the material joins the material channel of the layer
    // (layers appended up to it, the channel made when missing) and the
    // owning scene; its position there, -1 when it already is in the
    // channel. Otherwise it is added to the node (the first node for null).
    // -1 for a null material, a negative layer or without a node.
    int AppendMaterial(FbxObject* material, int layer, FbxNode* node, bool inLayer);
    // The same for a texture channel of a texture kind; a texture already
    // there gives its position.
    int AppendTexture(FbxObject* texture, int layer, int textureKind);
    // The index-th texture of the channel: for reference mode Index the
    // first node's index-th texture, else element index of the direct array.
    FbxObject* TextureAt(int index, int layer, int textureKind) const;
    // The position of the first texture of the direct array whose current
    // name equals the text exactly; -1 when none does.
    int TextureIndexByName(const char* name, int layer, int textureKind) const;
    // The direct array's count; for reference mode Index the number of
    // distinct indices, at most the first node's texture count.
    int TextureCount(int layer, int textureKind) const;
    // A direct material channel becomes IndexToDirect with index i for
    // element i; false for a missing layer or channel or another mode.
    bool IndexMaterialChannel(int layer);

private:
    FbxDynArray<FbxGeometryLayer*> layers_;
    FbxDynArray<FbxLayerChannel*> channels_;
};

}  // namespace rezida
