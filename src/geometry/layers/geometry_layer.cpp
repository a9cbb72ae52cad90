/*
 * Fills, copies, destroys and streams the channel slots of one geometry layer. Kinds 1 to 13 index
 * slots_, texture kinds 14 to 30 index uvSlots_ and textureSlots_, and ChannelOfKind and
 * SetChannelOfKind turn a kind and a UV flag into one of these. MakeChannel hands the layer's
 * owner to the FbxLayerChannel factories and leaves the storing to its callers. MemorySize,
 * WriteContent and ReadContent walk one record order, so changing that order changes the stored
 * form.
 */
#include "geometry/layers/geometry_layer.h"

#include <climits>

#include "geometry/layers/channel_content.h"

namespace rezida {
namespace {

// Copies the arrays of `source` its reference mode uses into `copy`; false
// when the copy did not get all of them.
bool CopyChannelArrays(FbxLayerChannel& copy, FbxLayerChannel& source) {
    // CopyArraysFrom fails for mismatched classes or missing arrays, but does not tell whether its
    // assignments went through. The element counts are therefore compared afterwards, and only for
    // arrays the mode uses: a kDirect source's index array is not compared.
    if (!copy.CopyArraysFrom(source)) return false;
    const std::int32_t mode = source.Reference();
    const auto same = [](FbxChannelArray* to, FbxChannelArray* from) {
        return to == nullptr || from == nullptr || to->Count() == from->Count();
    };
    const bool skipDirect = mode != FbxLayerChannel::kDirect && mode != FbxLayerChannel::kIndexToDirect;
    const bool skipIndex = mode != FbxLayerChannel::kIndex && mode != FbxLayerChannel::kIndexToDirect;
    return (skipDirect || same(copy.DirectChannelArray(), source.DirectChannelArray())) &&
           (skipIndex || same(copy.IndexChannelArray(), source.IndexChannelArray()));
}

// 13 slot kinds plus two records for each of the 17 texture kinds: 13 + 2 * 17 = 47.
constexpr int kRecordCount =
    FbxLayerChannel::kSlotKindCount + 2 * FbxLayerChannel::kTextureKindCount;

// Record i of the content form: kinds 1 to 13, then for each texture kind
// its texture channel and its UV channel.
void RecordAt(int i, int& kind, bool& uv) {
    if (i < FbxLayerChannel::kSlotKindCount) {
        kind = i + 1;
        uv = false;
        return;
    }
    // Record 13 has j = 0 and is the texture channel of kind 14, record 14 its UV channel; the
    // last, 46, has j = 33 and gives kind 14 + 16 = 30 with the UV flag.
    const int j = i - FbxLayerChannel::kSlotKindCount;
    kind = FbxLayerChannel::kFirstTextureKind + j / 2;
    uv = (j % 2) == 1;
}

// Whether a slot of the kind can hold the channel's class; the typed
// getters rely on it.
bool FitsSlot(FbxLayerChannel* channel, int kind, bool uv) {
    if (channel == nullptr) return true;
    switch (kind) {
        case FbxLayerChannel::kNormal:
            return dynamic_cast<FbxNormalChannel*>(channel) != nullptr;
        case FbxLayerChannel::kBinormal:
            return dynamic_cast<FbxBinormalChannel*>(channel) != nullptr;
        case FbxLayerChannel::kTangent:
            return dynamic_cast<FbxTangentChannel*>(channel) != nullptr;
        case FbxLayerChannel::kMaterial:
            return dynamic_cast<FbxMaterialChannel*>(channel) != nullptr;
        case FbxLayerChannel::kPolygonGroup:
            return dynamic_cast<FbxPolygonGroupChannel*>(channel) != nullptr;
        case FbxLayerChannel::kUV:
            return dynamic_cast<FbxUVChannel*>(channel) != nullptr;
        case FbxLayerChannel::kVertexColor:
            return dynamic_cast<FbxVertexColorChannel*>(channel) != nullptr;
        case FbxLayerChannel::kSmoothing:
            return dynamic_cast<FbxSmoothingChannel*>(channel) != nullptr;
        case FbxLayerChannel::kVertexCrease:
        case FbxLayerChannel::kEdgeCrease:
            return dynamic_cast<FbxCreaseChannel*>(channel) != nullptr;
        case FbxLayerChannel::kHole:
            return dynamic_cast<FbxHoleChannel*>(channel) != nullptr;
        case FbxLayerChannel::kUserData:
            return dynamic_cast<FbxUserDataChannel*>(channel) != nullptr;
        case FbxLayerChannel::kVisibility:
            return dynamic_cast<FbxVisibilityChannel*>(channel) != nullptr;
        default:
            break;
    }
    if (uv) return dynamic_cast<FbxUVChannel*>(channel) != nullptr;
    return dynamic_cast<FbxTextureChannel*>(channel) != nullptr;
}

}  // namespace

FbxUVChannel* FbxGeometryLayer::UVChannelForTexture(int textureKind) const {
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return nullptr;
    return uvSlots_[textureKind - FbxLayerChannel::kFirstTextureKind];
}

FbxTextureChannel* FbxGeometryLayer::TextureChannel(int textureKind) const {
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return nullptr;
    return textureSlots_[textureKind - FbxLayerChannel::kFirstTextureKind];
}

// The flag counts only for texture kinds: kind 6 comes from slots_ whatever it says. A kind
// outside both ranges ends in a texture getter, which answers null.
FbxLayerChannel* FbxGeometryLayer::ChannelOfKind(int kind, bool uv) const {
    if (FbxLayerChannel::IsSlotKind(kind)) return slots_[kind - 1];
    if (uv) return UVChannelForTexture(kind);
    return TextureChannel(kind);
}

void FbxGeometryLayer::SetChannelOfKind(FbxLayerChannel* channel, int kind, bool uv) {
    // The static casts here and in Slot do not check the class, so a channel of the wrong class
    // must be turned away before it is stored. Null fits every slot, which lets a caller empty
    // one.
    if (!FitsSlot(channel, kind, uv)) return;
    if (FbxLayerChannel::IsSlotKind(kind)) {
        slots_[kind - 1] = channel;
    } else if (FbxLayerChannel::IsTextureKind(kind)) {
        const int index = kind - FbxLayerChannel::kFirstTextureKind;
        if (uv) {
            uvSlots_[index] = static_cast<FbxUVChannel*>(channel);
        } else {
            textureSlots_[index] = static_cast<FbxTextureChannel*>(channel);
        }
    }
}

void FbxGeometryLayer::SetUVChannelForTexture(FbxUVChannel* channel, int textureKind) {
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return;
    uvSlots_[textureKind - FbxLayerChannel::kFirstTextureKind] = channel;
    // Null goes through as well, so clearing the diffuse UV channel also empties the kind-6 slot.
    if (textureKind == FbxLayerChannel::kDiffuseTexture) slots_[FbxLayerChannel::kUV - 1] = channel;
}

void FbxGeometryLayer::SetTextureChannel(int textureKind, FbxTextureChannel* channel) {
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return;
    textureSlots_[textureKind - FbxLayerChannel::kFirstTextureKind] = channel;
    if (channel != nullptr) {
        channel->SetValueType(
            FbxValueTypeRegistry::ByName(FbxLayerChannel::TextureKindTypeName(textureKind)));
    }
}

int FbxGeometryLayer::UVChannelCount() const {
    // Counts slots, not distinct channels: a UV channel stored for two texture kinds counts twice.
    int count = 0;
    for (const FbxUVChannel* channel : uvSlots_) {
        if (channel != nullptr) ++count;
    }
    return count;
}

bool FbxGeometryLayer::TextureKindsWithUV(FbxDynArray<int>& kinds) const {
    kinds.Release();
    for (int i = 0; i < FbxLayerChannel::kTextureKindCount; ++i) {
        if (uvSlots_[i] != nullptr && !kinds.Append(FbxLayerChannel::kFirstTextureKind + i)) {
            kinds.Release();
            return false;
        }
    }
    return true;
}

bool FbxGeometryLayer::UVChannels(FbxDynArray<FbxUVChannel*>& channels) const {
    channels.Release();
    for (FbxUVChannel* channel : uvSlots_) {
        if (channel != nullptr && !channels.Append(channel)) {
            channels.Release();
            return false;
        }
    }
    return true;
}

// Makes the channel but touches no slot. The flag matters only after the switch, for texture
// kinds; kind 12 has no case and is no texture kind, so it gives null.
FbxLayerChannel* FbxGeometryLayer::MakeChannel(int kind, bool uv, const char* name) const {
    switch (kind) {
        case FbxLayerChannel::kNormal:
            return FbxLayerChannel::CreateNormal(owner_, name);
        case FbxLayerChannel::kBinormal:
            return FbxLayerChannel::CreateBinormal(owner_, name);
        case FbxLayerChannel::kTangent:
            return FbxLayerChannel::CreateTangent(owner_, name);
        case FbxLayerChannel::kMaterial:
            return FbxLayerChannel::CreateMaterial(owner_, name);
        case FbxLayerChannel::kPolygonGroup:
            return FbxLayerChannel::CreatePolygonGroup(owner_, name);
        case FbxLayerChannel::kUV:
            return FbxLayerChannel::CreateUV(owner_, name);
        case FbxLayerChannel::kVertexColor:
            return FbxLayerChannel::CreateVertexColor(owner_, name);
        case FbxLayerChannel::kSmoothing:
            return FbxLayerChannel::CreateSmoothing(owner_, name);
        case FbxLayerChannel::kVertexCrease:
        case FbxLayerChannel::kEdgeCrease:
            return FbxLayerChannel::CreateCrease(owner_, name);
        case FbxLayerChannel::kHole:
            return FbxLayerChannel::CreateHole(owner_, name);
        case FbxLayerChannel::kVisibility:
            return FbxLayerChannel::CreateVisibility(owner_, name);
        default:
            break;
    }
    if (!FbxLayerChannel::IsTextureKind(kind)) return nullptr;
    if (uv) return FbxLayerChannel::CreateUV(owner_, name);
    return FbxLayerChannel::CreateTexture(owner_, name);
}

FbxLayerChannel* FbxGeometryLayer::CreateChannelOfKind(int kind, bool uv) {
    // User data channels cannot be made without their member declaration.
    if (kind == FbxLayerChannel::kUserData) return UserDataChannel();
    FbxLayerChannel* channel = MakeChannel(kind, uv, "");
    if (channel == nullptr) return nullptr;
    // Both UV branches go through SetUVChannelForTexture, which keeps the kind-6 slot and the
    // diffuse UV slot on one channel; SetChannelOfKind would fill just one of them.
    if (kind == FbxLayerChannel::kUV) {
        SetUVChannelForTexture(static_cast<FbxUVChannel*>(channel),
                               FbxLayerChannel::kDiffuseTexture);
    } else if (FbxLayerChannel::IsTextureKind(kind) && uv) {
        SetUVChannelForTexture(static_cast<FbxUVChannel*>(channel), kind);
    } else {
        SetChannelOfKind(channel, kind, uv);
    }
    return channel;
}

// Takes the pointer by value: callers pass a slot itself, and the loops null that slot while the
// parameter still names the channel to destroy.
void FbxGeometryLayer::DestroySlotChannel(FbxLayerChannel* channel) {
    if (channel == nullptr) return;
    // One channel may sit in several slots; it is destroyed once and no
    // slot keeps naming it.
    for (FbxLayerChannel*& slot : slots_) {
        if (slot == channel) slot = nullptr;
    }
    for (FbxUVChannel*& slot : uvSlots_) {
        if (slot == channel) slot = nullptr;
    }
    for (FbxTextureChannel*& slot : textureSlots_) {
        if (slot == channel) slot = nullptr;
    }
    channel->Clear();
    FbxLayerChannel::Destroy(channel);
}

void FbxGeometryLayer::DestroyChannels() {
    for (int kind = FbxLayerChannel::kNormal; kind <= FbxLayerChannel::kVisibility; ++kind) {
        // Kind 6 is passed over because it normally names the diffuse UV channel, which the next
        // loop destroys. A channel in several slots is destroyed on its first visit, which nulls
        // the others, and null is then ignored.
        if (kind != FbxLayerChannel::kUV) DestroySlotChannel(slots_[kind - 1]);
    }
    for (int i = 0; i < FbxLayerChannel::kTextureKindCount; ++i) {
        DestroySlotChannel(uvSlots_[i]);
        DestroySlotChannel(textureSlots_[i]);
    }
    slots_[FbxLayerChannel::kUV - 1] = nullptr;
}

bool FbxGeometryLayer::CopyFrom(const FbxGeometryLayer& other) {
    // Without this test a layer copied onto itself would destroy its own source.
    if (&other == this) return true;
    // The old channels are gone from here on, even when the copy then fails. Starting from empty
    // slots also lets the texture loop take a null slot as a failed copy.
    DestroyChannels();
    bool whole = true;
    for (int kind = FbxLayerChannel::kNormal; kind <= FbxLayerChannel::kVisibility; ++kind) {
        FbxLayerChannel* source = other.slots_[kind - 1];
        // Copying kind 6 by itself would split a shared UV channel into two; the last step points
        // it at the diffuse copy instead.
        if (source == nullptr || kind == FbxLayerChannel::kUV) continue;
        if (kind == FbxLayerChannel::kUserData) {
            FbxUserDataChannel* copy =
                FbxUserDataChannel::CreateCopy(owner_, *static_cast<FbxUserDataChannel*>(source));
            SetUserDataChannel(copy);
            whole = whole && copy != nullptr && copy->SetName(source->Name().Text());
            continue;
        }
        FbxLayerChannel* copy = MakeChannel(kind, false, source->Name().Text());
        if (copy == nullptr) {
            whole = false;
            continue;
        }
        // Stored before its arrays are filled, so that on failure DestroySlotChannel empties the
        // slot and frees the copy together. The loop then goes on with the other kinds.
        slots_[kind - 1] = copy;
        if (!CopyChannelArrays(*copy, *source)) {
            DestroySlotChannel(slots_[kind - 1]);
            whole = false;
        }
    }
    // Each slot gets its own copy: a source UV channel stored for two texture kinds becomes two
    // channels here.
    for (int i = 0; i < FbxLayerChannel::kTextureKindCount; ++i) {
        if (FbxTextureChannel* source = other.textureSlots_[i]) {
            FbxTextureChannel* copy = FbxLayerChannel::CreateTexture(owner_, source->Name().Text());
            if (copy != nullptr) {
                textureSlots_[i] = copy;
                // CopyArraysFrom carries the arrays and the two modes but not blend and alpha, so
                // these are copied separately.
                copy->SetBlend(source->Blend());
                copy->SetAlpha(source->Alpha());
                if (!CopyChannelArrays(*copy, *source)) DestroySlotChannel(textureSlots_[i]);
            }
            whole = whole && textureSlots_[i] != nullptr;
        }
        if (FbxUVChannel* source = other.uvSlots_[i]) {
            FbxUVChannel* copy = FbxLayerChannel::CreateUV(owner_, source->Name().Text());
            if (copy != nullptr) {
                uvSlots_[i] = copy;
                if (!CopyChannelArrays(*copy, *source)) DestroySlotChannel(uvSlots_[i]);
            }
            whole = whole && uvSlots_[i] != nullptr;
        }
    }
    if (uvSlots_[0] != nullptr) slots_[FbxLayerChannel::kUV - 1] = uvSlots_[0];
    return whole;
}

int FbxGeometryLayer::MemorySize() const {
    // Summed in 64 bits because a single channel may already report INT_MAX; the clamp at the end
    // needs the true sum.
    std::int64_t bytes = 392;
    for (int i = 0; i < kRecordCount; ++i) {
        int kind;
        bool uv;
        RecordAt(i, kind, uv);
        if (FbxLayerChannel* channel = ChannelOfKind(kind, uv)) bytes += channel->MemorySize();
    }
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

bool FbxGeometryLayer::WriteContent(FbxCallerStream& stream) const {
    // An absent channel still gets its kind and a presence byte of 0, so the record heads are the
    // same for every layer. A channel named by both kind 6 and the diffuse UV slot is written in
    // both records.
    for (int i = 0; i < kRecordCount; ++i) {
        int kind;
        bool uv;
        RecordAt(i, kind, uv);
        FbxLayerChannel* channel = ChannelOfKind(kind, uv);
        if (!FbxChannelContent::WriteInt(stream, kind) ||
            !FbxChannelContent::WriteByte(stream, channel != nullptr ? 1 : 0)) {
            return false;
        }
        if (channel != nullptr && !channel->WriteContent(stream)) return false;
    }
    return true;
}

bool FbxGeometryLayer::ReadContent(FbxCallerStream& stream) {
    // Nothing is cleared beforehand: a record marked absent leaves its slot as it is. After a
    // failed read the channels already handled keep their new content.
    for (int i = 0; i < kRecordCount; ++i) {
        int kind;
        bool uv;
        RecordAt(i, kind, uv);
        std::int32_t storedKind = 0;
        std::uint8_t present = 0;
        if (!FbxChannelContent::ReadInt(stream, storedKind) ||
            !FbxChannelContent::ReadByte(stream, present)) {
            return false;
        }
        if (storedKind != kind || present != 1) continue;
        // Record 5 (kind 6) creates a missing UV channel in both coupled slots; record 14 (kind 14
        // with the flag) then finds that channel and reads into it again, so it stays one channel.
        FbxLayerChannel* channel = ChannelOfKind(kind, uv);
        // A user data record cannot be read without a declared channel:
        // CreateChannelOfKind makes none, and the read stops here.
        if (channel == nullptr) channel = CreateChannelOfKind(kind, uv);
        if (channel == nullptr || !channel->ReadContent(stream)) return false;
    }
    return true;
}

}  // namespace rezida
