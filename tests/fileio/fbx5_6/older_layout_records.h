// Files of the FBX 6 layout described as record trees: object types,
// objects with "Properties60" blocks, and the sections that follow
// "Objects" (connections, takes, document-level settings); and FBX 5 files
// of the older layout, whose models are top-level records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "file_description.h"

namespace rezida::testing::older {

inline Rec Prop(const char* name, const char* type, const char* flags,
                std::vector<Value> values = {}) {
    std::vector<Value> all = {S(name), S(type), S(flags)};
    all.insert(all.end(), values.begin(), values.end());
    return R("Property", std::move(all));
}
inline Rec Props60(std::vector<Rec> records) {
    Rec block = R("Properties60", {}, std::move(records));
    block.block = true;
    return block;
}
inline Rec Obj(const char* type, const char* fullName, const char* subtype,
               std::vector<Rec> children = {}) {
    Rec record = R(type, {S(fullName), S(subtype)}, std::move(children));
    record.block = true;
    return record;
}
inline Rec Type(const char* name) { return R("ObjectType", {S(name)}, {R("Count", {I(1)})}); }
inline Rec Connect(std::vector<Value> values) { return R("Connect", std::move(values)); }
inline Rec Section(const char* name, std::vector<Rec> children) {
    Rec block = R(name, {}, std::move(children));
    block.block = true;
    return block;
}

// "Definitions" with the types, "Objects", then the records after them.
inline FileDescription OlderFile(std::vector<Rec> types, std::vector<Rec> objects,
                                 std::vector<Rec> after = {}, std::vector<Rec> before = {}) {
    FileDescription file;
    file.version = 6100;
    std::vector<Rec> definitions = {R("Version", {I(100)})};
    definitions.insert(definitions.end(), types.begin(), types.end());
    file.records = std::move(before);
    file.records.push_back(R("Definitions", {}, std::move(definitions)));
    file.records.push_back(Section("Objects", std::move(objects)));
    for (Rec& record : after) file.records.push_back(std::move(record));
    return file;
}

// An FBX 5 file of the older layout: version 5.8.0 without "Definitions",
// its models and settings as top-level records.
inline FileDescription Fbx5Older(std::vector<Rec> records) {
    FileDescription file;
    file.version = 5800;
    file.records = std::move(records);
    return file;
}
// A top-level "Model" record of the older layout, named "Model::<name>".
inline Rec OldModel(const std::string& name, std::vector<Rec> fields = {}) {
    Rec record = R("Model", {"Model::" + name}, std::move(fields));
    record.block = true;
    return record;
}

}  // namespace rezida::testing::older
