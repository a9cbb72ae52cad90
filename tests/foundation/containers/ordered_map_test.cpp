/*
 * Checks FbxOrderedMap and its set and text variants as red-black trees. Random operations run
 * beside std::map and std::set, while CheckTree walks the nodes to verify links, colours, black
 * heights and the count. Further tests cover erasing during a walk, the key orders, keys and
 * values that own memory, and moves. Under failing allocations an insertion must either complete
 * or leave the map as it was.
 */
#include "foundation/containers/ordered_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {

// A value that owns a block, so that storing a copy can fail.
struct OwnedLabel {
    OwnedLabel() = default;
    // A copy would share the block, and both destructors would release it.
    OwnedLabel(const OwnedLabel&) = delete;
    OwnedLabel& operator=(const OwnedLabel&) = delete;
    ~OwnedLabel() { FbxMemoryHooks::Release(text); }
    char* text = nullptr;
};

// Tells the map how to build a stored label from a plain text. A false result reports a failed
// allocation, and the insertion has to be undone. The target must not own a block yet, because its
// pointer is simply overwritten.
template <>
struct FbxStoredCopy<OwnedLabel> {
    static bool Assign(OwnedLabel& target, const char* source) {
        target.text = FbxMemoryHooks::DuplicateText(source);
        return target.text != nullptr;
    }
};

