// The base of every geometry (meshes, NURBS, patches, curves, shapes): the
// layers of the layer container plus an array of control points, five
// display properties and the bulk content stream. Control points are four
// doubles each; w is stored as given. Every change of the point array is an
// exact resize, so it never holds spare capacity.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string_list.h"
#include "geometry/layer_container.h"
#include "object/properties/property_ref.h"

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
    // Gives every layer lacking a channel of the kind a new unnamed one and
    // returns the one made in the last such layer; when no layer received
    // one, a layer is appended and the channel made there. Null for kinds
    // that cannot be made this way (user data, kinds outside 1-30).
    FbxLayerChannel* CreateChannelOfKind(int kind);
    // Empties the slot of the first layer whose channel of the kind is the
    // given one (null matches an empty slot); the channel is not destroyed,
    // its owner still holds it. False when no layer holds it.
    bool RemoveChannelOfKind(int kind, FbxLayerChannel* channel);

    // The same, typed, for one kind (FbxLayerChannel::kSmoothing, ...).
    template <int Kind>
    FbxChannelClass<Kind>* ChannelOf(int n) {
        return static_cast<FbxChannelClass<Kind>*>(ChannelOfKind(Kind, n));
    }
    template <int Kind>
    const FbxChannelClass<Kind>* ChannelOfConst(int n) const {
        return static_cast<const FbxChannelClass<Kind>*>(ChannelOfKindConst(Kind, n));
    }
    template <int Kind>
    int CountChannelsOf() const {
        return CountChannelsOfKind(Kind);
    }
    template <int Kind>
    FbxChannelClass<Kind>* CreateChannelOf() {
        return static_cast<FbxChannelClass<Kind>*>(CreateChannelOfKind(Kind));
    }
    template <int Kind>
    bool RemoveChannelOf(FbxChannelClass<Kind>* channel) {
        return RemoveChannelOfKind(Kind, channel);
    }
    FbxNormalChannel* NormalChannel(int n) { return ChannelOf<FbxLayerChannel::kNormal>(n); }
    const FbxNormalChannel* NormalChannelConst(int n) const {
        return ChannelOfConst<FbxLayerChannel::kNormal>(n);
    }
    int NormalLayerCount() const { return CountChannelsOfKind(FbxLayerChannel::kNormal); }

    // UV channels: texture kind t in 14-30 names the UV channel of that kind
    // of the n-th layer holding one; t = 0 counts every UV channel, layer by
    // layer and within a layer kind 14 to 30. Null when there are fewer.
    FbxUVChannel* UVChannel(int n, int textureKind);
    const FbxUVChannel* UVChannelConst(int n, int textureKind) const;
    int UVChannelCount(int textureKind) const;
    // The first UV channel, in that order, whose name equals the text
    // exactly; null for none or a null text.
    FbxUVChannel* UVChannelByName(const char* name);
    const FbxUVChannel* UVChannelByNameConst(const char* name) const;
    FbxUVChannel* UVChannelByName(const FbxCharString& name) { return UVChannelByName(name.Text()); }
    const FbxUVChannel* UVChannelByNameConst(const FbxCharString& name) const {
        return UVChannelByNameConst(name.Text());
    }
    // As CreateChannelOfKind for the UV channel of texture kind 14-30; the
    // returned channel gets the name, those made in earlier layers stay
    // unnamed. Null when a UV channel of that name exists, or for another
    // kind.
    FbxUVChannel* CreateUVChannel(const char* name, int textureKind);
    // Empties the first UV slot (layer by layer, kind 14 to 30) holding the
    // channel; the diffuse slot takes the layer's kind-6 slot with it. The
    // channel lives on. False when no slot holds it.
    bool RemoveUVChannel(FbxUVChannel* channel);
    // The names of every UV channel in that order, duplicates included.
    void UVChannelNames(FbxCharStringList& names) const;

    // ---- Preparing the vector channels before they are filled. ----

    // Layer 0's normal channel (layer and channel made when missing) becomes
    // direct, with zeroed values: one per control point when `mapping` is
    // FbxLayerChannel::kByControlPoint or n <= 0, else n of them by polygon
    // vertex. The caller says which order it writes in: a count that
    // happens to equal the control point count does not make values
    // written corner by corner per control point.
    void PrepareNormals(int n, std::int32_t mapping);
    // The same for the tangent or binormal channel of the layer (a new
    // layer, whatever its index, when it does not exist); a channel made
    // here gets the name.
    void PrepareTangents(int n, int layer, const char* name, std::int32_t mapping);
    void PrepareBinormals(int n, int layer, const char* name, std::int32_t mapping);

    // The arrays of layer 0's normal channel and of a layer's tangent and
    // binormal channels; the index arrays only when the channel is not
    // direct. False, with null in *out, when there is none; false for a null
    // out-pointer.
    bool LayerZeroNormalArray(FbxChannelArray** out);
    bool LayerZeroNormalIndexArray(FbxChannelArray** out);
    bool TangentArray(FbxChannelArray** out, int layer);
    bool TangentIndexArray(FbxChannelArray** out, int layer);
    bool BinormalArray(FbxChannelArray** out, int layer);
    bool BinormalIndexArray(FbxChannelArray** out, int layer);

    const FbxPropertyRef& PrimaryVisibility() const noexcept { return primaryVisibility_; }
    const FbxPropertyRef& CastsShadows() const noexcept { return castsShadows_; }
    const FbxPropertyRef& ReceiveShadows() const noexcept { return receiveShadows_; }
    const FbxPropertyRef& BBoxMin() const noexcept { return bboxMin_; }
    const FbxPropertyRef& BBoxMax() const noexcept { return bboxMax_; }

private:
    // The preparation behind PrepareNormals, PrepareTangents and
    // PrepareBinormals.
    void PrepareVectorChannel(int kind, int n, int layerIndex, const char* name,
                              std::int32_t mapping);
    // Calls visit(layer, texture kind) for every UV slot, layer by layer and
    // kind 14 to 30, until it answers true; whether it did.
    template <typename Visit>
    bool ForEachUVSlot(Visit&& visit) const;
    // The direct or index array of a layer's channel of the kind.
    bool VectorArray(FbxChannelArray** out, int kind, int layerIndex, bool indices);

    FbxPropertyRef primaryVisibility_;
    FbxPropertyRef castsShadows_;
    FbxPropertyRef receiveShadows_;
    FbxPropertyRef bboxMin_;
    FbxPropertyRef bboxMax_;
    FbxDynArray<FbxVec4> controlPoints_;
};

}  // namespace rezida
