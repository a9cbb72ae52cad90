#include "scene/scene_wide/axis_convention.h"

#include <climits>
#include <initializer_list>

#include "foundation/math/affine_matrix.h"

namespace rezida {
namespace {

// The presets as the constructor from codes makes them, in index order:
// (up code, front parity code, handedness).
struct PresetCodes {
    int up;
    int frontParity;
    int handedness;
};
constexpr PresetCodes kPresets[FbxAxisConvention::kPresetCount] = {
    {3, -2, 0}, {2, 2, 0}, {3, -2, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 1}, {2, 2, 1},
};
constexpr unsigned int kDefaultPreset = 3;

// The factors by which up sign × front sign must be multiplied so that the
// frame of the three axes is right-handed: the order of up and front among
// X, Y, Z and whether they are neighbours.
int AdjacencyFactor(int upAxis, int frontAxis) {
    const long long distance = static_cast<long long>(upAxis) - frontAxis;
    return distance == 1 || distance == -1 ? -1 : 1;
}
int OrderFactor(int upAxis, int frontAxis) { return upAxis < frontAxis ? -1 : 1; }

bool IsAxis(int axis) { return axis >= 0 && axis <= 2; }

// Rows: coordinate axis, up axis, front axis, each its signed unit vector.
// An axis outside X, Y, Z (the global settings hold what a file wrote) leaves
// its row zero, and the singular basis then inverts to the identity.
FbxAffine4 Basis(const FbxAxisConvention& convention) {
    FbxAffine4 basis;
    for (int i = 0; i < 3; ++i) basis.Element(i, i) = 0.0;
    const int axes[3] = {convention.CoordAxis(), convention.UpAxis(), convention.FrontAxis()};
    const int signs[3] = {convention.CoordSign(), convention.UpSign(), convention.FrontSign()};
    for (int row = 0; row < 3; ++row) {
        if (IsAxis(axes[row])) basis.Element(row, axes[row]) = static_cast<double>(signs[row]);
    }
    return basis;
}

}  // namespace

FbxAxisConvention::FbxAxisConvention(unsigned int presetIndex) {
    const PresetCodes& codes = kPresets[presetIndex < kPresetCount ? presetIndex : kDefaultPreset];
    *this = FbxAxisConvention(codes.up, codes.frontParity, codes.handedness);
}

FbxAxisConvention::FbxAxisConvention(int upCode, int frontParityCode, int handedness) {
    const int upIndex = AxisIndexOfCode(upCode);
    const int frontIndex = AxisIndexOfCode(frontParityCode);
    // Codes outside the table would pick axes that do not exist; such a
    // convention is the default one.
    if (upIndex < 0 || upIndex > 2 || frontIndex < 0 || frontIndex > 1) return;

    int remaining[2];
    for (int axis = 0, n = 0; axis < 3; ++axis) {
        if (axis != upIndex) remaining[n++] = axis;
    }
    upAxis_ = upIndex;
    upSign_ = upCode < 0 ? -1 : 1;
    frontAxis_ = remaining[frontIndex];
    coordAxis_ = remaining[1 - frontIndex];
    frontSign_ = frontParityCode < 0 ? -1 : 1;
    const float product = static_cast<float>(upSign_) * static_cast<float>(frontSign_) *
                          static_cast<float>(AdjacencyFactor(upAxis_, frontAxis_)) *
                          static_cast<float>(OrderFactor(upAxis_, frontAxis_)) *
                          (handedness == 0 ? 1.0f : -1.0f);
    coordSign_ = static_cast<int>(product);
}

int FbxAxisConvention::UpAxisCode(int& sign) const noexcept {
    sign = upSign_;
    if (upAxis_ == kAxisX) return 1;
    if (upAxis_ == kAxisZ) return 3;
    return 2;
}

int FbxAxisConvention::FrontParityCode(int& sign) const noexcept {
    sign = frontSign_;
    if (frontAxis_ == kAxisX) return 1;
    if (frontAxis_ == kAxisZ) return 2;
    return upAxis_ == kAxisX ? 1 : 2;
}

int FbxAxisConvention::Handedness() const noexcept {
    // A product of integers is exactly 1 only when every factor is 1 or -1;
    // testing that first keeps signs read from a file from overflowing it.
    for (const int sign : {upSign_, frontSign_, coordSign_}) {
        if (sign != 1 && sign != -1) return 1;
    }
    const int product = upSign_ * frontSign_ * coordSign_ * AdjacencyFactor(upAxis_, frontAxis_) *
                        OrderFactor(upAxis_, frontAxis_);
    return product == 1 ? 0 : 1;
}

int FbxAxisConvention::AxisIndexOfCode(int code) noexcept {
    // The most negative code has no positive counterpart; it keeps the
    // answer files and callers have always had for it.
    if (code == INT_MIN) return 2147483646;
    return (code < 0 ? -code : code) - 1;
}

void FbxAxisConvention::MatrixFrom(const FbxAxisConvention& other, FbxMatrix44& matrix) const {
    // inverse(B(other)) applies first, then B(this).
    const FbxAffine4 product = Basis(*this).Product(Basis(other).Inverted());
    matrix = FbxMatrix44(product);
}

}  // namespace rezida
