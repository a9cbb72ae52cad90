// Pivot sets, the transform data and the synchronisations of a node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "animation/curves/anim_curve.h"
#include "animation/eval/anim_curve_node.h"
#include "animation/eval/anim_layer.h"
#include "animation/eval/anim_stack.h"
#include "nodes/node_test_support.h"
#include "scene/nodes/node.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::NodeTest;
using P = FbxNodeProperty;

// The fixture adds nothing of its own. The helpers that make nodes, scenes and other objects, and
// the manager, come from its base.
class NodeTransformTest : public NodeTest {};

// Compares two records through their getters, one value at a time, so a failure names the value
// that differs. The checks are EXPECTs, so one difference does not hide the next.
void ExpectSameRecord(const FbxNodeTransformData& actual, const FbxNodeTransformData& expected) {
    EXPECT_EQ(actual.PivotFlags(), expected.PivotFlags());
    EXPECT_EQ(actual.InheritType(), expected.InheritType());
    EXPECT_VEC4_EQ(actual.RotationOffset(), expected.RotationOffset());
    EXPECT_VEC4_EQ(actual.RotationPivot(), expected.RotationPivot());
    EXPECT_VEC4_EQ(actual.ScalingOffset(), expected.ScalingOffset());
    EXPECT_VEC4_EQ(actual.ScalingPivot(), expected.ScalingPivot());
    EXPECT_EQ(actual.TranslationLimits(), expected.TranslationLimits());
    EXPECT_EQ(actual.RotationLimits(), expected.RotationLimits());
    EXPECT_EQ(actual.ScalingLimits(), expected.ScalingLimits());
    EXPECT_EQ(actual.RotationSpaceForLimitOnly(), expected.RotationSpaceForLimitOnly());
    EXPECT_EQ(actual.RotationFlags(), expected.RotationFlags());
    // A result of 0 means equal, and the tolerance of 0.0 allows no rounding. Both sides must have
    // built the matrix from the same angles in the same way.
    EXPECT_EQ(actual.PreRotationMatrix().Compare(expected.PreRotationMatrix(), 0.0), 0);
    EXPECT_EQ(actual.PostRotationMatrix().Compare(expected.PostRotationMatrix(), 0.0), 0);
    EXPECT_EQ(actual.RotationOrder().Order(), expected.RotationOrder().Order());
}

TEST_F(NodeTransformTest, NewTransformDataIsNeutral) {
    const FbxNodeTransformData data;
    EXPECT_EQ(data.PivotFlags(), 0);
    EXPECT_EQ(data.RotationFlags(), 0);
    EXPECT_TRUE(data.PreRotationMatrix().IsIdentity(0.0));
    EXPECT_TRUE(data.PostRotationMatrix().IsIdentity(0.0));
    EXPECT_FALSE(data.TranslationLimits().IsActive());
    EXPECT_FALSE(data.ScalingLimits().HasBounds());
    EXPECT_EQ(data.RotationOrder().Order(), 0);
}

TEST_F(NodeTransformTest, PivotFlagsFollowTheVectors) {
    FbxNodeTransformData data;
    // Only w differs from zero here, and the flag has to stay clear.
    data.SetRotationPivot(FbxVec4(0, 0, 0, 5));
    EXPECT_EQ(data.PivotFlags(), 0) << "w is not looked at";
    data.SetRotationPivot(FbxVec4(0, -0.5, 0, 1));
    // A NaN counts as a value other than zero, so it sets the flag and is not silently treated as
    // no offset.
    data.SetScalingOffset(FbxVec4(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1));
    EXPECT_EQ(data.PivotFlags(),
              FbxNodeTransformData::kRotationPivotSet | FbxNodeTransformData::kScalingOffsetSet);
    // Setting a zero vector clears the flag of that vector only; the scaling offset keeps its own.
    data.SetRotationPivot(FbxVec4(0, 0, 0, 1));
    EXPECT_EQ(data.PivotFlags(), FbxNodeTransformData::kScalingOffsetSet);
    // The pre- and post-rotation have flags of their own, apart from the pivot flags, and setting
    // one does not report the other.
    data.SetPostRotation(FbxVec4(0, 0, 90, 1));
    EXPECT_TRUE(data.HasPostRotation());
    EXPECT_FALSE(data.HasPreRotation());
    // A quarter turn about z takes x to y.
    const FbxVec4 x = data.PostRotationMatrix().TransformPoint(FbxVec4(1, 0, 0, 1));
    EXPECT_NEAR(x.x(), 0.0, 1e-12);
    EXPECT_NEAR(x.y(), 1.0, 1e-12);
}

