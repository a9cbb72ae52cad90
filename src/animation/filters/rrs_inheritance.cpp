/*
 * Divides the parent's scaling out of nodes of inherit type 2, then marks them as type 1. Convert
 * walks a subtree from the leaves up; for each node ConvertNode rewrites the static scaling, hands
 * the first layer of every stack to ConvertLayer, and changes the type last, so a second run skips
 * the node. Install makes the walk reachable through the scene's fix-up hooks.
 */
#include "animation/filters/rrs_inheritance.h"

#include <cmath>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "animation/filters/curve_filter_key_reducer.h"
#include "animation/filters/curve_filter_scale.h"
#include "fileio/import/io_settings.h"
#include "foundation/math/vector.h"
#include "object/values/value_kind.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

namespace {

constexpr int kInheritRSrs = 1;
constexpr int kInheritRrs = 2;
// Serves both as the tolerance of comparisons and as the smallest size of a divisor.
constexpr double kSmall = 1e-6;

bool Near(double a, double b) { return std::fabs(a - b) <= kSmall; }

FbxVec3 ScalingOf(const FbxNode& node) {
    // Starts at 1 on each axis, so a read that fails without writing leaves a neutral scaling.
    FbxVec3 value(1.0, 1.0, 1.0);
    (void)node.Property(FbxNodeProperty::kLclScaling).ReadValue(&value, FbxValueKind::kVector);
    return value;
}

bool IsSkeleton(const FbxNode& node) {
    const FbxNodeAttribute* attribute = node.NodeAttribute();
    return attribute != nullptr && attribute->AttributeKind() == FbxAttributeKind::kSkeleton;
}

// A failed read gives 0, which is neither constant above, so such a node is not converted.
int InheritTypeOf(const FbxNode& node) {
    int type = 0;
    return node.InheritType(type) ? type : 0;
}

// A curve can exist without keys; it then counts as not animated.
bool HasKeys(const FbxAnimCurve* curve) { return curve != nullptr && curve->KeyCount() > 0; }

void ScaleCurve(FbxAnimCurve& curve, double factor) {
    FbxCurveFilterScale scale;
    scale.SetScale(factor);
    FbxAnimCurve* curves[] = {&curve};
    (void)scale.ApplyCurves(curves, 1, nullptr);
}

// The node's scaling curves in one layer against the parent's.
void ConvertLayer(FbxScene& scene, FbxNode& node, FbxAnimLayer& layer, const FbxVec3& parentScaling,
                  double units, bool parentIsSkeleton, const FbxIOSettings* settings) {
    const FbxPropertyRef& scaling = node.Property(FbxNodeProperty::kLclScaling);
    FbxAnimCurveNode* own = scaling.AnimCurveNodeIn(&layer, false);
    FbxAnimCurveNode* parents =
        node.Parent()->Property(FbxNodeProperty::kLclScaling).AnimCurveNodeIn(&layer, false);
    FbxAnimCurve* curves[3] = {};
    FbxAnimCurve* parentCurves[3] = {};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        curves[i] = own != nullptr ? own->CurveAt(i, 0) : nullptr;
        parentCurves[i] = parents != nullptr ? parents->CurveAt(i, 0) : nullptr;
        any = any || curves[i] != nullptr || parentCurves[i] != nullptr;
    }
    // A stack that animates neither scaling has nothing to convert.
    if (!any) return;

    // The node's missing curves start at the neutral scaling of the units.
    for (int i = 0; i < 3; ++i) {
        if (curves[i] != nullptr) continue;
        // The curve node is created only now, once some curve is known to exist, so layers that
        // animate neither scaling gain nothing. The division below needs units away from zero,
        // which ConvertNode ensures.
        if (own == nullptr) own = scaling.AnimCurveNodeIn(&layer, true);
        if (own == nullptr) return;
        (void)own->SetChannelValue(i, 1.0 / units);
        curves[i] = own->CreateCurveAt(own->NameText(), i);
    }

