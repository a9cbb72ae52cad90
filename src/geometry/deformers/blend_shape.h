// Blend shapes (morph targets) move a geometry's control points towards
// target shapes. The blend shape is a deformer of the geometry; its channels
// are its blend-shape-channel sources, each carrying one animatable
// percentage ("DeformPercent") and its target shapes (its shape sources), and
// for each target the percentage at which that target is reached in full.
// Nothing here computes blended positions.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxBlendShapeChannel;
class FbxShape;

class FbxBlendShape : public FbxDeformer {
public:
    FbxBlendShape(FbxObjectManager* manager, const char* name) : FbxDeformer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBlendShape* Create(FbxObjectManager* manager, const char* name);
    static FbxBlendShape* CreateIn(FbxObject* container, const char* name);

    // Its own channels go; then names and values of another blend shape and
    // a new copy of each of its channels (with copies of their targets).
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // kCloneCopy: a new blend shape with this one's names and values whose
    // channels are clones of this one's, each recorded in the copy set when
    // one is given. Other clone types are the object's own duplication.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    FbxCharStringList TypeFlagList() const override;
    int DeformerKind() const override { return kBlendShape; }

    // False for null or a refused connection.
    bool AttachChannel(FbxBlendShapeChannel* channel);
    // The channel when it was disconnected, else null.
    FbxBlendShapeChannel* DetachChannel(FbxBlendShapeChannel* channel);
    int ChannelCount() const;
    // Null outside 0 .. count - 1.
    FbxBlendShapeChannel* Channel(int index) const;
    const FbxBlendShapeChannel* ChannelConst(int index) const { return Channel(index); }
    void DetachAllChannels();

    // The first geometry destination, or null.
    FbxGeometry* Geometry() const;
    // Moves the blend shape from its geometry to the given one (null: none).
    bool AttachToGeometry(FbxGeometry* geometry);
};

class FbxBlendShapeChannel : public FbxSubDeformer {
public:
    FbxBlendShapeChannel(FbxObjectManager* manager, const char* name)
        : FbxSubDeformer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxBlendShapeChannel* Create(FbxObjectManager* manager, const char* name);
    static FbxBlendShapeChannel* CreateIn(FbxObject* container, const char* name);

    // Reset, then names, values and percentage of another channel, new
    // copies of its targets attached to this channel alone, and its full
    // weights.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // kCloneCopy: a new channel with this one's names, values and full
    // weights whose targets are clones of this one's, each recorded in the
    // copy set when one is given. Other clone types are the object's own
    // duplication.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // "DeformPercent", animatable, 0.
    void BuildProperties(bool forceSet) override;
    FbxCharStringList TypeFlagList() const override;
    int SubDeformerKind() const override { return kBlendShapeChannel; }

    const FbxPropertyRef& DeformPercent() const noexcept { return deformPercent_; }

    // Appends the full weight, then connects the shape: the connection's
    // result. The weight stays when the shape ends up unconnected (null or
    // refused); false, with nothing else done, when it cannot be appended.
    bool AttachTargetShape(FbxShape* shape, double fullWeight);
    // For a target: its full weight goes, the later ones moving down, and it
    // is disconnected; the shape when that succeeded. Null for a shape that
    // is not a target, with nothing changed.
    FbxShape* DetachTargetShape(FbxShape* shape);
    int TargetShapeCount() const;
    // Null outside 0 .. count - 1.
    FbxShape* TargetShape(int index) const;
    const FbxShape* TargetShapeConst(int index) const { return TargetShape(index); }
    // The last position holding the shape, -1 when it is not a target.
    int TargetShapeIndex(const FbxShape* shape) const;

    // Entry i is the "DeformPercent" at which target i is reached in full.
    // The list is paired with the targets by position but need not be as
    // long: whoever reads entry i checks it against FullWeightCount.
    double* FullWeights() noexcept;
    const double* FullWeights() const noexcept;
    int FullWeightCount() const noexcept { return fullWeights_.Count(); }
    // Exactly n entries (new ones 0, 0 frees); false for a negative n.
    bool ResizeFullWeights(int n);

    // The first blend shape destination, or null.
    FbxBlendShape* BlendShape() const;
    bool AttachToBlendShape(FbxBlendShape* blendShape);

    // Percentage 0, no full weights, no targets.
    void ResetData();

private:
    FbxPropertyRef deformPercent_;
    FbxDynArray<double> fullWeights_;
};

}  // namespace rezida
