/*
 * Exercises FbxTypeCountList as an ordered list of name and count pairs. One test reads entries
 * back by index and then assigns the list to another and to itself. The other repeats an add and
 * an assignment under failing allocations, and accepts a complete result or an empty list, nothing
 * between.
 */
#include "fileio/import/type_count_list.h"

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

TEST(TypeCountListTest, KeepsEntriesInOrderAndCopies) {
    FbxTypeCountList list;
    ASSERT_TRUE(list.Add("Model", 3));
    ASSERT_TRUE(list.Add("Geometry", 2));
    EXPECT_EQ(list.Count(), 2);
    FbxCharString name;
    int count = 0;
    ASSERT_TRUE(list.EntryAt(1, &name, &count));
    EXPECT_STREQ(name.Text(), "Geometry");
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(list.EntryAt(-1, &name, &count));
    EXPECT_FALSE(list.EntryAt(2, &name, &count));

    FbxTypeCountList copy;
    // The old entry shows that Assign replaces: appending would give a count of 3, not 2.
    ASSERT_TRUE(copy.Add("Old", 1));
    ASSERT_TRUE(copy.Assign(list));
    ASSERT_TRUE(copy.Assign(copy));
    EXPECT_EQ(copy.Count(), 2);
    ASSERT_TRUE(copy.EntryAt(0, &name, &count));
    EXPECT_STREQ(name.Text(), "Model");
    EXPECT_EQ(count, 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 2);  // copies, not shared
}

TEST(TypeCountListTest, FailedAllocationsLeaveAWholeList) {
    FbxTypeCountList source;
    ASSERT_TRUE(source.Add("Model", 3));
    ASSERT_TRUE(source.Add("Geometry", 2));
    testing::ForEachFailedAllocation([&] {
        FbxTypeCountList list;
        const bool added = list.Add("Texture", 1);
        EXPECT_EQ(list.Count(), added ? 1 : 0);
        const bool copied = list.Assign(source);
        // A failed Assign empties the list, even when "Texture" was added just before.
        EXPECT_EQ(list.Count(), copied ? 2 : 0);
    });
}

}  // namespace
}  // namespace rezida
