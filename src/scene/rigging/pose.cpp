/*
 * Keeps the nodes of a pose with one matrix each, and builds and checks bind poses from them. The
 * entries run parallel to the connections of the "Nodes" property, from which Refresh reads the
 * node pointers again once the pose is marked stale; the accessors call it before they look at an
 * entry. Additions go through AddNode, which first looks for the node in this pose and, if asked,
 * in the other bind poses. Skins are reached only through process-wide hooks: without them no bind
 * pose is created and the check covers ancestors alone.
 */
#include "scene/rigging/pose.h"

#include <cstring>

#include "foundation/containers/ordered_map.h"
#include "object/classes/class_table.h"
#include "object/messages/notification_list.h"
#include "object/objects/object_criterion.h"
#include "object/objects/object_manager.h"
#include "object/values/value_type.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

// Process-wide; installed by the geometry library with its classes.
FbxPoseHooks poseHooks;

constexpr double kMatrixTolerance = 1e-6;

// Compare answers 0 when the matrices agree within the tolerance, so a translation of 5 and one of
// 5.0000001 count as the same.
bool SameMatrix(const FbxMatrix44& a, const FbxMatrix44& b) {
    return a.Compare(b, kMatrixTolerance) == 0;
}

template <typename T>
bool ListHolds(const FbxDynArray<T>& list, const T& entry) {
    for (const T& held : list) {
        if (held == entry) return true;
    }
    return false;
}

// The state of one bind-pose check.
class BindPoseCheck {
public:
    // The root must not be null, since Tolerated reads it; the scene root and the status may be.
    BindPoseCheck(FbxNode* root, FbxNode* sceneRoot, FbxResult* status)
        : root_(root), sceneRoot_(sceneRoot), status_(status) {}

    bool Visited(const FbxNode* node) const { return visited_.Find(node) != nullptr; }
    // A node that cannot be recorded is looked at again later, which only
    // repeats work.
    void MarkVisited(const FbxNode* node) { (void)visited_.FindOrInsert(node, true); }
    // The first entry of a node is its entry.
    void RecordEntry(const FbxNode* node, int index) { (void)entries_.FindOrInsert(node, index); }
    // Gives -1 for a node without an entry, and the lowest index for a node stored twice.
    int EntryOf(const FbxNode* node) const {
        const auto* found = entries_.Find(node);
        return found != nullptr ? found->Value() : -1;
    }

    // A missing node: the message replaces the status's; without a list the
    // check ends (false returned), else the node joins the list once.
    bool Report(const char* message, FbxDynArray<FbxNode*>* list, FbxNode* node, bool once) {
        // The text goes through "%s" so that a percent sign in it would not be read as a format.
        // Only the last message stays in the status.
        if (status_ != nullptr) status_->SetCodeFormatted(FbxResult::kUnknownError, "%s", message);
        // Nothing sets the result back to true, so one finding decides the check however long it
        // goes on.
        result_ = false;
        if (list == nullptr) return false;
        if (!once || !ListHolds(*list, node)) (void)list->Append(node);
        return true;
    }

    // Walks the ancestors of a node up to the root or the scene's root.
    // Visited ancestors are passed over, those of entries accepted; a
    // direct child of a root without geometry or skeleton is tolerated when
    // `tolerate` is set. False when a missing ancestor ends the check.
    bool WalkAncestors(FbxNode* node, bool tolerate, const char* message,
                       FbxDynArray<FbxNode*>* list) {
        // The root and the scene's root end the walk unchecked, so neither needs an entry. For a
        // node C under B under A under the root, B and then A are looked at.
        for (FbxNode* ancestor = node->Parent();
             ancestor != nullptr && ancestor != root_ && ancestor != sceneRoot_;
             ancestor = ancestor->Parent()) {
            if (Visited(ancestor)) continue;
            const bool accepted = EntryOf(ancestor) != -1 || (tolerate && Tolerated(ancestor));
            // A tolerated ancestor is skipped and leaves the result as it
            // was: it never turns an earlier failure into a success.
            if (!accepted && !Report(message, list, ancestor, true)) return false;
            // Marked even after a report, so that later walks pass over a missing ancestor shared
            // by many nodes.
            MarkVisited(ancestor);
        }
        return true;
    }

