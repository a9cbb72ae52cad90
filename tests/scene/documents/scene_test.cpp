/*
 * Exercises the scene document from creation to destruction: its fixed members, access by class,
 * index and name, clearing, copying, duplication, and the fix-ups that change nodes. Objects
 * belong to a scene as source objects of its root property, and several tests read that list back
 * to check order and count. Expected counts include the root node, global settings and evaluator
 * that a new scene brings along. The one test that replaces the fixture's manager must make its
 * scene anew, because scenes are created through that manager.
 */
#include "scene/documents/scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_stack.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "nodes/node_test_support.h"
#include "object/values/value_kind.h"
#include "scene/documents/document_info.h"
#include "scene/rigging/pose.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/scene_wide/producer_cameras.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/skeleton.h"
#include "shading/textures/texture.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::TestEvaluator;
using P = FbxNodeProperty;

class FbxSceneTest : public testing::NodeTest {
protected:
    FbxScene* MakeScene(const char* name = "scene") { return FbxScene::Create(manager, name); }

    // The scene's members in connection order.
    static std::vector<FbxObject*> Members(const FbxScene* scene) {
        std::vector<FbxObject*> members;
        const FbxPropertyRef root = FbxPropertyRef::RootOf(scene);
        // Reads the raw connections rather than the scene's typed accessors, so the result can
        // serve as an independent check on them.
        for (int i = 0; i < root.CountSourceObjects(); ++i)
            members.push_back(root.SourceObjectAt(i));
        return members;
    }
};

