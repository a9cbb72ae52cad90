// The fields of layer elements as FBX files write them, for the readers of
// every file version: per channel kind the field that holds the values, the
// optional W field of the vector kinds, the index field, and whether the
// element's "Name" and reference mode are read. The element names
// themselves ("LayerElementNormal", ...) and the mapping and reference names
// are the channels' own tokens (FbxLayerChannel::KindToken and the others).
#pragma once

#include "geometry/layers/layer_channel.h"

namespace rezida {

struct FbxLayerElementFields {
    // How the element's values are stored.
    enum class Data {
        // The index array only ("Materials", "PolygonGroup").
        kIndexOnly,
        // Three doubles per vector, w from the W field from version 102;
        // the index field for "Index" and "IndexToDirect".
        kVector,
        // Four doubles per colour; the index field for "IndexToDirect".
        kColor,
        // Two doubles per UV; the index field for "IndexToDirect".
        kUV,
        // Ints from version 102, one bool per entry before.
        kSmoothing,
        kBools,
        kDoubles,
        // Texture elements: "BlendMode", "TextureAlpha", and the index
        // field for "Index" and "IndexToDirect".
        kTexture,
    };

    // A FbxLayerChannel::Kind; for UV elements 0 (the texture kind names
    // the element).
    int kind;
    Data data;
    const char* field;
    const char* wField;
    const char* indexField;
    // "Name" is read whatever the element's version (else above 100).
    bool alwaysNamed;
    // The reference mode comes from the file; otherwise the channel stays
    // direct.
    bool takesReference;
};

// The elements of kinds 1-13 but UV and user data, in the order a reader
// reads the elements of a geometry.
inline constexpr FbxLayerElementFields kLayerElementFields[] = {
    {FbxLayerChannel::kMaterial, FbxLayerElementFields::Data::kIndexOnly, "Materials", nullptr,
     nullptr, false, true},
    {FbxLayerChannel::kNormal, FbxLayerElementFields::Data::kVector, "Normals", "NormalsW",
     "NormalsIndex", false, true},
    {FbxLayerChannel::kBinormal, FbxLayerElementFields::Data::kVector, "Binormals", "BinormalsW",
     "BinormalsIndex", false, true},
    {FbxLayerChannel::kTangent, FbxLayerElementFields::Data::kVector, "Tangents", "TangentsW",
     "TangentsIndex", false, true},
    {FbxLayerChannel::kVertexColor, FbxLayerElementFields::Data::kColor, "Colors", nullptr,
     "ColorIndex", false, true},
    {FbxLayerChannel::kPolygonGroup, FbxLayerElementFields::Data::kIndexOnly, "PolygonGroup",
     nullptr, nullptr, false, true},
    {FbxLayerChannel::kSmoothing, FbxLayerElementFields::Data::kSmoothing, "Smoothing", nullptr,
     nullptr, false, false},
    {FbxLayerChannel::kVisibility, FbxLayerElementFields::Data::kBools, "Visibility", nullptr,
     nullptr, false, true},
    {FbxLayerChannel::kEdgeCrease, FbxLayerElementFields::Data::kDoubles, "EdgeCrease", nullptr,
     nullptr, true, false},
    {FbxLayerChannel::kVertexCrease, FbxLayerElementFields::Data::kDoubles, "VertexCrease", nullptr,
     nullptr, true, false},
    {FbxLayerChannel::kHole, FbxLayerElementFields::Data::kBools, "Hole", nullptr, nullptr, true,
     false},
};

// The UV elements of every texture kind.
inline constexpr FbxLayerElementFields kUVElementFields = {
    0, FbxLayerElementFields::Data::kUV, "UV", nullptr, "UVIndex", false, true};

// The texture elements of every texture kind, where a file version keeps
// them in its geometry blocks.
inline constexpr FbxLayerElementFields kTextureElementFields = {
    0, FbxLayerElementFields::Data::kTexture, "TextureId", nullptr, "TextureId", false, true};

// User data elements: "UserDataId", then one "UserDataArray" block per
// array ("UserDataName", "UserDataType", "UserData"), and "UserDataIndex".
inline constexpr const char kUserDataIndexField[] = "UserDataIndex";

}  // namespace rezida
