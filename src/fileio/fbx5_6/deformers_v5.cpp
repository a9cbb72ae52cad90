// Deformation in FBX 5 files: "Link" and "Shape" blocks inside a model's
// geometry (the clusters of a skin, whose bones are named by model names
// and tied to their nodes once every model is read, and blend shape targets
// as offsets of the points they move), and the "Deformer" objects of the
// newer layout, which connections tie to geometry and bones.
#include "fileio/deformer_fields.h"
#include "fileio/fbx5_6/reader_v5.h"
#include "fileio/file_codec.h"
#include "fileio/io_settings.h"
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

// Link modes are named in any letter case.
constexpr bool kModeAnyCase = true;

bool OptionOn(FbxReaderV5& reader, const char* path) {
    FbxIOSettings* settings = reader.AttachedSettings();
    return settings == nullptr || settings->GetBoolOption(path, true);
}

// The name a text value gives without its type prefix ("Model::Arm" names
// the model "Arm").
FbxCharString WithoutPrefix(const char* text) {
    return FbxCharString(FbxObject::DropTypePrefixText(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// Links

bool FbxReaderV5::ReadLinks(FbxGeometry* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !OptionOn(*this, kLinkOption)) return true;
    FbxDeformerFieldReader(*codec).ReadLinks(
        Manager(), geometry,
        [](void* self, FbxCluster* cluster) {
            return static_cast<FbxReaderV5*>(self)->ReadLink(cluster);
        },
        this);
    return true;
}

bool FbxReaderV5::ReadLink(FbxCluster* cluster) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    // The bone is named by its model; the node is found once all are read.
    (void)cluster->StoreLinkName(
        WithoutPrefix(codec->RemainingValueCount() > 0 ? codec->ReadNextString() : "").Text());
    if (!codec->EnterBlock()) return true;
    FbxDeformerFieldReader fields(*codec);
    fields.ReadClusterFields(cluster, kModeAnyCase);
    fields.StoreClusterMatrices(cluster);
    const FbxCharString associate = WithoutPrefix(cluster->AssociateModelName().Text());
    (void)cluster->StoreAssociateModelName(associate.Text());
    codec->EndBlock();
    return true;
}

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV5::ReadShapes(FbxGeometry* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !OptionOn(*this, kShapeOption)) return true;
    FbxObjectManager* manager = Manager();
    // FBX 5 shapes carry no names the scene keeps, and the blend shape
    // stays on the geometry even without a channel.
    FbxBlendShape* blendShape = FbxBlendShape::Create(manager, "");
    if (blendShape == nullptr) return false;
    (void)geometry->AttachDeformer(blendShape);
    while (codec->BeginField("Shape")) {
        FbxShape* shape = FbxShape::Create(manager, "");
        FbxBlendShapeChannel* channel = shape != nullptr && ReadShape(shape, geometry)
                                            ? FbxBlendShapeChannel::Create(manager, "")
                                            : nullptr;
        codec->EndField();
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
    return true;
}

bool FbxReaderV5::ReadShape(FbxShape* shape, FbxGeometry* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !codec->EnterBlock()) return true;
    // Points only: FBX 5 shapes move no normals.
    constexpr bool kWithNormals = false;
    (void)FbxDeformerFieldReader(*codec).ReadShapeGeometry(shape, kWithNormals);
    FbxDeformerFieldReader::ExpandShape(*shape, *geometry, kWithNormals);
    codec->EndBlock();
    return true;
}

// ---------------------------------------------------------------------------
// Deformer objects

bool FbxReaderV5::ReadSkin(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    (void)codec->ReadIntField("Version", 100);
    const bool multiLayer = codec->ReadIntField("MultiLayer", 0) != 0;
    auto* skin = dynamic_cast<FbxSkin*>(object);
    if (skin != nullptr) skin->StoreMultiLayerFlag(multiLayer);
    (void)ReadPropertiesBlock(object);
    if (skin != nullptr && codec->BeginField("Link_DeformAcuracy")) {
        skin->StoreDeformAccuracy(codec->ReadNextDouble());
        codec->EndField();
    }
    return true;
}

bool FbxReaderV5::ReadCluster(FbxObject* object) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr) return true;
    (void)codec->ReadIntField("Version", 100);
    const bool multiLayer = codec->ReadIntField("MultiLayer", 0) != 0;
    auto* cluster = dynamic_cast<FbxCluster*>(object);
    if (cluster != nullptr) cluster->StoreMultiLayerFlag(multiLayer);
    (void)ReadPropertiesBlock(object);
    if (cluster == nullptr) return true;
    // The link node arrives as a connection.
    FbxDeformerFieldReader fields(*codec);
    fields.ReadClusterFields(cluster, kModeAnyCase);
    fields.StoreClusterMatrices(cluster);
    return true;
}

}  // namespace rezida
