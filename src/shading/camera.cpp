/*
 * Builds the camera's properties from one table and converts between angle of view and focal
 * length through the film size. BuildProperties walks the table in enum order, BuildRow writes
 * each default in the form its shape calls for, and the handles are kept so that later code can
 * reach a property by its enum value. The conversions read the film properties, which therefore
 * have to be built before the focal length. The foreground texture is handled differently from the
 * numbers: it is a link to another object, checked for its class when read.
 */
#include "shading/camera.h"

#include <cmath>
#include <cstdint>

#include "object/class_table.h"
#include "object/object_manager.h"
#include "object/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxCameraProperty;

// How a row's default is written.
enum class Default { kVector, kNumber, kBool, kInteger, kEnum, kReference };

// One property as BuildProperties makes it. The rows are compile-time data, so a default that
// depends on other properties cannot stand here; the film aspect ratio and the focal length are
// computed while the table is walked.
struct Row {
    // Also the row's index in kRows and the index of its handle in properties_.
    P which;
    const char* name;
    // Separate from the kind of value written: "Roll" and "FieldOfView" are type names of their
    // own, yet both properties are written as plain numbers.
    const char* typeName;
    Default shape;
    // A vector uses all three numbers, the other value shapes only the first, and a reference
    // none. Numbers left out of the braces are zero, so {1} means 1, 0, 0.
    double value[3];
    bool animatable;
    // The item names in the order of their values, closed by a null pointer. The field itself is
    // null for a row that is no enum.
    const char* const* enumItems;
    // Limits are stored on every build, not only on the template's.
    bool limited;
    // Read together with maximum only when limited is true; the zeros in the other rows never
    // reach StoreRange.
    double minimum;
    double maximum;
};

// An item's position, counted from 0, is the number a default refers to, so moving or inserting an
// item changes what the numbers mean. The default 0 is "Window Size" here. A new item belongs
// before the closing null.
constexpr const char* kAspectModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution",
                                        "Fixed Width", "Fixed Height", nullptr};
constexpr const char* kFilmFormats[] = {
    "Aperture Format",     "16mm Theatrical",      "Super 16mm",      "35mm Academy",
    "35mm TV Projection",  "35mm Full Aperture",   "35mm 185 Projection",
    "35mm Anamorphic",     "70mm Projection",      "VistaVision",     "DynaVision",
    "IMax",                nullptr};
constexpr const char* kRollOrders[] = {"Rotate-Translate", "Translate-Rotate", nullptr};
// The row's default 2 is "Vertical".
constexpr const char* kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical",
                                          "Focal Length", nullptr};
constexpr const char* kGateFits[] = {"No Fit",       "Vertical Fit", "Horizontal Fit", "Fill Fit",
                                     "Overscan Fit", "Stretch Fit",  nullptr};
constexpr const char* kCameraFormats[] = {
    "Custom Format", "D1 NTSC",   "NTSC",      "PAL",       "D1 PAL",      "HD",
    "640 x 480",     "320 x 200", "320 x 240", "128 x 128", "Full Screen", nullptr};
// Shared by the back plane and front plane mode rows; the default 2 of both is "When Media".
constexpr const char* kPlaneModes[] = {"Disabled", "Always", "When Media", nullptr};
// Also shared by the back and front plane rows, where the default 1 is "Absolute From Camera".
constexpr const char* kDistanceModes[] = {"Relative To Interest", "Absolute From Camera", nullptr};
// The row's default 1 is "Square".
constexpr const char* kSafeAreaStyles[] = {"Round", "Square", nullptr};
constexpr const char* kProjections[] = {"Perspective", "Orthogonal", nullptr};
// "AntialiasingMethod" offers the same two items as "FocusSource".
constexpr const char* kFocusSources[] = {"Camera Interest", "Specific Distance", nullptr};
// The row's default 1 is "Stochastic".
constexpr const char* kSamplingTypes[] = {"Uniform", "Stochastic", nullptr};

// The two entries of the animatable column: A makes BuildRow pass kAnimatable, and _ leaves the
// flags at 0.
constexpr bool A = true;
constexpr bool _ = false;

