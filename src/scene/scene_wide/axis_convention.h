// An axis convention: which axis points up, which to the front, and the
// coordinate axis that completes the frame, each with a sign. A convention
// gives the signed permutation matrix that rewrites coordinates from another
// convention into itself.
#pragma once

#include <cstdint>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"

namespace rezida {

class FbxNode;
class FbxObject;
class FbxScene;

// The seven standard conventions, by index. Several hold equal values and
// differ only by index; files and callers name them by index.
enum class FbxAxisPreset : unsigned int {
    ZUpRightHanded = 0,
    YUpRightHanded = 1,
    ZUpRightHandedAlt = 2,
    YUpRightHandedDefault = 3,
    YUpRightHandedAlt = 4,
    YUpLeftHanded = 5,
    YUpLeftHandedAlt = 6,
};

class FbxAxisConvention {
public:
    // Axis numbers.
    enum : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };
    static constexpr unsigned int kPresetCount = 7;

    // Preset 3, YUpRightHandedDefault.
    constexpr FbxAxisConvention() = default;
    // The preset of that index; an index outside 0..6 gives preset 3.
    explicit FbxAxisConvention(unsigned int presetIndex);
    explicit FbxAxisConvention(FbxAxisPreset preset)
        : FbxAxisConvention(static_cast<unsigned int>(preset)) {}
    // From codes: up 1 X, 2 Y, 3 Z (negative: the negative direction); front
    // parity 1 or 2 picks the first or second of the two axes that are not
    // up, in X, Y, Z order (negative: the negative direction); handedness 0
    // right-handed, anything else left-handed.
    FbxAxisConvention(int upCode, int frontParityCode, int handedness);
    // The six values as they stand, unchecked: what the global settings
    // hold.
    static constexpr FbxAxisConvention FromAxes(int upAxis, int upSign, int frontAxis,
                                                int frontSign, int coordAxis, int coordSign) {
        FbxAxisConvention convention;
        convention.upAxis_ = upAxis;
        convention.upSign_ = upSign;
        convention.frontAxis_ = frontAxis;
        convention.frontSign_ = frontSign;
        convention.coordAxis_ = coordAxis;
        convention.coordSign_ = coordSign;
        return convention;
    }

    friend bool operator==(const FbxAxisConvention&, const FbxAxisConvention&) = default;

    int UpAxis() const noexcept { return upAxis_; }
    int UpSign() const noexcept { return upSign_; }
    int FrontAxis() const noexcept { return frontAxis_; }
    int FrontSign() const noexcept { return frontSign_; }
    int CoordAxis() const noexcept { return coordAxis_; }
    int CoordSign() const noexcept { return coordSign_; }

    // 1 for up X, 3 for up Z, 2 otherwise; `sign` receives the up sign.
    int UpAxisCode(int& sign) const noexcept;
    // The front parity code of the constructor; `sign` receives the front
    // sign.
    int FrontParityCode(int& sign) const noexcept;
    // 0 right-handed, 1 left-handed.
    int Handedness() const noexcept;
    // |code| - 1, computed without overflow.
    static int AxisIndexOfCode(int code) noexcept;

    // The matrix taking a point written in `other` to the same point written
    // in this convention (row vectors: p · M). Both bases are signed
    // permutations, so M is one too: component UpAxis() takes the other's
    // up component with sign UpSign() × other.UpSign(), and so on.
    void MatrixFrom(const FbxAxisConvention& other, FbxMatrix44& matrix) const;

    // ---- Scene conversion into this convention. ----

    // From the convention the scene's settings declare; the settings then
    // record this one. Nothing when both are equal.
    void ConvertSceneAxes(FbxScene* scene) const;
    // The conversion goes into the rotation of a root marker (a node whose
    // name holds "Fbx_Root") instead of the first-level nodes.
    void ConvertSceneAxesAtRoot(FbxScene* scene, FbxNode* marker) const;
    void ConvertNodeTree(FbxNode* node, const FbxAxisConvention& source) const;
    // The root's children take the conversion in their translations, curves,
    // pre-rotations, rotation offsets and translation limits (not in
    // root-marker mode); cameras and skin clusters change at every depth.
    void ConvertSubtree(FbxNode* root, const FbxAxisConvention& source, bool rootMarker) const;
    void ConvertTranslations(const FbxDynArray<FbxNode*>& nodes,
                             const FbxAxisConvention& source) const;
    // Channel values are permuted and signed; the curves move to their new
    // channels, negated where the axis flips.
    void ConvertTranslationCurves(const FbxDynArray<FbxObject*>& curveNodes,
                                  const FbxAxisConvention& source) const;
    // Every key value and tangent negated, for a negative sign only.
    static void NegateCurve(FbxObject* curve, int sign);
    // Set 0's pre-rotation followed by m.
    static void ConvertPreRotation(FbxNode& node, const FbxAffine4& m);
    // Set 0's rotation offset, so that the pivot moved by m keeps its place.
    static void ConvertRotationOffset(FbxNode& node, const FbxAffine4& m);
    // Bounds and their bits follow the axes; a flipped axis swaps minimum
    // and maximum.
    static void ConvertTranslationLimits(FbxNode& node, const FbxAffine4& m);
    // "Position", "UpVector" and "InterestPosition" of the node's camera.
    static void ConvertCamera(FbxNode& node, const FbxAffine4& m);
    static void ConvertClusters(FbxNode& node, const FbxAffine4& m);
    // Global pose entries followed by m, added again as global entries.
    static void ConvertPoses(FbxScene* scene, const FbxMatrix44& m);

private:
    int upAxis_ = kAxisY;
    int upSign_ = 1;
    int frontAxis_ = kAxisZ;
    int frontSign_ = 1;
    int coordAxis_ = kAxisX;
    int coordSign_ = 1;
};

}  // namespace rezida
