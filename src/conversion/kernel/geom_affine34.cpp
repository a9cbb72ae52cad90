/*
 * Builds, composes, inverts and compares affine transforms, and maps points, vectors, normals,
 * planes and boxes through them. TransformVector does the linear work; points, products, inverses
 * and rotations about a line all go through it, adding or solving for a translation. Rotations
 * about an axis and reflections are assembled as separate matrices with elementwise sums, then
 * multiplied in on the right, while axis-aligned turns and scales edit the columns directly.
 * Inversion comes in an elimination and a cofactor form; normals use the elimination form through
 * NormalMatrix.
 */
#include "conversion/kernel/geom_affine34.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace rezida {
namespace {

// Element (row r, column c) of the linear part.
double& At(FbxGeomAffine34& a, int r, int c) { return a.m[3 * c + r]; }
double At(const FbxGeomAffine34& a, int r, int c) { return a.m[3 * c + r]; }

}  // namespace

FbxGeomAffine34 FbxGeomAffine34::Zero() {
    // A default-constructed matrix is the identity, so the diagonal has to be cleared explicitly.
    FbxGeomAffine34 a;
    for (double& e : a.m) e = 0.0;
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::UniformScale(double s) {
    FbxGeomAffine34 a = Zero();
    a.m[0] = s;
    a.m[4] = s;
    a.m[8] = s;
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::FromRows4x4(const double (&elements)[16]) {
    FbxGeomAffine34 a;
    for (int row = 0; row < 4; ++row) {
        // The fourth entry of each source row is dropped, so a projective part is lost without
        // notice. Source row 3, elements 12 to 14, lands in m[9] to m[11], the translation.
        for (int i = 0; i < 3; ++i) a.m[3 * row + i] = elements[4 * row + i];
    }
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::FromFloats(const float (&elements)[12]) {
    FbxGeomAffine34 a;
    // The twelve floats must already be in the order of m: three columns, then the translation.
    for (int i = 0; i < 12; ++i) a.m[i] = elements[i];
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::FromColumns(const FbxGeomVec3& column0,
                                             const FbxGeomVec3& column1,
                                             const FbxGeomVec3& column2,
                                             const FbxGeomVec3& translation) {
    FbxGeomAffine34 a;
    a.SetColumn(0, column0);
    a.SetColumn(1, column1);
    a.SetColumn(2, column2);
    a.SetColumn(3, translation);
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::FromTranslation(const FbxGeomVec3& translation) {
    FbxGeomAffine34 a;
    a.SetTranslation(translation);
    return a;
}

FbxGeomAffine34 FbxGeomAffine34::OuterProduct(const FbxGeomVec3& a, const FbxGeomVec3& b) {
    return FromColumns(FbxGeomVec3::Scaled(a.x, b), FbxGeomVec3::Scaled(a.y, b),
                       FbxGeomVec3::Scaled(a.z, b), FbxGeomVec3{});
}

FbxGeomAffine34 FbxGeomAffine34::CrossProductMatrix(const FbxGeomVec3& v) {
    return FromColumns({0, -v.z, v.y}, {v.z, 0, -v.x}, {-v.y, v.x, 0}, FbxGeomVec3{});
}

void FbxGeomAffine34::SetColumn(int i, const FbxGeomVec3& v) {
    m[3 * i] = v.x;
    m[3 * i + 1] = v.y;
    m[3 * i + 2] = v.z;
}

// Builds into a local, so MultiplyRight and MultiplyLeft can pass *this as an operand and assign
// the result back. Columns are directions and skip a's translation; b's translation is a point and
// picks it up.
FbxGeomAffine34 FbxGeomAffine34::Product(const FbxGeomAffine34& a, const FbxGeomAffine34& b) {
    FbxGeomAffine34 p;
    for (int c = 0; c < 3; ++c) p.SetColumn(c, a.TransformVector(b.Column(c)));
    p.SetTranslation(a.TransformPoint(b.Translation()));
    return p;
}

FbxGeomAffine34 FbxGeomAffine34::Sum(const FbxGeomAffine34& a, const FbxGeomAffine34& b) {
    FbxGeomAffine34 s;
    for (int i = 0; i < 12; ++i) s.m[i] = a.m[i] + b.m[i];
    return s;
}

FbxGeomAffine34 FbxGeomAffine34::Difference(const FbxGeomAffine34& a, const FbxGeomAffine34& b) {
    FbxGeomAffine34 d;
    for (int i = 0; i < 12; ++i) d.m[i] = a.m[i] - b.m[i];
    return d;
}

FbxGeomAffine34 FbxGeomAffine34::Scaled(double s, const FbxGeomAffine34& a) {
    FbxGeomAffine34 r;
    for (int i = 0; i < 12; ++i) r.m[i] = s * a.m[i];
    return r;
}

// The offset is measured in the matrix's input space, so it goes through the linear part first.
// With a linear scale of 2 and translation (1, 0, 0), an offset of (3, 0, 0) gives translation (7,
// 0, 0).
void FbxGeomAffine34::TranslateBefore(double a, double b, double c) {
    SetTranslation(FbxGeomVec3::Sum(Translation(), TransformVector({a, b, c})));
}

// Scaling the input coordinates only stretches the columns; the translation is added afterwards
// and stays as it was.
void FbxGeomAffine34::ScaleBefore(double a, double b, double c) {
    SetColumn(0, FbxGeomVec3::Scaled(a, Column(0)));
    SetColumn(1, FbxGeomVec3::Scaled(b, Column(1)));
    SetColumn(2, FbxGeomVec3::Scaled(c, Column(2)));
}

// Touches m[0] to m[8] only, which equals ScaleBefore(s, s, s). Scale, by contrast, multiplies the
// translation as well.
void FbxGeomAffine34::ScaleLinear(double s) {
    for (int i = 0; i < 9; ++i) m[i] *= s;
}

namespace {

// Turns columns i and j: i' = c i + s j, j' = -s i + c j.
void TurnColumns(FbxGeomAffine34& a, int i, int j, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both columns are copied before either is written, because the second update still needs the
    // old column i.
    const FbxGeomVec3 ci = a.Column(i);
    const FbxGeomVec3 cj = a.Column(j);
    a.SetColumn(i, FbxGeomVec3::Sum(FbxGeomVec3::Scaled(c, ci), FbxGeomVec3::Scaled(s, cj)));
    a.SetColumn(j, FbxGeomVec3::Sum(FbxGeomVec3::Scaled(-s, ci), FbxGeomVec3::Scaled(c, cj)));
}

// cos I + (1 - cos) outer(k, k) + sin (p -> k x p); the last term is the
// cross-product matrix of k negated, since that one maps p to p x k.
FbxGeomAffine34 RotationAbout(const FbxGeomVec3& k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // k must have unit length, or the outer product term is off by the square of its length. All
    // three terms have a zero translation, so the result is a pure rotation about the origin.
    return FbxGeomAffine34::Difference(
        FbxGeomAffine34::Sum(FbxGeomAffine34::Scaled(c, FbxGeomAffine34::Identity()),
                             FbxGeomAffine34::Scaled(1.0 - c, FbxGeomAffine34::OuterProduct(k, k))),
        FbxGeomAffine34::Scaled(s, FbxGeomAffine34::CrossProductMatrix(k)));
}

}  // namespace

// The column pairs run cyclically (y z, z x, x y), which keeps each turn right-handed; swapping a
// pair reverses the rotation. On the identity, RotateBeforeZ by a quarter turn makes column 0 (0,
// 1, 0) and column 1 (-1, 0, 0), up to rounding.
void FbxGeomAffine34::RotateBeforeX(double angle) { TurnColumns(*this, 1, 2, angle); }
void FbxGeomAffine34::RotateBeforeY(double angle) { TurnColumns(*this, 2, 0, angle); }
void FbxGeomAffine34::RotateBeforeZ(double angle) { TurnColumns(*this, 0, 1, angle); }

void FbxGeomAffine34::RotateBefore(const FbxGeomVec3& k, double angle) {
    MultiplyRight(RotationAbout(k, angle));
}

void FbxGeomAffine34::RotateAboutLine(const FbxGeomVec3& origin, const FbxGeomVec3& k,
                                      double angle) {
    FbxGeomAffine34 r = RotationAbout(k, angle);
    // Choosing origin - R origin as the translation keeps the line fixed. For a half turn about z
    // through (1, 0, 0), R origin is (-1, 0, 0) and the translation (2, 0, 0), so (1, 0, 0) maps
    // to itself.
    r.SetTranslation(FbxGeomVec3::Difference(origin, r.TransformVector(origin)));
    MultiplyRight(r);
}

void FbxGeomAffine34::RotateBeforeTaking(const FbxGeomDir3& a, const FbxGeomDir3& b) {
    FbxGeomDir3 axis = FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(a, b));
    double angle = FbxGeomDir3::Angle(a, b);
    // The cross product of parallel directions gives no usable axis, and the angle then tells
    // equal from opposite.
    if (!axis.valid) {
        // Equal directions need nothing; opposite ones a half turn about any
        // perpendicular.
        if (angle <= std::numbers::pi / 2) return;
        axis = FbxGeomDir3::FromVec3(FbxGeomVec3::Perpendicular(a.AsVec3()));
        angle = FbxGeomDegreesToRadians(180.0);
    }
    RotateBefore(axis.AsVec3(), angle);
}

// With unit n, I - 2 outer(n, n) negates the part along n, and the translation puts the plane back
// in place. For n = (0, 0, 1) and origin (0, 0, 5) the translation is (0, 0, 10), so a point at z
// = 7 goes to z = 3.
void FbxGeomAffine34::ReflectBefore(const FbxGeomVec3& origin, const FbxGeomVec3& n) {
    FbxGeomAffine34 h =
        Difference(Identity(), Scaled(2.0, OuterProduct(n, n)));
    h.SetTranslation(FbxGeomVec3::Difference(origin, h.TransformVector(origin)));
    MultiplyRight(h);
}

FbxGeomAffine34 FbxGeomAffine34::Transposed() const {
    FbxGeomAffine34 t = Zero();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) At(t, r, c) = At(*this, c, r);
    }
    return t;
}

// The triple product of the columns, a signed volume: negative when the transform mirrors. The
// translation plays no part.
double FbxGeomAffine34::Determinant() const {
    return FbxGeomVec3::Dot(Column(0), FbxGeomVec3::Cross(Column(1), Column(2)));
}

// This matches the test in InvertByCofactors but not the pivot test of the elimination. The
// determinant shrinks with the cube of the scale: UniformScale(1e-5) has 1e-15 and fails here, yet
// its pivots of 1e-5 pass there.
bool FbxGeomAffine34::IsInvertible() const {
    return std::fabs(Determinant()) >= FbxGeomZeroTolerance;
}

bool FbxGeomAffine34::InvertedByElimination(FbxGeomAffine34* inverse) const {
    // [A | I] reduced to [I | A^-1], rows swapped to the largest pivot.
    double work[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            work[r][c] = At(*this, r, c);
            work[r][3 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int r = column + 1; r < 3; ++r) {
            if (std::fabs(work[r][column]) > std::fabs(work[pivot][column])) pivot = r;
        }
        // Written as a negated >= so that a NaN pivot fails too. Nothing has been stored in
        // `inverse` yet, so the caller's matrix is intact.
        if (!(std::fabs(work[pivot][column]) >= FbxGeomZeroTolerance)) return false;
        // Whole rows of six are swapped, so the right half follows along and no reordering is
        // needed at the end.
        if (pivot != column) std::swap(work[pivot], work[column]);
        const double scale = 1.0 / work[column][column];
        for (double& e : work[column]) e *= scale;
        for (int r = 0; r < 3; ++r) {
            if (r == column) continue;
            // Copied first, because the loop below zeroes this very entry while later entries
            // still need it.
            const double factor = work[r][column];
            for (int c = 0; c < 6; ++c) work[r][c] -= factor * work[column][c];
        }
    }
    FbxGeomAffine34 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) At(result, r, c) = work[r][3 + c];
    }
    // From q = A p + t follows p = A^-1 q - A^-1 t. With scale 2 and t = (4, 0, 0) the new
    // translation is (-2, 0, 0). `inverse` may be this matrix, so Translation() must be read
    // before the result is stored.
    result.SetTranslation(FbxGeomVec3::Negated(result.TransformVector(Translation())));
    *inverse = result;
    return true;
}

