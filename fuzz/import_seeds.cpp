// Writes the seed inputs of the import fuzz target into a folder: small scene
// files of the FBX 7 layout, binary and ASCII, made by the codec's own writer
// from the descriptions the reader's tests use, and the hostile shapes of the
// hostile-file tests at a fuzz input's size.
#include "hostile_texts.h"
#include "sample_scenes.h"
#include "seed_files.h"

int main(int argc, char** argv) {
    namespace hostile = rezida::testing::hostile;
    const rezida::testing::SeedTexts shapes = {
        {"hostile_nurbs_huge_order", hostile::Nurbs(200000000)},
        {"hostile_thumbnail_template_size", hostile::Thumbnails(8192)},
        {"hostile_empty_shapes", hostile::EmptyShapes(40, 16)},
        {"hostile_curve_keys_out_of_order", hostile::CurveKeys(40, true)},
        {"hostile_many_takes", hostile::Fbx7Takes(30)},
        {"hostile_definition_types", hostile::DefinitionTypes(40)},
        {"hostile_descending_names", hostile::FieldNames(100, true)},
        {"hostile_deep_chain", hostile::ModelChain(40, true)},
        {"hostile_pose_nodes", hostile::PoseNodes(20)},
        {"hostile_media_one_name", hostile::MediaOfOneName(8)},
        {"hostile_characters", hostile::Characters(2)},
        {"hostile_material_many_models", hostile::MaterialOnManyModels(30)},
        {"hostile_curve_node_cycle", hostile::CurveNodeCycle()},
        {"hostile_mesh_corner_outside", hostile::GridMesh(4, true)},
    };
    return rezida::testing::WriteSeedFiles(argc, argv, rezida::testing::SampleScenes(), shapes);
}
