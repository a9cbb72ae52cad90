/*
 * Checks node attributes from four sides: the state of a new one, the way back from a shared
 * attribute to its nodes, the class chosen for a numeric kind, and the checked casts. Links are
 * made from the node with AddAttribute and read from the attribute by index.
 */
#include "scene/nodes/node_attribute.h"

#include <gtest/gtest.h>

#include "geometry/mesh/mesh.h"
#include "nodes/node_test_support.h"
#include "object/values/value_type.h"

namespace rezida {
namespace {

using testing::NodeTest;

class NodeAttributeTest : public NodeTest {};

TEST_F(NodeAttributeTest, NewAttributeHasItsColourAndKind) {
    for (int i = 0; i < 2; ++i) {
        // The first object builds the class template, the second reads it.
        FbxNodeAttribute* attribute = FbxNodeAttribute::Create(manager, "attribute");
        ASSERT_NE(attribute, nullptr);
        const FbxPropertyRef& color = attribute->ColorProperty();
        ASSERT_TRUE(color.IsUsable());
        EXPECT_STREQ(color.NameText(), "Color");
        EXPECT_STREQ(color.ValueTypeOf().NameText(), "Color");
        EXPECT_EQ(color.GetVec3(), FbxVec3(0.8, 0.8, 0.8));
        EXPECT_EQ(color.Flags(), FbxPropertyFlags::kDeclared);
        EXPECT_EQ(attribute->AttributeKind(), FbxAttributeKind::kUnknown);
        EXPECT_EQ(attribute->NodeCount(), 0);
        EXPECT_EQ(attribute->NodeAt(0), nullptr);
    }
}

TEST_F(NodeAttributeTest, SharedAttributeReachesItsNodesInConnectionOrder) {
    FbxNodeAttribute* attribute = FbxNodeAttribute::Create(manager, "shared");
    FbxNode* first = FbxNode::Create(manager, "first");
    FbxNode* second = FbxNode::Create(manager, "second");
    ASSERT_TRUE(first->AddAttribute(attribute));
    ASSERT_TRUE(second->AddAttribute(attribute));
    EXPECT_EQ(attribute->NodeCount(), 2);
    EXPECT_EQ(attribute->NodeCountAlt(), 2);
    EXPECT_EQ(attribute->NodeAt(0), first);
    EXPECT_EQ(attribute->NodeAt(1), second);
    // Indices run from 0 to NodeCount() - 1; one past the end and a negative index both give null.
    EXPECT_EQ(attribute->NodeAt(2), nullptr);
    EXPECT_EQ(attribute->NodeAt(-1), nullptr);
}

TEST_F(NodeAttributeTest, ClassForKind) {
    const struct {
        // A plain int, so that the table can hold numbers outside the known kinds: 22 and -1 fall
        // back to the same class as 0. Kinds 2 and 12 share one class.
        int kind;
        FbxClassSlot slot;
    } cases[] = {
        {0, FbxClassSlot::NodeAttribute},  {1, FbxClassSlot::Null},
        {2, FbxClassSlot::Marker},         {12, FbxClassSlot::Marker},
        {4, FbxClassSlot::Mesh},           {21, FbxClassSlot::Line},
        {22, FbxClassSlot::NodeAttribute}, {-1, FbxClassSlot::NodeAttribute},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxNodeAttribute::AttributeClassForKind(c.kind), FbxClassTable::Id(c.slot))
            << "kind " << c.kind;
    }
    // The loop compares two lookups and would also pass if both gave null, so the fallback class
    // is checked once by itself.
    EXPECT_NE(FbxNodeAttribute::AttributeClassForKind(-1), nullptr);
}

TEST_F(NodeAttributeTest, CastsOnlyAttributes) {
    FbxNodeAttribute* attribute = FbxNodeAttribute::Create(manager, "a");
    // Held as a plain object pointer, so the cast has to go by the object's class: a mesh is an
    // attribute and passes, a node is not and gives null.
    FbxObject* mesh = Make<FbxMesh>("mesh");
    FbxNode* node = FbxNode::Create(manager, "n");
    EXPECT_EQ(FbxCastToNodeAttribute(attribute), attribute);
    EXPECT_EQ(FbxCastToNodeAttribute(mesh), mesh);
    EXPECT_EQ(FbxCastToNodeAttribute(node), nullptr);
    EXPECT_EQ(FbxCastToNodeAttribute(nullptr), nullptr);
    EXPECT_EQ(FbxCastToNode(node), node);
    EXPECT_EQ(FbxCastToNode(attribute), nullptr);
}

}  // namespace
}  // namespace rezida
