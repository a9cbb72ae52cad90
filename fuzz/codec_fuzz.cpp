// Fuzz target of the codec: opens a file from memory and walks every field,
// value, nested block and array. Built with libFuzzer under clang; otherwise
// (REZIDA_FUZZ_REPLAY) a small program that replays the files it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/codec_walker.h"
#include "fileio/codec/file_codec.h"
#include "foundation/containers/result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rezida;
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    // Small limits keep each input cheap without hiding any code path.
    codec.Limits().max_array_bytes = 1 << 24;
    codec.Limits().max_total_inflated_bytes = 1 << 26;
    if (codec.OpenMemoryForRead(data, size)) {
        testing::WalkStats stats;
        testing::WalkFile(codec, stats);
    }
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
