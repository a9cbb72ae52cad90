/*
 * Tests a character pose, an object that keeps a private scene with one character and the nodes
 * bound to it. The fixture makes a pose inside an ordinary scene and can bind nodes to the pose
 * character's links, from which the pose answers offset, local and global transforms. Much of the
 * rest is about ownership: what a duplicate or a copy does with the private scene, and in which
 * orders pose, scene and manager may end. The last test turns to the generic node, which shares
 * only the scene with the others.
 */
#include "scene/rigging/character_pose.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "nodes/node_test_support.h"
#include "scene/rigging/character.h"
#include "scene/rigging/generic_node.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::NodeTest;

// Drops the fourth component, so comparisons do not depend on what it holds.
FbxVec3 Xyz(const FbxVec4& v) { return FbxVec3(v.x(), v.y(), v.z()); }

// The scene made here owns the pose, so the pose pointer is dead once the scene destroys the pose
// or is itself destroyed.
class CharacterPoseTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        scene = FbxScene::Create(manager, "scene");
        ASSERT_NE(scene, nullptr);
        pose = scene->CharacterPoseAt<FbxCharacterPose>(scene->CreateCharacterPose("pose"));
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(pose->PoseScene(), nullptr);
    }

    // A node of the pose scene bound to link `id` of the pose character,
    // with its own translation.
    FbxNode* BindPoseNode(int id, const char* name, const FbxVec3& translation) {
        FbxNode* node = MakeNode(name, pose->PoseScene());
        // Directly under the root, the node's global translation equals its local one, which the
        // transform test relies on.
        EXPECT_TRUE(pose->PoseRootNode()->AppendChild(node));
        (void)node->Property(FbxNodeProperty::kLclTranslation).SetVec3(translation);
        FbxCharacterLinkRecord record;
        record.node = node;
        record.templateName = name;
        // The offsets differ from the translations the tests give the nodes, so a transform read
        // from the wrong source would be noticed. The scale offset stays at its default of one.
        record.offsetT = FbxVec4(1, 2, 3, 1);
        record.offsetR = FbxVec4(0, 0, 90, 1);
        EXPECT_TRUE(pose->PoseCharacterOf()->SetCharacterLink(id, record));
        return node;
    }

    FbxScene* scene = nullptr;
    FbxCharacterPose* pose = nullptr;
};

TEST_F(CharacterPoseTest, APoseHasAPrivateSceneWithItsCharacter) {
    FbxScene* poseScene = pose->PoseScene();
    EXPECT_STREQ(poseScene->NameText(), "");
    EXPECT_EQ(poseScene->OwningDocument(), nullptr);
    EXPECT_EQ(scene->RootProperty().HasSourceObject(poseScene), false);
    EXPECT_NE(pose->PoseRootNode(), nullptr);
    EXPECT_EQ(pose->PoseRootNode(), poseScene->RootNode());
    ASSERT_EQ(poseScene->CharacterCount(), 1);
    EXPECT_EQ(pose->PoseCharacterOf(), poseScene->CharacterAt(0));
    EXPECT_STREQ(pose->PoseCharacterOf()->NameText(), "PoseCharacter");
    // The pose's character belongs to the private scene and must not turn up among the characters
    // of the scene that holds the pose.
    EXPECT_EQ(scene->CharacterCount(), 0);
    EXPECT_STREQ(pose->PrefixedName().Text(), "Pose::pose");
    EXPECT_STREQ(pose->SubTypeName(), "CharacterPose");
    EXPECT_EQ(FbxCharacterPose::FromObject(pose), pose);
    EXPECT_EQ(FbxCharacterPose::FromObject(scene), nullptr);
    EXPECT_EQ(FbxCharacterPose::FromObject(nullptr), nullptr);

    // Recreating empties the pose scene.
    FbxNode* extra = MakeNode("extra", poseScene);
    ASSERT_NE(extra, nullptr);
    // The count includes the extra node, so one fewer after recreating means that it has gone
    // while the scene still has its root.
    const int nodes = poseScene->NodeCount();
    EXPECT_EQ(pose->RecreatePoseCharacter(), 0);
    EXPECT_EQ(poseScene->CharacterCount(), 1);
    EXPECT_EQ(poseScene->NodeCount(), nodes - 1);
    EXPECT_STREQ(pose->PoseCharacterOf()->NameText(), "PoseCharacter");
}

