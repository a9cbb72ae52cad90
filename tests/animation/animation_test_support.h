// The fixture of the animation tests: the classes of the scene and
// animation libraries bound, and an object manager for each test.
#pragma once

#include <gtest/gtest.h>

#include "animation/animation_classes.h"
#include "object/object_manager.h"
#include "scene/scene_classes.h"

namespace rezida::testing {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxSceneClasses::Bind();
        FbxAnimationClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        if (manager != nullptr) manager->Dispose();
    }

    FbxObjectManager* manager = nullptr;
};

}  // namespace rezida::testing
