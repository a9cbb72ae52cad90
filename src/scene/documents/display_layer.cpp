/*
 * Adds four properties to an exclusive collection: a colour and three switches, declared in a
 * constant table and created after the base class has built its own. Membership is left wholly to
 * the base class, whose AddMember asks ClassIdOf for the class to compare, so the override here is
 * what makes layers exclusive among layers.
 */
#include "scene/documents/display_layer.h"

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

using P = FbxDisplayLayer::Prop;

// Switch defaults are written as numbers, 1.0 for true and 0.0 for false. Rows keep the order of
// Prop because Property() indexes by it.
constexpr FbxPropertyRow kRows[] = {
    {P::kColor, "Color", "Color", FbxValueKind::kVector, {0.8, 0.8, 0.8}},
    {P::kShow, "Show", "Bool", FbxValueKind::kBool, {1.0}},
    {P::kFreeze, "Freeze", "Bool", FbxValueKind::kBool, {0.0}},
    {P::kLODBox, "LODBox", "Bool", FbxValueKind::kBool, {0.0}},
};
static_assert(FbxRowsFollowSlots(kRows));

}  // namespace

FbxClassInfo* FbxDisplayLayer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::DisplayLayer);
}

FbxClassInfo* FbxDisplayLayer::ClassIdOf() const { return StaticClassId(); }

FbxDisplayLayer* FbxDisplayLayer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxDisplayLayer>(manager, name);
}

FbxDisplayLayer* FbxDisplayLayer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxDisplayLayer>(container, name);
}

void FbxDisplayLayer::BuildProperties(bool forceSet) {
    FbxCollectionExclusive::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

}  // namespace rezida
