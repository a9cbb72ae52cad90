/*
 * Exercises the node class against a live object manager: the properties a new node declares, its
 * links to parents and children, the attributes and materials attached to it, and the copying of
 * its state. The creation tests index one table of expected properties with the same integer they
 * cast to the node's property enum, so table order, enum order and declaration order must agree.
 * The other tests mostly build a small graph, change it and read the result back through several
 * accessors. Where ownership matters, the manager's object count before and after a call shows
 * whether the call disposed of something.
 */
#include "scene/nodes/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/mesh/mesh.h"
#include "geometry/surfaces/nurbs.h"
#include "nodes/node_test_support.h"
#include "object/properties/property_store.h"
#include "object/values/value_kind.h"
#include "object/values/value_type.h"
#include "shading/materials/surface_material.h"
#include "shading/node_attributes/null.h"
#include "shading/node_attributes/skeleton.h"

namespace rezida {
namespace {

using testing::NodeTest;
using testing::TestShape;

// Gives these tests a suite name of their own; the manager and the Make helper come from the
// fixtures it derives from.
class FbxNodeTest : public NodeTest {};

// The 71 properties of a new node: name, data type, default and flags, in
// declaration order. Vectors give three components, the other kinds one.
struct ExpectedProperty {
    // Serves both as the text the node must report and, in the template tests, as the key for a
    // lookup by name.
    const char* name;
    // Compared with the name of the value type, which is finer than the kind: "Lcl Translation" is
    // a type name distinct from "Vector", although both rows give three components.
    const char* type;
    // ExpectPropertyValue converts x to the property's kind, so -1 for DefaultAttributeIndex is
    // compared as the integer -1 and 1 for Show as true. A property of reference kind ignores the
    // numbers and must have no source object.
    double x, y, z;
    // Adds kAnimatable to the kDeclared flag that all rows expect. It is set for the three "Lcl"
    // rows and Visibility, but not for Visibility Inheritance.
    bool animatable;
    // The position in the list is the enum value, so "Squad" is 4 for QuaternionInterpolate. An
    // empty list demands an enum count of zero. The list does not own its texts' array, which
    // lives as long as kExpected; a copied row must not outlive the table.
    std::initializer_list<const char*> enumTexts;
};

// Row i is checked against FbxNodeProperty i and against the i-th child of the root property.
// AxisLen, for example, is row 19 and must be enum value 19; a row inserted before it would shift
// the check of each later property.
const ExpectedProperty kExpected[] = {
    {"QuaternionInterpolate", "Enum", 0, 0, 0, false, {"OFF", "Classic", "Auto", "Slerp", "Squad"}},
    {"RotationOffset", "Vector", 0, 0, 0, false, {}},
    {"RotationPivot", "Vector", 0, 0, 0, false, {}},
    {"ScalingOffset", "Vector", 0, 0, 0, false, {}},
    {"ScalingPivot", "Vector", 0, 0, 0, false, {}},
    {"TranslationActive", "Bool", 0, 0, 0, false, {}},
    {"TranslationMin", "Vector", 0, 0, 0, false, {}},
    {"TranslationMax", "Vector", 0, 0, 0, false, {}},
    {"TranslationMinX", "Bool", 0, 0, 0, false, {}},
    {"TranslationMinY", "Bool", 0, 0, 0, false, {}},
    {"TranslationMinZ", "Bool", 0, 0, 0, false, {}},
    {"TranslationMaxX", "Bool", 0, 0, 0, false, {}},
    {"TranslationMaxY", "Bool", 0, 0, 0, false, {}},
    {"TranslationMaxZ", "Bool", 0, 0, 0, false, {}},
    {"RotationOrder",
     "Enum",
     0,
     0,
     0,
     false,
     {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ", "Euler ZXY", "Euler ZYX", "Spheric XYZ"}},
    {"RotationSpaceForLimitOnly", "Bool", 0, 0, 0, false, {}},
    {"RotationStiffnessX", "Number", 0, 0, 0, false, {}},
    {"RotationStiffnessY", "Number", 0, 0, 0, false, {}},
    {"RotationStiffnessZ", "Number", 0, 0, 0, false, {}},
    {"AxisLen", "Number", 10, 0, 0, false, {}},
    {"PreRotation", "Vector", 0, 0, 0, false, {}},
    {"PostRotation", "Vector", 0, 0, 0, false, {}},
    {"RotationActive", "Bool", 0, 0, 0, false, {}},
    {"RotationMin", "Vector", 0, 0, 0, false, {}},
    {"RotationMax", "Vector", 0, 0, 0, false, {}},
    {"RotationMinX", "Bool", 0, 0, 0, false, {}},
    {"RotationMinY", "Bool", 0, 0, 0, false, {}},
    {"RotationMinZ", "Bool", 0, 0, 0, false, {}},
    {"RotationMaxX", "Bool", 0, 0, 0, false, {}},
    {"RotationMaxY", "Bool", 0, 0, 0, false, {}},
    {"RotationMaxZ", "Bool", 0, 0, 0, false, {}},
    {"InheritType", "Enum", 0, 0, 0, false, {"RrSs", "RSrs", "Rrs"}},
    {"ScalingActive", "Bool", 0, 0, 0, false, {}},
    {"ScalingMin", "Vector", 0, 0, 0, false, {}},
    {"ScalingMax", "Vector", 1, 1, 1, false, {}},
    {"ScalingMinX", "Bool", 0, 0, 0, false, {}},
    {"ScalingMinY", "Bool", 0, 0, 0, false, {}},
    {"ScalingMinZ", "Bool", 0, 0, 0, false, {}},
    {"ScalingMaxX", "Bool", 0, 0, 0, false, {}},
    {"ScalingMaxY", "Bool", 0, 0, 0, false, {}},
    {"ScalingMaxZ", "Bool", 0, 0, 0, false, {}},
    {"GeometricTranslation", "Vector", 0, 0, 0, false, {}},
    {"GeometricRotation", "Vector", 0, 0, 0, false, {}},
    {"GeometricScaling", "Vector", 1, 1, 1, false, {}},
    {"MinDampRangeX", "Number", 0, 0, 0, false, {}},
    {"MinDampRangeY", "Number", 0, 0, 0, false, {}},
    {"MinDampRangeZ", "Number", 0, 0, 0, false, {}},
    {"MaxDampRangeX", "Number", 0, 0, 0, false, {}},
    {"MaxDampRangeY", "Number", 0, 0, 0, false, {}},
    {"MaxDampRangeZ", "Number", 0, 0, 0, false, {}},
    {"MinDampStrengthX", "Number", 0, 0, 0, false, {}},
    {"MinDampStrengthY", "Number", 0, 0, 0, false, {}},
    {"MinDampStrengthZ", "Number", 0, 0, 0, false, {}},
    {"MaxDampStrengthX", "Number", 0, 0, 0, false, {}},
    {"MaxDampStrengthY", "Number", 0, 0, 0, false, {}},
    {"MaxDampStrengthZ", "Number", 0, 0, 0, false, {}},
    {"PreferedAngleX", "Number", 0, 0, 0, false, {}},
    {"PreferedAngleY", "Number", 0, 0, 0, false, {}},
    {"PreferedAngleZ", "Number", 0, 0, 0, false, {}},
    {"LookAtProperty", "object", 0, 0, 0, false, {}},
    {"UpVectorProperty", "object", 0, 0, 0, false, {}},
    {"Show", "Bool", 1, 0, 0, false, {}},
    {"NegativePercentShapeSupport", "Bool", 1, 0, 0, false, {}},
    {"DefaultAttributeIndex", "Integer", -1, 0, 0, false, {}},
    {"Freeze", "Bool", 0, 0, 0, false, {}},
    {"LODBox", "Bool", 0, 0, 0, false, {}},
    {"Lcl Translation", "Lcl Translation", 0, 0, 0, true, {}},
    {"Lcl Rotation", "Lcl Rotation", 0, 0, 0, true, {}},
    {"Lcl Scaling", "Lcl Scaling", 1, 1, 1, true, {}},
    {"Visibility", "Visibility", 1, 0, 0, true, {}},
    {"Visibility Inheritance", "Visibility Inheritance", 1, 0, 0, false, {}},
};
// The loops run to FbxNode::kPropertyCount, not to the size of this table, so the count here and
// that constant have to change together.
static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == 71);

// Reaches the properties by two routes at once, by enum index and by walking siblings from the
// root's first child, and requires both to give the same property at each step. Running out of
// siblings right after the last index proves that nothing extra was declared.
TEST_F(FbxNodeTest, NewNodeMatchesThePropertyTable) {
    // The first node builds the class template; the second gets everything
    // from it, and so does the third, which the template tells where its
    // properties are.
    for (const char* name : {"first", "second", "third"}) {
        SCOPED_TRACE(name);
        FbxNode* node = FbxNode::Create(manager, name);
        // A failed ASSERT returns from the test, which keeps the dereferences below from running
        // on a null node.
        ASSERT_NE(node, nullptr);
        const FbxPropertyRef root = FbxPropertyRef::RootOf(node);
        FbxPropertyRef child = root.FirstChild();
        for (int i = 0; i < FbxNode::kPropertyCount; ++i) {
            const ExpectedProperty& expected = kExpected[i];
            SCOPED_TRACE(expected.name);
            const FbxPropertyRef& property = node->Property(static_cast<FbxNodeProperty>(i));
            ASSERT_TRUE(property.IsUsable());
            EXPECT_EQ(property, child) << "declaration order";
            EXPECT_STREQ(property.NameText(), expected.name);
            EXPECT_STREQ(FbxNode::PropertyName(static_cast<FbxNodeProperty>(i)), expected.name);
            EXPECT_STREQ(property.ValueTypeOf().NameText(), expected.type);
            testing::ExpectPropertyValue(property, expected.x, expected.y, expected.z);
            // The flags are compared as a whole, so an additional flag on a property fails the
            // test just as a missing one does.
            const std::uint32_t flags = FbxPropertyFlags::kDeclared |
                                        (expected.animatable ? FbxPropertyFlags::kAnimatable : 0);
            EXPECT_EQ(property.Flags(), flags);
            // Has to stop the test on a mismatch, because the loop below reads one enum text for
            // each expected entry.
            ASSERT_EQ(property.EnumCount(), static_cast<int>(expected.enumTexts.size()));
            int e = 0;
            for (const char* text : expected.enumTexts) EXPECT_STREQ(property.EnumValue(e++), text);
            child = child.NextSibling();
        }
        EXPECT_FALSE(child.IsUsable()) << "no further property";
    }
}

// Removes two properties from the class template after nodes have been made from it. Later nodes
// must still offer the full set, with the right property behind each enum index.
TEST_F(FbxNodeTest, NodesMadeAfterTheTemplateChangesFindTheirProperties) {
    // Creating the first node also builds the template that is edited below.
    FbxNode* first = FbxNode::Create(manager, "first");
    ASSERT_NE(FbxNode::Create(manager, "second"), nullptr);
    // Properties taken from the template are declared anew by every later
    // node, in its own store.
    const FbxPropertyRef classTemplate = first->ClassTemplate();
    for (const char* name : {"AxisLen", "Show"}) {
        ASSERT_TRUE(classTemplate.ChildByName(name, true).EraseFromStore()) << name;
    }
    // Two nodes are made, so that the state left behind by the first one after the edit is tested
    // as well.
    for (const char* name : {"third", "fourth"}) {
        SCOPED_TRACE(name);
        FbxNode* node = FbxNode::Create(manager, name);
        ASSERT_NE(node, nullptr);
        for (int i = 0; i < FbxNode::kPropertyCount; ++i) {
            const FbxPropertyRef property = node->Property(static_cast<FbxNodeProperty>(i));
            ASSERT_TRUE(property.IsUsable()) << kExpected[i].name;
            EXPECT_STREQ(property.NameText(), kExpected[i].name);
            // The lookup by name is independent of the enum index. If a node kept using a position
            // that was right before the erasure, the two would designate different properties.
            EXPECT_EQ(property, node->PropertyByName(kExpected[i].name));
        }
        // The template no longer holds these two properties, so their defaults, 10 and true, have
        // to come from the node's own declaration.
        EXPECT_DOUBLE_EQ(node->Property(FbxNodeProperty::kAxisLen).GetDouble(), 10.0);
        EXPECT_TRUE(node->Property(FbxNodeProperty::kShow).GetBool());
    }
}

// Once a few nodes have declared their properties from the template, later
// nodes skip declarations that would change nothing; an edit of the
// template's flags or of a shared enum list in between must make the next
// nodes declare again, as the first ones did.
TEST_F(FbxNodeTest, NodesMadeAfterTheTemplateIsEditedDeclareAgain) {
    // The lambdas capture nothing and therefore convert to plain function pointers. They return
    // void, as the ASSERT macros inside them require.
    const struct {
        const char* name;
        void (*edit)(const FbxPropertyRef& classTemplate, FbxNode& node);
    } cases[] = {
        {"declared flag cleared on the template",
         [](const FbxPropertyRef& classTemplate, FbxNode&) {
             // A failing ASSERT in here leaves the lambda alone; the test body carries on after
             // the call.
             ASSERT_TRUE(
                 classTemplate.ChildByName("Show", true).ChangeFlag(FbxPropertyFlags::kDeclared,
                                                                    false));
         }},
        {"enum text removed through a node",
         [](const FbxPropertyRef&, FbxNode& node) {
             // Entry 4 is "Squad", the last of five texts. The removal goes through one node but
             // reaches the list that the other nodes share.
             ASSERT_TRUE(node.Property(FbxNodeProperty::kQuaternionInterpolate).RemoveEnumValue(4));
         }},
    };
    for (const auto& edit : cases) {
        SCOPED_TRACE(edit.name);
        // Holds all nodes of a case so that they can be disposed of together at its end.
        std::vector<FbxNode*> nodes;
        // Four nodes are made first so that skipping of needless declarations is already in effect
        // when the edit comes; with fewer, the later nodes might declare in full anyway and prove
        // nothing.
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(FbxNode::Create(manager, "before"));
            ASSERT_NE(nodes.back(), nullptr);
        }
        edit.edit(nodes[0]->ClassTemplate(), *nodes[0]);
        // The first node after the edit has to repair the template or list, and the second must
        // find or leave it correct.
        for (int i = 0; i < 2; ++i) {
            FbxNode* node = FbxNode::Create(manager, "after");
            ASSERT_NE(node, nullptr);
            nodes.push_back(node);
            // Show is not animatable, so kDeclared is its entire flag set. In the first case this
            // is the very flag the edit cleared.
            EXPECT_EQ(node->Property(FbxNodeProperty::kShow).Flags(), FbxPropertyFlags::kDeclared);
            const FbxPropertyRef& order = node->Property(FbxNodeProperty::kQuaternionInterpolate);
            // Five texts mean that the removed one is back; the check also guards the read of
            // entry 4 below.
            ASSERT_EQ(order.EnumCount(), 5);
            EXPECT_STREQ(order.EnumValue(4), "Squad");
        }
        // With the last node the template goes: the next case starts from a
        // new one.
        for (FbxNode* node : nodes) node->Dispose();
    }
}

// Pins down what callers may rely on before anything is attached: the pointer accessors give null
// and the counts are zero.
TEST_F(FbxNodeTest, NewNodeState) {
    FbxNode* node = FbxNode::Create(manager, "node");
    EXPECT_EQ(node->AttributeCount(), 0);
    EXPECT_EQ(node->NodeAttribute(), nullptr);
    // With no attribute there is nothing to designate, so the index is -1; adding a first
    // attribute moves it to 0.
    EXPECT_EQ(node->DefaultAttributeIndex(), -1);
    // A node without an attribute still reports a type, and the flag list below holds that same
    // single text.
    EXPECT_STREQ(node->SubTypeName(), "Null");
    const FbxCharStringList flags = node->TypeFlagList();
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.ItemAt(0)->text.Text(), "Null");
    EXPECT_EQ(node->ShadingMode(), 3);
    EXPECT_EQ(node->Culling(), FbxNode::kCullingOff);
    EXPECT_TRUE(node->Visibility());
    EXPECT_EQ(node->Parent(), nullptr);
    EXPECT_EQ(node->ChildCount(), 0);
    EXPECT_EQ(node->MaterialCount(), 0);
    EXPECT_EQ(node->CharacterRefCount(), 0);
    EXPECT_EQ(node->ChildNameCount(), 0);
}

// A node whose store derives from an object that holds many properties of
// its own declares its properties with ids beyond 16 bits; each is still the
// node's property of its name, with its type and default.
TEST_F(FbxNodeTest, DeclaredPropertiesWithLargeIdsAreFound) {
    FbxObject* source =
        manager->MakeObject(FbxObject::StaticClassId(), "source", nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    // The bound is inclusive, so 32768 properties are created, ids that fit 16 signed bits are
    // used up, and the node's own must lie beyond 32767. The counter is an int because a 16-bit
    // one could never pass the limit.
    for (int i = 0; i <= std::numeric_limits<std::int16_t>::max(); ++i) {
        // Creation reports failure as -1. The same name is used throughout, so these properties
        // differ by id and not by name.
        ASSERT_NE(source->RootStore()->CreatePropertyOfKind(0, "Extra", FbxValueKind::kNumber), -1);
    }
    // The last argument is the object the new node's store derives from. The cast gives null if
    // the manager made something other than a node.
    auto* node = dynamic_cast<FbxNode*>(
        manager->MakeObject(FbxNode::StaticClassId(), "node", nullptr, source));
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < FbxNode::kPropertyCount; ++i) {
        const ExpectedProperty& expected = kExpected[i];
        SCOPED_TRACE(expected.name);
        const FbxPropertyRef property = node->Property(static_cast<FbxNodeProperty>(i));
        ASSERT_TRUE(property.IsUsable());
        // The property must sit in the node's own store, not in that of the source object it
        // derives from.
        EXPECT_EQ(property.Store(), node->RootStore());
        EXPECT_GT(property.Id(), std::numeric_limits<std::int16_t>::max());
        EXPECT_STREQ(property.NameText(), expected.name);
        EXPECT_STREQ(property.ValueTypeOf().NameText(), expected.type);
        testing::ExpectPropertyValue(property, expected.x, expected.y, expected.z);
    }
    // The node goes before the source, since its store derives from the source's store.
    node->Dispose();
    source->Dispose();
}

TEST_F(FbxNodeTest, VisibilityReadsAnythingButZeroAsVisible) {
    FbxNode* node = FbxNode::Create(manager, "node");
    const FbxPropertyRef& visibility = node->Property(FbxNodeProperty::kVisibility);
    // NaN compares unequal to zero, so it counts as visible; a test for "greater than zero" would
    // get both NaN and -1 wrong.
    const struct {
        double value;
        bool visible;
    } cases[] = {
        {0.5, true}, {0.0, false}, {-1.0, true}, {std::numeric_limits<double>::quiet_NaN(), true}};
    for (const auto& c : cases) {
        visibility.SetDouble(c.value);
        EXPECT_EQ(node->Visibility(), c.visible) << c.value;
    }
    // Reading accepts a range of values, but writing stores exactly 0.0 or 1.0.
    node->SetVisibility(false);
    EXPECT_EQ(visibility.GetDouble(), 0.0);
    node->SetVisibility(true);
    EXPECT_EQ(visibility.GetDouble(), 1.0);
}

// ---- Hierarchy ----

TEST_F(FbxNodeTest, AppendChildMovesTheChildToTheEnd) {
    FbxNode* a = FbxNode::Create(manager, "a");
    FbxNode* b = FbxNode::Create(manager, "b");
    FbxNode* x = FbxNode::Create(manager, "x");
    FbxNode* y = FbxNode::Create(manager, "y");
    // Null is refused with false and leaves the node without children.
    EXPECT_FALSE(a->AppendChild(nullptr));
    ASSERT_TRUE(a->AppendChild(x));
    ASSERT_TRUE(a->AppendChild(y));
    EXPECT_EQ(a->ChildAt(0), x);
    // Appending a child again moves it last.
    ASSERT_TRUE(a->AppendChild(x));
    // The children were x, y; moving x to the end gives y, x without a duplicate entry.
    EXPECT_EQ(a->ChildAt(0), y);
    EXPECT_EQ(a->ChildAt(1), x);
    // Under another parent it keeps exactly one parent.
    ASSERT_TRUE(b->AppendChild(x));
    EXPECT_EQ(x->Parent(), b);
    // An empty second parent slot proves that the link to the former parent was cut and not merely
    // joined by a new one.
    EXPECT_EQ(x->ParentAt(1), nullptr);
    EXPECT_EQ(a->DirectChildCount(), 1);
    // Detaching hands the child back to the caller, or null when given null, while UnlinkChild
    // answers with a bool.
    EXPECT_EQ(a->DetachChild(y), y);
    EXPECT_EQ(y->Parent(), nullptr);
    EXPECT_EQ(a->DetachChild(nullptr), nullptr);
    EXPECT_FALSE(a->UnlinkChild(nullptr));
}

TEST_F(FbxNodeTest, RecursiveCountAndDepthFirstSearch) {
    // top -> first -> grand ("twin"), top -> twin
    FbxNode* top = FbxNode::Create(manager, "top");
    FbxNode* first = FbxNode::Create(manager, "first");
    FbxNode* grand = FbxNode::Create(manager, "twin");
    FbxNode* twin = FbxNode::Create(manager, "twin");
    top->AppendChild(first);
    first->AppendChild(grand);
    top->AppendChild(twin);
    EXPECT_EQ(top->ChildCount(false), 2);
    // The three are first, grand and twin; the node that is asked does not count itself.
    EXPECT_EQ(top->ChildCount(true), 3);
    EXPECT_EQ(first->ChildCount(true), 1);
    // Two nodes share the name. The search goes through the whole subtree of first before it
    // reaches the sibling twin, so the deeper node wins; without recursion the direct child is the
    // match.
    EXPECT_EQ(top->ChildByName("twin", true), grand);
    EXPECT_EQ(top->ChildByName("twin", false), twin);
    EXPECT_EQ(top->ChildByName("first", true), first);
    // The search starts below the node, so its own name is not found.
    EXPECT_EQ(top->ChildByName("top", true), nullptr);
    EXPECT_EQ(top->ChildByName(nullptr, true), nullptr);
    grand->Rename("renamed");
    EXPECT_EQ(top->ChildByName("twin", true), twin);
    // Renaming changes the current name but not the initial one. With the third argument set,
    // grand still matches "twin" and again comes before its namesake.
    EXPECT_EQ(top->ChildByName("twin", true, true), grand) << "initial name";
}

TEST_F(FbxNodeTest, DeepHierarchyIsWalkedWithoutRecursion) {
    FbxNode* top = FbxNode::Create(manager, "top");
    FbxNode* parent = top;
    // Deep enough that a walk using one call frame or more per level would be a heavy load on the
    // stack.
    constexpr int kDepth = 5000;
    for (int i = 0; i < kDepth; ++i) {
        FbxNode* child = FbxNode::Create(manager, "link");
        ASSERT_TRUE(parent->AppendChild(child));
        parent = child;
    }
    // After the loop, parent is the deepest node. Its unique name forces the search to descend all
    // 5000 levels.
    parent->Rename("leaf");
    EXPECT_EQ(top->ChildCount(true), kDepth);
    EXPECT_EQ(top->ChildByName("leaf", true), parent);
}

TEST_F(FbxNodeTest, CycleInTheHierarchyIsRefused) {
    FbxNode* a = FbxNode::Create(manager, "a");
    FbxNode* b = FbxNode::Create(manager, "b");
    FbxNode* c = FbxNode::Create(manager, "c");
    ASSERT_TRUE(a->AppendChild(b));
    ASSERT_TRUE(b->AppendChild(c));
    // With the chain a, b, c in place, three distances are tried: the node itself, an ancestor two
    // levels up and the direct parent.
    EXPECT_FALSE(a->AppendChild(a));
    EXPECT_FALSE(c->AppendChild(a));
    EXPECT_FALSE(b->AppendChild(a));
    // The refused move leaves the hierarchy as it was.
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(c->Parent(), b);
    // Readers connect objects directly; the node refuses there too.
    EXPECT_FALSE(FbxPropertyRef::RootOf(c).LinkSourceObject(a));
    EXPECT_FALSE(FbxPropertyRef::RootOf(a).LinkSourceObject(a));
    // A second parent that is no descendant is fine, and a cycle through it
    // is still refused.
    FbxNode* d = FbxNode::Create(manager, "d");
    // A direct connection adds a parent, whereas AppendChild would have moved c away from b.
    ASSERT_TRUE(FbxPropertyRef::RootOf(d).LinkSourceObject(c));
    EXPECT_EQ(c->ParentAt(1), d);
    EXPECT_FALSE(FbxPropertyRef::RootOf(c).LinkSourceObject(d));
    // Now c is reached from a through both b and d. That is a shared descendant and not a cycle,
    // so it is allowed.
    EXPECT_TRUE(FbxPropertyRef::RootOf(a).LinkSourceObject(d));
}

TEST_F(FbxNodeTest, PendingChildNames) {
    FbxNode* node = FbxNode::Create(manager, "node");
    // Adding returns the index of the new name, and an index one past the last reads as null.
    EXPECT_EQ(node->AddChildName("left"), 0);
    EXPECT_EQ(node->AddChildName("right"), 1);
    EXPECT_EQ(node->ChildNameCount(), 2);
    EXPECT_STREQ(node->ChildNameAt(1), "right");
    EXPECT_EQ(node->ChildNameAt(2), nullptr);
}

// ---- Attributes ----

TEST_F(FbxNodeTest, AttachAttributeKeepsTheFormerDefault) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* a = FbxNodeAttribute::Create(manager, "a");
    FbxNodeAttribute* b = FbxNodeAttribute::Create(manager, "b");
    // Counted after both attributes exist, so a later difference can come from a disposal alone.
    const int objects = manager->CountObjects();
    EXPECT_EQ(node->AttachAttribute(a), nullptr);
    EXPECT_EQ(node->NodeAttribute(), a);
    // The former default is returned and stays alive, though the node no longer holds it; the
    // caller can still use it.
    EXPECT_EQ(node->AttachAttribute(b), a) << "A was the default";
    EXPECT_EQ(manager->CountObjects(), objects) << "nothing disposed";
    EXPECT_EQ(node->AttributeCount(), 1);
    EXPECT_EQ(node->NodeAttribute(), b);
    EXPECT_EQ(a->NodeCount(), 0);
}

