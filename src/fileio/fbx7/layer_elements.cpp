// Layer elements of a geometry block ("LayerElementNormal", "LayerElementUV",
// ...) and the "Layer" blocks that assemble them: every element becomes a
// channel owned by the geometry, and each "LayerElement" of a layer places
// the element of its type and typed index (its position among the elements
// of that kind, in file order) in the layer's slot.
#include <cstring>

#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "fileio/layer_element_fields.h"
#include "foundation/char_string.h"
#include "geometry/geometry_base.h"
#include "geometry/layers/geometry_layer.h"
#include "object/object.h"
#include "object/object_manager.h"
#include "object/value_kind.h"

namespace rezida {

namespace {

using L = FbxLayerChannel;
using K = FbxValueKind;
using ChannelList = FbxDynArray<FbxLayerChannel*>;

// The mapping and reference names of files; anything else, other spellings
// included, maps to none and reads as direct.
std::int32_t MappingModeFromName(const char* name) {
    // A negative mode marks a name the token table does not know; it becomes "no mapping", so a
    // negative value never reaches the channel.
    const std::int32_t mode = L::MappingModeFromToken(name);
    return mode < 0 ? L::kNoMapping : mode;
}

std::int32_t ReferenceModeFromName(const char* name) {
    // Works like the mapping lookup, but falls back to direct, under which no index array is read
    // for the element.
    const std::int32_t mode = L::ReferenceModeFromToken(name);
    return mode < 0 ? L::kDirect : mode;
}

// `count` values from the source into the array, resized to exactly that
// count, through one writable view of its own kind.
template <typename T, typename Fill>
void FillArray(FbxChannelArray& array, int count, Fill fill) {
    // The resize comes first and also runs for 0, so an empty source empties the array. Only then
    // is a view locked, for at least one value.
    array.Resize(count);
    if (count <= 0) return;
    // The view is asked for with the array's own kind, not one derived from T, so the caller must
    // choose a T that fits it. Without a view the values are not filled in, and there is nothing
    // to release.
    T* out = array.LockAs<T>(FbxChannelArray::kReadWrite, array.Kind());
    if (out == nullptr) return;
    for (int i = 0; i < count; ++i) out[i] = fill(i);
    array.ReleaseView(out, array.Kind());
}

// The field's array into the channel array, resized to its count.
template <typename T, const T* (FbxFileCodec::*ReadArray)(int*)>
void ReadArrayInto(FbxFileCodec& codec, const char* field, FbxChannelArray& array) {
    // A missing field leaves the array as it was, whereas a field that is present but empty
    // resizes it to 0.
    if (!codec.BeginField(field)) return;
    int n = 0;
    const T* values = (codec.*ReadArray)(&n);
    FillArray<T>(array, n, [values](int i) { return values[i]; });
    codec.EndField();
}

// Each alias ties a value type to the codec call that returns pointers to it. The template
// parameter's type makes a mismatched pair fail to compile.
constexpr auto ReadIntsInto = &ReadArrayInto<std::int32_t, &FbxFileCodec::ReadNextIntArray>;
constexpr auto ReadBoolsInto = &ReadArrayInto<bool, &FbxFileCodec::ReadNextBoolArray>;
constexpr auto ReadDoublesInto = &ReadArrayInto<double, &FbxFileCodec::ReadNextDoubleArray>;

// Normals, tangents and binormals: three doubles per vector, w from the
// optional W array from version 102. A W array shorter than the vectors
// gives only the w it holds; the others stay 0.
void ReadVectors(FbxFileCodec& codec, FbxLayerChannel& channel, int version, const char* field,
                 const char* wField, const char* indexField, bool indexed) {
    // The vectors are read before the w values, because their count decides how many w have a
    // place to go.
    FbxChannelArray& direct = *channel.DirectChannelArray();
    if (codec.BeginField(field)) {
        int n = 0;
        const double* values = codec.ReadNextDoubleArray(&n);
        // The division drops an incomplete last vector: 8 doubles give 2 vectors, and the last 2
        // values are ignored. Indices 3 * i to 3 * i + 2 thus stay within the n values read.
        FillArray<FbxVec4>(direct, n / 3, [values](int i) {
            return FbxVec4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        });
        codec.EndField();
    }
    if (version >= 102 && codec.BeginField(wField)) {
        int n = 0;
        const double* w = codec.ReadNextDoubleArray(&n);
        const int count = direct.Count();
        // An empty array is not locked, so a W field without vectors is read and closed with no
        // effect.
        FbxVec4* out = count > 0 ? direct.LockAsVec4(FbxChannelArray::kReadWrite) : nullptr;
        if (out != nullptr) {
            // Bounded on both sides: with 4 vectors and 2 weights only the first two get a w, and
            // with 2 vectors and 4 weights the last two weights are ignored.
            for (int i = 0; i < count && i < n; ++i) out[i][3] = w[i];
            direct.ReleaseView(out, K::kVector4);
        }
        codec.EndField();
    }
    if (indexed) ReadIntsInto(codec, indexField, *channel.IndexChannelArray());
}

using Row = FbxLayerElementFields;
using Data = FbxLayerElementFields::Data;

// A new unnamed channel of the row's kind for the geometry.
FbxLayerChannel* CreateChannel(FbxLayerContainer* owner, int kind) {
    // A kind without a case of its own ends as a UV channel. A row for a new kind in the field
    // table therefore needs a case here, or its data lands in a channel of the wrong class.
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
        // Edge and vertex creases share one channel class; they are told apart by the list they
        // are kept in, not by the object made here.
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
                     std::int32_t reference) {
    const bool indexToDirect = reference == L::kIndexToDirect;
    // The row's data layout, not the channel's class, chooses the codec call and the number of
    // values per entry.
    switch (row.data) {
        case Data::kIndexOnly:
            // These elements carry indices alone, so the values go to the index array and the
            // direct array is not touched.
            ReadIntsInto(codec, row.field, *channel.IndexChannelArray());
            break;
        case Data::kVector:
            // Vectors read their indices under either indexed mode. Colours and UVs below do so
            // only for index-to-direct.
            ReadVectors(codec, channel, version, row.field, row.wField, row.indexField,
                        reference == L::kIndex || indexToDirect);
            break;
        case Data::kColor:
            if (codec.BeginField(row.field)) {
                int n = 0;
                const double* values = codec.ReadNextDoubleArray(&n);
                // Four doubles make one colour, so 10 values give 2 colours and the 2 left over
                // are dropped.
                FillArray<FbxVec4>(*channel.DirectChannelArray(), n / 4, [values](int i) {
                    return FbxVec4(values[4 * i], values[4 * i + 1], values[4 * i + 2],
                                   values[4 * i + 3]);
                });
                codec.EndField();
            }
            if (indexToDirect) ReadIntsInto(codec, row.indexField, *channel.IndexChannelArray());
            break;
        case Data::kUV:
            if (codec.BeginField(row.field)) {
                int n = 0;
                const double* values = codec.ReadNextDoubleArray(&n);
                // Two doubles make one coordinate pair; an odd last value is dropped, so 7 values
                // give 3 pairs.
                FillArray<FbxVec2>(*channel.DirectChannelArray(), n / 2, [values](int i) {
                    return FbxVec2(values[2 * i], values[2 * i + 1]);
                });
                codec.EndField();
            }
            if (indexToDirect) ReadIntsInto(codec, row.indexField, *channel.IndexChannelArray());
            break;
        case Data::kSmoothing:
            // Older elements keep one flag per entry.
            if (version > 101) {
                // From version 102 on, the values are integers and are stored as they are. The
                // older flags become 1 or 0, so the channel holds integers in both cases.
                ReadIntsInto(codec, row.field, *channel.DirectChannelArray());
            } else if (codec.BeginField(row.field)) {
                int n = 0;
                const bool* flags = codec.ReadNextBoolArray(&n);
                FillArray<std::int32_t>(*channel.DirectChannelArray(), n,
                                        [flags](int i) { return flags[i] ? 1 : 0; });
                codec.EndField();
            }
            break;
        case Data::kBools:
            ReadBoolsInto(codec, row.field, *channel.DirectChannelArray());
            break;
        case Data::kDoubles:
            ReadDoublesInto(codec, row.field, *channel.DirectChannelArray());
            break;
    }
}

// The fields every element block starts with; the reference name, read
// whatever the kind, is returned as its mode.
std::int32_t ReadElementHeader(FbxFileCodec& codec, FbxLayerChannel& channel, bool named) {
    if (named) {
        // The stored name may carry a type prefix, which is cut off before the channel is named.
        const FbxCharString name(codec.ReadStringField("Name", ""));
        (void)channel.SetName(FbxObject::DropTypePrefixText(name.Text()));
    }
    // The mapping is set here, while the reference mode is only returned: not every element kind
    // takes its mode from the file, so the caller decides whether to apply it.
    channel.SetMapping(MappingModeFromName(codec.ReadStringField("MappingInformationType", "")));
    return ReferenceModeFromName(codec.ReadStringField("ReferenceInformationType", ""));
}

}  // namespace

void FbxReaderV7State::ReadLayerElements(FbxGeometryBase* geometry, const char* elementName,
                                         const FbxLayerElementFields& row, ChannelList& list) {
    // One pass per element of this name, in file order. That order is what typed indices count by.
    while (codec_->BeginField(elementName)) {
        FbxLayerChannel* channel = CreateChannel(geometry, row.kind);
        // The number written behind the element's name is consumed and ignored; the position in
        // the list is what counts.
        if (codec_->RemainingValueCount() > 0) (void)codec_->ReadNextInt();
        if (channel != nullptr && codec_->EnterBlock()) {
            const int version = codec_->ReadIntField("Version", 0);
            const std::int32_t reference =
                ReadElementHeader(*codec_, *channel, row.alwaysNamed || version > 100);
            // Kinds that do not take the file's mode keep the one their channel was created with.
            // The next call is therefore given the channel's mode, so index arrays are read only
            // where the channel really uses them.
            if (row.takesReference) channel->SetReference(reference);
            ReadElementData(*codec_, row, *channel, version, channel->Reference());
            codec_->EndBlock();
        }
        codec_->EndField();
        // The channel is listed even if its block could not be entered. If the second of three
        // elements has no block, the third still answers to typed index 2.
        if (channel != nullptr) (void)list.Append(channel);
    }
}

// User data takes two passes over its arrays: the first collects types and names, because the
// channel needs all of them to be created, and the second reads the values into it.
void FbxReaderV7State::ReadLayerElementUserData(FbxGeometryBase* geometry, ChannelList& list) {
    while (codec_->BeginField("LayerElementUserData")) {
        if (codec_->RemainingValueCount() > 0) (void)codec_->ReadNextInt();
        // Without a block there are no declarations to build a channel from, so this element is
        // not listed.
        if (!codec_->EnterBlock()) {
            codec_->EndField();
            continue;
        }
        const int version = codec_->ReadIntField("Version", 0);
        const std::int32_t id = codec_->ReadIntField("UserDataId", 0);
        FbxDynArray<FbxValueType> types;
        FbxDynArray<FbxCharString*> names;
        bool supported = true;
        while (codec_->BeginField("UserDataArray")) {
            if (codec_->EnterBlock()) {
                auto* name = FbxNew<FbxCharString>(codec_->ReadStringField("UserDataName", ""));
                const FbxValueType type =
                    manager_->ValueTypeByName(codec_->ReadStringField("UserDataType", ""));
                // A name that could not be stored is freed, yet its type is still appended below.
                // The counts then differ, and the check after the loop keeps a channel with
                // shifted names from being made.
                if (name == nullptr || !names.Append(name)) FbxDelete(name);
                (void)types.Append(type);
                // Once one array declares an unsupported kind, the flag stays false for the whole
                // element. The loop still goes on, so that every field is opened and closed in
                // pairs.
                supported = supported && FbxUserDataChannel::HasDataArray(type.KindOf());
                codec_->EndBlock();
            }
            codec_->EndField();
        }
        // An element declaring data of another kind is dropped whole; the
        // next element of the kind takes its place in the list.
        FbxUserDataChannel* channel = nullptr;
        // An element without any array passes too, with both counts 0, and yields a channel with
        // no data arrays.
        if (supported && types.Count() == names.Count()) {
            FbxDynArray<const char*> nameTexts;
            // These are borrowed pointers into the strings of names, which must stay alive until
            // the channel has been created.
            for (const FbxCharString* name : names) (void)nameTexts.Append(name->Text());
            channel =
                L::CreateUserData(geometry, "", id, types.Data(), nameTexts.Data(), types.Count());
        }
        // Reached whether or not a channel was made, so the collected names are freed for dropped
        // elements as well.
        names.DeleteAll();
        if (channel != nullptr) {
            const std::int32_t reference = ReadElementHeader(*codec_, *channel, version > 100);
            channel->SetReference(reference);
            // The first pass has already moved past the UserDataArray fields. Without the rewind
            // the second pass would find none and the channel would stay without values.
            codec_->RewindFields();
            for (int i = 0; codec_->BeginField("UserDataArray"); ++i) {
                if (codec_->EnterBlock()) {
                    // Each data array keeps the count of its own values.
                    FbxChannelArray* data = channel->DataArrayAt(i);
                    if (data == nullptr || !codec_->BeginField("UserData")) {
                        // A declared array without a UserData field is emptied, so it does not
                        // keep entries that no value was read for.
                        if (data != nullptr) data->Resize(0);
                    } else {
                        ReadUserDataValues(*data);
                        codec_->EndField();
                    }
                    codec_->EndBlock();
                }
                codec_->EndField();
            }
            // The index array belongs to the element as a whole, beside its data arrays, and is
            // read only if the file's reference mode calls for it.
            if (reference == L::kIndexToDirect) {
                ReadIntsInto(*codec_, kUserDataIndexField, *channel->IndexChannelArray());
            }
            (void)list.Append(channel);
        }
        codec_->EndBlock();
        codec_->EndField();
    }
}

void FbxReaderV7State::ReadUserDataValues(FbxChannelArray& data) {
    int n = 0;
    // The array's kind was fixed by the declared type when the channel was created, and each case
    // picks the codec call whose pointer type matches it. What HasDataArray admits beyond the
    // three named kinds is read as doubles.
    switch (data.Kind()) {
        case K::kBool: {
            const bool* values = codec_->ReadNextBoolArray(&n);
            FillArray<bool>(data, n, [values](int i) { return values[i]; });
            break;
        }
        case K::kInteger: {
            const std::int32_t* values = codec_->ReadNextIntArray(&n);
            FillArray<std::int32_t>(data, n, [values](int i) { return values[i]; });
            break;
        }
        case K::kFloat: {
            const float* values = codec_->ReadNextFloatArray(&n);
            FillArray<float>(data, n, [values](int i) { return values[i]; });
            break;
        }
        default: {
            const double* values = codec_->ReadNextDoubleArray(&n);
            FillArray<double>(data, n, [values](int i) { return values[i]; });
            break;
        }
    }
}

void FbxReaderV7State::ReadLayers(FbxGeometryBase* geometry) {
    // One list per slot kind (1-13) and one per texture kind's UV elements.
    ChannelList lists[L::kLastTextureKind + 1];
    // All elements are read before any Layer block, because layers refer to them by type and
    // position and the lists must be complete by then.
    for (const Row& row : kLayerElementFields) {
        ReadLayerElements(geometry, L::KindToken(row.kind), row, lists[row.kind]);
    }
    ReadLayerElementUserData(geometry, lists[L::kUserData]);
    // UV elements of each texture kind have a token and a list of their own, so a typed index
    // counts within one texture kind and not across all UV elements.
    for (int kind = L::kFirstTextureKind; kind <= L::kLastTextureKind; ++kind) {
        ReadLayerElements(geometry, L::UVChannelToken(kind), kUVElementFields, lists[kind]);
    }

    while (codec_->BeginField("Layer")) {
        // The layer's number follows the field name; a block without one is taken as layer 0.
        const int n = codec_->RemainingValueCount() > 0 ? codec_->ReadNextInt() : 0;
        if (codec_->EnterBlock()) {
            while (codec_->BeginField("LayerElement")) {
                if (codec_->EnterBlock()) {
                    // Layers are only ever added at the end. With 1 layer present, a block
                    // numbered 1 appends it, while a block numbered 3 appends nothing and its
                    // elements are passed over. The test sits inside the element loop, so a block
                    // without elements adds no layer.
                    if (geometry->Layer(n) == nullptr && n == geometry->LayerCount()) {
                        (void)geometry->AppendLayer();
                    }
                    // Type selects the list and TypedIndex the entry in it. A missing index means
                    // the first element of that type.
                    const FbxCharString type(codec_->ReadStringField("Type", ""));
                    const int typedIndex = codec_->ReadIntField("TypedIndex", 0);
                    // A member of a layer that does not follow the existing
                    // ones is passed over.
                    if (FbxGeometryLayer* layer = geometry->Layer(n)) {
                        PlaceLayerElement(geometry, *layer, type.Text(), typedIndex, lists);
                    }
                    codec_->EndBlock();
                }
                codec_->EndField();
            }
            codec_->EndBlock();
        }
        codec_->EndField();
    }
}

void FbxReaderV7State::PlaceLayerElement(FbxGeometryBase* geometry, FbxGeometryLayer& layer,
                                         const char* type, int typedIndex,
                                         const ChannelList* lists) {
    // Typed indices come from the file and may be negative or too large, so every list access
    // below goes through this check first.
    const auto inRange = [typedIndex](const ChannelList& list) {
        return typedIndex >= 0 && typedIndex < list.Count();
    };
    // The type is tried as a UV token, then as a texture token, then as a plain kind. The first
    // two branches return even if they placed nothing, so a type is never looked up twice.
    const int uvKind = L::UVTextureKindFromToken(type);
    if (uvKind >= L::kFirstTextureKind) {
        if (inRange(lists[uvKind])) {
            // The cast holds because these lists are filled from the UV field row, for which
            // CreateChannel makes UV channels.
            layer.SetUVChannelForTexture(static_cast<FbxUVChannel*>(lists[uvKind][typedIndex]),
                                         uvKind);
        }
        return;
    }
    const int textureKind = L::TextureKindFromToken(type);
    if (textureKind >= L::kFirstTextureKind) {
        // No texture element is read from a geometry: the first one named
        // is an empty channel for the whole geometry.
        if (typedIndex != 0) return;
        // A new channel is made for each such entry, so two layers naming the same texture type do
        // not share one.
        if (FbxTextureChannel* channel = L::CreateTexture(geometry, "")) {
            channel->SetMapping(L::kAllSame);
            layer.SetTextureChannel(textureKind, channel);
        }
        return;
    }
    const int kind = L::KindFromToken(type);
    // UV is left out here because its types were dealt with by the first branch; kinds outside the
    // range from normals to visibility are not placed.
    if (kind < L::kNormal || kind == L::kUV || kind > L::kVisibility) return;
    if (inRange(lists[kind])) {
        layer.SetChannelOfKind(lists[kind][typedIndex], kind, false);
        return;
    }
    // The range check has failed by now, so an index of 0 means that no material element was read
    // at all. The layer then gets one empty material channel mapped to the whole geometry; any
    // other index is ignored.
    if (kind == L::kMaterial && typedIndex == 0) {
        if (FbxMaterialChannel* channel = L::CreateMaterial(geometry, "")) {
            channel->SetMapping(L::kAllSame);
            channel->SetReference(L::kDirect);
            layer.SetMaterialChannel(channel);
        }
    }
}

}  // namespace rezida
