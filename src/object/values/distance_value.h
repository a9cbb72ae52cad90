// The value of the "Distance" property kind: a float magnitude in a length
// unit.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/values/unit_scale.h"

namespace rezida {

class FbxDistanceValue {
public:
    // 0 centimetres.
    FbxDistanceValue() = default;
    FbxDistanceValue(float magnitude, const FbxUnitScale& unit)
        : magnitude_(magnitude), unit_(unit) {}
    // The unit by a name as files write it ("cm", "inches", "'", ...), in any
    // letter case; a null or unknown name gives centimetres.
    FbxDistanceValue(float magnitude, const char* unitName);

    float Magnitude() const { return magnitude_; }
    const FbxUnitScale& Unit() const { return unit_; }
    // The unit's abbreviation, or "custom unit".
    FbxCharString UnitText() const;
    float InInches() const { return InUnit(FbxUnitScale::Inch()); }
    float InUnit(const FbxUnitScale& unit) const;

    // Magnitudes exactly equal (a NaN equals nothing), units within 1e-6.
    friend bool operator==(const FbxDistanceValue& a, const FbxDistanceValue& b) {
        return a.magnitude_ == b.magnitude_ && a.unit_ == b.unit_;
    }

private:
    float magnitude_ = 0.0f;
    FbxUnitScale unit_;
};

}  // namespace rezida
