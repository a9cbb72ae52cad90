// Writes the seed inputs of the FBX 5 import fuzz target into a folder: small
// scene files of the two FBX 5 layouts, binary and ASCII, made by the codec's own
// writer from the descriptions the reader's tests use.
#include "fbx5_descriptions.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenesV5());
}
