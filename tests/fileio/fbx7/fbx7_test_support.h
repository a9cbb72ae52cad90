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

#include "fileio/fbx7/reader_v7.h"
#include "fileio/file_codec.h"
#include "fileio/import_events.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "foundation/result.h"
#include "object/event_emitter.h"
#include "object/object_manager.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "bind_libraries.h"
#include "file_description.h"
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
