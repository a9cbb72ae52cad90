/*
 * Builds, resets and edits the properties of an animation layer and makes the curve nodes that
 * belong to it. BuildProperties fills the property references that the other methods read and
 * write, so it has to run before them. The bypass methods share one 64-bit mask with a bit per
 * value kind. CreateCurveNode ties a new node to both the layer and the animated property.
 */
#include "animation/eval/anim_layer.h"

#include "animation/eval/anim_curve_node.h"
#include "foundation/math/vector.h"
#include "object/classes/class_table.h"
#include "object/values/value_kind.h"
#include "scene/nodes/property_build.h"
#include "scene/scene_classes.h"

namespace rezida {
namespace {

constexpr double kDefaultWeight = 100.0;
constexpr double kDefaultGrey = 0.8;
// Bits 0 to 23, written when all kinds are bypassed at once. Bit 0 is set too, though
// InBypassRange refuses kind 0, so no query reports it.
constexpr std::uint64_t kEveryKind = 0xFFFFFF;

bool InBypassRange(int valueKind) { return valueKind >= 1 && valueKind <= 23; }

}  // namespace

FbxClassInfo* FbxAnimLayer::StaticClassId() noexcept {
    return FbxClassTable::Id(FbxClassSlot::AnimLayer);
}

FbxClassInfo* FbxAnimLayer::ClassIdOf() const { return StaticClassId(); }

FbxAnimLayer* FbxAnimLayer::Create(FbxObjectManager* manager, const char* name) {
    return FbxCreateObject<FbxAnimLayer>(manager, name);
}

FbxAnimLayer* FbxAnimLayer::CreateIn(FbxObject* container, const char* name) {
    return FbxCreateObjectIn<FbxAnimLayer>(container, name);
}

// The base class builds its properties first. For each default passed by address, the value kind
// has to match the type of the local it points to, such as kULongLong for the 64-bit none.
void FbxAnimLayer::BuildProperties(bool forceSet) {
    FbxCollection::BuildProperties(forceSet);
    weight = FbxAddNumberProperty(*this, "Weight", kDefaultWeight, forceSet,
                                  FbxPropertyFlags::kAnimatable);
    const bool off = false;
    mute = FbxBuildProperty(*this, "Bool", "Mute", forceSet, 0, &off, FbxValueKind::kBool);
    solo = FbxBuildProperty(*this, "Bool", "Solo", forceSet, 0, &off, FbxValueKind::kBool);
    lock = FbxBuildProperty(*this, "Bool", "Lock", forceSet, 0, &off, FbxValueKind::kBool);
    color = FbxAddVectorProperty(*this, "Color", FbxVec3(kDefaultGrey, kDefaultGrey, kDefaultGrey),
                                 forceSet, 0, "Color");
    const int zero = 0;
    blendMode =
        FbxBuildProperty(*this, "Enum", "BlendMode", forceSet, 0, &zero, FbxValueKind::kInteger);
    rotationAccumulationMode = FbxBuildProperty(*this, "Enum", "RotationAccumulationMode", forceSet,
                                                0, &zero, FbxValueKind::kInteger);
    scaleAccumulationMode = FbxBuildProperty(*this, "Enum", "ScaleAccumulationMode", forceSet, 0,
                                             &zero, FbxValueKind::kInteger);
    const std::uint64_t none = 0;
    blendModeBypass = FbxBuildProperty(*this, "ULongLong", "BlendModeBypass", forceSet, 0, &none,
                                       FbxValueKind::kULongLong);
}

bool FbxAnimLayer::IsBlendModeBypassed(int valueKind) const {
    // The range check also keeps the shift below the 64 bits of the mask. With mask 8, kind 3
    // gives true and kind 2 false.
    if (!InBypassRange(valueKind)) return false;
    return (blendModeBypass.GetULongLong() & (std::uint64_t{1} << valueKind)) != 0;
}

void FbxAnimLayer::SetBlendModeBypass(int valueKind, bool bypass) {
    std::uint64_t mask = blendModeBypass.GetULongLong();
    if (InBypassRange(valueKind)) {
        // Only the one bit changes: setting kind 3 in mask 2 gives 10, and clearing it again gives
        // 2.
        const std::uint64_t bit = std::uint64_t{1} << valueKind;
        mask = bypass ? (mask | bit) : (mask & ~bit);
    } else if (valueKind == kAllValueKinds) {
        mask = bypass ? kEveryKind : 0;
    } else {
        return;
    }
    (void)blendModeBypass.WriteValue(&mask, FbxValueKind::kULongLong, true);
}

// Apart from the weight and grey constants, the values are written out here a second time, so a
// default changed in BuildProperties has to be changed here as well.
void FbxAnimLayer::ResetToDefaults() {
    const double fullWeight = kDefaultWeight;
    (void)weight.WriteValue(&fullWeight, FbxValueKind::kNumber, true);
    const bool off = false;
    for (const FbxPropertyRef* flag : {&mute, &solo, &lock}) {
        (void)flag->WriteValue(&off, FbxValueKind::kBool, true);
    }
    const FbxVec3 grey(kDefaultGrey, kDefaultGrey, kDefaultGrey);
    (void)color.WriteValue(&grey, FbxValueKind::kVector, true);
    const int zero = 0;
    for (const FbxPropertyRef* mode :
         {&blendMode, &rotationAccumulationMode, &scaleAccumulationMode}) {
        (void)mode->WriteValue(&zero, FbxValueKind::kInteger, true);
    }
    const std::uint64_t none = 0;
    (void)blendModeBypass.WriteValue(&none, FbxValueKind::kULongLong, true);
}

// No search is made for a node the layer already has: BakeLayers asks for a new one while the old
// ones are still linked.
FbxAnimCurveNode* FbxAnimLayer::CreateCurveNode(const FbxPropertyRef& property) {
    if (!property.IsUsable() || !property.TestFlag(FbxPropertyFlags::kAnimatable)) return nullptr;
    FbxObject* scene = OwningScene();
    if (scene == nullptr) return nullptr;
    // The checks come before the node is made, so a refused property or a layer outside a scene
    // leaves nothing behind.
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(property, scene);
    if (node == nullptr) return nullptr;
    (void)RootProperty().LinkSourceObject(node, 0);
    (void)property.ChangeFlag(FbxPropertyFlags::kAnimated, true);
    (void)property.LinkSourceObject(node, 0);
    return node;
}

}  // namespace rezida
