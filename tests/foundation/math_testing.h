// Helpers shared by the math tests: a seeded random source that gives the
// same numbers on every standard library, and element-wise near-comparisons
// that name the failing component.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "foundation/math/matrix44.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vector.h"

namespace rezida::testing {

// std::mt19937 is specified to the bit; the distributions are not, so the
// mapping to doubles is done here.
class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
    double Uniform(double low, double high) {
        const double unit = static_cast<double>(engine_()) / 4294967296.0;
        return low + (high - low) * unit;
    }
    FbxVec4 Vec3(double low, double high) { return Triple(low, high, low, high, low, high); }
    // Each component from its own range; w = 0.0.
    FbxVec4 Triple(double lowX, double highX, double lowY, double highY, double lowZ,
                   double highZ) {
        const double x = Uniform(lowX, highX);
        const double y = Uniform(lowY, highY);
        const double z = Uniform(lowZ, highZ);
        return FbxVec4(x, y, z, 0.0);
    }
    FbxQuat UnitQuat() {
        FbxQuat q;
        for (int i = 0; i < 4; ++i) q[i] = Uniform(-1.0, 1.0);
        q.Normalize();
        return q;
    }

private:
    std::mt19937 engine_;
};

// The first `components` components each within the tolerance.
template <int N>
::testing::AssertionResult ComponentsNear(const FbxComponents<N>& actual,
                                          const FbxComponents<N>& expected, double tolerance,
                                          int components = N) {
    for (int i = 0; i < components; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << actual[i] << " vs " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const FbxVec4& actual, const FbxVec4& expected,
                                          double tolerance, int components = 4) {
    return ComponentsNear<4>(actual, expected, tolerance, components);
}

inline ::testing::AssertionResult QuatNear(const FbxQuat& actual, const FbxQuat& expected,
                                           double tolerance) {
    return ComponentsNear<4>(actual, expected, tolerance);
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const FbxQuat& actual, const FbxQuat& expected,
                                               double tolerance) {
    if (QuatNear(actual, expected, tolerance) || QuatNear(actual, -expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return QuatNear(actual, expected, tolerance);
}

inline ::testing::AssertionResult MatrixNear(const FbxMatrixRows& actual,
                                             const FbxMatrixRows& expected, double tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(actual.Data()[i] - expected.Data()[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << actual.Data()[i] << " vs " << expected.Data()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline FbxMatrix44 Rows(const double (&elements)[16]) {
    return FbxMatrix44::FromElements(elements);
}

}  // namespace rezida::testing