// Starts with a at index 0 and c at index 1 as the default. Attaching b returns c alive, while a,
// neither the default nor used by another node, is disposed of, hence one object fewer.
TEST_F(FbxNodeTest, AttachAttributeDisposesOnlyUnusedOthers) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* a = FbxNodeAttribute::Create(manager, "a");
    FbxNodeAttribute* c = FbxNodeAttribute::Create(manager, "c");
    FbxNodeAttribute* b = FbxNodeAttribute::Create(manager, "b");
    node->AddAttribute(a);
    node->AddAttribute(c);
    ASSERT_TRUE(node->SetDefaultAttributeIndex(1));
    const int objects = manager->CountObjects();
    EXPECT_EQ(node->AttachAttribute(b), c);
    EXPECT_EQ(manager->CountObjects(), objects - 1) << "A disposed";
    EXPECT_EQ(node->AttributeAt(0), b);
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
}

TEST_F(FbxNodeTest, AttributeSharedByNodesSurvivesReattachment) {
    FbxNode* first = FbxNode::Create(manager, "first");
    FbxNode* second = FbxNode::Create(manager, "second");
    FbxNodeAttribute* shared = FbxNodeAttribute::Create(manager, "shared");
    FbxNodeAttribute* own = FbxNodeAttribute::Create(manager, "own");
    first->AddAttribute(shared);
    first->AddAttribute(own);
    first->SetDefaultAttributeIndex(1);
    second->AddAttribute(shared);
    // Counted before fresh is created. The expected increase of one is therefore fresh itself, and
    // shows that neither own nor shared was disposed of.
    const int objects = manager->CountObjects();

    // The shared attribute is not the first node's default, but the second
    // node still shows it: detached from the first only.
    FbxNodeAttribute* fresh = FbxNodeAttribute::Create(manager, "fresh");
    EXPECT_EQ(first->AttachAttribute(fresh), own);
    EXPECT_EQ(manager->CountObjects(), objects + 1);
    EXPECT_EQ(shared->NodeCount(), 1);
    EXPECT_EQ(second->NodeAttribute(), shared);
    EXPECT_STREQ(second->NodeAttribute()->NameText(), "shared");

    // Once no node uses it, replacing it as a non-default disposes of it.
    FbxNodeAttribute* other = FbxNodeAttribute::Create(manager, "other");
    second->AddAttribute(other);
    second->SetDefaultAttributeIndex(1);
    // At this point second holds shared at 0 and other at 1 as the default. Attaching fresh
    // returns other alive and disposes of shared, which has lost its last node: one object fewer.
    const int before = manager->CountObjects();
    second->AttachAttribute(fresh);
    EXPECT_EQ(manager->CountObjects(), before - 1);
    EXPECT_EQ(second->AttributeCount(), 1);
}

