// Surface materials: how the surface of a mesh is shaded. FbxSurfaceMaterial
// names a shading model; FbxSurfaceLambert adds the emissive, ambient,
// diffuse, bump, transparency and displacement channels; FbxSurfacePhong the
// specular and reflection ones. Every channel is a class-built property;
// textures are connected as sources of those properties, and shading
// implementations hang off the material. Files write all three classes as
// "Material", so readers choose the class from the "ShadingModel" text.
#pragma once

#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

// The material properties, in the order the three classes build them.
enum class FbxSurfaceMaterialProperty : int {
    // FbxSurfaceMaterial
    kShadingModel,
    kMultiLayer,
    // FbxSurfaceLambert
    kEmissiveColor,
    kEmissiveFactor,
    kAmbientColor,
    kAmbientFactor,
    kDiffuseColor,
    kDiffuseFactor,
    kBump,
    kNormalMap,
    kBumpFactor,
    kTransparentColor,
    kTransparencyFactor,
    kDisplacementColor,
    kDisplacementFactor,
    kVectorDisplacementColor,
    kVectorDisplacementFactor,
    // FbxSurfacePhong
    kSpecularColor,
    kSpecularFactor,
    kShininessExponent,
    kReflectionColor,
    kReflectionFactor,
    kCount,
};

class FbxSurfaceMaterial : public FbxObject {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxSurfaceMaterialProperty::kCount);
    // The shading model of a plain material.
    static constexpr const char* kDefaultShadingModel = "Unknown";

    FbxSurfaceMaterial(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSurfaceMaterial* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxSurfaceMaterial* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;

    // The handle of a property the object's class declares; invalid for the
    // properties of a derived class.
    const FbxPropertyRef& Property(FbxSurfaceMaterialProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    // The material property names, in the order the file formats number
    // them ("ShadingModel" 0 to "VectorDisplacementFactor" 21), then the
    // default shading model (22); null outside 0 to 22.
    static const char* PropertyNameAt(int index) noexcept;
    // The property that a texture of a layer texture channel kind (14 to 30:
    // diffuse, diffuse factor, emissive, ... vector displacement) feeds; null
    // for any other kind.
    static const char* PropertyForTextureKind(int kind) noexcept;

protected:
    FbxPropertyRef properties_[kPropertyCount];
};

class FbxSurfaceLambert : public FbxSurfaceMaterial {
public:
    FbxSurfaceLambert(FbxObjectManager* manager, const char* name)
        : FbxSurfaceMaterial(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSurfaceLambert* Create(FbxObjectManager* manager, const char* name);
    static FbxSurfaceLambert* CreateIn(FbxObject* container, const char* name);

    // The material's properties, the Lambert channels, then "ShadingModel"
    // set to "Lambert" on every build.
    void BuildProperties(bool forceSet) override;
    // Writes "Lambert" into "ShadingModel" (a reader may have written the
    // text it read).
    bool RestoreShadingModel();
};

class FbxSurfacePhong : public FbxSurfaceLambert {
public:
    FbxSurfacePhong(FbxObjectManager* manager, const char* name)
        : FbxSurfaceLambert(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSurfacePhong* Create(FbxObjectManager* manager, const char* name);
    static FbxSurfacePhong* CreateIn(FbxObject* container, const char* name);

    // The Lambert's properties, the specular and reflection channels, then
    // "ShadingModel" set to "Phong".
    void BuildProperties(bool forceSet) override;
    bool RestoreShadingModel();
};

// The object when its class is FbxSurfaceMaterial or derives from it; null
// otherwise and for null.
FbxSurfaceMaterial* FbxCastToSurfaceMaterial(FbxObject* object);

}  // namespace rezida
