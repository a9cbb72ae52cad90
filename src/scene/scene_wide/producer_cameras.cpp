#include "scene/scene_wide/producer_cameras.h"

#include <cstring>

#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/properties/property_store.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {
namespace {

// Process-wide; installed by the shading library with its classes.
FbxCameraHooks cameraHooks;

constexpr const char* kRoleNames[FbxProducerCameras::kRoleCount] = {
    "Producer Perspective", "Producer Front", "Producer Back",  "Producer Left",
    "Producer Right",       "Producer Top",   "Producer Bottom"};

constexpr const char* kSwitcherName = "Camera Switcher";

struct Placement {
    int projection;
    FbxVec3 position;
    FbxVec3 up;
};

constexpr int kPerspectiveProjection = 0;
constexpr int kOrthogonalProjection = 1;

const Placement kPlacements[FbxProducerCameras::kRoleCount] = {
    {kPerspectiveProjection, FbxVec3(0.0, 75.0, 300.0), FbxVec3(0.0, 1.0, 0.0)},
    {kOrthogonalProjection, FbxVec3(0.0, 0.0, 10000.0), FbxVec3(0.0, 1.0, 0.0)},
    {kOrthogonalProjection, FbxVec3(0.0, 0.0, -10000.0), FbxVec3(0.0, 1.0, 0.0)},
    {kOrthogonalProjection, FbxVec3(-10000.0, 0.0, 0.0), FbxVec3(0.0, 1.0, 0.0)},
    {kOrthogonalProjection, FbxVec3(10000.0, 0.0, 0.0), FbxVec3(0.0, 1.0, 0.0)},
    {kOrthogonalProjection, FbxVec3(0.0, 10000.0, 0.0), FbxVec3(0.0, 0.0, -1.0)},
    {kOrthogonalProjection, FbxVec3(0.0, -10000.0, 0.0), FbxVec3(0.0, 0.0, -1.0)},
};

// The order in which the cameras are copied and discarded.
constexpr FbxProducerCameras::Role kDiscardOrder[] = {
    FbxProducerCameras::kPerspective, FbxProducerCameras::kTop,  FbxProducerCameras::kBottom,
    FbxProducerCameras::kFront,       FbxProducerCameras::kBack, FbxProducerCameras::kRight,
    FbxProducerCameras::kLeft};

constexpr int kPlacedCount = static_cast<int>(FbxPlacedProperty::kCount);
constexpr const char* kPlacedNames[kPlacedCount] = {
    "FieldOfView",          "FocalLength", "NearPlane", "FarPlane",
    "CameraProjectionType", "UpVector",    "Position"};

// The camera class hands its own handles; any other attribute is searched by
// name.
void FindPlacedProperties(const FbxNodeAttribute* camera, FbxPropertyRef (&placed)[kPlacedCount]) {
    if (cameraHooks.placedProperties != nullptr && cameraHooks.placedProperties(*camera, placed)) {
        return;
    }
    const FbxPropertyRef root = FbxPropertyRef::RootOf(camera);
    for (int i = 0; i < kPlacedCount; ++i) placed[i] = root.ChildByName(kPlacedNames[i]);
}

// Whether the camera's own values are all among the placed properties and
// nothing listens to it. Its shape must be its class template's, with names
// that do not repeat: a reset then only copies the template's values over
// the own ones, and the set-up's writes, which compare with the template,
// leave each placed property as they would after that copy.
bool OnlyPlacementOwn(FbxNodeAttribute& camera, const FbxPropertyRef (&placed)[kPlacedCount]) {
    if (camera.Emitter().HasHandlers()) return false;
    const FbxPropertyStore* store = camera.RootStore();
    const FbxPropertyRef classTemplate = camera.ClassTemplate();
    if (store == nullptr || classTemplate.Id() != 0 || store->Parent() != classTemplate.Store() ||
        !store->SharesParentShape() || !store->Parent()->NamesAreDistinct()) {
        return false;
    }
    bool only = true;
    store->ForEachOwnRecord([&](std::int32_t id, const FbxPropertyRecord& record) {
        if (record.definition != nullptr) only = false;
        if (record.value == nullptr) return;
        bool isPlaced = false;
        for (const FbxPropertyRef& property : placed) {
            if (property.Store() == store && property.Id() == id) isPlaced = true;
        }
        if (!isPlaced) only = false;
    });
    return only;
}

const FbxPropertyRef& Placed(const FbxPropertyRef (&placed)[kPlacedCount],
                             FbxPlacedProperty which) {
    return placed[static_cast<int>(which)];
}

}  // namespace

