// The fields of NURBS, patch and curve blocks that FBX 6 and FBX 7 files
// write alike. The arrays of these blocks must match the shape the block
// declares (control point grid, orders, forms): a mismatch is reported in
// the status with code 1 and the array is left out; reading goes on.
#pragma once

#include <cstdint>

namespace rezida {

class FbxFileCodec;
class FbxGeometryBase;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsGridGeometry;
class FbxNurbsSurface;
class FbxPatch;
class FbxResult;

inline constexpr char kFbxSurfaceFormError[] = "Type of nurb unknown (invalid data)";
inline constexpr char kFbxCurveFormError[] = "Type of nurbs curve unknown (invalid data)";
inline constexpr char kFbxWeightError[] = "Weight must be greater than 0 (invalid data)";
inline constexpr char kFbxPointsError[] =
    "Control point definition error (wrong number of data)";
inline constexpr char kFbxUMultiplicityError[] =
    "Multiplicity U definition error (wrong number of data)";
inline constexpr char kFbxVMultiplicityError[] =
    "Multiplicity V definition error (wrong number of data)";
inline constexpr char kFbxUKnotError[] = "U knot vector definition error (wrong number of data)";
inline constexpr char kFbxVKnotError[] = "V knot vector definition error (wrong number of data)";
inline constexpr char kFbxKnotError[] = "Knot vector definition error (wrong number of data)";

class FbxSurfaceFieldReader {
public:
    // Form words in the numbering of each kind of block. Files of the first
    // NURBS version wrote closed surfaces as periodic.
    enum class FormTable { kNurbsOld, kNurbs, kCurve };

    // Failures go to the status (none without one).
    FbxSurfaceFieldReader(FbxFileCodec& codec, FbxResult* status, bool wordsAnyCase)
        : codec_(codec), status_(status), wordsAnyCase_(wordsAnyCase) {}

    // What a file version asks of its NURBS blocks.
    struct NurbsRules {
        // The numbering of "Form" words.
        FormTable forms;
        // An unknown "Form" word: the code and message reported.
        int formErrorCode;
        const char* formErrorMessage;
        // Whether the grid is held exactly against the values "Points" gives
        // before anything is allocated for it (else within
        // kUnfilledGridPoints more points).
        bool gridHeldToPoints;
        const char* weightMessage;
        // Whether knot vectors longer than the surface needs are accepted.
        bool knotsAtLeast;
    };

    void Fail(const char* message) const;
    void Fail(int code, const char* message) const;

    bool IntPair(const char* field, int* first, int* second);
    bool BoolPair(const char* field, bool* first, bool* second);

    // The form a word names; false, with periodic for surfaces and -1 for
    // curves, for a word the table does not know.
    bool FormFromText(const char* text, FormTable table, int* form) const;
    // "Form" of a surface: both directions periodic when absent; an unknown
    // word reports the code and message given.
    bool SurfaceForms(FormTable table, int* uForm, int* vForm, int errorCode,
                      const char* errorMessage);
    // "PatchType" (U then V); both linear when absent.
    void PatchTypes(int* uType, int* vType);
    // "SurfaceDisplay" (mode, U step, V step), then "Step" (U, V).
    void Display(int* mode, int* uStep, int* vStep, bool* stepsRead);
    void GridDisplay(FbxNurbsGridGeometry& surface);
    void PatchDisplay(FbxPatch& patch);

