/*
 * Exercises the binary search and the two sorted tables built around ordered keys: one keyed by
 * integers or pointers, one by text. Small cases fix the order, the index reported by lookups, the
 * treatment of equal keys and the growth of storage. Others repeat a scenario under failing
 * allocations and accept either full success or an unchanged or empty table. Long random runs then
 * apply the same operations to a table and a std::map, which must agree on count, values and
 * positions after each step.
 */
#include "foundation/containers/pair_table.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/sorted_search.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::ForEachFailedAllocation;

using IdTable = FbxPairTable<std::intptr_t, std::intptr_t>;

// Sorts before iterating, because the loop reads items as they are stored; that is why the table
// is taken by non-const reference. Equal keys stay in table order, which the tests with repeated
// keys compare.
std::vector<std::pair<std::intptr_t, std::intptr_t>> Items(IdTable& table) {
    table.Sort();
    std::vector<std::pair<std::intptr_t, std::intptr_t>> items;
    for (const auto& item : table) items.emplace_back(item.key, item.value);
    return items;
}

std::vector<std::string> Keys(FbxNamedPairTable<int>& table) {
    table.Sort();
    std::vector<std::string> keys;
    for (const auto& item : table) keys.emplace_back(item.key);
    return keys;
}

TEST(SortedSearch, GivesThePositionOfAnEqualElementOrWhereItWouldGo) {
    const int values[] = {10, 20, 20, 30, 40};
    struct Case {
        int count;
        int sought;
        bool found;
        int position;
    };
    const Case cases[] = {
        {0, 10, false, 0}, {5, 5, false, 0},  {5, 10, true, 0}, {5, 15, false, 1},
        {5, 30, true, 3},  {5, 35, false, 4}, {5, 40, true, 4}, {5, 99, false, 5},
        {1, 10, true, 0},  {1, 11, false, 1}, {2, 20, true, 1}, {3, 25, false, 3},
    };
    // Three-way comparison with the element first and the sought value second: negative means the
    // element lies before the sought value. Swapping the two would turn the search the wrong way.
    const auto compare = [](const int& element, const int& sought) {
        return element < sought ? -1 : (element > sought ? 1 : 0);
    };
    for (const Case& c : cases) {
        // Goes in as the number of elements to search and comes out as the position. Seeking 15
        // among all five gives 1, between 10 and 20; seeking 25 among the first three gives 3, the
        // end of that range.
        int position = c.count;
        EXPECT_EQ(FbxSortedSearch(c.sought, values, position, compare), c.found) << c.sought;
        EXPECT_EQ(position, c.position) << c.count << " elements, sought " << c.sought;
    }
    int position = 5;
    ASSERT_TRUE(FbxSortedSearch(20, values, position, compare));
    // Both 20s, at positions 1 and 2, are valid answers, so the test looks at the element and not
    // at the position.
    EXPECT_EQ(values[position], 20);
}

TEST(PairTable, InsertKeepsKeyOrderAndFindReportsAbsentKeys) {
    IdTable table;
    for (std::intptr_t key : {3, 1, 2}) ASSERT_TRUE(table.Insert(key, key * 100));
    EXPECT_EQ(Items(table),
              (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{1, 100}, {2, 200}, {3, 300}}));
    // Starts at a value that is neither -1 nor a valid position here, so the check below proves
    // that Find wrote it. The index is also what tells an absent key from one whose stored value
    // is 0.
    int index = 7;
    EXPECT_EQ(table.Find(4, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(table.Find(2, &index), 200);
    EXPECT_EQ(index, 1);
    // SetValue changes existing items only; an absent key is refused and not inserted.
    EXPECT_FALSE(table.SetValue(4, 1));
    EXPECT_TRUE(table.SetValue(2, 222));
    std::intptr_t key = 0;
    EXPECT_EQ(table.ItemAt(1, &key), 222);
    EXPECT_EQ(key, 2);
    // With three items the valid indexes are 0 to 2. Reading outside them gives 0, and removing
    // outside them gives false.
    EXPECT_EQ(table.ItemAt(3, &key), 0);
    EXPECT_EQ(table.ItemAt(-1), 0);
    EXPECT_FALSE(table.RemoveAt(3));
    EXPECT_FALSE(table.RemoveAt(-1));
    EXPECT_FALSE(table.Remove(9));
    EXPECT_TRUE(table.Remove(1));
    EXPECT_EQ(Items(table),
              (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{2, 222}, {3, 300}}));
}

