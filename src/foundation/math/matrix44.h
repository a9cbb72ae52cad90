// The general 4x4 double matrix: same storage and conventions as FbxAffine4,
// but products, inverse and transpose use all 16 elements, so it also holds
// projective matrices (camera projections, pose and cluster matrices).
#pragma once

#include "foundation/math/affine_matrix.h"

namespace rezida {

class FbxMatrix44 : public FbxMatrixRows {
public:
    FbxMatrix44() { SetIdentity(); }
    // Copies the 16 doubles of an affine matrix unchanged.
    explicit FbxMatrix44(const FbxMatrixRows& other) { CopyElements(other); }

    // Elements row by row: m0, m1, ..., m15.
    static FbxMatrix44 FromElements(const double (&elements)[16]);
    static FbxMatrix44 FromTRS(const FbxVec4& translation, const FbxVec4& rotation,
                               const FbxVec4& scaling);
    static FbxMatrix44 FromTQS(const FbxVec4& translation, const FbxQuat& rotation,
                               const FbxVec4& scaling);
    void SetTRS(const FbxVec4& translation, const FbxVec4& rotation, const FbxVec4& scaling);
    void SetTQS(const FbxVec4& translation, const FbxQuat& rotation, const FbxVec4& scaling);
    void ResetToIdentity() { SetIdentity(); }

    void SetElement(int r, int c, double value) { Element(r, c) = value; }
    void PutColumn(int i, const FbxVec4& v);

    FbxMatrix44& operator+=(const FbxMatrix44& other);
    FbxMatrix44& operator-=(const FbxMatrix44& other);
    FbxMatrix44 operator+(const FbxMatrix44& other) const { return FbxMatrix44(*this) += other; }
    FbxMatrix44 operator-(const FbxMatrix44& other) const { return FbxMatrix44(*this) -= other; }
    FbxMatrix44& operator*=(double s);
    FbxMatrix44 operator*(double s) const { return FbxMatrix44(*this) *= s; }
    FbxMatrix44 operator-() const;

    // this·other over all 16 elements: other applies first.
    FbxMatrix44 Product(const FbxMatrix44& other) const;
    void MultiplyInPlace(const FbxMatrix44& other) { *this = Product(other); }
    FbxMatrix44 Transposed() const;
    // Determinant of the upper-left 3x3 part only.
    double Determinant3() const { return FbxAffine4(*this).Determinant3(); }
    // The full inverse; the identity when a pivot is exactly zero.
    FbxMatrix44 Inverse() const;
    // (x, y, z, 1)·M divided by its fourth component; a zero divisor is not guarded.
    FbxVec4 TransformPointProjective(const FbxVec4& p) const;

    // Gram-Schmidt over rows 0-2: rows 0-2 of `rotation` become the orthonormal
    // rows (row 3 is left as the caller set it); shear and scaling get x, y, z
    // only. A mirroring matrix gives sign -1.0 and a negated rotation (element
    // 15 set back to 1.0); a singular one leaves sign as it was.
    void Decompose(FbxVec4& translation, FbxAffine4& rotation, FbxVec4& shear, FbxVec4& scaling,
                   double& sign) const;
    void DecomposeQuat(FbxVec4& translation, FbxQuat& rotation, FbxVec4& shear, FbxVec4& scaling,
                       double& sign) const;
    void DecomposeEuler(FbxVec4& translation, FbxVec4& rotation, FbxVec4& shear, FbxVec4& scaling,
                        double& sign) const;

    // View matrices: a point p maps to ((p − eye)·S, (p − eye)·U, (p − eye)·F)
    // with F the normalized direction, S = up × F normalized, U = F × S.
    void SetViewFromDirection(const FbxVec4& eye, const FbxVec4& direction, const FbxVec4& up);
    void SetViewFromReverseDirection(const FbxVec4& eye, const FbxVec4& direction,
                                     const FbxVec4& up);
    void SetViewTowards(const FbxVec4& eye, const FbxVec4& target, const FbxVec4& up);
    // Looks along eye − target: the form the camera code uses.
    void SetViewAwayFrom(const FbxVec4& eye, const FbxVec4& target, const FbxVec4& up);
};

}  // namespace rezida
