// The fixture of the shading tests: the node test classes with the shading
// library's classes bound as well.
#pragma once

#include "nodes/node_test_support.h"
#include "shading/shading_classes.h"

namespace rezida::testing {

class ShadingTest : public NodeTest {
protected:
    void SetUp() override {
        FbxShadingClasses::Bind();
        NodeTest::SetUp();
    }
};

}  // namespace rezida::testing