TEST(PairTable, KeysOrderAsUnsignedAddresses) {
    IdTable table;
    for (std::intptr_t key : {-1, 5, -7, 0, 2}) ASSERT_TRUE(table.Insert(key, key));
    std::vector<std::intptr_t> keys;
    for (const auto& item : Items(table)) keys.push_back(item.first);
    // Read as unsigned, -1 is the largest address and -7 lies six below it, so both follow the
    // small positive keys. A signed comparison would put them first.
    EXPECT_EQ(keys, (std::vector<std::intptr_t>{0, 2, 5, -7, -1}));
    EXPECT_EQ(table.Find(-7), -7);

    FbxPairTable<> pointers;
    int cells[3];
    // The higher address goes in first, so finding cells[0] at index 0 shows that the pointers
    // were ordered and not just kept as inserted.
    ASSERT_TRUE(pointers.Insert(&cells[2], &cells[0]));
    ASSERT_TRUE(pointers.Insert(&cells[0], &cells[2]));
    void* first = nullptr;
    EXPECT_EQ(pointers.ItemAt(0, &first), &cells[2]);
    EXPECT_EQ(first, &cells[0]);
}

TEST(PairTable, RemoveValueRemovesEveryItemHoldingIt) {
    IdTable table;
    // The value 7 sits at keys 0, 1, 3, 5 and 6: in neighbouring pairs, at both ends and alone in
    // the middle. A removal loop that skips the item after a removed one would leave some behind.
    // Keys 2 and 4 remain.
    const std::intptr_t values[] = {7, 7, 1, 7, 2, 7, 7};
    for (std::intptr_t key = 0; key < 7; ++key) ASSERT_TRUE(table.Insert(key, values[key]));
    EXPECT_TRUE(table.RemoveValue(7));
    EXPECT_FALSE(table.RemoveValue(7));
    EXPECT_EQ(Items(table), (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{2, 1}, {4, 2}}));
}

TEST(PairTable, EqualKeysGoBeforeExistingOnes) {
    IdTable table;
    ASSERT_TRUE(table.Insert(1, 10));
    ASSERT_TRUE(table.Insert(5, 50));
    ASSERT_TRUE(table.Insert(5, 51));
    ASSERT_TRUE(table.Insert(5, 52));
    EXPECT_EQ(Items(table), (std::vector<std::pair<std::intptr_t, std::intptr_t>>{
                                {1, 10}, {5, 52}, {5, 51}, {5, 50}}));
    // Values 50, 51 and 52 all give 5 when divided by ten, so the check accepts whichever equal
    // item the search meets.
    EXPECT_EQ(table.Find(5) / 10, 5);  // any of the equal items
}

