/*
 * Checks a container of geometry layers: reaching layers by index, finding channels by kind across
 * layers, owning channels and cloning. The container keeps two lists that the tests watch side by
 * side, its layers and the channels it owns, and a channel can be in the second without being in
 * any layer. Look-ups deal with two numberings, the layer's index and the position among the
 * layers that have a given channel. The last test repeats the cloning under failing allocations,
 * where the result has to be complete or empty.
 */
#include "geometry/layer_container.h"

#include <gtest/gtest.h>

#include "geometry/registered_types.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;
using C = FbxLayerChannel;

class LayerContainerTest : public testing::RegisteredTypesTest {};

TEST_F(LayerContainerTest, LayersAreAppendedAndReachedByIndex) {
    FbxLayerContainer* container = NewContainer("container");
    EXPECT_EQ(container->LayerCount(), 0);
    EXPECT_EQ(container->Layer(0), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(container->AppendLayer(), i);
    EXPECT_EQ(container->LayerCount(), 3);
    EXPECT_EQ(container->Layer(2)->Owner(), container);
    EXPECT_EQ(container->Layer(3), nullptr);
    EXPECT_EQ(container->Layer(-1), nullptr);
    const FbxLayerContainer& constant = *container;
    EXPECT_EQ(constant.Layer(1), container->Layer(1));
}

TEST_F(LayerContainerTest, ChannelLookUpsAcrossLayers) {
    FbxLayerContainer* container = NewContainer("container");
    for (int i = 0; i < 3; ++i) container->AppendLayer();
    container->Layer(0)->CreateChannelOfKind(C::kNormal, false);
    container->Layer(2)->CreateChannelOfKind(C::kNormal, false);
    container->Layer(1)->CreateChannelOfKind(C::kUV, false);
    // The same kind is created twice in this layer, with and without the UV flag. The two are
    // separate channels, which is why the counts for kind 16 below are 1 with either flag.
    container->Layer(2)->CreateChannelOfKind(16, true);
    container->Layer(2)->CreateChannelOfKind(16, false);

    EXPECT_EQ(container->CountLayersWithChannel(C::kNormal, false), 2);
    // With the UV flag only texture kinds have a UV channel to count...
    EXPECT_EQ(container->CountLayersWithChannel(C::kNormal, true), 0);
    // ...while the index look-up keeps kinds 1-13 working.
    EXPECT_EQ(container->LayerIndexWithChannel(0, C::kNormal, true), 0);
    // The first argument counts matches, not layers. Normals are in layers 0 and 2, so match 0 is
    // layer 0, match 1 is layer 2, and match 2 does not exist.
    EXPECT_EQ(container->LayerIndexWithChannel(1, C::kNormal, false), 2);
    EXPECT_EQ(container->LayerIndexWithChannel(2, C::kNormal, false), -1);
    EXPECT_EQ(container->LayerIndexWithChannel(-1, C::kNormal, false), -1);
    EXPECT_EQ(container->LayerWithChannel(1, C::kNormal, false), container->Layer(2));
    EXPECT_EQ(container->LayerWithChannelConst(5, C::kNormal, false), nullptr);
    // The reverse mapping: layer 2 holds the second normal channel, hence 1. Layer 1 exists
    // without normals and layer 3 does not exist; both give -1.
    EXPECT_EQ(container->ChannelOrdinal(2, C::kNormal, false), 1);
    EXPECT_EQ(container->ChannelOrdinal(0, C::kNormal, false), 0);
    EXPECT_EQ(container->ChannelOrdinal(1, C::kNormal, false), -1);
    EXPECT_EQ(container->ChannelOrdinal(3, C::kNormal, false), -1);

    EXPECT_EQ(container->CountLayersWithChannel(14, true), 1);
    EXPECT_EQ(container->CountLayersWithChannel(16, true), 1);
    EXPECT_EQ(container->CountLayersWithChannel(16, false), 1);
    // Layer 1 has just the channel made as C::kUV, and kind 14 with the UV flag finds it. Without
    // the flag the same number finds nothing.
    EXPECT_EQ(container->LayerIndexWithChannel(0, 14, true), 1);
    EXPECT_EQ(container->LayerIndexWithChannel(0, 14, false), -1);
    EXPECT_EQ(container->CountLayersWithChannel(99, false), 0);
}

TEST_F(LayerContainerTest, DestroyingTheLayersDestroysEveryOwnedChannel) {
    FbxLayerContainer* container = NewContainer("container");
    container->AppendLayer();
    container->Layer(0)->CreateChannelOfKind(C::kNormal, false);
    // Naming the container as owner is enough to register the channel, so the count is 2 although
    // one of them is in no layer. The smoothing channel made with a null owner is not counted.
    C::CreateHole(container, "in no layer");
    FbxSmoothingChannel* unowned = C::CreateSmoothing(nullptr, "");
    EXPECT_EQ(container->OwnedChannelCount(), 2);
    EXPECT_EQ(container->RegisterChannel(nullptr), -1);
    container->UnregisterChannel(unowned);  // not listed: nothing
    EXPECT_EQ(container->OwnedChannelCount(), 2);
    // Goes by ownership as well as by layer, so the hole channel outside the layers goes too. The
    // unowned channel is not reached and has to be destroyed by the test.
    container->DestroyLayers();
    EXPECT_EQ(container->LayerCount(), 0);
    EXPECT_EQ(container->OwnedChannelCount(), 0);
    C::Destroy(unowned);
}

TEST_F(LayerContainerTest, ClonedLayersShareNothingWithTheSource) {
    FbxLayerContainer* source = NewContainer("source");
    source->AppendLayer();
    source->AppendLayer();
    auto* normals =
        static_cast<FbxNormalChannel*>(source->Layer(1)->CreateChannelOfKind(C::kNormal, false));
    EXPECT_TRUE(normals->DirectArray().Resize(2));
    normals->DirectArray().StoreVec4At(1, FbxVec4(0, 1, 0, 0));

    FbxLayerContainer* copy = NewContainer("copy");
    // The copy gets a layer and a hole channel beforehand to show that cloning replaces the old
    // content: two layers, no hole channel and one owned channel remain.
    copy->AppendLayer();
    copy->Layer(0)->CreateChannelOfKind(C::kHole, false);
    EXPECT_TRUE(copy->CloneLayersFrom(*source));
    ASSERT_EQ(copy->LayerCount(), 2);
    EXPECT_EQ(copy->Layer(0)->HoleChannel(), nullptr);
    EXPECT_EQ(copy->OwnedChannelCount(), 1);
    FbxNormalChannel* copied = copy->Layer(1)->NormalChannel();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, normals);
    EXPECT_EQ(copied->Owner(), copy);
    // The source is changed after cloning. The copy still reads y = 1.0, which it could not do if
    // both channels used the same elements.
    normals->DirectArray().StoreVec4At(1, FbxVec4(1, 0, 0, 0));
    EXPECT_EQ(copied->DirectArray().ElementAsVec4(1).y(), 1.0);
    EXPECT_EQ(source->OwnedChannelCount(), 1);
    // Reported as success and left alone; dropping the old layers first, as for another source,
    // would destroy what is to be copied.
    EXPECT_TRUE(copy->CloneLayersFrom(*copy));  // itself: nothing
    EXPECT_EQ(copy->LayerCount(), 2);
}

