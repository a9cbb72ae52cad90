// How classes declare their properties: one step per property, and the
// property tables (rows of constant data) that the large classes declare
// through one shared builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "object/properties/property_ref.h"
#include "object/values/value_type.h"

namespace rezida {

class FbxObject;
class FbxVec3;

// The data types of a run of declarations by name: a table names a handful
// of types over and over, and the type of a name does not change while a
// table is declared (a caller that lets types be registered between its
// look-ups starts a new cache). The names are mostly the same literals:
// only their addresses are compared, and a text met at a new address is
// looked up again. The oldest entry makes room for a new name.
class FbxRowTypeCache {
public:
    FbxValueType Find(const char* typeName);

private:
    static constexpr int kSlots = 16;
    const char* names_[kSlots] = {};
    FbxValueType types_[kSlots];
    int count_ = 0;
    int next_ = 0;
};

// Declares the property `name` of data type `typeName` under the object's
// root property, or finds it (the class template holds it for every object
// after the first). When the template is being built (`forceSet`) or the
// property is new, the `flags` bits are set on it and the default `value` of
// value kind `kind` is written without the equality check. In every case it
// is flagged as declared by its class. Invalid for an object without store.
FbxPropertyRef FbxBuildProperty(FbxObject& object, const char* typeName, const char* name,
                                bool forceSet, std::uint32_t flags, const void* value,
                                std::int32_t kind);

// The same for the common kinds: three doubles (data type "Vector" unless
// given), a double ("Number") and a 32-bit integer ("Integer").
FbxPropertyRef FbxAddVectorProperty(FbxObject& object, const char* name, const FbxVec3& value,
                                    bool forceSet, std::uint32_t flags,
                                    const char* typeName = "Vector");
FbxPropertyRef FbxAddNumberProperty(FbxObject& object, const char* name, double value,
                                    bool forceSet, std::uint32_t flags);
FbxPropertyRef FbxAddIntegerProperty(FbxObject& object, const char* name, int value, bool forceSet,
                                     std::uint32_t flags);

// The default of a table row: x alone for the scalar kinds (booleans are x
// != 0, integers, enums and times x truncated), x, y, z for three-double
// vectors, `text` for strings (null is the empty text).
struct FbxRowValue {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    const char* text = nullptr;
};

// A minimum and maximum a row stores on its property on every build, forced
// or not: limits are not values, so the class template does not hand them on.
struct FbxRowRange {
    bool limited = false;
    double minimum = 0.0;
    double maximum = 0.0;
};
constexpr FbxRowRange FbxRowLimits(double minimum, double maximum) {
    return {true, minimum, maximum};
}

// One property of a class's table. `slot` is the index of the class's handle
// the row fills (its property enum); tables list rows in declaration order,
// which is the order of the object's property list.
struct FbxPropertyRow {
    template <typename Slot>
    constexpr FbxPropertyRow(Slot which, const char* propertyName, const char* dataType,
                             std::int32_t valueKind, FbxRowValue defaultValue = {},
                             std::uint32_t creationFlags = 0,
                             const char* const* enumTexts = nullptr, FbxRowRange limits = {})
        : slot(static_cast<int>(which)),
          name(propertyName),
          typeName(dataType),
          kind(valueKind),
          value(defaultValue),
          flags(creationFlags),
          enumItems(enumTexts),
          range(limits) {}

    int slot;
    const char* name;
    const char* typeName;
    // The FbxValueKind of the default. A "Reference" row holds no value: its
    // default is having no source.
    std::int32_t kind;
    FbxRowValue value;
    // FbxPropertyFlags set with the default (animatable or none).
    std::uint32_t flags;
    // Null-terminated texts appended on every build (a text the list holds
    // already is refused, so building again adds nothing); null for none.
    // A constant table: the property may refer to it instead of copying it.
    const char* const* enumItems;
    FbxRowRange range;
};

// True when row i of the table fills handle i: for static_assert beside a
// table whose handles follow its declaration order.
template <std::size_t N>
constexpr bool FbxRowsFollowSlots(const FbxPropertyRow (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].slot != static_cast<int>(i)) return false;
    }
    return true;
}

// A default that is not a constant while the table is built (a ratio of two
// properties declared before it): fills `number` for the row and answers
// true, or answers false to keep the row's own default. Asked only for a row
// whose default is written (a forced build or a new property).
using FbxRowNumberDefault = bool (*)(FbxObject& object, const FbxPropertyRow& row, double& number);

// Declares one row: its property is found or created; when `forceSet` or new,
// its flags are set and its default written without the equality check (for
// a reference: the owner is asked, then every source is disconnected); it is
// always flagged as declared, then gets its enum texts and its range.
FbxPropertyRef FbxBuildPropertyRow(FbxObject& object, const FbxPropertyRow& row, bool forceSet,
                                   const double* numberDefault = nullptr);

// Declares every row in order into `handles[row.slot]`; a row whose slot lies
// outside `handles` is still declared.
void FbxBuildPropertyRows(FbxObject& object, std::span<const FbxPropertyRow> rows,
                          std::span<FbxPropertyRef> handles, bool forceSet,
                          FbxRowNumberDefault numberDefault = nullptr);
// The id kept for a declared property whose id does not fit in 16 bits: the
// property is then found by its row's name.
inline constexpr std::int16_t kFbxRowIdByName = -2;
// The same keeping only each property's id in the object's store (-1 for
// a property that could not be declared), for classes made by the hundred
// thousand. Declared properties take the first ids of their class's template,
// so their ids fit in 16 bits but for an object whose store derives from
// another's with many added properties, whose ids are kFbxRowIdByName.
void FbxBuildPropertyRows(FbxObject& object, std::span<const FbxPropertyRow> rows,
                          std::span<std::int16_t> ids, bool forceSet,
                          FbxRowNumberDefault numberDefault = nullptr);

}  // namespace rezida
