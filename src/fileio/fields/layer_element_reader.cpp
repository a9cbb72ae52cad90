/*
 * Reads the layer elements of a geometry block into channels, then puts those channels into the
 * geometry's layers. ReadLayers runs both stages: the element readers first fill lists of channels
 * in file order, and PlaceElement then looks up the type and typed index that a layer names in
 * those lists. The stages cannot be swapped, since a typed index is a position in a finished list.
 * The readers share one codec, so a field or block that was entered must be closed before the next
 * one is looked for. Numbers go into a channel array directly when the codec offers a binary array
 * for that, and through an FbxFieldNumbers copy otherwise.
 */
#include "fileio/fields/layer_element_reader.h"

#include <type_traits>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/field_numbers.h"
#include "fileio/fields/layer_element_fields.h"
#include "foundation/strings/char_string.h"
#include "geometry/geometry_base.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/layers/material_channel.h"
#include "geometry/layers/user_data_channel.h"
#include "object/objects/object.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"

namespace rezida {

namespace {

using L = FbxLayerChannel;
using K = FbxValueKind;
using Row = FbxLayerElementFields;
using Data = FbxLayerElementFields::Data;

// The values of the slot after each group's doubles: element i's from
// values[i] while i is below count, 0 for the others.
struct Tail {
    // Borrowed from the view that read the W field, which must outlive the Tail.
    const double* values = nullptr;
    int count = 0;
};

// A binary array decoded straight into the channel array's elements,
// resized to its whole groups: `width` doubles per element of T (ints when
// T is one), then the tail's value, the rest of each element 0; values left
// over make no element, and take the room of one more while decoding. Every
// element is written, as the copy writes them; damage leaves the array
// empty, as the copy leaves it. False when the value is not such an array:
// the caller then reads it through a copy.
template <typename T, int width>
bool ReadInPlace(FbxFileCodec& codec, FbxChannelArray& array, Tail tail = {}) {
    constexpr bool ints = std::is_same_v<T, std::int32_t>;
    const int n = ints ? codec.NextDirectIntArrayCount() : codec.NextDirectDoubleArrayCount();
    // Each false return comes before the value is read, so the caller's copy still finds it at the
    // cursor. The size test matters because numbers are written straight over the elements: an
    // array whose elements are not the size of T would be filled out of step.
    if (n <= 0 || array.ElementSize() != static_cast<int>(sizeof(T))) return false;
    // Seven doubles in groups of three make 2 whole elements but need room for 3. As FbxVec4 that
    // room is 12 doubles: the values land at 5 to 11, groups 5-7 and 8-10 become elements 0 and 1,
    // and the value at 11 is dropped.
    const int count = FbxWholeGroups(n, width);
    const int room = FbxGroupsRoom(n, width);
    if (!array.Resize(room)) return false;
    T* out = array.LockAs<T>(FbxChannelArray::kReadWrite, array.Kind());
    if (out == nullptr) return false;
    bool read;
    if constexpr (ints) {
        // Ints are decoded with no spreading step, so this branch works only where one value is
        // one element and the room equals n.
        static_assert(width == 1);
        read = codec.ReadNextIntArrayInto(out, n);
    } else {
        // The number of slots per element is sizeof(T) / sizeof(double), which must come out whole
        // for the spreading to hit element borders.
        static_assert(sizeof(T) % sizeof(double) == 0);
        double* doubles;
        // A plain double array is its own run of doubles; vector types hand out the address of
        // their first component.
        if constexpr (std::is_same_v<T, double>) {
            doubles = out;
        } else {
            doubles = out->Data();
        }
        read = FbxReadDoubleGroupsInto(codec, doubles, n, width,
                                       static_cast<int>(sizeof(T) / sizeof(double)), 0.0,
                                       tail.values, tail.count);
    }
    // The view is given back before the array is resized, because `out` points into the elements
    // that Resize may cut or move.
    array.ReleaseView(out, array.Kind());
    // Cuts off the spare element, from 3 to 2 in a read of seven doubles by threes. If decoding or
    // the cut fails the array is emptied, so partly written elements are never left in it.
    if (!read || !array.Resize(count)) array.Clear();
    // True even after damage: the value has been taken from the codec, and a second read through
    // the copy would start at whatever follows it.
    return true;
}

// The field's numbers into the channel array, resized to their count.
template <typename T>
void ReadNumbersInto(FbxFileCodec& codec, const char* field, FbxChannelArray& array) {
    // A missing field leaves the array as it was, which for a new channel is how its creator made
    // it.
    if (!codec.BeginField(field)) return;
    // Only ints and doubles have a direct decoding; bools and floats go through the copy.
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>) {
        if (ReadInPlace<T, 1>(codec, array)) {
            codec.EndField();
            return;
        }
    }
    // The view covers both array values and runs of plain values. It is destroyed at the end of
    // the function, so its elements are still there while the array is filled.
    const FbxFieldNumbers<T> values(codec);
    FbxFillChannelArray<T>(array, values.Count(), [&values](int i) { return values[i]; });
    codec.EndField();
}

// Groups of `width` doubles into the direct array; an incomplete last group
// is dropped. make(group, i) gives element i.
template <typename T, int width, typename Make>
void ReadGroups(FbxFileCodec& codec, const char* field, FbxChannelArray& array, Make make,
                Tail tail = {}) {
    if (!codec.BeginField(field)) return;
    if (ReadInPlace<T, width>(codec, array, tail)) {
        codec.EndField();
        return;
    }
    const FbxFieldNumbers<double> values(codec);
    const double* v = values.Data();
    // The division drops an incomplete last group, as the direct path does: eight values with a
    // width of three give two elements, and the last two values are never looked at.
    FbxFillChannelArray<T>(array, values.Count() / width,
                           [v, make](int i) { return make(v + width * i, i); });
    codec.EndField();
}

// Normals, tangents and binormals: three doubles per vector, and w from the
// optional W array where the rules read it. A W array shorter than the
// vectors gives only the w it holds; the others stay 0. The W array is read
// first, whatever the order of the fields, so that each vector is written
// once with its w.
void ReadVectorsWithW(FbxFileCodec& codec, FbxChannelArray& direct, const char* field,
                      Tail w) {
    // W is passed twice, in the lambda for the copy and as the tail for direct decoding, and the
    // two must give the same result. With three vectors and two W values, both paths give the
    // third vector a w of 0. A change to one needs the same change in the other.
    ReadGroups<FbxVec4, 3>(
        codec, field, direct,
        [w](const double* p, int i) {
            return FbxVec4(p[0], p[1], p[2], i < w.count ? w.values[i] : 0.0);
        },
        w);
}

// Reads the vectors, with w where asked, and then their index field. `readsW` already combines the
// reader's rules with the element's version, and `indexed` is decided by the caller from the
// reference mode.
void ReadVectors(FbxFileCodec& codec, FbxLayerChannel& channel, bool readsW, const Row& row,
                 bool indexed) {
    FbxChannelArray& direct = *channel.DirectChannelArray();
    if (readsW && codec.BeginField(row.wField)) {
        // The W array's elements stay until w goes, after the vectors.
        const FbxFieldNumbers<double> w(codec);
        codec.EndField();
        ReadVectorsWithW(codec, direct, row.field, Tail{w.Data(), w.Count()});
    } else {
        ReadVectorsWithW(codec, direct, row.field, Tail{});
    }
    if (indexed) ReadNumbersInto<std::int32_t>(codec, row.indexField, *channel.IndexChannelArray());
}

// A new unnamed channel of the kind for the geometry.
FbxLayerChannel* CreateChannel(FbxLayerContainer* owner, int kind) {
    // Both crease kinds share one creator. Any kind without a case becomes a UV channel; the UV
    // row relies on this with its kind 0, so a new row in the field table needs a case here.
    switch (kind) {
        case L::kMaterial:
            return L::CreateMaterial(owner, "");
        case L::kNormal:
            return L::CreateNormal(owner, "");
        case L::kBinormal:
            return L::CreateBinormal(owner, "");
        case L::kTangent:
            return L::CreateTangent(owner, "");
        case L::kVertexColor:
            return L::CreateVertexColor(owner, "");
        case L::kPolygonGroup:
            return L::CreatePolygonGroup(owner, "");
        case L::kSmoothing:
            return L::CreateSmoothing(owner, "");
        case L::kVisibility:
            return L::CreateVisibility(owner, "");
        case L::kEdgeCrease:
        case L::kVertexCrease:
            return L::CreateCrease(owner, "");
        case L::kHole:
            return L::CreateHole(owner, "");
        default:
            return L::CreateUV(owner, "");
    }
}

// The data and index fields of one element's block.
void ReadElementData(FbxFileCodec& codec, const Row& row, FbxLayerChannel& channel, int version,
                     bool readsW, bool fbx5) {
    // The mode is taken from the channel, so the caller has to set the reference before calling.
    // Rows that do not take a reference keep the mode the channel was created with.
    const std::int32_t reference = channel.Reference();
    const bool indexToDirect = reference == L::kIndexToDirect;
    FbxChannelArray& direct = *channel.DirectChannelArray();
    FbxChannelArray& index = *channel.IndexChannelArray();
    switch (row.data) {
        case Data::kIndexOnly:
            // The numbers go to the index array, and the direct array is not touched.
            ReadNumbersInto<std::int32_t>(codec, row.field, index);
            break;
        // Vectors read their index field for both Index and IndexToDirect, whereas colours and UVs
        // below read it for IndexToDirect alone.
        case Data::kVector:
            // FBX 5 normals have no index field.
            ReadVectors(codec, channel, readsW && version >= 102, row,
                        !fbx5 && (reference == L::kIndex || indexToDirect));
            break;
        case Data::kColor:
            ReadGroups<FbxVec4, 4>(codec, row.field, direct, [](const double* p, int) {
                return FbxVec4(p[0], p[1], p[2], p[3]);
            });
            if (indexToDirect) ReadNumbersInto<std::int32_t>(codec, row.indexField, index);
            break;
        case Data::kUV:
            ReadGroups<FbxVec2, 2>(codec, row.field, direct,
                                   [](const double* p, int) { return FbxVec2(p[0], p[1]); });
            if (indexToDirect) ReadNumbersInto<std::int32_t>(codec, row.indexField, index);
            break;
        case Data::kSmoothing:
            // Older elements keep one flag per entry.
            if (version > 101) {
                ReadNumbersInto<std::int32_t>(codec, row.field, direct);
            } else if (codec.BeginField(row.field)) {
                // The direct array holds ints whatever the version, so the flags are stored as 1
                // and 0.
                const FbxFieldNumbers<bool> flags(codec);
                FbxFillChannelArray<std::int32_t>(direct, flags.Count(),
                                        [&flags](int i) { return flags[i] ? 1 : 0; });
                codec.EndField();
            }
            break;
        case Data::kBools:
            ReadNumbersInto<bool>(codec, row.field, direct);
            break;
        case Data::kDoubles:
            ReadNumbersInto<double>(codec, row.field, direct);
            break;
        case Data::kTexture: {
            // The cast holds because the only row with this data kind is used by
            // ReadTextureElements, which creates texture channels.
            auto& texture = static_cast<FbxTextureChannel&>(channel);
            const char* blend = codec.ReadStringField("BlendMode", "");
            texture.SetBlend(fbx5 ? FbxLayerElementReader::Fbx5TextureBlendModeFromName(blend)
                                  : FbxLayerElementReader::TextureBlendModeFromName(blend));
            double alpha = codec.ReadDoubleField("TextureAlpha", 0.0);
            // Alpha is held between 0 and 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
            alpha = alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha);
            texture.SetAlpha(alpha);
            if (reference == L::kIndex || indexToDirect) {
                ReadNumbersInto<std::int32_t>(codec, row.indexField, index);
            }
            break;
        }
    }
}

