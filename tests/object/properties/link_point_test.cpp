#include "object/properties/link_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "object/values/value_kind.h"
#include "property_test_support.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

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
    for (ProbeObject* refusing : {&a, &b}) {
        refusing->refusedConnectionCode = FbxConnectionEvent::kAskConnect;
        a.connectionCodes.clear();
        b.connectionCodes.clear();
        EXPECT_FALSE(b.Root().LinkSourceObject(&a));
        EXPECT_EQ(b.Root().CountSources(), 0);
        EXPECT_EQ(a.Root().CountDestinations(), 0);
        for (int code : a.connectionCodes) EXPECT_EQ(code, 0);
        for (int code : b.connectionCodes) EXPECT_EQ(code, 0);
        refusing->refusedConnectionCode = -1;
    }
    ASSERT_TRUE(b.Root().LinkSourceObject(&a));
    b.refusedConnectionCode = FbxConnectionEvent::kAskDisconnect;
    EXPECT_FALSE(b.Root().UnlinkAllSources());
    EXPECT_EQ(b.Root().CountSources(), 1);
    EXPECT_EQ(a.Root().CountDestinations(), 1);
}

TEST_F(ConnectionTest, TypesGetTheirDefaults) {
    struct Case {
        std::int32_t asked;
        std::int32_t stored;
    };
    const Case cases[] = {{0, 6}, {1, 5}, {8, 10}, {2, 6}, {0x11, 0x11}};
    const FbxPropertyRef destination = ends[0];
    for (const Case& c : cases) {
        ASSERT_TRUE(destination.LinkSource(ends[2], c.asked));
        FbxLinkEntry* entry = destination.Store()->OwnLinkEntry(destination.Id());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Point().SourceTypeAt(0), c.stored) << c.asked;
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
    EXPECT_EQ(Object(1).Root().CountDestinations(), 2);
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSources(), 3);
    EXPECT_TRUE(node.HasSourceObject(&Object(1)));
    EXPECT_EQ(sourceObject(2), &Object(1));

    EXPECT_TRUE(node.UnlinkAllSources());
    EXPECT_EQ(node.CountSources(), 0);
    EXPECT_EQ(Object(3).Root().CountDestinations(), 0);
    EXPECT_TRUE(node.UnlinkAllSources());
}

TEST_F(ConnectionTest, PropertiesConnectLikeObjects) {
    const FbxPropertyRef slot = ends[1];
    ASSERT_TRUE(slot.LinkSourceProperty(ends[3]));
    ASSERT_TRUE(ends[5].LinkDestinationProperty(slot));
    EXPECT_EQ(slot.CountSources(), 2);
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
        const bool linked = node.LinkSourceObject(&Object(3));
        const bool slotLinked = ends[5].LinkSource(node);
        // Whatever failed, every count agrees with the lists.
        EXPECT_EQ(node.CountSources(), linked ? 1 : 0);
        EXPECT_EQ(node.CountDestinations(), slotLinked ? 1 : 0);
        EXPECT_EQ(Object(3).Root().CountDestinations(), linked ? 1 : 0);
        EXPECT_TRUE(node.UnlinkAllSources());
        EXPECT_TRUE(node.UnlinkAllDestinations());
    });
}

// A link point that records what it is asked and told, and answers as set.
class RecordingPoint : public FbxLinkPoint {
public:
    struct Told {
        int code;
        bool byView;
        int index;
        friend bool operator==(const Told&, const Told&) = default;
    };
    std::vector<Told> told;
    int refused = -1;
    bool releases = false;
    std::vector<const FbxLinkPoint*> released;
    int changes = 0;

protected:
    bool Notify(int code, FbxLinkPoint* self, int index, FbxLinkPoint*, std::int32_t) override {
        told.push_back({code, self != this, index});
        return code != refused;
    }
    bool ReleaseHook(FbxLinkPoint* other) override {
        released.push_back(other);
        return releases;
    }
    void ChangedHook() override { ++changes; }
};