TEST_F(NodeTransformTest, LimitBits) {
    FbxTransformLimits limits;
    limits.SetMinActive(true, false, true);
    limits.SetMaxActive(false, true, false);
    EXPECT_FALSE(limits.IsActive());
    EXPECT_TRUE(limits.HasBounds());
    // One bit for each bound that was switched on, three in all. The lowest bit is missing because
    // the limits as a whole are still inactive, whatever bounds they have.
    EXPECT_EQ(limits.FlagBits(), 0x02 | 0x08 | 0x20);
    // The starting values matter little: each call writes all three outputs, so the second call
    // also has to turn x and z back to false.
    bool x = false, y = false, z = false;
    limits.MinActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    limits.MaxActive(x, y, z);
    EXPECT_TRUE(!x && y && !z);
    limits.SetActive(true);
    // 0x02, 0x08 and 0x20 make 0x2A, and the active bit 0x01 brings it to 0x2B. Switching the
    // limits on leaves the bounds as they were.
    EXPECT_EQ(limits.FlagBits(), 0x2B);
}

TEST_F(NodeTransformTest, NewNodeReadsDefaultsWithoutRecords) {
    FbxNode* node = MakeNode("node");
    for (int set : {0, 1}) {
        EXPECT_VEC4_EQ(node->RotationPivot(set), FbxVec4(0, 0, 0, 1));
        EXPECT_VEC4_EQ(node->GeometricScaling(set), FbxVec4(1, 1, 1, 1));
        EXPECT_EQ(node->RotationOrder(set), 0);
        // Checked after the reads on purpose: reading a default must neither create a record nor
        // mark the set as touched.
        EXPECT_FALSE(node->PivotSets().HasRecord(set));
        EXPECT_TRUE(node->PivotSets().IsUntouched(set));
        EXPECT_EQ(node->PivotSetState(set), FbxPivotSets::kInactive);
    }
}

