/*
 * Checks which nodes a unit or axis conversion gathers below a root, and which animation curve
 * nodes it gathers with them. Collect takes a root, a walk mode and a list of attribute kinds to
 * leave out; it adds to what the set already holds until Clear empties it. The modes select the
 * first level, the whole subtree, or the nodes below the first level that keep their parent's
 * scaling out. The tests compare the result in the order of the walk, first on short chains and
 * then on one deep enough to exhaust a small stack if the walk were recursive.
 */
#include "scene/conversions/conversion_node_set.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "nodes/node_test_support.h"
#include "scene/conversions/unit_conversion.h"
#include "scene/documents/scene.h"
#include "scene/nodes/node.h"
#include "scene/scene_wide/axis_convention.h"
#include "scene/scene_wide/global_settings.h"
#include "shading/node_attributes/null.h"

namespace rezida {
namespace {

using testing::NodeTest;
using P = FbxNodeProperty;

// Holds the chain that most tests walk. BuildChain overwrites the scene and node pointers, so a
// test that calls it again disposes of the earlier scene first.
class ConversionNodeSetTest : public NodeTest {
protected:
    // root > A > B in a scene, B's inherit type as given.
    void BuildChain(int inheritB) {
        scene = MakeSceneWithEvaluator("scene");
        root = scene->RootNode();
        a = MakeNode("A", scene);
        b = MakeNode("B", scene);
        ASSERT_TRUE(root->AppendChild(a));
        ASSERT_TRUE(a->AppendChild(b));
        b->SetInheritType(inheritB);
    }

    static std::string Names(const FbxConversionNodeSet& set) {
        // Names are joined in the order collected, so one comparison checks both the selection and
        // its order.
        std::string names;
        for (const FbxNode* node : set.Nodes()) names += node->NameText();
        return names;
    }

