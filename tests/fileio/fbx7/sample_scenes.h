// Small files of the FBX 7 layout, made from descriptions, for the sweeps
// over damaged files and as the seeds of the import fuzz target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "file_description.h"
#include "geometry_scenes.h"

namespace rezida::testing {

// A scene of a few kilobytes that reaches most section readers: scene
// information, documents, takes, a template, property records of several
// kinds (a blob among them), nodes, an attribute, a stack and a layer.
inline FileDescription SmallScene(bool binary) {
    FileDescription fileDesc;
    fileDesc.binary = binary;
    fileDesc.headerExtension = {
        R("SceneInfo", {S("GlobalInfo::SceneInfo"), S("UserData")},
          {R("Type", {S("UserData")}), R("MetaData", {}, {R("Title", {S("small")})})})};
    fileDesc.records = SceneRecords(
        {ObjectType("Model", 2,
                    {R("PropertyTemplate", {S("FbxNode")},
                       {Properties70({P("Visibility", "Visibility", "", "A", {D(1)})})})}),
         ObjectType("NodeAttribute", 1), ObjectType("AnimationStack", 1),
         ObjectType("AnimationLayer", 1)},
        {Object("Model", 10, "Model::Parent", "Null",
                {Properties70({P("Lcl Translation", "Lcl Translation", "", "A", {D(1), D(2), D(3)}),
                               P("Note", "enum", "", "U", {I(1), S("a~b")}),
                               P("Data", "Blob", "", "", {I(3)})})}),
         Object("Model", 11, "Model::Child", "LimbNode", {R("Shading", {'Y'})}),
         Object("NodeAttribute", 20, "NodeAttribute::Child", "LimbNode",
                {R("Properties", {}, {R("Size", {D(2)})})}),
         Object("AnimationStack", 30, "AnimStack::Take", ""),
         Block("AnimationLayer", {L(31), S("AnimLayer::Base"), S("")})},
        {Connection("OO", {L(10), L(0)}), Connection("OO", {L(11), L(10)}),
         Connection("OO", {L(20), L(11)}), Connection("OO", {L(31), L(30)})},
        {R("Documents", {},
           {R("Count", {I(1)}),
            R("Document", {L(100), S("Small"), S("Scene")}, {R("RootNode", {L(0)})})}),
         R("Takes", {}, {R("Current", {S("Take")}), Block("Take", {S("Take")})})});
    // The blob's bytes in the block of its record.
    testing::Rec& blob = fileDesc.records[3].children[0].children[0].children[2];
    blob.children.push_back(R("BinaryData", {Raw{"xyz"}}));
    blob.block = true;
    return fileDesc;
}

// Files for the fuzz target to start from, each under 4 KiB, with a name:
// the small scene in every form, files that reach the references, embedded
// media and unknown object types, and a skinned mesh.
inline std::vector<std::pair<std::string, FileDescription>> SampleScenes() {
    std::vector<std::pair<std::string, FileDescription>> samples;
    samples.emplace_back("small_7400_binary", SmallScene(true));
    samples.emplace_back("small_7400_ascii", SmallScene(false));
    FileDescription wide = SmallScene(true);
    wide.version = 7500;
    samples.emplace_back("small_7500_binary", wide);

    FileDescription linked;
    linked.records = SceneRecords(
        {ObjectType("Model", 2), ObjectType("Geometry", 1), ObjectType("Material", 1),
         ObjectType("Gadget", 1)},
        {Object("Model", 10, "Model::Base", "Null",
                {Properties70({P("Files", "KString", "", "U", {S("a.png|b.png")})})}),
         Object("Model", 11, "Model::Copy", "Null", {}, {S("ReferenceTo"), S("Ref")}),
         Object("Geometry", 40, "Geometry::Odd", "Foo"),
         Object("Material", 20, "Material::Paint", "Lambert"),
         Object("Gadget", 50, "Gadget::Thing", "Kind")},
        {Connection("OO", {L(10), L(0)}), Connection("OO", {L(11), L(10)}),
         Connection("OO", {L(20), L(10)}), Connection("OP", {L(20), L(10), S("Files")}),
         Connection("PP", {L(10), S("Files"), L(11), S("Lcl Translation")}),
         Connection("EP", {L(10), S("Files")})},
        {R("References", {},
           {R("Reference", {S("Ref"), S("Internal")}, {R("Object", {L(10), S("Model::Base")})}),
            R("Reference", {S("Far"), S("External")},
              {R("Object", {S("Model::Far")}), R("DocumentPath", {S("Lib")})}),
            R("FilePathUrl", {S("lib.fbx")}, {R("DocumentPath", {S("Lib")})})}),
         R("Embedding", {},
           {R("File", {},
              {R("Filename", {S("b.png")}),
               R("Content", {I(4)}, {R("BinaryData", {Raw{"\x89PNG"}})}),
               R("Consumers", {}, {R("Consumer", {L(10), S("Files"), I(1)})})})})});
    for (const bool binary : {true, false}) {
        linked.binary = binary;
        samples.emplace_back(binary ? "linked_7400_binary" : "linked_7400_ascii", linked);
    }
    samples.emplace_back("skinned_quads_7400_binary", SkinnedQuadScene(true));
    samples.emplace_back("skinned_quads_7400_ascii", SkinnedQuadScene(false));
    return samples;
}

}  // namespace rezida::testing
