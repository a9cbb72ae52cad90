/*
 * Builds, combines and takes apart 4x4 transforms of doubles stored row by row, with the
 * translation in row 3 and points multiplied as row vectors from the left. Angles and quaternions
 * are turned into the upper 3x3 part, whose rows are then scaled; reading back goes the other way,
 * taking the scaling from the row lengths and dividing it out before the angles are read. The
 * setters that place one component read the others from the matrix and rebuild it through Compose.
 * Angles are in degrees at the interface and in radians inside.
 */
#include "foundation/math/affine_matrix.h"

#include <cmath>
#include <cstring>

namespace rezida {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// Below this the first two elements of row i no longer fix the third angle.
constexpr double kGimbalThresholdOrdered = 3.552713678800501e-15;  // 2^-48
// A cosine this small means a y angle within about 0.00011 degrees of 90 or -90. The threshold is
// far wider than the one for ordered angles, so close to 90 degrees the two readers can split the
// same turn differently.
constexpr double kGimbalThresholdXyz = 1.9073486328125e-6;         // 2^-19
// An absolute limit, not one relative to the size of the elements: a uniform scaling of 1e-6 has
// the determinant 1e-18 and already counts as singular.
constexpr double kSingularDeterminant = 2.220446049250313e-16;     // 2^-52

struct EulerOrderEntry {
    FbxEulerAxes axes;
    int flags;
};

// Indexed by the order number; the axes are listed in the order in which their turns are applied.
// The bit of value 2 is set in the flags 2, 6 and 10, which are exactly the rows whose axes are an
// odd permutation of 0, 1, 2.
constexpr EulerOrderEntry kEulerOrders[6] = {
    {{0, 1, 2}, 0}, {{0, 2, 1}, 2}, {{1, 2, 0}, 4}, {{1, 0, 2}, 6}, {{2, 0, 1}, 8}, {{2, 1, 0}, 10},
};

// An order outside 0 to 5 falls back to row 0, the x, y, z order.
const EulerOrderEntry& EulerOrder(int order) {
    return kEulerOrders[order >= 0 && order < 6 ? order : 0];
}

// Sine and cosine of an angle in radians. Most angles a scene holds are
// zero: those are answered without the library calls, with the very values
// the calls give (the sine keeps the sign of the zero).
struct SineCosine {
    double s;
    double c;
};

SineCosine SinCos(double radians) {
    if (radians == 0.0) return {radians, 1.0};
    return {std::sin(radians), std::cos(radians)};
}

}  // namespace

// ---- FbxEulerAxisTable ----

FbxEulerAxes FbxEulerAxisTable::Axes(int order) { return EulerOrder(order).axes; }

int FbxEulerAxisTable::Flags(int order) { return EulerOrder(order).flags; }

// ---- FbxMatrixRows ----

FbxVec4 FbxMatrixRows::RowAt(int i) const {
    const double* row = data_ + 4 * i;
    return FbxVec4(row[0], row[1], row[2], row[3]);
}

void FbxMatrixRows::PutRow(int i, const FbxVec4& v) {
    double* row = data_ + 4 * i;
    for (int c = 0; c < 4; ++c) row[c] = v[c];
}

FbxVec4 FbxMatrixRows::ColumnAt(int i) const {
    return FbxVec4(data_[i], data_[4 + i], data_[8 + i], data_[12 + i]);
}

int FbxMatrixRows::Compare(const FbxMatrixRows& other, double tolerance) const {
    if (tolerance == 0.0) return std::memcmp(data_, other.data_, sizeof data_) != 0 ? 1 : 0;
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(data_[i] - other.data_[i]) > tolerance) return 1;
    }
    return 0;
}

void FbxMatrixRows::CopyElements(const FbxMatrixRows& other) {
    std::memcpy(data_, other.data_, sizeof data_);
}