namespace {

using testing::ForEachFailedAllocation;

// Checks parent links, key order, the red-black properties and the count;
// returns the black height of the subtree.
template <typename Map>
int CheckSubtree(const typename Map::Node* node, const typename Map::Node* parent, int& nodes) {
    // An empty subtree counts as one black level. A black root with two red leaves gives 1 from
    // each leaf and 2 from the root.
    if (node == nullptr) return 1;
    const typename Map::KeyOrder order;
    ++nodes;
    // Rotations and erasures rewire these links, and walking to a successor depends on them.
    EXPECT_EQ(node->Parent(), parent);
    if (node->IsRed()) {
        // A missing child counts as black, so only a red child breaks the rule.
        EXPECT_TRUE(node->Left() == nullptr || node->Left()->IsBlack())
            << "red node with red child";
        EXPECT_TRUE(node->Right() == nullptr || node->Right()->IsBlack())
            << "red node with red child";
    }
    if (node->Left() != nullptr) {
        EXPECT_LT(order(node->Left()->Key(), node->Key()), 0);
    }
    if (node->Right() != nullptr) {
        EXPECT_LT(order(node->Key(), node->Right()->Key()), 0);
    }
    const int left = CheckSubtree<Map>(node->Left(), node, nodes);
    const int right = CheckSubtree<Map>(node->Right(), node, nodes);
    // Every path down must cross the same number of black nodes. Since both sides agree, either
    // can be returned.
    EXPECT_EQ(left, right) << "unequal black heights";
    return left + (node->IsBlack() ? 1 : 0);
}

template <typename Map>
void CheckTree(const Map& map) {
    // An empty map has no root to check; otherwise the root must be black.
    if (map.Root() != nullptr) {
        EXPECT_TRUE(map.Root()->IsBlack());
    }
    int nodes = 0;
    CheckSubtree<Map>(map.Root(), nullptr, nodes);
    // A node lost or linked twice by a faulty rotation shows up as a difference from the stored
    // count.
    EXPECT_EQ(nodes, map.Count());
}

// Walks the map in its own order, so comparing the result with a sorted model checks order as well
// as contents.
template <typename K, typename V, typename O>
std::vector<std::pair<K, V>> Entries(const FbxOrderedMap<K, V, O>& map) {
    std::vector<std::pair<K, V>> entries;
    for (const auto& node : map) entries.emplace_back(node.Key(), node.Value());
    return entries;
}

TEST(OrderedMap, MatchesStdMapOverRandomOperations) {
    std::mt19937 random(1103);
    FbxOrderedMap<int, int> map;
    std::map<int, int> model;
    for (int step = 0; step < 20000; ++step) {
        // Only 600 keys are possible, from -300 to 299, so 20000 steps meet plenty of duplicates,
        // misses and reinsertions.
        const int key = static_cast<int>(random() % 600) - 300;
        const int op = static_cast<int>(random() % 8);
        if (op < 4) {
            const auto [node, inserted] = map.FindOrInsert(key, step);
            // emplace also keeps the old value for a key that exists, so the model follows the
            // same rule.
            const bool expected = model.emplace(key, step).second;
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(inserted, expected);
            ASSERT_EQ(node->Key(), key);
            ASSERT_EQ(node->Value(), model[key]);
        } else if (op < 6) {
            const bool erased = map.EraseKey(key);
            ASSERT_EQ(erased, model.erase(key) == 1);
            // Erasing is where rebalancing has the most cases, so the whole tree is checked after
            // each real erasure and not only at the end.
            if (erased) CheckTree(map);
        } else {
            const auto* node = map.Find(key);
            const auto it = model.find(key);
            ASSERT_EQ(node != nullptr, it != model.end());
            if (node != nullptr) {
                ASSERT_EQ(node->Value(), it->second);
            }
        }
        ASSERT_EQ(map.Count(), static_cast<int>(model.size()));
    }
    CheckTree(map);
    EXPECT_EQ(Entries(map), (std::vector<std::pair<int, int>>(model.begin(), model.end())));
}

TEST(OrderedMap, ErasingEveryNodeInAnyOrderKeepsTheTreeBalanced) {
    // Each row is an order of the remainders 0 to 7. Different orders empty different regions of
    // the tree first and so lead through different rebalancing cases.
    const int orders[][8] = {{0, 1, 2, 3, 4, 5, 6, 7},
                             {7, 6, 5, 4, 3, 2, 1, 0},
                             {3, 4, 2, 5, 1, 6, 0, 7},
                             {4, 0, 6, 2, 7, 1, 5, 3}};
    for (const auto& order : orders) {
        FbxOrderedMap<int, int> map;
        for (int key = 0; key < 64; ++key) ASSERT_TRUE(map.FindOrInsert(key, -key).inserted);
        CheckTree(map);
        // Each pass erases every eighth key in the order of the row.
        for (int pass : order) {
            // Pass 3, for example, erases 3, 11, 19 and so on up to 59. Eight passes of eight keys
            // empty the map.
            for (int key = pass; key < 64; key += 8) {
                ASSERT_TRUE(map.EraseKey(key));
                CheckTree(map);
            }
        }
        EXPECT_EQ(map.Root(), nullptr);
        EXPECT_EQ(map.Count(), 0);
    }

    std::mt19937 random(7);
    std::vector<int> keys(500);
    std::iota(keys.begin(), keys.end(), 0);
    // Insertion and erasure use separate shuffles, so the tree is not taken apart in the order it
    // was built.
    std::shuffle(keys.begin(), keys.end(), random);
    FbxOrderedMap<int, int> map;
    for (int key : keys) ASSERT_TRUE(map.FindOrInsert(key, key).inserted);
    std::shuffle(keys.begin(), keys.end(), random);
    for (int key : keys) {
        ASSERT_TRUE(map.EraseKey(key));
        CheckTree(map);
    }
    EXPECT_EQ(map.Root(), nullptr);
}

TEST(OrderedMap, FindOrInsertOfAnExistingKeyKeepsItsNodeAndValue) {
    FbxOrderedMap<int, int> map;
    const auto first = map.FindOrInsert(5, 50);
    ASSERT_TRUE(first.inserted);
    const auto again = map.FindOrInsert(5, 99);
    EXPECT_FALSE(again.inserted);
    // The node is the same one, so pointers to it stay valid when its key is offered again.
    EXPECT_EQ(again.node, first.node);
    EXPECT_EQ(again.node->Value(), 50);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_FALSE(map.EraseKey(6));
    const auto defaulted = map.FindOrInsert(6);
    ASSERT_TRUE(defaulted.inserted);
    // Without a value argument the stored int is zero, not left undefined.
    EXPECT_EQ(defaulted.node->Value(), 0);
}

TEST(OrderedMap, EraseDuringAWalkContinuesWithTheSuccessor) {
    FbxOrderedMap<int, int> map;
    for (int key = 0; key < 20; ++key) ASSERT_TRUE(map.FindOrInsert(key, key % 3).inserted);
    // Erase returns the successor, because the erased node can no longer be asked for one. Keys
    // divisible by 3 have the value 0, so seven of the twenty go and thirteen stay.
    auto* node = map.First();
    while (node != nullptr) node = node->Value() == 0 ? map.Erase(node) : map.Next(node);
    CheckTree(map);
    std::vector<int> kept;
    for (const auto& entry : map) kept.push_back(entry.Key());
    EXPECT_EQ(kept, (std::vector<int>{1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19}));
}

TEST(OrderedMap, KeyOrders) {
    // Pointers as unsigned addresses, pairs by their first member first.
    FbxOrderedSet<const char*> pointers;
    char bytes[4];
    // Inserted out of order, so only the ordering by address can produce the ascending walk below.
    for (int i : {2, 0, 3, 1}) ASSERT_TRUE(pointers.FindOrInsert(bytes + i).inserted);
    std::vector<const char*> walked;
    for (const auto& node : pointers) walked.push_back(node.Key());
    EXPECT_EQ(walked, (std::vector<const char*>{bytes, bytes + 1, bytes + 2, bytes + 3}));

    FbxOrderedMap<std::pair<int, int>, int> pairs;
    // Two keys share the first member 1, so their second members decide: -1 comes before 5.
    for (auto key : {std::pair{2, 0}, std::pair{1, 5}, std::pair{1, -1}, std::pair{-3, 9}}) {
        ASSERT_TRUE(pairs.FindOrInsert(key, key.first * 10 + key.second).inserted);
    }
    const std::vector<std::pair<std::pair<int, int>, int>> expected = {
        {{-3, 9}, -21}, {{1, -1}, 9}, {{1, 5}, 15}, {{2, 0}, 20}};
    EXPECT_EQ(Entries(pairs), expected);
    EXPECT_EQ(pairs.Find(std::pair{1, 5})->Value(), 15);
    EXPECT_EQ(pairs.Find(std::pair{1, 4}), nullptr);
}

TEST(OrderedMap, SetMatchesStdSet) {
    std::mt19937 random(11);
    FbxOrderedSet<unsigned> set;
    std::set<unsigned> model;
    for (int step = 0; step < 5000; ++step) {
        const unsigned key = random() % 300;
        // Two steps in three insert, so the set stays well filled while erasures still hit and
        // miss.
        if (random() % 3 != 0) {
            ASSERT_EQ(set.FindOrInsert(key).inserted, model.insert(key).second);
        } else {
            ASSERT_EQ(set.EraseKey(key), model.erase(key) == 1);
        }
    }
    CheckTree(set);
    std::vector<unsigned> walked;
    for (const auto& node : set) walked.push_back(node.Key());
    EXPECT_EQ(walked, std::vector<unsigned>(model.begin(), model.end()));
    set.Clear();
    EXPECT_EQ(set.Root(), nullptr);
    EXPECT_EQ(set.Count(), 0);
    // An empty set must give equal iterators, or a loop over it would start on a missing node.
    EXPECT_EQ(set.begin(), set.end());
}

TEST(OrderedMap, FailedInsertionLeavesTheMapUnchanged) {
    ForEachFailedAllocation([] {
        FbxOrderedMap<int, OwnedLabel> map;
        // Any of these insertions may fail as well, so the keys that did get in are recorded
        // instead of assuming all six.
        for (int key = 0; key < 6; ++key) map.FindOrInsert(key * 2, "even");
        std::vector<int> before;
        for (const auto& node : map) before.push_back(node.Key());

        // Key 5 belongs between 4 and 6, so a half-finished insertion would show inside the walk
        // and not just at an end. Both the node and its label need memory, and either can be the
        // one that fails.
        const auto result = map.FindOrInsert(5, "odd");
        std::vector<int> after;
        for (const auto& node : map) after.push_back(node.Key());
        if (result.node == nullptr) {
            EXPECT_FALSE(result.inserted);
            EXPECT_EQ(after, before);
            EXPECT_EQ(map.Find(5), nullptr);
        } else {
            EXPECT_STREQ(result.node->Value().text, "odd");
        }
        EXPECT_EQ(map.Count(), static_cast<int>(after.size()));
        CheckTree(map);
    });
}

TEST(OrderedMap, TextKeysOrderByteWiseAndOwnTheirCopies) {
    FbxTextMap<FbxCharString> map;
    // A writable array, so that the caller's text can be changed after the insertion.
    char key[] = "b";
    ASSERT_TRUE(map.FindOrInsert(key, "from a plain text").inserted);
    key[0] = 'z';  // the map holds a copy
    for (const char* text : {"a", "B", "\xC3\xA9", "", "ab"}) {
        ASSERT_TRUE(map.FindOrInsert(FbxCharString(text), FbxCharString(text)).inserted);
    }
    EXPECT_FALSE(map.FindOrInsert("a", "other").inserted);
    std::vector<std::string> keys;
    for (const auto& node : map) keys.emplace_back(node.Key().Text());
    // Unsigned bytes: upper case first, UTF-8 lead bytes last.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9"}));
    ASSERT_NE(map.Find("b"), nullptr);
    EXPECT_EQ(map.Find("b")->Value(), "from a plain text");
    // Lookups take an owned string as well as a plain text and find the same entry.
    EXPECT_EQ(map.Find(FbxCharString("a"))->Value(), "a");
    EXPECT_EQ(map.Find("z"), nullptr);
    // The empty text sorts before all others, so its node is the first.
    EXPECT_EQ(map.Find(static_cast<const char*>(nullptr)), map.First());  // null reads as ""
    EXPECT_TRUE(map.EraseKey("ab"));
    EXPECT_FALSE(map.EraseKey("ab"));
    // Six distinct keys went in and "ab" was erased once.
    EXPECT_EQ(map.Count(), 5);
    CheckTree(map);
}

TEST(OrderedMap, TextPairsOrderBySecondThenFirst) {
    FbxTextPairMap<int> map;
    // The second text decides first, so "cx" leads; "ay" and "by" share "y" and are ordered by
    // their first texts, and "az" comes last.
    const FbxTextPairView keys[] = {{"b", "y"}, {"a", "z"}, {"c", "x"}, {"a", "y"}};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(map.FindOrInsert(keys[i], i).inserted);
    // An owned pair equals the view with the same texts, so this finds the entry made from the
    // view.
    EXPECT_FALSE(map.FindOrInsert(FbxTextPair{"a", "y"}, 9).inserted);
    std::vector<std::string> walked;
    for (const auto& node : map) {
        walked.push_back(std::string(node.Key().first.Text()) + node.Key().second.Text());
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"cx", "ay", "by", "az"}));
    EXPECT_EQ(map.Find(FbxTextPairView{"a", "y"})->Value(), 3);
    // The same texts in the other order are a different key.
    EXPECT_EQ(map.Find(FbxTextPairView{"y", "a"}), nullptr);
}

