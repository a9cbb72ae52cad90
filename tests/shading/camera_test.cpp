/*
 * Checks a camera's properties, text members, texture slots, copying and creation. A camera takes
 * its defaults from a class template that later cameras share, so the tests look at the first
 * camera and also at ones made after it. Typed accessors such as NearPlane and the property
 * handles are two ways to the same values, and the tests cross from one to the other. Textures are
 * held as connections on a property, while file and media names are text that reads as null when
 * empty.
 */
#include "shading/node_attributes/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "object/values/value_kind.h"
#include "shading/textures/texture.h"
#include "shading_test_support.h"

namespace rezida {
namespace {

using C = FbxCameraProperty;

// Cameras are made in the manager of the shading fixture; the default name serves tests that need
// just one.
class CameraTest : public testing::ShadingTest {
protected:
    FbxCamera* MakeCamera(const char* name = "camera") { return FbxCamera::Create(manager, name); }
};

TEST_F(CameraTest, NewCameraReadsItsDefaults) {
    FbxCamera* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->AttributeKind(), FbxAttributeKind::kCamera);
    EXPECT_STREQ(FbxClassInfo::Name(camera->ClassIdOf()), "FbxCamera");
    const FbxCharStringList flags = camera->TypeFlagList();
    // Fatal, because the next line reads item 0 and needs the list to hold it.
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.ItemAt(0)->text.Text(), "Camera");

    // This is 25.115 rounded to a float and read back as a double, so the exact comparison would
    // fail against the literal 25.115.
    EXPECT_EQ(camera->Property(C::kFieldOfView).GetDouble(), 25.114999771118164);
    EXPECT_EQ(camera->Property(C::kFieldOfViewX).GetDouble(), 40.0);
    EXPECT_EQ(camera->Property(C::kFieldOfViewY).GetDouble(), 40.0);
    EXPECT_NEAR(camera->Property(C::kFocalLength).GetDouble(), 34.89327621672628, 1e-12);
    EXPECT_DOUBLE_EQ(camera->Property(C::kFilmAspectRatio).GetDouble(), 1.3333333333333333);
    EXPECT_EQ(camera->ApertureMode(), FbxCamera::kApertureVertical);
    EXPECT_EQ(camera->NearPlane(), 10.0);
    EXPECT_EQ(camera->FarPlane(), 4000.0);
    // The two conversions undo each other, here within 1e-9. Zero is a special case in both
    // directions: geometry would ask for an infinite focal length at angle 0, and for 180 degrees
    // at focal length 0, but the camera returns 0.
    EXPECT_NEAR(camera->AngleFromFocalLength(camera->FocalLengthFromAngle(25.115)), 25.115, 1e-9);
    EXPECT_EQ(camera->FocalLengthFromAngle(0.0), 0.0);
    EXPECT_EQ(camera->AngleFromFocalLength(0.0), 0.0);

