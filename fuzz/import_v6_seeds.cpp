// Writes the seed inputs of the FBX 6 import fuzz target into a folder: small
// scene files of the FBX 6 layout, binary and ASCII, made by the codec's own
// writer from the descriptions the reader's tests use.
#include "fbx6_descriptions.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenesV6());
}
