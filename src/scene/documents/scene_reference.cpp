/*
 * Builds the properties of a scene reference from one table. BuildProperties lets the base class
 * add its own first, then turns each row into a property of the object and hands over the
 * properties_ array for the handles, which Property later reads by Prop number. Creation and class
 * lookup go through the shared templates and the class table.
 */
#include "scene/documents/scene_reference.h"

#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {

namespace {

using K = FbxValueKind;
using P = FbxSceneReference::Prop;

// Rows keep the order of Prop, because a handle is found by its enum number: kReferenceDepth is 3,
// so its row must be the fourth.
constexpr FbxPropertyRow kRows[] = {
    {P::kReferenceFilePath, "ReferenceFilePath", "KString", K::kKString, {0.0, 0.0, 0.0, ""}},
    {P::kReferenceNameSpace, "ReferenceNameSpace", "KString", K::kKString, {0.0, 0.0, 0.0, ""}},
    {P::kReferenceNodeName, "ReferenceNodeName", "KString", K::kKString, {0.0, 0.0, 0.0, ""}},
    {P::kReferenceDepth, "ReferenceDepth", "Integer", K::kInteger, {0.0}},
    {P::kIsLoaded, "IsLoaded", "Bool", K::kBool, {0.0}},
    {P::kIsLocked, "IsLocked", "Bool", K::kBool, {0.0}},
    {P::kIsOriginalProxy, "IsOriginalProxy", "Bool", K::kBool, {0.0}},
    {P::kIsActiveProxy, "IsActiveProxy", "Bool", K::kBool, {0.0}},
    {P::kProxyManagerName, "ProxyManagerName", "KString", K::kKString, {0.0, 0.0, 0.0, ""}},
    {P::kProxyTag, "ProxyTag", "KString", K::kKString, {0.0, 0.0, 0.0, ""}},
};
// Checked at compile time, which is why kRows has to be constexpr.
static_assert(FbxRowsFollowSlots(kRows));

}  // namespace

FbxClassInfo* FbxSceneReference::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::SceneReference);
}

FbxClassInfo* FbxSceneReference::ClassIdOf() const { return StaticClassId(); }

FbxSceneReference* FbxSceneReference::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxSceneReference>(manager, name);
}

FbxSceneReference* FbxSceneReference::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxSceneReference>(container, name);
}

void FbxSceneReference::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    FbxBuildPropertyRows(*this, kRows, properties_, forceSet);
}

}  // namespace rezida