bool FbxGeomAffine34::InvertByElimination() { return InvertedByElimination(this); }

bool FbxGeomAffine34::InvertByCofactors() {
    const double determinant = Determinant();
    if (!(std::fabs(determinant) >= FbxGeomZeroTolerance)) return false;
    // The rows of the inverse are the cross products of the columns.
    const FbxGeomVec3 c0 = Column(0);
    const FbxGeomVec3 c1 = Column(1);
    const FbxGeomVec3 c2 = Column(2);
    // The cyclic order matters: c2 x c0, not c0 x c2, gives row 1 the right sign. Row i dotted
    // with column i is then the determinant, and with another column 0.
    const FbxGeomVec3 rows[3] = {FbxGeomVec3::Cross(c1, c2), FbxGeomVec3::Cross(c2, c0),
                                 FbxGeomVec3::Cross(c0, c1)};
    FbxGeomAffine34 result;
    const double inverse = 1.0 / determinant;
    for (int r = 0; r < 3; ++r) {
        At(result, r, 0) = rows[r].x * inverse;
        At(result, r, 1) = rows[r].y * inverse;
        At(result, r, 2) = rows[r].z * inverse;
    }
    result.SetTranslation(FbxGeomVec3::Negated(result.TransformVector(Translation())));
    *this = result;
    return true;
}

