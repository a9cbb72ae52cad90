// Target shape names around a take, and legacy shape curves, with the real
// animation library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "geometry/mesh/mesh.h"
#include "geometry/registered_types.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

// Copies the texts out, so that lists of pointers can be compared by content.
std::vector<std::string> Texts(const FbxDynArray<FbxCharString*>& names) {
    std::vector<std::string> texts;
    for (const FbxCharString* name : names) texts.emplace_back(name->Text());
    return texts;
}

TEST(ShapeNamesTest, CurveNamesFollowTheFileConventions) {
    struct Case {
        int index;
        const char* expected;
    };
    // The number is the index plus one, padded to two digits but free to grow: 0 gives 01 and 99
    // gives 100. A negative index gives an empty name.
    for (const Case& c : {Case{0, "Shape 01 (Shape)"}, Case{11, "Shape 12 (Shape)"},
                          Case{99, "Shape 100 (Shape)"}, Case{-1, ""}}) {
        EXPECT_STREQ(FbxGeometry::DefaultShapeCurveName(c.index).Text(), c.expected) << c.index;
    }
    struct Named {
        const char* name;
        const char* expected;
    };
    // Trailing blanks and tabs are dropped before the suffix goes on, and a name that already ends
    // in the suffix does not get it twice. An empty or null name leaves just the suffix with its
    // leading space.
    for (const Named& c : {Named{"Smile", "Smile (Shape)"}, Named{"Smile \t ", "Smile (Shape)"},
                           Named{"Smile (Shape)", "Smile (Shape)"}, Named{"", " (Shape)"},
                           Named{nullptr, " (Shape)"}}) {
        EXPECT_STREQ(FbxGeometry::ShapeCurveName(c.name).Text(), c.expected);
    }
}

// Sets up a scene with one take of one layer. A test asks for a geometry with named shape targets,
// makes curve nodes in that layer, then compares names or curves before and after a call.
class ShapeNamesSceneTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        scene = FbxScene::Create(Manager(), "scene");
        stack = FbxAnimStack::CreateIn(scene, "Take 001");
        layer = FbxAnimLayer::CreateIn(scene, "Base");
        ASSERT_TRUE(scene && stack && layer);
        // The layer has to belong to the stack: a take is looked up by its stack's name, while the
        // curve nodes of these tests live in the layer.
        ASSERT_TRUE(stack->RootProperty().LinkSourceObject(layer));
    }

    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // A geometry of the class used by a node of the scene, with one blend
    // shape channel holding targets of the given names.
    template <typename T>
    T* NewGeometry(std::initializer_list<const char*> targets) {
        T* geometry = T::CreateIn(scene, "geometry");
        FbxNode* node = FbxNode::CreateIn(scene, "node");
        EXPECT_TRUE(geometry && node);
        // The bulk calls do nothing for a geometry without a node.
        node->AttachAttribute(geometry);
        FbxBlendShape* blendShape = FbxBlendShape::CreateIn(scene, "blend");
        // Kept in the fixture so that a test can reach the targets and the percentage. A second
        // call would put a new channel in its place.
        channel = FbxBlendShapeChannel::CreateIn(scene, "channel");
        EXPECT_GE(geometry->AttachDeformer(blendShape), 0);
        EXPECT_TRUE(blendShape->AttachChannel(channel));
        for (const char* name : targets) {
            EXPECT_TRUE(channel->AttachTargetShape(FbxShape::CreateIn(scene, name), 100.0));
        }
        return geometry;
    }

    // With create left false this only looks up, and gives null when the property has no curve
    // node in the layer.
    FbxAnimCurveNode* CurveNodeOf(const FbxPropertyRef& property, bool create = false) {
        return property.AnimCurveNodeIn(layer, create);
    }

    FbxScene* scene = nullptr;
    FbxAnimStack* stack = nullptr;
    FbxAnimLayer* layer = nullptr;
    FbxBlendShapeChannel* channel = nullptr;
};

TEST_F(ShapeNamesSceneTest, EnsuringAShapePropertyMakesAnAnimatableNumberOnce) {
    FbxGeometry* geometry = NewGeometry<FbxGeometry>({});
    EXPECT_TRUE(geometry->EnsureShapeProperty("Smile"));
    const FbxPropertyRef smile = geometry->PropertyByName("Smile");
    ASSERT_TRUE(smile.IsUsable());
    EXPECT_TRUE(smile.TestFlag(FbxPropertyFlags::kAnimatable));
    EXPECT_EQ(smile.GetDouble(), 0.0);
    // The 7 marks the property: had the second call made it anew, the value would be back at 0.
    ASSERT_TRUE(smile.SetDouble(7.0));
    EXPECT_TRUE(geometry->EnsureShapeProperty("Smile"));
    EXPECT_EQ(smile.GetDouble(), 7.0);
}

