/*
 * Reads NURBS surfaces, NURBS curves and patches from codec_ into geometry objects, reporting
 * failures by a false result and through status_. For a surface, GridFields stores orders, forms
 * and display values, then Grid checks the counts against the values the file really gives before
 * it allocates. The point, multiplicity and knot arrays follow only when that worked, because
 * their expected lengths come from the allocated object. A curve takes its size from "Points"
 * instead, and a patch fills in points the file does not give. Fixed-length arrays end in Counted,
 * which copies nothing when the length is wrong.
 */
#include "fileio/fields/surface_fields.h"

#include <climits>
#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/fields/field_numbers.h"
#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"

namespace rezida {

namespace {

// A grid or curve whose counts or orders cannot shape one is refused whole:
// no array of the block could be matched against it.
constexpr char kDimensionsError[] = "Dimensions definition error (invalid data)";
constexpr char kOrderError[] = "Order definition error (invalid data)";

// A weight equal to this limit is reported as well, since the test is "at or below".
constexpr double kMinimumWeight = 0.00001;

// One word with its value for each kind of geometry; the columns must keep the order of
// FormTable's values, which index them. The columns differ: "Closed" gives kPeriodic in the first
// and a closed form in the other two.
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

bool SameWord(const char* a, const char* b, bool anyCase) {
    if (!anyCase) return std::strcmp(a, b) == 0;
    // Folds only A to Z, by adding 32 ('B', 66, becomes 'b', 98), so the locale has no say in it.
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    // The loop ends with the shorter text. "Open" against "Opened" stops at '\0' and 'e', which
    // differ, so a mere prefix does not match.
    return *a == *b;
}

}  // namespace

void FbxSurfaceFieldReader::Fail(const char* message) const {
    Fail(FbxResult::kUnknownError, message);
}

void FbxSurfaceFieldReader::Fail(int code, const char* message) const {
    // Without a status the caller has only the false result. The message goes through "%s" so that
    // a percent sign in it is not taken as a format.
    if (status_ != nullptr) status_->SetCodeFormatted(code, "%s", message);
}

bool FbxSurfaceFieldReader::IntPair(const char* field, int* first, int* second) {
    if (!codec_.BeginField(field)) return false;
    *first = codec_.ReadNextInt();
    *second = codec_.ReadNextInt();
    codec_.EndField();
    return true;
}

bool FbxSurfaceFieldReader::BoolPair(const char* field, bool* first, bool* second) {
    if (!codec_.BeginField(field)) return false;
    *first = codec_.ReadNextBool();
    *second = codec_.ReadNextBool();
    codec_.EndField();
    return true;
}

// Writes `form` even for an unknown word: -1 for a curve, kPeriodic for a surface. Callers can
// therefore go on with a defined value after a false result.
bool FbxSurfaceFieldReader::FormFromText(const char* text, FormTable table, int* form) const {
    const int column = static_cast<int>(table);
    for (const FormWord& entry : kFormWords) {
        if (!SameWord(text, entry.word, wordsAnyCase_)) continue;
        *form = entry.form[column];
        return true;
    }
    *form = table == FormTable::kCurve ? -1 : static_cast<int>(FbxNurbsGridGeometry::kPeriodic);
    return false;
}

bool FbxSurfaceFieldReader::SurfaceForms(FormTable table, int* uForm, int* vForm, int errorCode,
                                         const char* errorMessage) {
    *uForm = FbxNurbsGridGeometry::kPeriodic;
    *vForm = FbxNurbsGridGeometry::kPeriodic;
    // A missing field is no error: both forms stay periodic and the result is true.
    if (!codec_.BeginField("Form")) return true;
    const FbxCharString u(codec_.ReadNextString());
    const FbxCharString v(codec_.ReadNextString());
    codec_.EndField();
    // Both words are looked up before either result is judged, so each form is set even if the
    // other word is unknown.
    const bool uKnown = FormFromText(u.Text(), table, uForm);
    const bool vKnown = FormFromText(v.Text(), table, vForm);
    if (!uKnown || !vKnown) Fail(errorCode, errorMessage);
    return uKnown && vKnown;
}

void FbxSurfaceFieldReader::PatchTypes(int* uType, int* vType) {
    *uType = FbxPatch::kLinear;
    *vType = FbxPatch::kLinear;
    if (!codec_.BeginField("PatchType")) return;
    const FbxCharString u(codec_.ReadNextString());
    const FbxCharString v(codec_.ReadNextString());
    codec_.EndField();
    static const char* const kTypes[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    // The position in the list is the type stored, so the list must keep its order. A word that is
    // not in it leaves that direction linear, without a report.
    for (int i = 0; i < 4; ++i) {
        if (SameWord(u.Text(), kTypes[i], wordsAnyCase_)) *uType = i;
        if (SameWord(v.Text(), kTypes[i], wordsAnyCase_)) *vType = i;
    }
}

// The caller passes the present values in, and what the file does not give stays. `stepsRead`
// turns true if either field gave steps.
void FbxSurfaceFieldReader::Display(int* mode, int* uStep, int* vStep, bool* stepsRead) {
    *stepsRead = false;
    if (codec_.BeginField("SurfaceDisplay")) {
        *mode = codec_.ReadNextInt();
        *uStep = codec_.ReadNextInt();
        *vStep = codec_.ReadNextInt();
        codec_.EndField();
        *stepsRead = true;
    }
    // Read after "SurfaceDisplay", so when both fields are there the steps of "Step" win.
    if (IntPair("Step", uStep, vStep)) *stepsRead = true;
}

void FbxSurfaceFieldReader::GridDisplay(FbxNurbsGridGeometry& surface) {
    int mode = surface.DisplayMode();
    int uStep = surface.UStep();
    int vStep = surface.VStep();
    bool steps = false;
    Display(&mode, &uStep, &vStep, &steps);
    surface.StoreDisplayMode(mode);
    // Stored only when the file gave steps; otherwise the surface's own stepping is not set again.
    if (steps) surface.StoreSteps(uStep, vStep);
}

void FbxSurfaceFieldReader::PatchDisplay(FbxPatch& patch) {
    int mode = patch.DisplayMode();
    int uStep = patch.UStep();
    int vStep = patch.VStep();
    bool steps = false;
    Display(&mode, &uStep, &vStep, &steps);
    patch.StoreDisplayMode(mode);
    if (steps) patch.StoreSteps(uStep, vStep);
}

int FbxSurfaceFieldReader::FieldValueCount(const char* field) {
    if (!codec_.BeginField(field)) return 0;
    const char type = codec_.NextValueType();
    int count = codec_.RemainingValueCount();
    // Lower-case types mark an array, whose length is known only by loading it. Single values are
    // counted without reading them.
    if (type >= 'a' && type <= 'z') count = FbxFieldNumbers<double>(codec_).Count();
    // The field is not ended: ending it would step past its instance, and
    // the values counted here are still to be read by the next BeginField.
    return count;
}

// The number of points that may be allocated. 48 values at 4 per point give 12; a grid held to its
// points may have 12, any other 12 plus kUnfilledGridPoints.
std::int64_t FbxSurfaceFieldReader::PointsBound(bool heldToPoints, int valuesPerPoint) {
    const std::int64_t points = FieldValueCount("Points") / valuesPerPoint;
    return heldToPoints ? points : points + kUnfilledGridPoints;
}

bool FbxSurfaceFieldReader::TooManyPoints(std::int64_t points, bool heldToPoints,
                                          int valuesPerPoint) {
    // A grid the class cannot address it refuses itself, allocating nothing.
    if (!heldToPoints && points > INT_MAX) return false;
    return points > PointsBound(heldToPoints, valuesPerPoint);
}

// `given` is the number of values in the file's knot field, 0 without one. A modest grid may thus
// lack its knots, while a huge order or count cannot claim memory that nothing in the file backs.
bool FbxSurfaceFieldReader::TooManyKnots(int knots, int given) {
    // A count the class cannot address (-1) it refuses itself.
    return knots > 0 && knots > given + kUnfilledGridPoints;
}

// True with `allocated` false means there was no "Dimensions" field, which is not an error. The
// orders must be stored before the call, since the knot counts depend on them.
bool FbxSurfaceFieldReader::Grid(FbxNurbsGridGeometry& surface, int uForm, int vForm,
                                 bool heldToPoints, bool* allocated) {
    *allocated = false;
    int uCount = 0;
    int vCount = 0;
    if (!IntPair("Dimensions", &uCount, &vCount)) return true;
    if (surface.UOrder() <= 0 || surface.VOrder() <= 0) {
        Fail(kOrderError);
        return false;
    }
    if (uCount <= 0 || vCount <= 0) {
        Fail(kDimensionsError);
        return false;
    }
    // Counted in 64 bits, before anything is allocated for them.
    const std::int64_t points = static_cast<std::int64_t>(uCount) * vCount;
    // The product needs 64 bits: 50000 by 50000 is 2500000000, past the 2147483647 an int holds. A
    // surface point has 4 values, the fourth its weight.
    if (TooManyPoints(points, heldToPoints, 4)) {
        Fail(kFbxPointsError);
        return false;
    }
    // A grid the class cannot address it refuses itself, whatever its knots.
    if (points <= INT_MAX) {
        // Each direction is checked on its own, because a grid with few points can still ask for a
        // great many knots through a large order.
        const int uKnots = FbxNurbsGridGeometry::KnotCountFor(uCount, surface.UOrder(), uForm);
        const int vKnots = FbxNurbsGridGeometry::KnotCountFor(vCount, surface.VOrder(), vForm);
        if (TooManyKnots(uKnots, FieldValueCount("KnotVectorU"))) {
            Fail(kFbxUKnotError);
            return false;
        }
        if (TooManyKnots(vKnots, FieldValueCount("KnotVectorV"))) {
            Fail(kFbxVKnotError);
            return false;
        }
    }
    surface.AllocateControlPoints(uCount, uForm, vCount, vForm);
    // The class allocates nothing for a grid it cannot hold (an order below
    // 2, a count too large to address).
    if (surface.UCount() != uCount || surface.VCount() != vCount) {
        // The counts not being taken over is the sign of a refusal; the order is looked at first
        // to choose the message.
        Fail(surface.UOrder() < 2 || surface.VOrder() < 2 ? kOrderError : kDimensionsError);
        return false;
    }
    *allocated = true;
    return true;
}

bool FbxSurfaceFieldReader::PatchGrid(FbxPatch& patch, int uType, int vType,
                                      bool heldToPoints) {
    int uCount = 0;
    int vCount = 0;
    // As in Grid, a missing field is no error and leaves the patch's points as they are.
    if (!IntPair("Dimensions", &uCount, &vCount)) return true;
    if (uCount <= 0 || vCount <= 0) {
        Fail(kDimensionsError);
        return false;
    }
    // A patch point has 3 values and no weight, so 48 values back 16 points here rather than the
    // 12 of a surface.
    if (TooManyPoints(static_cast<std::int64_t>(uCount) * vCount, heldToPoints, 3)) {
        Fail(kFbxPointsError);
        return false;
    }
    patch.AllocateControlPoints(uCount, uType, vCount, vType);
    return true;
}

// A missing "Points" field is accepted and leaves the control points as allocated. When it is
// there, its values must be used before the field is ended, which is why the storing happens in
// between.
bool FbxSurfaceFieldReader::RationalPoints(FbxGeometryBase& geometry, std::int64_t expected,
                                           const char* weightMessage) {
    if (!codec_.BeginField("Points")) return true;
    const FbxFieldNumbers<double> values(codec_);
    const bool result =
        StoreRationalPoints(geometry, values.Data(), values.Count(), expected, weightMessage);
    codec_.EndField();
    return result;
}

bool FbxSurfaceFieldReader::StoreRationalPoints(FbxGeometryBase& geometry, const double* values,
                                                int count, std::int64_t expected,
                                                const char* weightMessage) {
    // Both tests are needed: the first holds the file to the expected length, the second keeps the
    // writes within the geometry. A 4 by 3 grid expects 48 values and 12 control points.
    if (count != expected ||
        static_cast<std::int64_t>(geometry.ControlPointCount()) * 4 != expected) {
        Fail(kFbxPointsError);
        return false;
    }
    bool result = true;
    // A bad weight does not stop the loop, so the remaining points are stored too and the geometry
    // is complete despite the false result.
    for (int i = 0; i < count / 4; ++i) {
        const double* p = values + 4 * static_cast<std::int64_t>(i);
        // A weight this small is still kept: only the report tells.
        if (p[3] <= kMinimumWeight) {
            Fail(weightMessage);
            result = false;
        }
        geometry.StoreControlPoint(FbxVec4(p[0], p[1], p[2], p[3]), i);
    }
    return result;
}

bool FbxSurfaceFieldReader::CurvePoints(FbxNurbsCurve& curve, int form) {
    // Counted before "Points" is begun: counting selects the field counted.
    const int knotsGiven = FieldValueCount("KnotVector");
    if (!codec_.BeginField("Points")) return true;
    const FbxFieldNumbers<double> values(codec_);
    const int count = values.Count();
    bool result = true;
    // Points come as whole groups of four: 10 values leave a remainder of 2 and are refused before
    // anything is allocated.
    if (count % 4 != 0) {
        Fail(kFbxPointsError);
        result = false;
    } else if (curve.Order() <= 0) {
        Fail(kOrderError);
        result = false;
    } else if (TooManyKnots(FbxNurbsCurve::KnotCountFor(count / 4, curve.Order(), form),
                            knotsGiven)) {
        Fail(kFbxKnotError);
        result = false;
    } else {
        curve.AllocateControlPoints(count / 4, form);
        // The count is read back because the curve may refuse the allocation; storing points
        // regardless would write to points it does not have.
        if (curve.ControlPointCount() != count / 4) {
            Fail(curve.Order() < 2 ? kOrderError : kDimensionsError);
            result = false;
        } else if (!StoreRationalPoints(curve, values.Data(), count, count, kFbxWeightError)) {
            result = false;
        }
    }
    codec_.EndField();
    return result;
}

// The order is stored first because CurvePoints sizes the knots by it. An unknown form is reported
// and stored as -1; the dimension and the rational flag are still read, but points and knots are
// skipped.
bool FbxSurfaceFieldReader::CurveFields(FbxNurbsCurve& curve, int absentForm) {
    bool result = true;
    if (codec_.BeginField("Order")) {
        curve.StoreOrder(codec_.ReadNextInt());
        codec_.EndField();
    }
    int form = absentForm;
    if (codec_.BeginField("Form")) {
        const FbxCharString text(codec_.ReadNextString());
        codec_.EndField();
        if (!FormFromText(text.Text(), FormTable::kCurve, &form)) {
            Fail(kFbxCurveFormError);
            result = false;
        }
    }
    curve.StoreForm(form);
    curve.StoreDimension(codec_.ReadIntField("Dimension", curve.Dimension()));
    if (codec_.BeginField("Rational")) {
        curve.StoreRational(codec_.ReadNextBool());
        codec_.EndField();
    }
    if (result && !CurvePoints(curve, form)) result = false;
    // Runs after CurvePoints because allocating the points sets the knot count this array is
    // matched against. Without "Points" it is matched against the knots the curve already has.
    if (result && !Doubles("KnotVector", curve.Knots(), curve.KnotCount(), kFbxKnotError)) {
        result = false;
    }
    return result;
}

// Makes up for a count that does not fit instead of refusing it. For a patch of 16 points, 30
// values give the first 10, and the other 6 go to the origin with weight 1. Values past the last
// point are ignored.
void FbxSurfaceFieldReader::PatchPoints(FbxPatch& patch) {
    if (!codec_.BeginField("Points")) return;
    const FbxFieldNumbers<double> values(codec_);
    const int points = patch.ControlPointCount();
    // Whole division drops an incomplete last point, so the reads below stay within the values.
    const int given = values.Count() / 3 < points ? values.Count() / 3 : points;
    for (int i = 0; i < points; ++i) {
        FbxVec4 point(0.0, 0.0, 0.0, 1.0);
        if (i < given) {
            const double* p = values.Data() + 3 * static_cast<std::int64_t>(i);
            point = FbxVec4(p[0], p[1], p[2], 1.0);
        }
        patch.StoreControlPoint(point, i);
    }
    codec_.EndField();
}

void FbxSurfaceFieldReader::PatchFields(FbxPatch& patch) {
    (void)codec_.ReadIntField("PatchVersion", 100);
    PatchBody(patch, true);
}

// A refused grid does not end the reading: the display values, the flags and the points still
// follow, the points for as many as the patch has. Nothing is returned, so a refusal shows only in
// the status.
void FbxSurfaceFieldReader::PatchBody(FbxPatch& patch, bool gridHeldToPoints) {
    int uType = FbxPatch::kLinear;
    int vType = FbxPatch::kLinear;
    PatchTypes(&uType, &vType);
    (void)PatchGrid(patch, uType, vType, gridHeldToPoints);
    PatchDisplay(patch);
    bool first = false;
    bool second = false;
    // `first` and `second` serve three fields in turn; each store happens only after its own field
    // was read, so no flag carries over from the field before.
    if (BoolPair("Closed", &first, &second)) patch.StoreClosed(first, second);
    if (BoolPair("UCapped", &first, &second)) patch.StoreUCaps(first, second);
    if (BoolPair("VCapped", &first, &second)) patch.StoreVCaps(first, second);
    PatchPoints(patch);
}

bool FbxSurfaceFieldReader::Doubles(const char* field, double* target, int expected,
                                    const char* message, bool atLeast) {
    return Counted(field, target, expected, message, atLeast);
}

bool FbxSurfaceFieldReader::Ints(const char* field, std::int32_t* target, int expected,
                                 const char* message) {
    return Counted(field, target, expected, message, false);
}

bool FbxSurfaceFieldReader::SurfaceKnots(FbxNurbsGridGeometry& surface, bool atLeast) {
    // Both directions are read before the results are joined; a wrong U array does not keep the V
    // knots from being read.
    const bool u =
        Doubles("KnotVectorU", surface.UKnots(), surface.UKnotCount(), kFbxUKnotError, atLeast);
    const bool v =
        Doubles("KnotVectorV", surface.VKnots(), surface.VKnotCount(), kFbxVKnotError, atLeast);
    return u && v;
}

bool FbxSurfaceFieldReader::NurbsArrays(FbxNurbs& nurbs, const char* weightMessage,
                                        bool knotsAtLeast) {
    // Widened before multiplying, as the product of the counts and 4 can pass the range of an int
    // even where the counts themselves fit.
    const std::int64_t expected = static_cast<std::int64_t>(nurbs.UCount()) * nurbs.VCount() * 4;
    bool result = RationalPoints(nurbs, expected, weightMessage);
    // One multiplicity per control point of the direction, held to the exact count. `knotsAtLeast`
    // loosens the knots alone.
    if (!Ints("MultiplicityU", nurbs.UMultiplicity(), nurbs.UCount(), kFbxUMultiplicityError)) {
        result = false;
    }
    if (!Ints("MultiplicityV", nurbs.VMultiplicity(), nurbs.VCount(), kFbxVMultiplicityError)) {
        result = false;
    }
    if (!SurfaceKnots(nurbs, knotsAtLeast)) result = false;
    return result;
}

bool FbxSurfaceFieldReader::GridFields(FbxNurbsGridGeometry& surface, const char* orderField,
                                       const NurbsRules& rules, bool* allocated) {
    bool result = true;
    int uOrder = 0;
    int vOrder = 0;
    // Must come before Grid, which refuses orders of 0 or less and works out the knot counts from
    // them. Without the field the surface keeps the orders it has.
    if (IntPair(orderField, &uOrder, &vOrder)) surface.StoreOrders(uOrder, vOrder);
    int uForm = 0;
    int vForm = 0;
    // An unknown form makes the result false but does not stop the grid, which is then allocated
    // with kPeriodic in that direction.
    if (!SurfaceForms(rules.forms, &uForm, &vForm, rules.formErrorCode, rules.formErrorMessage)) {
        result = false;
    }
    GridDisplay(surface);
    if (!Grid(surface, uForm, vForm, rules.gridHeldToPoints, allocated)) result = false;
    return result;
}

bool FbxSurfaceFieldReader::NurbsFields(FbxNurbs& nurbs, const NurbsRules& rules) {
    bool allocated = false;
    bool result = GridFields(nurbs, "NurbOrder", rules, &allocated);
    // The array lengths are taken from the surface, so they mean nothing until the grid is
    // allocated. A false result from an unknown form alone does not skip them.
    if (allocated && !NurbsArrays(nurbs, rules.weightMessage, rules.knotsAtLeast)) result = false;
    return result;
}

bool FbxSurfaceFieldReader::NurbsSurfaceFields(FbxNurbsSurface& surface, bool gridHeldToPoints) {
    // Filled by position, so the order must follow the members of NurbsRules. The error code is
    // the general one, and `knotsAtLeast` is false: NurbsArrays is not called here, and
    // SurfaceKnots is left to its default.
    const NurbsRules rules = {FormTable::kNurbs,     FbxResult::kUnknownError,
                              kFbxSurfaceFormError,  gridHeldToPoints,
                              kFbxWeightError,       false};
    bool allocated = false;
    bool result = GridFields(surface, "NurbsSurfaceOrder", rules, &allocated);
    if (allocated) {
        const std::int64_t expected =
            static_cast<std::int64_t>(surface.UCount()) * surface.VCount() * 4;
        if (!RationalPoints(surface, expected)) result = false;
        if (!SurfaceKnots(surface)) result = false;
    }
    // Read whether or not the grid was accepted, and always stored: without the field the flag
    // becomes false.
    surface.StoreFlipNormals(codec_.ReadIntField("FlipNormals", 0) != 0);
    return result;
}

template <typename T>
bool FbxSurfaceFieldReader::Counted(const char* field, T* target, int expected,
                                    const char* message, bool atLeast) {
    // An absent field counts as success and leaves the target as it is; only a field of the wrong
    // length fails.
    if (!codec_.BeginField(field)) return true;
    const FbxFieldNumbers<T> values(codec_);
    const int count = values.Count();
    // With 8 expected, 10 values pass under `atLeast` and the first 8 are copied; without it they
    // fail.
    const bool enough = atLeast ? count >= expected : count == expected;
    // With nothing expected a null target is accepted, as the copy is then skipped. Otherwise a
    // null target fails like a wrong count.
    const bool fits = enough && (expected == 0 || target != nullptr);
    if (fits && expected > 0) {
        std::memcpy(target, values.Data(), sizeof(T) * static_cast<std::size_t>(expected));
    }
    codec_.EndField();
    if (!fits) Fail(message);
    return fits;
}

}  // namespace rezida
