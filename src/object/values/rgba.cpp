/*
 * Clamps colour components as they are set, checks them against [0, 1] and compares colours with a
 * tolerance.
 */
#include "object/values/rgba.h"

#include <cmath>

namespace rezida {

namespace {

// Written so a NaN fails both tests and stays.
double Clamped(double value) {
    if (value < 0.0) return 0.0;
    if (value > 1.0) return 1.0;
    return value;
}

// A NaN fails both comparisons, so a colour that kept one through the clamp is reported as
// invalid.
bool InUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

}  // namespace

void FbxRgba::InitWhite() {
    for (double& component : data_) component = 1.0;
}

void FbxRgba::SetClamped(double red, double green, double blue, double alpha) {
    SetRgb(red, green, blue);
    data_[3] = Clamped(alpha);
}

void FbxRgba::SetRgb(double red, double green, double blue) {
    data_[0] = Clamped(red);
    data_[1] = Clamped(green);
    data_[2] = Clamped(blue);
}

bool FbxRgba::IsValid() const {
    return InUnitRange(data_[0]) && InUnitRange(data_[1]) && InUnitRange(data_[2]) &&
           InUnitRange(data_[3]);
}

bool operator==(const FbxRgba& a, const FbxRgba& b) {
    for (int i = 0; i < 4; ++i) {
        // The test is negated so that a NaN difference counts as unequal; a plain "> 1e-6" would
        // let it pass.
        if (!(std::fabs(a.data_[i] - b.data_[i]) <= 1e-6)) return false;
    }
    return true;
}

}  // namespace rezida
