// The geometric kernel's affine transform: a 3x3 linear part stored as three
// columns (the images of the x, y and z axes) and a translation.
#pragma once

#include "conversion/kernel/geom_box.h"
#include "conversion/kernel/geom_line.h"
#include "conversion/kernel/geom_vector.h"

namespace rezida {

// A point p maps to x column0 + y column1 + z column2 + translation; a
// vector the same without the translation. Angles are in radians and
// rotations right-handed. "A then B" products apply B first; every builder
// that changes a matrix composes on the right, so its transform applies to a
// point before the matrix's own.
class FbxGeomAffine34 {
public:
    // m0..m2 column 0, m3..m5 column 1, m6..m8 column 2, m9..m11 translation.
    double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    static FbxGeomAffine34 Identity() { return FbxGeomAffine34{}; }
    static FbxGeomAffine34 Zero();
    // s on the diagonal, zeros elsewhere (translation included).
    static FbxGeomAffine34 UniformScale(double s);
    // From a row-major 4x4 matrix whose last row holds the translation: the
    // first three entries of its rows are the columns and the translation.
    static FbxGeomAffine34 FromRows4x4(const double (&elements)[16]);
    static FbxGeomAffine34 FromFloats(const float (&elements)[12]);
    static FbxGeomAffine34 FromColumns(const FbxGeomVec3& column0, const FbxGeomVec3& column1,
                                       const FbxGeomVec3& column2,
                                       const FbxGeomVec3& translation);
    static FbxGeomAffine34 FromTranslation(const FbxGeomVec3& translation);
    // Maps p to (a . p) b: column i is a_i b.
    static FbxGeomAffine34 OuterProduct(const FbxGeomVec3& a, const FbxGeomVec3& b);
    // Maps p to p x v.
    static FbxGeomAffine34 CrossProductMatrix(const FbxGeomVec3& v);

    FbxGeomVec3 Column(int i) const { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }
    FbxGeomVec3 Translation() const { return Column(3); }
    void SetColumn(int i, const FbxGeomVec3& v);
    void SetTranslation(const FbxGeomVec3& t) { SetColumn(3, t); }

    // a product b: b applies first.
    static FbxGeomAffine34 Product(const FbxGeomAffine34& a, const FbxGeomAffine34& b);
    void MultiplyRight(const FbxGeomAffine34& other) { *this = Product(*this, other); }
    void MultiplyLeft(const FbxGeomAffine34& other) { *this = Product(other, *this); }
    // Element by element over all twelve values.
    static FbxGeomAffine34 Sum(const FbxGeomAffine34& a, const FbxGeomAffine34& b);
    static FbxGeomAffine34 Difference(const FbxGeomAffine34& a, const FbxGeomAffine34& b);
    static FbxGeomAffine34 Scaled(double s, const FbxGeomAffine34& a);
    void Add(const FbxGeomAffine34& other) { *this = Sum(*this, other); }
    void Subtract(const FbxGeomAffine34& other) { *this = Difference(*this, other); }
    void Scale(double s) { *this = Scaled(s, *this); }

    // Builders composing on the right.
    void TranslateBefore(double a, double b, double c);
    void ScaleBefore(double a, double b, double c);
    void ScaleLinear(double s);
    void RotateBeforeX(double angle);
    void RotateBeforeY(double angle);
    void RotateBeforeZ(double angle);
    // About a unit axis k: R = cos I + (1 - cos) outer(k, k) + sin (p -> k x p).
    void RotateBefore(const FbxGeomVec3& k, double angle);
    // About the line through `origin` with unit direction k.
    void RotateAboutLine(const FbxGeomVec3& origin, const FbxGeomVec3& k, double angle);
    // The rotation taking direction a to direction b.
    void RotateBeforeTaking(const FbxGeomDir3& a, const FbxGeomDir3& b);
    // The reflection in the plane through `origin` with unit normal n.
    void ReflectBefore(const FbxGeomVec3& origin, const FbxGeomVec3& n);

    // The linear part transposed, the translation 0.
    FbxGeomAffine34 Transposed() const;
    double Determinant() const;
    bool IsInvertible() const;
    // Gauss-Jordan elimination with partial pivoting; a pivot below 1e-12
    // makes it return false and leave the matrix as it was.
    [[nodiscard]] bool InvertByElimination();
    [[nodiscard]] bool InvertedByElimination(FbxGeomAffine34* inverse) const;
    // The adjugate over the determinant; false and unchanged when the
    // determinant is below 1e-12.
    [[nodiscard]] bool InvertByCofactors();
    // The transform of normals: the inverse's linear part transposed, no
    // translation. False (and `normal` a copy of this matrix) when singular;
    // `flipWhenMirroring` negates the result of a matrix with a negative
    // determinant.
    [[nodiscard]] bool NormalMatrix(FbxGeomAffine34* normal, bool flipWhenMirroring = false) const;

    static bool Equals(const FbxGeomAffine34& a, const FbxGeomAffine34& b);
    static bool EqualsWithin(const FbxGeomAffine34& a, const FbxGeomAffine34& b,
                             double tolerance);

    FbxGeomVec3 TransformPoint(const FbxGeomVec3& p) const;
    FbxGeomVec3 TransformVector(const FbxGeomVec3& v) const;
    // (x, y, z, w) to x column0 + y column1 + z column2 + w translation, w kept.
    FbxGeomVec4 TransformVec4(const FbxGeomVec4& v) const;
    FbxGeomAxis3 TransformAxis(const FbxGeomAxis3& axis) const;
    FbxGeomLine3 TransformLine(const FbxGeomLine3& line) const;
    // Normals go through `normalMatrix` (this matrix's own when null).
    FbxGeomPlane3 TransformPlane(const FbxGeomPlane3& plane,
                                 const FbxGeomAffine34* normalMatrix = nullptr) const;
    FbxGeomPlaneFrame3 TransformPlaneFrame(const FbxGeomPlaneFrame3& frame,
                                           const FbxGeomAffine34* normalMatrix = nullptr) const;
    // The box of the eight transformed corners; empty stays empty.
    FbxGeomBox3 TransformBox(const FbxGeomBox3& box) const;
};

}  // namespace rezida
