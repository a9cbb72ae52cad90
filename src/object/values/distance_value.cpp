/*
 * Finds a length unit from its written name and expresses a distance in another unit. The
 * constructor searches a fixed table of spellings, and the unit it stores there later gives the
 * factor for conversion and the text for display.
 */
#include "object/values/distance_value.h"

namespace rezida {

namespace {

struct UnitSpelling {
    const char* name;
    FbxUnitScale unit;
};

// Searched from the top, comparing whole names, so "m" cannot hide "mm" and the order of the rows
// does not affect the result. The rows are written in lower case, but the comparison folds both
// sides.
constexpr UnitSpelling kSpellings[] = {
    {"mm", FbxUnitScale::Millimeter()},
    {"millimeter", FbxUnitScale::Millimeter()},
    {"millimetre", FbxUnitScale::Millimeter()},
    {"millimeters", FbxUnitScale::Millimeter()},
    {"millimetres", FbxUnitScale::Millimeter()},
    {"cm", FbxUnitScale::Centimeter()},
    {"centimeter", FbxUnitScale::Centimeter()},
    {"centimetre", FbxUnitScale::Centimeter()},
    {"centimeters", FbxUnitScale::Centimeter()},
    {"centimetres", FbxUnitScale::Centimeter()},
    {"dm", FbxUnitScale::Decimeter()},
    {"decimeter", FbxUnitScale::Decimeter()},
    {"decimetre", FbxUnitScale::Decimeter()},
    {"decimeters", FbxUnitScale::Decimeter()},
    {"decimetres", FbxUnitScale::Decimeter()},
    {"m", FbxUnitScale::Meter()},
    {"meter", FbxUnitScale::Meter()},
    {"metre", FbxUnitScale::Meter()},
    {"meters", FbxUnitScale::Meter()},
    {"metres", FbxUnitScale::Meter()},
    {"km", FbxUnitScale::Kilometer()},
    {"kilometer", FbxUnitScale::Kilometer()},
    {"kilometre", FbxUnitScale::Kilometer()},
    {"kilometers", FbxUnitScale::Kilometer()},
    {"kilometres", FbxUnitScale::Kilometer()},
    {"in", FbxUnitScale::Inch()},
    {"inch", FbxUnitScale::Inch()},
    {"\"", FbxUnitScale::Inch()},
    {"inches", FbxUnitScale::Inch()},
    {"ft", FbxUnitScale::Foot()},
    {"foot", FbxUnitScale::Foot()},
    {"'", FbxUnitScale::Foot()},
    {"feet", FbxUnitScale::Foot()},
    {"yd", FbxUnitScale::Yard()},
    {"yard", FbxUnitScale::Yard()},
    {"yards", FbxUnitScale::Yard()},
    {"mi", FbxUnitScale::Mile()},
    {"mile", FbxUnitScale::Mile()},
    {"miles", FbxUnitScale::Mile()},
};

// ASCII letters folded, as the "C" locale does.
bool SameNameNoCase(const char* a, const char* b) {
    // Takes an unsigned char so that bytes from 128 up stay positive; they are compared unchanged.
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the end of the shorter name. Both must have ended here, or "in" would
    // match "inch".
    return *a == *b;
}

}  // namespace

// The magnitude is kept even when the name is not found: 3 with an unknown name becomes 3 cm, with
// no sign of the failure.
FbxDistanceValue::FbxDistanceValue(float magnitude, const char* unitName) : magnitude_(magnitude) {
    if (unitName == nullptr) return;
    for (const UnitSpelling& spelling : kSpellings) {
        if (SameNameNoCase(unitName, spelling.name)) {
            unit_ = spelling.unit;
            return;
        }
    }
}

FbxCharString FbxDistanceValue::UnitText() const { return unit_.UnitName(true); }

float FbxDistanceValue::InUnit(const FbxUnitScale& unit) const {
    // Multiplied in double and rounded to float once, at the end: 1 ft in inches is 1 * 30.48 /
    // 2.54 = 12.
    return static_cast<float>(static_cast<double>(magnitude_) * unit_.ConversionFactorTo(unit));
}

}  // namespace rezida