TEST_F(CharacterPoseTest, TransformsComeFromTheLinksAndTheirNodes) {
    BindPoseNode(14, "LeftHand", FbxVec3(4, 5, 6));
    FbxAffine4 offset;
    ASSERT_TRUE(pose->OffsetTransformOf(14, offset));
    FbxAffine4 expected;
    expected.Compose(FbxVec4(1, 2, 3, 1), FbxVec4(0, 0, 90, 1), FbxVec4(1, 1, 1, 1));
    // A tolerance is needed because a rotation of 90 degrees does not come out exact in floating
    // point; zero means equal within it.
    EXPECT_EQ(offset.Compare(expected, 1e-12), 0);

    FbxVec4 t;
    FbxVec4 r;
    FbxVec4 s;
    ASSERT_TRUE(pose->LocalTRSOf(14, t, r, s));
    EXPECT_EQ(Xyz(t), FbxVec3(4, 5, 6));
    EXPECT_EQ(Xyz(s), FbxVec3(1, 1, 1));
    FbxAffine4 global;
    ASSERT_TRUE(pose->GlobalTransformOf(14, global));
    // The link's offset of 1, 2, 3 does not enter the global transform, which comes from the node
    // alone.
    EXPECT_EQ(Xyz(global.Translation()), FbxVec3(4, 5, 6));

    // An empty link, an id out of range, a link with a name but no node.
    EXPECT_FALSE(pose->OffsetTransformOf(15, offset));
    EXPECT_FALSE(pose->OffsetTransformOf(201, offset));
    FbxCharacterLinkRecord named;
    named.templateName = "Head";
    ASSERT_TRUE(pose->PoseCharacterOf()->SetCharacterLink(20, named));
    // The offset is kept in the link record, so a name is enough to make it readable, whereas the
    // local and global transforms need a node to ask.
    EXPECT_TRUE(pose->OffsetTransformOf(20, offset));
    EXPECT_FALSE(pose->LocalTRSOf(20, t, r, s));
    EXPECT_FALSE(pose->GlobalTransformOf(20, global));
}

