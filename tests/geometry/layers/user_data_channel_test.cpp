/*
 * Checks a layer channel made of typed, named members, where a member of a data kind has its own
 * value array and a String member has none. The tests get their main channel from one fixture
 * helper, then resize, copy, clear, write and read it back, looking at the arrays member by
 * member. Channels made without an owner are destroyed by the test itself, while those given to a
 * container are counted by it. Two tests make allocations fail one after another to see what a
 * half-done operation leaves.
 */
#include "geometry/layers/user_data_channel.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/layer_container.h"
#include "geometry/layers/memory_stream.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using testing::MemoryStream;
using K = FbxValueKind;
using C = FbxLayerChannel;

class UserDataChannelTest : public testing::RegisteredTypesTest {
protected:
    void SetUp() override {
        types_[0] = FbxValueType::ForKind(K::kInteger);
        types_[1] = FbxValueType::ForKind(K::kKString);
        types_[2] = FbxValueType::ForKind(K::kFloat);
    }

    // An Integer, a String and a Float member.
    FbxUserDataChannel* Declare(FbxLayerContainer* owner) {
        // The id 7 and the name "data" are checked again by the tests, and 3 must match the length
        // of both types_ and kNames.
        return C::CreateUserData(owner, "data", 7, types_, kNames, 3);
    }

    // Runs parallel to types_: the name at index i belongs to the type at index i, so a new member
    // needs an entry in both.
    static constexpr const char* kNames[] = {"count", "label", "weight"};
    FbxValueType types_[3];
};

TEST_F(UserDataChannelTest, MembersOfDataKindsGetTheirOwnArrays) {
    FbxUserDataChannel* channel = Declare(nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->ValueType().NameText(), "LayerElementUserData");
    EXPECT_STREQ(channel->Name().Text(), "data");
    EXPECT_EQ(channel->Id(), 7);
    EXPECT_EQ(channel->DirectArray().Count(), 3);
    ASSERT_NE(channel->DataArrayAt(0), nullptr);
    EXPECT_EQ(channel->DataArrayAt(0)->Kind(), K::kInteger);
    // A null array has two meanings here: member 1 is a String and has none, and index 3 below is
    // past the last member. A caller has to compare with the member count to tell them apart.
    EXPECT_EQ(channel->DataArrayAt(1), nullptr);
    ASSERT_NE(channel->DataArrayAt(2), nullptr);
    EXPECT_EQ(channel->DataArrayAt(2)->Kind(), K::kFloat);
    EXPECT_EQ(channel->DataArrayAt(3), nullptr);
    EXPECT_STREQ(channel->MemberNameAt(1), "label");
    EXPECT_EQ(channel->MemberNameAt(3), nullptr);
    EXPECT_EQ(channel->DataTypeAt(2), types_[2]);
    EXPECT_FALSE(channel->DataTypeAt(-1).IsValid());
    EXPECT_FALSE(channel->DataTypeAt(3).IsValid());
    // This adds up to 100. A cleared channel still reports the 4, so the other 96 come and go with
    // the members.
    EXPECT_EQ(channel->MemorySize(), 4 + 48 + 24 + 24);

    // The result is the number of members, 3, although just two of them have an array to resize.
    EXPECT_EQ(channel->ResizeArrays(4), 3);
    for (int member : {0, 2}) {
        FbxChannelArray& data = *channel->DataArrayAt(member);
        ASSERT_EQ(data.Count(), 4);
        for (int i = 0; i < 4; ++i) {
            // Zero has the same bits as an int32 and as a float, so one integer can check both
            // arrays. It starts at -1 to expose a read that writes nothing.
            std::int32_t bits = -1;
            EXPECT_TRUE(data.ValueAt(i, &bits, K::kUndefined));
            EXPECT_EQ(bits, 0);
        }
    }
    C::Destroy(channel);
}

