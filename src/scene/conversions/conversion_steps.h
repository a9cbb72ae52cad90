// Small steps the axis and unit conversions share: vector properties read
// and written as three doubles, the row-vector matrix product, and the
// rewriting of pose entries.
#pragma once

#include "foundation/math/affine_matrix.h"
#include "foundation/math/matrix44.h"
#include "foundation/math/vector.h"
#include "object/properties/property_ref.h"

namespace rezida {

class FbxScene;

class FbxConversionSteps {
public:
    // Three doubles; zero when the property cannot be read as a vector.
    static FbxVec3 ReadVector(const FbxPropertyRef& property);
    // Three doubles, written only when they differ from the value held.
    static void WriteVector(const FbxPropertyRef& property, const FbxVec3& value);
    static void WriteNumber(const FbxPropertyRef& property, double value);
    // first · second: `first` applies first (row vectors, p · M).
    static FbxAffine4 Then(const FbxAffine4& first, const FbxAffine4& second) {
        return second.Product(first);
    }
    static FbxMatrix44 Then(const FbxMatrix44& first, const FbxMatrix44& second) {
        return second.Product(first);
    }
    // Every entry of every pose of the scene, from the last to the first,
    // becomes entry · m, taken out and added again as a global entry. Local
    // entries stay as they are, except, with `firstLevelLocals`, those of
    // the nodes right under the scene's root node.
    static void RewritePoses(FbxScene& scene, const FbxMatrix44& m, bool firstLevelLocals);
};

}  // namespace rezida
