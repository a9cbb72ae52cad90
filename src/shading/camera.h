// The node attribute that makes a node a camera: placement and orientation,
// lens and film back, output resolution and aspect, clipping planes, viewer
// display switches, back and front plates, safe area, 2D magnifier,
// projection type and render effects, all as class-built properties, plus the
// names of the media shown on its plates.
#pragma once

#include "foundation/char_string.h"
#include "foundation/vector.h"
#include "object/property_ref.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

// The camera's properties, in the order the class builds them.
enum class FbxCameraProperty : int {
    kPosition,
    kUpVector,
    kInterestPosition,
    kRoll,
    kOpticalCenterX,
    kOpticalCenterY,
    kBackgroundColor,
    kTurnTable,
    kDisplayTurnTableIcon,
    kUseMotionBlur,
    kUseRealTimeMotionBlur,
    kMotionBlurIntensity,
    kAspectRatioMode,
    kAspectWidth,
    kAspectHeight,
    kPixelAspectRatio,
    kFilmOffsetX,
    kFilmOffsetY,
    kFilmWidth,
    kFilmHeight,
    kFilmAspectRatio,
    kFilmSqueezeRatio,
    kFilmFormatIndex,
    kPreScale,
    kFilmTranslateX,
    kFilmTranslateY,
    kFilmRollPivotX,
    kFilmRollPivotY,
    kFilmRollValue,
    kFilmRollOrder,
    kApertureMode,
    kGateFit,
    kFieldOfView,
    kFieldOfViewX,
    kFieldOfViewY,
    kFocalLength,
    kCameraFormat,
    kUseFrameColor,
    kFrameColor,
    kShowName,
    kShowInfoOnMoving,
    kShowGrid,
    kShowOpticalCenter,
    kShowAzimut,
    kShowTimeCode,
    kShowAudio,
    kAudioColor,
    kNearPlane,
    kFarPlane,
    kAutoComputeClipPanes,
    kViewCameraToLookAt,
    kViewFrustumNearFarPlane,
    kViewFrustumBackPlaneMode,
    kBackPlaneDistance,
    kBackPlaneDistanceMode,
    kViewFrustumFrontPlaneMode,
    kFrontPlaneDistance,
    kFrontPlaneDistanceMode,
    kLockMode,
    kLockInterestNavigation,
    kBackPlateFitImage,
    kBackPlateCrop,
    kBackPlateCenter,
    kBackPlateKeepRatio,
    kBackgroundAlphaTreshold,
    kShowBackplate,
    kBackPlaneOffsetX,
    kBackPlaneOffsetY,
    kBackPlaneRotation,
    kBackPlaneScaleX,
    kBackPlaneScaleY,
    kBackgroundTexture,
    kFrontPlateFitImage,
    kFrontPlateCrop,
    kFrontPlateCenter,
    kFrontPlateKeepRatio,
    kForegroundOpacity,
    kShowFrontplate,
    kFrontPlaneOffsetX,
    kFrontPlaneOffsetY,
    kFrontPlaneRotation,
    kFrontPlaneScaleX,
    kFrontPlaneScaleY,
    kForegroundTexture,
    kDisplaySafeArea,
    kDisplaySafeAreaOnRender,
    kSafeAreaDisplayStyle,
    kSafeAreaAspectRatio,
    kUse2DMagnifierZoom,
    k2DMagnifierZoom,
    k2DMagnifierX,
    k2DMagnifierY,
    kCameraProjectionType,
    kOrthoZoom,
    kUseRealTimeDOFAndAA,
    kUseDepthOfField,
    kFocusSource,
    kFocusAngle,
    kFocusDistance,
    kUseAntialiasing,
    kAntialiasingIntensity,
    kAntialiasingMethod,
    kUseAccumulationBuffer,
    kFrameSamplingCount,
    kFrameSamplingType,
    kCount,
};

