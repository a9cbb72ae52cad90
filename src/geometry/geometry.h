// The geometry base with deformers: every renderable geometry (meshes,
// NURBS, curves, patches, subdivision surfaces) derives from it. Deformers
// are the deformer sources of the root property, in connection order; the
// geometry only keeps an optional pivot matrix and the name arrays of its
// target shapes.
#pragma once

#include "foundation/affine_matrix.h"
#include "foundation/char_string.h"
#include "foundation/dyn_array.h"
#include "foundation/result.h"
#include "geometry/clone_parts.h"
#include "geometry/geometry_base.h"

namespace rezida {

class FbxDeformer;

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
    // uses, then attaches a clone of each of the other's.
    void CopyDeformers(const FbxGeometry& other);

    // ---- Pivot ----

    // The pivot is made (identity) on first use, then receives the matrix.
    void StorePivot(const FbxAffine4& pivot);
    // The pivot, or identity without one.
    void Pivot(FbxAffine4& out) const;
    bool HasPivot() const noexcept { return pivot_ != nullptr; }
    // Takes the other's pivot (identity when it has none); a geometry
    // without pivot gets one only for a matrix that is not identity.
    void CopyPivot(const FbxGeometry& other);

private:
    void FreePivot() noexcept;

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
