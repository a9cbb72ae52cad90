// The geometry of FBX 5 model blocks: meshes, NURBS and patches. Files of
// the newer FBX 5 layout keep per-vertex data in layer elements as FBX 6
// files do (six kinds of them); files of the older layout keep normals,
// polygon groups, colours, material and texture assignments and UVs in
// plain fields of the geometry, and name textures by their position in the
// list of textures the model embeds.
//
// Whatever a file says, the geometry read has no corner outside its control
// points and no layer entry outside its arrays (the repairs every reader
// shares), and no texture index that padding could not satisfy.
#include <cstdint>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/field_numbers.h"
#include "fileio/fields/geometry_repair.h"
#include "fileio/fields/layer_element_reader.h"
#include "fileio/fields/mesh_fields.h"
#include "fileio/fields/surface_fields.h"
#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/patch.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

using L = FbxLayerChannel;
using FormTable = FbxSurfaceFieldReader::FormTable;

// NURBS form words and patch bases are matched in any letter case.
constexpr bool kWordsAnyCase = true;

bool Is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// Layer 0, appended when the geometry has none.
FbxGeometryLayer* LayerZero(FbxGeometryBase& geometry) {
    if (geometry.LayerCount() == 0) (void)geometry.AppendLayer();
    return geometry.Layer(0);
}

// Layer 0's channel of a slot kind, made unnamed when missing.
template <int Kind>
FbxChannelClass<Kind>* LayerZeroChannel(FbxGeometryBase& geometry) {
    FbxGeometryLayer* layer = LayerZero(geometry);
    if (layer == nullptr) return nullptr;
    FbxLayerChannel* channel = layer->ChannelOfKind(Kind, false);
    if (channel == nullptr) channel = layer->CreateChannelOfKind(Kind, false);
    return static_cast<FbxChannelClass<Kind>*>(channel);
}

// The ints of the current field into the array, resized to their count.
void FillInts(FbxFileCodec& codec, FbxChannelArray& array) {
    const FbxFieldNumbers<std::int32_t> values(codec);
    FbxFillChannelArray<std::int32_t>(array, values.Count(), [&values](int i) { return values[i]; });
}

// The ints of a field, none without it. Past the last of them the codec
// gives 0, and so does At.
class IntField {
public:
    IntField(FbxFileCodec& codec, const char* name) {
        if (!codec.BeginField(name)) return;
        const FbxFieldNumbers<std::int32_t> values(codec);
        if (values.Count() > 0 && values_.Resize(values.Count())) {
            std::memcpy(values_.Data(), values.Data(),
                        sizeof(std::int32_t) * static_cast<std::size_t>(values.Count()));
        }
        codec.EndField();
    }
    std::int32_t At(int i) const { return i < values_.Count() ? values_[i] : 0; }

private:
    FbxDynArray<std::int32_t> values_;
};

// ---------------------------------------------------------------------------
// Fields of the older layout that need nothing of the reader

// "Normals": three values a normal, by control point when there is one per
// point, else by polygon vertex.
void ReadNormals(FbxFileCodec& codec, FbxMesh& mesh) {
    if (!codec.BeginField("Normals")) return;
    const FbxFieldNumbers<double> values(codec);
    const int n = values.Count() / 3;
    if (n > 0) {
        mesh.PrepareNormals(n, n == mesh.ControlPointCount() ? L::kByControlPoint
                                                             : L::kByPolygonVertex);
        FbxChannelArray* direct = nullptr;
        if (mesh.LayerZeroNormalArray(&direct) && direct->Count() == n) {
            FbxVec4* out = direct->LockAsVec4(FbxChannelArray::kReadWrite);
            if (out != nullptr) {
                // w stays 0, as prepared.
                FbxCopyCoordinates(out, values.Data(), n);
                direct->ReleaseView(out, FbxValueKind::kVector4);
            }
        }
    }
    codec.EndField();
}