// clang-format off
constexpr Row kRows[] = {
    {P::kPosition, "Position", "Vector", Default::kVector, {0, 0, 0}, A, nullptr, false, 0, 0},
    {P::kUpVector, "UpVector", "Vector", Default::kVector, {0, 1, 0}, A, nullptr, false, 0, 0},
    {P::kInterestPosition, "InterestPosition", "Vector", Default::kVector, {0, 0, 0}, A, nullptr, false, 0, 0},
    {P::kRoll, "Roll", "Roll", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kOpticalCenterX, "OpticalCenterX", "OpticalCenterX", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kOpticalCenterY, "OpticalCenterY", "OpticalCenterY", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kBackgroundColor, "BackgroundColor", "Color", Default::kVector, {0.63, 0.63, 0.63}, A, nullptr, false, 0, 0},
    {P::kTurnTable, "TurnTable", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kDisplayTurnTableIcon, "DisplayTurnTableIcon", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kUseMotionBlur, "UseMotionBlur", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kUseRealTimeMotionBlur, "UseRealTimeMotionBlur", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kMotionBlurIntensity, "Motion Blur Intensity", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kAspectRatioMode, "AspectRatioMode", "Enum", Default::kEnum, {0}, _, kAspectModes, false, 0, 0},
    {P::kAspectWidth, "AspectWidth", "Number", Default::kNumber, {320}, _, nullptr, false, 0, 0},
    {P::kAspectHeight, "AspectHeight", "Number", Default::kNumber, {200}, _, nullptr, false, 0, 0},
    {P::kPixelAspectRatio, "PixelAspectRatio", "Number", Default::kNumber, {1}, _, nullptr, true, 0.05, 20},
    {P::kFilmOffsetX, "FilmOffsetX", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmOffsetY, "FilmOffsetY", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmWidth, "FilmWidth", "Number", Default::kNumber, {0.816}, _, nullptr, false, 0, 0},
    {P::kFilmHeight, "FilmHeight", "Number", Default::kNumber, {0.612}, _, nullptr, false, 0, 0},
    // Its default is the film's ratio as the builder finds it (BuildProperties).
    {P::kFilmAspectRatio, "FilmAspectRatio", "Number", Default::kNumber, {0}, _, nullptr, false, 0, 0},
    {P::kFilmSqueezeRatio, "FilmSqueezeRatio", "Number", Default::kNumber, {1}, _, nullptr, false, 0, 0},
    {P::kFilmFormatIndex, "FilmFormatIndex", "Enum", Default::kEnum, {0}, _, kFilmFormats, false, 0, 0},
    {P::kPreScale, "PreScale", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kFilmTranslateX, "FilmTranslateX", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmTranslateY, "FilmTranslateY", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmRollPivotX, "FilmRollPivotX", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmRollPivotY, "FilmRollPivotY", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmRollValue, "FilmRollValue", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFilmRollOrder, "FilmRollOrder", "Enum", Default::kEnum, {0}, _, kRollOrders, false, 0, 0},
    {P::kApertureMode, "ApertureMode", "Enum", Default::kEnum, {2}, _, kApertureModes, false, 0, 0},
    {P::kGateFit, "GateFit", "Enum", Default::kEnum, {0}, _, kGateFits, false, 0, 0},
    // The angles and the focal length get their final defaults after the
    // last property (BuildProperties).
    {P::kFieldOfView, "FieldOfView", "FieldOfView", Default::kNumber, {40}, A, nullptr, true, 1, 179},
    {P::kFieldOfViewX, "FieldOfViewX", "FieldOfViewX", Default::kNumber, {1}, A, nullptr, true, 1, 179},
    {P::kFieldOfViewY, "FieldOfViewY", "FieldOfViewY", Default::kNumber, {1}, A, nullptr, true, 1, 179},
    {P::kFocalLength, "FocalLength", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kCameraFormat, "CameraFormat", "Enum", Default::kEnum, {0}, _, kCameraFormats, false, 0, 0},
    {P::kUseFrameColor, "UseFrameColor", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kFrameColor, "FrameColor", "Color", Default::kVector, {0.3, 0.3, 0.3}, _, nullptr, false, 0, 0},
    {P::kShowName, "ShowName", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kShowInfoOnMoving, "ShowInfoOnMoving", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kShowGrid, "ShowGrid", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kShowOpticalCenter, "ShowOpticalCenter", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kShowAzimut, "ShowAzimut", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kShowTimeCode, "ShowTimeCode", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kShowAudio, "ShowAudio", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kAudioColor, "AudioColor", "Vector", Default::kVector, {0, 1, 0}, _, nullptr, false, 0, 0},
    {P::kNearPlane, "NearPlane", "Number", Default::kNumber, {10}, _, nullptr, true, 0.001, 600000},
    {P::kFarPlane, "FarPlane", "Number", Default::kNumber, {4000}, _, nullptr, true, 0.001, 600000},
    {P::kAutoComputeClipPanes, "AutoComputeClipPanes", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kViewCameraToLookAt, "ViewCameraToLookAt", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kViewFrustumNearFarPlane, "ViewFrustumNearFarPlane", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kViewFrustumBackPlaneMode, "ViewFrustumBackPlaneMode", "Enum", Default::kEnum, {2}, _, kPlaneModes, false, 0, 0},
    {P::kBackPlaneDistance, "BackPlaneDistance", "Number", Default::kNumber, {4000}, A, nullptr, false, 0, 0},
    {P::kBackPlaneDistanceMode, "BackPlaneDistanceMode", "Enum", Default::kEnum, {1}, _, kDistanceModes, false, 0, 0},
    {P::kViewFrustumFrontPlaneMode, "ViewFrustumFrontPlaneMode", "Enum", Default::kEnum, {2}, _, kPlaneModes, false, 0, 0},
    {P::kFrontPlaneDistance, "FrontPlaneDistance", "Number", Default::kNumber, {10}, A, nullptr, false, 0, 0},
    {P::kFrontPlaneDistanceMode, "FrontPlaneDistanceMode", "Enum", Default::kEnum, {1}, _, kDistanceModes, false, 0, 0},
    {P::kLockMode, "LockMode", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kLockInterestNavigation, "LockInterestNavigation", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kBackPlateFitImage, "BackPlateFitImage", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kBackPlateCrop, "BackPlateCrop", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kBackPlateCenter, "BackPlateCenter", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kBackPlateKeepRatio, "BackPlateKeepRatio", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kBackgroundAlphaTreshold, "BackgroundAlphaTreshold", "Number", Default::kNumber, {0.5}, _, nullptr, false, 0, 0},
    {P::kShowBackplate, "ShowBackplate", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kBackPlaneOffsetX, "BackPlaneOffsetX", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kBackPlaneOffsetY, "BackPlaneOffsetY", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kBackPlaneRotation, "BackPlaneRotation", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kBackPlaneScaleX, "BackPlaneScaleX", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kBackPlaneScaleY, "BackPlaneScaleY", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kBackgroundTexture, "Background Texture", "object", Default::kReference, {0}, _, nullptr, false, 0, 0},
    {P::kFrontPlateFitImage, "FrontPlateFitImage", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kFrontPlateCrop, "FrontPlateCrop", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kFrontPlateCenter, "FrontPlateCenter", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kFrontPlateKeepRatio, "FrontPlateKeepRatio", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kForegroundOpacity, "Foreground Opacity", "Number", Default::kNumber, {1}, _, nullptr, false, 0, 0},
    {P::kShowFrontplate, "ShowFrontplate", "Bool", Default::kBool, {1}, _, nullptr, false, 0, 0},
    {P::kFrontPlaneOffsetX, "FrontPlaneOffsetX", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFrontPlaneOffsetY, "FrontPlaneOffsetY", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFrontPlaneRotation, "FrontPlaneRotation", "Number", Default::kNumber, {0}, A, nullptr, false, 0, 0},
    {P::kFrontPlaneScaleX, "FrontPlaneScaleX", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kFrontPlaneScaleY, "FrontPlaneScaleY", "Number", Default::kNumber, {1}, A, nullptr, false, 0, 0},
    {P::kForegroundTexture, "Foreground Texture", "object", Default::kReference, {0}, _, nullptr, false, 0, 0},
    {P::kDisplaySafeArea, "DisplaySafeArea", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kDisplaySafeAreaOnRender, "DisplaySafeAreaOnRender", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kSafeAreaDisplayStyle, "SafeAreaDisplayStyle", "Enum", Default::kEnum, {1}, _, kSafeAreaStyles, false, 0, 0},
    {P::kSafeAreaAspectRatio, "SafeAreaAspectRatio", "Number", Default::kNumber, {1.33333333333333}, _, nullptr, false, 0, 0},
    {P::kUse2DMagnifierZoom, "Use2DMagnifierZoom", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::k2DMagnifierZoom, "2D Magnifier Zoom", "Number", Default::kNumber, {100}, A, nullptr, false, 0, 0},
    {P::k2DMagnifierX, "2D Magnifier X", "Number", Default::kNumber, {50}, A, nullptr, false, 0, 0},
    {P::k2DMagnifierY, "2D Magnifier Y", "Number", Default::kNumber, {50}, A, nullptr, false, 0, 0},
    {P::kCameraProjectionType, "CameraProjectionType", "Enum", Default::kEnum, {0}, _, kProjections, false, 0, 0},
    {P::kOrthoZoom, "OrthoZoom", "Number", Default::kNumber, {1}, _, nullptr, false, 0, 0},
    {P::kUseRealTimeDOFAndAA, "UseRealTimeDOFAndAA", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kUseDepthOfField, "UseDepthOfField", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kFocusSource, "FocusSource", "Enum", Default::kEnum, {0}, _, kFocusSources, false, 0, 0},
    {P::kFocusAngle, "FocusAngle", "Number", Default::kNumber, {3.5}, _, nullptr, false, 0, 0},
    {P::kFocusDistance, "FocusDistance", "Number", Default::kNumber, {200}, _, nullptr, false, 0, 0},
    {P::kUseAntialiasing, "UseAntialiasing", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kAntialiasingIntensity, "AntialiasingIntensity", "Number", Default::kNumber, {0.77777}, _, nullptr, false, 0, 0},
    {P::kAntialiasingMethod, "AntialiasingMethod", "Enum", Default::kEnum, {0}, _, kFocusSources, false, 0, 0},
    {P::kUseAccumulationBuffer, "UseAccumulationBuffer", "Bool", Default::kBool, {0}, _, nullptr, false, 0, 0},
    {P::kFrameSamplingCount, "FrameSamplingCount", "Integer", Default::kInteger, {7}, _, nullptr, false, 0, 0},
    {P::kFrameSamplingType, "FrameSamplingType", "Enum", Default::kEnum, {1}, _, kSamplingTypes, false, 0, 0},
};
// clang-format on
static_assert(sizeof(kRows) / sizeof(kRows[0]) == FbxCamera::kPropertyCount);

