// Writes the seed inputs of the FBX 5 import fuzz target into a folder: small
// scene files of the two FBX 5 layouts, binary and ASCII, made by the codec's
// own writer from the descriptions the reader's tests use, and the hostile
// shapes of the hostile-file tests at a fuzz input's size.
#include "fbx5_descriptions.h"
#include "hostile_texts.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    namespace hostile = rezida::testing::hostile;
    const rezida::testing::SeedTexts shapes = {
        {"hostile_many_takes", hostile::OlderTakes(5800, 12, 1)},
        {"hostile_take_sibling_channels", hostile::OlderTakes(5800, 1, 20)},
    };
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenesV5(), shapes);
}