// A data array that cannot take the new size keeps its own, and the call
// says so instead of giving the member count.
TEST_F(UserDataChannelTest, ResizingReportsADataArrayThatCouldNotGrow) {
    int failed = 0;
    testing::ForEachFailedAllocationOf(
        [&] {
            FbxUserDataChannel* channel = Declare(nullptr);
            EXPECT_NE(channel, nullptr);
            return channel;
        },
        [&](FbxUserDataChannel* channel) { return channel->ResizeArrays(6); },
        [&](FbxUserDataChannel* channel, int result) {
            const int integers = channel->DataArrayAt(0)->Count();
            const int floats = channel->DataArrayAt(2)->Count();
            if (result == 3) {
                EXPECT_EQ(integers, 6);
                EXPECT_EQ(floats, 6);
            } else {
                ++failed;
                EXPECT_EQ(result, -1);
                // Exactly one array stays empty, so a failure in one does not stop the other from
                // being resized.
                EXPECT_TRUE((integers == 0) != (floats == 0)) << integers << " " << floats;
            }
            C::Destroy(channel);
        });
    // Two members have arrays, and each array's allocation fails in one run.
    EXPECT_EQ(failed, 2);
}

TEST_F(UserDataChannelTest, ACopyKeepsEveryArrayWithItsOwnCountAndNoIndices) {
    FbxLayerContainer* owner = NewContainer("owner");
    FbxUserDataChannel* channel = Declare(owner);
    // The reference, mapping and index entry are set away from the values expected of the copy, so
    // the checks below show that they are left behind.
    channel->SetReference(C::kIndexToDirect);
    channel->SetMapping(C::kByPolygon);
    ASSERT_GE(channel->IndexArray().AppendInt(0), 0);
    FbxChannelArray& counts = *channel->DataArrayAt(0);
    FbxChannelArray& weights = *channel->DataArrayAt(2);
    // The arrays are resized one by one because ResizeArrays would give both the same count, and
    // the copy has to keep 2 and 5 apart.
    EXPECT_TRUE(counts.Resize(2));
    counts.StoreIntAt(1, 12);
    EXPECT_TRUE(weights.Resize(5));
    weights.StoreFloatAt(4, 0.5f);

    FbxUserDataChannel* copy = FbxUserDataChannel::CreateCopy(owner, *channel);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Owner(), owner);
    EXPECT_EQ(owner->OwnedChannelCount(), 2);
    EXPECT_EQ(copy->Id(), 7);
    EXPECT_STREQ(copy->Name().Text(), "");
    EXPECT_STREQ(copy->MemberNameAt(2), "weight");
    EXPECT_EQ(copy->Reference(), C::kDirect);
    EXPECT_EQ(copy->Mapping(), C::kNoMapping);
    EXPECT_EQ(copy->IndexArray().Count(), 0);
    ASSERT_NE(copy->DataArrayAt(0), channel->DataArrayAt(0));
    EXPECT_TRUE(copy->DataArrayAt(0)->SameElements(counts));
    EXPECT_TRUE(copy->DataArrayAt(2)->SameElements(weights));
    EXPECT_EQ(copy->DataArrayAt(0)->Count(), 2);
    EXPECT_EQ(copy->DataArrayAt(2)->Count(), 5);
    EXPECT_EQ(copy->DataArrayAt(1), nullptr);
}

// Copying the arrays of another user data channel gives this channel arrays
// of its own with the other's members and values: each channel frees only
// its own (the sanitizer build sees a second free).
TEST_F(UserDataChannelTest, CopyingArraysFromAnotherChannelMakesArraysOfItsOwn) {
    FbxLayerContainer* owner = NewContainer("owner");
    FbxUserDataChannel* source = Declare(owner);
    source->SetMapping(C::kByPolygon);
    FbxChannelArray& counts = *source->DataArrayAt(0);
    EXPECT_TRUE(counts.Resize(3));
    counts.StoreIntAt(2, 12);
    // The target starts with one member of another type and name, so the copy must replace the
    // member list as well as the values.
    const FbxValueType one[] = {FbxValueType::ForKind(K::kNumber)};
    const char* const oneName[] = {"other"};
    FbxUserDataChannel* target = C::CreateUserData(owner, "target", 9, one, oneName, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->CopyArraysFrom(*source));
    // The mapping comes from the source while the id and name stay the target's. CreateCopy does
    // the reverse: it takes the id and leaves the mapping unset.
    EXPECT_EQ(target->Mapping(), C::kByPolygon);
    EXPECT_EQ(target->Id(), 9);
    EXPECT_STREQ(target->Name().Text(), "target");
    ASSERT_EQ(target->MemberTypeCount(), 3);
    EXPECT_STREQ(target->MemberNameAt(2), "weight");
    ASSERT_NE(target->DataArrayAt(0), nullptr);
    EXPECT_NE(target->DataArrayAt(0), source->DataArrayAt(0));
    EXPECT_NE(target->DataArrayAt(2), source->DataArrayAt(2));
    EXPECT_TRUE(target->DataArrayAt(0)->SameElements(counts));
    EXPECT_EQ(target->DataArrayAt(1), nullptr);
    // The copy lives on after its source is gone.
    C::Destroy(source);
    // The reference counts went with the source, so from here on the value can be read through the
    // target alone.
    std::int32_t value = 0;
    EXPECT_TRUE(target->DataArrayAt(0)->ValueAt(2, &value, K::kInteger));
    EXPECT_EQ(value, 12);
    // Copying a channel onto itself must also report success.
    EXPECT_TRUE(target->CopyArraysFrom(*target));
}

