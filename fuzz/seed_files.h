// The main of the programs that write the seed inputs of the import fuzz
// targets: the named descriptions written into the folder given.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "file_description.h"

namespace rezida::testing {

inline int WriteSeedFiles(int argc, char** argv,
                          const std::vector<std::pair<std::string, FileDescription>>& samples) {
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
    std::printf("wrote %d seeds\n", written);
    return 0;
}

}  // namespace rezida::testing
