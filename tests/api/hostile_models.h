// Models shaped as an attacker would shape them against the mesh
// triangulation and the material lookup of a load, for the project's own
// writer: the hostile-file tests and the benchmark of hostile cases load
// them through the exported functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "model_files.h"

namespace rezida::testing {

inline constexpr std::int64_t kHostileNode = 10, kHostileMesh = 100, kHostileMaterial = 200,
                              kHostileExtra = 10000;

// One star polygon of n corners with a normal and a UV per polygon vertex,
// every corner its own control point; a plain CGFX material.
inline ModelSpec StarModel(int n) {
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
    ModelSpec model;
    model.AddNode(kHostileNode, "Star", "Mesh", 0);
    model.AddMesh(kHostileMesh, kHostileNode, points, PolygonIndices({corners}),
                  {NormalElement("ByPolygonVertex", normals), UVElement("ByPolygonVertex", uvs),
                   OneMaterialElement()});
    model.AddMaterial(kHostileMaterial, "Plain", kHostileNode);
    return model;
}

// A triangle whose material is connected to `count` CGFX implementations
// besides its own.
inline ModelSpec ManyImplementations(int count) {
    ModelSpec model;
    model.AddNode(kHostileNode, "Tri", "Mesh", 0);
    model.AddMesh(kHostileMesh, kHostileNode, {0, 0, 0, 1, 0, 0, 0, 1, 0},
                  PolygonIndices({{0, 1, 2}}),
                  {NormalElement("ByVertice", {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                   UVElement("ByVertice", {0, 0, 1, 0, 0, 1}), OneMaterialElement()});
    model.AddMaterial(kHostileMaterial, "Crowded", kHostileNode);
    for (int i = 0; i < count; ++i) {
        const std::int64_t id = kHostileExtra + i;
        model.objects.push_back(
            Object("Implementation", id, "Implementation::Extra" + std::to_string(i), "",
                   {R("Version", {I(100)}),
                    Properties70({P("ShaderLanguage", "KString", "", "", {S("CGFX")}),
                                  P("RenderAPI", "KString", "", "", {S("GL")})})}));
        model.Connect(kHostileMaterial, id);
    }
    return model;
}

// Ordinary content to set beside a hostile file: a model whose mesh is a
// grid of `quads` quads in rows of up to a thousand, with a normal and a UV
// per point and a plain CGFX material.
inline ModelSpec GridModel(int quads) {
    const int columns = quads < 1000 ? quads : 1000;
    const int rows = (quads + columns - 1) / columns;
    std::vector<double> points, normals, uvs;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            points.insert(points.end(), {double(x), double(y), 0.0});
            normals.insert(normals.end(), {0.0, 0.0, 1.0});
            uvs.insert(uvs.end(), {double(x) / columns, double(y) / rows});
        }
    }
    std::vector<std::vector<int>> polygons;
    for (int q = 0; q < quads; ++q) {
        const int a = (q / columns) * (columns + 1) + q % columns;
        polygons.push_back({a, a + 1, a + columns + 2, a + columns + 1});
    }
    ModelSpec model;
    model.AddNode(kHostileNode, "Grid", "Mesh", 0);
    model.AddMesh(
        kHostileMesh, kHostileNode, points, PolygonIndices(polygons),
        {NormalElement("ByVertice", normals), UVElement("ByVertice", uvs), OneMaterialElement()});
    model.AddMaterial(kHostileMaterial, "Plain", kHostileNode);
    return model;
}

}  // namespace rezida::testing
