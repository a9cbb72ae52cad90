/*
 * Computes conversion factors between length units and finds the names of the standard ones.
 * Factors are quotients of the two scale factors, while names come from a table searched with the
 * tolerant comparison, so a unit that matches no row is a custom one.
 */
#include "object/values/unit_scale.h"

#include <cmath>

namespace rezida {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

struct UnitNames {
    FbxUnitScale unit;
    const char* abbreviation;
    const char* name;
    const char* label;
};

// The order in which units are matched by name: the decimetre, added to the
// standard units last, is tried last.
constexpr UnitNames kNamed[] = {
    {FbxUnitScale::Millimeter(), "mm", "millimeter", "Millimeters"},
    {FbxUnitScale::Centimeter(), "cm", "centimeter", "Centimeters"},
    {FbxUnitScale::Meter(), "m", "meter", "Meters"},
    {FbxUnitScale::Kilometer(), "km", "kilometer", "Kilometers"},
    {FbxUnitScale::Inch(), "in", "inch", "Inches"},
    {FbxUnitScale::Foot(), "ft", "foot", "Feet"},
    {FbxUnitScale::Yard(), "yd", "yard", "Yards"},
    {FbxUnitScale::Mile(), "mi", "mile", "Miles"},
    {FbxUnitScale::Decimeter(), "dm", "decimeter", "Decimeters"},
};

// Returns the first row within tolerance, as a pointer into the static table, or null for a custom
// unit; both name methods must handle the null.
const UnitNames* Match(const FbxUnitScale& unit) {
    for (const UnitNames& named : kNamed) {
        if (named.unit == unit) return &named;
    }
    return nullptr;
}

// A numerator of exactly 0 is not greater than 0.0 and so takes the negative bound. A NaN fails
// the comparison and is returned unchanged.
double Guarded(double numerator) {
    if (std::fabs(numerator) <= kEpsilon) return numerator > 0.0 ? kEpsilon : -kEpsilon;
    return numerator;
}

}  // namespace

// Ordered by size within each system, unlike kNamed, so an index here is not a row there. A new
// standard unit needs an entry in both tables.
const FbxUnitScale FbxUnitScale::StandardUnits[kStandardUnitCount] = {
    Millimeter(), Centimeter(), Decimeter(), Meter(), Kilometer(), Inch(), Foot(), Yard(), Mile(),
};

// The divisor comes first in the parameter list. Metre to inch is FactorBetween(2.54, 100.0) = 100
// / 2.54, about 39.37.
double FbxUnitScale::FactorBetween(double divisorScaleFactor, double numeratorScaleFactor) {
    return Guarded(numeratorScaleFactor) / divisorScaleFactor;
}

double FbxUnitScale::ConversionFactorTo(const FbxUnitScale& other) const {
    return FactorBetween(other.scaleFactor_, scaleFactor_);
}

double FbxUnitScale::ConversionFactorFrom(const FbxUnitScale& other) const {
    return FactorBetween(scaleFactor_, other.scaleFactor_);
}

FbxCharString FbxUnitScale::UnitName(bool abbreviated) const {
    const UnitNames* named = Match(*this);
    if (named == nullptr) return FbxCharString("custom unit");
    return FbxCharString(abbreviated ? named->abbreviation : named->name);
}

FbxCharString FbxUnitScale::UnitLabel() const {
    const UnitNames* named = Match(*this);
    return FbxCharString(named != nullptr ? named->label : "Custom unit");
}

// The tolerance is absolute, not relative: scale factors of 1e-7 and 5e-7 compare equal when their
// multipliers match. A NaN in either field makes the units unequal.
bool FbxUnitScale::operator==(const FbxUnitScale& other) const {
    return std::fabs(scaleFactor_ - other.scaleFactor_) <= 1e-6 &&
           std::fabs(multiplier_ - other.multiplier_) <= 1e-6;
}

}  // namespace rezida
