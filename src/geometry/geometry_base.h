// The base of every geometry (meshes, NURBS, patches, curves, shapes): the
// layers of the layer container plus an array of control points, five
// display properties and the bulk content stream. Control points are four
// doubles each; w is stored as given. Every change of the point array is an
// exact resize, so it never holds spare capacity.
#pragma once

#include <cstdint>

#include "foundation/dyn_array.h"
#include "foundation/vector.h"
#include "geometry/layer_container.h"
#include "object/property_ref.h"

namespace rezida {

class FbxGeometryBase : public FbxLayerContainer {
public:
    FbxGeometryBase(FbxObjectManager* manager, const char* name)
        : FbxLayerContainer(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxGeometryBase* Create(FbxObjectManager* manager, const char* name);
    static FbxGeometryBase* CreateIn(FbxObject* container, const char* name);

    // The layers, then the control points, copied from another object of
    // the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // The point count and points, then the layer count and each layer's
    // content, in the machine's byte order.
    bool WriteContent(FbxCallerStream& stream) const override;
    // The same form read back: points resized to the stored count, layers
    // taken or appended by index. False at the first short read.
    bool ReadContent(FbxCallerStream& stream) override;
    // Gives up spare capacity of the point array.
    void CompactMemory() override;
    // "BBoxMin", "BBoxMax", "Primary Visibility", "Casts Shadows",
    // "Receive Shadows", after the node attribute's own.
    void BuildProperties(bool forceSet) override;
    // No points and no layers; the object lives on.
    void ClearContent() override;

    // ---- Control points; geometries may replace these. ----

    // Exactly n zero points in place of the old ones.
    virtual bool AllocateControlPoints(int n);
    // Grows the array exactly to index + 1 (new points zero) when needed,
    // then stores the point. A negative index, or a growth that fails,
    // stores nothing.
    virtual void StoreControlPoint(const FbxVec4& point, int index);
    // The point, then its normal into layer 0's normal channel; nothing at
    // all without layer 0.
    virtual void StoreControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int index,
                                            bool reuse);
    // A copy of the point; the zero vector outside the points.
    virtual FbxVec4 ControlPointAt(int index) const;
    // Stores the normal of point `index` in layer 0's normal channel: by
    // position in Direct mode, else through the index array into the direct
    // array (reusing an equal normal with `reuse`). False without layer 0 or
    // its normal channel, and when the store failed.
    virtual bool StoreControlPointNormal(const FbxVec4& normal, int index, bool reuse);
    virtual int ControlPointCount() const;
    // The first point, writable; null without points.
    virtual FbxVec4* ControlPoints();
    // Exact resize keeping the first points; new points zero.
    virtual bool ResizeControlPoints(int n);
    // Bytes the points and the layers take.
    virtual int MemoryUsage() const;

    // Writes the minimum and maximum corner of the points into "BBoxMin" and
    // "BBoxMax" (zero without points); nothing while the content is not
    // loaded.
    void ComputeBoundingBox();

    // ---- Channels of one kind across the layers, in layer order. ----

    // Kinds 1-13 (the UV channel of kind 6 is reached through the UV look-ups
    // instead): the channel of the n-th layer holding one; null when fewer
    // layers hold one.
    FbxLayerChannel* ChannelOfKind(int kind, int n);
    const FbxLayerChannel* ChannelOfKindConst(int kind, int n) const;
    // Layers holding a channel of the kind.
    int CountChannelsOfKind(int kind) const;
    FbxNormalChannel* NormalChannel(int n);
    const FbxNormalChannel* NormalChannelConst(int n) const;
    int NormalLayerCount() const { return CountChannelsOfKind(FbxLayerChannel::kNormal); }

    // UV channels: texture kind t in 14-30 names the UV channel of that kind
    // of the n-th layer holding one; t = 0 counts every UV channel, layer by
    // layer and within a layer kind 14 to 30. Null when there are fewer.
    FbxUVChannel* UVChannel(int n, int textureKind);
    const FbxUVChannel* UVChannelConst(int n, int textureKind) const;
    int UVChannelCount(int textureKind) const;

    const FbxPropertyRef& PrimaryVisibility() const noexcept { return primaryVisibility_; }
    const FbxPropertyRef& CastsShadows() const noexcept { return castsShadows_; }
    const FbxPropertyRef& ReceiveShadows() const noexcept { return receiveShadows_; }
    const FbxPropertyRef& BBoxMin() const noexcept { return bboxMin_; }
    const FbxPropertyRef& BBoxMax() const noexcept { return bboxMax_; }

private:
    FbxPropertyRef primaryVisibility_;
    FbxPropertyRef castsShadows_;
    FbxPropertyRef receiveShadows_;
    FbxPropertyRef bboxMin_;
    FbxPropertyRef bboxMax_;
    FbxDynArray<FbxVec4> controlPoints_;
};

}  // namespace rezida
