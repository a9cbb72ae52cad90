// The geometry's reach through its blend shapes to their channels and target
// shapes, its weighted maps, and the baking of its pivot.
#include "foundation/math/vector.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/weighted_map.h"
#include "geometry/geometry.h"
#include "geometry/layers/channel_array.h"
#include "geometry/layers/layer_channel.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"

namespace rezida {
namespace {

// The status is optional throughout these methods, and this helper and the next take care of a
// null one.
void Reset(FbxResult* status) {
    if (status != nullptr) status->Reset();
}

void Report(FbxResult* status, int code) {
    if (status != nullptr) status->SetCodeDefault(code);
}

void TransformPoints(const FbxAffine4& matrix, FbxVec4* points, int count) {
    for (int i = 0; i < count; ++i) points[i] = matrix.TransformPoint(points[i]);
}

}  // namespace

// ---- Blend shapes and channels ----

FbxBlendShape* FbxGeometry::BlendShapeAt(int b) const {
    if (b < 0) return nullptr;
    return dynamic_cast<FbxBlendShape*>(Deformer(b, FbxDeformer::kBlendShape));
}

// A missing blend shape and a missing channel both give null; the callers that take a status
// report either as an index out of range.
FbxBlendShapeChannel* FbxGeometry::BlendShapeChannelAt(int b, int c) const {
    const FbxBlendShape* blendShape = BlendShapeAt(b);
    return blendShape != nullptr ? blendShape->Channel(c) : nullptr;
}

int FbxGeometry::BlendShapeChannelTotal() const {
    int total = 0;
    const int blendShapes = DeformerCount(FbxDeformer::kBlendShape);
    for (int b = 0; b < blendShapes; ++b) {
        if (const FbxBlendShape* blendShape = BlendShapeAt(b)) total += blendShape->ChannelCount();
    }
    return total;
}

// The shape is checked before the indices, so a null shape reports an invalid parameter even where
// the indices are wrong too. The status tells of these arguments only: it is reset before the
// channel is asked, and the channel's own answer comes back as the result.
bool FbxGeometry::AttachTargetShape(int b, int c, FbxShape* shape, double fullWeight,
                                    FbxResult* status) {
    if (shape == nullptr) {
        Report(status, FbxResult::kInvalidParameter);
        return false;
    }
    FbxBlendShapeChannel* channel = BlendShapeChannelAt(b, c);
    if (channel == nullptr) {
        Report(status, FbxResult::kIndexOutOfRange);
        return false;
    }
    Reset(status);
    return channel->AttachTargetShape(shape, fullWeight);
}

// Missing blend shapes and channels add nothing, by the same rule as in TargetShapeAtGlobal, so
// the total is the end of that method's index range.
int FbxGeometry::TargetShapeTotal() const {
    int total = 0;
    const int blendShapes = DeformerCount(FbxDeformer::kBlendShape);
    for (int b = 0; b < blendShapes; ++b) {
        const FbxBlendShape* blendShape = BlendShapeAt(b);
        const int channels = blendShape != nullptr ? blendShape->ChannelCount() : 0;
        for (int c = 0; c < channels; ++c) {
            if (const FbxBlendShapeChannel* channel = blendShape->Channel(c)) {
                total += channel->TargetShapeCount();
            }
        }
    }
    return total;
}

// Numbers the target shapes in one run, by blend shape and then by channel. If the first blend
// shape has channels of 2 and 1 targets and the second a channel of 3, index 4 becomes 2, then 1,
// and gives target 1 of that last channel. Past the end the result is null.
FbxShape* FbxGeometry::TargetShapeAtGlobal(int i) const {
    if (i < 0) return nullptr;
    const int blendShapes = DeformerCount(FbxDeformer::kBlendShape);
    for (int b = 0; b < blendShapes; ++b) {
        const FbxBlendShape* blendShape = BlendShapeAt(b);
        const int channels = blendShape != nullptr ? blendShape->ChannelCount() : 0;
        for (int c = 0; c < channels; ++c) {
            const FbxBlendShapeChannel* channel = blendShape->Channel(c);
            const int targets = channel != nullptr ? channel->TargetShapeCount() : 0;
            if (i < targets) return channel->TargetShape(i);
            i -= targets;
        }
    }
    return nullptr;
}

// The answer -1 marks a channel that does not exist, as against 0 for one without targets.
int FbxGeometry::TargetShapeCountOf(int b, int c, FbxResult* status) const {
    const FbxBlendShapeChannel* channel = BlendShapeChannelAt(b, c);
    if (channel == nullptr) {
        Report(status, FbxResult::kIndexOutOfRange);
        return -1;
    }
    Reset(status);
    return channel->TargetShapeCount();
}

// A wrong blend shape, channel or target all end in the same error code, since only the final null
// is tested.
FbxShape* FbxGeometry::TargetShapeOf(int b, int c, int t, FbxResult* status) {
    const FbxBlendShapeChannel* channel = BlendShapeChannelAt(b, c);
    FbxShape* shape = channel != nullptr ? channel->TargetShape(t) : nullptr;
    if (shape == nullptr) {
        Report(status, FbxResult::kIndexOutOfRange);
        return nullptr;
    }
    Reset(status);
    return shape;
}

const FbxShape* FbxGeometry::TargetShapeOfConst(int b, int c, int t, FbxResult* status) const {
    // The cast is sound because the non-const method changes nothing in the geometry.
    return const_cast<FbxGeometry*>(this)->TargetShapeOf(b, c, t, status);
}

// ---- Channel percentages ----

FbxAnimCurve* FbxGeometry::ChannelPercentCurve(int b, int c, FbxObject* layer, bool create,
                                               FbxResult* status) {
    // The layer is tested before the indices and has an error code of its own.
    if (layer == nullptr) {
        Report(status, FbxResult::kUnknownError);
        return nullptr;
    }
    const FbxBlendShapeChannel* channel = BlendShapeChannelAt(b, c);
    if (channel == nullptr) {
        Report(status, FbxResult::kIndexOutOfRange);
        return nullptr;
    }
    Reset(status);
    const FbxGeometryAnimationHooks& hooks = AnimationHooks();
    // Curves come through a hook. Without one the result is null although the status has been
    // reset, so a null here does not imply an error code.
    if (hooks.curveOfOwnChannel == nullptr) return nullptr;
    return hooks.curveOfOwnChannel(channel->DeformPercent(), layer, create);
}

// A null channel is ignored, which lets the overload with indices pass on its lookup unchecked.
// The percentage is written as given, with no clamping here.
void FbxGeometry::StoreChannelPercent(FbxBlendShapeChannel* channel, double percent) {
    if (channel == nullptr) return;
    (void)channel->DeformPercent().WriteValue(&percent, FbxValueKind::kNumber, true);
}

void FbxGeometry::StoreChannelPercent(int b, int c, double percent) {
    StoreChannelPercent(BlendShapeChannelAt(b, c), percent);
}

// A missing channel reads as 0.0, the same as a channel that stands at zero.
double FbxGeometry::ChannelPercent(const FbxBlendShapeChannel* channel) {
    return channel != nullptr ? channel->DeformPercent().GetDouble() : 0.0;
}

double FbxGeometry::ChannelPercent(int b, int c) const {
    return ChannelPercent(BlendShapeChannelAt(b, c));
}

// ---- Weighted maps ----

FbxGeometryWeightedMap* FbxGeometry::SourceWeightedMap() const {
    return dynamic_cast<FbxGeometryWeightedMap*>(
        RootProperty().SourceObjectOfClassAt(FbxGeometryWeightedMap::StaticClassId(), 0));
}

int FbxGeometry::DestinationWeightedMapCount() const {
    return RootProperty().CountDestinationObjectsOfClass(FbxGeometryWeightedMap::StaticClassId());
}

FbxGeometryWeightedMap* FbxGeometry::DestinationWeightedMapAt(int index) const {
    if (index < 0) return nullptr;
    return dynamic_cast<FbxGeometryWeightedMap*>(
        RootProperty().DestinationObjectOfClassAt(FbxGeometryWeightedMap::StaticClassId(), index));
}

// ---- Pivot baking ----

void FbxGeometry::BakePivot() {
    // Moves the points in place and leaves the stored pivot as it is, so a second call with the
    // same pivot would move them again.
    if (!HasPivot()) return;
    FbxAffine4 pivot;
    Pivot(pivot);
    // The count taken here is also the measure for the target shapes below: with 8 points in the
    // geometry, a shape of 8 is moved and one of 3 is skipped.
    const int count = ControlPointCount();
    TransformPoints(pivot, ControlPoints(), count);

    // Target shapes move with the geometry only when they are full copies of
    // its points; sparse shapes of another size are left as they are.
    const int total = TargetShapeTotal();
    for (int i = 0; i < total; ++i) {
        FbxShape* shape = TargetShapeAtGlobal(i);
        if (shape != nullptr && shape->ControlPointCount() == count) {
            TransformPoints(pivot, shape->ControlPoints(), count);
        }
    }

    // Normals turn with the pivot but neither move nor scale.
    FbxGeometryLayer* layer = Layer(0);
    FbxNormalChannel* normals = layer != nullptr ? layer->NormalChannel() : nullptr;
    if (normals == nullptr) return;
    FbxChannelArray& direct = normals->DirectArray();
    // The direct values are turned, not the indices, so a normal shared by several corners is
    // rotated once.
    const int normalCount = direct.Count();
    FbxVec4* values = direct.LockAsVec4(FbxChannelArray::kReadWrite);
    // Without a view the normals stay unturned, while the points and shapes above have already
    // moved.
    if (values == nullptr) return;
    FbxAffine4 rotation;
    // A fresh matrix takes over the rotation alone. For a pivot that moves by (5, 0, 0) and scales
    // by 2 without turning, the normal (0, 0, 1) stays as it is; the full pivot would make it (5,
    // 0, 2).
    rotation.PlaceRotation(pivot.RotationEuler());
    TransformPoints(rotation, values, normalCount);
    // The view has to be given back once the writing is done, named by the value kind it was
    // locked as.
    direct.ReleaseView(values, FbxValueKind::kVector4);
}

}  // namespace rezida