    FbxScene* scene = nullptr;
    FbxNode* root = nullptr;
    FbxNode* a = nullptr;
    FbxNode* b = nullptr;
    // An empty list of kinds, so nothing is left out of the walk.
    const FbxDynArray<int> none{};
};

TEST_F(ConversionNodeSetTest, WalkModesOnAChain) {
    // Inherit type 2 keeps the parent's scaling out, while 0 and 1 let it in, so B is selected by
    // the third mode only with type 2. A is on the first level and that mode never selects it. A
    // mode outside the known ones, such as 7, walks like kChildren.
    const struct {
        int mode;
        int inheritB;
        const char* selected;
    } cases[] = {
        {FbxConversionNodeSet::kChildren, 2, "A"},
        {FbxConversionNodeSet::kDescendants, 0, "AB"},
        {FbxConversionNodeSet::kNonInheriting, 2, "B"},
        {FbxConversionNodeSet::kNonInheriting, 0, ""},
        {FbxConversionNodeSet::kNonInheriting, 1, ""},
        {7, 2, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", B inherits " << c.inheritB);
        BuildChain(c.inheritB);
        FbxConversionNodeSet set;
        set.Collect(root, c.mode, none);
        EXPECT_EQ(Names(set), c.selected);
        // The root is remembered but is not itself among the collected nodes.
        EXPECT_EQ(set.Root(), root);
        // Each case builds a scene of its own, so this one goes before the next begins.
        scene->Dispose(true);
    }
}

TEST_F(ConversionNodeSetTest, RootWithoutChildrenAndNodesOutsideScenes) {
    FbxNode* lonely = MakeNode("lonely");
    // The values 0 to 2 are the three walk modes, and with no children each has to collect
    // nothing.
    for (int mode = 0; mode < 3; ++mode) {
        FbxConversionNodeSet set;
        set.Collect(lonely, mode, none);
        EXPECT_TRUE(set.Nodes().IsEmpty());
    }
    // Outside any scene no node inherits scaling, whatever its type.
    FbxNode* top = MakeNode("top");
    FbxNode* middle = MakeNode("middle");
    FbxNode* leaf = MakeNode("leaf");
    ASSERT_TRUE(lonely->AppendChild(top));
    ASSERT_TRUE(top->AppendChild(middle));
    ASSERT_TRUE(middle->AppendChild(leaf));
    // The leaf keeps the inherit type it was created with; being outside a scene is what decides
    // here. That is why both middle and leaf are selected below, while top is passed over as first
    // level.
    EXPECT_FALSE(FbxConversionNodeSet::InheritsScaling(*leaf));
    FbxConversionNodeSet set;
    set.Collect(lonely, FbxConversionNodeSet::kNonInheriting, none);
    EXPECT_EQ(Names(set), "middleleaf");
}

TEST_F(ConversionNodeSetTest, ExcludedKindsSkipWholeSubtreesBelowTheFirstLevelOnlyInModeTwo) {
    BuildChain(2);
    FbxNode* c = MakeNode("C", scene);
    ASSERT_TRUE(b->AppendChild(c));
    // C would be selected on its own merits, so when it is missing later, the cause is the
    // excluded kind on B above it.
    c->SetInheritType(2);
    FbxDynArray<int> nulls;
    ASSERT_TRUE(nulls.Append(static_cast<int>(FbxAttributeKind::kNull)));

    // A null on A hides A, B and C in the first two walks.
    a->AttachAttribute(FbxNull::Create(manager, "nullA"));
    FbxConversionNodeSet set;
    set.Collect(root, FbxConversionNodeSet::kDescendants, nulls);
    EXPECT_EQ(Names(set), "");
    // Mode 2 never tests the first level: B and C are selected.
    set.Clear();
    // The same null on A that emptied the previous walk has no effect here.
    set.Collect(root, FbxConversionNodeSet::kNonInheriting, nulls);
    EXPECT_EQ(Names(set), "BC");
    // A null on B hides B and C there.
    b->AttachAttribute(FbxNull::Create(manager, "nullB"));
    set.Clear();
    set.Collect(root, FbxConversionNodeSet::kNonInheriting, nulls);
    EXPECT_EQ(Names(set), "");
}

TEST_F(ConversionNodeSetTest, CurveNodesOfEveryStackAndCollectingAgainKeepsTheFirstWalk) {
    BuildChain(0);
    // Two stacks with one layer each, and curve nodes spread over both, so a walk that looked only
    // at the first or current stack would miss some.
    auto* first = Make<FbxAnimStack>("first", scene);
    auto* firstLayer = Make<FbxAnimLayer>("layer", first);
    auto* second = Make<FbxAnimStack>("second", scene);
    auto* secondLayer = Make<FbxAnimLayer>("layer", second);
    FbxAnimCurveNode* t1 = a->Property(P::kLclTranslation).AddAnimCurveNode(firstLayer);
    FbxAnimCurveNode* t2 = a->Property(P::kLclTranslation).AddAnimCurveNode(secondLayer);
    FbxAnimCurveNode* r2 = a->Property(P::kLclRotation).AddAnimCurveNode(secondLayer);
    FbxAnimCurveNode* sb = b->Property(P::kLclScaling).AddAnimCurveNode(firstLayer);
    ASSERT_TRUE(t1 && t2 && r2 && sb);

    FbxConversionNodeSet set;
    set.Collect(root, FbxConversionNodeSet::kDescendants, none);
    // A's translation is animated in both stacks, and its two curve nodes come in the order the
    // stacks were made. The rotation and scaling lists each get the single node of their kind.
    ASSERT_EQ(set.TranslationCurveNodes().Count(), 2);
    EXPECT_EQ(set.TranslationCurveNodes()[0], t1);
    EXPECT_EQ(set.TranslationCurveNodes()[1], t2);
    ASSERT_EQ(set.RotationCurveNodes().Count(), 1);
    EXPECT_EQ(set.RotationCurveNodes()[0], r2);
    ASSERT_EQ(set.ScalingCurveNodes().Count(), 1);
    EXPECT_EQ(set.ScalingCurveNodes()[0], sb);

    // Without Clear in between, the second walk is appended: A and B from the first, then A again.
    // A's two translation curve nodes are likewise listed twice, which makes four.
    set.Collect(root, FbxConversionNodeSet::kChildren, none);
    EXPECT_EQ(Names(set), "ABA");
    EXPECT_EQ(set.TranslationCurveNodes().Count(), 4);
    set.Clear();
    EXPECT_TRUE(set.Nodes().IsEmpty());
    EXPECT_TRUE(set.TranslationCurveNodes().IsEmpty());
    // Clear also forgets the root, not just the lists.
    EXPECT_EQ(set.Root(), nullptr);

    // The scene's own root serves as well.
    set.CollectScene(static_cast<FbxScene*>(scene), FbxConversionNodeSet::kChildren, none);
    EXPECT_EQ(Names(set), "A");
}

// A chain far deeper than a small stack holds by recursion: each walk keeps
// its own stack and takes the nodes in order; a whole unit and axis
// conversion of the scene runs on the same small stack.
TEST_F(ConversionNodeSetTest, DeepChainsAreWalkedWithoutRecursion) {
    // Deep enough that one stack frame per level would not fit on the small stack used below.
    constexpr int kDepth = 2000;
    scene = MakeSceneWithEvaluator("scene");
    root = scene->RootNode();
    FbxNode* top = root;
    FbxDynArray<FbxNode*> chain;
    for (int i = 0; i < kDepth; ++i) {
        FbxNode* node = MakeNode("N", scene);
        ASSERT_TRUE(top->AppendChild(node));
        // The nodes are kept in order of depth, which is the order the full walk has to return
        // them in.
        ASSERT_TRUE(chain.Append(node));
        // Every other node keeps its parent's scaling out.
        node->SetInheritType(i % 2 == 0 ? 0 : 2);
        top = node;
    }
    // The scene starts in metres so that the later conversion to centimetres has real work to do.
    scene->GlobalSettings()->StoreSystemUnit(FbxUnitScale::Meter());
    ASSERT_TRUE(testing::RunOnSmallStack([&] {
        FbxConversionNodeSet all;
        all.Collect(root, FbxConversionNodeSet::kDescendants, none);
        ASSERT_EQ(all.Nodes().Count(), kDepth);
        for (int i = 0; i < kDepth; ++i) ASSERT_EQ(all.Nodes()[i], chain[i]) << i;
        FbxConversionNodeSet nonInheriting;
        nonInheriting.Collect(root, FbxConversionNodeSet::kNonInheriting, none);
        // Nodes with an odd index have type 2, which is 1000 of the 2000. The first-level node has
        // index 0 and would not qualify anyway, so skipping it does not change the count.
        EXPECT_EQ(nonInheriting.Nodes().Count(), kDepth / 2);
        // The deepest node has the odd index 1999, so the walk must reach the very end of the
        // chain to select it.
        EXPECT_EQ(nonInheriting.Nodes().Last(), chain.Last());
        FbxUnitConversion(FbxUnitScale::Centimeter()).ConvertSceneUnits(scene, {});
        FbxAxisConvention(FbxAxisPreset::ZUpRightHanded).ConvertSceneAxes(scene);
    }));
    // The stored unit is checked after the small stack is done with, as the sign that the unit
    // conversion was carried out there.
    EXPECT_EQ(scene->GlobalSettings()->SystemUnit(), FbxUnitScale::Centimeter());
}

}  // namespace
}  // namespace rezida