TEST_F(FbxNodeTest, AttachingAnAttachedAttributeOnlyMakesItTheDefault) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* attributes[3];
    // The loop variable is a reference to the array slot, so the assignment stores the pointer in
    // the array.
    for (auto*& attribute : attributes) {
        attribute = FbxNodeAttribute::Create(manager, "a");
        node->AddAttribute(attribute);
    }
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
    // Null is returned because nothing was replaced, even though the default moves from index 0 to
    // 2; all three attributes stay attached.
    EXPECT_EQ(node->AttachAttribute(attributes[2]), nullptr);
    EXPECT_EQ(node->DefaultAttributeIndex(), 2);
    EXPECT_EQ(node->AttributeCount(), 3);
}

TEST_F(FbxNodeTest, AttachingNullDetachesEverything) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* a = FbxNodeAttribute::Create(manager, "a");
    FbxNodeAttribute* b = FbxNodeAttribute::Create(manager, "b");
    node->AddAttribute(a);
    node->AddAttribute(b);
    node->SetDefaultAttributeIndex(1);
    // The return value is still the former default, as with a replacement.
    EXPECT_EQ(node->AttachAttribute(nullptr), b);
    EXPECT_EQ(node->AttributeCount(), 0);
    // The index is not reset to -1, so code must not take a non-negative index as proof that an
    // attribute exists; NodeAttribute gives null here.
    EXPECT_EQ(node->DefaultAttributeIndex(), 1) << "keeps a value that designates nothing";
    EXPECT_EQ(node->NodeAttribute(), nullptr);
}

