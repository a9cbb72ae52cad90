// Seed inputs written as they are: the fuzz runs cut every input at
// kMaxSeedBytes, so a longer seed is refused rather than written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// The folder a seed writer was given on its command line, made if missing;
// empty, with the usage told, when it was given none.
inline std::string SeedFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    return argv[1];
}

// Writes each text into `folder` as its name followed by `suffix`; false,
// with the reason told, at the first that cannot be written.
inline bool WriteSeedTexts(const std::string& folder, const SeedTexts& texts,
                           const std::string& suffix) {
    for (const auto& [name, text] : texts) {
        if (!WriteSeedText(folder + "/" + name + suffix, text)) return false;
    }
    return true;
}

}  // namespace rezida::testing