// A store that leaves the set reading what it read makes the set touched
// without a record (the rotation-space flag, stored by every node read from a
// file, touches an untouched set; the others store defaults once it is
// touched); any other value makes the record, which then keeps the defaults
// stored after it. Each row stores its default, or another value.
TEST(PivotSetsTest, DefaultsTouchTheSetWithoutARecord) {
    using Store = std::function<bool(FbxPivotSets&, bool)>;
    // Each row writes one setting of set 1. The flag picks between the default of that setting and
    // another value, so the same loop can store the default, the other value and the default
    // again.
    const Store stores[] = {
        [](FbxPivotSets& sets, bool other) {
            return sets.StoreRotationSpaceForLimitOnly(1, other);
        },
        [](FbxPivotSets& sets, bool other) { return sets.StoreRotationOrder(1, other ? 3 : 0); },
        [](FbxPivotSets& sets, bool other) { return sets.StoreQuaternionMode(1, other ? 2 : 0); },
        [](FbxPivotSets& sets, bool other) {
            return sets.StoreVector(1, FbxPivotVector::kGeometricScaling,
                                    other ? FbxVec4(2, 1, 1, 1) : FbxVec4(1, 1, 1, 1));
        },
    };
    for (std::size_t row = 0; row < std::size(stores); ++row) {
        FbxPivotSets sets;
        // The set is touched first, so the default stored by the row below is a real store into a
        // touched set that still has no record.
        EXPECT_TRUE(sets.StoreRotationSpaceForLimitOnly(1, false)) << row;
        EXPECT_FALSE(sets.IsUntouched(1)) << row;
        EXPECT_TRUE(stores[row](sets, false)) << row;
        EXPECT_FALSE(sets.HasRecord(1)) << row;
        // Without a record the reads have to fall back to defaults, so the reference is usable
        // even though nothing was allocated for the set.
        const FbxPivotRecord& defaults = sets.RecordForReading(1);
        EXPECT_FALSE(defaults.RotationSpaceForLimitOnly()) << row;
        EXPECT_EQ(defaults.RotationOrder(), 0) << row;
        EXPECT_EQ(defaults.QuaternionMode(), 0) << row;
        EXPECT_VEC4_EQ(defaults.Vector(FbxPivotVector::kGeometricScaling), FbxVec4(1, 1, 1, 1));
        // All the stores go to set 1, and the state of set 0 must not follow.
        EXPECT_TRUE(sets.IsUntouched(0)) << row;

        EXPECT_TRUE(stores[row](sets, true)) << row;
        ASSERT_TRUE(sets.HasRecord(1)) << row;
        const FbxPivotRecord& stored = sets.RecordForReading(1);
        // Each row changes just one of the four settings, so it is enough that one of them shows
        // its new value: true, 3, 2 or a scaling of 2 along x.
        const bool changed = stored.RotationSpaceForLimitOnly() || stored.RotationOrder() == 3 ||
                             stored.QuaternionMode() == 2 ||
                             stored.Vector(FbxPivotVector::kGeometricScaling).x() == 2;
        EXPECT_TRUE(changed) << row;
        EXPECT_TRUE(stores[row](sets, false)) << row;
        // Going back to the default does not drop the record. The reference taken before this
        // store is read again below, which relies on the record being changed in place.
        EXPECT_TRUE(sets.HasRecord(1)) << row;
        EXPECT_FALSE(stored.RotationSpaceForLimitOnly()) << row;
        EXPECT_EQ(stored.RotationOrder(), 0) << row;
        EXPECT_EQ(stored.QuaternionMode(), 0) << row;
        EXPECT_VEC4_EQ(stored.Vector(FbxPivotVector::kGeometricScaling), FbxVec4(1, 1, 1, 1));
    }
}

TEST_F(NodeTransformTest, SettersSkipDefaultsOfUntouchedSets) {
    FbxNode* node = MakeNode("node");
    // The node setter compares x, y and z with the default and passes over w. A 7 in w alone
    // therefore leaves the set untouched, whereas a pivot record itself would store it.
    node->SetRotationPivot(1, FbxVec4(0, 0, 0, 7));
    node->SetRotationOrder(1, 0);
    EXPECT_TRUE(node->PivotSets().IsUntouched(1));
    EXPECT_FALSE(node->PivotSets().HasRecord(1));

    node->SetRotationPivot(1, FbxVec4(1, 2, 3, 1));
    EXPECT_TRUE(node->PivotSets().HasRecord(1));
    // The first value other than the default creates the record, and from then on the set counts
    // as touched.
    EXPECT_VEC4_EQ(node->RotationPivot(1), FbxVec4(1, 2, 3, 1));
    EXPECT_EQ(node->TransformData().PivotFlags(), 0) << "set 1 stays out of the transform data";
    // Once touched, defaults are stored too.
    node->SetRotationPivot(1, FbxVec4(0, 0, 0, 1));
    EXPECT_VEC4_EQ(node->RotationPivot(1), FbxVec4(0, 0, 0, 1));

    // Set 0 is the one that the setters mirror: the value goes into the pivot set and the
    // transform data in one call, and the pivot flag with it.
    node->SetRotationPivot(0, FbxVec4(1, 2, 3, 1));
    EXPECT_VEC4_EQ(node->RotationPivot(0), FbxVec4(1, 2, 3, 1));
    EXPECT_VEC4_EQ(node->TransformData().RotationPivot(), FbxVec4(1, 2, 3, 1));
    EXPECT_TRUE(node->TransformData().HasPivotFlag(FbxNodeTransformData::kRotationPivotSet));

    // The rotation-space flag always touches the set.
    node->SetRotationSpaceForLimitOnly(0, false);
    // There are sets 0 and 1 only. A store to set 2 has no effect, and reading it gives the
    // default, false.
    node->SetRotationSpaceForLimitOnly(2, true);
    EXPECT_FALSE(node->RotationSpaceForLimitOnly(2));

    // Quaternion mode of set 0 also goes into its property.
    node->SetQuaternionMode(0, 4);
    EXPECT_EQ(node->Property(P::kQuaternionInterpolate).GetInteger(), 4);
    EXPECT_EQ(node->QuaternionMode(0), 4);
}

