// Reading and appending single layer-channel values of any element type,
// shared by the conversions that build channels value by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/layers/layer_channel.h"

namespace rezida {

// One element of any channel (at most four doubles), aligned for all.
struct FbxChannelValue {
    static constexpr int kMaxSize = 64;
    alignas(std::max_align_t) std::byte bytes[kMaxSize] = {};
};

// The direct element a channel element names: through the index array when
// `throughIndex` holds; -1 when the index array has no such entry.
int FbxChannelDirectElement(FbxLayerChannel& channel, int element, bool throughIndex);

// Reads the channel's direct value at the element, in the array's own kind;
// `throughIndex` as above. False when there is no such value.
bool FbxReadChannelValue(FbxLayerChannel& channel, int element, bool throughIndex,
                         FbxChannelValue& value);

// Appends a value (of the channel's own kind) to the direct array, and its
// position to the index array when the channel indexes its values; the
// position, or -1.
int FbxAppendChannelValue(FbxLayerChannel& channel, const FbxChannelValue& value);

}  // namespace rezida
