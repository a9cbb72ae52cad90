// The fixture of the shading tests: the node test classes, with the shading
// library's own classes over their stand-ins.
#pragma once

#include "nodes/node_test_support.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

class ShadingTest : public NodeTest {
protected:
    // In place of the scene fixture's set-up, which would bind the stand-ins
    // last.
    void SetUp() override {
        BindNodeTestClasses();
        FbxShadingClasses::Bind();
        manager = FbxObjectManager::MakeManager();
        ASSERT_NE(manager, nullptr);
    }
};

}  // namespace rezida::testing