TEST(PivotRecordTest, StoresAVectorOnItsFirstWriteOfAnotherValue) {
    using V = FbxPivotVector;
    using testing::CountingHooks;
    // The record is made before the blocks are counted, so the count covers only what the vectors
    // add.
    FbxPivotRecord record;
    const std::size_t before = CountingHooks::LiveBlocks();
    // The exact defaults are what an unset vector reads: nothing is stored.
    EXPECT_TRUE(record.SetVector(V::kGeometricScaling, FbxVec4(1, 1, 1, 1)));
    EXPECT_TRUE(record.SetVector(V::kRotationPivot, FbxVec4(0, 0, 0, 1)));
    EXPECT_EQ(CountingHooks::LiveBlocks(), before);
    // A negative zero and another w are values of their own.
    EXPECT_TRUE(record.SetVector(V::kRotationPivot, FbxVec4(-0.0, 0, 0, 1)));
    EXPECT_TRUE(record.SetVector(V::kScalingOffset, FbxVec4(0, 0, 0, 0)));
    // Each of the two vectors takes a block of its own; the two defaults stored before them took
    // none.
    EXPECT_EQ(CountingHooks::LiveBlocks(), before + 2);
    EXPECT_TRUE(std::signbit(record.Vector(V::kRotationPivot).x()));
    EXPECT_EQ(record.Vector(V::kScalingOffset).w(), 0.0);
    // A stored vector is overwritten in place, also with its default.
    EXPECT_TRUE(record.SetVector(V::kRotationPivot, FbxVec4(1, 2, 3, 1)));
    EXPECT_TRUE(record.SetVector(V::kScalingOffset, FbxVec4(0, 0, 0, 1)));
    // The scaling offset holds its default again but keeps its block. Storing a default spares an
    // allocation only for a vector that has none yet.
    EXPECT_EQ(CountingHooks::LiveBlocks(), before + 2);
    EXPECT_VEC4_EQ(record.Vector(V::kRotationPivot), FbxVec4(1, 2, 3, 1));
    EXPECT_VEC4_EQ(record.Vector(V::kScalingOffset), FbxVec4(0, 0, 0, 1));
    // Without memory the vector stays unset and reads its default.
    CountingHooks::FailAllocationAfter(0);
    // The failure is reported by the return value, so a caller that ignores it goes on with the
    // default vector.
    EXPECT_FALSE(record.SetVector(V::kPreRotation, FbxVec4(5, 6, 7, 1)));
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_VEC4_EQ(record.Vector(V::kPreRotation), FbxVec4(0, 0, 0, 1));
    // Reset gives back both blocks, and every vector reads its default again, which for the
    // geometric scaling is 1 and not 0.
    record.Reset();
    EXPECT_EQ(CountingHooks::LiveBlocks(), before);
    EXPECT_VEC4_EQ(record.Vector(V::kRotationPivot), FbxVec4(0, 0, 0, 1));
    EXPECT_VEC4_EQ(record.Vector(V::kGeometricScaling), FbxVec4(1, 1, 1, 1));
}

