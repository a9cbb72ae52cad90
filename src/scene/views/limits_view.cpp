/*
 * Translates the older files' wording for limits into calls on a node's limit records and on its
 * rotation values of set 0. The limit operations first ask Record for the record of their kind,
 * and a null answer turns a write into nothing and a read into a neutral value. The view stores
 * none of these values itself, so each read shows the node's present state.
 */
#include "scene/views/limits_view.h"

#include "scene/nodes/node.h"
#include "scene/nodes/node_transform_data.h"

namespace rezida {

namespace {

// The rotation order number that stands for spheric; the Euler setter writes 0 instead.
constexpr int kSpheric = 6;

FbxVec4 PointOf(const FbxVec3& value) { return FbxVec4(value.x(), value.y(), value.z(), 1.0); }
FbxVec3 XyzOf(const FbxVec4& value) { return FbxVec3(value.x(), value.y(), value.z()); }

}  // namespace

FbxTransformLimits* FbxLimitsView::Record(int kind) const {
    if (node_ == nullptr) return nullptr;
    switch (kind) {
        case kLimitTranslation:
            return &node_->TranslationLimits();
        case kLimitRotation:
            return &node_->RotationLimits();
        case kLimitScaling:
            return &node_->ScalingLimits();
        default:
            return nullptr;
    }
}

// Returning to automatic clears the active bit but does not undo the rotation space setting.
// Record has already ruled out a null node by then.
void FbxLimitsView::SetAutomatic(int kind, bool automatic) {
    FbxTransformLimits* limits = Record(kind);
    if (limits == nullptr) return;
    limits->SetActive(!automatic);
    if (kind == kLimitRotation && !automatic) node_->SetRotationSpaceForLimitOnly(0, true);
}

bool FbxLimitsView::IsAutomatic(int kind) const {
    const FbxTransformLimits* limits = Record(kind);
    return limits == nullptr || !limits->IsActive();
}

// With just one bit set the record counts as bounded: asking for true then leaves the other five
// clear, while asking for false clears all six.
void FbxLimitsView::SetBounded(int kind, bool bounded) {
    FbxTransformLimits* limits = Record(kind);
    if (limits == nullptr || limits->HasBounds() == bounded) return;
    limits->SetMinActive(bounded, bounded, bounded);
    limits->SetMaxActive(bounded, bounded, bounded);
}

bool FbxLimitsView::IsBounded(int kind) const {
    const FbxTransformLimits* limits = Record(kind);
    return limits != nullptr && limits->HasBounds();
}

void FbxLimitsView::SetMinimum(int kind, const FbxVec4& value) {
    if (FbxTransformLimits* limits = Record(kind)) limits->SetMin(XyzOf(value));
}

FbxVec4 FbxLimitsView::Minimum(int kind) const {
    const FbxTransformLimits* limits = Record(kind);
    return limits != nullptr ? PointOf(limits->Min()) : FbxVec4();
}

void FbxLimitsView::SetMaximum(int kind, const FbxVec4& value) {
    if (FbxTransformLimits* limits = Record(kind)) limits->SetMax(XyzOf(value));
}

FbxVec4 FbxLimitsView::Maximum(int kind) const {
    const FbxTransformLimits* limits = Record(kind);
    return limits != nullptr ? PointOf(limits->Max()) : FbxVec4();
}

// A translation of (1, 2, 3) becomes both minimum and maximum, and DefaultValue reads it back from
// the minimum. Neither the active bit nor the bound bits are touched here.
void FbxLimitsView::StoreDefault(int kind, const FbxVec4& value) {
    if (kind == kLimitRotation) {
        if (node_ != nullptr) node_->SetPreRotation(0, value);
        return;
    }
    SetMinimum(kind, value);
    SetMaximum(kind, value);
}

FbxVec4 FbxLimitsView::DefaultValue(int kind) const {
    if (kind == kLimitRotation) return node_ != nullptr ? node_->PreRotation(0) : FbxVec4();
    return Minimum(kind);
}

void FbxLimitsView::StorePostRotation(const FbxVec4& value) {
    if (node_ != nullptr) node_->SetPostRotation(0, value);
}

FbxVec4 FbxLimitsView::PostRotation() const {
    return node_ != nullptr ? node_->PostRotation(0) : FbxVec4();
}

// A flag of 1 stores order 0, a flag of 0 stores order 6.
void FbxLimitsView::SetEulerRotation(int flag) {
    if (node_ != nullptr) node_->SetRotationOrder(0, flag != 0 ? 0 : kSpheric);
}

// Defined as the negation, so a null node and any order other than 6 count as Euler.
bool FbxLimitsView::IsEulerRotation() const { return !IsSphericRotation(); }

bool FbxLimitsView::IsSphericRotation() const {
    return node_ != nullptr && node_->RotationOrder(0) == kSpheric;
}

}  // namespace rezida
