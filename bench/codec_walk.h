// The floor several benchmarks measure an import against: the codec's walk
// of the whole file, every field, value and array read and nothing built.
#pragma once

#include <cstdint>

#include "codec/codec_walker.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"

namespace rezida::bench {

// The array elements read, or -1 when the file does not open in the mode
// (FBX 7, or the older files) or, unless `damageTolerated`, a part of it is
// damaged.
inline std::int64_t WalkWholeFile(const char* path, bool fbx7, bool damageTolerated = false) {
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(fbx7);
    if (!codec.OpenFileForRead(path)) return -1;
    testing::WalkStats stats;
    if (!testing::WalkFile(codec, stats) && !damageTolerated) return -1;
    return stats.elements;
}

}  // namespace rezida::bench
