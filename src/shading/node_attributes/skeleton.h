// The skeleton attribute: makes a node a bone, a root, a limb, a limb node
// or an effector, with a display size, a limb length and, for limbs and
// limb nodes, a colour of their own. A root's colour is not saved.
#pragma once

#include "object/properties/property_ref.h"
#include "object/values/rgba.h"
#include "scene/nodes/node_attribute.h"

namespace rezida {

enum class FbxSkeletonProperty : int { kSize, kLimbLength, kCount };

class FbxSkeleton : public FbxNodeAttribute {
public:
    static constexpr int kPropertyCount = static_cast<int>(FbxSkeletonProperty::kCount);
    enum Type : int { kRoot = 0, kLimb = 1, kLimbNode = 2, kEffector = 3 };

    FbxSkeleton(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxSkeleton* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without manager.
    static FbxSkeleton* CreateIn(FbxObject* container, const char* name);

    // Reset, names and property values, then the other's type, a limb's
    // length and a limb's or limb node's colour, and the "set" marks.
    FbxObject& CopyFromPeer(const FbxObject& other) override;
    // A skeleton made from nothing is a reset root; a clone keeps its
    // values and only forgets its type.
    bool InitStorage(FbxObject* cloneSource) override;
    // "Size" and "LimbLength", which is hidden.
    void BuildProperties(bool forceSet) override;
    // "Root", "Limb", "LimbNode", "Root" (effector) by type; empty for
    // another value.
    const char* SubTypeName() const override;
    // "Skeleton" for limbs and limb nodes; "Null", "Skeleton", "Root" for
    // roots and effectors; nothing for another value.
    FbxCharStringList TypeFlagList() const override;
    FbxAttributeKind AttributeKind() const override { return FbxAttributeKind::kSkeleton; }

    const FbxPropertyRef& Property(FbxSkeletonProperty which) const noexcept {
        return properties_[static_cast<int>(which)];
    }

    int SkeletonType() const noexcept { return type_; }
    // Stores the type; "Color" is saved for limbs and limb nodes only.
    // Returns whether the flag change was made.
    bool SetSkeletonType(int type);
    bool IsTypeSet() const noexcept { return typeSet_; }
    // False, changing nothing, unless the skeleton is a limb or limb node.
    bool SetLimbNodeColor(const FbxVec3& color);
    // "Color" with alpha 1, clamped.
    FbxRgba LimbNodeColor() const;
    bool IsLimbNodeColorSet() const noexcept { return limbNodeColorSet_; }
    bool IsLimbLengthSet() const noexcept { return limbLengthSet_; }
    // True when the first node that uses the skeleton has no parent, or a
    // parent that is no bone; false when no node uses it.
    bool IsSkeletonRoot() const;
    // Type root; with writeDefaults also the default colour, size and limb
    // length. The "set" marks are cleared.
    void Reset(bool writeDefaults);

    static constexpr double DefaultSize() noexcept { return 100.0; }
    static constexpr double DefaultLimbLength() noexcept { return 1.0; }
    static FbxRgba DefaultLimbNodeColor() { return FbxRgba(0.8, 0.8, 0.8, 1.0); }

private:
    // Sets or clears "not saved" on "Color" as the type asks.
    bool ApplyColorSaving(int type);

    FbxPropertyRef properties_[kPropertyCount];
    int type_ = kRoot;
    bool limbLengthSet_ = false;
    // Only a copy sets it.
    bool sizeSet_ = false;
    bool limbNodeColorSet_ = false;
    bool typeSet_ = false;
};

}  // namespace rezida
