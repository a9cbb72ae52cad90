/*
 * Exercises the chain from shape to channel to blend shape to geometry: linking, moving,
 * detaching, resetting and copying. A channel holds its target shapes as connections and its full
 * weights as a separate array, matched only by position, so many checks look at both lists
 * together. The copy tests separate CopyFromPeer, which fills an existing object, from Duplicate,
 * which makes a new one and records copied parts in an FbxDuplicateSet. Pointer comparisons show
 * whether a part was cloned or merely shared.
 */
#include "geometry/deformers/blend_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/deformers/shape.h"
#include "geometry/geometry.h"
#include "geometry/registered_types.h"
#include "scene/copying/duplicator.h"

namespace rezida {
namespace {

// A channel without weights hands out a null pointer, which becomes an empty vector here, so tests
// can compare whole lists without a separate null check.
std::vector<double> WeightsOf(const FbxBlendShapeChannel& channel) {
    const double* weights = channel.FullWeights();
    if (weights == nullptr) return {};
    return std::vector<double>(weights, weights + channel.FullWeightCount());
}

// Names come out in connection order, the same order that pairs shapes with weights. A comparison
// therefore catches a reordering as well as a lost shape.
std::vector<std::string> TargetNames(const FbxBlendShapeChannel& channel) {
    std::vector<std::string> names;
    for (int i = 0; i < channel.TargetShapeCount(); ++i) {
        names.emplace_back(channel.TargetShapeConst(i)->NameText());
    }
    return names;
}

class BlendShapeTest : public testing::RegisteredTypesTest {
protected:
    FbxObjectManager* Manager() const { return registered_.Manager(); }

    // With the default of 0 points no array is allocated, which leaves the shape as newly created.
    // Otherwise point i lies at (i, 0, 0), so the points are distinct.
    FbxShape* NewShape(const char* name, int points = 0) {
        FbxShape* shape = FbxShape::Create(Manager(), name);
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr && points > 0) {
            EXPECT_TRUE(shape->AllocateControlPoints(points));
            for (int i = 0; i < points; ++i) shape->StoreControlPoint(FbxVec4(i, 0, 0, 1), i);
        }
        return shape;
    }

    // Weights rise by 30 per target: {"smile", "frown"} gives 30 and 60. They are not capped at
    // 100, so five targets end at 150. Each target gets two control points, which lets copy tests
    // check that geometry came along.
    FbxBlendShapeChannel* NewChannel(const char* name, std::vector<const char*> targets) {
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), name);
        EXPECT_NE(channel, nullptr);
        double weight = 30.0;
        for (const char* target : targets) {
            EXPECT_TRUE(channel->AttachTargetShape(NewShape(target, 2), weight));
            weight += 30.0;
        }
        return channel;
    }
};

TEST_F(BlendShapeTest, NewObjectsStartEmpty) {
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), "channel");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->DeformPercent().GetDouble(), 0.0);
    EXPECT_TRUE(channel->DeformPercent().TestFlag(FbxPropertyFlags::kAnimatable));
    // No weights means a null pointer and not a pointer to an empty array, so callers must check
    // before indexing.
    EXPECT_EQ(channel->FullWeights(), nullptr);
    EXPECT_EQ(channel->TargetShapeCount(), 0);
    EXPECT_EQ(channel->SubDeformerKind(), FbxSubDeformer::kBlendShapeChannel);
    EXPECT_STREQ(channel->TypeFlagList().ItemAt(0)->text.Text(), "SubDeformer");

    FbxShape* shape = NewShape("shape");
    EXPECT_EQ(shape->ControlPointIndexCount(), 0);
    EXPECT_EQ(shape->ControlPointIndices(), nullptr);
    EXPECT_EQ(shape->ControlPointCount(), 0);
    EXPECT_EQ(shape->AttributeKind(), FbxAttributeKind::kShape);
    EXPECT_STREQ(shape->TypeFlagList().ItemAt(0)->text.Text(), "Shape");

    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    EXPECT_EQ(blendShape->DeformerKind(), FbxDeformer::kBlendShape);
    EXPECT_STREQ(blendShape->TypeFlagList().ItemAt(0)->text.Text(), "Deformer");
    // Creation without a manager yields null instead of an unmanaged object.
    EXPECT_EQ(FbxBlendShape::CreateIn(nullptr, "x"), nullptr);
}

