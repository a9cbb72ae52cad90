/*
 * Builds a camera's properties from a table, converts between field of view and focal length, and
 * manages the foreground texture. BuildProperties feeds kRows to the row builder together with
 * FilmDefault, which computes the two defaults that depend on film properties built earlier; a
 * forced build then overwrites the angles and the focal length. Both conversions rest on
 * ApertureSize, so their results change with the film size, squeeze ratio and aperture mode. The
 * foreground texture is held as a source connection of its property rather than as a pointer, and
 * changes to it pass through the property's ask and announce calls.
 */
#include "shading/node_attributes/camera.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "object/classes/class_table.h"
#include "object/objects/object_manager.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxCameraProperty;
using K = FbxValueKind;

// Like the lists after it, this one ends in a null pointer, because a row of kRows gives no item
// count. The order of the items is fixed: an enum default in kRows is a position in its list,
// counted from 0.
constexpr const char* kAspectModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution",
                                        "Fixed Width", "Fixed Height", nullptr};
constexpr const char* kFilmFormats[] = {
    "Aperture Format",     "16mm Theatrical",      "Super 16mm",      "35mm Academy",
    "35mm TV Projection",  "35mm Full Aperture",   "35mm 185 Projection",
    "35mm Anamorphic",     "70mm Projection",      "VistaVision",     "DynaVision",
    "IMax",                nullptr};
constexpr const char* kRollOrders[] = {"Rotate-Translate", "Translate-Rotate", nullptr};
// The default is 2, "Vertical", so a new camera measures its angles on the film height
// (ApertureSize).
constexpr const char* kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical",
                                          "Focal Length", nullptr};
constexpr const char* kGateFits[] = {"No Fit",       "Vertical Fit", "Horizontal Fit", "Fill Fit",
                                     "Overscan Fit", "Stretch Fit",  nullptr};
constexpr const char* kCameraFormats[] = {
    "Custom Format", "D1 NTSC",   "NTSC",      "PAL",       "D1 PAL",      "HD",
    "640 x 480",     "320 x 200", "320 x 240", "128 x 128", "Full Screen", nullptr};
// Shared by the back and front plane modes, both of which start at 2, "When Media".
constexpr const char* kPlaneModes[] = {"Disabled", "Always", "When Media", nullptr};
// Both plane distances start at 1, "Absolute From Camera".
constexpr const char* kDistanceModes[] = {"Relative To Interest", "Absolute From Camera", nullptr};
constexpr const char* kSafeAreaStyles[] = {"Round", "Square", nullptr};
constexpr const char* kProjections[] = {"Perspective", "Orthogonal", nullptr};
// "AntialiasingMethod" offers the same two items as "FocusSource".
constexpr const char* kFocusSources[] = {"Camera Interest", "Specific Distance", nullptr};
constexpr const char* kSamplingTypes[] = {"Uniform", "Stochastic", nullptr};

constexpr std::uint32_t A = FbxPropertyFlags::kAnimatable;

