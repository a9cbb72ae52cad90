#include "geometry/layers/scene_channel_fixups.h"

#include "foundation/dyn_array.h"
#include "geometry/layer_container.h"
#include "object/property_ref.h"
#include "object/value_kind.h"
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
        if (channel->Reference() == FbxLayerChannel::kDirect) {
            indices.Resize(count);
            for (int v = 0; v < count; ++v) indices.StoreIntAt(v, v);
            channel->SetReference(FbxLayerChannel::kIndexToDirect);
        }
        if (channel->Reference() != FbxLayerChannel::kIndexToDirect) continue;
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
    // One channel can sit in several slots: every slot lets go of it before
    // it is destroyed, and it is destroyed once.
    FbxDynArray<FbxLayerChannel*> channels;
    for (int l = 0; l < container->LayerCount(); ++l) {
        FbxGeometryLayer* layer = container->Layer(l);
        for (int kind = FbxLayerChannel::kFirstTextureKind;
             kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
            FbxTextureChannel* channel = layer->TextureChannel(kind);
            if (channel == nullptr) continue;
            layer->SetTextureChannel(kind, nullptr);
            bool listed = false;
            for (FbxLayerChannel* seen : channels) listed = listed || seen == channel;
            // A channel that cannot be listed stays with its container, which
            // destroys it with its layers.
            if (!listed) channels.Append(channel);
        }
    }
    for (FbxLayerChannel* channel : channels) FbxLayerChannel::Destroy(channel);
}

}  // namespace rezida
