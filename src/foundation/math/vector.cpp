/*
 * Does the out-of-line arithmetic, comparison, clean-up and angle conversion for the two- and
 * four-component vectors. The compound operators change the object in place and return it, and the
 * header builds the plain binary operators by running them on a copy, so a change here reaches
 * both forms. Zero tests and value repair go through shared helpers, so both vector sizes follow
 * the same rules. Rotations become Euler angles by way of an affine matrix, which keeps the angle
 * convention in one place.
 */
#include "foundation/math/vector.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/math/affine_matrix.h"
#include "foundation/math/quaternion.h"

namespace rezida {
namespace {

// Absolute, not relative to the size of the components. Equality built on it is not transitive: x
// values 0, 0.8e-6 and 1.6e-6 match pairwise in sequence, yet the first and last differ.
constexpr double kVectorTolerance = 1e-6;

// Bit-for-bit +0.0: a -0.0 component does not count as zero.
bool IsPositiveZero(double value) { return std::bit_cast<std::uint64_t>(value) == 0; }

bool LeadingComponentsAreZero(const double* data, int available, int n) {
    // Clamping n keeps the loop inside the array: n = 9 on a two-component vector tests two
    // values. With n of zero or less nothing is tested and the answer is true.
    const int count = n < available ? n : available;
    for (int i = 0; i < count; ++i) {
        if (!IsPositiveZero(data[i])) return false;
    }
    return true;
}

// A not-a-number, or a value beyond the finite double range.
double FixIncorrect(double value) {
    // Not-a-number needs its own test because both range comparisons are false for it. Infinities
    // become 0.0 rather than being clamped, while DBL_MAX itself is kept.
    if (std::isnan(value) || value > DBL_MAX || value < -DBL_MAX) return 0.0;
    return value;
}

}  // namespace

// ---- FbxVec2 ----

FbxVec2& FbxVec2::operator+=(double s) {
    data_[0] += s;
    data_[1] += s;
    return *this;
}

FbxVec2& FbxVec2::operator-=(double s) {
    data_[0] -= s;
    data_[1] -= s;
    return *this;
}

FbxVec2& FbxVec2::operator*=(double s) {
    data_[0] *= s;
    data_[1] *= s;
    return *this;
}

// The divisor arrives by value, so v /= v.x() divides both components by the original x.
FbxVec2& FbxVec2::operator/=(double s) {
    data_[0] /= s;
    data_[1] /= s;
    return *this;
}

FbxVec2& FbxVec2::operator+=(const FbxVec2& v) {
    data_[0] += v.data_[0];
    data_[1] += v.data_[1];
    return *this;
}

FbxVec2& FbxVec2::operator-=(const FbxVec2& v) {
    data_[0] -= v.data_[0];
    data_[1] -= v.data_[1];
    return *this;
}

FbxVec2& FbxVec2::operator*=(const FbxVec2& v) {
    data_[0] *= v.data_[0];
    data_[1] *= v.data_[1];
    return *this;
}

FbxVec2& FbxVec2::operator/=(const FbxVec2& v) {
    data_[0] /= v.data_[0];
    data_[1] /= v.data_[1];
    return *this;
}

double FbxVec2::Length() const { return std::sqrt(SquaredLength()); }

double FbxVec2::Normalize() {
    // Taken before either component changes, since both need the same divisor: (3, 4) becomes
    // (0.6, 0.8) and 5 is returned.
    const double length = Length();
    data_[0] /= length;
    data_[1] /= length;
    return length;
}

bool FbxVec2::IsZero(int n) const { return LeadingComponentsAreZero(data_, 2, n); }

void FbxVec2::FixIncorrectValues() {
    data_[0] = FixIncorrect(data_[0]);
    data_[1] = FixIncorrect(data_[1]);
}

// ---- FbxVec4 ----

FbxVec4& FbxVec4::ScaleBy(double s) {
    for (double& c : data_) c *= s;
    return *this;
}

FbxVec4& FbxVec4::DivideBy(double s) {
    for (double& c : data_) c /= s;
    return *this;
}

FbxVec4& FbxVec4::Add(const FbxVec4& v) {
    for (int i = 0; i < 4; ++i) data_[i] += v.data_[i];
    return *this;
}

FbxVec4& FbxVec4::Subtract(const FbxVec4& v) {
    // Includes w, so the difference of two points with w = 1.0 is a direction with w = 0.0.
    for (int i = 0; i < 4; ++i) data_[i] -= v.data_[i];
    return *this;
}

FbxVec4& FbxVec4::operator+=(double s) {
    // Shifts w as well: (1, 2, 3, 1) plus 2 gives (3, 4, 5, 3).
    for (double& c : data_) c += s;
    return *this;
}

FbxVec4& FbxVec4::operator-=(double s) {
    for (double& c : data_) c -= s;
    return *this;
}

FbxVec4& FbxVec4::operator*=(const FbxVec4& v) {
    for (int i = 0; i < 4; ++i) data_[i] *= v.data_[i];
    return *this;
}

FbxVec4& FbxVec4::operator/=(const FbxVec4& v) {
    for (int i = 0; i < 4; ++i) data_[i] /= v.data_[i];
    return *this;
}

double FbxVec4::Length3() const { return std::sqrt(SquaredLength3()); }

void FbxVec4::Normalize3() {
    const double length = Length3();
    // A not-a-number length is "not 0.0" and spreads into the components.
    if (length != 0.0) {
        data_[0] /= length;
        data_[1] /= length;
        data_[2] /= length;
    } else {
        // Also reached by tiny vectors whose squares underflow, such as (1e-200, 0, 0). Storing
        // +0.0 clears any -0.0, so IsZero(3) holds afterwards.
        data_[0] = 0.0;
        data_[1] = 0.0;
        data_[2] = 0.0;
    }
}

FbxVec4 FbxVec4::Cross3(const FbxVec4& v) const {
    return FbxVec4(data_[1] * v.data_[2] - data_[2] * v.data_[1],
                   data_[2] * v.data_[0] - data_[0] * v.data_[2],
                   data_[0] * v.data_[1] - data_[1] * v.data_[0], 1.0);
}

bool FbxVec4::Equals3(const FbxVec4& v) const { return !Differs3Within(v, kVectorTolerance); }

bool FbxVec4::Differs3Within(const FbxVec4& v, double tolerance) const {
    // Here identical not-a-number bytes count as equal.
    if (tolerance == 0.0) return std::memcmp(data_, v.data_, 3 * sizeof(double)) != 0;
    // Written as "greater than" so that a not-a-number difference never counts.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(data_[i] - v.data_[i]) > tolerance) return true;
    }
    return false;
}

