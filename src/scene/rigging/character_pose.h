// A character pose: one pose of a character kept as a small scene of its
// own, holding a copy of the posed hierarchy and a character "PoseCharacter"
// whose links point into it. The pose owns that scene, which belongs to no
// document; the readers fill it from the file's pose section.
#pragma once

#include "foundation/math/affine_matrix.h"
#include "foundation/math/vector.h"
#include "object/objects/object.h"

namespace rezida {

class FbxCharacter;
class FbxNode;
class FbxScene;

class FbxCharacterPose : public FbxObject {
public:
    static constexpr const char* kPoseCharacterName = "PoseCharacter";

    FbxCharacterPose(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCharacterPose* Create(FbxObjectManager* manager, const char* name);
    static FbxCharacterPose* CreateIn(FbxObject* container, const char* name);
    // The object when its class is FbxCharacterPose or derives from it; null
    // otherwise and for null.
    static FbxCharacterPose* FromObject(FbxObject* object);

    // ---- Overrides. ----

    // Names and property values; the pose is then left without a scene
    // (its own is destroyed): only Duplicate copies the scene.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // Clone type 0: a copy with a copy of the pose scene of its own.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    // Makes the pose scene with its "PoseCharacter".
    bool InitStorage(FbxObject* cloneSource) override;
    // Destroys the pose scene with everything in it, unless sources are
    // being left to their owner (the manager's own teardown).
    void TearDown(bool recursive) override;

    // ---- The pose scene. ----

    // Null after CopyFromPeer and when it could not be made.
    FbxScene* PoseScene() const noexcept { return scene_; }
    FbxNode* PoseRootNode() const;
    // The pose scene's first character, or null.
    FbxCharacter* PoseCharacterOf() const;
    // Empties the pose scene and makes a new "PoseCharacter" in it; its
    // index, -1 without a scene.
    int RecreatePoseCharacter();
    // Destroys the pose scene; with a source scene, its copy (Duplicate with
    // the clone type, container and copy set) becomes the pose scene.
    void AdoptSceneCopy(FbxScene* source, int cloneType, FbxObject* container, void* cloneMap);

    // ---- Transforms by character node id. False without a pose scene,
    // pose character or used link, and (but for the offset) without a
    // linked node. ----

    // From the link's offset translation, rotation and scaling.
    bool OffsetTransformOf(int id, FbxAffine4& out) const;
    // The linked node's own values, without animation.
    bool LocalTRSOf(int id, FbxVec4& translation, FbxVec4& rotation, FbxVec4& scaling) const;
    bool GlobalTransformOf(int id, FbxAffine4& out) const;

private:
    // The node linked to the id in the pose character, or null.
    FbxNode* LinkedNode(int id) const;
    // Whether the manager still holds the pose scene.
    bool PoseSceneRemembered() const;
    // Destroys every object of the pose scene, then the scene.
    void DisposePoseScene();

    // Owned.
    FbxScene* scene_ = nullptr;
};

}  // namespace rezida
