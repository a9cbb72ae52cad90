// The document that holds one model. Everything a reader creates for a file
// becomes a member of the scene by being connected as a source of the
// scene's root property, and the scene reaches its members only through those
// connections. Besides its members a scene keeps, for its whole life, a root
// node, a global settings object, an evaluator, the producer cameras, the
// lighting record and the time-warp sets of its takes.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/pair_table.h"
#include "foundation/math/vector.h"
#include "foundation/time/time_value.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "scene/documents/document.h"
#include "scene/scene_wide/scene_lighting.h"

namespace rezida {

class FbxAnimEvaluator;
class FbxGlobalSettings;
class FbxIOSettings;
class FbxNode;
class FbxNodeAttribute;
class FbxPose;
class FbxProducerCameras;
class FbxScene;
class KFCurveChannel;

// The time warps of one take by time-warp number: the curves FBX 6 files
// make of them, or the channel trees FBX 5 files keep as read. A set can be
// shared by several scenes; the last scene that releases it frees it. The
// curves belong to the manager like every object; the set holds each of its
// channels once and lets go of them when it is freed.
struct FbxTimeWarpSet {
    FbxTimeWarpSet() = default;
    ~FbxTimeWarpSet();
    FbxTimeWarpSet(const FbxTimeWarpSet&) = delete;
    FbxTimeWarpSet& operator=(const FbxTimeWarpSet&) = delete;

    FbxPairTable<int, FbxObject*> warps{20};
    FbxPairTable<int, KFCurveChannel*> channels{20};
    int referenceCount = 1;
};

// The scene operations whose work lies in the subsystems above the scene
// (geometry layers and channels, node geometry, animation curves). Each is
// installed by the subsystem that can do it; an operation whose entry is null
// does nothing.
struct FbxSceneFixupHooks {
    // Material channels in "Index" mode become "IndexToDirect" over the node's
    // materials (FBX 6 reading).
    void (*convertMaterialIndexChannels)(FbxScene& scene) = nullptr;
    // Material channels of every mode (FBX 5 reading).
    void (*convertMaterialChannels)(FbxScene& scene) = nullptr;
    // The texture channels of one kind (14 to 30) of a geometry.
    void (*convertTextureChannel)(FbxScene& scene, FbxObject& geometry, int kind) = nullptr;
    // Node material links from the geometries' material channels.
    void (*linkChannelMaterialsToNodes)(FbxScene& scene) = nullptr;
    // Texture links from one kind of texture channel of a geometry to a node.
    void (*linkChannelTexturesToNode)(FbxScene& scene, FbxObject& geometry, int kind,
                                      FbxNode& node) = nullptr;
    // The texture channels of every kind and layer of a geometry that no
    // node uses are destroyed.
    void (*destroyTextureChannels)(FbxObject& geometry) = nullptr;
    // Bakes inherit type "Rrs" of the node (children first) into scaling.
    void (*convertRrsInheritance)(FbxScene& scene, FbxNode& node,
                                  const FbxIOSettings* settings) = nullptr;
    // Replaces a NURBS surface on the node by a NURBS; false otherwise.
    bool (*convertNurbsSurfaceNode)(FbxObjectManager& manager, FbxNode& node) = nullptr;
    // Regenerates the normals of the node's mesh by control point when its
    // layer 0 has normals by polygon vertex.
    void (*regenerateVertexNormals)(FbxNode& node) = nullptr;
    // The node's own bounding box at a time; false when it has none.
    bool (*nodeBoundingBox)(FbxNode& node, FbxVec4& minimum, FbxVec4& maximum,
                            FbxTimeValue time) = nullptr;
    // Lets go of one hold on a channel tree a time-warp set keeps.
    void (*releaseTimeWarpChannel)(KFCurveChannel* channel) = nullptr;
};

class FbxScene : public FbxDocument {
public:
    FbxScene(FbxObjectManager* manager, const char* name) : FbxDocument(manager, name) {}
    ~FbxScene() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxScene* Create(FbxObjectManager* manager, const char* name);
    static FbxScene* CreateIn(FbxObject* container, const char* name);

