// Deformers change the control points of a geometry when it is evaluated. A
// geometry holds them as sources of its root property. The skin is the
// skeletal deformer: it owns no weights of its own but gathers clusters, each
// binding control points to one bone node, and carries the skinning type, a
// deform accuracy and, for blended skinning, a blend weight per control point.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "object/objects/object.h"

namespace rezida {

class FbxCluster;
class FbxGeometry;

class FbxDeformer : public FbxObject {
public:
    // What DeformerKind answers.
    enum Kind : int { kBase = 0, kSkin = 1, kBlendShape = 2, kVertexCache = 3 };

    FbxDeformer(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxDeformer* Create(FbxObjectManager* manager, const char* name);
    static FbxDeformer* CreateIn(FbxObject* container, const char* name);

    // The multi-layer flag goes back to false.
    bool InitStorage(FbxObject* cloneSource) override;

    virtual int DeformerKind() const { return kBase; }

    // Older files say whether the deformer works on several layers.
    void StoreMultiLayerFlag(bool multiLayer) noexcept { multiLayer_ = multiLayer; }
    bool MultiLayerFlag() const noexcept { return multiLayer_; }

private:
    bool multiLayer_ = false;
};

class FbxSkin : public FbxDeformer {
public:
    // What SkinningType answers; files name the last three.
    enum SkinningType : std::int32_t { kRigid = 0, kLinear = 1, kDualQuaternion = 2, kBlend = 3 };

    FbxSkin(FbxObjectManager* manager, const char* name) : FbxDeformer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSkin* Create(FbxObjectManager* manager, const char* name);
    static FbxSkin* CreateIn(FbxObject* container, const char* name);

    // Names, values, accuracy and skinning type of another skin, then a new
    // copy of each of its clusters, connected after this skin's own; the
    // clusters are left to Duplicate while a clone is in progress. The blend
    // arrays and the multi-layer flag are not copied.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // kCloneCopy: a new skin with this one's values whose clusters are
    // clones of this skin's, each recorded in the copy set when one is
    // given. Other clone types are the object's own duplication.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    // Accuracy 50, rigid skinning.
    bool InitStorage(FbxObject* cloneSource) override;
    FbxCharStringList TypeFlagList() const override;
    int DeformerKind() const override { return kSkin; }

    void StoreDeformAccuracy(double accuracy) noexcept { deformAccuracy_ = accuracy; }
    double DeformAccuracy() const noexcept { return deformAccuracy_; }
    void StoreSkinningType(std::int32_t type) noexcept { skinningType_ = type; }
    std::int32_t SkinningType() const noexcept { return skinningType_; }

    // ---- Clusters: the cluster sources of the root property, in order. ----

    // False for null or a refused connection.
    bool AttachCluster(FbxCluster* cluster);
    // The cluster when it was disconnected, else null.
    FbxCluster* DetachCluster(FbxCluster* cluster);
    int ClusterCount() const;
    // Null outside 0 .. count - 1.
    FbxCluster* Cluster(int index) const;
    const FbxCluster* ClusterAtConst(int index) const { return Cluster(index); }

    // ---- The geometry: the first geometry destination. ----

    FbxGeometry* Geometry() const;
    // Moves the skin from its geometry to the given one (null: to none).
    // True at once when the geometry already is its first one.
    bool AttachToGeometry(FbxGeometry* geometry);

    // ---- Blend weights of blended skinning: control point indices with a
    // weight each, in two parallel arrays. ----

    // A negative index is not stored; the weight is clamped to 0 .. 1.
    void AppendControlPointBlend(std::int32_t index, double weight);
    std::int32_t ControlPointBlendCount() const noexcept { return blendIndices_.Count(); }
    // The weights' own count: it trails the indices' when a growth failed.
    std::int32_t ControlPointBlendWeightCount() const noexcept { return blendWeights_.Count(); }
    // The writable elements; null when empty.
    std::int32_t* ControlPointIndices() noexcept;
    double* ControlPointBlendWeights() noexcept;
    // Both arrays resized exactly to n (new entries 0); false for a negative
    // n or when the weights could not be resized.
    bool SetControlPointBlendCount(std::int32_t n);

private:
    double deformAccuracy_ = 50.0;
    std::int32_t skinningType_ = kRigid;
    FbxDynArray<std::int32_t> blendIndices_;
    FbxDynArray<double> blendWeights_;
};

}  // namespace rezida
