// Yes/no tests on objects for the cases a criterion cannot express, above
// all the choice of shading implementations by shading language and render
// interface.
#pragma once

#include "foundation/strings/char_string.h"
#include "object/objects/object_criterion.h"

namespace rezida {

class FbxObject;

class FbxObjectFilter {
public:
    virtual ~FbxObjectFilter() = default;
    virtual bool Match(const FbxObject* object) const = 0;
    bool NotMatch(const FbxObject* object) const { return !Match(object); }

protected:
    FbxObjectFilter() = default;
    FbxObjectFilter(const FbxObjectFilter&) = default;
    FbxObjectFilter& operator=(const FbxObjectFilter&) = default;
};

// Matches shading implementations by four patterns, each "*" for any value or
// a text compared byte-wise with the implementation's property.
class FbxImplementationFilter : public FbxObjectFilter {
public:
    static constexpr const char* kAny = "*";

    FbxImplementationFilter(const char* renderInterface, const char* renderInterfaceVersion,
                            const char* shadingLanguage, const char* shadingLanguageVersion);

    // True for an FbxImplementation (or a class derived from it) whose
    // "ShaderLanguage", "ShaderLanguageVersion", "RenderAPI" and
    // "RenderAPIVersion" texts match the patterns.
    bool Match(const FbxObject* object) const override;

private:
    FbxCharString renderInterface_;
    FbxCharString renderInterfaceVersion_;
    FbxCharString shadingLanguage_;
    FbxCharString shadingLanguageVersion_;
};

// True for lights, surface materials and textures (and their derived
// classes); false for null.
bool IsShadingElement(const FbxObject* object);
// is-a FbxLight, FbxSurfaceMaterial, FbxTexture or FbxEnvironment.
FbxObjectCriterion ShadingElementCriterion();

}  // namespace rezida
