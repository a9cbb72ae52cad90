/*
 * Checks the seven producer cameras that come with a new scene: where they stand, how a reset or a
 * clear puts them back, how they are copied, how a default camera is chosen, and what happens to
 * the camera switcher and to all of them on disposal. A table of placements is the fixed
 * reference. One helper compares a scene's cameras with that table, another compares two objects
 * property by property. The tests change cameras, call the reset, clear or copy, and then hand the
 * result to these helpers.
 */
#include "scene/scene_wide/producer_cameras.h"

#include <gtest/gtest.h>

#include <string>

#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "shading/node_attributes/camera.h"
#include "shading_test_support.h"

namespace rezida {
namespace {

using C = FbxCameraProperty;
using R = FbxProducerCameras;

// The position is expected in two places, as the camera's own position and as the translation of
// its node.
struct Placement {
    R::Role role;
    const char* nodeName;
    int projection;
    double position[3];
    double up[3];
};

// Six cameras stand 10000 away from the origin along one axis. Top and bottom look along the y
// axis, so y cannot serve as their up direction and they use -z. Rows are looked up by role, so
// their order does not matter.
const Placement kPlacements[] = {
    {R::kPerspective, "Producer Perspective", 0, {0, 75, 300}, {0, 1, 0}},
    {R::kFront, "Producer Front", 1, {0, 0, 10000}, {0, 1, 0}},
    {R::kBack, "Producer Back", 1, {0, 0, -10000}, {0, 1, 0}},
    {R::kLeft, "Producer Left", 1, {-10000, 0, 0}, {0, 1, 0}},
    {R::kRight, "Producer Right", 1, {10000, 0, 0}, {0, 1, 0}},
    {R::kTop, "Producer Top", 1, {0, 10000, 0}, {0, 0, -1}},
    {R::kBottom, "Producer Bottom", 1, {0, -10000, 0}, {0, 0, -1}},
};

// Compares exactly, without tolerance, because these numbers are stored and read back, not
// computed. The array reference makes the compiler insist on three elements.
void ExpectVec3(const FbxVec3& v, const double (&e)[3], const char* what) {
    EXPECT_EQ(v[0], e[0]) << what;
    EXPECT_EQ(v[1], e[1]) << what;
    EXPECT_EQ(v[2], e[2]) << what;
}

// A failed ASSERT leaves only this helper, so the calling test goes on after it.
void ExpectPlacements(const FbxProducerCameras& cameras) {
    for (const Placement& p : kPlacements) {
        const FbxCamera* camera = cameras.Camera(p.role);
        ASSERT_NE(camera, nullptr) << p.nodeName;
        FbxNode* node = camera->NodeAt(0);
        ASSERT_NE(node, nullptr);
        // The name belongs to the node; the camera object itself has an empty one.
        EXPECT_STREQ(node->NameText(), p.nodeName);
        EXPECT_STREQ(camera->NameText(), "");
        EXPECT_EQ(camera->Property(C::kCameraProjectionType).GetInteger(), p.projection);
        ExpectVec3(camera->Property(C::kPosition).GetVec3(), p.position, p.nodeName);
        ExpectVec3(camera->Property(C::kUpVector).GetVec3(), p.up, p.nodeName);
        ExpectVec3(node->Property(FbxNodeProperty::kLclTranslation).GetVec3(), p.position,
                   p.nodeName);
        EXPECT_EQ(camera->Property(C::kFieldOfView).GetDouble(), 40.0);
        // The focal length is computed from the angle of 40, hence the comparison that allows for
        // rounding.
        EXPECT_DOUBLE_EQ(camera->Property(C::kFocalLength).GetDouble(),
                         camera->FocalLengthFromAngle(40.0));
        EXPECT_EQ(camera->NearPlane(), 0.1);
        EXPECT_EQ(camera->FarPlane(), 10000.0);
        EXPECT_FALSE(node->Visibility());
        EXPECT_FALSE(node->Property(FbxNodeProperty::kShow).GetBool());
    }
}

class ProducerCamerasTest : public testing::ShadingTest {
protected:
    FbxScene* MakeScene(const char* name = "scene") { return FbxScene::Create(manager, name); }
};

TEST_F(ProducerCamerasTest, NewSceneHasTheSevenCamerasInPlace) {
    FbxScene* scene = MakeScene();
    const FbxProducerCameras* cameras = scene->ProducerCameras();
    ASSERT_NE(cameras, nullptr);
    EXPECT_STREQ(cameras->DefaultCameraName().Text(), "Producer Perspective");
    EXPECT_EQ(cameras->ViewingModeOf(), 0);
    EXPECT_EQ(cameras->CameraSwitcher(), nullptr);
    ExpectPlacements(*cameras);
    // Neither the cameras nor their nodes are members of the scene.
    EXPECT_EQ(scene->NodeCount(), 1);
    // The two owners answer differently: the scene denies the camera, while the camera set
    // confirms it and answers false for null.
    EXPECT_FALSE(scene->HoldsMember(cameras->TopCamera()));
    EXPECT_TRUE(cameras->HoldsCamera(cameras->TopCamera()));
    EXPECT_FALSE(cameras->HoldsCamera(nullptr));
}

// Every property of the two objects of one class holds the same value, and
// each takes it from the same place (the object itself or its class).
void ExpectSameProperties(const FbxObject& made, const FbxObject& reset, const char* what) {
    // The walk below pairs properties by position, which makes sense only for two objects of one
    // class.
    ASSERT_EQ(made.ClassIdOf(), reset.ClassIdOf()) << what;
    FbxPropertyRef theirs = reset.FirstProperty();
    // Both references advance together in the loop's last part, so the two objects must list their
    // properties in the same order. The name check stops the walk as soon as they drift apart.
    for (FbxPropertyRef mine = made.FirstProperty(); mine.IsUsable();
         mine = made.NextProperty(mine), theirs = reset.NextProperty(theirs)) {
        ASSERT_TRUE(theirs.IsUsable()) << what;
        ASSERT_STREQ(mine.NameText(), theirs.NameText()) << what;
        // A reset leaves references (objects connected) alone.
        if (mine.ValueKind() == FbxValueKind::kReference) continue;
        EXPECT_TRUE(mine.SameValueAs(theirs)) << what << " " << mine.NameText();
        // Equal values are not enough: a 40.0 held by the camera and a 40.0 taken from the class
        // look the same until the class default changes.
        EXPECT_EQ(mine.ValueInheritState(), theirs.ValueInheritState())
            << what << " " << mine.NameText();
    }
    // The loop ends when the first object runs out; this catches extra properties at the end of
    // the second.
    EXPECT_FALSE(theirs.IsUsable()) << what;
}

// A new scene sets its cameras up without first putting back the class
// defaults they hold already; the result must be what a reset gives, the
// first camera of the class (which builds the class defaults) included.
TEST_F(ProducerCamerasTest, NewCamerasAreWhatAResetMakesOfThem) {
    // Has to stay the first scene made here. Made second, its cameras would find the class
    // defaults already built, and the case of the first camera would go untested.
    const FbxProducerCameras* made = MakeScene("made")->ProducerCameras();
    FbxProducerCameras* reset = MakeScene("reset")->ProducerCameras();
    reset->ResetCameraDefaults();
    for (const Placement& p : kPlacements) {
        const FbxCamera* camera = made->Camera(p.role);
        const FbxCamera* other = reset->Camera(p.role);
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(other, nullptr);
        ExpectSameProperties(*camera, *other, p.nodeName);
        ExpectSameProperties(*camera->NodeAt(0), *other->NodeAt(0), p.nodeName);
        // The last up direction is read through its own accessor, so it is compared separately
        // from the property walk.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(camera->LastUpDirection()[i], FbxCamera::kRestoredUpDirection[i]);
        }
    }
}

// A reset may skip putting back the class defaults of a camera whose own
// values are only its placement. Whatever was changed, a reset must leave
// each camera as a new scene has it: same values, each from the same place.
TEST_F(ProducerCamerasTest, ResetCamerasAreWhatANewSceneMakes) {
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*change)(FbxCamera& camera);
        // False when the camera keeps more properties than a new one has:
        // then only the placement is compared.
        bool sameProperties = true;
    };
    const Case cases[] = {
        {"nothing", [](FbxCamera&) {}},
        {"a placed value",
         [](FbxCamera& camera) { camera.Property(C::kPosition).SetVec3(FbxVec3(1, 2, 3)); }},
        {"a placed value, to the class default",
         [](FbxCamera& camera) { camera.Property(C::kNearPlane).SetDouble(10.0); }},
        {"a placed value that equals the class default, held by the camera",
         [](FbxCamera& camera) {
             // The placement expects 40.0 as well, so comparing values would not notice this
             // change; the comparison of inherit states can.
             const double angle = 40.0;
             (void)camera.Property(C::kFieldOfView).WriteValue(&angle, FbxValueKind::kNumber,
                                                               false);
         }},
        {"a value outside the placement",
         [](FbxCamera& camera) { camera.Property(C::kOrthoZoom).SetDouble(9.0); }},
        {"the film back the focal length follows",
         [](FbxCamera& camera) { camera.Property(C::kFilmWidth).SetDouble(2.0); }},
        {"the last up direction",
         [](FbxCamera& camera) { camera.SetLastUpDirection(FbxVec4(1, 0, 0, 0)); }},
        {"a property of its own",
         [](FbxCamera& camera) {
             (void)FbxPropertyRef::RootOf(&camera).CreateChild(
                 "Extra", FbxValueTypeRegistry::ByName("Number"), "");
         },
         false},
    };
    // This scene is never changed and serves all the cases as the picture of a new one.
    const FbxProducerCameras* made = MakeScene("made")->ProducerCameras();
    for (const Case& c : cases) {
        FbxScene* scene = MakeScene(c.what);
        FbxProducerCameras* reset = scene->ProducerCameras();
        // The change goes to all seven cameras, so a reset that missed one of them would show.
        for (const Placement& p : kPlacements) c.change(*reset->Camera(p.role));
        // Both ways to a reset: on its own and through a clear.
        for (int round = 0; round < 2; ++round) {
            if (round == 0) {
                reset->ResetCameraDefaults();
            } else {
                // The first round's reset has already undone the change, so it is made again
                // before the clear.
                for (const Placement& p : kPlacements) c.change(*reset->Camera(p.role));
                scene->DropAllMembers();
            }
            ExpectPlacements(*reset);
            // The added "Extra" property survives a reset, and the paired walk would fail on it;
            // the placement has been checked by now.
            if (!c.sameProperties) continue;
            for (const Placement& p : kPlacements) {
                const FbxCamera* camera = made->Camera(p.role);
                const FbxCamera* other = reset->Camera(p.role);
                ASSERT_NE(other, nullptr);
                // Held in a local string so that the pointer from c_str() stays valid during the
                // calls below.
                const std::string what = std::string(c.what) + ", " + p.nodeName;
                ExpectSameProperties(*camera, *other, what.c_str());
                ExpectSameProperties(*camera->NodeAt(0), *other->NodeAt(0), what.c_str());
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(other->LastUpDirection()[i], FbxCamera::kRestoredUpDirection[i])
                        << what;
                }
            }
        }
    }
}

