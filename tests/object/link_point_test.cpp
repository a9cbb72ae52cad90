/*
 * Exercises making and breaking links between properties, and what both ends hold afterwards. The
 * owners of the two ends record the event codes they receive and can refuse one of them, which
 * shows when a change is asked about and when it is reported. Other tests cover default types, the
 * order of sources, template properties, the destruction of a linked store and failed allocations.
 * Throughout, a link must be present on both ends or on neither.
 */
#include "object/link_point.h"

#include <gtest/gtest.h>

#include <vector>

#include "object/value_kind.h"
#include "property_test_support.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

// Linking gives both owners the codes 0, 1, 2 and unlinking gives 3, 4, 5. The link is made from
// the destination and broken from the source, so the codes do not depend on which end starts the
// change.
TEST_F(ConnectionTest, OwnersAreAskedThenToldInOrder) {
    ProbeObject& a = Object(0);
    ProbeObject& b = Object(1);
    ASSERT_TRUE(b.Root().LinkSourceObject(&a));
    EXPECT_EQ(a.connectionCodes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b.connectionCodes, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(b.Root().HasSourceObject(&a));
    EXPECT_TRUE(a.Root().HasDestinationObject(&b));
    a.connectionCodes.clear();
    b.connectionCodes.clear();
    ASSERT_TRUE(a.Root().UnlinkDestinationObject(&b));
    EXPECT_EQ(a.connectionCodes, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(b.connectionCodes, (std::vector<int>{3, 4, 5}));
    EXPECT_FALSE(b.Root().HasSourceObject(&a));

    // A pair that is not connected: asked, never told.
    a.connectionCodes.clear();
    b.connectionCodes.clear();
    EXPECT_FALSE(b.Root().UnlinkSourceObject(&a));
    // Code 3 alone shows that the owners are asked before the link is looked up; 4 and 5 follow
    // only when something was removed.
    EXPECT_EQ(a.connectionCodes, (std::vector<int>{3}));
    EXPECT_EQ(b.connectionCodes, (std::vector<int>{3}));

    // A property connected to itself: nobody is asked.
    a.connectionCodes.clear();
    EXPECT_FALSE(a.Root().LinkSource(a.Root()));
    EXPECT_TRUE(a.connectionCodes.empty());
    EXPECT_FALSE(a.Root().LinkSourceObject(nullptr));
}

TEST_F(ConnectionTest, AVetoLeavesBothEndsUnchanged) {
    ProbeObject& a = Object(0);
    ProbeObject& b = Object(1);
    // Lets each owner refuse in turn, because one refusal at either end must be enough to stop the
    // link.
    for (ProbeObject* refusing : {&a, &b}) {
        refusing->refusedConnectionCode = FbxConnectionEvent::kAskConnect;
        a.connectionCodes.clear();
        b.connectionCodes.clear();
        EXPECT_FALSE(b.Root().LinkSourceObject(&a));
        EXPECT_EQ(b.Root().CountSources(), 0);
        EXPECT_EQ(a.Root().CountDestinations(), 0);
        // The owner asked second may not be reached once the first has refused, so an empty list
        // passes too. Any code other than 0 would mean an event for a link that was never made.
        for (int code : a.connectionCodes) EXPECT_EQ(code, 0);
        for (int code : b.connectionCodes) EXPECT_EQ(code, 0);
        // Back to refusing nothing; otherwise this owner would also block the next round and the
        // link made after the loop.
        refusing->refusedConnectionCode = -1;
    }
    ASSERT_TRUE(b.Root().LinkSourceObject(&a));
    b.refusedConnectionCode = FbxConnectionEvent::kAskDisconnect;
    // A refused unlink makes the whole call report false, and the link stays on both ends.
    EXPECT_FALSE(b.Root().UnlinkAllSources());
    EXPECT_EQ(b.Root().CountSources(), 1);
    EXPECT_EQ(a.Root().CountDestinations(), 1);
}

TEST_F(ConnectionTest, TypesGetTheirDefaults) {
    struct Case {
        std::int32_t asked;
        std::int32_t stored;
    };
    // In these cases bit 2 is added when neither 1 nor 2 is asked for, and bit 4 when none of 4, 8
    // and 0x10 is. So 0 becomes 2 + 4 = 6, 8 becomes 8 + 2 = 10, and 0x11 has one of each and
    // stays.
    const Case cases[] = {{0, 6}, {1, 5}, {8, 10}, {2, 6}, {0x11, 0x11}};
    const FbxPropertyRef destination = ends[0];
    for (const Case& c : cases) {
        ASSERT_TRUE(destination.LinkSource(ends[2], c.asked));
        FbxLinkEntry* entry = destination.Store()->OwnLinkEntry(destination.Id());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Point().SourceTypeAt(0), c.stored) << c.asked;
        // Removes the link again so that the next case is stored at index 0, where the type is
        // read.
        ASSERT_TRUE(destination.UnlinkSource(ends[2]));
    }
}

TEST_F(ConnectionTest, ConnectionOrderAndDuplicates) {
    const FbxPropertyRef node = Object(0).Root();
    const auto sourceObject = [&](int index) { return node.SourceAt(index).OwnerObject(); };
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));
    EXPECT_EQ(node.CountSources(), 3);
    EXPECT_EQ(sourceObject(1), &Object(2));
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(2)));
    EXPECT_EQ(sourceObject(1), &Object(3));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    EXPECT_EQ(sourceObject(2), &Object(2));
    EXPECT_FALSE(node.SourceAt(3).IsUsable());
    EXPECT_FALSE(node.SourceAt(-1).IsUsable());
    EXPECT_EQ(Object(2).Root().DestinationAt(0), node);

    // The same pair twice: two entries; one disconnect removes the first.
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSources(), 4);
    // Duplicates are counted on the source's side as well, so both ends agree on the number of
    // entries.
    EXPECT_EQ(Object(1).Root().CountDestinations(), 2);
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSources(), 3);
    EXPECT_TRUE(node.HasSourceObject(&Object(1)));
    EXPECT_EQ(sourceObject(2), &Object(1));

    EXPECT_TRUE(node.UnlinkAllSources());
    EXPECT_EQ(node.CountSources(), 0);
    // Unlinking everything from one end must also clear the entry held by the other end.
    EXPECT_EQ(Object(3).Root().CountDestinations(), 0);
    EXPECT_TRUE(node.UnlinkAllSources());
}

