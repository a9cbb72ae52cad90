/*
 * Implements a level-of-detail group attribute whose four fixed properties come from a row table,
 * while two lists grow at run time as numbered children of two compound properties. Both lists
 * share the same helpers: ThresholdLevels and DisplayLevelList bundle a compound, its kept count,
 * a type name and a value kind, and CountOf, SetLevel and ReadLevel work on that bundle.
 * BuildProperties has to run before a level can be added, because it declares the compounds that
 * hold the levels.
 */
#include "shading/node_attributes/lod_group.h"

#include <iterator>

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/documents/property_declare.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using P = FbxLODGroupProperty;
using K = FbxValueKind;

constexpr FbxPropertyRow kRows[] = {
    {P::kMinMaxDistance, "MinMaxDistance", "Bool", K::kBool},
    {P::kMinDistance, "MinDistance", "Number", K::kNumber, {-100}},
    {P::kMaxDistance, "MaxDistance", "Number", K::kNumber, {100}},
    {P::kWorldSpace, "WorldSpace", "Bool", K::kBool},
};
// Property indexes properties_ by enum value, so an enum entry without a row, or a row out of
// place, has to stop the build here.
static_assert(std::size(kRows) == FbxLODGroup::kPropertyCount);
static_assert(FbxRowsFollowSlots(kRows), "the rows follow FbxLODGroupProperty");

// Writing and reading both find a level by this name alone: level 2 is the child "Level2",
// wherever it stands among its siblings.
FbxCharString LevelName(int level) {
    FbxCharString name("Level");
    name.AppendInt(level);
    return name;
}

// The compounds only group their levels: no value, no flag.
FbxPropertyRef DeclareCompound(FbxObject& object, const char* name) {
    bool created = false;
    return FbxDeclareProperty(&object, "Compound", name, created);
}

}  // namespace

FbxClassInfo* FbxLODGroup::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::LODGroup);
}

FbxClassInfo* FbxLODGroup::ClassIdOf() const { return StaticClassId(); }

FbxLODGroup* FbxLODGroup::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxLODGroup>(manager, name);
}

FbxLODGroup* FbxLODGroup::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxLODGroup>(container, name);
}

FbxObject& FbxLODGroup::CopyFromPeer(const FbxObject& other) {
    const auto* group = dynamic_cast<const FbxLODGroup*>(&other);
    if (!IsOtherOfSameClass(other) || group == nullptr) return *this;
    // The base copy makes this group's own copies of the other's levels, so
    // the copy outlives the other group.
    FbxNodeAttribute::CopyFromPeer(other);
    // Asked through ThresholdCount rather than read from the field, so that a count the other
    // group has not taken yet is taken now instead of being copied as 0.
    thresholdCount_ = group->ThresholdCount();
    return *this;
}

bool FbxLODGroup::InitStorage(FbxObject* cloneSource) {
    const bool result = FbxNodeAttribute::InitStorage(cloneSource);
    thresholdCount_ = 0;
    displayLevelCount_ = 0;
    return result;
}

void FbxLODGroup::BuildProperties(bool forceSet) {
    FbxNodeAttribute::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
    thresholds_ = DeclareCompound(*this, "Thresholds");
    displayLevels_ = DeclareCompound(*this, "DisplayLevels");
}

FbxCharStringList FbxLODGroup::TypeFlagList() const {
    FbxCharStringList list;
    list.Append("LodGroup");
    return list;
}

// The bundle points at the mutable count, which lets CountOf and SetLevel update it even when the
// call began in a const method.
FbxLODGroup::Levels FbxLODGroup::ThresholdLevels() const {
    return {&thresholds_, &thresholdCount_, "Distance", K::kDistance};
}

FbxLODGroup::Levels FbxLODGroup::DisplayLevelList() const {
    return {&displayLevels_, &displayLevelCount_, "Enum", K::kEnum};
}

// A count of 0 stands for unknown as well as for empty, so an empty list is looked at again on
// each call. Once the count is above 0 the children are not walked again; levels have to be added
// through SetLevel to keep it in step.
int FbxLODGroup::CountOf(const Levels& levels) {
    if (*levels.count == 0 && levels.compound->IsUsable()) {
        int children = 0;
        for (FbxPropertyRef child = levels.compound->FirstChild(); child.IsUsable();
             child = child.NextSibling()) {
            ++children;
        }
        *levels.count = children;
    }
    return *levels.count;
}

// The value must point at storage that fits the kind of the list: an FbxDistanceValue for
// thresholds, a 32-bit integer for display levels.
bool FbxLODGroup::SetLevel(const Levels& levels, int level, const void* value, bool create) {
    const FbxCharString name = LevelName(level);
    FbxPropertyRef child = levels.compound->ChildByName(name.Text());
    if (!child.IsUsable() && create) {
        bool created = false;
        child = FbxDeclareChildProperty(*levels.compound, levels.typeName, name.Text(), created);
        // Only a newly made child raises the count. Adding to a list of two makes "Level2" and
        // moves the count from 2 to 3; had "Level2" been there already, its value would be
        // replaced and the count would stay 2.
        if (created) ++*levels.count;
    }
    return child.IsUsable() && child.WriteValue(value, levels.kind, true);
}

bool FbxLODGroup::ReadLevel(const Levels& levels, int level, void* value) {
    if (level < 0 || level > CountOf(levels) || !levels.compound->IsUsable()) return false;
    const FbxPropertyRef child = levels.compound->ChildByName(LevelName(level).Text());
    return child.IsUsable() && child.ReadValue(value, levels.kind);
}

int FbxLODGroup::ThresholdCount() const { return CountOf(ThresholdLevels()); }

int FbxLODGroup::DisplayLevelCount() const { return CountOf(DisplayLevelList()); }

// The current count serves as the number of the new level, since numbering starts at 0: an empty
// list gets "Level0", a list of three gets "Level3".
bool FbxLODGroup::AddThreshold(const FbxDistanceValue& distance) {
    if (!thresholds_.IsUsable()) return false;
    return SetLevel(ThresholdLevels(), ThresholdCount(), &distance, true);
}

bool FbxLODGroup::AddDisplayLevel(int value) {
    if (!displayLevels_.IsUsable()) return false;
    const std::int32_t stored = value;
    return SetLevel(DisplayLevelList(), DisplayLevelCount(), &stored, true);
}

bool FbxLODGroup::SetThreshold(int level, const FbxDistanceValue& distance) {
    if (level < 0 || level >= ThresholdCount() || !thresholds_.IsUsable()) return false;
    // With create false, a level within the range whose child is missing gives false instead of
    // being made.
    return SetLevel(ThresholdLevels(), level, &distance, false);
}

bool FbxLODGroup::SetDisplayLevel(int level, int value) {
    if (level < 0 || level >= DisplayLevelCount() || !displayLevels_.IsUsable()) return false;
    const std::int32_t stored = value;
    return SetLevel(DisplayLevelList(), level, &stored, false);
}

bool FbxLODGroup::Threshold(int level, FbxDistanceValue& distance) const {
    return ReadLevel(ThresholdLevels(), level, &distance);
}

bool FbxLODGroup::DisplayLevel(int level, int& value) const {
    std::int32_t stored = 0;
    // A failed read leaves the caller's value untouched.
    if (!ReadLevel(DisplayLevelList(), level, &stored)) return false;
    value = stored;
    return true;
}

}  // namespace rezida