TEST_F(ProducerCamerasTest, ResetAndClearRestoreThePlacements) {
    FbxScene* scene = MakeScene();
    FbxProducerCameras* cameras = scene->ProducerCameras();
    // Kept for the whole test, to show later that a clear keeps the same camera object.
    FbxCamera* top = cameras->TopCamera();
    top->Property(C::kPosition).SetVec3(FbxVec3(1, 2, 3));
    top->Property(C::kOrthoZoom).SetDouble(9.0);
    // Given other numbers than the camera's position, so that restoring just one of the two would
    // be noticed.
    top->NodeAt(0)->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(4, 5, 6));
    cameras->StoreViewingMode(3);
    ASSERT_TRUE(cameras->SelectDefaultCamera("Producer Top"));
    cameras->ResetCameraDefaults();
    ExpectPlacements(*cameras);
    // The zoom is not part of the placement table and needs its own check: 9.0 goes back to 1.0.
    EXPECT_EQ(top->Property(C::kOrthoZoom).GetDouble(), 1.0);
    EXPECT_EQ(top->LastUpDirection()[1], 1.0);
    EXPECT_EQ(cameras->ViewingModeOf(), 0);
    EXPECT_STREQ(cameras->DefaultCameraName().Text(), "Producer Perspective");

    top->Property(C::kPosition).SetVec3(FbxVec3(1, 2, 3));
    scene->DropAllMembers();
    // Pointers to producer cameras held by other code stay valid across a clear, since the cameras
    // are put back and not made anew.
    EXPECT_EQ(scene->ProducerCameras()->TopCamera(), top) << "the same cameras";
    ExpectPlacements(*scene->ProducerCameras());
}