TEST_F(FbxSceneTest, NewSceneHoldsItsFixedMembers) {
    FbxScene* scene = MakeScene();
    ASSERT_NE(scene, nullptr);
    FbxNode* root = scene->RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->NameText(), "RootNode");
    ASSERT_NE(scene->GlobalSettings(), nullptr);
    EXPECT_STREQ(scene->GlobalSettings()->NameText(), "GlobalSettings");
    ASSERT_NE(scene->Evaluator(), nullptr);
    EXPECT_STREQ(scene->Evaluator()->NameText(), "DuvIriSceneEvaluator");
    EXPECT_NE(dynamic_cast<TestEvaluator*>(scene->Evaluator()), nullptr);
    // The order is part of the check: settings come before the evaluator in a new scene, while a
    // cleared scene has them the other way round. Document information and producer cameras are
    // reached through the scene but are not in this list.
    const std::vector<FbxObject*> expected = {root, scene->GlobalSettings(), scene->Evaluator()};
    EXPECT_EQ(Members(scene), expected);
    EXPECT_EQ(scene->NodeCount(), 1);
    EXPECT_EQ(scene->NodeAt(0), root);
    EXPECT_EQ(scene->NodeAt(1), nullptr);
    EXPECT_EQ(scene->NodeAt(-1), nullptr);
    EXPECT_NE(scene->DocumentInfo(), nullptr);
    // Without the camera class the producer cameras hold no cameras.
    ASSERT_NE(scene->ProducerCameras(), nullptr);
    EXPECT_EQ(scene->ProducerCameras()->CameraAttribute(FbxProducerCameras::kTop), nullptr);
    EXPECT_STREQ(scene->ProducerCameras()->DefaultCameraName().Text(), "Producer Perspective");
    EXPECT_DOUBLE_EQ(scene->Lighting().FogEnd(), 1000.0);
    EXPECT_EQ(FbxScene::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(FbxSceneTest, TypedAccessCountsDirectMembersOfEachClass) {
    FbxScene* scene = MakeScene();
    auto* lambert = Make<FbxSurfaceLambert>("lambert", scene);
    auto* plain = Make<FbxSurfaceMaterial>("plain", scene);
    auto* texture = Make<FbxTexture>("texture", scene);
    FbxNode* cube = MakeNode("Cube", scene);
    // A node that is not a member is not found.
    FbxNode* hidden = MakeNode("Hidden");

    // A query for the base material class also counts derived ones, here the Lambert material.
    // Indexes run within the class, so the texture and node do not shift them.
    EXPECT_EQ(scene->MaterialCount(), 2);
    EXPECT_EQ(scene->MaterialAt(0), lambert);
    EXPECT_EQ(scene->MaterialAt(1), plain);
    EXPECT_EQ(scene->MaterialAt(2), nullptr);
    EXPECT_EQ(scene->MaterialByName("plain"), plain);
    EXPECT_EQ(scene->MaterialByName("missing"), nullptr);
    EXPECT_EQ(scene->TextureCount(), 1);
    EXPECT_EQ(scene->TextureAt(0), texture);
    EXPECT_EQ(scene->TextureByName("texture"), texture);
    // The root node counts as well: root and Cube make 2, and the node made without a scene adds
    // nothing.
    EXPECT_EQ(scene->NodeCount(), 2);
    EXPECT_EQ(scene->NodeByName(FbxCharString("Cube")), cube);
    // Node names are compared with regard to case, unlike the take names of time warp sets further
    // down.
    EXPECT_EQ(scene->NodeByName(FbxCharString("cube")), nullptr);
    EXPECT_EQ(scene->NodeByName(FbxCharString("Hidden")), nullptr);
    EXPECT_EQ(scene->VideoCount(), 0);
    EXPECT_EQ(scene->VideoAt(0), nullptr);

    EXPECT_TRUE(scene->AddNode(hidden));
    EXPECT_EQ(scene->NodeCount(), 3);
    EXPECT_FALSE(scene->AddNode(hidden)) << "a document takes a member once";
    EXPECT_TRUE(scene->RemoveNode(hidden));
    EXPECT_EQ(scene->NodeCount(), 2);

    FbxDynArray<FbxObject*> materials;
    // The array starts out with a texture in it, so a count of 2 rather than 3 shows that filling
    // replaces the old content.
    ASSERT_TRUE(materials.Append(texture));
    ASSERT_TRUE(scene->FillMaterialArray(materials));
    ASSERT_EQ(materials.Count(), 2);
    EXPECT_EQ(materials[0], lambert);
    EXPECT_EQ(materials[1], plain);
}

TEST_F(FbxSceneTest, CreateOperationsGiveTheNewIndexOrMinusOne) {
    // Without the classes in the program nothing can be made.
    constexpr FbxClassSlot kSlots[] = {FbxClassSlot::Character, FbxClassSlot::ControlSetPlug,
                                       FbxClassSlot::CharacterPose};
    for (const FbxClassSlot slot : kSlots) FbxClassTable::Bind(slot, nullptr);
    // Binding takes effect with the next first manager.
    manager->Dispose();
    manager = FbxObjectManager::MakeManager();
    ASSERT_NE(manager, nullptr);
    // A scene from the former manager could not be used here, so a new one is needed after every
    // change of manager in this test.
    FbxScene* scene = MakeScene();
    EXPECT_EQ(scene->CreateCharacter("c"), -1);
    EXPECT_EQ(scene->CreateControlSetPlug("p"), -1);
    EXPECT_EQ(scene->CreateCharacterPose("cp"), -1);
    EXPECT_EQ(scene->CharacterCount(), 0);

    // Restores the bindings in the class table, which is not tied to one manager. Without this
    // step, tests that run later would find the three classes missing.
    FbxSceneClasses::Bind();
    manager->Dispose();
    manager = FbxObjectManager::MakeManager();
    ASSERT_NE(manager, nullptr);
    scene = MakeScene();
    EXPECT_EQ(scene->CreateCharacter("first"), 0);
    EXPECT_EQ(scene->CreateCharacter("second"), 1);
    EXPECT_EQ(scene->CreateControlSetPlug("plug"), 0);
    EXPECT_EQ(scene->CreateCharacterPose("pose"), 0);
    EXPECT_EQ(scene->CharacterPoseCount(), 1);
    EXPECT_STREQ(scene->CharacterAt(1)->NameText(), "second");

    // Destroying an entry closes the gap: "second" moves from index 1 to index 0, so an index kept
    // from before no longer fits.
    scene->DestroyCharacter(0);
    EXPECT_EQ(scene->CharacterCount(), 1);
    EXPECT_STREQ(scene->CharacterAt(0)->NameText(), "second");
    // An index past the end is ignored, and the remaining character stays.
    scene->DestroyCharacter(5);
    EXPECT_EQ(scene->CharacterCount(), 1);
    scene->DestroyControlSetPlug(0);
    scene->DestroyCharacterPose(0);
    EXPECT_EQ(scene->ControlSetPlugCount(), 0);
    EXPECT_EQ(scene->CharacterPoseCount(), 0);
}

TEST_F(FbxSceneTest, ClearKeepsRootNodeAndEvaluatorAndRemakesGlobalSettings) {
    FbxScene* scene = MakeScene();
    FbxNode* root = scene->RootNode();
    FbxAnimEvaluator* evaluator = scene->Evaluator();
    FbxGlobalSettings* settings = scene->GlobalSettings();
    // The name, unit and marker are changed away from their defaults so that settings kept by
    // mistake would show after the clear.
    settings->Rename("old settings");
    settings->StoreSystemUnit(FbxUnitScale(2.54, 1.0));
    FbxTimeMarker marker;
    marker.name = "mark";
    settings->AppendTimeMarker(marker);
    ASSERT_EQ(settings->TimeMarkerCount(), 1);
    FbxNode* child = MakeNode("child", scene);
    // The child is tied to the scene twice, as a member and below the root node. The clear has to
    // undo both, although the root itself stays.
    root->AppendChild(child);
    Make<FbxSurfaceMaterial>("material", scene);
    Make<FbxAnimStack>("stack", scene);
    ASSERT_NE(scene->ActiveAnimStack(), nullptr);
    scene->Lighting().SetFogEnabled(true);
    scene->activeAnimStackName.SetString(FbxCharString("stack"));
    root->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));

    EXPECT_TRUE(scene->DropAllMembers());

    EXPECT_EQ(scene->RootNode(), root);
    EXPECT_EQ(scene->Evaluator(), evaluator);
    ASSERT_NE(scene->GlobalSettings(), nullptr);
    EXPECT_STREQ(scene->GlobalSettings()->NameText(), "GlobalSettings");
    // The evaluator survives and keeps its connection, while the settings are made anew and linked
    // last. That gives root, evaluator, settings instead of the order in a new scene.
    const std::vector<FbxObject*> expected = {root, evaluator, scene->GlobalSettings()};
    EXPECT_EQ(Members(scene), expected);
    // Unlike the settings, the document information is not made again, so callers must expect null
    // after a clear.
    EXPECT_EQ(scene->DocumentInfo(), nullptr);
    EXPECT_EQ(scene->ActiveAnimStack(), nullptr);
    EXPECT_FALSE(scene->Lighting().FogEnabled());
    EXPECT_STREQ(scene->activeAnimStackName.GetString().Text(), "");
    EXPECT_EQ(root->ChildCount(), 0) << "the child member was destroyed";
    // The root node keeps its own property values: y is still 2 from the translation (1, 2, 3) set
    // before the clear.
    EXPECT_EQ(root->Property(P::kLclTranslation).GetVec3()[1], 2.0);
    // The new settings hold their class defaults, and came last into the
    // manager, as a settings object made after the clear would.
    FbxGlobalSettings* fresh = scene->GlobalSettings();
    // The scale factor is back at 1.0 after having been set to 2.54, and the marker list is empty
    // again.
    EXPECT_EQ(fresh->SystemUnit().ScaleFactor(), 1.0);
    EXPECT_EQ(fresh->TimeMarkerCount(), 0);
    EXPECT_EQ(fresh->CurrentTimeMarker(), -1);
    EXPECT_EQ(manager->ObjectAt(manager->CountObjects() - 1), fresh);
}