    bool Result() const { return result_; }

private:
    bool Tolerated(const FbxNode* ancestor) const {
        return ancestor->Parent() == root_ && root_->Geometry<FbxObject>() == nullptr &&
               root_->Skeleton<FbxObject>() == nullptr;
    }

    FbxNode* root_;
    FbxNode* sceneRoot_;
    FbxResult* status_;
    bool result_ = true;
    // Shared by the walks for entries and for cluster links, so an ancestor tolerated or reported
    // in the first pass is passed over in the second.
    FbxOrderedMap<const FbxNode*, bool> visited_;
    FbxOrderedMap<const FbxNode*, int> entries_;
};

// Whether a bind pose of some scene of the manager holds the node; `byOurs`
// tells whether `ours` is one of them.
bool HeldByBindPose(const FbxObjectManager& manager, const FbxNode* node, FbxPose* ours,
                    bool* byOurs = nullptr) {
    // `byOurs` is left as it was when no pose holds the node, so the caller sets it beforehand.
    FbxDynArray<FbxPose*> poses;
    FbxDynArray<int> indexes;
    if (!FbxPose::PosesOfKindHoldingInManager(FbxPose::kBindPoses, &manager, node, poses,
                                              indexes)) {
        return false;
    }
    if (byOurs != nullptr) *byOurs = ours != nullptr && ListHolds(poses, ours);
    return true;
}

// A geometry shared by several nodes is covered once any of them is held.
bool SharerHeldByBindPose(const FbxObjectManager& manager, const FbxNode& node,
                          const FbxObject& geometry) {
    const auto* attribute = dynamic_cast<const FbxNodeAttribute*>(&geometry);
    // With fewer than two nodes there is no other sharer to ask about; the caller has already
    // looked up the node itself.
    if (attribute == nullptr || attribute->NodeCount() < 2) return false;
    for (int i = 0; i < attribute->NodeCount(); ++i) {
        const FbxNode* other = attribute->NodeAt(i);
        if (other != nullptr && other != &node && HeldByBindPose(manager, other, nullptr)) {
            return true;
        }
    }
    return false;
}

// Matrices of a skin's clusters that the bind pose could not tell apart.
constexpr double kBindMatrixTolerance = 0.5;

}  // namespace

// The pose owns its entries but not the nodes they point to.
FbxPose::~FbxPose() { ClearEntries(); }

FbxClassInfo* FbxPose::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Pose); }

FbxClassInfo* FbxPose::ClassIdOf() const { return StaticClassId(); }

FbxPose* FbxPose::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxPose>(manager, name);
}

FbxPose* FbxPose::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxPose>(container, name);
}

// Replaces the whole set of hooks for every pose in the process. CreateMissingBindPoses and
// CheckBindPose test the pointers they need before use.
void FbxPose::InstallHooks(const FbxPoseHooks& hooks) noexcept { poseHooks = hooks; }

const FbxPoseHooks& FbxPose::Hooks() noexcept { return poseHooks; }

// ---- Overrides. ----

bool FbxPose::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxObject::InitStorage(cloneSource);
    // A new pose starts as a rest pose; SetIsBindPose turns it into a bind pose.
    kind_ = 'r';
    stale_ = false;
    return result;
}

void FbxPose::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    bool found = false;
    nodes_ = FbxPropertyRef::RootOf(this).AppendChild(FbxValueTypeRegistry::ByName("object"),
                                                      "Nodes", "", true, &found);
    if (!nodes_.IsUsable()) return;
    // A property that was already there keeps its connections unless the build is forced; they are
    // what Refresh reads the nodes from.
    if (forceSet || !found) {
        nodes_.ChangeFlag(FbxPropertyFlags::kNotSaved, true);
        nodes_.UnlinkAllSourceObjects();
    }
    nodes_.ChangeFlag(FbxPropertyFlags::kDeclared, true);
}

void FbxPose::ClearEntries() noexcept { entries_.DeleteAll(); }

void FbxPose::TearDown(bool recursive) {
    ClearEntries();
    FbxObject::TearDown(recursive);
}

