// The main of the programs that write the seed inputs of the import fuzz
// targets: the named descriptions, written by the codec's writer, and the
// named texts of hostile shapes, written as they are, into the folder given.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "file_description.h"
#include "seed_texts.h"

namespace rezida::testing {

inline int WriteSeedFiles(int argc, char** argv,
                          const std::vector<std::pair<std::string, FileDescription>>& samples,
                          const SeedTexts& texts = {}) {
    const std::string folder = SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    for (const auto& [name, fileDesc] : samples) {
        const std::string path = folder + "/" + name + ".fbx";
        std::string message;
        if (!WriteFbx(path, fileDesc, &message)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
            return 1;
        }
    }
    if (!WriteSeedTexts(folder, texts, ".fbx")) return 1;
    const auto written = static_cast<int>(samples.size() + texts.size());
    std::printf("wrote %d seeds\n", written);
    return 0;
}

}  // namespace rezida::testing
