// Fuzz target of the FBX 6 import: a file read into a scene through the FBX 6
// reader, header pass and document read, from memory. Embedded files a
// document holds are written into a private folder this process makes once
// and empties after every input, never beside a file of the caller. Built
// with libFuzzer under clang; otherwise (REZIDA_FUZZ_REPLAY) a small program
// that replays the files and folders it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fileio/fbx5_6/reader_v6.h"
#include "import_from_memory.h"

namespace {

// A folder only this process writes into, made under the temporary folder
// with a name nobody can guess beforehand; removed when the process ends.
// Kept in plain storage, which outlives the handler that removes it.
char extractFolder[4096];

const char* ExtractFolder() {
    static const bool made = [] {
        std::error_code error;
        const std::string pattern =
            (std::filesystem::temp_directory_path(error) / "rezida-fuzz6-XXXXXX").string();
        if (error || pattern.size() >= sizeof extractFolder) return false;
        pattern.copy(extractFolder, pattern.size());
        if (::mkdtemp(extractFolder) == nullptr) {
            extractFolder[0] = '\0';
            return false;
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(extractFolder, ignored);
        });
        return true;
    }();
    return made ? extractFolder : "";
}

void EmptyFolder(const char* folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rezida;
    const char* folder = ExtractFolder();
    // Without a private folder the embedded files stay in the file.
    const bool extract = folder[0] != '\0';
    testing::ImportFromMemory<FbxReaderV6>(data, size, [&](FbxIOSettings& settings) {
        (void)settings.SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData",
                                     extract);
        if (extract) settings.SetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", folder);
    });
    if (extract) EmptyFolder(folder);
    return 0;
}

#ifdef REZIDA_FUZZ_REPLAY
#include "fuzz_replay.h"
#endif