const char* FbxPose::SubTypeName() const { return IsRestPose() ? "RestPose" : "BindPose"; }

FbxObject& FbxPose::CopyFromPeer(const FbxObject& other) {
    if (!IsOtherOfSameClass(other)) return *this;
    auto* peer = const_cast<FbxPose*>(dynamic_cast<const FbxPose*>(&other));
    if (peer == nullptr) return *this;
    FbxObject::CopyFromPeer(other);
    kind_ = peer->kind_;
    // The const is cast away for this call: the peer may have to read its nodes from its
    // connections before its entries can be copied.
    peer->Refresh();
    // Entries without a node are not copied, as AddNode refuses null. Passing true skips the
    // comparison with other bind poses, which would refuse a node they hold with another matrix.
    // The pointer of each new entry is cleared and the pose marked stale, so the next access takes
    // the nodes from the connections.
    for (const FbxPoseEntry* entry : peer->entries_) {
        const int index = AddNode(entry->node, entry->matrix, entry->local, true);
        if (index >= 0) entries_[index]->node = nullptr;
    }
    stale_ = true;
    return *this;
}

// ---- Kind and entries. ----

char FbxPose::SetIsBindPose(bool bindPose) noexcept {
    kind_ = bindPose ? 'b' : 'r';
    return kind_;
}

// Only the node pointers are read again; matrices and local flags stay. Entry i takes the i-th
// connected node, which is right only while connections and entries keep the same order.
void FbxPose::Refresh() {
    if (!stale_) return;
    const FbxObjectCriterion nodes = FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId());
    for (int i = 0; i < entries_.Count(); ++i) {
        entries_[i]->node = FbxCastToNode(nodes_.SourceObjectMatchingAt(nodes, i));
    }
    stale_ = false;
}

// Returns the index of the node's entry, or -1 when the node is refused or cannot be stored. A
// node already held keeps its old matrix: if it sits at index 2 and comes with a different matrix,
// the call gives 2 when multiple bind poses are allowed and -1 when they are not.
int FbxPose::AddNode(FbxNode* node, const FbxMatrix44& matrix, bool local,
                     bool allowMultipleBindPoses) {
    if (node == nullptr) return -1;
    Refresh();
    int index = -1;
    if (allowMultipleBindPoses) {
        (void)FindNodeWithMatrix(node, matrix, index);
    } else if (!CheckAgainstBindPoses(node, matrix, index)) {
        return -1;
    }
    if (index != -1) return index;
    auto* entry = FbxNew<FbxPoseEntry>();
    if (entry == nullptr) return -1;
    entry->matrix = matrix;
    entry->local = local;
    entry->node = node;
    // Until the append succeeds the entry belongs to this call, which has to free it.
    if (!entries_.Append(entry)) {
        FbxDelete(entry);
        return -1;
    }
    // The connections stay parallel to the entries: an entry whose node
    // cannot be connected is not kept.
    if (!nodes_.LinkSourceObject(node, 0)) {
        // Taken out of the list before it is deleted, so that the list does not point to freed
        // memory.
        entries_.RemoveLast();
        FbxDelete(entry);
        return -1;
    }
    stale_ = false;
    return entries_.Count() - 1;
}

// The connections are rebuilt as a whole to keep them in entry order. With A, B and C, removing
// index 1 leaves the entries A and C and links A and C anew, so a later Refresh finds C at index
// 1. The pose is refreshed first because the relinking relies on the node pointers.
void FbxPose::RemoveAt(int index) {
    Refresh();
    if (index < 0 || index >= entries_.Count()) return;
    FbxPoseEntry* entry = entries_[index];
    entries_.RemoveAt(index);
    FbxDelete(entry);
    nodes_.UnlinkAllSourceObjects();
    for (const FbxPoseEntry* kept : entries_) {
        if (kept->node != nullptr) nodes_.LinkSourceObject(kept->node, 0);
    }
}

// The entry stays owned by the pose; the pointer is good only until the entry is removed or the
// pose is cleared.
FbxPoseEntry* FbxPose::EntryAt(int index) {
    Refresh();
    return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
}

FbxNode* FbxPose::NodeAt(int index) {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->node : nullptr;
}