    static void InstallFixupHooks(const FbxSceneFixupHooks& hooks) noexcept;
    static const FbxSceneFixupHooks& FixupHooks() noexcept;
    // Lets the evaluators and the nodes reach the evaluator a scene holds,
    // and the duplicator a scene's root node.
    static void LinkEvaluators() noexcept;

    // ---- Slot overrides. ----

    // The document's, then the root node, lighting, producer cameras, global
    // settings and evaluator; from a scene clone source its lighting,
    // producer cameras and global settings are copied.
    bool InitStorage(FbxObject* cloneSource) override;
    // Frees the companions, destroys the members with the recursive flag,
    // then the document teardown.
    void TearDown(bool recursive) override;
    // The document copy, then lighting, producer cameras, global settings and
    // the shared time-warp sets.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // A new scene of this name in the manager (linked to the container when
    // one is given) with copies of this scene's members and of what they
    // depend on, connected among themselves as the originals are; null on
    // failure. `reserved` may be the caller's FbxDuplicateSet.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* reserved) override;
    // The scene's clear: every member is destroyed but the root node and the
    // evaluator, the lighting and producer cameras are reset, the take
    // records and the document information go, and a new global settings
    // object is made.
    bool DropAllMembers() override;

    // ---- Fixed members. ----

    FbxNode* RootNode() const noexcept { return rootNode_; }
    FbxGlobalSettings* GlobalSettings() const;
    FbxAnimEvaluator* Evaluator() const noexcept { return evaluator_; }
    // Connects nothing.
    void SetEvaluator(FbxAnimEvaluator* evaluator) noexcept { evaluator_ = evaluator; }
    FbxSceneLighting& Lighting() noexcept { return lighting_; }
    const FbxSceneLighting& Lighting() const noexcept { return lighting_; }
    // Null only when the scene could not make it.
    FbxProducerCameras* ProducerCameras() const noexcept { return producerCameras_; }

    // The cached stack; else, among several stacks, the first one named by
    // "ActiveAnimStackName"; else the first stack. Null without stacks.
    FbxObject* ActiveAnimStack();
    // The cached stack alone, without choosing one.
    FbxObject* CachedAnimStack() const noexcept { return activeStack_; }
    // Caches the stack (no membership test, the name is not written) and
    // resets the evaluator's caches when it changes.
    void SetActiveAnimStack(FbxObject* stack);

    // ---- Typed member access (direct sources, is-a, connection order). ----

    int MemberCountOfSlot(FbxClassSlot slot) const;
    // Null outside 0 .. count - 1.
    FbxObject* MemberOfSlotAt(FbxClassSlot slot, int index) const;
    FbxObject* MemberOfSlotByName(FbxClassSlot slot, const char* name) const;