TEST_F(ProducerCamerasTest, CopyTakesNamesModeAndCamerasButNotTheSwitcher) {
    FbxScene* source = MakeScene("source");
    FbxScene* target = MakeScene("target");
    FbxProducerCameras* from = source->ProducerCameras();
    FbxProducerCameras* to = target->ProducerCameras();
    from->StoreViewingMode(2);
    ASSERT_TRUE(from->SelectDefaultCamera("Producer Left"));
    from->LeftCamera()->Property(C::kOrthoZoom).SetDouble(4.0);
    FbxNode* switcherNode = FbxNode::Create(manager, "switch");
    FbxNodeAttribute* switcher = FbxNodeAttribute::Create(manager, "switcher");
    switcherNode->AttachAttribute(switcher);
    from->ReplaceCameraSwitcher(switcher);

    EXPECT_TRUE(to->CopyFrom(*from));
    EXPECT_EQ(to->ViewingModeOf(), 2);
    EXPECT_STREQ(to->DefaultCameraName().Text(), "Producer Left");
    EXPECT_EQ(to->LeftCamera()->Property(C::kOrthoZoom).GetDouble(), 4.0);
    // The values are copied into cameras the target already owns; the two scenes never share a
    // camera.
    EXPECT_NE(to->LeftCamera(), from->LeftCamera());
    // The source does have a switcher at this point, yet the target is left without one.
    EXPECT_EQ(to->CameraSwitcher(), nullptr);

    // A scene copy copies its producer cameras.
    FbxScene* copy = MakeScene("copy");
    copy->CopyFromPeer(*source);
    EXPECT_EQ(copy->ProducerCameras()->ViewingModeOf(), 2);
}

