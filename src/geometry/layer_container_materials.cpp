// The material and texture operations of the layer container, and the two
// object events through which its material and texture references follow the
// node and the document it joins.
#include <cstdint>

#include "geometry/layer_container.h"
#include "object/properties/link_point.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The result is still null when the container is connected to no node, so each caller tests it
// before use.
const FbxNode* NodeOrFirst(const FbxLayerContainer& container, const FbxNode* node) {
    return node != nullptr ? node : container.NodeAt(0);
}

// The object at a position of a reference array; null outside it.
FbxObject* ReferenceAt(FbxChannelArray& array, int index) {
    // Reading takes a lock and records a status in the array, which is why the parameter is not
    // const. A refused lock gives null just as a bad index does, so null does not prove that the
    // position is outside the array.
    FbxObject* object = nullptr;
    return array.ValueAt(index, &object, FbxValueKind::kReference) ? object : nullptr;
}

}  // namespace

// ---- Node materials ----

int FbxLayerContainer::NodeMaterialCount(const FbxNode* node) const {
    node = NodeOrFirst(*this, node);
    return node != nullptr ? node->MaterialCount() : 0;
}

int FbxLayerContainer::NodeMaterialIndex(const char* name, const FbxNode* node) const {
    node = NodeOrFirst(*this, node);
    if (node == nullptr || name == nullptr) return -1;
    const int count = node->MaterialCount();
    for (int i = 0; i < count; ++i) {
        const FbxObject* material = node->MaterialObjectAt(i);
        // Null entries are passed over but still count: with a null at 0 and a match at 1 the
        // answer is 1, so the result can go straight to NodeMaterialAt.
        if (material != nullptr && material->NameCopy().EqualsText(name)) return i;
    }
    return -1;
}

FbxObject* FbxLayerContainer::NodeMaterialAt(int index, const FbxNode* node) const {
    node = NodeOrFirst(*this, node);
    return node != nullptr ? node->MaterialObjectAt(index) : nullptr;
}

// ---- Adding materials and textures to layers ----

int FbxLayerContainer::AppendMaterial(FbxObject* material, int layerIndex, FbxNode* node,
                                      bool inLayer) {
    if (material == nullptr) return -1;
    // On this path the layer index is neither read nor checked; a negative one is fine as long as
    // a node can be found.
    if (!inLayer) {
        if (node == nullptr) node = NodeAt(0);
        return node != nullptr ? node->AddMaterial(material) : -1;
    }
    if (layerIndex < 0) return -1;
    // Fills the gap up to the wanted index: index 2 on a container without layers appends layers
    // 0, 1 and 2. Layers already appended stay when a later one cannot be made.
    while (LayerCount() <= layerIndex) {
        if (AppendLayer() < 0) return -1;
    }
    FbxGeometryLayer* layer = Layer(layerIndex);
    FbxMaterialChannel* channel = layer->MaterialChannel();
    if (channel == nullptr) {
        // Owned by this container, so that it goes with it, but listing its
        // own materials until the container joins a node.
        channel = FbxLayerChannel::CreateMaterial(this, "");
        if (channel == nullptr) return -1;
        channel->DirectArray().SetStorageOwner(nullptr, 0);
        layer->SetMaterialChannel(channel);
    }
    FbxChannelArray& direct = channel->DirectArray();
    // The array holds the pointers themselves, so the address of the local pointer is passed and
    // object identity is compared, not names. A repeat is refused with -1 here, while
    // AppendTexture answers with the existing position.
    if (direct.Find(&material, FbxValueKind::kReference) >= 0) return -1;
    // One material can cover the whole geometry, but a second one needs a choice per polygon. The
    // first append therefore keeps the all-same mapping, and the append that brings the count from
    // 1 to 2 changes it.
    if (channel->Mapping() == FbxLayerChannel::kAllSame && direct.Count() > 0) {
        channel->SetMapping(FbxLayerChannel::kByPolygon);
    }
    if (auto* scene = dynamic_cast<FbxScene*>(OwningScene())) (void)scene->AddMaterial(material);
    return direct.Append(&material, FbxValueKind::kReference);
}

