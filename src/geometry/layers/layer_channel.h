// Layer channels: one kind of per-geometry data (normals, UVs, colours,
// materials, ...) with how its values map onto the geometry and how they are
// stored. Every typed channel keeps a direct array of values and an Integer
// index array; the reference mode says which of them are in use. A channel
// is registered with the layer container that owns it, which destroys it;
// geometry layers only refer to channels.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/math/vector.h"
#include "foundation/memory/memory_hooks.h"
#include "foundation/strings/char_string.h"
#include "geometry/layers/channel_array.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida {

class FbxCallerStream;
class FbxLayerContainer;
class FbxNormalChannel;
class FbxBinormalChannel;
class FbxTangentChannel;
class FbxMaterialChannel;
class FbxPolygonGroupChannel;
class FbxUVChannel;
class FbxVertexColorChannel;
class FbxSmoothingChannel;
class FbxCreaseChannel;
class FbxHoleChannel;
class FbxUserDataChannel;
class FbxVisibilityChannel;
class FbxTextureChannel;

class FbxLayerChannel {
public:
    // How values map onto the geometry.
    enum MappingMode : std::int32_t {
        kNoMapping = 0,
        kByControlPoint = 1,
        kByPolygonVertex = 2,
        kByPolygon = 3,
        kByEdge = 4,
        kAllSame = 5,
    };
    // Which arrays carry the values.
    enum ReferenceMode : std::int32_t {
        kDirect = 0,
        kIndex = 1,
        kIndexToDirect = 2,
    };
    // Channel kinds: 1 to 13 have one slot each in a geometry layer; 14 to
    // 30 are texture kinds, each with a texture slot and a UV slot.
    enum Kind : int {
        kNormal = 1,
        kBinormal = 2,
        kTangent = 3,
        kMaterial = 4,
        kPolygonGroup = 5,
        kUV = 6,
        kVertexColor = 7,
        kSmoothing = 8,
        kVertexCrease = 9,
        kEdgeCrease = 10,
        kHole = 11,
        kUserData = 12,
        kVisibility = 13,
        kFirstTextureKind = 14,
        kDiffuseTexture = 14,
        kLastTextureKind = 30,
    };
    static constexpr int kSlotKindCount = 13;
    static constexpr int kTextureKindCount = kLastTextureKind - kFirstTextureKind + 1;

    static bool IsSlotKind(int kind) { return kind >= kNormal && kind <= kVisibility; }
    static bool IsTextureKind(int kind) {
        return kind >= kFirstTextureKind && kind <= kLastTextureKind;
    }

    // File tokens of the modes ("ByPolygonVertex", "IndexToDirect"); null for
    // a mode outside the table. The reverse look-ups give -1 for an unknown
    // or null token.
    static const char* MappingModeToken(std::int32_t mode);
    static std::int32_t MappingModeFromToken(const char* token);
    static const char* ReferenceModeToken(std::int32_t mode);
    static std::int32_t ReferenceModeFromToken(const char* token);
    // The layer element tokens under which files name the channels: kinds
    // 1-13, and the texture and UV channels of texture kinds 14-30. Null
    // outside those kinds; the reverse look-ups give the kind or -1.
    static const char* KindToken(int kind);
    static const char* TextureChannelToken(int textureKind);
    static const char* UVChannelToken(int textureKind);
    static int KindFromToken(const char* token);
    static int TextureKindFromToken(const char* token);
    static int UVTextureKindFromToken(const char* token);
    // The name of the value type a texture channel takes in a layer
    // ("Diffuse" ... "VectorDisplacement"); null outside 14-30.
    static const char* TextureKindTypeName(int textureKind);

