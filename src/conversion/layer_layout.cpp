// Layer layout and per-polygon layer copying: a mesh made from some of the
// polygons of another receives empty channels laid out like the source's,
// then the values of each polygon it takes over, appended in order.
#include <cstdint>

#include "conversion/channel_values.h"
#include "conversion/geometry_conversion.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/user_data_channel.h"
#include "geometry/mesh/mesh.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

// UV channels are laid out and copied for the texture kinds up to
// displacement; the vector displacement kind is left out.
constexpr int kLastCopiedTextureKind = C::kLastTextureKind - 1;

// Appends the source's value at the element (read through its index array
// in index-to-direct mode) to the destination; false when there is none.
bool AppendValue(FbxLayerChannel& destination, FbxLayerChannel& source, int element) {
    // Goes through the channels' untyped direct arrays, so one helper serves vertex colours,
    // normals and UVs alike. A missing array on either side ends the copy before anything is
    // appended.
    FbxChannelArray* from = source.DirectChannelArray();
    FbxChannelArray* to = destination.DirectChannelArray();
    // The value travels as plain bytes with no kind beside it, so both arrays must hold the same
    // kind or the bytes would be read back as something else.
    if (from == nullptr || to == nullptr || from->Kind() != to->Kind()) return false;
    FbxChannelValue value;
    // The append runs only after a successful read; an element the source cannot supply leaves the
    // destination as it was.
    return FbxReadChannelValue(source, element, source.Reference() == C::kIndexToDirect, value) &&
           FbxAppendChannelValue(destination, value) >= 0;
}

// The element a polygon vertex copies from a channel pair, by the shared
// rule: per polygon only when asked for polygons; per control point only
// for a control point the destination does not hold yet; per polygon
// vertex otherwise. -1 when the pair's mappings call for nothing.
int ElementToCopy(const FbxLayerChannel& destination, const FbxLayerChannel& source, int polygon,
                  int controlPoint, int polygonVertex, bool controlPointDone, bool byPolygon) {
    // Differing mappings are refused because the returned number counts control points, polygons
    // or polygon vertices according to the mapping.
    const std::int32_t mapping = source.Mapping();
    if (mapping != destination.Mapping()) return -1;
    // The two passes never overlap: for polygon 2, control point 7 and polygon vertex 9, the
    // polygon pass gives 2 for a per-polygon channel and -1 for others, while the vertex pass
    // gives 7 or 9 and never 2.
    if (byPolygon) return mapping == C::kByPolygon ? polygon : -1;
    // Polygons share control points, so a second append for the same one would push every later
    // value off its element.
    if (mapping == C::kByControlPoint) return controlPointDone ? -1 : controlPoint;
    if (mapping == C::kByPolygonVertex) return polygonVertex;
    return -1;
}

void CopyUserDataValues(FbxUserDataChannel& destination, FbxUserDataChannel& source, int element) {
    // The index array is resolved once here, because all the member arrays are read at the same
    // direct element.
    const int at =
        FbxChannelDirectElement(source, element, source.Reference() == C::kIndexToDirect);
    if (at < 0) return;
    for (int a = 0; a < source.MemberTypeCount(); ++a) {
        // Source comes before destination in this call, the reverse of this helper's own
        // parameters.
        const int appended = FbxGeometryConversion::CopyUserDataValue(&source, &destination, a, at);
        if (appended != -1 && (destination.Reference() == C::kIndex ||
                               destination.Reference() == C::kIndexToDirect)) {
            (void)destination.IndexArray().AppendInt(appended);
        }
    }
}

}  // namespace

// Walks the source's layers and gives the destination's layer of the same number matching
// channels. A false return can come midway, with the layers made so far left in place; a channel
// that could not be created is skipped and the result stays true.
bool FbxGeometryConversion::CopyLayerLayout(FbxMesh* destination, FbxMesh* source) {
    if (destination == nullptr || source == nullptr) return false;
    for (int i = 0; i < source->LayerCount(); ++i) {
        // Layers the destination already has are reused; new ones are appended only until number i
        // exists.
        while (destination->LayerCount() <= i) {
            if (destination->AppendLayer() < 0) return false;
        }
        FbxGeometryLayer* from = source->Layer(i);
        FbxGeometryLayer* to = destination->Layer(i);
        if (from == nullptr || to == nullptr) return false;

        // Returns the new channel so that the material case can adjust it; null means the source
        // has none or creation failed.
        const auto layOut = [&](int kind, bool uv) -> FbxLayerChannel* {
            FbxLayerChannel* model = from->ChannelOfKind(kind, uv);
            if (model == nullptr) return nullptr;
            FbxLayerChannel* made = to->CreateChannelOfKind(kind, uv);
            if (made == nullptr) return nullptr;
            made->SetMapping(model->Mapping());
            made->SetReference(model->Reference());
            (void)made->SetName(model->Name().Text());
            return made;
        };
        (void)layOut(C::kNormal, false);
        if (FbxLayerChannel* materials = layOut(C::kMaterial, false)) {
            // One material for the whole mesh: the caller names which.
            materials->SetMapping(C::kAllSame);
            materials->SetReference(C::kIndexToDirect);
            // Cleared first so that exactly one entry remains, the 0 that all polygons share.
            materials->IndexChannelArray()->Clear();
            (void)materials->IndexChannelArray()->AppendInt(0);
        }
        (void)layOut(C::kVertexColor, false);
        if (FbxUserDataChannel* model = from->UserDataChannel()) {
            // User data is copied from the model rather than created by kind, since the copy
            // brings the member declarations; its indices and values are then emptied.
            FbxUserDataChannel* made = FbxUserDataChannel::CreateCopy(destination, *model);
            if (made != nullptr) {
                made->SetMapping(model->Mapping());
                made->SetReference(model->Reference());
                (void)made->SetName(model->Name().Text());
                made->IndexArray().Clear();
                (void)made->ResizeArrays(0);
                // The old channel is destroyed only once its replacement exists, so a failed copy
                // leaves it in place.
                if (FbxUserDataChannel* old = to->UserDataChannel()) FbxLayerChannel::Destroy(old);
                to->SetUserDataChannel(made);
            }
        }
        for (int kind = C::kFirstTextureKind; kind <= kLastCopiedTextureKind; ++kind) {
            (void)layOut(kind, true);
        }
    }
    return true;
}