// A bad index gives a default matrix, which the caller cannot tell from a stored one of the same
// value.
FbxMatrix44 FbxPose::MatrixAt(int index) {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->matrix : FbxMatrix44();
}

// False stands both for a matrix that is not local and for an index out of range.
bool FbxPose::IsLocalMatrix(int index) {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry != nullptr && entry->local;
}

FbxNameRecord FbxPose::NodeNameAt(int index) {
    FbxNameRecord names;
    const FbxNode* node = NodeAt(index);
    if (node == nullptr) return names;
    // The initial name fills both places, then the current name replaces its own.
    names.SetBothNames(node->InitialNameText());
    names.SetCurrentName(node->NameText());
    names.SetNameSpace(node->NameSpaceText());
    return names;
}

int FbxPose::NodeIndex(const FbxNode* node) {
    Refresh();
    // Null is turned away because an entry can be without a node and would match it.
    if (node == nullptr) return -1;
    for (int i = 0; i < entries_.Count(); ++i) {
        if (entries_[i]->node == node) return i;
    }
    return -1;
}

// `which` is a bit mask, and with both bits set either name is enough. The entries decide before
// the names: a current name matching at index 0 wins over an initial name matching at index 1.
// Type prefixes are dropped on both sides.
int FbxPose::FindByName(const FbxNameRecord& names, int which) {
    Refresh();
    // Owned copies: names of any length compare, and no call overwrites
    // another's text.
    const FbxCharString initial = FbxObject::DropTypePrefix(names.InitialName());
    const FbxCharString current = FbxObject::DropTypePrefix(names.CurrentName());
    for (int i = 0; i < entries_.Count(); ++i) {
        const FbxNode* node = entries_[i]->node;
        if (node == nullptr) continue;
        if ((which & kInitialName) != 0 &&
            std::strcmp(FbxObject::DropTypePrefixText(node->InitialNameText()), initial.Text()) ==
                0) {
            return i;
        }
        if ((which & kCurrentName) != 0 &&
            std::strcmp(FbxObject::DropTypePrefixText(node->NameText()), current.Text()) == 0) {
            return i;
        }
    }
    return -1;
}

// True means no conflict: the node is absent (index -1) or held with the same matrix. False means
// it is held with a different one, and the index still tells where.
bool FbxPose::FindNodeWithMatrix(const FbxNode* node, const FbxMatrix44& matrix, int& index) {
    Refresh();
    index = NodeIndex(node);
    if (index == -1) return true;
    return SameMatrix(entries_[index]->matrix, matrix);
}

// Only a bind pose is compared with others. A node that another bind pose in the manager's scenes
// holds with a different matrix is refused, while an equal matrix or absence passes; then this
// pose's own entries decide and set the index.
bool FbxPose::CheckAgainstBindPoses(const FbxNode* node, const FbxMatrix44& matrix, int& index) {
    FbxObjectManager* manager = OwningManager();
    if (IsBindPose() && manager != nullptr) {
        for (int d = 0; d < manager->CountDocuments(); ++d) {
            const auto* scene = dynamic_cast<const FbxScene*>(manager->DocumentAt(d));
            if (scene == nullptr) continue;
            for (int p = 0; p < scene->PoseCount(); ++p) {
                FbxPose* other = scene->PoseAt(p);
                if (other == nullptr || other == this || !other->IsBindPose()) continue;
                int otherIndex = -1;
                if (!other->FindNodeWithMatrix(node, matrix, otherIndex)) {
                    index = -1;
                    return false;
                }
            }
        }
    }
    return FindNodeWithMatrix(node, matrix, index);
}

// ---- Poses that hold a node. ----

bool FbxPose::PosesOfKindHoldingInManager(int kind, const FbxObjectManager* manager,
                                          const FbxNode* node, FbxDynArray<FbxPose*>& poses,
                                          FbxDynArray<int>& indexes) {
    if (manager == nullptr) return false;
    bool found = false;
    // The search does not stop at the first hit, so the lists can gather poses from several
    // scenes.
    for (int d = 0; d < manager->CountDocuments(); ++d) {
        const auto* scene = dynamic_cast<const FbxScene*>(manager->DocumentAt(d));
        if (FbxScene::PosesOfKindHolding(kind, scene, node, poses, indexes)) found = true;
    }
    return found;
}