TEST_F(NodeTransformTest, StatesOnlyBecomeActive) {
    FbxNode* top = MakeNode("top");
    FbxNode* child = MakeNode("child");
    FbxNode* grand = MakeNode("grand");
    top->AppendChild(child);
    child->AppendChild(grand);
    top->SetPivotSetState(0, FbxPivotSets::kActive);
    EXPECT_EQ(top->PivotSetState(0), FbxPivotSets::kActive);
    // A request to go back to inactive is ignored without an error, so the state has to be read
    // again to know what holds.
    top->SetPivotSetState(0, FbxPivotSets::kInactive);
    EXPECT_EQ(top->PivotSetState(0), FbxPivotSets::kActive);
    // Called on the top node, this has to reach the grandchild, two levels down, and not only the
    // direct children.
    top->SetPivotSetStateRecursive(1, FbxPivotSets::kActive);
    EXPECT_EQ(grand->PivotSetState(1), FbxPivotSets::kActive);
    // The call names set 1, so set 0 of the grandchild stays inactive although set 0 of the top
    // node is active.
    EXPECT_EQ(grand->PivotSetState(0), FbxPivotSets::kInactive);
    // Resetting the pivot sets does take an active state back, which the setter refuses to do.
    top->ResetPivotSets();
    EXPECT_EQ(top->PivotSetState(0), FbxPivotSets::kInactive);
}

TEST_F(NodeTransformTest, SyncFromPropertiesFillsTheTransformData) {
    FbxNode* node = MakeNode("node");
    // Writes the property alone, without the node's setters, so the transform data can only learn
    // the value from the synchronisation below.
    const auto vec = [node](P which, double x, double y, double z) {
        node->Property(which).SetVec3(FbxVec3(x, y, z));
    };
    const auto flag = [node](P which) { node->Property(which).SetBool(true); };
    vec(P::kRotationOffset, 1, 2, 3);
    vec(P::kRotationPivot, 4, 5, 6);
    vec(P::kScalingPivot, 7, 0, 0);
    vec(P::kPreRotation, 10, 20, 30);
    vec(P::kGeometricTranslation, 1, 1, 1);
    node->Property(P::kRotationOrder).SetInteger(4);
    flag(P::kRotationSpaceForLimitOnly);
    vec(P::kTranslationMin, 1, 2, 3);
    // The bound bit is set but the translation limits are not made active. The synchronisation has
    // to carry over the one without inferring the other.
    flag(P::kTranslationMinX);
    flag(P::kRotationActive);
    vec(P::kRotationMax, 90, 0, 0);
    flag(P::kRotationMaxX);
    flag(P::kScalingMinY);
    vec(P::kScalingMin, 0.5, 0.5, 0.5);
    // Set 1 holds something that the synchronisation puts back.
    node->SetRotationPivot(1, FbxVec4(9, 9, 9, 1));

    node->SyncTransformDataFromProperties();

    // The expected data is built with its own setters. Settings that no property was given for are
    // either left at their defaults or set to zero, which must come to the same.
    FbxNodeTransformData expected;
    expected.SetRotationOffset(FbxVec4(1, 2, 3, 1));
    expected.SetRotationPivot(FbxVec4(4, 5, 6, 1));
    // A zero offset sets no flag, which is why only three pivot flags are expected below.
    expected.SetScalingOffset(FbxVec4(0, 0, 0, 1));
    expected.SetScalingPivot(FbxVec4(7, 0, 0, 1));
    expected.SetPreRotation(FbxVec4(10, 20, 30, 1));
    expected.SetPostRotation(FbxVec4(0, 0, 0, 1));
    expected.SetRotationOrder(4);
    expected.SetRotationSpaceForLimitOnly(true);
    expected.TranslationLimits().SetMinActive(true, false, false);
    expected.TranslationLimits().SetMin(FbxVec3(1, 2, 3));
    expected.RotationLimits().SetActive(true);
    expected.RotationLimits().SetMaxActive(true, false, false);
    expected.RotationLimits().SetMax(FbxVec3(90, 0, 0));
    expected.ScalingLimits().SetMinActive(false, true, false);
    expected.ScalingLimits().SetMin(FbxVec3(0.5, 0.5, 0.5));
    // Nothing above writes the scaling maximum. The ones are the default of its property, and the
    // synchronisation copies them although no maximum bit is set.
    expected.ScalingLimits().SetMax(FbxVec3(1, 1, 1));
    ExpectSameRecord(node->TransformData(), expected);
    EXPECT_EQ(node->TransformData().PivotFlags(), FbxNodeTransformData::kRotationOffsetSet |
                                                      FbxNodeTransformData::kRotationPivotSet |
                                                      FbxNodeTransformData::kScalingPivotSet);
    EXPECT_FALSE(node->TransformData().TranslationLimits().IsActive());

    // Set 0 holds the same, set 1 is back to defaults.
    EXPECT_VEC4_EQ(node->RotationPivot(0), FbxVec4(4, 5, 6, 1));
    EXPECT_VEC4_EQ(node->PreRotation(0), FbxVec4(10, 20, 30, 1));
    EXPECT_VEC4_EQ(node->GeometricTranslation(0), FbxVec4(1, 1, 1, 1));
    EXPECT_VEC4_EQ(node->GeometricScaling(0), FbxVec4(1, 1, 1, 1));
    EXPECT_EQ(node->RotationOrder(0), 4);
    EXPECT_TRUE(node->RotationSpaceForLimitOnly(0));
    EXPECT_VEC4_EQ(node->RotationPivot(1), FbxVec4(0, 0, 0, 1));
    // Set 1 reads as defaults but is not as new: the synchronisation stores defaults into it,
    // which leaves it touched.
    EXPECT_FALSE(node->PivotSets().IsUntouched(1));

    // Synchronising again changes nothing.
    node->SyncTransformDataFromProperties();
    // The second run starts from records and flags that already exist, so this would catch values
    // that add up or are left over from the first run.
    ExpectSameRecord(node->TransformData(), expected);
}

