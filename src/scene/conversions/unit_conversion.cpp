/*
 * Converts a scene or a node tree to the target unit by scaling transforms instead of geometry.
 * The conversion is carried by the top of the tree, either in the translation and scaling of the
 * nodes right under the root or in the scaling of one marker node, and reaches the nodes below
 * through inheritance. ConvertSubtree is the common core; optional passes then adjust values that
 * inheritance does not change, such as limits, cluster matrices and clip planes. The two scene
 * entry points also rewrite the poses and store the new unit. Former transforms must be captured
 * before the first write, because the pivots are solved against them.
 */
#include "scene/conversions/unit_conversion.h"

#include <cmath>
#include <cstring>

#include "object/classes/class_table.h"
#include "object/properties/property_ref.h"
#include "object/values/value_kind.h"
#include "scene/conversions/conversion_hooks.h"
#include "scene/conversions/conversion_node_set.h"
#include "scene/conversions/conversion_steps.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/views/limits_view.h"

namespace rezida {

namespace {

using Steps = FbxConversionSteps;
using P = FbxNodeProperty;

constexpr const char* kRootMarker = "Fbx_Root";

// A factor that is no finite number above zero (a unit of scale factor 0
// on either side) would fold the scene flat or fill it with infinities:
// such a conversion changes nothing.
bool UsableFactor(double factor) { return std::isfinite(factor) && factor > 0.0; }

void MultiplyVector(const FbxPropertyRef& property, double factor) {
    const FbxVec3 v = Steps::ReadVector(property);
    Steps::WriteVector(property, FbxVec3(v.x() * factor, v.y() * factor, v.z() * factor));
}

// Leaves w as it was, so only the three spatial components change.
FbxVec4 Scaled(const FbxVec4& v, double factor) {
    return FbxVec4(v.x() * factor, v.y() * factor, v.z() * factor, v.w());
}

FbxAffine4 Translation(const FbxVec4& v) {
    FbxAffine4 m;
    m.PlaceTranslation(v);
    return m;
}

FbxAffine4 Rotation(const FbxVec4& v) {
    FbxAffine4 m;
    m.PlaceRotation(v);
    return m;
}

FbxAffine4 Scaling(const FbxVec4& v) {
    FbxAffine4 m;
    m.PlaceScaling(v);
    return m;
}

FbxVec4 Vec4Of(const FbxVec3& v) { return FbxVec4(v.x(), v.y(), v.z(), 0.0); }

}  // namespace

// Callers multiply lengths in the source unit by this result to get lengths in the target unit:
// with a factor of 100, a translation of 2 becomes 200.
double FbxUnitConversion::FactorFrom(const FbxUnitScale& source) const {
    return FbxUnitScale::FactorBetween(target_.ScaleFactor(), source.ScaleFactor());
}

// When the scene is already in the target unit, no node or pose is touched, but both unit settings
// are still written. An unusable factor leaves before that, so the settings then stay as they
// were.
void FbxUnitConversion::ConvertSceneUnits(FbxScene* scene,
                                          const FbxUnitConversionOptions& options) const {
    if (scene == nullptr) return;
    FbxGlobalSettings* settings = scene->GlobalSettings();
    if (settings == nullptr) return;
    const FbxUnitScale source = settings->SystemUnit();
    const double factor = FactorFrom(source);
    if (!UsableFactor(factor)) return;
    if (source != target_) {
        // The multiplier goes in first, so the transforms ConvertSubtree captures as the former
        // ones already contain it. A child scaling of 1 with multiplier 2 and factor 100 becomes 2
        // here and 200 afterwards.
        ApplyMultiplier(scene->RootNode(), true);
        ConvertSubtree(scene->RootNode(), source, false, options);
        // Pose entries store their own matrices, so changing the nodes does not convert them.
        ScalePoses(*scene, factor);
    }
    settings->StoreOriginalSystemUnit(source);
    settings->StoreSystemUnit(target_);
}

// Puts the whole conversion into the scaling of one marker node and leaves the transforms of its
// direct children alone. Nothing happens unless the marker's name contains the root marker text; a
// substring is enough.
void FbxUnitConversion::ConvertSceneUnitsAtRoot(FbxScene* scene, FbxNode* marker,
                                                const FbxUnitConversionOptions& options) const {
    if (scene == nullptr || marker == nullptr) return;
    if (std::strstr(marker->NameText(), kRootMarker) == nullptr) return;
    FbxGlobalSettings* settings = scene->GlobalSettings();
    if (settings == nullptr) return;
    const FbxUnitScale source = settings->SystemUnit();
    if (source == target_) return;
    const double factor = FactorFrom(source);
    if (!UsableFactor(factor)) return;
    // This replaces the marker's scaling rather than multiplying it, so the multiplier has to be
    // applied afterwards or it would be lost. Factor 100 and multiplier 2 give a scaling of 200 on
    // each axis.
    Steps::WriteVector(marker->Property(P::kLclScaling), FbxVec3(factor, factor, factor));
    ApplyMultiplier(marker, false);
    ConvertSubtree(marker, source, true, options);
    ScalePoses(*scene, factor);
    settings->StoreSystemUnit(target_);
}

// Converts the tree alone: poses and global settings stay untouched, and the node's direct
// children do not receive the target's multiplier.
void FbxUnitConversion::ConvertNodeTree(FbxNode* node, const FbxUnitScale& source,
                                        const FbxUnitConversionOptions& options) const {
    ConvertSubtree(node, source, false, options);
}

// Without a root marker, the node's direct children take the factor into their translation and
// scaling; with one, the marker's scaling already carries it and that whole block is skipped. The
// optional passes at the end run in both cases.
void FbxUnitConversion::ConvertSubtree(FbxNode* node, const FbxUnitScale& source, bool rootMarker,
                                       const FbxUnitConversionOptions& options) const {
    if (source == target_ || node == nullptr) return;
    const double factor = FactorFrom(source);
    if (!UsableFactor(factor)) return;
    const FbxDynArray<int> none;
    FbxConversionNodeSet set;
    if (!rootMarker) {
        set.Collect(node, FbxConversionNodeSet::kChildren, none);
        // The former local transforms, taken before anything changes.
        FbxDynArray<FbxAffine4> former;
        // A failed allocation leaves here, before this function has changed a node.
        if (!former.Resize(set.Nodes().Count())) return;
        for (int i = 0; i < set.Nodes().Count(); ++i) {
            FbxNode* child = set.Nodes()[i];
            if (child == nullptr) continue;
            // Stored under the child's index in the set, which the pivot step uses again to find
            // it. The set must therefore not be cleared or collected anew until that loop is done;
            // a null child just leaves its slot unused.
            former[i] = child->LocalTransformAt(FbxTimeValue(FbxTimeValue::kInfinite),
                                                FbxNode::kSourcePivot, false, true);
        }
        // Curves and property values are scaled by the same factor, so animated and static
        // transforms stay in step.
        ScaleCurveNodes(set.ScalingCurveNodes(), factor);
        ScaleCurveNodes(set.TranslationCurveNodes(), factor);
        ScaleTranslationAndScaling(set.Nodes(), factor);
        for (int i = 0; i < set.Nodes().Count(); ++i) {
            // Comes after the scaling of translation and scaling, because it reads the new values
            // from the node and compares them with the former transform.
            if (set.Nodes()[i] != nullptr) ResolvePivots(*set.Nodes()[i], factor, former[i]);
        }
        former.Release();
        // Nodes deeper down that do not take their parent's scaling miss the factor put on the
        // first level, so they receive it in their own scaling, together with the multiplier.
        if (options.scaleNonInheriting) {
            // Collect appends, so without this the first-level nodes would still be in the set and
            // have their scaling multiplied a second time.
            set.Clear();
            set.Collect(node, FbxConversionNodeSet::kNonInheriting, none);
            ScaleCurveNodes(set.ScalingCurveNodes(), factor);
            ScaleScaling(set.Nodes(), factor * target_.Multiplier());
        }
    }
    set.Clear();
    // Takes the descendants but not the node itself. No attribute kind is excluded, and each pass
    // below picks out the nodes it applies to.
    set.Collect(node, FbxConversionNodeSet::kDescendants, none);
    for (FbxNode* each : set.Nodes()) {
        if (each == nullptr) continue;
        if (options.scaleLimits) ScaleLimits(*each, factor);
        if (options.scaleClusters) ScaleClusters(*each, factor);
        if (options.scaleLightIntensity) ScaleLightIntensity(*each, factor);
        if (options.scalePhotometric) ScalePhotometricProperties(*each, factor);
        if (options.scaleCameraClipPlanes) ScaleCameraClipPlanes(*each, factor);
    }
}

// With children set, multiplies the scaling of the node's direct children, otherwise that of the
// node itself. A multiplier of 1 changes nothing.
void FbxUnitConversion::ApplyMultiplier(FbxNode* node, bool children) const {
    const double multiplier = target_.Multiplier();
    if (node == nullptr || multiplier == 1.0) return;
    if (!children) {
        MultiplyVector(node->Property(P::kLclScaling), multiplier);
        return;
    }
    FbxConversionNodeSet set;
    set.Collect(node, FbxConversionNodeSet::kChildren, FbxDynArray<int>());
    ScaleScaling(set.Nodes(), multiplier);
}

void FbxUnitConversion::ScaleTranslationAndScaling(const FbxDynArray<FbxNode*>& nodes,
                                                   double factor) {
    for (FbxNode* node : nodes) {
        if (node == nullptr) continue;
        MultiplyVector(node->Property(P::kLclTranslation), factor);
        MultiplyVector(node->Property(P::kLclScaling), factor);
    }
}

void FbxUnitConversion::ScaleScaling(const FbxDynArray<FbxNode*>& nodes, double factor) {
    for (FbxNode* node : nodes) {
        if (node != nullptr) MultiplyVector(node->Property(P::kLclScaling), factor);
    }
}

// Scales both the channel values and the keys of their curves. If one of the four hooks needed is
// not installed, nothing is changed, so a curve node is never left with scaled values and unscaled
// keys for want of a hook.
void FbxUnitConversion::ScaleCurveNodes(const FbxDynArray<FbxObject*>& curveNodes, double factor) {
    const FbxConversionAnimationHooks& hooks = FbxConversionHooks::Animation();
    if (hooks.channelProperty == nullptr || hooks.curveAt == nullptr || hooks.keyCount == nullptr ||
        hooks.scaleKeys == nullptr) {
        return;
    }
    for (FbxObject* curveNode : curveNodes) {
        if (curveNode == nullptr) continue;
        // Always the three components of a vector, whatever the curve node
        // says of its channels.
        for (int j = 0; j < 3; ++j) {
            const FbxPropertyRef property = hooks.channelProperty(*curveNode, j);
            // The channel's own value is scaled whether or not a curve is connected. With factor
            // 100, a channel value of 2 becomes 200 and a key of 0.5 becomes 50.
            if (property.IsUsable()) Steps::WriteNumber(property, property.GetDouble() * factor);
            // Index 0 takes the channel's first curve; further curves on the same channel are not
            // touched.
            FbxObject* curve = hooks.curveAt(*curveNode, j, 0);
            if (curve != nullptr && hooks.keyCount(*curve) > 0) {
                hooks.scaleKeys(*curve, static_cast<float>(factor), true);
            }
        }
    }
}

// Solves for a rotation pivot, rotation offset and scaling offset with which the already scaled
// translation and scaling give the former local transform G followed by the uniform scale F.
// Example without rotation, with former scaling 1, factor 2, rotation pivot 1, rotation offset 3
// and x translation 10, now 20: the pivot becomes 5, the rotation offset stays 3 and the scaling
// offset becomes 3. A point x then maps to 2x + 3 + 3 + 20 = 2x + 26, which equals 2(x + 13).
void FbxUnitConversion::ResolvePivots(FbxNode& node, double factor, const FbxAffine4& former) {
    const FbxVec4 sp = node.ScalingPivot(0);
    const FbxVec4 rp = node.RotationPivot(0);
    const FbxVec4 ro = node.RotationOffset(0);
    const FbxVec4 t = Vec4Of(Steps::ReadVector(node.Property(P::kLclTranslation)));
    const FbxVec4 r = Vec4Of(Steps::ReadVector(node.Property(P::kLclRotation)));
    const FbxVec4 s = Vec4Of(Steps::ReadVector(node.Property(P::kLclScaling)));
    const FbxAffine4 f = Scaling(FbxVec4(factor, factor, factor, 0.0));
    // In row-vector order the post-rotation applies first, then the local rotation, then the
    // pre-rotation.
    const FbxAffine4 all = Steps::Then(Steps::Then(Rotation(node.PostRotation(0)), Rotation(r)),
                                       Rotation(node.PreRotation(0)));
    // T(p)⁻¹ · Rall · T(p): the rotation about a pivot.
    const auto about = [&all](const FbxVec4& pivot) {
        return Steps::Then(Steps::Then(Translation(pivot).Inverted(), all), Translation(pivot));
    };

    // 1. Where the rotation pivot was, scaled.
    const FbxVec4 unscaled(t.x() / factor, t.y() / factor, t.z() / factor, 0.0);
    const FbxAffine4 before =
        Steps::Then(Steps::Then(Steps::Then(about(rp), Translation(ro)), Translation(unscaled)), f);
    // In the example the old pivot goes to (1 + 3 + 10) · 2 = 28.
    const FbxVec4 q = before.TransformPoint(FbxVec4(rp.x(), rp.y(), rp.z(), 1.0));
    // 2. The pivot that lands there under the new translation.
    const FbxAffine4 a = Steps::Then(Steps::Then(about(rp), Translation(ro)), Translation(t));
    // Runs the new chain backwards from that place: 28 - 20 - 3 = 5 in the example.
    const FbxVec4 rpNew = a.Inverted().TransformPoint(q);
    node.SetRotationPivot(0, FbxVec4(rpNew.x(), rpNew.y(), rpNew.z(), 0.0));
    // 3. The offset that keeps the rotation about the new pivot where it was.
    const FbxVec4 rpKept = node.RotationPivot(0);
    const FbxAffine4 roMatrix =
        Steps::Then(about(rpKept).Inverted(), Steps::Then(about(rp), Translation(ro)));
    const FbxVec4 roNew = roMatrix.Translation();
    node.SetRotationOffset(0, roNew);
    // 4. The scaling offset that closes the gap to G · F.
    const FbxAffine4 b = Steps::Then(
        Steps::Then(about(rpKept), Translation(node.RotationOffset(0))), Translation(t));
    // The part that applies before the scaling offset: the new scaling about the scaling pivot.
    const FbxAffine4 c =
        Steps::Then(Steps::Then(Translation(sp).Inverted(), Scaling(s)), Translation(sp));
    // Solves c · so · b = former · f for so, hence the inverse of c on the left and that of b on
    // the right.
    const FbxAffine4 so =
        Steps::Then(Steps::Then(Steps::Then(c.Inverted(), former), f), b.Inverted());
    // An offset can hold only a translation, so that part of the matrix is kept and the rest
    // dropped.
    node.SetScalingOffset(0, so.Translation());
}

void FbxUnitConversion::ScalePoses(FbxScene& scene, double factor) {
    FbxMatrix44 f;
    f.SetTRS(FbxVec4(), FbxVec4(), FbxVec4(factor, factor, factor, 0.0));
    // Local entries of the first-level nodes are included because those nodes carry the
    // conversion. Deeper local entries are relative to a parent that is scaled already, and
    // scaling them too would count the factor twice.
    Steps::RewritePoses(scene, f, true);
}

void FbxUnitConversion::ScaleLimits(FbxNode& node, double factor) {
    FbxLimitsView view(&node);
    // Rotation limits are left out, since angles do not depend on the length unit. With factor
    // 100, a translation maximum of 3 becomes 300.
    for (int kind : {kLimitScaling, kLimitTranslation}) {
        view.SetMinimum(kind, Scaled(view.Minimum(kind), factor));
        view.SetMaximum(kind, Scaled(view.Maximum(kind), factor));
    }
}

void FbxUnitConversion::ScaleClusters(FbxNode& node, double factor) {
    const auto transform = FbxConversionHooks::Geometry().transformSkinClusters;
    // The hook applies the scale after each cluster matrix, so the positions in them are scaled
    // about the origin.
    if (transform != nullptr) transform(node, Scaling(FbxVec4(factor, factor, factor, 0.0)));
}

// Makes up for decay over distances that have grown by the factor. The decay type acts as the
// exponent: with factor 10, types 1, 2 and 3 multiply the intensity by 10, 100 and 1000. Other
// types do not depend on distance here and leave the light unchanged.
void FbxUnitConversion::ScaleLightIntensity(FbxNode& node, double factor) {
    FbxNodeAttribute* light =
        node.DefaultAttributeOf(FbxAttributeKind::kLight, FbxClassSlot::Light);
    if (light == nullptr) return;
    double k = 0.0;
    switch (light->PropertyByName("DecayType").GetInteger()) {
        case 1:
            k = factor;
            break;
        case 2:
            k = factor * factor;
            break;
        case 3:
            k = factor * factor * factor;
            break;
        default:
            return;
    }
    if (k == 1.0) return;
    const FbxConversionAnimationHooks& hooks = FbxConversionHooks::Animation();
    FbxObject* scene = node.OwningScene();
    // The work below goes through the animation layers, so it needs a scene to find the stacks in
    // and all four hooks.
    if (scene == nullptr || hooks.curveNodeInLayer == nullptr || hooks.curveInLayer == nullptr ||
        hooks.channelProperty == nullptr || hooks.scaleKeys == nullptr) {
        return;
    }
    const FbxPropertyRef intensity = light->PropertyByName("Intensity");
    if (!intensity.IsUsable()) return;
    // Keys are scaled in single precision, so the channel value uses the same rounded factor.
    const float kf = static_cast<float>(k);
    FbxClassInfo* stackClass = FbxClassTable::Id(FbxClassSlot::AnimStack);
    FbxClassInfo* layerClass = FbxClassTable::Id(FbxClassSlot::AnimLayer);
    const FbxPropertyRef sceneRoot = FbxPropertyRef::RootOf(scene);
    const int stacks = sceneRoot.CountSourceObjectsOfClass(stackClass);
    for (int s = 0; s < stacks; ++s) {
        FbxObject* stack = sceneRoot.SourceObjectOfClassAt(stackClass, s);
        if (stack == nullptr) continue;
        const FbxPropertyRef stackRoot = FbxPropertyRef::RootOf(stack);
        const int layers = stackRoot.CountSourceObjectsOfClass(layerClass);
        for (int l = 0; l < layers; ++l) {
            FbxObject* layer = stackRoot.SourceObjectOfClassAt(layerClass, l);
            if (layer == nullptr) continue;
            // The curve node's channel value and the curve's keys are handled separately, so a
            // layer that has a curve node but no curve still gets its value scaled.
            if (FbxObject* curveNode = hooks.curveNodeInLayer(intensity, layer)) {
                // Intensity is a single number, so channel 0 is the one that holds it.
                const FbxPropertyRef channel = hooks.channelProperty(*curveNode, 0);
                const float value = (channel.IsUsable() ? channel.GetFloat() : 0.0f) * kf;
                if (channel.IsUsable())
                    (void)channel.WriteValue(&value, FbxValueKind::kFloat, true);
            }
            if (FbxObject* curve = hooks.curveInLayer(intensity, layer)) {
                hooks.scaleKeys(*curve, kf, false);
            }
        }
    }
}

void FbxUnitConversion::ScalePhotometricProperties(FbxNode& node, double factor) {
    FbxNodeAttribute* light =
        node.DefaultAttributeOf(FbxAttributeKind::kLight, FbxClassSlot::Light);
    if (light == nullptr) return;
    for (const char* name : {"illuminanceAt", "disc_radius", "cylinder_radius", "sphere_radius",
                             "rectangle_width", "rectangle_length"}) {
        const FbxPropertyRef property = light->PropertyByName(name);
        // Properties the light does not have are skipped, so a light with only some of them is
        // converted as far as it goes.
        if (property.IsUsable()) Steps::WriteNumber(property, property.GetDouble() * factor);
    }
    const FbxPropertyRef axis = light->PropertyByName("cylinder_axis");
    // A vector rather than a number, so its three components are scaled together.
    if (axis.IsUsable()) MultiplyVector(axis, factor);
}

// Clip distances are lengths stored on the camera attribute, which the node's scaling does not
// rewrite. With factor 100, a near plane of 0.1 becomes 10; nodes without a camera are passed
// over.
void FbxUnitConversion::ScaleCameraClipPlanes(FbxNode& node, double factor) {
    FbxNodeAttribute* camera =
        node.DefaultAttributeOf(FbxAttributeKind::kCamera, FbxClassSlot::Camera);
    if (camera == nullptr) return;
    for (const char* name : {"NearPlane", "FarPlane"}) {
        const FbxPropertyRef property = camera->PropertyByName(name);
        if (property.IsUsable()) Steps::WriteNumber(property, property.GetDouble() * factor);
    }
}

}  // namespace rezida