// ---- The manager's bind-pose operations. ----

int FbxPose::CountBindPoses(const FbxObject& sceneObject) {
    const auto* scene = dynamic_cast<const FbxScene*>(&sceneObject);
    // An object that is not a scene counts as having no bind poses.
    if (scene == nullptr) return 0;
    int count = 0;
    for (int p = 0; p < scene->PoseCount(); ++p) {
        const FbxPose* pose = scene->PoseAt(p);
        if (pose != nullptr && pose->IsBindPose()) ++count;
    }
    return count;
}

// Gathers the skins that no bind pose covers into one new pose, which is made only when the first
// of them is met.
void FbxPose::CreateMissingBindPoses(FbxObjectManager& manager, FbxObject& sceneObject) {
    auto* scene = dynamic_cast<FbxScene*>(&sceneObject);
    const auto firstSkinClusterCount = poseHooks.firstSkinClusterCount;
    const auto clusterAt = poseHooks.clusterAt;
    // Without the geometry library no geometry has a skin.
    if (scene == nullptr || firstSkinClusterCount == nullptr || clusterAt == nullptr) return;
    FbxPose* created = nullptr;
    // The count is taken again for every node: the new pose joins the scene.
    for (int i = 0; i < scene->NodeCount(); ++i) {
        FbxNode* node = scene->NodeAt(i);
        const FbxObject* geometry = node != nullptr ? node->Geometry<FbxObject>() : nullptr;
        if (geometry == nullptr) continue;
        bool coveredByOurs = false;
        bool covered = HeldByBindPose(manager, node, created, &coveredByOurs);
        if (!covered) covered = SharerHeldByBindPose(manager, *node, *geometry);
        const int clusters = firstSkinClusterCount(*geometry);
        // A node already in the new pose still adds its clusters, since it may have got there as a
        // bone of another skin. If nodes A and B share a geometry and only A is in the new pose, B
        // is skipped: the sharer test finds A but leaves coveredByOurs false.
        if (clusters < 0 || (covered && !coveredByOurs)) continue;

        // A skin whose links are all identity while some transform differs from the first by more
        // than 0.5 ends the whole operation, not just this node; a pose made earlier stays in the
        // scene.
        bool linksAreIdentity = true;
        bool transformsAgree = true;
        FbxAffine4 firstTransform;
        for (int c = 0; c < clusters; ++c) {
            FbxPoseCluster cluster;
            if (!clusterAt(*geometry, c, cluster)) continue;
            if (!cluster.transformLink.IsIdentity(kBindMatrixTolerance)) linksAreIdentity = false;
            if (c == 0) {
                firstTransform = cluster.transform;
            } else if (cluster.transform.Compare(firstTransform, kBindMatrixTolerance) != 0) {
                transformsAgree = false;
            }
        }
        // Such a skin says nothing of where its bones were bound.
        if (linksAreIdentity && !transformsAgree) return;

        // The one pose serves the remaining nodes too. It becomes a bind pose before it joins the
        // scene, and is disposed of if the scene does not take it.
        if (created == nullptr) {
            created = FbxPose::Create(&manager, "DuvIRIBindPose");
            if (created == nullptr) return;
            created->SetIsBindPose(true);
            if (!scene->AddPose(created)) {
                created->Dispose();
                return;
            }
        }
        created->AddSkinClusters(*node, *geometry, clusters);
    }
}

