#include <utility>

#include "geometry/geometry_base.h"

namespace rezida {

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

const FbxNormalChannel* FbxGeometryBase::NormalChannelConst(int n) const {
    return static_cast<const FbxNormalChannel*>(ChannelOfKindConst(FbxLayerChannel::kNormal, n));
}

FbxNormalChannel* FbxGeometryBase::NormalChannel(int n) {
    return static_cast<FbxNormalChannel*>(ChannelOfKind(FbxLayerChannel::kNormal, n));
}

const FbxUVChannel* FbxGeometryBase::UVChannelConst(int n, int textureKind) const {
    if (n < 0) return nullptr;
    if (textureKind != 0) {
        const FbxGeometryLayer* layer = LayerWithChannelConst(n, textureKind, true);
        return layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    }
    int seen = 0;
    for (int i = 0; i < LayerCount(); ++i) {
        for (int kind = FbxLayerChannel::kFirstTextureKind;
             kind <= FbxLayerChannel::kLastTextureKind; ++kind) {
            const FbxUVChannel* channel = Layer(i)->UVChannelForTexture(kind);
            if (channel == nullptr) continue;
            if (seen == n) return channel;
            ++seen;
        }
    }
    return nullptr;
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

}  // namespace rezida
