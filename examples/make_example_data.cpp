// Writes the example's model and animation with the project's own writer:
//   rezida_example_data <folder>
// gives <folder>/crate.fbx, a cube skinned to two bones with a CGFX
// material whose diffuse and normal textures are bound, and
// <folder>/crate_walk.fbx, one take of one second that moves the lower bone.
// The files in examples/data were made this way (ASCII FBX 7.4).
#include <cstdio>
#include <string>

#include "model_files.h"

namespace t = rezida::testing;

namespace {

constexpr std::int64_t kSecond = 46186158000;
constexpr std::int64_t kCrate = 10, kGeometry = 100, kMaterial = 200, kSkin = 300;
constexpr std::int64_t kHip = 20, kTop = 21;

void AddBones(t::ModelSpec& model) {
    model.AddNode(kHip, "Hip", "LimbNode", 0, {t::LclTranslation(0.5, 0.5, 0)});
    model.AddNode(kTop, "Top", "LimbNode", kHip, {t::LclTranslation(0, 0, 1)});
}

t::ModelSpec Crate() {
    std::vector<double> normals, uvs;
    for (int i = 0; i < 8; ++i) {
        normals.insert(normals.end(), {(i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5});
        uvs.insert(uvs.end(), {double(i & 1), double((i >> 1) & 1)});
    }
    t::ModelSpec model;
    model.AddNode(kCrate, "Crate", "Mesh", 0);
    model.AddMesh(kGeometry, kCrate, t::CubePoints(), t::PolygonIndices(t::CubeFaces()),
                  {t::NormalElement("ByVertice", normals), t::UVElement("ByVertice", uvs),
                   t::OneMaterialElement()});
    model.AddMaterial(kMaterial, "CrateWood", kCrate,
                      {{"Maya|DiffuseTexture", "C:/art/crate/wood_diffuse.png"},
                       {"Maya|NormalTexture", "C:/art/crate/wood_normal.png"}});
    AddBones(model);
    const std::vector<double> hip = t::Translation(0.5, 0.5, 0), top = t::Translation(0.5, 0.5, 1);
    model.AddSkin(kSkin, kGeometry,
                  {{kHip, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 0.5, 0.5, 0.5, 0.5}, hip},
                   {kTop, {4, 5, 6, 7}, {0.5, 0.5, 0.5, 0.5}, top}});
    return model;
}

t::ModelSpec Walk() {
    t::ModelSpec animation;
    AddBones(animation);
    animation.AddTranslationCurves(500, kHip, {0, kSecond / 2, kSecond},
                                   {{0.5f, 1.5f, 2.5f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.25f, 0.0f}});
    animation.AddTakes({"Walk"}, kSecond);
    return animation;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& [name, model] : {std::pair{"crate.fbx", Crate()}, std::pair{"crate_walk.fbx", Walk()}}) {
        std::string message;
        if (!t::WriteFbx(folder + "/" + name, model.File(false), &message)) {
            std::fprintf(stderr, "cannot write %s: %s\n", name, message.c_str());
            return 1;
        }
    }
    return 0;
}
