/*
 * Keeps the scene's lighting values as plain members whose limits are enforced on entry. The fog
 * distances guard each other, so code that replaces both at once writes the members and bypasses
 * the setters.
 */
#include "scene/scene_wide/scene_lighting.h"

namespace rezida {

void FbxSceneLighting::Reset() {
    ambientColor_ = FbxRgba(0.4, 0.4, 0.4, 0.0);
    fogEnabled_ = false;
    fogColor_ = FbxRgba(1.0, 1.0, 1.0, 0.0);
    fogMode_ = 0;
    // The constructor gets here with fogEnd_ still 0, so SetFogStart(0.3) would store 0; the
    // direct write avoids that.
    fogStart_ = 0.3;
    fogEnd_ = 1000.0;
    fogDensity_ = 0.002;
    shadowEnabled_ = false;
    shadowIntensity_ = 0.0;
    shadowPlanes_.Release();
}

void FbxSceneLighting::CopyFrom(const FbxSceneLighting& other) {
    if (&other == this) return;
    ambientColor_ = other.ambientColor_;
    fogEnabled_ = other.fogEnabled_;
    fogColor_ = other.fogColor_;
    fogMode_ = other.fogMode_;
    // The other record's values already obey the clamps, so they are taken
    // as they are rather than through the setters, whose order would matter.
    fogStart_ = other.fogStart_;
    fogEnd_ = other.fogEnd_;
    fogDensity_ = other.fogDensity_;
    shadowEnabled_ = other.shadowEnabled_;
    shadowIntensity_ = other.shadowIntensity_;
    // Resizing first gives the loop a slot for each index. It comes last because a failure returns
    // at once.
    if (!shadowPlanes_.Resize(other.shadowPlanes_.Count())) return;
    for (int i = 0; i < other.shadowPlanes_.Count(); ++i) shadowPlanes_[i] = other.shadowPlanes_[i];
}

// With an end of 1000, a start of 1500 becomes 1000 and -2 becomes 0.
void FbxSceneLighting::SetFogStart(double start) noexcept {
    if (start > fogEnd_) {
        fogStart_ = fogEnd_;
    } else if (start < 0.0) {
        fogStart_ = 0.0;
    } else {
        fogStart_ = start;
    }
}

// There is no upper limit. With a start of 0.3, an end of 0.1 becomes 0.3.
void FbxSceneLighting::SetFogEnd(double end) noexcept { fogEnd_ = fogStart_ > end ? fogStart_ : end; }

void FbxSceneLighting::SetShadowIntensity(double intensity) noexcept {
    if (intensity < 0.0) {
        shadowIntensity_ = 0.0;
    } else if (intensity > 300.0) {
        shadowIntensity_ = 300.0;
    } else {
        shadowIntensity_ = intensity;
    }
}

FbxShadowPlane* FbxSceneLighting::ShadowPlaneAt(int index, FbxResult* result) {
    if (result != nullptr) result->Reset();
    if (index >= 0 && index < shadowPlanes_.Count()) return &shadowPlanes_[index];
    if (result != nullptr) result->SetCodeDefault(FbxResult::kIndexOutOfRange);
    return nullptr;
}

// Inserting at the current count is an append, so existing indices keep their meaning.
int FbxSceneLighting::AddShadowPlane(const FbxShadowPlane& plane) {
    return shadowPlanes_.InsertAt(shadowPlanes_.Count(), plane);
}

}  // namespace rezida