// Compares each row's enum value with its position while compiling. PropertyName indexes the table
// by enum value, so a misplaced row would answer with another property's name.
constexpr bool RowsInOrder() {
    for (int i = 0; i < FbxCamera::kPropertyCount; ++i) {
        if (static_cast<int>(kRows[i].which) != i) return false;
    }
    return true;
}
// Together with the size check above, this gives each enum value from 0 to kPropertyCount - 1
// exactly one row. A new property needs its enum value and its row at the same position.
static_assert(RowsInOrder(), "the rows follow FbxCameraProperty");

// The default angle is the single-precision value of 25.115 as a double; its
// focal length is computed from 25.115 itself.
constexpr double kDefaultFieldOfView = static_cast<double>(25.115f);
constexpr double kDefaultFocalAngle = 25.115;
// Pi / 180, for the tangent's argument; the next constant is 180 / pi, for the arc tangent's
// result.
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Makes one property and returns its handle. The default of a kNumber row comes in through
// `number`, because the caller may have computed it; the other shapes take theirs from the row.
FbxPropertyRef BuildRow(FbxObject& camera, const Row& row, bool forceSet, double number) {
    const std::uint32_t flags = row.animatable ? FbxPropertyFlags::kAnimatable : 0;
    // The default is handed over by address next to a value kind, so the local variable's type has
    // to fit that kind: a double for a number, one byte for a bool, 32 bits for an integer or
    // enum.
    switch (row.shape) {
    case Default::kVector: {
        const FbxVec3 value(row.value[0], row.value[1], row.value[2]);
        return FbxBuildProperty(camera, row.typeName, row.name, forceSet, flags, &value,
                                FbxValueKind::kVector);
    }
    case Default::kNumber:
        return FbxBuildProperty(camera, row.typeName, row.name, forceSet, flags, &number,
                                FbxValueKind::kNumber);
    case Default::kBool: {
        // Any non-zero default counts as true and is stored as 1.
        const std::uint8_t value = row.value[0] != 0.0 ? 1 : 0;
        return FbxBuildProperty(camera, row.typeName, row.name, forceSet, flags, &value,
                                FbxValueKind::kBool);
    }
    case Default::kInteger:
    case Default::kEnum: {
        // The table keeps whole numbers as doubles, so the cast loses nothing: the sampling count
        // 7.0 becomes 7.
        const std::int32_t value = static_cast<std::int32_t>(row.value[0]);
        return FbxBuildProperty(camera, row.typeName, row.name, forceSet, flags, &value,
                                row.shape == Default::kEnum ? FbxValueKind::kEnum
                                                            : FbxValueKind::kInteger);
    }
    case Default::kReference: {
        // A reference has no value of its own, hence the null address and kind 0; what it refers
        // to is expressed by its source links.
        const FbxPropertyRef property =
            FbxBuildProperty(camera, row.typeName, row.name, forceSet, flags, nullptr, 0);
        // A reference's default is having no source.
        if (forceSet) property.UnlinkAllSourceObjects();
        return property;
    }
    }
    // Reached only for a shape outside the enum, since each case above returns; the caller then
    // gets a default-made handle.
    return FbxPropertyRef();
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

// The index is checked on both sides because an enum value can be cast from any integer; outside
// the table the answer is null.
const char* FbxCamera::PropertyName(FbxCameraProperty which) noexcept {
    const int index = static_cast<int>(which);
    return index >= 0 && index < kPropertyCount ? kRows[index].name : nullptr;
}

// Works in table order, and that order matters: the two computed defaults read properties built by
// earlier rows. Film width and height come before the film aspect ratio, and the film sizes,
// squeeze ratio and aperture mode come before the focal length. Moving a computed row ahead of
// those would make it read handles not yet assigned in this build.
void FbxCamera::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    for (const Row& row : kRows) {
        double number = row.value[0];
        if (row.which == P::kFilmAspectRatio) {
            // Taken from the properties rather than from the table, so it follows the width and
            // height they hold at this point. With the row defaults it is 0.816 / 0.612, about
            // 1.333.
            number = Property(P::kFilmWidth).GetDouble() / Property(P::kFilmHeight).GetDouble();
        } else if (row.which == P::kFocalLength) {
            // For an aperture size of 15.5448 this is 15.5448 / tan(20 degrees) / 2, about 21.35.
            number = FocalLengthFromAngle(40.0);
        }
        FbxPropertyRef& handle = properties_[static_cast<int>(row.which)];
        // Stored before the next row is built, because later rows read the film properties through
        // these handles.
        handle = BuildRow(*this, row, forceSet, number);
        handle.AddEnumValues(row.enumItems);
        if (row.limited) handle.StoreRange(row.minimum, row.maximum);
    }
    // The remaining writes belong to a forced build; otherwise the properties stay as the loop
    // left them.
    if (!forceSet) return;
    // Replaces the row's 40 with about 25.115, while the X and Y angles go from the row's 1 to 40.
    Property(P::kFieldOfView).SetDouble(kDefaultFieldOfView);
    Property(P::kFieldOfViewX).SetDouble(40.0);
    Property(P::kFieldOfViewY).SetDouble(40.0);
    // Replaces the value computed from 40 degrees. For an aperture size of 15.5448 the focal
    // length rises from about 21.35 to about 34.89, since a narrower angle needs a longer lens.
    Property(P::kFocalLength).SetDouble(FocalLengthFromAngle(kDefaultFocalAngle));
}

