// Importing a mesh of about a million triangles through the FBX 7 reader,
// against the floor of the same run: the codec's walk of the same file,
// every field, value and array read and nothing built. The file is made
// when the program starts, as a modelling program writes such a grid:
// 709 x 709 points, two triangles per cell, its edges, and normals by
// polygon vertex, every array compressed; its arrays decode to 98 MiB.
// The "vs_walk" counter is the import's time as a multiple of the walk's;
// "peak_rss_mib" the process's peak resident memory over the imports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "codec/codec_test_support.h"
#include "codec_walk.h"
#include "fbx7/bind_libraries.h"
#include "fileio/codec/file_codec.h"
#include "fileio/import/importer.h"
#include "foundation/containers/result.h"
#include "geometry/mesh/mesh.h"
#include "object/objects/object_manager.h"
#include "peak_memory.h"
#include "scene/documents/scene.h"
#include "temporary_file.h"

namespace {

using rezida::testing::Bytes;
using rezida::testing::FileBuilder;
using rezida::testing::Node;

constexpr int kSide = 709;

Node Field(FileBuilder& builder, const char* name) { return Node{name, builder.NewProps(), {}}; }

Node ObjectType(FileBuilder& builder, const char* type) {
    Node node = Field(builder, "ObjectType");
    node.props.S(type);
    Node count = Field(builder, "Count");
    count.props.I(1);
    node.children = {count};
    return node;
}

struct GeneratedFile {
    std::string path;

    GeneratedFile() {
        FileBuilder builder(7400, false);
        std::vector<double> points;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                points.insert(points.end(), {x * 0.1412 - 50, y * 0.1412 - 50,
                                             std::sin(x * 0.05) * std::cos(y * 0.03)});
            }
        }
        std::vector<std::int32_t> polygons;
        std::vector<double> normals;
        for (int y = 0; y + 1 < kSide; ++y) {
            for (int x = 0; x + 1 < kSide; ++x) {
                const int a = y * kSide + x;
                polygons.insert(polygons.end(), {a, a + 1, -(a + kSide + 1) - 1});
                polygons.insert(polygons.end(), {a, a + kSide + 1, -(a + kSide) - 1});
                for (int k = 0; k < 6; ++k) {
                    const double angle = (a + k) * 0.001;
                    normals.insert(normals.end(),
                                   {std::sin(angle) * 0.3, std::cos(angle) * 0.3, 0.95});
                }
            }
        }
        std::vector<std::int32_t> edges(polygons.size() / 2);
        for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = static_cast<std::int32_t>(i);

        Node definitions = Field(builder, "Definitions");
        definitions.children = {ObjectType(builder, "Model"), ObjectType(builder, "Geometry")};

        Node geometry = Field(builder, "Geometry");
        geometry.props.L(100).S(std::string("Grid\0\x01Geometry", 14)).S("Mesh");
        Node vertices = Field(builder, "Vertices");
        vertices.props.Array<double>('d', points, true);
        Node indices = Field(builder, "PolygonVertexIndex");
        indices.props.Array<std::int32_t>('i', polygons, true);
        Node edgeField = Field(builder, "Edges");
        edgeField.props.Array<std::int32_t>('i', edges, true);
        Node element = Field(builder, "LayerElementNormal");
        element.props.I(0);
        Node version = Field(builder, "Version");
        version.props.I(101);
        Node mapping = Field(builder, "MappingInformationType");
        mapping.props.S("ByPolygonVertex");
        Node reference = Field(builder, "ReferenceInformationType");
        reference.props.S("Direct");
        Node normalValues = Field(builder, "Normals");
        normalValues.props.Array<double>('d', normals, true);
        element.children = {version, mapping, reference, normalValues};
        Node layer = Field(builder, "Layer");
        layer.props.I(0);
        Node member = Field(builder, "LayerElement");
        Node type = Field(builder, "Type");
        type.props.S("LayerElementNormal");
        Node typedIndex = Field(builder, "TypedIndex");
        typedIndex.props.I(0);
        member.children = {type, typedIndex};
        layer.children = {member};
        geometry.children = {vertices, indices, edgeField, element, layer};

        Node model = Field(builder, "Model");
        model.props.L(10).S(std::string("Grid\0\x01Model", 11)).S("Mesh");
        Node objects = Field(builder, "Objects");
        objects.children = {geometry, model};

        Node connections = Field(builder, "Connections");
        for (const auto& [source, destination] : {std::pair{10, 0}, std::pair{100, 10}}) {
            Node connection = Field(builder, "C");
            connection.props.S("OO").L(source).L(destination);
            connections.children.push_back(connection);
        }
        rezida::testing::Section section;
        section.nodes = {definitions, objects, connections};
        const Node extension = rezida::testing::HeaderExtensionNode(builder, 7400);
        const Bytes file =
            builder.Build(&extension, {section}, true, rezida::testing::SectionIdentity);
        path = rezida::bench::WriteTemporaryFile(file, "rezida-import-bench-");
    }
    ~GeneratedFile() { std::filesystem::remove(path); }
};

const GeneratedFile& File() {
    static const GeneratedFile file;
    return file;
}

std::int64_t Walk(const GeneratedFile& file) {
    const std::int64_t elements = rezida::bench::WalkWholeFile(file.path.c_str(), true);
    if (elements < 0) std::abort();
    return elements;
}

// The triangles of the imported mesh.
int Import(const GeneratedFile& file) {
    rezida::FbxObjectManager* manager = rezida::FbxObjectManager::MakeManager();
    rezida::FbxImporter* importer = rezida::FbxImporter::Create(manager, "");
    rezida::FbxScene* scene = rezida::FbxScene::Create(manager, "scene");
    if (!importer->Initialize(file.path.c_str(), -1, nullptr) || !importer->Import(scene)) {
        std::abort();
    }
    int triangles = 0;
    const rezida::FbxPropertyRef root = scene->RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        if (rezida::FbxMesh* mesh = rezida::FbxCastToMesh(root.SourceObjectAt(i))) {
            triangles += mesh->PolygonCount();
        }
    }
    importer->Dispose();
    manager->Dispose();
    return triangles;
}

void BM_Fbx7Import(benchmark::State& state) {
    rezida::testing::BindAllClasses();
    const GeneratedFile& file = File();
    if (Import(file) != 2 * (kSide - 1) * (kSide - 1)) {
        state.SkipWithError("the import lost triangles");
        return;
    }
    const double walk = rezida::bench::FloorSeconds([&] { benchmark::DoNotOptimize(Walk(file)); });
    double best = 1e30;
    rezida::bench::ResetPeakResident();
    for (auto _ : state) {
        const rezida::bench::Clock::time_point start = rezida::bench::Clock::now();
        benchmark::DoNotOptimize(Import(file));
        best = std::min(best,
                        std::chrono::duration<double>(rezida::bench::Clock::now() - start).count());
    }
    state.counters["walk_ms"] = walk * 1000.0;
    state.counters["import_ms"] = best * 1000.0;
    state.counters["vs_walk"] = best / walk;
    state.counters["peak_rss_mib"] = rezida::bench::PeakResidentMiB();
}
BENCHMARK(BM_Fbx7Import)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
