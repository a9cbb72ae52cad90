#include "geometry/layers/scene_channel_fixups.h"

#include "foundation/containers/dyn_array.h"
#include "geometry/layer_container.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using ObjectChannel = FbxTypedLayerChannel<FbxObject*>;

FbxLayerContainer* ContainerOf(FbxObject* geometry) {
    return dynamic_cast<FbxLayerContainer*>(geometry);
}

// The position of the object in the direct array, appended when absent; -1
// when it cannot be appended.
int FindOrAppend(FbxChannelArray& direct, FbxObject* object) {
    const int found = direct.Find(&object, FbxValueKind::kReference);
    if (found >= 0) return found;
    return direct.Append(&object, FbxValueKind::kReference);
}

// Every index entry v becomes the position in the direct array of the v-th
// object of `count` that `objectAt` gives, or -1 when there is none.
template <typename ObjectAt>
void RemapIndices(ObjectChannel& channel, int count, ObjectAt objectAt) {
    FbxTypedChannelArray<std::int32_t>& indices = channel.IndexArray();
    const int entries = indices.Count();
    for (int j = 0; j < entries; ++j) {
        std::int32_t value = -1;
        indices.ValueAt(j, &value, FbxValueKind::kInteger);
        FbxObject* object = value >= 0 && value < count ? objectAt(value) : nullptr;
        const int position = object != nullptr ? FindOrAppend(channel.DirectArray(), object) : -1;
        indices.StoreIntAt(j, position);
    }
}

// Appends the count-th object while the direct array holds fewer than
// `count`; stops when an object is missing or cannot be appended, so that
// the walk always ends.
template <typename ObjectAt>
void CompleteDirect(ObjectChannel& channel, int count, ObjectAt objectAt) {
    FbxChannelArray& direct = channel.DirectArray();
    for (int held = direct.Count(); held >= 0 && held < count; held = direct.Count()) {
        FbxObject* object = objectAt(held);
        if (object == nullptr || direct.Append(&object, FbxValueKind::kReference) < 0) return;
    }
}

// The material channels of the geometries the scene holds, each with the
// first node that uses its geometry; geometries without node are skipped.
template <typename Visit>
void ForEachMaterialChannel(FbxScene& scene, Visit visit) {
    const int count = scene.GeometryCount();
    for (int i = 0; i < count; ++i) {
        FbxLayerContainer* container = ContainerOf(scene.GeometryAt(i));
        FbxNode* node = container != nullptr ? container->NodeAt(0) : nullptr;
        if (node == nullptr) continue;
        for (int l = 0; l < container->LayerCount(); ++l) {
            FbxMaterialChannel* channel = container->Layer(l)->MaterialChannel();
            if (channel != nullptr) visit(*channel, *node);
        }
    }
}

void RemapMaterials(FbxMaterialChannel& channel, FbxNode& node) {
    channel.SetReference(FbxLayerChannel::kIndexToDirect);
    RemapIndices(channel, node.MaterialCount(),
                 [&](int index) { return node.MaterialObjectAt(index); });
}

// The channels of kinds first..last (texture kinds, or the material kind)
// of every layer are destroyed and their slots emptied.
void DestroySlotChannels(FbxLayerContainer& container, int first, int last) {
    // One channel can sit in several slots: every slot lets go of it before
    // it is destroyed, and it is destroyed once.
    FbxDynArray<FbxLayerChannel*> channels;
    for (int l = 0; l < container.LayerCount(); ++l) {
        FbxGeometryLayer* layer = container.Layer(l);
        for (int kind = first; kind <= last; ++kind) {
            FbxLayerChannel* channel = layer->ChannelOfKind(kind, false);
            if (channel == nullptr) continue;
            if (kind == FbxLayerChannel::kMaterial) {
                layer->SetMaterialChannel(nullptr);
            } else {
                layer->SetTextureChannel(kind, nullptr);
            }
            bool listed = false;
            for (FbxLayerChannel* seen : channels) listed = listed || seen == channel;
            // A channel that cannot be listed stays with its container, which
            // destroys it with its layers.
            if (!listed) channels.Append(channel);
        }
    }
    for (FbxLayerChannel* channel : channels) FbxLayerChannel::Destroy(channel);
}

constexpr const char* kAssetReference = "ZIVUAssetReferenceID";

// The materials that only refer to an asset, each with the plain object that
// stands for it on the nodes.
class MaterialReplacement {
public:
    explicit MaterialReplacement(FbxScene& scene) : scene_(scene) {}