TEST_F(FbxNodeTest, AddAndDetachAttributesMoveTheDefault) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* a = FbxNodeAttribute::Create(manager, "a");
    FbxNodeAttribute* b = FbxNodeAttribute::Create(manager, "b");
    EXPECT_FALSE(node->AddAttribute(nullptr));
    EXPECT_TRUE(node->AddAttribute(a));
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
    EXPECT_FALSE(node->AddAttribute(a)) << "already attached";
    EXPECT_TRUE(node->AddAttribute(b));
    EXPECT_EQ(node->DefaultAttributeIndex(), 0) << "the second add keeps the default";

    // Removing the default at index 0 leaves the index at 0: now B.
    EXPECT_EQ(node->DetachAttributeAt(0), a);
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
    EXPECT_EQ(node->NodeAttribute(), b);

    // Removing index 0 while the default is 1 moves the default to 0.
    node->AddAttribute(a);
    node->SetDefaultAttributeIndex(1);
    // The list is now b, a with the default at 1. Taking b out shifts a to 0, and the index
    // follows it, so the same attribute remains the default.
    EXPECT_EQ(node->DetachAttribute(b), b);
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
    EXPECT_EQ(node->NodeAttribute(), a);
    // Detaching something not attached, or an index past the end, gives null and is not an error.
    EXPECT_EQ(node->DetachAttribute(b), nullptr);
    EXPECT_EQ(node->DetachAttributeAt(5), nullptr);
}

