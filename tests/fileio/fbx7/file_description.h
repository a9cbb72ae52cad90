// Files described as trees of records and written with the project's own
// codec, in ASCII or binary: the FBX 7 reader's tests and its fuzz seeds are
// made from such descriptions.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fileio/codec/file_codec.h"
#include "fileio/codec/file_header_record.h"
#include "foundation/containers/result.h"

namespace rezida::testing {

// ---------------------------------------------------------------------------
// A file as a tree of records.

struct Raw {
    std::string bytes;
};
using Value = std::variant<std::int32_t, std::int64_t, double, float, std::string, char, Raw,
                           std::vector<double>, std::vector<std::int32_t>,
                           std::vector<std::int64_t>, std::vector<float>,
                           std::vector<std::uint8_t>>;

struct Rec {
    std::string name;
    std::vector<Value> values;
    std::vector<Rec> children;
    // Written with a block even without children.
    bool block = false;
};

inline Rec R(std::string name, std::vector<Value> values = {}, std::vector<Rec> children = {}) {
    Rec record{std::move(name), std::move(values), std::move(children), false};
    record.block = !record.children.empty();
    return record;
}
// A record with an empty block.
inline Rec Block(std::string name, std::vector<Value> values = {}) {
    Rec record{std::move(name), std::move(values), {}, true};
    return record;
}

inline Value S(const char* text) { return std::string(text); }
inline Value I(std::int32_t value) { return value; }
inline Value L(std::int64_t value) { return value; }
inline Value D(double value) { return value; }

// A "P" record: name, type, secondary type, flag letters, then the values.
inline Rec P(const char* name, const char* type, const char* secondary, const char* flags,
             std::vector<Value> values = {}) {
    std::vector<Value> all = {S(name), S(type), S(secondary), S(flags)};
    all.insert(all.end(), values.begin(), values.end());
    return R("P", std::move(all));
}
inline Rec Properties70(std::vector<Rec> records) {
    Rec block = R("Properties70", {}, std::move(records));
    block.block = true;
    return block;
}
// An object record: id, prefixed name ("Model::Arm"), subtype, then extra
// values (a reference or a document), and its block.
inline Rec Object(const char* type, std::int64_t id, const std::string& prefixedName,
                  const char* subtype, std::vector<Rec> children = {},
                  std::vector<Value> extra = {}) {
    std::vector<Value> values = {L(id), prefixedName, S(subtype)};
    values.insert(values.end(), extra.begin(), extra.end());
    Rec record = R(type, std::move(values), std::move(children));
    record.block = true;
    return record;
}
inline Rec ObjectType(const char* type, int count, std::vector<Rec> templates = {}) {
    std::vector<Rec> children = {R("Count", {I(count)})};
    children.insert(children.end(), templates.begin(), templates.end());
    return R("ObjectType", {S(type)}, std::move(children));
}
inline Rec Connection(const char* kind, std::vector<Value> values) {
    values.insert(values.begin(), S(kind));
    return R("C", std::move(values));
}

// The usual sections of a scene file: "Definitions" with the object types
// (and their templates), "Objects" and "Connections", after any other
// top-level records.
inline std::vector<Rec> SceneRecords(std::vector<Rec> types, std::vector<Rec> objects,
                                     std::vector<Rec> connections = {},
                                     std::vector<Rec> others = {}) {
    std::vector<Rec> definitions = {R("Version", {I(100)})};
    definitions.insert(definitions.end(), types.begin(), types.end());
    std::vector<Rec> records = std::move(others);
    records.push_back(R("Definitions", {}, std::move(definitions)));
    Rec objectBlock = R("Objects", {}, std::move(objects));
    objectBlock.block = true;
    records.push_back(std::move(objectBlock));
    Rec connectionBlock = R("Connections", {}, std::move(connections));
    connectionBlock.block = true;
    records.push_back(std::move(connectionBlock));
    return records;
}

struct FileDescription {
    int version = 7400;
    bool binary = true;
    // Records inside "FBXHeaderExtension", after the standard ones.
    std::vector<Rec> headerExtension;
    std::vector<Rec> records;
    // Locks section 0 (binary files) when not empty.
    std::string password;
    // Binary arrays of 1 KiB and more go out zlib-compressed.
    bool compressArrays = false;
};

inline void WriteValue(FbxFileCodec& codec, const Value& value) {
    std::visit(
        [&codec](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) {
                codec.WriteIntValue(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                codec.WriteInt64Value(v);
            } else if constexpr (std::is_same_v<T, double>) {
                codec.WriteDoubleValue(v);
            } else if constexpr (std::is_same_v<T, float>) {
                codec.WriteFloatValue(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                codec.WriteStringValue(v.c_str());
            } else if constexpr (std::is_same_v<T, char>) {
                codec.WriteCharValue(v);
            } else if constexpr (std::is_same_v<T, Raw>) {
                codec.WriteRawValue(v.bytes.data(), static_cast<int>(v.bytes.size()));
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                codec.WriteDoubleArray(static_cast<int>(v.size()), v.data());
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                codec.WriteIntArray(static_cast<int>(v.size()), v.data());
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                codec.WriteInt64Array(static_cast<int>(v.size()), v.data());
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                codec.WriteFloatArray(static_cast<int>(v.size()), v.data());
            } else {
                codec.WriteByteArray(static_cast<int>(v.size()), v.data());
            }
        },
        value);
}

inline void WriteRecord(FbxFileCodec& codec, const Rec& record) {
    codec.BeginWriteField(record.name.c_str());
    for (const Value& value : record.values) WriteValue(codec, value);
    if (record.block || !record.children.empty()) {
        codec.BeginWriteBlock();
        for (const Rec& child : record.children) WriteRecord(codec, child);
        codec.EndWriteBlock();
    }
    codec.EndWriteField();
}

// Writes the file; false (with the codec's message in `message`) on failure.
inline bool WriteFbx(const std::string& path, const FileDescription& fileDesc, std::string* message = nullptr) {
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    codec.SetCompressArrays(fileDesc.compressArrays);
    FbxFileHeaderRecord header;
    header.fbx_version = fileDesc.version;
    bool ok = codec.CreateFileForWrite(path.c_str(), nullptr, fileDesc.version, fileDesc.binary, false) &&
              codec.BeginWrite();
    if (ok) {
        codec.BeginHeaderExtension();
        codec.WriteHeaderExtensionFields(&header);
        for (const Rec& record : fileDesc.headerExtension) WriteRecord(codec, record);
        codec.EndHeaderExtension();
        ok = codec.BeginBody();
    }
    if (ok && !fileDesc.password.empty()) ok = codec.WritePasswordRecord(fileDesc.password.c_str());
    if (ok) {
        for (const Rec& record : fileDesc.records) WriteRecord(codec, record);
    }
    ok = codec.Close() && ok;
    if (!ok && message != nullptr) *message = status.Message();
    return ok;
}

}  // namespace rezida::testing