FbxCharStringList FbxCamera::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Camera");
    return list;
}

// Both checks come before the first write, so an unsuitable source leaves this camera unchanged.
// The cast is needed to reach the plate names, which the base class copy cannot know because they
// are members of the camera and not properties.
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

// The last up direction is a plain member that a property reset does not reach, so it is set by
// hand. Its x, y and z match the default of the "UpVector" row.
void FbxCamera::RestoreDefaults() {
    ResetPropertiesToClassDefaults();
    lastUpDirection_ = FbxVec4(0.0, 1.0, 0.0, 1.0);
}

// The film dimension that the angle conversions work with, scaled by 25.4 from inches to
// millimetres. A height of 0.612 gives 15.5448, and a width of 0.816 with squeeze ratio 1 gives
// 20.7264. The squeeze ratio applies to the width alone, and each mode other than vertical uses
// the width.
double FbxCamera::ApertureSize() const {
    if (ApertureMode() == kApertureVertical) return FilmHeight() * 25.4;
    return FilmWidth() * 25.4 * FilmSqueezeRatio();
}

// Half the aperture over the focal length is the tangent of half the angle, and the result is in
// degrees. An aperture of 20.7264 with a focal length of 10.3632 gives 2 * 0.5 = 1, whose arc
// tangent is 45, so the angle is 90. A focal length of 0 answers 0 instead of dividing by it.
double FbxCamera::AngleFromFocalLength(double focalLength) const {
    if (focalLength == 0.0) return 0.0;
    return std::atan(ApertureSize() / focalLength * 0.5) * 2.0 * kRadiansToDegrees;
}