void FbxMatrixRows::SetIdentity() {
    // The diagonal of a 4x4 block lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) data_[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// ---- FbxAffine4: construction, access and arithmetic ----

FbxAffine4 FbxAffine4::FromTRS(const FbxVec4& translation, const FbxVec4& rotation,
                               const FbxVec4& scaling) {
    FbxAffine4 m;
    // The rotation has to come before the scaling: it overwrites the 3x3 part, while ScaleRows
    // multiplies what is already there. The translation lies outside that part and could be set at
    // any point.
    m.SetEulerDegrees(rotation);
    m.ScaleRows(scaling);
    m.SetTranslationOnly(translation);
    return m;
}

FbxAffine4 FbxAffine4::FromTQS(const FbxVec4& translation, const FbxQuat& rotation,
                               const FbxVec4& scaling) {
    FbxAffine4 m;
    m.SetTranslationOnly(translation);
    m.SetRotationQuat(rotation);
    m.ScaleRows(scaling);
    return m;
}

FbxVec4 FbxAffine4::Translation() const { return FbxVec4(data_[12], data_[13], data_[14], 0.0); }

void FbxAffine4::SetTranslationOnly(const FbxVec4& v) {
    data_[12] = v.x();
    data_[13] = v.y();
    data_[14] = v.z();
}

// Multiplies the point as a row vector and adds row 3. Column 3 is not read and w passes through
// unchanged, so there is no perspective division and the translation is added whatever w is.
FbxVec4 FbxAffine4::TransformPoint(const FbxVec4& p) const {
    const double* m = data_;
    return FbxVec4(p.x() * m[0] + p.y() * m[4] + p.z() * m[8] + m[12],
                   p.x() * m[1] + p.y() * m[5] + p.z() * m[9] + m[13],
                   p.x() * m[2] + p.y() * m[6] + p.z() * m[10] + m[14], p.w());
}

// Multiplies other by this matrix in row-vector order, so the result applies other first and this
// matrix second. Both are taken as affine: column 3 of neither is read, and row 3 is other's
// translation carried through this matrix plus this matrix's own translation.
FbxAffine4 FbxAffine4::Product(const FbxAffine4& other) const {
    const FbxAffine4& a = *this;
    const FbxAffine4& b = other;
    FbxAffine4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.Element(r, c) = b.Element(r, 0) * a.Element(0, c) +
                                   b.Element(r, 1) * a.Element(1, c) +
                                   b.Element(r, 2) * a.Element(2, c);
        }
    }
    for (int c = 0; c < 3; ++c) {
        result.Element(3, c) = b.Element(3, 0) * a.Element(0, c) +
                               b.Element(3, 1) * a.Element(1, c) +
                               b.Element(3, 2) * a.Element(2, c) + a.Element(3, c);
    }
    return result;
}

void FbxAffine4::MultiplyInPlace(const FbxAffine4& other) {
    // The whole product is made before anything is written, since each of its rows needs the old
    // rows of this matrix.
    const FbxAffine4 product = Product(other);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) Element(r, c) = product.Element(r, c);
    }
}

FbxAffine4& FbxAffine4::operator*=(double s) {
    // Only the 3x3 part is scaled; the translation keeps its length.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) Element(r, c) *= s;
    }
    return *this;
}

FbxAffine4 FbxAffine4::operator*(double s) const {
    FbxAffine4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) result.Element(r, c) = s * Element(r, c);
    }
    return result;
}

FbxAffine4 FbxAffine4::operator-() const {
    FbxAffine4 result;
    for (int i = 0; i < 16; ++i) result.data_[i] = -data_[i];
    return result;
}

FbxAffine4 FbxAffine4::Transposed() const {
    FbxAffine4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result.Element(r, c) = Element(c, r);
    }
    return result;
}

// Expands along the first column of the 3x3 part, the elements 0, 4 and 8.
double FbxAffine4::Determinant3() const {
    const double* m = data_;
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
           m[8] * (m[1] * m[6] - m[2] * m[5]);
}

