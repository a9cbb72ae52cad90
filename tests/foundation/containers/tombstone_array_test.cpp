#include "foundation/containers/tombstone_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/counting_hooks.h"

namespace rezida::testing {
namespace {

// Entries are ids from 1; 0 marks a tombstone.
struct IdVacancy {
    static bool Is(const int& id) noexcept { return id == 0; }
    static void Mark(int& id) noexcept { id = 0; }
};
using Ids = FbxTombstoneArray<int, IdVacancy>;

// The list, with the slot of every id kept from the moves it reports, as
// the users of the array keep them.
struct Tracked {
    Ids list;
    std::vector<int> slotOf = std::vector<int>(1, -1);

    auto Moved() {
        return [this](const int& id, int from, int to) {
            EXPECT_EQ(slotOf[static_cast<std::size_t>(id)], from) << id;
            slotOf[static_cast<std::size_t>(id)] = to;
        };
    }
    bool Append(int id) {
        if (!list.MakeRoom(Moved())) return false;
        slotOf.resize(std::max<std::size_t>(slotOf.size(), static_cast<std::size_t>(id) + 1), -1);
        slotOf[static_cast<std::size_t>(id)] = list.Append(id);
        return true;
    }
    void Remove(int id) {
        const int slot = slotOf[static_cast<std::size_t>(id)];
        slotOf[static_cast<std::size_t>(id)] = -1;
        if (!list.RemoveAt(slot) || list.WorthPacking()) list.Pack(Moved());
    }
    // Every index reads the model's entry, every slot maps back to its index.
    void Expect(const std::vector<int>& model) const {
        ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
        for (int i = 0; i < list.Count(); ++i) {
            const int id = model[static_cast<std::size_t>(i)];
            ASSERT_EQ(list[i], id) << i;
            const int slot = slotOf[static_cast<std::size_t>(id)];
            ASSERT_EQ(list.PositionOf(i), slot) << i;
            ASSERT_EQ(list.IndexOf(slot), i) << i;
        }
    }
};

// Removals anywhere keep the order of the rest and every slot the moves
// reported, through appends and packing, from either end and the middle.
TEST(TombstoneArray, RemovalsAnywhereKeepOrderAndReportedSlots) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        int removeFrom;  // 0 front, 1 back, 2 anywhere
    };
    for (const Case& c : {Case{"front", 0}, Case{"back", 1}, Case{"anywhere", 2}}) {
        SCOPED_TRACE(c.name);
        Tracked tracked;
        std::vector<int> model;
        int next = 1;
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 150; ++i) {
                ASSERT_TRUE(tracked.Append(next));
                model.push_back(next++);
            }
            tracked.Expect(model);
            for (int i = 0; i < 100 && !model.empty(); ++i) {
                const std::size_t at =
                    c.removeFrom == 0   ? 0
                    : c.removeFrom == 1 ? model.size() - 1
                                        : random() % model.size();
                tracked.Remove(model[at]);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                if (i % 7 == 0) tracked.Expect(model);
            }
            tracked.Expect(model);
        }
        while (!model.empty()) {
            const std::size_t at = random() % model.size();
            tracked.Remove(model[at]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        tracked.Expect(model);
        EXPECT_EQ(tracked.list.EndPosition() - tracked.list.FirstPosition(), 0);
    }
}

TEST(TombstoneArray, InsertionsAndMovesInAPackedArrayReportEveryShift) {
    Tracked tracked;
    std::vector<int> model;
    for (int id = 1; id <= 12; ++id) {
        ASSERT_TRUE(tracked.Append(id));
        model.push_back(id);
    }
    // Removing the first entries leaves free slots at the front, which an
    // insertion near the front uses.
    for (int i = 0; i < 3; ++i) {
        tracked.Remove(model.front());
        model.erase(model.begin());
    }
    int next = 13;
    for (const int index : {1, 8, 0, 10}) {
        ASSERT_TRUE(tracked.list.MakeRoom(tracked.Moved()));
        tracked.list.Pack(tracked.Moved());
        tracked.slotOf.resize(static_cast<std::size_t>(next) + 1, -1);
        tracked.slotOf[static_cast<std::size_t>(next)] =
            tracked.list.InsertAt(index, next, tracked.Moved());
        model.insert(model.begin() + index, next++);
        tracked.Expect(model);
    }
    for (const auto& [from, to] : {std::pair{0, 5}, std::pair{9, 2}, std::pair{3, 4}}) {
        tracked.list.MoveEntry(from, to, tracked.Moved());
        const int moved = model[static_cast<std::size_t>(from)];
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, moved);
        tracked.Expect(model);
    }
}

// Without memory for the count of live slots, a removal asks for packing;
// the array stays usable after every failed allocation.
TEST(TombstoneArray, FailedAllocationsLeaveAUsableArray) {
    ForEachFailedAllocation([] {
        Tracked tracked;
        std::vector<int> model;
        for (int id = 1; id <= 40; ++id) {
            if (!tracked.Append(id)) break;
            model.push_back(id);
        }
        for (const std::size_t at : {std::size_t{5}, std::size_t{20}, std::size_t{1}}) {
            if (at >= model.size()) continue;
            tracked.Remove(model[at]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        tracked.Expect(model);
    });
}

}  // namespace
}  // namespace rezida::testing