TEST_F(BlendShapeTest, TargetsAndFullWeightsStayPairedByPosition) {
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), "channel");
    FbxShape* shapes[3] = {NewShape("a"), NewShape("b"), NewShape("c")};
    EXPECT_TRUE(channel->AttachTargetShape(shapes[0], 30.0));
    EXPECT_TRUE(channel->AttachTargetShape(shapes[1], 60.0));
    EXPECT_TRUE(channel->AttachTargetShape(shapes[2], 100.0));
    EXPECT_EQ(channel->TargetShapeCount(), 3);
    EXPECT_EQ(WeightsOf(*channel), (std::vector<double>{30, 60, 100}));
    EXPECT_EQ(channel->TargetShapeIndex(shapes[2]), 2);
    EXPECT_EQ(shapes[1]->Channel(), channel);

    // Detaching has to remove the weight at the same position. Removing "b" from index 1 also
    // takes out 60; if only the shape went, "c" would move down and pair with 60 instead of 100.
    EXPECT_EQ(channel->DetachTargetShape(shapes[1]), shapes[1]);
    EXPECT_EQ(TargetNames(*channel), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(WeightsOf(*channel), (std::vector<double>{30, 100}));
    EXPECT_EQ(channel->TargetShapeIndex(shapes[1]), -1);
    // Two targets remain, so index 2 is now out of range. Bad indices give null on both sides.
    EXPECT_EQ(channel->TargetShape(2), nullptr);
    EXPECT_EQ(channel->TargetShape(-1), nullptr);

    // A null shape still leaves its weight.
    EXPECT_FALSE(channel->AttachTargetShape(nullptr, 5.0));
    EXPECT_EQ(WeightsOf(*channel), (std::vector<double>{30, 100, 5}));
    // There are now three weights for two targets, so neither count can stand in for the other
    // when looping.
    EXPECT_EQ(channel->TargetShapeCount(), 2);

    // A shape of another channel is not this one's to detach.
    FbxBlendShapeChannel* other = NewChannel("other", {"d"});
    EXPECT_EQ(channel->DetachTargetShape(other->TargetShape(0)), nullptr);
    EXPECT_EQ(other->TargetShapeCount(), 1);
    EXPECT_EQ(WeightsOf(*other), (std::vector<double>{30}));
    EXPECT_EQ(channel->TargetShapeCount(), 2);

    // Growing keeps the present weights and fills with zero. A negative size is refused, and size
    // 0 brings back the null pointer of a new channel.
    EXPECT_TRUE(channel->ResizeFullWeights(4));
    EXPECT_EQ(WeightsOf(*channel), (std::vector<double>{30, 100, 5, 0}));
    EXPECT_FALSE(channel->ResizeFullWeights(-1));
    EXPECT_TRUE(channel->ResizeFullWeights(0));
    EXPECT_EQ(channel->FullWeights(), nullptr);
}