// The fields every element block starts with; the reference name, read
// whatever the kind, is returned as its mode.
std::int32_t ReadElementHeader(FbxFileCodec& codec, FbxLayerChannel& channel, bool named,
                               bool fbx5) {
    // Without this the channel keeps the empty name it was created with.
    if (named) {
        const FbxCharString name(codec.ReadStringField("Name", ""));
        (void)channel.SetName(FbxObject::DropTypePrefixText(name.Text()));
    }
    // Each string from the codec is turned into its mode before the next field is read, so no
    // pointer to codec text has to survive another read.
    const char* mapping = codec.ReadStringField("MappingInformationType", "");
    channel.SetMapping(fbx5 ? FbxLayerElementReader::Fbx5MappingModeFromName(mapping)
                            : FbxLayerElementReader::MappingModeFromName(mapping));
    // The mode is returned instead of set, because for some element kinds the caller must leave
    // the channel's own mode alone.
    return FbxLayerElementReader::ReferenceModeFromName(
        codec.ReadStringField("ReferenceInformationType", ""));
}

}  // namespace

// The channels read so far, by kind; a channel's position in its list is the typed index by which
// layers name it. UV channels are kept in `byKind` under their texture kind and texture channels
// in `textures` under the same number, so the two never mix. The extra slot makes kLastTextureKind
// itself a valid index.
struct FbxLayerElementReader::Lists {
    ChannelList byKind[L::kLastTextureKind + 1];
    ChannelList textures[L::kLastTextureKind + 1];
};

