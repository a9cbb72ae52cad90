// Geometry records other than meshes and shapes: NURBS surfaces of both
// kinds, patches, NURBS curves, trimmed surfaces, boundaries and lines.
//
// The arrays of these records must match the shape the record declares
// (control point grid, orders, forms). A mismatch is reported in the status
// and the array is left out; reading goes on with the next object.
#include <cstdint>
#include <cstring>

#include "fileio/fbx7/reader_v7_state.h"
#include "fileio/file_codec.h"
#include "foundation/char_string.h"
#include "foundation/vector.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/object_criterion.h"
#include "object/property_ref.h"
#include "scene/documents/scene.h"

namespace rezida {

namespace {

constexpr const char kSurfaceFormError[] = "Type of nurb unknown (invalid data)";
constexpr const char kCurveFormError[] = "Type of nurbs curve unknown (invalid data)";
constexpr const char kWeightError[] = "Weight must be greater than 0 (invalid data)";
constexpr const char kPointsError[] = "Control point definition error (wrong number of data)";
constexpr const char kUMultiplicityError[] =
    "Multiplicity U definition error (wrong number of data)";
constexpr const char kVMultiplicityError[] =
    "Multiplicity V definition error (wrong number of data)";
constexpr const char kUKnotError[] = "U knot vector definition error (wrong number of data)";
constexpr const char kVKnotError[] = "V knot vector definition error (wrong number of data)";
constexpr const char kKnotError[] = "Knot vector definition error (wrong number of data)";
// A grid or curve whose counts or orders cannot shape one is refused whole:
// no array of the record could be matched against it.
constexpr const char kDimensionsError[] = "Dimensions definition error (invalid data)";
constexpr const char kOrderError[] = "Order definition error (invalid data)";

constexpr double kMinimumWeight = 0.00001;

// Form words of the three kinds of records, in the numbering of each.
enum class FormTable { kNurbsOld, kNurbs, kCurve };

// The form each word gives in the numbering of each kind of record. Files of
// the first NURBS version wrote closed surfaces as periodic.
struct FormWord {
    const char* word;
    int form[3];  // by FormTable
};
constexpr FormWord kFormWords[] = {
    {"Periodic",
     {FbxNurbsGridGeometry::kPeriodic, FbxNurbsGridGeometry::kPeriodic, FbxNurbsCurve::kPeriodic}},
    {"Closed",
     {FbxNurbsGridGeometry::kPeriodic, FbxNurbsGridGeometry::kClosed, FbxNurbsCurve::kClosed}},
    {"Open", {FbxNurbsGridGeometry::kOpen, FbxNurbsGridGeometry::kOpen, FbxNurbsCurve::kOpen}},
};

// The form a word names; false, with periodic for surfaces and -1 for
// curves, for a word the table does not know.
bool FormFromText(const char* text, FormTable table, int* form) {
    const int column = static_cast<int>(table);
    for (const FormWord& entry : kFormWords) {
        if (std::strcmp(text, entry.word) != 0) continue;
        *form = entry.form[column];
        return true;
    }
    *form = table == FormTable::kCurve ? -1 : static_cast<int>(FbxNurbsGridGeometry::kPeriodic);
    return false;
}

int PatchKindFromText(const char* text) {
    static const char* const kKinds[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(text, kKinds[i]) == 0) return i;
    }
    return FbxPatch::kLinear;
}

// The fields the geometry records share, read from the codec; failures go
// to the reader's status.
class SurfaceFields {
public:
    SurfaceFields(FbxFileCodec& codec, const FbxReaderV7State& state)
        : codec_(codec), state_(state) {}

    bool IntPair(const char* field, int* first, int* second) {
        if (!codec_.BeginField(field)) return false;
        *first = codec_.ReadNextInt();
        *second = codec_.ReadNextInt();
        codec_.EndField();
        return true;
    }

    bool BoolPair(const char* field, bool* first, bool* second) {
        if (!codec_.BeginField(field)) return false;
        *first = codec_.ReadNextBool();
        *second = codec_.ReadNextBool();
        codec_.EndField();
        return true;
    }