// "PolygonGroup": one group per polygon, or every polygon in group 0.
void ReadPolygonGroups(FbxFileCodec& codec, FbxMesh& mesh) {
    const int polygons = mesh.PolygonCount();
    bool read = false;
    if (codec.BeginField("PolygonGroup")) {
        const FbxFieldNumbers<std::int32_t> values(codec);
        FbxPolygonGroupChannel* groups =
            values.Count() == polygons ? LayerZeroChannel<L::kPolygonGroup>(mesh) : nullptr;
        if (groups != nullptr) {
            for (int p = 0; p < polygons; ++p) (void)mesh.StorePolygonGroup(p, values[p]);
            groups->SetMapping(L::kByPolygon);
            groups->SetReference(L::kIndex);
            FbxFillChannelArray<std::int32_t>(groups->IndexArray(), polygons,
                                    [&values](int i) { return values[i]; });
            read = true;
        }
        codec.EndField();
    }
    if (!read) {
        for (int p = 0; p < polygons; ++p) (void)mesh.StorePolygonGroup(p, 0);
    }
}

// "VertexColorInfo": colours by control point or by polygon vertex, through
// "ColorIndex" when it is given. False, with the channel emptied, when the
// mapping or the count does not fit the mesh.
bool ReadVertexColorInfo(FbxFileCodec& codec, FbxMesh& mesh) {
    if (!codec.BeginField("VertexColorInfo")) return true;
    bool result = true;
    FbxVertexColorChannel* colors = nullptr;
    if (codec.EnterBlock() && (colors = LayerZeroChannel<L::kVertexColor>(mesh)) != nullptr) {
        const FbxCharString mapping(codec.ReadStringField("MappingInformationType", ""));
        FbxChannelArray& direct = colors->DirectArray();
        FbxChannelArray& index = colors->IndexArray();
        if (codec.BeginField("Colors")) {
            const FbxFieldNumbers<double> values(codec);
            const double* v = values.Data();
            FbxFillChannelArray<FbxVec4>(direct, values.Count() / 4, [v](int i) {
                return FbxVec4(v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]);
            });
            codec.EndField();
        }
        if (codec.BeginField("ColorIndex")) {
            FillInts(codec, index);
            codec.EndField();
        }
        const bool indexed = direct.Count() > 0 && index.Count() > 0;
        colors->SetReference(indexed ? L::kIndexToDirect : L::kDirect);
        int needed = -1;
        if (mapping.EqualsText("ByVertice")) {
            colors->SetMapping(L::kByControlPoint);
            needed = mesh.ControlPointCount();
        } else if (mapping.EqualsText("ByPolygonVertex")) {
            colors->SetMapping(L::kByPolygonVertex);
            needed = mesh.PolygonVertexCount();
        }
        const int entries = indexed ? index.Count() : direct.Count();
        if (needed < 0 || direct.Count() == 0 || entries != needed) {
            direct.Clear();
            index.Clear();
            result = false;
        }
        codec.EndBlock();
    }
    codec.EndField();
    return result;
}

// "Materials" fill an indexed material channel; one that indexes into no
// material at all goes.
void ReadMaterialIndices(FbxFileCodec& codec, FbxMesh& mesh) {
    FbxGeometryLayer* layer = mesh.Layer(0);
    FbxMaterialChannel* materials = layer != nullptr ? layer->MaterialChannel() : nullptr;
    if (materials == nullptr) return;
    const std::int32_t reference = materials->Reference();
    if (reference == L::kDirect) return;
    if (codec.BeginField("Materials")) {
        FillInts(codec, materials->IndexArray());
        codec.EndField();
    }
    if (reference == L::kIndexToDirect && materials->DirectArray().Count() <= 0) {
        layer->SetMaterialChannel(nullptr);
        L::Destroy(materials);
    }
}

// The diffuse UV channel's modes from "MappingInformationType", or, when
// the field holds no value, from "UVType" and "TextureType".
void ReadUVMappingInfo(FbxFileCodec& codec, FbxMesh& mesh) {
    int choice = L::kAllSame;
    bool valueless = false;
    if (codec.BeginField("MappingInformationType")) {
        valueless = codec.RemainingValueCount() <= 0;
        if (!valueless) {
            const FbxCharString mapping(codec.ReadNextString());
            if (mapping.EqualsText("ByVertice")) choice = L::kByControlPoint;
            if (mapping.EqualsText("ByPolygon")) choice = L::kByPolygonVertex;
        }
        codec.EndField();
    }
    if (valueless) {
        const int type = codec.ReadIntField("UVType", 0);
        if (type == 1) {
            choice = L::kByPolygonVertex;
        } else if (type == 2) {
            choice = L::kNoMapping;
        } else {
            choice = Is(codec.ReadStringField("TextureType", ""), "ByFace") ? L::kNoMapping
                                                                             : L::kByPolygonVertex;
        }
    }
    mesh.PrepareUVChannel(choice, L::kDiffuseTexture);
}

