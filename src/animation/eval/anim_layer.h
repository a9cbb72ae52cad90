// Animation layers: collections of the curve nodes that animate properties
// in one layer of a stack, with the weight, switches, display colour and
// blend settings the evaluator combines layers by.
#pragma once

#include <cstdint>

#include "object/properties/property_ref.h"
#include "scene/documents/collection.h"

namespace rezida {

class FbxAnimCurveNode;

class FbxAnimLayer : public FbxCollection {
public:
    // "BlendMode" values.
    enum BlendMode : int { kBlendAdditive = 0, kBlendOverride = 1, kBlendOverridePassthrough = 2 };
    // The value kind argument of the bypass operations that stands for every
    // kind at once.
    static constexpr int kAllValueKinds = 24;

    FbxAnimLayer(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxAnimLayer* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxAnimLayer* CreateIn(FbxObject* container, const char* name);

    // "Weight" 100 (the one animatable property), "Mute", "Solo", "Lock"
    // false, "Color" 0.8 grey, the three modes 0 and "BlendModeBypass" 0.
    void BuildProperties(bool forceSet) override;

    // Whether values of the kind (1 to 23) always blend as override; false
    // for any other kind.
    bool IsBlendModeBypassed(int valueKind) const;
    // Sets or clears the kind's bit (1 to 23); kAllValueKinds sets bits 0 to
    // 23 or clears the whole mask; other kinds change nothing.
    void SetBlendModeBypass(int valueKind, bool bypass);
    // Writes every property's class default.
    void ResetToDefaults();
    // A curve node shaped for the property, made in the layer's scene and
    // linked as a member of the layer and as a source of the property, which
    // is flagged animated. Null for an invalid or non-animatable property
    // or a layer in no scene.
    FbxAnimCurveNode* CreateCurveNode(const FbxPropertyRef& property);

    FbxPropertyRef weight;
    FbxPropertyRef mute;
    FbxPropertyRef solo;
    FbxPropertyRef lock;
    FbxPropertyRef color;
    FbxPropertyRef blendMode;
    FbxPropertyRef rotationAccumulationMode;
    FbxPropertyRef scaleAccumulationMode;
    FbxPropertyRef blendModeBypass;
};

}  // namespace rezida
