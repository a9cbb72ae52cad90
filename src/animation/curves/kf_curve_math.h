// Small numeric helpers shared by the key curve's evaluation and editing:
// time differences that never wrap, and the single-precision rounding steps
// of the curve formulas.
#pragma once

#include <cstdint>

#include "foundation/time/time_value.h"

namespace rezida::kfcurve_math {

// later - earlier in ticks as a double, exact in sign and magnitude for any
// two tick counts (the 64-bit difference itself may not be representable).
inline double TickDifference(FbxTimeValue later, FbxTimeValue earlier) {
    const auto a = static_cast<std::uint64_t>(later.Ticks());
    const auto b = static_cast<std::uint64_t>(earlier.Ticks());
    if (later.Ticks() >= earlier.Ticks()) return static_cast<double>(a - b);
    return -static_cast<double>(b - a);
}

// later - earlier in seconds.
inline double SecondsBetween(FbxTimeValue later, FbxTimeValue earlier) {
    return TickDifference(later, earlier) / static_cast<double>(FbxTimeValue::kTicksPerSecond);
}

// One step of de Casteljau's construction: formed in double precision,
// rounded to single precision.
inline float Lerp(double a, double b, double u) {
    return static_cast<float>(a + (b - a) * u);
}

// The cubic Bezier of four control values at u, each level rounded.
inline float Bezier3(float p0, float p1, float p2, float p3, double u) {
    const float a = Lerp(p0, p1, u);
    const float b = Lerp(p1, p2, u);
    const float c = Lerp(p2, p3, u);
    const float d = Lerp(a, b, u);
    const float e = Lerp(b, c, u);
    return Lerp(d, e, u);
}

// A tick count plus or minus a product, saturating instead of wrapping;
// `overflowed` is set when the exact result lies beyond the tick range.
inline std::int64_t SaturatingOffset(std::int64_t base, std::uint64_t count, std::uint64_t span,
                                     bool add, bool& overflowed) {
    overflowed = false;
    unsigned __int128 product = static_cast<unsigned __int128>(count) * span;
    __int128 result = static_cast<__int128>(base);
    if (add) {
        result += static_cast<__int128>(product);
    } else {
        result -= static_cast<__int128>(product);
    }
    if (result > static_cast<__int128>(INT64_MAX)) {
        overflowed = true;
        return INT64_MAX;
    }
    if (result < static_cast<__int128>(INT64_MIN)) {
        overflowed = true;
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(result);
}

}  // namespace rezida::kfcurve_math