// clang-format off
constexpr FbxPropertyRow kRows[] = {
    {P::kPosition, "Position", "Vector", K::kVector, {}, A},
    {P::kUpVector, "UpVector", "Vector", K::kVector, {0, 1, 0}, A},
    {P::kInterestPosition, "InterestPosition", "Vector", K::kVector, {}, A},
    {P::kRoll, "Roll", "Roll", K::kNumber, {}, A},
    {P::kOpticalCenterX, "OpticalCenterX", "OpticalCenterX", K::kNumber, {}, A},
    {P::kOpticalCenterY, "OpticalCenterY", "OpticalCenterY", K::kNumber, {}, A},
    {P::kBackgroundColor, "BackgroundColor", "Color", K::kVector, {0.63, 0.63, 0.63}, A},
    {P::kTurnTable, "TurnTable", "Number", K::kNumber, {}, A},
    {P::kDisplayTurnTableIcon, "DisplayTurnTableIcon", "Bool", K::kBool},
    {P::kUseMotionBlur, "UseMotionBlur", "Bool", K::kBool},
    {P::kUseRealTimeMotionBlur, "UseRealTimeMotionBlur", "Bool", K::kBool, {1}},
    {P::kMotionBlurIntensity, "Motion Blur Intensity", "Number", K::kNumber, {1}, A},
    {P::kAspectRatioMode, "AspectRatioMode", "Enum", K::kEnum, {}, 0, kAspectModes},
    {P::kAspectWidth, "AspectWidth", "Number", K::kNumber, {320}},
    {P::kAspectHeight, "AspectHeight", "Number", K::kNumber, {200}},
    {P::kPixelAspectRatio, "PixelAspectRatio", "Number", K::kNumber, {1}, 0, nullptr, FbxRowLimits(0.05, 20)},
    {P::kFilmOffsetX, "FilmOffsetX", "Number", K::kNumber, {}, A},
    {P::kFilmOffsetY, "FilmOffsetY", "Number", K::kNumber, {}, A},
    {P::kFilmWidth, "FilmWidth", "Number", K::kNumber, {0.816}},
    {P::kFilmHeight, "FilmHeight", "Number", K::kNumber, {0.612}},
    // Its default is the film's ratio as the builder finds it (FilmDefault).
    {P::kFilmAspectRatio, "FilmAspectRatio", "Number", K::kNumber},
    {P::kFilmSqueezeRatio, "FilmSqueezeRatio", "Number", K::kNumber, {1}},
    {P::kFilmFormatIndex, "FilmFormatIndex", "Enum", K::kEnum, {}, 0, kFilmFormats},
    {P::kPreScale, "PreScale", "Number", K::kNumber, {1}, A},
    {P::kFilmTranslateX, "FilmTranslateX", "Number", K::kNumber, {}, A},
    {P::kFilmTranslateY, "FilmTranslateY", "Number", K::kNumber, {}, A},
    {P::kFilmRollPivotX, "FilmRollPivotX", "Number", K::kNumber, {}, A},
    {P::kFilmRollPivotY, "FilmRollPivotY", "Number", K::kNumber, {}, A},
    {P::kFilmRollValue, "FilmRollValue", "Number", K::kNumber, {}, A},
    {P::kFilmRollOrder, "FilmRollOrder", "Enum", K::kEnum, {}, 0, kRollOrders},
    {P::kApertureMode, "ApertureMode", "Enum", K::kEnum, {2}, 0, kApertureModes},
    {P::kGateFit, "GateFit", "Enum", K::kEnum, {}, 0, kGateFits},
    // The angles and the focal length get their final defaults after the
    // last property (BuildProperties).
    {P::kFieldOfView, "FieldOfView", "FieldOfView", K::kNumber, {40}, A, nullptr, FbxRowLimits(1, 179)},
    {P::kFieldOfViewX, "FieldOfViewX", "FieldOfViewX", K::kNumber, {1}, A, nullptr, FbxRowLimits(1, 179)},
    {P::kFieldOfViewY, "FieldOfViewY", "FieldOfViewY", K::kNumber, {1}, A, nullptr, FbxRowLimits(1, 179)},
    {P::kFocalLength, "FocalLength", "Number", K::kNumber, {}, A},
    {P::kCameraFormat, "CameraFormat", "Enum", K::kEnum, {}, 0, kCameraFormats},
    {P::kUseFrameColor, "UseFrameColor", "Bool", K::kBool},
    {P::kFrameColor, "FrameColor", "Color", K::kVector, {0.3, 0.3, 0.3}},
    {P::kShowName, "ShowName", "Bool", K::kBool, {1}},
    {P::kShowInfoOnMoving, "ShowInfoOnMoving", "Bool", K::kBool, {1}},
    {P::kShowGrid, "ShowGrid", "Bool", K::kBool, {1}},
    {P::kShowOpticalCenter, "ShowOpticalCenter", "Bool", K::kBool},
    {P::kShowAzimut, "ShowAzimut", "Bool", K::kBool, {1}},
    {P::kShowTimeCode, "ShowTimeCode", "Bool", K::kBool},
    {P::kShowAudio, "ShowAudio", "Bool", K::kBool},
    {P::kAudioColor, "AudioColor", "Vector", K::kVector, {0, 1, 0}},
    {P::kNearPlane, "NearPlane", "Number", K::kNumber, {10}, 0, nullptr, FbxRowLimits(0.001, 600000)},
    {P::kFarPlane, "FarPlane", "Number", K::kNumber, {4000}, 0, nullptr, FbxRowLimits(0.001, 600000)},
    {P::kAutoComputeClipPanes, "AutoComputeClipPanes", "Bool", K::kBool},
    {P::kViewCameraToLookAt, "ViewCameraToLookAt", "Bool", K::kBool, {1}},
    {P::kViewFrustumNearFarPlane, "ViewFrustumNearFarPlane", "Bool", K::kBool},
    {P::kViewFrustumBackPlaneMode, "ViewFrustumBackPlaneMode", "Enum", K::kEnum, {2}, 0, kPlaneModes},
    {P::kBackPlaneDistance, "BackPlaneDistance", "Number", K::kNumber, {4000}, A},
    {P::kBackPlaneDistanceMode, "BackPlaneDistanceMode", "Enum", K::kEnum, {1}, 0, kDistanceModes},
    {P::kViewFrustumFrontPlaneMode, "ViewFrustumFrontPlaneMode", "Enum", K::kEnum, {2}, 0, kPlaneModes},
    {P::kFrontPlaneDistance, "FrontPlaneDistance", "Number", K::kNumber, {10}, A},
    {P::kFrontPlaneDistanceMode, "FrontPlaneDistanceMode", "Enum", K::kEnum, {1}, 0, kDistanceModes},
    {P::kLockMode, "LockMode", "Bool", K::kBool},
    {P::kLockInterestNavigation, "LockInterestNavigation", "Bool", K::kBool},
    {P::kBackPlateFitImage, "BackPlateFitImage", "Bool", K::kBool},
    {P::kBackPlateCrop, "BackPlateCrop", "Bool", K::kBool},
    {P::kBackPlateCenter, "BackPlateCenter", "Bool", K::kBool, {1}},
    {P::kBackPlateKeepRatio, "BackPlateKeepRatio", "Bool", K::kBool, {1}},
    {P::kBackgroundAlphaTreshold, "BackgroundAlphaTreshold", "Number", K::kNumber, {0.5}},
    {P::kShowBackplate, "ShowBackplate", "Bool", K::kBool, {1}},
    {P::kBackPlaneOffsetX, "BackPlaneOffsetX", "Number", K::kNumber, {}, A},
    {P::kBackPlaneOffsetY, "BackPlaneOffsetY", "Number", K::kNumber, {}, A},
    {P::kBackPlaneRotation, "BackPlaneRotation", "Number", K::kNumber, {}, A},
    {P::kBackPlaneScaleX, "BackPlaneScaleX", "Number", K::kNumber, {1}, A},
    {P::kBackPlaneScaleY, "BackPlaneScaleY", "Number", K::kNumber, {1}, A},
    {P::kBackgroundTexture, "Background Texture", "object", K::kReference},
    {P::kFrontPlateFitImage, "FrontPlateFitImage", "Bool", K::kBool, {1}},
    {P::kFrontPlateCrop, "FrontPlateCrop", "Bool", K::kBool},
    {P::kFrontPlateCenter, "FrontPlateCenter", "Bool", K::kBool, {1}},
    {P::kFrontPlateKeepRatio, "FrontPlateKeepRatio", "Bool", K::kBool, {1}},
    {P::kForegroundOpacity, "Foreground Opacity", "Number", K::kNumber, {1}},
    {P::kShowFrontplate, "ShowFrontplate", "Bool", K::kBool, {1}},
    {P::kFrontPlaneOffsetX, "FrontPlaneOffsetX", "Number", K::kNumber, {}, A},
    {P::kFrontPlaneOffsetY, "FrontPlaneOffsetY", "Number", K::kNumber, {}, A},
    {P::kFrontPlaneRotation, "FrontPlaneRotation", "Number", K::kNumber, {}, A},
    {P::kFrontPlaneScaleX, "FrontPlaneScaleX", "Number", K::kNumber, {1}, A},
    {P::kFrontPlaneScaleY, "FrontPlaneScaleY", "Number", K::kNumber, {1}, A},
    {P::kForegroundTexture, "Foreground Texture", "object", K::kReference},
    {P::kDisplaySafeArea, "DisplaySafeArea", "Bool", K::kBool},
    {P::kDisplaySafeAreaOnRender, "DisplaySafeAreaOnRender", "Bool", K::kBool},
    {P::kSafeAreaDisplayStyle, "SafeAreaDisplayStyle", "Enum", K::kEnum, {1}, 0, kSafeAreaStyles},
    {P::kSafeAreaAspectRatio, "SafeAreaAspectRatio", "Number", K::kNumber, {1.33333333333333}},
    {P::kUse2DMagnifierZoom, "Use2DMagnifierZoom", "Bool", K::kBool},
    {P::k2DMagnifierZoom, "2D Magnifier Zoom", "Number", K::kNumber, {100}, A},
    {P::k2DMagnifierX, "2D Magnifier X", "Number", K::kNumber, {50}, A},
    {P::k2DMagnifierY, "2D Magnifier Y", "Number", K::kNumber, {50}, A},
    {P::kCameraProjectionType, "CameraProjectionType", "Enum", K::kEnum, {}, 0, kProjections},
    {P::kOrthoZoom, "OrthoZoom", "Number", K::kNumber, {1}},
    {P::kUseRealTimeDOFAndAA, "UseRealTimeDOFAndAA", "Bool", K::kBool},
    {P::kUseDepthOfField, "UseDepthOfField", "Bool", K::kBool},
    {P::kFocusSource, "FocusSource", "Enum", K::kEnum, {}, 0, kFocusSources},
    {P::kFocusAngle, "FocusAngle", "Number", K::kNumber, {3.5}},
    {P::kFocusDistance, "FocusDistance", "Number", K::kNumber, {200}},
    {P::kUseAntialiasing, "UseAntialiasing", "Bool", K::kBool},
    {P::kAntialiasingIntensity, "AntialiasingIntensity", "Number", K::kNumber, {0.77777}},
    {P::kAntialiasingMethod, "AntialiasingMethod", "Enum", K::kEnum, {}, 0, kFocusSources},
    {P::kUseAccumulationBuffer, "UseAccumulationBuffer", "Bool", K::kBool},
    {P::kFrameSamplingCount, "FrameSamplingCount", "Integer", K::kInteger, {7}},
    {P::kFrameSamplingType, "FrameSamplingType", "Enum", K::kEnum, {1}, 0, kSamplingTypes},
};
// clang-format on
static_assert(std::size(kRows) == FbxCamera::kPropertyCount);
// PropertyName indexes kRows by enumerator, and FilmDefault needs the film rows ahead of the rows
// it computes. A new property therefore goes at the same place in the enum and in the table.
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxCameraProperty");

