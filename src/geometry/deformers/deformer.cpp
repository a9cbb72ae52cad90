/*
 * Implements the deformer base and the skin, which keeps its clusters and its geometry as object
 * connections on the root property rather than as member pointers. Cluster and geometry queries
 * therefore read the connections anew at each call. Copying goes two ways: CopyFromPeer makes
 * fresh clusters itself, while a kCloneCopy Duplicate builds a shell first and then attaches
 * clones of the clusters one by one. Accuracy, skinning type and the paired blend arrays are plain
 * members.
 */
#include "geometry/deformers/deformer.h"

#include "geometry/clone_parts.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/owner_link.h"
#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

bool IsSkin(const FbxObject* object) { return dynamic_cast<const FbxSkin*>(object) != nullptr; }

// Brings a blend weight into 0 .. 1: -0.2 becomes 0.0, 0.4 stays and 1.7 becomes 1.0.
double ClampedWeight(double weight) {
    if (weight <= 0.0) return 0.0;
    return weight >= 1.0 ? 1.0 : weight;
}

}  // namespace

// ---- Deformer ----

FbxClassInfo* FbxDeformer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::Deformer);
}

FbxClassInfo* FbxDeformer::ClassIdOf() const { return StaticClassId(); }

FbxDeformer* FbxDeformer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxDeformer>(manager, name);
}

FbxDeformer* FbxDeformer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxDeformer>(container, name);
}

bool FbxDeformer::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxObject::InitStorage(cloneSource);
    // The flag is reset whatever the base answered; the caller gets the base's result.
    multiLayer_ = false;
    return made;
}

// ---- Skin ----

FbxClassInfo* FbxSkin::StaticClassId() noexcept { return FbxClassTable::Id(FbxClassSlot::Skin); }

FbxClassInfo* FbxSkin::ClassIdOf() const { return StaticClassId(); }

FbxSkin* FbxSkin::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSkin>(manager, name);
}

FbxSkin* FbxSkin::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSkin>(container, name);
}

bool FbxSkin::InitStorage(FbxObject* cloneSource) {
    const bool made = FbxDeformer::InitStorage(cloneSource);
    deformAccuracy_ = 50.0;
    skinningType_ = kRigid;
    return made;
}

FbxCharStringList FbxSkin::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("Deformer");
    return list;
}

FbxObject& FbxSkin::CopyFromPeer(const FbxObject& other) {
    const auto* peer = dynamic_cast<const FbxSkin*>(&other);
    // A peer that fails either test leaves this skin as it was, since nothing has been written
    // yet.
    if (peer == nullptr || !IsOtherOfSameClass(other)) return *this;
    FbxDeformer::CopyFromPeer(other);
    deformAccuracy_ = peer->deformAccuracy_;
    skinningType_ = peer->skinningType_;
    // Duplicate attaches the clusters of a clone itself, so copying them here as well would give
    // the clone each cluster twice.
    if (TestObjectFlag(FbxClonedParts::kFlagCloneInProgress)) return *this;
    for (int i = 0; i < peer->ClusterCount(); ++i) {
        FbxCluster* copy = FbxCluster::Create(OwningManager(), "");
        // The steps run in order and stop at the first failure. A half-made copy is disposed of,
        // the shortfall is noted and the loop goes on: if the second of three clusters fails, the
        // first and third are still attached.
        if (copy == nullptr || !copy->CopyWholeFromPeer(*peer->Cluster(i)) ||
            !AttachCluster(copy)) {
            if (copy != nullptr) copy->Dispose();
            NoteShortCopy();
        }
    }
    return *this;
}

FbxObject* FbxSkin::Duplicate(int cloneType, FbxObject* container, void* cloneMap) {
    if (cloneType != kCloneCopy) return FbxDeformer::Duplicate(cloneType, container, cloneMap);
    auto* copy = static_cast<FbxSkin*>(FbxClonedParts::MakeShell(*this, container, &IsSkin));
    if (copy == nullptr) return nullptr;
    const int clusters = ClusterCount();
    for (int i = 0; i < clusters; ++i) {
        FbxObject* clone = FbxClonedParts::ClonePart(Cluster(i), container, cloneMap);
        auto* cluster = dynamic_cast<FbxCluster*>(clone);
        // The cast gives null both for a missing clone and for one that is not a cluster, so
        // either case abandons the whole copy, unlike CopyFromPeer, which carries on.
        if (cluster == nullptr || !copy->AttachCluster(cluster)) {
            // A skin short of a cluster would move its points by the
            // others alone.
            copy->Dispose(false);
            return nullptr;
        }
    }
    return copy;
}

// ---- Clusters ----

bool FbxSkin::AttachCluster(FbxCluster* cluster) {
    return cluster != nullptr && RootProperty().LinkSourceObject(cluster, 0);
}

FbxCluster* FbxSkin::DetachCluster(FbxCluster* cluster) {
    return cluster != nullptr && RootProperty().UnlinkSourceObject(cluster) ? cluster : nullptr;
}

int FbxSkin::ClusterCount() const {
    return RootProperty().CountSourceObjectsOfClass(FbxCluster::StaticClassId());
}

FbxCluster* FbxSkin::Cluster(int index) const {
    // A negative index is turned away here; one past the end is left to the connection lookup,
    // whose null passes through the cast.
    if (index < 0) return nullptr;
    return dynamic_cast<FbxCluster*>(
        RootProperty().SourceObjectOfClassAt(FbxCluster::StaticClassId(), index));
}

// ---- Geometry ----

FbxGeometry* FbxSkin::Geometry() const {
    return dynamic_cast<FbxGeometry*>(
        RootProperty().DestinationObjectOfClassAt(FbxGeometry::StaticClassId(), 0));
}

bool FbxSkin::AttachToGeometry(FbxGeometry* geometry) {
    return FbxMoveToOwner(*this, FbxGeometry::StaticClassId(), geometry);
}

// ---- Blend weights ----

void FbxSkin::AppendControlPointBlend(std::int32_t index, double weight) {
    // Returning before either append keeps the arrays paired, as a skipped index leaves no weight
    // behind. Index 7 with weight 1.5 is stored as 7 and 1.0.
    if (index < 0) return;
    (void)blendIndices_.Append(index);
    (void)blendWeights_.Append(ClampedWeight(weight));
}

std::int32_t* FbxSkin::ControlPointIndices() noexcept {
    return blendIndices_.IsEmpty() ? nullptr : blendIndices_.Data();
}

double* FbxSkin::ControlPointBlendWeights() noexcept {
    return blendWeights_.IsEmpty() ? nullptr : blendWeights_.Data();
}

bool FbxSkin::SetControlPointBlendCount(std::int32_t n) {
    // Checked before either array is touched, so a negative count leaves both as they were.
    if (n < 0) return false;
    (void)blendIndices_.Resize(n);
    return blendWeights_.Resize(n);
}

}  // namespace rezida
