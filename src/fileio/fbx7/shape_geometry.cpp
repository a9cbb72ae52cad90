// Blend shape targets ("Geometry" records of subtype "Shape") and the two
// older ways a geometry block carries its own deformation: "Shape" fields,
// which become a blend shape with one channel per shape, and "Link" fields,
// which become the clusters of a skin of the geometry.

#include "fileio/codec/file_codec.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/deformer_fields.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "object/objects/object.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

constexpr const char kShapeOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char kLinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

// Link modes are named exactly; the bone stays a name, and influences
// outside the geometry are dropped once the connections are known.
constexpr FbxDeformerFieldReader::LinkRules kLinkRules = {false, false, false};

// Shapes are expanded to their base's points once the connections are
// known; a shape that cannot be made ends the fields, a channel that cannot
// be made drops its shape only.
constexpr FbxDeformerFieldReader::ShapeRules kShapeRules = {
    FbxDeformerFieldReader::ShapeRules::kEverything,
    FbxDeformerFieldReader::ShapeRules::kEveryShapeNormals, false, true};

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
    if (!BoolOption(kShapeOption, true)) return true;
    return FbxDeformerFieldReader(*codec_).ReadShapes(nullptr, scene_, geometry, kShapeRules);
}

// ---------------------------------------------------------------------------
// Older links

bool FbxReaderV7State::ReadLegacyLinks(FbxGeometry* geometry) {
    if (!BoolOption(kLinkOption, true)) return true;
    FbxDeformerFieldReader(*codec_).ReadLinks(manager_, geometry, kLinkRules);
    return true;
}

void FbxReaderV7State::ReadGeometryExtras(FbxGeometry* geometry) {
    ReadLayers(geometry);
    (void)ReadLegacyLinks(geometry);
    (void)ReadLegacyShapes(geometry);
}

}  // namespace rezida
