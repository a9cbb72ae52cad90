// Shared pieces of the FBX 7 reader tests: every library's classes bound, a
// manager and a scratch folder per test, files written with the project's
// own codec from one description (in ASCII and in binary), and imports of a
// file into a scene through the importer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bind_libraries.h"
#include "file_description.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/import/import_events.h"
#include "fileio/import/importer.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/result.h"
#include "object/messages/event_emitter.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "support/scratch_folder.h"
#include "support/test_data.h"

namespace rezida::testing {

inline std::string DataPath(const std::string& relative) {
    return TestDataPath(relative);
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

// Hears the announcements of referenced files: "name|type|parent path|file".
class ReferencedFiles final : public FbxEventHandler {
public:
    explicit ReferencedFiles(std::vector<std::string>* seen) : seen_(seen) {}
    int TypeId() const override { return FbxEventReferencedDocument::StaticTypeId(); }
    void Handle(const FbxEventRecord& event) override {
        const auto& referenced = static_cast<const FbxEventReferencedDocument&>(event);
        seen_->push_back(std::string(referenced.documentName.Text()) + "|" +
                         referenced.objectType.Text() + "|" + referenced.parentPath.Text() + "|" +
                         referenced.filePath.Text());
    }

private:
    std::vector<std::string>* seen_;
};

// ---------------------------------------------------------------------------
// The fixture.

// The links of a chain of `count` models (child, parent; -1 the root),
// in an order that costs a walk up the chain's depth at every link unless
// the cycle check is bounded: the first half top-down, the second half
// bottom-up, then the seam between them, then two links that would close a
// cycle (the top under the leaf, the seam's lower end under the leaf).
inline std::vector<std::pair<int, int>> DeepChainLinks(int count) {
    const int half = count / 2;
    std::vector<std::pair<int, int>> links = {{0, -1}};
    for (int i = 1; i < half; ++i) links.emplace_back(i, i - 1);
    for (int i = count - 1; i > half; --i) links.emplace_back(i, i - 1);
    links.emplace_back(half, half - 1);
    links.emplace_back(0, count - 1);
    links.emplace_back(half, count - 1);
    return links;
}

// The number of nodes met going down from the root while each has one
// child named "N<index>", index counting from 0.
inline int ChainDepth(const FbxNode* root) {
    int depth = 0;
    for (const FbxNode* node = root; node->DirectChildCount() == 1; ++depth) {
        node = node->ChildAt(0);
        // Compared in two parts: GCC 12 at -O3 takes `"N" + std::to_string(depth)`
        // for an overlapping copy (-Wrestrict) that cannot happen.
        const char* name = node->NameText();
        if (name[0] != 'N' || std::to_string(depth) != name + 1) break;
    }
    return depth;
}

// The shapes of `shapes` expansions of `bytesEach` that a file of the
// path's size may make, as the codec's default limits allow.
inline int ShapesWithinAllowance(const std::string& path, int shapes, std::uint64_t bytesEach) {
    const FbxCodecLimits limits;
    const std::uint64_t allowed =
        static_cast<std::uint64_t>(limits.expansion_floor_bytes) +
        static_cast<std::uint64_t>(limits.expansion_bytes_per_file_byte) *
            static_cast<std::uint64_t>(std::filesystem::file_size(path));
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(shapes),
                                                    allowed / bytesEach));
}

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
    std::string Write(const std::string& name, const FileDescription& fileDesc) {
        const std::string path = folder / name;
        std::string message;
        EXPECT_TRUE(WriteFbx(path, fileDesc, &message)) << message;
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
    void ForBothForms(const std::string& name, FileDescription fileDesc, Check&& check) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ascii");
            fileDesc.binary = binary;
            const std::string path = Write(name + (binary ? "_binary.fbx" : "_ascii.fbx"), fileDesc);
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
