// Fuzz target of the FBX 5 import: a file of either FBX 5 layout read into a
// scene through the FBX 5 reader, header pass and document read, from memory. Embedded files a
// document holds are written into a private folder this process makes once
// and empties after every input, never beside a file of the caller. Built
// with libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a small program
// that replays the files and folders it is given.
#include <cstddef>
#include <cstdint>

#include "extract_folder.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rezida::testing::ImportWithPrivateMediaFolder<rezida::FbxReaderV5>(data, size);
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
