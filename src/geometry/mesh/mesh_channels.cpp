// The mesh's layer-0 channel preparation and its per-corner access: how a
// corner (polygon, position) finds its value in a channel.
#include <climits>

#include "geometry/mesh/mesh.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// The value of one element of a direct array, or the zero value when the
// index lies outside it.
template <typename T>
T ValueOf(FbxLayerChannel* channel, int index, int bound, std::int32_t kind) {
    // A failed read and a null channel are not reported, so a caller cannot tell them from a
    // stored zero. The accessors below rely on this: an edge without a crease channel simply has
    // weight 0.0, and a polygon without a hole channel is no hole.
    T value{};
    if (channel == nullptr || index < 0 || index >= bound) return value;
    (void)channel->DirectChannelArray()->ValueAt(index, &value, kind);
    return value;
}

// One element written through a read-write view of the direct array.
template <typename T>
bool StoreValue(FbxLayerChannel* channel, int index, int bound, T value, std::int32_t kind) {
    // `bound` is the mesh's own count of edges, control points or polygons. The array may be
    // shorter than that, so its length is tested separately before anything is locked.
    if (channel == nullptr || index < 0 || index >= bound) return false;
    FbxChannelArray& direct = *channel->DirectChannelArray();
    if (index >= direct.Count()) return false;
    // A null view means that nothing was locked, so only a successful lock is paired with
    // ReleaseView, which gets the same kind.
    T* view = direct.LockAs<T>(FbxChannelArray::kReadWrite, kind);
    if (view == nullptr) return false;
    view[index] = value;
    direct.ReleaseView(view, kind);
    return true;
}

// Every element of the direct array from the start of `values`, which must
// hold at least as many.
template <typename T>
bool StoreValues(FbxLayerChannel* channel, const FbxDynArray<T>& values, std::int32_t kind) {
    if (channel == nullptr || values.IsEmpty()) return false;
    FbxChannelArray& direct = *channel->DirectChannelArray();
    const int count = direct.Count();
    // The array's length decides how much is written, not the length of `values`. With 4 elements
    // in the array, 6 values store the first 4, while 3 values are refused before anything is
    // written.
    if (count <= 0 || values.Count() < count) return false;
    T* view = direct.LockAs<T>(FbxChannelArray::kReadWrite, kind);
    if (view == nullptr) return false;
    for (int i = 0; i < count; ++i) view[i] = values[i];
    direct.ReleaseView(view, kind);
    return true;
}

// A non-null `out` is written even on failure, so the caller then holds null rather than an old
// pointer. The array stays the property of its channel.
bool HandOut(FbxChannelArray** out, FbxChannelArray* array) {
    if (out == nullptr) return false;
    *out = array;
    return array != nullptr;
}

bool IsIndexed(const FbxLayerChannel* channel) {
    // Both indexed modes count here. PolygonVertexUVIndex and StorePolygonVertexUVIndex are
    // stricter and accept kIndexToDirect alone.
    return channel != nullptr && (channel->Reference() == FbxLayerChannel::kIndex ||
                                  channel->Reference() == FbxLayerChannel::kIndexToDirect);
}

// The index array of an indexed channel; null otherwise.
FbxChannelArray* IndicesOf(FbxLayerChannel* channel) {
    return IsIndexed(channel) ? channel->IndexChannelArray() : nullptr;
}

}  // namespace

// ---- Preparing layer-0 channels ----

FbxUVChannel* FbxMesh::LayerZeroUVChannel(int textureKind) {
    // Finds the UV channel for this texture kind or creates it, so the Prepare methods can start
    // from a bare layer. Null means an unknown kind, no layer or a failed creation. The readers
    // below go through Layer(0) instead and never create a channel.
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return nullptr;
    FbxGeometryLayer* layer = FirstLayer();
    if (layer == nullptr) return nullptr;
    FbxUVChannel* channel = layer->UVChannelForTexture(textureKind);
    if (channel == nullptr) {
        channel = FbxLayerChannel::CreateUV(this, "");
        // The new channel must be attached to the layer, since the look-ups by texture kind go
        // through the layer.
        if (channel != nullptr) layer->SetUVChannelForTexture(channel, textureKind);
    }
    return channel;
}

