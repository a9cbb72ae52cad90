/*
 * Tests an object's class and, for shading implementations, the texts of four properties, and also
 * builds a class test for shading elements as a shared criterion for use on connections.
 */
#include "object/objects/object_filter.h"

#include "object/classes/class_table.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

namespace {

using S = FbxClassSlot;

// A pattern other than "*" must equal the text of the object's property.
bool PatternMatches(const FbxCharString& pattern, const FbxObject& object,
                    const char* propertyName) {
    // Only a pattern that is exactly "*" accepts any text; "GL*" is compared as it stands, star
    // included.
    if (pattern.EqualsText(FbxImplementationFilter::kAny)) return true;
    const FbxCharString value = object.RootProperty().ChildByName(propertyName).GetString();
    return pattern.Equals(value);
}

}  // namespace

FbxImplementationFilter::FbxImplementationFilter(const char* renderInterface,
                                                 const char* renderInterfaceVersion,
                                                 const char* shadingLanguage,
                                                 const char* shadingLanguageVersion)
    : renderInterface_(renderInterface),
      renderInterfaceVersion_(renderInterfaceVersion),
      shadingLanguage_(shadingLanguage),
      shadingLanguageVersion_(shadingLanguageVersion) {}

bool FbxImplementationFilter::Match(const FbxObject* object) const {
    if (object == nullptr || !object->IsOfClass(FbxClassTable::Id(S::Implementation))) {
        return false;
    }
    return PatternMatches(shadingLanguage_, *object, "ShaderLanguage") &&
           PatternMatches(shadingLanguageVersion_, *object, "ShaderLanguageVersion") &&
           PatternMatches(renderInterface_, *object, "RenderAPI") &&
           PatternMatches(renderInterfaceVersion_, *object, "RenderAPIVersion");
}

bool IsShadingElement(const FbxObject* object) {
    if (object == nullptr) return false;
    // Environments are not in this list, though the criterion below includes them, so the two
    // cannot replace each other.
    for (const S slot : {S::Light, S::SurfaceMaterial, S::Texture}) {
        if (object->IsOfClass(FbxClassTable::Id(slot))) return true;
    }
    return false;
}

FbxObjectCriterion ShadingElementCriterion() {
    const auto isA = [](S slot) { return FbxObjectCriterion::ClassIsA(FbxClassTable::Id(slot)); };
    // Gives ((light or material) or texture) or environment, tested from the left. Repeated calls
    // use the same nesting and so meet the same interned nodes; the temporary handles can go
    // because composite nodes hold their operands. If a step runs out of memory, its null passes
    // through the outer steps to the result.
    return FbxObjectCriterion::EitherOf(
        FbxObjectCriterion::EitherOf(FbxObjectCriterion::EitherOf(isA(S::Light),
                                                                  isA(S::SurfaceMaterial)),
                                     isA(S::Texture)),
        isA(S::Environment));
}

}  // namespace rezida