    // Materials, textures, videos, geometries, generic nodes, characters,
    // control set plugs and character poses are classes of other subsystems:
    // a caller names the class by including its header.
    int MaterialCount() const { return MemberCountOfSlot(FbxClassSlot::SurfaceMaterial); }
    template <typename T = FbxObject>
    T* MaterialAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::SurfaceMaterial, index));
    }
    template <typename T = FbxObject>
    T* MaterialByName(const char* name) const {
        return dynamic_cast<T*>(MemberOfSlotByName(FbxClassSlot::SurfaceMaterial, name));
    }
    int TextureCount() const { return MemberCountOfSlot(FbxClassSlot::Texture); }
    template <typename T = FbxObject>
    T* TextureAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::Texture, index));
    }
    template <typename T = FbxObject>
    T* TextureByName(const char* name) const {
        return dynamic_cast<T*>(MemberOfSlotByName(FbxClassSlot::Texture, name));
    }
    int NodeCount() const { return MemberCountOfSlot(FbxClassSlot::Node); }
    FbxNode* NodeAt(int index) const;
    // The first node whose current name equals the text exactly.
    FbxNode* NodeByName(const FbxCharString& name) const;
    int GeometryCount() const { return MemberCountOfSlot(FbxClassSlot::Geometry); }
    template <typename T = FbxObject>
    T* GeometryAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::Geometry, index));
    }
    int VideoCount() const { return MemberCountOfSlot(FbxClassSlot::Video); }
    template <typename T = FbxObject>
    T* VideoAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::Video, index));
    }
    int GenericNodeCount() const { return MemberCountOfSlot(FbxClassSlot::GenericNode); }
    template <typename T = FbxObject>
    T* GenericNodeAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::GenericNode, index));
    }
    template <typename T = FbxObject>
    T* GenericNodeByName(const char* name) const {
        return dynamic_cast<T*>(MemberOfSlotByName(FbxClassSlot::GenericNode, name));
    }
    int CharacterCount() const { return MemberCountOfSlot(FbxClassSlot::Character); }
    template <typename T = FbxObject>
    T* CharacterAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::Character, index));
    }
    int ControlSetPlugCount() const { return MemberCountOfSlot(FbxClassSlot::ControlSetPlug); }
    template <typename T = FbxObject>
    T* ControlSetPlugAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::ControlSetPlug, index));
    }
    int CharacterPoseCount() const { return MemberCountOfSlot(FbxClassSlot::CharacterPose); }
    template <typename T = FbxObject>
    T* CharacterPoseAt(int index) const {
        return dynamic_cast<T*>(MemberOfSlotAt(FbxClassSlot::CharacterPose, index));
    }
    int PoseCount() const { return MemberCountOfSlot(FbxClassSlot::Pose); }
    FbxPose* PoseAt(int index) const;

    // The new member's index; -1 when it cannot be made or linked.
    int CreateCharacter(const char* name);
    int CreateControlSetPlug(const char* name);
    int CreateCharacterPose(const char* name);
    // Destroy the index-th member of the class; nothing when there is none.
    void DestroyCharacter(int index) { DestroyMemberOfSlotAt(FbxClassSlot::Character, index); }
    void DestroyControlSetPlug(int index) {
        DestroyMemberOfSlotAt(FbxClassSlot::ControlSetPlug, index);
    }
    void DestroyCharacterPose(int index) {
        DestroyMemberOfSlotAt(FbxClassSlot::CharacterPose, index);
    }
    // Unlinks the index-th pose without destroying it; false without one.
    bool RemovePoseAt(int index);

    // The poses of a kind (0 any, 1 bind, 2 rest) that hold the node, each
    // appended with the node's entry index, the two lists in step; true when
    // any was found. The manager-wide forms are FbxPose's.
    static bool PosesOfKindHolding(int kind, const FbxScene* scene, const FbxNode* node,
                                   FbxDynArray<FbxPose*>& poses, FbxDynArray<int>& indexes);
    static bool PosesHolding(const FbxScene* scene, const FbxNode* node,
                             FbxDynArray<FbxPose*>& poses, FbxDynArray<int>& indexes) {
        return PosesOfKindHolding(0, scene, node, poses, indexes);
    }
    static bool BindPosesHolding(const FbxScene* scene, const FbxNode* node,
                                 FbxDynArray<FbxPose*>& poses, FbxDynArray<int>& indexes) {
        return PosesOfKindHolding(1, scene, node, poses, indexes);
    }
    static bool RestPosesHolding(const FbxScene* scene, const FbxNode* node,
                                 FbxDynArray<FbxPose*>& poses, FbxDynArray<int>& indexes) {
        return PosesOfKindHolding(2, scene, node, poses, indexes);
    }

    // Plain links (type 0) and unlinks on the root property.
    bool AddMaterial(FbxObject* material) { return AddMember(material); }
    bool RemoveMaterial(FbxObject* material) { return RemoveMember(material); }
    bool AddTexture(FbxObject* texture) { return AddMember(texture); }
    bool RemoveTexture(FbxObject* texture) { return RemoveMember(texture); }
    bool AddNode(FbxNode* node);
    bool RemoveNode(FbxNode* node);
    bool AddGeometry(FbxObject* geometry) { return AddMember(geometry); }
    bool RemoveGeometry(FbxObject* geometry) { return RemoveMember(geometry); }
    bool AddVideo(FbxObject* video) { return AddMember(video); }
    bool RemoveVideo(FbxObject* video) { return RemoveMember(video); }
    bool AddGenericNode(FbxObject* node) { return AddMember(node); }
    bool RemoveGenericNode(FbxObject* node) { return RemoveMember(node); }
    bool AddPose(FbxPose* pose);
    bool RemovePose(FbxPose* pose);

    // The array (its old buffer freed) holds the members of the class in
    // order; false, with the array empty, when it cannot be made that long.
    bool FillTextureArray(FbxDynArray<FbxObject*>& textures) const;
    bool FillMaterialArray(FbxDynArray<FbxObject*>& materials) const;
    bool FillPoseArray(FbxDynArray<FbxPose*>& poses) const;
    // The nodes connected to the scene's NURBS surfaces, summed.
    int NurbsSurfaceNodeTotal() const;

    // ---- Time-warp sets, by take name (letter case ignored). ----

    // A new empty set under the take name; null when it cannot be stored.
    FbxTimeWarpSet* CreateTimeWarpSet(const char* takeName);
    FbxTimeWarpSet* FindTimeWarpSet(const char* takeName);
    int TimeWarpSetCount() const noexcept { return timeWarpSets_.Count(); }

    // ---- Fix-ups and passes. ----

    // Below the node, recursively: a skeleton child of a non-skeleton parent
    // whose inherit type is "Rrs" becomes "RSrs" when the readers flagged it
    // as written before skeletons kept their inherit type.
    void FixSkeletonInheritTypes(FbxNode* node);
    void ConvertMaterialIndexChannels();
    void ConvertMaterialChannels();
    // Kinds 14 to 30 of every geometry that a node uses.
    void ConvertTextureChannels();
    void ConvertTextureChannel(FbxObject* geometry, int kind);
    void LinkChannelMaterialsToNodes();
    void LinkAllChannelTexturesToNodes();
    void LinkChannelTexturesToNode(FbxObject* geometry, int kind, FbxNode* node);
    void ConvertRrsInheritance(FbxNode* node, const FbxIOSettings* settings);
    void ConvertNurbsSurfaces();
    void RegenerateVertexNormals();
    // Every node member whose attribute is a NURBS curve loses its attributes.
    void DetachNurbsCurveAttributes();
    // The nodes that share an attribute all show it only when each did.
    void SyncSharedAttributeShow();
    // The box around the shown (and, with the flag, marked) nodes at a time.
    bool BoundingBox(FbxVec4& minimum, FbxVec4& maximum, FbxVec4& centre, bool selectedOnly,
                     FbxTimeValue time);

    // Destroys a scene with its members, and with every object whose
    // destinations all go with them, without telling each connection's other
    // end of every change: links to objects that stay are undone first, the
    // rest are dropped with the objects.
    static void DestroyScene(FbxScene* scene);

private:
    void DestroyMemberOfSlotAt(FbxClassSlot slot, int index);
    int LinkNewMember(FbxObject* object, FbxClassSlot slot);
    FbxAnimEvaluator* MakeEvaluator();
    void ReleaseTimeWarpSets();
    void ReleaseCompanions();
    void DisposeLonelyThumbnail();
    FbxObjectCriterion SlotCriterion(FbxClassSlot slot) const;

    FbxNode* rootNode_ = nullptr;
    FbxSceneLighting lighting_;
    // Owned.
    FbxProducerCameras* producerCameras_ = nullptr;
    FbxAnimEvaluator* evaluator_ = nullptr;
    FbxObject* activeStack_ = nullptr;
    // Owned sets, each counted once per scene that holds it.
    FbxNamedPairTable<FbxTimeWarpSet*> timeWarpSets_{20};
};

}  // namespace rezida
