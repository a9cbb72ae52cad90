// Model files as the exported layer takes them, described for the project's
// own writer: mesh nodes whose geometry has normals (with their w) and UVs,
// materials drawn by a CGFX implementation whose root binding table binds
// file textures, skins, and animation files of one take whose curves move
// nodes. Tests, the benchmark and the example's data are made from these.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fileio/fbx7/file_description.h"
#include "fileio/fbx7/geometry_scenes.h"

namespace rezida::testing {

// The pieces of a scene file; Definitions are counted from the objects.
struct ModelSpec {
    std::vector<Rec> objects;
    std::vector<Rec> connections;
    std::vector<Rec> others;

    FileDescription File(bool binary = true) const {
        std::map<std::string, int> counts;
        for (const Rec& object : objects) ++counts[object.name];
        std::vector<Rec> types;
        for (const auto& [type, count] : counts) types.push_back(ObjectType(type.c_str(), count));
        FileDescription fileDesc;
        fileDesc.binary = binary;
        fileDesc.records = SceneRecords(std::move(types), objects, connections, others);
        return fileDesc;
    }
    void Connect(std::int64_t source, std::int64_t destination) {
        connections.push_back(Connection("OO", {L(source), L(destination)}));
    }
    void ConnectToProperty(std::int64_t source, std::int64_t destination, const char* property) {
        connections.push_back(Connection("OP", {L(source), L(destination), S(property)}));
    }

    // A node under `parent` (0: the root) with its transform properties.
    void AddNode(std::int64_t id, const std::string& name, const char* subtype,
                 std::int64_t parent, std::vector<Rec> properties = {}) {
        objects.push_back(Object("Model", id, "Model::" + name, subtype,
                                 {R("Version", {I(232)}), Properties70(std::move(properties))}));
        Connect(id, parent);
    }

    // A mesh geometry on `node`; every element goes into layer 0.
    void AddMesh(std::int64_t id, std::int64_t node, std::vector<double> points,
                 std::vector<std::int32_t> polygons, std::vector<Rec> elements) {
        std::vector<Rec> fields = {R("GeometryVersion", {I(124)}), R("Vertices", {std::move(points)}),
                                   R("PolygonVertexIndex", {std::move(polygons)})};
        std::vector<std::pair<const char*, int>> members;
        for (const Rec& element : elements) members.emplace_back(element.name.c_str(), 0);
        Rec layer = Layer(0, members);
        fields.insert(fields.end(), elements.begin(), elements.end());
        fields.push_back(std::move(layer));
        objects.push_back(Object("Geometry", id, "Geometry::" + std::to_string(id), "Mesh",
                                 std::move(fields)));
        Connect(id, node);
    }

    // A Phong material on `node` with the five texture slots of the "Maya"
    // compound. Unless `language` is null it has an implementation of that
    // language whose root table ("root", or a name no table has) binds the
    // slots given textures; each texture's file name is `file`.
    void AddMaterial(std::int64_t id, const std::string& name, std::int64_t node,
                     const std::vector<std::pair<const char*, const char*>>& textures = {},
                     const char* language = "CGFX", bool rootTable = true) {
        std::vector<Rec> properties = {P("Maya", "Compound", "", "")};
        for (const char* slot : kTextureSlotNames) {
            properties.push_back(P(slot, "Vector", "", "A", {D(0), D(0), D(0)}));
        }
        objects.push_back(Object("Material", id, "Material::" + name, "",
                                 {R("Version", {I(102)}), R("ShadingModel", {S("phong")}),
                                  R("MultiLayer", {I(0)}), Properties70(std::move(properties))}));
        Connect(id, node);
        std::int64_t next = id + 1;
        for (const auto& [slot, file] : textures) {
            objects.push_back(Object("Texture", next, "Texture::" + name + std::to_string(next), "",
                                     {R("Type", {S("TextureVideoClip")}), R("Version", {I(202)}),
                                      R("FileName", {S(file)}), R("RelativeFilename", {S(file)})}));
            ConnectToProperty(next++, id, slot);
        }
        if (language == nullptr) return;
        const std::int64_t implementation = next++;
        objects.push_back(Object(
            "Implementation", implementation, "Implementation::" + name + "_Implementation", "",
            {R("Version", {I(100)}),
             Properties70({P("ShaderLanguage", "KString", "", "", {S(language)}),
                           P("RenderAPI", "KString", "", "", {S("GL")}),
                           P("RootBindingName", "KString", "", "",
                             {S(rootTable ? "root" : "elsewhere")})})}));
        Connect(id, implementation);
        std::vector<Rec> entries = {R("Version", {I(100)}),
                                    Properties70({P("TargetName", "KString", "", "", {S("root")}),
                                                  P("TargetType", "KString", "", "", {S("shader")})})};
        for (const auto& texture : textures) {
            entries.push_back(R("Entry", {S(texture.first), S("FbxPropertyEntry"),
                                          S("sampler"), S("FbxSemanticEntry")}));
        }
        objects.push_back(Object("BindingTable", next, "BindingTable::root " + name, "",
                                 std::move(entries)));
        Connect(next, implementation);
    }

