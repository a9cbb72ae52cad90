// Small FBX 7 files with geometry, made from descriptions: a skinned mesh of
// two quadrilaterals with normals, UVs and a material, and the pieces the
// mesh and deformer tests build their own files from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "file_description.h"
#include "foundation/math/vector.h"

namespace rezida::testing {

// Vectors as plain lists, for comparisons.
inline std::vector<double> Xyzw(const FbxVec4& v) { return {v[0], v[1], v[2], v[3]}; }
inline std::vector<double> Uv(const FbxVec2& v) { return {v[0], v[1]}; }

// A layer element field: its index, then Version, Name, the mapping and
// reference names and the data records.
inline Rec LayerElement(const char* element, int version, const char* mapping,
                        const char* reference, std::vector<Rec> data, const char* name = "") {
    std::vector<Rec> children = {R("Version", {I(version)}), R("Name", {S(name)}),
                                 R("MappingInformationType", {S(mapping)}),
                                 R("ReferenceInformationType", {S(reference)})};
    children.insert(children.end(), data.begin(), data.end());
    return R(element, {I(0)}, std::move(children));
}

// A "Layer" field placing (type, typed index) pairs in layer n.
inline Rec Layer(int n, std::vector<std::pair<const char*, int>> members) {
    std::vector<Rec> children = {R("Version", {I(100)})};
    for (const auto& [type, typedIndex] : members) {
        children.push_back(
            R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(typedIndex)})}));
    }
    return R("Layer", {I(n)}, std::move(children));
}

// A 4x4 matrix field, row by row.
inline Rec Matrix(const char* name, std::vector<double> values) {
    return R(name, {std::move(values)});
}