// The default angle is the single-precision value of 25.115 as a double; its
// focal length is computed from 25.115 itself.
constexpr double kDefaultFieldOfView = static_cast<double>(25.115f);
constexpr double kDefaultFocalAngle = 25.115;
// Pi / 180. The conversions below take and return degrees, while std::tan and std::atan work in
// radians.
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// The two defaults computed from the film properties declared before them.
bool FilmDefault(FbxObject& object, const FbxPropertyRow& row, double& number) {
    // The cast relies on this callback being passed only by FbxCamera::BuildProperties, where the
    // object is a camera.
    const auto& camera = static_cast<const FbxCamera&>(object);
    if (row.slot == static_cast<int>(P::kFilmAspectRatio)) {
        // With the table's defaults this is 0.816 / 0.612, about 1.333. Width and height are read
        // back from the camera, so both rows have to come before this one.
        number = camera.Property(P::kFilmWidth).GetDouble() /
                 camera.Property(P::kFilmHeight).GetDouble();
        return true;
    }
    if (row.slot == static_cast<int>(P::kFocalLength)) {
        // The 40 matches the default of the FieldOfView row. With the default film the result is
        // about 21.35. Film size, squeeze ratio and aperture mode are all read here, so their rows
        // have to stay above FocalLength.
        number = camera.FocalLengthFromAngle(40.0);
        return true;
    }
    // False leaves number untouched, for rows whose default is the one in the table.
    return false;
}

}  // namespace