// Names the channel does not know come back negative and are read as no mapping, so a bad name
// never reaches a channel as a mode.
std::int32_t FbxLayerElementReader::MappingModeFromName(const char* name) {
    const std::int32_t mode = L::MappingModeFromToken(name);
    return mode < 0 ? L::kNoMapping : mode;
}

// An unknown name falls back to direct, for which no index field is read.
std::int32_t FbxLayerElementReader::ReferenceModeFromName(const char* name) {
    const std::int32_t mode = L::ReferenceModeFromToken(name);
    return mode < 0 ? L::kDirect : mode;
}

std::int32_t FbxLayerElementReader::TextureBlendModeFromName(const char* name) {
    // Files name no translucent blend: that name too gives the normal mode.
    const std::int32_t mode = FbxTextureChannel::BlendModeFromName(name);
    return mode < FbxTextureChannel::kAdd ? static_cast<std::int32_t>(FbxTextureChannel::kNormal)
                                          : mode;
}

// Edge mapping is turned into no mapping for FBX 5 elements; unknown names already are by the
// first call.
std::int32_t FbxLayerElementReader::Fbx5MappingModeFromName(const char* name) {
    const std::int32_t mode = MappingModeFromName(name);
    return mode == L::kByEdge ? static_cast<std::int32_t>(L::kNoMapping) : mode;
}

