// The folder into which the import fuzz targets let the readers write the
// embedded files of an input: made once per process under the temporary
// folder with a name nobody can guess beforehand, emptied after every
// input, removed when the process ends; never beside a file of the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fileio/import/io_settings.h"
#include "import_from_memory.h"
#include "platform/file_system.h"

namespace rezida::testing {

// A folder only this process writes into, made under the temporary folder
// with a name nobody can guess beforehand; removed when the process ends.
// Kept in plain storage, which outlives the handler that removes it.
inline char extractFolder[4096];

// A UTF-8 path as the standard library's path (which takes narrow text in
// the system's code page on Windows).
inline std::filesystem::path FolderPath(const char* utf8) {
    const std::string text(utf8);
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline const char* ExtractFolder() {
    static const bool made = [] {
        const std::string pattern = std::string(platform::TempFolder()) + "/rezida-fuzz-XXXXXX";
        if (pattern.size() >= sizeof extractFolder) return false;
        pattern.copy(extractFolder, pattern.size());
        if (!platform::CreateTempFolder(extractFolder)) {
            extractFolder[0] = '\0';
            return false;
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FolderPath(extractFolder), ignored);
        });
        return true;
    }();
    return made ? extractFolder : "";
}

inline void EmptyFolder(const char* folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderPath(folder), error)) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// The input read by the reader with its embedded files extracted into the
// private folder, which is emptied afterwards. Without a private folder the
// embedded files stay in the file.
template <typename Reader>
void ImportWithPrivateMediaFolder(const std::uint8_t* data, std::size_t size) {
    const char* folder = ExtractFolder();
    const bool extract = folder[0] != '\0';
    ImportFromMemory<Reader>(data, size, [&](FbxIOSettings& settings) {
        (void)settings.SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData",
                                     extract);
        if (extract) settings.SetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", folder);
    });
    if (extract) EmptyFolder(folder);
}

}  // namespace rezida::testing
