/*
 * Builds, combines, inverts and takes apart general 4x4 matrices whose fourth column need not be
 * (0, 0, 0, 1). Construction from translation, rotation and scaling is left to the affine class,
 * whose elements are then copied. Decompose splits a matrix by Gram-Schmidt, and the quaternion
 * and Euler variants only convert the rotation it produces. The view setters all end in
 * SetViewFromDirection and differ just in the direction they pass. Product, Transposed and Inverse
 * fill a separate result, so assigning it back to an operand is fine.
 */
#include "foundation/math/matrix44.h"

#include <cmath>
#include <utility>

namespace rezida {

FbxMatrix44 FbxMatrix44::FromElements(const double (&elements)[16]) {
    FbxMatrix44 m;
    for (int i = 0; i < 16; ++i) m.data_[i] = elements[i];
    return m;
}

FbxMatrix44 FbxMatrix44::FromTRS(const FbxVec4& translation, const FbxVec4& rotation,
                                 const FbxVec4& scaling) {
    return FbxMatrix44(FbxAffine4::FromTRS(translation, rotation, scaling));
}

FbxMatrix44 FbxMatrix44::FromTQS(const FbxVec4& translation, const FbxQuat& rotation,
                                 const FbxVec4& scaling) {
    return FbxMatrix44(FbxAffine4::FromTQS(translation, rotation, scaling));
}

void FbxMatrix44::SetTRS(const FbxVec4& translation, const FbxVec4& rotation,
                         const FbxVec4& scaling) {
    *this = FromTRS(translation, rotation, scaling);
}

void FbxMatrix44::SetTQS(const FbxVec4& translation, const FbxQuat& rotation,
                         const FbxVec4& scaling) {
    *this = FromTQS(translation, rotation, scaling);
}

void FbxMatrix44::PutColumn(int i, const FbxVec4& v) {
    for (int r = 0; r < 4; ++r) Element(r, i) = v[r];
}

FbxMatrix44& FbxMatrix44::operator+=(const FbxMatrix44& other) {
    for (int i = 0; i < 16; ++i) data_[i] += other.data_[i];
    return *this;
}

FbxMatrix44& FbxMatrix44::operator-=(const FbxMatrix44& other) {
    for (int i = 0; i < 16; ++i) data_[i] -= other.data_[i];
    return *this;
}

// The corner element is scaled too, so a non-zero factor does not change a projective transform:
// with the identity times 2, (1, 2, 3) becomes (2, 4, 6) over a divisor of 2.
FbxMatrix44& FbxMatrix44::operator*=(double s) {
    for (double& e : data_) e *= s;
    return *this;
}

FbxMatrix44 FbxMatrix44::operator-() const {
    FbxMatrix44 result;
    for (int i = 0; i < 16; ++i) result.data_[i] = -data_[i];
    return result;
}

FbxMatrix44 FbxMatrix44::Product(const FbxMatrix44& other) const {
    FbxMatrix44 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r of other runs through the columns of this matrix, which is what puts other
            // first for row vectors. With other a translation by (1, 0, 0) and this a scaling by
            // 2, row 3 becomes (2, 0, 0, 1): the offset is scaled as well.
            result.Element(r, c) =
                other.Element(r, 0) * Element(0, c) + other.Element(r, 1) * Element(1, c) +
                other.Element(r, 2) * Element(2, c) + other.Element(r, 3) * Element(3, c);
        }
    }
    return result;
}

FbxMatrix44 FbxMatrix44::Transposed() const {
    FbxMatrix44 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result.Element(r, c) = Element(c, r);
    }
    return result;
}