FbxAffine4 FbxAffine4::Inverted() const {
    const double d = Determinant3();
    FbxAffine4 result;
    // A NaN fails both range comparisons and would slip through to the divisions, so it is tested
    // by itself. A singular matrix gives back a default-constructed one, with no other sign of the
    // failure.
    if (std::isnan(d) || (d >= -kSingularDeterminant && d <= kSingularDeterminant)) return result;

    // Element (r, c) of the inverse is the cofactor of element (c, r) over d.
    const double* m = data_;
    double* inv = result.data_;
    inv[0] = (m[5] * m[10] - m[6] * m[9]) / d;
    inv[1] = -(m[1] * m[10] - m[2] * m[9]) / d;
    inv[2] = (m[1] * m[6] - m[2] * m[5]) / d;
    inv[4] = -(m[4] * m[10] - m[6] * m[8]) / d;
    inv[5] = (m[0] * m[10] - m[2] * m[8]) / d;
    inv[6] = -(m[0] * m[6] - m[2] * m[4]) / d;
    inv[8] = (m[4] * m[9] - m[5] * m[8]) / d;
    inv[9] = -(m[0] * m[9] - m[1] * m[8]) / d;
    inv[10] = (m[0] * m[5] - m[1] * m[4]) / d;

    // Undoing q = p * M + t gives p = q * inv - t * inv, so the new translation is the negated old
    // one turned by the inverse 3x3 part, which must be complete by now.
    const double tx = -m[12], ty = -m[13], tz = -m[14];
    for (int c = 0; c < 3; ++c) {
        inv[12 + c] = tx * inv[c] + ty * inv[4 + c] + tz * inv[8 + c];
    }
    return result;
}

// The triple product of the rows is the determinant of the 3x3 part. Zero counts as right-handed,
// so Scaling does not turn the signs of a flattened matrix.
bool FbxAffine4::IsRightHanded() const { return RowAt(0).Cross3(RowAt(1)).Dot3(RowAt(2)) >= 0.0; }

void FbxAffine4::ScaleRows(const FbxVec4& v) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) Element(r, c) *= v[r];
    }
}

// ---- FbxAffine4: rotation, Euler angles and quaternions ----

void FbxAffine4::SetEulerDegrees(const FbxVec4& angles) {
    const double ax = angles.x() * kDegreesToRadians;
    const double ay = angles.y() * kDegreesToRadians;
    const double az = angles.z() * kDegreesToRadians;
    const auto [sx, cx] = SinCos(ax);
    const auto [sy, cy] = SinCos(ay);
    const auto [sz, cz] = SinCos(az);
    double* m = data_;
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sy * sx * cz - sz * cx;
    m[5] = sy * sx * sz + cz * cx;
    m[6] = cy * sx;
    m[8] = sy * cx * cz + sz * sx;
    m[9] = sy * cx * sz - cz * sx;
    m[10] = cy * cx;
}

// Expects rows of unit length: x is read from elements of two different rows, and unequal scalings
// would distort it. The value c is the size of the cosine of y, never negative, so y comes out
// between -90 and 90.
FbxVec4 FbxAffine4::EulerOfRotationPart() const {
    const double* m = data_;
    const double c = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    double x, y, z;
    if (c > kGimbalThresholdXyz) {
        x = std::atan2(m[6], m[10]);
        y = std::atan2(-m[2], c);
        z = std::atan2(m[1], m[0]);
    } else {
        // Gimbal lock: the whole turn about x and z is reported on x.
        x = std::atan2(-m[9], m[5]);
        y = std::atan2(-m[2], c);
        z = 0.0;
    }
    return FbxVec4(x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees, 0.0);
}

// The angles belong to the axes in the order's sequence, not to x, y and z: a0 turns about the
// first axis of the order. Unlike SetEulerDegrees this resets the whole matrix, so a translation
// is lost.
void FbxAffine4::SetEulerForOrder(double a0, double a1, double a2, int order) {
    const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order);
    // An odd permutation of the axes turns the frame left-handed; turning the
    // other way about each axis makes up for it.
    if (FbxEulerAxisTable::OddParity(order)) {
        a0 = -a0;
        a1 = -a1;
        a2 = -a2;
    }
    // In order 1 (x, z, y) an a0 of 90 has become -90 here, so s0 is -1 and Element(1, 2) is 1.
    // Row 1 is then (0, 0, 1), just as SetEulerDegrees gives for 90 about x.
    const double r0 = a0 * kDegreesToRadians;
    const double r1 = a1 * kDegreesToRadians;
    const double r2 = a2 * kDegreesToRadians;
    const auto [s0, c0] = SinCos(r0);
    const auto [s1, c1] = SinCos(r1);
    const auto [s2, c2] = SinCos(r2);
    const int i = axes.i, j = axes.j, k = axes.k;

    SetIdentity();
    Element(i, i) = c1 * c2;
    Element(j, i) = c2 * s0 * s1 - s2 * c0;
    Element(k, i) = c2 * c0 * s1 + s2 * s0;
    Element(i, j) = s2 * c1;
    Element(j, j) = s2 * s0 * s1 + c2 * c0;
    Element(k, j) = s2 * c0 * s1 - c2 * s0;
    Element(i, k) = -s1;
    Element(j, k) = c1 * s0;
    Element(k, k) = c1 * c0;
}

