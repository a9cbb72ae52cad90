// Material conversion of the older layouts. FBX 5 and FBX 6 files assign a
// mesh's textures through layer channels: per layer one texture channel per
// texture kind, next to a material channel that indexes the node's
// materials, several layers stacking textures with a blend mode each. The
// scene model attaches textures to material properties instead and stacks
// them with layered textures. The converter rewrites every mesh from the
// first form into the second: each distinct combination of material and
// textures (a signature) becomes one copy of the material with the textures
// connected to its properties, and the material channel indexes these
// copies; the texture channels go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/containers/dyn_array.h"

namespace rezida {

class FbxGeometryLayer;
class FbxLayerContainer;
class FbxLayeredTexture;
class FbxMesh;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;
class FbxObjectManager;
class FbxScene;
class FbxSurfaceMaterial;

// One combination of a material and the textures of the 17 texture kinds
// (slot s stands for layer channel kind 14 + s), for one polygon or for the
// whole mesh. Equal when every field is equal.
struct FbxMaterialSignature {
    static constexpr int kSlotCount = 17;
    // The blend mode of an empty slot and of a slot holding a layered
    // texture: the layered texture carries the modes of its layers.
    static constexpr std::int32_t kDefaultBlendMode = 5;

    FbxMaterialSignature() noexcept;

    bool operator==(const FbxMaterialSignature& other) const noexcept;

    FbxObject* material = nullptr;
    std::int32_t materialIndex = -1;
    FbxObject* textures[kSlotCount] = {};
    std::int32_t blendModes[kSlotCount];
};

// A chained hash table with a fixed number of buckets. Traits give the key
// and value types (trivially copyable), the hash and the key equality.
// Entries are walked by bucket, then in the order they joined their chain.
template <typename Traits>
class FbxMaterialSignatureTable {
public:
    using Key = typename Traits::Key;
    using Value = typename Traits::Value;

    struct Entry {
        Key key;
        Value value;
        int next;
    };

    FbxMaterialSignatureTable() = default;
    FbxMaterialSignatureTable(const FbxMaterialSignatureTable&) = delete;
    FbxMaterialSignatureTable& operator=(const FbxMaterialSignatureTable&) = delete;

    // Empties the table and gives it `buckets` buckets (at least one); false
    // when they cannot be had (the table then has none and holds nothing).
    [[nodiscard]] bool Reset(int buckets) {
        entries_.Release();
        heads_.Release();
        tails_.Release();
        const int count = buckets > 0 ? buckets : 1;
        if (!heads_.Resize(count) || !tails_.Resize(count)) {
            heads_.Release();
            tails_.Release();
            return false;
        }
        for (int i = 0; i < count; ++i) heads_[i] = tails_[i] = -1;
        return true;
    }
    void Clear() {
        entries_.Release();
        for (int& head : heads_) head = -1;
        for (int& tail : tails_) tail = -1;
    }
    int Count() const noexcept { return entries_.Count(); }

    // The entry of an equal key, or null.
    Entry* Find(const Key& key) {
        if (heads_.IsEmpty()) return nullptr;
        for (int i = heads_[BucketOf(key)]; i >= 0; i = entries_[i].next) {
            if (Traits::Equal(entries_[i].key, key)) return &entries_[i];
        }
        return nullptr;
    }
    // Appends the pair to the key's chain; false when memory runs out or the
    // table has no buckets.
    [[nodiscard]] bool Insert(const Key& key, const Value& value) {
        if (heads_.IsEmpty()) return false;
        const int bucket = BucketOf(key);
        const int index = entries_.Count();
        if (!entries_.Append(Entry{key, value, -1})) return false;
        if (tails_[bucket] < 0) {
            heads_[bucket] = index;
        } else {
            entries_[tails_[bucket]].next = index;
        }
        tails_[bucket] = index;
        return true;
    }
    template <typename Visit>
    void ForEach(Visit visit) {
        for (int head : heads_) {
            for (int i = head; i >= 0; i = entries_[i].next) visit(entries_[i]);
        }
    }

private:
    int BucketOf(const Key& key) const {
        return static_cast<int>(Traits::Hash(key) % static_cast<std::uint32_t>(heads_.Count()));
    }

    FbxDynArray<Entry> entries_;
    FbxDynArray<int> heads_;
    FbxDynArray<int> tails_;
};

class FbxMaterialConverter {
public:
    // The buckets of the converter's own tables.
    static constexpr int kTableBuckets = 30;

