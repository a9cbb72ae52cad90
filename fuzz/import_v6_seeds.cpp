// Writes the seed inputs of the FBX 6 import fuzz target into a folder: small
// scene files of the FBX 6 layout, binary and ASCII, made by the codec's own
// writer from the descriptions the reader's tests use, and the hostile shapes
// of the hostile-file tests at a fuzz input's size.
#include "fbx6_descriptions.h"
#include "hostile_texts.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    namespace hostile = rezida::testing::hostile;
    const rezida::testing::SeedTexts shapes = {
        {"hostile_many_takes", hostile::OlderTakes(6100, 12, 1)},
        {"hostile_take_sibling_channels", hostile::OlderTakes(6100, 1, 20)},
        {"hostile_deep_chain", hostile::OlderModelChain(30)},
        {"hostile_nurbs_huge_order", hostile::OlderNurbs(200000000)},
    };
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenesV6(), shapes);
}