TEST_F(BlendShapeTest, ResetAndDetachAllLeaveNothingBehind) {
    // Five targets expose a loop that removes while counting upward: it would take a, c and e and
    // leave b and d. The reset must empty both lists and return the percentage to its default.
    FbxBlendShapeChannel* channel = NewChannel("channel", {"a", "b", "c", "d", "e"});
    (void)channel->DeformPercent().SetDouble(40.0);
    channel->ResetData();
    EXPECT_EQ(channel->TargetShapeCount(), 0);
    EXPECT_EQ(channel->FullWeightCount(), 0);
    EXPECT_EQ(channel->DeformPercent().GetDouble(), 0.0);

    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    std::vector<FbxBlendShapeChannel*> channels;
    for (const char* name : {"c0", "c1", "c2", "c3"}) {
        channels.push_back(FbxBlendShapeChannel::Create(Manager(), name));
        EXPECT_TRUE(blendShape->AttachChannel(channels.back()));
    }
    EXPECT_FALSE(blendShape->AttachChannel(nullptr));
    EXPECT_EQ(blendShape->ChannelCount(), 4);
    EXPECT_EQ(channels[2]->BlendShape(), blendShape);
    // A successful detach returns the channel itself; a second try finds no link and returns null.
    // The later channels move down, so c1 is now at index 0.
    EXPECT_EQ(blendShape->DetachChannel(channels[0]), channels[0]);
    EXPECT_EQ(blendShape->DetachChannel(channels[0]), nullptr);
    EXPECT_EQ(blendShape->Channel(0), channels[1]);
    // Three channels are left, again enough to catch a removal loop that skips every second entry.
    blendShape->DetachAllChannels();
    EXPECT_EQ(blendShape->ChannelCount(), 0);
}

TEST_F(BlendShapeTest, PartsMoveBetweenOwners) {
    FbxGeometry* first = FbxGeometry::Create(Manager(), "first");
    FbxGeometry* second = FbxGeometry::Create(Manager(), "second");
    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    EXPECT_TRUE(blendShape->AttachToGeometry(first));
    EXPECT_EQ(blendShape->Geometry(), first);
    // Attaching to the present owner counts as success, so callers need not test for it first.
    EXPECT_TRUE(blendShape->AttachToGeometry(first));
    // A blend shape has one geometry at a time. Attaching to the second must also drop the link to
    // the first, otherwise both would deform with it.
    EXPECT_TRUE(blendShape->AttachToGeometry(second));
    EXPECT_EQ(first->DeformerCount(0), 0);
    EXPECT_EQ(blendShape->Geometry(), second);

    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), "channel");
    FbxShape* shape = NewShape("shape");
    EXPECT_TRUE(shape->AttachToChannel(channel));
    // The base geometry is found by walking up through channel and blend shape. The shape has a
    // channel here, but that channel has no blend shape yet, so the walk ends in null. Closing the
    // gap makes the geometry visible without touching the shape.
    EXPECT_EQ(shape->BaseGeometry(), nullptr);
    EXPECT_TRUE(channel->AttachToBlendShape(blendShape));
    EXPECT_EQ(shape->BaseGeometry(), second);
    // Null is the way to detach, and it reports success. The channel's own count drops too, since
    // both sides read the same connection.
    EXPECT_TRUE(shape->AttachToChannel(nullptr));
    EXPECT_EQ(shape->Channel(), nullptr);
    EXPECT_EQ(channel->TargetShapeCount(), 0);
    EXPECT_TRUE(blendShape->AttachToGeometry(nullptr));
    EXPECT_EQ(blendShape->Geometry(), nullptr);
}

