// Files shaped as an attacker would shape them against the mesh
// triangulation and the material lookup of a load: each loads through the
// exported functions quickly, with the result its content calls for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostile_models.h"
#include "rezida.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

TEST(HostileFilesTest, LargeShapesLoadAsTheirOrdinaryContent) {
    struct Case {
        const char* what;
        t::ModelSpec model;
        std::int32_t code;
        int indices;  // of the one mesh record, when the load succeeds
    };
    const int corners = 10000;
    const Case cases[] = {
        {"one polygon of 10,000 corners", t::StarModel(corners), 0, 3 * (corners - 2)},
        // The implementation connected last is the one used; it has no root
        // binding table.
        {"a material with 1,500 implementations", t::ManyImplementations(1500),
         REZIDA_NO_ROOT_BINDING_TABLE, 0},
    };
    t::ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / "hostile.fbx";
        std::string message;
        ASSERT_TRUE(t::WriteFbx(path, c.model.File(), &message)) << message;
        RezidaModel* handle = nullptr;
        ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), c.code) << c.what;
        if (c.code != 0) continue;
        ASSERT_EQ(rezidaGetMeshCount(handle), 1) << c.what;
        RezidaMesh mesh{};
        EXPECT_EQ(rezidaGetMesh(handle, 0, &mesh), 0) << c.what;
        EXPECT_EQ(mesh.indices.count, c.indices) << c.what;
        rezidaFinalize(handle);
    }
}

}  // namespace
}  // namespace rezida