// Expects layers already laid out with the source's mappings. A caller needs one call per polygon
// with byPolygon set and one per polygon vertex without it, in the order the new mesh takes them,
// because values are appended and never placed by index.
bool FbxGeometryConversion::CopyPolygonVertexLayers(FbxMesh* destination, FbxMesh* source,
                                                    int polygon, int vertex, int polygonVertex,
                                                    bool controlPointDone, bool byPolygon) {
    if (destination == nullptr || source == nullptr) return false;
    const int controlPoint = source->PolygonVertex(polygon, vertex);
    const int layers = destination->LayerCount();
    for (int i = 0; i < layers && i < source->LayerCount(); ++i) {
        FbxGeometryLayer* from = source->Layer(i);
        FbxGeometryLayer* to = destination->Layer(i);
        if (from == nullptr || to == nullptr) continue;
        // CopyNormal works on layer 0 by itself; called for each of three layers, it would append
        // the same normal three times.
        if (i == 0) {
            (void)CopyNormal(destination, source, polygon, controlPoint, polygonVertex,
                             controlPointDone, byPolygon);
        }
        const auto copy = [&](int kind, bool uv) {
            FbxLayerChannel* a = from->ChannelOfKind(kind, uv);
            FbxLayerChannel* b = to->ChannelOfKind(kind, uv);
            if (a == nullptr || b == nullptr) return;
            const int element = ElementToCopy(*b, *a, polygon, controlPoint, polygonVertex,
                                              controlPointDone, byPolygon);
            if (element < 0) return;
            // User data keeps one array per member instead of a single direct array, so it needs
            // its own loop over members.
            if (kind == C::kUserData) {
                CopyUserDataValues(*static_cast<FbxUserDataChannel*>(b),
                                   *static_cast<FbxUserDataChannel*>(a), element);
            } else {
                (void)AppendValue(*b, *a, element);
            }
        };
        // Materials are absent here because the layout already gave the mesh its single index.
        copy(C::kVertexColor, false);
        copy(C::kUserData, false);
        for (int kind = C::kFirstTextureKind; kind <= kLastCopiedTextureKind; ++kind) {
            copy(kind, true);
        }
    }
    return true;
}

// Copies one member's value and returns its position in the destination's array, or -1 when
// nothing was appended; MergeUserData answers a negative result by growing the array with an empty
// value.
int FbxGeometryConversion::CopyUserDataValue(FbxUserDataChannel* source,
                                             FbxUserDataChannel* destination, int array,
                                             int element) {
    if (source == nullptr || destination == nullptr || array < 0 ||
        array >= source->MemberTypeCount()) {
        return -1;
    }
    const std::int32_t kind = source->DataTypeAt(array).KindOf();
    if (!FbxUserDataChannel::HasDataArray(kind)) return -1;
    FbxChannelArray* from = source->DataArrayAt(array);
    FbxChannelArray* to = destination->DataArrayAt(array);
    // The value passes through a fixed buffer, so an element larger than kMaxSize has to be
    // refused before the read.
    if (from == nullptr || to == nullptr || from->ElementSize() > FbxChannelValue::kMaxSize) {
        return -1;
    }
    FbxChannelValue value;
    if (!from->ValueAt(element, value.bytes, kind)) return -1;
    // Taken before the append, the count is the new value's index: with 4 values held, the fifth
    // lands at 4.
    const int before = to->Count();
    if (to->Append(value.bytes, kind) < 0) return -1;
    return before;
}

// Applies the same element rule to layer 0's normals of any geometry. False means a null argument
// only; missing channels or a value that was not copied still give true.
bool FbxGeometryConversion::CopyNormal(FbxGeometryBase* destination, FbxGeometryBase* source,
                                       int polygon, int controlPoint, int polygonVertex,
                                       bool shared, bool byPolygon) {
    if (destination == nullptr || source == nullptr) return false;
    FbxGeometryLayer* from = source->Layer(0);
    FbxGeometryLayer* to = destination->Layer(0);
    FbxNormalChannel* a = from != nullptr ? from->NormalChannel() : nullptr;
    FbxNormalChannel* b = to != nullptr ? to->NormalChannel() : nullptr;
    if (a == nullptr || b == nullptr) return true;
    const int element =
        ElementToCopy(*b, *a, polygon, controlPoint, polygonVertex, shared, byPolygon);
    if (element >= 0) (void)AppendValue(*b, *a, element);
    return true;
}

}  // namespace rezida