    // Creation with an owner (may be null) and a name: null when the
    // channel, its name or its arrays cannot be made, or the owner cannot
    // register it.
    static FbxNormalChannel* CreateNormal(FbxLayerContainer* owner, const char* name);
    static FbxBinormalChannel* CreateBinormal(FbxLayerContainer* owner, const char* name);
    static FbxTangentChannel* CreateTangent(FbxLayerContainer* owner, const char* name);
    static FbxMaterialChannel* CreateMaterial(FbxLayerContainer* owner, const char* name);
    static FbxPolygonGroupChannel* CreatePolygonGroup(FbxLayerContainer* owner, const char* name);
    static FbxUVChannel* CreateUV(FbxLayerContainer* owner, const char* name);
    static FbxVertexColorChannel* CreateVertexColor(FbxLayerContainer* owner, const char* name);
    static FbxSmoothingChannel* CreateSmoothing(FbxLayerContainer* owner, const char* name);
    // For both crease kinds.
    static FbxCreaseChannel* CreateCrease(FbxLayerContainer* owner, const char* name);
    static FbxHoleChannel* CreateHole(FbxLayerContainer* owner, const char* name);
    static FbxVisibilityChannel* CreateVisibility(FbxLayerContainer* owner, const char* name);
    static FbxTextureChannel* CreateTexture(FbxLayerContainer* owner, const char* name);
    // Members of kind Bool, Integer, Float or Number get a data array each.
    static FbxUserDataChannel* CreateUserData(FbxLayerContainer* owner, const char* name,
                                              std::int32_t id, const FbxValueType* memberTypes,
                                              const char* const* memberNames, int memberCount);

    // Unregisters the channel from its owner, destroys and frees it; null
    // does nothing.
    static void Destroy(FbxLayerChannel* channel);

    virtual ~FbxLayerChannel();
    FbxLayerChannel(const FbxLayerChannel&) = delete;
    FbxLayerChannel& operator=(const FbxLayerChannel&) = delete;

    // Empties both arrays; mapping mode, reference mode and name stay. True
    // when either array ended with status 0.
    virtual bool Clear();
    // Leaves the current owner's channel list and joins the new one's; false
    // when the new owner cannot register the channel (its owner is then
    // null). The node instance matters to material channels only.
    virtual bool SetOwner(FbxLayerContainer* owner, int nodeInstance);
    // Bytes the channel's values take.
    virtual int MemorySize();
    // The content form: the direct and index arrays (count, then the
    // elements' bytes), then mapping mode, reference mode and the name (length,
    // bytes), in the machine's byte order. It is a store for the running
    // process: references are written as addresses.
    virtual bool WriteContent(FbxCallerStream& stream);
    virtual bool ReadContent(FbxCallerStream& stream);

    // The arrays of a typed channel; null for the channel base.
    virtual FbxChannelArray* DirectChannelArray() { return nullptr; }
    virtual FbxChannelArray* IndexChannelArray() { return nullptr; }

    // Copies the values the other channel's reference mode uses (the direct
    // array for Direct and IndexToDirect, the index array for Index and
    // IndexToDirect), then its mapping and reference modes. Name, value type
    // and owner stay. False, with nothing copied, for a channel of another
    // class.
    virtual bool CopyArraysFrom(FbxLayerChannel& other);

    // Rewrites the index array of a by-polygon channel of a mesh for by
    // polygon vertex: each polygon's index repeated once per corner, in
    // polygon order. 1 when done (or nothing to do: same mapping, or a
    // mapping outside the known ones), -1 for a channel without indices or a
    // change this cannot make, 0 for a null argument, a channel whose owner
    // is not a mesh, or when memory runs out (nothing changed then).
    static int RemapIndexToMapping(FbxLayerChannel* channel, std::int32_t newMapping,
                                   FbxChannelArray* indexArray);

    std::int32_t Mapping() const noexcept { return mappingMode_; }
    void SetMapping(std::int32_t mode) noexcept { mappingMode_ = mode; }
    std::int32_t Reference() const noexcept { return referenceMode_; }
    void SetReference(std::int32_t mode) noexcept { referenceMode_ = mode; }
    const FbxCharString& Name() const noexcept { return name_; }
    [[nodiscard]] bool SetName(const char* text) { return name_.AssignText(text); }
    const FbxValueType& ValueType() const noexcept { return valueType_; }
    void SetValueType(const FbxValueType& type) noexcept { valueType_ = type; }
    FbxLayerContainer* Owner() const noexcept { return owner_; }

protected:
    explicit FbxLayerChannel(std::int32_t referenceMode) noexcept : referenceMode_(referenceMode) {}

    // Builds the arrays after the channel has its value type; false when
    // they cannot be made.
    virtual bool CreateArrays() { return true; }