    // The channel follows the node-th user of its geometry while its
    // materials become the node's.
    void LinkToNode(FbxMaterialChannel& channel, FbxLayerContainer& container, int nodeIndex,
                    FbxNode& node) {
        FbxChannelArray& direct = channel.DirectArray();
        channel.SetOwner(nullptr, 0);
        const bool wasEmpty = direct.Count() == 0;
        // The container had the channel listed a moment ago: it has room.
        if (!channel.SetOwner(&container, nodeIndex)) return;
        const int count = direct.Count();
        // A direct channel whose index array cannot be had stays direct, and
        // as whole: it names the same materials.
        bool named = channel.Reference() == FbxLayerChannel::kIndexToDirect;
        if (channel.Reference() == FbxLayerChannel::kDirect && count >= 0) {
            named = true;
            if (channel.IndexArray().Resize(count)) {
                for (int v = 0; v < count; ++v) channel.IndexArray().StoreIntAt(v, v);
                channel.SetReference(FbxLayerChannel::kIndexToDirect);
            }
        }
        if (named && count > 0) {
            LinkMaterials(direct, count, node);
        }
        if (wasEmpty) {
            channel.SetOwner(nullptr, 0);
            direct.Clear();
        }
        channel.SetOwner(&container, 0);
    }

    // Every replaced material leaves all its links and is destroyed.
    void DestroyReplaced() {
        for (FbxObject* material : replaced_) {
            const FbxPropertyRef root = FbxPropertyRef::RootOf(material);
            root.UnlinkAllSourceObjects();
            root.UnlinkAllDestinationObjects();
            material->Dispose(false);
        }
    }

private:
    void LinkMaterials(FbxChannelArray& direct, int count, FbxNode& node) {
        const FbxPropertyRef root = FbxPropertyRef::RootOf(&node);
        for (int i = 0; i < count; ++i) {
            FbxObject* material = nullptr;
            direct.ValueAt(i, &material, FbxValueKind::kReference);
            if (material != nullptr && !root.HasSourceObject(material)) {
                root.LinkSourceObject(material, 0);
            }
        }
        // The node's materials are taken before any is replaced: replacing
        // one moves the later ones down the node's list.
        FbxDynArray<FbxObject*> materials;
        for (int l = 0; l < count; ++l) {
            FbxObject* material = node.MaterialObjectAt(l);
            if (material != nullptr && !materials.Append(material)) return;
        }
        for (FbxObject* material : materials) {
            FbxObject* proxy = ProxyOf(material);
            if (proxy == nullptr) continue;
            root.UnlinkSourceObject(material);
            root.LinkSourceObject(proxy, 0);
            // The channel must not keep naming a material that is going away.
            for (int at = direct.Find(&material, FbxValueKind::kReference); at >= 0;
                 at = direct.Find(&material, FbxValueKind::kReference)) {
                direct.StoreReferenceAt(at, nullptr);
            }
        }
    }

    // The object standing for the material, made on first sight; null for a
    // material that refers to no asset (or when the stand-in cannot be had).
    FbxObject* ProxyOf(FbxObject* material) {
        for (int i = 0; i < replaced_.Count(); ++i) {
            if (replaced_[i] == material) return proxies_[i];
        }
        const FbxPropertyRef reference = FbxPropertyRef::RootOf(material).FindTypedChild(
            kAssetReference, FbxValueTypeRegistry::ByName("KString"), true);
        if (!reference.IsUsable()) return nullptr;
        FbxObject* proxy = FbxObject::CreateIn(&scene_, material->NameText());
        if (proxy == nullptr) return nullptr;
        const FbxPropertyRef held = FbxPropertyRef::RootOf(proxy).CreateChild(
            kAssetReference, reference.ValueTypeOf(), "");
        if (held.IsUsable()) {
            held.ChangeFlag(0, true);
            held.SetString(reference.GetString());
            held.ChangeFlag(FbxPropertyFlags::kDeclared, true);
        }
        if (!replaced_.Append(material) || !proxies_.Append(proxy)) {
            if (replaced_.Count() > proxies_.Count()) replaced_.RemoveLast();
            proxy->Dispose(false);
            return nullptr;
        }
        return proxy;
    }

    FbxScene& scene_;
    FbxDynArray<FbxObject*> replaced_;
    FbxDynArray<FbxObject*> proxies_;
};

}  // namespace

void FbxSceneChannelFixups::Install() noexcept {
    FbxSceneFixupHooks hooks = FbxScene::FixupHooks();
    hooks.convertMaterialIndexChannels = &ConvertMaterialIndexChannels;
    hooks.convertMaterialChannels = &ConvertMaterialChannels;
    hooks.convertTextureChannel = [](FbxScene&, FbxObject& geometry, int kind) {
        ConvertTextureChannel(geometry, kind);
    };
    hooks.linkChannelTexturesToNode = [](FbxScene&, FbxObject& geometry, int kind,
                                         FbxNode& node) {
        LinkChannelTexturesToNode(geometry, kind, node);
    };
    hooks.destroyTextureChannels = &DestroyTextureChannels;
    hooks.linkChannelMaterialsToNodes = &LinkChannelMaterialsToNodes;
    FbxScene::InstallFixupHooks(hooks);
}