// Leaves the material channel indexed, with one entry per control point, one per polygon, or a
// single one. A choice other than the first two ends as kAllSame.
void FbxMesh::PrepareMaterialIndices(int mappingChoice) {
    FbxGeometryLayer* layer = FirstLayer();
    if (layer == nullptr) return;
    FbxMaterialChannel* channel = layer->MaterialChannel();
    if (channel == nullptr) {
        channel = FbxLayerChannel::CreateMaterial(this, "");
        if (channel == nullptr) return;
        layer->SetMaterialChannel(channel);
    }
    channel->SetReference(FbxLayerChannel::kIndexToDirect);
    FbxChannelArray& indices = channel->IndexArray();
    // Emptying the array before SetCount keeps indices written under the former mapping from being
    // read under the new one.
    indices.Clear();
    if (mappingChoice == FbxLayerChannel::kByControlPoint) {
        // Without control points the method stops here: the reference is already set and the
        // indices are empty, but the mapping keeps its former value.
        if (ControlPointCount() == 0) return;
        channel->SetMapping(FbxLayerChannel::kByControlPoint);
        indices.SetCount(ControlPointCount());
    } else if (mappingChoice == FbxLayerChannel::kByPolygon) {
        channel->SetMapping(FbxLayerChannel::kByPolygon);
        indices.SetCount(PolygonCount());
    } else {
        channel->SetMapping(FbxLayerChannel::kAllSame);
        indices.SetCount(1);
    }
}

// Does for one texture kind what PrepareMaterialIndices does for materials, with the sizing left
// to ShapeTextureIndices.
void FbxMesh::PrepareTextureIndices(int mappingChoice, int textureKind) {
    if (!FbxLayerChannel::IsTextureKind(textureKind)) return;
    FbxGeometryLayer* layer = FirstLayer();
    if (layer == nullptr) return;
    FbxTextureChannel* channel = layer->TextureChannel(textureKind);
    if (channel == nullptr) {
        channel = FbxLayerChannel::CreateTexture(this, "");
        if (channel == nullptr) return;
        layer->SetTextureChannel(textureKind, channel);
    }
    ShapeTextureIndices(channel, mappingChoice);
}

// Textures know two layouts only. A choice of kByControlPoint, which materials accept, falls
// through to kAllSame with one index here.
void FbxMesh::ShapeTextureIndices(FbxTextureChannel* channel, int mappingChoice) {
    if (channel == nullptr) return;
    channel->SetReference(FbxLayerChannel::kIndexToDirect);
    FbxChannelArray& indices = channel->IndexArray();
    indices.Clear();
    if (mappingChoice == FbxLayerChannel::kByPolygon) {
        channel->SetMapping(FbxLayerChannel::kByPolygon);
        indices.SetCount(PolygonCount());
    } else {
        channel->SetMapping(FbxLayerChannel::kAllSame);
        indices.SetCount(1);
    }
}

void FbxMesh::PrepareUVChannel(int mappingChoice, int textureKind) {
    FbxUVChannel* channel = LayerZeroUVChannel(textureKind);
    if (channel == nullptr) return;
    // The channel is cleared for every choice, also for one that the switch below does not accept.
    channel->Clear();
    // These defaults stand for a choice that the switch does not list. kByPolygon, for example,
    // leaves an emptied channel with kNoMapping and kDirect, for which ChannelValueIndex returns
    // false.
    std::int32_t mapping = FbxLayerChannel::kNoMapping;
    std::int32_t reference = FbxLayerChannel::kDirect;
    switch (mappingChoice) {
        case FbxLayerChannel::kByControlPoint:
        case FbxLayerChannel::kAllSame:
            mapping = mappingChoice;
            break;
        case FbxLayerChannel::kByPolygonVertex:
            mapping = mappingChoice;
            // Corners get an index so that several of them can share one UV value. This pair of
            // mapping and reference is also the one that PolygonVertexUVIndex and
            // StorePolygonVertexUVIndex require.
            reference = FbxLayerChannel::kIndexToDirect;
            break;
        default:
            break;
    }
    channel->SetMapping(mapping);
    channel->SetReference(reference);
}