// Needs the cluster hook, which CreateMissingBindPoses has tested. A bone shared by several skins
// keeps the matrix of the first, because AddNode leaves an existing entry as it is.
void FbxPose::AddSkinClusters(FbxNode& node, const FbxObject& geometry, int clusterCount) {
    FbxAffine4 global;
    bool rebuild = false;
    // A node without a parent keeps the default transform, and its cluster matrices are used as
    // they come.
    if (node.Parent() != nullptr) {
        global = node.GlobalTransformAt(FbxTimeValue(0));
        rebuild = !global.IsIdentity(kBindMatrixTolerance);
    }
    const FbxAffine4 inverseGlobal = global.Inverted();
    bool meshAdded = false;
    for (int c = 0; c < clusterCount; ++c) {
        FbxPoseCluster cluster;
        if (!poseHooks.clusterAt(geometry, c, cluster) || cluster.link == nullptr) continue;
        FbxAffine4 link = cluster.transformLink;
        FbxAffine4 transform = cluster.transform;
        // Moves the bind to where the node stands at time zero and keeps the bone's place relative
        // to the mesh. With translations along x only, transform 0, link 5 and global 10 give -5 +
        // 0 - 10 = -15, inverted 15 for the link; the mesh gets 10, so the two are still 5 apart.
        if (rebuild) {
            link = link.Inverted().Product(transform).Product(inverseGlobal).Inverted();
            transform = global;
        }
        // The mesh node goes in with the first cluster that binds a node.
        if (!meshAdded) {
            (void)AddNode(&node, FbxMatrix44(transform), false, true);
            meshAdded = true;
        }
        (void)AddNode(cluster.link, FbxMatrix44(link), false, true);
    }
}

// ---- The bind-pose check. ----

FbxNode* FbxPose::SceneRootHoldingPose() const {
    // Null when there is no manager or no scene holds the pose; a walk then ends at the given root
    // or at a node without a parent.
    FbxObjectManager* manager = OwningManager();
    if (manager == nullptr) return nullptr;
    for (int d = 0; d < manager->CountDocuments(); ++d) {
        const auto* scene = dynamic_cast<const FbxScene*>(manager->DocumentAt(d));
        if (scene != nullptr && scene->HoldsMember(this)) return scene->RootNode();
    }
    return nullptr;
}

// Runs two passes over one shared state: first the ancestors of the entries, then the bones of the
// skins with their ancestors and matrices. A null list makes the first finding of its kind end the
// check, while a given list collects the nodes and lets it go on. A pose of the wrong kind or a
// null root is refused before either pass.
bool FbxPose::CheckBindPose(FbxNode* root, FbxDynArray<FbxNode*>* missingAncestors,
                            FbxDynArray<FbxNode*>* missingLinks,
                            FbxDynArray<FbxNode*>* missingLinkAncestors,
                            FbxDynArray<FbxNode*>* mismatchedLinks, double tolerance,
                            FbxResult* status) {
    if (status != nullptr) status->Reset();
    if (!IsBindPose()) {
        if (status != nullptr) {
            status->SetCodeFormatted(FbxResult::kUnknownError, "Invalid bind pose object");
        }
        return false;
    }
    if (root == nullptr) {
        if (status != nullptr) status->SetCodeDefault(FbxResult::kInvalidParameter);
        return false;
    }
    Refresh();
    FbxNode* sceneRoot = OwningManager() != nullptr ? SceneRootHoldingPose() : root->Parent();
    BindPoseCheck check(root, sceneRoot, status);

    // The entries are recorded before the first walk, because an ancestor may be stored after its
    // descendant.
    for (int i = 0; i < entries_.Count(); ++i) {
        FbxNode* node = entries_[i]->node;
        if (node != nullptr) check.RecordEntry(node, i);
    }
    for (int i = 0; i < entries_.Count(); ++i) {
        FbxNode* node = entries_[i]->node;
        // A node that an earlier walk passed needs no walk of its own, since that one went on
        // through its ancestors.
        if (node == nullptr || check.Visited(node)) continue;
        check.MarkVisited(node);
        if (!check.WalkAncestors(node, true, "Not all the parents are stored in this BindPose",
                                 missingAncestors)) {
            return false;
        }
    }

    if (poseHooks.clusterCount == nullptr || poseHooks.clusterAt == nullptr) return check.Result();
    for (int i = 0; i < entries_.Count(); ++i) {
        FbxNode* node = entries_[i]->node;
        const FbxObject* geometry = node != nullptr ? node->Geometry<FbxObject>() : nullptr;
        if (geometry == nullptr) continue;
        const int clusters = poseHooks.clusterCount(*geometry);
        for (int c = 0; c < clusters; ++c) {
            FbxPoseCluster cluster;
            if (!poseHooks.clusterAt(*geometry, c, cluster) || cluster.link == nullptr) continue;
            FbxNode* link = cluster.link;
            const int linkEntry = check.EntryOf(link);
            if (linkEntry == -1 &&
                !check.Report("Not all the deformers are stored in this BindPose", missingLinks,
                              link, true)) {
                return false;
            }
            check.MarkVisited(link);
            if (!check.WalkAncestors(link, false,
                                     "Not all the deformers parents are stored in this BindPose",
                                     missingLinkAncestors)) {
                return false;
            }
            // A bone without an entry has no matrix to compare, though its ancestors have been
            // checked above.
            if (linkEntry == -1) continue;
            // Only the relative placement counts, not where the two stand. A mesh at x = 2 and a
            // bone at x = 5 in the pose give -3; a cluster with transform 0 and link 3 also
            // expects -3, so they match.
            const FbxMatrix44 relative = entries_[i]->matrix.Product(
                FbxMatrix44(FbxAffine4(entries_[linkEntry]->matrix).Inverted()));
            const FbxMatrix44 expected(cluster.transform.Product(cluster.transformLink.Inverted()));
            // A bone that fails under several clusters is listed once for each of them.
            if (expected.Compare(relative, tolerance) != 0 &&
                !check.Report("The relative matrices do not match", mismatchedLinks, link, false)) {
                return false;
            }
        }
    }
    return check.Result();
}

