// Sub-deformers act on a subset of a geometry's control points for their
// deformer. The cluster is the sub-deformer of a skin: it binds control
// points, each with a weight, to one bone node (its link, a node source of
// the root property) and keeps the matrices skinning needs, taken at bind
// time. The associate node, when there is one, is the source of
// "SrcModelReference".
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxNode;

class FbxSubDeformer : public FbxObject {
public:
    // What SubDeformerKind answers.
    enum Kind : int { kBase = 0, kCluster = 1, kBlendShapeChannel = 2 };

    FbxSubDeformer(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSubDeformer* Create(FbxObjectManager* manager, const char* name);
    static FbxSubDeformer* CreateIn(FbxObject* container, const char* name);

    // The multi-layer flag goes back to false.
    bool InitStorage(FbxObject* cloneSource) override;

    virtual int SubDeformerKind() const { return kBase; }

    void StoreMultiLayerFlag(bool multiLayer) noexcept { multiLayer_ = multiLayer; }
    bool MultiLayerFlag() const noexcept { return multiLayer_; }

private:
    bool multiLayer_ = false;
};

class FbxCluster : public FbxSubDeformer {
public:
    // How the cluster's weights combine with the others'; files write the
    // last two as "Additive" and "Total1".
    enum LinkMode : std::int32_t { kNormalize = 0, kAdditive = 1, kTotalOne = 2 };

    FbxCluster(FbxObjectManager* manager, const char* name) : FbxSubDeformer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxCluster* Create(FbxObjectManager* manager, const char* name);
    static FbxCluster* CreateIn(FbxObject* container, const char* name);

    // From another cluster: this one is reset, then takes its names and
    // values, its link node (shared, not copied), its associate node, texts,
    // link mode, matrices and both arrays. The multi-layer flag stays.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // "SrcModelReference", without a source.
    void BuildProperties(bool forceSet) override;
    FbxCharStringList TypeFlagList() const override;
    int SubDeformerKind() const override { return kCluster; }

    // The state of a cluster nobody has configured: additive link mode, no
    // link or associate node, no influences, identity matrices, empty texts.
    void ResetState();

    // ---- Link and associate nodes. ----

    // Connects the node as a source (a node linked before stays linked) and
    // takes its name as the link name; null does nothing.
    void AttachLinkNode(FbxNode* node);
    // The first node source; null without one.
    FbxNode* Link() const;
    const FbxNode* LinkConst() const { return Link(); }
    // Makes the node the only source of "SrcModelReference" (none for null)
    // and takes its name as the associate model name.
    void AttachAssociateNode(FbxNode* node);
    // The source of "SrcModelReference" when it is a node of exactly that
    // class; null otherwise.
    FbxNode* AssociateNode() const;
    // The names the nodes had when they were attached, or as a file gave
    // them before the nodes were found.
    const FbxCharString& LinkName() const noexcept { return linkName_; }
    bool StoreLinkName(const char* name) { return linkName_.AssignText(name); }
    const FbxCharString& AssociateModelName() const noexcept { return associateModelName_; }
    bool StoreAssociateModelName(const char* name) { return associateModelName_.AssignText(name); }

    void StoreLinkMode(std::int32_t mode) noexcept { linkMode_ = mode; }
    std::int32_t LinkMode() const noexcept { return linkMode_; }

    // ---- User texts. ----

    void SetUserStrings(const char* id, const char* data);
    const FbxCharString& UserDataId() const noexcept { return userDataId_; }
    const FbxCharString& UserData() const noexcept { return userData_; }
    // The user data when the id equals the stored one ignoring case; the
    // empty text otherwise.
    FbxCharString UserDataFor(const char* id) const;

    // ---- Influences: control point indices and weights, in two parallel
    // arrays. Nothing here compares an index with the control points of a
    // geometry: whoever applies the influences must. ----

    std::int32_t ControlPointIndexCount() const noexcept { return indices_.Count(); }
    // The weights' own count: it trails the indices' when a growth failed,
    // and nothing may be read beyond it.
    std::int32_t ControlPointWeightCount() const noexcept { return weights_.Count(); }
    // The writable elements; null when empty.
    std::int32_t* ControlPointIndices() noexcept;
    const std::int32_t* ControlPointIndices() const noexcept;
    double* ControlPointWeights() noexcept;
    const double* ControlPointWeights() const noexcept;
    // Both arrays resized exactly to n (new entries 0, 0 frees them); false
    // for a negative n or when the weights could not be resized.
    bool SetControlPointCount(std::int32_t n);
    // A negative index is not stored; the weight is stored as given. False
    // when the pair could not be stored; neither array then grows.
    [[nodiscard]] bool AppendControlPoint(std::int32_t index, double weight);

    // ---- Bind-time matrices. They are stored as given and read back
    // rebuilt from their translation, rotation and scaling, so that shear
    // and a projective column do not survive the reading. ----

    // The geometry's matrix.
    void StoreMeshMatrix(const FbxAffine4& matrix);
    // The link node's matrix.
    void StoreLinkMatrix(const FbxAffine4& matrix);
    void StoreAssociateMatrix(const FbxAffine4& matrix);
    // Also notes that a parent matrix was given.
    void StoreParentMatrix(const FbxAffine4& matrix);
    FbxAffine4& TransformMatrix(FbxAffine4& out) const;
    FbxAffine4& TransformLinkMatrix(FbxAffine4& out) const;
    FbxAffine4& AssociateModelMatrix(FbxAffine4& out) const;
    FbxAffine4& TransformParentMatrix(FbxAffine4& out) const;
    bool HasParentMatrix() const noexcept { return parentMatrixSet_; }

private:
    // Disconnects every source of "SrcModelReference" when its owner lets
    // the property change; false when it does not.
    bool ClearAssociateNode();

    FbxCharString linkName_;
    FbxCharString associateModelName_;
    std::int32_t linkMode_ = kAdditive;
    FbxCharString userDataId_;
    FbxCharString userData_;
    FbxDynArray<std::int32_t> indices_;
    FbxDynArray<double> weights_;
    FbxMatrix44 transform_;
    FbxMatrix44 transformLink_;
    FbxMatrix44 associateModel_;
    FbxMatrix44 transformParent_;
    bool parentMatrixSet_ = false;
    FbxPropertyRef srcModelReference_;
};

}  // namespace rezida