TEST_F(NodeTransformTest, SyncBackToProperties) {
    FbxNode* node = MakeNode("node");
    // The setters for set 0 reach the pivot set and the transform data. The properties are checked
    // only after the synchronisation back.
    node->SetScalingOffset(0, FbxVec4(1, 2, 3, 1));
    node->SetGeometricScaling(0, FbxVec4(2, 2, 2, 1));
    node->SetRotationOrder(0, 5);
    // The limits are changed in place through the reference that the node hands out, so no setter
    // of the node can pass the change on to the properties.
    node->ScalingLimits().SetActive(true);
    node->ScalingLimits().SetMaxActive(false, false, true);
    node->ScalingLimits().SetMax(FbxVec3(4, 4, 4));
    node->SyncPropertiesFromPivotSet();
    EXPECT_EQ(node->Property(P::kScalingOffset).GetVec3(), FbxVec3(1, 2, 3));
    EXPECT_EQ(node->Property(P::kGeometricScaling).GetVec3(), FbxVec3(2, 2, 2));
    // A pivot that was never set is written too, as zero, so the properties describe the whole set
    // and not only what was changed.
    EXPECT_EQ(node->Property(P::kRotationPivot).GetVec3(), FbxVec3(0, 0, 0));
    EXPECT_EQ(node->Property(P::kRotationOrder).GetInteger(), 5);
    EXPECT_TRUE(node->Property(P::kScalingActive).GetBool());
    EXPECT_TRUE(node->Property(P::kScalingMaxZ).GetBool());
    // Only z was given a maximum. The bits are written one by one, the clear ones as false.
    EXPECT_FALSE(node->Property(P::kScalingMaxX).GetBool());
    EXPECT_EQ(node->Property(P::kScalingMax).GetVec3(), FbxVec3(4, 4, 4));
    EXPECT_EQ(node->Property(P::kScalingMin).GetVec3(), FbxVec3(0, 0, 0));
}

