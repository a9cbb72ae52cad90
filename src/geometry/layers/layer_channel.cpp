/*
 * Converts mode and kind numbers to text tokens and back, builds and destroys layer channels, and
 * copies, remaps and streams their contents. The token tables are read by position, so their order
 * is part of the conversions. FinishCreation registers a channel with its container as the last
 * step, and Destroy undoes that before it frees the memory. The value methods work on a direct
 * array and an index array, with the reference mode telling which of them are in use.
 */
#include "geometry/layers/layer_channel.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <typeinfo>

#include "foundation/files/caller_stream.h"
#include "foundation/memory/memory_hooks.h"
#include "geometry/layer_container.h"
#include "geometry/layers/channel_content.h"
#include "geometry/mesh/mesh.h"

namespace rezida {
namespace {

// A mode is the position of its token, so mode 2 is "ByPolygonVertex"; the entries must keep the
// order of the mode constants.
constexpr const char* kMappingTokens[] = {
    "NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame",
};

constexpr const char* kReferenceTokens[] = {"Direct", "Index", "IndexToDirect"};

// Kinds 1 to 13. The vertex colour token is not its value type's name, and
// the two crease kinds share one value type but not a token.
constexpr const char* kKindTokens[] = {
    "LayerElementNormal",     "LayerElementBinormal",     "LayerElementTangent",
    "LayerElementMaterial",   "LayerElementPolygonGroup", "LayerElementUV",
    "LayerElementColor",      "LayerElementSmoothing",    "LayerElementVertexCrease",
    "LayerElementEdgeCrease", "LayerElementHole",         "LayerElementUserData",
    "LayerElementVisibility",
};

// Texture kinds 14 to 30. The diffuse kind uses the plain tokens, and the
// emissive texture token really has an underscore.
constexpr const char* kTextureTokens[] = {
    "LayerElementTexture",
    "LayerElementDiffuseFactorTextures",
    "LayerElementEmissive_Textures",
    "LayerElementEmissiveFactorTextures",
    "LayerElementAmbientTextures",
    "LayerElementAmbientFactorTextures",
    "LayerElementSpecularTextures",
    "LayerElementSpecularFactorTextures",
    "LayerElementShininessTextures",
    "LayerElementNormalMapTextures",
    "LayerElementBumpTextures",
    "LayerElementTransparentTextures",
    "LayerElementTransparencyFactorTextures",
    "LayerElementReflectionTextures",
    "LayerElementReflectionFactorTextures",
    "LayerElementDisplacementTextures",
    "LayerElementVectorDisplacementTextures",
};

// The first entry is also the kind-6 token: "LayerElementUV" gives 6 from KindFromToken but 14
// from UVTextureKindFromToken, so the caller has to know which one it wants.
constexpr const char* kUVTokens[] = {
    "LayerElementUV",
    "LayerElementDiffuseFactorUV",
    "LayerElementEmissiveUV",
    "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV",
    "LayerElementAmbientFactorUV",
    "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV",
    "LayerElementShininessUV",
    "LayerElementNormalMapUV",
    "LayerElementBumpUV",
    "LayerElementTransparentUV",
    "LayerElementTransparencyFactorUV",
    "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV",
    "LayerElementDisplacementUV",
    "LayerElementVectorDisplacementUV",
};

// Value type names, not tokens: SetTextureChannel of the layer looks them up in
// FbxValueTypeRegistry.
constexpr const char* kTextureTypeNames[] = {
    "Diffuse",
    "DiffuseFactor",
    "Emissive",
    "EmissiveFactor",
    "Ambient",
    "AmbientFactor",
    "Specular",
    "SpecularFactor",
    "Shininess",
    "NormalMap",
    "Bump",
    "Transparent",
    "TransparencyFactor",
    "Reflection",
    "ReflectionFactor",
    "Displacement",
    "VectorDisplacement",
};

// With an entry missing, TokenAt would answer null for the last kind. These checks compare sizes
// only; the order of the entries has to be kept by hand.
static_assert(std::size(kKindTokens) == FbxLayerChannel::kSlotKindCount);
static_assert(std::size(kTextureTokens) == FbxLayerChannel::kTextureKindCount);
static_assert(std::size(kUVTokens) == FbxLayerChannel::kTextureKindCount);
static_assert(std::size(kTextureTypeNames) == FbxLayerChannel::kTextureKindCount);

// The index is 64 bits wide so that callers can subtract their first kind from any int without
// overflow. A position outside the table gives null.
template <std::size_t N>
const char* TokenAt(const char* const (&table)[N], std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(N) ? table[index] : nullptr;
}

// Compares whole tokens, case included; null and unknown text both give -1.
template <std::size_t N>
int IndexOfToken(const char* const (&table)[N], const char* token) {
    if (token == nullptr) return -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(table[i], token) == 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// --- Tokens -----------------------------------------------------------------

const char* FbxLayerChannel::MappingModeToken(std::int32_t mode) {
    return TokenAt(kMappingTokens, mode);
}
std::int32_t FbxLayerChannel::MappingModeFromToken(const char* token) {
    return IndexOfToken(kMappingTokens, token);
}
const char* FbxLayerChannel::ReferenceModeToken(std::int32_t mode) {
    return TokenAt(kReferenceTokens, mode);
}
std::int32_t FbxLayerChannel::ReferenceModeFromToken(const char* token) {
    return IndexOfToken(kReferenceTokens, token);
}
// Kind 6 is position 5, "LayerElementUV"; kinds 0 and 14 fall outside the table and give null.
const char* FbxLayerChannel::KindToken(int kind) {
    return TokenAt(kKindTokens, static_cast<std::int64_t>(kind) - kNormal);
}
const char* FbxLayerChannel::TextureChannelToken(int textureKind) {
    return TokenAt(kTextureTokens, static_cast<std::int64_t>(textureKind) - kFirstTextureKind);
}
const char* FbxLayerChannel::UVChannelToken(int textureKind) {
    return TokenAt(kUVTokens, static_cast<std::int64_t>(textureKind) - kFirstTextureKind);
}
const char* FbxLayerChannel::TextureKindTypeName(int textureKind) {
    return TokenAt(kTextureTypeNames, static_cast<std::int64_t>(textureKind) - kFirstTextureKind);
}
int FbxLayerChannel::KindFromToken(const char* token) {
    const int index = IndexOfToken(kKindTokens, token);
    return index < 0 ? -1 : index + kNormal;
}
// A miss must be caught before the offset is added, since -1 + 14 would give 13, the visibility
// kind. "LayerElementBumpTextures" is position 10 and gives 24.
int FbxLayerChannel::TextureKindFromToken(const char* token) {
    const int index = IndexOfToken(kTextureTokens, token);
    return index < 0 ? -1 : index + kFirstTextureKind;
}
int FbxLayerChannel::UVTextureKindFromToken(const char* token) {
    const int index = IndexOfToken(kUVTokens, token);
    return index < 0 ? -1 : index + kFirstTextureKind;
}

// --- Creation and ownership -------------------------------------------------

bool FbxLayerChannel::FinishCreation(FbxLayerChannel* channel, FbxLayerContainer* owner,
                                     const char* name, const char* typeName) {
    // Registration comes last, so the container is not given a channel that still lacks its name
    // or arrays. On false the channel is unregistered and not freed here; that is left to the
    // caller.
    if (channel == nullptr || !channel->SetName(name)) return false;
    channel->SetValueType(FbxValueTypeRegistry::ByName(typeName));
    if (!channel->CreateArrays()) return false;
    return channel->SetOwner(owner, 0);
}

FbxNormalChannel* FbxLayerChannel::CreateNormal(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxNormalChannel>(owner, name, "LayerElementNormal");
}
FbxBinormalChannel* FbxLayerChannel::CreateBinormal(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxBinormalChannel>(owner, name, "LayerElementBinormal");
}
FbxTangentChannel* FbxLayerChannel::CreateTangent(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxTangentChannel>(owner, name, "LayerElementTangent");
}
FbxPolygonGroupChannel* FbxLayerChannel::CreatePolygonGroup(FbxLayerContainer* owner,
                                                            const char* name) {
    return MakeChannel<FbxPolygonGroupChannel>(owner, name, "LayerElementPolygonGroup");
}
FbxUVChannel* FbxLayerChannel::CreateUV(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxUVChannel>(owner, name, "LayerElementUV");
}
FbxVertexColorChannel* FbxLayerChannel::CreateVertexColor(FbxLayerContainer* owner,
                                                          const char* name) {
    return MakeChannel<FbxVertexColorChannel>(owner, name, "LayerElementVertexColor");
}
FbxSmoothingChannel* FbxLayerChannel::CreateSmoothing(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxSmoothingChannel>(owner, name, "LayerElementSmoothing");
}
// Serves both crease kinds; the layer slot that holds the channel tells a vertex crease from an
// edge crease.
FbxCreaseChannel* FbxLayerChannel::CreateCrease(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxCreaseChannel>(owner, name, "LayerElementCrease");
}
FbxHoleChannel* FbxLayerChannel::CreateHole(FbxLayerContainer* owner, const char* name) {
    return MakeChannel<FbxHoleChannel>(owner, name, "LayerElementHole");
}
FbxVisibilityChannel* FbxLayerChannel::CreateVisibility(FbxLayerContainer* owner,
                                                        const char* name) {
    return MakeChannel<FbxVisibilityChannel>(owner, name, "LayerElementVisibility");
}

// Unregistering comes before the delete, or the container would keep a pointer to freed memory.
// Layer slots are not touched here: a layer nulls its own first, as DestroySlotChannel does.
void FbxLayerChannel::Destroy(FbxLayerChannel* channel) {
    if (channel == nullptr) return;
    if (channel->owner_ != nullptr) channel->owner_->UnregisterChannel(channel);
    channel->owner_ = nullptr;
    FbxDelete(channel);
}

FbxLayerChannel::~FbxLayerChannel() = default;

bool FbxLayerChannel::SetOwner(FbxLayerContainer* owner, int) {
    // The old container lets go before the new one is asked, so a failed registration leaves the
    // channel without an owner. A null owner just detaches it and succeeds.
    if (owner_ != nullptr) owner_->UnregisterChannel(this);
    owner_ = nullptr;
    if (owner == nullptr) return true;
    // A channel the container could not list would be destroyed by nobody.
    if (owner->RegisterChannel(this) < 0) return false;
    owner_ = owner;
    return true;
}

// --- Values -----------------------------------------------------------------

bool FbxLayerChannel::Clear() {
    FbxChannelArray* direct = DirectChannelArray();
    FbxChannelArray* index = IndexChannelArray();
    if (direct == nullptr || index == nullptr) return true;
    direct->Clear();
    index->Clear();
    return direct->Status() == FbxChannelArray::kSuccess ||
           index->Status() == FbxChannelArray::kSuccess;
}

int FbxLayerChannel::MemorySize() {
    FbxChannelArray* direct = DirectChannelArray();
    FbxChannelArray* index = IndexChannelArray();
    if (direct == nullptr || index == nullptr) return 0;
    const int directCount = direct->Count();
    const int indexCount = index->Count();
    // A negative count is taken as 0. Ten values of 16 bytes and 24 index entries give 160 + 96 =
    // 256. The 64-bit products let the clamp below see the real size.
    const std::int64_t bytes =
        static_cast<std::int64_t>(direct->ElementSize()) * (directCount > 0 ? directCount : 0) +
        4 * static_cast<std::int64_t>(indexCount > 0 ? indexCount : 0);
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

bool FbxLayerChannel::CopyArraysFrom(FbxLayerChannel& other) {
    if (&other == this) return true;
    // The classes must match exactly; even a derived class is refused.
    if (typeid(*this) != typeid(other)) return false;
    FbxChannelArray* direct = DirectChannelArray();
    FbxChannelArray* index = IndexChannelArray();
    FbxChannelArray* otherDirect = other.DirectChannelArray();
    FbxChannelArray* otherIndex = other.IndexChannelArray();
    if (direct == nullptr || index == nullptr || otherDirect == nullptr || otherIndex == nullptr) {
        return false;
    }
    const std::int32_t mode = other.Reference();
    // Only the arrays the source's mode uses are copied; the other one keeps what it held. The
    // assignments are not checked, so true does not prove that every element arrived, and
    // CopyChannelArrays of the layer compares counts for that reason.
    if (mode == kDirect || mode == kIndexToDirect) direct->AssignFrom(*otherDirect, direct->Kind());
    if (mode == kIndex || mode == kIndexToDirect) index->AssignInt(*otherIndex);
    SetMapping(other.Mapping());
    SetReference(mode);
    return true;
}

// Gives 1 when the mapping already matches, was converted or is outside the known modes, -1 for a
// conversion it does not offer, and 0 when something needed is missing or a step fails. The one
// conversion offered goes from kByPolygon to kByPolygonVertex; a kDirect channel is refused, as
// that mode does not use the index array.
int FbxLayerChannel::RemapIndexToMapping(FbxLayerChannel* channel, std::int32_t newMapping,
                                         FbxChannelArray* indexArray) {
    if (channel == nullptr) return 0;
    if (channel->Reference() == kDirect) return -1;
    const std::int32_t mapping = channel->Mapping();
    // Tested before the array, so a channel that already matches succeeds even with a null
    // indexArray.
    if (newMapping == mapping) return 1;
    if (indexArray == nullptr) return 0;
    if (mapping < 0 || mapping > kAllSame) return 1;
    if (mapping != kByPolygon) return -1;
    const FbxMesh* mesh = FbxCastToMesh(channel->Owner());
    if (mesh == nullptr) return 0;
    if (newMapping < 0 || newMapping > kAllSame) return 1;
    if (newMapping != kByPolygonVertex) return -1;

    // The new entries are gathered first, so that the array changes only
    // once they all exist.
    const int count = indexArray->Count();
    if (count < 0) return 0;
    FbxDynArray<std::int32_t> remapped;
    // Repeats each polygon's entry once per corner: {5, 2} on a triangle and a quad becomes {5, 5,
    // 5, 2, 2, 2, 2}. The loop stops at the smaller count, so entries past the last polygon are
    // dropped and polygons without an entry add nothing.
    for (int polygon = 0; polygon < count && polygon < mesh->PolygonCount(); ++polygon) {
        std::int32_t value = 0;
        if (!indexArray->ValueAt(polygon, &value, FbxValueKind::kInteger)) return 0;
        for (int corner = 0; corner < mesh->PolygonSize(polygon); ++corner) {
            if (!remapped.Append(value)) return 0;
        }
    }
    if (!indexArray->Resize(remapped.Count())) return 0;
    for (int i = 0; i < remapped.Count(); ++i) indexArray->StoreIntAt(i, remapped[i]);
    // Changed only after the entries are stored, so a failure above leaves the old mapping. The
    // caller must pass the channel's own index array for mapping and entries to agree.
    channel->SetMapping(kByPolygonVertex);
    return 1;
}

// --- Content form -----------------------------------------------------------

bool FbxLayerChannel::WriteContent(FbxCallerStream& stream) {
    // ReadContent must keep this order: direct array, index array, base fields. An array the
    // channel lacks writes nothing, not even a marker, so the reading channel needs the same
    // arrays.
    FbxChannelArray* direct = DirectChannelArray();
    FbxChannelArray* index = IndexChannelArray();
    if (direct != nullptr && !FbxChannelContent::WriteArray(stream, *direct)) return false;
    if (index != nullptr && !FbxChannelContent::WriteArray(stream, *index)) return false;
    return WriteBaseFields(stream);
}

bool FbxLayerChannel::WriteBaseFields(FbxCallerStream& stream) const {
    // The name follows its length without a terminator: "uv1" gives the length 3 and three bytes,
    // an empty name the length 0 and nothing more.
    const std::int32_t length = name_.Length();
    return FbxChannelContent::WriteInt(stream, mappingMode_) &&
           FbxChannelContent::WriteInt(stream, referenceMode_) &&
           FbxChannelContent::WriteInt(stream, length) &&
           (length <= 0 ||
            FbxChannelContent::WriteBytes(stream, name_.Text(), static_cast<std::size_t>(length)));
}

// A failure partway does not restore what was already read: the direct array may be new while the
// modes and the name are still old.
bool FbxLayerChannel::ReadContent(FbxCallerStream& stream) {
    FbxChannelArray* direct = DirectChannelArray();
    FbxChannelArray* index = IndexChannelArray();
    if (direct != nullptr && !FbxChannelContent::ReadArray(stream, *direct)) return false;
    if (index != nullptr && !FbxChannelContent::ReadArray(stream, *index)) return false;
    return ReadBaseFields(stream);
}

bool FbxLayerChannel::ReadBaseFields(FbxCallerStream& stream) {
    std::int32_t mapping = 0;
    std::int32_t reference = 0;
    std::int32_t length = 0;
    if (!FbxChannelContent::ReadInt(stream, mapping)) return false;
    mappingMode_ = mapping;
    if (!FbxChannelContent::ReadInt(stream, reference)) return false;
    referenceMode_ = reference;
    if (!FbxChannelContent::ReadInt(stream, length)) return false;
    // No name bytes follow a length of 0 or less, and the channel keeps the name it has.
    if (length <= 0) return true;
    // Read into a separate string and swapped in once all bytes have arrived, so a short read
    // leaves the present name untouched.
    FbxCharString name;
    if (!name.AllocateRaw(length)) return false;
    if (!FbxChannelContent::ReadBytes(stream, name.Buffer(), static_cast<std::size_t>(length))) {
        return false;
    }
    name_.Swap(name);
    return true;
}

}  // namespace rezida
