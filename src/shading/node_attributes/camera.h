// The node attribute that makes a node a camera: placement and orientation,
// lens and film back, output resolution and aspect, clipping planes, viewer
// display switches, back and front plates, safe area, 2D magnifier,
// projection type and render effects, all as class-built properties, plus the
// names of the media shown on its plates.
#pragma once

#include <cstdint>

#include "foundation/math/matrix44.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/properties/property_ref.h"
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
    // Values of "AspectRatioMode".
    enum : int { kWindowSize = 0, kFixedRatio = 1, kFixedResolution = 2, kFixedWidth = 3,
                 kFixedHeight = 4 };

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
    // direction becomes kRestoredUpDirection.
    void RestoreDefaults();
    static constexpr FbxVec4 kRestoredUpDirection{0.0, 1.0, 0.0, 1.0};

    // ---- Angle of view and focal length, through the film back. ----

    // The film size in millimetres that the aperture mode measures: the
    // height for "Vertical", else the width times the squeeze ratio.
    double ApertureSize() const;
    // 0 for a focal length of exactly 0.
    double AngleFromFocalLength(double focalLength) const;
    // 0 for an angle of exactly 0.
    double FocalLengthFromAngle(double angle) const;

    // ---- Film back, aspect and clipping planes. These setters keep the
    // related properties consistent; they clamp instead of refusing. ----

    // A format of the film format table (1 to 11) sets the film size and
    // squeeze; any other index makes the film back custom (0) and keeps the
    // sizes. "FilmAspectRatio" follows in both cases.
    void StoreFilmFormatIndex(int index);
    // The current value changes nothing; any other is written (at least
    // 0.0001) and makes the film back custom.
    void StoreFilmWidth(double value) { StoreFilmSize(FbxCameraProperty::kFilmWidth, value); }
    void StoreFilmHeight(double value) { StoreFilmSize(FbxCameraProperty::kFilmHeight, value); }
    void StoreFilmSqueezeRatio(double value) {
        StoreFilmSize(FbxCameraProperty::kFilmSqueezeRatio, value);
    }
    // The aspect sizes in the form of the mode (bounded below by mode), the
    // resolution made custom, then the mode written, whatever it is.
    void StoreAspect(int mode, double width, double height);
    // A resolution format of the table (1 to 10) sets the sizes and pixel
    // ratio, kept in the form of the current aspect mode; any other makes
    // the resolution custom (0).
    void StoreCameraFormat(int format);
    // Within the property's limits; a change makes the resolution custom.
    void StorePixelAspectRatio(double ratio);
    // The pixel ratio that shows a width x height image (each at least 1) on
    // a screen of that width-to-height ratio; reads nothing of the camera.
    static double PixelRatioFor(std::uint32_t width, std::uint32_t height, double screenRatio);
    // Within the property's limits; the other plane moves along when it
    // would be crossed.
    void StoreNearPlane(double distance);
    void StoreFarPlane(double distance);

    // ---- Projection and view. Matrices act on row vectors. ----

    // The projection of a viewport of that size, from the property values
    // (not animated); with `useHeight` the lens fits the height. The identity
    // for a viewport, film, near plane or (perspective) focal length that is
    // not positive and for a far plane not beyond the near one. A film
    // offset shifts the image.
    FbxMatrix44 BuildProjection(int width, int height, bool useHeight) const;
    // The world-to-camera matrix, turned from the camera's +x view onto the
    // projection's, then the projection; the identity when the projection
    // is.
    FbxMatrix44 BuildWorldToScreen(int width, int height, const FbxMatrix44& worldToCamera) const;
    // Where the first node using the camera is at the time (w 0); without a
    // node, "Position" (w 1).
    FbxVec4 EyePositionAt(FbxTimeValue time) const;
    // The node's look-at target (w 0); else, when its rotation is animated in
    // the current layer, one unit ahead along its x axis (w 1); else
    // "InterestPosition" (w 1).
    FbxVec4 TargetPositionAt(FbxTimeValue time) const;
    // Which way is up when looking from eye to target: towards the node's
    // up-vector target, from the node's own rotation, or from "UpVector",
    // turned by "Roll" at the time; half a turn about the view when it would
    // flip against the last up direction. Replaces the last up direction.
    FbxVec4 UpDirectionAt(const FbxVec4& eye, const FbxVec4& target, FbxTimeValue time);
    // The unit direction of the line through a viewport point, from the far
    // plane towards the viewer; zero for a viewport side below 1 and for an
    // eye on its target.
    FbxVec4 PickDirection(float x, float y, float width, float height, FbxTimeValue time);
    // `camera` maps to the camera's space (looking along +x), `screen` to the
    // screen. A point needs to lie between the planes and within the screen,
    // limits included; a box needs, for each plane and each screen edge, a
    // corner on its inner side (strictly, for the edges).
    bool PointVisible(const FbxMatrix44& screen, const FbxMatrix44& camera,
                      const FbxVec4& point) const;
    bool BoxVisible(const FbxMatrix44& screen, const FbxMatrix44& camera,
                    const FbxVec4 (&corners)[8]) const;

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
    void StoreFilmSize(FbxCameraProperty which, double value);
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

// The part of `a` across `b`: a - b (a·b / b·b), the dot products over x, y,
// z, the rest over all four components.
FbxVec4 OrthogonalPart(const FbxVec4& a, const FbxVec4& b);

}  // namespace rezida