TEST_F(ShapeNamesSceneTest, ApplyingThenRestoringATakeGivesTheNamesBack) {
    FbxGeometry* geometry = NewGeometry<FbxGeometry>({"Smile", "Frown"});
    FbxAnimCurveNode* percentNode = CurveNodeOf(channel->DeformPercent(), true);
    ASSERT_NE(percentNode, nullptr);

    // An empty or blank take name changes nothing: no entry is saved and the target keeps its
    // name.
    geometry->ApplyShapeNames("", 0);
    geometry->ApplyShapeNames("  ", 0);
    EXPECT_EQ(geometry->ShapeNames().Count(), 0);
    EXPECT_STREQ(channel->TargetShape(0)->NameText(), "Smile");

    geometry->ApplyAllShapeNames("Take 001");
    // Applying fills three parallel lists: the targets' own names, their numbered names and their
    // curve names. It also swaps the names in the scene, giving the targets the numbered ones and
    // the curve node a target's own. Restoring swaps them back.
    EXPECT_EQ(Texts(geometry->ShapeNames()), (std::vector<std::string>{"Smile", "Frown"}));
    EXPECT_EQ(Texts(geometry->ShortShapeNames()),
              (std::vector<std::string>{"Shape 01", "Shape 02"}));
    EXPECT_EQ(Texts(geometry->ShapeCurveNames()),
              (std::vector<std::string>{"Shape 01 (Shape)", "Shape 02 (Shape)"}));
    EXPECT_STREQ(channel->TargetShape(0)->NameText(), "Shape 01");
    // Both shapes' weights are the channel's one percentage: its curve node
    // ends with the last shape's name.
    EXPECT_STREQ(percentNode->NameText(), "Frown");

    geometry->RestoreAllShapeNames("Take 001");
    EXPECT_STREQ(channel->TargetShape(0)->NameText(), "Smile");
    EXPECT_STREQ(channel->TargetShape(1)->NameText(), "Frown");
    EXPECT_STREQ(percentNode->NameText(), "Shape 02 (Shape)");

    // Another take has no stack: the shapes keep their names.
    geometry->ApplyShapeNames("Take 002", 0);
    EXPECT_STREQ(percentNode->NameText(), "Shape 02 (Shape)");
    geometry->FreeShapeNames();
    EXPECT_EQ(geometry->ShapeNames().Count(), 0);
    // With the lists empty there is no saved Smile to give back, and target 0 ends up with its
    // numbered name.
    geometry->RestoreShapeNames("Take 001", 0);
    EXPECT_STREQ(channel->TargetShape(0)->NameText(), "Shape 01");
}

TEST_F(ShapeNamesSceneTest, AMeshKeepsTheShapeNamesAndNamesCurvesAfterThem) {
    FbxMesh* mesh = NewGeometry<FbxMesh>({"Smile"});
    // On a mesh the curve node followed is that of the mesh's own property, named after the shape,
    // and not the channel's percentage. The short name stays Smile, where a plain geometry gets
    // Shape 01.
    ASSERT_TRUE(mesh->EnsureShapeProperty("Smile"));
    FbxAnimCurveNode* node = CurveNodeOf(mesh->PropertyByName("Smile"), true);
    ASSERT_NE(node, nullptr);
    mesh->ApplyShapeNames("Take 001", 0);
    EXPECT_EQ(Texts(mesh->ShortShapeNames()), (std::vector<std::string>{"Smile"}));
    EXPECT_EQ(Texts(mesh->ShapeCurveNames()), (std::vector<std::string>{"Smile (Shape)"}));
    EXPECT_STREQ(node->NameText(), "Smile");
    mesh->RestoreShapeNames("Take 001", 0);
    EXPECT_STREQ(node->NameText(), "Smile (Shape)");
    mesh->FreeShapeNames();
}

