// Rewriting a scene from one axis convention into another. Only the nodes
// right under the root move: their translations and translation curves are
// permuted and signed, and the conversion rotation goes into their
// pre-rotation, which carries everything below them. Cameras and skin
// clusters hold global values and are converted at every depth.
#include <cstring>

#include "foundation/math/affine_matrix.h"
#include "object/values/value_kind.h"
#include "scene/conversions/conversion_hooks.h"
#include "scene/conversions/conversion_node_set.h"
#include "scene/conversions/conversion_steps.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/axis_convention.h"
#include "scene/scene_wide/global_settings.h"
#include "scene/views/limits_view.h"

namespace rezida {

namespace {

// Must occur somewhere in a marker node's name, in this exact case, before ConvertSceneAxesAtRoot
// changes the scene.
constexpr const char* kRootMarker = "Fbx_Root";

// w[target axis] = v[source axis] × sign, for up, front and coordinate. The
// signs are single-precision products, as the files' writers made them.
FbxVec3 Remap(const FbxAxisConvention& target, const FbxAxisConvention& source, const double v[3]) {
    // Take a source of up 1, front 2, coordinate 0 with all signs +1, and a target of up 2, front
    // 1 with sign -1, coordinate 0. Then (1, 2, 3) becomes (1, -3, 2): up moves the 2 to index 2,
    // and front moves the 3 to index 1 negated.
    const struct {
        int to, from;
        float sign;
    } axes[] = {
        {target.UpAxis(), source.UpAxis(),
         static_cast<float>(target.UpSign()) * static_cast<float>(source.UpSign())},
        {target.FrontAxis(), source.FrontAxis(),
         static_cast<float>(target.FrontSign()) * static_cast<float>(source.FrontSign())},
        {target.CoordAxis(), source.CoordAxis(),
         static_cast<float>(target.CoordSign()) * static_cast<float>(source.CoordSign())},
    };
    // A component that no axis writes stays 0.
    double w[3] = {0.0, 0.0, 0.0};
    for (const auto& axis : axes) {
        // A convention is six unchecked integers (the global settings store
        // what a file says): an axis outside 0..2 moves nothing.
        if (axis.to < 0 || axis.to > 2 || axis.from < 0 || axis.from > 2) continue;
        w[axis.to] = v[axis.from] * static_cast<double>(axis.sign);
    }
    return FbxVec3(w[0], w[1], w[2]);
}

bool ValidAxes(const FbxAxisConvention& c) {
    for (int axis : {c.UpAxis(), c.FrontAxis(), c.CoordAxis()}) {
        if (axis < 0 || axis > 2) return false;
    }
    return true;
}

}  // namespace

void FbxAxisConvention::ConvertSceneAxes(FbxScene* scene) const {
    if (scene == nullptr) return;
    FbxGlobalSettings* settings = scene->GlobalSettings();
    if (settings == nullptr) return;
    const FbxAxisConvention source = settings->AxisConvention();
    if (source == *this) return;
    ConvertSubtree(scene->RootNode(), source, false);
    FbxMatrix44 m;
    MatrixFrom(source, m);
    // The walk over the nodes does not touch the scene's poses, so they are rewritten here with
    // the matrix of the same conversion.
    ConvertPoses(scene, m);
    // Stored last, so the settings name the new convention only after nodes and poses have gone
    // through the conversion.
    settings->StoreAxisConvention(*this);
}

// Puts the whole conversion into the local rotation of one marker node, which carries everything
// below it, instead of changing each child. ConvertSubtree then has only the cameras and skin
// clusters left to do.
void FbxAxisConvention::ConvertSceneAxesAtRoot(FbxScene* scene, FbxNode* marker) const {
    if (scene == nullptr || marker == nullptr) return;
    if (std::strstr(marker->NameText(), kRootMarker) == nullptr) return;
    FbxGlobalSettings* settings = scene->GlobalSettings();
    if (settings == nullptr) return;
    const FbxAxisConvention source = settings->AxisConvention();
    if (source == *this) return;
    FbxMatrix44 m;
    MatrixFrom(source, m);
    // The local rotation property holds three Euler angles, so the matrix is broken down into
    // them. They replace the rotation the marker had.
    const FbxVec4 angles = FbxAffine4(m).RotationEuler();
    FbxConversionSteps::WriteVector(marker->Property(FbxNodeProperty::kLclRotation),
                                    FbxVec3(angles.x(), angles.y(), angles.z()));
    ConvertSubtree(marker, source, true);
    ConvertPoses(scene, m);
    settings->StoreAxisConvention(*this);
}

// Leaves the scene's poses and its stored convention as they are: the caller supplies the source
// convention and must keep both in step.
void FbxAxisConvention::ConvertNodeTree(FbxNode* node, const FbxAxisConvention& source) const {
    ConvertSubtree(node, source, false);
}

void FbxAxisConvention::ConvertSubtree(FbxNode* root, const FbxAxisConvention& source,
                                       bool rootMarker) const {
    // Equal conventions must stop here, or nodes that need no change would still have their
    // rotation settings reset and switched on.
    if (source == *this || root == nullptr) return;
    FbxMatrix44 general;
    MatrixFrom(source, general);
    const FbxAffine4 m(general);
    const FbxDynArray<int> none;
    FbxConversionNodeSet set;
    if (!rootMarker) {
        set.Collect(root, FbxConversionNodeSet::kChildren, none);
        // This call and the next apply the same remapping, which keeps animated and static
        // translations in agreement.
        ConvertTranslationCurves(set.TranslationCurveNodes(), source);
        ConvertTranslations(set.Nodes(), source);
        for (FbxNode* node : set.Nodes()) {
            if (node == nullptr) continue;
            // While RotationActive is off, FBX ignores a node's pre-rotation, post-rotation and
            // rotation order. Switching it on for the converted pre-rotation would bring old
            // stored values into force, so they are reset first.
            if (!node->RotationActive()) {
                node->SetPreRotation(0, FbxVec4(0.0, 0.0, 0.0, 0.0));
                node->SetPostRotation(0, FbxVec4(0.0, 0.0, 0.0, 0.0));
                node->SetRotationOrder(0, 0);
                node->SetRotationActiveProperty(true);
            }
            ConvertPreRotation(*node, m);
            ConvertRotationOffset(*node, m);
            ConvertTranslationLimits(*node, m);
        }
    }
    set.Clear();
    // The second walk reaches every depth for the global values of cameras and clusters. For a
    // marker it is the only walk, since the marker's own rotation already moves the nodes.
    set.Collect(root, FbxConversionNodeSet::kDescendants, none);
    for (FbxNode* node : set.Nodes()) {
        if (node == nullptr) continue;
        ConvertCamera(*node, m);
        ConvertClusters(*node, m);
    }
}

void FbxAxisConvention::ConvertTranslations(const FbxDynArray<FbxNode*>& nodes,
                                            const FbxAxisConvention& source) const {
    for (FbxNode* node : nodes) {
        if (node == nullptr) continue;
        const FbxPropertyRef& property = node->Property(FbxNodeProperty::kLclTranslation);
        const FbxVec3 v = FbxConversionSteps::ReadVector(property);
        // All three components are read before the property is written, because a swap in place
        // would lose one of them.
        const double values[3] = {v.x(), v.y(), v.z()};
        FbxConversionSteps::WriteVector(property, Remap(*this, source, values));
    }
}

// For each curve node, remaps the channel values, takes the curves off their channels, and hangs
// the first three on their new ones with the keys negated where the axis flips. The work is done
// through animation hooks.
void FbxAxisConvention::ConvertTranslationCurves(const FbxDynArray<FbxObject*>& curveNodes,
                                                 const FbxAxisConvention& source) const {
    const FbxConversionAnimationHooks& hooks = FbxConversionHooks::Animation();
    // All five hooks are checked before the first change: without appendCurve, for instance,
    // curves would come off with no way to hang them back.
    if (hooks.channelCount == nullptr || hooks.channelProperty == nullptr ||
        hooks.curveAt == nullptr || hooks.disconnectCurve == nullptr ||
        hooks.appendCurve == nullptr) {
        return;
    }
    for (FbxObject* curveNode : curveNodes) {
        if (curveNode == nullptr) continue;
        const int channels = hooks.channelCount(*curveNode);

        FbxPropertyRef properties[3];
        double values[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < 3; ++j) {
            properties[j] = hooks.channelProperty(*curveNode, j);
            // An unusable channel enters the remapping as 0 and is skipped when the results are
            // written.
            if (properties[j].IsUsable()) values[j] = properties[j].GetDouble();
        }
        const FbxVec3 moved = Remap(*this, source, values);
        for (int j = 0; j < 3; ++j) {
            if (!properties[j].IsUsable()) continue;
            const double value = moved[j];
            (void)properties[j].WriteValue(&value, FbxValueKind::kNumber, true);
        }

        // Only the three translation channels are re-hung; a curve on a
        // further channel is taken off as the others are and stays off.
        FbxObject* curves[3] = {nullptr, nullptr, nullptr};
        // Every curve comes off before one is hung, since the channel a curve moves to may still
        // hold another that has yet to move.
        for (int j = 0; j < channels; ++j) {
            FbxObject* curve = hooks.curveAt(*curveNode, j, 0);
            if (j < 3) curves[j] = curve;
            if (curve != nullptr) (void)hooks.disconnectCurve(*curveNode, curve, j);
        }
        // The axis numbers index the arrays below, so a number outside 0..2 must not get past this
        // point.
        if (!ValidAxes(*this) || !ValidAxes(source)) continue;
        const struct {
            int to, from, sign;
        } moves[] = {
            {UpAxis(), source.UpAxis(), UpSign() * source.UpSign()},
            {FrontAxis(), source.FrontAxis(), FrontSign() * source.FrontSign()},
            {CoordAxis(), source.CoordAxis(), CoordSign() * source.CoordSign()},
        };
        FbxObject* placed[3] = {nullptr, nullptr, nullptr};
        for (const auto& move : moves) {
            // With a source up of 1 and a target up of 2, the curve of channel 1 goes to channel
            // 2. The move carries no sign, so a flipped axis needs its keys negated as well.
            placed[move.to] = curves[move.from];
            NegateCurve(curves[move.from], move.sign);
        }
        for (int j = 0; j < 3; ++j) {
            if (placed[j] != nullptr) (void)hooks.appendCurve(*curveNode, placed[j], j);
        }
    }
}

// Only whether `sign` is below zero matters: the keys are multiplied by -1, not by `sign`. A
// missing curve or hook leaves everything as it is.
void FbxAxisConvention::NegateCurve(FbxObject* curve, int sign) {
    const FbxConversionAnimationHooks& hooks = FbxConversionHooks::Animation();
    if (curve == nullptr || sign >= 0 || hooks.keyCount == nullptr || hooks.scaleKeys == nullptr) {
        return;
    }
    if (hooks.keyCount(*curve) > 0) hooks.scaleKeys(*curve, -1.0f, true);
}

// Rotations do not combine by adding Euler angles, so the pre-rotation becomes a matrix, is joined
// with the conversion and is read back as angles.
void FbxAxisConvention::ConvertPreRotation(FbxNode& node, const FbxAffine4& m) {
    FbxAffine4 rotation;
    rotation.PlaceRotation(node.PreRotation(0));
    rotation = FbxConversionSteps::Then(rotation, m);
    node.SetPreRotation(0, rotation.RotationEuler());
}

// The pivot itself stays unchanged, so the offset takes up the difference: new offset = moved
// offset + moved pivot - pivot. If moving turns (x, y, z) into (x, -z, y), offset (1, 2, 3) with
// pivot (0, 0, 5) gives (1, -8, -3). Added to the pivot that is (1, -8, 2), which is the old sum
// (1, 2, 8) moved.
void FbxAxisConvention::ConvertRotationOffset(FbxNode& node, const FbxAffine4& m) {
    const auto moved = [&m](const FbxVec4& point) {
        FbxAffine4 translation;
        translation.PlaceTranslation(point);
        return FbxConversionSteps::Then(translation, m).Translation();
    };
    const FbxVec4& pivot = node.RotationPivot(0);
    const FbxVec4& offset = node.RotationOffset(0);
    const FbxVec4 p(pivot.x(), pivot.y(), pivot.z(), 1.0);
    const FbxVec4 o(offset.x(), offset.y(), offset.z(), 1.0);
    const FbxVec4 pMoved = moved(p);
    const FbxVec4 oMoved = moved(o);
    node.SetRotationOffset(0,
                           FbxVec4(oMoved.x() + pMoved.x() - p.x(), oMoved.y() + pMoved.y() - p.y(),
                                   oMoved.z() + pMoved.z() - p.z(), 1.0));
}

void FbxAxisConvention::ConvertTranslationLimits(FbxNode& node, const FbxAffine4& m) {
    FbxLimitsView view(&node);
    const FbxVec4 min = view.Minimum(kLimitTranslation);
    const FbxVec4 max = view.Maximum(kLimitTranslation);
    FbxTransformLimits& limits = node.TranslationLimits();
    // The new bounds and bits are gathered apart from the node's own, because component j reads
    // from component k and writing in place could overwrite a value still to be read.
    FbxVec4 newMin(0.0, 0.0, 0.0, 1.0);
    FbxVec4 newMax(0.0, 0.0, 0.0, 1.0);
    bool minActive[3] = {false, false, false};
    bool maxActive[3] = {false, false, false};
    for (int j = 0; j < 3; ++j) {
        // Target component j takes the source component whose row of the
        // signed permutation holds a non-zero entry in column j.
        int k = -1;
        for (int r = 0; r < 3; ++r) {
            if (m.Element(r, j) != 0.0) k = r;
        }
        // A column without an entry leaves this component with bounds of 0 and neither in force.
        if (k < 0) continue;
        if (m.Element(k, j) > 0.0) {
            newMin[j] = min[k];
            newMax[j] = max[k];
            minActive[j] = limits.MinActiveAt(k);
            maxActive[j] = limits.MaxActiveAt(k);
        } else {
            // A flipped axis turns the minimum into the maximum: the bits
            // that say which bound is in force go with the values.
            newMin[j] = -max[k];
            // Limits of -2 to 5 become -5 to 2. If only the minimum of -2 was in force, only the
            // maximum of 2 is afterwards.
            newMax[j] = -min[k];
            minActive[j] = limits.MaxActiveAt(k);
            maxActive[j] = limits.MinActiveAt(k);
        }
    }
    limits.SetMinActive(minActive[0], minActive[1], minActive[2]);
    limits.SetMaxActive(maxActive[0], maxActive[1], maxActive[2]);
    view.SetMinimum(kLimitTranslation, newMin);
    view.SetMaximum(kLimitTranslation, newMax);
}

void FbxAxisConvention::ConvertCamera(FbxNode& node, const FbxAffine4& m) {
    FbxNodeAttribute* camera =
        node.DefaultAttributeOf(FbxAttributeKind::kCamera, FbxClassSlot::Camera);
    if (camera == nullptr) return;
    for (const char* name : {"Position", "UpVector", "InterestPosition"}) {
        const FbxPropertyRef property = camera->PropertyByName(name);
        // A camera that lacks one of these properties still has the others converted.
        if (!property.IsUsable()) continue;
        const FbxVec3 v = FbxConversionSteps::ReadVector(property);
        const FbxVec4 moved = m.TransformPoint(FbxVec4(v.x(), v.y(), v.z(), 1.0));
        FbxConversionSteps::WriteVector(property, FbxVec3(moved.x(), moved.y(), moved.z()));
    }
}

void FbxAxisConvention::ConvertClusters(FbxNode& node, const FbxAffine4& m) {
    // The clusters are reached through a geometry hook; while none is set, they keep their values.
    const auto transform = FbxConversionHooks::Geometry().transformSkinClusters;
    if (transform != nullptr) transform(node, m);
}

void FbxAxisConvention::ConvertPoses(FbxScene* scene, const FbxMatrix44& m) {
    if (scene == nullptr) return;
    FbxConversionSteps::RewritePoses(*scene, m, false);
}

}  // namespace rezida
