// An FBX 7 character pose whose scene holds `count` pose nodes, node i
// under node (i - 1) / 2, made in the temporary folder and removed with its
// holder.
#pragma once

#include <filesystem>
#include <string>

#include "api/hostile_texts.h"
#include "temporary_file.h"

namespace rezida::bench {

struct PoseFile {
    std::string path;

    explicit PoseFile(int count) {
        path = WriteTemporaryFile(rezida::testing::hostile::PoseNodes(count), "rezida-pose-bench-");
    }
    ~PoseFile() { std::filesystem::remove(path); }
    PoseFile(const PoseFile&) = delete;
    PoseFile& operator=(const PoseFile&) = delete;
};

}  // namespace rezida::bench