// "TextureUV" (or "TexturePUV"): one UV per control point, or as many as
// the field holds for UVs by polygon vertex; missing values are 0.
void ReadTextureUV(FbxFileCodec& codec, FbxMesh& mesh) {
    if (!codec.BeginField("TextureUV") && !codec.BeginField("TexturePUV")) return;
    const FbxFieldNumbers<double> values(codec);
    const FbxGeometryLayer* layer = mesh.Layer(0);
    FbxUVChannel* uvs = layer != nullptr ? layer->UVChannelForTexture(L::kDiffuseTexture) : nullptr;
    if (uvs != nullptr) {
        const int held = values.Count() / 2;
        const int count =
            uvs->Mapping() == L::kByPolygonVertex ? held : mesh.ControlPointCount();
        const double* v = values.Data();
        mesh.PrepareUVValues(count, L::kDiffuseTexture);
        FbxFillChannelArray<FbxVec2>(uvs->DirectArray(), count, [v, held](int i) {
            return i < held ? FbxVec2(v[2 * i], v[2 * i + 1]) : FbxVec2(0.0, 0.0);
        });
    }
    codec.EndField();
}

// "TextureVertexIndex" (or "TextureUVVerticeIndex") for UVs by polygon
// vertex; without either, the UVs in order.
void ReadTextureUVIndices(FbxFileCodec& codec, FbxMesh& mesh) {
    const FbxGeometryLayer* layer = mesh.Layer(0);
    FbxUVChannel* uvs = layer != nullptr ? layer->UVChannelForTexture(L::kDiffuseTexture) : nullptr;
    if (uvs == nullptr || uvs->Mapping() != L::kByPolygonVertex) return;
    if (codec.BeginField("TextureVertexIndex") || codec.BeginField("TextureUVVerticeIndex")) {
        FillInts(codec, uvs->IndexArray());
        codec.EndField();
        return;
    }
    FbxFillChannelArray<std::int32_t>(uvs->IndexArray(), uvs->DirectArray().Count(),
                            [](int i) { return i; });
}

// Layer 0's material and diffuse texture channels of an older surface
// apply to the whole surface.
void SpreadOverSurface(FbxGeometryBase& geometry) {
    const FbxGeometryLayer* layer = geometry.Layer(0);
    if (layer == nullptr) return;
    FbxLayerChannel* channels[] = {layer->MaterialChannel(),
                                   layer->TextureChannel(L::kDiffuseTexture)};
    for (FbxLayerChannel* channel : channels) {
        if (channel == nullptr) continue;
        channel->SetMapping(L::kAllSame);
        channel->SetReference(L::kDirect);
    }
}

// What follows the fields of a NURBS or patch block.
void ReadSurfaceExtras(FbxReaderV5& reader, FbxFileCodec& codec, FbxGeometry* surface) {
    if (!codec.IsOldLayout()) {
        (void)reader.ReadLayers(surface);
        (void)reader.ReadLinks(surface);
        (void)reader.ReadShapes(surface);
    } else {
        (void)reader.ReadEmbeddedMaterials(surface);
        (void)reader.ReadEmbeddedTextures(surface);
        (void)reader.ReadLinks(surface);
        (void)reader.ReadShapes(surface);
        (void)reader.ReadGeometryLayers(surface);
        (void)surface->AppendLayer();
        SpreadOverSurface(*surface);
    }
    if (FbxRepairLayerChannels(*surface)) FbxReportRepairedObject(reader.Status(), *surface);
}

}  // namespace

// ---------------------------------------------------------------------------
// Meshes