TEST_F(BlendShapeTest, SparseIndicesStayAsGivenAndPairOnlyWithinTheBase) {
    FbxShape* shape = NewShape("shape", 3);
    // Negative indices are dropped on entry, while too large ones are stored, because the shape
    // may not have a base to compare with yet. The list becomes 4, 1, 99.
    shape->AppendControlPointIndex(4);
    shape->AppendControlPointIndex(-1);
    shape->AppendControlPointIndex(1);
    shape->AppendControlPointIndex(99);
    ASSERT_EQ(shape->ControlPointIndexCount(), 3);
    EXPECT_EQ(shape->ControlPointIndices()[2], 99);
    // Without a base geometry nothing pairs.
    EXPECT_EQ(shape->BaseControlPointIndex(0), -1);

    FbxGeometry* base = FbxGeometry::Create(Manager(), "base");
    ASSERT_TRUE(base->AllocateControlPoints(5));
    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(Manager(), "channel");
    // AttachDeformer returns a position, so 0 is success and only a negative value means failure.
    ASSERT_GE(base->AttachDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AttachChannel(channel));
    ASSERT_TRUE(channel->AttachTargetShape(shape, 100.0));
    // Index 99 lies outside the base; a shorter index list ends the pairing.
    EXPECT_EQ(shape->BaseControlPointIndex(0), 4);
    // Entry 1 of the list is 1 because the -1 was never stored. Entry 2 holds 99, beyond the
    // base's five points, and entry 3 does not exist; both give -1.
    EXPECT_EQ(shape->BaseControlPointIndex(1), 1);
    EXPECT_EQ(shape->BaseControlPointIndex(2), -1);
    EXPECT_EQ(shape->BaseControlPointIndex(3), -1);
    // The shape still has three points, but a non-empty list is taken as complete: point 2 has no
    // entry and so no partner.
    EXPECT_TRUE(shape->ResizeControlPointIndices(2));
    EXPECT_EQ(shape->BaseControlPointIndex(2), -1);
    EXPECT_TRUE(shape->ResizeControlPointIndices(0));
    // An empty list means the shape is dense, and each point pairs with the base point of the same
    // index. Shrinking the list to zero thus changes its meaning and doesn't just remove pairs.
    EXPECT_EQ(shape->BaseControlPointIndex(2), 2);
    EXPECT_FALSE(shape->ResizeControlPointIndices(-2));

    shape->AppendControlPointIndex(3);
    // A reset clears the index list and also takes the shape out of its channel.
    shape->ResetData();
    EXPECT_EQ(shape->ControlPointIndexCount(), 0);
    EXPECT_EQ(shape->Channel(), nullptr);
}

TEST_F(BlendShapeTest, CopyingAChannelGivesItTargetsOfItsOwn) {
    FbxBlendShapeChannel* source = NewChannel("source", {"smile", "frown"});
    (void)source->DeformPercent().SetDouble(25.0);
    // The target starts with a shape of its own to show that copying replaces the old targets and
    // their weights instead of adding to them.
    FbxBlendShapeChannel* copy = NewChannel("copy", {"old"});
    copy->CopyFromPeer(*source);
    EXPECT_EQ(TargetNames(*copy), (std::vector<std::string>{"smile", "frown"}));
    EXPECT_NE(copy->TargetShape(0), source->TargetShape(0));
    EXPECT_EQ(copy->TargetShape(1)->ControlPointCount(), 2);
    // Two weights, not four: the weights must not be added once with the cloned shapes and again
    // with the copied array.
    EXPECT_EQ(WeightsOf(*copy), (std::vector<double>{30, 60}));
    EXPECT_EQ(copy->DeformPercent().GetDouble(), 25.0);
    EXPECT_EQ(source->TargetShapeCount(), 2);
    // A shape reports one channel. If the copy had taken over the source's shapes, this link would
    // point to the copy.
    EXPECT_EQ(source->TargetShape(0)->Channel(), source);
    EXPECT_EQ(copy->TargetShape(0)->Channel(), copy);
}

TEST_F(BlendShapeTest, APlainShapeCopyJoinsTheChannelAndACloneDoesNot) {
    FbxBlendShapeChannel* channel = NewChannel("channel", {"smile"});
    FbxShape* target = channel->TargetShape(0);
    target->AppendControlPointIndex(1);
    FbxShape* copy = NewShape("");
    // CopyFromPeer on a shape also takes over its place in the channel, so the channel gains a
    // second target here. Code that copies shapes for another channel has to allow for that.
    copy->CopyFromPeer(*target);
    EXPECT_EQ(copy->Channel(), channel);
    EXPECT_EQ(channel->TargetShapeCount(), 2);
    EXPECT_STREQ(copy->NameText(), "smile");
    EXPECT_EQ(copy->ControlPointIndexCount(), 1);
    // The weights are paired by position, and a plain copy adds none.
    EXPECT_EQ(channel->FullWeightCount(), 1);

    FbxDuplicateSet set;
    // Duplicate leaves the clone unconnected, so whoever clones a channel can attach it where it
    // belongs. The set records the pair and how links are to be handled later.
    auto* clone = dynamic_cast<FbxShape*>(target->Duplicate(FbxObject::kCloneCopy, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Channel(), nullptr);
    EXPECT_EQ(clone->ControlPointCount(), 2);
    // The flag marks a clone under way and must be cleared before Duplicate returns.
    EXPECT_FALSE(clone->TestObjectFlag(FbxGeometry::kFlagCloneInProgress));
    const FbxDuplicateEntry* entry = set.Find(target);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->copy, clone);
    EXPECT_EQ(entry->sourceLinkPolicy, FbxDuplicateEntry::kLinkCopiedSources);
    EXPECT_EQ(entry->destinationPolicy, FbxDuplicateEntry::kLinkUncopiedDestinations);
}