FbxProducerCameras::FbxProducerCameras(FbxObject* scene) : scene_(scene) {
    MakeProducerCameras();
}

FbxProducerCameras::~FbxProducerCameras() { DiscardProducerCameras(); }

void FbxProducerCameras::InstallCameraHooks(const FbxCameraHooks& hooks) noexcept {
    cameraHooks = hooks;
}

const FbxCameraHooks& FbxProducerCameras::CameraHooks() noexcept { return cameraHooks; }

const char* FbxProducerCameras::RoleName(Role role) noexcept {
    return role >= 0 && role < kRoleCount ? kRoleNames[role] : nullptr;
}

FbxNodeAttribute* FbxProducerCameras::CameraAttribute(Role role) const noexcept {
    return role >= 0 && role < kRoleCount ? cameras_[role] : nullptr;
}

void FbxProducerCameras::MakeProducerCameras() {
    FbxObjectManager* manager = scene_ != nullptr ? scene_->OwningManager() : nullptr;
    if (manager == nullptr) return;
    // The node each camera was attached to, when the attachment is known to
    // have held (the fresh node's default attribute became the camera):
    // then it is the camera's only node, and the set-up need not look for it.
    FbxNode* nodes[kRoleCount] = {};
    for (int role = 0; role < kRoleCount; ++role) {
        FbxObject* made =
            manager->MakeObject(FbxClassTable::Id(FbxClassSlot::Camera), "", nullptr, nullptr);
        FbxNodeAttribute* camera = FbxCastToNodeAttribute(made);
        if (camera == nullptr) {
            if (made != nullptr) made->Dispose(false);
            continue;
        }
        FbxNode* node = FbxNode::Create(manager, kRoleNames[role]);
        if (node == nullptr) {
            camera->Dispose(false);
            continue;
        }
        node->AttachAttribute(camera);
        if (node->DefaultAttributeIndex() == 0) nodes[role] = node;
        cameras_[role] = camera;
    }
    // The reset without its walk over the properties of cameras that hold
    // nothing but their class defaults yet.
    defaultCameraName_ = kRoleNames[kPerspective];
    viewingMode_ = 0;
    SetUpCameras(true, nodes);
}

void FbxProducerCameras::DestroyWithNode(FbxNodeAttribute* attribute) {
    if (attribute == nullptr) return;
    FbxNode* node = attribute->NodeAt(0);
    if (node == nullptr) {
        attribute->Dispose(false);
        return;
    }
    // The node owns an attribute no other node uses; one that another node
    // took as well is detached so that it goes with this node all the same.
    if (attribute->NodeCount() > 1) {
        node->DetachAttribute(attribute);
        node->Dispose(false);
        attribute->Dispose(false);
        return;
    }
    node->Dispose(false);
}

void FbxProducerCameras::DiscardProducerCameras() {
    for (Role role : kDiscardOrder) {
        DestroyWithNode(cameras_[role]);
        cameras_[role] = nullptr;
    }
    DestroyWithNode(switcher_);
    switcher_ = nullptr;
}

void FbxProducerCameras::ResetCameraDefaults() {
    defaultCameraName_ = kRoleNames[kPerspective];
    viewingMode_ = 0;
    SetUpCameras(false);
}

void FbxProducerCameras::SetUpCameras(bool madeNow, FbxNode* const* nodes) {
    // Cameras just made hold their class's defaults alone, so the focal
    // length of their field of view, which depends on those, is the same for
    // each: the first camera's serves the others.
    FocalLength madeFocalLength;
    for (int role = 0; role < kRoleCount; ++role) {
        const Placement& placement = kPlacements[role];
        SetUpCamera(cameras_[role], placement.projection, placement.position, placement.up,
                    madeNow, nodes != nullptr ? nodes[role] : nullptr,
                    madeNow ? &madeFocalLength : nullptr);
    }
}