// The inverse of AngleFromFocalLength for the same film settings: 90 degrees and an aperture of
// 20.7264 give 20.7264 / 1 * 0.5 = 10.3632. An angle of 0 answers 0, as its tangent would be a
// zero divisor.
double FbxCamera::FocalLengthFromAngle(double angle) const {
    if (angle == 0.0) return 0.0;
    return ApertureSize() / std::tan(angle * kDegreesToRadians * 0.5) * 0.5;
}

// Follows the steps of a property write by hand, because the texture is a linked object: ask,
// change the link, then announce.
bool FbxCamera::StoreForegroundTexture(FbxObject* texture) {
    const FbxPropertyRef& property = Property(P::kForegroundTexture);
    // Asked before anything is changed, so a refusal leaves the present texture linked.
    if (!property.AskBeforeSet()) return false;
    // The old sources have to go first: ForegroundTexture reads source 0, and a new texture linked
    // behind an old one would not be the one it finds.
    property.UnlinkAllSourceObjects();
    if (!property.LinkSourceObject(texture)) return false;
    property.ChooseValueSource(0);
    // Comes after the link is in place, so whoever is told of the change can already read the new
    // texture. The answer is the announcement's own.
    return property.AnnounceSet();
}

// StoreForegroundTexture accepts any object, so the class is checked on reading; a source that is
// no texture reads as null, just like a missing one.
FbxObject* FbxCamera::ForegroundTexture() const {
    const FbxPropertyRef& property = Property(P::kForegroundTexture);
    property.AskBeforeGet();
    return FbxTextureOrNull(property.SourceObjectAt(0));
}

// Decides by the object's stored class record and needs no C++ texture type, which is why the
// result is still a plain object pointer. Null is answered first because the class record is read
// from the object.
FbxObject* FbxTextureOrNull(FbxObject* object) {
    if (object == nullptr) return nullptr;
    return FbxClassInfo::DerivesFrom(object->StoredClassId(),
                                     FbxClassTable::Id(FbxClassSlot::Texture))
               ? object
               : nullptr;
}

}  // namespace rezida
