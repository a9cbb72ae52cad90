// Writes the seed inputs of the import fuzz target into a folder: small scene
// files of the FBX 7 layout, binary and ASCII, made by the codec's own writer
// from the descriptions the reader's tests use.
#include "sample_scenes.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenes());
}