void FbxProducerCameras::SetUpCamera(FbxNodeAttribute* camera, int projection,
                                     const FbxVec3& position, const FbxVec3& up, bool madeNow,
                                     FbxNode* node, FocalLength* shared) {
    if (camera == nullptr) return;
    FbxPropertyRef placed[kPlacedCount];
    FindPlacedProperties(camera, placed);
    FbxCameraState state = FbxCameraState::kMadeNow;
    if (!madeNow) {
        state = OnlyPlacementOwn(*camera, placed) ? FbxCameraState::kOnlyPlacementOwn
                                                  : FbxCameraState::kAny;
    }
    if (cameraHooks.restoreDefaults != nullptr) {
        cameraHooks.restoreDefaults(*camera, state);
    } else if (state != FbxCameraState::kMadeNow) {
        // Without the camera class nothing says its writes are plain.
        camera->ResetPropertiesToClassDefaults();
    }
    // A reset may have added what a look-up by name finds.
    if (state == FbxCameraState::kAny) FindPlacedProperties(camera, placed);
    using P = FbxPlacedProperty;
    Placed(placed, P::kFieldOfView).SetDouble(40.0);
    if (cameraHooks.focalLengthForAngle != nullptr) {
        FocalLength own;
        FocalLength& focal = shared != nullptr ? *shared : own;
        if (!focal.known) {
            focal.value = cameraHooks.focalLengthForAngle(*camera, 40.0);
            focal.known = true;
        }
        Placed(placed, P::kFocalLength).SetDouble(focal.value);
    }
    Placed(placed, P::kNearPlane).SetDouble(0.1);
    Placed(placed, P::kFarPlane).SetDouble(10000.0);
    Placed(placed, P::kProjectionType).SetInteger(projection);
    Placed(placed, P::kUpVector).SetVec3(up);
    Placed(placed, P::kPosition).SetVec3(position);
    if (node == nullptr) node = camera->NodeAt(0);
    if (node == nullptr) return;
    node->SetVisibility(false);
    node->Property(FbxNodeProperty::kShow).SetBool(false);
    node->Property(FbxNodeProperty::kLclTranslation).SetVec3(position);
}

int FbxProducerCameras::RoleOfName(const char* name) noexcept {
    if (name == nullptr) return -1;
    for (int role = 0; role < kRoleCount; ++role) {
        if (std::strcmp(name, kRoleNames[role]) == 0) return role;
    }
    return -1;
}

FbxNode* FbxProducerCameras::FindSceneNode(const FbxObject* scene, const char* name, int start) {
    if (scene == nullptr || name == nullptr) return nullptr;
    return FbxCastToNode(FbxPropertyRef::RootOf(scene).SourceObjectByName(
        FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId()), name, start));
}

bool FbxProducerCameras::SelectDefaultCamera(const char* name, FbxResult* status) {
    if (status != nullptr) status->Reset();
    if (name == nullptr || name[0] == '\0') {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInvalidParameter);
        return false;
    }
    const bool accepted = RoleOfName(name) != -1 || std::strcmp(name, kSwitcherName) == 0 ||
                          FindSceneNode(scene_, name, 0) != nullptr;
    if (!accepted) {
        if (status != nullptr) {
            status->SetCodeFormatted(FbxResult::kUnknownError, "Unable to find specified camera");
        }
        return false;
    }
    defaultCameraName_ = name;
    return true;
}

bool FbxProducerCameras::CopyIntoProducerCamera(const char* name,
                                                const FbxNodeAttribute* camera) {
    if (name == nullptr || name[0] == '\0' || camera == nullptr) return false;
    const int role = RoleOfName(name);
    if (role == -1 || cameras_[role] == nullptr) return false;
    return cameras_[role]->CopyWholeFromPeer(*camera);
}

void FbxProducerCameras::ReplaceCameraSwitcher(FbxNodeAttribute* switcher) {
    if (switcher == switcher_) return;
    DestroyWithNode(switcher_);
    switcher_ = switcher;
}

bool FbxProducerCameras::HoldsCamera(const FbxNodeAttribute* camera) const noexcept {
    if (camera == nullptr) return false;
    for (const FbxNodeAttribute* held : cameras_) {
        if (held == camera) return true;
    }
    return false;
}

bool FbxProducerCameras::CopyFrom(const FbxProducerCameras& other) {
    if (&other == this) return true;
    defaultCameraName_ = other.defaultCameraName_;
    viewingMode_ = other.viewingMode_;
    bool whole = true;
    for (Role role : kDiscardOrder) {
        if (cameras_[role] != nullptr && other.cameras_[role] != nullptr) {
            whole = cameras_[role]->CopyWholeFromPeer(*other.cameras_[role]) && whole;
        }
    }
    return whole;
}

}  // namespace rezida
