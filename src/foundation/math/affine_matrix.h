// The 4x4 double matrices. Element (r, c) is at index 4·r + c; rows 0-2 are
// the images of the x, y and z axes and row 3 the translation. Points are
// row vectors multiplied on the left (p' = p·M), so in this·other the other
// matrix applies first. Angles are degrees at every interface.
#pragma once

#include "foundation/math/quaternion.h"
#include "foundation/math/vector.h"

namespace rezida {

// Axis order of the Euler rotation orders 0 "Euler XYZ" to 5 "Euler ZYX":
// the axis turned first (i), second (j) and third (k), with 0 = x, 1 = y,
// 2 = z. Order 6 "Spheric XYZ" goes through quaternions; it, and any other
// order outside 0-5, reads as order 0 here.
struct FbxEulerAxes {
    int i;
    int j;
    int k;
};

class FbxEulerAxisTable {
public:
    static FbxEulerAxes Axes(int order);
    // Bit 0 a repeated axis (never), bit 1 odd parity, bits 2-3 the first axis.
    static int Flags(int order);
    static bool OddParity(int order) { return (Flags(order) & 2) != 0; }
    static bool RepeatsAxis(int order) { return (Flags(order) & 1) != 0; }
};

// Storage shared by FbxAffine4 and FbxMatrix44: sixteen doubles, row-major.
// Indices are not range-checked.
class FbxMatrixRows {
public:
    double Element(int r, int c) const { return data_[4 * r + c]; }
    double& Element(int r, int c) { return data_[4 * r + c]; }
    FbxVec4 RowAt(int i) const;
    void PutRow(int i, const FbxVec4& v);
    // Elements i, 4+i, 8+i, 12+i.
    FbxVec4 ColumnAt(int i) const;

    double* Data() { return data_; }
    const double* Data() const { return data_; }

    // Tolerance 0.0 compares the 128 bytes; otherwise 0 when no element
    // differs by more than the tolerance (so not-a-number never differs), else 1.
    int Compare(const FbxMatrixRows& other, double tolerance) const;
    bool DiffersFrom(const FbxMatrixRows& other) const { return Compare(other, 1e-6) != 0; }
    bool operator==(const FbxMatrixRows& other) const { return Compare(other, 1e-6) == 0; }

protected:
    // Zero matrix; the public classes start from the identity.
    constexpr FbxMatrixRows() = default;
    void CopyElements(const FbxMatrixRows& other);
    void SetIdentity();

    double data_[16] = {};
};

// A transform made of translation, rotation and scaling. Products, inverse
// and scalar operations read only the 3x3 part and the translation: the
// fourth column is taken to be (0, 0, 0, 1).
class FbxAffine4 : public FbxMatrixRows {
public:
    FbxAffine4() { SetIdentity(); }
    // Copies the 16 doubles of a general matrix unchanged.
    explicit FbxAffine4(const FbxMatrixRows& other) { CopyElements(other); }

    // The same matrix as Compose(translation, rotation, scaling).
    static FbxAffine4 FromTRS(const FbxVec4& translation, const FbxVec4& rotation,
                              const FbxVec4& scaling);
    static FbxAffine4 FromTQS(const FbxVec4& translation, const FbxQuat& rotation,
                              const FbxVec4& scaling);

    void ResetToIdentity() { SetIdentity(); }
    bool IsIdentity(double tolerance) const { return Compare(FbxAffine4(), tolerance) == 0; }

    // (m12, m13, m14, 0.0).
    FbxVec4 Translation() const;
    // Writes m12, m13, m14 only.
    void SetTranslationOnly(const FbxVec4& v);
    // x·row0 + y·row1 + z·row2 + row3; w of the point is kept.
    FbxVec4 TransformPoint(const FbxVec4& p) const;

    // this·other: other applies first, then this. The result's fourth column
    // is (0, 0, 0, 1).
    FbxAffine4 Product(const FbxAffine4& other) const;
    // this = Product(other), keeping this matrix's fourth column.
    void MultiplyInPlace(const FbxAffine4& other);

    // The in-place forms scale the 3x3 part and keep the translation; the
    // by-value forms drop the translation.
    FbxAffine4& operator*=(double s);
    FbxAffine4& operator/=(double s) { return *this *= 1.0 / s; }
    FbxAffine4 operator*(double s) const;
    FbxAffine4 operator/(double s) const { return *this * (1.0 / s); }
    // All 16 elements negated.
    FbxAffine4 operator-() const;

    FbxAffine4 Transposed() const;
    // The identity when the 3x3 determinant is within 2^-52 of zero or not a number.
    FbxAffine4 Inverted() const;
    // Determinant of the upper-left 3x3 part.
    double Determinant3() const;
    bool IsRightHanded() const;
    // Row i (x, y, z) times component i of v, for i = 0, 1, 2.
    void ScaleRows(const FbxVec4& v);

    // Euler angles of order 0 (x applied first, then y, then z). These write
    // or read the nine rotation elements only.
    void SetEulerDegrees(const FbxVec4& angles);
    FbxVec4 EulerOfRotationPart() const;
    // Resets to the identity, then the rotation of the order, with a0 about
    // the order's first axis, a1 about its second, a2 about its third.
    void SetEulerForOrder(double a0, double a1, double a2, int order);
    // The angles about the order's first, second and third axes.
    FbxVec4 EulerForOrder(int order) const;
    void SetRotationQuat(const FbxQuat& q);
    // Rows 0-2 taken as a pure rotation (no scaling removed).
    FbxQuat RotationPartQuat() const;
    FbxQuat MultiplyRotationQuat(const FbxQuat& q) const { return RotationPartQuat().Multiply(q); }

    // Row lengths, all three negated for a left-handed basis; w = 0.0.
    FbxVec4 Scaling() const;
    // Order-0 Euler angles of the rows divided by their signed scaling.
    FbxVec4 RotationEuler() const;
    FbxQuat RotationQuat() const;

    // Scaling applies first, then the rotation, then the translation.
    void Compose(const FbxVec4& translation, const FbxVec4& rotation, const FbxVec4& scaling);
    void ComposeQuat(const FbxVec4& translation, const FbxQuat& rotation, const FbxVec4& scaling);
    // Each replaces one part of the decomposition and keeps the other two.
    void PlaceTranslation(const FbxVec4& translation);
    void PlaceRotation(const FbxVec4& rotation);
    void PlaceScaling(const FbxVec4& scaling);
    void PlaceRotationQuat(const FbxQuat& rotation);

    // this = this·R, R the order-0 rotation of the angles.
    void RotateByEuler(const FbxVec4& angles);
    FbxVec4 ComposedEuler(const FbxVec4& angles) const;
    FbxVec4 ComposedScaling(const FbxVec4& scaling) const;
    // Rotation only: no translation and no scaling in the result.
    FbxAffine4 SlerpRotation(const FbxAffine4& other, double t) const;
};

}  // namespace rezida