TEST_F(NodeTransformTest, PivotSetIntoTransformDataAndBack) {
    FbxNode* node = MakeNode("node");
    node->SetRotationPivot(1, FbxVec4(1, 2, 3, 1));
    node->SetRotationOrder(1, 2);
    // Values of set 1 get into the transform data only by this call; the setters above left it
    // alone.
    node->SyncTransformDataFromPivotSet(1);
    EXPECT_VEC4_EQ(node->TransformData().RotationPivot(), FbxVec4(1, 2, 3, 1));
    EXPECT_EQ(node->TransformData().RotationOrder().Order(), 2);
    // Set 0 was never written, so its defaults replace what came from set 1. Nothing of the
    // earlier set may remain, neither the pivot nor its flag.
    node->SyncTransformDataFromPivotSet(0);
    EXPECT_VEC4_EQ(node->TransformData().RotationPivot(), FbxVec4(0, 0, 0, 1));
    EXPECT_EQ(node->TransformData().PivotFlags(), 0);
}

TEST_F(NodeTransformTest, InheritTypeAndRotationActive) {
    FbxNode* node = MakeNode("node");
    node->SetInheritType(FbxNodeTransformData::kInheritRrs);
    // Starts with a value that is no inherit type, so the check below shows that the call wrote
    // its output.
    int type = -1;
    EXPECT_TRUE(node->InheritType(type));
    EXPECT_EQ(type, FbxNodeTransformData::kInheritRrs);
    EXPECT_EQ(node->TransformData().InheritType(), FbxNodeTransformData::kInheritRrs);
    // This setter changes both places: the property and the active bit of the rotation limits in
    // the transform data.
    node->SetRotationActive(true);
    EXPECT_TRUE(node->RotationActive());
    EXPECT_TRUE(node->RotationLimits().IsActive());
    // This one writes the property alone, so the two can disagree afterwards. RotationActive reads
    // the property, while the limits keep their bit until something else changes it.
    node->SetRotationActiveProperty(false);
    EXPECT_FALSE(node->RotationActive());
    EXPECT_TRUE(node->RotationLimits().IsActive());
}

TEST_F(NodeTransformTest, CopyTakesPivotsButNotStates) {
    FbxNode* source = MakeNode("source");
    source->SetPreRotation(0, FbxVec4(0, 90, 0, 1));
    source->SetScalingPivot(1, FbxVec4(1, 1, 1, 1));
    source->SetQuaternionMode(0, 2);
    // Set to active so that the copy has something to leave behind: every other setting made here
    // is expected on the copy.
    source->SetPivotSetState(0, FbxPivotSets::kActive);
    source->SetCulling(FbxNode::kCullingOnCW);
    FbxNode* copy = MakeNode("copy");
    copy->CopyFromPeer(*source);
    EXPECT_VEC4_EQ(copy->PreRotation(0), FbxVec4(0, 90, 0, 1));
    // The rotation has to arrive in the transform data as well as in set 0, since the matrices are
    // worked out from the former.
    EXPECT_TRUE(copy->TransformData().HasPreRotation());
    EXPECT_VEC4_EQ(copy->ScalingPivot(1), FbxVec4(1, 1, 1, 1));
    EXPECT_EQ(copy->QuaternionMode(0), 2);
    EXPECT_EQ(copy->Property(P::kQuaternionInterpolate).GetInteger(), 2);
    // The state stays as it was on the new node; each node has to be made active by itself.
    EXPECT_EQ(copy->PivotSetState(0), FbxPivotSets::kInactive);
    EXPECT_EQ(copy->Culling(), FbxNode::kCullingOnCW);
}