TEST_F(FbxNodeTest, AttributeIndexAndDefaultReportTheirFailures) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNodeAttribute* a = FbxNodeAttribute::Create(manager, "a");
    FbxNodeAttribute* stranger = FbxNodeAttribute::Create(manager, "stranger");
    node->AddAttribute(a);
    FbxResult status;
    EXPECT_EQ(node->AttributeIndex(a, &status), 0);
    EXPECT_TRUE(status.Succeeded());
    EXPECT_EQ(node->AttributeIndex(nullptr, &status), -1);
    EXPECT_EQ(status.Code(), FbxResult::kInvalidParameter);
    // Null and an unattached attribute both give -1; the status code tells the two apart.
    EXPECT_EQ(node->AttributeIndex(stranger, &status), -1);
    EXPECT_EQ(status.Code(), FbxResult::kUnknownError);
    EXPECT_STREQ(status.Message(), "Cannot find node attribute");
    // With one attribute attached, -1 and 1 are the nearest values on either side of the valid
    // range.
    for (int index : {-1, 1}) {
        EXPECT_FALSE(node->SetDefaultAttributeIndex(index, &status));
        EXPECT_EQ(status.Code(), FbxResult::kIndexOutOfRange);
    }
    EXPECT_EQ(node->DefaultAttributeIndex(), 0);
}

