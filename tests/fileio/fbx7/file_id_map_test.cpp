// The reader's maps between file ids and objects: the first pair of an id
// or an object is kept, forgetting an object takes out its id only while
// the id still names it, and every pair stays findable through growth,
// removals in the middle of probe runs and failed allocations.
#include "fileio/fbx7/file_id_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida {
namespace {

// Distinct addresses that are never dereferenced.
FbxObject* Fake(std::vector<char>& storage, int index) {
    return reinterpret_cast<FbxObject*>(storage.data() + index);
}

TEST(FileIdMapTest, FirstPairOfAnIdOrAnObjectIsKept) {
    std::vector<char> storage(4);
    FbxObject* a = Fake(storage, 0);
    FbxObject* b = Fake(storage, 1);
    FbxFileIdMap map;
    map.Register(5, a);
    map.Register(5, b);
    map.Register(6, a);
    map.Register(7, nullptr);
    EXPECT_EQ(map.ObjectOf(5), a);
    EXPECT_EQ(map.ObjectOf(6), a);
    EXPECT_EQ(map.ObjectOf(7), nullptr);
    std::int64_t id = 0;
    ASSERT_TRUE(map.IdOf(a, &id));
    EXPECT_EQ(id, 5);
    ASSERT_TRUE(map.IdOf(b, &id));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(map.IdCount(), 2);
    EXPECT_EQ(map.ObjectCount(), 2);

    // a was registered with 5: forgetting it takes 5 out, 6 stays. b's id 5
    // no longer names b, so forgetting b leaves the ids alone.
    map.Forget(a);
    EXPECT_EQ(map.ObjectOf(5), nullptr);
    EXPECT_EQ(map.ObjectOf(6), a);
    EXPECT_FALSE(map.IdOf(a, &id));
    map.Forget(b);
    EXPECT_EQ(map.ObjectOf(6), a);
    EXPECT_EQ(map.IdCount(), 1);
    EXPECT_EQ(map.ObjectCount(), 0);
    map.Clear();
    EXPECT_EQ(map.ObjectOf(6), nullptr);
}

// Many pairs whose ids share their low or high bits, entered and then
// forgotten in an order that empties slots inside probe runs, checked
// against a plain model after every phase.
TEST(FileIdMapTest, AgreesWithAModelThroughGrowthAndRemovals) {
    const int count = 3000;
    std::vector<char> storage(count);
    const struct {
        const char* name;
        std::int64_t first;
        std::int64_t step;
    } patterns[] = {
        {"counted", 1, 1},
        {"high bits", -5, std::int64_t{1} << 32},
        {"negative spaced", -1, -64},
    };
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        FbxFileIdMap map;
        std::map<std::int64_t, FbxObject*> model;
        const auto check = [&] {
            ASSERT_EQ(map.IdCount(), static_cast<int>(model.size()));
            for (int i = 0; i < count; ++i) {
                const std::int64_t id = pattern.first + pattern.step * i;
                const auto found = model.find(id);
                FbxObject* expected = found != model.end() ? found->second : nullptr;
                ASSERT_EQ(map.ObjectOf(id), expected) << i;
                std::int64_t back = 0;
                ASSERT_EQ(map.IdOf(Fake(storage, i), &back), expected != nullptr) << i;
                if (expected != nullptr) {
                    ASSERT_EQ(back, id);
                }
            }
        };
        for (int i = 0; i < count; ++i) {
            const std::int64_t id = pattern.first + pattern.step * i;
            map.Register(id, Fake(storage, i));
            model[id] = Fake(storage, i);
        }
        check();
        for (int i = 0; i < count; i += 3) {
            map.Forget(Fake(storage, i));
            model.erase(pattern.first + pattern.step * i);
        }
        check();
        for (int i = 0; i < count; i += 3) {
            const std::int64_t id = pattern.first + pattern.step * i;
            map.Register(id, Fake(storage, i));
            model[id] = Fake(storage, i);
        }
        for (int i = 1; i < count; i += 2) {
            map.Forget(Fake(storage, i));
            model.erase(pattern.first + pattern.step * i);
        }
        check();
    }
}

TEST(FileIdMapTest, FailedGrowthLeavesTheEnteredPairs) {
    std::vector<char> storage(200);
    testing::ForEachFailedAllocation([&] {
        FbxFileIdMap map;
        int entered = 0;
        for (int i = 0; i < 200; ++i) {
            map.Register(1000 + i, Fake(storage, i));
            if (map.ObjectOf(1000 + i) == Fake(storage, i)) ++entered;
        }
        EXPECT_EQ(map.IdCount(), entered);
        for (int i = 0; i < 200; ++i) {
            FbxObject* found = map.ObjectOf(1000 + i);
            EXPECT_TRUE(found == nullptr || found == Fake(storage, i));
        }
    });
}

}  // namespace
}  // namespace rezida