// Sizes the direct values only. Mapping and reference stay as PrepareUVChannel left them, and a
// missing channel is created on the way.
void FbxMesh::PrepareUVValues(int count, int textureKind) {
    FbxUVChannel* channel = LayerZeroUVChannel(textureKind);
    if (channel == nullptr) return;
    channel->DirectArray().Clear();
    channel->DirectArray().SetCount(count);
}

// ---- Layer-0 arrays ----

bool FbxMesh::LayerZeroUVArray(FbxChannelArray** out, int textureKind) {
    // Looks without creating: a missing layer or channel gives false and a null array.
    const FbxGeometryLayer* layer = Layer(0);
    FbxUVChannel* channel = layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    return HandOut(out, channel != nullptr ? &channel->DirectArray() : nullptr);
}

int FbxMesh::LayerZeroUVCount(int textureKind) {
    FbxChannelArray* array = nullptr;
    // False covers a missing channel, and only past this test is `array` known to be non-null.
    if (!LayerZeroUVArray(&array, textureKind)) return 0;
    const int count = array->Count();
    return count > 0 ? count : 0;
}

// Succeeds only for an indexed channel. One with direct reference has no indices to hand out, so
// the caller gets false and null.
bool FbxMesh::LayerZeroMaterialIndices(FbxChannelArray** out) {
    const FbxGeometryLayer* layer = Layer(0);
    return HandOut(out, IndicesOf(layer != nullptr ? layer->MaterialChannel() : nullptr));
}

// Same rule as for the materials, applied to the channel of one texture kind.
bool FbxMesh::LayerZeroTextureIndices(FbxChannelArray** out, int textureKind) {
    const FbxGeometryLayer* layer = Layer(0);
    return HandOut(out, IndicesOf(layer != nullptr ? layer->TextureChannel(textureKind) : nullptr));
}

int FbxMesh::SmoothingIndexCount() {
    const FbxGeometryLayer* layer = Layer(0);
    FbxSmoothingChannel* channel = layer != nullptr ? layer->SmoothingChannel() : nullptr;
    if (channel == nullptr) return 0;
    // Counts entries of the index array whatever the reference mode is, so smoothing values held
    // directly do not count.
    const int count = channel->IndexArray().Count();
    return count > 0 ? count : 0;
}

int FbxMesh::CountLayersWithTextureUVs() const {
    int count = 0;
    for (int i = 0; i < LayerCount(); ++i) {
        // A layer counts once however many UV channels it has: layers with 3, 0 and 1 channels
        // give 2.
        if (Layer(i)->UVChannelCount() > 0) ++count;
    }
    return count;
}

FbxDynArray<int>& FbxMesh::UVTextureKinds(int layer, FbxDynArray<int>& kinds) const {
    // Emptying the list first means that a missing layer yields an empty list, not the caller's
    // old contents. The return value is the caller's own list.
    kinds.Release();
    if (const FbxGeometryLayer* held = Layer(layer)) (void)held->TextureKindsWithUV(kinds);
    return kinds;
}

// ---- Corners ----

int FbxMesh::CornerIndex(int polygon, int position) const noexcept {
    // Turns (polygon, position) into an index into polygonVertices_, or -1. A polygon whose first
    // corner is 4 and whose size is 3 maps position 2 to corner 6 and refuses position 3.
    if (polygon < 0 || polygon >= polygons_.Count()) return -1;
    const FbxMeshPolygon& record = polygons_[polygon];
    if (position < 0 || position >= record.size) return -1;
    // The sum is taken in 64 bits, because a record with a very large first corner would overflow
    // an int before the range test below could refuse it.
    const std::int64_t corner = static_cast<std::int64_t>(record.first) + position;
    if (corner < 0 || corner >= polygonVertices_.Count()) return -1;
    return static_cast<int>(corner);
}

