/*
 * Checks the constraint classes through their public calls. Two tests are table driven, with a row
 * per class or per property, and make each object from the class slot named in its row. The others
 * connect nodes as sources, constrained objects, joints or up objects and read them back, along
 * with the weights and offsets that a constraint keeps as properties named after the source node.
 * Several of those checks depend on call order, since renaming a node between a store and a read
 * can change which property is found.
 */
#include "scene/rigging/constraint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/node_test_support.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "scene/rigging/character.h"

namespace rezida {
namespace {

using K = FbxConstraintKind;
using S = FbxClassSlot;

class ConstraintTest : public testing::NodeTest {
protected:
    // T needs a static Create taking the manager and a name. A fatal ASSERT works only in
    // functions returning void, so a null result is recorded as a failure and still returned.
    template <typename T>
    T* MakeConstraint(const char* name = "constraint") {
        T* constraint = T::Create(manager, name);
        EXPECT_NE(constraint, nullptr);
        return constraint;
    }
};

// The names of an object's properties below its root, in declaration order.
std::vector<std::string> PropertyNames(const FbxObject& object) {
    std::vector<std::string> names;
    // Walks one level only, from the root's first child along its siblings until a reference is no
    // longer usable. An object without properties gives an empty list.
    for (FbxPropertyRef p = object.RootProperty().FirstChild(); p.IsUsable(); p = p.NextSibling()) {
        names.emplace_back(p.NameText());
    }
    return names;
}

struct ClassCase {
    S slot;
    K kind;
    const char* subtype;
    std::vector<std::string> properties;
};

TEST_F(ConstraintTest, EveryClassHasItsKindSubtypeAndPropertiesInOrder) {
    const std::vector<std::string> base = {"Active", "Lock", "Weight"};
    // Puts the three base names in front of a class's own, so the position row expects nine names
    // beginning with Active, Lock, Weight. The argument is taken by value, which lets the lambda
    // extend and return it.
    const auto with = [&](std::vector<std::string> own) {
        own.insert(own.begin(), base.begin(), base.end());
        return own;
    };
    const std::vector<ClassCase> cases = {
        {S::Constraint, K::kBase, "Constraint", base},
        {S::ConstraintPosition, K::kPosition, "Position From Positions",
         with({"Constrained Object", "Source", "AffectX", "AffectY", "AffectZ", "Translation"})},
        {S::ConstraintRotation, K::kRotation, "Rotation From Rotations",
         with({"Constrained Object", "Source", "AffectX", "AffectY", "AffectZ", "Rotation"})},
        {S::ConstraintScale, K::kScale, "Scale From Scales",
         with({"Constrained Object", "Source", "AffectX", "AffectY", "AffectZ", "Scaling"})},
        {S::ConstraintParent, K::kParent, "Parent-Child",
         with({"Constrained object (Child)", "Source (Parent)", "AffectTranslationX",
               "AffectTranslationY", "AffectTranslationZ", "AffectRotationX", "AffectRotationY",
               "AffectRotationZ", "AffectScalingX", "AffectScalingY", "AffectScalingZ"})},
        {S::ConstraintSingleChainIK, K::kSingleChainIK, "Single Chain IK",
         with({"First Joint", "End Joint", "Effector", "Pole Vector Object", "SolverType",
               "PoleVectorType", "EvaluateTSAnim", "PoleVector", "Twist"})},
        {S::ConstraintAim, K::kAim, "Aim",
         with({"Constrained Object", "Aim At Object", "World Up Object", "WorldUpType",
               "RotationOffset", "WorldUpVector", "UpVector", "AimVector", "AffectX", "AffectY",
               "AffectZ"})},
        {S::Character, K::kCharacter, "Character", {}},
        {S::ConstraintCustom, K::kCustom, "Custom", base},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(FbxClassTable::ClassName(c.slot));
        // Making the object from its slot, and not through a typed Create, also checks which class
        // is bound there. A null object and one that is no constraint both end as null after the
        // cast, and the ASSERT then ends the whole test, not just this row.
        FbxObject* object = manager->MakeObject(FbxClassTable::Id(c.slot), "c", nullptr, nullptr);
        auto* constraint = dynamic_cast<FbxConstraint*>(object);
        ASSERT_NE(constraint, nullptr);
        EXPECT_EQ(constraint->ConstraintKind(), c.kind);
        EXPECT_STREQ(constraint->SubTypeName(), c.subtype);
        // The type name and the name prefix are the same for every row; kind and subtype tell the
        // classes apart.
        EXPECT_STREQ(FbxClassInfo::TypeName(constraint->ClassIdOf(), true), "Constraint");
        EXPECT_STREQ(constraint->PrefixedName().Text(), "Constraint::c");
        EXPECT_EQ(constraint->ConstrainedOf(), nullptr);
        EXPECT_EQ(constraint->SourceCount(), 0);
        if (c.slot == S::Character) continue;  // its own test covers its table
        EXPECT_EQ(PropertyNames(*constraint), c.properties);
    }
}

// One property's data type, default and flags.
struct PropertyCase {
    S slot;
    const char* name;
    const char* type;
    FbxVec4 value;  // bools, enums and numbers in x
    bool animatable;
};

TEST_F(ConstraintTest, PropertiesHaveTheirTypesDefaultsAndFlags) {
    const FbxVec4 t(1, 0, 0, 0);
    const FbxVec4 f(0, 0, 0, 0);
    const std::vector<PropertyCase> cases = {
        {S::Constraint, "Active", "Bool", t, false},
        {S::Constraint, "Lock", "Bool", f, false},
        {S::Constraint, "Weight", "Weight", {100, 0, 0, 0}, true},
        {S::ConstraintAim, "Constrained Object", "object", f, false},
        {S::ConstraintAim, "WorldUpType", "Enum", {4, 0, 0, 0}, false},
        {S::ConstraintAim, "RotationOffset", "Vector", f, true},
        {S::ConstraintAim, "WorldUpVector", "Vector", {0, 1, 0, 0}, true},
        {S::ConstraintAim, "UpVector", "Vector", {0, 1, 0, 0}, true},
        {S::ConstraintAim, "AimVector", "Vector", {1, 0, 0, 0}, true},
        {S::ConstraintAim, "AffectZ", "Bool", t, false},
        {S::ConstraintParent, "AffectTranslationY", "Bool", t, false},
        {S::ConstraintParent, "AffectRotationZ", "Bool", t, false},
        {S::ConstraintParent, "AffectScalingX", "Bool", f, false},
        {S::ConstraintPosition, "Translation", "Vector", f, true},
        {S::ConstraintRotation, "Rotation", "Vector", f, true},
        {S::ConstraintScale, "Scaling", "Vector", f, true},
        {S::ConstraintScale, "AffectY", "Bool", t, false},
        {S::ConstraintSingleChainIK, "SolverType", "Enum", f, false},
        {S::ConstraintSingleChainIK, "EvaluateTSAnim", "Enum", f, false},
        {S::ConstraintSingleChainIK, "PoleVector", "Vector", {0, 1, 0, 0}, true},
        {S::ConstraintSingleChainIK, "Twist", "Number", f, true},
        {S::ConstraintCustom, "Weight", "Weight", {100, 0, 0, 0}, true},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(std::string(FbxClassTable::ClassName(c.slot)) + " " + c.name);
        FbxObject* object = manager->MakeObject(FbxClassTable::Id(c.slot), "c", nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        const FbxPropertyRef property = object->PropertyByName(c.name);
        ASSERT_TRUE(property.IsUsable());
        EXPECT_STREQ(property.ValueTypeOf().NameText(), c.type);
        EXPECT_TRUE(property.TestFlag(FbxPropertyFlags::kDeclared));
        EXPECT_EQ(property.TestFlag(FbxPropertyFlags::kAnimatable), c.animatable);
        // This holds for the Enum rows as well: WorldUpType defaults to 4 while its EnumCount is
        // 0.
        EXPECT_EQ(property.EnumCount(), 0);
        testing::ExpectPropertyValue(property, c.value.x(), c.value.y(), c.value.z());
    }
}

TEST_F(ConstraintTest, SourceWeightsAreStoredUnderTheSourcesCurrentName) {
    auto* constraint = MakeConstraint<FbxConstraintPosition>();
    FbxNode* source = MakeNode("Arm");
    // Nothing is stored yet, so the weight falls back to 100; a null source gets the same answer.
    EXPECT_EQ(constraint->SourceWeightOf(source), 100.0);
    EXPECT_EQ(constraint->SourceWeightOf(nullptr), 100.0);

    constraint->AddSource(source, 25.0);
    EXPECT_EQ(constraint->SourceCount(), 1);
    EXPECT_EQ(constraint->SourceAt(0), source);
    EXPECT_EQ(constraint->SourceAt(1), nullptr);
    EXPECT_EQ(constraint->SourceWeightOf(source), 25.0);
    // Adding the source made this property. It is animatable like the constraint's own Weight, but
    // has the type Number and lacks the declared flag that the fixed properties carry.
    const FbxPropertyRef weight = constraint->PropertyByName("Arm.Weight");
    ASSERT_TRUE(weight.IsUsable());
    EXPECT_STREQ(weight.ValueTypeOf().NameText(), "Number");
    EXPECT_TRUE(weight.TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_FALSE(weight.TestFlag(FbxPropertyFlags::kDeclared));

    // Adding the same source again only overwrites the weight.
    constraint->AddSource(source, 60.0);
    EXPECT_EQ(constraint->SourceWeightOf(source), 60.0);

    source->Rename("Leg");
    // The lookup now goes by Leg, finds no weight and falls back to 100, although the 60 was
    // stored under Arm. Storing 10 then gives the source a weight under its new name.
    EXPECT_EQ(constraint->SourceWeightOf(source), 100.0);
    constraint->StoreSourceWeight(source, 10.0);
    EXPECT_EQ(constraint->SourceWeightOf(source), 10.0);

    const int count = constraint->SourceCount();
    EXPECT_TRUE(constraint->RemoveSource(source));
    EXPECT_FALSE(constraint->RemoveSource(nullptr));
    EXPECT_EQ(constraint->SourceCount(), count - 1);
    // Removing a source takes away its connection, but the weight property under the old name
    // stays on the constraint.
    EXPECT_TRUE(constraint->PropertyByName("Arm.Weight").IsUsable());
}

TEST_F(ConstraintTest, AssigningTheConstrainedObjectReplacesIt) {
    auto* constraint = MakeConstraint<FbxConstraintAim>();
    FbxNode* a = MakeNode("a");
    FbxNode* b = MakeNode("b");
    EXPECT_TRUE(constraint->AssignConstrained(a));
    EXPECT_TRUE(constraint->AssignConstrained(b));
    EXPECT_EQ(constraint->ConstrainedOf(), b);
    // One source object after two successful calls means that b displaced a on the property
    // instead of joining it.
    EXPECT_EQ(constraint->AimProperty(FbxConstraintAim::kConstrainedObject).CountSourceObjects(),
              1);
    // A null object leaves the property without a source.
    EXPECT_FALSE(constraint->AssignConstrained(nullptr));
    EXPECT_EQ(constraint->ConstrainedOf(), nullptr);

    // The up object, the constrained object and the aim sources are kept apart, so a and b can
    // come back in new roles after being displaced or cleared above.
    EXPECT_TRUE(constraint->AssignWorldUpObject(a));
    EXPECT_EQ(constraint->WorldUpObjectOf(), a);
    constraint->AddSource(b, 50.0);
    EXPECT_EQ(constraint->SourceAt(0), b);
    EXPECT_EQ(constraint->SourceWeightOf(b), 50.0);
}

TEST_F(ConstraintTest, SingleChainIKKeepsItsJointsOutOfTheGenericQueries) {
    auto* constraint = MakeConstraint<FbxConstraintSingleChainIK>();
    FbxNode* pole = MakeNode("pole");
    FbxNode* first = MakeNode("first");
    FbxNode* end = MakeNode("end");
    FbxNode* effector = MakeNode("effector");
    constraint->AddPoleSource(pole, 30.0);
    EXPECT_TRUE(constraint->AssignFirstJoint(first));
    EXPECT_TRUE(constraint->AssignEndJoint(end));
    EXPECT_TRUE(constraint->AssignEffector(effector));
    EXPECT_EQ(constraint->PoleSourceCount(), 1);
    EXPECT_EQ(constraint->PoleSourceAt(0), pole);
    EXPECT_EQ(constraint->SourceWeightOf(pole), 30.0);
    EXPECT_EQ(constraint->FirstJointOf(), first);
    EXPECT_EQ(constraint->EndJointOf(), end);
    EXPECT_EQ(constraint->EffectorOf(), effector);
    // The base reference asks through the generic interface, which must report no source and no
    // constrained object even though a pole source, two joints and an effector are connected. Code
    // that needs them has to use this class's own getters.
    const FbxConstraint& generic = *constraint;
    EXPECT_EQ(generic.SourceCount(), 0);
    EXPECT_EQ(generic.SourceAt(0), nullptr);
    EXPECT_EQ(generic.ConstrainedOf(), nullptr);
}

TEST_F(ConstraintTest, ParentOffsetsAreDeclaredWithTheSource) {
    auto* constraint = MakeConstraint<FbxConstraintParent>();
    FbxNode* parent = MakeNode("Bone");
    FbxNode* child = MakeNode("Child");
    // With no offset property to read, the getter answers (0, 0, 0, 1), the same as for a null
    // source at the end of the test.
    EXPECT_VEC4_EQ(constraint->OffsetTOf(parent), FbxVec4(0, 0, 0, 1));
    // Before the source is added its offsets have nowhere to go.
    constraint->StoreOffsetT(parent, FbxVec4(5, 5, 5, 1));
    EXPECT_FALSE(constraint->PropertyByName("Bone.Offset T").IsUsable());

    constraint->AddSource(parent, 100.0);
    EXPECT_TRUE(constraint->AssignConstrained(child));
    EXPECT_EQ(constraint->ConstrainedOf(), child);
    EXPECT_EQ(constraint->SourceAt(0), parent);
    // Adding the source creates both properties, and both have the type Translation, the rotation
    // offset included.
    for (const char* name : {"Bone.Offset T", "Bone.Offset R"}) {
        const FbxPropertyRef offset = constraint->PropertyByName(name);
        ASSERT_TRUE(offset.IsUsable()) << name;
        EXPECT_STREQ(offset.ValueTypeOf().NameText(), "Translation");
        EXPECT_TRUE(offset.TestFlag(FbxPropertyFlags::kAnimatable));
    }
    EXPECT_VEC4_EQ(constraint->OffsetTOf(parent), FbxVec4(0, 0, 0, 1));
    EXPECT_VEC4_EQ(constraint->OffsetROf(parent), FbxVec4(0, 0, 0, 1));

    constraint->StoreOffsetT(parent, FbxVec4(1, 2, 3, 1));
    // Only x, y and z survive the round trip: w goes in as 7 and comes back as 1.
    constraint->StoreOffsetR(parent, FbxVec4(10, 20, 30, 7));
    EXPECT_VEC4_EQ(constraint->OffsetTOf(parent), FbxVec4(1, 2, 3, 1));
    EXPECT_VEC4_EQ(constraint->OffsetROf(parent), FbxVec4(10, 20, 30, 1));
    EXPECT_VEC4_EQ(constraint->OffsetTOf(nullptr), FbxVec4(0, 0, 0, 1));
}

TEST_F(ConstraintTest, ParentOffsetsAreReadUnderTheInitialNameWithoutTheClassPrefix) {
    auto* constraint = MakeConstraint<FbxConstraintParent>();
    // A name as a file gives it, with its class prefix.
    FbxNode* source = MakeNode("Model::Bone");
    source->Rename("Bone");
    // The node's initial name is Model::Bone and its current name is Bone. The store goes by the
    // current name, the read strips Model:: from the initial one, and both arrive at Bone.Offset
    // T.
    constraint->AddSource(source, 100.0);
    constraint->StoreOffsetT(source, FbxVec4(4, 5, 6, 1));
    EXPECT_VEC4_EQ(constraint->OffsetTOf(source), FbxVec4(4, 5, 6, 1));
    // The setters follow the current name, the getters the initial one.
    source->Rename("Other");
    // The current name is now Other, so a getter going by it would find no property and answer the
    // default.
    EXPECT_VEC4_EQ(constraint->OffsetTOf(source), FbxVec4(4, 5, 6, 1));
}

TEST_F(ConstraintTest, CreateInJoinsTheContainer) {
    FbxScene* scene = FbxScene::Create(manager, "scene");
    auto* constraint = FbxConstraintScale::CreateIn(scene, "scale");
    ASSERT_NE(constraint, nullptr);
    // Creating inside a container connects the constraint to the container's root property as a
    // source; a null container gives no constraint.
    EXPECT_TRUE(scene->RootProperty().HasSourceObject(constraint));
    EXPECT_EQ(FbxConstraintScale::CreateIn(nullptr, "none"), nullptr);
}

}  // namespace
}  // namespace rezida
