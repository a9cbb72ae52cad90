// A stereoscopic camera rig: two ordinary cameras named as its left and right
// eyes, the rig's settings (stereo mode, interaxial separation, zero-parallax
// distance, toe-in, per-eye film offsets, precomputation file names), and each
// eye's matrices and horizontal film offset computed from them. The eye
// cameras are connected objects: the rig neither makes nor destroys them.
#pragma once

#include "foundation/math/affine_matrix.h"
#include "shading/node_attributes/camera.h"

namespace rezida {

// The rig's own properties, in the order the class builds them after the
// camera's.
enum class FbxCameraStereoProperty : int {
    kStereo,
    kInteraxialSeparation,
    kZeroParallax,
    kToeInAdjust,
    kFilmOffsetRightCam,
    kFilmOffsetLeftCam,
    kRightCamera,
    kLeftCamera,
    kPrecompFileName,
    kRelativePrecompFileName,
    kCount,
};

class FbxCameraStereo : public FbxCamera {
public:
    static constexpr int kStereoPropertyCount = static_cast<int>(FbxCameraStereoProperty::kCount);

    // Values of "Stereo".
    enum : int { kStereoNone = 0, kConverged = 1, kOffAxis = 2, kParallel = 3 };

    FbxCameraStereo(FbxObjectManager* manager, const char* name) : FbxCamera(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCameraStereo* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxCameraStereo* CreateIn(FbxObject* container, const char* name);

    // The camera's properties, then the rig's.
    void BuildProperties(bool forceSet) override;
    // The single item "CameraStereo".
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kCameraStereo; }
    // A lens or film value the eyes are linked to passes on to them.
    bool OnPropertyEvent(int eventType, const FbxPropertyRef& property) override;

    const FbxPropertyRef& Property(FbxCameraStereoProperty which) const noexcept {
        return stereoProperties_[static_cast<int>(which)];
    }
    using FbxCamera::Property;

    // The class template's values back on every property; unlike a plain
    // camera's, the last up direction stays.
    void RestoreDefaults();

    // Makes the camera the eye's only source. False, with the current eye
    // kept, for null, when the change is refused or the camera cannot be
    // connected.
    bool StoreRightCamera(FbxCamera* camera);
    bool StoreLeftCamera(FbxCamera* camera);
    // The first source of "RightCamera" ("LeftCamera") when it is a camera.
    FbxCamera* RightCamera() const;
    FbxCamera* LeftCamera() const;

    // An eye relative to the rig: separated along x by half the interaxial
    // distance (unless the mode is "None"), turned about y by the toe-in
    // ("Off-axis") or towards the zero-parallax point ("Converged").
    FbxAffine4 LeftEyeLocalMatrix() const;
    FbxAffine4 RightEyeLocalMatrix() const;
    // The local matrix followed by the rig's node at time 0; the identity
    // while no node uses the rig.
    FbxAffine4 LeftEyeGlobalMatrix() const;
    FbxAffine4 RightEyeGlobalMatrix() const;
    // The horizontal film offset (inches) the eye camera should use; 0
    // without that eye. Nothing is written.
    double LeftEyeFilmOffset() const;
    double RightEyeFilmOffset() const;

    // Makes each eye's "FocalLength", "FarPlane", "NearPlane", "FilmWidth",
    // "FilmHeight" and "FilmSqueezeRatio" take the rig's: the rig's
    // properties become their sources, the eyes receive the current values,
    // and later changes on the rig pass on. False, linking nothing, unless
    // both eyes are set.
    bool LinkEyeProperties();

private:
    FbxAffine4 EyeLocalMatrix(bool left) const;
    FbxAffine4 EyeGlobalMatrix(bool left) const;
    double EyeFilmOffset(bool left) const;
    bool StoreEye(FbxCameraStereoProperty which, FbxCamera* camera);
    FbxCamera* Eye(FbxCameraStereoProperty which) const;
    double StereoDouble(FbxCameraStereoProperty which) const { return Property(which).GetDouble(); }

    FbxPropertyRef stereoProperties_[kStereoPropertyCount];
};

}  // namespace rezida