TEST(PairTable, GrowsByDoublingWholeBlocks) {
    struct Case {
        int requested;
        int blockSize;
    };
    // Requests below one are raised to a block size of one.
    for (const Case& c : {Case{-4, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{20, 20}}) {
        IdTable table(c.requested);
        EXPECT_EQ(table.BlockSize(), c.blockSize);
        EXPECT_EQ(table.Capacity(), 0);
        for (int i = 0; i < 45; ++i) {
            ASSERT_TRUE(table.Insert(i, i));
            // Whole blocks, their count doubling: 1, 2, 4, ...
            int blocks = 1;
            while (blocks * c.blockSize < i + 1) blocks *= 2;
            // With blocks of 20 the capacity is 20 up to the 20th item, 40 up to the 40th, then
            // 80. With blocks of one the 45 items end at 64.
            ASSERT_EQ(table.Capacity(), blocks * c.blockSize) << c.requested << " after " << i;
        }
        // Clear gives up the storage but keeps the block size, so the table would grow again in
        // the same steps.
        table.Clear();
        EXPECT_EQ(table.Count(), 0);
        EXPECT_EQ(table.Capacity(), 0);
        EXPECT_EQ(table.BlockSize(), c.blockSize);
    }
}

TEST(PairTable, AssignCopiesEverythingOrLeavesTheTableEmpty) {
    IdTable source(3);
    for (std::intptr_t key : {4, 8, 6, 2}) ASSERT_TRUE(source.Insert(key, -key));
    // Each run builds its own copy, so a failure in one run leaves nothing behind for the next;
    // only the source is shared, and it is not changed.
    ForEachFailedAllocation([&source] {
        IdTable copy(20);
        copy.Insert(99, 99);  // may fail too: Assign replaces it either way
        if (copy.Assign(source)) {
            EXPECT_EQ(copy.BlockSize(), 3);
            // Four items in blocks of three need two blocks, so the capacity is 6. The copy takes
            // over this layout in place of its own blocks of 20.
            EXPECT_EQ(copy.Capacity(), source.Capacity());
            EXPECT_EQ(Items(copy), Items(source));
        } else {
            EXPECT_EQ(copy.Count(), 0);
            EXPECT_EQ(copy.Capacity(), 0);
        }
    });
    // Assigning a table to itself must not empty it before copying.
    EXPECT_TRUE(source.Assign(source));
    EXPECT_EQ(source.Count(), 4);
}

TEST(PairTable, InvertSwapsKeysAndValuesAndSorts) {
    IdTable table;
    ASSERT_TRUE(table.Insert(1, 30));
    ASSERT_TRUE(table.Insert(2, 10));
    ASSERT_TRUE(table.Insert(3, 20));
    table.Invert();
    EXPECT_EQ(Items(table),
              (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{10, 2}, {20, 3}, {30, 1}}));
}

TEST(PairTable, FailedGrowthLeavesTheTableUnchanged) {
    ForEachFailedAllocation([] {
        IdTable table(2);
        for (std::intptr_t key = 0; key < 7; ++key) {
            const auto before = Items(table);
            // Multiplying by 3 modulo 7 visits each key once in mixed order: 0, 3, 6, 2, 5, 1, 4.
            // Insertions therefore land in the middle as well as at the end.
            if (!table.Insert(key * 3 % 7, key)) {
                EXPECT_EQ(Items(table), before);
                // An insertion needs memory only when the table is full, so at a failure the
                // capacity equals the item count: 0, 2 or 4 here.
                EXPECT_EQ(table.Capacity(), static_cast<int>(before.size()));
            }
        }
    });
}

TEST(PairTable, MatchesStdMapOverRandomOperations) {
    // The fixed seed makes each run repeat the same operations, so a failing step can be
    // reproduced.
    std::mt19937 random(1103);
    IdTable table;
    std::map<std::uintptr_t, std::intptr_t> model;  // keys in unsigned order
    for (int step = 0; step < 20000; ++step) {
        // Keys run from -200 to 199. The narrow range makes repeats and hits frequent, and the
        // negative half tests the unsigned order.
        const std::intptr_t key = static_cast<std::intptr_t>(random() % 400) - 200;
        const std::uintptr_t rank = static_cast<std::uintptr_t>(key);
        const int op = static_cast<int>(random() % 10);
        if (op < 4) {
            // The table would accept a second item with an equal key, which the map cannot hold. A
            // key already present is therefore updated, to keep the two in step.
            if (model.count(rank) == 0) {
                ASSERT_TRUE(table.Insert(key, step));
                model[rank] = step;
            } else {
                ASSERT_TRUE(table.SetValue(key, step));
                model[rank] = step;
            }
        } else if (op < 6) {
            ASSERT_EQ(table.Remove(key), model.erase(rank) == 1);
        } else if (op < 7) {
            // Stored values are step numbers, so a random number below 20000 may match an item or
            // none, and the result must be right both ways.
            const std::intptr_t value = static_cast<std::intptr_t>(random() % 20000);
            bool any = false;
            for (auto it = model.begin(); it != model.end();) {
                if (it->second == value) {
                    it = model.erase(it);
                    any = true;
                } else {
                    ++it;
                }
            }
            ASSERT_EQ(table.RemoveValue(value), any);
        } else if (op < 9) {
            int index = 0;
            const std::intptr_t value = table.Find(key, &index);
            const auto it = model.find(rank);
            if (it == model.end()) {
                ASSERT_EQ(index, -1);
                ASSERT_EQ(value, 0);
            } else {
                ASSERT_EQ(value, it->second);
                // The index is the rank in key order, so it equals the distance from the start of
                // the map.
                ASSERT_EQ(index, static_cast<int>(std::distance(model.begin(), it)));
            }
        } else if (!model.empty()) {
            const int index = static_cast<int>(random() % model.size());
            std::intptr_t itemKey = 0;
            const std::intptr_t value = table.ItemAt(index, &itemKey);
            const auto it = std::next(model.begin(), index);
            ASSERT_EQ(static_cast<std::uintptr_t>(itemKey), it->first);
            ASSERT_EQ(value, it->second);
        }
        ASSERT_EQ(table.Count(), static_cast<int>(model.size()));
    }
}

