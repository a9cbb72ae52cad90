// Inherit type "Rrs" baked into scaling through the scene's fix-up, which
// the animation library installs when it binds its classes.
#include "animation/filters/rrs_inheritance.h"

#include <gtest/gtest.h>

#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "fileio/import/io_settings.h"
#include "filters/filter_test_support.h"
#include "object/values/value_kind.h"

namespace rezida::testing {
namespace {

// Builds the chain root, parent, child, in which only the child has the inherit type to be
// converted. The tests set scaling or curves on the two nodes, run the scene's conversion from the
// root and read the child back.
class RrsInheritanceTest : public FilterTest {
protected:
    void SetUp() override {
        // Has to come first, because it creates the scene in which the nodes are made.
        FilterTest::SetUp();
        parent = FbxNode::CreateIn(scene, "parent");
        child = FbxNode::CreateIn(scene, "child");
        ASSERT_TRUE(scene->RootNode()->AppendChild(parent));
        ASSERT_TRUE(parent->AppendChild(child));
        // Type 2 is the one that the conversion replaces; it turns into 1 once the parent's
        // scaling has been worked into the child's.
        child->SetInheritType(2);
    }

    static void SetScaling(FbxNode* node, double x, double y, double z) {
        const FbxVec3 value(x, y, z);
        ASSERT_TRUE(node->Property(FbxNodeProperty::kLclScaling)
                        .WriteValue(&value, FbxValueKind::kVector, false));
    }
    static FbxVec3 Scaling(const FbxNode* node) {
        FbxVec3 value;
        EXPECT_TRUE(node->Property(FbxNodeProperty::kLclScaling)
                        .ReadValue(&value, FbxValueKind::kVector));
        return value;
    }
    static int Inherit(const FbxNode* node) {
        // Starts at a value that no test expects, so a failed read cannot pass for a real type.
        int type = -1;
        EXPECT_TRUE(node->InheritType(type));
        return type;
    }

    FbxAnimLayer* NewStack(const char* name) {
        FbxAnimStack* s = FbxAnimStack::CreateIn(scene, name);
        FbxAnimLayer* l = FbxAnimLayer::CreateIn(scene, "Base");
        // Creating the layer in the scene does not tie it to the stack; this link does, and the
        // layer has to hang on its stack before the conversion goes through the stacks.
        EXPECT_TRUE(FbxPropertyRef::RootOf(s).LinkSourceObject(l));
        return l;
    }

    // The X scaling curve of the node in the layer with (seconds, value)
    // keys.
    FbxAnimCurve* ScalingCurveX(FbxAnimLayer* in, FbxNode* node,
                                std::initializer_list<std::pair<double, float>> keys) {
        // The last argument asks for the curve node to be made if the layer has none yet; the unit
        // scale test passes false to look one up without making it.
        FbxAnimCurveNode* curves =
            node->Property(FbxNodeProperty::kLclScaling).AnimCurveNodeIn(in, true);
        EXPECT_NE(curves, nullptr);
        auto* curve = dynamic_cast<FbxAnimCurveKFCurve*>(curves->CreateCurveAt(curves->NameText(), 0));
        for (const auto& [seconds, value] : keys) {
            curve->KeyCurve()->AddKey(Sec(seconds), Record(seconds, value, kAutoCubic));
        }
        return curve;
    }

    FbxNode* parent = nullptr;
    FbxNode* child = nullptr;
};

// The division is done axis by axis: 2/2, 2/4 and 2/8 give 1, 0.5 and 0.25.
TEST_F(RrsInheritanceTest, StaticScalingIsDividedByTheParents) {
    SetScaling(parent, 2, 4, 8);
    SetScaling(child, 2, 2, 2);
    scene->ConvertRrsInheritance(scene->RootNode(), nullptr);
    const FbxVec3 scaling = Scaling(child);
    EXPECT_DOUBLE_EQ(scaling[0], 1.0);
    EXPECT_DOUBLE_EQ(scaling[1], 0.5);
    EXPECT_DOUBLE_EQ(scaling[2], 0.25);
    EXPECT_EQ(Inherit(child), 1);
    // The parent below the root is no "Rrs" node to convert.
    EXPECT_EQ(Inherit(parent), 0);
    EXPECT_DOUBLE_EQ(Scaling(parent)[0], 2.0);
}

TEST_F(RrsInheritanceTest, AnimatedParentScalingIsCompensated) {
    FbxAnimLayer* base = NewStack("Take");
    // Parent and child are both constant at 2, so each sample becomes 2/2 = 1 and the flat result
    // can shrink to one key.
    ScalingCurveX(base, parent, {{0, 2}, {1, 2}});
    FbxAnimCurve* own = ScalingCurveX(base, child, {{0, 2}, {1, 2}});
    scene->ConvertRrsInheritance(scene->RootNode(), nullptr);
    // Resampled every 1/30 s, divided to 1 and reduced to its first key.
    ASSERT_EQ(own->KeyCount(), 1);
    EXPECT_FLOAT_EQ(own->KeyValue(0), 1.0f);
    EXPECT_EQ(Inherit(child), 1);
}

TEST_F(RrsInheritanceTest, AnimatedChildIsScaledByTheStaticParent) {
    SetScaling(parent, 4, 1, 1);
    FbxAnimLayer* base = NewStack("Take");
    // The parent has a fixed X scaling of 4, so the keys are divided where they stand: 8 and 12
    // become 2 and 3. There are still two of them, so this path does not resample.
    FbxAnimCurve* own = ScalingCurveX(base, child, {{0, 8}, {1, 12}});
    // A stack animating neither scaling is passed over.
    NewStack("Still");
    scene->ConvertRrsInheritance(scene->RootNode(), nullptr);
    EXPECT_EQ(Values(*own), (std::vector<float>{2, 3}));
    EXPECT_EQ(Inherit(child), 1);
}

TEST_F(RrsInheritanceTest, TheUnitScaleDividesCurvesBelowTheFirstLevel) {
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->SetDoubleOption("Import|AdvOptGrp|UnitsGrp|UnitsScale", 2.0));
    SetScaling(parent, 4, 1, 1);
    FbxAnimLayer* base = NewStack("Take");
    // Only the X curve is made here. A Y curve found after the conversion must therefore come from
    // the conversion itself.
    FbxAnimCurve* own = ScalingCurveX(base, child, {{0, 8}});
    // The unit scale reaches the conversion through the settings passed here; the other tests pass
    // null and get the plain quotient.
    scene->ConvertRrsInheritance(scene->RootNode(), settings);
    // 8 / 4, then / 2 for the units.
    EXPECT_EQ(Values(*own), (std::vector<float>{1}));
    // Curves made for the unanimated channels start at 1 / units.
    FbxAnimCurveNode* curves = child->Property(FbxNodeProperty::kLclScaling).AnimCurveNodeIn(base, false);
    ASSERT_NE(curves, nullptr);
    // Index 1 is the Y channel, which had no curve before. With a parent scaling of 1 on Y, only
    // the unit scale acts on it: 1/2 = 0.5.
    ASSERT_NE(curves->CurveAt(1, 0), nullptr);
    EXPECT_FLOAT_EQ(curves->ChannelValueAt(1, 0.0f), 0.5f);
}

}  // namespace
}  // namespace rezida::testing
