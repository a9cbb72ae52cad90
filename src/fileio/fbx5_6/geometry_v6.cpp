// "Geometry" sections of FBX 6 files and the geometry a "Model" section
// carries itself: meshes, subdivisions, NURBS surfaces and curves, patches,
// trimmed surfaces and boundaries, with their layer elements and the older
// links and shapes of their blocks.
//
// The counts of NURBS and patch grids are held against the values "Points"
// gives before anything is allocated for them, and a mesh whose corners or
// layer entries point outside its arrays fails the read as a corrupted file.
#include <cstdint>

#include "fileio/fbx5_6/reader_v6.h"
#include "fileio/file_codec.h"
#include "fileio/layer_element_reader.h"
#include "fileio/mesh_fields.h"
#include "fileio/surface_fields.h"
#include "foundation/char_string.h"
#include "foundation/result.h"
#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/sub_div.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/object.h"

namespace rezida {

namespace {

using S = FbxClassSlot;
using FormTable = FbxSurfaceFieldReader::FormTable;

// NURBS blocks of FBX 6 files end their weight message with a full stop.
constexpr char kNurbsWeightError[] = "Weight must be greater than 0 (invalid data).";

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
    // Each row ties a section's type and subtype to the class to create and the method that fills
    // it. A new kind of section needs a row here, and its method must take a plain FbxObject*,
    // because ReadGeometrySection calls it through the row.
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
    // Both words must match: "Geometry" with "Nurb" leads to ReadNurbs, but "Geometry" with
    // "NurbsSurface" to ReadNurbsSurface. A pair that is not in the table gives null.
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
    // Without an object there is nothing to fill, and the section is passed over as a success.
    FbxObject* object = GetOrCreateObject(row.slot, name, referenced);
    if (object == nullptr) return true;
    (void)(this->*row.read)(object);
    // Done whatever the row's method returned, so connections to a partly read object can still be
    // made. Problems travel through the status and corrupted_, not through this method's result.
    RegisterAndConnect(document, fullName, object);
    return true;
}

// Picks the reader by the attribute's actual class, since no type and subtype words are at hand
// here. Attributes of other classes are left untouched and count as read.
bool FbxReaderV6::ReadGeometryAttribute(FbxObject* attribute) {
    if (dynamic_cast<FbxMesh*>(attribute) != nullptr) return ReadMesh(attribute);
    if (dynamic_cast<FbxNurbs*>(attribute) != nullptr) return ReadNurbs(attribute);
    if (dynamic_cast<FbxPatch*>(attribute) != nullptr) return ReadPatch(attribute);
    return true;
}

// The flag is set even when there is no status to write to. ReadMesh still returns true after
// calling this, so corrupted_ is what marks the failed read.
void FbxReaderV6::ReportCorruptObject(const FbxObject* object) {
    corrupted_ = true;
    if (Status() != nullptr) {
        Status()->SetCodeFormatted(FbxResult::kInvalidFile, "File is corrupted: object \"%s\"",
                                   object->NameText());
    }
}

// ---------------------------------------------------------------------------
// Meshes and layers

bool FbxReaderV6::ReadMesh(FbxObject* object) {
    // Fields are read in dependency order: vertices, then the polygons and edges that refer to
    // them, then layers, links and shapes.
    FbxMesh* mesh = FbxCastToMesh(object);
    if (mesh == nullptr) return true;
    (void)codec_->ReadIntField("GeometryVersion", 0);
    FbxReadMeshSmoothness(*codec_, mesh);
    FbxReadVertices(*codec_, mesh);
    FbxReadPolygonVertexIndex(*codec_, mesh);
    FbxReadEdges(*codec_, mesh);
    (void)ReadLayers(mesh);
    (void)ReadLinks(mesh);
    (void)ReadShapes(mesh);
    // Has to come after ReadLayers, because the layer entries are checked together with the
    // polygon corners.
    if (!FbxMeshIndicesFit(*mesh)) ReportCorruptObject(mesh);
    return true;
}

bool FbxReaderV6::ReadLayers(FbxGeometryBase* geometry) {
    // FBX 6 geometry keeps its texture elements; its vectors have no w.
    static constexpr FbxLayerElementReader::Rules kRules = {true, false, true, false};
    FbxLayerElementReader(*codec_, Manager(), kRules).ReadLayers(geometry);
    return true;
}

bool FbxReaderV6::ReadSubdivision(FbxObject* object) {
    auto* subdivision = dynamic_cast<FbxSubDiv*>(object);
    if (subdivision == nullptr) return true;
    (void)codec_->ReadIntField("GeometryVersion", 0);
    int levels = codec_->ReadIntField("LevelCount", 0);
    // A count over the limit is dropped, not clamped: 256 is kept, 300 becomes 0. The remaining
    // fields are read either way.
    if (levels > kMaxSubdivisionLevels) levels = 0;
    // The levels are set up before the current level is stored, as that value refers to them.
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
    // A failure below only clears result; reading goes on, so layers, links and shapes are still
    // picked up from a surface with bad fields.
    bool result = true;
    int uOrder = 0;
    int vOrder = 0;
    // When the field is absent the orders of the surface stay as they are, instead of being
    // overwritten with the zeros above.
    if (fields.IntPair("NurbOrder", &uOrder, &vOrder)) nurbs->StoreOrders(uOrder, vOrder);
    int uForm = 0;
    int vForm = 0;
    if (!fields.SurfaceForms(FormTable::kNurbs, &uForm, &vForm)) result = false;
    fields.GridDisplay(*nurbs);
    // Grid sets this once the surface has its arrays. The number of values in "Points" is passed
    // in so that the grid counts can be checked before that, and the array reads are skipped if it
    // stays false.
    bool allocated = false;
    if (!fields.Grid(*nurbs, uForm, vForm, fields.FieldValueCount("Points"), &allocated)) {
        result = false;
    }
    // Knot vectors longer than the surface needs are accepted here.
    if (allocated && !fields.NurbsArrays(*nurbs, kNurbsWeightError, true)) result = false;
    (void)ReadLayers(nurbs);
    (void)ReadLinks(nurbs);
    (void)ReadShapes(nurbs);
    return result;
}

bool FbxReaderV6::ReadNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxNurbsSurface*>(object);
    // An object of another class still gets its property block read, and that read decides the
    // result.
    if (surface == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    FbxSurfaceFieldReader fields(*codec_, Status(), kWordsAnyCase);
    (void)codec_->ReadIntField("NurbsSurfaceVersion", 0);
    bool result = true;
    int uOrder = 0;
    int vOrder = 0;
    if (fields.IntPair("NurbsSurfaceOrder", &uOrder, &vOrder)) {
        surface->StoreOrders(uOrder, vOrder);
    }
    int uForm = 0;
    int vForm = 0;
    if (!fields.SurfaceForms(FormTable::kNurbs, &uForm, &vForm)) result = false;
    fields.GridDisplay(*surface);
    bool allocated = false;
    if (!fields.Grid(*surface, uForm, vForm, fields.FieldValueCount("Points"), &allocated)) {
        result = false;
    }
    if (allocated) {
        // Four values per control point, so a 4 by 5 grid expects 80. The cast comes first so that
        // the whole product is computed in 64 bits: 40000 by 40000 points need 6,400,000,000
        // values, more than a 32-bit int holds. The counts are valid only after Grid has
        // allocated.
        const std::int64_t expected =
            static_cast<std::int64_t>(surface->UCount()) * surface->VCount() * 4;
        if (!fields.RationalPoints(*surface, expected)) result = false;
        if (!fields.SurfaceKnots(*surface)) result = false;
    }
    // A missing field reads as 0 and therefore stores false.
    surface->StoreFlipNormals(codec_->ReadIntField("FlipNormals", 0) != 0);
    (void)ReadLayers(surface);
    (void)ReadLinks(surface);
    (void)ReadShapes(surface);
    (void)ReadObjectPropertyBlock(surface, *codec_, true);
    return result;
}

bool FbxReaderV6::ReadPatch(FbxObject* object) {
    auto* patch = dynamic_cast<FbxPatch*>(object);
    if (patch == nullptr) return true;
    // The field reader is needed for this one call only; layers, links and shapes are read through
    // the codec as for the other surfaces.
    FbxSurfaceFieldReader(*codec_, Status(), kWordsAnyCase).PatchFields(*patch);
    (void)ReadLayers(patch);
    (void)ReadLinks(patch);
    (void)ReadShapes(patch);
    return true;
}

// ---------------------------------------------------------------------------
// Curves, trimmed surfaces and boundaries

bool FbxReaderV6::ReadNurbsCurve(FbxObject* object) {
    auto* curve = dynamic_cast<FbxNurbsCurve*>(object);
    if (curve == nullptr) return ReadObjectPropertyBlock(object, *codec_, true);
    FbxSurfaceFieldReader fields(*codec_, Status(), kWordsAnyCase);
    (void)codec_->ReadIntField("NurbsCurveVersion", 0);
    // Once false, this stops the points and knots from being read, unlike in the surface readers,
    // but the property block at the end is read regardless.
    bool result = true;
    if (codec_->BeginField("Order")) {
        curve->StoreOrder(codec_->ReadNextInt());
        codec_->EndField();
    }
    // Starts from the curve's own form, so a section without "Form" stores back what was there.
    // "Dimension" below falls back in the same way.
    int form = curve->Form();
    if (codec_->BeginField("Form")) {
        const FbxCharString text(codec_->ReadNextString());
        codec_->EndField();
        if (!fields.FormFromText(text.Text(), FormTable::kCurve, &form)) {
            fields.Fail(kFbxCurveFormError);
            result = false;
        }
    }
    curve->StoreForm(form);
    curve->StoreDimension(codec_->ReadIntField("Dimension", curve->Dimension()));
    if (codec_->BeginField("Rational")) {
        curve->StoreRational(codec_->ReadNextBool());
        codec_->EndField();
    }
    // An unknown form leaves the points unread; a failure so far, the knots.
    if (result && !fields.CurvePoints(*curve, form)) result = false;
    // Both the array and its length are taken from the curve, so order, form and points must have
    // been stored by now.
    if (result && !fields.Doubles("KnotVector", curve->Knots(), curve->KnotCount(), kFbxKnotError)) {
        result = false;
    }
    (void)ReadObjectPropertyBlock(curve, *codec_, true);
    return result;
}

bool FbxReaderV6::ReadTrimNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxTrimNurbsSurface*>(object);
    // Returns false for another class, where most readers here return true or fall back to the
    // property block.
    if (surface == nullptr) return false;
    (void)codec_->ReadIntField("TrimmedNurbVersion", 0);
    // Records whether the field was present, not its value: "FlipNormals" with 0 makes the method
    // return true, and a section without the field makes it return false.
    bool flipped = false;
    if (codec_->BeginField("FlipNormals")) {
        surface->StoreFlipNormals(codec_->ReadNextBool());
        codec_->EndField();
        flipped = true;
    }
    (void)ReadLayers(surface);
    return flipped;
}

// Needs no cast, because nothing but the version and the property block is read, and the latter
// works on a plain object.
bool FbxReaderV6::ReadBoundary(FbxObject* boundary) {
    (void)codec_->ReadIntField("BoundaryVersion", 0);
    (void)ReadObjectPropertyBlock(boundary, *codec_, true);
    return true;
}

}  // namespace rezida
