// x, y and z of two vectors within 1e-9 of each other (w is not compared).
#pragma once

#include <cmath>

#include "foundation/math/vector.h"

namespace rezida::testing {

inline bool NearXYZ(const FbxVec4& a, const FbxVec4& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 1e-9) return false;
    }
    return true;
}

}  // namespace rezida::testing