int FbxLayerContainer::AppendTexture(FbxObject* texture, int layerIndex, int textureKind) {
    // The kind is tested before the loop below, so that an unsuitable kind does not leave freshly
    // appended empty layers behind.
    if (texture == nullptr || layerIndex < 0 || !FbxLayerChannel::IsTextureKind(textureKind)) {
        return -1;
    }
    while (LayerCount() <= layerIndex) {
        if (AppendLayer() < 0) return -1;
    }
    FbxGeometryLayer* layer = Layer(layerIndex);
    FbxTextureChannel* channel = layer->TextureChannel(textureKind);
    if (channel == nullptr) {
        channel = FbxLayerChannel::CreateTexture(this, "");
        if (channel == nullptr) return -1;
        layer->SetTextureChannel(textureKind, channel);
    }
    FbxChannelArray& direct = channel->DirectArray();
    const int existing = direct.Find(&texture, FbxValueKind::kReference);
    // Returning here also skips the scene, so a texture already in the channel is not handed to it
    // again.
    if (existing >= 0) return existing;
    if (auto* scene = dynamic_cast<FbxScene*>(OwningScene())) (void)scene->AddTexture(texture);
    return direct.Append(&texture, FbxValueKind::kReference);
}

// ---- Finding textures ----

FbxObject* FbxLayerContainer::TextureAt(int index, int layerIndex, int textureKind) const {
    const FbxGeometryLayer* layer = Layer(layerIndex);
    FbxTextureChannel* channel = layer != nullptr ? layer->TextureChannel(textureKind) : nullptr;
    if (channel == nullptr) return nullptr;
    switch (channel->Reference()) {
        // In this mode the index goes directly to the node's texture list; neither array of the
        // channel is read.
        case FbxLayerChannel::kIndex: {
            const FbxNode* node = NodeAt(0);
            return node != nullptr ? node->SourceTextureAt(index) : nullptr;
        }
        case FbxLayerChannel::kDirect:
        // Index-to-direct is treated like direct: the index addresses the direct array itself and
        // is not first looked up in the index array.
        case FbxLayerChannel::kIndexToDirect:
            return ReferenceAt(channel->DirectArray(), index);
        default:
            return nullptr;
    }
}

int FbxLayerContainer::TextureIndexByName(const char* name, int layerIndex,
                                          int textureKind) const {
    const FbxGeometryLayer* layer = Layer(layerIndex);
    FbxTextureChannel* channel = layer != nullptr ? layer->TextureChannel(textureKind) : nullptr;
    if (channel == nullptr || name == nullptr) return -1;
    // The reference mode is not consulted, so for a channel in mode Index the position found here
    // is not one that TextureAt would understand.
    FbxChannelArray& direct = channel->DirectArray();
    const int count = direct.Count();
    for (int i = 0; i < count; ++i) {
        const FbxObject* texture = ReferenceAt(direct, i);
        if (texture != nullptr && texture->NameCopy().EqualsText(name)) return i;
    }
    return -1;
}

int FbxLayerContainer::TextureCount(int layerIndex, int textureKind) const {
    const FbxGeometryLayer* layer = Layer(layerIndex);
    FbxTextureChannel* channel = layer != nullptr ? layer->TextureChannel(textureKind) : nullptr;
    if (channel == nullptr) return 0;
    if (channel->Reference() != FbxLayerChannel::kIndex) {
        // Count gives -1 while the array is locked for writing; callers get 0 instead of a
        // negative number of textures.
        const int count = channel->DirectArray().Count();
        return count > 0 ? count : 0;
    }
    const FbxNode* node = NodeAt(0);
    const int textures = node != nullptr ? node->SourceTextureCount() : 0;
    FbxOrderedSet<std::int32_t> distinct;
    FbxChannelArray& indices = channel->IndexArray();
    const int count = indices.Count();
    // The second condition caps the result and ends the scan early. Indices 0, 2, 2, 5 give 3 when
    // the node has four textures, but 2 when it has two. Without a node the cap is 0 and no index
    // is read.
    for (int i = 0; i < count && distinct.Count() < textures; ++i) {
        std::int32_t value = 0;
        if (indices.ValueAt(i, &value, FbxValueKind::kInteger)) (void)distinct.FindOrInsert(value);
    }
    return distinct.Count();
}