    // "Form" of a surface: both directions periodic when absent.
    bool SurfaceForms(FormTable table, int* uForm, int* vForm) {
        *uForm = FbxNurbsGridGeometry::kPeriodic;
        *vForm = FbxNurbsGridGeometry::kPeriodic;
        if (!codec_.BeginField("Form")) return true;
        const FbxCharString u(codec_.ReadNextString());
        const FbxCharString v(codec_.ReadNextString());
        codec_.EndField();
        const bool uKnown = FormFromText(u.Text(), table, uForm);
        const bool vKnown = FormFromText(v.Text(), table, vForm);
        if (!uKnown || !vKnown) state_.Fail(kSurfaceFormError);
        return uKnown && vKnown;
    }

    // "SurfaceDisplay" (mode, U step, V step), then "Step" (U, V).
    void Display(int* mode, int* uStep, int* vStep, bool* stepsRead) {
        *stepsRead = false;
        if (codec_.BeginField("SurfaceDisplay")) {
            *mode = codec_.ReadNextInt();
            *uStep = codec_.ReadNextInt();
            *vStep = codec_.ReadNextInt();
            codec_.EndField();
            *stepsRead = true;
        }
        if (IntPair("Step", uStep, vStep)) *stepsRead = true;
    }

    void GridDisplay(FbxNurbsGridGeometry& surface) {
        int mode = surface.DisplayMode();
        int uStep = surface.UStep();
        int vStep = surface.VStep();
        bool steps = false;
        Display(&mode, &uStep, &vStep, &steps);
        surface.StoreDisplayMode(mode);
        if (steps) surface.StoreSteps(uStep, vStep);
    }

    // "Points" of four values a control point, exactly `expected` values.
    bool RationalPoints(FbxGeometryBase& geometry, std::int64_t expected) {
        if (!codec_.BeginField("Points")) return true;
        int count = 0;
        const double* values = codec_.ReadNextDoubleArray(&count);
        const bool result = StoreRationalPoints(geometry, values, count, expected);
        codec_.EndField();
        return result;
    }

    bool StoreRationalPoints(FbxGeometryBase& geometry, const double* values, int count,
                             std::int64_t expected) {
        if (count != expected ||
            static_cast<std::int64_t>(geometry.ControlPointCount()) * 4 != expected) {
            state_.Fail(kPointsError);
            return false;
        }
        bool result = true;
        for (int i = 0; i < count / 4; ++i) {
            const double* p = values + 4 * static_cast<std::int64_t>(i);
            // A weight this small is still kept: only the report tells.
            if (p[3] <= kMinimumWeight) {
                state_.Fail(kWeightError);
                result = false;
            }
            geometry.StoreControlPoint(FbxVec4(p[0], p[1], p[2], p[3]), i);
        }
        return result;
    }

    bool Doubles(const char* field, double* target, int expected, const char* message) {
        return Counted(field, target, expected, &FbxFileCodec::ReadNextDoubleArray, message);
    }
    bool Ints(const char* field, std::int32_t* target, int expected, const char* message) {
        return Counted(field, target, expected, &FbxFileCodec::ReadNextIntArray, message);
    }

    bool SurfaceKnots(FbxNurbsGridGeometry& surface) {
        const bool u = Doubles("KnotVectorU", surface.UKnots(), surface.UKnotCount(), kUKnotError);
        const bool v = Doubles("KnotVectorV", surface.VKnots(), surface.VKnotCount(), kVKnotError);
        return u && v;
    }

    // The grid from "Dimensions": false, with the failure reported, for
    // counts or orders that shape no grid; `allocated` tells whether the
    // record's arrays have a grid to fill.
    bool Grid(FbxNurbsGridGeometry& surface, int uForm, int vForm, bool* allocated) {
        *allocated = false;
        int uCount = 0;
        int vCount = 0;
        if (!IntPair("Dimensions", &uCount, &vCount)) return true;
        if (surface.UOrder() <= 0 || surface.VOrder() <= 0) {
            state_.Fail(kOrderError);
            return false;
        }
        if (uCount <= 0 || vCount <= 0) {
            state_.Fail(kDimensionsError);
            return false;
        }
        surface.AllocateControlPoints(uCount, uForm, vCount, vForm);
        // The class allocates nothing for a grid it cannot hold (an order
        // below 2, a count too large to address).
        if (surface.UCount() != uCount || surface.VCount() != vCount) {
            state_.Fail(surface.UOrder() < 2 || surface.VOrder() < 2 ? kOrderError
                                                                     : kDimensionsError);
            return false;
        }
        *allocated = true;
        return true;
    }

private:
    // An array copied only when it holds exactly `expected` values.
    template <typename T>
    bool Counted(const char* field, T* target, int expected, const T* (FbxFileCodec::*read)(int*),
                 const char* message) {
        if (!codec_.BeginField(field)) return true;
        int count = 0;
        const T* values = (codec_.*read)(&count);
        const bool fits = count == expected && (count == 0 || target != nullptr);
        if (fits && count > 0) {
            std::memcpy(target, values, sizeof(T) * static_cast<std::size_t>(count));
        }
        codec_.EndField();
        if (!fits) state_.Fail(message);
        return fits;
    }