bool FbxVec4::IsZero(int n) const { return LeadingComponentsAreZero(data_, 4, n); }

void FbxVec4::FixIncorrectValues() {
    for (int i = 0; i < 3; ++i) data_[i] = FixIncorrect(data_[i]);
}

void FbxVec4::EulerFromQuat(const FbxQuat& q) {
    FbxAffine4 rotation;
    rotation.SetRotationQuat(q);
    *this = rotation.EulerOfRotationPart();
}

void FbxVec4::RotationBetween(const FbxVec4& a, const FbxVec4& b, FbxVec4& angles) const {
    // Both directions are copied out before anything is written, so `angles` may be the same
    // object as a or b.
    FbxVec4 u(a.x() - x(), a.y() - y(), a.z() - z(), 0.0);
    FbxVec4 v(b.x() - x(), b.y() - y(), b.z() - z(), 0.0);
    u.Normalize3();
    v.Normalize3();

    constexpr double kSameDirection = 0.001;
    // Tested first, so when a and b both coincide with this point, the two zero vectors give no
    // turn. Turns of up to about 0.05 degrees are also reported as zero.
    if (std::fabs(u.x() - v.x()) <= kSameDirection && std::fabs(u.y() - v.y()) <= kSameDirection &&
        std::fabs(u.z() - v.z()) <= kSameDirection) {
        angles.x() = 0.0;
        angles.y() = 0.0;
        angles.z() = 0.0;
        return;
    }
    // Opposite directions have no unique turning axis: half a turn about x.
    if (std::fabs(u.x() + v.x()) <= kSameDirection && std::fabs(u.y() + v.y()) <= kSameDirection &&
        std::fabs(u.z() + v.z()) <= kSameDirection) {
        angles.x() = 180.0;
        angles.y() = 0.0;
        angles.z() = 0.0;
        return;
    }
    FbxAffine4 rotation;
    rotation.PlaceRotationQuat(FbxQuat::FromTwoVectors(u, v));
    const FbxVec4 euler = rotation.RotationEuler();
    // Copied singly because assigning the whole vector would overwrite the caller's w.
    angles.x() = euler.x();
    angles.y() = euler.y();
    angles.z() = euler.z();
}

}  // namespace rezida
