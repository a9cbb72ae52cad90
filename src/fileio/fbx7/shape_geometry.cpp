// Blend shape targets ("Geometry" records of subtype "Shape") and the two
// older ways a geometry block carries its own deformation: "Shape" fields,
// which become a blend shape with one channel per shape, and "Link" fields,
// which become the clusters of a skin of the geometry.
#include <algorithm>
#include <cstring>

#include "fileio/deformer_fields.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/affine_matrix.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "geometry/layers/geometry_layer.h"
#include "object/object.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

}  // namespace

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV7State::ReadShape(FbxObject* object) {
    auto* shape = dynamic_cast<FbxShape*>(object);
    if (shape == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("Version", 100);
    (void)FbxDeformerFieldReader(*codec_).ReadShapeGeometry(shape);
    return ReadPropertiesWithProgress(shape);
}

bool FbxReaderV7State::ReadLegacyShapes(FbxGeometry* geometry) {
    if (!BoolOption(kShapeOption, true) || codec_->FieldInstanceCount("Shape") == 0) return true;
    FbxBlendShape* blendShape = scene_ != nullptr ? FbxBlendShape::CreateIn(scene_, "") : nullptr;
    if (blendShape == nullptr) return false;
    (void)geometry->AttachDeformer(blendShape);
    FbxCharString blendShapeName;
    bool result = true;
    for (int i = 0; codec_->BeginField("Shape"); ++i) {
        const FbxCharString name(FbxObject::DropTypePrefixText(
            codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : ""));
        // "Head.Smile" is the channel "Smile" of the blend shape "Head".
        FbxCharString channelName = name;
        const char* dot = std::strrchr(name.Text(), '.');
        if (dot != nullptr) {
            channelName = FbxCharString(dot + 1);
            if (i == 0) blendShapeName = name.Head(static_cast<int>(dot - name.Text()));
        }
        FbxShape* shape = FbxShape::CreateIn(scene_, name.Text());
        if (shape == nullptr) {
            codec_->EndField();
            result = false;
            break;
        }
        if (codec_->EnterBlock()) {
            (void)FbxDeformerFieldReader(*codec_).ReadShapeGeometry(shape);
            codec_->EndBlock();
        }
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateIn(scene_, channelName.Text());
        if (channel != nullptr) (void)blendShape->AttachChannel(channel);
        if (channel == nullptr || !channel->AttachTargetShape(shape, 100.0)) {
            if (channel != nullptr) channel->Dispose();
            shape->Dispose();
        }
        codec_->EndField();
    }
    blendShape->Rename(blendShapeName.Text());
    if (blendShape->ChannelCount() == 0) blendShape->Dispose();
    return result;
}

// ---------------------------------------------------------------------------
// Older links

bool FbxReaderV7State::ReadLegacyLinks(FbxGeometry* geometry) {
    if (!BoolOption(kLinkOption, true)) return true;
    FbxSkin* skin = nullptr;
    while (codec_->BeginField("Link")) {
        FbxCluster* cluster = FbxCluster::Create(manager_, "");
        if (cluster != nullptr) {
            (void)ReadLegacyCluster(cluster);
            // Clusters join the geometry's skin; one is made for the first
            // link when the geometry has none.
            if (skin == nullptr) {
                skin = dynamic_cast<FbxSkin*>(geometry->Deformer(0, FbxDeformer::kSkin));
            }
            if (skin == nullptr && (skin = FbxSkin::Create(manager_, "")) != nullptr) {
                (void)geometry->AttachDeformer(skin);
            }
            if (skin == nullptr || !skin->AttachCluster(cluster)) cluster->Dispose();
        }
        codec_->EndField();
    }
    return true;
}

void FbxReaderV7State::ReadGeometryExtras(FbxGeometry* geometry) {
    ReadLayers(geometry);
    (void)ReadLegacyLinks(geometry);
    (void)ReadLegacyShapes(geometry);
}

bool FbxReaderV7State::ReadLegacyCluster(FbxCluster* cluster) {
    (void)cluster->StoreLinkName(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
    if (!codec_->EnterBlock()) return true;
    FbxDeformerFieldReader fields(*codec_);
    fields.ReadClusterFields(cluster, false);
    fields.StoreClusterMatrices(cluster);
    codec_->EndBlock();
    return true;
}

}  // namespace rezida
