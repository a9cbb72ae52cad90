#include "scene/nodes/property_build.h"

#include <cstdint>
#include <cstring>

#include "foundation/containers/dyn_array.h"
#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "foundation/time/time_value.h"
#include "object/objects/object.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"

namespace rezida {
namespace {

// Writes a row's default as a value of its kind. Kinds no table uses keep
// the zero value their property starts with.
void WriteRowDefault(const FbxPropertyRef& property, const FbxPropertyRow& row, double number) {
    switch (row.kind) {
        case FbxValueKind::kBool: {
            const std::uint8_t value = number != 0.0 ? 1 : 0;
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kInteger:
        case FbxValueKind::kEnum: {
            const std::int32_t value = static_cast<std::int32_t>(number);
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kFloat: {
            const float value = static_cast<float>(number);
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kNumber:
            (void)property.WriteValue(&number, row.kind, false);
            return;
        case FbxValueKind::kVector: {
            const FbxVec3 value(number, row.value.y, row.value.z);
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kKString: {
            const FbxCharString value(row.value.text != nullptr ? row.value.text : "");
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kTime: {
            const FbxTimeValue value(static_cast<std::int64_t>(number));
            (void)property.WriteValue(&value, row.kind, false);
            return;
        }
        case FbxValueKind::kReference:
            // A reference's default is having no source.
            if (property.AskBeforeSet()) (void)property.UnlinkAllSources();
            return;
        default:
            return;
    }
}

// The object's property of that name when it has one (every object of a
// class after the first finds the template's), declared otherwise: only a
// new property needs its data type looked up by name.
FbxPropertyRef FindOrDeclare(FbxObject& object, const char* typeName, const char* name,
                             bool& created, FbxRowTypeCache* rowTypes = nullptr) {
    created = false;
    const FbxPropertyRef root = FbxPropertyRef::RootOf(&object);
    if (!root.IsUsable()) return FbxPropertyRef();
    const FbxPropertyRef existing = root.ChildByName(name, true);
    if (existing.IsUsable()) return existing;
    // The name was just looked up: the new child needs no second look-up.
    // Nor a label: a property without one reads its label as "".
    const FbxPropertyRef made =
        root.AppendChild(rowTypes != nullptr ? rowTypes->Find(typeName)
                                             : FbxValueTypeRegistry::ByName(typeName),
                         name, nullptr, false);
    created = made.IsUsable();
    return made;
}

}  // namespace

FbxValueType FbxRowTypeCache::Find(const char* typeName) {
    for (int i = 0; i < count_; ++i) {
        if (names_[i] == typeName) return types_[i];
    }
    const FbxValueType type = FbxValueTypeRegistry::ByName(typeName);
    names_[next_] = typeName;
    types_[next_] = type;
    next_ = (next_ + 1) % kSlots;
    if (count_ < kSlots) ++count_;
    return type;
}

FbxPropertyRef FbxBuildProperty(FbxObject& object, const char* typeName, const char* name,
                                bool forceSet, std::uint32_t flags, const void* value,
                                std::int32_t kind) {
    bool created = false;
    const FbxPropertyRef property = FindOrDeclare(object, typeName, name, created);
    if (!property.IsUsable()) return property;
    if (forceSet || created) {
        if (flags != 0) property.ChangeFlag(flags, true);
        if (value != nullptr) property.WriteValue(value, kind, false);
    }
    property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    return property;
}

FbxPropertyRef FbxAddVectorProperty(FbxObject& object, const char* name, const FbxVec3& value,
                                    bool forceSet, std::uint32_t flags, const char* typeName) {
    return FbxBuildProperty(object, typeName, name, forceSet, flags, &value, FbxValueKind::kVector);
}

FbxPropertyRef FbxAddNumberProperty(FbxObject& object, const char* name, double value,
                                    bool forceSet, std::uint32_t flags) {
    return FbxBuildProperty(object, "Number", name, forceSet, flags, &value, FbxValueKind::kNumber);
}

FbxPropertyRef FbxAddIntegerProperty(FbxObject& object, const char* name, int value, bool forceSet,
                                     std::uint32_t flags) {
    const std::int32_t stored = value;
    return FbxBuildProperty(object, "Integer", name, forceSet, flags, &stored,
                            FbxValueKind::kInteger);
}

namespace {

// Declares one row whose property is `known` when that is usable, else
// found or created; `created` tells which. `number` gives the default to
// write, asked only when one is written.
template <typename Number>
FbxPropertyRef BuildRow(FbxObject& object, const FbxPropertyRow& row, bool forceSet,
                        Number number, const FbxPropertyRef& known, bool& created,
                        FbxRowTypeCache* rowTypes = nullptr) {
    created = false;
    const FbxPropertyRef property =
        known.IsUsable() ? known
                         : FindOrDeclare(object, row.typeName, row.name, created, rowTypes);
    if (!property.IsUsable()) return property;
    if (forceSet || created) {
        if (row.flags != 0) property.ChangeFlag(row.flags, true);
        WriteRowDefault(property, row, number());
    }
    property.ChangeFlag(FbxPropertyFlags::kDeclared, true);
    property.AddConstantEnumValues(row.enumItems);
    if (row.range.limited) (void)property.StoreRange(row.range.minimum, row.range.maximum);
    return property;
}

}  // namespace

FbxPropertyRef FbxBuildPropertyRow(FbxObject& object, const FbxPropertyRow& row, bool forceSet,
                                   const double* numberDefault) {
    bool created = false;
    return BuildRow(
        object, row, forceSet,
        [&] { return numberDefault != nullptr ? *numberDefault : row.value.x; }, FbxPropertyRef(),
        created);
}

namespace {

// Declares every row in order and hands each property to `keep` with its
// row's slot. Every object of a class after the first finds the same ids in
// its class template: the template remembers them for the table, so that
// the later objects look no name up.
template <typename Keep>
void BuildRows(FbxObject& object, std::span<const FbxPropertyRow> rows, bool forceSet,
               FbxRowNumberDefault numberDefault, Keep keep) {
    FbxPropertyStore* store = object.RootStore();
    const int count = static_cast<int>(rows.size());
    const std::int32_t* known = store != nullptr ? store->DeclaredIds(rows.data(), count) : nullptr;
    // Without defaults to set (the remembered ids are never new, so only a
    // forced build writes any), declaring the remembered ids again into a
    // store that holds none of them changes nothing once it changed nothing
    // for an earlier object: then only the handles are wanted.
    const bool replay = known != nullptr && !forceSet;
    if (replay && store->DeclaredIdsSettled(rows.data(), count)) {
        for (const FbxPropertyRow& row : rows) {
            if (row.slot >= 0) {
                keep(static_cast<std::size_t>(row.slot),
                     FbxPropertyRef(store, known[&row - rows.data()]));
            }
        }
        return;
    }
    const bool settle = replay && !store->HoldsAnyOf(known, count);
    const std::uint32_t shapeBefore = store != nullptr ? store->ShapeCount() : 0;
    FbxDynArray<std::int32_t> found;
    bool remember = known == nullptr && store != nullptr && store->CanRememberDeclaredIds() &&
                    found.Reserve(count);
    FbxRowTypeCache rowTypes;
    // A class's second object finds the rows where its first object put
    // them, one after another among the template's properties: each row is
    // tried at the next sibling of the row before, which is what a look-up
    // by name answers when the name is there and no name repeats.
    bool followSiblings = known == nullptr && store != nullptr && store->SharesParentShape() &&
                          store->Parent()->NamesAreDistinct();
    std::int32_t previous = -1;
    for (const FbxPropertyRow& row : rows) {
        const auto number = [&] {
            double computed = row.value.x;
            return numberDefault != nullptr && numberDefault(object, row, computed) ? computed
                                                                                   : row.value.x;
        };
        FbxPropertyRef given;
        if (known != nullptr) {
            given = FbxPropertyRef(store, known[&row - rows.data()]);
        } else if (followSiblings && previous >= 0) {
            const std::int32_t next = store->NextSibling(previous);
            if (next >= 0 && std::strcmp(store->Name(next), row.name) == 0) {
                given = FbxPropertyRef(store, next);
            }
        }
        bool created = false;
        const FbxPropertyRef property =
            BuildRow(object, row, forceSet, number, given, created, &rowTypes);
        // A new property makes the store's shape its own.
        if (created) followSiblings = false;
        previous = property.IsUsable() && property.Store() == store ? property.Id() : -1;
        if (remember) {
            // Only names the template answered serve the next object.
            remember = !created && property.IsUsable() && property.Store() == store &&
                       found.Append(property.Id());
        }
        if (row.slot >= 0) keep(static_cast<std::size_t>(row.slot), property);
    }
    if (remember) {
        store->RememberDeclaredIds(rows.data(), found.Data(), count);
        // Found by name instead of by id, the same declaration without
        // defaults into a store that held none of the ids and gained no
        // record settles the ids as the next object's run would.
        if (!forceSet && store->ShapeCount() == shapeBefore &&
            !store->HoldsAnyOf(found.Data(), count)) {
            store->SettleDeclaredIds(rows.data(), count);
        }
    }
    if (settle && store->ShapeCount() == shapeBefore) store->SettleDeclaredIds(rows.data(), count);
}

}  // namespace

void FbxBuildPropertyRows(FbxObject& object, std::span<const FbxPropertyRow> rows,
                          std::span<FbxPropertyRef> handles, bool forceSet,
                          FbxRowNumberDefault numberDefault) {
    BuildRows(object, rows, forceSet, numberDefault,
              [&](std::size_t slot, const FbxPropertyRef& property) {
                  if (slot < handles.size()) handles[slot] = property;
              });
}

void FbxBuildPropertyRows(FbxObject& object, std::span<const FbxPropertyRow> rows,
                          std::span<std::int16_t> ids, bool forceSet,
                          FbxRowNumberDefault numberDefault) {
    BuildRows(object, rows, forceSet, numberDefault,
              [&](std::size_t slot, const FbxPropertyRef& property) {
                  if (slot >= ids.size()) return;
                  const std::int32_t id = property.IsUsable() ? property.Id() : -1;
                  ids[slot] = id <= INT16_MAX ? static_cast<std::int16_t>(id) : kFbxRowIdByName;
              });
}

}  // namespace rezida