bool FbxReaderV5::ReadMesh(FbxObject* object) {
    FbxMesh* mesh = FbxCastToMesh(object);
    FbxFileCodec* codec = ReadingCodec();
    if (mesh == nullptr || codec == nullptr) return true;
    const int version = codec->ReadIntField("GeometryVersion", 0);
    FbxReadVertices(*codec, mesh);
    FbxReadPolygonVertexIndex(*codec, mesh);
    FbxMeshRepair repair(*mesh);
    repair.AfterPolygons();
    if (!codec->IsOldLayout()) {
        (void)ReadLayers(mesh);
        (void)ReadLinks(mesh);
        (void)ReadShapes(mesh);
        repair.AfterLayers(Status());
        return true;
    }
    ReadNormals(*codec, *mesh);
    ReadPolygonGroups(*codec, *mesh);
    (void)ReadVertexColorInfo(*codec, *mesh);
    (void)ReadEmbeddedMaterials(mesh);
    (void)ReadEmbeddedTextures(mesh);
    (void)ReadLinks(mesh);
    (void)ReadShapes(mesh);
    (void)ReadGeometryLayers(mesh);
    (void)ReadMaterialAssignation(mesh);
    ReadMaterialIndices(*codec, *mesh);
    (void)ReadTextureIndices(mesh);
    if (!textureList_.IsEmpty()) {
        // Later files group the UV fields in a block of their own.
        const bool grouped = codec->BeginField("GeometryUVInfo");
        const bool entered = grouped && codec->EnterBlock();
        ReadUVMappingInfo(*codec, *mesh);
        ReadTextureUV(*codec, *mesh);
        ReadTextureUVIndices(*codec, *mesh);
        if (entered) codec->EndBlock();
        if (grouped) codec->EndField();
    }
    if (version <= 123) (void)PadTextureReferences(mesh);
    repair.AfterLayers(Status());
    return true;
}

bool FbxReaderV5::ReadLayers(FbxGeometryBase* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    // FBX 5 geometry keeps its texture elements; its normals have no w.
    static constexpr FbxLayerElementReader::Rules kRules = {true, false, true, true};
    FbxLayerElementReader(*codec, Manager(), kRules).ReadLayers(geometry);
    return true;
}

// ---------------------------------------------------------------------------
// Older layers, materials and textures

bool FbxReaderV5::ReadGeometryLayers(FbxGeometryBase* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    bool result = true;
    bool any = false;
    while (codec->BeginField("GeometryLayer")) {
        any = true;
        if (codec->EnterBlock()) {
            const int layer = geometry->AppendLayer();
            if (layer >= 0 && codec->BeginField("LayerTextureInfo")) {
                if (codec->EnterBlock()) {
                    result = ReadLayerTextureInfo(geometry, layer) && result;
                    codec->EndBlock();
                }
                codec->EndField();
            }
            codec->EndBlock();
        }
        codec->EndField();
    }
    if (!any && FbxCastToMesh(geometry) != nullptr) {
        for (FbxObject* texture : textureList_) {
            (void)geometry->AppendTexture(texture, 0, L::kDiffuseTexture);
        }
    }
    return result;
}

