// A target shape of a blend shape channel: control points (and layers, for
// its normals) like any geometry base, either one per control point of the
// base geometry or, for a sparse shape, one per entry of its index list,
// which names the base control point each stands for. Its channel is its
// first blend-shape-channel destination.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "geometry/geometry_base.h"

namespace rezida {

class FbxBlendShapeChannel;
class FbxGeometry;

class FbxShape : public FbxGeometryBase {
public:
    FbxShape(FbxObjectManager* manager, const char* name) : FbxGeometryBase(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxShape* Create(FbxObjectManager* manager, const char* name);
    static FbxShape* CreateIn(FbxObject* container, const char* name);

    // Reset, then names, values, layers and points of another shape; unless
    // a clone is in progress, the copy joins the other's channel as a
    // further target. Last the index list.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // kCloneCopy: a new shape copied from this one that joins no channel,
    // recorded in the copy set when one is given. Other clone types are the
    // object's own duplication.
    FbxObject* Duplicate(int cloneType, FbxObject* container, void* cloneMap) override;
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kShape; }

    // ---- Sparse shapes: the base control point of each shape point. The
    // indices are kept as given; no geometry bounds them here. ----

    int ControlPointIndexCount() const noexcept { return indices_.Count(); }
    // Null when empty.
    std::int32_t* ControlPointIndices() noexcept;
    const std::int32_t* ControlPointIndices() const noexcept;
    // Exactly n entries (new ones 0, 0 frees); false for a negative n.
    bool ResizeControlPointIndices(int n);
    // A negative index is ignored.
    void AppendControlPointIndex(std::int32_t index);
    // The base control point that shape point i stands for, for whoever
    // applies the shape: the pairing stops at the shorter of the index list
    // and the points, and an index outside the base geometry's control
    // points pairs with nothing. -1 then, and without a base geometry.
    // A full shape (no indices) pairs point i with base point i.
    int BaseControlPointIndex(int i) const;

    // The first blend shape channel destination, or null.
    FbxBlendShapeChannel* Channel() const;
    bool AttachToChannel(FbxBlendShapeChannel* channel);
    // Channel, then its blend shape, then that blend shape's geometry; null
    // as soon as one is missing.
    FbxGeometry* BaseGeometry() const;

    // No indices, and out of its channel.
    void ResetData();

private:
    FbxDynArray<std::int32_t> indices_;
};

}  // namespace rezida
