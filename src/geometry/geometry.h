// The geometry base with deformers: every renderable geometry (meshes,
// NURBS, curves, patches, subdivision surfaces) derives from it. Deformers
// are the deformer sources of the root property, in connection order; the
// geometry only keeps an optional pivot matrix and the name arrays of its
// target shapes.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/strings/char_string.h"
#include "geometry/clone_parts.h"
#include "geometry/geometry_base.h"

namespace rezida {

class FbxAnimCurve;
class FbxBlendShape;
class FbxBlendShapeChannel;
class FbxDeformer;
class FbxGeometryWeightedMap;
class FbxShape;

// What the geometry needs of the animation library, which is built above it:
// the curve nodes and curves of blend shape channels' "DeformPercent" and of
// the properties named after target shapes. Layers and curve nodes are
// handed over as objects. The animation library installs these when it binds
// its classes; an entry left null means animation is not part of the
// program, and the operations that need it find nothing.
struct FbxGeometryAnimationHooks {
    // The property's curve node in the layer (made when absent with
    // `create`); null when there is none.
    FbxObject* (*curveNodeIn)(const FbxPropertyRef& property, FbxObject* layer,
                              bool create) = nullptr;
    // The first curve of channel 0 of the property's own curve node in the
    // layer, curve node and curve made when absent with `create`.
    FbxAnimCurve* (*curveOfOwnChannel)(const FbxPropertyRef& property, FbxObject* layer,
                                       bool create) = nullptr;
    int (*channelCount)(const FbxObject& curveNode) = nullptr;
    int (*curveCount)(const FbxObject& curveNode, int channel) = nullptr;
    FbxObject* (*curveAt)(const FbxObject& curveNode, int channel, int index) = nullptr;
    // Connects the curve after the channel's other curves.
    bool (*appendCurve)(FbxObject& curveNode, FbxObject& curve, int channel) = nullptr;
};

class FbxGeometry : public FbxGeometryBase {
public:
    // Set on a copy while it copies its source inside Duplicate: the copy
    // leaves the deformers to Duplicate, which clones them itself.
    static constexpr std::uint32_t kFlagCloneInProgress = FbxClonedParts::kFlagCloneInProgress;

    FbxGeometry(FbxObjectManager* manager, const char* name) : FbxGeometryBase(manager, name) {}
    // Frees the shape names and the pivot, should teardown have left them.
    ~FbxGeometry() override;

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxGeometry* Create(FbxObjectManager* manager, const char* name);
    static FbxGeometry* CreateIn(FbxObject* container, const char* name);

    static void InstallAnimationHooks(const FbxGeometryAnimationHooks& hooks) noexcept;
    static const FbxGeometryAnimationHooks& AnimationHooks() noexcept;

    // Properties, layers and control points, then the pivot and, unless a
    // clone is in progress, copies of the other's deformers in place of this
    // geometry's; only from another object of the same class. The shape
    // names are not copied.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // kCloneCopy: a new geometry of this class and name in the container,
    // copied while it carries kFlagCloneInProgress, with clones of this
    // geometry's deformers attached (each recorded in the copy set when one
    // is given); null when it cannot be made. Other clone types are the
    // object's own duplication.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    bool InitStorage(FbxObject* cloneSource) override;
    // The pivot goes, then the layers and owned channels.
    void TearDown(bool recursive) override;

    // ---- Deformers: the deformer sources of the root property, in order.
    // A kind is a FbxDeformer::Kind; 0 stands for every kind. ----

    int DeformerCount(int kind) const;
    int DeformerCountAll() const { return DeformerCount(0); }
    // The index-th deformer of the kind; null, with code 1 "Cannot retrieve
    // deformer" (code 4 for kind 0), when there is none.
    FbxDeformer* Deformer(int index, int kind, FbxResult* status = nullptr) const;
    // Null, with code 4, outside 0 .. count - 1.
    FbxDeformer* DeformerAt(int index, FbxResult* status = nullptr) const;
    // The deformer count before the call, or -1 for null or a refused
    // connection.
    int AttachDeformer(FbxDeformer* deformer);
    // Disconnects the index-th deformer (it lives on) and returns it; null,
    // with code 4, outside 0 .. count - 1.
    FbxDeformer* DetachDeformer(int index, FbxResult* status = nullptr);
    void DetachBlendShapes();
    // Gives up this geometry's deformers, destroying those no other geometry
    // uses, then attaches a clone of each of the other's. False when a clone
    // could not be made or attached; it is left out.
    [[nodiscard]] bool CopyDeformers(const FbxGeometry& other);

    // ---- Pivot ----

    // The pivot is made (identity) on first use, then receives the matrix.
    void StorePivot(const FbxAffine4& pivot);
    // The pivot, or identity without one.
    void Pivot(FbxAffine4& out) const;
    bool HasPivot() const noexcept { return pivot_ != nullptr; }
    // Takes the other's pivot (identity when it has none); a geometry
    // without pivot gets one only for a matrix that is not identity.
    void CopyPivot(const FbxGeometry& other);
    // Moves the control points, the target shapes of the same size and the
    // layer-0 normals by the pivot (normals by its rotation alone); the
    // pivot itself stays. Nothing without a pivot.
    void BakePivot();

    // ---- Target shapes, reached through the blend shapes: b is the index
    // among the deformers of blend-shape kind, c a channel of that blend
    // shape, t a target shape of the channel. Bad indices give code 4. ----