bool FbxReaderV5::ReadLayerTextureInfo(FbxGeometryBase* geometry, int layerIndex) {
    FbxFileCodec* codec = ReadingCodec();
    FbxGeometryLayer* layer = geometry->Layer(layerIndex);
    if (codec == nullptr || layer == nullptr) return false;
    FbxTextureChannel* textures = layer->TextureChannel(L::kDiffuseTexture);
    if (textures == nullptr) {
        textures = L::CreateTexture(geometry, "");
        if (textures == nullptr) return false;
        layer->SetTextureChannel(L::kDiffuseTexture, textures);
    }
    FbxMesh* mesh = FbxCastToMesh(geometry);
    bool result = true;
    textures->SetReference(L::kIndexToDirect);
    std::int32_t mapping = L::kNoMapping;
    switch (codec->ReadIntField("TextureMode", 0)) {
        case 0:
            break;
        case 2:
            mapping = L::kAllSame;
            break;
        case 6:
            if (mesh != nullptr) {
                mapping = L::kByPolygon;
                break;
            }
            [[fallthrough]];
        default:
            result = false;
            break;
    }
    textures->SetMapping(mapping);
    textures->SetBlend(codec->ReadIntField("TextureBlendMode", 2));

    FbxChannelArray& direct = textures->DirectArray();
    FbxChannelArray& index = textures->IndexArray();
    const int listed = textureList_.Count();
    const int polygons = mesh != nullptr ? mesh->PolygonCount() : 0;
    if (mapping == L::kByPolygon && polygons > 0) {
        (void)codec->ReadIntField("TextureIdCount", 0);
        // Each texture of the list enters the channel once, where a polygon
        // first names it; a polygon naming none has no texture (-1).
        FbxDynArray<std::int32_t> entered;
        if (!entered.Resize(listed)) return false;
        for (std::int32_t& at : entered) at = -1;
        const IntField ids(*codec, "TextureId");
        FbxFillChannelArray<std::int32_t>(index, polygons, [&](int p) {
            const std::int32_t id = ids.At(p);
            if (id < 0 || id >= listed) return -1;
            if (entered[id] < 0) {
                FbxObject* texture = textureList_[id];
                entered[id] = direct.Append(&texture, FbxValueKind::kReference);
            }
            return entered[id];
        });
    } else {
        const std::int32_t id = codec->ReadIntField("TextureId", 0);
        if (id >= 0 && id < listed) {
            FbxObject* texture = textureList_[id];
            const int at = direct.Append(&texture, FbxValueKind::kReference);
            FbxFillChannelArray<std::int32_t>(index, 1, [at](int) { return at; });
        }
    }

    const int uvMode = codec->ReadIntField("UVMode", 0);
    if (uvMode == 0) return result;
    FbxUVChannel* uvs = L::CreateUV(geometry, "");
    if (uvs == nullptr) return false;
    layer->SetUVChannelForTexture(uvs, L::kDiffuseTexture);
    int needed = geometry->ControlPointCount();
    switch (uvMode) {
        case 3:
        case 4:
            uvs->SetMapping(L::kByControlPoint);
            uvs->SetReference(uvMode == 4 ? L::kIndexToDirect : L::kDirect);
            break;
        case 7:
        case 8:
            if (mesh != nullptr) {
                uvs->SetMapping(L::kByPolygonVertex);
                uvs->SetReference(uvMode == 8 ? L::kIndexToDirect : L::kDirect);
                needed = mesh->PolygonVertexCount();
                break;
            }
            [[fallthrough]];
        default:
            uvs->SetMapping(L::kNoMapping);
            return false;
    }
    // No more UVs than "UV" holds, whatever "UVCount" claims.
    const std::int32_t claimed = codec->ReadIntField("UVCount", 0);
    int count = 0;
    if (codec->BeginField("UV")) {
        const FbxFieldNumbers<double> values(*codec);
        count = claimed < values.Count() / 2 ? claimed : values.Count() / 2;
        if (count < 0) count = 0;
        const double* v = values.Data();
        FbxFillChannelArray<FbxVec2>(uvs->DirectArray(), count,
                           [v](int i) { return FbxVec2(v[2 * i], v[2 * i + 1]); });
        codec->EndField();
    }
    if (uvs->Reference() != L::kIndexToDirect) return result;
    (void)codec->ReadIntField("UVIdCount", 0);
    const IntField ids(*codec, "UVId");
    FbxFillChannelArray<std::int32_t>(uvs->IndexArray(), needed, [&](int i) {
        const std::int32_t id = ids.At(i);
        if (id >= 0 && id < count) return id;
        result = false;
        return 0;
    });
    return result;
}

bool FbxReaderV5::ReadMaterialAssignation(FbxMesh* mesh) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    if (codec->BeginField("MaterialAssignation")) {
        const FbxCharString assignation(
            codec->RemainingValueCount() > 0 ? codec->ReadNextString() : "");
        codec->EndField();
        if (assignation.EqualsText("ByVertice")) {
            if (mesh->ControlPointCount() > 0) mesh->PrepareMaterialIndices(L::kByControlPoint);
        } else if (assignation.EqualsText("ByPolygon")) {
            mesh->PrepareMaterialIndices(L::kByPolygon);
        } else if (assignation.EqualsText("AllSame")) {
            mesh->PrepareMaterialIndices(L::kAllSame);
        }
    }
    if (!textureList_.IsEmpty()) {
        const bool byPolygon = Is(codec->ReadStringField("TextureMode", ""), "ByPolygon");
        mesh->PrepareTextureIndices(byPolygon ? L::kByPolygon : L::kAllSame, L::kDiffuseTexture);
    }
    return true;
}

