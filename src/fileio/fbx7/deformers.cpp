// "Deformer" records: skins, their clusters (the bone weights and bind
// matrices skinning needs), blend shapes and blend shape channels, and vertex
// cache deformers; and the passes that run once the connections are known:
// influences are bounded by their geometry's control points, each target
// shape, stored as offsets of the points it moves, becomes the full point
// set of its base geometry, and, when asked, vertex cache deformers take the
// channel type their cache file describes.
#include <algorithm>

#include "animation/eval/scene_curve_fixups.h"
#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/deformer_fields.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "geometry/cache/cache.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/deformers/vertex_cache_deformer.h"
#include "geometry/geometry.h"
#include "geometry/layers/geometry_layer.h"
#include "object/classes/class_info.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

// Every object of the class among the scene's sources, in source order.
template <typename T, typename Visit>
void ForEachSourceOf(FbxScene& scene, Visit&& visit) {
    // Each class asks for its own id, so one walk serves skins, shapes and vertex cache deformers.
    // The check that follows answers from the class alone, before the scene's sources are counted.
    FbxClassInfo* classId = T::StaticClassId();
    // No live object of the class: the scene holds none.
    if (!FbxClassInfo::HasLiveObjects(classId)) return;
    const FbxPropertyRef root = scene.RootProperty();
    // The count is taken once, before the first visit. A visitor must therefore neither connect
    // nor remove sources of this class; ExpandShapes puts off its disposals for that reason.
    const int count = root.CountSourceObjectsOfClass(classId);
    for (int i = 0; i < count; ++i) {
        // A source that does not cast to T is passed over, so the visitor receives a reference and
        // needs no null check of its own.
        if (auto* object = dynamic_cast<T*>(root.SourceObjectOfClassAt(classId, i))) visit(*object);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

bool FbxReaderV7State::ReadSkin(FbxObject* object) {
    // The cast may give null for an object of another class. The properties are read either way,
    // and such an object still counts as read.
    auto* skin = dynamic_cast<FbxSkin*>(object);
    const int version = codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    if (skin == nullptr) return true;
    FbxDeformerFieldReader(*codec_).ReadDeformAccuracy(*skin);
    // Files below version 101 end here, with the skinning type left as the skin already had it. A
    // missing Version field reads as 100 and takes the same way out.
    if (version < 101) return true;
    // Rigid is stored first, so a missing SkinningType field, one without a value, or a text
    // matched by none of the three names below all end as rigid.
    skin->StoreSkinningType(FbxSkin::kRigid);
    if (codec_->BeginField("SkinningType")) {
        // The text is lowered before it is compared, so "DualQuaternion" and "dualquaternion"
        // select the same type. The value count is checked first, and a field without values gives
        // an empty text.
        const FbxCharString type =
            FbxCharString(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "")
                .LowerCopy();
        if (type.EqualsText("linear")) skin->StoreSkinningType(FbxSkin::kLinear);
        if (type.EqualsText("dualquaternion")) skin->StoreSkinningType(FbxSkin::kDualQuaternion);
        if (type.EqualsText("blend")) skin->StoreSkinningType(FbxSkin::kBlend);
        codec_->EndField();
    }
    // Indexes and BlendWeights matter to blended skinning only; for the other types both fields
    // are left unread.
    if (skin->SkinningType() != FbxSkin::kBlend) return true;
    int n = 0;
    if (codec_->BeginField("Indexes")) {
        int count = 0;
        const std::int32_t* values = codec_->ReadNextIntArray(&count);
        // The count must be accepted before the copy, because it sizes the array the indices go
        // into. If it is refused, n stays 0 and the weights are not read either.
        if (skin->SetControlPointBlendCount(count)) {
            n = count;
            std::copy(values, values + n, skin->ControlPointIndices());
        }
        codec_->ReleaseFieldArray(values);
        codec_->EndField();
    }
    if (n > 0 && codec_->BeginField("BlendWeights")) {
        // Weight i belongs to index i, so no more weights are taken than there are indices, nor
        // more than the skin has room for. With 4 indices and room for 4, the limit is 4 whatever
        // the file holds.
        FbxDeformerFieldReader(*codec_).ReadDoublesInto(
            std::min(n, skin->ControlPointBlendWeightCount()),
                            skin->ControlPointBlendWeights());
        codec_->EndField();
    }
    return true;
}

bool FbxReaderV7State::ReadCluster(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadPropertiesWithProgress(object);
    auto* cluster = dynamic_cast<FbxCluster*>(object);
    // A record whose object is no cluster has had its properties read and is finished; only a
    // cluster has the weight and matrix fields read below.
    if (cluster == nullptr) return true;
    FbxDeformerFieldReader(*codec_).ReadCluster(cluster, true);
    return true;
}

bool FbxReaderV7State::ReadDeformerProperties(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    return ReadPropertiesWithProgress(object);
}

bool FbxReaderV7State::ReadBlendShapeChannel(FbxObject* object) {
    (void)ReadDeformerProperties(object);
    auto* channel = dynamic_cast<FbxBlendShapeChannel*>(object);
    if (channel == nullptr || !codec_->BeginField("FullWeights")) return true;
    int n = 0;
    const double* values = codec_->ReadNextDoubleArray(&n);
    // The copy runs only when the resize was accepted and there is something to copy. An empty
    // array still reaches the resize, which sets the count to 0.
    if (channel->ResizeFullWeights(n) && n > 0)
        std::copy(values, values + n, channel->FullWeights());
    // The values are copied by now, so the codec's array can go back; this must come before the
    // field is closed and on the path where the resize was refused as well.
    codec_->ReleaseFieldArray(values);
    codec_->EndField();
    return true;
}

// ---------------------------------------------------------------------------
// After the connections

void FbxReaderV7State::DropInfluencesOutsideGeometry(FbxScene* scene) {
    // Indices can be judged only once connections tell which geometry a skin deforms. A skin
    // without a geometry has no bound to be held against and is left as read.
    ForEachSourceOf<FbxSkin>(*scene, [](FbxSkin& skin) {
        const FbxGeometry* geometry = skin.Geometry();
        if (geometry == nullptr) return;
        const int points = geometry->ControlPointCount();
        // Only entries that have both an index and a weight count as pairs. With 5 indices and 3
        // weights, blends is 3, so neither array is read past its end.
        const int blends =
            std::min(skin.ControlPointBlendCount(), skin.ControlPointBlendWeightCount());
        // KeepInside works on both arrays in place, and its result becomes the new blend count,
        // which cuts off what lies behind the kept pairs.
        if (blends > 0) {
            (void)skin.SetControlPointBlendCount(FbxDeformerFieldReader::KeepInside(
                skin.ControlPointIndices(), skin.ControlPointBlendWeights(), blends, points));
        }
        // Clusters are bounded by the same point count as the blend weights, since both index the
        // control points of the one geometry.
        for (int c = 0; c < skin.ClusterCount(); ++c) {
            FbxDeformerFieldReader::KeepClusterInside(*skin.Cluster(c), points);
        }
    });
}

void FbxReaderV7State::ExpandShapes(FbxScene* scene) {
    // Shapes past the file's expansion allowance go once the walk is over:
    // the walk must not see the scene's sources change.
    FbxDynArray<FbxShape*> refused;
    // Turns false, and stays false, once a refused shape could not be put in the list. The refusal
    // is then reported even if the list itself is empty.
    bool listed = true;
    ForEachSourceOf<FbxShape>(*scene, [&](FbxShape& shape) {
        // The base geometry is found by going up from shape to channel to blend shape to geometry.
        // A break anywhere in that chain leaves the shape with its offsets, since there is no
        // point set to complete them from.
        FbxBlendShapeChannel* channel = shape.Channel();
        FbxBlendShape* blendShape = channel != nullptr ? channel->BlendShape() : nullptr;
        FbxGeometry* geometry = blendShape != nullptr ? blendShape->Geometry() : nullptr;
        if (geometry == nullptr) return;
        // The allowance is drawn per shape and before expanding, so the cost is bounded before the
        // full point set is built. Without a codec there is no allowance to draw on and every
        // connected shape is expanded.
        if (codec_ != nullptr && !FbxDeformerFieldReader::TakeShapeExpansion(*codec_, *geometry)) {
            listed = refused.Append(&shape) && listed;
            return;
        }
        FbxDeformerFieldReader::ExpandShape(shape, *geometry);
        // Runs only for a shape that was expanded; a refused one has already left through the
        // return above.
        FbxMoveOlderDeformPercent(*scene, *geometry, shape, *channel);
    });
    // Nothing refused and nothing lost from the list: no shape to dispose of and no error to
    // report.
    if (refused.Count() == 0 && listed) return;
    for (int i = 0; i < refused.Count(); ++i) refused[i]->Dispose();
    FbxDeformerFieldReader::ReportRefusedShapes(status_);
}


// ---------------------------------------------------------------------------
// Vertex caches

int FbxReaderV7State::VertexCacheChannelType(const FbxCharString& interpretation, int current) {
    // Lowering the text first makes the search ignore case. FindText gives a position, so 0, a
    // match at the very start, counts as found.
    const FbxCharString text = interpretation.LowerCopy();
    const auto has = [&text](const char* word) { return text.FindText(word) >= 0; };
    // "binormal" contains "normal", so the plain normal rule must be held back when the longer
    // word is there. Otherwise a binormal channel would be typed as normals.
    const bool binormal = has("binormal");
    // Tangents and binormals have no text of their own among the deformer's
    // channel types: they are user-defined channels.
    const struct {
        bool found;
        int type;
    } rules[] = {
        {has("position"), FbxVertexCacheDeformer::kPositions},
        {has("normal") && !binormal, FbxVertexCacheDeformer::kNormals},
        {has("uv"), FbxVertexCacheDeformer::kUVs},
        {has("tangent"), FbxVertexCacheDeformer::kUserDefined},
        {binormal, FbxVertexCacheDeformer::kUserDefined},
    };
    for (const auto& rule : rules) {
        // The first rule that matches and differs from the current type wins. A rule naming the
        // current type does not end the search: for "tangent" with user-defined already set, no
        // rule offers a change and the current type is returned.
        if (rule.found && rule.type != current) return rule.type;
    }
    return current;
}

void FbxReaderV7State::FixVertexCacheChannelTypes(FbxScene* scene) {
    ForEachSourceOf<FbxVertexCacheDeformer>(*scene, [](FbxVertexCacheDeformer& deformer) {
        FbxCache* cache = deformer.Cache();
        // Past this check the cache is open, and there is no other return before the Close at the
        // end. An early return added in between would leave the cache open.
        if (cache == nullptr || !cache->OpenForReading()) return;
        const FbxCharString name = deformer.ChannelNameProperty().GetString();
        const int channel = cache->ChannelIndexByName(name.Text());
        FbxCharString interpretation;
        // A channel name the cache does not know gives a negative index, and the deformer then
        // keeps its type.
        if (channel >= 0 && cache->ChannelInterpretation(channel, interpretation)) {
            const FbxPropertyRef& type = deformer.ChannelTypeProperty();
            const int current = type.GetInteger();
            const int found = VertexCacheChannelType(interpretation, current);
            // The property is written only on a real change, so a deformer whose type already fits
            // is not touched.
            if (found != current) (void)type.SetInteger(found);
        }
        (void)cache->Close();
    });
}

}  // namespace rezida
