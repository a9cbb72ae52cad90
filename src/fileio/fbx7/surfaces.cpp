// Geometry records other than meshes and shapes: NURBS surfaces of both
// kinds, patches, NURBS curves, trimmed surfaces, boundaries and lines.
//
// The arrays of these records must match the shape the record declares
// (control point grid, orders, forms). A mismatch is reported in the status
// and the array is left out; reading goes on with the next object.
#include <cstdint>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/document_read/scene_fixups.h"
#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/fields/surface_fields.h"
#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/objects/object_criterion.h"
#include "object/properties/property_ref.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

using FormTable = FbxSurfaceFieldReader::FormTable;

// Grids are allocated as "Dimensions" gives them, before "Points" is read:
// points a block does not give stay zeroed, within a bound.
constexpr bool kGridHeldToPoints = false;

}  // namespace

// ---------------------------------------------------------------------------
// Surfaces

bool FbxReaderV7State::ReadNurbs(FbxObject* object) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(object);
    if (nurbs == nullptr) return ReadPropertiesWithProgress(object);
    FbxSurfaceFieldReader fields(*codec_, status_, false);
    const int version = codec_->ReadIntField("NurbVersion", 0);
    (void)ReadPropertiesWithProgress(nurbs);
    // Files of the first version wrote closed surfaces as periodic; each knot
    // vector holds exactly the knots the surface needs.
    const FbxSurfaceFieldReader::NurbsRules rules = {
        version > 100 ? FormTable::kNurbs : FormTable::kNurbsOld,
        FbxResult::kUnknownError,
        kFbxSurfaceFormError,
        kGridHeldToPoints,
        kFbxWeightError,
        false,
    };
    const bool result = fields.NurbsFields(*nurbs, rules);
    ReadGeometryExtras(nurbs);
    return result;
}

bool FbxReaderV7State::ReadNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxNurbsSurface*>(object);
    if (surface == nullptr) return ReadPropertiesWithProgress(object);
    FbxSurfaceFieldReader fields(*codec_, status_, false);
    (void)codec_->ReadIntField("NurbsSurfaceVersion", 0);
    (void)ReadPropertiesWithProgress(surface);
    const bool result = fields.NurbsSurfaceFields(*surface, kGridHeldToPoints);
    ReadGeometryExtras(surface);
    // A block with a second "Properties70" gives it the last word.
    (void)ReadPropertiesWithProgress(surface);
    return result;
}

bool FbxReaderV7State::ReadPatch(FbxObject* object) {
    auto* patch = dynamic_cast<FbxPatch*>(object);
    if (patch == nullptr) return ReadPropertiesWithProgress(object);
    FbxSurfaceFieldReader fields(*codec_, status_, false);
    (void)codec_->ReadIntField("PatchVersion", 100);
    (void)ReadPropertiesWithProgress(patch);
    fields.PatchBody(*patch, kGridHeldToPoints);
    ReadGeometryExtras(patch);
    return true;
}

// ---------------------------------------------------------------------------
// Curves, trimmed surfaces, boundaries and lines

bool FbxReaderV7State::ReadNurbsCurve(FbxObject* object) {
    auto* curve = dynamic_cast<FbxNurbsCurve*>(object);
    if (curve == nullptr) return ReadPropertiesWithProgress(object);
    FbxSurfaceFieldReader fields(*codec_, status_, false);
    (void)codec_->ReadIntField("NurbsCurveVersion", 0);
    (void)ReadPropertiesWithProgress(curve);
    // A block without "Form" gives a curve of no form, counted as open.
    const bool result = fields.CurveFields(*curve, -1);
    (void)ReadPropertiesWithProgress(curve);
    return result;
}

bool FbxReaderV7State::ReadTrimNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxTrimNurbsSurface*>(object);
    if (surface == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("TrimmedNurbVersion", 0);
    (void)ReadPropertiesWithProgress(surface);
    bool flipped = false;
    if (codec_->BeginField("FlipNormals")) {
        surface->StoreFlipNormals(codec_->ReadNextBool());
        codec_->EndField();
        flipped = true;
    }
    ReadLayers(surface);
    return flipped;
}

bool FbxReaderV7State::ReadBoundary(FbxObject* boundary) {
    (void)codec_->ReadIntField("BoundaryVersion", 0);
    (void)ReadPropertiesWithProgress(boundary);
    return true;
}

bool FbxReaderV7State::ReadLine(FbxObject* object) {
    auto* line = dynamic_cast<FbxLine*>(object);
    if (line == nullptr) return ReadPropertiesWithProgress(object);
    (void)codec_->ReadIntField("LineVersion", 0);
    bool result = true;
    bool pointsRead = true;
    if (codec_->BeginField("Points")) {
        int count = 0;
        const double* values = codec_->ReadNextDoubleArray(&count);
        if (count % 3 != 0) {
            Fail(kFbxPointsError);
            result = false;
            pointsRead = false;
        } else if (line->ResizeControlPoints(count / 3)) {
            for (int i = 0; i < count / 3; ++i) {
                const double* p = values + 3 * static_cast<std::int64_t>(i);
                FbxVec4 point = line->ControlPointAt(i);
                point.x() = p[0];
                point.y() = p[1];
                point.z() = p[2];
                line->StoreControlPoint(point, i);
            }
        }
        codec_->ReleaseFieldArray(values);
        codec_->EndField();
    }
    if (pointsRead && codec_->BeginField("PointsIndex")) {
        int count = 0;
        const std::int32_t* values = codec_->ReadNextIntArray(&count);
        (void)line->ResizeIndices(0);
        if (count > 0 && line->ResizeIndices(count)) {
            for (int i = 0; i < count; ++i) {
                std::int32_t index = values[i];
                // A negative index ends a segment and holds the point as its
                // one's complement.
                if (index < 0) {
                    (void)line->AppendEndPoint(i);
                    index = ~index;
                }
                (void)line->StorePointIndex(index, i, false);
            }
        }
        codec_->ReleaseFieldArray(values);
        codec_->EndField();
    }
    (void)ReadPropertiesWithProgress(line);
    return result;
}

void FbxReaderV7State::RebuildTrimRegions(FbxScene* scene) {
    if (scene != nullptr) FbxRebuildTrimRegions(*scene);
}

}  // namespace rezida
