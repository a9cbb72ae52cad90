// Real FBX 5 files through the exported functions: the 5.8 scene's one
// take loads into an animation slot with its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model_files.h"
#include "rezida.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

class ModelFilesV5Test : public ::testing::Test {
protected:
    // A copy of the data file in the scratch folder, so that the media it
    // embeds land beside the copy.
    std::string Copy(const char* name) {
        const std::string path = folder / name;
        std::filesystem::copy_file(t::TestDataPath(std::string("ok/") + name), path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    t::ScratchFolder folder;
};

TEST_F(ModelFilesV5Test, AnFbx5TakeLoadsWithItsFrames) {
    // A model of the animated node's name, without meshes.
    t::ModelSpec model;
    model.AddNode(10, "Box01", "Null", 0);
    const std::string path = folder / "model.fbx";
    std::string message;
    ASSERT_TRUE(t::WriteFbx(path, model.File(), &message)) << message;
    RezidaModel* handle = nullptr;
    ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), 0);
    for (const char* name :
         {"legacy_scene_lights_camera_5800_ascii.fbx", "legacy_scene_lights_camera_5800_binary.fbx"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(rezidaLoadAnimation(handle, 2, Copy(name).c_str()), 0);
        // The take spans 36948926400 ticks: 48 frames at 60 a second.
        EXPECT_EQ(rezidaGetAnimationStartFrame(handle, 2), 0.0f);
        EXPECT_EQ(rezidaGetAnimationEndFrame(handle, 2), 48.0f);
    }
    rezidaFinalize(handle);
}

// What a caller gets from the real FBX 5 models: materials are checked
// before meshes, and FBX 5 materials have no CGFX implementation, so a
// model with materials is refused with -118; the 5.0 cube has none, so its
// mesh is refused for its node's material count before its normals.
TEST_F(ModelFilesV5Test, RealFbx5ModelsAreRefusedByTheirMaterials) {
    const struct {
        const char* name;
        int status;
    } cases[] = {
        {"legacy_cube_normals_5000_binary.fbx", REZIDA_MATERIAL_COUNT_NOT_ONE},
        {"legacy_scene_lights_camera_5800_ascii.fbx", REZIDA_NO_CGFX_IMPLEMENTATION},
        {"legacy_scene_lights_camera_5800_binary.fbx", REZIDA_NO_CGFX_IMPLEMENTATION},
        {"legacy_textured_cube_embedded_5800_binary.fbx", REZIDA_NO_CGFX_IMPLEMENTATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RezidaModel* handle = nullptr;
        EXPECT_EQ(rezidaInitialize(Copy(c.name).c_str(), &handle), c.status);
        EXPECT_EQ(handle, nullptr);
    }
}

}  // namespace
}  // namespace rezida