bool FbxMesh::ChannelValueIndex(FbxLayerChannel& channel, int polygon, int position,
                                int& index) const {
    // Works in two steps: the mapping turns the corner into an element number, then an indexed
    // channel replaces that number by the one stored there. With kByPolygon and indices 5, 5, 0,
    // each corner of polygon 2 resolves to value 0. On failure `index` stays -1.
    index = -1;
    const int corner = CornerIndex(polygon, position);
    if (corner < 0) return false;
    int i = -1;
    switch (channel.Mapping()) {
        case FbxLayerChannel::kByControlPoint:
            // The corner's control point comes from a file: it indexes
            // values only when it names a control point.
            i = polygonVertices_[corner];
            if (i < 0 || i >= ControlPointCount()) return false;
            break;
        case FbxLayerChannel::kByPolygonVertex:
            // The corner number itself is the element number, so such a channel holds its entries
            // in the order of polygonVertices_.
            i = corner;
            break;
        case FbxLayerChannel::kByPolygon:
            i = polygon;
            break;
        default:
            // Other mappings, kAllSame and kByEdge among them, are not resolved per corner.
            return false;
    }
    if (channel.Reference() != FbxLayerChannel::kDirect) {
        FbxChannelArray* indices = channel.IndexChannelArray();
        // Only the upper end needs a test, since each case above leaves `i` at zero or more.
        if (indices == nullptr || i >= indices->Count()) return false;
        std::int32_t stored = -1;
        if (!indices->ValueAt(i, &stored, FbxValueKind::kInteger)) return false;
        // The stored index is passed on unchecked. It may be -1 or lie past the direct values, so
        // each caller must test it before reading. True together with -1 marks a corner that has
        // no value.
        i = stored;
    }
    index = i;
    return true;
}

int FbxMesh::PolygonVertexUVIndex(int polygon, int position, int textureKind) {
    const FbxGeometryLayer* layer = Layer(0);
    FbxUVChannel* channel = layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    // Any other layout has no index per corner to return. The result -1 is ambiguous: it stands
    // for a failure as well as for a stored -1.
    if (channel == nullptr || channel->Mapping() != FbxLayerChannel::kByPolygonVertex ||
        channel->Reference() != FbxLayerChannel::kIndexToDirect) {
        return -1;
    }
    const int corner = CornerIndex(polygon, position);
    FbxChannelArray& indices = channel->IndexArray();
    if (corner < 0 || corner >= indices.Count()) return -1;
    std::int32_t index = -1;
    return indices.ValueAt(corner, &index, FbxValueKind::kInteger) ? index : -1;
}

bool FbxMesh::StorePolygonVertexUVIndex(int polygon, int position, int uvIndex,
                                        int textureKind) {
    const FbxGeometryLayer* layer = Layer(0);
    FbxUVChannel* channel = layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    // Must agree with the test in PolygonVertexUVIndex, so that an index written here can be read
    // back there.
    if (channel == nullptr || channel->Mapping() != FbxLayerChannel::kByPolygonVertex ||
        channel->Reference() != FbxLayerChannel::kIndexToDirect) {
        return false;
    }
    const int corner = CornerIndex(polygon, position);
    if (corner < 0) return false;
    FbxChannelArray& indices = channel->IndexArray();
    // The array may hold fewer entries than there are corners. It is grown to cover all of them at
    // once, which puts `corner` within range. `uvIndex` is not compared with the number of UV
    // values.
    if (indices.Count() < PolygonVertexCount()) indices.SetCount(PolygonVertexCount());
    indices.StoreIntAt(corner, uvIndex);
    // Success is read from the array's status after the store.
    return indices.Status() == FbxChannelArray::kSuccess;
}

void FbxMesh::AppendUV(const FbxVec2& uv, int textureKind) {
    const FbxGeometryLayer* layer = Layer(0);
    FbxUVChannel* channel = layer != nullptr ? layer->UVChannelForTexture(textureKind) : nullptr;
    // Without a channel the value is dropped silently, so PrepareUVChannel or PrepareUVValues has
    // to come first.
    if (channel != nullptr) (void)channel->DirectArray().Append(uv.Data(), FbxValueKind::kVector2);
}

