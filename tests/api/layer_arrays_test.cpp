// Normal and UV arrays that hold fewer values than a mesh's corners ask for,
// in small hand-written ASCII files loaded through rezidaInitialize: a value
// past the end of a direct array reads as zero, so a missing normal (w 0.0)
// refuses the model and a missing UV is (0, 0); an index past the end of an
// index array reads 0, the first value.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rezida.h"
#include "support/scratch_folder.h"

namespace rezida {
namespace {

// One triangle, corners (0,0,0), (1,0,0), (0,1,0), with one material drawn
// by CGFX; NORMALS and UVS stand for the mesh's normal and UV elements.
constexpr char kTriangle[] = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
Definitions:  {
	Version: 100
	ObjectType: "Model" {
		Count: 1
	}
	ObjectType: "Geometry" {
		Count: 1
	}
	ObjectType: "Material" {
		Count: 1
	}
	ObjectType: "Implementation" {
		Count: 1
	}
	ObjectType: "BindingTable" {
		Count: 1
	}
}
Objects:  {
	Model: 10, "Model::Tri", "Mesh" {
		Version: 232
	}
	Geometry: 100, "Geometry::Tri", "Mesh" {
		GeometryVersion: 124
		Vertices: *9 {
			a: 0,0,0,1,0,0,0,1,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
NORMALS
UVS
		LayerElementMaterial: 0 {
			Version: 101
			Name: ""
			MappingInformationType: "AllSame"
			ReferenceInformationType: "IndexToDirect"
			Materials: *1 {
				a: 0
			}
		}
		Layer: 0 {
			Version: 100
			LayerElement:  {
				Type: "LayerElementNormal"
				TypedIndex: 0
			}
			LayerElement:  {
				Type: "LayerElementUV"
				TypedIndex: 0
			}
			LayerElement:  {
				Type: "LayerElementMaterial"
				TypedIndex: 0
			}
		}
	}
	Material: 200, "Material::Plain", "" {
		Version: 102
		ShadingModel: "phong"
		MultiLayer: 0
	}
	Implementation: 201, "Implementation::Plain_Implementation", "" {
		Version: 100
		Properties70:  {
			P: "ShaderLanguage", "KString", "", "", "CGFX"
			P: "RenderAPI", "KString", "", "", "GL"
			P: "RootBindingName", "KString", "", "", "root"
		}
	}
	BindingTable: 202, "BindingTable::root Plain", "" {
		Version: 100
		Properties70:  {
			P: "TargetName", "KString", "", "", "root"
			P: "TargetType", "KString", "", "", "shader"
		}
	}
}
Connections:  {
	C: "OO",10,0
	C: "OO",100,10
	C: "OO",200,10
	C: "OO",200,201
	C: "OO",202,201
}
)";

// Normals (0,0,1) and (0,1,0) with their w of 1.0: `mapping` and
// `reference` as the file names them, `index` the "NormalsIndex" field.
std::string Normals(const char* mapping, const char* reference, const std::string& index = "") {
    return std::string("\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 102\n\t\t\tName: \"\"\n"
                       "\t\t\tMappingInformationType: \"") +
           mapping + "\"\n\t\t\tReferenceInformationType: \"" + reference +
           "\"\n\t\t\tNormals: *6 {\n\t\t\t\ta: 0,0,1,0,1,0\n\t\t\t}\n"
           "\t\t\tNormalsW: *2 {\n\t\t\t\ta: 1,1\n\t\t\t}\n" +
           index + "\t\t}";
}

// UVs (0.5, 0.5) and (0.25, 0.75) by polygon vertex.
std::string UVs(const char* reference, const std::string& index = "") {
    return std::string("\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"UVMap\"\n"
                       "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                       "\t\t\tReferenceInformationType: \"") +
           reference + "\"\n\t\t\tUV: *4 {\n\t\t\t\ta: 0.5,0.5,0.25,0.75\n\t\t\t}\n" + index +
           "\t\t}";
}

// An int array field of the element.
std::string IndexField(const char* name, const std::vector<int>& values) {
    std::string text = "\t\t\t" + std::string(name) + ": *" + std::to_string(values.size()) +
                       " {\n\t\t\t\ta: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i > 0 ? "," : "") + std::to_string(values[i]);
    }
    return text + "\n\t\t\t}\n";
}

// Three normals and UVs in full, for the cases that shorten only the other.
const std::string kFullNormals =
    "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 102\n\t\t\tName: \"\"\n"
    "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
    "\t\t\tReferenceInformationType: \"Direct\"\n"
    "\t\t\tNormals: *9 {\n\t\t\t\ta: 0,0,1,0,0,1,0,0,1\n\t\t\t}\n"
    "\t\t\tNormalsW: *3 {\n\t\t\t\ta: 1,1,1\n\t\t\t}\n\t\t}";
const std::string kFullUVs =
    "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"UVMap\"\n"
    "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
    "\t\t\tReferenceInformationType: \"Direct\"\n"
    "\t\t\tUV: *6 {\n\t\t\t\ta: 0,0,1,0,0,1\n\t\t\t}\n\t\t}";

std::string Triangle(const std::string& normals, const std::string& uvs) {
    std::string text = kTriangle;
    text.replace(text.find("NORMALS"), 7, normals);
    text.replace(text.find("UVS"), 3, uvs);
    return text;
}

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

TEST(LayerArraysTest, ShortArraysReadZeroValuesOrTheFirstIndex) {
    const testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Ready());
    const Vec3 up{0, 0, 1};
    const Vec3 side{0, 1, 0};
    const Vec2 first{0.5f, 0.5f};
    const Vec2 second{0.25f, 0.75f};
    const struct {
        const char* name;
        std::string file;
        std::int32_t code;
        std::array<Vec3, 3> normals;  // of the corners, when the model loads
        std::array<Vec2, 3> uvs;
    } cases[] = {
        // Two direct normals for three corners: the third is (0, 0, 0, 0).
        {"short direct normals by polygon vertex",
         Triangle(Normals("ByPolygonVertex", "Direct"), kFullUVs), REZIDA_BAD_NORMAL_W, {}, {}},
        {"short direct normals by control point",
         Triangle(Normals("ByVertice", "Direct"), kFullUVs), REZIDA_BAD_NORMAL_W, {}, {}},
        {"short normals index",
         Triangle(Normals("ByPolygonVertex", "IndexToDirect", IndexField("NormalsIndex", {1, 1})),
                  kFullUVs),
         REZIDA_OK,
         {side, side, up},
         {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}}},
        {"empty normals index",
         Triangle(Normals("ByPolygonVertex", "IndexToDirect", IndexField("NormalsIndex", {})),
                  kFullUVs),
         REZIDA_OK,
         {up, up, up},
         {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}}},
        {"normals index missing",
         Triangle(Normals("ByPolygonVertex", "IndexToDirect"), kFullUVs),
         REZIDA_OK,
         {up, up, up},
         {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}}},
        {"short direct UVs", Triangle(kFullNormals, UVs("Direct")), REZIDA_OK,
         {up, up, up}, {first, second, Vec2{0, 0}}},
        {"short UV index",
         Triangle(kFullNormals, UVs("IndexToDirect", IndexField("UVIndex", {1}))), REZIDA_OK,
         {up, up, up}, {second, first, first}},
        {"empty UV index", Triangle(kFullNormals, UVs("IndexToDirect", IndexField("UVIndex", {}))),
         REZIDA_OK, {up, up, up}, {first, first, first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.WriteFile("triangle.fbx", c.file);
        RezidaModel* handle = nullptr;
        ASSERT_EQ(rezidaInitialize(path.c_str(), &handle), c.code);
        if (c.code != REZIDA_OK) {
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        RezidaMesh mesh{};
        ASSERT_EQ(rezidaGetMeshCount(handle), 1);
        ASSERT_EQ(rezidaGetMesh(handle, 0, &mesh), 0);
        ASSERT_EQ(mesh.indices.count, 3);
        const auto* vertices = static_cast<const RezidaVertex*>(mesh.vertices.data);
        const auto* indices = static_cast<const std::int32_t*>(mesh.indices.data);
        for (int corner = 0; corner < 3; ++corner) {
            const RezidaVertex& vertex = vertices[indices[corner]];
            EXPECT_EQ((Vec3{vertex.normal[0], vertex.normal[1], vertex.normal[2]}),
                      c.normals[corner])
                << "corner " << corner;
            EXPECT_EQ((Vec2{vertex.uv[0], vertex.uv[1]}), c.uvs[corner]) << "corner " << corner;
        }
        rezidaFinalize(handle);
    }
}

}  // namespace
}  // namespace rezida
