// The node's typed accessors find each geometry of this folder by its kind
// and class.
#include <gtest/gtest.h>

#include "geometry/deformers/shape.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "geometry/surfaces/boundary.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/sub_div.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "object/classes/class_info.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// The base fixture supplies registered_, and its manager is the one under which the nodes and the
// attributes of these tests are created.
class SurfaceAttributesTest : public testing::RegisteredTypesTest {
protected:
    // A node whose only attribute is a new T.
    template <typename T>
    std::pair<FbxNode*, T*> NodeWith() {
        FbxNode* node = FbxNode::Create(registered_.Manager(), "node");
        T* attribute = T::Create(registered_.Manager(), "attribute");
        // This is an EXPECT because gtest's ASSERT macros return without a value, which a function
        // that returns a pair can't do. A null pointer is therefore reported here, but the helper
        // still runs on.
        EXPECT_TRUE(node && attribute);
        // Attaching is what lets the node's accessors answer, so it has to come before the pair is
        // handed to a test.
        node->AttachAttribute(attribute);
        return {node, attribute};
    }
};

TEST_F(SurfaceAttributesTest, NodesReachEachGeometryByItsKind) {
    {
        auto [node, nurbs] = NodeWith<FbxNurbs>();
        EXPECT_EQ(node->Nurbs(), nurbs);
        EXPECT_EQ(node->Geometry(), nurbs);
        // FbxNurbs and FbxNurbsSurface are told apart: the accessor of one answers null for the
        // other, here and in the mirrored check of the next block.
        EXPECT_EQ(node->NurbsSurface(), nullptr);
        EXPECT_EQ(FbxCastToNurbs(nurbs), nurbs);
    }
    {
        auto [node, surface] = NodeWith<FbxNurbsSurface>();
        EXPECT_EQ(node->NurbsSurface(), surface);
        EXPECT_EQ(node->Nurbs(), nullptr);
        EXPECT_EQ(FbxCastToNurbsSurface(surface), surface);
    }
    {
        auto [node, patch] = NodeWith<FbxPatch>();
        EXPECT_EQ(node->Patch(), patch);
        EXPECT_EQ(FbxCastToPatch(patch), patch);
    }
    {
        auto [node, curve] = NodeWith<FbxNurbsCurve>();
        EXPECT_EQ(node->NurbsCurve(), curve);
    }
    {
        auto [node, trim] = NodeWith<FbxTrimNurbsSurface>();
        EXPECT_EQ(node->TrimNurbsSurface(), trim);
    }
    {
        auto [node, subDiv] = NodeWith<FbxSubDiv>();
        EXPECT_EQ(node->SubDiv(), subDiv);
    }
    {
        auto [node, line] = NodeWith<FbxLine>();
        EXPECT_EQ(node->Line(), line);
        // A typed accessor whose kind doesn't match the attribute answers null instead of a
        // pointer to the wrong class.
        EXPECT_EQ(node->Mesh(), nullptr);
    }
    {
        auto [node, boundary] = NodeWith<FbxBoundary>();
        EXPECT_EQ(node->Geometry(), boundary);
    }
}

TEST_F(SurfaceAttributesTest, ClassesCarryTheirFileNames) {
    struct Case {
        FbxClassInfo* id;
        const char* name;
    };
    const Case cases[] = {
        {FbxNurbs::StaticClassId(), "FbxNurbs"},
        {FbxNurbsSurface::StaticClassId(), "FbxNurbsSurface"},
        {FbxNurbsCurve::StaticClassId(), "FbxNurbsCurve"},
        {FbxLine::StaticClassId(), "FbxLine"},
        {FbxBoundary::StaticClassId(), "FbxBoundary"},
        {FbxTrimNurbsSurface::StaticClassId(), "FbxTrimNurbsSurface"},
        {FbxPatch::StaticClassId(), "FbxPatch"},
        {FbxSubDiv::StaticClassId(), "FbxSubDiv"},
        {FbxShape::StaticClassId(), "FbxShape"},
    };
    for (const Case& c : cases) {
        // A null id must stop the test here: FbxClassInfo::Name answers an empty text for null, so
        // the comparison below would report a wrong name and hide the missing class.
        ASSERT_NE(c.id, nullptr) << c.name;
        EXPECT_STREQ(FbxClassInfo::Name(c.id), c.name);
    }
}

}  // namespace
}  // namespace rezida
