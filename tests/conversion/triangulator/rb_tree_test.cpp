/*
 * Exercises a red-black tree through its typed wrapper and through the untyped tree beneath it.
 * The longest test applies each random operation to the tree and to a std::multimap, compares
 * results and sizes at every step, and at intervals walks the nodes to check colours, links and
 * count. Smaller tests cover a custom ordering, default values, the reuse of freed nodes and
 * failed allocations. The last two rely on counting hooks whose state is shared between tests, so
 * a test that arms a failure also has to disarm it.
 */
#include "conversion/triangulator/rb_tree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

using testing::CountingHooks;

struct Point {
    double x, y;
};
struct PointLess {
    bool operator()(const Point& a, const Point& b) const noexcept {
        // Equal points compare false both ways round, which is how the set recognises a duplicate.
        // y decides only when x ties: (1, 2) comes before (1, 3), and (0, 9) before both.
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

// Red-black properties and the links of every node; returns the black height.
int CheckSubtree(const FbxTreeLinks* node, const FbxTreeLinks* parent) {
    // An empty subtree counts as one black level, so a lone black root gives 2 and a red leaf
    // gives 1.
    if (node == nullptr) return 1;
    // The checks here are EXPECT because gtest's ASSERT returns without a value and can't be used
    // in a function that returns int.
    EXPECT_EQ(node->ParentLink(), parent);
    if (node->IsRed()) {
        EXPECT_TRUE(node->LeftLink() == nullptr || node->LeftLink()->IsBlack());
        EXPECT_TRUE(node->RightLink() == nullptr || node->RightLink()->IsBlack());
    }
    const int left = CheckSubtree(node->LeftLink(), node);
    const int right = CheckSubtree(node->RightLink(), node);
    EXPECT_EQ(left, right);
    return left + (node->IsBlack() ? 1 : 0);
}

void CheckTree(const FbxRbTree& tree) {
    // The root is found by climbing parent links from the first node. An empty tree gives null,
    // which skips the colour check and passes through the rest with a count of 0.
    const FbxTreeLinks* root = tree.First();
    while (root != nullptr && root->ParentLink() != nullptr) root = root->ParentLink();
    if (root != nullptr) {
        EXPECT_TRUE(root->IsBlack());
    }
    CheckSubtree(root, nullptr);
    int count = 0;
    for (FbxRbTreeNode* n = tree.First(); n != nullptr; n = FbxRbTree::Successor(n)) ++count;
    EXPECT_EQ(count, tree.Count());
    // Stepping back from null, the position past the end, has to land on the last node, or on null
    // in an empty tree.
    EXPECT_EQ(tree.Predecessor(nullptr), tree.Last());
}

TEST(RbTreeTest, PointSetOrdersLexicographicallyAndKeepsEachPointOnce) {
    FbxRbTreeOf<Point, void, PointLess> set;
    // Six points with {1, 3} and {0, 9} given twice, so four remain. Inserting a duplicate still
    // has to return a non-null result.
    const Point points[] = {{1, 3}, {0, 9}, {1, 2}, {1, 3}, {2, -5}, {0, 9}};
    for (const Point& p : points) ASSERT_NE(set.Insert(p), nullptr);
    std::vector<std::pair<double, double>> order;
    for (FbxRbTreeNode* n = set.First(); n != nullptr; n = set.Next(n)) {
        order.emplace_back(set.Key(n).x, set.Key(n).y);
    }
    EXPECT_EQ(order, (std::vector<std::pair<double, double>>{{0, 9}, {1, 2}, {1, 3}, {2, -5}}));
}

TEST(RbTreeTest, FindOrInsertGivesADefaultValue) {
    int a = 0;
    int b = 0;
    FbxRbTreeOf<const int*, int> map;
    int* value = map.FindOrInsert(&a);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 0);
    *value = 7;
    EXPECT_EQ(*map.FindOrInsert(&a), 7);
    EXPECT_EQ(map.Find(&b), nullptr);
    // A refused insert must leave the stored value alone: the next line still reads 7, not 9.
    EXPECT_FALSE(map.Insert(&a, 9).inserted);
    EXPECT_EQ(map.Value(map.Find(&a)), 7);
}

TEST(RbTreeTest, ClearedNodesAreReusedWithoutAllocating) {
    FbxRbTreeOf<int, int> map;
    for (int i = 0; i < 50; ++i) ASSERT_NE(map.FindOrInsert(i), nullptr);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Tree().FreeNodeCount(), 50);
    const auto before = CountingHooks::Allocations();
    // Different keys in descending order, 100 down to 51, so reuse can't depend on the earlier
    // keys. Exactly 50 insertions use up the 50 free nodes.
    for (int i = 0; i < 50; ++i) ASSERT_NE(map.FindOrInsert(100 - i), nullptr);
    EXPECT_EQ(CountingHooks::Allocations(), before);
    EXPECT_EQ(map.Tree().FreeNodeCount(), 0);
    map.Erase(map.First());
    EXPECT_EQ(map.Tree().FreeNodeCount(), 1);
    map.Tree().ReleaseFreeNodes();
    EXPECT_EQ(map.Tree().FreeNodeCount(), 0);
}

