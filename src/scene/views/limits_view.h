// A view of one node's translation, rotation and scaling limit records and a
// few pivot values of its set 0, in the words of the older files: an
// "automatic" limit is an inactive one, a "bounded" one has minimum or
// maximum bits set, and the rotation's default value is the pre-rotation.
// The scene conversions read and write limits through it.
#pragma once

#include "foundation/math/vector.h"

namespace rezida {

class FbxNode;
class FbxTransformLimits;

// The record a view operation works on. Any other value makes the operation
// do nothing and answer as for an untouched record.
enum FbxLimitKind : int {
    kLimitTranslation = 0,
    kLimitRotation = 1,
    kLimitScaling = 2,
};

class FbxLimitsView {
public:
    // The node is not owned; a null node behaves as a node with no records.
    explicit FbxLimitsView(FbxNode* node) : node_(node) {}

    // A value the caller keeps with the view (the old files' axis length).
    void SetFactor(double factor) noexcept { factor_ = factor; }
    double Factor() const noexcept { return factor_; }

    // The record's active bit is the opposite of `automatic`. Making the
    // rotation limits active also confines set 0's rotation space to limits.
    void SetAutomatic(int kind, bool automatic);
    bool IsAutomatic(int kind) const;
    // All six minimum and maximum bits take `bounded`, unless the record is
    // already in that state (any bit set counts as bounded).
    void SetBounded(int kind, bool bounded);
    bool IsBounded(int kind) const;

    // The records hold x, y and z: writes drop w, reads give points (w 1)
    // or, for another kind, the zero vector.
    void SetMinimum(int kind, const FbxVec4& value);
    FbxVec4 Minimum(int kind) const;
    void SetMaximum(int kind, const FbxVec4& value);
    FbxVec4 Maximum(int kind) const;

    // Translation and scaling: both bounds take the value. Rotation: the
    // pre-rotation of set 0.
    void StoreDefault(int kind, const FbxVec4& value);
    // Translation and scaling: the minimum. Rotation: set 0's pre-rotation.
    FbxVec4 DefaultValue(int kind) const;

    void StorePostRotation(const FbxVec4& value);
    FbxVec4 PostRotation() const;

    // Set 0's rotation order: XYZ Euler for a non-zero flag, spheric for 0.
    void SetEulerRotation(int flag);
    bool IsEulerRotation() const;
    bool IsSphericRotation() const;

private:
    FbxTransformLimits* Record(int kind) const;

    FbxNode* node_;
    double factor_ = 1.0;
};

}  // namespace rezida
