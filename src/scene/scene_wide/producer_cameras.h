// The seven standard viewing cameras every scene carries (perspective,
// front, back, left, right, top, bottom), an optional camera switcher, the
// name of the scene's default camera and a viewing mode. The cameras are real
// camera attributes on nodes of the scene's manager, but neither they nor
// their nodes are members of the scene: the record owns them, through their
// nodes.
#pragma once

#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxCamera;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;

// The camera properties the record sets when it places a camera, in the
// order of FbxCameraHooks::placedProperties.
enum class FbxPlacedProperty : int {
    kFieldOfView,
    kFocalLength,
    kNearPlane,
    kFarPlane,
    kProjectionType,
    kUpVector,
    kPosition,
    kCount
};

// How far a camera about to be set up may be from its class defaults.
enum class FbxCameraState : int {
    // Just made: its properties hold the class defaults already.
    kMadeNow,
    // Its own values are all among the placed properties, which the set-up
    // writes anyway, and nothing listens to it: a property reset would change
    // nothing the set-up leaves, for a class whose writes have no side
    // effects.
    kOnlyPlacementOwn,
    // Anything else.
    kAny
};

// What the record needs of the camera class, which the shading library
// builds above the scene. Installed when that library binds its classes;
// without it the cameras keep their class defaults and their focal length is
// left alone.
struct FbxCameraHooks {
    // The class defaults back on the camera's properties, as far as `state`
    // requires; a plain camera's last up direction is reset in every state.
    void (*restoreDefaults)(FbxNodeAttribute& camera, FbxCameraState state) = nullptr;
    // The camera's focal length for an angle of view, through its film back.
    double (*focalLengthForAngle)(const FbxNodeAttribute& camera, double angle) = nullptr;
    // Fills `handles` with the camera's own handles of the placed properties
    // (FbxPlacedProperty order) and answers true; false for an attribute
    // that is no camera, whose properties are then found by name.
    bool (*placedProperties)(const FbxNodeAttribute& camera, FbxPropertyRef* handles) = nullptr;
};

class FbxProducerCameras {
public:
    enum Role : int { kPerspective, kFront, kBack, kLeft, kRight, kTop, kBottom, kRoleCount };

    // Makes the seven cameras with their nodes in the scene's manager and
    // gives them their default placement. A camera that cannot be made stays
    // null.
    explicit FbxProducerCameras(FbxObject* scene);
    // Destroys the cameras and the switcher with their nodes.
    ~FbxProducerCameras();
    FbxProducerCameras(const FbxProducerCameras&) = delete;
    FbxProducerCameras& operator=(const FbxProducerCameras&) = delete;

    static void InstallCameraHooks(const FbxCameraHooks& hooks) noexcept;
    static const FbxCameraHooks& CameraHooks() noexcept;

    // The name of a role's node: "Producer Perspective" ... "Producer Bottom".
    static const char* RoleName(Role role) noexcept;

    FbxNodeAttribute* CameraAttribute(Role role) const noexcept;
    // The typed faces; a caller names the class by including its header.
    template <typename T = FbxCamera>
    T* Camera(Role role) const {
        return dynamic_cast<T*>(CameraAttribute(role));
    }
    template <typename T = FbxCamera>
    T* PerspectiveCamera() const { return Camera<T>(kPerspective); }
    template <typename T = FbxCamera>
    T* FrontCamera() const { return Camera<T>(kFront); }
    template <typename T = FbxCamera>
    T* BackCamera() const { return Camera<T>(kBack); }
    template <typename T = FbxCamera>
    T* LeftCamera() const { return Camera<T>(kLeft); }
    template <typename T = FbxCamera>
    T* RightCamera() const { return Camera<T>(kRight); }
    template <typename T = FbxCamera>
    T* TopCamera() const { return Camera<T>(kTop); }
    template <typename T = FbxCamera>
    T* BottomCamera() const { return Camera<T>(kBottom); }
    FbxNodeAttribute* CameraSwitcher() const noexcept { return switcher_; }

    const FbxCharString& DefaultCameraName() const noexcept { return defaultCameraName_; }
    void StoreViewingMode(int mode) noexcept { viewingMode_ = mode; }
    int ViewingModeOf() const noexcept { return viewingMode_; }

    // Accepts the name of a producer camera, "Camera Switcher" (switcher or
    // not), or the name of a node of the scene; false otherwise, with code 3
    // for a missing name and code 1 for one that matches nothing.
    bool SelectDefaultCamera(const char* name, FbxResult* status = nullptr);
    // Copies the camera's names and values into the producer camera the
    // name selects; false for any other name or a camera missing on either
    // side.
    bool CopyIntoProducerCamera(const char* name, const FbxNodeAttribute* camera);
    // Destroys the switcher held (with its node) and holds the new one.
    void ReplaceCameraSwitcher(FbxNodeAttribute* switcher);
    // Whether the attribute is one of the seven cameras.
    bool HoldsCamera(const FbxNodeAttribute* camera) const noexcept;

    // The default camera name, the viewing mode and the values of each camera
    // both records have. The switcher stays each record's own.
    [[nodiscard]] bool CopyFrom(const FbxProducerCameras& other);
    // Default camera "Producer Perspective", viewing mode 0, every camera back
    // to its default placement.
    void ResetCameraDefaults();

    // The first node member of the scene with that name from `start` on.
    static FbxNode* FindSceneNode(const FbxObject* scene, const char* name, int start);

private:
    void MakeProducerCameras();
    void DiscardProducerCameras();
    // The focal length a set-up writes, once it is known.
    struct FocalLength {
        bool known = false;
        double value = 0.0;
    };
    // `madeNow`: every camera was just made (see FbxCameraState). `nodes`,
    // by role, holds each camera's node when known (null: looked up).
    void SetUpCameras(bool madeNow, FbxNode* const* nodes = nullptr);
    // `shared` (null: none) carries the focal length from camera to camera
    // when each gives the same.
    static void SetUpCamera(FbxNodeAttribute* camera, int projection, const FbxVec3& position,
                            const FbxVec3& up, bool madeNow, FbxNode* node,
                            FocalLength* shared);
    // Destroys an attribute through the node that carries it, or by itself
    // when no node does.
    static void DestroyWithNode(FbxNodeAttribute* attribute);
    static int RoleOfName(const char* name) noexcept;

    FbxObject* scene_;
    FbxCharString defaultCameraName_;
    int viewingMode_ = 0;
    FbxNodeAttribute* cameras_[kRoleCount] = {};
    FbxNodeAttribute* switcher_ = nullptr;
};

}  // namespace rezida