TEST_F(FbxSceneTest, ActiveStackFollowsTheNameOnlyAmongSeveralStacks) {
    FbxScene* scene = MakeScene();
    EXPECT_EQ(scene->ActiveAnimStack(), nullptr);
    auto* first = Make<FbxAnimStack>("first", scene);
    scene->activeAnimStackName.SetString(FbxCharString("other"));
    // With a single stack the stored name is not consulted: "other" matches nothing, yet the stack
    // is found.
    EXPECT_EQ(scene->ActiveAnimStack(), first);

    FbxScene* two = MakeScene("two");
    auto* a = Make<FbxAnimStack>("a", two);
    auto* b = Make<FbxAnimStack>("b", two);
    // The name has to be set before the first query, because that query fixes the choice.
    two->activeAnimStackName.SetString(FbxCharString("b"));
    EXPECT_EQ(two->ActiveAnimStack(), b);
    // The choice is cached: renaming does not change it.
    two->activeAnimStackName.SetString(FbxCharString("a"));
    EXPECT_EQ(two->ActiveAnimStack(), b);
    // An explicit call replaces the cached choice, which a change of the name property alone does
    // not do.
    two->SetActiveAnimStack(a);
    EXPECT_EQ(two->ActiveAnimStack(), a);

    FbxScene* none = MakeScene("none");
    Make<FbxAnimStack>("x", none);
    auto* y = Make<FbxAnimStack>("y", none);
    (void)y;
    none->activeAnimStackName.SetString(FbxCharString("zzz"));
    // When several stacks exist and none has the stored name, the first in connection order is
    // taken.
    EXPECT_STREQ(none->ActiveAnimStack()->NameText(), "x");
}