// Reads back what SetEulerForOrder writes, with the angles in the order's sequence and the last
// one 0 in gimbal lock. The rows must be free of unequal scaling, which is not divided out here.
FbxVec4 FbxAffine4::EulerForOrder(int order) const {
    const FbxEulerAxes axes = FbxEulerAxisTable::Axes(order);
    const int i = axes.i, j = axes.j, k = axes.k;
    const double h = std::sqrt(Element(i, i) * Element(i, i) + Element(i, j) * Element(i, j));
    double a0, a1, a2;
    if (h > kGimbalThresholdOrdered) {
        a0 = std::atan2(Element(j, k), Element(k, k));
        a1 = std::atan2(-Element(i, k), h);
        a2 = std::atan2(Element(i, j), Element(i, i));
    } else {
        a0 = std::atan2(-Element(k, j), Element(j, j));
        a1 = std::atan2(-Element(i, k), h);
        a2 = 0.0;
    }
    FbxVec4 angles(a0 * kRadiansToDegrees, a1 * kRadiansToDegrees, a2 * kRadiansToDegrees, 0.0);
    // Undoes the sign change SetEulerForOrder makes for the odd orders; the two must stay in step.
    if (FbxEulerAxisTable::OddParity(order)) angles = -angles;
    return angles;
}

void FbxAffine4::SetRotationQuat(const FbxQuat& q) {
    const double x = q.x(), y = q.y(), z = q.z(), w = q.w();
    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes a quaternion of any length give a pure rotation: (0, 0,
    // 1, 1) has n = 2 and s = 1, a turn of 90 degrees about z. A zero quaternion gives s = 0 and
    // so an identity 3x3 part.
    const double s = n != 0.0 ? 2.0 / n : 0.0;
    double* m = data_;
    m[0] = 1.0 - s * (y * y + z * z);
    m[1] = s * (x * y + z * w);
    m[2] = s * (x * z - y * w);
    m[4] = s * (x * y - z * w);
    m[5] = 1.0 - s * (x * x + z * z);
    m[6] = s * (y * z + x * w);
    m[8] = s * (x * z + y * w);
    m[9] = s * (y * z - x * w);
    m[10] = 1.0 - s * (x * x + y * y);
}

// Expects a 3x3 part without scaling or mirroring; RotationQuat prepares one. For a unit
// quaternion the trace is 4w² - 1, so a positive trace means that w is large enough to divide by.
FbxQuat FbxAffine4::RotationPartQuat() const {
    const double* m = data_;
    FbxQuat q;
    const double trace = m[0] + m[5] + m[10];
    if (trace > 0.0) {
        const double r = std::sqrt(trace + 1.0);
        const double f = 0.5 / r;
        q.Set((m[6] - m[9]) * f, (m[8] - m[2]) * f, (m[1] - m[4]) * f, 0.5 * r);
        return q;
    }
    // The largest diagonal element keeps the square root well away from zero.
    int a = m[5] > m[0] ? 1 : 0;
    if (m[10] > Element(a, a)) a = 2;
    // b and c follow a in cyclic order, which keeps the sign of w right. A half turn about z has
    // the diagonal -1, -1, 1: a is 2, b is 0, c is 1, r is 2, and the result is z = 1 with w = 0.
    const int b = (a + 1) % 3;
    const int c = (b + 1) % 3;
    const double r = std::sqrt(Element(a, a) - Element(b, b) - Element(c, c) + 1.0);
    const double f = 0.5 / r;
    q.SetComponent(a, 0.5 * r);
    q.w() = (Element(b, c) - Element(c, b)) * f;
    q.SetComponent(b, (Element(a, b) + Element(b, a)) * f);
    q.SetComponent(c, (Element(a, c) + Element(c, a)) * f);
    return q;
}

FbxVec4 FbxAffine4::Scaling() const {
    FbxVec4 scaling(RowAt(0).Length3(), RowAt(1).Length3(), RowAt(2).Length3(), 0.0);
    // The lengths cannot tell which axis was mirrored, so all three signs are turned. A scaling of
    // (-2, 3, 4) is read as (-2, -3, -4), and RotationEuler then reports the half turn about x
    // that makes up the difference.
    if (!IsRightHanded()) {
        scaling.x() = -scaling.x();
        scaling.y() = -scaling.y();
        scaling.z() = -scaling.z();
    }
    return scaling;
}

FbxVec4 FbxAffine4::RotationEuler() const {
    const FbxVec4 scaling = Scaling();
    // Works on a copy, so that dividing the scaling out leaves this matrix as it is. Negative
    // scalings also take out the mirroring, leaving a right-handed frame for the angles.
    FbxAffine4 rotation(*this);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) rotation.Element(r, c) /= scaling[r];
    }
    return rotation.EulerOfRotationPart();
}

