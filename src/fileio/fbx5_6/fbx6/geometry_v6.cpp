// "Geometry" sections of FBX 6 files and the geometry a "Model" section
// carries itself: meshes, subdivisions, NURBS surfaces and curves, patches,
// trimmed surfaces and boundaries, with their layer elements and the older
// links and shapes of their blocks.
//
// The counts of NURBS and patch grids are held against the values "Points"
// gives before anything is allocated for them; corners and layer entries a
// damaged file puts outside their arrays are dropped or repaired as they are
// read, and the mesh never fails the file.
#include "fileio/codec/file_codec.h"
#include "fileio/fbx5_6/fbx6/reader_v6.h"
#include "fileio/fields/geometry_repair.h"
#include "fileio/fields/layer_element_reader.h"
#include "fileio/fields/mesh_fields.h"
#include "fileio/fields/surface_fields.h"
#include "foundation/containers/result.h"
#include "foundation/strings/char_string.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/sub_div.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/objects/object.h"

namespace rezida {

namespace {

using S = FbxClassSlot;
using FormTable = FbxSurfaceFieldReader::FormTable;

// The grid is held against the values of "Points" before it is allocated.
constexpr bool kGridHeldToPoints = true;

// NURBS blocks of FBX 6 files know no first-version forms, end their weight
// message with a full stop and accept knot vectors longer than the surface
// needs.
constexpr FbxSurfaceFieldReader::NurbsRules kNurbsRules = {
    FormTable::kNurbs,
    FbxResult::kUnknownError,
    kFbxSurfaceFormError,
    kGridHeldToPoints,
    "Weight must be greater than 0 (invalid data).",
    true,
};

// Each level of a subdivision is a mesh of its own in the file; no file
// holds more levels than this, and a larger count is not allocated.
constexpr int kMaxSubdivisionLevels = 256;

// Form words and patch bases are matched in any letter case.
constexpr bool kWordsAnyCase = true;

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

const FbxReaderV6::GeometryRow* FbxReaderV6::FindGeometryRow(const char* typeName,
                                                             const char* subtype, bool scene) {
    static constexpr GeometryRow kRows[] = {
        {"Geometry", "Mesh", S::Mesh, &FbxReaderV6::ReadMesh},
        {"Geometry", "Subdiv", S::SubDiv, &FbxReaderV6::ReadSubdivision},
        {"Geometry", "Nurb", S::Nurbs, &FbxReaderV6::ReadNurbs},
        {"Geometry", "NurbsSurface", S::NurbsSurface, &FbxReaderV6::ReadNurbsSurface},
        {"Geometry", "Patch", S::Patch, &FbxReaderV6::ReadPatch},
        {"Geometry", "NurbsCurve", S::NurbsCurve, &FbxReaderV6::ReadNurbsCurve},
        {"Geometry", "TrimNurbsSurface", S::TrimNurbsSurface, &FbxReaderV6::ReadTrimNurbsSurface},
        {"Geometry", "Boundary", S::Boundary, &FbxReaderV6::ReadBoundary},
        // Deformer sections are read into scenes only.
        {"Deformer", "Skin", S::Skin, &FbxReaderV6::ReadSkin},
        {"Deformer", "Cluster", S::Cluster, &FbxReaderV6::ReadCluster},
        {"Deformer", "VertexCacheDeformer", S::VertexCacheDeformer,
         &FbxReaderV6::ReadVertexCacheDeformer},
    };
    const bool deformer = FbxCharString(typeName).EqualsText("Deformer");
    if (deformer && !scene) return nullptr;
    for (const GeometryRow& row : kRows) {
        if (FbxCharString(typeName).EqualsText(row.typeName) &&
            FbxCharString(subtype).EqualsText(row.subtype)) {
            return &row;
        }
    }
    return nullptr;
}

bool FbxReaderV6::ReadGeometrySection(FbxDocument* document, const GeometryRow& row,
                                      const char* name, const char* fullName,
                                      FbxObject* referenced) {
    FbxObject* object = GetOrCreateObject(row.slot, name, referenced);
    if (object == nullptr) return true;
    (void)(this->*row.read)(object);
    RegisterAndConnect(document, fullName, object);
    return true;
}

bool FbxReaderV6::ReadGeometryAttribute(FbxObject* attribute) {
    if (dynamic_cast<FbxMesh*>(attribute) != nullptr) return ReadMesh(attribute);
    if (dynamic_cast<FbxNurbs*>(attribute) != nullptr) return ReadNurbs(attribute);
    if (dynamic_cast<FbxPatch*>(attribute) != nullptr) return ReadPatch(attribute);
    return true;
}

// ---------------------------------------------------------------------------
// Meshes and layers

bool FbxReaderV6::ReadMesh(FbxObject* object) {
    FbxMesh* mesh = FbxCastToMesh(object);
    if (mesh == nullptr) return true;
    (void)codec_->ReadIntField("GeometryVersion", 0);
    FbxReadMeshSmoothness(*codec_, mesh);
    FbxReadVertices(*codec_, mesh);
    FbxReadPolygonVertexIndex(*codec_, mesh);
    FbxMeshRepair repair(*mesh);
    repair.AfterPolygons();
    FbxReadEdges(*codec_, mesh);
    ReadGeometryExtras(mesh);
    repair.AfterLayers(Status());
    return true;
}

bool FbxReaderV6::ReadLayers(FbxGeometryBase* geometry) {
    // FBX 6 geometry keeps its texture elements; its vectors have no w.
    static constexpr FbxLayerElementReader::Rules kRules = {true, false, true, false};
    FbxLayerElementReader(*codec_, Manager(), kRules).ReadLayers(geometry);
    return true;
}

void FbxReaderV6::ReadGeometryExtras(FbxGeometry* geometry) {
    (void)ReadLayers(geometry);
    (void)ReadLinks(geometry);
    (void)ReadShapes(geometry);
}

bool FbxReaderV6::ReadSubdivision(FbxObject* object) {
    auto* subdivision = dynamic_cast<FbxSubDiv*>(object);
    if (subdivision == nullptr) return true;
    (void)codec_->ReadIntField("GeometryVersion", 0);
    int levels = codec_->ReadIntField("LevelCount", 0);
    if (levels > kMaxSubdivisionLevels) levels = 0;
    subdivision->InitLevels(levels, 0, 3);
    subdivision->StoreCurrentLevel(codec_->ReadIntField("CurrentLevel", 0));
    subdivision->StoreSmoothness(codec_->ReadIntField("Smoothness", 0));
    return true;
}

// ---------------------------------------------------------------------------
// NURBS and patches

bool FbxReaderV6::ReadNurbs(FbxObject* object) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(object);
    if (nurbs == nullptr) return true;
    FbxSurfaceFieldReader fields(*codec_, Status(), kWordsAnyCase);
    (void)codec_->ReadIntField("NurbVersion", 0);
    const bool result = fields.NurbsFields(*nurbs, kNurbsRules);
    ReadGeometryExtras(nurbs);
    return result;
}

bool FbxReaderV6::ReadNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxNurbsSurface*>(object);
    if (surface == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    FbxSurfaceFieldReader fields(*codec_, Status(), kWordsAnyCase);
    (void)codec_->ReadIntField("NurbsSurfaceVersion", 0);
    const bool result = fields.NurbsSurfaceFields(*surface, kGridHeldToPoints);
    ReadGeometryExtras(surface);
    (void)ReadObjectPropertyBlock(surface, *codec_, true);
    return result;
}

bool FbxReaderV6::ReadPatch(FbxObject* object) {
    auto* patch = dynamic_cast<FbxPatch*>(object);
    if (patch == nullptr) return true;
    FbxSurfaceFieldReader(*codec_, Status(), kWordsAnyCase).PatchFields(*patch);
    ReadGeometryExtras(patch);
    return true;
}

// ---------------------------------------------------------------------------
// Curves, trimmed surfaces and boundaries

bool FbxReaderV6::ReadNurbsCurve(FbxObject* object) {
    auto* curve = dynamic_cast<FbxNurbsCurve*>(object);
    if (curve == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    FbxSurfaceFieldReader fields(*codec_, Status(), kWordsAnyCase);
    (void)codec_->ReadIntField("NurbsCurveVersion", 0);
    // A block without "Form" keeps the curve's own.
    const bool result = fields.CurveFields(*curve, curve->Form());
    (void)ReadObjectPropertyBlock(curve, *codec_, true);
    return result;
}

bool FbxReaderV6::ReadTrimNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxTrimNurbsSurface*>(object);
    if (surface == nullptr) return false;
    (void)codec_->ReadIntField("TrimmedNurbVersion", 0);
    bool flipped = false;
    if (codec_->BeginField("FlipNormals")) {
        surface->StoreFlipNormals(codec_->ReadNextBool());
        codec_->EndField();
        flipped = true;
    }
    (void)ReadLayers(surface);
    return flipped;
}

bool FbxReaderV6::ReadBoundary(FbxObject* boundary) {
    (void)codec_->ReadIntField("BoundaryVersion", 0);
    (void)ReadObjectPropertyBlock(boundary, *codec_, true);
    return true;
}

}  // namespace rezida
