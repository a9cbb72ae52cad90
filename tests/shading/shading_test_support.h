// The fixture of the shading tests: the node test classes, with the shading
// library's classes bound again last, so that the camera slot the scene tests
// leave empty holds the real camera and scenes get their producer cameras.
#pragma once

#include "nodes/node_test_support.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

class ShadingTest : public NodeTest {
protected:
    // In place of the scene fixture's set-up, which would leave the camera
    // slot empty.
    void SetUp() override {
        BindNodeTestClasses();
        FbxShadingClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
};

}  // namespace rezida::testing
