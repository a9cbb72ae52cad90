// Deformation in FBX 5 files: "Link" and "Shape" blocks inside a model's
// geometry (the clusters of a skin, whose bones are named by model names
// and tied to their nodes once every model is read, and blend shape targets
// as offsets of the points they move), and the "Deformer" objects of the
// newer layout, which connections tie to geometry and bones.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx5/reader_v5.h"
#include "fileio/fields/deformer_fields.h"
#include "fileio/import/io_settings.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

constexpr char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

// Link modes are named in any letter case.
constexpr bool kModeAnyCase = true;

// Bones and associate models are named by their models, tied to the
// clusters once every model is read.
constexpr FbxDeformerFieldReader::LinkRules kLinkRules = {kModeAnyCase, true, true};

// FBX 5 shapes move no normals; a shape and its channel keep the name the
// take's weight channels use, the blend shape stays unnamed and on the
// geometry even without a channel.
constexpr FbxDeformerFieldReader::ShapeRules kShapeRules = {
    FbxDeformerFieldReader::ShapeRules::kTargetsOnly,
    FbxDeformerFieldReader::ShapeRules::kNoNormals, true, false};

bool OptionOn(FbxReaderV5& reader, const char* path) {
    FbxIOSettings* settings = reader.AttachedSettings();
    return settings == nullptr || settings->GetBoolOption(path, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Links

bool FbxReaderV5::ReadLinks(FbxGeometry* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !OptionOn(*this, kLinkOption)) return true;
    FbxDeformerFieldReader(*codec).ReadLinks(Manager(), geometry, kLinkRules);
    return true;
}

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV5::ReadShapes(FbxGeometry* geometry) {
    FbxFileCodec* codec = ReadingCodec();
    if (codec == nullptr || !OptionOn(*this, kShapeOption)) return true;
    return FbxDeformerFieldReader(*codec).ReadShapes(Manager(), nullptr, geometry, kShapeRules);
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
    if (skin != nullptr) FbxDeformerFieldReader(*codec).ReadDeformAccuracy(*skin);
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
    FbxDeformerFieldReader(*codec).ReadCluster(cluster, kModeAnyCase);
    return true;
}

}  // namespace rezida
