// The scene-wide lighting settings of the older file layouts: ambient colour,
// fog, shadows and a list of shadow planes. Every scene owns exactly one
// record from its initialisation to its teardown; the FBX 5 and FBX 6 readers
// fill it, and nothing in the library computes lighting from it.
#pragma once

#include "foundation/containers/dyn_array.h"
#include "foundation/containers/result.h"
#include "foundation/math/vector.h"
#include "object/values/rgba.h"

namespace rezida {

// A plane that receives shadows. Planes are plain bytes: copied as such, they
// own nothing.
struct FbxShadowPlane {
    bool enabled = true;
    FbxVec4 origin{0.0, 0.0, 0.0, 0.0};
    FbxVec4 normal{0.0, 1.0, 0.0, 0.0};
};

class FbxSceneLighting {
public:
    // The values of Reset.
    FbxSceneLighting() { Reset(); }
    FbxSceneLighting(const FbxSceneLighting&) = delete;
    FbxSceneLighting& operator=(const FbxSceneLighting&) = delete;

    // Ambient (0.4, 0.4, 0.4, 0), fog off with colour (1, 1, 1, 0), mode 0,
    // start 0.3, end 1000, density 0.002, shadows off with intensity 0, and no
    // shadow planes (their storage freed).
    void Reset();

    // Copies every value of the other record, the planes byte for byte. When
    // the plane list cannot be made as long as the other's it is left as it
    // was; everything else is copied all the same.
    void CopyFrom(const FbxSceneLighting& other);

    // Colours are clamped to [0, 1] per component on the way in.
    void SetAmbientColor(const FbxVec4& color) { ambientColor_ = FbxRgba::FromVec4(color); }
    FbxRgba AmbientColor() const { return ambientColor_; }

    void SetFogEnabled(bool enabled) noexcept { fogEnabled_ = enabled; }
    bool FogEnabled() const noexcept { return fogEnabled_; }
    void SetFogColor(const FbxVec4& color) { fogColor_ = FbxRgba::FromVec4(color); }
    FbxRgba FogColor() const { return fogColor_; }
    // The mode means nothing to the record; it is kept as given.
    void SetFogMode(int mode) noexcept { fogMode_ = mode; }
    int FogMode() const noexcept { return fogMode_; }
    void SetFogDensity(double density) noexcept { fogDensity_ = density; }
    double FogDensity() const noexcept { return fogDensity_; }

    // The two fog distances keep 0 <= start <= end: each setter clamps
    // against the other's current value, so the order of the calls matters
    // (the readers set the start first).
    void SetFogStart(double start) noexcept;
    double FogStart() const noexcept { return fogStart_; }
    void SetFogEnd(double end) noexcept;
    double FogEnd() const noexcept { return fogEnd_; }

    void SetShadowEnabled(bool enabled) noexcept { shadowEnabled_ = enabled; }
    bool ShadowEnabled() const noexcept { return shadowEnabled_; }
    // Clamped to [0, 300].
    void SetShadowIntensity(double intensity) noexcept;
    double ShadowIntensity() const noexcept { return shadowIntensity_; }

    int ShadowPlaneCount() const noexcept { return shadowPlanes_.Count(); }
    // The plane at the index, owned by the record and valid until the list
    // changes. Out of range: null, and code 4 in the result when one is given
    // (which is reset first).
    FbxShadowPlane* ShadowPlaneAt(int index, FbxResult* result = nullptr);
    // Appends a copy of the plane (the list doubles when full); its index, or
    // -1 when the list cannot grow.
    int AddShadowPlane(const FbxShadowPlane& plane);
    // Frees the plane storage.
    void RemoveAllShadowPlanes() noexcept { shadowPlanes_.Release(); }

private:
    FbxRgba ambientColor_;
    bool fogEnabled_ = false;
    FbxRgba fogColor_;
    int fogMode_ = 0;
    double fogStart_ = 0.0;
    double fogEnd_ = 0.0;
    double fogDensity_ = 0.0;
    bool shadowEnabled_ = false;
    double shadowIntensity_ = 0.0;
    FbxDynArray<FbxShadowPlane> shadowPlanes_;
};

}  // namespace rezida