FbxClassInfo* FbxCamera::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Camera); }

FbxClassInfo* FbxCamera::ClassIdOf() const { return StaticClassId(); }

FbxCamera* FbxCamera::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxCamera>(manager, name);
}

FbxCamera* FbxCamera::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxCamera>(container, name);
}

// Gives the name as the property is built, spaces included: k2DMagnifierZoom gives "2D Magnifier
// Zoom". A number outside the table gives null.
const char* FbxCamera::PropertyName(FbxCameraProperty which) noexcept {
    const int index = static_cast<int>(which);
    return index >= 0 && index < kPropertyCount ? kRows[index].name : nullptr;
}

// Base class properties come first, then the camera's rows. A forced build ends with 25.115 for
// FieldOfView, 40 for both axis angles and about 34.89 for the focal length; an unforced one
// writes none of these after the rows.
void FbxCamera::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet, FilmDefault);
    if (!forceSet) return;
    Property(P::kFieldOfView).SetDouble(kDefaultFieldOfView);
    // The rows for the two axis angles start at 1, the low end of their limits; the forced build
    // raises them to 40.
    Property(P::kFieldOfViewX).SetDouble(40.0);
    Property(P::kFieldOfViewY).SetDouble(40.0);
    // The aperture is taken from the film properties as they now stand: 0.612 * 25.4 = 15.5448,
    // divided by the tangent of 12.5575 degrees and halved, gives about 34.89.
    Property(P::kFocalLength).SetDouble(FocalLengthFromAngle(kDefaultFocalAngle));
}

FbxCharStringList FbxCamera::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Camera");
    return list;
}