// Only the five listed modes are kept. Everything else, unknown names included, becomes
// translucent, where the rule for the later versions falls back to normal.
std::int32_t FbxLayerElementReader::Fbx5TextureBlendModeFromName(const char* name) {
    const std::int32_t mode = FbxTextureChannel::BlendModeFromName(name);
    switch (mode) {
        case FbxTextureChannel::kAdd:
        case FbxTextureChannel::kModulate:
        case FbxTextureChannel::kModulate2:
        case FbxTextureChannel::kOver:
        case FbxTextureChannel::kMaxBlend:
            return mode;
        default:
            return FbxTextureChannel::kTranslucent;
    }
}

// Reads the elements of one name in file order, each into a new channel. An element without a
// block still joins the list as an empty channel, so the elements after it keep their typed
// indices.
void FbxLayerElementReader::ReadElements(FbxGeometryBase* geometry, const char* elementName,
                                         const Row& row, ChannelList& list) {
    while (codec_.BeginField(elementName)) {
        FbxLayerChannel* channel = CreateChannel(geometry, row.kind);
        // The element's own number is read past and not used; its place in the list counts
        // instead.
        if (codec_.RemainingValueCount() > 0) (void)codec_.ReadNextInt();
        if (channel != nullptr && codec_.EnterBlock()) {
            // Without a version the element counts as version 0: its name is read only if the row
            // is always named, vectors get no w, and smoothing is read as flags.
            const int version = codec_.ReadIntField("Version", 0);
            const std::int32_t reference = ReadElementHeader(
                codec_, *channel, row.alwaysNamed || version > 100, rules_.fbx5Elements);
            // Must come before ReadElementData, which decides by the channel's mode whether to
            // read an index field.
            if (row.takesReference) channel->SetReference(reference);
            ReadElementData(codec_, row, *channel, version, rules_.readsVectorW,
                            rules_.fbx5Elements);
            codec_.EndBlock();
        }
        codec_.EndField();
        if (channel != nullptr) (void)list.Append(channel);
    }
}

