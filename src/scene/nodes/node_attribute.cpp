/*
 * Implements the common base of node attributes: creation, the "Color" property, and lookup of the
 * nodes that use an attribute. Nothing here stores those nodes; each query starts at the
 * attribute's root property and filters its destination objects by the FbxNode class, so the
 * answers follow the current connections. Class records come from FbxClassTable and can be null,
 * which the node queries test before they build a filter.
 */
#include "scene/nodes/node_attribute.h"

#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/objects/object_criterion.h"
#include "scene/nodes/node.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

using S = FbxClassSlot;

// The class of each kind, 0 to 21.
constexpr FbxClassSlot kKindClasses[] = {
    S::NodeAttribute,  S::Null,         S::Marker,
    S::Skeleton,       S::Mesh,         S::Nurbs,
    S::Patch,          S::Camera,       S::CameraStereo,
    S::CameraSwitcher, S::Light,        S::OpticalReference,
    S::Marker,         S::NurbsCurve,   S::TrimNurbsSurface,
    S::Boundary,       S::NurbsSurface, S::Shape,
    S::LODGroup,       S::SubDiv,       S::CachedEffect,
    S::Line,
};
constexpr int kKindCount = sizeof(kKindClasses) / sizeof(kKindClasses[0]);
// The table is indexed by the kind's number, so a new kind needs its row at that same position.
// This check catches a missing row, not two rows in the wrong order.
static_assert(kKindCount == static_cast<int>(FbxAttributeKind::kLine) + 1);

FbxObjectCriterion NodeCriterion() {
    return FbxObjectCriterion::ClassIsA(FbxNode::StaticClassId());
}

}  // namespace

FbxClassInfo* FbxNodeAttribute::StaticClassId() noexcept {
    return FbxClassTable::Id(S::NodeAttribute);
}

FbxClassInfo* FbxNodeAttribute::ClassIdOf() const { return StaticClassId(); }

FbxNodeAttribute* FbxNodeAttribute::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxNodeAttribute>(manager, name);
}

FbxNodeAttribute* FbxNodeAttribute::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxNodeAttribute>(container, name);
}

void FbxNodeAttribute::BuildProperties(bool forceSet) {
    FbxObject::BuildProperties(forceSet);
    // Not animatable: the colour only tells how a viewer draws the attribute.
    color_ = FbxAddVectorProperty(*this, "Color", FbxVec3(0.8, 0.8, 0.8), forceSet, 0, "Color");
}

int FbxNodeAttribute::NodeCount() const {
    // Without a registered node class there is nothing to filter by, so the count is 0.
    if (FbxNode::StaticClassId() == nullptr) return 0;
    return FbxPropertyRef::RootOf(this).CountDestinationObjectsMatching(NodeCriterion());
}

FbxNode* FbxNodeAttribute::NodeAt(int index) const {
    // Past the last node the fetch finds no entry: no count is needed first.
    if (index < 0 || FbxNode::StaticClassId() == nullptr) return nullptr;
    return dynamic_cast<FbxNode*>(
        FbxPropertyRef::RootOf(this).DestinationObjectMatchingAt(NodeCriterion(), index));
}

FbxClassInfo* FbxNodeAttribute::AttributeClassForKind(int kind) noexcept {
    // So -1 and 22 both give the base class, while 12 reads its own row and gives the same class
    // as 2.
    if (kind < 0 || kind >= kKindCount) return StaticClassId();
    return FbxClassTable::Id(kKindClasses[kind]);
}

FbxNodeAttribute* FbxCastToNodeAttribute(FbxObject* object) {
    // The class record decides first; the C++ cast then has to agree.
    if (object == nullptr || !object->IsOfClass(FbxNodeAttribute::StaticClassId())) return nullptr;
    return dynamic_cast<FbxNodeAttribute*>(object);
}

}  // namespace rezida