inline std::vector<double> Translation(double x, double y, double z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// A file of one mesh node "Quad" (id 10) whose geometry (id 100) has the
// given fields, with further objects, types and connections.
inline FileDescription MeshFile(std::vector<Rec> meshFields, std::vector<Rec> objects = {},
                         std::vector<Rec> types = {}, std::vector<Rec> connections = {},
                         std::vector<Rec> others = {}) {
    objects.insert(objects.begin(),
                   {Object("Model", 10, "Model::Quad", "Mesh"),
                    Object("Geometry", 100, "Geometry::Quad", "Mesh", std::move(meshFields))});
    types.insert(types.begin(), {ObjectType("Model", 1), ObjectType("Geometry", 1)});
    connections.insert(connections.begin(),
                       {Connection("OO", {L(10), L(0)}), Connection("OO", {L(100), L(10)})});
    FileDescription fileDesc;
    fileDesc.records = SceneRecords(std::move(types), std::move(objects), std::move(connections),
                                std::move(others));
    return fileDesc;
}

// Six points in two quadrilaterals, 0-1-2-3 and 1-4-5-2.
inline std::vector<double> QuadPoints() {
    return {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
}
inline std::vector<std::int32_t> QuadPolygons() { return {0, 1, 2, -4, 1, 4, 5, -3}; }

// Two quadrilaterals with per-corner normals (direct, w from version 102),
// per-corner UVs through an index, one material for all; a skin of two
// clusters bound to the bones "Bone0" and "Bone1" (Bone1 below Bone0), a
// bind pose and one take. The material has a CGFX implementation whose root
// binding table binds "Maya|DiffuseTexture", which holds a file texture.
inline FileDescription SkinnedQuadScene(bool binary) {
    std::vector<double> normals;
    for (int i = 0; i < 8; ++i) normals.insert(normals.end(), {0, 0, 1});
    // Bone1's link matrix turns a quarter about z: the bind matrix is the
    // transform times the link, not the other way round.
    const std::vector<double> turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    FileDescription fileDesc = MeshFile(
        {R("GeometryVersion", {I(124)}), R("Vertices", {QuadPoints()}),
         R("PolygonVertexIndex", {QuadPolygons()}),
         LayerElement("LayerElementNormal", 102, "ByPolygonVertex", "Direct",
                      {R("Normals", {normals}), R("NormalsW", {std::vector<double>(8, 1.0)})}),
         LayerElement("LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect",
                      {R("UV", {std::vector<double>{0, 0, 0.5, 0, 0.5, 1, 0, 1, 1, 0, 1, 1}}),
                       R("UVIndex", {std::vector<std::int32_t>{0, 1, 2, 3, 1, 4, 5, 2}})},
                      "UVMap"),
         LayerElement("LayerElementMaterial", 101, "AllSame", "IndexToDirect",
                      {R("Materials", {std::vector<std::int32_t>{0}})}),
         Layer(0, {{"LayerElementNormal", 0}, {"LayerElementMaterial", 0}, {"LayerElementUV", 0}})},
        {Object("Model", 11, "Model::Bone0", "LimbNode"),
         Object("Model", 12, "Model::Bone1", "LimbNode"),
         Object("Material", 20, "Material::Paint", "Phong",
                {Properties70({P("Maya", "Compound", "", ""),
                               P("Maya|DiffuseTexture", "Vector", "", "A", {D(0), D(0), D(0)})})}),
         Object("Texture", 21, "Texture::Wood", "",
                {R("Type", {S("TextureVideoClip")}), R("FileName", {S("C:/art/tex/wood_d.png")}),
                 R("RelativeFilename", {S("tex/wood_d.png")})}),
         Object("Implementation", 22, "Implementation::Paint_Implementation", "",
                {R("Version", {I(100)}),
                 Properties70({P("ShaderLanguage", "KString", "", "", {S("CGFX")}),
                               P("RenderAPI", "KString", "", "", {S("GL")}),
                               P("RootBindingName", "KString", "", "", {S("root")})})}),
         Object("BindingTable", 23, "BindingTable::root", "",
                {R("Version", {I(100)}),
                 Properties70({P("TargetName", "KString", "", "", {S("root")})}),
                 R("Entry", {S("Maya|DiffuseTexture"), S("FbxPropertyEntry"), S("diffuseMap"),
                             S("FbxSemanticEntry")})}),
         Object("Deformer", 30, "Deformer::Skin", "Skin",
                {R("Version", {I(101)}), R("Link_DeformAcuracy", {D(25)}),
                 R("SkinningType", {S("Linear")})}),
         Object("Deformer", 31, "SubDeformer::Bone0", "Cluster",
                {R("Version", {I(100)}), R("UserData", {S(""), S("")}),
                 R("Indexes", {std::vector<std::int32_t>{0, 1, 3}}),
                 R("Weights", {std::vector<double>{1, 0.5, 1}}),
                 Matrix("Transform", Translation(1, 0, 0)),
                 Matrix("TransformLink", Translation(0, 0, 0))}),
         Object("Deformer", 32, "SubDeformer::Bone1", "Cluster",
                {R("Version", {I(100)}), R("Indexes", {std::vector<std::int32_t>{1, 2, 4, 5}}),
                 R("Weights", {std::vector<double>{0.5, 1, 1, 1}}),
                 Matrix("Transform", Translation(1, 0, 0)), Matrix("TransformLink", turned)}),
         Object("Pose", 40, "Pose::BindPose", "BindPose",
                {R("Type", {S("BindPose")}), R("Version", {I(100)}), R("NbPoseNodes", {I(2)}),
                 R("PoseNode", {}, {R("Node", {L(11)}), Matrix("Matrix", Translation(0, 0, 0))}),
                 R("PoseNode", {}, {R("Node", {L(12)}), Matrix("Matrix", turned)})}),
         Object("AnimationStack", 50, "AnimStack::Take 001", ""),
         Block("AnimationLayer", {L(51), S("AnimLayer::BaseLayer"), S("")})},
        {ObjectType("Model", 2), ObjectType("Material", 1), ObjectType("Texture", 1),
         ObjectType("Implementation", 1), ObjectType("BindingTable", 1), ObjectType("Deformer", 3),
         ObjectType("Pose", 1), ObjectType("AnimationStack", 1), ObjectType("AnimationLayer", 1)},
        {Connection("OO", {L(11), L(0)}), Connection("OO", {L(12), L(11)}),
         Connection("OO", {L(20), L(10)}), Connection("OP", {L(21), L(20), S("Maya|DiffuseTexture")}),
         Connection("OO", {L(20), L(22)}), Connection("OO", {L(23), L(22)}),
         Connection("OO", {L(30), L(100)}),
         Connection("OO", {L(31), L(30)}), Connection("OO", {L(32), L(30)}),
         Connection("OO", {L(11), L(31)}), Connection("OO", {L(12), L(32)}),
         Connection("OO", {L(51), L(50)})},
        {R("Takes", {},
           {R("Current", {S("Take 001")}),
            R("Take", {S("Take 001")},
              {R("FileName", {S("Take_001.tak")}), R("LocalTime", {L(0), L(46186158000)}),
               R("ReferenceTime", {L(0), L(46186158000)})})})});
    fileDesc.binary = binary;
    return fileDesc;
}

}  // namespace rezida::testing
