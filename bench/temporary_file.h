// A file the benchmark makes at start in the temporary folder, removed when
// the program ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace rezida::bench {

// A number for temporary names that differs between processes: std::rand
// unseeded gives every process the same one, so two benchmarks running at
// once would share (and remove) each other's files.
inline std::string FreshNameNumber() { return std::to_string(std::random_device{}()); }

// Writes the bytes under a fresh name with the prefix; aborts when the file
// cannot be written, since nothing could be measured.
template <typename ByteVector>
std::string WriteTemporaryFile(const ByteVector& bytes, const char* prefix) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string(prefix) + FreshNameNumber() + ".fbx"))
                                 .string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::abort();
    }
    std::fclose(out);
    return path;
}

}  // namespace rezida::bench
