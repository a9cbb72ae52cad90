// Writes the seed inputs of the import fuzz target into a folder: small scene
// files of the FBX 7 layout, binary and ASCII, made by the codec's own writer
// from the descriptions the reader's tests use. Each stays under 4 KiB.
#include <cstdio>
#include <filesystem>
#include <string>

#include "sample_scenes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    int written = 0;
    for (const auto& [name, fileDesc] : rezida::testing::SampleScenes()) {
        const std::string path = std::string(argv[1]) + "/" + name + ".fbx";
        std::string message;
        if (!rezida::testing::WriteFbx(path, fileDesc, &message)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("wrote %d seeds\n", written);
    return 0;
}