    // The creation steps shared by every kind: name, value type (the
    // registered type of that name), arrays and owner. False when a step
    // fails; the caller then destroys the channel.
    [[nodiscard]] static bool FinishCreation(FbxLayerChannel* channel, FbxLayerContainer* owner,
                                             const char* name, const char* typeName);
    // The part of the content form after the arrays: mapping mode,
    // reference mode and the name.
    [[nodiscard]] bool WriteBaseFields(FbxCallerStream& stream) const;
    [[nodiscard]] bool ReadBaseFields(FbxCallerStream& stream);

    // A new channel of a class with a default constructor, finished.
    template <typename Channel>
    static Channel* MakeChannel(FbxLayerContainer* owner, const char* name, const char* typeName) {
        Channel* channel = FbxNew<Channel>();
        if (channel == nullptr) return nullptr;
        if (!FinishCreation(channel, owner, name, typeName)) {
            Destroy(channel);
            return nullptr;
        }
        return channel;
    }

    FbxLayerContainer* owner_ = nullptr;

private:
    std::int32_t mappingMode_ = kNoMapping;
    std::int32_t referenceMode_;
    FbxCharString name_;
    FbxValueType valueType_;
};

// The element type of the typed channels and its value kind.
template <typename T>
constexpr std::int32_t FbxElementKindOf() {
    if constexpr (std::is_pointer_v<T>) {
        return FbxValueKind::kReference;
    } else if constexpr (std::is_same_v<T, bool>) {
        return FbxValueKind::kBool;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return FbxValueKind::kInteger;
    } else if constexpr (std::is_same_v<T, double>) {
        return FbxValueKind::kNumber;
    } else if constexpr (std::is_same_v<T, FbxVec2>) {
        return FbxValueKind::kVector2;
    } else {
        static_assert(std::is_same_v<T, FbxVec4>, "no channel holds this element type");
        return FbxValueKind::kVector4;
    }
}

// A channel with a direct array of T and an Integer index array; both exist
// for the channel's whole life.
template <typename T>
class FbxTypedLayerChannel : public FbxLayerChannel {
public:
    static constexpr std::int32_t kElementKind = FbxElementKindOf<T>();

    FbxTypedChannelArray<T>& DirectArray() noexcept { return direct_; }
    FbxTypedChannelArray<std::int32_t>& IndexArray() noexcept { return index_; }
    FbxChannelArray* DirectChannelArray() override { return &direct_; }
    FbxChannelArray* IndexChannelArray() override { return &index_; }

protected:
    explicit FbxTypedLayerChannel(std::int32_t referenceMode, const T& defaultElement = T{})
        : FbxLayerChannel(referenceMode),
          direct_(kElementKind, defaultElement),
          index_(FbxValueKind::kInteger) {}

    FbxTypedChannelArray<T> direct_;
    FbxTypedChannelArray<std::int32_t> index_;
};

class FbxNormalChannel final : public FbxTypedLayerChannel<FbxVec4> {
public:
    FbxNormalChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxBinormalChannel final : public FbxTypedLayerChannel<FbxVec4> {
public:
    FbxBinormalChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxTangentChannel final : public FbxTypedLayerChannel<FbxVec4> {
public:
    FbxTangentChannel() : FbxTypedLayerChannel(kDirect) {}
};

// Colours are four doubles; an element that cannot be reached reads white.
class FbxVertexColorChannel final : public FbxTypedLayerChannel<FbxVec4> {
public:
    FbxVertexColorChannel() : FbxTypedLayerChannel(kDirect, FbxVec4(1.0, 1.0, 1.0, 1.0)) {}
};

class FbxUVChannel final : public FbxTypedLayerChannel<FbxVec2> {
public:
    FbxUVChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxPolygonGroupChannel final : public FbxTypedLayerChannel<std::int32_t> {
public:
    FbxPolygonGroupChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxSmoothingChannel final : public FbxTypedLayerChannel<std::int32_t> {
public:
    FbxSmoothingChannel() : FbxTypedLayerChannel(kDirect) {}
};

// Vertex and edge creases alike.
class FbxCreaseChannel final : public FbxTypedLayerChannel<double> {
public:
    FbxCreaseChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxHoleChannel final : public FbxTypedLayerChannel<bool> {
public:
    FbxHoleChannel() : FbxTypedLayerChannel(kDirect) {}
};

class FbxVisibilityChannel final : public FbxTypedLayerChannel<bool> {
public:
    FbxVisibilityChannel() : FbxTypedLayerChannel(kDirect) {}
};

}  // namespace rezida
