/*
 * Reads pose matrices and selection index lists from the codec's current block. Both go through
 * one helper that hides how the file stores a list and passes each value to a callback. The
 * callback's answer decides whether reading goes on, so a full matrix or a failed append ends it
 * early.
 */
#include "fileio/rigging_fields.h"

#include <cstdint>

#include "scene/documents/selection_set.h"

namespace rezida {

namespace {

// FBX 7 files write lists as one array value, older files as plain values
// of the field. Each value goes to `take` until it answers false.
template <typename Take>
void ReadListValues(FbxFileCodec& codec, bool asDouble, Take&& take) {
    if (!codec.IsFbx7Mode()) {
        for (int left = codec.RemainingValueCount(); left > 0; --left) {
            // The callback takes both a double and an int; the one not being read is passed as 0.
            if (!(asDouble ? take(codec.ReadNextDouble(), 0) : take(0.0, codec.ReadNextInt()))) {
                return;
            }
        }
        return;
    }
    int count = 0;
    if (asDouble) {
        const double* values = codec.ReadNextDoubleArray(&count);
        for (int i = 0; i < count && take(values[i], 0); ++i) {
        }
    } else {
        const std::int32_t* values = codec.ReadNextIntArray(&count);
        for (int i = 0; i < count && take(0.0, values[i]); ++i) {
        }
    }
}

}  // namespace

FbxMatrix44 FbxReadPoseMatrix(FbxFileCodec& codec) {
    FbxMatrix44 matrix;
    if (!codec.BeginField("Matrix")) return matrix;
    double elements[16] = {};
    int filled = 0;
    ReadListValues(codec, true, [&](double value, int) {
        elements[filled++] = value;
        // False after the sixteenth value ends the reading, so a longer list cannot write past the
        // array.
        return filled < 16;
    });
    // Row by row: element 6 goes to row 1, column 2.
    for (int i = 0; i < 16; ++i) matrix.SetElement(i / 4, i % 4, elements[i]);
    codec.EndField();
    return matrix;
}

void FbxReadSelectionNodeFields(FbxFileCodec& codec, FbxSelectionNode* node) {
    if (node == nullptr) return;
    (void)codec.ReadStringField("Node", "");
    node->StoreWholeObject(codec.ReadIntField("IsTheNodeInSet", 0) != 0);
    // The entries hold references, so values are appended straight to the node's own arrays.
    const struct {
        const char* field;
        FbxDynArray<int>& list;
    } lists[] = {{"VertexIndexArray", node->VertexIndices()},
                 {"EdgeIndexArray", node->EdgeIndices()},
                 {"PolygonIndexArray", node->PolygonIndices()}};
    for (const auto& entry : lists) {
        // An absent field leaves its list as it was and the next one is still tried.
        if (!codec.BeginField(entry.field)) continue;
        // A list that cannot grow keeps what it holds.
        ReadListValues(codec, false, [&](double, int value) { return entry.list.Append(value); });
        codec.EndField();
    }
}

}  // namespace rezida