    // How many points a grid may have: those "Points" gives (its values by
    // `valuesPerPoint`), and when the grid is not held to them
    // kUnfilledGridPoints more, left zeroed, so that a few bytes of a file
    // never ask for gigabytes of grid.
    std::int64_t PointsBound(bool heldToPoints, int valuesPerPoint);
    bool TooManyPoints(std::int64_t points, bool heldToPoints, int valuesPerPoint);
    static constexpr std::int64_t kUnfilledGridPoints = 65536;
    // Knot vectors are sized from a count and an order before the knots are
    // read: a vector may pass the `given` values of its field by no more
    // than kUnfilledGridPoints zeroed knots, so that an order of a few bytes
    // never asks for gigabytes of knots.
    static bool TooManyKnots(int knots, int given);
    // The grid from "Dimensions": false, with the failure reported, for
    // counts or orders that shape no grid, or for a grid of more points
    // than PointsBound allows; `allocated` tells whether the block's arrays
    // have a grid to fill.
    bool Grid(FbxNurbsGridGeometry& surface, int uForm, int vForm, bool heldToPoints,
              bool* allocated);
    // The same for a patch, whose bases need no order.
    bool PatchGrid(FbxPatch& patch, int uType, int vType, bool heldToPoints);
    // The number of values of a field (0 without it), or of a run the file
    // writes for it; the field's values stay to be read.
    int FieldValueCount(const char* field);

    // "Points" of four values a control point, exactly `expected` values;
    // a weight not above 0.00001 reports `weightMessage`, and is kept.
    bool RationalPoints(FbxGeometryBase& geometry, std::int64_t expected,
                        const char* weightMessage = kFbxWeightError);
    bool StoreRationalPoints(FbxGeometryBase& geometry, const double* values, int count,
                             std::int64_t expected, const char* weightMessage);
    // "Points" of a curve: four values a point, the point count from them.
    bool CurvePoints(FbxNurbsCurve& curve, int form);
    // "Order", "Form", "Dimension", "Rational", "Points" and "KnotVector" of
    // a curve block, the form `absentForm` when the block gives none; false
    // when a check failed (each reported). An unknown form leaves the points
    // unread, and any failure so far the knots.
    bool CurveFields(FbxNurbsCurve& curve, int absentForm);
    // "Points" of a patch: three values for each of its points, w 1;
    // points the field lacks are at the origin.
    void PatchPoints(FbxPatch& patch);
    // Every field of a patch block in the order files write them:
    // "PatchVersion", the bases, the grid, display, closing and caps, and
    // the points.
    void PatchFields(FbxPatch& patch);
    // The same after "PatchVersion"; the grid held against the values of
    // "Points" before it is allocated when `gridHeldToPoints`.
    void PatchBody(FbxPatch& patch, bool gridHeldToPoints);

    // An array copied only when it holds exactly `expected` values, or at
    // least that many with `atLeast` (then only those are read).
    bool Doubles(const char* field, double* target, int expected, const char* message,
                 bool atLeast = false);
    bool Ints(const char* field, std::int32_t* target, int expected, const char* message);
    bool SurfaceKnots(FbxNurbsGridGeometry& surface, bool atLeast = false);
    // The arrays of a NURBS block with an allocated grid: "Points",
    // "MultiplicityU", "MultiplicityV" and the knot vectors; false when one
    // did not match (each reported).
    bool NurbsArrays(FbxNurbs& nurbs, const char* weightMessage, bool knotsAtLeast);

    // Every field of a NURBS block after its version, in the order files
    // write them: "NurbOrder", "Form", display, "Dimensions" and the arrays
    // (these only for an allocated grid); false when a check failed (each
    // reported).
    bool NurbsFields(FbxNurbs& nurbs, const NurbsRules& rules);
    // The same for a NURBS surface block: "NurbsSurfaceOrder", "Form",
    // display, "Dimensions", "Points" and the knot vectors, "FlipNormals".
    bool NurbsSurfaceFields(FbxNurbsSurface& surface, bool gridHeldToPoints);

private:
    // The order field, "Form", display and "Dimensions" of either surface.
    bool GridFields(FbxNurbsGridGeometry& surface, const char* orderField,
                    const NurbsRules& rules, bool* allocated);

    template <typename T>
    bool Counted(const char* field, T* target, int expected, const char* message, bool atLeast);

    FbxFileCodec& codec_;
    FbxResult* status_;
    bool wordsAnyCase_;
};

}  // namespace rezida