TEST_F(ProducerCamerasTest, DefaultCameraIsAProducerCameraTheSwitcherOrASceneNode) {
    FbxScene* scene = MakeScene();
    FbxProducerCameras* cameras = scene->ProducerCameras();
    MakeNode("Shot Camera", scene);
    struct Case {
        const char* name;
        bool accepted;
        int code;
    };
    // Names are matched with their case, so "producer top" is refused. An unknown name gives code
    // 1, an empty or null one code 3. "Camera Switcher" is accepted although this scene has no
    // switcher set.
    const Case cases[] = {
        {"Camera Switcher", true, 0},  {"Shot Camera", true, 0}, {"Producer Bottom", true, 0},
        {"producer top", false, 1},    {"Nowhere", false, 1},    {"", false, 3},
        {nullptr, false, 3},
    };
    for (const Case& c : cases) {
        // Puts a known choice in place before each row, so the last check can tell a refused name
        // from an accepted one.
        ASSERT_TRUE(cameras->SelectDefaultCamera("Producer Front"));
        // Made anew for each row, so an error code from an earlier row cannot carry over.
        FbxResult status;
        EXPECT_EQ(cameras->SelectDefaultCamera(c.name, &status), c.accepted)
            << (c.name ? c.name : "null");
        EXPECT_EQ(status.Code(), c.code);
        if (c.code == 1) {
            EXPECT_STREQ(status.Message(), "Unable to find specified camera");
        }
        // A refused name leaves the earlier choice standing.
        EXPECT_STREQ(cameras->DefaultCameraName().Text(), c.accepted ? c.name : "Producer Front");
    }
}