void FbxLayerElementReader::ReadTextureElements(FbxGeometryBase* geometry,
                                                const char* elementName, ChannelList& list) {
    const Row& row = kTextureElementFields;
    while (codec_.BeginField(elementName)) {
        FbxTextureChannel* channel = L::CreateTexture(geometry, "");
        if (codec_.RemainingValueCount() > 0) (void)codec_.ReadNextInt();
        // Only an element with texture indices takes a typed index; the
        // others stay with the geometry, out of the list.
        if (channel != nullptr && codec_.EnterBlock()) {
            const int version = codec_.ReadIntField("Version", 0);
            channel->SetReference(
                ReadElementHeader(codec_, *channel, version > 100, rules_.fbx5Elements));
            ReadElementData(codec_, row, *channel, version, false, rules_.fbx5Elements);
            codec_.EndBlock();
            // Typed indices therefore count only elements that have texture indices: if the first
            // element has none and the second has some, the second is typed index 0.
            if (channel->IndexChannelArray()->Count() > 0) (void)list.Append(channel);
        }
        codec_.EndField();
    }
}

// Goes over each block twice. The channel can be created only once the types and names of its data
// arrays are known, so the first pass collects those, and the second, after a rewind, reads the
// values into the arrays the channel then has.
void FbxLayerElementReader::ReadUserDataElements(FbxGeometryBase* geometry, ChannelList& list) {
    while (codec_.BeginField("LayerElementUserData")) {
        if (codec_.RemainingValueCount() > 0) (void)codec_.ReadNextInt();
        if (!codec_.EnterBlock()) {
            codec_.EndField();
            continue;
        }
        const int version = codec_.ReadIntField("Version", 0);
        const std::int32_t id = codec_.ReadIntField("UserDataId", 0);
        FbxDynArray<FbxValueType> types;
        FbxDynArray<FbxCharString*> names;
        // Type names are resolved through the manager, so without one no user data is read.
        bool supported = manager_ != nullptr;
        while (supported && codec_.BeginField("UserDataArray")) {
            if (codec_.EnterBlock()) {
                auto* name = FbxNew<FbxCharString>(codec_.ReadStringField("UserDataName", ""));
                const FbxValueType type =
                    manager_->ValueTypeByName(codec_.ReadStringField("UserDataType", ""));
                // A name that could not be stored is freed here, and the shorter list then fails
                // the count comparison below, so no channel is made from mismatched names and
                // types.
                if (name == nullptr || !names.Append(name)) FbxDelete(name);
                (void)types.Append(type);
                // The first type without a data array ends the loop, since the element will be
                // dropped anyway.
                supported = supported && FbxUserDataChannel::HasDataArray(type.KindOf());
                codec_.EndBlock();
            }
            codec_.EndField();
        }
        // An element declaring data of another kind is dropped whole; the
        // next element of the kind takes its place in the list.
        FbxUserDataChannel* channel = nullptr;
        if (supported && types.Count() == names.Count()) {
            // These pointers lead into the strings held by `names`, which is why those are deleted
            // only after the channel has been created.
            FbxDynArray<const char*> nameTexts;
            for (const FbxCharString* name : names) (void)nameTexts.Append(name->Text());
            channel =
                L::CreateUserData(geometry, "", id, types.Data(), nameTexts.Data(), types.Count());
        }
        names.DeleteAll();
        if (channel != nullptr) {
            const std::int32_t reference =
                ReadElementHeader(codec_, *channel, version > 100, rules_.fbx5Elements);
            channel->SetReference(reference);
            // The first pass has moved past the UserDataArray fields; without the rewind the loop
            // below would not start at the first one.
            codec_.RewindFields();
            for (int i = 0; codec_.BeginField("UserDataArray"); ++i) {
                if (codec_.EnterBlock()) {
                    // Each data array keeps the count of its own values.
                    FbxChannelArray* data = channel->DataArrayAt(i);
                    if (data == nullptr || !codec_.BeginField("UserData")) {
                        // An array block without values leaves its data array empty.
                        if (data != nullptr) data->Clear();
                    } else {
                        ReadUserDataValues(*data);
                        codec_.EndField();
                    }
                    codec_.EndBlock();
                }
                codec_.EndField();
            }
            if (reference == L::kIndexToDirect) {
                ReadNumbersInto<std::int32_t>(codec_, kUserDataIndexField,
                                              *channel->IndexChannelArray());
            }
            (void)list.Append(channel);
        }
        codec_.EndBlock();
        codec_.EndField();
    }
}