TEST_F(FbxSceneTest, CopyAndCloneSourceCarryLightingCamerasSettingsAndTimeWarps) {
    FbxScene* source = MakeScene("source");
    source->Lighting().SetShadowIntensity(12.0);
    // What matters is that this name differs from the default "Producer Perspective", so that the
    // checks below can tell a carried value from an untouched one.
    ASSERT_TRUE(source->ProducerCameras()->SelectDefaultCamera("RootNode"));
    source->GlobalSettings()->Rename("settings");
    FbxTimeWarpSet* set = source->CreateTimeWarpSet("Take 001");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(source->FindTimeWarpSet("take 001"), set) << "take names ignore case";

    // The source passed as the last argument fills the new scene at creation, a different route
    // from CopyFromPeer on a finished scene.
    auto* clone = dynamic_cast<FbxScene*>(
        manager->MakeObject(FbxScene::StaticClassId(), "clone", nullptr, source));
    ASSERT_NE(clone, nullptr);
    EXPECT_DOUBLE_EQ(clone->Lighting().ShadowIntensity(), 12.0);
    EXPECT_STREQ(clone->ProducerCameras()->DefaultCameraName().Text(), "RootNode");
    // This is where the two routes differ: a scene made from a source does not take over the time
    // warp sets, while CopyFromPeer does.
    EXPECT_EQ(clone->FindTimeWarpSet("Take 001"), nullptr);

    FbxScene* copy = MakeScene("copy");
    copy->CopyFromPeer(*source);
    EXPECT_DOUBLE_EQ(copy->Lighting().ShadowIntensity(), 12.0);
    EXPECT_STREQ(copy->ProducerCameras()->DefaultCameraName().Text(), "RootNode");
    // The same pointer is expected, not an equal set: both scenes share one object, and its
    // reference count goes from 1 to 2.
    ASSERT_EQ(copy->FindTimeWarpSet("Take 001"), set);
    EXPECT_EQ(set->referenceCount, 2);

    // The set outlives the first scene that lets it go.
    source->Dispose();
    // Disposing of the source gives up one of the two references, so the set stays valid for the
    // copy.
    EXPECT_EQ(set->referenceCount, 1);
    EXPECT_EQ(copy->FindTimeWarpSet("Take 001"), set);

    copy->Dispose();
    // A scene does not copy from another class.
    FbxDocument* document = FbxDocument::Create(manager, "doc");
    // The refused copy must leave the clone as it was; had anything been taken over, its name
    // could have turned into "doc".
    clone->CopyFromPeer(*document);
    EXPECT_STREQ(clone->NameText(), "clone");
}