TEST_F(BlendShapeTest, ABlendShapeClonesItsChannelsAndTheirTargets) {
    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    FbxBlendShapeChannel* channel = NewChannel("channel", {"a", "b"});
    ASSERT_TRUE(channel->ResizeFullWeights(2));
    // The value 80 differs from the 60 given on attachment, so the clone can only match if it
    // copies the current array and not the weights first passed in.
    channel->FullWeights()[1] = 80.0;
    (void)channel->DeformPercent().SetDouble(12.0);
    ASSERT_TRUE(blendShape->AttachChannel(channel));

    FbxDuplicateSet set;
    auto* clone =
        dynamic_cast<FbxBlendShape*>(blendShape->Duplicate(FbxObject::kCloneCopy, nullptr, &set));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->NameText(), "blend");
    ASSERT_EQ(clone->ChannelCount(), 1);
    const FbxBlendShapeChannel* cloned = clone->ChannelConst(0);
    EXPECT_NE(cloned, channel);
    EXPECT_EQ(TargetNames(*cloned), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(WeightsOf(*cloned), (std::vector<double>{30, 80}));
    EXPECT_EQ(cloned->DeformPercent().GetDouble(), 12.0);
    EXPECT_EQ(set.CopyOf(channel), cloned);
    // Nested parts go into the same set as the channel, so links to a cloned shape can be
    // redirected through it. The count of 3 fits one channel and two shapes.
    EXPECT_EQ(set.CopyOf(channel->TargetShape(1)), cloned->TargetShapeConst(1));
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(channel->TargetShapeCount(), 2);

    FbxBlendShape* copy = FbxBlendShape::Create(Manager(), "copy");
    ASSERT_TRUE(copy->AttachChannel(NewChannel("stale", {"x"})));
    // The stale channel must go: CopyFromPeer on a blend shape replaces its channels, unlike a
    // skin, which keeps its own clusters.
    copy->CopyFromPeer(*blendShape);
    ASSERT_EQ(copy->ChannelCount(), 1);
    EXPECT_EQ(TargetNames(*copy->Channel(0)), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(copy->Channel(0), channel);
}

TEST_F(BlendShapeTest, AGeometryCopyCarriesItsBlendShapes) {
    FbxGeometry* geometry = FbxGeometry::Create(Manager(), "geometry");
    FbxBlendShape* blendShape = FbxBlendShape::Create(Manager(), "blend");
    ASSERT_GE(geometry->AttachDeformer(blendShape), 0);
    ASSERT_TRUE(blendShape->AttachChannel(NewChannel("channel", {"a"})));
    FbxGeometry* copy = FbxGeometry::Create(Manager(), "copy");
    copy->CopyFromPeer(*geometry);
    ASSERT_EQ(copy->DeformerCount(FbxDeformer::kBlendShape), 1);
    // Different pointers at both levels prove that the copy reaches down to the shapes. Sharing
    // them would let an edit to one geometry change the other.
    EXPECT_NE(copy->BlendShapeAt(0), blendShape);
    EXPECT_EQ(copy->TargetShapeTotal(), 1);
    EXPECT_NE(copy->TargetShapeAtGlobal(0), geometry->TargetShapeAtGlobal(0));
}

}  // namespace
}  // namespace rezida
