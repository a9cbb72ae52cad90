/*
 * Finds, creates, counts and removes the channels that a geometry's layers hold, and sizes normal,
 * tangent and binormal channels for filling. The UV searches share one walk, ForEachUVSlot, which
 * goes layer by layer and, within a layer, by texture kind, so they agree on which channel comes
 * first. Non-const lookups call their const twins and cast the result back. Creation uses the
 * layers already there and appends one when none of them yields a new channel. The array getters
 * end in VectorArray, which answers false when there is no array to give.
 */
#include <utility>

#include "geometry/geometry_base.h"

namespace rezida {

// Here n counts the layers that hold the kind, from 0, and is not a layer index: with the kind in
// layers 0 and 2, n = 1 answers from layer 2.
const FbxLayerChannel* FbxGeometryBase::ChannelOfKindConst(int kind, int n) const {
    // With the UV flag kinds 1-13 read their own slots, and the same flag
    // keeps a texture kind from answering with its texture channel.
    const FbxGeometryLayer* layer = LayerWithChannelConst(n, kind, true);
    return layer != nullptr ? layer->ChannelOfKind(kind, true) : nullptr;
}

FbxLayerChannel* FbxGeometryBase::ChannelOfKind(int kind, int n) {
    return const_cast<FbxLayerChannel*>(std::as_const(*this).ChannelOfKindConst(kind, n));
}

int FbxGeometryBase::CountChannelsOfKind(int kind) const {
    int count = 0;
    for (int i = 0; i < LayerCount(); ++i) {
        if (Layer(i)->ChannelOfKind(kind, true) != nullptr) ++count;
    }
    return count;
}

// Fills the kind's slot in every layer that lacks it and returns the last channel made. With three
// layers of which only layer 1 has the kind, layers 0 and 2 each get a channel and that of layer 2
// is returned. A channel already in place is never replaced.
FbxLayerChannel* FbxGeometryBase::CreateChannelOfKind(int kind) {
    FbxLayerChannel* made = nullptr;
    for (int i = 0; i < LayerCount(); ++i) {
        FbxGeometryLayer* layer = Layer(i);
        if (layer->ChannelOfKind(kind, true) != nullptr) continue;
        if (FbxLayerChannel* channel = layer->CreateChannelOfKind(kind, true)) made = channel;
    }
    if (made != nullptr) return made;
    // Reached when no layer gave a new channel. A failed append yields -1, for which Layer answers
    // null, so the test below covers both steps.
    FbxGeometryLayer* layer = Layer(AppendLayer());
    return layer != nullptr ? layer->CreateChannelOfKind(kind, true) : nullptr;
}

// Matches by pointer and empties the slot in the first layer that holds the channel; a later layer
// referring to the same channel keeps it.
bool FbxGeometryBase::RemoveChannelOfKind(int kind, FbxLayerChannel* channel) {
    for (int i = 0; i < LayerCount(); ++i) {
        FbxGeometryLayer* layer = Layer(i);
        if (layer->ChannelOfKind(kind, true) != channel) continue;
        layer->SetChannelOfKind(nullptr, kind, true);
        return true;
    }
    return false;
}

// Visits empty slots too, so each visitor has to test for a null channel itself. A visitor ends
// the walk by returning true, and the result tells whether one did.
template <typename Visit>
bool FbxGeometryBase::ForEachUVSlot(Visit&& visit) const {
    for (int i = 0; i < LayerCount(); ++i) {
        for (int kind = FbxLayerChannel::kFirstTextureKind;
             kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
            if (visit(*Layer(i), kind)) return true;
        }
    }
    return false;
}

// With a texture kind, n counts the layers holding a UV channel for that kind; with kind 0 it
// counts the filled UV slots of all layers in walk order.
const FbxUVChannel* FbxGeometryBase::UVChannelConst(int n, int textureKind) const {
    if (n < 0) return nullptr;
    if (textureKind != 0) {
        const FbxGeometryLayer* layer = LayerWithChannelConst(n, textureKind, true);
        return layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    }
    int seen = 0;
    const FbxUVChannel* found = nullptr;
    (void)ForEachUVSlot([&](const FbxGeometryLayer& layer, int kind) {
        const FbxUVChannel* channel = layer.UVChannelForTexture(kind);
        // The null test comes first, so empty slots do not advance the count. For n = 1 the first
        // filled slot compares 0 with 1 and moves on, and the second compares 1 with 1 and is
        // taken.
        if (channel == nullptr || seen++ != n) return false;
        found = channel;
        return true;
    });
    return found;
}

FbxUVChannel* FbxGeometryBase::UVChannel(int n, int textureKind) {
    return const_cast<FbxUVChannel*>(std::as_const(*this).UVChannelConst(n, textureKind));
}

int FbxGeometryBase::UVChannelCount(int textureKind) const {
    if (textureKind != 0) return CountLayersWithChannel(textureKind, true);
    int count = 0;
    for (int i = 0; i < LayerCount(); ++i) count += Layer(i)->UVChannelCount();
    return count;
}

// When several channels bear the name, the first in walk order is found.
const FbxUVChannel* FbxGeometryBase::UVChannelByNameConst(const char* name) const {
    if (name == nullptr) return nullptr;
    const FbxUVChannel* found = nullptr;
    (void)ForEachUVSlot([&](const FbxGeometryLayer& layer, int kind) {
        const FbxUVChannel* channel = layer.UVChannelForTexture(kind);
        if (channel == nullptr || !channel->Name().EqualsText(name)) return false;
        found = channel;
        return true;
    });
    return found;
}

FbxUVChannel* FbxGeometryBase::UVChannelByName(const char* name) {
    return const_cast<FbxUVChannel*>(std::as_const(*this).UVChannelByNameConst(name));
}

FbxUVChannel* FbxGeometryBase::CreateUVChannel(const char* name, int textureKind) {
    // The kind is tested before anything is made, because the cast to FbxUVChannel below holds
    // only for the slots of texture kinds.
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return nullptr;
    // The name lookup answers null for a null pointer, which would pass here as a free name, so a
    // null is replaced with text before the check.
    const char* text = name != nullptr ? name : "";
    // Refusing a name in use before creating leaves the layers as they were.
    if (UVChannelByNameConst(text) != nullptr) return nullptr;
    auto* channel = static_cast<FbxUVChannel*>(CreateChannelOfKind(textureKind));
    if (channel != nullptr && !channel->SetName(text)) return nullptr;
    return channel;
}

bool FbxGeometryBase::RemoveUVChannel(FbxUVChannel* channel) {
    return ForEachUVSlot([&](const FbxGeometryLayer& layer, int kind) {
        if (layer.UVChannelForTexture(kind) != channel) return false;
        // The shared walk hands out const layers; casting is legitimate because this method is
        // itself non-const and the layers are its own.
        const_cast<FbxGeometryLayer&>(layer).SetUVChannelForTexture(nullptr, kind);
        return true;
    });
}

// Gives one entry for each filled slot, without merging equal names, in the order that
// UVChannelConst uses for kind 0. The visitor returns false throughout so that no slot is passed
// over.
void FbxGeometryBase::UVChannelNames(FbxCharStringList& names) const {
    names.Clear();
    (void)ForEachUVSlot([&](const FbxGeometryLayer& layer, int kind) {
        if (const FbxUVChannel* channel = layer.UVChannelForTexture(kind)) {
            (void)names.Append(channel->Name().Text());
        }
        return false;
    });
}

// ---- Preparing vector channels ----

void FbxGeometryBase::PrepareNormals(int n, std::int32_t mapping) {
    PrepareVectorChannel(FbxLayerChannel::kNormal, n, 0, "", mapping);
}

void FbxGeometryBase::PrepareTangents(int n, int layer, const char* name, std::int32_t mapping) {
    PrepareVectorChannel(FbxLayerChannel::kTangent, n, layer, name, mapping);
}

void FbxGeometryBase::PrepareBinormals(int n, int layer, const char* name, std::int32_t mapping) {
    PrepareVectorChannel(FbxLayerChannel::kBinormal, n, layer, name, mapping);
}

// Leaves the channel with direct reference and an emptied, resized direct array, ready for the
// caller to write. The name serves only a channel made here; an existing one keeps its own.
void FbxGeometryBase::PrepareVectorChannel(int kind, int n, int layerIndex, const char* name,
                                           std::int32_t mapping) {
    FbxGeometryLayer* layer = Layer(layerIndex);
    // An index past the end adds a single layer and does not fill the gap: index 5 on two layers
    // lands in the new layer 2.
    if (layer == nullptr) layer = Layer(AppendLayer());
    if (layer == nullptr) return;
    FbxLayerChannel* channel = layer->ChannelOfKind(kind, true);
    if (channel == nullptr) {
        if (kind == FbxLayerChannel::kNormal) {
            channel = FbxLayerChannel::CreateNormal(this, name);
        } else if (kind == FbxLayerChannel::kTangent) {
            channel = FbxLayerChannel::CreateTangent(this, name);
        } else {
            channel = FbxLayerChannel::CreateBinormal(this, name);
        }
        if (channel == nullptr) return;
        layer->SetChannelOfKind(channel, kind, true);
    }
    int size = ControlPointCount();
    channel->SetMapping(FbxLayerChannel::kByControlPoint);
    // A count of 0 or less falls back to control points whatever mapping was asked for, and a
    // mapping other than by control point becomes by polygon vertex. With 8 control points, n = 24
    // by polygon vertex gives 24 elements, while n = 0 gives 8.
    if (n > 0 && mapping != FbxLayerChannel::kByControlPoint) {
        channel->SetMapping(FbxLayerChannel::kByPolygonVertex);
        size = n;
    }
    // The indices go while the old reference can still be read; after the next line the channel
    // always counts as direct.
    if (channel->Reference() != FbxLayerChannel::kDirect) channel->IndexChannelArray()->Clear();
    channel->SetReference(FbxLayerChannel::kDirect);
    FbxChannelArray* direct = channel->DirectChannelArray();
    direct->Clear();
    direct->SetCount(size);
}

// The output is set to null before any lookup, so a failure never leaves a stale pointer. Asking
// for indices of a channel with direct reference is such a failure, as its values are not reached
// through indices.
bool FbxGeometryBase::VectorArray(FbxChannelArray** out, int kind, int layerIndex, bool indices) {
    if (out == nullptr) return false;
    *out = nullptr;
    const FbxGeometryLayer* layer = Layer(layerIndex);
    FbxLayerChannel* channel = layer != nullptr ? layer->ChannelOfKind(kind, true) : nullptr;
    if (channel == nullptr) return false;
    if (!indices) {
        *out = channel->DirectChannelArray();
    } else if (channel->Reference() != FbxLayerChannel::kDirect) {
        *out = channel->IndexChannelArray();
    }
    return *out != nullptr;
}

bool FbxGeometryBase::LayerZeroNormalArray(FbxChannelArray** out) {
    return VectorArray(out, FbxLayerChannel::kNormal, 0, false);
}

bool FbxGeometryBase::LayerZeroNormalIndexArray(FbxChannelArray** out) {
    return VectorArray(out, FbxLayerChannel::kNormal, 0, true);
}

bool FbxGeometryBase::TangentArray(FbxChannelArray** out, int layer) {
    return VectorArray(out, FbxLayerChannel::kTangent, layer, false);
}

bool FbxGeometryBase::TangentIndexArray(FbxChannelArray** out, int layer) {
    return VectorArray(out, FbxLayerChannel::kTangent, layer, true);
}

bool FbxGeometryBase::BinormalArray(FbxChannelArray** out, int layer) {
    return VectorArray(out, FbxLayerChannel::kBinormal, layer, false);
}

bool FbxGeometryBase::BinormalIndexArray(FbxChannelArray** out, int layer) {
    return VectorArray(out, FbxLayerChannel::kBinormal, layer, true);
}

}  // namespace rezida