void FbxSceneChannelFixups::ConvertMaterialIndexChannels(FbxScene& scene) {
    ForEachMaterialChannel(scene, [](FbxMaterialChannel& channel, FbxNode& node) {
        if (channel.Reference() == FbxLayerChannel::kIndex) RemapMaterials(channel, node);
    });
}

void FbxSceneChannelFixups::ConvertMaterialChannels(FbxScene& scene) {
    ForEachMaterialChannel(scene, [](FbxMaterialChannel& channel, FbxNode& node) {
        if (channel.Reference() == FbxLayerChannel::kDirect) {
            CompleteDirect(channel, node.MaterialCount(),
                           [&](int index) { return node.MaterialObjectAt(index); });
        } else {
            RemapMaterials(channel, node);
        }
    });
}

void FbxSceneChannelFixups::ConvertTextureChannel(FbxObject& geometry, int kind) {
    FbxLayerContainer* container = ContainerOf(&geometry);
    if (container == nullptr || !FbxLayerChannel::IsTextureKind(kind)) return;
    const FbxNode* node = container->NodeAt(0);
    const int textures = node != nullptr ? node->SourceTextureCount() : 0;
    const auto textureAt = [&](int index) { return node->SourceTextureAt(index); };
    for (int l = 0; l < container->LayerCount(); ++l) {
        FbxTextureChannel* channel = container->Layer(l)->TextureChannel(kind);
        if (channel == nullptr) continue;
        if (channel->Reference() != FbxLayerChannel::kDirect) {
            RemapIndices(*channel, textures, textureAt);
            channel->SetReference(FbxLayerChannel::kIndexToDirect);
        } else if (kind == FbxLayerChannel::kDiffuseTexture) {
            CompleteDirect(*channel, textures, textureAt);
        }
    }
}

void FbxSceneChannelFixups::LinkChannelTexturesToNode(FbxObject& geometry, int kind,
                                                      FbxNode& node) {
    FbxLayerContainer* container = ContainerOf(&geometry);
    if (container == nullptr || !FbxLayerChannel::IsTextureKind(kind)) return;
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&node);
    for (int l = 0; l < container->LayerCount(); ++l) {
        FbxTextureChannel* channel = container->Layer(l)->TextureChannel(kind);
        if (channel == nullptr) continue;
        FbxChannelArray& direct = channel->DirectArray();
        FbxTypedChannelArray<std::int32_t>& indices = channel->IndexArray();
        const int count = direct.Count();
        if (count < 0) continue;
        // A direct channel whose index array cannot be had stays direct, and
        // as whole: the node still gets its textures.
        bool named = channel->Reference() == FbxLayerChannel::kIndexToDirect;
        if (channel->Reference() == FbxLayerChannel::kDirect) {
            named = true;
            if (indices.Resize(count)) {
                for (int v = 0; v < count; ++v) indices.StoreIntAt(v, v);
                channel->SetReference(FbxLayerChannel::kIndexToDirect);
            }
        }
        if (!named) continue;
        for (int i = 0; i < count; ++i) {
            FbxObject* texture = nullptr;
            direct.ValueAt(i, &texture, FbxValueKind::kReference);
            if (texture != nullptr && !root.HasSourceObject(texture)) {
                root.LinkSourceObject(texture, 0);
            }
        }
        const int entries = indices.Count();
        for (int j = 0; j < entries; ++j) {
            std::int32_t value = 0;
            indices.ValueAt(j, &value, FbxValueKind::kInteger);
            if (value >= count) indices.StoreIntAt(j, -1);
        }
    }
}

void FbxSceneChannelFixups::DestroyTextureChannels(FbxObject& geometry) {
    FbxLayerContainer* container = ContainerOf(&geometry);
    if (container == nullptr) return;
    DestroySlotChannels(*container, FbxLayerChannel::kFirstTextureKind,
                        FbxLayerChannel::kLastTextureKind);
}

void FbxSceneChannelFixups::LinkChannelMaterialsToNodes(FbxScene& scene) {
    MaterialReplacement replacement(scene);
    const int count = scene.GeometryCount();
    for (int i = 0; i < count; ++i) {
        FbxLayerContainer* container = ContainerOf(scene.GeometryAt(i));
        if (container == nullptr) continue;
        const int nodes = container->NodeCount();
        if (nodes == 0) {
            DestroySlotChannels(*container, FbxLayerChannel::kMaterial, FbxLayerChannel::kMaterial);
            continue;
        }
        for (int j = 0; j < nodes; ++j) {
            FbxNode* node = container->NodeAt(j);
            for (int l = 0; node != nullptr && l < container->LayerCount(); ++l) {
                FbxMaterialChannel* channel = container->Layer(l)->MaterialChannel();
                if (channel != nullptr) replacement.LinkToNode(*channel, *container, j, *node);
            }
        }
    }
    replacement.DestroyReplaced();
}

}  // namespace rezida
