// Files shaped as an attacker would shape them against the mesh
// triangulation and the material lookup of a load: each loads through the
// exported functions quickly, with the result its content calls for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "api/model.h"
#include "model_files.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

namespace t = rezida::testing;

constexpr std::int64_t kNode = 10, kMesh = 100, kMaterial = 200, kExtra = 10000;

// One star polygon of n corners with a normal and a UV per polygon vertex,
// every corner its own control point; a plain CGFX material.
t::ModelSpec StarModel(int n) {
    std::vector<double> points, normals, uvs;
    std::vector<int> corners;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * std::numbers::pi * i / n;
        const double radius = i % 2 == 0 ? 1.0 : 0.6;
        points.insert(points.end(), {radius * std::cos(angle), radius * std::sin(angle), 0.0});
        normals.insert(normals.end(), {0.0, 0.0, 1.0});
        uvs.insert(uvs.end(), {0.5 * std::cos(angle), 0.5 * std::sin(angle)});
        corners.push_back(i);
    }
    t::ModelSpec model;
    model.AddNode(kNode, "Star", "Mesh", 0);
    model.AddMesh(kMesh, kNode, points, t::PolygonIndices({corners}),
                  {t::NormalElement("ByPolygonVertex", normals),
                   t::UVElement("ByPolygonVertex", uvs), t::OneMaterialElement()});
    model.AddMaterial(kMaterial, "Plain", kNode);
    return model;
}

// A triangle whose material is connected to `count` CGFX implementations
// besides its own.
t::ModelSpec ManyImplementations(int count) {
    t::ModelSpec model;
    model.AddNode(kNode, "Tri", "Mesh", 0);
    model.AddMesh(kMesh, kNode, {0, 0, 0, 1, 0, 0, 0, 1, 0}, t::PolygonIndices({{0, 1, 2}}),
                  {t::NormalElement("ByVertice", {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                   t::UVElement("ByVertice", {0, 0, 1, 0, 0, 1}), t::OneMaterialElement()});
    model.AddMaterial(kMaterial, "Crowded", kNode);
    for (int i = 0; i < count; ++i) {
        const std::int64_t id = kExtra + i;
        model.objects.push_back(t::Object(
            "Implementation", id, "Implementation::Extra" + std::to_string(i), "",
            {t::R("Version", {t::I(100)}),
             t::Properties70({t::P("ShaderLanguage", "KString", "", "", {t::S("CGFX")}),
                              t::P("RenderAPI", "KString", "", "", {t::S("OpenGL")})})}));
        model.Connect(kMaterial, id);
    }
    return model;
}

TEST(HostileFilesTest, LargeShapesLoadAsTheirOrdinaryContent) {
    struct Case {
        const char* what;
        t::ModelSpec model;
        std::int32_t code;
        int indices;  // of the one mesh record, when the load succeeds
    };
    const int corners = 10000;
    const Case cases[] = {
        {"one polygon of 10,000 corners", StarModel(corners), 0, 3 * (corners - 2)},
        // The implementation connected last is the one used; it has no root
        // binding table.
        {"a material with 1,500 implementations", ManyImplementations(1500),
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