    // The default material names the material of polygons whose index is -1;
    // without one it is made on first need as "DefaultMaterial". The
    // converter owns neither the manager nor that material.
    explicit FbxMaterialConverter(FbxObjectManager* manager,
                                  FbxSurfaceMaterial* defaultMaterial = nullptr);
    ~FbxMaterialConverter();
    FbxMaterialConverter(const FbxMaterialConverter&) = delete;
    FbxMaterialConverter& operator=(const FbxMaterialConverter&) = delete;

    // Converts every node of the scene that has a geometry, then destroys
    // the materials the nodes held before that no node uses any more. False
    // when some node was refused; the others are converted all the same.
    bool ConvertScene(FbxScene* scene);
    // False for no node, a node without geometry or channels that cannot be
    // converted (they are then left as they are).
    bool ConvertNode(FbxNode* node);

    // ---- The checks and steps of a node attribute. ----

    // Material and texture channels that the conversion understands; a
    // by-polygon texture channel with too few indices is padded with -1.
    static bool CanConvert(FbxNode* node, FbxNodeAttribute* attribute);
    // Some layer holds a texture channel (kinds 14 to 30).
    static bool HasTextureChannel(const FbxNodeAttribute* attribute);
    // Some material or texture channel is mapped by polygon.
    static bool HasByPolygonChannel(const FbxNodeAttribute* attribute);
    // Every all-same material or texture channel becomes a by-polygon one
    // holding its first index once per polygon; false when an index array
    // cannot be sized.
    static bool ExpandAllSame(FbxMesh* mesh);
    // Unnamed UV channels become "UVSet0", "UVSet1", ...; every texture of a
    // texture channel learns the name of the UV channel it is laid with.
    static void NameUVSets(FbxNodeAttribute* attribute);
    // The material of element e through the layer's material channel, and
    // its index (-1 without one).
    FbxObject* MaterialOfElement(FbxNode* node, int element, const FbxGeometryLayer* layer,
                                 std::int32_t* index);
    // The textures and blend modes of element e through the layer's texture
    // channels.
    static void TexturesOfElement(int element, const FbxGeometryLayer* layer,
                                  FbxMaterialSignature* signature);
    // The texture becomes a source of the material property of the slot, and
    // joins the material's scene when it is in no scene.
    static void ConnectTexture(FbxObject* material, int slot, FbxObject* texture);
    // Blend modes 0 to 30 stay; any other becomes 5.
    static std::int32_t BlendModeOf(std::int32_t mode) noexcept;

    // The hash of the tables over bytes taken as signed 8-bit values.
    static std::uint32_t SignatureHash(const void* bytes, std::size_t count) noexcept;
    // Over the signature's record bytes, gaps zero.
    static std::uint32_t SignatureHash(const FbxMaterialSignature& signature) noexcept;
    // Over the addresses of the layered texture's texture sources in order.
    static std::uint32_t LayeredTextureHash(const FbxLayeredTexture* texture) noexcept;

    struct CopyTraits {
        using Key = FbxMaterialSignature;
        using Value = FbxObject*;
        static std::uint32_t Hash(const Key& key) noexcept { return SignatureHash(key); }
        static bool Equal(const Key& a, const Key& b) noexcept { return a == b; }
    };
    struct IndexTraits {
        using Key = FbxMaterialSignature;
        using Value = std::int32_t;
        static std::uint32_t Hash(const Key& key) noexcept { return SignatureHash(key); }
        static bool Equal(const Key& a, const Key& b) noexcept { return a == b; }
    };
    struct LayeredTraits {
        using Key = FbxLayeredTexture*;
        using Value = bool;
        static std::uint32_t Hash(const Key& key) noexcept { return LayeredTextureHash(key); }
        static bool Equal(const Key& a, const Key& b);
    };

private:
    class AttributeConversion;

    // One node attribute; `stop` is set when the node's later attributes
    // are not to be looked at.
    bool ConvertAttribute(FbxNode* node, FbxNodeAttribute* attribute, bool* stop);
    FbxObject* DefaultMaterial();

    FbxObjectManager* manager_;
    FbxSurfaceMaterial* defaultMaterial_;
    // Signature to material copy, and the layered textures kept, shared by
    // the meshes of one scene.
    FbxMaterialSignatureTable<CopyTraits> copies_;
    FbxMaterialSignatureTable<LayeredTraits> layeredTextures_;
};

}  // namespace rezida