class FbxCamera : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxCameraProperty::kCount);

    // Values of "ApertureMode" and "CameraProjectionType".
    enum : int { kApertureHorizontalAndVertical = 0, kApertureHorizontal = 1,
                 kApertureVertical = 2, kApertureFocalLength = 3 };
    enum : int { kPerspective = 0, kOrthogonal = 1 };

    FbxCamera(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCamera* Create(FbxObjectManager* manager, const char* name);
    static FbxCamera* CreateIn(FbxObject* container, const char* name);

    // ---- Overrides. ----

    // Names and property values, then the background media and file names;
    // only from another camera of the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    void BuildProperties(bool forceSet) override;
    // The single item "Camera".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kCamera; }

    // ---- Properties. ----

    const FbxPropertyRef& Property(FbxCameraProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }
    // The property's name as the class declares it.
    static const char* PropertyName(FbxCameraProperty which) noexcept;

    // The class template's values back on every property; the last up
    // direction becomes (0, 1, 0, 1).
    void RestoreDefaults();

    // ---- Angle of view and focal length, through the film back. ----

    // The film size in millimetres that the aperture mode measures: the
    // height for "Vertical", else the width times the squeeze ratio.
    double ApertureSize() const;
    // 0 for a focal length of exactly 0.
    double AngleFromFocalLength(double focalLength) const;
    // 0 for an angle of exactly 0.
    double FocalLengthFromAngle(double angle) const;

    // ---- Plates. ----

    // A null text empties the member; the getters give null for an empty one.
    void StoreBackgroundMediaName(const char* text) { StoreText(backgroundMediaName_, text); }
    const char* BackgroundMediaName() const { return TextOrNull(backgroundMediaName_); }
    void StoreBackgroundFileName(const char* text) { StoreText(backgroundFileName_, text); }
    const char* BackgroundFileName() const { return TextOrNull(backgroundFileName_); }
    void StoreForegroundMediaName(const char* text) { StoreText(foregroundMediaName_, text); }
    const char* ForegroundMediaName() const { return TextOrNull(foregroundMediaName_); }
    void StoreForegroundFileName(const char* text) { StoreText(foregroundFileName_, text); }
    const char* ForegroundFileName() const { return TextOrNull(foregroundFileName_); }

    // Makes the texture the only source of "Foreground Texture"; false, with
    // the current texture kept, for null or an object that is no texture,
    // when the owner refuses the change or the texture cannot be connected.
    bool StoreForegroundTexture(FbxObject* texture);
    // The first source of "Foreground Texture" when it is a texture; null
    // otherwise.
    FbxObject* ForegroundTexture() const;

    // The up direction the last up evaluation gave; kept so that the up
    // direction does not flip between evaluations.
    const FbxVec4& LastUpDirection() const noexcept { return lastUpDirection_; }
    void SetLastUpDirection(const FbxVec4& up) noexcept { lastUpDirection_ = up; }

    // ---- Typed accessors. ----
    // The getters read the property's value; the plain setters write with
    // the equality check and tell whether the value was written.

    int CameraFormat() const { return Integer(FbxCameraProperty::kCameraFormat); }
    int AspectRatioMode() const { return Integer(FbxCameraProperty::kAspectRatioMode); }
    double PixelAspectRatio() const { return Double(FbxCameraProperty::kPixelAspectRatio); }
    double NearPlane() const { return Double(FbxCameraProperty::kNearPlane); }
    double FarPlane() const { return Double(FbxCameraProperty::kFarPlane); }
    int FilmFormatIndex() const { return Integer(FbxCameraProperty::kFilmFormatIndex); }
    double FilmWidth() const { return Double(FbxCameraProperty::kFilmWidth); }
    double FilmHeight() const { return Double(FbxCameraProperty::kFilmHeight); }
    double FilmSqueezeRatio() const { return Double(FbxCameraProperty::kFilmSqueezeRatio); }

    int ApertureMode() const { return Integer(FbxCameraProperty::kApertureMode); }
    bool StoreApertureMode(int mode) { return SetInteger(FbxCameraProperty::kApertureMode, mode); }
    bool ViewCameraToLookAt() const { return Bool(FbxCameraProperty::kViewCameraToLookAt); }
    bool StoreViewCameraToLookAt(bool on) {
        return SetBool(FbxCameraProperty::kViewCameraToLookAt, on);
    }
    bool ViewFrustumNearFarPlane() const {
        return Bool(FbxCameraProperty::kViewFrustumNearFarPlane);
    }
    bool StoreViewFrustumNearFarPlane(bool on) {
        return SetBool(FbxCameraProperty::kViewFrustumNearFarPlane, on);
    }
    int ViewFrustumBackPlaneMode() const {
        return Integer(FbxCameraProperty::kViewFrustumBackPlaneMode);
    }
    bool StoreViewFrustumBackPlaneMode(int mode) {
        return SetInteger(FbxCameraProperty::kViewFrustumBackPlaneMode, mode);
    }
    int BackPlaneDistanceMode() const { return Integer(FbxCameraProperty::kBackPlaneDistanceMode); }
    bool StoreBackPlaneDistanceMode(int mode) {
        return SetInteger(FbxCameraProperty::kBackPlaneDistanceMode, mode);
    }
    int ViewFrustumFrontPlaneMode() const {
        return Integer(FbxCameraProperty::kViewFrustumFrontPlaneMode);
    }
    bool StoreViewFrustumFrontPlaneMode(int mode) {
        return SetInteger(FbxCameraProperty::kViewFrustumFrontPlaneMode, mode);
    }
    double FrontPlaneDistance() const { return Double(FbxCameraProperty::kFrontPlaneDistance); }
    bool StoreFrontPlaneDistance(double distance) {
        return SetDouble(FbxCameraProperty::kFrontPlaneDistance, distance);
    }
    int FrontPlaneDistanceMode() const {
        return Integer(FbxCameraProperty::kFrontPlaneDistanceMode);
    }
    bool StoreFrontPlaneDistanceMode(int mode) {
        return SetInteger(FbxCameraProperty::kFrontPlaneDistanceMode, mode);
    }
    bool BackPlateFitImage() const { return Bool(FbxCameraProperty::kBackPlateFitImage); }
    bool StoreBackPlateFitImage(bool on) { return SetBool(FbxCameraProperty::kBackPlateFitImage, on); }
    bool BackPlateCrop() const { return Bool(FbxCameraProperty::kBackPlateCrop); }
    bool StoreBackPlateCrop(bool on) { return SetBool(FbxCameraProperty::kBackPlateCrop, on); }
    bool BackPlateCenter() const { return Bool(FbxCameraProperty::kBackPlateCenter); }
    bool StoreBackPlateCenter(bool on) { return SetBool(FbxCameraProperty::kBackPlateCenter, on); }
    bool BackPlateKeepRatio() const { return Bool(FbxCameraProperty::kBackPlateKeepRatio); }
    bool StoreBackPlateKeepRatio(bool on) {
        return SetBool(FbxCameraProperty::kBackPlateKeepRatio, on);
    }
    double BackgroundAlphaTreshold() const {
        return Double(FbxCameraProperty::kBackgroundAlphaTreshold);
    }
    bool StoreBackgroundAlphaTreshold(double value) {
        return SetDouble(FbxCameraProperty::kBackgroundAlphaTreshold, value);
    }
    bool FrontPlateFitImage() const { return Bool(FbxCameraProperty::kFrontPlateFitImage); }
    bool StoreFrontPlateFitImage(bool on) {
        return SetBool(FbxCameraProperty::kFrontPlateFitImage, on);
    }
    bool FrontPlateCrop() const { return Bool(FbxCameraProperty::kFrontPlateCrop); }
    bool StoreFrontPlateCrop(bool on) { return SetBool(FbxCameraProperty::kFrontPlateCrop, on); }
    bool FrontPlateCenter() const { return Bool(FbxCameraProperty::kFrontPlateCenter); }
    bool StoreFrontPlateCenter(bool on) { return SetBool(FbxCameraProperty::kFrontPlateCenter, on); }
    bool FrontPlateKeepRatio() const { return Bool(FbxCameraProperty::kFrontPlateKeepRatio); }
    bool StoreFrontPlateKeepRatio(bool on) {
        return SetBool(FbxCameraProperty::kFrontPlateKeepRatio, on);
    }
    double ForegroundOpacity() const { return Double(FbxCameraProperty::kForegroundOpacity); }
    bool StoreForegroundOpacity(double value) {
        return SetDouble(FbxCameraProperty::kForegroundOpacity, value);
    }
    bool ShowFrontplate() const { return Bool(FbxCameraProperty::kShowFrontplate); }
    bool StoreShowFrontplate(bool on) { return SetBool(FbxCameraProperty::kShowFrontplate, on); }

private:
    static void StoreText(FbxCharString& member, const char* text) {
        member = text != nullptr ? text : "";
    }
    static const char* TextOrNull(const FbxCharString& member) {
        return member.Length() == 0 ? nullptr : member.Text();
    }
    int Integer(FbxCameraProperty which) const { return Property(which).GetInteger(); }
    double Double(FbxCameraProperty which) const { return Property(which).GetDouble(); }
    bool Bool(FbxCameraProperty which) const { return Property(which).GetBool(); }
    bool SetInteger(FbxCameraProperty which, int value) { return Property(which).SetInteger(value); }
    bool SetDouble(FbxCameraProperty which, double value) { return Property(which).SetDouble(value); }
    bool SetBool(FbxCameraProperty which, bool value) { return Property(which).SetBool(value); }

    FbxCharString backgroundMediaName_;
    FbxCharString backgroundFileName_;
    FbxCharString foregroundMediaName_;
    FbxCharString foregroundFileName_;
    FbxVec4 lastUpDirection_;
    FbxPropertyRef properties_[kPropertyCount];
};

// The object when its class is FbxTexture or derives from it; null otherwise
// and for null.
FbxObject* FbxTextureOrNull(FbxObject* object);

}  // namespace rezida