// The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 takes the
// tangent (1, -1, 0) to (2, -1, 0) and the normal (1, 1, 0) to (0.5, 1, 0), whose dot product is
// still 0. Lengths are not preserved.
bool FbxGeomAffine34::NormalMatrix(FbxGeomAffine34* normal, bool flipWhenMirroring) const {
    *normal = *this;
    FbxGeomAffine34 inverse;
    if (!InvertedByElimination(&inverse)) return false;
    *normal = inverse.Transposed();
    if (flipWhenMirroring && Determinant() < 0.0) *normal = Scaled(-1.0, *normal);
    return true;
}

bool FbxGeomAffine34::Equals(const FbxGeomAffine34& a, const FbxGeomAffine34& b) {
    for (int i = 0; i < 12; ++i) {
        // Exact comparison: 0.0 equals -0.0, but a matrix holding a NaN does not even equal
        // itself.
        if (!(a.m[i] == b.m[i])) return false;
    }
    return true;
}

bool FbxGeomAffine34::EqualsWithin(const FbxGeomAffine34& a, const FbxGeomAffine34& b,
                                   double tolerance) {
    for (int i = 0; i < 12; ++i) {
        // The bound is strict, so a tolerance of 0 rejects even identical matrices; NaN
        // differences are rejected as well.
        if (!(std::fabs(a.m[i] - b.m[i]) < tolerance)) return false;
    }
    return true;
}

