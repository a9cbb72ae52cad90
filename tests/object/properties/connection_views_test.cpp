/*
 * Checks the connections between objects and properties, and the filtered views that answer
 * questions such as how many sources are of a given class. A connection is recorded at both ends,
 * as a source in one list and as a destination in the other, and the two must stay in step. Short
 * lists can be filtered directly, while longer ones go through views that are kept up to date as
 * the list changes. The tests compare both ways with an answer computed independently, after
 * single operations, after random sequences and when allocations fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "object/objects/object_criterion.h"
#include "object/properties/link_point.h"
#include "object/properties/property_store.h"
#include "property_test_support.h"
#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

TEST_F(ConnectionTest, PropertiesAndObjectsAreCountedApart) {
    // The ends are stored in pairs: object i has its root at index 2i and its "Slot" at 2i + 1.
    // Index 1 is thus the slot of object 0, and index 3 the slot of object 1.
    const FbxPropertyRef slot = ends[1];
    ASSERT_TRUE(slot.LinkSourceProperty(ends[3]));  // another object's "Slot"
    ASSERT_TRUE(slot.LinkSourceObject(&Object(2)));
    EXPECT_EQ(slot.CountSources(), 2);
    // The two sources split into one property and one object. An object connects through its root
    // property, which is counted as an object and not as a property.
    EXPECT_EQ(slot.CountSourceProperties(), 1);
    EXPECT_EQ(slot.SourcePropertyAt(0), ends[3]);
    EXPECT_EQ(slot.SourcePropertyNamed("Slot"), ends[3]);
    EXPECT_EQ(slot.CountSourceObjects(), 1);
    EXPECT_EQ(slot.SourceObjectAt(0), &Object(2));
    EXPECT_TRUE(slot.HasSourceProperty(ends[3]));
    EXPECT_TRUE(ends[3].HasDestinationProperty(slot));
    EXPECT_EQ(ends[3].CountDestinationProperties(), 1);
    // Seen from object 2 the other end is a slot, so it counts as a destination property and not
    // as an object.
    EXPECT_EQ(Object(2).Root().CountDestinationProperties(), 1);
    EXPECT_EQ(Object(2).Root().CountDestinationObjects(), 0);
}

TEST_F(ConnectionTest, ViewsAreMadeOncePerCriterion) {
    const FbxPropertyRef node = Object(0).Root();
    // A list long enough to be counted through views; the object criteria
    // below turn the property entries away.
    for (int i = 0; i < FbxLinkPoint::kFilteredInPlace; ++i) {
        // Linking the same pair again adds another entry, so one property is enough to fill the
        // list up to the limit.
        ASSERT_TRUE(node.LinkSourceProperty(ends[3]));
    }
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    // Fetched only after linking, since a link entry comes into being with the first connection.
    FbxLinkPoint& point = node.Store()->OwnLinkEntry(0)->Point();
    const FbxObjectCriterion isBase = FbxObjectCriterion::ClassIsA(baseClass);
    EXPECT_EQ(node.CountSourceObjectsOfClass(baseClass), 1);
    const int views = point.ViewCount();
    // At least one is asked for, as an answer may combine several criteria and so need more than
    // one view.
    EXPECT_GE(views, 1);
    EXPECT_EQ(node.CountSources(isBase), 1);
    // The same criterion asked through another method finds the existing view and adds none.
    EXPECT_EQ(point.ViewCount(), views);
    // A connection made afterwards enters the view in the parent's order.
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    // Reorders the parent list while a view of it exists; the view must still give object 3 as its
    // second base object.
    ASSERT_TRUE(point.MoveSource(2, 1));
    EXPECT_EQ(node.SourceObjectOfClassAt(baseClass, 1), &Object(3));
    // Object 2 is of the other class and stays out, which leaves objects 1 and 3.
    EXPECT_EQ(node.CountSourceObjectsOfClass(baseClass), 2);
    node.DestroyLinkViews();
    EXPECT_EQ(point.ViewCount(), 0);
    // Dropping the views loses no connection, as the next question is answered afresh from the
    // list.
    EXPECT_EQ(node.CountSourceObjectsOfClass(derivedClass), 1);
    EXPECT_EQ(node.CountSourceObjectsOfClass(otherClass), 1);
}

// A view that memory does not let fill is dropped, and the list and the
// other ends stay as they were: what it took in part is not disconnected.
TEST_F(ConnectionTest, AViewThatCannotBeFilledLeavesEveryListAsItWas) {
    const FbxPropertyRef node = Object(0).Root();
    // Five objects go in first, followed by as many property entries as the limit, so the total is
    // 5 above the limit and counting needs a view.
    for (int i = 1; i < 6; ++i) ASSERT_TRUE(node.LinkSourceObject(&Object(i)));
    for (int i = 0; i < FbxLinkPoint::kFilteredInPlace; ++i) {
        ASSERT_TRUE(node.LinkSourceProperty(ends[3]));
    }
    // The first entry the view takes is of an end with more destinations
    // than the view has entries.
    ASSERT_TRUE(ends[5].LinkSourceObject(&Object(1)));
    ASSERT_TRUE(ends[7].LinkSourceObject(&Object(1)));
    ForEachFailedAllocation([&] {
        (void)node.CountSourceObjectsOfClass(baseClass);
        // Drops whatever view was made, so that the next attempt has to build one from the start.
        node.DestroyLinkViews();
        EXPECT_EQ(node.CountSources(), 5 + FbxLinkPoint::kFilteredInPlace);
        EXPECT_EQ(node.SourceAt(0).OwnerObject(), &Object(1));
        EXPECT_EQ(Object(1).Root().CountDestinations(), 3);
        for (int i = 2; i < 6; ++i) EXPECT_EQ(Object(i).Root().CountDestinations(), 1) << i;
        // The repeated property is checked from its own side too: one destination entry for each
        // time it was linked.
        EXPECT_EQ(ends[3].CountDestinations(), FbxLinkPoint::kFilteredInPlace);
    });
}

// A short list is counted and fetched without views, with the answers a view
// gives; once it grows past the limit a view is made, and it keeps the
// entries in step when the list shrinks again.
TEST_F(ConnectionTest, ShortListsAreFilteredWithoutViews) {
    const FbxPropertyRef node = Object(0).Root();
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));  // derived class
    ASSERT_TRUE(node.LinkSourceProperty(ends[5]));   // object 2's "Slot"
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));  // other class
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));  // base class
    FbxLinkPoint& point = node.Store()->OwnLinkEntry(0)->Point();
    const auto expectBaseObjects = [&](const std::vector<const FbxObject*>& expected) {
        ASSERT_EQ(node.CountSourceObjectsOfClass(baseClass), static_cast<int>(expected.size()));
        // Runs one step past the expected list on purpose, to check that the index after the last
        // gives null.
        for (std::size_t i = 0; i <= expected.size(); ++i) {
            const FbxObject* wanted = i < expected.size() ? expected[i] : nullptr;
            EXPECT_EQ(node.SourceObjectOfClassAt(baseClass, static_cast<int>(i)), wanted) << i;
        }
    };
    // Object 1 is of the derived class and so also counts as base. The slot and object 2, of the
    // other class, are skipped without taking up an index.
    expectBaseObjects({&Object(1), &Object(3)});
    EXPECT_EQ(node.CountSourceProperties(), 1);
    EXPECT_EQ(node.SourcePropertyAt(0), ends[5]);
    EXPECT_EQ(node.SourceObjectNamed("c"), &Object(2));
    // Counts, fetches by index and a search by name have run, and none of them made a view.
    EXPECT_EQ(point.ViewCount(), 0);

    // Past the limit the count goes through a view made for it.
    while (point.SourceCount() <= FbxLinkPoint::kFilteredInPlace) {
        ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    }
    // Object 1 is now linked twice, and the view has to show both entries, each at its own place
    // in the order.
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    expectBaseObjects({&Object(1), &Object(3), &Object(1)});
    EXPECT_EQ(point.ViewCount(), 1);
    // Shrunk again: the view stays and follows the list.
    while (node.HasSourceObject(&Object(2))) ASSERT_TRUE(node.UnlinkSourceObject(&Object(2)));
    // Removes the first of the two entries of object 1. The later one remains, so the order
    // becomes object 3, then object 1.
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(1)));
    EXPECT_EQ(point.ViewCount(), 1);
    expectBaseObjects({&Object(3), &Object(1)});
    // What is left is the slot, object 3 and object 1.
    EXPECT_EQ(node.CountSources(), 3);
}

// The naive answer: the hand-kept list filtered by the criterion's test, in
// connection order.
std::vector<FbxPropertyRef> Filtered(const std::vector<FbxPropertyRef>& list,
                                     const FbxObjectCriterion& criterion) {
    std::vector<FbxPropertyRef> result;
    for (const FbxPropertyRef& end : list) {
        // Calls the criterion's test directly, without touching a link point, so a mistake in the
        // views cannot also slip into the expected answer.
        if (criterion.Node()->Test(end)) result.push_back(end);
    }
    return result;
}

// The object counts and fetches of one side with a criterion, against the
// naive answer. The count and the fetch of the destination side combine the
// criteria in different orders; both must select the same objects.
void ExpectObjectsMatching(const FbxPropertyRef& end, const std::vector<FbxPropertyRef>& list,
                           bool sources, const FbxObjectCriterion& criterion,
                           const FbxObjectCriterion& isObject) {
    // Filters for objects first and for the criterion second. The order does not matter to the
    // result, since an entry must pass both tests and the list order is kept.
    const std::vector<FbxPropertyRef> expected =
        Filtered(Filtered(list, isObject), criterion);
    const int count = sources ? end.CountSourceObjectsMatching(criterion)
                              : end.CountDestinationObjectsMatching(criterion);
    // Stops here on a difference in size, because the loop below indexes the expected list up to
    // this count. An assertion in a helper leaves only the helper, and the calling test goes on.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    // The step at i equal to the count checks that a fetch past the end gives null.
    for (int i = 0; i <= count; ++i) {
        const FbxObject* fetched = sources ? end.SourceObjectMatchingAt(criterion, i)
                                           : end.DestinationObjectMatchingAt(criterion, i);
        const FbxObject* wanted =
            i < count ? expected[static_cast<std::size_t>(i)].OwnerObject() : nullptr;
        ASSERT_EQ(fetched, wanted) << (sources ? "source " : "destination ") << i;
    }
}

TEST_F(ConnectionTest, RandomSequencesKeepEveryViewEqualToARecount) {
    const FbxObjectCriterion object = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    const FbxObjectCriterion base = FbxObjectCriterion::ClassIsA(baseClass);
    // Covers plain class tests, exact class, properties, and combinations of these. The pair of
    // object and base selects the same as base alone, since every base class object is an object,
    // but it is built as a different criterion.
    const FbxObjectCriterion criteria[] = {
        object,
        base,
        FbxObjectCriterion::ClassIsA(derivedClass),
        FbxObjectCriterion::ClassExact(baseClass),
        FbxObjectCriterion::IsPropertyElement(),
        FbxObjectCriterion::BothOf(object, base),
        FbxObjectCriterion::EitherOf(FbxObjectCriterion::ClassIsA(otherClass),
                                     FbxObjectCriterion::IsPropertyElement()),
        FbxObjectCriterion::Negation(base),
    };
    // Expected lists of every end, kept by hand.
    const std::size_t n = ends.size();
    std::vector<std::vector<FbxPropertyRef>> sources(n);
    std::vector<std::vector<FbxPropertyRef>> destinations(n);
    // A fixed seed, used with plain remainders instead of a library distribution, gives the same
    // sequence on every platform, so a failure can be repeated.
    std::mt19937 random(20261216);
    for (int step = 0; step < 600; ++step) {
        const std::size_t d = random() % n;
        const std::size_t s = random() % n;
        // Two steps in three connect, so the lists grow in the long run while removals still
        // happen often.
        const bool connect = random() % 3 != 0;
        // The same change is made from either end by turns, as both calls must have the same
        // effect on both lists.
        const bool fromSource = random() % 2 == 0;
        const FbxPropertyRef& destination = ends[d];
        const FbxPropertyRef& source = ends[s];
        if (connect) {
            const bool made = fromSource ? source.LinkDestination(destination)
                                         : destination.LinkSource(source);
            // Only linking an end to itself is refused; linking a pair again succeeds and adds an
            // entry.
            EXPECT_EQ(made, s != d);
            if (made) {
                sources[d].push_back(source);
                destinations[s].push_back(destination);
            }
        } else {
            auto& list = sources[d];
            // Finds the first match, since a disconnect takes away the earliest of several equal
            // entries.
            auto found = std::find(list.begin(), list.end(), source);
            const bool removed = fromSource ? source.UnlinkDestination(destination)
                                            : destination.UnlinkSource(source);
            // Unlinking a pair that is not connected reports false and must change nothing.
            EXPECT_EQ(removed, found != list.end());
            if (removed) {
                list.erase(found);
                auto& back = destinations[s];
                // The search cannot fail: both hand-kept lists are extended together and shortened
                // together, so an entry in one has its partner in the other.
                back.erase(std::find(back.begin(), back.end(), destination));
            }
        }
        // Every few steps, compare every view of every end with a recount.
        if (step % 7 != 0) continue;
        for (std::size_t e = 0; e < n; ++e) {
            const FbxPropertyRef& end = ends[e];
            // The sizes are compared first, because the loops below use the real count to index
            // the hand-kept lists.
            ASSERT_EQ(end.CountSources(), static_cast<int>(sources[e].size()));
            ASSERT_EQ(end.CountDestinations(), static_cast<int>(destinations[e].size()));
            for (int i = 0; i < end.CountSources(); ++i) ASSERT_EQ(end.SourceAt(i), sources[e][i]);
            for (int i = 0; i < end.CountDestinations(); ++i) {
                ASSERT_EQ(end.DestinationAt(i), destinations[e][i]);
            }
            for (const FbxObjectCriterion& criterion : criteria) {
                ExpectObjectsMatching(end, sources[e], true, criterion, object);
                ExpectObjectsMatching(end, destinations[e], false, criterion, object);
                // Asks again without the restriction to objects, so property entries can also be
                // selected, on both sides.
                for (const bool sideSources : {true, false}) {
                    const std::vector<FbxPropertyRef> expected =
                        Filtered(sideSources ? sources[e] : destinations[e], criterion);
                    const int count = sideSources ? end.CountSources(criterion)
                                                  : end.CountDestinations(criterion);
                    ASSERT_EQ(count, static_cast<int>(expected.size()));
                    for (int i = 0; i < count; ++i) {
                        ASSERT_EQ(sideSources ? end.SourceAt(criterion, i)
                                              : end.DestinationAt(criterion, i),
                                  expected[static_cast<std::size_t>(i)]);
                    }
                    // Past the last match the fetch gives a reference that is not usable, where
                    // the object fetches give null.
                    EXPECT_FALSE((sideSources ? end.SourceAt(criterion, count)
                                              : end.DestinationAt(criterion, count))
                                     .IsUsable());
                }
            }
        }
    }
}

TEST_F(ConnectionTest, OrderAndDuplicates) {
    const FbxPropertyRef node = Object(0).Root();
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));
    EXPECT_EQ(node.CountSourceObjects(), 3);
    EXPECT_EQ(node.SourceObjectAt(1), &Object(2));
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(2)));
    // The removal closes the gap, and object 3 moves from index 2 to 1.
    EXPECT_EQ(node.SourceObjectAt(1), &Object(3));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    // Linking again appends at the end; the former place is not remembered.
    EXPECT_EQ(node.SourceObjectAt(2), &Object(2));
    EXPECT_EQ(node.SourceObjectAt(3), nullptr);
    EXPECT_FALSE(node.SourceAt(3).IsUsable());
    EXPECT_EQ(node.SourceObjectNamed("d"), &Object(3));
    EXPECT_EQ(node.SourceObjectNamed("d", 2), nullptr);
    EXPECT_EQ(node.SourceObjectOfClassNamed(otherClass, "c"), &Object(2));

    // The same pair twice: two entries; one disconnect removes the first.
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    // The list is now objects 1, 3, 2, 1. Removing the first entry of object 1 leaves 3, 2, 1,
    // which is why object 1 is found at index 2 below.
    EXPECT_EQ(node.CountSourceObjects(), 4);
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSourceObjects(), 3);
    EXPECT_TRUE(node.HasSourceObject(&Object(1)));
    EXPECT_EQ(node.SourceObjectAt(2), &Object(1));

    EXPECT_TRUE(node.UnlinkAllSourceObjects());
    EXPECT_EQ(node.CountSources(), 0);
    // Clearing a list that is already empty also counts as success; the table test below relies on
    // this when it resets its objects.
    EXPECT_TRUE(node.UnlinkAllSources());
}

// The reordering and replacement operations of a link point on the list of
// object 0, whose sources are objects 1, 2 and 3 (4 and 5 stand by): the
// result, the list after, both ends of every connection kept in step, and
// the views of the list kept equal to a recount.
TEST_F(ConnectionTest, ReorderingAndReplacementKeepBothEndsAndTheViews) {
    // Index of an object's root among the ends: object 2 is at 4, and its slot at 5 is passed
    // over.
    const auto root = [&](int object) { return ends[static_cast<std::size_t>(2 * object)]; };
    const auto point = [&](int object) -> FbxLinkPoint* {
        const FbxPropertyRef end = root(object);
        FbxLinkEntry* entry = end.Store()->OwnLinkEntry(end.Id());
        // Null while the object has no link entry, which is why connections are made once before
        // the points are used.
        return entry != nullptr ? &entry->Point() : nullptr;
    };
    // Every object gets its link entry now, so that every point exists.
    for (int i = 1; i < 6; ++i) {
        // Links and unlinks again at once: the list ends up empty, but the link entries stay.
        ASSERT_TRUE(root(0).LinkSource(root(i)));
        ASSERT_TRUE(root(0).UnlinkSource(root(i)));
    }
    // This reference is used throughout the cases, so the entry must keep its place while its list
    // is emptied and filled again.
    FbxLinkPoint& list = *point(0);

    using Op = std::function<bool(FbxLinkPoint&, const std::function<FbxLinkPoint*(int)>&)>;
    // One operation, the value it should return, and the sources of object 0 afterwards, given as
    // object numbers. An operation that returns false must leave 1, 2, 3.
    struct Case {
        const char* name;
        Op op;
        bool result;
        std::vector<int> sources;
    };
    // The second argument of MoveSource names the entry to insert before, counted before the move:
    // from 0 to 3 means the end and gives 2, 3, 1, while from 0 to 1 changes nothing and returns
    // false. MoveSourceTo takes the final index instead, so 2 to 0 gives 3, 1, 2. SetSourceAt
    // replaces an existing entry, appends when the index is past the end and refuses a negative
    // one.
    const Case cases[] = {
        {"move the first to the end", [](auto& l, auto&) { return l.MoveSource(0, 3); }, true,
         {2, 3, 1}},
        {"move before its neighbour", [](auto& l, auto&) { return l.MoveSource(0, 1); }, false,
         {1, 2, 3}},
        {"move from past the end", [](auto& l, auto&) { return l.MoveSource(3, 0); }, false,
         {1, 2, 3}},
        {"move to an index", [](auto& l, auto&) { return l.MoveSourceTo(2, 0); }, true,
         {3, 1, 2}},
        {"move to its own index", [](auto& l, auto&) { return l.MoveSourceTo(1, 1); }, false,
         {1, 2, 3}},
        {"move before an entry", [](auto& l, auto& p) { return l.MoveSourceBefore(p(3), p(1)); },
         true, {3, 1, 2}},
        {"move before nothing", [](auto& l, auto& p) { return l.MoveSourceBefore(p(1), nullptr); },
         true, {2, 3, 1}},
        {"swap the ends", [](auto& l, auto&) { return l.SwapSources(0, 2); }, true, {3, 2, 1}},
        {"swap neighbours", [](auto& l, auto&) { return l.SwapSources(1, 0); }, true, {2, 1, 3}},
        {"swap past the end", [](auto& l, auto&) { return l.SwapSources(0, 3); }, false,
         {1, 2, 3}},
        {"replace", [](auto& l, auto& p) { return l.ReplaceSource(p(2), p(4), nullptr); }, true,
         {1, 4, 3}},
        {"replace a stranger", [](auto& l, auto& p) { return l.ReplaceSource(p(5), p(4), nullptr); },
         false, {1, 2, 3}},
        {"replace by nothing", [](auto& l, auto& p) { return l.ReplaceSource(p(2), nullptr, nullptr); },
         false, {1, 2, 3}},
        {"replace by the list itself",
         [](auto& l, auto& p) { return l.ReplaceSource(p(2), &l, nullptr); }, false, {1, 2, 3}},
        {"set at an index", [](auto& l, auto& p) { return l.SetSourceAt(1, p(4)); }, true,
         {1, 4, 3}},
        {"set past the end appends", [](auto& l, auto& p) { return l.SetSourceAt(7, p(4)); }, true,
         {1, 2, 3, 4}},
        {"set at a negative index", [](auto& l, auto& p) { return l.SetSourceAt(-1, p(4)); },
         false, {1, 2, 3}},
        {"set nothing", [](auto& l, auto&) { return l.SetSourceAt(0, nullptr); }, false,
         {1, 2, 3}},
        {"disconnect at an index", [](auto& l, auto&) { return l.DisconnectSourceAt(1); }, true,
         {1, 3}},
        {"disconnect past the end", [](auto& l, auto&) { return l.DisconnectSourceAt(3); }, false,
         {1, 2, 3}},
        // The same from the source's side: object 2 holds the list as its
        // only destination.
        {"replace a destination",
         [](auto& l, auto& p) { return p(2)->ReplaceDestination(&l, p(5), nullptr); }, true,
         {1, 3}},
        {"replace a destination by nothing",
         [](auto& l, auto& p) { return p(2)->ReplaceDestination(&l, nullptr, nullptr); }, false,
         {1, 2, 3}},
        {"set a destination", [](auto&, auto& p) { return p(2)->SetDestinationAt(0, p(5)); },
         true, {1, 3}},
        {"set a destination by itself",
         [](auto&, auto& p) { return p(2)->SetDestinationAt(0, p(2)); }, false, {1, 2, 3}},
        {"disconnect a destination",
         [](auto&, auto& p) { return p(2)->DisconnectDestinationAt(0); }, true, {1, 3}},
        {"disconnect a destination past the end",
         [](auto&, auto& p) { return p(2)->DisconnectDestinationAt(1); }, false, {1, 2, 3}},
    };
    // The two criteria pick differently from the starting list: the first takes objects 1 and 3,
    // the second 2 and 3. Moving or removing any one of the three thus shows in at least one of
    // them.
    const FbxObjectCriterion criteria[] = {
        FbxObjectCriterion::ClassIsA(baseClass),
        FbxObjectCriterion::Negation(FbxObjectCriterion::ClassIsA(derivedClass)),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both sides of all six objects, since an earlier case may have connected objects 4
        // or 5 or given object 2 another destination.
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(root(i).UnlinkAllSources());
            ASSERT_TRUE(root(i).UnlinkAllDestinations());
        }
        // Every case starts from the same list, objects 1, 2 and 3 in this order.
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(root(0).LinkSource(root(i)));
        // The views exist before the operation, which they must follow.
        for (const FbxObjectCriterion& criterion : criteria) (void)root(0).CountSources(criterion);

        EXPECT_EQ(c.op(list, point), c.result);

        std::vector<FbxPropertyRef> expected;
        for (const int object : c.sources) expected.push_back(root(object));
        // Stops the test on a wrong length, because the following loop uses the real count as an
        // index into the expected list.
        ASSERT_EQ(root(0).CountSources(), static_cast<int>(expected.size()));
        for (int i = 0; i < root(0).CountSources(); ++i) {
            EXPECT_EQ(root(0).SourceAt(i), expected[static_cast<std::size_t>(i)]) << i;
        }
        for (const FbxObjectCriterion& criterion : criteria) {
            // The expected view is the expected list filtered by hand, so it checks the order
            // within the view as well as its members.
            const std::vector<FbxPropertyRef> filtered = Filtered(expected, criterion);
            ASSERT_EQ(root(0).CountSources(criterion), static_cast<int>(filtered.size()));
            for (int i = 0; i < static_cast<int>(filtered.size()); ++i) {
                EXPECT_EQ(root(0).SourceAt(criterion, i), filtered[static_cast<std::size_t>(i)]);
            }
        }
        // Each entry has its mirror at the other end.
        for (int a = 0; a < 6; ++a) {
            // Goes through all 36 ordered pairs, not only those of object 0. After object 2 is
            // replaced by object 4, for instance, object 2 must have no destination left and
            // object 4 exactly one.
            for (int b = 0; b < 6; ++b) {
                int forward = 0;
                int backward = 0;
                for (int i = 0; i < root(a).CountSources(); ++i) {
                    // Counts entries instead of testing for presence, so a connection held twice
                    // at one end and once at the other is found.
                    forward += root(a).SourceAt(i) == root(b) ? 1 : 0;
                }
                for (int i = 0; i < root(b).CountDestinations(); ++i) {
                    backward += root(b).DestinationAt(i) == root(a) ? 1 : 0;
                }
                EXPECT_EQ(forward, backward) << a << " <- " << b;
            }
        }
    }
}

}  // namespace
}  // namespace rezida::testing