// A filter that takes every entry, for a view of link points without owner.
class TakesAll final : public FbxLinkFilter {
public:
    const FbxLinkFilter* Reference() const override { return this; }
    void Release() const override {}
    bool Test(const FbxLinkPoint*) const override { return true; }
    bool TestTyped(const FbxLinkPoint*, std::int32_t) const override { return true; }
    bool Equals(const FbxLinkFilter* other) const override { return other == this; }
};

std::vector<int> Codes(const RecordingPoint& point) {
    std::vector<int> codes;
    for (const RecordingPoint::Told& told : point.told) codes.push_back(told.code);
    return codes;
}

// Every step of a connection, a disconnection, a move and a replacement is
// told to both ends, and what a view is told reaches its parent.
TEST(LinkPointHooks, EveryChangeIsAskedAndToldInOrder) {
    using T = RecordingPoint::Told;
    // The filter outlives the points: their views release it when they go.
    const TakesAll filter;
    RecordingPoint destination;
    RecordingPoint source;
    ASSERT_NE(destination.ViewFor(&filter), nullptr);

    ASSERT_TRUE(FbxLinkPoint::Connect(&source, nullptr, &destination, nullptr, 6));
    EXPECT_EQ(destination.told, (std::vector<T>{{0, false, -1},
                                                {2, false, -1},
                                                {0, true, -1},
                                                {2, true, -1},
                                                {4, false, 0},
                                                {4, true, 0}}));
    EXPECT_EQ(source.told, (std::vector<T>{{1, false, -1}, {3, false, -1}, {5, false, 0}}));

    destination.told.clear();
    source.told.clear();
    ASSERT_TRUE(FbxLinkPoint::Disconnect(&source, &destination));
    EXPECT_EQ(destination.told,
              (std::vector<T>{{6, false, 0}, {6, true, -1}, {8, false, 0}, {8, true, 0}}));
    EXPECT_EQ(source.told, (std::vector<T>{{7, false, 0}, {9, false, 0}}));
    // The source end did not take the release: both ends hear of the change.
    EXPECT_EQ(source.released, (std::vector<const FbxLinkPoint*>{&destination}));
    EXPECT_EQ(destination.changes, 1);
    EXPECT_EQ(source.changes, 1);
    source.releases = true;
    ASSERT_TRUE(FbxLinkPoint::Connect(&source, nullptr, &destination, nullptr, 6));
    ASSERT_TRUE(FbxLinkPoint::Disconnect(&source, &destination));
    EXPECT_EQ(destination.changes, 1);

    // A refusal ends the connection at its question.
    destination.told.clear();
    source.told.clear();
    destination.refused = 0;
    EXPECT_FALSE(FbxLinkPoint::Connect(&source, nullptr, &destination, nullptr, 6));
    EXPECT_EQ(Codes(destination), std::vector<int>{0});
    EXPECT_TRUE(source.told.empty());
    destination.refused = -1;

    RecordingPoint other;
    ASSERT_TRUE(FbxLinkPoint::Connect(&source, nullptr, &destination, nullptr, 6));
    ASSERT_TRUE(FbxLinkPoint::Connect(&other, nullptr, &destination, nullptr, 6));
    destination.told.clear();
    ASSERT_TRUE(destination.MoveSource(0, 2));
    EXPECT_EQ(destination.told, (std::vector<T>{{14, false, 0}, {15, false, 1}}));

    // A replacement: the destination end (and its view) hears 12 and 13
    // around the connection of the new source and the removal of the old
    // one, which hears 10 and 11; then both ends hear of the change.
    RecordingPoint replacement;
    destination.told.clear();
    source.told.clear();
    destination.changes = 0;
    source.changes = 0;
    ASSERT_TRUE(destination.ReplaceSource(&source, &replacement, nullptr));
    EXPECT_EQ(Codes(destination),
              (std::vector<int>{12, 12, 0, 2, 0, 2, 4, 4, 6, 6, 8, 8, 13, 13}));
    EXPECT_EQ(Codes(source), (std::vector<int>{10, 7, 9, 11}));
    EXPECT_EQ(Codes(replacement), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(destination.changes, 1);
    EXPECT_EQ(source.changes, 1);
    EXPECT_EQ(destination.SourceAt(1), &replacement);
    EXPECT_FALSE(destination.HasSource(&source));
}

// Disconnection removes the first entry of the pair at each end, whatever
// the list's length and the place a teardown empties it from (either end, or
// anywhere in turn): pairs held once, a pair connected twice, one-way
// connections (held by the destination alone) and a view beside the list.
// Each step is checked against a model of the lists and of the index the hub
// is told, at both ends of each connection.
TEST(LinkPointHooks, DisconnectionRemovesTheFirstEntryOfThePair) {
    using Model = std::vector<std::pair<const FbxLinkPoint*, bool>>;  // point, one-way
    struct Case {
        const char* name;
        bool oneWay;    // the hub is a one-way destination for odd sources
        bool twice;     // every third source is connected a second time
        int order;      // the hub is emptied from its front (0), its end (1), anywhere (2)
    };
    for (const Case& c : {Case{"once, from the end", false, false, 1},
                          Case{"once, from the front", false, false, 0},
                          Case{"once, anywhere", false, false, 2},
                          Case{"twice, from the end", false, true, 1},
                          Case{"twice, anywhere", false, true, 2},
                          Case{"one-way, from the front", true, false, 0},
                          Case{"one-way and twice, from the end", true, true, 1},
                          Case{"one-way and twice, anywhere", true, true, 2}}) {
        SCOPED_TRACE(c.name);
        const TakesAll filter;
        RecordingPoint hub;
        std::vector<RecordingPoint> others(40);
        Model model;
        const auto connect = [&](int i) {
            const bool oneWay = c.oneWay && i % 2 == 1;
            hub.SetFlags(oneWay ? hub.Flags() | FbxLinkPoint::kOneWay
                                : hub.Flags() & ~FbxLinkPoint::kOneWay);
            ASSERT_TRUE(FbxLinkPoint::Connect(&others[i], nullptr, &hub, nullptr, 6));
            model.emplace_back(&others[i], oneWay);
        };
        for (int i = 0; i < 40; ++i) connect(i);
        for (int i = 0; c.twice && i < 40; i += 3) connect(i);
        hub.SetFlags(hub.Flags() & ~FbxLinkPoint::kOneWay);
        FbxLinkPoint* view = hub.ViewFor(&filter);
        ASSERT_NE(view, nullptr);
        std::mt19937 random(11);
        while (!model.empty()) {
            const FbxLinkPoint* other = c.order == 0   ? model.front().first
                                        : c.order == 1 ? model.back().first
                                                       : model[random() % model.size()].first;
            const auto first = std::find_if(model.begin(), model.end(),
                                            [&](const auto& entry) { return entry.first == other; });
            const int expected = static_cast<int>(first - model.begin());
            model.erase(first);
            hub.told.clear();
            ASSERT_TRUE(FbxLinkPoint::Disconnect(const_cast<FbxLinkPoint*>(other), &hub));
            ASSERT_FALSE(hub.told.empty());
            EXPECT_EQ(hub.told.front(), (RecordingPoint::Told{6, false, expected}));
            ASSERT_EQ(hub.SourceCount(), static_cast<int>(model.size()));
            ASSERT_EQ(view->SourceCount(), static_cast<int>(model.size()));
            for (int i = 0; i < hub.SourceCount(); ++i) {
                ASSERT_EQ(hub.SourceAt(i), model[static_cast<std::size_t>(i)].first) << i;
                ASSERT_EQ(view->SourceAt(i), model[static_cast<std::size_t>(i)].first) << i;
            }
        }
        for (const RecordingPoint& point : others) EXPECT_EQ(point.DestinationCount(), 0);
    }
}

// Removals in the middle need memory for the count of live entries; when it
// runs out, the list is packed at once and keeps its order.
TEST(LinkPointHooks, RemovalsInTheMiddleSurviveEveryFailedAllocation) {
    ForEachFailedAllocation([] {
        RecordingPoint hub;
        std::vector<RecordingPoint> others(24);
        std::vector<const FbxLinkPoint*> model;
        for (RecordingPoint& other : others) {
            if (FbxLinkPoint::Connect(&other, nullptr, &hub, nullptr, 6)) model.push_back(&other);
        }
        for (const std::size_t at : {std::size_t{11}, std::size_t{3}, std::size_t{15}, std::size_t{8}}) {
            if (at + 1 >= model.size()) continue;
            ASSERT_TRUE(FbxLinkPoint::Disconnect(const_cast<FbxLinkPoint*>(model[at]), &hub));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(hub.SourceCount(), static_cast<int>(model.size()));
        for (int i = 0; i < hub.SourceCount(); ++i) {
            EXPECT_EQ(hub.SourceAt(i), model[static_cast<std::size_t>(i)]);
        }
    });
}

// The lists of both ends keep their order through removals in the middle,
// however the two lists interleave: each source also lists the other hubs,
// and a pair connected twice loses its first entry at each end.
TEST(LinkPointHooks, BothEndsKeepTheirOrderThroughRemovalsInTheMiddle) {
    std::mt19937 random(5);
    std::vector<RecordingPoint> hubs(3);
    // The last twenty are each connected once, before a hub's first source.
    std::vector<RecordingPoint> sources(80);
    int fresh = 60;
    using Pair = std::pair<int, int>;  // source, hub
    std::vector<Pair> made;
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < 60; ++s) {
            const int hub = static_cast<int>(random() % 3);
            ASSERT_TRUE(FbxLinkPoint::Connect(&sources[static_cast<std::size_t>(s)], nullptr,
                                              &hubs[static_cast<std::size_t>(hub)], nullptr, 6));
            made.emplace_back(s, hub);
        }
    }
    // Each hub's sources and each source's destinations, as `made` orders
    // them.
    const auto listed = [&](bool ofHub, int which) {
        std::vector<const FbxLinkPoint*> expected;
        for (const Pair& pair : made) {
            if ((ofHub ? pair.second : pair.first) != which) continue;
            expected.push_back(ofHub ? static_cast<const FbxLinkPoint*>(&sources[static_cast<std::size_t>(pair.first)])
                                     : &hubs[static_cast<std::size_t>(pair.second)]);
        }
        return expected;
    };
    const auto expectLists = [&] {
        for (int h = 0; h < 3; ++h) {
            const RecordingPoint& hub = hubs[static_cast<std::size_t>(h)];
            std::vector<const FbxLinkPoint*> actual;
            for (int i = 0; i < hub.SourceCount(); ++i) actual.push_back(hub.SourceAt(i));
            ASSERT_EQ(actual, listed(true, h)) << h;
        }
        for (int s = 0; s < 80; ++s) {
            const RecordingPoint& source = sources[static_cast<std::size_t>(s)];
            std::vector<const FbxLinkPoint*> actual;
            for (int i = 0; i < source.DestinationCount(); ++i) actual.push_back(source.DestinationAt(i));
            ASSERT_EQ(actual, listed(false, s)) << s;
        }
    };
    int step = 0;
    while (!made.empty()) {
        const Pair pair = made[random() % made.size()];
        RecordingPoint& hub = hubs[static_cast<std::size_t>(pair.second)];
        RecordingPoint& source = sources[static_cast<std::size_t>(pair.first)];
        made.erase(std::find(made.begin(), made.end(), pair));
        ASSERT_TRUE(FbxLinkPoint::Disconnect(&source, &hub));
        // Now and then a new connection goes in meanwhile, at the end of
        // both lists, or before the hub's first source.
        if (++step % 9 == 0) {
            const bool first = step % 2 == 0 && hub.SourceCount() > 0 && fresh < 80;
            const int s = first ? fresh++ : static_cast<int>(random() % 60);
            FbxLinkPoint* before = first ? hub.SourceAt(0) : nullptr;
            ASSERT_TRUE(FbxLinkPoint::Connect(&sources[static_cast<std::size_t>(s)], nullptr, &hub,
                                              before, 6));
            const auto at = first ? std::find_if(made.begin(), made.end(),
                                                 [&](const Pair& p) { return p.second == pair.second; })
                                  : made.end();
            made.insert(at, Pair{s, pair.second});
        }
        expectLists();
    }
}

}  // namespace
}  // namespace rezida::testing