// Without lists the first finding ends the check, so the status describes that one.
bool FbxPose::ValidateBindPose(FbxNode* root, double tolerance, FbxResult* status) {
    return CheckBindPose(root, nullptr, nullptr, nullptr, nullptr, tolerance, status);
}

bool FbxPose::ValidateBindPoseLists(FbxNode* root, FbxDynArray<FbxNode*>* missingAncestors,
                                    FbxDynArray<FbxNode*>* missingLinks,
                                    FbxDynArray<FbxNode*>* missingLinkAncestors,
                                    FbxDynArray<FbxNode*>* mismatchedLinks, double tolerance,
                                    FbxResult* status) {
    return CheckBindPose(root, missingAncestors, missingLinks, missingLinkAncestors,
                         mismatchedLinks, tolerance, status);
}

bool FbxPose::ValidateBindPoseNotify(FbxNode* root, FbxNotificationList* notifications,
                                     double tolerance, FbxResult* status) {
    if (notifications == nullptr) return ValidateBindPose(root, tolerance, status);
    // The code and message are needed below even when the caller passes no status.
    FbxResult own;
    FbxResult* used = status != nullptr ? status : &own;
    FbxDynArray<FbxNode*> missingAncestors, missingLinks, missingLinkAncestors, mismatched;
    const bool result = CheckBindPose(root, &missingAncestors, &missingLinks, &missingLinkAncestors,
                                      &mismatched, tolerance, used);
    // Missing nodes use the same code, so the text tells a pose of the wrong kind apart; it must
    // stay equal to the one CheckBindPose sets.
    if (used->Code() == FbxResult::kUnknownError &&
        std::strcmp(used->Message(), "Invalid bind pose object") == 0) {
        notifications->RecordOccurrence(FbxNotificationList::kBindPoseInvalid, NameText());
    }
    if (used->Code() == FbxResult::kInvalidParameter) {
        notifications->RecordOccurrence(FbxNotificationList::kBindPoseInvalidArgument, "");
    }
    // Pairs each list with its notification. A check refused at the start leaves all four lists
    // empty, so then only the occurrences above are recorded.
    const struct {
        int entry;
        const FbxDynArray<FbxNode*>* list;
    } lists[] = {{FbxNotificationList::kBindPoseIncompleteParents, &missingAncestors},
                 {FbxNotificationList::kBindPoseIncompleteLinks, &missingLinks},
                 {FbxNotificationList::kBindPoseIncompleteLinkParents, &missingLinkAncestors},
                 {FbxNotificationList::kBindPoseMismatchedMatrices, &mismatched}};
    for (const auto& item : lists) {
        for (const FbxNode* node : *item.list) {
            notifications->RecordOccurrence(item.entry, node->NameText());
        }
    }
    return result;
}

}  // namespace rezida