// The attributes are added as null 0, skeleton 1, nurbs 2 and mesh 3; the default index set below
// refers to these positions.
TEST_F(FbxNodeTest, TypedAttributesFollowKindAndClass) {
    FbxNode* node = FbxNode::Create(manager, "node");
    auto* null = Make<FbxNull>("null");
    auto* skeleton = Make<FbxSkeleton>("skeleton");
    auto* nurbs = Make<FbxNurbs>("nurbs");
    auto* mesh = Make<FbxMesh>("mesh");
    node->AddAttribute(null);
    node->AddAttribute(skeleton);
    node->AddAttribute(nurbs);
    node->AddAttribute(mesh);

    // By the default attribute alone.
    EXPECT_EQ(node->Null<FbxNull>(), null);
    EXPECT_EQ(node->Skeleton<FbxSkeleton>(), nullptr);
    node->SetDefaultAttributeIndex(1);
    EXPECT_EQ(node->Null<FbxNull>(), nullptr);
    EXPECT_EQ(node->Skeleton<FbxSkeleton>(), skeleton);
    // Geometry looks at the default alone: a skeleton is not a geometry, and the attached nurbs
    // and mesh are not considered.
    EXPECT_EQ(node->Geometry<FbxNodeAttribute>(), nullptr);

    // Geometry kinds: the default when it is of the kind, else the first of
    // the kind.
    EXPECT_EQ(node->Mesh<FbxMesh>(), mesh);
    EXPECT_EQ(node->Nurbs<FbxNurbs>(), nurbs);
    node->SetDefaultAttributeIndex(2);
    EXPECT_EQ(node->Geometry<FbxNodeAttribute>(), nurbs);
    EXPECT_EQ(node->Nurbs<FbxNurbs>(), nurbs);
    EXPECT_EQ(node->Mesh<FbxMesh>(), mesh);

    // The first of the kind must also be of the class.
    FbxNode* other = FbxNode::Create(manager, "other");
    other->AddAttribute(Make<TestShape>("shape"));
    other->AddAttribute(Make<FbxMesh>("mesh2"));
    // The search settles on the shape, the first attribute of the kind. When that fails the class
    // check the result is null, and mesh2 behind it is not tried.
    EXPECT_EQ(other->Mesh<FbxMesh>(), nullptr);
}