TEST_F(CharacterPoseTest, ADuplicateHasItsOwnSceneAndACopyDropsIt) {
    BindPoseNode(0, "Hips", FbxVec3(0, 90, 0));
    auto* copy = dynamic_cast<FbxCharacterPose*>(
        pose->Duplicate(FbxObject::kCloneCopy, scene, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->NameText(), "pose");
    EXPECT_EQ(scene->CharacterPoseCount(), 2);
    ASSERT_NE(copy->PoseScene(), nullptr);
    EXPECT_NE(copy->PoseScene(), pose->PoseScene());
    FbxCharacter* character = copy->PoseCharacterOf();
    ASSERT_NE(character, nullptr);
    EXPECT_NE(character, pose->PoseCharacterOf());
    EXPECT_STREQ(character->NameText(), "PoseCharacter");
    FbxCharacterLinkRecord record;
    ASSERT_TRUE(character->GetCharacterLink(0, &record));
    EXPECT_STREQ(record.templateName.Text(), "Hips");
    // The copied link names the copy of its node.
    ASSERT_NE(record.node, nullptr);
    // If the link still named the original's node, the copy would depend on a scene that goes away
    // with the other pose.
    EXPECT_EQ(record.node->OwningScene(), copy->PoseScene());
    FbxAffine4 offset;
    EXPECT_TRUE(copy->OffsetTransformOf(0, offset));

    // A copy between two poses leaves the target without a scene.
    copy->CopyFromPeer(*pose);
    EXPECT_EQ(copy->PoseScene(), nullptr);
    EXPECT_EQ(copy->PoseRootNode(), nullptr);
    EXPECT_EQ(copy->PoseCharacterOf(), nullptr);
    EXPECT_FALSE(copy->OffsetTransformOf(0, offset));
    EXPECT_EQ(copy->RecreatePoseCharacter(), -1);
    // Copying itself changes nothing.
    pose->CopyFromPeer(*pose);
    EXPECT_NE(pose->PoseScene(), nullptr);

    // A reference clone is the object base's and so has no scene.
    FbxObject* reference = pose->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(FbxCharacterPose::FromObject(reference)->PoseScene(), nullptr);
}

TEST_F(CharacterPoseTest, DestroyingAPoseDestroysItsScene) {
    // Both counts already include the fixture's pose and its scene, but not the node bound below.
    const int documents = manager->CountDocuments();
    const int objects = manager->CountObjects();
    BindPoseNode(0, "Hips", FbxVec3(0, 0, 0));
    scene->DestroyCharacterPose(0);
    EXPECT_EQ(scene->CharacterPoseCount(), 0);
    EXPECT_EQ(manager->CountDocuments(), documents - 1);
    // The pose, the pose scene's root node, settings, evaluator and
    // character are gone (the bound node too).
    EXPECT_LT(manager->CountObjects(), objects - 1);
}

TEST_F(CharacterPoseTest, DestroyingTheSceneFreesThePoseScenes) {
    FbxScene* other = FbxScene::Create(manager, "other");
    ASSERT_NE(other, nullptr);
    // Counted with the new scene but before its pose, so one document fewer at the end means that
    // the pose's private scene has gone too.
    const int documents = manager->CountDocuments();
    const int objects = manager->CountObjects();
    FbxCharacterPose* second =
        other->CharacterPoseAt<FbxCharacterPose>(other->CreateCharacterPose("second"));
    ASSERT_NE(second, nullptr);
    FbxNode* node = MakeNode("Hips", second->PoseScene());
    ASSERT_NE(node, nullptr);
    FbxScene::DestroyScene(other);
    EXPECT_EQ(manager->CountDocuments(), documents - 1);
    EXPECT_LE(manager->CountObjects(), objects);
}

// The manager's end leaves the pose scene to the manager.
TEST_F(CharacterPoseTest, TheManagerEndsPosesAndTheirScenes) {
    BindPoseNode(0, "Hips", FbxVec3(0, 0, 0));
    manager->Dispose();
    // The manager is gone after this call, so the pointer must not be used again.
    manager = nullptr;
}

// The manager destroys its documents in list order: here the pose scene
// goes before the scene that owns (and so destroys) the pose.
TEST_F(CharacterPoseTest, APoseMayOutliveItsSceneWhileTheManagerEnds) {
    FbxCharacterPose* loose = FbxCharacterPose::Create(manager, "loose");
    ASSERT_NE(loose, nullptr);
    // Made after the pose, so this scene stands behind the pose's private scene in the manager's
    // list; the link below then makes it the owner of the pose.
    FbxScene* later = FbxScene::Create(manager, "later");
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(later->RootProperty().LinkSourceObject(loose));
    manager->Dispose();
    manager = nullptr;
}

// A pose is a scene and a character of its own, some two thousand
// allocations of much the same records: they fail at a prime stride.
TEST_F(CharacterPoseTest, FailedAllocationsWhileMakingAPoseLeakNothing) {
    bool reached = true;
    // Each round lets one later allocation fail, at 0, 131, 262 and so on, and the loop ends with
    // the first round that finishes before its failure is due.
    for (std::int64_t at = 0; reached; at += 131) {
        testing::CountingHooks::FailAllocationAfter(at);
        FbxCharacterPose* made = FbxCharacterPose::Create(manager, "made");
        reached = testing::CountingHooks::FailureDelivered();
        // The hook is switched off before the clean-up, so that disposing of the pose is not hit
        // by the failure meant for making it.
        testing::CountingHooks::FailAllocationAfter(-1);
        if (made != nullptr) made->Dispose();
    }
}

TEST_F(CharacterPoseTest, AGenericNodeHasNoPropertiesOfItsOwn) {
    FbxGenericNode* node = FbxGenericNode::CreateIn(scene, "thing");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->RootProperty().FirstChild().IsUsable());
    ASSERT_EQ(node->TypeFlagList().Count(), 1);
    EXPECT_STREQ(node->TypeFlagList().ItemAt(0)->text.Text(), "GenericNode");
    // Unlike a pose, whose full name is "Pose::pose", a generic node has no prefix before its
    // name.
    EXPECT_STREQ(node->PrefixedName().Text(), "thing");
    EXPECT_STREQ(node->SubTypeName(), "GenericNode");
    EXPECT_EQ(scene->GenericNodeCount(), 1);
    EXPECT_EQ(scene->GenericNodeByName<FbxGenericNode>("thing"), node);
    EXPECT_NE(FbxGenericNode::Create(manager, "loose"), nullptr);
}

}  // namespace
}  // namespace rezida