    const FbxNode* grandparent = node.Parent()->Parent();
    // True when the parent is a direct child of the root; the parent itself is never null here, as
    // ConvertNode checked it.
    const bool underRoot = grandparent != nullptr && grandparent == scene.RootNode();
    for (int i = 0; i < 3; ++i) {
        FbxAnimCurve* curve = curves[i];
        if (curve == nullptr || (!HasKeys(curve) && !HasKeys(parentCurves[i]))) continue;
        // An animated parent needs compensation over time, even if the node's own curve has no
        // keys yet; a static parent needs only one factor.
        if (HasKeys(parentCurves[i])) {
            if (own != nullptr && own->CurveAt(i, 0) != curve) (void)own->ConnectCurveAt(curve, i, true);
            // The order matters: the node's curve comes first, the parent's second.
            FbxAnimCurve* pair[] = {curve, parentCurves[i]};
            FbxCurveFilterScaleCompensate compensate;
            if (compensate.ApplyWithSettings(pair, 2, settings, nullptr)) {
                FbxCurveFilterConstantKeyReducer reducer;
                reducer.ReadSettings(false, settings);
                // Overrides the rotation precision just read, falling back to that same value if
                // the option is absent.
                if (settings != nullptr) {
                    reducer.SetRotationPrecision(settings->GetDoubleOption(
                        "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|"
                        "CurveFilterCstKeyRedRPrec",
                        reducer.RotationPrecision()));
                }
                // Set after ReadSettings so that the options read there can't replace it.
                reducer.SetKeepFirstAndLast(false);
                FbxAnimCurve* alone[] = {curve};
                (void)reducer.ApplyCurves(alone, 1, nullptr);
            }
        } else {
            double c = parentScaling[i];
            // Keeps the reciprocal finite and the sign intact: 0 becomes 1e-6, and -1e-9 becomes
            // -1e-6.
            if (std::fabs(c) <= kSmall) c = c < 0.0 ? -kSmall : kSmall;
            // With units 100 and c 0.01, 1/c equals the units, so under the root a non-skeleton
            // parent's factor is skipped and only the units step below applies.
            const bool neutral = Near(c, 1.0) || (!parentIsSkeleton && underRoot && Near(units, 1.0 / c));
            if (!neutral) ScaleCurve(*curve, 1.0 / c);
        }
        // Comes on top of either branch: with c = 2 and units = 100 a curve is scaled by 0.5 and
        // then by 0.01, 0.005 in all.
        if (!parentIsSkeleton && underRoot && !Near(units, 0.0) && !Near(units, 1.0)) {
            ScaleCurve(*curve, 1.0 / units);
        }
    }
}

void ConvertNode(FbxScene& scene, FbxNode& node, const FbxIOSettings* settings) {
    FbxNode* parent = node.Parent();
    // Nodes directly under the root keep their inherit type as well as their scaling.
    if (InheritTypeOf(node) != kInheritRrs || parent == nullptr || parent == scene.RootNode()) return;
    const bool parentIsSkeleton = IsSkeleton(*parent);
    double units = settings != nullptr
                       ? settings->GetDoubleOption("Import|AdvOptGrp|UnitsGrp|UnitsScale", 1.0)
                       : 1.0;
    if (std::fabs(units) <= kSmall) units = 1.0;

    FbxVec3 scaling = ScalingOf(node);
    FbxVec3 parentScaling = ScalingOf(*parent);
    const FbxNode* grandparent = parent->Parent();
    // Changes only the local copy, which also feeds ConvertLayer. With units 100 a parent scaling
    // of 2 counts as 0.02, so a node scaling of 1 becomes 50.
    if (InheritTypeOf(*parent) != kInheritRrs && grandparent != scene.RootNode()) {
        for (int i = 0; i < 3; ++i) parentScaling[i] /= units;
    }
    for (int i = 0; i < 3; ++i) scaling[i] /= parentScaling[i];
    (void)node.Property(FbxNodeProperty::kLclScaling).WriteValue(&scaling, FbxValueKind::kVector, true);

    const int stacks = scene.MemberCountOf<FbxAnimStack>();
    for (int s = 0; s < stacks; ++s) {
        FbxAnimStack* stack = scene.MemberOfAt<FbxAnimStack>(s);
        // Only the first layer of a stack is converted; further layers keep their curves.
        FbxAnimLayer* layer = stack != nullptr ? stack->AnimLayerAt(0) : nullptr;
        if (layer != nullptr) {
            ConvertLayer(scene, node, *layer, parentScaling, units, parentIsSkeleton, settings);
        }
    }
    node.SetInheritType(kInheritRSrs);
}

}  // namespace

void FbxRrsInheritanceConversion::Convert(FbxScene& scene, FbxNode& node,
                                          const FbxIOSettings* settings) {
    const int children = node.ChildCount(false);
    for (int i = 0; i < children; ++i) {
        if (FbxNode* child = node.ChildAt(i)) Convert(scene, *child, settings);
    }
    // Must follow the children, which divide by this node's unconverted scaling. For a type 2
    // chain scaled 2, 4, 8 below the root, with units 1, the last node becomes 8 / 4 = 2 and then
    // the middle one 4 / 2 = 2; the other order would give the last one 8 / 2 = 4.
    ConvertNode(scene, node, settings);
}

void FbxRrsInheritanceConversion::Install() noexcept {
    // Starts from the hooks in force and replaces one, so the others stay installed.
    FbxSceneFixupHooks hooks = FbxScene::FixupHooks();
    hooks.convertRrsInheritance = &FbxRrsInheritanceConversion::Convert;
    FbxScene::InstallFixupHooks(hooks);
}

}  // namespace rezida