// Random runs of every kind of insertion and erasure against std::multimap.
TEST(RbTreeTest, MatchesAMultimapOverRandomOperations) {
    FbxRbTreeOf<int, int> typed;
    // Both names refer to one tree. The untyped calls take keys and values by address, hence the
    // casts when reading them back.
    FbxRbTree& tree = typed.Tree();
    std::multimap<int, int> oracle;
    // The fixed seed makes a failing run repeat exactly. Adding or moving a draw changes every
    // operation after it.
    std::mt19937 random(2024);
    for (int step = 0; step < 4000; ++step) {
        const int key = static_cast<int>(random() % 64);
        // The step number makes each value unique, so entries with equal keys can still be told
        // apart.
        const int value = step;
        switch (random() % 7) {
            case 0: {
                const FbxRbTree::InsertResult r = tree.InsertUnique(&key, &value);
                ASSERT_NE(r.node, nullptr);
                // Compared before the oracle is updated; afterwards the key would always be
                // present.
                EXPECT_EQ(r.inserted, oracle.count(key) == 0);
                if (r.inserted) oracle.emplace(key, value);
                break;
            }
            case 1:
                ASSERT_NE(tree.InsertMulti(&key, &value), nullptr);
                oracle.emplace(key, value);
                break;
            case 2: {
                // A hint at a random place, right or wrong.
                FbxRbTreeNode* hint = tree.First();
                // Up to seven steps from the first node. The hint becomes null when the tree has
                // fewer nodes than that.
                for (int i = static_cast<int>(random() % 8); i > 0 && hint != nullptr; --i) {
                    hint = FbxRbTree::Successor(hint);
                }
                FbxRbTreeNode* node = tree.InsertWithHint(hint, &key, &value);
                ASSERT_NE(node, nullptr);
                // For a key already present, the oracle stays unchanged and the size check after
                // the switch shows that nothing was added.
                if (oracle.count(key) == 0) {
                    oracle.emplace(key, value);
                    EXPECT_EQ(*static_cast<int*>(tree.ValueOf(node)), value);
                }
                EXPECT_EQ(*static_cast<const int*>(tree.KeyOf(node)), key);
                break;
            }
            case 3:
                EXPECT_EQ(tree.EraseKey(&key), static_cast<int>(oracle.erase(key)));
                break;
            case 4: {
                FbxRbTreeNode* node = tree.Find(&key);
                EXPECT_EQ(node != nullptr, oracle.count(key) != 0);
                if (node != nullptr) {
                    // Find may return any of several equal keys, so the oracle's entry is matched
                    // by value. The node is erased last because its value is read during the
                    // search.
                    auto [first, last] = oracle.equal_range(key);
                    bool erased = false;
                    for (auto it = first; it != last; ++it) {
                        if (it->second == *static_cast<int*>(tree.ValueOf(node))) {
                            oracle.erase(it);
                            erased = true;
                            break;
                        }
                    }
                    EXPECT_TRUE(erased);
                    tree.Erase(node);
                }
                break;
            }
            case 5: {
                EXPECT_EQ(tree.CountKey(&key), static_cast<int>(oracle.count(key)));
                const auto range = tree.EqualRange(&key);
                const FbxRbTreeNode* bound = tree.LowerBound(&key);
                EXPECT_EQ(range.first, bound);
                if (bound != nullptr) {
                    EXPECT_GE(*static_cast<const int*>(tree.KeyOf(bound)), key);
                }
                break;
            }
            default: {
                // Erases the keys from key to high inclusive. With key 60 and a draw of 7, high is
                // 67, above every stored key, so the range runs to the end of the tree.
                const int high = key + static_cast<int>(random() % 8);
                FbxRbTreeNode* first = tree.LowerBound(&key);
                FbxRbTreeNode* last = tree.UpperBound(&high);
                tree.EraseRange(first, last);
                oracle.erase(oracle.lower_bound(key), oracle.upper_bound(high));
                break;
            }
        }
        // Stops at the first divergence, since later steps would only repeat it.
        ASSERT_EQ(tree.Count(), static_cast<int>(oracle.size()));
        if (step % 97 == 0) CheckTree(tree);
    }
    CheckTree(tree);
    // Keys in order, forward and backward.
    std::vector<int> forward;
    for (FbxRbTreeNode* n = tree.First(); n != nullptr; n = FbxRbTree::Successor(n)) {
        forward.push_back(*static_cast<const int*>(tree.KeyOf(n)));
    }
    std::vector<int> expected;
    for (const auto& [key, value] : oracle) expected.push_back(key);
    // Only keys are compared, so the order of values under equal keys is left open.
    EXPECT_EQ(forward, expected);
    std::vector<int> backward;
    for (FbxRbTreeNode* n = tree.Last(); n != nullptr; n = tree.Predecessor(n)) {
        backward.push_back(*static_cast<const int*>(tree.KeyOf(n)));
    }
    EXPECT_EQ(backward, std::vector<int>(expected.rbegin(), expected.rend()));

    FbxRbTreeOf<int, int> copy;
    ASSERT_TRUE(copy.Tree().CopyFrom(tree));
    CheckTree(copy.Tree());
    std::vector<std::pair<int, int>> copied;
    for (FbxRbTreeNode* n = copy.First(); n != nullptr; n = copy.Next(n)) {
        copied.emplace_back(copy.Key(n), copy.Value(n));
    }
    std::vector<std::pair<int, int>> original;
    for (FbxRbTreeNode* n = typed.First(); n != nullptr; n = typed.Next(n)) {
        original.emplace_back(typed.Key(n), typed.Value(n));
    }
    // Here values count too: a copy must keep entries with equal keys in the same order.
    EXPECT_EQ(copied, original);
}

TEST(RbTreeTest, FailedAllocationsInsertNothing) {
    FbxRbTreeOf<int, int> map;
    for (int i = 0; i < 10; ++i) ASSERT_NE(map.FindOrInsert(i), nullptr);
    CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(map.FindOrInsert(42), nullptr);
    CountingHooks::FailAllocationAfter(0);
    EXPECT_EQ(map.Insert(43, 1).node, nullptr);
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(map.Count(), 10);
    EXPECT_EQ(map.Find(42), nullptr);
    CheckTree(map.Tree());

    FbxRbTreeOf<int, int> copy;
    // The copy starts with an entry of its own, so the final count of 0 shows that a failed copy
    // leaves neither the old content nor part of the new.
    ASSERT_NE(copy.FindOrInsert(99), nullptr);
    copy.Tree().ReleaseFreeNodes();
    CountingHooks::FailAllocationAfter(5);
    EXPECT_FALSE(copy.Tree().CopyFrom(map.Tree()));
    CountingHooks::FailAllocationAfter(-1);
    EXPECT_EQ(copy.Count(), 0);
}

}  // namespace
}  // namespace rezida