// Crout elimination with column pivoting: the columns of a working copy W are
// combined so that W holds a lower factor L (L(r, k) = W(r, P[k]) for r ≥ k)
// and a unit upper factor U (U(k, c) = W(k, P[c]) for c > k) with M·P = L·U.
// Each row y of the inverse then solves y·M = e_i through z = y·L, z·U = e_i·P.
FbxMatrix44 FbxMatrix44::Inverse() const {
    // Stays the identity from the constructor until the final loop, so each zero-pivot return
    // hands back the identity.
    FbxMatrix44 result;
    double w[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) w[r][c] = Element(r, c);
    }
    // p[k] is the column of w standing at position k. Swaps touch only these indices and never the
    // data in w, so later accesses must go through p.
    int p[4] = {0, 1, 2, 3};

    // Pivot of row 0: the column of its largest magnitude, ties as below.
    {
        // With four equal magnitudes both a0 > a1 and a1 < a2 fail, so column 1 is taken and p
        // becomes {1, 0, 2, 3}.
        const double a0 = std::fabs(w[0][0]), a1 = std::fabs(w[0][1]);
        const double a2 = std::fabs(w[0][2]), a3 = std::fabs(w[0][3]);
        int column;
        if (a0 > a1) {
            if (a0 > a2) {
                column = a3 < a0 ? 0 : 3;
            } else {
                column = a3 <= a2 ? 2 : 3;
            }
        } else if (a1 < a2) {
            column = a3 < a2 ? 2 : 3;
        } else {
            column = a3 <= a1 ? 1 : 3;
        }
        if (column != 0) std::swap(p[0], p[column]);
    }
    const int p0 = p[0];
    if (w[0][p0] == 0.0) return result;
    const double reciprocal0 = 1.0 / w[0][p0];
    // Dividing the pivot row gives U its unit diagonal; subtracting that multiple of the pivot
    // column leaves the lower rows ready for the next pivot.
    for (int position = 1; position < 4; ++position) {
        const int c = p[position];
        w[0][c] = w[0][c] * reciprocal0;
        for (int r = 1; r < 4; ++r) w[r][c] -= w[0][c] * w[r][p0];
    }

    // Pivot of row 1 among positions 1-3.
    {
        const double t1 = std::fabs(w[1][p[1]]), t2 = std::fabs(w[1][p[2]]);
        const double t3 = std::fabs(w[1][p[3]]);
        // Position 1 stays only when it is strictly the largest; if it ties with position 2 and
        // neither is below position 3, position 2 wins.
        if (!(t1 > t2 && t1 > t3)) {
            if (t1 <= t2 && t3 <= t2) {
                std::swap(p[1], p[2]);
            } else {
                std::swap(p[1], p[3]);
            }
        }
    }
    const int p1 = p[1];
    if (w[1][p1] == 0.0) return result;
    const double reciprocal1 = 1.0 / w[1][p1];
    for (int position = 2; position < 4; ++position) {
        const int c = p[position];
        w[1][c] = w[1][c] * reciprocal1;
        for (int r = 2; r < 4; ++r) w[r][c] -= w[1][c] * w[r][p1];
    }

    // Pivot of row 2 between positions 2 and 3.
    if (std::fabs(w[2][p[2]]) <= std::fabs(w[2][p[3]])) std::swap(p[2], p[3]);
    const int p2 = p[2];
    const int p3 = p[3];
    if (w[2][p2] == 0.0) return result;
    w[2][p3] = w[2][p3] / w[2][p2];
    w[3][p3] -= w[2][p3] * w[3][p2];

    // One column is left, so there is nothing to choose, but the back substitution still divides
    // by this element.
    if (w[3][p3] == 0.0) return result;

    for (int i = 0; i < 4; ++i) {
        double b[4] = {0.0, 0.0, 0.0, 0.0};
        b[i] = 1.0;
        // Forward substitution for z·U: the unit vector is read in pivot order, and U's unit
        // diagonal means no division is needed.
        const double z0 = b[p0];
        const double z1 = b[p1] - w[0][p1] * z0;
        const double z2 = b[p2] - w[0][p2] * z0 - w[1][p2] * z1;
        const double z3 = b[p3] - w[0][p3] * z0 - w[1][p3] * z1 - w[2][p3] * z2;
        // Back substitution runs from y3 down because each y needs the later ones. The y values
        // are numbered by the rows of this matrix, so they are stored without undoing the
        // permutation.
        const double y3 = z3 / w[3][p3];
        const double y2 = (z2 - w[3][p2] * y3) / w[2][p2];
        const double y1 = (z1 - w[2][p1] * y2 - w[3][p1] * y3) / w[1][p1];
        const double y0 = (z0 - w[1][p0] * y1 - w[2][p0] * y2 - w[3][p0] * y3) / w[0][p0];
        result.PutRow(i, FbxVec4(y0, y1, y2, y3));
    }
    return result;
}

// The w of the point is not read and counts as 1.
FbxVec4 FbxMatrix44::TransformPointProjective(const FbxVec4& p) const {
    const double* m = data_;
    const double h = p.x() * m[3] + p.y() * m[7] + p.z() * m[11] + m[15];
    const double scale = 1.0 / h;
    return FbxVec4((p.x() * m[0] + p.y() * m[4] + p.z() * m[8] + m[12]) * scale,
                   (p.x() * m[1] + p.y() * m[5] + p.z() * m[9] + m[13]) * scale,
                   (p.x() * m[2] + p.y() * m[6] + p.z() * m[10] + m[14]) * scale, 1.0);
}