// Fills one data array from the codec's current field, which the caller must have opened. The
// array's kind picks the type read from the file; kinds other than bool, integer and float are
// read as doubles.
void FbxLayerElementReader::ReadUserDataValues(FbxChannelArray& data) {
    switch (data.Kind()) {
        case K::kBool: {
            const FbxFieldNumbers<bool> values(codec_);
            FbxFillChannelArray<bool>(data, values.Count(), [&values](int i) { return values[i]; });
            break;
        }
        case K::kInteger: {
            const FbxFieldNumbers<std::int32_t> values(codec_);
            FbxFillChannelArray<std::int32_t>(data, values.Count(), [&values](int i) { return values[i]; });
            break;
        }
        case K::kFloat: {
            const FbxFieldNumbers<float> values(codec_);
            FbxFillChannelArray<float>(data, values.Count(), [&values](int i) { return values[i]; });
            break;
        }
        default: {
            const FbxFieldNumbers<double> values(codec_);
            FbxFillChannelArray<double>(data, values.Count(), [&values](int i) { return values[i]; });
            break;
        }
    }
}

// Files with FBX 5 elements have only these five kinds, the diffuse one standing for both its UV
// and its texture elements. Reading and placing both ask here, so a kind that was not read is not
// placed either.
bool FbxLayerElementReader::KnowsKind(int kind) const {
    if (!rules_.fbx5Elements) return true;
    return kind == L::kMaterial || kind == L::kNormal || kind == L::kVertexColor ||
           kind == L::kPolygonGroup || kind == L::kDiffuseTexture;
}

void FbxLayerElementReader::ReadLayers(FbxGeometryBase* geometry) {
    // Lives only for this call and holds plain pointers to the channels.
    Lists lists;
    for (const Row& row : kLayerElementFields) {
        if (!KnowsKind(row.kind)) continue;
        ReadElements(geometry, L::KindToken(row.kind), row, lists.byKind[row.kind]);
    }
    if (KnowsKind(L::kUserData)) ReadUserDataElements(geometry, lists.byKind[L::kUserData]);
    for (int kind = L::kFirstTextureKind; kind <= L::kLastTextureKind; ++kind) {
        if (!KnowsKind(kind)) continue;
        if (rules_.readsTextureElements) {
            ReadTextureElements(geometry, L::TextureChannelToken(kind), lists.textures[kind]);
        }
        ReadElements(geometry, L::UVChannelToken(kind), kUVElementFields, lists.byKind[kind]);
    }

    while (codec_.BeginField("Layer")) {
        // A layer without a number is taken as layer 0.
        const int n = codec_.RemainingValueCount() > 0 ? codec_.ReadNextInt() : 0;
        if (codec_.EnterBlock()) {
            while (codec_.BeginField("LayerElement")) {
                if (codec_.EnterBlock()) {
                    // Checked for each member, so a layer block without members adds no layer.
                    // Unless the rules allow any missing layer, only the next number in line is
                    // added: with one layer present, number 1 is appended, while number 3 is not
                    // and its members are skipped.
                    if (geometry->Layer(n) == nullptr &&
                        (rules_.appendsAnyMissingLayer || n == geometry->LayerCount())) {
                        (void)geometry->AppendLayer();
                    }
                    // The type is copied because it is still needed after the next field has been
                    // read.
                    const FbxCharString type(codec_.ReadStringField("Type", ""));
                    const int typedIndex = codec_.ReadIntField("TypedIndex", 0);
                    // A member of a layer that does not follow the existing
                    // ones is passed over.
                    if (FbxGeometryLayer* layer = geometry->Layer(n)) {
                        PlaceElement(geometry, *layer, type.Text(), typedIndex, lists);
                    }
                    codec_.EndBlock();
                }
                codec_.EndField();
            }
            codec_.EndBlock();
        }
        codec_.EndField();
    }
}