TEST_F(UserDataChannelTest, ClearingForgetsEveryMember) {
    FbxUserDataChannel* channel = Declare(nullptr);
    channel->ResizeArrays(3);
    EXPECT_TRUE(channel->Clear());
    EXPECT_EQ(channel->MemberTypeCount(), 0);
    EXPECT_EQ(channel->MemberNameCount(), 0);
    EXPECT_EQ(channel->DirectArray().Count(), 0);
    EXPECT_EQ(channel->IndexArray().Count(), 0);
    EXPECT_EQ(channel->DataArrayAt(0), nullptr);
    EXPECT_EQ(channel->MemorySize(), 4);
    // Clearing a channel that has no members left succeeds as well.
    EXPECT_TRUE(channel->Clear());
    C::Destroy(channel);
}

TEST_F(UserDataChannelTest, StoredAddressesAreTakenBackOnlyIntoTheirOwnChannel) {
    FbxUserDataChannel* channel = Declare(nullptr);
    // Both channels are declared alike, so a refusal below cannot come from a difference in their
    // members.
    FbxUserDataChannel* other = Declare(nullptr);
    channel->SetMapping(C::kByControlPoint);
    MemoryStream stream;
    ASSERT_TRUE(channel->WriteContent(stream));
    EXPECT_EQ(stream.bytes.size(), 4u + 3 * 8 + 4 + 12 + 4);

    // The mapping is changed after writing so that reading has something to restore.
    channel->SetMapping(C::kNoMapping);
    MemoryStream replay = stream.Replay();
    EXPECT_TRUE(channel->ReadContent(replay));
    EXPECT_EQ(channel->Mapping(), C::kByControlPoint);

    // Another channel's arrays never become this one's.
    FbxChannelArray* own = other->DataArrayAt(0);
    MemoryStream foreign = stream.Replay();
    // A refused read changes nothing: the array pointer and the mapping are the ones from before
    // the call.
    EXPECT_FALSE(other->ReadContent(foreign));
    EXPECT_EQ(other->DataArrayAt(0), own);
    EXPECT_EQ(other->Mapping(), C::kNoMapping);
    C::Destroy(other);
    C::Destroy(channel);
}

TEST_F(UserDataChannelTest, CreationThatFailsLeavesNothingBehind) {
    FbxLayerContainer* owner = NewContainer("owner");
    ForEachFailedAllocation([&] {
        FbxUserDataChannel* channel = Declare(owner);
        if (channel == nullptr) {
            EXPECT_EQ(owner->OwnedChannelCount(), 0);
            return;
        }
        // The copy can fail by itself. The first channel then stays with the owner, which counts 1
        // instead of 2.
        FbxUserDataChannel* copy = FbxUserDataChannel::CreateCopy(owner, *channel);
        EXPECT_EQ(owner->OwnedChannelCount(), copy != nullptr ? 2 : 1);
        // The copy may be null here. Both channels go before the next run, because the owner is
        // shared between runs and has to start each one with a count of 0.
        C::Destroy(copy);
        C::Destroy(channel);
    });
}

}  // namespace
}  // namespace rezida
