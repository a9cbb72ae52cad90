// Deformation in FBX 6 files, in its two forms: "Link" and "Shape" blocks
// inside a geometry section (the clusters of a skin, and blend shape targets
// as offsets of the points they move), and "Deformer" sections of their own
// (skins, clusters, vertex cache deformers) that connections tie to
// geometry and bones. The "GlobalSettings" section is read here too.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/deformer_fields.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/geometry.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

constexpr char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

// Link modes are named in any letter case in FBX 6 files.
constexpr bool kModeAnyCase = true;

// The bone of a link stays a name: no node is connected to such a cluster.
constexpr FbxDeformerFieldReader::LinkRules kLinkRules = {kModeAnyCase, false, true};

// Each shape becomes the whole point set (and, for a mesh, normal set) of
// its base as it is read; a failure leaves the blend shape as it stands.
constexpr FbxDeformerFieldReader::ShapeRules kShapeRules = {
    FbxDeformerFieldReader::ShapeRules::kEverything,
    FbxDeformerFieldReader::ShapeRules::kMeshNormals, true, false};

}  // namespace

// ---------------------------------------------------------------------------
// Shapes

bool FbxReaderV6::ReadShapes(FbxGeometry* geometry) {
    if (!BoolOption(kShapeOption, true)) return true;
    return FbxDeformerFieldReader(*codec_).ReadShapes(Manager(), nullptr, geometry, kShapeRules);
}

// ---------------------------------------------------------------------------
// Links

bool FbxReaderV6::ReadLinks(FbxGeometry* geometry) {
    if (!BoolOption(kLinkOption, true)) return true;
    FbxDeformerFieldReader(*codec_).ReadLinks(Manager(), geometry, kLinkRules);
    return true;
}

// ---------------------------------------------------------------------------
// Deformer sections

bool FbxReaderV6::ReadSkin(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    auto* skin = dynamic_cast<FbxSkin*>(object);
    if (skin != nullptr) FbxDeformerFieldReader(*codec_).ReadDeformAccuracy(*skin);
    return true;
}

bool FbxReaderV6::ReadCluster(FbxObject* object) {
    (void)codec_->ReadIntField("Version", 100);
    (void)ReadObjectPropertyBlock(object, *codec_, true);
    auto* cluster = dynamic_cast<FbxCluster*>(object);
    if (cluster == nullptr) return true;
    // The link node arrives as a connection.
    FbxDeformerFieldReader(*codec_).ReadCluster(cluster, kModeAnyCase);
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