// ---- Materials, targets, references ----

TEST_F(FbxNodeTest, MaterialsCountEveryConnection) {
    FbxNode* node = FbxNode::Create(manager, "node");
    auto* red = Make<FbxSurfaceMaterial>("red");
    auto* blue = Make<FbxSurfaceMaterial>("blue");
    EXPECT_EQ(node->AddMaterial(red), 0);
    EXPECT_EQ(node->AddMaterial(blue), 1);
    EXPECT_EQ(node->AddMaterial(red), 2) << "a second connection counts";
    // A refused argument gives the index of the last material and not -1, so the return value
    // cannot tell whether something was added; the count of 3 below shows that nothing was.
    EXPECT_EQ(node->AddMaterial(nullptr), 2);
    EXPECT_EQ(node->AddMaterial(FbxNodeAttribute::Create(manager, "x")), 2);
    EXPECT_EQ(node->MaterialCount(), 3);
    EXPECT_EQ(node->MaterialAt<FbxSurfaceMaterial>(1), blue);
    // Red is connected at 0 and 2, and the first match is reported. The comparison is
    // case-sensitive, so "Blue" finds nothing.
    EXPECT_EQ(node->MaterialIndexByName("red"), 0);
    EXPECT_EQ(node->MaterialIndexByName("blue"), 1);
    EXPECT_EQ(node->MaterialIndexByName("Blue"), -1);
    // Has to remove both connections of red, not just one per material.
    node->DetachAllMaterials();
    EXPECT_EQ(node->MaterialCount(), 0);
}

TEST_F(FbxNodeTest, TargetsAreNodeReferences) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNode* target = FbxNode::Create(manager, "target");
    FbxNode* up = FbxNode::Create(manager, "up");
    EXPECT_EQ(node->LookAtTarget(), nullptr);
    EXPECT_TRUE(node->SetLookAtTarget(target));
    EXPECT_TRUE(node->SetUpVectorTarget(up));
    EXPECT_EQ(node->LookAtTarget(), target);
    EXPECT_EQ(node->UpVectorTarget(), up);
    EXPECT_TRUE(node->SetLookAtTarget(up));
    EXPECT_EQ(node->LookAtTarget(), up);
    // Setting a target replaces the former one; a single source object shows that the old
    // connection did not stay behind.
    EXPECT_EQ(node->Property(FbxNodeProperty::kLookAtProperty).CountSourceObjects(), 1);
    // Null clears the target, yet the call returns false, so false does not mean that nothing
    // changed.
    EXPECT_FALSE(node->SetLookAtTarget(nullptr));
    EXPECT_EQ(node->LookAtTarget(), nullptr);
    // Only a node is a target.
    node->Property(FbxNodeProperty::kLookAtProperty)
        .SetReferenceTo(FbxNodeAttribute::Create(manager, "attribute"));
    // The property does have a source here, but as it is not a node the accessor reports no
    // target.
    EXPECT_EQ(node->LookAtTarget(), nullptr);
}

