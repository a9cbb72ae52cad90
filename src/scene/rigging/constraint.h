// Constraints: scene objects that tie one constrained object (as a rule a
// node) to weighted source objects and carry the settings of one kind of rig
// relation. The library keeps them as data for the readers and callers; no
// evaluation consults them. Every relation is a connection to an object-typed
// property and every setting and weight a typed property, so a constraint is
// read, copied and written like any other object.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "foundation/strings/char_string.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"

namespace rezida {

struct FbxPropertyRow;

// The kind each constraint class answers; the numbers are also the order in
// which the oldest readers map subtype texts to classes, so they are fixed.
enum class FbxConstraintKind : int {
    kBase = 0,
    kPosition = 1,
    kRotation = 2,
    kScale = 3,
    kParent = 4,
    kSingleChainIK = 5,
    kAim = 6,
    kCharacter = 7,
    kCustom = 8,
};

class FbxConstraint : public FbxObject {
public:
    // The base properties, in declaration order.
    enum Property : int { kActive, kLock, kWeight, kPropertyCount };

    // A source without a weight property weighs in full.
    static constexpr double kFullWeight = 100.0;

    FbxConstraint(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraint* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraint* CreateIn(FbxObject* container, const char* name);

    // "Active", "Lock" and "Weight".
    void BuildProperties(bool forceSet) override;

    // ---- The constraint's own virtual operations. ----

    virtual FbxConstraintKind ConstraintKind() const { return FbxConstraintKind::kBase; }
    // The constrained object; null for the kinds without one.
    virtual FbxObject* ConstrainedOf() const { return nullptr; }
    virtual int SourceCount() const { return 0; }
    // Null outside 0 .. count - 1.
    virtual FbxObject* SourceAt(int /*index*/) const { return nullptr; }

    const FbxPropertyRef& BaseProperty(Property which) const noexcept {
        return baseProperties_[which];
    }

    // ---- Source weights. ----

    // The object's current name followed by ".Weight".
    static FbxCharString WeightPropertyName(const FbxObject& object);
    // Declares the source's weight property ("Number", animatable, not
    // flagged as declared by the class) and writes the weight. Nothing for a
    // null source.
    void StoreSourceWeight(const FbxObject* source, double weight);
    // The value of the source's weight property, looked up under the
    // source's current name; kFullWeight for null, for a source without one
    // and when the owner refuses the read.
    double SourceWeightOf(const FbxObject* source) const;

protected:
    // Makes the object the property's only source: false, with nothing
    // changed, when the owner refuses; false, with no source left, when the
    // object cannot be linked (null).
    static bool AssignOnlySource(const FbxPropertyRef& property, FbxObject* object);
    // The property's first source object, or null.
    static FbxObject* FirstSourceOf(const FbxPropertyRef& property);
    // Links the source to the property and stores its weight; nothing for
    // null.
    void AddWeightedSource(const FbxPropertyRef& property, FbxObject* source, double weight);

private:
    FbxPropertyRef baseProperties_[kPropertyCount];
};

// Position, rotation and scale constraints share one shape: a constrained
// object, weighted sources, three axis switches and an offset vector named
// after what they constrain.
class FbxConstraintAxes : public FbxConstraint {
public:
    enum Property : int {
        kConstrainedObject,
        kSource,
        kAffectX,
        kAffectY,
        kAffectZ,
        kOffset,
        kPropertyCount,
    };

    void BuildProperties(bool forceSet) override;
    FbxObject* ConstrainedOf() const override;
    int SourceCount() const override;
    FbxObject* SourceAt(int index) const override;

    void AddSource(FbxObject* source, double weight = kFullWeight);
    bool AssignConstrained(FbxObject* object);
    const FbxPropertyRef& AxisProperty(Property which) const noexcept {
        return properties_[which];
    }

protected:
    // `rows` is the class's table of kPropertyCount rows.
    FbxConstraintAxes(FbxObjectManager* manager, const char* name, const FbxPropertyRow* rows)
        : FbxConstraint(manager, name), rows_(rows) {}

private:
    const FbxPropertyRow* rows_;
    FbxPropertyRef properties_[kPropertyCount];
};

class FbxConstraintPosition : public FbxConstraintAxes {
public:
    FbxConstraintPosition(FbxObjectManager* manager, const char* name);
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintPosition* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintPosition* CreateIn(FbxObject* container, const char* name);
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kPosition; }

    // Unlinks the source; its weight property stays. False for null.
    bool RemoveSource(FbxObject* source);
};

class FbxConstraintRotation : public FbxConstraintAxes {
public:
    FbxConstraintRotation(FbxObjectManager* manager, const char* name);
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintRotation* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintRotation* CreateIn(FbxObject* container, const char* name);
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kRotation; }
};

class FbxConstraintScale : public FbxConstraintAxes {
public:
    FbxConstraintScale(FbxObjectManager* manager, const char* name);
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintScale* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintScale* CreateIn(FbxObject* container, const char* name);
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kScale; }
};