TEST(NamedPairTable, ComparesWithoutCaseUntilTheFlagIsSet) {
    FbxNamedPairTable<int> table;
    EXPECT_FALSE(table.IsCaseSensitive());
    ASSERT_TRUE(table.Insert("Model", 1));
    ASSERT_TRUE(table.Insert("geometry", 2));
    ASSERT_TRUE(table.Insert("Material", 3));
    int index = 0;
    // Ignoring case, the order is geometry, Material, Model, so the differently cased key is found
    // at index 2.
    EXPECT_EQ(table.Find("MODEL", &index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Keys(table), (std::vector<std::string>{"geometry", "Material", "Model"}));

    FbxNamedPairTable<int> exact;
    // Set while the table is still empty, since the flag decides the order in which keys are
    // placed. Capitals now sort before small letters, which moves geometry to the end.
    exact.SetCaseSensitive(true);
    ASSERT_TRUE(exact.Insert("Model", 1));
    ASSERT_TRUE(exact.Insert("geometry", 2));
    ASSERT_TRUE(exact.Insert("Material", 3));
    EXPECT_EQ(exact.Find("MODEL", &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(exact.Find("Model"), 1);
    EXPECT_EQ(Keys(exact), (std::vector<std::string>{"Material", "Model", "geometry"}));
    // Clearing removes the items but not the comparison mode.
    exact.Clear();
    EXPECT_TRUE(exact.IsCaseSensitive());
}

TEST(NamedPairTable, IndexedAccessAndRemoval) {
    FbxNamedPairTable<int> table(2);
    // Each value is the character code of its key, so a value can be checked against the letter it
    // belongs to.
    for (const char* key : {"d", "b", "a", "c"}) ASSERT_TRUE(table.Insert(key, key[0]));
    EXPECT_FALSE(table.Insert(nullptr, 0));
    const char* key = nullptr;
    EXPECT_EQ(table.ItemAt(1, &key), 'b');
    EXPECT_STREQ(key, "b");
    EXPECT_EQ(table.ItemAt(4, &key), 0);
    EXPECT_EQ(table.ItemAt(-1), 0);
    // Gives a pointer to the stored value, so writing through it changes what later lookups
    // return; outside the valid range it is null. Index 3 is "d", the last key.
    ASSERT_NE(table.ValueRef(3), nullptr);
    *table.ValueRef(3) = 40;
    EXPECT_EQ(table.Find("D"), 40);
    EXPECT_EQ(table.ValueRef(4), nullptr);
    EXPECT_EQ(table.ValueRef(-1), nullptr);
    EXPECT_FALSE(table.RemoveAt(4));
    // Index 0 holds "a", so removing that key by name afterwards finds nothing.
    EXPECT_TRUE(table.RemoveAt(0));
    EXPECT_FALSE(table.Remove("a"));
    EXPECT_FALSE(table.Remove(nullptr));
    EXPECT_EQ(table.Find(nullptr), 0);
    EXPECT_TRUE(table.Remove("C"));
    EXPECT_EQ(Keys(table), (std::vector<std::string>{"b", "d"}));
}

TEST(NamedPairTable, FailedInsertionLeavesTheTableUnchanged) {
    ForEachFailedAllocation([] {
        FbxNamedPairTable<int> table(2);
        const char* keys[] = {"node", "Mesh", "camera", "LIGHT", "bone"};
        for (int i = 0; i < 5; ++i) {
            const auto before = Keys(table);
            const int capacity = table.Capacity();
            if (!table.Insert(keys[i], i)) {
                EXPECT_EQ(Keys(table), before);
                // A failure must not leave the table with grown storage either, whichever of the
                // allocations for an insertion fails.
                EXPECT_EQ(table.Capacity(), capacity);
            }
        }
    });
}

// Keys arriving out of order (here descending, with repeats) wait to be
// merged by the next lookup; the order is the same as one by one, the newer
// of equal keys first, with or without memory for the merge.
TEST(NamedPairTable, KeysInsertedOutOfOrderMergeAsIfInsertedOneByOne) {
    ForEachFailedAllocation([] {
        FbxNamedPairTable<int> table;
        const char* keys[] = {"e", "d", "b", "d", "a", "e", "c", "b"};
        for (int i = 0; i < 8; ++i) {
            if (!table.Insert(keys[i], i)) return;
        }
        std::string order;
        for (int i = 0; i < table.Count(); ++i) {
            const char* key = nullptr;
            const int value = table.ItemAt(i, &key);
            order += std::string(key) + std::to_string(value) + " ";
        }
        // Each number is the position in the insertion sequence. The key "b" came third and last,
        // as 2 and 7, so 7 stands first. Two items with "b" and one with "a" precede "c", which
        // gives it index 3.
        EXPECT_EQ(order, "a4 b7 b2 c6 d3 d1 e5 e0 ");
        int index = -1;
        EXPECT_EQ(table.Find("c", &index), 6);
        EXPECT_EQ(index, 3);
        // Removal by index after a merge, then a key appended in order.
        ASSERT_TRUE(table.RemoveAt(0));
        // The first "a" was just removed, so finding 9 at index 0 shows that the new key was
        // placed at the front and the old item did not return.
        if (!table.Insert("f", 8) || !table.Insert("a", 9)) return;
        EXPECT_EQ(table.Find("f"), 8);
        EXPECT_EQ(table.Find("a", &index), 9);
        EXPECT_EQ(index, 0);
    });
}

// Gives the map the same caseless order as a table with default settings, so that positions in one
// can be compared with indexes in the other.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

TEST(NamedPairTable, MatchesStdMapOverRandomOperations) {
    std::mt19937 random(1103);
    FbxNamedPairTable<int> table;
    std::map<std::string, int, NoCaseLess> model;
    const auto randomKey = [&random] {
        std::string key;
        const int length = 1 + static_cast<int>(random() % 3);
        // Mixed case makes keys that differ only in case collide. Ignoring case there are four
        // characters, so lengths one to three give only 84 distinct keys. The underscore lies
        // between capitals and small letters in ASCII, so its place depends on which case letters
        // are folded to.
        for (int i = 0; i < length; ++i) key.push_back("aAbBcC_"[random() % 7]);
        return key;
    };
    for (int step = 0; step < 10000; ++step) {
        const std::string key = randomKey();
        const int op = static_cast<int>(random() % 8);
        if (op < 3) {
            int index = 0;
            table.Find(key.c_str(), &index);
            // A key already present is skipped, because inserting it would add a second item that
            // the map cannot mirror.
            if (index < 0) {
                ASSERT_TRUE(table.Insert(key.c_str(), step));
                model[key] = step;
            }
        } else if (op < 5) {
            ASSERT_EQ(table.Remove(key.c_str()), model.erase(key) == 1);
        } else if (op < 7) {
            int index = 0;
            const int value = table.Find(key.c_str(), &index);
            const auto it = model.find(key);
            ASSERT_EQ(index < 0, it == model.end());
            if (it != model.end()) {
                ASSERT_EQ(value, it->second);
                ASSERT_EQ(index, static_cast<int>(std::distance(model.begin(), it)));
            }
        } else if (!model.empty()) {
            const int index = static_cast<int>(random() % model.size());
            const char* itemKey = nullptr;
            const int value = table.ItemAt(index, &itemKey);
            const auto it = std::next(model.begin(), index);
            // Compares with case, so the table must return the key as it was spelled on insertion,
            // though lookups ignore case.
            ASSERT_STREQ(itemKey, it->first.c_str());
            ASSERT_EQ(value, it->second);
        }
        ASSERT_EQ(table.Count(), static_cast<int>(model.size()));
    }
}

}  // namespace
}  // namespace rezida
