/*
 * Checks a stereo rig, which is itself a camera and holds a left and a right eye camera. The tests
 * set mode, separation, zero parallax and toe-in through the rig's properties, then compare the
 * eye matrices and film offsets the rig derives from them. The eyes are connections on two of the
 * rig's properties, so storing, replacing, refusing and removing an eye is checked by counting
 * connections as well as by the getters. Both eyes must be stored before their lens properties can
 * be linked to the rig's; with one missing, linking fails.
 */
#include "shading/node_attributes/camera_stereo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shading_test_support.h"

namespace rezida {
namespace {

using S = FbxCameraStereoProperty;
using C = FbxCameraProperty;

class CameraStereoTest : public testing::ShadingTest {
protected:
    FbxCameraStereo* MakeRig(const char* name = "rig") {
        return FbxCameraStereo::Create(manager, name);
    }
    // A rig with both eyes set.
    FbxCameraStereo* MakeRigWithEyes() {
        FbxCameraStereo* rig = MakeRig();
        // EXPECT is used because the ASSERT macros need a function returning void. A failed store
        // is reported and the rig still goes back to the caller.
        EXPECT_TRUE(rig->StoreLeftCamera(FbxCamera::Create(manager, "left")));
        EXPECT_TRUE(rig->StoreRightCamera(FbxCamera::Create(manager, "right")));
        return rig;
    }
    // The result of the write is dropped on purpose; a value that did not arrive shows up in the
    // matrices and offsets compared later.
    static void Set(FbxCameraStereo* rig, S which, double value) {
        (void)rig->Property(which).SetDouble(value);
    }
    // Takes a plain int so that a test can also store a mode outside the four enum items, such as
    // 7.
    static void SetMode(FbxCameraStereo* rig, int mode) {
        (void)rig->Property(S::kStereo).SetInteger(mode);
    }
    static void ExpectSame(const FbxAffine4& a, const FbxAffine4& b) {
        EXPECT_FALSE(a.DiffersFrom(b));
    }
    // Builds an expected local matrix: the eye is moved by x along the rig's x axis and turned by
    // yaw degrees about y, with unit scale.
    static FbxAffine4 Eye(double x, double yaw) {
        return FbxAffine4::FromTRS(FbxVec4(x, 0.0, 0.0, 1.0), FbxVec4(0.0, yaw, 0.0, 1.0),
                                   FbxVec4(1.0, 1.0, 1.0, 1.0));
    }
};

TEST_F(CameraStereoTest, ANewRig) {
    FbxCameraStereo* rig = MakeRig();
    ASSERT_NE(rig, nullptr);
    EXPECT_STREQ(FbxClassInfo::Name(rig->ClassIdOf()), "FbxCameraStereo");
    EXPECT_TRUE(FbxClassInfo::DerivesFrom(rig->ClassIdOf(), FbxCamera::StaticClassId()));
    EXPECT_EQ(rig->AttributeKind(), FbxAttributeKind::kCameraStereo);
    EXPECT_STREQ(rig->TypeFlagList().ItemAt(0)->text.Text(), "CameraStereo");
    // A null container gives a null rig instead of one that belongs nowhere.
    EXPECT_EQ(FbxCameraStereo::CreateIn(nullptr, "x"), nullptr);
    // The camera's properties come first, then the rig's.
    EXPECT_NEAR(rig->Property(C::kFocalLength).GetDouble(), 34.89327621672628, 1e-12);
    EXPECT_EQ(rig->Property(S::kStereo).GetInteger(), FbxCameraStereo::kStereoNone);
    // The four items are the modes none, converged, off-axis and parallel. A second rig must still
    // show four, not eight, which would mean the items had been added again.
    EXPECT_EQ(rig->Property(S::kStereo).EnumCount(), 4);
    EXPECT_STREQ(rig->Property(S::kStereo).EnumValue(2), "Off-axis");
    EXPECT_TRUE(rig->Property(S::kInteraxialSeparation).TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_FALSE(rig->Property(S::kPrecompFileName).TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_TRUE(rig->Property(S::kPrecompFileName).GetString().IsBlank());
    EXPECT_EQ(rig->RootProperty().ChildByName("RelativePrecompFileName"),
              rig->Property(S::kRelativePrecompFileName));
    EXPECT_EQ(rig->LeftCamera(), nullptr);
    EXPECT_EQ(rig->RightCamera(), nullptr);
    EXPECT_EQ(rig->LeftEyeFilmOffset(), 0.0);

    // A second rig inherits the template without repeating enum items.
    FbxCameraStereo* second = MakeRig("second");
    EXPECT_EQ(second->Property(S::kStereo).EnumCount(), 4);

    // Defaults come back; the last up direction stays.
    Set(rig, S::kZeroParallax, 12.0);
    // A plain camera's RestoreDefaults sets y of this vector to 1, so a vector along z shows that
    // the rig leaves it alone.
    rig->SetLastUpDirection(FbxVec4(0.0, 0.0, 1.0, 1.0));
    rig->RestoreDefaults();
    EXPECT_EQ(rig->Property(S::kZeroParallax).GetDouble(), 0.0);
    EXPECT_VEC4_EQ(rig->LastUpDirection(), FbxVec4(0.0, 0.0, 1.0, 1.0));
}

// Runs the same settings through each mode, so the differences between the rows come from the mode
// alone.
TEST_F(CameraStereoTest, EyeMatricesAndOffsetsByMode) {
    // The turn that aims an eye at the zero parallax distance: half the separation over that
    // distance is 3.25 / 100, the same as 6.5 / 200, which gives about 1.861 degrees.
    const double converged = std::atan(6.5 / 200.0) * 57.29577951308232;
    struct Case {
        int mode;
        FbxAffine4 left;
        FbxAffine4 right;
        double leftOffset;
        double rightOffset;
    };
    // Both eyes sit at half the separation, 3.25 to either side, except in mode none. Converged
    // adds the toe-in of 2 to the aiming turn, about 3.861 degrees inwards for each eye. Off-axis
    // turns by the toe-in alone and moves the film instead: 35 * 6.5 / 5080 is about 0.0448, so
    // left becomes 0.2948 and right -0.5448. Parallel ignores both the toe-in and the rig's film
    // offsets.
    const Case cases[] = {
        {FbxCameraStereo::kStereoNone, FbxAffine4(), FbxAffine4(), 0.0, 0.0},
        {FbxCameraStereo::kConverged, Eye(-3.25, -converged - 2.0), Eye(3.25, 2.0 + converged),
         0.25, -0.5},
        {FbxCameraStereo::kOffAxis, Eye(-3.25, -2.0), Eye(3.25, 2.0), 0.25 + 35.0 * 6.5 / 5080.0,
         -0.5 - 35.0 * 6.5 / 5080.0},
        {FbxCameraStereo::kParallel, Eye(-3.25, 0.0), Eye(3.25, 0.0), 0.0, 0.0},
        {7, Eye(-3.25, 0.0), Eye(3.25, 0.0), 0.125, 0.375},  // the eyes' own offsets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new rig for each row keeps settings from one mode out of the next.
        FbxCameraStereo* rig = MakeRigWithEyes();
        (void)rig->LeftCamera()->Property(C::kFilmOffsetX).SetDouble(0.125);
        (void)rig->RightCamera()->Property(C::kFilmOffsetX).SetDouble(0.375);
        (void)rig->Property(C::kFocalLength).SetDouble(35.0);
        Set(rig, S::kInteraxialSeparation, 6.5);
        Set(rig, S::kZeroParallax, 100.0);
        Set(rig, S::kToeInAdjust, 2.0);
        // These differ from the eyes' own 0.125 and 0.375, so a result tells which of the two
        // sources the mode used.
        Set(rig, S::kFilmOffsetLeftCam, 0.25);
        Set(rig, S::kFilmOffsetRightCam, -0.5);
        SetMode(rig, c.mode);
        ExpectSame(rig->LeftEyeLocalMatrix(), c.left);
        ExpectSame(rig->RightEyeLocalMatrix(), c.right);
        EXPECT_DOUBLE_EQ(rig->LeftEyeFilmOffset(), c.leftOffset);
        EXPECT_DOUBLE_EQ(rig->RightEyeFilmOffset(), c.rightOffset);
        // On no node the global matrices are the identity.
        ExpectSame(rig->LeftEyeGlobalMatrix(), FbxAffine4());
        // The rig was not added to a node, so even a mode with moved eyes, such as parallel, gives
        // no global position.
        ExpectSame(rig->RightEyeGlobalMatrix(), FbxAffine4());
    }
}

// No eye cameras are stored here: the global matrices need just the rig's settings and its node.
TEST_F(CameraStereoTest, GlobalEyesFollowTheRigsNode) {
    FbxCameraStereo* rig = MakeRig();
    SetMode(rig, FbxCameraStereo::kParallel);
    Set(rig, S::kInteraxialSeparation, 6.5);
    FbxNode* node = MakeNode("rigNode");
    // The global matrices depend on this connection; without it they would stay the identity.
    ASSERT_TRUE(node->AddAttribute(rig));
    (void)node->Property(FbxNodeProperty::kLclTranslation).SetVec3(FbxVec3(0.0, 10.0, 0.0));
    (void)node->Property(FbxNodeProperty::kLclRotation).SetVec3(FbxVec3(0.0, 90.0, 0.0));
    // The eye's offset along the rig's x, turned with the rig.
    const FbxVec4 left = rig->LeftEyeGlobalMatrix().Translation();
    // A turn of 90 degrees about y carries the x axis to -z. The left eye at x = -3.25 therefore
    // lands at z = 3.25, and the right eye at z = -3.25, both lifted by the node's height of 10.
    // The tolerance absorbs the rounding of the sine and cosine.
    EXPECT_NEAR(left.x(), 0.0, 1e-9);
    EXPECT_NEAR(left.y(), 10.0, 1e-9);
    EXPECT_NEAR(left.z(), 3.25, 1e-9);
    const FbxVec4 right = rig->RightEyeGlobalMatrix().Translation();
    EXPECT_NEAR(right.z(), -3.25, 1e-9);
}

TEST_F(CameraStereoTest, EyesAreSetOnlyToCameras) {
    FbxCameraStereo* rig = MakeRigWithEyes();
    FbxCamera* left = rig->LeftCamera();
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->NameText(), "left");
    EXPECT_STREQ(rig->RightCamera()->NameText(), "right");
    // Null takes the eye away.
    EXPECT_TRUE(rig->StoreLeftCamera(nullptr));
    EXPECT_EQ(rig->LeftCamera(), nullptr);
    // The connection itself must be gone; a null getter alone could also mean that the first
    // source is not a camera.
    EXPECT_EQ(rig->Property(S::kLeftCamera).CountSourceObjects(), 0);
    // Setting the same eye again changes nothing; another replaces it.
    EXPECT_TRUE(rig->StoreLeftCamera(left));
    EXPECT_TRUE(rig->StoreLeftCamera(left));
    EXPECT_EQ(rig->Property(S::kLeftCamera).CountSourceObjects(), 1);
    FbxCameraStereo* other = MakeRig("other");
    // A rig derives from the camera class, so another rig is accepted as an eye.
    EXPECT_TRUE(rig->StoreLeftCamera(other));
    EXPECT_EQ(rig->LeftCamera(), other);
    EXPECT_EQ(rig->Property(S::kLeftCamera).CountSourceObjects(), 1);

    // Only the first source counts, and only when it is a camera.
    rig->Property(S::kRightCamera).UnlinkAllSourceObjects();
    // Linking straight to the property goes round StoreRightCamera and lets a plain object come
    // first. The camera linked behind it is not searched for.
    rig->Property(S::kRightCamera).LinkSourceObject(FbxObject::Create(manager, "plain2"));
    rig->Property(S::kRightCamera).LinkSourceObject(left);
    EXPECT_EQ(rig->RightCamera(), nullptr);
    EXPECT_EQ(rig->RightEyeFilmOffset(), 0.0);
    // The left eye is still set, yet linking needs both and fails.
    EXPECT_FALSE(rig->LinkEyeProperties());
}

// A rig whose owner refuses every change of its eyes.
class RefusingRig : public FbxCameraStereo {
public:
    using FbxCameraStereo::FbxCameraStereo;
    // Answers the question asked before a set with false for the two eye properties, which vetoes
    // the change. Other events go on to the base class, so the rig keeps its normal handling.
    bool OnPropertyEvent(int eventType, const FbxPropertyRef& property) override {
        if (eventType == FbxPropertyRef::kAskBeforeSet && refuse &&
            (property == Property(S::kLeftCamera) || property == Property(S::kRightCamera))) {
            return false;
        }
        return FbxCameraStereo::OnPropertyEvent(eventType, property);
    }
    // Starts false so that a first eye can be stored; the test turns it on afterwards.
    bool refuse = false;
};

TEST_F(CameraStereoTest, ARefusedEyeKeepsTheOldOne) {
    FbxClassInfo* record = FbxCameraStereo::StaticClassId();
    const FbxObjectAllocator original = FbxClassInfo::Allocator(record);
    // Create makes its object through the class record's allocator, so swapping that is enough for
    // MakeRig to return a RefusingRig.
    ASSERT_TRUE(FbxClassInfo::SetAllocator(record, &FbxAllocateObject<RefusingRig>));
    auto* rig = dynamic_cast<RefusingRig*>(MakeRig());
    // Put back right after the single creation and before the next check can leave the test, so
    // that later rigs are plain ones again.
    ASSERT_TRUE(FbxClassInfo::SetAllocator(record, original));
    ASSERT_NE(rig, nullptr);
    FbxCamera* first = FbxCamera::Create(manager, "first");
    ASSERT_TRUE(rig->StoreRightCamera(first));
    rig->refuse = true;
    EXPECT_FALSE(rig->StoreRightCamera(FbxCamera::Create(manager, "second")));
    EXPECT_EQ(rig->RightCamera(), first);
    // Removal asks the owner too: null is refused in the same way and the first camera stays.
    EXPECT_FALSE(rig->StoreRightCamera(nullptr));
    EXPECT_EQ(rig->RightCamera(), first);
}

TEST_F(CameraStereoTest, LinkedEyesReadTheRigsLens) {
    FbxCameraStereo* rig = MakeRig();
    ASSERT_TRUE(rig->StoreLeftCamera(FbxCamera::Create(manager, "left")));
    EXPECT_FALSE(rig->LinkEyeProperties());
    // The failed call left nothing half done: the left eye was not linked on its own.
    EXPECT_EQ(rig->Property(C::kFocalLength).CountDestinationProperties(), 0);
    ASSERT_TRUE(rig->StoreRightCamera(FbxCamera::Create(manager, "right")));

    (void)rig->Property(C::kFocalLength).SetDouble(50.0);
    ASSERT_TRUE(rig->LinkEyeProperties());
    for (FbxCamera* eye : {rig->LeftCamera(), rig->RightCamera()}) {
        // The rig's property is the source of the eye's, so the eye reads the rig's value through
        // the connection.
        EXPECT_TRUE(eye->Property(C::kFilmSqueezeRatio)
                        .HasSourceProperty(rig->Property(C::kFilmSqueezeRatio)));
        EXPECT_EQ(eye->Property(C::kFocalLength).GetDouble(), 50.0);
    }
    (void)rig->Property(C::kFocalLength).SetDouble(70.0);
    rig->StoreFarPlane(900.0);
    // The format index brings several film values with it. Only the rig is written, yet both eyes
    // read squeeze ratio 2.0 and film width 0.864 through their links.
    rig->StoreFilmFormatIndex(7);
    for (FbxCamera* eye : {rig->LeftCamera(), rig->RightCamera()}) {
        EXPECT_EQ(eye->Property(C::kFocalLength).GetDouble(), 70.0);
        EXPECT_EQ(eye->FarPlane(), 900.0);
        EXPECT_EQ(eye->FilmSqueezeRatio(), 2.0);
        EXPECT_EQ(eye->FilmWidth(), 0.864);
    }
    // Linking again adds no second connection.
    ASSERT_TRUE(rig->LinkEyeProperties());
    // One destination per eye; a second round of linking that repeated connections would give 4.
    EXPECT_EQ(rig->Property(C::kNearPlane).CountDestinationProperties(), 2);
}

}  // namespace
}  // namespace rezida