    // A skin on the geometry with one normalizing cluster per bone: the
    // control points it moves and their weights, and the bone's bind matrix.
    struct Bone {
        std::int64_t node;
        std::vector<std::int32_t> indexes;
        std::vector<double> weights;
        std::vector<double> bind;
        const char* mode = nullptr;
    };
    void AddSkin(std::int64_t id, std::int64_t geometry, const std::vector<Bone>& bones) {
        objects.push_back(Object("Deformer", id, "Deformer::Skin", "Skin",
                                 {R("Version", {I(101)}), R("Link_DeformAcuracy", {D(50)})}));
        Connect(id, geometry);
        std::int64_t next = id + 1;
        for (const Bone& bone : bones) {
            std::vector<Rec> fields = {R("Version", {I(100)}), R("UserData", {S(""), S("")}),
                                       R("Indexes", {bone.indexes}), R("Weights", {bone.weights}),
                                       Matrix("Transform", Translation(0, 0, 0)),
                                       Matrix("TransformLink", bone.bind)};
            if (bone.mode != nullptr) fields.insert(fields.begin() + 1, R("Mode", {S(bone.mode)}));
            objects.push_back(Object("Deformer", next, "SubDeformer::Cluster" + std::to_string(next),
                                     "Cluster", std::move(fields)));
            Connect(next, id);
            Connect(bone.node, next);
            ++next;
        }
    }

    // The "Takes" section: takes of the given names, each from 0 to `stop`.
    void AddTakes(const std::vector<std::string>& names, std::int64_t stop) {
        std::vector<Rec> takes = {R("Current", {S(names.empty() ? "" : names[0].c_str())})};
        for (const std::string& name : names) {
            takes.push_back(R("Take", {name},
                              {R("LocalTime", {L(0), L(stop)}), R("ReferenceTime", {L(0), L(stop)})}));
        }
        others.push_back(R("Takes", {}, std::move(takes)));
    }

    // An animation stack (id) with one layer (id + 1) that moves the node's
    // "Lcl Translation" linearly between keys: for each axis, the values at
    // the times.
    void AddTranslationCurves(std::int64_t id, std::int64_t node, const std::vector<std::int64_t>& times,
                              const std::vector<std::vector<float>>& axes) {
        objects.push_back(Object("AnimationStack", id, "AnimStack::Take 001", "",
                                 {Properties70({P("LocalStop", "KTime", "Time", "", {L(times.back())})})}));
        objects.push_back(Block("AnimationLayer", {L(id + 1), S("AnimLayer::BaseLayer"), S("")}));
        Connect(id + 1, id);
        const std::int64_t curveNode = id + 2;
        objects.push_back(Object("AnimationCurveNode", curveNode, "AnimCurveNode::T", "",
                                 {Properties70({P("d|X", "Number", "", "A", {D(0)}),
                                                P("d|Y", "Number", "", "A", {D(0)}),
                                                P("d|Z", "Number", "", "A", {D(0)})})}));
        Connect(curveNode, id + 1);
        ConnectToProperty(curveNode, node, "Lcl Translation");
        const char* channels[] = {"d|X", "d|Y", "d|Z"};
        for (int axis = 0; axis < 3; ++axis) {
            const std::int64_t curve = curveNode + 1 + axis;
            const std::int32_t linear = 0x4;
            objects.push_back(Object(
                "AnimationCurve", curve, "AnimCurve::", "",
                {R("Default", {D(0)}), R("KeyVer", {I(4008)}), R("KeyTime", {times}),
                 R("KeyValueFloat", {axes[axis]}), R("KeyAttrFlags", {std::vector<std::int32_t>{linear}}),
                 R("KeyAttrDataFloat", {std::vector<float>{0, 0, 0, 0}}),
                 R("KeyAttrRefCount", {std::vector<std::int32_t>{static_cast<std::int32_t>(times.size())}})}));
            ConnectToProperty(curve, curveNode, channels[axis]);
        }
    }

    static constexpr const char* kTextureSlotNames[] = {
        "Maya|DiffuseTexture", "Maya|NormalTexture", "Maya|SpecularTexture",
        "Maya|FalloffTexture", "Maya|ReflectionMapTexture"};
};

inline Rec LclTranslation(double x, double y, double z) {
    return P("Lcl Translation", "Lcl Translation", "", "A", {D(x), D(y), D(z)});
}
inline Rec LclRotation(double x, double y, double z) {
    return P("Lcl Rotation", "Lcl Rotation", "", "A", {D(x), D(y), D(z)});
}

// The unit cube: eight corners (bit 0 is x, bit 1 y, bit 2 z) and six
// outward quads.
inline std::vector<double> CubePoints() {
    std::vector<double> points;
    for (int i = 0; i < 8; ++i) points.insert(points.end(), {double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    return points;
}
inline std::vector<std::vector<int>> CubeFaces() {
    return {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}
// Polygons in the file's form: the last corner of each stored as -(i + 1).
inline std::vector<std::int32_t> PolygonIndices(const std::vector<std::vector<int>>& polygons) {
    std::vector<std::int32_t> indices;
    for (const auto& polygon : polygons) {
        for (size_t k = 0; k < polygon.size(); ++k) {
            indices.push_back(k + 1 == polygon.size() ? -polygon[k] - 1 : polygon[k]);
        }
    }
    return indices;
}

// A normal element: xyz values, with a w of 1.0 for each unless `withW` is false.
inline Rec NormalElement(const char* mapping, std::vector<double> xyz, bool withW = true,
                         const char* reference = "Direct") {
    std::vector<Rec> data = {R("Normals", {xyz})};
    if (withW) data.push_back(R("NormalsW", {std::vector<double>(xyz.size() / 3, 1.0)}));
    return LayerElement("LayerElementNormal", 102, mapping, reference, std::move(data));
}
inline Rec UVElement(const char* mapping, std::vector<double> uv) {
    return LayerElement("LayerElementUV", 101, mapping, "Direct", {R("UV", {std::move(uv)})}, "UVMap");
}
inline Rec OneMaterialElement() {
    return LayerElement("LayerElementMaterial", 101, "AllSame", "IndexToDirect",
                        {R("Materials", {std::vector<std::int32_t>{0}})});
}

}  // namespace rezida::testing