bool FbxMesh::PolygonVertexNormal(int polygon, int position, FbxVec4& normal) {
    FbxLayerChannel* channel = ChannelOfKind(FbxLayerChannel::kNormal, 0);
    int index = -1;
    if (channel == nullptr || !ChannelValueIndex(*channel, polygon, position, index)) return false;
    FbxChannelArray& direct = *channel->DirectChannelArray();
    // Normals have no unmapped state: a stored -1 fails here, whereas PolygonVertexUV reports it
    // as a success.
    if (index < 0 || index >= direct.Count()) return false;
    return direct.ValueAt(index, normal.Data(), FbxValueKind::kVector4);
}

bool FbxMesh::AllPolygonVertexNormals(FbxDynArray<FbxVec4>& normals) {
    normals.Release();
    if (!normals.Resize(PolygonVertexCount())) return false;
    // Results are numbered by the walk over polygons and positions, not by corner index.
    int ordinal = 0;
    for (int p = 0; p < PolygonCount(); ++p) {
        for (int k = 0; k < polygons_[p].size; ++k) {
            // The ordinal is tested because polygon sizes may add up to more than the number of
            // polygon vertices. One unreadable normal fails the whole call and empties the list.
            if (ordinal >= normals.Count() || !PolygonVertexNormal(p, k, normals[ordinal])) {
                normals.Release();
                return false;
            }
            ++ordinal;
        }
    }
    return true;
}

bool FbxMesh::PolygonVertexUV(int polygon, int position, const char* uvSetName, FbxVec2& uv,
                              bool& unmapped) {
    unmapped = false;
    FbxUVChannel* channel = UVChannelByName(uvSetName);
    int index = -1;
    if (channel == nullptr || !ChannelValueIndex(*channel, polygon, position, index)) return false;
    // Reached only when the corner was resolved, so -1 here is an index stored in the channel and
    // not an error.
    unmapped = index == -1;
    FbxChannelArray& direct = channel->DirectArray();
    if (index >= 0 && index < direct.Count()) {
        return direct.ValueAt(index, uv.Data(), FbxValueKind::kVector2);
    }
    // An unmapped corner returns true with `uv` untouched. An index such as 9 into 4 values
    // returns false and is not called unmapped.
    return unmapped;
}

bool FbxMesh::AllPolygonVertexUVs(const char* uvSetName, FbxDynArray<FbxVec2>& uvs,
                                  FbxDynArray<std::int32_t>* unmapped) {
    uvs.Release();
    if (unmapped != nullptr) unmapped->Release();
    FbxUVChannel* channel = UVChannelByName(uvSetName);
    if (channel == nullptr || !uvs.Resize(PolygonVertexCount())) return false;
    FbxChannelArray& direct = channel->DirectArray();
    const int values = direct.Count();
    int ordinal = 0;
    for (int p = 0; p < PolygonCount(); ++p) {
        for (int k = 0; k < polygons_[p].size; ++k, ++ordinal) {
            int index = -1;
            // The ordinal is tested first, so that a walk longer than the result never writes past
            // its end.
            const bool resolved = ordinal < uvs.Count() && ChannelValueIndex(*channel, p, k, index);
            if (resolved && index >= 0 && index < values &&
                direct.ValueAt(index, uvs[ordinal].Data(), FbxValueKind::kVector2)) {
                continue;
            }
            if (resolved && index == -1) {
                // An unmapped corner gets (0, 0) to keep the list aligned with the walk. Its
                // ordinal goes to `unmapped`, the only way to tell it from a real UV at the
                // origin.
                uvs[ordinal] = FbxVec2(0.0, 0.0);
                if (unmapped != nullptr) (void)unmapped->Append(ordinal);
                continue;
            }
            // Anything else, such as an index past the values, spoils the whole result, so no
            // partial list is returned.
            uvs.Release();
            return false;
        }
    }
    return true;
}

// ---- Creases and holes ----

FbxLayerChannel* FbxMesh::DirectChannelMappedBy(int kind, std::int32_t mapping) {
    FbxGeometryLayer* layer = LayerWithChannel(0, kind, false);
    FbxLayerChannel* channel = layer != nullptr ? layer->ChannelOfKind(kind, false) : nullptr;
    // Gate for all crease and hole methods below. A channel with another mapping or an indexed
    // reference counts as missing, which lets those methods use an edge, control point or polygon
    // number directly as the array index.
    if (channel == nullptr || channel->Mapping() != mapping ||
        channel->Reference() != FbxLayerChannel::kDirect) {
        return nullptr;
    }
    return channel;
}

