// A length unit: how many centimetres one unit is worth, and a multiplier
// that only the conversion of a whole scene uses. Units compare within 1e-6,
// so a unit computed by arithmetic still matches its standard unit.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxUnitScale {
public:
    // The centimetre.
    constexpr FbxUnitScale() = default;
    constexpr FbxUnitScale(double scaleFactor, double multiplier)
        : scaleFactor_(scaleFactor), multiplier_(multiplier) {}

    // Millimetre, centimetre, decimetre, metre, kilometre, inch, foot, yard
    // and mile, in that order.
    static constexpr int kStandardUnitCount = 9;
    static const FbxUnitScale StandardUnits[kStandardUnitCount];
    static constexpr FbxUnitScale Millimeter() { return {0.1, 1.0}; }
    static constexpr FbxUnitScale Centimeter() { return {1.0, 1.0}; }
    static constexpr FbxUnitScale Decimeter() { return {10.0, 1.0}; }
    static constexpr FbxUnitScale Meter() { return {100.0, 1.0}; }
    static constexpr FbxUnitScale Kilometer() { return {100000.0, 1.0}; }
    static constexpr FbxUnitScale Inch() { return {2.54, 1.0}; }
    static constexpr FbxUnitScale Foot() { return {30.48, 1.0}; }
    static constexpr FbxUnitScale Yard() { return {91.44, 1.0}; }
    static constexpr FbxUnitScale Mile() { return {160934.4, 1.0}; }

    constexpr double ScaleFactor() const { return scaleFactor_; }
    constexpr double Multiplier() const { return multiplier_; }

    // The factor a length in this unit is multiplied by to be expressed in
    // the other (this scale factor / the other's). A numerator within 2^-52
    // of zero is replaced by ±2^-52 (an exact zero by the negative one), so
    // the factor is never exactly 0; the divisor is not guarded.
    double ConversionFactorTo(const FbxUnitScale& other) const;
    double ConversionFactorFrom(const FbxUnitScale& other) const;
    static double FactorBetween(double divisorScaleFactor, double numeratorScaleFactor);

    // The abbreviation ("cm") or name ("centimeter") of the matching standard
    // unit, else "custom unit"; a multiplier other than 1.0 never matches.
    FbxCharString UnitName(bool abbreviated) const;
    // The label ("Centimeters") of the matching standard unit, else
    // "Custom unit".
    FbxCharString UnitLabel() const;

    // Both doubles within 1e-6.
    bool operator==(const FbxUnitScale& other) const;

private:
    double scaleFactor_ = 1.0;
    double multiplier_ = 1.0;
};

}  // namespace rezida
