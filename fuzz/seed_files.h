// The main of the programs that write the seed inputs of the import fuzz
// targets: the named descriptions, written by the codec's writer, and the
// named texts of hostile shapes, written as they are, into the folder given.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "file_description.h"

namespace rezida::testing {

// Named file texts.
using SeedTexts = std::vector<std::pair<std::string, std::string>>;

// The fuzz runs cut every input at this size: a longer seed would lose its
// end, and with it the shape it was written for.
inline constexpr std::size_t kMaxSeedBytes = 4096;

inline bool WriteSeedText(const std::string& path, const std::string& text) {
    if (text.size() > kMaxSeedBytes) {
        std::fprintf(stderr, "%s: %zu bytes, more than a fuzz input holds\n", path.c_str(),
                     text.size());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

inline int WriteSeedFiles(int argc, char** argv,
                          const std::vector<std::pair<std::string, FileDescription>>& samples,
                          const SeedTexts& texts = {}) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    int written = 0;
    for (const auto& [name, fileDesc] : samples) {
        const std::string path = std::string(argv[1]) + "/" + name + ".fbx";
        std::string message;
        if (!WriteFbx(path, fileDesc, &message)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
            return 1;
        }
        ++written;
    }
    for (const auto& [name, text] : texts) {
        if (!WriteSeedText(std::string(argv[1]) + "/" + name + ".fbx", text)) return 1;
        ++written;
    }
    std::printf("wrote %d seeds\n", written);
    return 0;
}

}  // namespace rezida::testing
