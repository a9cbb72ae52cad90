// Shared pieces of the FBX 7 reader tests: every library's classes bound, a
// manager and a scratch folder per test, files written with the project's
// own codec from one description (in ASCII and in binary), and imports of a
// file into a scene through the importer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "animation/animation_classes.h"
#include "fileio/fbx5_6/reader_v5.h"
#include "fileio/fbx5_6/reader_v6.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/file_codec.h"
#include "fileio/fileio_classes.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "foundation/result.h"
#include "geometry/geometry_classes.h"
#include "object/object_manager.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_classes.h"
#include "shading/shading_classes.h"
#include "support/scratch_folder.h"

namespace rezida::testing {

inline std::string DataPath(const std::string& relative) {
    return std::string(REZIDA_TEST_DATA) + "/" + relative;
}

inline void BindAllClasses() {
    FbxSceneClasses::Bind();
    FbxShadingClasses::Bind();
    FbxGeometryClasses::Bind();
    FbxFileioClasses::Bind();
    FbxAnimationClasses::Bind();
    FbxReaderV5::Bind();
    FbxReaderV6::Bind();
    FbxReaderV7::Bind();
}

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

struct FileSpec {
    int version = 7400;
    bool binary = true;
    // Records inside "FBXHeaderExtension", after the standard ones.
    std::vector<Rec> headerExtension;
    std::vector<Rec> records;
    // Locks section 0 (binary files) when not empty.
    std::string password;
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
inline bool WriteFbx(const std::string& path, const FileSpec& spec, std::string* message = nullptr) {
    FbxResult status;
    FbxFileCodec codec(&status);
    codec.SetFbx7Mode(true);
    FbxFileHeaderRecord header;
    header.fbx_version = spec.version;
    bool ok = codec.CreateFileForWrite(path.c_str(), nullptr, spec.version, spec.binary, false) &&
              codec.BeginWrite();
    if (ok) {
        codec.BeginHeaderExtension();
        codec.WriteHeaderExtensionFields(&header);
        for (const Rec& record : spec.headerExtension) WriteRecord(codec, record);
        codec.EndHeaderExtension();
        ok = codec.BeginBody();
    }
    if (ok && !spec.password.empty()) ok = codec.WritePasswordRecord(spec.password.c_str());
    if (ok) {
        for (const Rec& record : spec.records) WriteRecord(codec, record);
    }
    ok = codec.Close() && ok;
    if (!ok && message != nullptr) *message = status.Message();
    return ok;
}

// ---------------------------------------------------------------------------
// Looking at scenes.

// The node names below a node: "Root(A(B),C)".
inline std::string Tree(const FbxNode* node) {
    std::string text = node->NameText();
    if (node->ChildCount() == 0) return text;
    text += "(";
    for (int i = 0; i < node->ChildCount(); ++i) {
        if (i > 0) text += ",";
        text += Tree(node->ChildAt(i));
    }
    return text + ")";
}

// The first member of the scene with that name; null when none has it.
inline FbxObject* SourceNamed(const FbxScene& scene, const char* name) {
    const FbxPropertyRef root = scene.RootProperty();
    for (int i = 0; i < root.CountSourceObjects(); ++i) {
        FbxObject* object = root.SourceObjectAt(i);
        if (std::string(object->NameText()) == name) return object;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The fixture.

class Fbx7Test : public ::testing::Test {
protected:
    void SetUp() override {
        BindAllClasses();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(folder.Ready());
    }
    void TearDown() override {
        if (importer != nullptr) importer->Dispose();
        importer = nullptr;
        if (manager != nullptr) manager->Dispose();
    }

    // Writes the description under `name` in the scratch folder.
    std::string Write(const std::string& name, const FileSpec& spec) {
        const std::string path = folder / name;
        std::string message;
        EXPECT_TRUE(WriteFbx(path, spec, &message)) << message;
        return path;
    }

    // Opens the file with a new importer (the previous one goes), ready for
    // Import; false with the importer's status otherwise.
    bool Open(const std::string& path) {
        if (importer != nullptr) importer->Dispose();
        importer = FbxImporter::Create(manager, "");
        if (importer == nullptr) return false;
        return importer->Initialize(path.c_str(), -1, nullptr);
    }

    // The file read into a new scene; null when opening or reading fails.
    FbxScene* Import(const std::string& path) {
        if (!Open(path)) return nullptr;
        FbxScene* scene = FbxScene::Create(manager, "originalScene");
        if (scene == nullptr) return nullptr;
        if (!importer->Import(scene)) {
            scene->Dispose();
            return nullptr;
        }
        return scene;
    }

    // The description written in both forms, each read into a new scene.
    // `check` sees every scene (and the form, for its messages).
    template <typename Check>
    void ForBothForms(const std::string& name, FileSpec spec, Check&& check) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            spec.binary = binary;
            const std::string path = Write(name + (binary ? "_binary.fbx" : "_ascii.fbx"), spec);
            FbxScene* scene = Import(path);
            ASSERT_NE(scene, nullptr) << StatusText();
            check(*scene);
        }
    }

    std::string StatusText() const {
        return importer != nullptr ? importer->Status().Message() : std::string("no importer");
    }
    FbxIOSettings* Settings() const {
        return importer != nullptr ? importer->AttachedSettings() : nullptr;
    }

    FbxObjectManager* manager = nullptr;
    FbxImporter* importer = nullptr;
    ScratchFolder folder;
};

}  // namespace rezida::testing