TEST_F(FbxSceneTest, DestroySceneTakesWhatHangsOnlyOnItAndUnlinksTheRest) {
    // Objects of another scene, linked below to the members of this one.
    FbxScene* other = MakeScene("other");
    FbxObject* keeper = FbxObject::CreateIn(other, "keeper");
    FbxObject* outsider = FbxObject::CreateIn(other, "outsider");
    // Both counts are taken when the other scene and its two objects exist, but before the scene
    // under test. Equal counts afterwards mean that everything made from here on is gone.
    const int before = manager->CountObjects();
    const int documentsBefore = manager->CountDocuments();

    FbxScene* scene = MakeScene();
    FbxNode* hips = MakeNode("hips", scene);
    ASSERT_TRUE(scene->RootNode()->AppendChild(hips));
    // A chain of nodes that are no members: each hangs only on the one above.
    FbxNode* parent = hips;
    // The chain also tests depth: a teardown that called itself once per bone would go 2000 calls
    // deep.
    for (int i = 0; i < 2000; ++i) {
        FbxNode* bone = MakeNode("bone");
        ASSERT_TRUE(parent->AppendChild(bone));
        parent = bone;
    }
    auto* material = Make<FbxSurfaceMaterial>("material", scene);
    ASSERT_TRUE(FbxPropertyRef::RootOf(hips).LinkSourceObject(material));
    // The texture is no member either and hangs on the material alone, so it has to go along with
    // the material.
    auto* texture = Make<FbxTexture>("texture");
    ASSERT_TRUE(material->RootProperty().LinkSourceObject(texture));
    FbxPose* pose = FbxPose::CreateIn(scene, "pose");
    // The pose refers to the last bone of the chain, which means that an object to be destroyed is
    // also in use by another such object.
    ASSERT_GE(pose->AddNode(parent, FbxMatrix44()), 0);
    // A scene inside the scene must go with its own contents, which is why the number of documents
    // is compared as well.
    FbxScene* inner = FbxScene::CreateIn(scene, "inner");
    ASSERT_NE(inner, nullptr);
    MakeNode("inner node", inner);
    // Links both ways with objects that stay.
    ASSERT_TRUE(FbxPropertyRef::RootOf(keeper).LinkSourceObject(hips));
    ASSERT_TRUE(FbxPropertyRef::RootOf(material).LinkSourceObject(outsider));
    // This link ends at a single property of the node instead of its root property, so cutting
    // root links alone would leave it behind.
    ASSERT_TRUE(hips->Property(P::kLclTranslation).LinkSourceObject(outsider));

    FbxScene::DestroyScene(scene);
    EXPECT_EQ(manager->CountObjects(), before);
    EXPECT_EQ(manager->CountDocuments(), documentsBefore);
    const FbxPropertyRef root = FbxPropertyRef::RootOf(outsider);
    EXPECT_EQ(root.CountSources(), 0);
    // The outsider had three destinations: its own scene, the material and the translation
    // property. Just the first may remain.
    ASSERT_EQ(root.CountDestinations(), 1);
    EXPECT_EQ(root.DestinationObjectAt(0), other);
    EXPECT_EQ(FbxPropertyRef::RootOf(keeper).CountSources(), 0);
    FbxScene::DestroyScene(nullptr);
}