TEST_F(NodeTransformTest, QuaternionModeReachesExistingRotationCurveNodes) {
    testing::TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    auto* firstStack = Make<FbxAnimStack>("first", scene);
    // The first stack has a layer but no curve node. A search that stopped at the first stack
    // would find nothing to update.
    Make<FbxAnimLayer>("layer", firstStack);
    auto* secondStack = Make<FbxAnimStack>("second", scene);
    auto* secondLayer = Make<FbxAnimLayer>("layer", secondStack);
    FbxAnimCurveNode* curveNode = node->Property(P::kLclRotation).AddAnimCurveNode(secondLayer);
    ASSERT_NE(curveNode, nullptr);
    // Counted before the synchronisation, to show afterwards that it changed the existing curve
    // node and did not create another one in the layer.
    const int curveNodes = FbxPropertyRef::RootOf(secondLayer).CountSourceObjects();

    // Only the property is written. The synchronisation then passes the 3 on to pivot set 0 and to
    // the curve node of the rotation.
    node->Property(P::kQuaternionInterpolate).SetInteger(3);
    node->SyncTransformDataFromProperties();
    EXPECT_EQ(curveNode->QuaternionModeOf(), 3);
    EXPECT_EQ(node->QuaternionMode(0), 3);
    EXPECT_EQ(FbxPropertyRef::RootOf(secondLayer).CountSourceObjects(), curveNodes);
}

TEST_F(NodeTransformTest, AnimationIntervalUnitesTheLayersCurveNodes) {
    FbxNode* loose = MakeNode("loose");
    FbxTimeRange range;
    EXPECT_FALSE(loose->AnimationInterval(range));
    // Without animation the range is left inside out, from plus infinity to minus infinity. That
    // is the neutral start for a union: the first real interval replaces both ends.
    EXPECT_EQ(range.Start().Ticks(), FbxTimeValue::kInfinite);
    EXPECT_EQ(range.Stop().Ticks(), -FbxTimeValue::kInfinite);

    testing::TestScene* scene = MakeSceneWithEvaluator("scene");
    FbxNode* node = MakeNode("node", scene);
    FbxNode* child = MakeNode("child", scene);
    node->AppendChild(child);
    // From here one thing is added at a time, a stack, a layer and then curves, and each step
    // short of the curves has to give false.
    EXPECT_FALSE(node->AnimationInterval(range)) << "no stack";
    auto* stack = Make<FbxAnimStack>("stack", scene);
    EXPECT_FALSE(node->AnimationInterval(range)) << "no layer";
    auto* layer = Make<FbxAnimLayer>("layer", stack);
    EXPECT_FALSE(node->AnimationInterval(range)) << "nothing animated";

    // A translation curve node with a curve keyed at both ends on its X.
    const auto animate = [&](FbxNode* target, FbxObject* container, std::int64_t start,
                             std::int64_t stop) {
        const FbxPropertyRef& translation = target->Property(P::kLclTranslation);
        // Makes a curve node that suits the translation property. It still has to be linked to the
        // property, and to a layer where one is wanted.
        FbxAnimCurveNode* curveNode = FbxAnimCurveNode::CreateTypedNode(translation, scene);
        ASSERT_NE(curveNode, nullptr);
        // A typed node starts in the scene only.
        if (container != scene) {
            ASSERT_TRUE(FbxPropertyRef::RootOf(container).LinkSourceObject(curveNode));
        }
        ASSERT_TRUE(translation.LinkSourceObject(curveNode));
        FbxAnimCurve* curve = FbxAnimCurve::Create(manager, "X");
        ASSERT_NE(curve, nullptr);
        // The two keys give the curve its interval: it runs from the first key to the last.
        curve->InsertKey(FbxTimeValue(start));
        curve->InsertKey(FbxTimeValue(stop));
        ASSERT_TRUE(curveNode->ConnectCurveAt(curve, 0, false));
    };
    animate(node, layer, 10, 20);
    animate(child, layer, 5, 15);
    // This interval is the widest of the three on purpose. If curve nodes outside the layer were
    // counted, the result would be 0 to 100.
    animate(child, scene, 0, 100);  // in no layer
    EXPECT_TRUE(node->AnimationInterval(range));
    // The node has 10 to 20 and its child 5 to 15. The union takes the earlier start and the later
    // stop, 5 to 20, so children are included.
    EXPECT_EQ(range, FbxTimeRange(FbxTimeValue(5), FbxTimeValue(20)));
    // The stack has a single layer, with index 0. Asking for index 1 gives false and not the
    // interval of another layer.
    EXPECT_FALSE(node->AnimationInterval(range, stack, 1));
}

}  // namespace
}  // namespace rezida
