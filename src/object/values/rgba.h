// A colour of four doubles: red, green, blue, alpha. The constructors and
// setters clamp every component to [0, 1]; a NaN component passes the clamp
// unchanged, as both of its comparisons fail.
#pragma once

#include "foundation/math/vector.h"

namespace rezida {

class FbxRgba {
public:
    // White: all four components 1.0.
    constexpr FbxRgba() = default;
    FbxRgba(double red, double green, double blue, double alpha) {
        SetClamped(red, green, blue, alpha);
    }
    // Clamps again, so a colour whose components were written out of range
    // through the index access comes back in range.
    FbxRgba(const FbxRgba& other) {
        SetClamped(other.data_[0], other.data_[1], other.data_[2], other.data_[3]);
    }
    FbxRgba& operator=(const FbxRgba& other) {
        SetClamped(other.data_[0], other.data_[1], other.data_[2], other.data_[3]);
        return *this;
    }

    static FbxRgba FromVec3Clamped(double red, double green, double blue, double alpha) {
        return FbxRgba(red, green, blue, alpha);
    }
    static FbxRgba FromVec4(const FbxVec4& v) { return FbxRgba(v[0], v[1], v[2], v[3]); }

    void InitWhite();
    void SetClamped(double red, double green, double blue, double alpha);
    // Red, green and blue clamped; alpha kept.
    void SetRgb(double red, double green, double blue);
    bool IsValid() const;

    double Red() const { return data_[0]; }
    double Green() const { return data_[1]; }
    double Blue() const { return data_[2]; }
    double Alpha() const { return data_[3]; }
    // Components 0 to 3 by index, unclamped and not range-checked.
    double& operator[](int i) { return data_[i]; }
    double operator[](int i) const { return data_[i]; }

    // Each component within 1e-6.
    friend bool operator==(const FbxRgba& a, const FbxRgba& b);

private:
    double data_[4] = {1.0, 1.0, 1.0, 1.0};
};

}  // namespace rezida
