// Bind and rest poses: named lists of nodes, each with a 4x4 matrix and a
// flag that says whether the matrix is local. The nodes of a pose are also
// the sources of its "Nodes" property, in entry order, so that they follow
// the pose through copies and files; a pose whose node pointers may be out of
// date ("stale") reads them again from those connections before use.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/name_record.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxNode;
class FbxNotificationList;
class FbxScene;

struct FbxPoseEntry {
    FbxMatrix44 matrix;
    bool local = false;
    FbxNode* node = nullptr;
};

// One cluster of a skin as the bind-pose check sees it: the node it binds to
// and its two stored matrices.
struct FbxPoseCluster {
    FbxNode* link = nullptr;
    FbxAffine4 transform;
    FbxAffine4 transformLink;
};

// What the bind-pose check needs of skins and clusters, which the geometry
// library builds above the scene. Without it no geometry has clusters.
struct FbxPoseHooks {
    // The clusters of every skin of a geometry, skin by skin, in order.
    int (*clusterCount)(const FbxObject& geometry) = nullptr;
    bool (*clusterAt)(const FbxObject& geometry, int index, FbxPoseCluster& cluster) = nullptr;
    // The clusters of the geometry's first skin, which come first in
    // clusterAt's order; -1 when the geometry has no skin.
    int (*firstSkinClusterCount)(const FbxObject& geometry) = nullptr;
};

class FbxPose : public FbxObject {
public:
    // Kinds of the pose-holding queries.
    enum : int { kAnyPose = 0, kBindPoses = 1, kRestPoses = 2 };
    // Which names FindByName compares.
    enum : int { kInitialName = 1, kCurrentName = 2 };

    FbxPose(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxPose() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxPose* Create(FbxObjectManager* manager, const char* name);
    static FbxPose* CreateIn(FbxObject* container, const char* name);

    static void InstallHooks(const FbxPoseHooks& hooks) noexcept;
    static const FbxPoseHooks& Hooks() noexcept;

    // ---- Overrides. ----

    // Names, property values and the kind, then the other's entries (the
    // node pointers read back from this pose's own connections).
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // A new or re-initialised pose is a rest pose without entries.
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // Frees every entry, then the object teardown.
    void TearDown(bool recursive) override;
    // "BindPose" or "RestPose".
    const char* SubTypeName() const override;

    // ---- Kind. ----

    // Gives the kind character: 'b' for a bind pose, 'r' for a rest pose.
    char SetIsBindPose(bool bindPose) noexcept;
    bool IsBindPose() const noexcept { return kind_ == 'b'; }
    bool IsRestPose() const noexcept { return kind_ == 'r'; }

    // ---- Entries. ----

    // The index of the node's entry, or -1 for null or a matrix that differs
    // from the one another bind pose (or this one) holds for the node while
    // several bind poses are not allowed. A node already in the pose keeps
    // its entry as it is.
    int AddNode(FbxNode* node, const FbxMatrix44& matrix, bool local = false,
                bool allowMultipleBindPoses = true);
    // Nothing for an index out of range.
    void RemoveAt(int index);
    int EntryCount() const noexcept { return entries_.Count(); }
    // Out of range: null, the identity, false, an empty record.
    FbxPoseEntry* EntryAt(int index);
    FbxNode* NodeAt(int index);
    FbxMatrix44 MatrixAt(int index);
    bool IsLocalMatrix(int index);
    FbxNameRecord NodeNameAt(int index);
    // The first entry of the node; -1 when absent.
    int NodeIndex(const FbxNode* node);
    // The first entry whose node's initial (kInitialName) or current
    // (kCurrentName) name, without its type prefix, equals the record's; -1
    // when none does.
    int FindByName(const FbxNameRecord& names, int which = kInitialName | kCurrentName);
    // `index` is the node's first entry or -1; false only when the node is
    // there with a matrix that differs (each element within 1e-6).
    bool FindNodeWithMatrix(const FbxNode* node, const FbxMatrix44& matrix, int& index);
    // For a bind pose, false when another bind pose of a scene of the
    // manager holds the node with another matrix; then as FindNodeWithMatrix.
    bool CheckAgainstBindPoses(const FbxNode* node, const FbxMatrix44& matrix, int& index);

    // ---- The bind-pose check. ----

    // Whether the pose holds every ancestor of its nodes up to the root, every
    // node its meshes' clusters bind to with their ancestors, and matrices
    // that agree with the clusters' within the tolerance. Ends at the first
    // failure found; the status holds it.
    bool ValidateBindPose(FbxNode* root, double tolerance = 1e-4, FbxResult* status = nullptr);
    // The same, going on past failures and gathering the nodes in the lists
    // (which the caller owns; a null list ends the check at its first entry).
    bool ValidateBindPoseLists(FbxNode* root, FbxDynArray<FbxNode*>* missingAncestors,
                               FbxDynArray<FbxNode*>* missingLinks,
                               FbxDynArray<FbxNode*>* missingLinkAncestors,
                               FbxDynArray<FbxNode*>* mismatchedLinks, double tolerance = 1e-4,
                               FbxResult* status = nullptr);
    // The check with lists of its own, recorded into the notification list
    // (entries 0 to 5); without a list, ValidateBindPose.
    bool ValidateBindPoseNotify(FbxNode* root, FbxNotificationList* notifications,
                                double tolerance = 1e-4, FbxResult* status = nullptr);

    // ---- Poses that hold a node. ----

    // FbxScene::PosesOfKindHolding over every scene of the manager, in
    // document order. (The manager sits below the scenes.)
    static bool PosesOfKindHoldingInManager(int kind, const FbxObjectManager* manager,
                                            const FbxNode* node, FbxDynArray<FbxPose*>& poses,
                                            FbxDynArray<int>& indexes);

    // ---- The manager's bind-pose operations, which the scene library
    // installs. ----

    // The poses of the scene (an FbxScene) that are bind poses.
    static int CountBindPoses(const FbxObject& scene);
    // Makes at most one bind pose, "DuvIRIBindPose", in the scene for the
    // skinned geometry of its nodes that no bind pose of the manager holds
    // yet: the mesh node at its cluster matrix, each link node at its link
    // matrix (both rebuilt around the node's global transform at time zero
    // when the node has a parent and that transform is not the identity).
    // Stops at the first skin whose link matrices are all the identity while
    // its cluster matrices differ.
    static void CreateMissingBindPoses(FbxObjectManager& manager, FbxObject& scene);

    const FbxPropertyRef& NodesProperty() const noexcept { return nodes_; }

private:
    // Reads the node pointers of a stale pose back from "Nodes".
    void Refresh();
    void ClearEntries() noexcept;
    bool CheckBindPose(FbxNode* root, FbxDynArray<FbxNode*>* missingAncestors,
                       FbxDynArray<FbxNode*>* missingLinks,
                       FbxDynArray<FbxNode*>* missingLinkAncestors,
                       FbxDynArray<FbxNode*>* mismatchedLinks, double tolerance, FbxResult* status);
    // The root node of the first scene of the manager that holds this pose.
    FbxNode* SceneRootHoldingPose() const;
    // Adds the node's first-skin clusters to this bind pose; see
    // CreateMissingBindPoses.
    void AddSkinClusters(FbxNode& node, const FbxObject& geometry, int clusterCount);

    char kind_ = 'r';
    // Owned.
    FbxDynArray<FbxPoseEntry*> entries_;
    bool stale_ = false;
    FbxPropertyRef nodes_;
};

}  // namespace rezida