FbxGeomVec3 FbxGeomAffine34::TransformVector(const FbxGeomVec3& v) const {
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

FbxGeomVec3 FbxGeomAffine34::TransformPoint(const FbxGeomVec3& p) const {
    return FbxGeomVec3::Sum(TransformVector(p), Translation());
}

FbxGeomVec4 FbxGeomAffine34::TransformVec4(const FbxGeomVec4& v) const {
    const FbxGeomVec3 linear = TransformVector({v.x, v.y, v.z});
    // w weights the translation: w = 1 acts as a point, w = 0 as a vector.
    return {linear.x + v.w * m[9], linear.y + v.w * m[10], linear.z + v.w * m[11], v.w};
}

FbxGeomAxis3 FbxGeomAffine34::TransformAxis(const FbxGeomAxis3& axis) const {
    return {TransformPoint(axis.origin),
            FbxGeomDir3::FromVec3(TransformVector(axis.direction.AsVec3()))};
}

FbxGeomLine3 FbxGeomAffine34::TransformLine(const FbxGeomLine3& line) const {
    // The direction keeps its transformed length, so origin + t direction maps to the point with
    // the same t on the new line.
    return {TransformPoint(line.origin), TransformVector(line.direction)};
}

namespace {

FbxGeomDir3 TransformNormal(const FbxGeomAffine34& matrix, const FbxGeomAffine34* normalMatrix,
                            const FbxGeomDir3& normal) {
    FbxGeomAffine34 own;
    if (normalMatrix == nullptr) {
        (void)matrix.NormalMatrix(&own);
        normalMatrix = &own;
    }
    return FbxGeomDir3::FromVec3(normalMatrix->TransformVector(normal.AsVec3()));
}

}  // namespace

FbxGeomPlane3 FbxGeomAffine34::TransformPlane(const FbxGeomPlane3& plane,
                                              const FbxGeomAffine34* normalMatrix) const {
    return {TransformPoint(plane.origin), TransformNormal(*this, normalMatrix, plane.normal)};
}

FbxGeomPlaneFrame3 FbxGeomAffine34::TransformPlaneFrame(const FbxGeomPlaneFrame3& frame,
                                                        const FbxGeomAffine34* normalMatrix) const {
    FbxGeomPlaneFrame3 result{TransformPoint(frame.origin),
                              TransformNormal(*this, normalMatrix, frame.normal),
                              TransformVector(frame.u), TransformVector(frame.v)};
    // v keeps only its part across the new normal and u, unscaled.
    const FbxGeomDir3 across = FbxGeomDir3::FromVec3(FbxGeomVec3::Cross(result.normal, result.u));
    result.v = FbxGeomVec3::ProjectOnto(result.v, across);
    return result;
}

FbxGeomBox3 FbxGeomAffine34::TransformBox(const FbxGeomBox3& box) const {
    if (box.IsEmpty()) return FbxGeomBox3::Empty();
    FbxGeomBox3 result;
    // Bits 0, 1 and 2 of `corner` pick max over min for x, y and z; corner 5 is max x, min y, max
    // z. Under rotation or shear any corner can become an extreme, so all eight are needed. The
    // result can be looser than the turned box: a box from -1 to 1 turned 45 degrees about z spans
    // about -1.414 to 1.414 in x.
    for (int corner = 0; corner < 8; ++corner) {
        const FbxGeomVec3 p{(corner & 1) ? box.maxX : box.minX, (corner & 2) ? box.maxY : box.minY,
                            (corner & 4) ? box.maxZ : box.minZ};
        const FbxGeomVec3 q = TransformPoint(p);
        // The first corner seeds the box, so no initial value of `result` leaks into the extents.
        if (corner == 0) {
            result = FbxGeomBox3::FromPoint(q);
        } else {
            FbxGeomBox3::Extend(result, q);
        }
    }
    return result;
}

}  // namespace rezida
