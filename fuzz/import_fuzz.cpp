// Fuzz target of the import: a file read into a scene through the FBX 7
// reader, header pass and document read, from memory. Built with libFuzzer
// under clang; otherwise (REZIDA_FUZZ_REPLAY) a small program that replays
// the files and folders it is given.
#include <cstddef>
#include <cstdint>

#include "fileio/fbx7/reader_v7.h"
#include "import_from_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rezida;
    testing::ImportFromMemory<FbxReaderV7>(data, size, [](FbxIOSettings& settings) {
        // Embedded files of a stream would go to new temporary folders.
        (void)settings.SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData",
                                     false);
    });
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