// Goes through the angles so that RotationPartQuat gets a freshly built rotation, without the
// scaling or shear this matrix may hold.
FbxQuat FbxAffine4::RotationQuat() const {
    FbxAffine4 rotation;
    rotation.SetEulerDegrees(RotationEuler());
    return rotation.RotationPartQuat();
}

// Rewrites all sixteen elements, so nothing of the old matrix remains and column 3 is that of an
// affine matrix again.
void FbxAffine4::Compose(const FbxVec4& translation, const FbxVec4& rotation,
                         const FbxVec4& scaling) {
    FbxAffine4 turn;
    turn.SetEulerDegrees(rotation);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) Element(r, c) = scaling[r] * turn.Element(r, c);
        Element(r, 3) = 0.0;
    }
    PutRow(3, FbxVec4(translation.x(), translation.y(), translation.z(), 1.0));
}

void FbxAffine4::ComposeQuat(const FbxVec4& translation, const FbxQuat& rotation,
                             const FbxVec4& scaling) {
    SetRotationQuat(rotation);
    ScaleRows(scaling);
    PlaceTranslation(translation);
}

// The angles and the scaling are complete values before Compose overwrites the matrix they are
// read from. As only angles and row lengths are carried over, shear in the old matrix is not kept;
// this holds for PlaceRotation and PlaceScaling too.
void FbxAffine4::PlaceTranslation(const FbxVec4& translation) {
    Compose(translation, RotationEuler(), Scaling());
}

void FbxAffine4::PlaceRotation(const FbxVec4& rotation) {
    Compose(Translation(), rotation, Scaling());
}

void FbxAffine4::PlaceScaling(const FbxVec4& scaling) {
    Compose(Translation(), RotationEuler(), scaling);
}

void FbxAffine4::PlaceRotationQuat(const FbxQuat& rotation) {
    const FbxVec4 translation = Translation();
    // Has to be read before SetRotationQuat, which overwrites the rows whose lengths it comes
    // from.
    const FbxVec4 scaling = Scaling();
    SetRotationQuat(rotation);
    ScaleRows(scaling);
    PlaceTranslation(translation);
}

void FbxAffine4::RotateByEuler(const FbxVec4& angles) {
    FbxAffine4 rotation;
    rotation.SetEulerDegrees(angles);
    // The new turn is applied before the transform already here, as Product applies its argument
    // first.
    MultiplyInPlace(rotation);
}

// Gives the angles that result when a turn by angles comes before this transform, without changing
// this matrix.
FbxVec4 FbxAffine4::ComposedEuler(const FbxVec4& angles) const {
    FbxAffine4 rotation;
    rotation.PlaceRotation(angles);
    return Product(rotation).RotationEuler();
}

// The given factors multiply the rows of this matrix: a row of length 2 and a factor of 3 give 6.
// The signs follow the rule of Scaling, all three turned for a mirrored product.
FbxVec4 FbxAffine4::ComposedScaling(const FbxVec4& scaling) const {
    FbxAffine4 scale;
    scale.PlaceScaling(scaling);
    return Product(scale).Scaling();
}

FbxAffine4 FbxAffine4::SlerpRotation(const FbxAffine4& other, double t) const {
    FbxAffine4 result;
    // Only the rotations are blended; the translation and scaling of both matrices are left out of
    // the result.
    result.SetRotationQuat(RotationQuat().Slerp(other.RotationQuat(), t));
    return result;
}

}  // namespace rezida