bool FbxLayerContainer::IndexMaterialChannel(int layerIndex) {
    const FbxGeometryLayer* layer = Layer(layerIndex);
    FbxMaterialChannel* channel = layer != nullptr ? layer->MaterialChannel() : nullptr;
    if (channel == nullptr || channel->Reference() != FbxLayerChannel::kDirect) return false;
    const int count = channel->DirectArray().Count();
    FbxChannelArray& indices = channel->IndexArray();
    // Without its indices the channel stays direct: index-to-direct over a
    // short index array would drop materials.
    if (!indices.Resize(count)) return false;
    // The identity mapping keeps the meaning of the channel: three materials get the indices 0, 1,
    // 2, so each position still leads to the material it had before.
    for (int i = 0; i < count; ++i) indices.StoreIntAt(i, i);
    channel->SetReference(FbxLayerChannel::kIndexToDirect);
    return true;
}

// ---- Events ----

bool FbxLayerContainer::OnConnectionEvent(const FbxConnectionEvent& event) {
    // The base class handles the event first and its answer is what every path returns; the work
    // below never changes it.
    const bool accepted = FbxNodeAttribute::OnConnectionEvent(event);
    if (!accepted || event.code != FbxConnectionEvent::kConnected || event.throughSource != 0 ||
        event.source == nullptr || event.destination == nullptr ||
        *event.source != RootProperty() || event.destination->Id() != 0) {
        return accepted;
    }
    const FbxObject* destination = event.destination->OwnerObject();
    if (destination == nullptr || destination->StoredClassId() != FbxNode::StaticClassId()) {
        return accepted;
    }
    const int kind = FbxLayerChannel::kMaterial;
    // Here k counts only layers that hold a material channel, so it is not a layer index. With
    // channels on layers 0 and 2, k = 1 reaches layer 2.
    for (int k = 0; k < CountLayersWithChannel(kind, false); ++k) {
        FbxMaterialChannel* channel = LayerWithChannel(k, kind, false)->MaterialChannel();
        (void)channel->SetOwner(nullptr, 0);
        // The count is taken while the channel has no owner, and remembered, because the owner set
        // on the next line is a node whose materials may change what the array reports.
        const bool empty = channel->DirectArray().Count() == 0;
        (void)channel->SetOwner(this, NodeCount() - 1);
        if (empty) {
            (void)channel->SetOwner(nullptr, 0);
            // A channel that listed nothing of its own is emptied again, with the owner taken off
            // first. The last call then ties it to node instance 0, whichever node has just been
            // connected.
            channel->DirectArray().Clear();
        }
        (void)channel->SetOwner(this, 0);
    }
    return accepted;
}

void FbxLayerContainer::AttachToDocument(FbxObject* document) {
    FbxObject* current = OwningDocument();
    // A direct move from one document to another is ignored; the container has to leave with a
    // null document before it can join the next.
    if (document == current || (current != nullptr && document != nullptr)) return;
    if (current == nullptr && document != nullptr) {
        for (int l = 0; l < LayerCount(); ++l) {
            for (int kind = FbxLayerChannel::kFirstTextureKind;
                 kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
                FbxTextureChannel* channel = Layer(l)->TextureChannel(kind);
                if (channel == nullptr) continue;
                FbxChannelArray& direct = channel->DirectArray();
                const int count = direct.Count();
                for (int i = 0; i < count; ++i) {
                    if (FbxObject* texture = ReferenceAt(direct, i)) {
                        // Textures join before the container does. Leaving is not mirrored: with a
                        // null document this block is skipped and the textures stay where they
                        // are.
                        texture->AttachToDocument(document);
                    }
                }
            }
        }
    }
    FbxNodeAttribute::AttachToDocument(document);
}

}  // namespace rezida