TEST_F(ConnectionTest, PropertiesConnectLikeObjects) {
    const FbxPropertyRef slot = ends[1];
    ASSERT_TRUE(slot.LinkSourceProperty(ends[3]));
    ASSERT_TRUE(ends[5].LinkDestinationProperty(slot));
    EXPECT_EQ(slot.CountSources(), 2);
    // A link made from the source's side is appended to the same list, behind the one made from
    // the destination's side.
    EXPECT_EQ(slot.SourceAt(1), ends[5]);
    EXPECT_TRUE(slot.HasSourceProperty(ends[3]));
    EXPECT_TRUE(ends[3].HasDestinationProperty(slot));
    EXPECT_FALSE(slot.HasSourceProperty(ends[4]));
    EXPECT_TRUE(slot.UnlinkSourceProperty(ends[3]));
    EXPECT_TRUE(ends[5].UnlinkDestinationProperty(slot));
    EXPECT_EQ(slot.CountSources(), 0);
    // Template properties have no owner: nothing connects to them.
    EXPECT_FALSE(FbxPropertyRef(templateStore, 0).LinkSource(ends[3]));
}
// The object stands in the middle, a source of one end and a destination of another. Its
// destruction must clear both directions, or the survivors would keep links to a store that is
// gone.
TEST_F(ConnectionTest, DestroyingAStoreDisconnectsItsProperties) {
    auto lone = std::make_unique<ProbeObject>("lone", templateStore);
    ASSERT_TRUE(Object(0).Root().LinkSourceObject(lone.get()));
    ASSERT_TRUE(lone->Root().LinkSource(ends[3]));
    lone.reset();
    EXPECT_EQ(Object(0).Root().CountSources(), 0);
    EXPECT_EQ(ends[3].CountDestinations(), 0);
}

TEST_F(ConnectionTest, ConnectingSurvivesEveryFailedAllocation) {
    const FbxPropertyRef node = Object(0).Root();
    ForEachFailedAllocation([&] {
        // Either link may fail by itself, so each result is kept and the counts are checked
        // against it instead of against a fixed number.
        const bool linked = node.LinkSourceObject(&Object(3));
        const bool slotLinked = ends[5].LinkSource(node);
        // Whatever failed, every count agrees with the lists.
        EXPECT_EQ(node.CountSources(), linked ? 1 : 0);
        EXPECT_EQ(node.CountDestinations(), slotLinked ? 1 : 0);
        EXPECT_EQ(Object(3).Root().CountDestinations(), linked ? 1 : 0);
        // Also leaves the shared ends without links, so that another run of the body starts from
        // zero. Unlinking has to succeed even after a failed link.
        EXPECT_TRUE(node.UnlinkAllSources());
        EXPECT_TRUE(node.UnlinkAllDestinations());
    });
}

}  // namespace
}  // namespace rezida::testing