TEST_F(ProducerCamerasTest, CopyIntoProducerCameraAndSwitcherReplacement) {
    FbxScene* scene = MakeScene();
    FbxProducerCameras* cameras = scene->ProducerCameras();
    FbxCamera* fileCamera = FbxCamera::Create(manager, "file camera");
    fileCamera->Property(C::kFocusDistance).SetDouble(42.0);
    // The switcher's name is no valid target here, even though SelectDefaultCamera accepts it.
    EXPECT_FALSE(cameras->CopyIntoProducerCamera("Camera Switcher", fileCamera));
    EXPECT_FALSE(cameras->CopyIntoProducerCamera("Producer Top", nullptr));
    EXPECT_FALSE(cameras->CopyIntoProducerCamera(nullptr, fileCamera));
    EXPECT_TRUE(cameras->CopyIntoProducerCamera("Producer Back", fileCamera));
    EXPECT_EQ(cameras->BackCamera()->Property(C::kFocusDistance).GetDouble(), 42.0);

    // Counted after the scene and the file camera exist, so only switchers and their nodes change
    // the number. Two are added, then two more, and the first pair goes, which leaves before + 2.
    const int before = manager->CountObjects();
    FbxNode* firstNode = FbxNode::Create(manager, "first switch");
    FbxNodeAttribute* first = FbxNodeAttribute::Create(manager, "first");
    firstNode->AttachAttribute(first);
    cameras->ReplaceCameraSwitcher(first);
    EXPECT_EQ(cameras->CameraSwitcher(), first);
    // The switcher is reached through its own accessor and does not count as one of the held
    // cameras.
    EXPECT_FALSE(cameras->HoldsCamera(first));
    // Replacing destroys the old switcher, so handing in the current one again must be recognised,
    // or it would destroy itself.
    cameras->ReplaceCameraSwitcher(first);
    EXPECT_EQ(cameras->CameraSwitcher(), first) << "the same switcher stays";
    FbxNode* secondNode = FbxNode::Create(manager, "second switch");
    FbxNodeAttribute* second = FbxNodeAttribute::Create(manager, "second");
    secondNode->AttachAttribute(second);
    cameras->ReplaceCameraSwitcher(second);
    EXPECT_EQ(cameras->CameraSwitcher(), second);
    // The first switcher went with its node.
    EXPECT_EQ(manager->CountObjects(), before + 2);
    // The count could also come out right with the wrong pair gone, so the first pair is looked
    // for by address. Both pointers are compared and never followed, as their objects no longer
    // exist.
    for (int i = 0; i < manager->CountObjects(); ++i) {
        EXPECT_NE(manager->ObjectAt(i), firstNode);
        EXPECT_NE(manager->ObjectAt(i), first);
    }
}

TEST_F(ProducerCamerasTest, DestroyingTheSceneTakesTheCamerasAlong) {
    const int before = manager->CountObjects();
    FbxScene* scene = MakeScene();
    // Seven cameras and seven nodes make 14, and the scene itself brings the number above that.
    EXPECT_GT(manager->CountObjects(), before + 14);
    scene->Dispose();
    // The starting count was taken before the scene was made, so a single camera or node left
    // behind would show.
    EXPECT_EQ(manager->CountObjects(), before);
}

}  // namespace
}  // namespace rezida
