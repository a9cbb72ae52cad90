// Deformation in FBX 6 files, in its two forms: "Link" and "Shape" blocks
// inside a geometry section (the clusters of a skin, and blend shape targets
// as offsets of the points they move), and "Deformer" sections of their own
// (skins, clusters, vertex cache deformers) that connections tie to
// geometry and bones. The "GlobalSettings" section is read here too.
#include <cstring>

#include "fileio/deformer_fields.h"
#include "fileio/fbx5_6/reader_v6.h"
#include "fileio/file_codec.h"
#include "foundation/char_string.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/shape.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "object/object.h"

namespace rezida {

namespace {

constexpr char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

// Link modes are named in any letter case in FBX 6 files.
constexpr bool kModeAnyCase = true;

}  // namespace

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV6::ReadShapes(FbxGeometry* geometry) {
    if (!BoolOption(kShapeOption, true)) return true;
    FbxObjectManager* manager = Manager();
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "");
    if (blendShape == nullptr) return false;
    (void)geometry->AttachDeformer(blendShape);
    FbxCharString blendShapeName;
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
        FbxShape* shape = FbxShape::Create(manager, name.Text());
        FbxBlendShapeChannel* channel =
            shape != nullptr && ReadShape(shape, geometry)
                ? FbxBlendShapeChannel::Create(manager, channelName.Text())
                : nullptr;
        codec_->EndField();
        // What was built so far stays, the blend shape with its empty name.
        if (channel == nullptr) {
            if (shape != nullptr) shape->Dispose();
            return false;
        }
        (void)blendShape->AttachChannel(channel);
        if (!channel->AttachTargetShape(shape, 100.0)) {
            channel->Dispose();
            shape->Dispose();
        }
    }
    blendShape->Rename(blendShapeName.Text());
    if (blendShape->ChannelCount() == 0) blendShape->Dispose();
    return true;
}

bool FbxReaderV6::ReadShape(FbxShape* shape, FbxGeometry* geometry) {
    if (!codec_->EnterBlock()) return true;
    // The block holds offsets of the points it moves; the shape becomes the
    // whole point set (and, for a mesh, normal set) of its base.
    (void)FbxDeformerFieldReader(*codec_).ReadShapeGeometry(shape);
    FbxDeformerFieldReader::ExpandShape(*shape, *geometry);
    codec_->EndBlock();
    return true;
}

// ---------------------------------------------------------------------------
// Links

bool FbxReaderV6::ReadLinks(FbxGeometry* geometry) {
    if (!BoolOption(kLinkOption, true)) return true;
    FbxDeformerFieldReader(*codec_).ReadLinks(
        Manager(), geometry,
        [](void* self, FbxCluster* cluster) {
            return static_cast<FbxReaderV6*>(self)->ReadLink(cluster);
        },
        this);
    return true;
}

bool FbxReaderV6::ReadLink(FbxCluster* cluster) {
    // The bone stays a name: no node is connected to such a cluster.
    (void)cluster->StoreLinkName(codec_->RemainingValueCount() > 0 ? codec_->ReadNextString() : "");
    if (!codec_->EnterBlock()) return true;
    FbxDeformerFieldReader fields(*codec_);
    fields.ReadClusterFields(cluster, kModeAnyCase);
    fields.StoreClusterMatrices(cluster);
    codec_->EndBlock();
    return true;
}

// ---------------------------------------------------------------------------
// Deformer sections

bool FbxReaderV6::ReadSkin(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    auto* skin = dynamic_cast<FbxSkin*>(object);
    if (skin != nullptr && codec_->BeginField("Link_DeformAcuracy")) {
        skin->StoreDeformAccuracy(codec_->ReadNextDouble());
        codec_->EndField();
    }
    return true;
}

bool FbxReaderV6::ReadCluster(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    auto* cluster = dynamic_cast<FbxCluster*>(object);
    if (cluster == nullptr) return true;
    // The link node arrives as a connection.
    FbxDeformerFieldReader fields(*codec_);
    fields.ReadClusterFields(cluster, kModeAnyCase);
    fields.StoreClusterMatrices(cluster);
    return true;
}

bool FbxReaderV6::ReadVertexCacheDeformer(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    return true;
}

bool FbxReaderV6::ReadGlobalSettingsObject(FbxObject* settings) {
    (void)codec_->ReadIntField("Version", 1000);
    (void)ReadObjectPropertyBlock(settings, *codec_, true);
    return true;
}

}  // namespace rezida