TEST(OrderedMap, FailedTextCopiesLeaveTheMapUnchanged) {
    ForEachFailedAllocation([] {
        FbxTextMap<FbxCharString> texts;
        FbxTextPairMap<int> pairs;
        for (const char* key : {"mesh", "node", "camera"}) {
            // Earlier keys may have failed, so each attempt is measured against the count just
            // before it.
            const int count = texts.Count();
            const auto result = texts.FindOrInsert(key, "value");
            if (result.node == nullptr) {
                EXPECT_EQ(texts.Count(), count);
                // The key must not be found either: a node whose value could not be copied may not
                // stay in the tree.
                EXPECT_EQ(texts.Find(key), nullptr);
            } else {
                EXPECT_EQ(result.node->Value(), "value");
            }
            const auto pair = pairs.FindOrInsert(FbxTextPairView{key, "name"}, 1);
            if (pair.node == nullptr) {
                EXPECT_EQ(pairs.Find(FbxTextPairView{key, "name"}), nullptr);
            }
        }
        CheckTree(texts);
        CheckTree(pairs);
    });
}

TEST(OrderedMap, MovingHandsTheTreeOver) {
    FbxOrderedMap<int, OwnedLabel> source;
    // The label cannot be copied, so a move has to hand over the existing nodes.
    ASSERT_TRUE(source.FindOrInsert(1, "one").inserted);
    FbxOrderedMap<int, OwnedLabel> target(std::move(source));
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Root(), nullptr);
    FbxOrderedMap<int, OwnedLabel> other;
    ASSERT_TRUE(other.FindOrInsert(2, "two").inserted);
    other = std::move(target);
    // The entry for key 2 is gone, so the assignment replaced the old tree instead of merging the
    // two.
    ASSERT_EQ(other.Count(), 1);
    EXPECT_STREQ(other.First()->Value().text, "one");
}

}  // namespace
}  // namespace rezida