    // A sample of the table: every kind of default, flags, limits and
    // enum items.
    const FbxVec3 background = camera->Property(C::kBackgroundColor).GetVec3();
    EXPECT_DOUBLE_EQ(background[0], 0.63);
    EXPECT_EQ(camera->Property(C::kUpVector).GetVec3()[1], 1.0);
    EXPECT_TRUE(camera->Property(C::kUseRealTimeMotionBlur).GetBool());
    EXPECT_EQ(camera->Property(C::kFrameSamplingCount).GetInteger(), 7);
    EXPECT_EQ(camera->Property(C::kFrameSamplingType).GetInteger(), 1);
    // Compared exactly with a literal of fourteen decimals, which is a different double from the
    // 1.3333333333333333 of the film aspect ratio. Writing 4.0 / 3.0 here would break the check.
    EXPECT_EQ(camera->Property(C::kSafeAreaAspectRatio).GetDouble(), 1.33333333333333);
    EXPECT_EQ(camera->Property(C::kAntialiasingIntensity).GetDouble(), 0.77777);
    EXPECT_TRUE(camera->Property(C::kPosition).TestFlag(FbxPropertyFlags::kAnimatable));
    // Film width is declared but not animatable, while position is animatable, so the flags are
    // seen to differ from property to property.
    EXPECT_FALSE(camera->Property(C::kFilmWidth).TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_TRUE(camera->Property(C::kFilmWidth).TestFlag(FbxPropertyFlags::kDeclared));
    EXPECT_DOUBLE_EQ(camera->Property(C::kNearPlane).Minimum(), 0.001);
    EXPECT_DOUBLE_EQ(camera->Property(C::kFarPlane).Maximum(), 600000.0);
    EXPECT_DOUBLE_EQ(camera->Property(C::kPixelAspectRatio).Minimum(), 0.05);
    const FbxPropertyRef& method = camera->Property(C::kAntialiasingMethod);
    // Fatal, since item 1 is read next.
    ASSERT_EQ(method.EnumCount(), 2);
    EXPECT_STREQ(method.EnumValue(1), "Specific Distance");
    EXPECT_EQ(camera->Property(C::kFilmFormatIndex).EnumCount(), 12);
    EXPECT_EQ(camera->Property(C::kCameraFormat).EnumCount(), 11);
    // A texture slot has no value of its own kind to read; the texture is the source object
    // connected to it, and a new camera has none.
    EXPECT_EQ(camera->Property(C::kBackgroundTexture).ValueKind(), FbxValueKind::kReference);
    EXPECT_EQ(camera->Property(C::kBackgroundTexture).CountSourceObjects(), 0);

    // Properties are found by their names, blanks included.
    for (int i = 0; i < FbxCamera::kPropertyCount; ++i) {
        // The cast relies on the enumerators running from 0 to kPropertyCount - 1 without gaps.
        // For each one, the lookup by name must end at the very property that the handle gives.
        const auto which = static_cast<FbxCameraProperty>(i);
        EXPECT_EQ(camera->RootProperty().ChildByName(FbxCamera::PropertyName(which)),
                  camera->Property(which))
            << FbxCamera::PropertyName(which);
    }
    EXPECT_TRUE(camera->RootProperty().ChildByName("Color").IsUsable());
}

TEST_F(CameraTest, LaterCamerasInheritTheTemplateWithoutRepeatingItems) {
    FbxCamera* first = MakeCamera("first");
    FbxCamera* second = MakeCamera("second");
    EXPECT_EQ(second->Property(C::kFieldOfView).GetDouble(), 25.114999771118164);
    // Nothing has been written to this property on the second camera, so it still takes the
    // template's value.
    EXPECT_EQ(second->Property(C::kFieldOfView).ValueInheritState(), 1);
    // Repeating the template's items for the second camera would give 12 instead of 6.
    EXPECT_EQ(second->Property(C::kGateFit).EnumCount(), 6);
    EXPECT_TRUE(second->StoreApertureMode(FbxCamera::kApertureHorizontal));
    EXPECT_EQ(second->ApertureMode(), FbxCamera::kApertureHorizontal);
    // The write went to the second camera alone; had it reached the shared template, the first
    // camera would read horizontal too.
    EXPECT_EQ(first->ApertureMode(), FbxCamera::kApertureVertical);
}

// Cameras made after the first two reuse the handles the class remembered:
// each must still be its own property of that name, with the template's
// computed defaults.
TEST_F(CameraTest, LaterCamerasHoldTheirOwnHandles) {
    // Four cameras, so that two of them come after the first two and take the path with remembered
    // handles.
    for (const char* name : {"first", "second", "third", "fourth"}) {
        FbxCamera* camera = MakeCamera(name);
        ASSERT_NE(camera, nullptr);
        for (int i = 0; i < FbxCamera::kPropertyCount; ++i) {
            const auto which = static_cast<FbxCameraProperty>(i);
            // A remembered handle that pointed at another property, or at another camera, would
            // differ from what this camera's own root finds by name.
            EXPECT_EQ(camera->RootProperty().ChildByName(FbxCamera::PropertyName(which)),
                      camera->Property(which))
                << name << " " << FbxCamera::PropertyName(which);
        }
        EXPECT_NEAR(camera->Property(C::kFocalLength).GetDouble(), 34.89327621672628, 1e-12);
        EXPECT_DOUBLE_EQ(camera->Property(C::kFilmAspectRatio).GetDouble(), 1.3333333333333333);
        // Limits, enum items and flags are checked again here because they are set up apart from
        // the values and could be lost on the shorter path.
        EXPECT_DOUBLE_EQ(camera->Property(C::kNearPlane).Minimum(), 0.001) << name;
        EXPECT_DOUBLE_EQ(camera->Property(C::kFarPlane).Maximum(), 600000.0) << name;
        EXPECT_EQ(camera->Property(C::kGateFit).EnumCount(), 6) << name;
        EXPECT_TRUE(camera->Property(C::kPosition).TestFlag(FbxPropertyFlags::kAnimatable)) << name;
        EXPECT_TRUE(camera->Property(C::kFilmWidth).TestFlag(FbxPropertyFlags::kDeclared)) << name;
        // Written through the handle and read by the accessor, which shows that both reach this
        // camera's property. The value 5.0 lies within the limit, whose minimum is 0.001.
        EXPECT_TRUE(camera->Property(C::kNearPlane).SetDouble(5.0));
        EXPECT_EQ(camera->NearPlane(), 5.0) << name;
    }
}

TEST_F(CameraTest, TextMembersAndPlates) {
    FbxCamera* camera = MakeCamera();
    // An unset name reads as null, not as an empty string. Storing an empty string or null brings
    // it back to that state.
    EXPECT_EQ(camera->BackgroundMediaName(), nullptr);
    camera->StoreBackgroundMediaName("clip");
    EXPECT_STREQ(camera->BackgroundMediaName(), "clip");
    camera->StoreBackgroundMediaName("");
    EXPECT_EQ(camera->BackgroundMediaName(), nullptr);
    camera->StoreForegroundFileName("front.png");
    camera->StoreForegroundFileName(nullptr);
    EXPECT_EQ(camera->ForegroundFileName(), nullptr);

    // Null returns false even when there is no texture to take away, so the result cannot tell a
    // caller whether something was removed.
    EXPECT_FALSE(camera->StoreForegroundTexture(nullptr));
    EXPECT_EQ(camera->Property(C::kForegroundTexture).CountSourceObjects(), 0);
    EXPECT_EQ(camera->ForegroundTexture(), nullptr);

    auto* texture = Make<FbxTexture>("texture");
    EXPECT_TRUE(camera->StoreForegroundTexture(texture));
    EXPECT_EQ(camera->ForegroundTexture(), texture);
    EXPECT_TRUE(camera->StoreForegroundTexture(texture));
    // Storing the same texture twice leaves one connection.
    EXPECT_EQ(camera->Property(C::kForegroundTexture).CountSourceObjects(), 1);
    // A refused change keeps the texture there was; null takes it away and
    // still fails.
    FbxObject* plain = FbxObject::Create(manager, "plain");
    // The setter takes a general object and checks its class itself. The refusal comes before the
    // old texture is unlinked, or the slot would be empty on the next line.
    EXPECT_FALSE(camera->StoreForegroundTexture(plain));
    EXPECT_EQ(camera->ForegroundTexture(), texture);
    EXPECT_FALSE(camera->StoreForegroundTexture(nullptr));
    EXPECT_EQ(camera->ForegroundTexture(), nullptr);
    EXPECT_EQ(camera->Property(C::kForegroundTexture).CountSourceObjects(), 0);
    EXPECT_TRUE(camera->StoreForegroundTexture(texture));
    auto* other = Make<FbxTexture>("other");
    EXPECT_TRUE(camera->StoreForegroundTexture(other));
    EXPECT_EQ(camera->ForegroundTexture(), other);
    // The new texture takes the old one's place instead of being added behind it.
    EXPECT_EQ(camera->Property(C::kForegroundTexture).CountSourceObjects(), 1);
    // Only the first source counts, and only when it is a texture.
    camera->Property(C::kForegroundTexture).UnlinkAllSourceObjects();
    // Linked directly, past the setter's class check, so that a plain object can stand before the
    // texture.
    camera->Property(C::kForegroundTexture).LinkSourceObject(plain);
    camera->Property(C::kForegroundTexture).LinkSourceObject(texture);
    EXPECT_EQ(camera->ForegroundTexture(), nullptr);
}

TEST_F(CameraTest, CopyRestoreAndCreation) {
    FbxCamera* source = MakeCamera("source");
    source->StoreBackgroundFileName("back.png");
    source->StoreForegroundMediaName("front");
    source->Property(C::kOrthoZoom).SetDouble(3.0);
    FbxCamera* copy = MakeCamera("copy");
    // The copy takes over the name, the text members and the property values, so "copy" is called
    // "source" afterwards.
    copy->CopyFromPeer(*source);
    EXPECT_STREQ(copy->NameText(), "source");
    EXPECT_STREQ(copy->BackgroundFileName(), "back.png");
    EXPECT_STREQ(copy->ForegroundMediaName(), "front");
    EXPECT_EQ(copy->Property(C::kOrthoZoom).GetDouble(), 3.0);

    // Onto another class: nothing changes.
    FbxNodeAttribute* other = FbxNodeAttribute::Create(manager, "other");
    // A camera is more than a plain node attribute, so the copy is not made, and even the name
    // stays.
    other->CopyFromPeer(*source);
    EXPECT_STREQ(other->NameText(), "other");

    // Read before RestoreDefaults on purpose: y is 0 until that call sets it to 1, with w also 1.
    EXPECT_EQ(copy->LastUpDirection()[1], 0.0);
    copy->RestoreDefaults();
    EXPECT_EQ(copy->Property(C::kOrthoZoom).GetDouble(), 1.0);
    EXPECT_EQ(copy->LastUpDirection()[1], 1.0);
    EXPECT_EQ(copy->LastUpDirection()[3], 1.0);

    EXPECT_EQ(FbxCamera::CreateIn(nullptr, "x"), nullptr);
    FbxCamera* inside = FbxCamera::CreateIn(source, "inside");
    ASSERT_NE(inside, nullptr);
    // Creating inside an object connects the new camera to that object's root property as a
    // source. Here the container is itself a camera; a null container gives null.
    EXPECT_TRUE(FbxPropertyRef::RootOf(source).HasSourceObject(inside));
}

}  // namespace
}  // namespace rezida