TEST_F(FbxNodeTest, TriplesAndCharacterReferences) {
    FbxNode* node = FbxNode::Create(manager, "node");
    // The three components go to separate Number properties, so there is no room for the fourth: 4
    // goes in and 0 comes back.
    node->SetPreferedAngle(FbxVec4(1, 2, 3, 4));
    EXPECT_EQ(node->Property(FbxNodeProperty::kPreferedAngleY).GetDouble(), 2.0);
    EXPECT_VEC4_EQ(node->PreferedAngle(), FbxVec4(1, 2, 3, 0));
    node->SetMaxDampStrength(FbxVec4(5, 6, 7, 1));
    EXPECT_VEC4_EQ(node->MaxDampStrength(), FbxVec4(5, 6, 7, 0));
    // The minimum is stored apart from the maximum and keeps its default.
    EXPECT_VEC4_EQ(node->MinDampStrength(), FbxVec4(0, 0, 0, 0));

    FbxObject* character = FbxObject::Create(manager, "character");
    // Adding returns the new entry's index. An entry is matched by the object together with all
    // three numbers, which lets one character appear twice.
    EXPECT_EQ(node->AddCharacterRef(character, 0, 4, 0), 0);
    EXPECT_EQ(node->AddCharacterRef(character, 3, 2, 5), 1);
    EXPECT_EQ(node->FindCharacterRef(character, 3, 2, 5), 1);
    EXPECT_EQ(node->FindCharacterRef(nullptr, 3, 2, 5), -1);
    // Removal returns the index the entry had, and the later entry moves down from 1 to 0.
    EXPECT_EQ(node->RemoveCharacterRef(character, 0, 4, 0), 0);
    FbxNodeCharacterRef ref;
    ASSERT_TRUE(node->CharacterRefAt(0, ref));
    // The extra parentheses keep the preprocessor from splitting the braced value at its commas.
    EXPECT_EQ(ref, (FbxNodeCharacterRef{character, 3, 2, 5}));
    EXPECT_FALSE(node->CharacterRefAt(1, ref));
    EXPECT_EQ(node->RemoveCharacterRef(character, 0, 4, 0), -1);
}

// Target rotations read zero until set, keep every bit of what is set (a
// negative zero too), and copy from a peer both ways.
TEST_F(FbxNodeTest, TargetRotationsReadZeroUntilSet) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNode* peer = FbxNode::Create(manager, "peer");
    const FbxVec4 zero;
    node->SetPostTargetRotation(zero);
    EXPECT_VEC4_EQ(node->PostTargetRotation(), zero);
    EXPECT_VEC4_EQ(node->UpTargetRotation(), zero);
    // Setting one of the two rotations must leave the other at zero.
    node->SetUpTargetRotation(FbxVec4(4, 5, 6, 0));
    EXPECT_VEC4_EQ(node->UpTargetRotation(), FbxVec4(4, 5, 6, 0));
    EXPECT_VEC4_EQ(node->PostTargetRotation(), zero);
    peer->SetPostTargetRotation(FbxVec4(-0.0, 0, 0, 0));
    // Since -0.0 equals 0.0, the vector comparison could not notice a lost sign; the sign bit has
    // to be read directly.
    EXPECT_TRUE(std::signbit(peer->PostTargetRotation()[0]));

    node->CopyFromPeer(*peer);
    EXPECT_TRUE(std::signbit(node->PostTargetRotation()[0]));
    // The peer never set this rotation, so copying also clears the (4, 5, 6) held here.
    EXPECT_VEC4_EQ(node->UpTargetRotation(), zero);
    peer->CopyFromPeer(*FbxNode::Create(manager, "plain"));
    // Copying from a node with nothing set brings back the plain zero, without the negative sign.
    EXPECT_FALSE(std::signbit(peer->PostTargetRotation()[0]));
    node->SetUpTargetRotation(FbxVec4(1, 2, 3, 4));
    peer->CopyFromPeer(*node);
    // Unlike the preferred angle, this rotation keeps its fourth component.
    EXPECT_VEC4_EQ(peer->UpTargetRotation(), FbxVec4(1, 2, 3, 4));
}

TEST_F(FbxNodeTest, CloneTakesItsTargetsAndAttributes) {
    FbxNode* node = FbxNode::Create(manager, "node");
    FbxNode* target = FbxNode::Create(manager, "target");
    node->SetLookAtTarget(target);
    node->AddAttribute(Make<FbxMesh>("mesh"));
    node->SetRotationPivot(0, FbxVec4(1, 2, 3, 1));
    node->SetShadingMode(5);
    // Differs from the default of 10, so the clone cannot pass by merely having been created.
    node->Property(FbxNodeProperty::kAxisLen).SetDouble(3.0);

    FbxNode* clone = node->CloneWithTargets();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, node);
    EXPECT_STREQ(clone->NameText(), "node");
    ASSERT_NE(clone->LookAtTarget(), nullptr);
    // The target is cloned along with the node: same name, different object. The clone thus does
    // not point back into the original graph.
    EXPECT_NE(clone->LookAtTarget(), target);
    EXPECT_STREQ(clone->LookAtTarget()->NameText(), "target");
    ASSERT_NE(clone->Mesh<FbxMesh>(), nullptr);
    // The mesh likewise is a separate object and not one attribute shared by both nodes.
    EXPECT_NE(clone->Mesh<FbxMesh>(), node->Mesh<FbxMesh>());
    EXPECT_VEC4_EQ(clone->RotationPivot(0), FbxVec4(1, 2, 3, 1));
    // The pivot is read a second way because the transform data must carry it as well as the pivot
    // set.
    EXPECT_VEC4_EQ(clone->TransformData().RotationPivot(), FbxVec4(1, 2, 3, 1));
    EXPECT_EQ(clone->ShadingMode(), 5);
    EXPECT_EQ(clone->Property(FbxNodeProperty::kAxisLen).GetDouble(), 3.0);
    // The test wrote to pivot set 0 alone. Set 1 of the clone must still count as untouched, so
    // copying may not write default values into it.
    EXPECT_TRUE(clone->PivotSets().IsUntouched(1)) << "defaults copy as nothing";
}

}  // namespace
}  // namespace rezida
