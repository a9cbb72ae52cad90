/*
 * Exercises the filtered reads of connections: counts and fetches by object, property, class or
 * criterion, which are served from views kept on a property's link point. The first tests use
 * small fixed sets of links, look at how many views exist, and move or remove links under them.
 * The random test links and unlinks pairs of ends while keeping plain lists by hand, and at
 * intervals filters those lists with the criterion's own test and compares. Links go on changing
 * between those comparisons, so a view made early has to follow later changes to give the right
 * answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "object/link_point.h"
#include "object/object_criterion.h"
#include "property_test_support.h"

namespace rezida::testing {
namespace {

// One end holds a property source and an object source. The unfiltered count takes both, while the
// typed counts and indexes each start from zero, so the single object is object 0 although it was
// linked second.
TEST_F(ConnectionTest, PropertiesAndObjectsAreCountedApart) {
    const FbxPropertyRef slot = ends[1];
    ASSERT_TRUE(slot.LinkSourceProperty(ends[3]));  // another object's "Slot"
    ASSERT_TRUE(slot.LinkSourceObject(&Object(2)));
    EXPECT_EQ(slot.CountSources(), 2);
    EXPECT_EQ(slot.CountSourceProperties(), 1);
    EXPECT_EQ(slot.SourcePropertyAt(0), ends[3]);
    EXPECT_EQ(slot.SourcePropertyNamed("Slot"), ends[3]);
    EXPECT_EQ(slot.CountSourceObjects(), 1);
    EXPECT_EQ(slot.SourceObjectAt(0), &Object(2));
    EXPECT_TRUE(slot.HasSourceProperty(ends[3]));
    EXPECT_TRUE(ends[3].HasDestinationProperty(slot));
    EXPECT_EQ(ends[3].CountDestinationProperties(), 1);
    // Seen from the object, the same link leads to a property that is not a root, so it counts
    // among the destination properties and not among the destination objects.
    EXPECT_EQ(Object(2).Root().CountDestinationProperties(), 1);
    EXPECT_EQ(Object(2).Root().CountDestinationObjects(), 0);
}

TEST_F(ConnectionTest, ViewsAreMadeOncePerCriterion) {
    const FbxPropertyRef node = Object(0).Root();
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    // Taken after the first link, and the same point is read for the rest of the test. The view
    // counts below are therefore those of one end only.
    FbxLinkPoint& point = node.Store()->OwnLinkEntry(0)->Point();
    const FbxObjectCriterion isBase = FbxObjectCriterion::ClassIsA(baseClass);
    EXPECT_EQ(node.CountSourceObjectsOfClass(baseClass), 1);
    // The exact number is left open because a query may need more than one view; what matters is
    // that it does not grow below.
    const int views = point.ViewCount();
    EXPECT_GE(views, 1);
    EXPECT_EQ(node.CountSources(isBase), 1);
    // The criterion built by hand selects the same class as the call above, so the existing view
    // must be found again instead of a second one being made.
    EXPECT_EQ(point.ViewCount(), views);
    // A connection made afterwards enters the view in the parent's order.
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    // The links stand as 1, 3, 2 and the move gives 1, 2, 3. Object 2 is not of the base class, so
    // the view holds 1, 3 and its index 1 is object 3.
    ASSERT_TRUE(point.MoveSource(2, 1));
    EXPECT_EQ(node.SourceObjectOfClassAt(baseClass, 1), &Object(3));
    EXPECT_EQ(node.CountSourceObjectsOfClass(baseClass), 2);
    // Dropping the views must not lose links: the next class queries start with no view and still
    // have to find the objects linked earlier.
    node.DestroyLinkViews();
    EXPECT_EQ(point.ViewCount(), 0);
    EXPECT_EQ(node.CountSourceObjectsOfClass(derivedClass), 1);
    EXPECT_EQ(node.CountSourceObjectsOfClass(otherClass), 1);
}

// The naive answer: the hand-kept list filtered by the criterion's test, in
// connection order.
std::vector<FbxPropertyRef> Filtered(const std::vector<FbxPropertyRef>& list,
                                     const FbxObjectCriterion& criterion) {
    std::vector<FbxPropertyRef> result;
    for (const FbxPropertyRef& end : list) {
        // Tests each end directly, without going through any view, which keeps the expected answer
        // independent of the code under test. Order and duplicates of the list are kept.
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
    // Restricts to objects first and applies the criterion second. The order of the two filters
    // cannot change the result, since each one only drops ends.
    const std::vector<FbxPropertyRef> expected =
        Filtered(Filtered(list, isObject), criterion);
    const int count = sources ? end.CountSourceObjectsMatching(criterion)
                              : end.CountDestinationObjectsMatching(criterion);
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    // Runs one step past the last match on purpose: at i == count the fetch must give null. With
    // no match at all, that is the only step.
    for (int i = 0; i <= count; ++i) {
        const FbxObject* fetched = sources ? end.SourceObjectMatchingAt(criterion, i)
                                           : end.DestinationObjectMatchingAt(criterion, i);
        const FbxObject* wanted =
            i < count ? expected[static_cast<std::size_t>(i)].OwnerObject() : nullptr;
        ASSERT_EQ(fetched, wanted) << (sources ? "source " : "destination ") << i;
    }
}

// Picks two ends at a time and links or unlinks them from either side. The eight criteria cover
// plain, combined and negated tests, so views built from other criteria are compared as well.
TEST_F(ConnectionTest, RandomSequencesKeepEveryViewEqualToARecount) {
    const FbxObjectCriterion object = FbxObjectCriterion::ClassIsA(FbxObject::StaticClassId());
    const FbxObjectCriterion base = FbxObjectCriterion::ClassIsA(baseClass);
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
    // sources[d] and destinations[s] are two sides of the same links, so each successful step has
    // to change both or the later comparisons fail.
    std::vector<std::vector<FbxPropertyRef>> sources(n);
    std::vector<std::vector<FbxPropertyRef>> destinations(n);
    // The fixed seed gives the same sequence on each run, so a failing step can be reproduced.
    // Adding or reordering draws in the loop changes the sequence after it.
    std::mt19937 random(20261216);
    for (int step = 0; step < 600; ++step) {
        const std::size_t d = random() % n;
        const std::size_t s = random() % n;
        // Two of three steps link on average, so the lists grow and the same pair comes up more
        // than once.
        const bool connect = random() % 3 != 0;
        const bool fromSource = random() % 2 == 0;
        const FbxPropertyRef& destination = ends[d];
        const FbxPropertyRef& source = ends[s];
        if (connect) {
            const bool made = fromSource ? source.LinkDestination(destination)
                                         : destination.LinkSource(source);
            // Only a pair of an end with itself is refused. Linking a pair that is already linked
            // succeeds and adds another entry.
            EXPECT_EQ(made, s != d);
            if (made) {
                sources[d].push_back(source);
                destinations[s].push_back(destination);
            }
        } else {
            auto& list = sources[d];
            // Finds the first of equal entries, which is the one an unlink must remove. If the
            // pair is not linked, the call has to report false and the lists stay as they are.
            auto found = std::find(list.begin(), list.end(), source);
            const bool removed = fromSource ? source.UnlinkDestination(destination)
                                            : destination.UnlinkSource(source);
            EXPECT_EQ(removed, found != list.end());
            if (removed) {
                list.erase(found);
                auto& back = destinations[s];
                // The other side also loses its first equal entry. Removing a later duplicate
                // would leave the same count but could give a different order.
                back.erase(std::find(back.begin(), back.end(), destination));
            }
        }
        // Every few steps, compare every view of every end with a recount.
        if (step % 7 != 0) continue;
        for (std::size_t e = 0; e < n; ++e) {
            const FbxPropertyRef& end = ends[e];
            ASSERT_EQ(end.CountSources(), static_cast<int>(sources[e].size()));
            ASSERT_EQ(end.CountDestinations(), static_cast<int>(destinations[e].size()));
            for (int i = 0; i < end.CountSources(); ++i) ASSERT_EQ(end.SourceAt(i), sources[e][i]);
            for (int i = 0; i < end.CountDestinations(); ++i) {
                ASSERT_EQ(end.DestinationAt(i), destinations[e][i]);
            }
            for (const FbxObjectCriterion& criterion : criteria) {
                // The last argument restricts the expected list to objects, as the object calls do
                // by themselves; the loop below compares the same criterion without that
                // restriction.
                ExpectObjectsMatching(end, sources[e], true, criterion, object);
                ExpectObjectsMatching(end, destinations[e], false, criterion, object);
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
                    // One index past the last match gives an unusable reference, also when nothing
                    // matches and count is 0.
                    EXPECT_FALSE((sideSources ? end.SourceAt(criterion, count)
                                              : end.DestinationAt(criterion, count))
                                     .IsUsable());
                }
            }
        }
    }
}

// Follows the list through removal and relinking: 1, 2, 3 becomes 1, 3 and then 1, 3, 2. A
// relinked object goes to the end and does not get its old place back.
TEST_F(ConnectionTest, OrderAndDuplicates) {
    const FbxPropertyRef node = Object(0).Root();
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    ASSERT_TRUE(node.LinkSourceObject(&Object(3)));
    EXPECT_EQ(node.CountSourceObjects(), 3);
    EXPECT_EQ(node.SourceObjectAt(1), &Object(2));
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(2)));
    EXPECT_EQ(node.SourceObjectAt(1), &Object(3));
    ASSERT_TRUE(node.LinkSourceObject(&Object(2)));
    EXPECT_EQ(node.SourceObjectAt(2), &Object(2));
    EXPECT_EQ(node.SourceObjectAt(3), nullptr);
    EXPECT_FALSE(node.SourceAt(3).IsUsable());
    EXPECT_EQ(node.SourceObjectNamed("d"), &Object(3));
    EXPECT_EQ(node.SourceObjectNamed("d", 2), nullptr);
    EXPECT_EQ(node.SourceObjectOfClassNamed(otherClass, "c"), &Object(2));

    // The same pair twice: two entries; one disconnect removes the first.
    ASSERT_TRUE(node.LinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSourceObjects(), 4);
    ASSERT_TRUE(node.UnlinkSourceObject(&Object(1)));
    EXPECT_EQ(node.CountSourceObjects(), 3);
    EXPECT_TRUE(node.HasSourceObject(&Object(1)));
    // The list was 1, 3, 2, 1. Taking out the first entry leaves 3, 2, 1, so object 1 is still a
    // source, now at index 2.
    EXPECT_EQ(node.SourceObjectAt(2), &Object(1));

    EXPECT_TRUE(node.UnlinkAllSourceObjects());
    EXPECT_EQ(node.CountSources(), 0);
    // With nothing left to unlink the call still reports success.
    EXPECT_TRUE(node.UnlinkAllSources());
}

}  // namespace
}  // namespace rezida::testing