    FbxFileCodec& codec_;
    const FbxReaderV7State& state_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Surfaces

bool FbxReaderV7State::ReadNurbs(FbxObject* object) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(object);
    if (nurbs == nullptr) return ReadPropertiesWithProgress(object);
    SurfaceFields fields(*codec_, *this);
    const int version = codec_->ReadIntField("NurbVersion", 0);
    (void)ReadPropertiesWithProgress(nurbs);
    bool result = true;
    int uOrder = 0;
    int vOrder = 0;
    if (fields.IntPair("NurbOrder", &uOrder, &vOrder)) nurbs->StoreOrders(uOrder, vOrder);
    int uForm = 0;
    int vForm = 0;
    if (!fields.SurfaceForms(version > 100 ? FormTable::kNurbs : FormTable::kNurbsOld, &uForm,
                             &vForm)) {
        result = false;
    }
    fields.GridDisplay(*nurbs);
    bool allocated = false;
    if (!fields.Grid(*nurbs, uForm, vForm, &allocated)) result = false;
    if (allocated) {
        const std::int64_t expected =
            static_cast<std::int64_t>(nurbs->UCount()) * nurbs->VCount() * 4;
        if (!fields.RationalPoints(*nurbs, expected)) result = false;
        if (!fields.Ints("MultiplicityU", nurbs->UMultiplicity(), nurbs->UCount(),
                         kUMultiplicityError)) {
            result = false;
        }
        if (!fields.Ints("MultiplicityV", nurbs->VMultiplicity(), nurbs->VCount(),
                         kVMultiplicityError)) {
            result = false;
        }
        if (!fields.SurfaceKnots(*nurbs)) result = false;
    }
    ReadGeometryExtras(nurbs);
    return result;
}

bool FbxReaderV7State::ReadNurbsSurface(FbxObject* object) {
    auto* surface = dynamic_cast<FbxNurbsSurface*>(object);
    if (surface == nullptr) return ReadPropertiesWithProgress(object);
    SurfaceFields fields(*codec_, *this);
    (void)codec_->ReadIntField("NurbsSurfaceVersion", 0);
    (void)ReadPropertiesWithProgress(surface);
    bool result = true;
    int uOrder = 0;
    int vOrder = 0;
    if (fields.IntPair("NurbsSurfaceOrder", &uOrder, &vOrder)) surface->StoreOrders(uOrder, vOrder);
    int uForm = 0;
    int vForm = 0;
    if (!fields.SurfaceForms(FormTable::kNurbs, &uForm, &vForm)) result = false;
    fields.GridDisplay(*surface);
    bool allocated = false;
    if (!fields.Grid(*surface, uForm, vForm, &allocated)) result = false;
    if (allocated) {
        const std::int64_t expected =
            static_cast<std::int64_t>(surface->UCount()) * surface->VCount() * 4;
        if (!fields.RationalPoints(*surface, expected)) result = false;
        if (!fields.SurfaceKnots(*surface)) result = false;
    }
    surface->StoreFlipNormals(codec_->ReadIntField("FlipNormals", 0) != 0);
    ReadGeometryExtras(surface);
    // A block with a second "Properties70" gives it the last word.
    (void)ReadPropertiesWithProgress(surface);
    return result;
}

bool FbxReaderV7State::ReadPatch(FbxObject* object) {
    auto* patch = dynamic_cast<FbxPatch*>(object);
    if (patch == nullptr) return ReadPropertiesWithProgress(object);
    SurfaceFields fields(*codec_, *this);
    (void)codec_->ReadIntField("PatchVersion", 100);
    (void)ReadPropertiesWithProgress(patch);
    int uKind = FbxPatch::kLinear;
    int vKind = FbxPatch::kLinear;
    if (codec_->BeginField("PatchType")) {
        const FbxCharString u(codec_->ReadNextString());
        const FbxCharString v(codec_->ReadNextString());
        codec_->EndField();
        uKind = PatchKindFromText(u.Text());
        vKind = PatchKindFromText(v.Text());
    }
    int uCount = 0;
    int vCount = 0;
    if (fields.IntPair("Dimensions", &uCount, &vCount)) {
        patch->AllocateControlPoints(uCount, uKind, vCount, vKind);
    }
    int mode = patch->DisplayMode();
    int uStep = patch->UStep();
    int vStep = patch->VStep();
    bool steps = false;
    fields.Display(&mode, &uStep, &vStep, &steps);
    patch->StoreDisplayMode(mode);
    if (steps) patch->StoreSteps(uStep, vStep);
    bool first = false;
    bool second = false;
    if (fields.BoolPair("Closed", &first, &second)) patch->StoreClosed(first, second);
    if (fields.BoolPair("UCapped", &first, &second)) patch->StoreUCaps(first, second);
    if (fields.BoolPair("VCapped", &first, &second)) patch->StoreVCaps(first, second);
    if (codec_->BeginField("Points")) {
        int count = 0;
        const double* values = codec_->ReadNextDoubleArray(&count);
        const int points = patch->ControlPointCount();
        const int given = count / 3 < points ? count / 3 : points;
        for (int i = 0; i < points; ++i) {
            FbxVec4 point(0.0, 0.0, 0.0, 1.0);
            if (i < given) {
                const double* p = values + 3 * static_cast<std::int64_t>(i);
                point = FbxVec4(p[0], p[1], p[2], 1.0);
            }
            patch->StoreControlPoint(point, i);
        }
        codec_->EndField();
    }
    ReadGeometryExtras(patch);
    return true;
}

// ---------------------------------------------------------------------------
// Curves, trimmed surfaces, boundaries and lines

bool FbxReaderV7State::ReadNurbsCurve(FbxObject* object) {
    auto* curve = dynamic_cast<FbxNurbsCurve*>(object);
    if (curve == nullptr) return ReadPropertiesWithProgress(object);
    SurfaceFields fields(*codec_, *this);
    (void)codec_->ReadIntField("NurbsCurveVersion", 0);
    (void)ReadPropertiesWithProgress(curve);
    bool result = true;
    if (codec_->BeginField("Order")) {
        curve->StoreOrder(codec_->ReadNextInt());
        codec_->EndField();
    }
    int form = -1;
    if (codec_->BeginField("Form")) {
        const FbxCharString text(codec_->ReadNextString());
        codec_->EndField();
        if (!FormFromText(text.Text(), FormTable::kCurve, &form)) {
            Fail(kCurveFormError);
            result = false;
        }
    }
    curve->StoreForm(form);
    curve->StoreDimension(codec_->ReadIntField("Dimension", curve->Dimension()));
    if (codec_->BeginField("Rational")) {
        curve->StoreRational(codec_->ReadNextBool());
        codec_->EndField();
    }
    if (result && codec_->BeginField("Points")) {
        int count = 0;
        const double* values = codec_->ReadNextDoubleArray(&count);
        if (count % 4 != 0) {
            Fail(kPointsError);
            result = false;
        } else if (curve->Order() <= 0) {
            Fail(kOrderError);
            result = false;
        } else {
            curve->AllocateControlPoints(count / 4, form);
            if (curve->ControlPointCount() != count / 4) {
                Fail(curve->Order() < 2 ? kOrderError : kDimensionsError);
                result = false;
            } else if (!fields.StoreRationalPoints(*curve, values, count, count)) {
                result = false;
            }
        }
        codec_->EndField();
    }
    if (result && !fields.Doubles("KnotVector", curve->Knots(), curve->KnotCount(), kKnotError)) {
        result = false;
    }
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
            Fail(kPointsError);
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
        codec_->EndField();
    }
    (void)ReadPropertiesWithProgress(line);
    return result;
}

void FbxReaderV7State::RebuildTrimRegions(FbxScene* scene) {
    if (scene == nullptr) return;
    const FbxPropertyRef root = scene->RootProperty();
    const FbxObjectCriterion criterion =
        FbxObjectCriterion::ClassIsA(FbxTrimNurbsSurface::StaticClassId());
    const int count = root.CountSourceObjectsMatching(criterion);
    for (int i = 0; i < count; ++i) {
        if (auto* surface =
                dynamic_cast<FbxTrimNurbsSurface*>(root.SourceObjectMatchingAt(criterion, i))) {
            surface->RebuildRegionTable();
        }
    }
}

}  // namespace rezida