// The base class copies its part first; the four plate names follow separately because they are
// plain members and not properties. If either class test fails, this camera is returned unchanged.
FbxObject& FbxCamera::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    const auto* camera = dynamic_cast<const FbxCamera*>(&other);
    if (camera == nullptr) return *this;
    FbxNodeAttribute::CopyFromPeer(other);
    backgroundMediaName_ = camera->backgroundMediaName_;
    backgroundFileName_ = camera->backgroundFileName_;
    // The foreground plate names travel with the background ones: a copy
    // that kept the old front plate would show another camera's media.
    foregroundMediaName_ = camera->foregroundMediaName_;
    foregroundFileName_ = camera->foregroundFileName_;
    return *this;
}

// The reset of the properties does not reach lastUpDirection_, a plain member, so it is set back
// by hand.
void FbxCamera::RestoreDefaults() {
    ResetPropertiesToClassDefaults();
    lastUpDirection_ = kRestoredUpDirection;
}

double FbxCamera::ApertureSize() const {
    if (ApertureMode() == kApertureVertical) return FilmHeight() * 25.4;
    return FilmWidth() * 25.4 * FilmSqueezeRatio();
}

// Half the aperture over the focal length is the tangent of half the angle, hence the 0.5 inside
// and the 2.0 outside. A focal length of 21.35 on an aperture of 15.5448 gives about 40 degrees.
double FbxCamera::AngleFromFocalLength(double focalLength) const {
    // Zero stands for "no angle" here and avoids the division by zero; FocalLengthFromAngle treats
    // 0 the same way, so 0 converts to 0 in both directions.
    if (focalLength == 0.0) return 0.0;
    return std::atan(ApertureSize() / focalLength * 0.5) * 2.0 * kRadiansToDegrees;
}

// The inverse of AngleFromFocalLength as long as the film properties stay the same. For 40
// degrees, 15.5448 / tan(20 degrees) is about 42.71, and half of that is 21.35. A narrower angle
// gives a longer focal length.
double FbxCamera::FocalLengthFromAngle(double angle) const {
    // The tangent of 0 is 0 and would be the divisor below.
    if (angle == 0.0) return 0.0;
    return ApertureSize() / std::tan(angle * kDegreesToRadians * 0.5) * 0.5;
}

// Makes the given texture the only source of the "Foreground Texture" property. The steps run in a
// fixed order: check the class, ask the property, connect the new texture, drop the others, then
// announce the change.
bool FbxCamera::StoreForegroundTexture(FbxObject* texture) {
    const FbxPropertyRef& property = Property(P::kForegroundTexture);
    // The new texture is checked and connected before the current one goes,
    // so a refused change leaves the camera with the texture it had. Null
    // takes the texture away and still fails: there is no texture to hold.
    if (texture == nullptr) {
        // A refusal leaves the connected texture in place; the result is false either way.
        if (property.AskBeforeSet()) (void)property.UnlinkAllSourceObjects();
        return false;
    }
    // The class is checked before the property is asked, so an object that is not a texture causes
    // no question about a change that cannot happen.
    if (FbxTextureOrNull(texture) == nullptr) return false;
    if (!property.AskBeforeSet()) return false;
    // Storing a texture that is already connected skips the link and goes on to the clean-up, so
    // it still ends as the sole source.
    if (!property.HasSourceObject(texture) && !property.LinkSourceObject(texture)) return false;
    // Runs from the last source to the first, so that taking one away does not shift those still
    // to be visited. With an old and a new texture connected, i = 1 keeps the new one and i = 0
    // unlinks the old.
    for (int i = property.CountSourceObjects() - 1; i >= 0; --i) {
        FbxObject* source = property.SourceObjectAt(i);
        if (source != texture) (void)property.UnlinkSourceObject(source);
    }
    property.ChooseValueSource(0);
    // The connection is already changed by now, so the result here is that of the announcement.
    return property.AnnounceSet();
}

// Reads the first source of the property, which StoreForegroundTexture leaves as the only one. The
// question before the read is asked for its effect alone; its answer does not stop the read.
FbxObject* FbxCamera::ForegroundTexture() const {
    const FbxPropertyRef& property = Property(P::kForegroundTexture);
    property.AskBeforeGet();
    // The class is tested again on reading, so a first source that is not a texture gives null.
    return FbxTextureOrNull(property.SourceObjectAt(0));
}

// Returns the object itself when its stored class is the texture class or derives from it, else
// null. It tests the class id and not the C++ type, and keeps the FbxObject pointer type, so
// callers need no cast. Null is accepted, which lets ForegroundTexture pass on a lookup that found
// nothing.
FbxObject* FbxTextureOrNull(FbxObject* object) {
    if (object == nullptr) return nullptr;
    return FbxClassInfo::DerivesFrom(object->StoredClassId(),
                                     FbxClassTable::Id(FbxClassSlot::Texture))
               ? object
               : nullptr;
}

}  // namespace rezida
