/*
 * Checks a list of text and value pairs that can be split from and joined into one string with '~'
 * between the pieces. The tests cover positions and their limits, deep copies against moves, the
 * virtual Clear and failing allocations. Texts turns a list into plain strings for comparison,
 * while item pointers are compared where it matters whether items were copied or handed over.
 * Operations that return a position give a negative number when they refuse or fail.
 */
#include "foundation/strings/char_string_list.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

std::vector<std::string> Texts(const FbxCharStringList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.emplace_back(list.ItemAt(i)->text.Text());
    return texts;
}

// Starts from an empty string because Join appends to its destination.
std::string Joined(const FbxCharStringList& list) {
    FbxCharString text;
    list.Join(text);
    return text.Text();
}

TEST(CharStringList, SplitAndJoin) {
    // The result is the position of the last item, and also 0 for an empty text that yields no
    // items. Leading and doubled separators produce empty items, but a trailing one adds nothing:
    // "a~" gives one item and "a~~b" three.
    const struct {
        const char* text;
        std::vector<std::string> items;
        int result;
    } cases[] = {
        {"x~y", {"x", "y"}, 1},
        {"a~~b", {"a", "", "b"}, 2},
        {"~a", {"", "a"}, 1},
        {"a~", {"a"}, 0},
        {"a", {"a"}, 0},
        {"~", {""}, 0},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FbxCharStringList list;
        // Split has to drop this item. Its value of 7 would also show up in the check for zero
        // values below.
        list.Append("stale", 7);
        EXPECT_EQ(list.Split(c.text), c.result);
        EXPECT_EQ(Texts(list), c.items);
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.ItemAt(i)->value, 0);
    }
    FbxCharStringList list;
    EXPECT_EQ(list.Split(nullptr), 0);
    EXPECT_EQ(list.Count(), 0);
    list.Split("x~y");
    EXPECT_EQ(Joined(list), "x~y");
    list.Split("a~~b");
    EXPECT_EQ(Joined(list), "a~~b");

    FbxCharString destination("keep:");
    list.Join(destination);  // appends to what is there
    EXPECT_STREQ(destination.Text(), "keep:a~~b");
}

TEST(CharStringList, InsertSetAndRemove) {
    FbxCharStringList list;
    // Returns the position actually used, so 5 on an empty list becomes 0.
    EXPECT_EQ(list.InsertAt(5, "b", 2), 0);  // clamped to the count
    EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
    EXPECT_EQ(list.Append("d", 4), 2);
    EXPECT_EQ(list.InsertAt(2, "c", 3), 2);
    // A negative position is refused instead of clamped, and the list stays as it is.
    EXPECT_EQ(list.InsertAt(-1, "x", 0), -1);
    // A null text is stored as an empty one.
    EXPECT_EQ(list.InsertAt(4, nullptr, 5), 4);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    // The values were chosen to match the final order, so a value separated from its text by an
    // insertion would show.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.ItemAt(i)->value, i + 1);

    EXPECT_TRUE(list.SetTextAt(4, "e"));
    EXPECT_TRUE(list.SetTextAt(0, nullptr));
    // Five items end at index 4. Unlike InsertAt, SetTextAt does not clamp an index equal to the
    // count.
    EXPECT_FALSE(list.SetTextAt(5, "x"));
    EXPECT_FALSE(list.SetTextAt(-1, "x"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"", "b", "c", "d", "e"}));

    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_FALSE(list.RemoveAt(4));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"", "c", "d", "e"}));
    // "c" moved from index 2 to index 1 and brought its value 3 along.
    EXPECT_EQ(list.ItemAt(1)->value, 3);
    EXPECT_EQ(list.ItemAt(4), nullptr);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Append("again"), 0);
}

TEST(CharStringList, CopiesAreDeepAndSelfAssignmentChangesNothing) {
    FbxCharStringList list;
    list.Append("one", 1);
    list.Append("two", 2);

    FbxCharStringList copy(list);
    EXPECT_EQ(Texts(copy), Texts(list));
    // Neither the items nor their text blocks may be shared between the two lists.
    EXPECT_NE(copy.ItemAt(0), list.ItemAt(0));
    EXPECT_NE(copy.ItemAt(0)->text.Text(), list.ItemAt(0)->text.Text());
    EXPECT_EQ(copy.ItemAt(1)->value, 2);

    FbxCharStringList assigned;
    assigned.Append("old", 9);
    EXPECT_TRUE(assigned.Assign(list));
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"one", "two"}));
    // Changing the source after Assign must not reach the list that was assigned.
    list.SetTextAt(0, "changed");
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"one", "two"}));

    // Kept to show that copying a list onto itself leaves the same item object in place and does
    // not rebuild it.
    const FbxCharStringListItem* first = list.ItemAt(0);
    EXPECT_TRUE(list.CopyFrom(list));
    const FbxCharStringList& same = list;
    list = same;
    EXPECT_EQ(list.ItemAt(0), first);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"changed", "two"}));

    FbxCharStringList moved(std::move(list));
    // A move hands over the existing items, so the pointer taken before it still matches.
    EXPECT_EQ(moved.ItemAt(0), first);
    EXPECT_EQ(list.Count(), 0);  // NOLINT(bugprone-use-after-move)
    // The target first owns copies at other addresses. Finding first in it afterwards proves that
    // the move assignment took over the moved items.
    FbxCharStringList target = FbxCharStringList::FromCopy(moved);
    target = std::move(moved);
    EXPECT_EQ(target.ItemAt(0), first);
}

// Split and the list's own operations are virtual: a derived list sees them.
TEST(CharStringList, SplitClearsThroughTheVirtualClear) {
    // Counts the calls and then forwards to the base, so the list is still really emptied.
    struct CountingList : FbxCharStringList {
        int clears = 0;
        void Clear() override {
            ++clears;
            FbxCharStringList::Clear();
        }
    };
    CountingList list;
    list.Split("a~b");
    EXPECT_EQ(list.clears, 1);
    FbxCharStringList& base = list;
    base.Clear();
    EXPECT_EQ(list.clears, 2);
}

TEST(CharStringList, FailedAllocationsInsertNothingAndLeakNothing) {
    testing::ForEachFailedAllocation([] {
        FbxCharStringList list;
        // Four pieces end at position 3. A negative result means an allocation failed on the way,
        // and the pieces already added stay in the list.
        const int position = list.Split("alpha~beta~~gamma");
        if (position >= 0) {
            EXPECT_EQ(position, 3);
            EXPECT_EQ(Texts(list), (std::vector<std::string>{"alpha", "beta", "", "gamma"}));
        } else {
            // The pieces before the failure are all there, in order.
            const std::vector<std::string> all = {"alpha", "beta", "", "gamma"};
            const std::vector<std::string> got = Texts(list);
            ASSERT_LT(got.size(), all.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
        }
        const int count = list.Count();
        // The list may hold fewer than one item after a failed Split. Position 1 is then clamped,
        // so a negative result here can only mean a failed allocation.
        if (list.InsertAt(1, "new", 1) < 0) {
            EXPECT_EQ(list.Count(), count);
        }
        // A constructor has no result to report a failure, so the copy may come out shorter, but
        // never longer.
        const FbxCharStringList copy(list);
        EXPECT_LE(copy.Count(), list.Count());
    });
}

}  // namespace
}  // namespace rezida
