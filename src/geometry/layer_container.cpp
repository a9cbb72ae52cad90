/*
 * Keeps a numbered list of layers and a separate list that owns the channels they refer to. Layers
 * are known by position, and methods that search return such positions or -1. Channels enter and
 * leave the owned list through RegisterChannel and UnregisterChannel, and whatever is still listed
 * is deleted with the container. Copying first destroys what is there and then rebuilds each
 * layer, ending either with all layers or with none.
 */
#include "geometry/layer_container.h"

#include "foundation/memory/memory_hooks.h"
#include "object/classes/class_table.h"
#include "scene/scene_classes.h"

namespace rezida {

FbxLayerContainer::~FbxLayerContainer() { DestroyLayers(); }

FbxClassInfo* FbxLayerContainer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::LayerContainer);
}

FbxClassInfo* FbxLayerContainer::ClassIdOf() const { return StaticClassId(); }

FbxLayerContainer* FbxLayerContainer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLayerContainer>(manager, name);
}

FbxLayerContainer* FbxLayerContainer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLayerContainer>(container, name);
}

FbxObject& FbxLayerContainer::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxLayerContainer*>(&other);
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxNodeAttribute::CopyFromPeer(other);
    if (!CloneLayersFrom(*peer)) NoteShortCopy();
    return *this;
}

void FbxLayerContainer::TearDown(bool recursive) {
    // Layers and channels go before the base class is torn down; the destructor's later call then
    // finds nothing left to delete.
    DestroyLayers();
    FbxNodeAttribute::TearDown(recursive);
}

FbxGeometryLayer* FbxLayerContainer::Layer(int index) noexcept {
    return index >= 0 && index < layers_.Count() ? layers_[index] : nullptr;
}

const FbxGeometryLayer* FbxLayerContainer::Layer(int index) const noexcept {
    return index >= 0 && index < layers_.Count() ? layers_[index] : nullptr;
}

// Returns the new layer's position, or -1 when it cannot be made or listed. A layer that could not
// be listed is deleted at once, as nothing else would hold it.
int FbxLayerContainer::AppendLayer() {
    auto* layer = FbxNew<FbxGeometryLayer>(this);
    if (layer == nullptr) return -1;
    const int index = layers_.Count();
    if (!layers_.Append(layer)) {
        FbxDelete(layer);
        return -1;
    }
    return index;
}

int FbxLayerContainer::CountLayersWithChannel(int kind, bool uv) const {
    int count = 0;
    for (const FbxGeometryLayer* layer : layers_) {
        const FbxLayerChannel* channel =
            uv ? layer->UVChannelForTexture(kind) : layer->ChannelOfKind(kind, false);
        if (channel != nullptr) ++count;
    }
    return count;
}

// Finds the n-th layer that holds the kind: with holders at 0 and 2, n = 1 gives 2. ChannelOrdinal
// is the inverse and gives 1 for layer 2.
int FbxLayerContainer::LayerIndexWithChannel(int n, int kind, bool uv) const {
    if (n < 0) return -1;
    int seen = 0;
    for (int i = 0; i < layers_.Count(); ++i) {
        if (layers_[i]->ChannelOfKind(kind, uv) == nullptr) continue;
        if (seen == n) return i;
        ++seen;
    }
    return -1;
}

int FbxLayerContainer::ChannelOrdinal(int layer, int kind, bool uv) const {
    if (layer < 0 || layer >= layers_.Count()) return -1;
    if (layers_[layer]->ChannelOfKind(kind, uv) == nullptr) return -1;
    int held = 0;
    for (int i = 0; i <= layer; ++i) {
        if (layers_[i]->ChannelOfKind(kind, uv) != nullptr) ++held;
    }
    // The count includes the layer itself, so one less is its number from 0.
    return held - 1;
}

// On -1 the channel is not listed, and the container will not delete it.
int FbxLayerContainer::RegisterChannel(FbxLayerChannel* channel) {
    if (channel == nullptr) return -1;
    const int position = channels_.Count();
    return channels_.Append(channel) ? position : -1;
}

// Takes the channel off the list without deleting it, so from here on the container no longer
// frees it.
void FbxLayerContainer::UnregisterChannel(FbxLayerChannel* channel) {
    if (channel == nullptr) return;
    for (int i = 0; i < channels_.Count(); ++i) {
        if (channels_[i] == channel) {
            channels_.RemoveAt(i);
            return;
        }
    }
}

void FbxLayerContainer::DestroyLayers() {
    // Layers leave their channels alone; the owned list holds every channel
    // a layer referred to, each once.
    layers_.DeleteAll();
    FbxDynArray<FbxLayerChannel*> channels;
    // The list is emptied by the swap before any channel is deleted, so an UnregisterChannel call
    // during deletion cannot alter the array being walked.
    channels.Swap(channels_);
    for (FbxLayerChannel* channel : channels) {
        channel->Clear();
        FbxDelete(channel);
    }
}

bool FbxLayerContainer::CloneLayersFrom(const FbxLayerContainer& other) {
    // Copying from itself has to stop here, since the next step would destroy the source.
    if (&other == this) return true;
    DestroyLayers();
    for (const FbxGeometryLayer* source : other.layers_) {
        auto* layer = FbxNew<FbxGeometryLayer>(this);
        // A layer that cannot be listed is dropped; its channels stay
        // registered here and go with the others.
        const bool whole = layer != nullptr && layer->CopyFrom(*source);
        if (layer != nullptr && !layers_.Append(layer)) {
            FbxDelete(layer);
            layer = nullptr;
        }
        if (!whole || layer == nullptr) {
            // Layers are numbered by position: one missing would shift the
            // rest onto the wrong numbers.
            DestroyLayers();
            return false;
        }
    }
    return true;
}

}  // namespace rezida
