/*
 * Resolves, reads and appends single layer-channel values without knowing their element type. A
 * read first turns the channel element into a position in the direct array, through the index
 * array if asked, and then fetches the raw bytes in that array's own kind. An append goes the
 * other way: the value joins the direct array and its new position joins the index array.
 */
#include "conversion/channel_values.h"

#include "geometry/layers/channel_array.h"

namespace rezida {

int FbxChannelDirectElement(FbxLayerChannel& channel, int element, bool throughIndex) {
    if (!throughIndex) return element;
    // Stays -1 unless the index array supplies an entry; with indices 2, 0, 1, element 0 resolves
    // to 2.
    std::int32_t index = -1;
    FbxChannelArray* indices = channel.IndexChannelArray();
    if (indices == nullptr || !indices->ValueAt(element, &index, FbxValueKind::kInteger)) return -1;
    return index;
}

bool FbxReadChannelValue(FbxLayerChannel& channel, int element, bool throughIndex,
                         FbxChannelValue& value) {
    FbxChannelArray* direct = channel.DirectChannelArray();
    // The size check must come before the read, because ValueAt writes a whole element into the
    // fixed buffer of kMaxSize bytes.
    if (direct == nullptr || direct->ElementSize() > FbxChannelValue::kMaxSize) return false;
    const int at = FbxChannelDirectElement(channel, element, throughIndex);
    return at >= 0 && direct->ValueAt(at, value.bytes, direct->Kind());
}

int FbxAppendChannelValue(FbxLayerChannel& channel, const FbxChannelValue& value) {
    FbxChannelArray* direct = channel.DirectChannelArray();
    if (direct == nullptr) return -1;
    // Equal values are not merged: each append adds a new direct element, so a fourth value gets
    // position 3 even if it repeats the first.
    const int position = direct->Append(value.bytes, direct->Kind());
    if (position < 0) return -1;
    const std::int32_t reference = channel.Reference();
    if ((reference == FbxLayerChannel::kIndex || reference == FbxLayerChannel::kIndexToDirect) &&
        channel.IndexChannelArray() != nullptr) {
        (void)channel.IndexChannelArray()->AppendInt(position);
    }
    return position;
}

}  // namespace rezida