bool FbxMesh::EdgeCreaseArray(FbxChannelArray** out) {
    FbxLayerChannel* channel =
        DirectChannelMappedBy(FbxLayerChannel::kEdgeCrease, FbxLayerChannel::kByEdge);
    return HandOut(out, channel != nullptr ? channel->DirectChannelArray() : nullptr);
}

double FbxMesh::EdgeCrease(int edge) {
    // An edge outside the mesh, like a missing channel, gives 0.0.
    return ValueOf<double>(
        DirectChannelMappedBy(FbxLayerChannel::kEdgeCrease, FbxLayerChannel::kByEdge), edge,
        EdgeCount(), FbxValueKind::kNumber);
}

bool FbxMesh::StoreEdgeCrease(int edge, double weight) {
    return StoreValue(DirectChannelMappedBy(FbxLayerChannel::kEdgeCrease, FbxLayerChannel::kByEdge),
                      edge, EdgeCount(), weight, FbxValueKind::kNumber);
}

bool FbxMesh::StoreEdgeCrease(const FbxDynArray<double>& weights) {
    // Needs at least one weight per array element. A list that is too short changes nothing.
    return StoreValues(
        DirectChannelMappedBy(FbxLayerChannel::kEdgeCrease, FbxLayerChannel::kByEdge), weights,
        FbxValueKind::kNumber);
}

bool FbxMesh::VertexCreaseArray(FbxChannelArray** out) {
    FbxLayerChannel* channel =
        DirectChannelMappedBy(FbxLayerChannel::kVertexCrease, FbxLayerChannel::kByControlPoint);
    return HandOut(out, channel != nullptr ? channel->DirectChannelArray() : nullptr);
}

double FbxMesh::VertexCrease(int controlPoint) {
    // The same scheme as EdgeCrease, with control points as the elements and their count as the
    // bound.
    return ValueOf<double>(
        DirectChannelMappedBy(FbxLayerChannel::kVertexCrease, FbxLayerChannel::kByControlPoint),
        controlPoint, ControlPointCount(), FbxValueKind::kNumber);
}

bool FbxMesh::StoreVertexCrease(int controlPoint, double weight) {
    return StoreValue(
        DirectChannelMappedBy(FbxLayerChannel::kVertexCrease, FbxLayerChannel::kByControlPoint),
        controlPoint, ControlPointCount(), weight, FbxValueKind::kNumber);
}

bool FbxMesh::StoreVertexCrease(const FbxDynArray<double>& weights) {
    return StoreValues(
        DirectChannelMappedBy(FbxLayerChannel::kVertexCrease, FbxLayerChannel::kByControlPoint),
        weights, FbxValueKind::kNumber);
}

bool FbxMesh::HoleArray(FbxChannelArray** out) {
    FbxLayerChannel* channel =
        DirectChannelMappedBy(FbxLayerChannel::kHole, FbxLayerChannel::kByPolygon);
    return HandOut(out, channel != nullptr ? channel->DirectChannelArray() : nullptr);
}

bool FbxMesh::IsHole(int polygon) {
    // The zero value of bool is false, so a polygon counts as solid unless the channel says
    // otherwise.
    return ValueOf<bool>(DirectChannelMappedBy(FbxLayerChannel::kHole, FbxLayerChannel::kByPolygon),
                         polygon, PolygonCount(), FbxValueKind::kBool);
}

bool FbxMesh::StoreHole(int polygon, bool hole) {
    // False here means that nothing was stored, not that the polygon is no hole. The channel is
    // not created when it is missing.
    return StoreValue(DirectChannelMappedBy(FbxLayerChannel::kHole, FbxLayerChannel::kByPolygon),
                      polygon, PolygonCount(), hole, FbxValueKind::kBool);
}

bool FbxMesh::StoreHole(const FbxDynArray<bool>& holes) {
    return StoreValues(DirectChannelMappedBy(FbxLayerChannel::kHole, FbxLayerChannel::kByPolygon),
                       holes, FbxValueKind::kBool);
}

}  // namespace rezida