TEST_F(FbxSceneTest, DuplicateCopiesTheMembersWithTheirConnections) {
    FbxScene* source = MakeScene("source");
    FbxNode* parent = MakeNode("parent", source);
    FbxNode* child = MakeNode("child", source);
    ASSERT_TRUE(source->RootNode()->AppendChild(parent));
    ASSERT_TRUE(parent->AppendChild(child));
    auto* material = Make<FbxSurfaceMaterial>("material", source);
    ASSERT_TRUE(FbxPropertyRef::RootOf(child).LinkSourceObject(material));
    source->Lighting().SetShadowIntensity(7.0);
    // Six here: root node, settings and evaluator, plus parent, child and material. The copy must
    // also end up with six, although it may get fixed members of its own when it is made.
    const int sourceMembers = static_cast<int>(Members(source).size());

    FbxDocument* holder = FbxDocument::Create(manager, "holder");
    auto* copy = dynamic_cast<FbxScene*>(source->Duplicate(FbxObject::kCloneCopy, holder, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(FbxPropertyRef::RootOf(holder).HasSourceObject(copy));
    EXPECT_STREQ(copy->NameText(), "source");
    EXPECT_DOUBLE_EQ(copy->Lighting().ShadowIntensity(), 7.0);
    ASSERT_NE(copy->RootNode(), nullptr);
    EXPECT_NE(copy->RootNode(), source->RootNode());
    EXPECT_STREQ(copy->RootNode()->NameText(), "RootNode");
    // Its own global settings and evaluator, nothing copied twice.
    EXPECT_EQ(static_cast<int>(Members(copy).size()), sourceMembers);
    EXPECT_EQ(copy->MemberCountOfSlot(FbxClassSlot::GlobalSettings), 1);
    EXPECT_NE(copy->Evaluator(), source->Evaluator());

    // Root, parent and child. A root node copied as an ordinary member would make it 4.
    ASSERT_EQ(copy->NodeCount(), 3);
    FbxNode* copiedChild = copy->NodeByName(FbxCharString("child"));
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, child);
    ASSERT_NE(copiedChild->Parent(), nullptr);
    EXPECT_STREQ(copiedChild->Parent()->NameText(), "parent");
    // Two steps up from the copied child must reach the copy's root, so the whole parent chain was
    // rebuilt inside the copy.
    EXPECT_EQ(copiedChild->Parent()->Parent(), copy->RootNode());
    ASSERT_EQ(copy->MaterialCount(), 1);
    EXPECT_NE(copy->MaterialAt(0), material);
    ASSERT_EQ(copiedChild->MaterialCount(), 1);
    // The copied child must use the very material that the copied scene holds, neither the
    // original nor a second copy.
    EXPECT_EQ(copiedChild->MaterialAt<FbxObject>(0), copy->MaterialAt(0));
    // The original is left as it was.
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(child->MaterialAt<FbxObject>(0), material);
    EXPECT_EQ(source->NodeCount(), 3);
}

TEST_F(FbxSceneTest, DestroyedEvaluatorLeavesTheScene) {
    FbxScene* scene = MakeScene();
    scene->Evaluator()->Dispose();
    // The scene must drop its pointer when the evaluator is disposed of from outside, otherwise it
    // would hand out a dead object.
    EXPECT_EQ(scene->Evaluator(), nullptr);
    // A clear makes a new one, before the new settings.
    scene->DropAllMembers();
    ASSERT_NE(scene->Evaluator(), nullptr);
    EXPECT_EQ(manager->ObjectAt(manager->CountObjects() - 1), scene->GlobalSettings());
    // The order matches that of an ordinary clear, even though the evaluator is new here as well.
    const std::vector<FbxObject*> expected = {scene->RootNode(), scene->Evaluator(),
                                              scene->GlobalSettings()};
    EXPECT_EQ(Members(scene), expected);
}

TEST_F(FbxSceneTest, SkeletonInheritTypesAreFixedForLegacyNodesOnly) {
    FbxScene* scene = MakeScene();
    struct Case {
        bool legacy;
        bool parentSkeleton;
        int expected;
    };
    // The inherit type starts at 2 and becomes 1 only in the first case, a legacy bone below a
    // parent without a skeleton. The other two miss one condition each and keep their 2.
    for (const Case& c : {Case{true, false, 1}, Case{false, false, 2}, Case{true, true, 2}}) {
        FbxNode* parent = MakeNode("parent", scene);
        // The pairs of earlier rounds stay below the root and are walked again, but just the bone
        // of the current round is read.
        scene->RootNode()->AppendChild(parent);
        if (c.parentSkeleton) parent->AttachAttribute(Make<FbxSkeleton>("ps"));
        FbxNode* bone = MakeNode("bone", scene);
        parent->AppendChild(bone);
        bone->AttachAttribute(Make<FbxSkeleton>("s"));
        bone->SetInheritType(2);
        bone->SetLegacySkeleton(c.legacy);
        scene->FixSkeletonInheritTypes(scene->RootNode());
        // The start value of -1 is not among the expected results, so a call that wrote nothing
        // would be noticed.
        int type = -1;
        ASSERT_TRUE(bone->InheritType(type));
        EXPECT_EQ(type, c.expected) << c.legacy << c.parentSkeleton;
    }
}

// The fix-up walks a chain far deeper than a small stack holds by
// recursion; the legacy bone at its end under a plain node is fixed.
TEST_F(FbxSceneTest, SkeletonInheritTypesAreFixedDownADeepChain) {
    constexpr int kDepth = 2000;
    FbxScene* scene = MakeScene();
    FbxNode* top = scene->RootNode();
    for (int i = 0; i < kDepth; ++i) {
        FbxNode* node = MakeNode("N", scene);
        // Each link is asserted, because a break in the chain would keep the walk from reaching
        // the bone and blur the cause of a failure.
        ASSERT_TRUE(top->AppendChild(node));
        top = node;
    }
    FbxNode* bone = MakeNode("bone", scene);
    ASSERT_TRUE(top->AppendChild(bone));
    bone->AttachAttribute(Make<FbxSkeleton>("s"));
    bone->SetInheritType(2);
    bone->SetLegacySkeleton(true);
    // The chain is built on the normal stack, and just the fix-up runs on the small one, so the
    // limit applies to the walk alone.
    ASSERT_TRUE(testing::RunOnSmallStack([&] { scene->FixSkeletonInheritTypes(scene->RootNode()); }));
    int type = -1;
    ASSERT_TRUE(bone->InheritType(type));
    EXPECT_EQ(type, 1);
}

// The curve nodes among an object's sources, in link order; other sources
// are passed over.
TEST_F(FbxSceneTest, AnObjectListsTheCurveNodesAmongItsSources) {
    FbxScene* scene = MakeScene();
    // The indexes below are relative to this count, so the test does not depend on how many curve
    // nodes a new scene holds.
    const int before = scene->AnimCurveNodeCount();
    auto* first = Make<FbxAnimCurveNode>("first", scene);
    // Created between the two curve nodes, so the second must still follow the first directly in
    // the typed index.
    MakeNode("node", scene);
    auto* second = Make<FbxAnimCurveNode>("second", scene);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(scene->AnimCurveNodeCount(), before + 2);
    EXPECT_EQ(scene->AnimCurveNodeAt(before), first);
    EXPECT_EQ(scene->AnimCurveNodeAt(before + 1), second);
    EXPECT_EQ(scene->AnimCurveNodeAt(before + 2), nullptr);
    EXPECT_EQ(scene->AnimCurveNodeAt(-1), nullptr);
    // The query works on an object other than a scene too and gives 0 when there are no curve
    // nodes among its sources.
    EXPECT_EQ(first->AnimCurveNodeCount(), 0);
}

// The stacks among an object's sources, in link order.
TEST_F(FbxSceneTest, AnObjectListsTheStacksAmongItsSources) {
    FbxScene* scene = MakeScene();
    const int before = scene->MemberCountOf<FbxAnimStack>();
    auto* first = Make<FbxAnimStack>("first", scene);
    // The node in between must not take up an index: the stacks are expected at two consecutive
    // places.
    MakeNode("node", scene);
    auto* second = Make<FbxAnimStack>("second", scene);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(scene->AnimStackAt(before), first);
    EXPECT_EQ(scene->AnimStackAt(before + 1), second);
    EXPECT_EQ(scene->AnimStackAt(before + 2), nullptr);
    EXPECT_EQ(scene->AnimStackAt(-1), nullptr);
}

TEST_F(FbxSceneTest, NodePassesOverSharedAndCurveAttributes) {
    FbxScene* scene = MakeScene();
    FbxNode* a = MakeNode("a", scene);
    FbxNode* b = MakeNode("b", scene);
    auto* shared = Make<FbxMesh>("shared", scene);
    a->AddAttribute(shared);
    b->AddAttribute(shared);
    // Just one of the two nodes is hidden, yet both read false after the sync, since they share
    // the mesh.
    b->Property(P::kShow).SetBool(false);
    scene->SyncSharedAttributeShow();
    EXPECT_FALSE(a->Property(P::kShow).GetBool());
    EXPECT_FALSE(b->Property(P::kShow).GetBool());

    FbxNode* curve = MakeNode("curve", scene);
    curve->AttachAttribute(Make<FbxNurbsCurve>("nc"));
    // Takes the curve attribute off its node, which ends with no attributes. The mesh on the other
    // node stays, so the choice goes by attribute class.
    scene->DetachNurbsCurveAttributes();
    EXPECT_EQ(curve->AttributeCount(), 0);
    EXPECT_EQ(a->AttributeCount(), 1);

    // Without the geometry library there is no box to measure.
    FbxVec4 low, high, centre;
    EXPECT_FALSE(scene->BoundingBox(low, high, centre, false, FbxTimeValue(0)));
}

TEST_F(FbxSceneTest, PosesAreMembersThatCanBeRemovedWithoutDestruction) {
    FbxScene* scene = MakeScene();
    FbxPose* pose = FbxPose::CreateIn(scene, "pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(scene->PoseCount(), 1);
    EXPECT_EQ(scene->PoseAt(0), pose);
    FbxDynArray<FbxPose*> poses;
    EXPECT_TRUE(scene->FillPoseArray(poses));
    EXPECT_EQ(poses.Count(), 1);
    EXPECT_TRUE(scene->RemovePoseAt(0));
    // The first call emptied the list, so index 0 is now out of range and the call reports false.
    EXPECT_FALSE(scene->RemovePoseAt(0));
    EXPECT_EQ(scene->PoseCount(), 0);
    // Adding the same pointer again works because removal cut the connection but left the pose
    // alive.
    EXPECT_TRUE(scene->AddPose(pose));
    EXPECT_EQ(scene->PoseAt(0), pose);
}

TEST_F(FbxSceneTest, ScenesSurviveFailingAllocations) {
    testing::ForEachFailedAllocation([&] {
        FbxScene* scene = MakeScene();
        // When allocations fail there may be no scene at all, or one that lacks its root node, so
        // both are checked before use.
        if (scene == nullptr) return;
        FbxNode* node = MakeNode("node", scene);
        if (node != nullptr && scene->RootNode() != nullptr) scene->RootNode()->AppendChild(node);
        (void)scene->CreateTimeWarpSet("take");
        // Clearing and disposing must also cope with a scene that was built only in part, for
        // instance without the node or the time warp set.
        scene->DropAllMembers();
        scene->Dispose();
    });
    // The same build-up ends with DestroyScene this time, because that teardown does its own work
    // and has to get through failures separately.
    testing::ForEachFailedAllocation([&] {
        FbxScene* scene = MakeScene();
        if (scene == nullptr) return;
        FbxNode* node = MakeNode("node", scene);
        if (node != nullptr && scene->RootNode() != nullptr) scene->RootNode()->AppendChild(node);
        FbxScene::DestroyScene(scene);
    });
}

}  // namespace
}  // namespace rezida