void FbxMatrix44::Decompose(FbxVec4& translation, FbxAffine4& rotation, FbxVec4& shear,
                            FbxVec4& scaling, double& sign) const {
    translation = FbxVec4(data_[12], data_[13], data_[14], 1.0);

    FbxVec4 r0 = RowAt(0);
    scaling.x() = r0.Length3();
    r0.Normalize3();

    FbxVec4 r1 = RowAt(1);
    // The part of row 1 along r0 is removed before its length is taken, then stored relative to
    // that length. Rows (2, 0, 0) and (3, 4, 0) give a = 3, scaling y = 4 and shear x = 0.75.
    const double a = r0.Dot3(r1);
    r1 -= r0 * a;
    scaling.y() = r1.Length3();
    r1.Normalize3();
    shear.x() = a / scaling.y();

    FbxVec4 r2 = RowAt(2);
    // Both projections are taken from the untouched row 2; r0 and r1 are already perpendicular, so
    // removing one does not disturb the other.
    const double c = r2.Dot3(r0);
    const double d = r2.Dot3(r1);
    r2 -= r0 * c;
    r2 -= r1 * d;
    scaling.z() = r2.Length3();
    r2.Normalize3();
    shear.y() = c / scaling.z();
    shear.z() = d / scaling.z();

    rotation.PutRow(0, r0);
    rotation.PutRow(1, r1);
    rotation.PutRow(2, r2);

    const double determinant = rotation.Determinant3();
    if (determinant > 0.0) {
        sign = 1.0;
    } else if (determinant < 0.0) {
        sign = -1.0;
        // Scaling holds lengths and cannot show a mirroring, so the sign carries it. For diag(-1,
        // 1, 1) the rotation becomes diag(1, -1, -1) with sign -1.0.
        rotation = -rotation;
        rotation.Element(3, 3) = 1.0;
    }
}

void FbxMatrix44::DecomposeQuat(FbxVec4& translation, FbxQuat& rotation, FbxVec4& shear,
                                FbxVec4& scaling, double& sign) const {
    FbxAffine4 matrix;
    Decompose(translation, matrix, shear, scaling, sign);
    rotation = matrix.RotationQuat();
}

void FbxMatrix44::DecomposeEuler(FbxVec4& translation, FbxVec4& rotation, FbxVec4& shear,
                                 FbxVec4& scaling, double& sign) const {
    FbxAffine4 matrix;
    Decompose(translation, matrix, shear, scaling, sign);
    rotation = matrix.RotationEuler();
}

void FbxMatrix44::SetViewFromDirection(const FbxVec4& eye, const FbxVec4& direction,
                                       const FbxVec4& up) {
    FbxVec4 f = direction;
    f.Normalize3();
    FbxVec4 s = up.Cross3(f);
    s.Normalize3();
    // Needs no normalizing, since f and s are perpendicular unit vectors. That relies on up not
    // being parallel to the direction, where the cross product for s vanishes.
    const FbxVec4 u = f.Cross3(s);
    PutRow(0, FbxVec4(s.x(), u.x(), f.x(), 0.0));
    PutRow(1, FbxVec4(s.y(), u.y(), f.y(), 0.0));
    PutRow(2, FbxVec4(s.z(), u.z(), f.z(), 0.0));
    // Moves the eye to the origin. For eye (0, 0, 5), direction (0, 0, -1) and up (0, 1, 0), the
    // world origin maps to (0, 0, 5), five units along the direction.
    PutRow(3, FbxVec4(-s.Dot3(eye), -u.Dot3(eye), -f.Dot3(eye), 1.0));
}

void FbxMatrix44::SetViewFromReverseDirection(const FbxVec4& eye, const FbxVec4& direction,
                                              const FbxVec4& up) {
    SetViewFromDirection(eye, -direction, up);
}

void FbxMatrix44::SetViewTowards(const FbxVec4& eye, const FbxVec4& target, const FbxVec4& up) {
    SetViewFromDirection(eye, target - eye, up);
}

void FbxMatrix44::SetViewAwayFrom(const FbxVec4& eye, const FbxVec4& target, const FbxVec4& up) {
    // The target therefore lands on the negative third axis, at minus its distance from the eye.
    SetViewFromDirection(eye, eye - target, up);
}

}  // namespace rezida
