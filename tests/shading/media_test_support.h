// The fixture of the texture, video and light tests: the scene test classes
// with the shading library's classes bound again last (the camera among
// them), and an object manager for each test.
#pragma once

#include <gtest/gtest.h>

#include "object/objects/object_manager.h"
#include "scene_test_support.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindSceneTestClasses();
        FbxShadingClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    FbxObjectManager* manager = nullptr;
};

}  // namespace rezida::testing
