// The texture base: how an image is laid onto a surface. Its use, mapping,
// wrap modes, UV transform, default alpha and blend mode are properties; the
// alpha source, cropping, mapping members and model UV transform are members
// kept beside them. The mapping members follow "CurrentMappingType" both
// ways, through a table whose indexes files carry (the enum text at an index
// does not name the mapping it stands for).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

enum FbxTextureMappingType : std::int32_t {
    kMappingNone = 0,
    kMappingPlanar = 1,
    kMappingSpherical = 2,
    kMappingCylindrical = 3,
    kMappingBox = 4,
    kMappingFace = 5,
    kMappingUV = 6,
    kMappingEnvironment = 7,
};

// Meaningful with planar mapping.
enum FbxTexturePlanarNormal : std::int32_t {
    kPlanarNormalX = 0,
    kPlanarNormalY = 1,
    kPlanarNormalZ = 2
};

enum FbxTextureUse : std::int32_t {
    kTextureUseStandard = 0,
    kTextureUseShadowMap = 1,
    kTextureUseLightMap = 2,
    kTextureUseSphericalReflexionMap = 3,
    kTextureUseSphereReflexionMap = 4,
    kTextureUseBumpNormalMap = 5,
};

enum FbxTextureAlphaSource : std::int32_t {
    kAlphaSourceNone = 0,
    kAlphaSourceRgbIntensity = 1,
    kAlphaSourceBlack = 2,
};

// The texture's properties, in the order the class builds them.
enum class FbxTextureProperty : int {
    kTextureTypeUse,
    kTextureAlpha,
    kCurrentMappingType,
    kWrapModeU,
    kWrapModeV,
    kUVSwap,
    kPremultiplyAlpha,
    kTranslation,
    kRotation,
    kScaling,
    kTextureRotationPivot,
    kTextureScalingPivot,
    kCurrentTextureBlendMode,
    kUVSet,
    kCount,
};

class FbxTexture : public FbxObject {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxTextureProperty::kCount);

    // "WrapModeU" and "WrapModeV" values.
    enum WrapMode : int { kRepeat = 0, kClamp = 1 };
    // "CurrentTextureBlendMode" values.
    enum BlendMode : int { kTranslucent = 0, kAdditive = 1, kModulate = 2, kModulate2 = 3 };

    FbxTexture(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxTexture* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxTexture* CreateIn(FbxObject* container, const char* name);

    // ---- Overrides. ----

    // Names and property values, then the alpha source, the mapping members
    // and the model UV transform (not the cropping); only from another
    // texture of the same class.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    bool InitStorage(FbxObject* cloneSource) override;
    void BuildProperties(bool forceSet) override;
    // A value set on "CurrentMappingType" sets the mapping members.
    bool OnPropertyEvent(int eventType, const FbxPropertyRef& property) override;
    // The members back to their initial values; the properties stay.
    virtual void ResetParameters();

    const FbxPropertyRef& Property(FbxTextureProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    // ---- Members. ----

    void SetAlphaSource(FbxTextureAlphaSource source) noexcept { alphaSource_ = source; }
    FbxTextureAlphaSource AlphaSource() const noexcept { return alphaSource_; }
    void SetCropping(std::int32_t first, std::int32_t second, std::int32_t third,
                     std::int32_t fourth) noexcept;
    std::int32_t CroppingFirst() const noexcept { return cropping_[0]; }
    std::int32_t CroppingSecond() const noexcept { return cropping_[1]; }
    std::int32_t CroppingThird() const noexcept { return cropping_[2]; }
    std::int32_t CroppingFourth() const noexcept { return cropping_[3]; }
    // Stores the mapping and writes its "CurrentMappingType" index (not for
    // planar mapping with a normal outside X, Y, Z).
    void SetMappingType(FbxTextureMappingType type);
    FbxTextureMappingType MappingType() const noexcept { return mappingType_; }
    // Stores the normal; writes the index only while the mapping is planar.
    void SetPlanarMappingNormal(FbxTexturePlanarNormal normal);
    FbxTexturePlanarNormal PlanarMappingNormal() const noexcept { return planarNormal_; }
    void SetModelUVTranslation(const FbxVec2& translation) noexcept {
        modelUVTranslation_ = translation;
    }
    const FbxVec2& ModelUVTranslation() const noexcept { return modelUVTranslation_; }
    void SetModelUVScaling(const FbxVec2& scaling) noexcept { modelUVScaling_ = scaling; }
    const FbxVec2& ModelUVScaling() const noexcept { return modelUVScaling_; }
    // The "Type" of a texture record.
    static FbxCharString TextureTypeText() { return FbxCharString("TextureVideoClip"); }

    // ---- Properties. The setters write with the equality check. ----

    bool SetTextureUse(FbxTextureUse use);
    FbxTextureUse TextureUse() const;
    bool SetSwapUV(bool swap);
    bool SwapUV() const;
    bool SetPremultipliedAlpha(bool premultiplied);
    bool PremultipliedAlpha() const;
    // Tells whether the V write took place.
    bool SetWrapMode(int u, int v);
    int WrapModeU() const;
    int WrapModeV() const;
    bool SetBlendMode(int mode);
    int BlendMode() const;
    bool SetDefaultAlpha(double alpha);
    double DefaultAlpha() const;
    // (u, v, 0).
    void SetTranslation(double u, double v);
    void SetRotation(double u, double v, double w);
    // (u, v, 1).
    void SetScale(double u, double v);
    // The vectors with w 1.
    FbxVec4 TranslationVector() const;
    FbxVec4 RotationVector() const;
    FbxVec4 ScalingVector() const;
    double TranslationU() const { return TranslationVector().x(); }
    double TranslationV() const { return TranslationVector().y(); }
    double RotationU() const { return RotationVector().x(); }
    double RotationV() const { return RotationVector().y(); }
    double RotationW() const { return RotationVector().z(); }
    double ScaleU() const { return ScalingVector().x(); }
    double ScaleV() const { return ScalingVector().y(); }

    // Same normalised name (trailing digits and white space dropped), UV
    // transform but the z of translation and scaling, default alpha,
    // cropping, alpha source, mapping, use, UV swap, premultiplication and
    // model UV transform.
    bool Equals(const FbxTexture& other) const;
    // The name without its trailing run of decimal digits and white space.
    static FbxCharString NormalisedName(const char* name);

private:
    void ResetMembers() noexcept;
    void WriteMappingIndex(int index);

    FbxTextureAlphaSource alphaSource_ = kAlphaSourceNone;
    std::int32_t cropping_[4] = {0, 0, 0, 0};
    FbxTextureMappingType mappingType_ = kMappingUV;
    FbxTexturePlanarNormal planarNormal_ = kPlanarNormalX;
    FbxVec2 modelUVScaling_{0.0, 0.0};
    FbxVec2 modelUVTranslation_{0.0, 0.0};
    FbxPropertyRef properties_[kPropertyCount];
};

// The object when it is a texture of any kind; null otherwise (also for null).
FbxTexture* FbxCastToTexture(FbxObject* object);

}  // namespace rezida