bool FbxReaderV5::ReadTextureIndices(FbxMesh* mesh) {
    FbxFileCodec* codec = ReadingCodec();
    FbxGeometryLayer* layer = mesh->Layer(0);
    FbxTextureChannel* textures =
        layer != nullptr ? layer->TextureChannel(L::kDiffuseTexture) : nullptr;
    if (codec == nullptr) return true;
    if (codec->BeginField("TextureId")) {
        if (textures != nullptr) FillInts(*codec, textures->IndexArray());
        codec->EndField();
        return true;
    }
    // Without indices the geometry uses its last texture.
    if (textures == nullptr) return true;
    const int count = mesh->TextureCount(0, L::kDiffuseTexture);
    if (count - 1 >= 0) (void)textures->IndexArray().AppendInt(count - 1);
    return true;
}

bool FbxReaderV5::PadTextureReferences(FbxGeometryBase* geometry) {
    if (geometry->CountLayersWithChannel(L::kDiffuseTexture, false) <= 1) return true;
    const int listed = textureList_.Count();
    if (listed == 0) return true;
    FbxObject* first = textureList_[0];
    for (int l = 0; l < geometry->LayerCount(); ++l) {
        FbxTextureChannel* textures = geometry->Layer(l)->TextureChannel(L::kDiffuseTexture);
        if (textures == nullptr || textures->Reference() != L::kIndexToDirect) continue;
        FbxChannelArray& direct = textures->DirectArray();
        FbxChannelArray& index = textures->IndexArray();
        // An index past the list would have been padded with the first
        // texture: it names an entry holding it.
        int firstEntry = -1;
        for (int i = 0; i < index.Count(); ++i) {
            std::int32_t value = 0;
            if (!index.ValueAt(i, &value, FbxValueKind::kInteger) || value < 0) continue;
            while (direct.Count() <= value && direct.Count() < listed) {
                FbxObject* texture = textureList_[direct.Count()];
                if (direct.Append(&texture, FbxValueKind::kReference) < 0) return false;
            }
            if (value < direct.Count()) continue;
            if (firstEntry < 0) firstEntry = direct.Find(&first, FbxValueKind::kReference);
            if (firstEntry < 0) firstEntry = direct.Append(&first, FbxValueKind::kReference);
            if (firstEntry < 0) return false;
            index.StoreIntAt(i, firstEntry);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// NURBS and patches

bool FbxReaderV5::ReadNurbs(FbxObject* object) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(object);
    FbxFileCodec* codec = ReadingCodec();
    if (nurbs == nullptr || codec == nullptr) return true;
    FbxSurfaceFieldReader fields(*codec, Status(), kWordsAnyCase);
    // The first version of the block wrote closed surfaces as periodic; an
    // unknown form is a parameter fault here, and each knot vector holds
    // exactly the knots the surface needs.
    const FbxSurfaceFieldReader::NurbsRules rules = {
        codec->ReadIntField("NurbVersion", 0) > 100 ? FormTable::kNurbs : FormTable::kNurbsOld,
        FbxResult::kInvalidParameter,
        "Type of nurb unknown",
        true,
        kFbxWeightError,
        false,
    };
    const bool result = fields.NurbsFields(*nurbs, rules);
    ReadSurfaceExtras(*this, *codec, nurbs);
    return result;
}

bool FbxReaderV5::ReadPatch(FbxObject* object) {
    auto* patch = dynamic_cast<FbxPatch*>(object);
    FbxFileCodec* codec = ReadingCodec();
    if (patch == nullptr || codec == nullptr) return true;
    FbxSurfaceFieldReader(*codec, Status(), kWordsAnyCase).PatchFields(*patch);
    ReadSurfaceExtras(*this, *codec, patch);
    return true;
}

}  // namespace rezida