class FbxConstraintParent : public FbxConstraint {
public:
    enum Property : int {
        kConstrainedObject,
        kSource,
        kAffectTranslationX,
        kAffectTranslationY,
        kAffectTranslationZ,
        kAffectRotationX,
        kAffectRotationY,
        kAffectRotationZ,
        kAffectScalingX,
        kAffectScalingY,
        kAffectScalingZ,
        kPropertyCount,
    };

    FbxConstraintParent(FbxObjectManager* manager, const char* name)
        : FbxConstraint(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintParent* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintParent* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kParent; }
    FbxObject* ConstrainedOf() const override;
    int SourceCount() const override;
    FbxObject* SourceAt(int index) const override;

    // Links and weighs the source, declares its two offset properties and
    // sets both to (0, 0, 0, 1).
    void AddSource(FbxObject* source, double weight = kFullWeight);
    bool AssignConstrained(FbxObject* object);
    // Write the source's offsets, found under its current name; nothing for
    // null or for a source whose offsets were never declared.
    void StoreOffsetT(const FbxObject* source, const FbxVec4& offset);
    virtual void StoreOffsetR(const FbxObject* source, const FbxVec4& offset);
    // The offsets, found under the source's initial name without its class
    // prefix (the name the readers stored them under); (0, 0, 0, 1) for null
    // or when there is no such property.
    FbxVec4 OffsetTOf(const FbxObject* source) const;
    FbxVec4 OffsetROf(const FbxObject* source) const;

    const FbxPropertyRef& ParentProperty(Property which) const noexcept {
        return properties_[which];
    }

private:
    void StoreOffset(const FbxObject* source, const char* suffix, const FbxVec4& offset);
    FbxVec4 OffsetOf(const FbxObject* source, const char* suffix) const;

    FbxPropertyRef properties_[kPropertyCount];
};

class FbxConstraintAim : public FbxConstraint {
public:
    enum Property : int {
        kConstrainedObject,
        kAimAtObject,
        kWorldUpObject,
        kWorldUpType,
        kRotationOffset,
        kWorldUpVector,
        kUpVector,
        kAimVector,
        kAffectX,
        kAffectY,
        kAffectZ,
        kPropertyCount,
    };

    FbxConstraintAim(FbxObjectManager* manager, const char* name) : FbxConstraint(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintAim* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintAim* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kAim; }
    FbxObject* ConstrainedOf() const override;
    int SourceCount() const override;
    FbxObject* SourceAt(int index) const override;

    void AddSource(FbxObject* source, double weight = kFullWeight);
    bool AssignConstrained(FbxObject* object);
    bool AssignWorldUpObject(FbxObject* object);
    FbxObject* WorldUpObjectOf() const;

    const FbxPropertyRef& AimProperty(Property which) const noexcept { return properties_[which]; }

private:
    FbxPropertyRef properties_[kPropertyCount];
};

// The chain's joints and effector have their own operations; through the
// generic ones it reports no constrained object and no sources.
class FbxConstraintSingleChainIK : public FbxConstraint {
public:
    enum Property : int {
        kFirstJoint,
        kEndJoint,
        kEffector,
        kPoleVectorObject,
        kSolverType,
        kPoleVectorType,
        kEvaluateTSAnim,
        kPoleVector,
        kTwist,
        kPropertyCount,
    };

    FbxConstraintSingleChainIK(FbxObjectManager* manager, const char* name)
        : FbxConstraint(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintSingleChainIK* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintSingleChainIK* CreateIn(FbxObject* container, const char* name);

    void BuildProperties(bool forceSet) override;
    FbxConstraintKind ConstraintKind() const override {
        return FbxConstraintKind::kSingleChainIK;
    }

    void AddPoleSource(FbxObject* source, double weight = kFullWeight);
    int PoleSourceCount() const;
    FbxObject* PoleSourceAt(int index) const;
    bool AssignFirstJoint(FbxObject* object);
    FbxObject* FirstJointOf() const;
    bool AssignEndJoint(FbxObject* object);
    FbxObject* EndJointOf() const;
    bool AssignEffector(FbxObject* object);
    FbxObject* EffectorOf() const;

    const FbxPropertyRef& ChainProperty(Property which) const noexcept {
        return properties_[which];
    }

private:
    FbxPropertyRef properties_[kPropertyCount];
};

// Only the base properties: what a custom constraint holds beyond them comes
// from the file, property by property.
class FbxConstraintCustom : public FbxConstraint {
public:
    FbxConstraintCustom(FbxObjectManager* manager, const char* name)
        : FbxConstraint(manager, name) {}
    static FbxClassInfo* StaticClassId() noexcept;
    FbxClassInfo* ClassIdOf() const override;
    static FbxConstraintCustom* Create(FbxObjectManager* manager, const char* name);
    static FbxConstraintCustom* CreateIn(FbxObject* container, const char* name);
    FbxConstraintKind ConstraintKind() const override { return FbxConstraintKind::kCustom; }
};

}  // namespace rezida