    // The b-th blend shape; null outside 0 .. count - 1.
    FbxBlendShape* BlendShapeAt(int b) const;
    // The channel c of blend shape b; null when either is missing.
    FbxBlendShapeChannel* BlendShapeChannelAt(int b, int c) const;
    // Channels over all blend shapes.
    int BlendShapeChannelTotal() const;
    // Attaches the shape to the channel with its full weight; a null shape
    // gives code 3.
    bool AttachTargetShape(int b, int c, FbxShape* shape, double fullWeight,
                           FbxResult* status = nullptr);
    // Target shapes over all blend shapes and channels.
    int TargetShapeTotal() const;
    // -1 for bad indices.
    int TargetShapeCountOf(int b, int c, FbxResult* status = nullptr) const;
    FbxShape* TargetShapeOf(int b, int c, int t, FbxResult* status = nullptr);
    const FbxShape* TargetShapeOfConst(int b, int c, int t, FbxResult* status = nullptr) const;
    // The i-th target shape counted over the blend shapes, their channels
    // and the channels' targets, in order; null past the last.
    FbxShape* TargetShapeAtGlobal(int i) const;

    // The curve of the channel's "DeformPercent" in the animation layer,
    // made when absent with `create`. A null layer gives code 1.
    FbxAnimCurve* ChannelPercentCurve(int b, int c, FbxObject* layer, bool create,
                                      FbxResult* status = nullptr);
    // "DeformPercent" of a channel; nothing (0) for a null channel or a
    // channel that does not exist.
    static void StoreChannelPercent(FbxBlendShapeChannel* channel, double percent);
    void StoreChannelPercent(int b, int c, double percent);
    static double ChannelPercent(const FbxBlendShapeChannel* channel);
    double ChannelPercent(int b, int c) const;

    // ---- Weighted maps: the geometry is the source of the maps among its
    // destinations and the destination of the first map among its sources. ----

    FbxGeometryWeightedMap* SourceWeightedMap() const;
    int DestinationWeightedMapCount() const;
    FbxGeometryWeightedMap* DestinationWeightedMapAt(int index) const;

    // ---- Shape names. Some layouts keep a target shape's weight curve on
    // a property of the geometry named after the shape, and the oldest one
    // writes shapes and curve nodes under numbered names for the length of
    // a take. Three arrays, one entry per target shape, keep the scene names
    // meanwhile: the shape's name, the name given to it, and its curve name.
    // A take is the scene's animation stack of that name. ----

    // "Shape %02d (Shape)" with i + 1; empty for a negative i.
    static FbxCharString DefaultShapeCurveName(int i);
    // The name without trailing blanks and with " (Shape)" added, unless it
    // already ends with it.
    static FbxCharString ShapeCurveName(const char* name);
    // True when the property exists; else the result of writing 0 into a new
    // animatable number property of that name.
    bool EnsureShapeProperty(const char* name);
    // Records the names of target shape i in the arrays (overwriting entry i
    // when the arrays reach it, else appending), renames the shape and, in
    // the take's first layer, the curve node of its property to the shape's
    // name. Nothing for a blank take name or a shape without property.
    void ApplyShapeNames(const char* take, int i);
    // Gives shape i and its curve node the recorded names back.
    void RestoreShapeNames(const char* take, int i);
    // Every target shape, when a node uses the geometry.
    void ApplyAllShapeNames(const char* take);
    void RestoreAllShapeNames(const char* take);
    // Moves the curves of the curve node of a legacy " (Shape)" property of
    // target shape i onto the curve node of the property named after the
    // shape, in the layer, and destroys the legacy curve node. Not on a mesh.
    void MergeLegacyShapeCurves(FbxObject* layer, int i);
    // Every target shape, when a node uses the geometry.
    void MergeAllLegacyShapeCurves(FbxObject* layer);
    // Empties the three arrays.
    void FreeShapeNames();
    const FbxDynArray<FbxCharString*>& ShapeNames() const noexcept { return shapeNames_; }
    const FbxDynArray<FbxCharString*>& ShortShapeNames() const noexcept { return shortShapeNames_; }
    const FbxDynArray<FbxCharString*>& ShapeCurveNames() const noexcept { return curveNames_; }

private:
    void FreePivot() noexcept;
    // The property that holds the weight of target shape `shape`: the
    // geometry's property of its name, else its channel's "DeformPercent";
    // invalid when there is neither.
    FbxPropertyRef ShapeWeightProperty(const FbxShape* shape) const;
    // The curve node of the property in the first layer of the take's
    // animation stack, in the scene of the first node; null when any is
    // missing.
    FbxObject* TakeCurveNode(const char* take, const FbxPropertyRef& property) const;

    // One entry per target shape: its own name, the name of the shape
    // object, the name of its curve node. Owned texts.
    FbxDynArray<FbxCharString*> shapeNames_;
    FbxDynArray<FbxCharString*> shortShapeNames_;
    FbxDynArray<FbxCharString*> curveNames_;
    FbxAffine4* pivot_ = nullptr;
};

// A geometry that adds nothing; files name it "Geometry" without subtype.
class FbxProceduralGeometry : public FbxGeometry {
public:
    FbxProceduralGeometry(FbxObjectManager* manager, const char* name)
        : FbxGeometry(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxProceduralGeometry* Create(FbxObjectManager* manager, const char* name);
    static FbxProceduralGeometry* CreateIn(FbxObject* container, const char* name);
};

}  // namespace rezida
