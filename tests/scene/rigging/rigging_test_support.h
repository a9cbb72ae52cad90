// Shared pieces of the rigging tests: a scene holding a character, and the
// back-references nodes keep to it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "nodes/node_test_support.h"
#include "scene/documents/scene.h"
#include "scene/rigging/character.h"

namespace rezida::testing {

// A node's back-references to one object, as (kind, index, sub-index).
using CharacterRefs = std::vector<std::vector<int>>;

inline CharacterRefs CharacterRefsOf(const FbxNode* node, const FbxObject* owner) {
    CharacterRefs refs;
    for (int i = 0; i < node->CharacterRefCount(); ++i) {
        FbxNodeCharacterRef ref;
        EXPECT_TRUE(node->CharacterRefAt(i, ref));
        if (ref.object == owner) refs.push_back({ref.kind, ref.index, ref.subIndex});
    }
    return refs;
}

// A scene with a character "rig".
class RigTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        character = MakeCharacter("rig");
        ASSERT_NE(character, nullptr);
    }

    FbxCharacter* MakeCharacter(const char* name) {
        return scene->CharacterAt<FbxCharacter>(scene->CreateCharacter(name));
    }

    FbxScene* scene = nullptr;
    FbxCharacter* character = nullptr;
};

}  // namespace rezida::testing
