// Files of both FBX 5 layouts described as trees of records and written
// with the project's own codec (version 5800, ASCII or binary): the older
// layout's top-level models and settings, and the newer layout's
// "Definitions", "Objects", "Connections" and "Version5". The seeds of the
// FBX 5 fuzz target are made from them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "file_description.h"

namespace rezida::testing {

namespace fbx5 {

inline Rec Block5(const char* name, std::vector<Value> values, std::vector<Rec> children) {
    Rec record = R(name, std::move(values), std::move(children));
    record.block = true;
    return record;
}

// A channel with a default value and two linear keys, one second apart.
inline Rec KeyedChannel(const char* name, double value) {
    const std::int64_t second = 46186158000;
    return Block5("Channel", {S(name)},
                  {R("Default", {D(value)}), R("KeyVer", {I(4005)}), R("KeyCount", {I(2)}),
                   R("Key", {L(0), D(value), Value('L'), L(second), D(value + 1), Value('L')})});
}

// Keys on the translation only: keys of every part would take the binary
// forms past the 4 KiB the fuzzer's inputs may have.
inline Rec Transform(double base) {
    return Block5("Channel", {S("Transform")},
                  {Block5("Channel", {S("T")},
                          {KeyedChannel("X", base), KeyedChannel("Y", base + 1),
                           KeyedChannel("Z", base + 2)})});
}

// The model's own fields: a quad with normals and a material (a mesh has no
// "Type" field: a "Type" of "Mesh" would leave the node without attribute);
// in the older layout also the material's assignment, as exporters of that
// layout write it, and a child.
inline std::vector<Rec> CubeFields(bool older) {
    std::vector<Rec> fields = {
        R("Version", {I(194)}),
        R("Vertices", {D(0), D(0), D(0), D(1), D(0), D(0), D(1), D(1), D(0), D(0), D(1), D(0)}),
        R("PolygonVertexIndex", {I(0), I(1), I(2), I(-4)}),
        R("Normals", {D(0), D(0), D(1), D(0), D(0), D(1), D(0), D(0), D(1), D(0), D(0), D(1)}),
        Block5("Material", {S("Material::Red")}, {R("Diffuse", {D(1), D(0), D(0)})}),
        R("TextureId", {I(0)}),
    };
    if (older) {
        fields.push_back(R("MaterialAssignation", {S("AllSame")}));
        fields.push_back(R("Materials", {I(0)}));
        fields.push_back(R("Children", {S("Model::Arm")}));
    }
    return fields;
}

inline std::vector<Rec> Settings5() {
    return {
        Block5("AmbientRenderSettings", {}, {R("AmbientLightColor", {D(0.1), D(0.1), D(0.1), D(0)})}),
        Block5("FogOptions", {}, {R("FogStart", {D(10)}), R("FogEnd", {D(100)})}),
        Block5("ShadowPlanes", {}, {R("Count", {I(1)})}),
        Block5("RendererSetting", {}, {R("DefaultCamera", {S("Model::Producer Top")})}),
        Block5("Settings", {},
               {R("FrameRate", {S("30")}),
                Block5("TimeMarker", {S("Marker::Start")}, {R("Time", {L(0)})})}),
    };
}

inline Rec Takes5() {
    return Block5("Takes", {},
                  {R("Current", {S("Take 001")}),
                   Block5("Take", {S("Take 001")},
                          {R("LocalTime", {L(0), L(46186158000)}),
                           Block5("Model", {S("Model::Cube")}, {Transform(0)}),
                           Block5("Model", {S("Model::Arm")},
                                  {KeyedChannel("Visibility", 1)})})});
}

inline Rec Persistence5() {
    return Block5("SceneGenericPersistence", {},
                  {Block5("Pose", {S("Pose::Bind")},
                          {R("Type", {S("BindPose")}), R("NbPoseNodes", {I(1)}),
                           Block5("PoseNode", {}, {R("Node", {S("Model::Cube")})})}),
                   Block5("SceneInfo", {S("SceneInfo::GlobalInfo"), S("UserData")},
                          {R("Type", {S("UserData")}),
                           Block5("MetaData", {}, {R("Title", {S("Seed")})})})});
}

}  // namespace fbx5

inline std::vector<std::pair<std::string, FileDescription>> SampleScenesV5() {
    using namespace fbx5;
    FileDescription older;
    older.version = 5800;
    older.records = {fbx5::Block5("Model", {S("Model::Cube")}, CubeFields(true)),
                     fbx5::Block5("Model", {S("Model::Arm")}, {R("Version", {I(194)})})};
    for (const Rec& section : Settings5()) older.records.push_back(section);
    older.records.push_back(Takes5());
    older.records.push_back(Persistence5());

    FileDescription newer;
    newer.version = 5800;
    newer.records = {
        Block5("Definitions", {},
               {R("Version", {I(100)}), Block5("ObjectType", {S("Model")}, {R("Count", {I(2)})}),
                Block5("ObjectType", {S("Material")}, {R("Count", {I(1)})})}),
        Block5("Objects", {},
               {Block5("Model", {S("Model::Cube"), S("Mesh")}, CubeFields(false)),
                Block5("Model", {S("Model::Arm"), S("Limb")}, {R("Version", {I(194)})}),
                Block5("Material", {S("Material::Red"), S("")}, {R("Version", {I(100)})})}),
        Block5("Connections", {},
               {R("Connect", {S("OO"), S("Model::Cube"), S("Model::Scene")}),
                R("Connect", {S("OO"), S("Model::Arm"), S("Model::Cube")}),
                R("Connect", {S("OO"), S("Material::Red"), S("Model::Cube")})}),
        Block5("Version5", {}, Settings5()),
        Takes5(),
        Persistence5(),
    };

    std::vector<std::pair<std::string, FileDescription>> samples;
    for (const bool binary : {true, false}) {
        const char* form = binary ? "binary" : "ascii";
        older.binary = binary;
        newer.binary = binary;
        samples.emplace_back(std::string("older_5800_") + form, older);
        samples.emplace_back(std::string("newer_5800_") + form, newer);
    }
    return samples;
}

}  // namespace rezida::testing