TEST_F(ShapeNamesSceneTest, ALaterShapeIsAppendedAfterTheEntriesThereAre) {
    FbxGeometry* geometry = NewGeometry<FbxGeometry>({"a", "b", "c", "d", "e", "f"});
    geometry->ApplyShapeNames("Take 001", 0);
    geometry->ApplyShapeNames("Take 001", 1);
    // Shapes 2 to 4 are skipped, so shape 5 lands in entry 2, and from here a place in the lists
    // is no longer the shape's index. The number in the name still follows the shape: 5 gives
    // Shape 06.
    geometry->ApplyShapeNames("Take 001", 5);
    EXPECT_EQ(Texts(geometry->ShapeNames()), (std::vector<std::string>{"a", "b", "f"}));
    EXPECT_EQ(Texts(geometry->ShortShapeNames()),
              (std::vector<std::string>{"Shape 01", "Shape 02", "Shape 06"}));
    EXPECT_EQ(Texts(geometry->ShapeCurveNames())[2], "Shape 06 (Shape)");
    // Entry 2 belongs to shape 5 now, so shape 2 cannot be restored from it
    // faithfully, but nothing reads past the arrays.
    geometry->RestoreShapeNames("Take 001", 3);
    // Three entries end at index 2, so nothing is saved for shape 3 and it keeps its name.
    EXPECT_STREQ(channel->TargetShape(3)->NameText(), "d");
    // Without a node the bulk forms do nothing.
    FbxGeometry* alone = FbxGeometry::Create(Manager(), "alone");
    alone->ApplyAllShapeNames("Take 001");
    alone->MergeAllLegacyShapeCurves(layer);
    EXPECT_EQ(alone->ShapeNames().Count(), 0);
}

TEST_F(ShapeNamesSceneTest, LegacyShapeCurvesMergeIntoTheShapesCurveNode) {
    FbxGeometry* geometry = NewGeometry<FbxGeometry>({"Smile", "Frown"});
    // The legacy property is named after the shape, or else by its number.
    for (const char* legacyName : {"Smile (Shape)", "Shape 02 (Shape)"}) {
        // The second letter tells the two apart: m in "Smile (Shape)", h in "Shape 02 (Shape)".
        const char* shape = legacyName[1] == 'm' ? "Smile" : "Frown";
        ASSERT_TRUE(geometry->EnsureShapeProperty(shape));
        ASSERT_TRUE(geometry->EnsureShapeProperty(legacyName));
        FbxAnimCurveNode* target = CurveNodeOf(geometry->PropertyByName(shape), true);
        FbxAnimCurveNode* legacy = CurveNodeOf(geometry->PropertyByName(legacyName), true);
        ASSERT_TRUE(target && legacy);
        FbxAnimCurve* curve = legacy->CreateCurveAt(legacy->NameText(), 0);
        ASSERT_NE(curve, nullptr);
        // The target starts without a curve, so the one found after the merge has to be the legacy
        // curve.
        ASSERT_EQ(target->CurveCount(0), 0);
    }
    geometry->MergeAllLegacyShapeCurves(layer);
    for (const char* legacyName : {"Smile (Shape)", "Shape 02 (Shape)"}) {
        const char* shape = legacyName[1] == 'm' ? "Smile" : "Frown";
        FbxAnimCurveNode* target = CurveNodeOf(geometry->PropertyByName(shape));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->CurveCount(0), 1) << shape;
        // This lookup does not create, so null shows that the merge removed the legacy curve node
        // and did not just empty it.
        EXPECT_EQ(CurveNodeOf(geometry->PropertyByName(legacyName)), nullptr) << legacyName;
    }
}

TEST_F(ShapeNamesSceneTest, LegacyShapeCurvesStayOnAMesh) {
    FbxMesh* mesh = NewGeometry<FbxMesh>({"Smile"});
    ASSERT_TRUE(mesh->EnsureShapeProperty("Smile"));
    ASSERT_TRUE(mesh->EnsureShapeProperty("Shape 01 (Shape)"));
    // The target's curve node is made first, so a missing destination cannot be the reason that
    // nothing merges. Finding the same legacy pointer afterwards shows that the merge leaves a
    // mesh alone.
    ASSERT_NE(CurveNodeOf(mesh->PropertyByName("Smile"), true), nullptr);
    FbxAnimCurveNode* legacy = CurveNodeOf(mesh->PropertyByName("Shape 01 (Shape)"), true);
    ASSERT_NE(legacy, nullptr);
    mesh->MergeAllLegacyShapeCurves(layer);
    EXPECT_EQ(CurveNodeOf(mesh->PropertyByName("Shape 01 (Shape)")), legacy);
}

}  // namespace
}  // namespace rezida