TEST_F(LayerContainerTest, FailedAllocationsLeaveConsistentContainers) {
    FbxLayerContainer* source = NewContainer("source");
    source->AppendLayer();
    source->Layer(0)->CreateChannelOfKind(C::kNormal, false);
    // A second channel gives a failed allocation a place between two channels, where a layer could
    // otherwise end up half copied.
    source->Layer(0)->CreateChannelOfKind(18, true);
    ForEachFailedAllocation([&] {
        FbxLayerContainer* copy = FbxLayerContainer::Create(registered_.Manager(), "copy");
        if (copy == nullptr) return;
        // Whole, or no layers at all: never a layer short of a channel.
        const bool whole = copy->CloneLayersFrom(*source);
        EXPECT_EQ(copy->LayerCount(), whole ? 1 : 0);
        if (whole) {
            EXPECT_NE(copy->Layer(0)->NormalChannel(), nullptr);
            EXPECT_NE(copy->Layer(0)->ChannelOfKind(18, true), nullptr);
        }
        // The container must stay usable after a failed clone: a further layer is either added at
        // the end or refused with -1.
        const int index = copy->AppendLayer();
        EXPECT_TRUE(index == -1 || index == copy->LayerCount() - 1);
        // The body runs repeatedly, so each round gives up its own copy.
        copy->Dispose();
    });
}

}  // namespace
}  // namespace rezida
