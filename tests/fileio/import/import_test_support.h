// The fixture of the import pipeline tests: a manager made after the scene
// library, this library and the three FBX readers have bound their classes
// and hooks, as the exported layer does for the whole program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fbx7/reader_v7.h"
#include "fileio/fileio_classes.h"
#include "object/objects/object_manager.h"
#include "scene/scene_classes.h"
#include "support/test_data.h"

namespace rezida::testing {

inline std::string DataPath(const std::string& relative) {
    return TestDataPath(relative);
}

inline void BindImportClasses() {
    FbxSceneClasses::Bind();
    FbxFileioClasses::Bind();
    FbxReaderV5::Bind();
    FbxReaderV6::Bind();
    FbxReaderV7::Bind();
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindImportClasses();
        manager_ = FbxObjectManager::MakeManager();
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        if (manager_ != nullptr) manager_->Dispose();
    }

    FbxObjectManager* manager_ = nullptr;
};

}  // namespace rezida::testing
