// The layer elements of a geometry block ("LayerElementNormal",
// "LayerElementUV", ...) and the "Layer" blocks that assemble them, for the
// readers of FBX 6 and FBX 7 files. Every element becomes a channel owned
// by the geometry, and each "LayerElement" of a layer places the element of
// its type and typed index (its position among the elements of that kind,
// in file order) in the layer's slot.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/layers/channel_array.h"

namespace rezida {

class FbxFileCodec;
class FbxGeometryBase;
class FbxGeometryLayer;
class FbxLayerChannel;
class FbxObjectManager;
struct FbxLayerElementFields;

// The array resized to exactly `count` elements of T, element i from
// fill(i), through one writable view of the array's own kind.
template <typename T, typename Fill>
void FbxFillChannelArray(FbxChannelArray& array, int count, Fill fill) {
    // An array that cannot take the values keeps its own: a view of them
    // has room for fewer.
    if (!array.Resize(count) || count <= 0) return;
    T* out = array.LockAs<T>(FbxChannelArray::kReadWrite, array.Kind());
    if (out == nullptr) return;
    for (int i = 0; i < count; ++i) out[i] = fill(i);
    array.ReleaseView(out, array.Kind());
}

class FbxLayerElementReader {
public:
    // What sets the file versions apart.
    struct Rules {
        // Texture elements are read into channels a layer can name; without
        // them, a layer naming a texture kind gets a new empty channel.
        bool readsTextureElements;
        // Normals, binormals and tangents take w from their W field from
        // element version 102 on; otherwise w stays 0.
        bool readsVectorW;
        // A "Layer" naming a layer the geometry lacks appends one layer
        // whatever its number; otherwise only the next layer is appended.
        bool appendsAnyMissingLayer;
        // FBX 5 files know six element kinds (material, normal without
        // index, colour, polygon group, and the diffuse texture and UV), no
        // "ByEdge" mapping, and five blend mode names: any other name gives
        // the translucent mode 0.
        bool fbx5Elements;
    };

    FbxLayerElementReader(FbxFileCodec& codec, FbxObjectManager* manager, const Rules& rules)
        : codec_(codec), manager_(manager), rules_(rules) {}

    // Every layer element of the current block as a channel the geometry
    // owns, and the "Layer" fields that place them.
    void ReadLayers(FbxGeometryBase* geometry);

    // The tokens of files; anything else, other spellings included, gives
    // no mapping, direct reference, and the normal blend mode.
    static std::int32_t MappingModeFromName(const char* name);
    static std::int32_t ReferenceModeFromName(const char* name);
    static std::int32_t TextureBlendModeFromName(const char* name);
    // The same tokens as FBX 5 files name them.
    static std::int32_t Fbx5MappingModeFromName(const char* name);
    static std::int32_t Fbx5TextureBlendModeFromName(const char* name);

private:
    using ChannelList = FbxDynArray<FbxLayerChannel*>;
    // One list per slot kind (1-13) and, at each texture kind, the UV
    // elements of that kind; the texture elements of each kind apart.
    struct Lists;

    // Whether the file version has elements of the kind (a slot kind, or a
    // texture kind for its texture and UV elements).
    bool KnowsKind(int kind) const;
    void ReadElements(FbxGeometryBase* geometry, const char* elementName,
                      const FbxLayerElementFields& row, ChannelList& list);
    void ReadTextureElements(FbxGeometryBase* geometry, const char* elementName,
                             ChannelList& list);
    void ReadUserDataElements(FbxGeometryBase* geometry, ChannelList& list);
    void ReadUserDataValues(FbxChannelArray& data);
    void PlaceElement(FbxGeometryBase* geometry, FbxGeometryLayer& layer, const char* type,
                      int typedIndex, const Lists& lists) const;

    FbxFileCodec& codec_;
    FbxObjectManager* manager_;
    Rules rules_;
};

}  // namespace rezida
