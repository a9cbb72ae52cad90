/*
 * Checks FbxFrontGapArray, which keeps the room freed by removals at the front as a gap for later
 * use. Random edits are mirrored in a std::vector to show that the gap never affects order. The
 * other tests count allocations, force growth to fail, and empty and refill the array to show that
 * freed room is used again.
 */
#include "foundation/containers/front_gap_array.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

std::vector<int> Contents(const FbxFrontGapArray<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

TEST(FrontGapArray, KeepsTheOrderOfAPlainArrayUnderMixedEdits) {
    // Front-heavy removals open the gap, insertions at 0 and in the middle
    // use or close it; the contents must always be what a vector holds.
    std::mt19937 random(7);
    FbxFrontGapArray<int> array;
    std::vector<int> model;
    for (int step = 0; step < 20000; ++step) {
        const int count = static_cast<int>(model.size());
        const int choice = static_cast<int>(random() % 10);
        // Also taken when the array is empty, so the removals below always have an element to work
        // on.
        if (choice < 4 || count == 0) {
            // Choice 0 inserts at the front. The others range up to one past the end, where the
            // position is clamped to the count.
            const int at = choice == 0 ? 0 : static_cast<int>(random() % (count + 2));
            const int clamped = at > count ? count : at;
            ASSERT_EQ(array.InsertAt(at, step), clamped);
            model.insert(model.begin() + clamped, step);
        } else if (choice < 8) {
            // Three of the four removal choices take the front element, which widens the gap
            // faster than random positions would.
            const int at = choice < 7 ? 0 : static_cast<int>(random() % count);
            ASSERT_TRUE(array.RemoveAt(at));
            model.erase(model.begin() + at);
        } else if (choice == 8) {
            array.RemoveLast();
            model.pop_back();
        } else {
            ASSERT_TRUE(array.Append(-step));
            model.push_back(-step);
        }
        ASSERT_EQ(array.Count(), static_cast<int>(model.size()));
        ASSERT_LE(array.Count(), array.Capacity());
        // Comparing everything takes time proportional to the length, so it is done at intervals;
        // the count is checked at every step.
        if (step % 97 == 0) {
            ASSERT_EQ(Contents(array), model) << "step " << step;
        }
    }
    EXPECT_EQ(Contents(array), model);
    EXPECT_FALSE(array.RemoveAt(-1));
    EXPECT_FALSE(array.RemoveAt(array.Count()));
    EXPECT_EQ(array.InsertAt(-1, 0), -1);
}

TEST(FrontGapArray, RoomBelowTheCapacityNeedsNoAllocation) {
    // Callers reserve first and then insert at both ends of a connection;
    // an insertion below the capacity must never fail, whatever the gap.
    FbxFrontGapArray<int> array;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(array.Append(i));
    // Each round takes one element from the front, fills the room in the middle without
    // allocating, and then grows by at least one slot so that the next round starts with another
    // layout.
    for (int removed = 1; removed <= 7; ++removed) {
        ASSERT_TRUE(array.RemoveAt(0));
        while (array.Count() < array.Capacity()) {
            const std::uint64_t before = CountingHooks::Allocations();
            ASSERT_GE(array.InsertAt(array.Count() / 2, 100), 0);
            EXPECT_EQ(CountingHooks::Allocations(), before);
        }
        ASSERT_TRUE(array.Reserve(array.Capacity() + 1));
        EXPECT_LT(array.Count(), array.Capacity());
        while (array.Count() > 8) array.RemoveLast();
    }
    // A failed growth leaves the array as it was.
    while (array.Count() < array.Capacity()) ASSERT_TRUE(array.Append(1));
    const std::vector<int> full = Contents(array);
    // Makes the next allocation fail. It is armed again for Reserve, and -1 turns the failures off
    // before Contents and later tests run.
    CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(array.InsertAt(0, 5), -1);
    CountingHooks::FailAllocationAfter(0);
    EXPECT_FALSE(array.Reserve(array.Capacity() + 1));
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(Contents(array), full);
}

TEST(FrontGapArray, EmptyingFromTheFrontLeavesTheGapForReuse) {
    FbxFrontGapArray<int> array;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(array.Append(i));
    const int capacity = array.Capacity();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(array[0], i);
        ASSERT_TRUE(array.RemoveAt(0));
    }
    EXPECT_TRUE(array.IsEmpty());
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(array.Append(i));
    // The second thousand fits in the room left by the first, so the capacity is unchanged.
    EXPECT_EQ(array.Capacity(), capacity);
    array.Release();
    EXPECT_EQ(array.Capacity(), 0);
}

}  // namespace
}  // namespace rezida