// Tries the type name as a UV kind, then as a texture kind, then as one of the other kinds. The
// first match settles it, even when nothing is placed.
void FbxLayerElementReader::PlaceElement(FbxGeometryBase* geometry, FbxGeometryLayer& layer,
                                         const char* type, int typedIndex,
                                         const Lists& lists) const {
    // The typed index comes from the file, so it is checked at both ends before it is used as a
    // position.
    const auto inRange = [typedIndex](const ChannelList& list) {
        return typedIndex >= 0 && typedIndex < list.Count();
    };
    const int uvKind = L::UVTextureKindFromToken(type);
    if (uvKind >= L::kFirstTextureKind && !KnowsKind(uvKind)) return;
    if (uvKind >= L::kFirstTextureKind) {
        if (inRange(lists.byKind[uvKind])) {
            // The cast holds because the lists of texture kinds in `byKind` are filled only from
            // the UV row, for which CreateChannel makes UV channels.
            layer.SetUVChannelForTexture(
                static_cast<FbxUVChannel*>(lists.byKind[uvKind][typedIndex]), uvKind);
        }
        return;
    }
    const int textureKind = L::TextureKindFromToken(type);
    if (textureKind >= L::kFirstTextureKind && !KnowsKind(textureKind)) return;
    if (textureKind >= L::kFirstTextureKind) {
        const ChannelList& textures = lists.textures[textureKind];
        if (inRange(textures)) {
            layer.SetTextureChannel(textureKind, static_cast<FbxTextureChannel*>(textures[typedIndex]));
            return;
        }
        // The first texture a layer names without an element is an empty
        // channel for the whole geometry.
        if (typedIndex != 0) return;
        if (FbxTextureChannel* channel = L::CreateTexture(geometry, "")) {
            channel->SetMapping(L::kAllSame);
            if (rules_.readsTextureElements) channel->SetReference(L::kDirect);
            layer.SetTextureChannel(textureKind, channel);
        }
        return;
    }
    const int kind = L::KindFromToken(type);
    // UV was dealt with above by its texture kind, and kinds outside kNormal to kVisibility have
    // no place here.
    if (kind < L::kNormal || kind == L::kUV || kind > L::kVisibility || !KnowsKind(kind)) return;
    if (inRange(lists.byKind[kind])) {
        layer.SetChannelOfKind(lists.byKind[kind][typedIndex], kind, false);
        return;
    }
    // As with textures, index 0 gets here only when no material element was read; the layer then
    // receives an empty channel that maps everything the same. For other kinds a missing element
    // leaves the layer's slot as it is.
    if (kind == L::kMaterial && typedIndex == 0) {
        if (FbxMaterialChannel* channel = L::CreateMaterial(geometry, "")) {
            channel->SetMapping(L::kAllSame);
            channel->SetReference(L::kDirect);
            layer.SetMaterialChannel(channel);
        }
    }
}

}  // namespace rezida
