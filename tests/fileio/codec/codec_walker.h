// Walks every field, value, nested block and array of the open section, as a
// reader that wants everything would; shared by the tests and the fuzzer.
#pragma once

#include <cstdint>

#include "fileio/codec/file_codec.h"

namespace rezida::testing {

struct WalkStats {
    std::int64_t fields = 0;
    std::int64_t values = 0;
    std::int64_t arrays = 0;
    std::int64_t elements = 0;
    int depth = 0;  // blocks entered at once, deepest
    bool block_failed = false;
};

inline void ReadArrayValue(FbxFileCodec& codec, char letter, WalkStats& stats) {
    int count = 0;
    switch (letter) {
        case 'b': codec.ReadNextBoolArray(&count); break;
        case 'c': codec.ReadNextByteArray(&count); break;
        case 'h': codec.ReadNextShortArray(&count); break;
        case 'i': codec.ReadNextIntArray(&count); break;
        case 'l': codec.ReadNextInt64Array(&count); break;
        case 'f': codec.ReadNextFloatArray(&count); break;
        default: codec.ReadNextDoubleArray(&count); break;
    }
    ++stats.arrays;
    stats.elements += count;
}

inline void WalkBlock(FbxFileCodec& codec, WalkStats& stats, int depth = 0) {
    if (depth > stats.depth) stats.depth = depth;
    const int fields = codec.FieldCount();
    for (int i = 0; i < fields; ++i) {
        const int instances = codec.FieldInstanceCount(codec.FieldNameAt(i));
        for (int j = 0; j < instances; ++j) {
            if (!codec.BeginFieldAt(i, j)) continue;
            ++stats.fields;
            while (codec.RemainingValueCount() > 0) {
                const int before = codec.RemainingValueCount();
                const char letter = codec.NextValueType();
                ++stats.values;
                switch (letter) {
                    case 'b': case 'c': case 'd': case 'f': case 'h': case 'i': case 'l': case 'a':
                        ReadArrayValue(codec, letter, stats);
                        break;
                    case 'D': case 'F': codec.ReadNextDouble(); break;
                    case 'L': codec.ReadNextTime(); break;
                    case 'R': {
                        int size = 0;
                        codec.ReadNextBytes(&size);
                        break;
                    }
                    case 'S': codec.ReadNextString(); break;
                    default: codec.ReadNextInt64(); break;
                }
                if (codec.RemainingValueCount() == before) codec.ReadNextString();
            }
            if (codec.FieldHasBlock()) {
                if (codec.BeginBlock()) {
                    WalkBlock(codec, stats, depth + 1);
                } else {
                    stats.block_failed = true;
                }
                codec.EndBlock();
            }
            codec.EndField();
        }
    }
}

// Walks every section of an open file; false when any part was damaged.
inline bool WalkFile(FbxFileCodec& codec, WalkStats& stats) {
    for (int section = 0; section <= codec.LastSectionIndex(); ++section) {
        if (section > 0 || codec.CurrentSectionIndex() != 0) {
            codec.CloseSection();
            if (!codec.OpenSection(section)) return false;
        }
        WalkBlock(codec, stats);
        codec.CloseSection();
    }
    return !stats.block_failed && !codec.DamageFound();
}

}  // namespace rezida::testing
